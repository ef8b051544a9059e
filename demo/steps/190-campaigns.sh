# Vazad's campaign windows (agent/gui/campaigns): vazad-campaigns-look (Vazad's window and both
# simulators in one process) shows the statistics panel and the personal campaign records beside
# Vazad, changes a record, and connects and confirms a dialer campaign, printing the simulators'
# records. Checks: the look's exit code, the dialer's connect and verification and the changed
# record in the records, and its three pictures.
step_title="Vazad: the statistics panel and the personal campaign records beside Vazad, a record changed, a dialer campaign connected and confirmed"
step_when=no-display
step_targets=(vazad-campaigns-look)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local cmdir=$1
  echo "-- vazad-campaigns-look, under Xvfb with openbox --"
  demo_look 180 1280x800x24 "$build/sim/appserver/vazad-campaigns-look" "$shots" 2>&1 \
    | grep -v -e 'Failed to set fd limit' -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' | tee "$cmdir/out.txt"
  lrc=${PIPESTATUS[0]}
  [ "$lrc" -eq 0 ] || { echo "the look failed ($lrc)"; exit 1; }
  for word in '^connectDialer: ' '^dialerConnectionVerified: ' '^pcr Winter r2 '; do
    grep -q "$word" "$cmdir/out.txt" || { echo "nothing matching $word in the records"; exit 1; }
  done
  demo_pictures vazad-campaigns-records vazad-campaigns-dialer-connecting vazad-campaigns-dialer || exit 1
}
