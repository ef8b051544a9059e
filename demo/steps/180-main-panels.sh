# Vazad's panels beside the contacts (agent/gui/mainpanels): vazad-main-panels-look (Vazad's
# window and both simulators in one process) answers Bob's message in the Conversations panel,
# gives a call-back's outcome in its feedback panel and opens a work item's reader, printing the
# simulators' records. Checks: the look's exit code and its three pictures.
step_title="Vazad: Bob's message answered in the Conversations panel, a call-back's outcome given in its feedback panel, a work item's reader"
step_when=no-display
step_targets=(vazad-main-panels-look)

step_run() {
  (
    echo "-- vazad-main-panels-look, under Xvfb with openbox --"
    demo_look 180 1280x800x24 "$build/sim/appserver/vazad-main-panels-look" "$shots" 2>&1 \
      | grep -v -e 'Failed to set fd limit' -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' -e 'QStandardPaths'
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the look failed ($lrc)"; exit 1; }
    demo_pictures vazad-conversations vazad-feedback-panel vazad-work-item || exit 1
  ) || return $?
}
