"""The universal finder's calls as an operator meets them in the vazad program, against the simulated
contact centre and the application server it starts: AltGr+2 under the Swedish layout types "@"
into the search box; Ctrl+Alt+I hides and shows the operator information; a forwarded call answered
by itself, whose agent the finder finds and marks on its own, read over the accessibility bus (the
call information's cells, the details rows as caption and value, the activity rows); an enquiry to
the marked agent until it is ready, which the Competence tab shows with "Cancel enquiry" in its
call button's place and ends, a click on its queue showing the queue's figures; the call dialog (Shift+Ctrl+Z) copying an address-book entry into the
finder, keypad plus queueing the call toward it and Alt+keypad plus transferring the next one
there, as Alt with the key that types "+" does under the "us" and "se" layouts; and at the next
log-in the finder as it was left (a search field added). Given a picture
folder (the fourth argument, or IXO_PICTURES) it leaves the pictures vazad-finder-2-*.png there.
Arguments: vazad, ixo-sim-contactcentre, ixo-reg[, folder]."""
import os
import sys

from vazad_checks import (Atspi, PROCS, application, check, click, find, has, named, nodes, picture_taker, press,
                          received, run, start_simulator, start_vazad, start_vazad_ready, stop, text_of, wait_until,
                          windows, work_folder)
import vazad_checks

# Every activation offers call 21, answered by itself after a second: a call to agent3's personal
# number forwarded to the operator, so the finder searches agent3 (ready, an activity set). The
# rights and functions let the operator transfer and queue the call; enquiries go on until an
# agent is ready.
SCENARIO = """contacts on
set passwordEnabled off
on setWorkLevel grant directTransferCall,placeInQueue
on activateAgent offer call 21 autoanswer contactSourceType=ivr CallSource=forwarded subContactType=did \
ufSearchKeyCalledPart=didAgentName didAgentName=agent3
presence agent agent3 3 until 20991231 17:00:00 Course
attribute agent agent3 agentStatus ready
"""
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES
  ('agent1', 'directTransfer', 'execute', 'Execute', 'Direct transfer'),
  ('agent1', 'placeInPQCall', 'execute', 'Execute', 'Place calls in personal queues'),
  ('agent1', 'placeInQCall', 'execute', 'Execute', 'Place calls in queue');
INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES ('agent1', 'acc_call_inc_q', 'on'),
  ('agent1', 'acc_delay_ciq', '1'), ('agent1', 'inq_await_ready', 'on');
"""
TEXTS = (Atspi.Role.TEXT, Atspi.Role.ENTRY)


def table_rows(table):
    """The table's cells as read, row by row."""
    return [[text_of(Atspi.Table.get_accessible_at(table, r, c)) or "" for c in range(Atspi.Table.get_n_columns(table))]
            for r in range(Atspi.Table.get_n_rows(table))]


def table(root, name):
    return find(root, name, (Atspi.Role.TABLE,))


def showing(node):
    return node is not None and has(node, Atspi.StateType.SHOWING)


def left_edge(node):
    """The node's left edge on the screen."""
    return Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN).x


def focused_text(app):
    for role, _, n in named(app):
        if role in TEXTS and has(n, Atspi.StateType.FOCUSED):
            return n
    return None


def add_field_button(app):
    return find(app, "Add search field", (Atspi.Role.PUSH_BUTTON,)) or find(app, "+", (Atspi.Role.PUSH_BUTTON,))


def field_captions(app):
    """The captions of the finder's search fields (beside the "+" button)."""
    plus = add_field_button(app)
    if plus is None:
        return []
    fields = plus.get_parent().get_parent()
    return [name for role, name, n in named(fields) if role == Atspi.Role.LABEL and name and showing(n)]


def open_finder(main_win, app):
    """Ctrl+Alt+F: the finder on its Person tab, the search box focused."""
    press(main_win, "ctrl+alt+f")
    person = wait_until(lambda: showing(find(app, "Person", (Atspi.Role.PAGE_TAB,))) and
                        find(app, "Person", (Atspi.Role.PAGE_TAB,)), "the finder's Person tab")
    return person


def main():
    vazad, sim, reg = sys.argv[1:4]
    shot = picture_taker(sys.argv[4] if len(sys.argv) > 4 else os.environ.get("IXO_PICTURES"))
    work, env = work_folder("vazad-finder2-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    procs = PROCS
    try:
        simp = start_simulator(sim, reg, work, env)
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
        if app is None:
            return 1
        open_finder(main_win, app)
        # The window dragged taller, so the finder shows its result and pages in the pictures.
        run("xdotool", "windowsize", "--sync", main_win, "1270", "780")

        # AltGr+2 under the Swedish layout types "@" into the search box (AltGr is no Ctrl+Alt).
        box = wait_until(lambda: focused_text(app), "the focused search box")
        run("setxkbmap", "se")
        try:
            run("xdotool", "keydown", "ISO_Level3_Shift", "key", "2", "keyup", "ISO_Level3_Shift")
            typed = wait_until(lambda: text_of(box) or None, "a character in the search box")
        finally:
            run("setxkbmap", "us")
        check(typed == "@", "AltGr+2 under the \"se\" layout types \"@\" into the search box: %r" % typed)
        run("xdotool", "key", "BackSpace")
        wait_until(lambda: text_of(box) == "", "the search box empty again")

        # Ctrl+Alt+I twice: the operator pane on its information page closes (its splitter takes
        # it to no width, so the message memo right of it moves left), then opens again at the
        # width it had. The grid is on the page beside the tab list "Operator information".
        tabs = find(app, "Operator information", (Atspi.Role.PAGE_TAB_LIST,))
        opmsg = next((n for n in nodes(tabs.get_parent()) if n.get_role() == Atspi.Role.TABLE and showing(n)),
                     None) if tabs else None
        check(showing(opmsg), "the operator information shows")
        memo = wait_until(lambda: find(app, "Message text", (Atspi.Role.TEXT, Atspi.Role.ENTRY)), "the message memo")
        open_x = left_edge(memo)
        check(open_x > 150, "the message memo stands right of the open operator pane (at %d)" % open_x)
        press(main_win, "ctrl+alt+i")
        closed_x = wait_until(lambda: (lambda x: x if x < open_x - 150 else None)(left_edge(memo)),
                              "the operator information hidden")
        check(closed_x < open_x - 150, "the first Ctrl+Alt+I closes the operator pane (memo from %d to %d)"
              % (open_x, closed_x))
        press(main_win, "ctrl+alt+i")
        check(wait_until(lambda: left_edge(memo) == open_x, "the operator information shown again"),
              "the second Ctrl+Alt+I opens it again at its width")

        # The call: F6, F7; the server offers call 21 and the program answers it by itself. The
        # finder searches the forwarded call's agent and marks the single hit.
        press(main_win, "F6")
        wait_until(lambda: received(work, "pauseAgent"), "the pause")
        press(main_win, "F7")
        wait_until(lambda: received(work, "acceptIncCall=[(contactId=21"), "call 21 answered")
        def hit(who):
            return next((n for r, name, n in named(app) if r == Atspi.Role.TABLE and showing(n) and
                         any(who in c for row in table_rows(n)[1:] for c in row)), None)
        asked = wait_until(lambda: [r for r in received(work, "searchUserInfo") if '"agent3"' in r],
                           "the finder's own search of the call's agent")
        print("info the finder's own search: %s" % asked[-1].strip()[:300], flush=True)
        callinfo = wait_until(lambda: table(app, "Call information"), "the call information")
        left = wait_until(lambda: (lambda rows: rows if rows and rows[0] and rows[0][0] else None)(
            table_rows(callinfo)), "the call information's cells")
        print("info call information: %r" % left, flush=True)
        check(left[0][0] == "Forwarded", "the call information reads \"Forwarded\" first: %r" % left[0][0])
        check(any("agent3" in c for row in left for c in row),
              "the call information names the forwarded call's agent: %r" % left)
        shot("vazad-finder-2-1-offered-call.png")

        # The finder marks the single hit by itself.
        result = wait_until(lambda: hit("Carlsson"), "agent3 in the search result")
        marked = wait_until(lambda: (lambda rows: rows if any("Cecilia" in c for row in rows for c in row) else None)(
            table_rows(table(app, "Marked person information"))), "agent3 marked in the call information")
        print("info marked person: %r" % marked, flush=True)

        # The details page: rows read as caption and value.
        press(main_win, "ctrl+alt+x")
        details = wait_until(lambda: showing(table(app, "Details")) and table(app, "Details"), "the details page")
        # A row reads as its caption and value ("User ID, agent3").
        rows = wait_until(lambda: [", ".join(c for c in r if c) for r in table_rows(details) if any(r)] or None,
                          "the details rows")
        print("info details: %r" % rows, flush=True)
        check("User ID, agent3" in rows, "a details row reads caption and value \"User ID, agent3\": %r" % rows)
        shot("vazad-finder-2-2-details.png")

        # The activities page: the current activity under "Today".
        press(main_win, "ctrl+alt+a")
        panes = (Atspi.Role.SCROLL_PANE, Atspi.Role.FILLER)
        acts = wait_until(lambda: showing(find(app, "Activities", panes)) and find(app, "Activities", panes),
                          "the activities page")
        texts = wait_until(lambda: (lambda t: t if any("Course" in x for x in t) else None)(
            [name for role, name, n in named(acts) if role == Atspi.Role.LABEL and name and showing(n)]),
            "the current activity's row")
        print("info activities: %r" % texts, flush=True)
        check("Today" in texts, "the activities read \"Today\": %r" % texts)
        shot("vazad-finder-2-3-activities.png")

        # An enquiry to the marked agent, until it is ready.
        call2 = wait_until(lambda: next((n for r, name, n in named(app) if r == Atspi.Role.PUSH_BUTTON and
                                         name in ("Make call", "Enquiry") and showing(n) and
                                         has(n, Atspi.StateType.ENABLED)), None), "the call button usable")
        click(call2)
        enq = wait_until(lambda: received(work, "initiateInquiry=["), "the enquiry to agent3")
        check("agent3" in enq[-1] and "repeat" in enq[-1],
              "the enquiry goes to the marked agent until it is ready: %s" % enq[-1].strip()[:200])
        shot("vazad-finder-2-8-enquiry.png")

        # The Competence tab.
        click(find(app, "Competence", (Atspi.Role.PAGE_TAB,)))
        queues = wait_until(lambda: showing(table(app, "Queues and skills")) and table(app, "Queues and skills"),
                            "the Competence tab")
        comp = wait_until(lambda: (lambda rows: rows if len(rows) > 1 else None)(table_rows(queues)), "the queues")
        print("info competence: %r" % comp, flush=True)
        # The running enquiry shows "Cancel enquiry" in the place of the tab's call button; it ends it.
        # A click on the queue's row gives the grid the focus role: the queue's figures (available
        # agents, queue time, position, from the server's domain status) and the agents' figures.
        click(wait_until(lambda: next((n for r, name, n in named(queues) if name == "Support queue" and showing(n)),
                                      None), "the row \"Support queue\""))
        wait_until(lambda: received(work, "getQueueInfo=[<d_support>"), "the queue's figures asked")
        wait_until(lambda: received(work, "getInquiryAgentInfo"), "the agents' figures asked")

        def values():
            return [name for r, name, n in named(app) if r == Atspi.Role.LABEL and showing(n) and name]
        got = wait_until(lambda: "00:45" in values() and values(), "the queue time 00:45")
        print("info competence figures: %r" % got, flush=True)
        check(got and "00:45" in got and "3" in got and "5" in got,
              "the Competence tab shows the queue's figures (3 available, queue time 00:45, position 5)")
        cancel = wait_until(lambda: next((n for r, name, n in named(app) if r == Atspi.Role.PUSH_BUTTON and
                                          name == "Cancel enquiry" and showing(n)), None), "\"Cancel enquiry\"")
        shot("vazad-finder-2-4-competence.png")
        click(cancel)
        wait_until(lambda: received(work, "cancelRepeat"), "the enquiry cancelled")
        wait_until(lambda: not showing(cancel), "the call button back")
        click(find(app, "Person", (Atspi.Role.PAGE_TAB,)))

        # The call dialog: an address-book entry copied into the finder, its number marked.
        def dialog():
            for role, name, n in named(app):
                if role in (Atspi.Role.DIALOG, Atspi.Role.FRAME) and name == "Call via address book":
                    return n
            return None

        def copy_entry(picture):
            press(main_win, "shift+ctrl+z")
            dlg = wait_until(lambda: showing(dialog()) and dialog(), "the call dialog")
            tree = wait_until(lambda: find(dlg, "Address books", (Atspi.Role.TREE, Atspi.Role.TREE_TABLE)),
                              "the books")
            def eva():
                return next((n for r, name, n in named(tree) if name and "Falk" in name and showing(n)), None)
            # A click on a node opens or closes it; the dialog opens again as it was left.
            if eva() is None:
                click(wait_until(lambda: find(tree, "My contacts"), "the personal book's node"))
            click(wait_until(eva, "Eva Falk's node"))
            copy = wait_until(lambda: (lambda b: b if b is not None and has(b, Atspi.StateType.ENABLED) else None)(
                find(dlg, "Copy number", (Atspi.Role.PUSH_BUTTON,))), "\"Copy number\" usable")
            if picture:
                shot(picture)
            click(copy)
            wait_until(lambda: not showing(dlg), "the dialog closed")
            return wait_until(lambda: (lambda rows: rows if len(rows) == 1 and any("Falk" in c for c in rows[0])
                                       else None)([r for r in table_rows(result) if any(r)][1:]),
                              "the entry as the finder's one row")

        row = copy_entry("vazad-finder-2-5-call-dialog.png")
        print("info copied row: %r" % row, flush=True)
        check("+46 8 555 0103" in row[0], "the finder's one row is Eva Falk's entry with her number: %r" % row)
        shot("vazad-finder-2-6-copied-entry.png")

        # Keypad plus queues the call toward the entry's number.
        press(main_win, "KP_Add")
        queued = wait_until(lambda: received(work, "placeInQueue"), "the call queued")
        check("0103" in queued[-1], "keypad plus queues the call toward the entry: %s" % queued[-1].strip())

        # The next call: Alt+keypad plus transfers it to the entry copied in again.
        press(main_win, "F6")
        wait_until(lambda: len(received(work, "pauseAgent")) > 1, "the second pause")
        press(main_win, "F7")
        wait_until(lambda: len(received(work, "acceptIncCall=[(contactId=21")) > 1, "the next call answered")
        copy_entry(None)
        press(main_win, "alt+KP_Add")
        moved = wait_until(lambda: received(work, "directTransferCall"), "the direct transfer")
        check('destinationAddress="+46 8 555 0103"' in moved[-1],
              "Alt+keypad plus transfers to the entry's number: %s" % moved[-1].strip())

        # Alt with the key that types "+" transfers too, under both layouts: on "us" that key is
        # "=" ("+" needs Shift there), on "se" it types "+" itself.
        for layout, keys in (("us", "alt+equal"), ("se", "alt+plus")):
            pauses = len(received(work, "pauseAgent"))
            answers = len(received(work, "acceptIncCall=[(contactId=21"))
            transfers = len(received(work, "directTransferCall"))
            press(main_win, "F6")
            wait_until(lambda: len(received(work, "pauseAgent")) > pauses, "a pause before the %s call" % layout)
            press(main_win, "F7")
            wait_until(lambda: len(received(work, "acceptIncCall=[(contactId=21")) > answers,
                       "the call for %s answered" % layout)
            copy_entry(None)
            run("setxkbmap", layout)
            try:
                check(("layout:     %s" % layout) in run("setxkbmap", "-query"), "the layout is now %s" % layout)
                press(main_win, keys)
                moved = wait_until(lambda: (lambda m: m if len(m) > transfers else None)(
                    received(work, "directTransferCall")), "%s: the direct transfer by %s" % (layout, keys))
            finally:
                run("setxkbmap", "us")
            check('destinationAddress="+46 8 555 0103"' in moved[-1],
                  "%s: Alt with the key typing + transfers to the entry's number: %s" % (layout, moved[-1].strip()))

        # A search field added with "+", a log-out and a new log-in: the finder as it was left.
        before = field_captions(app)
        click(add_field_button(app))
        left = wait_until(lambda: (lambda c: c if len(c) == len(before) + 1 else None)(field_captions(app)),
                          "a search field added")
        print("info search fields left: %r" % left, flush=True)
        press(main_win, "alt+F4")
        conf = wait_until(lambda: windows("^Confirm$"), "the log-out dialog")
        press(conf[0], "Return")
        wait_until(lambda: vz.poll() is not None, "the program's end")
        check(vz.poll() == 0, "the first session ends with 0: %r" % vz.poll())
        vz, main_win = start_vazad(vazad, env, procs)
        if main_win is None:
            return 1
        app = application(vz.pid)
        open_finder(main_win, app)
        again = wait_until(lambda: field_captions(app), "the search fields at the next log-in")
        check(again == left, "at the next log-in the finder has the search fields as left: %r" % again)
        shot("vazad-finder-2-7-next-log-in.png")
    finally:
        stop(procs, work)
    return 1 if vazad_checks.failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
