# Vazad on the user's display (DISPLAY or WAYLAND_DISPLAY), logged in at the simulated contact
# centre, which offers a call 4 seconds after the log-in and another 3 seconds after the agent is
# made ready again (F7) or parks a call (Shift+Ctrl+P). Runs until Vazad's window is closed (or
# Ctrl+C); settings and logs are the demo's own, the display's runtime folder stays the user's.
# Checks nothing: it is there to be tried.
step_title="Vazad on your screen against the simulated contact centre"
step_when=display
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  local lvdir=$DEMO_SCRATCH/live
  mkdir -p "$lvdir/appdata"
  (
    # Settings and logs of the demo's own; the display's runtime folder stays the user's.
    export IXO_REGISTRY_HKCU=$lvdir/HKCU.reg IXO_REGISTRY_HKLM=$lvdir/HKLM.reg APPDATA=$lvdir/appdata
    # Ready after the log-in; a call offered 4 seconds later, another 3 seconds after the agent is
    # made ready again (F7) or parks a call (Shift+Ctrl+P).
    cat >"$lvdir/cc.scenario" <<'SCENARIO'
contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on setWorkLevel after 4000 offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on activateAgent after 3000 offer call 8 contactSourceType=inbound Ani=+4687777 Errand=Orders
on parkContact after 3000 offer call 9 contactSourceType=inbound Ani=+4685555 Errand=Support
SCENARIO
    cat >"$lvdir/seed.sql" <<'SEED'
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, object_class_gui_description)
  VALUES ('agent1', 'presenceMsg', 'execute', 'Execute', 'Activity'), ('agent1', 'parkCall', 'execute', 'Execute', 'Park calls');
SEED
    demo_contactcentre "$lvdir" --seed "$lvdir/seed.sql" --scenario "$lvdir/cc.scenario" || { kill "$simpid"; exit 1; }
    demo_log_folder "$lvdir"
    if [ -n "${DEMO_USER_QPA:-}" ]; then export QT_QPA_PLATFORM=$DEMO_USER_QPA; else unset QT_QPA_PLATFORM; fi
    "$build/agent/gui/vazad/vazad" -autoregister -c Demo -l agent1 -p secret -e 1001 &
    vpid=$!
    trap 'kill "$vpid" "$simpid" 2>/dev/null || true' INT TERM
    echo "Vazad (process $vpid) logs in as agent1 on your screen; the simulated contact centre (process"
    echo "$simpid) offers a call 4 seconds after the log-in, another after F7 (ready) or a park."
    echo "To stop both: close Vazad's window (Alt+F4 and confirm) and the simulator ends with it,"
    echo "or press Ctrl+C here (or: kill $vpid $simpid)."
    vrc=0
    wait "$vpid" || vrc=$?
    demo_sim_stop
    echo "vazad ended with exit code $vrc"
  )
}
