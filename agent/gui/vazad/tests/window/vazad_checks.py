"""What the vazad program checks share: results, waits that end on their condition, the X tools,
the walk over the accessibility tree, the program's own folder and hive, and the clean-up."""
import os
import shutil
import subprocess
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

HANG_GUARD = 90.0  # seconds; only against a hang, every wait ends on its condition
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_until(cond, what):
    end = time.monotonic() + HANG_GUARD
    ctx = GLib.MainContext.default()
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > end:
            check(False, "timed out waiting for " + what)
            return None
        ctx.iteration(False)
        time.sleep(0.05)


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True).stdout.strip()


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


def work_folder(prefix, files):
    """A folder of the run's own (hives, runtime folder, settings) holding files {name: text}, and
    the environment that points the programs at it."""
    work = tempfile.mkdtemp(prefix=prefix)
    env = dict(os.environ, IXO_REGISTRY_HKCU=work + "/HKCU.reg", IXO_REGISTRY_HKLM=work + "/HKLM.reg",
               XDG_RUNTIME_DIR=work + "/run", APPDATA=work + "/appdata", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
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


def start_window_manager(procs):
    procs.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    return wait_until(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), "the window manager")


def start_vazad(vazad, env, procs):
    """vazad logged in as agent1 on the "Demo" connection: its process and main window (None when
    none shows); the server's log-in message, which comes first, is closed."""
    vz = subprocess.Popen([vazad, "-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"],
                          env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(vz)
    main_win = wait_until(lambda: (windows("^Ixo Vazad \\[") or [None])[0] or (vz.poll() is not None and "x"),
                          "the main window")
    if not check(main_win not in (None, "x"), "the main window shows"):
        return vz, None
    msg = wait_until(lambda: windows("^Login message"), "the log-in message")
    if msg:
        run("xdotool", "windowactivate", "--sync", msg[0], "key", "Return")
    return vz, main_win


def stop(procs, work):
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
    shutil.rmtree(work, ignore_errors=True)
