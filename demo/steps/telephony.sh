#!/usr/bin/env bash
# Demo step: client-based telephony in the real Vazad window. For one first-party and one
# third-party switch ("Meridian 1:st party MCA", "Meridian 3:rd party") ixo-sim-pbx plays the
# agent's switch and ixo-sim-contactcentre --pbx-type offers a call through it; the call is
# offered, answered, held, an enquiry is made and the call transferred to it (telephony_call.py).
#
# Usage: demo/steps/telephony.sh BUILD_DIR OUT_DIR
# Needs: the built vazad, ixo-sim-contactcentre, ixo-reg and ixo-sim-pbx in BUILD_DIR; xvfb-run,
# dbus-run-session, openbox, xdotool, xprop, ImageMagick's import and python3-gi with AT-SPI
# (scripts/setup --demo installs them). It starts both simulators itself, one pair per switch, and
# its own X display (Xvfb) and session bus. OUT_DIR gets the pictures and both simulators' records
# (telephony-<type>-sim.log, telephony-<type>-pbx.log).
set -uo pipefail
build=$(cd "${1:?BUILD_DIR}" && pwd)
out=${2:?OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rc=0
for family in "Meridian 1:st party MCA" "Meridian 3:rd party"; do
  echo "== client-based call through the simulated switch: $family =="
  timeout 300 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
    env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$here/telephony_call.py" \
    "$build/agent/gui/vazad/vazad" "$build/sim/ccserver/ixo-sim-contactcentre" \
    "$build/platform/registry/ixo-reg" "$build/sim/pbx/ixo-sim-pbx" "$family" "$out" 2>&1 \
    | grep -v 'Failed to set fd limit'
  step=${PIPESTATUS[0]}
  tag=$(printf '%s' "$family" | tr -cd '[:alnum:]')
  echo "-- the switch's record ($family): the program's requests --"
  grep -E 'pbx (request|control)' "$out/telephony-$tag-pbx.log" 2>/dev/null | cut -c1-200
  echo "-- the contact centre's record ($family): the call's messages --"
  grep -E '^ccs recv' "$out/telephony-$tag-sim.log" 2>/dev/null \
    | grep -E 'ringingDetected|acceptIncCall|callConnected|parkContact|callMuted|activateContact|callUnmuted|initiateInquiry|transferContact|callTransferred|callDropped' \
    | cut -c1-200
  [ "$step" -eq 0 ] || rc=$step
done
exit "$rc"
