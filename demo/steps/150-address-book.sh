# Vazad's address books (agent/gui/phonebook) under Xvfb with openbox: Ctrl+T opens the
# address-book window; on the personal book "Create a new folder." adds "Partners", Ins adds the
# entry "Lena Lind", and a left drag moves the entry into the folder, every control found as a
# screen reader finds it (demo/lib/phonebook.py). Shows the simulated application server's record
# of the address-book calls. Checks: the drive's own waits, the picture, and the folder, entry
# and move calls in the record.
step_title="Vazad: the address-book window opened by Ctrl+T, a folder and an entry added, the entry dragged into the folder"
step_when=no-display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  local pbdir pbrc=0
  pbdir=$(mktemp -d)
  chmod 700 "$pbdir"
  mkdir -p "$shots"
  (
    demo_vazad_env "$pbdir"
    printf 'set passwordEnabled off\nset emailAddress agent1@demo.example\n' >"$pbdir/cc.scenario"
    demo_contactcentre "$pbdir" --record --scenario "$pbdir/cc.scenario" || exit 1
    trap 'kill $simpid 2>/dev/null || true' EXIT
    demo_log_folder "$pbdir"
    echo "-- vazad -autoregister -c Demo -l agent1 -p *** -e 1001, under Xvfb with openbox --"
    demo_xvfb 180 1280x800x24 "$DEMO_PART" step_look "$pbdir" 2>&1 \
      | grep -v -e 'Failed to set fd limit' -e '^dbus-daemon' -e '^SpiRegistry'
    lrc=${PIPESTATUS[0]}
    kill "$simpid" 2>/dev/null || true
    wait "$simpid" 2>/dev/null || true
    [ "$lrc" -eq 0 ] || { echo "the address-book run failed ($lrc)"; tail -20 "$pbdir/sim.log"; exit 1; }
    demo_pictures phonebook-admin || exit 1
    echo "picture: build/demo/phonebook-admin.png"
    echo "-- the simulated application server's record of the address-book calls --"
    grep -E '^appsrv (call|open) Phonebook' "$pbdir/sim.log"
    for call in PhonebookAddFolder PhonebookAddEntry PhonebookMoveEntry; do
      grep -q "^appsrv call $call\$" "$pbdir/sim.log" || { echo "no $call in the record"; exit 1; }
    done
  ) || pbrc=$?
  rm -rf "$pbdir"
  return "$pbrc"
}

# Under Xvfb: a window manager, Vazad, the address-book window.
step_look() {
  d=$1
  export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  x_openbox
  vazad_window || exit 1
  vazad_close_start_notes
  rc=0
  /usr/bin/python3 "$DEMO_LIB/phonebook.py" "$vpid" "$wid" "$shots/phonebook-admin.png" || rc=$?
  kill "$vpid" 2>/dev/null; wait "$vpid" 2>/dev/null
  kill "$obpid" 2>/dev/null || true
  exit "$rc"
}
