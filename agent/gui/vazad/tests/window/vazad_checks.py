"""What the vazad program checks share: results, waits that end on their condition, the X tools,
the walk over the accessibility tree, the program's own folder and hive, and the clean-up.

Every wait is bounded. A wait that runs out fails the check at once, naming what it waited for, and
prints the tails of the program's log and the simulator's record; so does the whole check's guard
(a call that hangs inside the accessibility library or an X tool), and so does SIGTERM (the X
session's own guard). All of them fire well before ctest's time-out, which would lose the output."""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Seconds; only against a hang, every wait ends on its condition. IXO_CHECK_WAIT_GUARD shortens a
# wait to try the guards out.
WAIT_GUARD = float(os.environ.get("IXO_CHECK_WAIT_GUARD", 90.0))  # one wait
TOOL_GUARD = 30.0    # seconds for one X tool (xdotool --sync waits for the window manager)
CHECK_GUARD = 240.0  # seconds for the whole check: below the X session's guard and ctest's time-out
failures = []
doing = ["starting"]  # what the check waits for or does now, named when a guard fires
_procs = []
PROCS = _procs  # the check's processes, ended by stop() and by the guards
_work = []
_ended = threading.Lock()


class Abort(Exception):
    """A wait or a tool ran out: the check ends here; what it shows has been printed."""


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def _tail(path, lines):
    try:
        with open(path, errors="replace") as f:
            return f.readlines()[-lines:]
    except OSError:
        return []


def show_diagnostics():
    """The tails of the program's log, its own output and the simulator's record."""
    if not _work:
        return
    work = _work[0]
    shown = [(p, 40) for p in sorted(glob.glob(work + "/logs/**/*", recursive=True)) if os.path.isfile(p)]
    shown += [(work + "/vazad.out", 20), (work + "/sim.log", 60)]
    for path, lines in shown:
        text = _tail(path, lines)
        if text:
            print("---- last %d lines of %s ----" % (len(text), os.path.relpath(path, work)), flush=True)
            sys.stdout.write("".join(text) + ("" if text[-1].endswith("\n") else "\n"))
    # A dialog in front (an error box, a late notice) takes the keys a step sends: name what shows.
    try:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                             text=True, timeout=TOOL_GUARD).stdout.split()
        shown = [subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True,
                                timeout=TOOL_GUARD).stdout.strip() for w in ids[:40]]
        print("---- windows shown: %r" % [n for n in shown if n], flush=True)
    except (OSError, subprocess.SubprocessError):
        pass
    sys.stdout.flush()


def _give_up(reason):
    """From the guard thread or a signal: report, end the programs and leave at once."""
    if not _ended.acquire(blocking=False):
        return
    check(False, "%s while at: %s" % (reason, doing[0]))
    show_diagnostics()
    _end_procs()
    if _work:
        shutil.rmtree(_work[0], ignore_errors=True)
    os._exit(1)


def _guard_whole_check():
    # A thread: PyGObject lets go of the interpreter during a call into the accessibility
    # library, so this fires even when such a call hangs.
    t = threading.Timer(CHECK_GUARD, _give_up, ["the check did not end within %.0f s" % CHECK_GUARD])
    t.daemon = True
    t.start()
    signal.signal(signal.SIGTERM, lambda *_: _give_up("ended by SIGTERM (the X session's guard)"))


def wait_until(cond, what):
    """cond()'s first true value; when WAIT_GUARD runs out first the check fails and ends (Abort)."""
    doing[0] = "waiting for " + what
    end = time.monotonic() + WAIT_GUARD
    ctx = GLib.MainContext.default()
    while True:
        value = cond()
        if value:
            doing[0] = "after " + what
            return value
        if time.monotonic() > end:
            check(False, "timed out after %.0f s waiting for %s" % (WAIT_GUARD, what))
            show_diagnostics()
            raise Abort(what)
        ctx.iteration(False)
        time.sleep(0.05)


def press(window, *keys):
    """Types keys into window as the keyboard does: the window is activated, then every key goes
    through the X server's own input (XTEST). With xdotool's --window each press and release is
    sent one way or the other by where the focus is at that moment: a key that opens a window (F4
    of alt+F4 opening the log-out dialog) is pressed for real and released as a synthetic event to
    the old window, the server keeps it down, and the window manager's grab for that key binding
    takes every later key."""
    run("xdotool", "windowactivate", "--sync", window, "key", *keys)


def run(*args):
    """An X tool's output. One that does not end within TOOL_GUARD (xdotool --sync waiting for a
    window that the manager never activates) fails the check (Abort)."""
    before = doing[0]
    doing[0] = "%s (running %s)" % (before, " ".join(args))
    try:
        out = subprocess.run(list(args), capture_output=True, text=True, timeout=TOOL_GUARD,
                             stdin=subprocess.DEVNULL).stdout.strip()
        doing[0] = before
        return out
    except subprocess.TimeoutExpired:
        check(False, "%s did not end within %.0f s" % (" ".join(args), TOOL_GUARD))
        show_diagnostics()
        raise Abort(args[0])


def windows(pattern):
    return [w for w in run("xdotool", "search", "--name", pattern).split() if w]


def nodes(root, into_tables=True):
    """Every accessible below root; a table's cells are left out unless into_tables."""
    stack, found = [root], []
    while stack:
        n = stack.pop()
        if n is None:
            continue
        found.append(n)
        try:
            if not into_tables and n.get_role() == Atspi.Role.TABLE:
                continue
            stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
        except GLib.Error:  # a widget gone while walking
            pass
    return found


def settle(seconds):
    """Lets the windows paint before a picture (pictures only; no check depends on it)."""
    end = time.monotonic() + seconds
    ctx = GLib.MainContext.default()
    while time.monotonic() < end:
        ctx.iteration(False)
        time.sleep(0.05)


def named(root):
    """(role, name, accessible) of every accessible below root, those gone while read left out."""
    out = []
    for n in nodes(root):
        try:
            out.append((n.get_role(), n.get_name(), n))
        except GLib.Error:
            pass
    return out


def find(root, name, roles=None):
    """The first accessible below root named name, of one of roles when given."""
    for role, n_name, n in named(root):
        if n_name == name and (roles is None or role in roles):
            return n
    return None


def labelled(root, label, roles):
    """The control of one of roles that a screen reader announces as label: named so, or labelled by
    a label with that text (a list box reads its current item as its name)."""
    for role, name, n in named(root):
        if role not in roles:
            continue
        if name == label:
            return n
        try:
            for rel in n.get_relation_set():
                if rel.get_relation_type() == Atspi.RelationType.LABELLED_BY:
                    for k in range(rel.get_n_targets()):
                        if rel.get_target(k).get_name() == label:
                            return n
        except GLib.Error:
            pass
    return None


def has(node, kind):
    """Whether node's state set holds kind (Atspi.StateType)."""
    return node.get_state_set().contains(kind)


def text_of(node):
    """What a screen reader reads of node: its text, or its name when it has none."""
    try:
        return Atspi.Text.get_text(node, 0, -1)
    except Exception:  # no text
        return node.get_name()


def click(node, *mods, button=1):
    """A click through the X server at the middle of node (its screen extents; at most 10 pixels
    down, the first line of a tree item whose extents hold its children), with modifier keys held."""
    e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    x, y = e.x + e.width // 2, e.y + min(e.height // 2, 10)
    args = ["xdotool", "mousemove", "--sync", str(x), str(y)]
    for m in mods:
        args += ["keydown", m]
    args += ["click", str(button)]
    for m in mods:
        args += ["keyup", m]
    run(*args)


def click_until(find_node, cond, what, tries=3, each=15.0):
    """Clicks the node find_node() gives until cond() holds: a click that lands while the window is
    still laying out (the node's extents read just before they moved) is made again on the node
    found anew, at most tries times, each given `each` seconds; then waits as wait_until does."""
    for _ in range(tries - 1):
        click(find_node())
        end = time.monotonic() + each
        ctx = GLib.MainContext.default()
        while time.monotonic() < end:
            value = cond()
            if value:
                return value
            ctx.iteration(False)
            time.sleep(0.05)
        print("     (no sign of %s after a click: clicking again)" % what, flush=True)
    click(find_node())
    return wait_until(cond, what)


def work_folder(prefix, files):
    """A folder of the run's own (hives, runtime folder, settings) holding files {name: text}, and
    the environment that points the programs at it."""
    work = tempfile.mkdtemp(prefix=prefix)
    _work.append(work)
    _guard_whole_check()
    # The user's cache and data folders are the run's own too: the program empties its mail folder
    # under the cache at every start, and the web panels keep their browser profile there, so checks
    # running side by side must not share them.
    env = dict(os.environ, IXO_REGISTRY_HKCU=work + "/HKCU.reg", IXO_REGISTRY_HKLM=work + "/HKLM.reg",
               XDG_RUNTIME_DIR=work + "/run", APPDATA=work + "/appdata", XDG_CACHE_HOME=work + "/cache",
               XDG_DATA_HOME=work + "/data", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    os.makedirs(work + "/run", mode=0o700)
    os.makedirs(work + "/appdata")
    for name, text in files.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    return work, env


def application(pid):
    """The program with this process id on the accessibility bus, or None after the hang guard."""
    found = []

    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            if a is not None and a.get_process_id() == pid:
                found.append(a)
                return True
        return False
    return found[0] if wait_until(find, "the program on the accessibility bus") else None


def start_simulator(sim, reg, work, env, extra=()):
    """ixo-sim-contactcentre for agent1 (--demo-agent) with the work folder's seed.sql and cc.scenario
    (those there; sent mail into its folder "outbox" when there is one), its record in sim.log, wiring itself into the work folder's hive; then the
    program's log folder set in that hive; extra: further options of the simulator. Its process, in
    PROCS."""
    args = [sim, "--demo-agent", "--record"] + list(extra)
    for option, name in (("--seed", "seed.sql"), ("--scenario", "cc.scenario"), ("--outbox", "outbox")):
        if os.path.exists(os.path.join(work, name)):
            args += [option, os.path.join(work, name)]
    args += ["--ports-file", work + "/ports", "--cert-out", work + "/server.pem", "--hive", work + "/HKCU.reg"]
    with open(work + "/sim.log", "w") as simlog:
        simp = subprocess.Popen(args, stdout=simlog, stderr=subprocess.STDOUT, env=env)
    _procs.append(simp)
    # The simulator writes connection "Demo" and its certificate's trust before the ports file.
    wait_until(lambda: os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0, "the simulator")
    subprocess.run([reg, "set", "HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", work + "/logs"],
                   check=True, env=env, timeout=30)
    return simp


def received(work, pattern, way="ccs recv"):
    """The simulator's record lines of one way ("ccs recv": the agent's requests, "ccs sent") that
    hold pattern."""
    with open(work + "/sim.log", errors="replace") as f:
        return [line for line in f if line.startswith(way) and pattern in line]


def pause_and_ready(main_win, work):
    """F6 pauses and F7 makes the agent ready again, each waited for in the simulator's record
    (the checks' scenarios offer their contacts on the way back to ready)."""
    press(main_win, "F6")
    wait_until(lambda: received(work, "pauseAgent"), "the pause")
    press(main_win, "F7")
    wait_until(lambda: received(work, "activateAgent"), "ready again")


def start_window_manager(procs):
    """The window manager: the X session (x-session --wm) starts it; started here otherwise."""
    def announced():
        return "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
    if not announced():
        procs.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
    return wait_until(announced, "the window manager (_NET_SUPPORTING_WM_CHECK)")


def start_vazad(vazad, env, procs):
    """vazad logged in as agent1 on the "Demo" connection: its process and main window (None when
    none shows); the server's log-in message, which comes first, is closed."""
    with open(os.path.dirname(env["IXO_REGISTRY_HKCU"]) + "/vazad.out", "w") as out:
        vz = subprocess.Popen([vazad, "-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"],
                              env=env, stdout=out, stderr=subprocess.STDOUT)
    procs.append(vz)
    main_win = wait_until(lambda: (windows("^Ixo Vazad \\[") or [None])[0] or (vz.poll() is not None and "x"),
                          "the main window")
    if not check(main_win not in (None, "x"), "the main window shows (exit code %r)" % vz.poll()):
        show_diagnostics()
        return vz, None
    msg = wait_until(lambda: windows("^Login message"), "the log-in message")
    if msg:
        run("xdotool", "windowactivate", "--sync", msg[0], "key", "Return")
    return vz, main_win


def start_vazad_ready(vazad, env, procs):
    """The window manager, then the program logged in with its first start's notice answered:
    (process, main window, the program on the accessibility bus); the last two None when it did
    not come up (the failure printed)."""
    start_window_manager(procs)
    vz, main_win = start_vazad(vazad, env, procs)
    if main_win is None:
        return vz, None, None
    # A fresh hive: the program makes the desktop's sound scheme and tells of the events it added, at
    # a time of its own after the main window shows. Waited for and closed, or it would come up later
    # in front of the window and take the keys the check sends there.
    note = wait_until(lambda: windows("^System update notification"), "the first start's notice")
    press(note[0], "Return")
    wait_until(lambda: not windows("^System update notification"), "the notice closed")
    run("xdotool", "windowactivate", "--sync", main_win)
    return vz, main_win, application(vz.pid)


def picture_taker(folder, pause=0.5):
    """shot(name): a picture of the whole screen into folder, after a pause for the painting; does
    nothing without a folder."""
    def shot(name):
        if folder:
            os.makedirs(folder, exist_ok=True)
            if pause:
                settle(pause)
            run("import", "-window", "root", os.path.join(folder, name))
    return shot


class MenuWatch:
    """Qt keeps pop-up menus out of the application's windows on the accessibility bus: a screen
    reader meets a menu as the focus moving onto its items, and reads the menu from the focused
    item's parent. Watches the focus from creation until stop()."""

    def __init__(self):
        self.focused = []
        self._listener = Atspi.EventListener.new(self._on_focus)
        self._listener.register("object:state-changed:focused")

    def _on_focus(self, event):
        try:
            if event.detail1 == 1 and event.source.get_role() == Atspi.Role.MENU_ITEM:
                self.focused.append(event.source)
        except GLib.Error:
            pass

    def clear(self):
        del self.focused[:]

    def items(self):
        """The menu items of the menu focused last ([] when none has been focused)."""
        if not self.focused:
            return []
        menu = self.focused[-1].get_parent()
        items = (menu.get_child_at_index(k) for k in range(menu.get_child_count()))
        return [n for n in items if n is not None and n.get_role() == Atspi.Role.MENU_ITEM]

    def stop(self):
        self._listener.deregister("object:state-changed:focused")


def _end_procs():
    for p in reversed(_procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def stop(procs, work):
    """Ends procs (PROCS) and removes the work folder."""
    doing[0] = "ending the programs"
    assert procs is _procs, "the check's processes go in PROCS, which the guards end too"
    _end_procs()
    shutil.rmtree(work, ignore_errors=True)


def main(body):
    """Runs body() -> exit code; a wait or tool that ran out ends it with 1."""
    try:
        status = body()
    except Abort:
        status = 1
    # Done: the guard thread must not fire during or after the last lines.
    _ended.acquire()
    return 1 if failures else status
