# Vazad's universal finder (agent/gui/finder): vazad-finder-look (Vazad's window and both
# simulators in one process) shows the finder on its Person tab, "berg" searched, the agent
# filter's queue level and a locked search field saved, printing what the finder shows. Checks:
# the look's exit code and its two pictures.
step_title="Vazad: the universal finder on its Person tab, \"berg\" searched, the agent filter's queue level, a locked search field saved"
step_targets=(vazad-finder-look)

step_run() {
  (
    echo "-- vazad-finder-look, under Xvfb with openbox --"
    demo_look 180 1280x900x24 "$build/sim/appserver/vazad-finder-look" "$shots" 2>&1 \
      | grep -v -e 'Failed to set fd limit' -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' -e 'QStandardPaths'
    lrc=${PIPESTATUS[0]}
    [ "$lrc" -eq 0 ] || { echo "the look failed ($lrc)"; exit 1; }
    demo_pictures vazad-finder-2-tabs vazad-finder-3-agent-filter || exit 1
  ) || return $?
}
