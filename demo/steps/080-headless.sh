# Vazad headless (agent/gui/vazad): vazad-headless logs in from the command line at the simulated
# contact-centre server (a scenario of its own: idle after the work level, then a call ringing, in
# talk and the administrator's log-out, one per DTMF key request) and application server, with
# settings filled by ixo-reg: one connection, server-based telephony, the simulator as its end
# point. Shows what the headless shell prints and the server's record. Checks: it ends well,
# logged in as agent1, showed the log-out [14009], wrote log files and none holds the password.
step_title="Vazad: the program, headless, against the simulated contact-centre and application servers"
step_targets=(ixo-sim-appserver ixo-sim-ccserver ixo-reg vazad-headless)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local vzdir=$1
  # Settings, logs and the single-instance folder of its own, so the demo never touches the user's.
  export IXO_REGISTRY_HKCU=$vzdir/HKCU.reg IXO_REGISTRY_HKLM=$vzdir/HKLM.reg XDG_RUNTIME_DIR=$vzdir APPDATA=$vzdir/appdata
  mkdir -p "$vzdir/appdata"
  "$build/sim/appserver/ixo-sim-appserver" --port 0 --file-port 0 --ports-file "$vzdir/ports" \
    --cert-out "$vzdir/server.pem" >"$vzdir/appserver.log" 2>&1 &
  aspid=$!
  trap 'kill $aspid ${ccpid:-} 2>/dev/null || true' EXIT
  for _ in $(seq 1 200); do [ -s "$vzdir/ports" ] && break; sleep 0.05; done
  [ -s "$vzdir/ports" ] || { echo "ixo-sim-appserver did not start"; cat "$vzdir/appserver.log"; exit 1; }
  # The connect reply names the application server; the start's last request (the DTMF key)
  # brings a call, the talk state and then the administrator's log-out.
  cat >"$vzdir/cc.scenario" <<SCENARIO
port 0
user agent1 secret
set appSrvPortNumber $(cut -d' ' -f1 "$vzdir/ports")
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="idle"~unLock=false)~funList=[<pauseAgent>]~contactList=[]]}
on setDtmfKey send {[event~ok~"F"]~agentGUIState=[(stateName="ringing"~unLock=false)~funList=[<acceptIncCall~pauseAgent>]~contactList=[[(contactId=5~udataChanged=true~contactStatus=active~currentContactsType=ivr~assocType=main)~(media=call~direction=incoming~customerName="Ann")]]]}
on setDtmfKey send {[event~ok~"F"]~agentGUIState=[(stateName="talk"~unLock=false)~funList=[<pauseAgent>]~contactList=[[(contactId=5~udataChanged=false~contactStatus=active~currentContactsType=ivr~assocType=main)~(media=call~direction=incoming~customerName="Ann")]]]}
on setDtmfKey send {[event~ok~"F"]~unregister=[(unLock=false~reason=forceUnregister)]}
SCENARIO
  "$build/sim/ccserver/ixo-sim-ccserver" --scenario "$vzdir/cc.scenario" >"$vzdir/ccserver.log" 2>&1 &
  ccpid=$!
  ccport=""
  for _ in $(seq 1 200); do
    ccport=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$vzdir/ccserver.log")
    [ -n "$ccport" ] && break
    sleep 0.05
  done
  [ -n "$ccport" ] || { echo "ixo-sim-ccserver did not start"; exit 1; }
  reg() { "$build/platform/registry/ixo-reg" set "$@"; }
  # One connection, server-based telephony (no provider), the simulator as its end point.
  reg 'HKCU\Software\Ixo\Connections' DefaultConnection REG_SZ Demo
  reg 'HKCU\Software\Ixo\Connections\Demo' TAPIProvider REG_SZ ''
  reg "HKCU\\Software\\Ixo\\Connections\\Demo\\127.0.0.1" Port REG_DWORD "$ccport"
  reg 'HKCU\Software\Ixo\AppServer' CACertificates REG_SZ "$vzdir/server.pem"
  reg 'HKCU\Software\Ixo\Logging' LogFilePath REG_SZ "$vzdir/logs"
  echo "-- vazad-headless -autoregister -l agent1 -p *** -e 1001 (what the headless shell shows) --"
  timeout 120 "$build/agent/gui/vazad/vazad-headless" -autoregister -l agent1 -p secret -e 1001 >"$vzdir/vazad.out" 2>&1
  vazadrc=$?
  cat "$vzdir/vazad.out"
  [ "$vazadrc" -eq 0 ] || { echo "vazad ended with $vazadrc"; exit 1; }
  grep -q '^start: logged in as agent1$' "$vzdir/vazad.out" || { echo "vazad did not log in"; exit 1; }
  grep -q '\[14009\]' "$vzdir/vazad.out" || { echo "vazad did not show the log-out"; exit 1; }
  kill "$ccpid" 2>/dev/null || true
  wait "$ccpid" 2>/dev/null || true
  echo "-- the contact-centre server's record (enc: an encrypted frame; long numbers shortened, secrets masked) --"
  demo_mask "$vzdir/ccserver.log" | cut -c1-400
  ls "$vzdir"/logs/*.log >/dev/null 2>&1 || { echo "vazad wrote no log file"; exit 1; }
  echo "-- log files: $(cd "$vzdir/logs" && ls | tr '\n' ' ')"
  demo_no_password_in_logs "$vzdir" || exit 1
}
