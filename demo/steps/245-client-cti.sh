# Client-based telephony in Vazad's window (agent/gui/vazad, platform/tapi's socket provider):
# for a first-party switch ("Meridian 1:st party MCA") and a third-party one ("Meridian 3:rd
# party") ixo-sim-pbx plays the agent's switch on a socket, ixo-sim-contactcentre --pbx-type
# writes connection "Demo" client-based with that socket as its telephony service and offers a
# call through the switch (demo/lib/client_cti.py drives the window, each family under an X server
# with the accessibility bus and openbox of its own): the call rings at the set and its row shows,
# the keypad's + answers it (lineAnswer), Shift+Ctrl+P holds it (lineHold, "callMuted"), a double
# click on its row takes it back (lineUnhold), 2002 typed into the finder and Enter make an
# enquiry, answered at its ringback, and Shift+Ctrl+F transfers the call to it ("callTransferred").
# Shows what the switch was asked and the call's messages at the contact centre; both records are
# kept, masked, in build/demo (client-cti-TAG-pbx.log, client-cti-TAG-sim.log), a failed call's too.
# Checks: every stage is waited for in both records (bounded); the pictures; no log holds the
# password.
step_title="Vazad client-based: one call through the simulated switch for a first-party and a third-party Meridian, offered, answered, held, enquiry and transfer"
step_targets=(vazad ixo-sim-contactcentre ixo-reg ixo-sim-pbx)

step_run() {
  local rc=0 out
  out=$(mktemp -d)
  mkdir -p "$shots"
  # In ( ... ) || rc=$? errexit does not apply: a failed family still gets its records kept.
  (
    for family in "Meridian 1:st party MCA" "Meridian 3:rd party"; do
      tag=$(printf '%s' "$family" | tr -cd '[:alnum:]')
      rm -f "$shots/client-cti-$tag-"*
      echo "-- $family: ixo-sim-pbx --type \"$family\", ixo-sim-contactcentre --pbx-type \"$family\", vazad --"
      demo_x_session env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$DEMO_LIB/client_cti.py" \
        "$build/agent/gui/vazad/vazad" "$build/sim/ccserver/ixo-sim-contactcentre" \
        "$build/platform/registry/ixo-reg" "$build/sim/pbx/ixo-sim-pbx" "$family" "$tag" "$out" "$shots" 2>&1 \
        | grep -E '^(ok|FAIL|info) ' | sed -e 's/^info //' | cut -c1-240
      crc=${PIPESTATUS[0]}
      for rec in pbx sim; do
        [ -f "$out/client-cti-$tag-$rec.log" ] && demo_mask "$out/client-cti-$tag-$rec.log" >"$shots/client-cti-$tag-$rec.log"
      done
      echo "-- the switch's record ($family): what the program asked (build/demo/client-cti-$tag-pbx.log) --"
      grep -E '^pbx (request line(Answer|Hold|Unhold|Drop|MakeCall|SetupTransfer|CompleteTransfer|BlindTransfer|SetupConference|AddToConference|Dial)|control)' \
        "$shots/client-cti-$tag-pbx.log" 2>/dev/null | cut -c1-200
      echo "-- the contact centre's record ($family): the call's messages (build/demo/client-cti-$tag-sim.log) --"
      grep -E '^ccs recv' "$shots/client-cti-$tag-sim.log" 2>/dev/null \
        | grep -oE '(ringingDetected|acceptIncCall|callConnected|parkContact|callMuted|activateContact|callUnmuted|initiateInquiry|ringbackDetected|transferContact|callTransferred|callDropped)=\[[^]]*\]' \
        | cut -c1-200
      if [ "$crc" -ne 0 ]; then echo "the $family call failed ($crc)"; exit "$crc"; fi
      if ! demo_pictures "client-cti-$tag-1-offered" "client-cti-$tag-2-answered" "client-cti-$tag-3-held" \
        "client-cti-$tag-4-enquiry" "client-cti-$tag-5-transferred"; then exit 1; fi
      echo "pictures: build/demo/client-cti-$tag-{1-offered,2-answered,3-held,4-enquiry,5-transferred}.png"
    done
  ) || rc=$?
  rm -rf "$out"
  return "$rc"
}
