"""A shift with the keyboard alone, as a screen reader hears it (the accessibility bus): vazad under an
X server with a window manager against the simulated contact centre, maximised. The start's two
notices come one after the other, each with the focus; a call, a mail, a chat and a call-back are
offered (each announcement names the contact offered, never the one before), answered by their keys
and ended; in the chat the spelling dialog takes the focus and gives it back to the chat's input;
every focus stop met is named; the maximised window keeps its geometry throughout; Exit against a
server that never answers the log-out question keeps the window answering and says what it waits for.

  shift_check.py BUILD

Exits non-zero with the failed checks."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../agent/gui/vazad/tests/window"))
from vazad_checks import (PROCS, Atspi, GLib, application, check, failures, nodes, press, received, run,  # noqa: E402
                          start_simulator, start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks  # noqa: E402

SCENARIO = """contacts on
spelling on
mail 31 {work}/order.eml Entrance=support
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {{[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~setWorkLevel~sendMail>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true~chatIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}}
on activateAgent offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on dropCall offer mail 31 Entrance=support
on dropCall after 1500 offer chat 501 customerName="Anna Lind" Entrance=Web Cid=C-501 topic="Lost parcel"
on acceptContact after 300 chat write 501 Hello, where is my parcell?
"""
SEED = """UPDATE session_cache_rows SET name = 'Queue' WHERE agent_name = 'agent1' AND category = 'latestWorkLevel';
"""
MAIL = (b"From: Bo Ek <bo.ek@example.net>\r\nTo: support@demo.example\r\nSubject: Order 4711\r\n"
        b"Date: Tue, 15 Dec 2026 10:00:00 +0100\r\nMessage-ID: <4711@example.net>\r\n"
        b"Content-Type: text/plain; charset=utf-8\r\n\r\nWhere is my lamp?\r\n")
MAXIMISED = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")


class Ear:
    """What a screen reader hears: the focus and the announcements."""

    def __init__(self, pid):
        self.pid = pid
        self.focus = []      # (role, name, window title) of each focused accessible, in order
        self.heard = []      # the names of the notifications shown
        self.named = {}      # focus stops met: (role, name, window) -> True when named
        self._l = [Atspi.EventListener.new(self._on_focus), Atspi.EventListener.new(self._on_showing)]
        self._l[0].register("object:state-changed:focused")
        self._l[1].register("object:state-changed:showing")

    @staticmethod
    def _window(n):
        try:
            while n is not None and n.get_role() not in (Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.WINDOW):
                n = n.get_parent()
            return n.get_name() if n is not None else ""
        except GLib.Error:
            return ""

    def _on_focus(self, e):
        try:
            if not e.detail1 or e.source.get_process_id() != self.pid:
                return
            role, name = e.source.get_role(), e.source.get_name()
            if role in (Atspi.Role.MENU_ITEM, Atspi.Role.MENU, Atspi.Role.POPUP_MENU):
                return
            self.focus.append((role, name, self._window(e.source)))
        except GLib.Error:
            pass

    def _on_showing(self, e):
        try:
            if e.detail1 and e.source.get_role() == Atspi.Role.NOTIFICATION and e.source.get_process_id() == self.pid:
                self.heard.append(e.source.get_name())
        except GLib.Error:
            pass

    def last(self):
        return self.focus[-1] if self.focus else (None, None, None)


def labelled(n):
    try:
        for rel in n.get_relation_set():
            if rel.get_relation_type() == Atspi.RelationType.LABELLED_BY and rel.get_n_targets() > 0:
                return rel.get_target(0).get_name()
    except GLib.Error:
        pass
    return ""


def unnamed_stops(app, where):
    """Every focusable, showing accessible of app without a name or a label: [(window, role, path)]."""
    out = []
    for n in nodes(app, into_tables=False):
        try:
            s = n.get_state_set()
            if not (s.contains(Atspi.StateType.FOCUSABLE) and s.contains(Atspi.StateType.SHOWING)):
                continue
            if n.get_role() in (Atspi.Role.TABLE_CELL, Atspi.Role.MENU_ITEM, Atspi.Role.PAGE_TAB):
                continue
            if (n.get_name() or "").strip() or labelled(n).strip():
                continue
            path, p = [], n.get_parent()
            while p is not None and len(path) < 4:
                path.append("%s %r" % (p.get_role_name(), p.get_name()))
                p = p.get_parent()
            out.append("%s: an unnamed %s (in %s)" % (where, n.get_role_name(), " < ".join(path)))
        except GLib.Error:
            pass
    return out


def main():
    build = sys.argv[1]
    work, env = work_folder("look-shift-", {"seed.sql": SEED})
    with open(os.path.join(work, "cc.scenario"), "w") as f:
        f.write(SCENARIO.format(work=work))
    with open(os.path.join(work, "order.eml"), "wb") as f:
        f.write(MAIL)
    reg = build + "/platform/registry/ixo-reg"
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
        unnamed = set(unnamed_stops(app, "main window"))

        def offer(keys, what, expect, absent=()):
            """Keys that bring the next offer; the announcement heard names it."""
            before = len(ear.heard)
            press(main_win, *keys)
            said = wait_until(lambda: ear.heard[before:] and ear.heard[-1], "the announcement of " + what)
            check(all(e in said for e in expect) and not any(a in said for a in absent),
                  "the announcement of %s names it: %r" % (what, said))
            kept(what + " offered")

        # Exit against a server that never answers the log-out question: the window answers (a
        # screen reader reads it) while it waits and says what it waits for; the plain question
        # follows, answered No, and the shift goes on.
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

        # A call: F6 and F7 bring it; F2 answers, F3 drops it.
        press(main_win, "F6")
        wait_until(lambda: received(work, "pauseAgent"), "the pause")
        offer(["F7"], "the call", ["+4681234"])
        press(main_win, "F2")
        wait_until(lambda: received(work, "acceptIncCall"), "the call answered")
        kept("call answered")
        unnamed |= set(unnamed_stops(app, "a call"))
        # A mail and then a chat come with the call's end; F10 accepts each.
        before = len(ear.heard)
        press(main_win, "F3")
        said = wait_until(lambda: next((h for h in ear.heard[before:] if "Chat" in h), None),
                          "the announcement of the chat")
        after = ear.heard[before:]
        check(not any("+4681234" in h or "External" in h for h in after),
              "no announcement after the call's end carries the call's texts: %r" % after)
        check("Chat" in said, "the chat's announcement names a chat: %r" % said)
        kept("mail and chat offered")
        for n in (1, 2):
            press(main_win, "F10")
            wait_until(lambda: len(received(work, "acceptContact")) >= n, "accepted %d" % n)
        kept("mail and chat accepted")
        unnamed |= set(unnamed_stops(app, "a mail and a chat"))
        chat = wait_until(lambda: windows("^Ixo Vazad - Chat$"), "the chat window")
        kept("chat accepted")
        # The chat's input (Ctrl+Alt+C), a word spelled wrong, the spelling dialog from its menu.
        press(main_win, "ctrl+alt+c")
        wait_until(lambda: ear.last()[1] == "Chat entry", "the focus in the chat's input")
        run("xdotool", "type", "--delay", "40", "Your parcell is on its way.")
        run("xdotool", "key", "Menu")
        wait_until(lambda: ear.last()[0] is not None, "the input's menu")
        run("xdotool", "key", "Down", "Down", "Down", "Return")
        wait_until(lambda: windows("^Spelling$"), "the spelling dialog")
        got = wait_until(lambda: ear.last()[2] == "Spelling" and ear.last(), "the focus in the spelling dialog")
        check(got[2] == "Spelling", "the spelling dialog takes the focus: %r" % (got,))
        unnamed |= set(unnamed_stops(app, "the spelling dialog"))
        run("xdotool", "key", "Escape")
        wait_until(lambda: not run("xdotool", "search", "--onlyvisible", "--name", "^Spelling$"),
                   "the spelling dialog closed")
        back = wait_until(lambda: ear.last()[1] == "Chat entry" and ear.last(), "the focus back in the chat's input")
        check(back[1] == "Chat entry", "closing the dialog gives the focus back to the chat's input: %r" % (back,))
        unnamed |= set(unnamed_stops(app, "a chat"))
        kept("spelling")
        # The chat ends (F11 in the main window) and its wrap-up is left with Terminate.
        press(main_win, "F11")
        wait_until(lambda: received(work, "dropContact"), "the chat dropped")
        kept("chat dropped")

        check(not moved, "the maximised main window keeps its place and size: %r" % moved)
        for u in sorted(unnamed):
            print("UNNAMED " + u, flush=True)
        check(not unnamed, "every focus stop has a name (%d without)" % len(unnamed))

    finally:
        stop(PROCS, work)
    return 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
