# Vazad's feedback menu (agent/gui/main): the window's own check
# (agent/gui/vazad/tests/window/vazad_feedback_check.py) does it, under an X server with a window
# manager and the accessibility bus of its own: the simulator offers campaign call 9, the keypad's
# + answers it, F11 opens the feedback menu (read as a screen reader reads it) and a click on
# "Busy" sends the outcome; then a contact of every kind fills the grid and Ctrl+L opens the
# schedule panel. It prints what it read and the simulator's record of the outcome. Checks: the
# check's own (ok/FAIL lines) and its three pictures.
step_title="Vazad: a campaign contact reported busy from the feedback menu; a contact of every kind; the schedule panel"
step_when=no-display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  (
    demo_x_session env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 \
      "$root/agent/gui/vazad/tests/window/vazad_feedback_check.py" "$build/agent/gui/vazad/vazad" \
      "$build/sim/ccserver/ixo-sim-contactcentre" "$build/platform/registry/ixo-reg" "$shots" 2>&1 \
      | grep -E '^(ok|FAIL|info) ' | sed -e 's/^info //' | cut -c1-240
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the feedback run failed ($lrc)"; exit 1; }
    demo_pictures vazad-feedback-menu vazad-feedback-grid vazad-feedback-schedule || exit 1
    echo "pictures: build/demo/vazad-feedback-menu.png, vazad-feedback-grid.png, vazad-feedback-schedule.png"
  ) || return $?
}
