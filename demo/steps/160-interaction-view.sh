# Vazad's interaction view (agent/gui/interaction): vazad-interaction-view-look (Vazad's window and
# both simulators in one process) with 5,000 interactions: Shift+Ctrl+V, a typed search, an
# automatic search, a queued mail closed; it prints the results and the records. Checks: the
# look's exit code and its five pictures.
step_title="Vazad: the interaction view, searched by hand and automatically, a queued mail closed"
step_when=no-display
step_targets=(vazad-interaction-view-look)

step_run() {
  (
    echo "-- vazad-interaction-view-look, under Xvfb with openbox --"
    demo_look 240 1280x800x24 "$build/sim/appserver/vazad-interaction-view-look" "$shots" 2>&1 \
      | grep -v -e 'Failed to set fd limit' -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR'
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the look failed ($lrc)"; exit 1; }
    demo_pictures vazad-interaction-view-search vazad-interaction-view-auto vazad-interaction-view-closed \
      vazad-interaction-view-history vazad-interaction-view-many || exit 1
  ) || return $?
}
