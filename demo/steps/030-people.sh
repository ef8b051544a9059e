# People (sim/ccserver's directory): ixo-sim-ccclient logs in at ixo-sim-contactcentre with a
# directory of 50,000 persons, searches "anna lind" in parts, and shows a presence pushed and an
# operator message. Checks: the client's exit code.
step_title="People: the directory of 50,000 persons, presence and operator messages"
step_targets=(ixo-sim-contactcentre ixo-sim-ccclient)

step_run() {
  local pdir ppid prc
  pdir=$(mktemp -d)
  "$build/sim/ccserver/ixo-sim-contactcentre" --directory 50000 --tls off --ports-file "$pdir/ports" \
    >"$pdir/sim.log" 2>&1 &
  ppid=$!
  for _ in $(seq 1 300); do [ -s "$pdir/ports" ] && break; sleep 0.1; done
  prc=0
  if [ -s "$pdir/ports" ]; then
    "$build/sim/ccserver/ixo-sim-ccclient" --port "$(cut -d' ' -f1 "$pdir/ports")" --user agent1 \
      --password secret --people "anna lind" || prc=$?
  else
    echo "ixo-sim-contactcentre did not start"; cat "$pdir/sim.log"; prc=1
  fi
  kill "$ppid" 2>/dev/null || true
  wait "$ppid" 2>/dev/null || true
  rm -rf "$pdir"
  return "$prc"
}
