# Vazad's schedule and my-contacts panels (agent/gui/main): vazad-contact-views-look (Vazad's
# window and both simulators in one process) reschedules a call from the schedule panel and looks
# at it in My contacts, printing the simulators' records. Checks: the look's exit code and its
# three pictures.
step_title="Vazad: a call rescheduled from the schedule panel, then looked at in My contacts"
step_when=no-display
step_targets=(vazad-contact-views-look)

step_run() {
  (
    echo "-- vazad-contact-views-look, under Xvfb with openbox --"
    demo_look 180 1280x800x24 "$build/sim/appserver/vazad-contact-views-look" "$shots" 2>&1 \
      | grep -v -e 'Failed to set fd limit' -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR'
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the look failed ($lrc)"; exit 1; }
    demo_pictures vazad-schedule-new-contact vazad-my-contacts vazad-my-contacts-details || exit 1
  ) || return $?
}
