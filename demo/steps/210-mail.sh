# Vazad's mail panels (agent/gui/mailpanels): the window's own mail check
# (agent/gui/vazad/tests/window/vazad_mail_check.py) does it, under an X server with a window
# manager and the accessibility bus of its own: the simulator offers mail 31 (HTML with an inline
# picture, a PDF) and F10 accepts it; the reader's fields are read by their labels; the state's
# empty writer is given up, the reply menu's "Reply all" opens the quoted reply with the
# signature, keys through the X server type the answer with a word made bold by Ctrl+B, the paper
# clip's dialog adds a file, automatic spelling is switched on in the body's menu and Send opens
# the spelling dialog (read over the accessibility bus: "waitng" changed, then "OK - Send"); the
# interaction view's reader then redirects a mail of the history through its "Copy to" row
# ("sendCopy" in the record). The check keeps the sent message and the simulator's record,
# summarised here; demo/lib/sent_mail.py reads the sent message with Python's email package.
# Checks: the check's own, the reply as typed below the quote, the redirect in the record, the
# seven pictures.
step_title="Vazad: a customer's HTML mail accepted and read, answered to all below its quote with a bold word and a file, spelt through the spelling dialog, sent, the sent message read back; a mail of the history redirected"
step_targets=(vazad ixo-sim-contactcentre ixo-reg)

step_run() {
  demo_in_scratch step_scratch
}

step_scratch() {
  local mldir=$1
  demo_x_session env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 \
    "$root/agent/gui/vazad/tests/window/vazad_mail_check.py" "$build/agent/gui/vazad/vazad" \
    "$build/sim/ccserver/ixo-sim-contactcentre" "$build/platform/registry/ixo-reg" "$shots" "$mldir" 2>&1 \
    | grep -E '^(ok|FAIL|info) ' | sed -e 's/^info //' | cut -c1-240
  lrc=${PIPESTATUS[0]}
  echo "-- the simulated contact centre's mail record: the agent's requests and what it was given --"
  grep -E '^ccs (recv|sent)' "$mldir/sim.log" 2>/dev/null \
    | grep -E '~(acceptContact|getData|deliverData|getMail|deliverMail|sendMail|sendCopy|spellCheck|spellCheckResult)=\[' \
    | sed -e 's/\(text=\)"\([^"]\{60\}\)[^"]*"/\1"\2..."/g' | cut -c1-240
  [ "$lrc" -eq 0 ] || { echo "the mail run failed ($lrc)"; exit 1; }
  [ -s "$mldir/sent.eml" ] || { echo "nothing in the outbox"; exit 1; }
  echo "-- the sent message (outbox/1.eml) as Python's email package reads it --"
  /usr/bin/python3 "$DEMO_LIB/sent_mail.py" "$mldir/sent.eml" || exit 1
  grep -q '~sendCopy=\[' "$mldir/sim.log" || { echo "no redirect in the record"; exit 1; }
  demo_pictures vazad-mail-check-{reader,writer,attached,spelling,new,history,redirect} || exit 1
  echo "pictures: build/demo/vazad-mail-check-reader.png, vazad-mail-check-writer.png, vazad-mail-check-attached.png, vazad-mail-check-spelling.png, vazad-mail-check-new.png, vazad-mail-check-history.png, vazad-mail-check-redirect.png"
}
