# Vazad's universal finder, its calls (agent/gui/finder): the finder's own call check
# (agent/gui/vazad/tests/window/vazad_finder2_check.py) does it, under an X server with a window
# manager and the accessibility bus of its own: Ctrl+Alt+F opens the finder; the simulator offers
# call 21 (agent3's number, forwarded), answered by itself, and the finder finds and marks agent3
# on its own; the call information, the details rows and the activities are read as a screen
# reader reads them; the call button enquires to agent3 until it is ready, the Competence tab
# shows "Cancel enquiry" in its call button's place, which ends it; Shift+Ctrl+Z opens the call
# dialog and "Copy number" hands Eva Falk's entry to the finder; keypad plus queues the call
# toward it, Alt+keypad plus transfers the next one there; after a log-out the next log-in shows
# the search field added. Checks: the check's own and its eight pictures.
step_title="Vazad: the finder finds and marks a forwarded call's agent by itself, its call information, details and activities, an enquiry to it cancelled on the Competence tab (its queue's figures shown), the call dialog's entry copied in, queued to and transferred to, the finder as left at the next log-in"
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  (
    demo_x_session env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 \
      "$root/agent/gui/vazad/tests/window/vazad_finder2_check.py" "$build/agent/gui/vazad/vazad" \
      "$build/sim/ccserver/ixo-sim-contactcentre" "$build/platform/registry/ixo-reg" "$shots" 2>&1 \
      | grep -E '^(ok|FAIL|info) ' | sed -e 's/^info //' | cut -c1-240
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the finder's call run failed ($lrc)"; exit 1; }
    names=(1-offered-call 2-details 3-activities 8-enquiry 4-competence 5-call-dialog 6-copied-entry 7-next-log-in)
    demo_pictures "${names[@]/#/vazad-finder-2-}" || exit 1
    echo "pictures: build/demo/vazad-finder-2-{$(IFS=,; echo "${names[*]}")}.png"
  ) || return $?
}
