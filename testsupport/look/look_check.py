"""The look check: the real programs, under an X server with a window manager, against the simulated
peers, opened window by window and panel by panel as an agent does (keys through the X server); after
each step the layout probe (LayoutProbe.cpp, preloaded) walks every visible window and lists each
text that does not fit (buttons, labels, tabs, header sections, placeholders, combo boxes, group
boxes, the grids' texts as drawn), each field that shows the end of its text, each window beyond
the screen, dialog without a parent, focus stop or text outside its window or below its edge,
choice without its text, button drawn enabled while disabled, page scrolling sideways and tool tip
wider than the screen; the check adds each dialog stacked beneath its parent.
Every offender is printed (step, window, control, text, needed and given width) and fails the check.

  look_check.py vazad|tessaly|vistrel --probe MODULE --build BUILD [--pictures FOLDER]

The scale is the environment's (QT_SCALE_FACTOR). Pictures of each step go to FOLDER when given."""
import argparse
import warnings
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../agent/gui/vazad/tests/window"))
from vazad_checks import (PROCS, check, failures, press, received, run, settle, start_simulator,  # noqa: E402
                          start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks  # noqa: E402

SCALE = os.environ.get("QT_SCALE_FACTOR", "1")
warnings.filterwarnings("ignore", category=DeprecationWarning)
offenders = []


class Probe:
    """Asks the probe in the program with pid to walk its windows once what is awaited shows."""

    def __init__(self, work, pictures):
        self.report = os.path.join(work, "look.report")
        self.pictures = pictures
        self.pid = None
        self.steps = 0

    def env(self, env, module):
        env = dict(env, IXO_LOOK_REPORT=self.report)
        env["LD_PRELOAD"] = module + ((":" + env["LD_PRELOAD"]) if env.get("LD_PRELOAD") else "")
        return env

    def _read(self):
        try:
            with open(self.report, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except OSError:
            return []

    def walk(self, label, expect="", picture=True):
        """The probe's findings for the windows shown once expect (a class, an object name or the
        start of a window title) shows and the layout rests: the visible windows [(id, parent,
        title, geometry, maximised)]. Offenders are printed and kept."""
        with open(self.report + ".req", "w") as f:
            f.write("%s\t%s\n" % (label, expect))
        before = len(self._read())
        os.kill(self.pid, signal.SIGUSR1)
        lines = wait_until(lambda: (lambda ls: ls[before:] if any(x.startswith("done\t" + label) for x in ls[before:])
                                    else None)(self._read()), "the probe's walk at " + label)
        wins = []
        for line in lines:
            f = line.split("\t")
            if f[0] == "done":
                check(len(f) < 3, "%s: %s shows" % (label, expect or "the step"))
            elif f[0] == "tree":
                print(line)
            elif f[0] == "win":
                wins.append(f[1:])
            elif f[0] in ("cut", "end", "place"):
                key = tuple(f)
                if key not in [o[1] for o in offenders]:
                    offenders.append((label, key))
                    if f[0] == "place":
                        print("OFFENDER [%s x%s] %s | %s | %s" % (label, SCALE, f[1], f[2], f[3]), flush=True)
                    else:
                        print("OFFENDER [%s x%s] %s | %s | %r | %s %s, given %s" % (
                            label, SCALE, f[1], f[2], f[3], "needs" if f[0] == "cut" else "shows its end: needs",
                            f[4], f[5]), flush=True)
        self.stacking(label, wins)
        if picture and self.pictures:
            os.makedirs(self.pictures, exist_ok=True)
            run("import", "-window", "root", os.path.join(self.pictures, "%02d-%s-x%s.png" % (self.steps, label, SCALE)))
        self.steps += 1
        return wins

    def stacking(self, label, wins):
        """Each window with a parent is stacked above it (the window manager's stacking order)."""
        out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        order = [int(x, 16) for x in out.split("#", 1)[1].replace(",", " ").split()] if "#" in out else []
        for wid, parent, title, _geometry, _max in wins:
            wid, parent = int(wid), int(parent)
            if parent and wid in order and parent in order and order.index(wid) < order.index(parent):
                key = ("stack", title)
                if key not in [o[1] for o in offenders]:
                    offenders.append((label, key))
                    print("OFFENDER [%s x%s] %s | opens beneath its parent" % (label, SCALE, title), flush=True)


def key_step(probe, win, keys, label, expect, close=None):
    """Keys in the window, the walk once expect shows, then the keys that close it again."""
    if keys:
        press(win, *keys)
    probe.walk(label, expect)
    if close:
        press(win, *close) if close[0] != "@" else press(windows(close[1:])[0], "Escape")


# The agent's contacts: the merged waiting list (opened from the last session) holds a call and
# mail 42, whose sender runs to 456 characters; a double-click on the mail asks for it, and it is
# accepted (its row in the current contacts shows the sender cut, its hint whole). Call 7 comes when
# the agent is ready again, is answered and parked.
LONG_SENDER = " ".join(["Replacement lamp desk of the northern region, orders and returns <lamps@example.com>"] * 6)[:456]
VAZAD_SCENARIO = """contacts on
spelling on
waitinglists on
servicedomains callIncPush:d_support=on callIncPull:d_mail=on,d_support=on
mail 42 {work}/order.eml Entrance=support
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {{[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~setWorkLevel~sendMail~askForContact>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}}
on setWorkLevel waiting d_support 41 Errand=E-4100 customerName="Customer 100041"
on setWorkLevel waiting d_mail 42 media=email contactSourceType=emailserver Errand=E-4200 customerName="Customer 100042" emailHdrFrom="{sender}"
on activateAgent offer call 7 contactSourceType=inbound Ani=+4681234 customerName="Anna Lind"
on setWorkLevel grant askForContact,sendMail
on acceptIncCall grant sendDtmf
on logoutStatusRequest logout none
"""
# Park rights; the merged waiting list open as the last session left it.
VAZAD_SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'parkCall', 'execute', 'Execute', 'Park calls');
INSERT OR REPLACE INTO session_cache_rows(agent_name, category, position, name, value) VALUES
  ('agent1', 'supFuncsOpen', 0, 'MergedWaitingList', '1');
"""


def order_mail():
    """The customer's mail: plain text."""
    return "\r\n".join([
        "From: Anna Lind <anna.lind@example.net>", "To: support@example.com", "Subject: Where is my lamp?",
        "Date: Mon, 14 Dec 2026 10:00:00 +0100", "Message-ID: <order-42@example.net>", "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=utf-8", "", "Hello, my lamp has not come.", "Anna", ""]).encode()


def table_cell(app, text):
    """The first table cell (a row in a grid that selects rows) whose text holds text."""
    from vazad_checks import Atspi, nodes

    def cell():
        for n in nodes(app):
            try:
                if n.get_role() == Atspi.Role.TABLE_CELL and text in (n.get_name() or ""):
                    return n
            except Exception:  # a cell gone while read
                pass
        return None
    return wait_until(cell, "the row of %r" % text)


def mouse_at(node, scale, dx, *clicks):
    """The mouse dx pixels into node (from its right edge when negative), at its middle, then
    clicks (xdotool's words). The bus gives unscaled places."""
    from vazad_checks import Atspi
    e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    x, y = (e.x + dx if dx >= 0 else e.x + e.width + dx), e.y + e.height // 2
    run("xdotool", "mousemove", "--sync", str(int(x * scale)), str(int(y * scale)), *clicks)


def vazad(args):
    build = args.build
    work, env = work_folder("look-vazad-", {"seed.sql": VAZAD_SEED})
    with open(os.path.join(work, "cc.scenario"), "w") as f:
        f.write(VAZAD_SCENARIO.format(work=work, sender=LONG_SENDER))
    with open(os.path.join(work, "order.eml"), "wb") as f:
        f.write(order_mail())
    probe = Probe(work, args.pictures)
    try:
        start_simulator(build + "/sim/ccserver/ixo-sim-contactcentre", build + "/platform/registry/ixo-reg", work, env)
        start_window_manager(PROCS)
        with open(work + "/vazad.out", "w") as out:
            vz = subprocess.Popen([build + "/agent/gui/vazad/vazad", "-autoregister", "-c", "Demo", "-l", "agent1",
                                   "-p", "secret", "-e", "1001"], env=probe.env(env, args.probe),
                                  stdout=out, stderr=subprocess.STDOUT)
        PROCS.append(vz)
        probe.pid = vz.pid
        msg = wait_until(lambda: windows("^Login message"), "the log-in message")
        probe.walk("login-message", "Login message")
        press(msg[0], "Return")
        note = wait_until(lambda: windows("^System update notification"), "the first start's notice")
        probe.walk("first-start-notice", "System update notification")
        press(note[0], "Return")
        wait_until(lambda: not windows("^System update notification"), "the notice closed")
        main_win = wait_until(lambda: windows("^Ixo Vazad \\["), "the main window")[0]
        wins = probe.walk("main", "Ixo Vazad \\[")
        # The agent's steps: each opens a window or a panel; dialogs close again with Escape. Keys
        # go through the X server; "@ask" double-clicks the waiting mail, "@hover" rests the mouse
        # on its sender, "@NAME" presses the button a screen reader finds by that name. What must
        # show: a class, an object name or a title's start, "@changed" (the layout moved), or
        # "~TEXT" (the server's answer holding TEXT in its record, for a step the layout does not
        # show).
        steps = [
            # The merged waiting list on top of its column as the start leaves it: the mail asked
            # for, accepted, its sender's hint in the current contacts, its reply's spelling.
            ("@ask", "asked-mail", "@changed", None),
            (["F10"], "mail-reader", "TMailReadPanel", None),
            ("@hover", "long-hint", "QTipLabel", "@away"),
            ("@Spelling", "spelling", "TSpellCheckForm", ["Escape"]),
            (["ctrl+shift+o"], "settings", "@changed", ["Escape"]),
            (["ctrl+q"], "queue-status", "@changed", ["ctrl+shift+q"]),
            (["ctrl+w"], "work-level", "@changed", ["Escape"]),
            (["ctrl+o"], "about", "@changed", ["Escape"]),
            (["ctrl+alt+f"], "finder", "TUniFinderFrm2", None),
            # Maximised, the finder's wide form: the operator information beside the messages.
            (["ctrl+F11"], "finder-wide", "@changed", ["ctrl+F11"]),
            (["ctrl+k"], "my-contacts", "@changed", None),
            (["ctrl+shift+u"], "statistics", "@changed", None),
            (["ctrl+shift+k"], "agent-status-overview", "@changed", None),
            (["ctrl+l"], "schedule", "@changed", None),
            (["ctrl+shift+d"], "contact-data", "@changed", None),
            (["ctrl+shift+z"], "phonebook-call", "@changed", ["Escape"]),
            (["ctrl+t"], "phonebook-admin", "@changed", ["alt+F4"]),  # Escape cancels a cut there
            (["F6"], "paused", "", None),
            (["F7"], "offered-call", "@changed", None),
            (["F2"], "answered-call", "~dropCall", None),
            (["ctrl+n"], "keypad", "@changed", ["Escape"]),
            # Parked: the state that grants taking it back again; no layout moves.
            (["shift+ctrl+p"], "parked-call", "~activateContact", None),
            (["shift+ctrl+v"], "interaction-view", "@changed", None),
            (["alt+F4"], "log-out", "LogoutFrm", ["Escape"]),
        ]
        # IXO_LOOK_UNTIL=label stops after that step (a quicker run while mending one window).
        until = os.environ.get("IXO_LOOK_UNTIL")
        if until:
            steps = steps[:[s[1] for s in steps].index(until) + 1]
        app = None
        for keys, label, expect, close in steps:
            probe.walk(label + "-mark", "@mark", picture=False)
            if keys == "@ask":
                app = app or accessible(vz.pid)
                mouse_at(table_cell(app, "E-4200"), float(SCALE), 40, "click", "--repeat", "2", "--delay", "80", "1")
            elif keys == "@hover":
                # Over the sender: the last column, at the row's right.
                app = app or accessible(vz.pid)
                mouse_at(table_cell(app, LONG_SENDER[:30]), float(SCALE), -40)
            elif keys[0] == "@":
                app = app or accessible(vz.pid)
                click_named(app, "PUSH_BUTTON", keys[1:])
            else:
                press(main_win, *keys)
            if expect.startswith("~"):
                # A step the layout does not show: the server's answer, then the walk.
                wait_until(lambda: received(work, expect[1:], "ccs sent"), "the server's %r" % expect[1:])
                expect = ""
            probe.walk(label, expect)
            if close == "@away":
                run("xdotool", "mousemove", "--sync", "0", "0")
            elif close:
                front = run("xdotool", "getactivewindow")
                press(front or main_win, *close)
                probe.walk(label + "-closed", "", picture=False)
        del wins
    finally:
        stop(PROCS, work)
    return 0


TESSALY_HKCU = r"""Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Ixo\Connections]
"DefaultConnection"="Main"

[HKEY_CURRENT_USER\Software\Ixo\Connections\Backup]
"TAPIProvider"="Light Mode"
"TAPIDriver"="Light Mode"

[HKEY_CURRENT_USER\Software\Ixo\Connections\Main]
"LocationName"="Floor 2"
"TAPIProvider"="Cisco IP"
"TAPIDriver"="Cisco IP PBX Service Provider"

[HKEY_CURRENT_USER\Software\Ixo\Connections\Main\srv1.example.com]
"Port"=dword:00003977

[HKEY_CURRENT_USER\Software\Ixo\Connections\Main\srv2.example.com]
"Port"=dword:00003978
"""
TESSALY_HKLM = r"""Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Ixo\Connections\Main]

[HKEY_LOCAL_MACHINE\Software\Ixo\Connections\Site B]
"""


def accessible(pid):
    from vazad_checks import application
    return application(pid)


def click_named(app, role, name):
    """Presses the control a screen reader finds by role and name, by its action as a screen reader
    does (a click at its place lands elsewhere under a scale factor: the accessibility bus gives
    unscaled places); a click through the X server where it has no action."""
    from vazad_checks import Atspi, click, find
    node = wait_until(lambda: find(app, name, [getattr(Atspi.Role, role)]), "%s %r" % (role.lower(), name))
    try:
        names = [Atspi.Action.get_action_name(node, k).lower() for k in range(Atspi.Action.get_n_actions(node))]
        for wanted in ("press", "click", "activate"):
            if wanted in names:
                Atspi.Action.do_action(node, names.index(wanted))
                return
    except Exception:  # no action interface
        pass
    click(node)


def tessaly(args):
    work, env = work_folder("look-tessaly-", {"HKCU.reg": TESSALY_HKCU, "HKLM.reg": TESSALY_HKLM})
    env = dict(env, HOME=work)
    os.makedirs(work + "/appdata/Ixo")  # the log folder, or the start asks to make it
    probe = Probe(work, args.pictures)
    try:
        start_window_manager(PROCS)
        with open(work + "/tessaly.out", "w") as out:
            tp = subprocess.Popen([args.build + "/config-utility/tessaly"], env=probe.env(env, args.probe),
                                  stdout=out, stderr=subprocess.STDOUT)
        PROCS.append(tp)
        probe.pid = tp.pid
        app = accessible(tp.pid)
        # As root the machine's settings may be edited: the mode is asked first.
        chooser = wait_until(lambda: windows("^Ixo Tessaly"), "the mode chooser")
        probe.walk("tessaly-chooser", "TFormChooseMode")
        del chooser
        click_named(app, "PUSH_BUTTON", "OK")
        probe.walk("tessaly-main", "TMainFrm")
        main = wait_until(lambda: windows("^Ixo Tessaly"), "the main window")[0]
        from vazad_checks import Atspi, nodes
        tabs = [n.get_name() for n in nodes(app) if n.get_role() == Atspi.Role.PAGE_TAB and n.get_name()]
        for tab in tabs:
            probe.walk("tessaly-mark", "@mark", picture=False)
            click_named(app, "PAGE_TAB", tab)
            probe.walk("tessaly-tab-" + tab.replace(" ", "-").lower(), "", picture=True)
        for button, title in (("New connection...", "New connection"), ("New connection endpoint ...", "New connection endpoint")):
            click_named(app, "PAGE_TAB", "Connections")
            click_named(app, "PUSH_BUTTON", button)
            dlg = wait_until(lambda: windows("^" + title), "the dialog " + title)
            probe.walk("tessaly-" + title.replace(" ", "-").lower(), title)
            press(dlg[0], "Escape")
            wait_until(lambda: not windows("^" + title + "$"), "the dialog closed")
        del main
    finally:
        stop(PROCS, work)
    return 0


def vistrel(args):
    work, env = work_folder("look-vistrel-", {})
    env = dict(env, HOME=work)
    probe = Probe(work, args.pictures)
    try:
        start_window_manager(PROCS)
        # A system tray (trayer, XEmbed): the program's window is opened from its icon there.
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "96",
                                 "--heighttype", "pixel", "--height", "32", "--SetDockType", "true"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        PROCS.append(tray)
        wait_until(lambda: "window id" in run("xprop", "-root", "_NET_SYSTEM_TRAY_S0") or
                   run("xdotool", "search", "--pid", str(tray.pid)), "the system tray")
        with open(work + "/vistrel.out", "w") as out:
            vp = subprocess.Popen([args.build + "/screen-pop/vistrel"], env=probe.env(env, args.probe),
                                  stdout=out, stderr=subprocess.STDOUT)
        PROCS.append(vp)
        probe.pid = vp.pid

        def icon():
            for w in run("xdotool", "search", "--onlyvisible", "--pid", str(vp.pid)).split():
                g = dict(v.split("=", 1) for v in run("xdotool", "getwindowgeometry", "--shell", w).split() if "=" in v)
                if g and int(g.get("WIDTH", 0)) <= 64 and int(g.get("HEIGHT", 0)) <= 64:
                    return g
            return None
        g = wait_until(icon, "the program's icon in the tray")
        run("xdotool", "mousemove", "--sync", str(int(g["X"]) + int(g["WIDTH"]) // 2),
            str(int(g["Y"]) + int(g["HEIGHT"]) // 2), "click", "--repeat", "2", "--delay", "80", "1")
        wait_until(lambda: windows("^[Vv]istrel"), "the script window")
        probe.walk("vistrel-script-window", "TForm1")
    finally:
        stop(PROCS, work)
    return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("program", choices=["vazad", "tessaly", "vistrel"])
    p.add_argument("--probe", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--pictures")
    args = p.parse_args()
    status = vazad_checks.main(lambda: {"vazad": vazad, "tessaly": tessaly, "vistrel": vistrel}[args.program](args))
    check(not offenders, "no text cut, no window out of place (%d offenders at scale %s)" % (len(offenders), SCALE))
    return 1 if failures else status


if __name__ == "__main__":
    sys.exit(main())
