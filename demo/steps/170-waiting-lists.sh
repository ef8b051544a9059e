# Vazad's waiting lists, login queues and SMS (agent/gui/waitinglists, agent/gui/phone) under Xvfb
# with openbox. The simulated server keeps waiting lists ("waitinglists on"): the merged waiting
# list, reopened from the last session, subscribes to the agent's pull queue fed by waiting-load;
# a double-click on a contact's row (found as a screen reader finds it) asks for that contact;
# Ctrl+Alt+W opens "Login specific queues" and OK sends the queues' state; Ctrl+N opens the DTMF
# pad, whose digits the pause sends; Shift+Ctrl+T opens an SMS, sent to two numbers. Shows the
# simulator's record of the subscriptions and the queues' state. Checks: every request reached
# the simulator and every picture is there.
step_title="Vazad: the merged waiting list fed by the server's waiting lists, \"Login specific queues\", the DTMF pad and an SMS"
step_when=no-display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local wldir=$1
  demo_vazad_env "$wldir"
  cat >"$wldir/cc.scenario" <<'SCENARIO'
contacts on
waitinglists on
servicedomains callIncPush:d_support=on callIncPull:d_mail=on,d_support=on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~askForContact~showDomainStatus~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPull=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on setWorkLevel waiting-load d_support 40 2
on setWorkLevel waiting d_mail 7 media=email Errand="Invoice question"
on setWorkLevel grant askForContact,showDomainStatus,sendDtmf,sendSms
SCENARIO
  cat >"$wldir/seed.sql" <<'SEED'
INSERT OR REPLACE INTO session_cache_rows(agent_name, category, position, name, value) VALUES
  ('agent1', 'supFuncsOpen', 0, 'MergedWaitingList', '1');
SEED
  demo_contactcentre "$wldir" --seed "$wldir/seed.sql" --record --scenario "$wldir/cc.scenario" || exit 1
  trap 'kill $simpid 2>/dev/null || true' EXIT
  demo_log_folder "$wldir"
  demo_vazad_look "$wldir" 180
  echo "-- the simulated contact centre's record: the subscriptions and the queues' state --"
  grep -E '^ccs recv .*(subscribeWL|unsubscribeWLs|setServiceDomainStatus|sendSms|sendDtmf|askForContact)' "$wldir/sim.log" | cut -c1-200
  echo "announcements sent: $(grep -c '^ccs sent .*announceContact' "$wldir/sim.log")"
  [ "$lrc" -eq 0 ] || { echo "the waiting-lists run failed ($lrc)"; exit 1; }
  demo_pictures vazad-waitinglists-{1-merged,1b-asked,2-login-queues,3-dtmf,4-sms} || exit 1
  echo "pictures: build/demo/vazad-waitinglists-{1-merged,1b-asked,2-login-queues,3-dtmf,4-sms}.png"
}

# Under Xvfb: a window manager, Vazad, the panels.
step_look() {
  vazad_look_start "$1"
  xdotool windowactivate --sync "$wid"; sleep 1
  received 'recv .*subscribeWL=' || exit 1
  sleep 2
  echo "the merged waiting list subscribed: $(grep -c 'recv .*subscribeWL' "$d/sim.log") subscription(s)"
  import -window root "$shots/vazad-waitinglists-1-merged.png"
  # A double-click on a contact's row asks for it ("askForContact"); the server offers it.
  row=$(/usr/bin/python3 "$DEMO_LIB/waiting_row.py" "$vpid") || { echo "no contact row in the merged waiting list"; exit 1; }
  read -r x y errand <<<"$row"
  echo "the row of $errand on the screen, as a screen reader finds it: $x $y"
  xdotool mousemove --sync "$x" "$y" click --repeat 2 --delay 80 1
  received 'recv .*askForContact=' || exit 1
  asked=$(grep -o 'askForContact=\[(contactId=[0-9]*' "$d/sim.log" | head -1 | grep -o '[0-9]*$')
  echo "the double-click asked for contact $asked, announced as $(grep -o "contactId=$asked~domainName=\"[^\"]*\"~Errand=\"[^\"]*\"" "$d/sim.log" | head -1)"
  sleep 1.5
  import -window root "$shots/vazad-waitinglists-1b-asked.png"
  # Login specific queues, then OK.
  xdotool windowactivate --sync "$wid" key ctrl+alt+w
  received 'recv .*getServiceDomainStatus=' || exit 1
  sleep 1.5
  import -window root "$shots/vazad-waitinglists-2-login-queues.png"
  /usr/bin/python3 "$DEMO_LIB/atspi.py" press "$vpid" OK || exit 1
  received 'recv .*setServiceDomainStatus=' || exit 1
  echo "OK sent the queues' state (no change: no service named)"
  # The DTMF pad (Ctrl+N): digits and "#" typed through the X server; the pause sends them.
  xdotool windowactivate --sync "$wid" key ctrl+n
  /usr/bin/python3 "$DEMO_LIB/phone_fields.py" focus "$vpid" "Digits sent" || exit 1
  xdotool key 4 7 1 1 numbersign
  received 'recv .*sendDtmf=' || exit 1
  echo "the pad's field: $(/usr/bin/python3 "$DEMO_LIB/phone_fields.py" read "$vpid" "Digits sent")"
  sleep 1
  import -window root "$shots/vazad-waitinglists-3-dtmf.png"
  # An SMS (Shift+Ctrl+T) to two numbers.
  xdotool windowactivate --sync "$wid" key shift+ctrl+t
  /usr/bin/python3 "$DEMO_LIB/phone_fields.py" focus "$vpid" "To" || exit 1
  xdotool type --delay 30 '0701234567;0709876543'
  /usr/bin/python3 "$DEMO_LIB/phone_fields.py" body "$vpid" || exit 1
  xdotool type --delay 30 'Your case is solved.'
  sleep 1
  import -window root "$shots/vazad-waitinglists-4-sms.png"
  /usr/bin/python3 "$DEMO_LIB/atspi.py" press "$vpid" Send || exit 1
  for _ in $(seq 1 300); do [ "$(grep -c 'recv .*sendSms=' "$d/sim.log")" -ge 2 ] && break; sleep 0.1; done
  echo "Send sent $(grep -c 'recv .*sendSms=' "$d/sim.log") sms"
  kill "$vpid" 2>/dev/null; wait "$vpid" 2>/dev/null
  kill "$obpid" 2>/dev/null || true
  exit 0
}
