"""The vazad program's mail panels as an agent and a screen reader meet them, against the simulated
contact centre. Mail 31 is offered (an HTML mail with an inline picture and a PDF) and F10 accepts
it: the reader reads its header fields by their labels, lists the PDF, says in its note bar that
the mail was converted from HTML, and its reply button is off while the reply's writer is open.
The writer's Cancel turns it on; its menu's "Reply all" opens the quoted reply; keys through the X
server type the answer, Ctrl+B makes a word bold, the paper clip's file dialog adds a file, and
Send, with automatic spelling switched on in the body's menu, opens the spelling dialog, read
over the accessibility bus: "waitng" is changed, the other words it stops on ignored, and its
"OK - Send" sends: Python's email package reads the outbox message (text, HTML and RTF, the file, the
threading headers, no Bcc, the answer in the agent's default colour in both HTML and RTF). Shift+Ctrl+M opens a new mail. Shift+Ctrl+V opens the interaction view;
customer number 1001 finds the welcome mail, "View content" shows it in the history's reader, and
its "Copy to" row redirects it ("sendCopy"). Pictures go to the folder of the fourth
argument when given; the sent message (sent.eml) and the simulator's record (sim.log) are copied to
the fifth when given. Arguments: vazad, ixo-sim-contactcentre, ixo-reg[, picture folder[, kept
files' folder]]. Exits non-zero with the failed checks."""
import base64
import email
import email.policy
import os
import re
import shutil
import struct
import sys
import zlib

from vazad_checks import (Atspi, GLib, MenuWatch, PROCS, check, click, failures, find, has, named, nodes,
                          pause_and_ready, picture_taker, press, received, run, start_simulator, start_vazad_ready, stop, text_of,
                          wait_until, windows, work_folder)
import vazad_checks

SCENARIO = """contacts on
spelling on
mail 31 {work}/order.eml Entrance=support
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {{[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~setWorkLevel~sendMail>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}}
on activateAgent offer mail 31
"""
# The agent answers above the quote with a signature; replies are written in rich text, in the
# agent's own default colour (green, "MailFont"). Writing during a call lets the reader answer again
# once the state's writer is given up.
SEED = """INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES
  ('agent1', 'email_signature', 'Best regards, Agent One'), ('agent1', 'email_incl_orig', 'after'),
  ('agent1', 'email_comp_fmt', 'rtf');
INSERT OR REPLACE INTO session_cache_rows(agent_name, category, position, name, value) VALUES
  ('agent1', 'MailFont', 0, 'Colour', '32768');
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'writeDuringCall', 'execute', 'Execute', 'Write during call');
"""


def png(width, height, rgb):
    """A one-colour PNG picture."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def order_mail():
    """The customer's HTML mail: text and HTML with an inline picture, and a PDF."""
    b64 = lambda data: "\r\n".join(base64.b64encode(data).decode()[i:i + 76]
                                   for i in range(0, len(base64.b64encode(data)), 76))
    pdf = b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"
    lines = [
        "From: Anna Lind <anna.lind@example.net>", "To: support@example.com, bo@example.net",
        "X-Qx-Customer-Address: anna.lind@example.net",
        "Cc: cc@example.net", "Subject: Where is my lamp?", "Date: Mon, 14 Dec 2026 10:00:00 +0100",
        "Message-ID: <order-31@example.net>", "References: <order-30@example.net>", "MIME-Version: 1.0",
        'Content-Type: multipart/mixed; boundary="m1"', "",
        "--m1", 'Content-Type: multipart/related; boundary="r1"', "",
        "--r1", 'Content-Type: multipart/alternative; boundary="a1"', "",
        "--a1", "Content-Type: text/plain; charset=utf-8", "",
        "Hello, my lamp has not come. The receipt is attached.", "Anna",
        "--a1", "Content-Type: text/html; charset=utf-8", "",
        "<html><body><p>Hello, my <b>lamp</b> has not come. The receipt is attached.</p>"
        '<p><img src="cid:lamp@example.net" alt="lamp"></p><p>Anna</p></body></html>',
        "--a1--", "",
        "--r1", "Content-Type: image/png", "Content-ID: <lamp@example.net>",
        'Content-Disposition: inline; filename="lamp.png"', "Content-Transfer-Encoding: base64", "",
        b64(png(24, 16, (200, 160, 40))),
        "--r1--", "",
        "--m1", 'Content-Type: application/pdf; name="receipt.pdf"',
        'Content-Disposition: attachment; filename="receipt.pdf"', "Content-Transfer-Encoding: base64", "",
        b64(pdf),
        "--m1--", ""]
    return "\r\n".join(lines).encode()


ENTRY = [Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT]


def fields(app, label, roles):
    """Every showing control of one of roles that a screen reader names by the label text."""
    out = []
    for role, name, n in named(app):
        if role not in roles:
            continue
        try:
            if not has(n, Atspi.StateType.SHOWING):
                continue
            for rel in n.get_relation_set():
                if rel.get_relation_type() == Atspi.RelationType.LABELLED_BY:
                    if any(rel.get_target(k).get_name() == label for k in range(rel.get_n_targets())):
                        out.append(n)
        except GLib.Error:
            pass
    return out


def panel_of(node):
    """"reader" or "writer": the panel whose buttons ("Reply", "Send") the node's nearest ancestor
    holds."""
    n = node
    for _ in range(12):
        try:
            n = n.get_parent()
        except GLib.Error:
            return None
        if n is None:
            return None
        for role, name, b in named(n):
            if role == Atspi.Role.PUSH_BUTTON and name in ("Reply", "Reply all"):
                return "reader"
            if role == Atspi.Role.PUSH_BUTTON and name == "Send":
                return "writer"
    return None


def field(app, label, editable):
    """The reader's (editable False) or the writer's (True) field of that label."""
    for n in fields(app, label, ENTRY + [Atspi.Role.COMBO_BOX]):
        if panel_of(n) == ("writer" if editable else "reader"):
            return n
    return None


def showing(app, name, roles):
    for role, n_name, n in named(app):
        try:
            if n_name == name and role in roles and has(n, Atspi.StateType.SHOWING):
                return n
        except GLib.Error:
            pass
    return None


def list_items(app, names):
    """The showing list items of those names."""
    out = []
    for role, name, n in named(app):
        if name in names and role in (Atspi.Role.LIST_ITEM, Atspi.Role.TABLE_CELL):
            try:
                if has(n, Atspi.StateType.SHOWING):
                    out.append(name)
            except GLib.Error:
                pass
    return out


def dump(app):
    """The text fields and labels shown, with what labels them (a failed look-up)."""
    for role, name, n in named(app):
        try:
            if role in ENTRY + [Atspi.Role.LABEL, Atspi.Role.COMBO_BOX] and has(n, Atspi.StateType.SHOWING):
                rels = ["%s:%s" % (rel.get_relation_type(), [rel.get_target(k).get_name()
                                                             for k in range(rel.get_n_targets())])
                        for rel in n.get_relation_set()]
                print("info %s %r %r editable=%s %s" % (role, name, text_of(n)[:60],
                                                     has(n, Atspi.StateType.EDITABLE), rels), flush=True)
        except GLib.Error:
            pass


def has_safe(node, kind):
    try:
        return has(node, kind)
    except GLib.Error:
        return False


def main_win_focus(app):
    """The focused text field of the application, if any."""
    for role, name, n in named(app):
        if role in ENTRY and has_safe(n, Atspi.StateType.FOCUSED):
            return n
    return None


def press_action(node):
    """The control's first action (a button's "Press"), as a screen reader's user does."""
    Atspi.Action.do_action(node, 0)


def main():
    vazad, sim, reg = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    keep = sys.argv[5] if len(sys.argv) > 5 else None
    work, env = work_folder("vazad-mail-", {"seed.sql": SEED})
    with open(os.path.join(work, "cc.scenario"), "w") as f:
        f.write(SCENARIO.format(work=work))
    with open(os.path.join(work, "order.eml"), "wb") as f:
        f.write(order_mail())
    with open(os.path.join(work, "notes.txt"), "w") as f:
        f.write("Lamp 4711 shipped on 15 December.\n")
    os.makedirs(os.path.join(work, "outbox"))
    procs = PROCS
    app = None
    try:
        start_simulator(sim, reg, work, env)
        shot = picture_taker(shots)
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
        if app is None:
            return 1

        # Pause and ready again: mail 31 is offered; F10 accepts it.
        pause_and_ready(main_win, work)
        wait_until(lambda: received(work, "contactId=31", "ccs sent"), "mail 31 offered")
        press(main_win, "F10")
        wait_until(lambda: received(work, "acceptContact=[(contactId=31"), "the acceptance")
        wait_until(lambda: received(work, "getMail=[(contactId=31"), "the message asked for")
        wait_until(lambda: received(work, "dataName=emailSend"), "the reply's draft asked for")

        # The reader as a screen reader meets it: fields by their labels, the PDF listed, the note.
        sender = wait_until(lambda: (lambda n: n if n is not None and "anna.lind@example.net" in text_of(n) else None)(
            field(app, "From", False)), "the reader's From field")
        check(sender is not None, "the reader's sender reads by its label \"From\": %r" % text_of(sender))
        subject = field(app, "Subject", False)
        check(subject is not None and text_of(subject) == "Where is my lamp?",
              "the reader's subject reads by its label: %r" % (subject and text_of(subject)))
        to = field(app, "To", False)
        check(to is not None and "bo@example.net" in text_of(to), "the reader's To reads by its label: %r"
              % (to and text_of(to)))
        wait_until(lambda: list_items(app, {"receipt.pdf"}), "the PDF in the attachment list")
        print("info attachments listed: %r" % list_items(app, {"receipt.pdf", "lamp.png"}), flush=True)
        note = showing(app, "The email has been converted from HTML.", [Atspi.Role.PUSH_BUTTON])
        check(note is not None, "the note bar reads \"The email has been converted from HTML.\"")
        reply = wait_until(lambda: showing(app, "Reply", [Atspi.Role.PUSH_BUTTON]), "the reply button")
        check(not has(reply, Atspi.StateType.ENABLED), "the reply button is off while the reply's writer is open")
        shot("vazad-mail-check-reader.png")

        # The state's writer given up: the reader may reply; its menu's Reply all.
        cancel = wait_until(lambda: showing(app, "Cancel", [Atspi.Role.PUSH_BUTTON]), "the writer's Cancel")
        press_action(cancel)
        wait_until(lambda: has(reply, Atspi.StateType.ENABLED), "the reply button on")
        check(True, "the writer's Cancel turns the reply button on")
        e = Atspi.Component.get_extents(reply, Atspi.CoordType.SCREEN)
        menus = MenuWatch()
        run("xdotool", "mousemove", "--sync", str(e.x + e.width + 8), str(e.y + e.height // 2), "click", "1")
        run("xdotool", "key", "Down")
        wait_until(lambda: menus.items(), "the reply menu")
        names = [n.get_name() for n in menus.items()]
        print("info reply menu: %r" % names, flush=True)
        for _ in range(6):
            if menus.focused and menus.focused[-1].get_name() == "Reply all":
                break
            count = len(menus.focused)
            run("xdotool", "key", "Down")
            wait_until(lambda: len(menus.focused) > count, "the focus moving down the reply menu")
        run("xdotool", "key", "Return")
        menus.stop()
        wait_until(lambda: received(work, "dataName=emailSend") and field(app, "Subject", True) is not None
                   and text_of(field(app, "Subject", True)) == "Re: Where is my lamp?", "the reply-all writer")
        wto = field(app, "To", True)
        check(wto is not None and "anna.lind@example.net" in text_of(wto) and "bo@example.net" in text_of(wto)
              and "support@example.com" not in text_of(wto),
              "the writer's To reads the sender and the others, not the account: %r" % (wto and text_of(wto)))
        check(text_of(reply) == "Reply all" or reply.get_name() == "Reply all",
              "the reply button says \"Reply all\" now")

        # Keys through the X server: the answer, a bold word by Ctrl+B.
        body = None
        for role, name, n in named(app):
            if role in ENTRY and has(n, Atspi.StateType.FOCUSED) and has(n, Atspi.StateType.MULTI_LINE):
                body = n
        check(body is not None, "the reply's body has the focus")
        run("xdotool", "type", "--delay", "30", "Your lamp left today, ")
        run("xdotool", "key", "ctrl+b")
        run("xdotool", "type", "--delay", "30", "tracked")
        run("xdotool", "key", "ctrl+b")
        run("xdotool", "type", "--delay", "30", " as 4711. Thanks for waitng.")
        if body is not None:
            text = wait_until(lambda: "as 4711." in text_of(body) and text_of(body), "the typed answer")
            check("wrote:" in text and "my lamp has not come" in text and "Best regards, Agent One" in text,
                  "the body holds the answer, the intro, the quote and the signature: %r" % text[:300])
        shot("vazad-mail-check-writer.png")

        # The paper clip: its file dialog takes the notes file.
        clip = None
        for role, name, n in named(app):
            try:
                if (n.get_description() or "").startswith(("Click here to attach files", "Drag to show/hide")) \
                        and has(n, Atspi.StateType.SHOWING):
                    clip = n
            except GLib.Error:
                pass
        if check(clip is not None, "the paper clip's strip is on the accessibility bus"):
            ce = Atspi.Component.get_extents(clip, Atspi.CoordType.SCREEN)
            run("xdotool", "mousemove", "--sync", str(ce.x + ce.width // 2), str(ce.y + 8), "click", "1")
            dialog = wait_until(lambda: windows("Open|Add|Attach|Select"), "the file dialog")
            run("xdotool", "windowactivate", "--sync", dialog[0])
            run("xdotool", "type", "--delay", "20", os.path.join(work, "notes.txt"))
            run("xdotool", "key", "Return")
            wait_until(lambda: list_items(app, {"notes.txt"}), "notes.txt in the writer's list")
            check(True, "the file chosen in the paper clip's dialog is listed")
        shot("vazad-mail-check-attached.png")

        # Automatic spelling from the body's menu: Send checks first. The dialog is read over the
        # bus: each unknown word it stops on is read from its field; "waitng" is changed, the others
        # ignored throughout, and "OK - Send" sends.
        if body is not None:
            menus = MenuWatch()
            click(body, button=3)
            run("xdotool", "key", "Down")
            wait_until(lambda: menus.items(), "the body's menu")
            items = {n.get_name().split("\t")[0]: n for n in menus.items()}
            menus.stop()
            check("Automatic" in items, "the body's menu reads \"Automatic\": %r" % sorted(items))
            if "Automatic" in items:
                click(items["Automatic"])
        send = wait_until(lambda: showing(app, "Send", [Atspi.Role.PUSH_BUTTON]), "the Send button")
        press_action(send)
        wait_until(lambda: windows("^Spelling$"), "the spelling dialog of the automatic check")
        check(wait_until(lambda: received(work, "spellCheck"), "the spelling request") is not None
              and not received(work, "sendMail=["), "Send checks the spelling first: the server is asked, nothing sent")

        def dialog():
            for role, name, n in named(app):
                if name == "Spelling" and role in (Atspi.Role.DIALOG, Atspi.Role.FRAME, Atspi.Role.WINDOW):
                    return n
            return None

        def dialog_state():
            """("word", the unknown word) while a word waits for the agent, ("done", the closing text)
            once the check is through, None while the dialog asks the server."""
            d = dialog()
            if d is None:
                return None
            ready = showing(d, "Ignore all", [Atspi.Role.PUSH_BUTTON])
            entries = []
            for role, name, n in named(d):
                try:
                    if role == Atspi.Role.LABEL and name.startswith("The spelling check") and has(
                            n, Atspi.StateType.SHOWING):
                        return ("done", name)
                    if role in ENTRY and has(n, Atspi.StateType.SHOWING):
                        entries.append((Atspi.Component.get_extents(n, Atspi.CoordType.SCREEN).y, text_of(n)))
                except GLib.Error:
                    pass
            # The unknown word's field is the top one, above the "Change to" field.
            if ready is not None and has(ready, Atspi.StateType.ENABLED) and entries:
                return ("word", min(entries)[1])
            return None

        stops = []
        state = wait_until(dialog_state, "the dialog's first stop")
        for _ in range(20):
            if state is None or state[0] == "done":
                break
            stops.append(state[1])
            shown = state
            if state[1] == "waitng":
                shot("vazad-mail-check-spelling.png")
                click(showing(dialog(), "Change", [Atspi.Role.PUSH_BUTTON]))
            else:
                click(showing(dialog(), "Ignore all", [Atspi.Role.PUSH_BUTTON]))
            state = wait_until(lambda: (lambda s: s if s is not None and s != shown else None)(dialog_state()),
                               "the dialog's next stop after %r" % shown[1])
        print("info the dialog stopped on: %r" % stops, flush=True)
        check("waitng" in stops, "the dialog stops on \"waitng\": %r" % stops)
        check(state is not None and state[0] == "done", "the dialog says the check is complete: %r" % (state,))
        ok_send = wait_until(lambda: showing(dialog(), "OK - Send", [Atspi.Role.PUSH_BUTTON]), "\"OK - Send\"")
        check(not received(work, "sendMail=["), "nothing is sent before \"OK - Send\"")
        click(ok_send)
        wait_until(lambda: received(work, "sendMail=["), "the send request")
        out = os.path.join(work, "outbox", "1.eml")
        wait_until(lambda: os.path.exists(out) and os.path.getsize(out) > 0, "the outbox message")
        with open(out, "rb") as f:
            m = email.message_from_binary_file(f, policy=email.policy.default)
        structure = [p.get_content_type() for p in m.walk()]
        print("info outbox message: %r" % structure, flush=True)
        check(structure[:5] == ["multipart/mixed", "multipart/alternative", "text/plain", "text/html",
                                "text/rtf"] or structure[:5] == ["multipart/mixed", "multipart/alternative",
                                                                 "text/plain", "text/html", "application/rtf"],
              "the message is mixed[alternative[plain, HTML, RTF], ...]: %r" % structure)
        names = [p.get_filename() for p in m.walk() if p.get_filename()]
        check("notes.txt" in names, "the file goes with it: %r" % names)
        check(m["In-Reply-To"] == "<order-31@example.net>", "In-Reply-To is the mail's id: %r" % m["In-Reply-To"])
        check("<order-30@example.net>" in str(m["References"]) and "<order-31@example.net>" in str(m["References"]),
              "References: %r" % m["References"])
        check(m["Bcc"] is None, "no Bcc header")
        check(m["X-Qx-Customer-Address"] == "anna.lind@example.net",
              "the X-Qx headers carry the customer: %r" % [(k, v) for k, v in m.items() if k.startswith("X-Qx")])
        plain = m.get_body(preferencelist=("plain",))
        ptext = plain.get_content() if plain else ""
        check("Your lamp left today, tracked as 4711." in ptext, "the typed answer was sent: %r" % ptext[:200])
        check("Thanks for w" in ptext and "waitng" not in ptext, "the changed word was sent: %r" % ptext[:200])
        html = m.get_body(preferencelist=("html",))
        htext = html.get_content() if html else ""
        check("tracked" in htext and ("<b>" in htext or "font-weight:700" in htext.replace(" ", "")
                                      or "font-weight:600" in htext.replace(" ", "")),
              "Ctrl+B made the word bold in the HTML")
        # The customer reads the answer in the green the agent wrote it in: the HTML's text colour
        # and the RTF's colour of the answer's words.
        body = re.search(r'<body style="([^"]*)"', htext)
        answer = re.search(r"<p[^>]*>(?:(?!</p>).)*Your lamp left today", htext, re.S)
        colours = set(re.findall(r"color:(#[0-9a-fA-F]{6})", answer.group(0))) if answer else set()
        check(body is not None and "color:#008000" in body.group(1).replace(" ", "")
              and colours <= {"#008000"},
              "the HTML shows the answer green: %r, %r" % (body and body.group(1), colours))
        rtf = next((p for p in m.walk() if p.get_content_type() in ("application/rtf", "text/rtf")), None)
        rtext = rtf.get_payload(decode=True).decode("latin-1") if rtf is not None else ""
        table = re.search(r"\\colortbl ;((?:\\red\d+\\green\d+\\blue\d+;)*)}", rtext)
        entries = re.findall(r"\\red(\d+)\\green(\d+)\\blue(\d+);", table.group(1)) if table else []
        green = entries.index(("0", "128", "0")) + 1 if ("0", "128", "0") in entries else -1
        before = rtext[:rtext.find("Your lamp left today")]
        chosen = re.findall(r"\\cf(\d+)", before)
        check(green > 0 and chosen and int(chosen[-1]) == green,
              "the RTF colours the answer green: table %r, last colour before it %r" % (entries, chosen[-1:]))

        # A new mail by Shift+Ctrl+M.
        press(main_win, "shift+ctrl+m")
        wait_until(lambda: field(app, "Subject", True) is not None and text_of(field(app, "Subject", True)) == "",
                   "a new mail's writer")
        check(True, "Shift+Ctrl+M opens a new mail")
        shot("vazad-mail-check-new.png")

        # The history: Shift+Ctrl+V opens the interaction view, customer number 1001 finds the welcome
        # mail, and the view's "View content" shows it in the view's reader, whose "Copy to" row
        # redirects it to another address ("sendCopy").
        press(main_win, "shift+ctrl+v")
        wait_until(lambda: showing(app, "View content", [Atspi.Role.PUSH_BUTTON]) or list_items(app, {"Customer number"})
                   or [n for r, name, n in named(app) if r == Atspi.Role.LABEL and (name or "").endswith(" records")],
                   "the interaction view")
        # The first criterion becomes the customer number (typed into its list), its value 1001.
        key = wait_until(lambda: showing(app, "Start date", [Atspi.Role.COMBO_BOX]), "the first criterion")
        click(key)
        run("xdotool", "type", "--delay", "50", "Customer")
        run("xdotool", "key", "Return")
        key = wait_until(lambda: showing(app, "Customer number", [Atspi.Role.COMBO_BOX]), "the customer number criterion")
        ke = Atspi.Component.get_extents(key, Atspi.CoordType.SCREEN)

        def value_field():
            for role, name, n in named(app):
                if role in ENTRY and has_safe(n, Atspi.StateType.SHOWING):
                    e = Atspi.Component.get_extents(n, Atspi.CoordType.SCREEN)
                    if abs(e.y - ke.y) < 8 and e.x > ke.x + ke.width - 4:
                        return n
            return None
        value = wait_until(value_field, "the criterion's value field")
        click(value)
        run("xdotool", "type", "--delay", "50", "1001")
        run("xdotool", "key", "Return")
        row = wait_until(lambda: next((n for r, name, n in named(app) if r == Atspi.Role.TABLE_CELL
                                       and "C-1" in (name or "").split(", ")), None), "the welcome mail's row")
        if check(row is not None, "customer number 1001 finds the welcome mail in the history"):
            click(row)
        view = wait_until(lambda: (lambda b: b if b is not None and has_safe(b, Atspi.StateType.ENABLED) else None)(
            showing(app, "View content", [Atspi.Role.PUSH_BUTTON])), "\"View content\" on for the mail's row")
        if check(view is not None, "the view's \"View content\" is on for the welcome mail"):
            click(view)
        wait_until(lambda: any(role in ENTRY and "Welcome" in text_of(n) for role, name, n in named(app)
                               if has_safe(n, Atspi.StateType.SHOWING)), "the welcome mail in the reader")
        shot("vazad-mail-check-history.png")
        # "Copy to" stays down while its row shows: a screen reader meets it as a check box.
        copy_to = wait_until(lambda: showing(app, "Copy to", [Atspi.Role.CHECK_BOX, Atspi.Role.TOGGLE_BUTTON]),
                             "the history reader's \"Copy to\"")
        click(copy_to)
        cy = Atspi.Component.get_extents(copy_to, Atspi.CoordType.SCREEN).y
        run("xdotool", "type", "--delay", "30", "boss@example.com")
        send_copy = wait_until(lambda: min(((abs(Atspi.Component.get_extents(n, Atspi.CoordType.SCREEN).y - cy), i, n)
                                            for i, (r, name, n) in enumerate(named(app))
                                            if r == Atspi.Role.PUSH_BUTTON and name == "Send"
                                            and has_safe(n, Atspi.StateType.SHOWING)
                                            and has_safe(n, Atspi.StateType.ENABLED)), default=(0, 0, None))[2],
                               "the copy row's Send on")
        shot("vazad-mail-check-redirect.png")
        click(send_copy)
        sent = wait_until(lambda: received(work, "sendCopy=["), "the redirect")
        check(sent is not None and "boss@example.com" in sent[0], "the history reader redirects the mail: %r"
              % (sent or [""])[0][-120:])
    except vazad_checks.Abort:
        if app is not None:
            dump(app)
        raise
    finally:
        if keep:
            os.makedirs(keep, exist_ok=True)
            for name, kept in (("outbox/1.eml", "sent.eml"), ("sim.log", "sim.log")):
                if os.path.exists(os.path.join(work, name)):
                    shutil.copyfile(os.path.join(work, name), os.path.join(keep, kept))
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
