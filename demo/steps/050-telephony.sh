# Telephony (agent/telephony): ixo-telephony-demo against the simulated server and PBX: a call in
# and a call out, then inquiry, alternate, conference and transfer on each Meridian line, the
# Alcatel line (its recall answered), the dApc line (the switch reconnects) and the Cisco IP line
# (the placeholder kept from the server); an inquiry and its retrieve on MD110 first party (hold,
# then the call) and Centrex (the switch's hold and reconnect). Settings in scratch hives.
# Checks: the program's exit code (it checks every call's states itself).
step_title="Telephony: an incoming and an outgoing call, then two calls on each Meridian line, the Alcatel, dApc and Cisco IP lines, an inquiry and its retrieve on MD110 first party and Centrex, against the simulated server and PBX"
step_targets=(ixo-telephony-demo)

step_run() {
  local tldir tlrc=0
  tldir=$(mktemp -d)
  IXO_REGISTRY_HKCU="$tldir/HKCU.reg" IXO_REGISTRY_HKLM="$tldir/HKLM.reg" \
    "$build/sim/ccserver/ixo-telephony-demo" || tlrc=$?
  rm -rf "$tldir"
  return "$tlrc"
}
