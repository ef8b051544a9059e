# Vazad's universal finder through the X server: the window's own finder check
# (agent/gui/vazad/tests/window/vazad_finder_check.py) does it, under an X server with a window
# manager and the accessibility bus of its own: keys through the X server open the finder
# (Ctrl+Alt+F) and type the searches, the grids and the status bar are read over the
# accessibility bus, a click marks Anna Berg (her agent merged with her directory person, her
# presence), the operator grid reads the message a colleague left about her, and a message typed
# in the memo goes with "Send"; the simulator's record shows the searches and the message.
# Checks: the check's own and its first picture.
step_title="Vazad: the universal finder opened with Ctrl+Alt+F, \"berg\" searched, Anna Berg (her agent merged with her directory person, her presence, an operator message about her) marked and sent a message"
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local f1dir=$1
  demo_x_session env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 TMPDIR="$f1dir" /usr/bin/python3 \
    "$root/agent/gui/vazad/tests/window/vazad_finder_check.py" "$build/agent/gui/vazad/vazad" \
    "$build/sim/ccserver/ixo-sim-contactcentre" "$build/platform/registry/ixo-reg" "$shots" 2>&1 \
    | grep -E '^(ok|FAIL|info) |^     (row|sent): ' | sed -e 's/^info //' | cut -c1-240
  lrc=${PIPESTATUS[0]}
  [ "$lrc" -eq 0 ] || { echo "the finder run failed ($lrc)"; exit 1; }
  demo_pictures vazad-finder-1-search || exit 1
  echo "pictures: build/demo/vazad-finder-1-search.png, vazad-finder-merged-result.png, vazad-finder-marked.png, vazad-finder-fields.png"
}
