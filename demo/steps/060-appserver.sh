# The application server (sim/appserver): ixo-appserver-demo connects to ixo-sim-appserver,
# registers, pings, opens a dataset and loads the agent model (the agent's area, services and work
# levels, its sender addresses) and composes a mail and reads it back. Settings in scratch hives.
# Checks: the program's exit code.
step_title="Application server: the agent's connection against the simulated application server, the agent's area, services and work levels, its sender addresses and a mail composed and read back"
step_targets=(ixo-sim-appserver ixo-appserver-demo)

step_run() {
  local asdir aspid asrc=0
  asdir=$(mktemp -d)
  "$build/sim/appserver/ixo-sim-appserver" --port 0 --file-port 0 \
    --ports-file "$asdir/ports" --cert-out "$asdir/server.pem" >"$asdir/server.log" 2>&1 &
  aspid=$!
  for _ in $(seq 1 100); do
    [ -s "$asdir/ports" ] && break
    sleep 0.05
  done
  if [ -s "$asdir/ports" ]; then
    cat "$asdir/server.log"
    # Settings of its own, so the demo never touches the user's.
    IXO_REGISTRY_HKCU="$asdir/HKCU.reg" IXO_REGISTRY_HKLM="$asdir/HKLM.reg" \
      "$build/sim/appserver/ixo-appserver-demo" --port "$(cut -d' ' -f1 "$asdir/ports")" \
      --ca "$asdir/server.pem" --user agent1 --password secret || asrc=$?
  else
    echo "ixo-sim-appserver did not start"
    cat "$asdir/server.log"
    asrc=1
  fi
  kill "$aspid" 2>/dev/null || true
  wait "$aspid" 2>/dev/null || true
  rm -rf "$asdir"
  return "$asrc"
}
