"""A shift with the keyboard alone, as a screen reader hears it (the accessibility bus): vazad under an
X server with a window manager against the simulated contact centre, maximised, panels open in its
columns. Each kind of fault has one check:

- announcements: ten offers of mixed media (inbound and outgoing calls, mails, chats, a call asked
  for from the merged waiting list, offers that come while a chat is in wrap-up) are taken and
  ended by their keys; the announcement (the main window's notification) is read when it shows as
  a screen reader knows it (the name it last read, read again on each name-change event), and
  must name its own contact, never the one before, and say which way it goes;
- the Tab walk: Tab round the main window's ring, once per panel, Right on a column's tab row from
  the second round on (it brings the column's next panel); every panel's controls must be reached,
  each column read by the caption of the panel it shows;
- names: no focus stop without a name (or a label), no name starting with blanks, in the tree at
  each state the shift passes (look()) and for every focus met;
- headers: every table that shows gives each column a header with its text, none joined;
- accelerators: no two controls of a window share an Alt+key, and a work level is chosen and
  confirmed by keys alone.

Besides: the start's two notices come one after the other, each with the focus; Exit against a
server that never answers the log-out question keeps the window answering and says what it waits
for; the chat's spelling dialog takes the focus and gives it back to the chat's input; the
maximised window keeps its geometry throughout.

  shift_check.py BUILD

Exits non-zero with the failed checks."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../agent/gui/vazad/tests/window"))
from vazad_checks import (PROCS, Atspi, GLib, application, check, nodes, press, received, run,  # noqa: E402
                          start_simulator, start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks  # noqa: E402

# Ten offers, each brought by the end of the one before ("on IDENTIFIER#N": the Nth such request);
# a mail is left open, the pause after it brings the next (the log-out question pauses first).
SCENARIO = """contacts on
waitinglists on
spelling on
servicedomains callIncPush:d_support=on callIncPull:d_support=on
mail 31 {work}/order.eml Entrance=support
mail 32 {work}/invoice.eml Entrance=support
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel#1 send {{[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~setWorkLevel~sendMail>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true~chatIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}}
on setWorkLevel#1 grant askForContact
on setWorkLevel#1 waiting d_support 900 contactSourceType=inbound Ani=+4689990900 Errand=Claims customerName="Customer 900"
on activateAgent#2 offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on dropCall#1 offer mail 31 Entrance=support
on pauseAgent#3 offer chat 501 customerName="Anna Lind" Entrance=Web Cid=C-501 topic="Lost parcel"
on acceptContact#2 after 300 chat write 501 Hello, where is my parcell?
on dropContact#1 offer call 8 currentContactsType=outbound outgoingAddress=+4685550108
on dropCall#3 offer mail 32 Entrance=support
on pauseAgent#4 offer chat 502 customerName="Dan Berg" Entrance=Web Cid=C-502
on dropContact#2 offer call 9 contactSourceType=inbound Ani=+4687654321 Errand=Claims
on dropCall#4 offer chat 503 customerName="Eva Lund" Entrance=Web Cid=C-503
on dropContact#3 offer call 10 currentContactsType=outbound outgoingAddress=+4685550110
"""
# The merged waiting list opens with the session, as the agent left it; the agent may log in to
# the shift's services (a work level set by keys keeps them).
SEED = """UPDATE session_cache_rows SET name = 'Queue' WHERE agent_name = 'agent1' AND category = 'latestWorkLevel';
INSERT OR REPLACE INTO session_cache_rows(agent_name, category, position, name, value) VALUES
  ('agent1', 'supFuncsOpen', 0, 'MergedWaitingList', '1');
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'callIncPush', 'execute', 'Execute', 'callIncPush'),
  ('agent1', 'emailIncPush', 'execute', 'Execute', 'emailIncPush'),
  ('agent1', 'chatIncPush', 'execute', 'Execute', 'chatIncPush');
"""


def mail(sender, subject, number):
    return ("From: %s\r\nTo: support@demo.example\r\nSubject: %s\r\nDate: Tue, 15 Dec 2026 10:00:00 +0100\r\n"
            "Message-ID: <%d@example.net>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nWhere is it?\r\n"
            % (sender, subject, number)).encode()


MAILS = {"order.eml": mail("Bo Ek <bo.ek@example.net>", "Order 4711", 4711),
         "invoice.eml": mail("Eva Holm <eva.holm@example.net>", "Invoice 1208", 1208)}

# The shift's offers in order: what it is, what brings it (keys in the main window; "ask": the
# merged waiting list's contact asked for by keys), what its announcement names (the first word
# the way it goes), and the keys that take it and end it (a mail: the pause). Ending one brings
# the next.
OFFERS = [
    ("an inbound call", ["F6", "F7"], ["Incoming", "+4681234", "Billing"], ["F2"], ["F3"]),
    ("a mail", None, ["Incoming", "Bo Ek", "Order 4711"], ["F10"], ["F6"]),
    ("a chat while a mail is open", None, ["Incoming", "Anna Lind"], ["F10"], ["F11", "F7"]),
    ("an outgoing call while the chat is in wrap-up", None, ["Outgoing", "+4685550108"], ["F2"], ["F3"]),
    ("a call asked for from the merged waiting list", "ask", ["Incoming", "+4689990900", "Claims"], ["F2"], ["F3"]),
    ("a second mail", None, ["Incoming", "Eva Holm", "Invoice 1208"], ["F10"], ["F6"]),
    ("a second chat", None, ["Incoming", "Dan Berg"], ["F10"], ["F11", "F7"]),
    ("an inbound call while a chat is in wrap-up", None, ["Incoming", "+4687654321", "Claims"], ["F2"], ["F3"]),
    ("a third chat", None, ["Incoming", "Eva Lund"], ["F10"], ["F11"]),
    ("a second outgoing call", None, ["Outgoing", "+4685550110"], ["F2"], ["F3"]),
]

# The panels of the Tab walk: the caption a column reads while it shows the panel, and the keys in
# the main window that open it (the merged waiting list comes with the session).
PANELS = [("Merged waiting list", None), ("Work level", ["ctrl+w"]), ("Statistics today", ["ctrl+shift+u"]),
          ("My contacts", ["ctrl+k"]), ("Contact data", ["ctrl+shift+d"]), ("Interaction View", ["ctrl+shift+v"])]

MAXIMISED = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")


class Ear:
    """What a screen reader hears: the focus and the announcements. A screen reader keeps the names
    it has read and reads one again when the program says it changed (a name-change event); so the
    announcement heard when the notification shows is the name it last learnt."""

    def __init__(self, pid):
        self.pid = pid
        self.focus = []      # (role, name, window title, accessible) of each focused accessible, in order
        self.heard = []      # the notification's name as known when it shows
        self.known = None    # the notification's name as the screen reader knows it
        self.moves = 0       # caret and selection moves: Tab inside a field (a date's next part)
        self.misnamed = set()  # focus stops met without a name, or named with blanks first
        self._l = [Atspi.EventListener.new(self._on_focus), Atspi.EventListener.new(self._on_showing),
                   Atspi.EventListener.new(self._on_name), Atspi.EventListener.new(self._on_move)]
        self._l[0].register("object:state-changed:focused")
        self._l[1].register("object:state-changed:showing")
        self._l[2].register("object:property-change:accessible-name")
        self._l[3].register("object:text-caret-moved")
        self._l[3].register("object:text-selection-changed")

    def _ours(self, e):
        return e.source is not None and e.source.get_process_id() == self.pid

    def _on_focus(self, e):
        try:
            if not e.detail1 or not self._ours(e):
                return
            role, name = e.source.get_role(), e.source.get_name()
            if role in (Atspi.Role.MENU_ITEM, Atspi.Role.MENU, Atspi.Role.POPUP_MENU):
                return
            self.focus.append((role, name, window_of(e.source), e.source))
            fault = name_fault(e.source)
            if fault:
                self.misnamed.add("%s (in %s)" % (fault, path_of(e.source)))
        except GLib.Error:
            pass

    @staticmethod
    def _read(n):
        n.clear_cache()
        return n.get_name()

    def _on_showing(self, e):
        try:
            if e.detail1 and self._ours(e) and e.source.get_role() == Atspi.Role.NOTIFICATION:
                if self.known is None:
                    self.known = self._read(e.source)
                self.heard.append(self.known)
        except GLib.Error:
            pass

    def _on_name(self, e):
        try:
            if self._ours(e) and e.source.get_role() == Atspi.Role.NOTIFICATION:
                self.known = self._read(e.source)
        except GLib.Error:
            pass

    def _on_move(self, e):
        try:
            if self._ours(e):
                self.moves += 1
        except GLib.Error:
            pass

    def last(self):
        return self.focus[-1] if self.focus else (None, None, None, None)


def window_of(n):
    """The name of the top-level window that holds n."""
    try:
        while n is not None and n.get_parent() is not None and n.get_parent().get_role() != Atspi.Role.APPLICATION:
            n = n.get_parent()
        return n.get_name() if n is not None else ""
    except GLib.Error:
        return ""


def path_of(n):
    """Where n is: its parents up to the first named one (at most eight)."""
    out, p = [], n.get_parent()
    while p is not None and len(out) < 8:
        out.append("%s %r" % (p.get_role_name(), p.get_name()))
        if p.get_name():
            break
        p = p.get_parent()
    return " < ".join(out)


def label_of(n):
    try:
        for rel in n.get_relation_set():
            if rel.get_relation_type() == Atspi.RelationType.LABELLED_BY and rel.get_n_targets() > 0:
                return rel.get_target(0).get_name() or ""
    except GLib.Error:
        pass
    return ""


def has(n, state):
    return n.get_state_set().contains(state)


def name_fault(n):
    """What is wrong with how a focus stop is named, or None."""
    name = n.get_name() or ""
    if not name.strip() and not label_of(n).strip():
        described = n.get_description()
        return "an unnamed %s%s" % (n.get_role_name(), (" described %r" % described) if described else "")
    if name[:1].isspace():
        return "a %s named %r, blanks first" % (n.get_role_name(), name)
    return None


def showing(root):
    """Every accessible below root that shows (a hidden one's children are not walked); a table's
    cells are left out."""
    stack, found = [root], []
    while stack:
        n = stack.pop()
        try:
            if n is None or (n is not root and not has(n, Atspi.StateType.SHOWING)):
                continue
            found.append(n)
            if n.get_role() != Atspi.Role.TABLE:
                stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
        except GLib.Error:  # a widget gone while walking
            pass
    return found


def names_at(app):
    """Every focus stop that shows without a name or label, or named with blanks first."""
    out = set()
    for n in showing(app):
        try:
            if n is app or not has(n, Atspi.StateType.FOCUSABLE):
                continue
            if n.get_role() in (Atspi.Role.TABLE_CELL, Atspi.Role.MENU_ITEM):
                continue
            fault = name_fault(n)
            if fault:
                out.add("%s (in %s)" % (fault, path_of(n)))
        except GLib.Error:
            pass
    return out


def headers_at(app):
    """Every table that shows: each column's header has its text, none of them joined."""
    out = set()
    for n in showing(app):
        try:
            if n.get_role() != Atspi.Role.TABLE:
                continue
            cols = Atspi.Table.get_n_columns(n)
            heads = []
            for c in range(cols):
                h = Atspi.Table.get_column_header(n, c)
                heads.append((h.get_name() if h is not None else "") or Atspi.Table.get_column_description(n, c) or "")
            label = "the table %r (in %s)" % (n.get_name(), path_of(n))
            blank = [c for c, h in enumerate(heads) if not h.strip()]
            if blank:
                out.add("%s: columns %r of %d without a header text: %r" % (label, blank, cols, heads))
            joined = [h for h in heads if h.count(", ") >= 2]
            if joined:
                out.add("%s: headers joined in one column: %r" % (label, joined))
        except GLib.Error:
            pass
    return out


def accelerators_at(app):
    """Two controls of one window with the same accelerator (the same Alt+key)."""
    out = set()
    for i in range(app.get_child_count()):
        win = app.get_child_at_index(i)
        keys = {}
        for n in showing(win):
            try:
                if n is win or n.get_role() == Atspi.Role.PAGE_TAB_LIST:
                    continue
                own = set()
                for a in range(Atspi.Action.get_n_actions(n)):
                    k = (Atspi.Action.get_key_binding(n, a) or "").lower()
                    if k.startswith("alt+") and len(k) == 5:
                        own.add(k)
                for k in own:
                    keys.setdefault(k, []).append("%s %r" % (n.get_role_name(), n.get_name()))
            except Exception:  # gone while read, or no actions
                pass
        for k, owners in keys.items():
            if len(owners) > 1:
                out.add("%s in %r belongs to %s" % (k.title(), win.get_name(), " and ".join(sorted(owners))))
    return out


def main():
    build = sys.argv[1]
    vazad_checks.CHECK_GUARD = 600.0  # below the X session's guard (CMakeLists.txt)
    work, env = work_folder("look-shift-", {"seed.sql": SEED})
    with open(os.path.join(work, "cc.scenario"), "w") as f:
        f.write(SCENARIO.format(work=work))
    for name, text in MAILS.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(text)
    reg = build + "/platform/registry/ixo-reg"
    faults = {"names": {}, "headers": {}, "accelerators": {}}  # fault -> the state it was first seen at
    ear = None
    try:
        start_simulator(build + "/sim/ccserver/ixo-sim-contactcentre", reg, work, env)
        subprocess.run([reg, "set", "HKCU\\Software\\Ixo\\Vazad\\GUI", "AgentMaximized", "REG_DWORD", "1"],
                       check=True, env=env, timeout=30)
        start_window_manager(PROCS)
        with open(work + "/vazad.out", "w") as out:
            vz = subprocess.Popen([build + "/agent/gui/vazad/vazad", "-autoregister", "-c", "Demo", "-l", "agent1",
                                   "-p", "secret", "-e", "1001"], env=env, stdout=out, stderr=subprocess.STDOUT)
        PROCS.append(vz)
        ear = Ear(vz.pid)
        app = application(vz.pid)

        def look(where):
            """The tree as it stands: names, headers, accelerators."""
            for kind, found in (("names", names_at(app)), ("headers", headers_at(app)),
                                ("accelerators", accelerators_at(app))):
                for f in found:
                    faults[kind].setdefault(f, where)

        # The start's notices: the server's log-in message, then the first start's sound events,
        # each in front with the focus, the second only once the first is closed.
        main_win = wait_until(lambda: windows("^Ixo Vazad \\["), "the main window")[0]
        msg = wait_until(lambda: windows("^Login message"), "the log-in message")
        wait_until(lambda: ear.last()[2] == "Login message", "the focus in the log-in message")
        check(not windows("^System update notification"), "the sound notice waits for the log-in message")
        press(msg[0], "Return")
        note = wait_until(lambda: windows("^System update notification"), "the first start's notice")
        wait_until(lambda: ear.last()[2] == "System update notification", "the focus in the sound notice")
        press(note[0], "Return")
        wait_until(lambda: not windows("^System update notification"), "the notice closed")

        def state():
            return run("xprop", "-id", main_win, "_NET_WM_STATE")

        def geometry():
            return run("xdotool", "getwindowgeometry", main_win)

        wait_until(lambda: all(m in state() for m in MAXIMISED), "the main window maximised")
        place = geometry()
        moved = []

        def kept(step):
            now = geometry()
            if now != place or not all(m in state() for m in MAXIMISED):
                moved.append("%s: %s" % (step, now.replace("\n", " ")))

        # Exit against a server that never answers the log-out question: the window answers (a
        # screen reader reads it) while it waits and says what it waits for; the plain question
        # follows, answered No, and the agent, paused by the question, is made ready again.
        n_q = len(received(work, "logoutStatusRequest"))
        press(main_win, "alt+F4")
        wait_until(lambda: len(received(work, "logoutStatusRequest")) > n_q, "the log-out question sent")
        started = time.monotonic()
        status = wait_until(lambda: next((n.get_name() for n in nodes(app, into_tables=False)
                                          if "waiting for the server" in (n.get_name() or "").lower()), None),
                            "the window saying what it waits for")
        check(time.monotonic() - started < 5.0, "the window answers while it waits: %r" % status)
        confirm = wait_until(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Confirm$"),
                             "the plain question after the wait")
        run("xdotool", "windowactivate", "--sync", confirm.split()[0], "key", "Escape")
        wait_until(lambda: not run("xdotool", "search", "--onlyvisible", "--name", "^Confirm$"), "the question answered No")
        press(main_win, "F7")
        wait_until(lambda: received(work, "activateAgent"), "ready again")

        # ---- the panels and the Tab walk
        wait_until(lambda: received(work, "subscribeWL"), "the merged waiting list subscribed")
        for caption, keys in PANELS:
            if keys:
                before = len(ear.focus)
                press(main_win, *keys)
                wait_until(lambda: len(ear.focus) > before, "the focus in the panel " + caption)
        look("the panels")
        kept("panels opened")
        reached, columns = tab_walk(ear, main_win)
        for caption, _keys in PANELS:
            check(caption in reached, "the Tab walk reaches the panel %r: %r" % (caption, sorted(reached)))
        check(all(any(name.startswith(c) for c, _k in PANELS) for name in columns),
              "every column reads as the panel it shows: %r" % sorted(columns))

        # ---- a work level by keys alone: the work-level panel's first box, Space, Tab to OK, Space.
        levels = len(received(work, "setWorkLevel"))
        before = len(ear.focus)
        press(main_win, "ctrl+w")
        box = wait_until(lambda: len(ear.focus) > before and ear.last()[0] == Atspi.Role.CHECK_BOX and ear.last(),
                         "the focus on the work-level panel's first box")
        panel = column_of(box[3])
        was = has(box[3], Atspi.StateType.CHECKED)
        run("xdotool", "key", "space")
        wait_until(lambda: has(box[3], Atspi.StateType.CHECKED) != was, "the box changed by Space")
        look("the work level chosen")
        f = box
        while column_of(f[3]) == panel and not (f[0] == Atspi.Role.PUSH_BUTTON and f[1] == "OK"):
            f = next_focus(ear, "Tab")
        if check(column_of(f[3]) == panel and f[1] == "OK",
                 "Tab goes from the chosen box to the panel's OK (the %s %r in %s)" % (
                     f[0].value_nick, f[1], path_of(f[3]))):
            run("xdotool", "key", "space")
            wait_until(lambda: received(work, "setWorkLevel")[levels:], "the work level sent by OK")
        else:
            Atspi.Component.grab_focus(box[3])
            run("xdotool", "key", "Escape")

        # ---- the phone book's call dialog: its accelerators and names
        press(main_win, "ctrl+shift+z")
        book = wait_until(lambda: windows("^Call via address book"), "the phone book's call dialog")
        wait_until(lambda: ear.last()[2] == "Call via address book", "the focus in the call dialog")
        look("the phone book's call dialog")
        press(book[0], "Escape")
        wait_until(lambda: not run("xdotool", "search", "--onlyvisible", "--name", "^Call via address book"),
                   "the call dialog closed")

        # ---- the offers: each brought by its keys or by the end of the one before
        heard = []   # (offer, every announcement from its coming to the next one's)
        mark = len(ear.heard)
        for i, (what, bring, expect, take, end) in enumerate(OFFERS):
            if bring:
                mark = len(ear.heard)
                ask_waiting_contact(ear, main_win, work) if bring == "ask" else press(main_win, *bring)
            start = mark
            said = wait_until(lambda: ear.heard[start:] and ear.heard[start], "the announcement of " + what)
            check(all(e in said for e in expect), "the announcement of %s names it when it shows: %r" % (what, said))
            if i:
                prior = [e for e in OFFERS[i - 1][2][1:] if e not in expect]
                check(not any(p in said for p in prior),
                      "the announcement of %s carries nothing of the offer before: %r" % (what, said))
            kept(what + " offered")
            n_accepts = len(received(work, "acceptIncCall=") + received(work, "acceptContact="))
            mark = len(ear.heard)
            press(main_win, *take)
            wait_until(lambda: len(received(work, "acceptIncCall=") + received(work, "acceptContact=")) > n_accepts,
                       what + " taken")
            if i == 2:
                chat_spelling(ear, main_win, app, look)
            if what.endswith("mail"):
                # The mail's reader and its reply open: the reply is looked at too.
                reply = 'Mail reply "%s"' % expect[-1]
                wait_until(lambda: any((n.get_name() or "") == reply for n in showing(app)), "the panel " + reply)
            look("%s taken" % what)
            ends = ("dropCall=", "dropContact=", "pauseAgent=")
            n_ends = sum(len(received(work, e)) for e in ends)
            mark = len(ear.heard)
            press(main_win, *end)
            wait_until(lambda: sum(len(received(work, e)) for e in ends) > n_ends, what + " ended")
            heard.append((what, ear.heard[start:mark]))
        for (what, said), (_w, _b, expect, _t, _e) in zip(heard, OFFERS):
            others = [s for s in said if not all(e in s for e in expect)]
            check(not others, "while %s is offered, every announcement names it: %r" % (what, said))

        check(not moved, "the maximised main window keeps its place and size: %r" % moved)
    finally:
        # What the tree showed is reported also when a wait ran out.
        for f in (ear.misnamed if ear else {}):
            faults["names"].setdefault(f, "the focus met")
        for kind, what in (("names", "every focus stop has a name, and no name starts with blanks"),
                           ("headers", "every table's columns read with their headers"),
                           ("accelerators", "no two controls of a window share an accelerator")):
            for f, where in sorted(faults[kind].items()):
                print("%s %s (first at: %s)" % (kind.upper(), f, where), flush=True)
            check(not faults[kind], "%s (%d faults)" % (what, len(faults[kind])))
        stop(PROCS, work)
    return 0


def is_column(n):
    """A column of the function area: a focus stop holding its panels' pages."""
    try:
        return any(n.get_child_at_index(k) is not None and n.get_child_at_index(k).get_role() == Atspi.Role.LAYERED_PANE
                   for k in range(n.get_child_count()))
    except GLib.Error:
        return False


def column_of(n):
    try:
        p = n.get_parent()
        while p is not None and not is_column(p):
            p = p.get_parent()
        return p
    except GLib.Error:
        return None


def next_focus(ear, key):
    """The key pressed where the focus is; the focus it moves to (the same when it moved inside a
    field)."""
    before, moves = len(ear.focus), ear.moves
    was = ear.last()
    run("xdotool", "key", key)
    wait_until(lambda: len(ear.focus) > before or ear.moves > moves,
               "the focus after %s from the %s %r in %r" % (key, was[0] and was[0].value_nick, was[1], was[2]))
    return ear.focus[-1]


def tab_walk(ear, main_win):
    """Tab through the main window's ring, once per panel; from the second round on, a column's
    tab row brings its next panel (Right) before Tab goes into it. The panels whose controls were
    reached, each by the caption its column read then, and every name a column read."""
    reached, columns = set(), set()
    press(main_win, "Tab")
    start = wait_until(lambda: ear.focus and not is_column(ear.focus[-1][3]) and ear.focus[-1], "a first focus stop")
    start = next_focus(ear, "Tab") if is_column(start[3]) else start
    rounds, stops = 0, 0
    while rounds < len(PANELS) and len(reached) < len(PANELS):
        f = next_focus(ear, "Tab")
        stops += 1
        if f[:3] == start[:3]:
            rounds, stops = rounds + 1, 0
        elif stops > 150:
            check(False, "the Tab ring comes back to where it started within 150 stops: %r" % (f[:3],))
            break
        node = f[3]
        if is_column(node):
            columns.add(node.get_name() or "")
            if rounds:
                run("xdotool", "key", "Right")
                wait_until(lambda: ear.focus[-1][3] is not None, "the column after Right")
                columns.add(node.get_name() or "")
        else:
            col = column_of(node)
            if col is not None:
                reached.add(next((c for c, _k in PANELS if (col.get_name() or "").startswith(c)), col.get_name()))
    return reached, columns


def ask_waiting_contact(ear, main_win, work):
    """The merged waiting list's contact asked for by keys: Tab to its table, Return on its first
    row. When Tab never gets there (that fails the check), the main menu's Functions > Merged
    waiting list brings it, so that the shift goes on."""
    n = len(received(work, "askForContact"))

    def in_list(f):
        return f[0] in (Atspi.Role.TABLE, Atspi.Role.TABLE_CELL) and "Merged waiting list" in (
            (f[1] or "") + path_of(f[3]))
    press(main_win, "Tab")
    for _ in range(150):
        if in_list(next_focus(ear, "Tab")):
            break
    else:
        check(False, "Tab reaches the merged waiting list to ask for its contact")
        before = len(ear.focus)
        press(main_win, "ctrl+m")
        for key in ("Down", "Down", "Down", "Right", "Return"):
            run("xdotool", "key", key)
        wait_until(lambda: any(in_list(f) for f in ear.focus[before:]), "the merged waiting list from the menu")
    run("xdotool", "key", "ctrl+Home", "Return")
    wait_until(lambda: len(received(work, "askForContact")) > n, "the contact asked for")


def chat_spelling(ear, main_win, app, look):
    """The chat's input (Ctrl+Alt+C), a word spelled wrong, the spelling dialog from its menu: it
    takes the focus and gives it back to the input."""
    wait_until(lambda: windows("^Ixo Vazad - Chat$"), "the chat window")
    press(main_win, "ctrl+alt+c")
    wait_until(lambda: ear.last()[1] == "Chat entry", "the focus in the chat's input")
    run("xdotool", "type", "--delay", "40", "Your parcell is on its way.")
    run("xdotool", "key", "Menu")
    wait_until(lambda: ear.last()[0] is not None, "the input's menu")
    run("xdotool", "key", "Down", "Down", "Down", "Return")
    wait_until(lambda: windows("^Spelling$"), "the spelling dialog")
    got = wait_until(lambda: ear.last()[2] == "Spelling" and ear.last(), "the focus in the spelling dialog")
    check(got[2] == "Spelling", "the spelling dialog takes the focus: %r" % (got[:3],))
    look("the spelling dialog")
    run("xdotool", "key", "Escape")
    wait_until(lambda: not run("xdotool", "search", "--onlyvisible", "--name", "^Spelling$"),
               "the spelling dialog closed")
    back = wait_until(lambda: ear.last()[1] == "Chat entry" and ear.last(), "the focus back in the chat's input")
    check(back[1] == "Chat entry", "closing the dialog gives the focus back to the chat's input: %r" % (back[:3],))


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
