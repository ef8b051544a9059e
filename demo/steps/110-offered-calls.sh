# Vazad's offered calls (agent/gui/main) under Xvfb with openbox, against the simulated contact
# centre's contact model: F6 and F7 make the agent ready and call 7 rings; the keypad's + answers
# it; park (Shift+Ctrl+P) brings call 8, which Vazad answers by itself after 3 seconds; a
# double-click on the parked call's row (found as a screen reader finds it) activates call 7; the
# activity panel (Shift+Ctrl+H); End call and the wrap-up's extend button twice; Alt+F4's log-out
# with a required activity. Shows the simulator's record of those requests. Checks: every request
# reached the simulator, every picture is there, Vazad ends well, no log file holds the password.
step_title="Vazad: offered calls answered by the keypad and automatically, parked and activated from the grid, a log-out with an activity"
step_when=no-display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local ocdir=$1
  demo_vazad_env "$ocdir"
  # The switch's contact model answers the contact requests; ready after the start's work level;
  # call 7 comes when the agent is made ready, call 8 (answered automatically) when 7 is parked.
  cat >"$ocdir/cc.scenario" <<'SCENARIO'
contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
set wrapupTime 20
set wrapupExtensions 2
set extensionTime 30
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on activateAgent offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on parkContact offer call 8 autoanswer contactSourceType=inbound Ani=+4687777 Errand=Orders
on logoutStatusRequest send {[event~ok~"F"]~logoutStatus=[(unLock=true~result=lastAgent)]}
on setAttendantMsg send {[event~ok~"F"]~agentGUIState=[(stateName="paused"~unLock=true)~funList=[<activateAgent>]~agentStatusData=[(agentStatus=paused~startStatusTimer=true~reason="manual")]]}
SCENARIO
  # Park and activity rights, and the automatic answer of queue calls after 3 seconds.
  cat >"$ocdir/seed.sql" <<'SEED'
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, object_class_gui_description)
  VALUES ('agent1', 'presenceMsg', 'execute', 'Execute', 'Activity'), ('agent1', 'parkCall', 'execute', 'Execute', 'Park calls'),
  ('agent1', 'extendWrapup', 'execute', 'Execute', 'Extend wrap-up'), ('agent1', 'wrapupTime', 'execute', 'Execute', 'Wrap-up time');
INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES ('agent1', 'acc_call_inc_q', 'on'), ('agent1', 'acc_delay_ciq', '3');
SEED
  demo_contactcentre "$ocdir" --seed "$ocdir/seed.sql" --record --scenario "$ocdir/cc.scenario" || exit 1
  trap 'kill $simpid 2>/dev/null || true' EXIT
  head -1 "$ocdir/sim.log"
  demo_log_folder "$ocdir"
  demo_vazad_look "$ocdir" 240
  echo "-- the simulated contact centre's record: the agent's contact, activity and log-out requests (secrets masked) --"
  grep '^ccs recv' "$ocdir/sim.log" \
    | grep -E 'pauseAgent|activateAgent|acceptIncCall|parkContact|activateContact|dropCall|extendWrapup|logoutStatusRequest|setAttendantMsg|unregister' \
    | demo_mask | cut -c1-300
  [ "$lrc" -eq 0 ] || { echo "the window's run failed ($lrc)"; exit 1; }
  demo_pictures vazad-calls-{1-ringing,2-answered,3-parked-ringing,4-auto-answered,5-activated,6-activity-panel,7-wrapup-extended,8-logout} || exit 1
  echo "pictures: build/demo/vazad-calls-1-ringing.png ... vazad-calls-8-logout.png"
  demo_no_password_in_logs "$ocdir" || exit 1
}

# Under Xvfb: a window manager, Vazad, the calls, pictures.
step_look() {
  vazad_look_start "$1"
  xdotool windowactivate --sync "$wid"; sleep 1
  # F6 pauses, F7 makes the agent ready again: the simulator offers call 7.
  xdotool windowactivate --sync "$wid" key F6; received 'pauseAgent' || exit 1; sleep 1
  xdotool windowactivate --sync "$wid" key F7; received 'activateAgent' || exit 1; sleep 1.5
  echo "call 7 offered: ringing"
  import -window "$wid" "$shots/vazad-calls-1-ringing.png"
  # The keypad's + answers it.
  xdotool windowactivate --sync "$wid" key KP_Add
  received 'acceptIncCall=\[(contactId=7)\]' || exit 1; sleep 1
  echo "keypad + answered call 7"
  import -window "$wid" "$shots/vazad-calls-2-answered.png"
  # Park (Shift+Ctrl+P): the simulator then offers call 8 for the automatic answer.
  xdotool windowactivate --sync "$wid" key shift+ctrl+p
  received 'parkContact=\[(contactId=7)\]' || exit 1; sleep 1
  echo "call 7 parked; call 8 offered with the automatic answer"
  import -window "$wid" "$shots/vazad-calls-3-parked-ringing.png"
  received 'acceptIncCall=\[(contactId=8)\]' || exit 1; sleep 1
  echo "Vazad answered call 8 by itself"
  import -window "$wid" "$shots/vazad-calls-4-auto-answered.png"
  # A double-click on the parked call's row activates it (call 8 goes to the park).
  xy=$(/usr/bin/python3 "$DEMO_LIB/grid_cell.py" "$vpid" '+4681234') || { echo "no grid row of call 7"; exit 1; }
  echo "the parked call's row on the screen, as a screen reader finds it: $xy"
  xdotool mousemove $xy click --repeat 2 --delay 80 1
  received 'activateContact=\[(contactId=7)\]' || exit 1; sleep 1.5
  echo "call 7 activated from the grid"
  import -window "$wid" "$shots/vazad-calls-5-activated.png"
  # The activity panel (Shift+Ctrl+H), then Escape closes it. The function area opens, the window
  # widening to hold its columns; the panel goes to the rightmost one.
  xdotool windowactivate --sync "$wid" key shift+ctrl+h; sleep 1.5
  import -window "$wid" "$shots/vazad-calls-6-activity-panel.png"
  xdotool key Escape; sleep 0.5
  # End call: call 7 goes to 20 s of wrap-up; its extend button ("+"), clicked where a screen reader
  # finds it, adds 30 s twice, and the status field's clock says so.
  /usr/bin/python3 "$DEMO_LIB/atspi.py" wrapup "$vpid" || { echo "the wrap-up was not extended twice"; exit 1; }
  received 'dropCall=\[(contactId=7' || exit 1
  sleep 0.5
  import -window "$wid" "$shots/vazad-calls-7-wrapup-extended.png"
  # Closing asks (an active call is warned of); an activity is required at log-out.
  xdotool windowactivate --sync "$wid" key alt+F4
  conf=""
  for _ in $(seq 1 100); do conf=$(xdotool search --name '^Confirm' 2>/dev/null | head -1); [ -n "$conf" ] && break; sleep 0.1; done
  [ -n "$conf" ] || { echo "no log-out question"; exit 1; }
  sleep 1
  import -window root "$shots/vazad-calls-8-logout.png"
  # Return confirms; should the key have gone elsewhere, the still open question gets it again.
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$conf" key Return 2>/dev/null
    for _ in $(seq 1 50); do grep -q 'setAttendantMsg' "$d/sim.log" && break; sleep 0.1; done
    grep -q 'setAttendantMsg' "$d/sim.log" && break
    xdotool search --name '^Confirm' >/dev/null 2>&1 || break
  done
  received 'setAttendantMsg=\[(type=' || exit 1
  for _ in $(seq 1 300); do kill -0 "$vpid" 2>/dev/null || break; sleep 0.1; done
  wait "$vpid"; rc=$?
  kill "$obpid" 2>/dev/null || true
  echo "vazad ended with exit code $rc"
  exit "$rc"
}
