# Vazad's window (agent/gui/main) under Xvfb with openbox, against the simulated contact centre.
# First a server that checks passwords and a wrong one: the refusal shows on top of the splash and
# is read as a screen reader reads it. Then the server of the demo agent: ready after the start's
# work level, the work-level panel (Ctrl+W) leaving the queue level, the settings panel
# (Shift+Ctrl+O), paused on F6, Alt+F4's log-out question (the last agent of a queue) confirmed.
# Shows the connection the simulator wrote, the window's title and the simulator's record.
# Checks: the refusal is read, every picture is there, the work-level panel requested the personal
# level "builtinUnique", Vazad ends well and no log file holds the password.
step_title="Vazad against the simulated contact centre"
step_when=no-display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  mkdir -p "$shots"
  demo_in_scratch step_scratch
}

step_scratch() {
  local vwdir=$1
  demo_vazad_env "$vwdir"
  # First a server that checks passwords, and a wrong one: the refusal shows on top of the splash.
  mkdir "$vwdir/refusing"
  printf 'set passwordEnabled on\nset emailAddress agent1@demo.example\n' >"$vwdir/refusing/cc.scenario"
  demo_contactcentre "$vwdir/refusing" --scenario "$vwdir/refusing/cc.scenario" || exit 1
  refpid=$simpid
  echo "-- vazad -autoregister -c Demo -l agent1 -p (a wrong password) -e 1001, under Xvfb with openbox --"
  demo_xvfb 90 1280x800x24 "$DEMO_PART" step_refusal "$vwdir" 2>&1 \
    | grep -v -e 'Failed to set fd limit' -e '^dbus-daemon' -e '^SpiRegistry'
  rrc=${PIPESTATUS[0]}
  kill "$refpid" 2>/dev/null || true
  wait "$refpid" 2>/dev/null || true
  [ "$rrc" -eq 0 ] || { echo "the refusal's run failed ($rrc)"; exit 1; }
  demo_pictures vazad-0-refused || exit 1
  echo "picture: build/demo/vazad-0-refused.png"
  # What the simulated contact centre answers: ready after the start's work level, paused on F6,
  # the last agent of a queue on the log-out question.
  cat >"$vwdir/cc.scenario" <<'SCENARIO'
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on pauseAgent send {[event~ok~"F"]~agentGUIState=[(stateName="paused"~unLock=true)~funList=[<activateAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=paused~startStatusTimer=true~reason="manual")]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on logoutStatusRequest send {[event~ok~"F"]~logoutStatus=[(unLock=true~result=lastAgent)]}
SCENARIO
  demo_contactcentre "$vwdir" --scenario "$vwdir/cc.scenario" --record || exit 1
  trap 'kill $simpid 2>/dev/null || true' EXIT
  head -1 "$vwdir/sim.log"
  demo_log_folder "$vwdir"
  echo "-- connection Demo as the simulator wrote it --"
  "$build/platform/registry/ixo-reg" query 'HKCU\Software\Ixo\Connections' | grep -v '^$'
  echo "-- vazad -autoregister -c Demo -l agent1 -p *** -e 1001, shown under Xvfb with openbox --"
  demo_xvfb 180 1280x800x24 "$DEMO_PART" step_look "$vwdir" 2>&1 | grep -v 'Failed to set fd limit'
  lrc=${PIPESTATUS[0]}
  [ "$lrc" -eq 0 ] || { echo "the window's run failed ($lrc)"; exit 1; }
  demo_pictures vazad-1-ready vazad-worklevel vazad-settings vazad-2-paused vazad-3-logout || exit 1
  echo "pictures: build/demo/vazad-1-ready.png, vazad-worklevel.png, vazad-settings.png, vazad-2-paused.png, vazad-3-logout.png"
  demo_sim_stop
  echo "-- the simulated contact centre's record (ccs: the contact-centre server's messages, enc: an encrypted frame;"
  echo "   appsrv: the application server's calls; long numbers shortened, secrets masked) --"
  demo_mask "$vwdir/sim.log" | cut -c1-300
  grep -q 'setWorkLevel.*builtinUnique' "$vwdir/sim.log" || { echo "the work-level panel requested no personal level"; exit 1; }
  demo_no_password_in_logs "$vwdir" || exit 1
}

# Under Xvfb: a window manager, Vazad with a wrong password, the refusal read as a screen reader
# reads it, a picture.
step_refusal() {
  d=$1
  export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  x_openbox
  "$build/agent/gui/vazad/vazad" -autoregister -c Demo -l agent1 -p wrong -e 1001 >"$d/refused.out" 2>&1 &
  vpid=$!
  rc=0
  if text=$(/usr/bin/python3 "$DEMO_LIB/atspi.py" label "$vpid" "password is incorrect"); then
    echo "the refusal, as a screen reader reads it: \"$text\""
    sleep 0.5
    import -window root "$shots/vazad-0-refused.png"
  else
    echo "no refusal shown"; cat "$d/refused.out"; rc=1
  fi
  kill "$vpid" 2>/dev/null; wait "$vpid" 2>/dev/null
  kill "$obpid" 2>/dev/null
  exit "$rc"
}

# Under Xvfb: a window manager, Vazad, five pictures.
step_look() {
  d=$1
  export QT_QPA_PLATFORM=xcb
  x_openbox
  vazad_window || exit 1
  echo "window title (xprop): $(xprop -id "$wid" _NET_WM_NAME | sed 's/^[^=]*= //')"
  vazad_close_start_notes
  xdotool windowactivate --sync "$wid"; sleep 1.5
  import -window "$wid" "$shots/vazad-1-ready.png"
  # Ctrl+W opens the work-level panel; its focus is the first box the agent may change, Tab goes on
  # to calls, Space logs out of them and Return confirms: the set leaves the queue level, so the
  # record shows setWorkLevel with the personal level "builtinUnique".
  xdotool windowactivate --sync "$wid" key ctrl+w; sleep 1.5
  import -window "$wid" "$shots/vazad-worklevel.png"
  xdotool windowactivate --sync "$wid" key Tab space Return; sleep 1.5
  # Shift+Ctrl+O opens the settings panel in the function area, the demo agent's settings in it.
  xdotool windowactivate --sync "$wid" key shift+ctrl+o; sleep 1.5
  import -window "$wid" "$shots/vazad-settings.png"
  xdotool windowactivate --sync "$wid" key F6; sleep 1.5
  import -window "$wid" "$shots/vazad-2-paused.png"
  # Keys go through the X server's own input once the window is active: with --window, xdotool
  # sends each key event one way or the other by where the focus is, and an F4 released after the
  # dialog took the focus stays down for the server, whose window manager then keeps every key.
  xdotool windowactivate --sync "$wid" key alt+F4
  conf=""
  for _ in $(seq 1 100); do conf=$(xdotool search --name '^Confirm' 2>/dev/null | head -1); [ -n "$conf" ] && break; sleep 0.1; done
  [ -n "$conf" ] || { echo "no log-out question"; exit 1; }
  sleep 0.5
  import -window root "$shots/vazad-3-logout.png"
  xdotool windowactivate --sync "$conf" key Return
  for _ in $(seq 1 300); do kill -0 "$vpid" 2>/dev/null || break; sleep 0.1; done
  wait "$vpid"; rc=$?
  kill "$obpid" 2>/dev/null || true
  echo "vazad ended with exit code $rc"
  exit "$rc"
}
