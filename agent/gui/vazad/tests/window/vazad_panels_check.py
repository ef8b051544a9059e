"""The vazad program's conversations and feedback panels as an agent and a screen reader meet them,
against the simulated contact centre. Another agent's message arrives ("im bob ... confirm"); the
main menu's Functions > Conversations (by keys) shows the panel, whose list a screen reader reads as a table
(unread count, name, time, "Close"); a click on Bob's row and Return open his conversation (the
server hears "messageRead"); keys through the X server type a reply with a Ctrl+Enter line into the
reply field, Enter sends it ("message" to bob, the field emptied, the history reading both lines).
The server then offers a call-back; the keypad's + answers it and its - drops it, and the call-back
waits in wrap-up for its outcome: its feedback panel's status list and contact-data editors read by
their labels, "Busy" chosen by a key, the editors reached by Tab and given an outcome, a customer id,
a task number and a comment by keys (each "changeContactDataKey" recorded with its value), OK by
Return from the task number ("feedback" recorded with status busy). Then a Facebook work item is offered; F10 accepts it
and its reader opens: header, text, "Open link" and "Copy link" read by name with the link as their
description; a click on "Copy link" puts the link on the X clipboard; F11 closes the item and the
reader with it.
Pictures go to the folder of the fourth argument when given. Arguments: vazad,
ixo-sim-contactcentre, ixo-reg[, picture folder]. Exits non-zero with the failed checks."""
import os
import sys

from vazad_checks import (Atspi, GLib, MenuWatch, PROCS, application, check, click, failures, find, has, labelled,
                          named, nodes, pause_and_ready, picture_taker, press, received, run, settle, start_simulator, start_vazad,
                          start_vazad_ready, start_window_manager, stop, text_of, wait_until, windows, work_folder)
import vazad_checks

SCENARIO = """contacts on
set passwordEnabled off
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on activateAgent im bob Lunch at noon? confirm
on message offer call 31 type=callback outgoingAddress=+4685550131 Errand=E1 Cid=C-31
on acceptIncCall feedbacktypes 31 busy,noAnswer,reestablishLater,endContact
on feedback offer mail 41 subContactType=workItem workItemSource=facebook contentUrl=%s workItem="Answer the review of the new store" emailHdrSubject="Review from Anna"
""" % "https://www.facebook.com/review/41"
# A Facebook item's link as the reader shows it.
LINK = "https://www.facebook.com/review/41&lang=en"

# What the editors get by keys, in their Tab order: (label, keys, the key and value the server gets).
# The outcome's item holds its value in display form and belongs to no area of its own, so the
# chosen entry is stored as it reads ("Sold"), as the other contact-data panels store it.
TYPED = [("Outcome", ["s"], ("outcome", "Sold")),
         ("Customer id", ["ctrl+a", "C-77"], ("Cid", "C-77")),
         ("Task number", ["T-9"], ("taskNumber", "T-9")),
         ("Comment", ["Left a message"], ("comment", "Left a message"))]

# The call-back's editors in the feedback panel: their labels are the keys' names in the seed.
EDITORS = [("Outcome", [Atspi.Role.COMBO_BOX]),
           ("Customer id", [Atspi.Role.TEXT, Atspi.Role.ENTRY]),
           ("Task number", [Atspi.Role.TEXT, Atspi.Role.ENTRY]),
           ("Comment", [Atspi.Role.TEXT, Atspi.Role.ENTRY])]


def table(app, name):
    """The showing table of that name."""
    for n in nodes(app, into_tables=False):
        try:
            if n.get_role() == Atspi.Role.TABLE and n.get_name() == name and has(n, Atspi.StateType.SHOWING):
                return n
        except GLib.Error:
            pass
    return None


def rows(t):
    """The table's rows with text, each a list of its cells' texts."""
    out = []
    try:
        for r in range(Atspi.Table.get_n_rows(t)):
            cells = [Atspi.Table.get_accessible_at(t, r, c) for c in range(Atspi.Table.get_n_columns(t))]
            texts = [c.get_name() if c is not None else "" for c in cells]
            if any(texts):
                out.append((texts, cells))
    except GLib.Error:
        return None
    return out


def main():
    vazad, sim, reg = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    work, env = work_folder("vazad-panels-", {"cc.scenario": SCENARIO})
    procs = PROCS
    try:
        start_simulator(sim, reg, work, env)

        shot = picture_taker(shots)
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
        if app is None:
            return 1

        # Pause and ready again: Bob's message comes.
        pause_and_ready(main_win, work)
        wait_until(lambda: received(work, "Lunch at noon?", "ccs sent"), "Bob's message sent")

        # The main menu's Functions > Conversations: Qt keeps pop-up menus out of the application's
        # windows on the accessibility bus; a screen reader meets a menu as the focus moving onto
        # its items and reads the menu from there.
        menus = MenuWatch()
        focused = menus.focused

        def menu_item(name):
            def found():
                if not focused:
                    return None
                menu = focused[-1].get_parent()
                for k in range(menu.get_child_count()):
                    n = menu.get_child_at_index(k)
                    if n is not None and (n.get_name() or "").split("\t")[0] == name:
                        return n
                return None
            return found

        menu_button = wait_until(lambda: find(app, "Main menu", [Atspi.Role.PUSH_BUTTON]), "the main menu button")
        click(menu_button)
        run("xdotool", "key", "Down")
        wait_until(menu_item("Functions"), "the main menu's Functions")
        # Down to Functions, Right into its submenu.
        for _ in range(20):
            if focused and focused[-1].get_name() == "Functions":
                break
            count = len(focused)
            run("xdotool", "key", "Down")
            wait_until(lambda: len(focused) > count, "the focus moving down the main menu")
        del focused[:]
        run("xdotool", "key", "Right")
        wait_until(lambda: focused, "the focus in the Functions submenu")
        for _ in range(30):
            if (focused[-1].get_name() or "").startswith("Conversations"):
                break
            count = len(focused)
            run("xdotool", "key", "Down")
            wait_until(lambda: len(focused) > count, "the focus moving down the Functions submenu")
        print("info menu items passed: %r" % [n.get_name() for n in focused], flush=True)
        run("xdotool", "key", "Return")
        menus.stop()

        # The list as a screen reader reads it: one row for Bob, unread 1, his name, the time and
        # the close cell.
        try:
            listed = wait_until(lambda: (lambda t: t and rows(t))(table(app, "Conversations")), "the conversations list")
        except vazad_checks.Abort:
            print("info tables: %r" % [(n.get_name(), has(n, Atspi.StateType.SHOWING), Atspi.Table.get_n_rows(n))
                                       for n in nodes(app, into_tables=False) if n.get_role() == Atspi.Role.TABLE],
                  flush=True)
            raise
        texts = [r[0] for r in listed]
        print("info rows: %r" % texts, flush=True)
        # The heading row first, then Bob's.
        listed = listed[1:]
        check(len(listed) == 1 and listed[0][0][0] == "1" and "bob" in listed[0][0][1]
              and listed[0][0][-1] == "Close" and len(listed[0][0][2]) == 19,
              "the list reads Bob's conversation: unread count, name, time, Close: %r" % texts)
        shot("vazad-panels-list.png")

        # A click on his name and Return open it; the read receipt goes to the server.
        click(listed[0][1][1])
        press(main_win, "Return")
        wait_until(lambda: received(work, "messageRead"), "the read receipt")
        check(any('destinationAgentName="bob"' in line or "destinationAgentName=bob" in line
                  for line in received(work, "messageRead")), "opening confirms the read to bob")
        history = wait_until(lambda: find(app, "Conversation"), "the conversation's history")
        check("Lunch at noon?" in text_of(history), "the history reads Bob's message: %r" % text_of(history))
        field = wait_until(lambda: (lambda n: n if n is not None and has(n, Atspi.StateType.FOCUSED) else None)(
            find(app, "Message")), "the focus in the reply field")
        check(field is not None, "the reply field named \"Message\" has the focus")

        # Keys through the X server: two lines, Enter sends.
        run("xdotool", "windowactivate", "--sync", main_win, "type", "--delay", "30", "Sure")
        press(main_win, "ctrl+Return")
        run("xdotool", "windowactivate", "--sync", main_win, "type", "--delay", "30", "at noon")
        check(text_of(field) == "Sure\nat noon", "the typed keys reach the reply field: %r" % text_of(field))
        press(main_win, "Return")
        sent = wait_until(lambda: received(work, "message=["), "the reply")
        # The record's line ends at the reply's line break.
        check(sent is not None and 'destinationAddress="bob"' in sent[0] and 'text="Sure' in sent[0],
              "Enter sends the reply to bob: %r" % (sent or [""])[0][-120:])
        wait_until(lambda: text_of(field) == "", "the reply field emptied")
        check("at noon" in text_of(history), "the history reads the reply")
        shot("vazad-panels-conversation.png")

        # The call-back: + answers, - drops; it waits for its outcome in its feedback panel.
        wait_until(lambda: received(work, "contactId=31", "ccs sent"), "the call-back offered")
        press(main_win, "KP_Add")
        wait_until(lambda: received(work, "acceptIncCall=[(contactId=31)]"), "the answer")
        wait_until(lambda: received(work, "busy", "ccs sent"), "the outcomes offered")
        press(main_win, "KP_Subtract")
        wait_until(lambda: received(work, "dropCall"), "the drop")
        status = wait_until(lambda: labelled(app, "Feedback", [Atspi.Role.COMBO_BOX]), "the feedback panel")
        check(status is not None, "the status list reads by its label \"Feedback\"")
        for label, roles in EDITORS:
            check(labelled(app, label, roles) is not None, "the editor %r reads by its label" % label)
        ok = find(app, "OK", [Atspi.Role.PUSH_BUTTON])
        if not check(ok is not None and not has(ok, Atspi.StateType.ENABLED), "OK is off before a status is chosen"):
            vazad_checks.show_diagnostics()
        shot("vazad-panels-feedback.png")

        # A key chooses "Busy", which opens the editors for the outcome's data.
        Atspi.Component.grab_focus(status)
        wait_until(lambda: has(status, Atspi.StateType.FOCUSED), "the focus on the status list")
        run("xdotool", "key", "b")
        wait_until(lambda: (status.get_name() or "").startswith("Busy") or text_of(status).startswith("Busy"),
                   "Busy chosen")
        check(has(ok, Atspi.StateType.ENABLED), "OK is on for Busy")

        # Tab from the status list through the editors, each given its value by keys; the panel
        # saves each edit at the server after its pause.
        for label, keys, (key, value) in TYPED:
            roles = dict(EDITORS)[label]
            editor = labelled(app, label, roles)
            if not check(editor is not None and has(editor, Atspi.StateType.ENABLED),
                         "the editor %r is open for Busy" % label):
                vazad_checks.show_diagnostics()
                continue
            run("xdotool", "key", "Tab")
            wait_until(lambda: has(editor, Atspi.StateType.FOCUSED) or None, "the focus on the editor %r by Tab" % label)
            for k in keys:
                if k.startswith("ctrl+") or len(k) == 1:
                    run("xdotool", "key", k)
                else:
                    run("xdotool", "type", "--delay", "30", k)
            saved = wait_until(lambda: [line for line in received(work, "changeContactDataKey=[")
                                        if "keyName=%s~" % key in line and 'newValue="%s"' % value in line],
                               "the server told %s=%s" % (key, value))
            check(saved is not None and "contactId=31" in saved[0], "the editor %r saves %r at the server: %r"
                  % (label, value, (saved or [""])[0].strip()[-120:]))
        shot("vazad-panels-feedback-typed.png")

        # The comment keeps Return for its lines; back in the task number, Return is OK.
        check(has(ok, Atspi.StateType.ENABLED), "OK is on with the editors filled")
        task = labelled(app, "Task number", dict(EDITORS)["Task number"])
        run("xdotool", "key", "shift+Tab")
        wait_until(lambda: has(task, Atspi.StateType.FOCUSED) or None, "the focus back on the task number")
        run("xdotool", "key", "Return")
        fb = wait_until(lambda: received(work, "feedback=["), "the outcome")
        check(fb is not None and "status=busy" in fb[0] and "contactId=31" in fb[0],
              "Return sends the outcome: %r" % (fb or [""])[0][-160:])
        if fb:
            print("info the simulator's record: %s" % fb[0].strip()[:240], flush=True)

        # The work item: F10 accepts it; its reader opens with the link's two buttons.
        wait_until(lambda: received(work, "contactId=41", "ccs sent"), "the work item offered")
        wait_until(lambda: not labelled(app, "Feedback", [Atspi.Role.COMBO_BOX]), "the feedback panel closed")
        press(main_win, "F10")
        wait_until(lambda: received(work, "acceptContact=[(contactId=41)]"), "the work item accepted")

        def showing(name, roles):
            def found():
                for role, n_name, n in named(app):
                    if n_name == name and role in roles and has(n, Atspi.StateType.SHOWING):
                        return n
                return None
            return found
        button = [Atspi.Role.PUSH_BUTTON]
        copy = wait_until(showing("Copy link", button), "the reader's \"Copy link\"")
        opener = wait_until(showing("Open link", button), "the reader's \"Open link\"")
        for b in (copy, opener):
            check(has(b, Atspi.StateType.ENABLED) and b.get_description() == LINK,
                  "%r reads the link as its description: %r" % (b.get_name(), b.get_description()))
        header = find(app, "Review from Anna", [Atspi.Role.LABEL])
        check(header is not None and has(header, Atspi.StateType.SHOWING), "the reader's header reads the subject")
        body = find(app, "Work item text")
        check(body is not None and text_of(body) == "Answer the review of the new store",
              "the reader's text reads the task: %r" % (text_of(body) if body else None))
        shot("vazad-panels-work-item.png")

        # "Copy link" by a click through the X server: the X clipboard holds the link.
        click(copy)
        pasted = wait_until(lambda: run("xclip", "-o", "-selection", "clipboard") == LINK or None,
                            "the link on the X clipboard")
        check(pasted is True, "\"Copy link\" puts the link on the clipboard")

        # F11 closes the item; its reader goes with it.
        press(main_win, "F11")
        wait_until(lambda: received(work, "dropContact=[(contactId=41)]"), "the work item closed")
        gone = wait_until(lambda: not showing("Copy link", button)(), "the reader closed")
        check(gone, "F11 closes the item and its reader")
    finally:
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
