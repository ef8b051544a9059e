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
  mkdir -p "$shots"
  demo_in_scratch step_scratch
}

step_scratch() {
  local pbdir=$1
  demo_vazad_env "$pbdir"
  printf 'set passwordEnabled off\nset emailAddress agent1@demo.example\n' >"$pbdir/cc.scenario"
  demo_contactcentre "$pbdir" --record --scenario "$pbdir/cc.scenario" || exit 1
  trap 'kill $simpid 2>/dev/null || true' EXIT
  demo_log_folder "$pbdir"
  demo_vazad_look "$pbdir" 180
  [ "$lrc" -eq 0 ] || { echo "the address-book run failed ($lrc)"; tail -20 "$pbdir/sim.log"; exit 1; }
  demo_pictures phonebook-admin || exit 1
  echo "picture: build/demo/phonebook-admin.png"
  echo "-- the simulated application server's record of the address-book calls --"
  grep -E '^appsrv (call|open) Phonebook' "$pbdir/sim.log"
  for call in PhonebookAddFolder PhonebookAddEntry PhonebookMoveEntry; do
    grep -q "^appsrv call $call\$" "$pbdir/sim.log" || { echo "no $call in the record"; exit 1; }
  done
}

# Under Xvfb: a window manager, Vazad, the address-book window.
step_look() {
  vazad_look_start "$1"
  rc=0
  /usr/bin/python3 "$DEMO_LIB/phonebook.py" "$vpid" "$wid" "$shots/phonebook-admin.png" || rc=$?
  kill "$vpid" 2>/dev/null; wait "$vpid" 2>/dev/null
  kill "$obpid" 2>/dev/null || true
  exit "$rc"
}
