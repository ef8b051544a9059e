# Vazad's chat (agent/gui/chat) under Xvfb with openbox: on the Chat level the chat window comes
# beside the main window; chat 501 offered and accepted with F10, the customer writes; Ctrl+Alt+C
# goes to the input, "#hi" opens the quick-text list and Enter inserts it; the input's menu opens
# the spelling dialog, which stops on "parcell" (Change, Close); Enter sends and the server's echo
# comes back; chat 501 parked brings chat 502, accepted into the second column, dropped (F11) and
# terminated. The chat log and the buttons are found as a screen reader finds them. Shows the
# simulator's chat record. Checks: every request reached the simulator and every picture is there.
step_title="Vazad: a customer chat accepted, a quick text by \"#\", the spelling dialog, the echo, a second chat, Terminate"
step_when=no-display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local chdir=$1
  demo_vazad_env "$chdir"
  # The contact model with its chat service and Hunspell's spelling; the Chat level; chat 501 when
  # the agent is made ready, the customer writing once it is accepted, chat 502 when 501 is parked.
  cat >"$chdir/cc.scenario" <<'SCENARIO'
contacts on
spelling on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(chatIncPush=true)~(workLevel=queue~customWorkLevel="cwlChat")]]}
on activateAgent offer chat 501 customerName="Anna Lind" Entrance=Web Cid=C-501 topic="Lost parcel"
on acceptContact chat write 501 Hello, where is my parcel?
on parkContact offer chat 502 customerName="Bo Ek" Entrance=Web Cid=C-502 topic="New order"
SCENARIO
  cat >"$chdir/seed.sql" <<'SEED'
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, object_class_gui_description)
  VALUES ('agent1', 'parkChat', 'execute', 'Execute', 'Park chats');
UPDATE session_cache_rows SET name = 'Chat' WHERE agent_name = 'agent1' AND category = 'latestWorkLevel';
SEED
  demo_contactcentre "$chdir" --seed "$chdir/seed.sql" --record --scenario "$chdir/cc.scenario" || exit 1
  trap 'kill $simpid 2>/dev/null || true' EXIT
  head -1 "$chdir/sim.log"
  demo_log_folder "$chdir"
  demo_vazad_look "$chdir" 240
  echo "-- the simulated contact centre's chat record: the agent's requests and the entries it delivered --"
  grep -E '^ccs (recv|sent)' "$chdir/sim.log" \
    | grep -E 'acceptContact|sendChatEntry|sendChatPenStatus|deliverChatEntry|spellCheck|parkContact|dropContact|terminateWrapup' \
    | demo_mask | cut -c1-300
  [ "$lrc" -eq 0 ] || { echo "the window's run failed ($lrc)"; exit 1; }
  demo_pictures vazad-chat-{1-offered,2-accepted,3-quick-text,4-spelling,5-echo,6-second-chat,7-terminated} || exit 1
  echo "pictures: build/demo/vazad-chat-1-offered.png ... vazad-chat-7-terminated.png"
}

# Under Xvfb: a window manager, Vazad on the Chat level, the chats,
# pictures of the whole screen (the chat window sits beside the main window).
step_look() {
  vazad_look_start "$1"
  # The Chat level brings the chat window.
  chat=""
  for _ in $(seq 1 100); do chat=$(xdotool search --name '^Ixo Vazad - Chat$' 2>/dev/null | head -1); [ -n "$chat" ] && break; sleep 0.1; done
  [ -n "$chat" ] || { echo "no chat window"; exit 1; }
  echo "the chat window is there: $(xdotool getwindowname "$chat")"
  xdotool windowactivate --sync "$wid"; sleep 1
  # F6 pauses, F7 makes the agent ready: the simulator offers chat 501.
  xdotool windowactivate --sync "$wid" key F6; received 'pauseAgent' || exit 1; sleep 1
  xdotool windowactivate --sync "$wid" key F7; received 'activateAgent' || exit 1; sleep 1.5
  echo "chat 501 offered"
  import -window root "$shots/vazad-chat-1-offered.png"
  # F10 accepts; the customer writes.
  xdotool windowactivate --sync "$wid" key F10
  received 'acceptContact=\[(contactId=501' || exit 1
  /usr/bin/python3 "$DEMO_LIB/atspi.py" text "$vpid" "Chat log" "parcel" | tail -2 | sed 's/^/chat log: /' || exit 1
  echo "F10 accepted chat 501; its panel is \"C-501_1\""
  import -window root "$shots/vazad-chat-2-accepted.png"
  # Ctrl+Alt+C goes to the chat's input; "#hi" opens the quick-text list, Enter inserts the text.
  xdotool windowactivate --sync "$wid" key ctrl+alt+c; sleep 1
  xdotool type --delay 120 '#hi'; sleep 1
  import -window root "$shots/vazad-chat-3-quick-text.png"
  xdotool key Return; sleep 0.5
  xdotool type --delay 60 ' Your parcell is on its way.'; sleep 0.5
  # The input's menu (the Menu key): Copy, Paste, Spelling... The dialog stops on "parcell".
  xdotool key Menu; sleep 0.5; xdotool key Down Down Down Return
  received 'spellCheck' || exit 1; sleep 1.5
  import -window root "$shots/vazad-chat-4-spelling.png"
  /usr/bin/python3 "$DEMO_LIB/atspi.py" press "$vpid" "Change" || exit 1; sleep 1
  /usr/bin/python3 "$DEMO_LIB/atspi.py" press "$vpid" "Close" || exit 1; sleep 0.5
  # Enter sends; the server's echo comes back as the agent's entry.
  xdotool key Return
  received 'sendChatEntry' || exit 1
  /usr/bin/python3 "$DEMO_LIB/atspi.py" text "$vpid" "Chat log" "on its way" | tail -1 | sed 's/^/chat log: /' || exit 1
  import -window root "$shots/vazad-chat-5-echo.png"
  # Park it (Shift+Ctrl+P): the simulator offers chat 502; F10 takes it into the second column.
  xdotool windowactivate --sync "$wid" key shift+ctrl+p
  received 'parkContact=\[(contactId=501' || exit 1; sleep 1.5
  xdotool windowactivate --sync "$wid" key F10
  received 'acceptContact=\[(contactId=502' || exit 1; sleep 1.5
  echo "chat 501 parked, chat 502 accepted"
  import -window root "$shots/vazad-chat-6-second-chat.png"
  # F11 drops chat 502 (wrap-up); its Terminate ends it and its panel goes.
  xdotool windowactivate --sync "$wid" key F11
  received 'dropContact=\[(contactId=502' || exit 1; sleep 1
  /usr/bin/python3 "$DEMO_LIB/atspi.py" press "$vpid" "Terminate" || exit 1
  received 'terminateWrapup=\[(contactId=502' || exit 1; sleep 1
  echo "chat 502 dropped and terminated"
  import -window root "$shots/vazad-chat-7-terminated.png"
  # Ended (chat 501 is still parked): asked to end, then made to.
  kill "$vpid" 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$vpid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$vpid" 2>/dev/null || true
  kill "$obpid" 2>/dev/null || true
  exit 0
}
