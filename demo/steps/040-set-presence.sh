# The set-presence dialog (agent/people): set-presence-look opens it as the people finder does,
# agent1 logged in to the simulated servers and the persons found by the directory search, for
# one person, three persons and a future activity. The dialog's own check
# (bench/people/check/set_presence_check.py) reads it as a screen reader does (labelled fields,
# the two choices, the recipients), types Space on the stop date through the X server, and leaves
# three pictures. The look program is built with the benchmarks (step_when=benchmarks): a build
# folder configured without them (the demo's own, on its first run) has no such step.
step_title="People: the set-presence dialog for one person, three persons and a future activity, read as a screen reader reads it"
step_when=benchmarks
step_targets=(set-presence-look)

step_run() {
  (
    mkdir -p "$shots"
    demo_x_session env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 IXO_PICTURES="$shots" \
      PYTHONPATH="$root/agent/gui/vazad/tests/window" /usr/bin/python3 "$root/bench/people/check/set_presence_check.py" \
      "$build/bench/people/set-presence-look" 2>&1 | grep -E '^(ok|FAIL|info) ' | cut -c1-200
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the set-presence run failed ($lrc)"; exit 1; }
    demo_pictures set-presence-one set-presence-three set-presence-future || exit 1
    echo "pictures: build/demo/set-presence-one.png, set-presence-three.png, set-presence-future.png"
  ) || return $?
}
