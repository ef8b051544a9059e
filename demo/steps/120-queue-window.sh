# Vazad's queue window and a VIP announcement (agent/gui/main) under Xvfb with openbox: call 7
# answered by the keypad, Ctrl+Q opens the queue window beside the main window; the simulator
# announces VIP contacts in "d_support" 6 s after the answer, which blink there, and the VIP
# dialog (read as a screen reader reads it) is answered Yes. Shows the simulator's record of the
# announcement and the agent's requests. Checks: the queue window opened, the VIP came after its
# picture, the server was asked for the VIP contact, both pictures are there.
step_title="Vazad: Ctrl+Q opens the queue window beside it; a VIP announcement blinks there and its dialog is answered Yes"
step_when=no-display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local qsdir=$1
  demo_vazad_env "$qsdir"
  cat >"$qsdir/cc.scenario" <<'SCENARIO'
contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on activateAgent offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on acceptIncCall after 6000 vip d_support push 2 dialogue
SCENARIO
  cat >"$qsdir/seed.sql" <<'SEED'
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, object_class_gui_description)
  VALUES ('agent1', 'parkCall', 'execute', 'Execute', 'Park calls');
INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES ('agent1', 'queueStatusFrequency', '10');
SEED
  demo_contactcentre "$qsdir" --seed "$qsdir/seed.sql" --record --scenario "$qsdir/cc.scenario" || exit 1
  trap 'kill $simpid 2>/dev/null || true' EXIT
  demo_log_folder "$qsdir"
  demo_vazad_look "$qsdir" 180
  echo "-- the simulated contact centre's record: the VIP announcement sent, the agent's requests --"
  grep -E '^ccs (sent .*announceVIPContact|recv .*(acceptIncCall|askForVIPContact))' "$qsdir/sim.log" | cut -c1-200
  [ "$lrc" -eq 0 ] || { echo "the queue-window run failed ($lrc)"; exit 1; }
  demo_pictures vazad-queue-1-ctrl-q vazad-queue-2-vip-dialog || exit 1
  echo "pictures: build/demo/vazad-queue-1-ctrl-q.png, build/demo/vazad-queue-2-vip-dialog.png"
}

# Under Xvfb: a window manager, Vazad, a call, the queue window, VIP.
step_look() {
  vazad_look_start "$1"
  xdotool windowactivate --sync "$wid"; sleep 1
  # A call to park for the VIP: F6, F7 and the simulator offers call 7; the keypad's + answers it.
  xdotool windowactivate --sync "$wid" key F6; received 'pauseAgent' || exit 1; sleep 1
  xdotool windowactivate --sync "$wid" key F7; received 'activateAgent' || exit 1; sleep 1.5
  xdotool windowactivate --sync "$wid" key KP_Add
  received 'acceptIncCall=\[(contactId=7)\]' || exit 1; sleep 1
  echo "call 7 answered"
  # Ctrl+Q: the queue window opens beside the main window.
  xdotool windowactivate --sync "$wid" key ctrl+q
  qid=""
  for _ in $(seq 1 100); do qid=$(xdotool search --name '^Queue status$' 2>/dev/null | head -1); [ -n "$qid" ] && break; sleep 0.1; done
  [ -n "$qid" ] || { echo "Ctrl+Q opened no queue window"; exit 1; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$wid" | sed 's/^/M/')"
  eval "$(xdotool getwindowgeometry --shell "$qid" | sed 's/^/Q/')"
  echo "Ctrl+Q: queue window at ${QX},${QY} ${QWIDTH}x${QHEIGHT}, the main window at ${MX},${MY} ${MWIDTH}x${MHEIGHT}"
  import -window root "$shots/vazad-queue-1-ctrl-q.png"
  # The simulator announces VIP contacts in "d_support" 6 s after the answer: the dialog asks to park.
  grep -q 'announceVIPContact' "$d/sim.log" && { echo "the VIP came before the picture of Ctrl+Q"; exit 1; }
  received 'announceVIPContact' || exit 1
  for _ in $(seq 1 100); do xdotool search --name '^Confirm$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 0.6
  import -window root "$shots/vazad-queue-2-vip-dialog.png"
  /usr/bin/python3 "$DEMO_LIB/vip_dialog.py" "$vpid" || exit 1
  received 'askForVIPContact' || exit 1
  echo "the server was asked for the VIP contact"
  kill "$vpid" 2>/dev/null; wait "$vpid" 2>/dev/null
  kill "$obpid" 2>/dev/null || true
  exit 0
}
