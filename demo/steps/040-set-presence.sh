# The set-presence dialog (agent/people): set-presence-look opens it as the people finder does,
# agent1 logged in to the simulated servers and the persons found by the directory search, for
# one person, three persons and a future activity. The dialog's own check
# (bench/people/check/set_presence_check.py) reads it as a screen reader does (labelled fields,
# the two choices, the recipients), types Space on the stop date through the X server, and leaves
# three pictures. The look program is built with the benchmarks (scripts/test's configuration); a
# build folder without them says so and the step shows nothing.
step_title="People: the set-presence dialog for one person, three persons and a future activity, read as a screen reader reads it"
step_targets=()

step_run() {
  local sprc=0
  if demo_has_targets set-presence-look; then
    cmake --build "$build" --parallel "${IXO_JOBS:-$(nproc)}" --target set-presence-look >/dev/null
    (
      mkdir -p "$shots"
      demo_x_session env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 IXO_PICTURES="$shots" \
        PYTHONPATH="$root/agent/gui/vazad/tests/window" /usr/bin/python3 "$root/bench/people/check/set_presence_check.py" \
        "$build/bench/people/set-presence-look" 2>&1 | grep -E '^(ok|FAIL|info) ' | cut -c1-200
      lrc=${PIPESTATUS[0]}
      [ "$lrc" -eq 0 ] || { echo "the set-presence run failed ($lrc)"; exit 1; }
      demo_pictures set-presence-one set-presence-three set-presence-future || exit 1
      echo "pictures: build/demo/set-presence-one.png, set-presence-three.png, set-presence-future.png"
    ) || sprc=$?
  else
    echo "set-presence-look is built with the benchmarks: configure build/ with -DIXO_BUILD_BENCHMARKS=ON (scripts/test does) to see this part"
  fi
  return "$sprc"
}
