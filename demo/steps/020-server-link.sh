# The server link (sim/ccserver): the session start with encryption on, ixo-sim-ccclient against
# ixo-sim-ccserver and its scenario session-start.scenario; then the server's view of it (plain
# text or enc: an encrypted frame; long numbers shortened, secrets masked). Checks: the client's
# exit code (it logs in as agent1 through the whole start).
step_title="Server link: session start against the simulated contact-centre server"
step_targets=(ixo-sim-ccserver ixo-sim-ccclient)

step_run() {
  local ccout ccpid ccport ccrc
  ccout=$(mktemp)
  "$build/sim/ccserver/ixo-sim-ccserver" --port 0 \
    --scenario "$root/sim/ccserver/scenarios/session-start.scenario" >"$ccout" 2>&1 &
  ccpid=$!
  ccport=""
  for _ in $(seq 1 100); do
    ccport=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$ccout")
    [ -n "$ccport" ] && break
    sleep 0.05
  done
  ccrc=0
  if [ -n "$ccport" ]; then
    "$build/sim/ccserver/ixo-sim-ccclient" --port "$ccport" --user agent1 --password secret || ccrc=$?
    sleep 0.2
  else
    echo "ixo-sim-ccserver did not start"
    ccrc=1
  fi
  kill "$ccpid" 2>/dev/null || true
  wait "$ccpid" 2>/dev/null || true
  echo "-- the server's view (plain text, or enc: an encrypted frame; long numbers shortened, secrets masked) --"
  demo_mask "$ccout"
  rm -f "$ccout"
  return "$ccrc"
}
