"""The vazad program as an agent meets it, against the simulated contact centre: the caption as
the window manager reads it, the main buttons and the status field as a screen reader reads
them, F6 pausing, and a dropped server link giving one box before the program ends with 0.
Arguments: vazad, ixo-sim-contactcentre, ixo-reg. Exits non-zero with the failed checks."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

HANG_GUARD = 90.0  # seconds; only against a hang, every wait ends on its condition
failures = []

SCENARIO = """set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=false)~funList=[<pauseAgent~createCall>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]]}
on pauseAgent send {[event~ok~"F"]~agentGUIState=[(stateName="paused"~unLock=true)~funList=[<activateAgent~createCall>]~agentStatusData=[(agentStatus=paused~startStatusTimer=true~reason="manual")]]}
on activateAgent drop
"""
LOST = "Connection to Ixo Server has been lost. Ixo Vazad is terminated."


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
    out = run("xdotool", "search", "--name", pattern)
    return [w for w in out.split() if w]


def nodes(app):
    stack, found = [app], []
    while stack:
        n = stack.pop()
        if n is None:
            continue
        found.append(n)
        try:
            stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
        except GLib.Error:  # a widget gone while walking
            pass
    return found


def main():
    vazad, sim, reg = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="vazad-window-")
    env = dict(os.environ, IXO_REGISTRY_HKCU=work + "/HKCU.reg", IXO_REGISTRY_HKLM=work + "/HKLM.reg",
               XDG_RUNTIME_DIR=work + "/run", APPDATA=work + "/appdata", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    os.makedirs(work + "/run", mode=0o700)
    os.makedirs(work + "/appdata")
    with open(work + "/cc.scenario", "w") as f:
        f.write(SCENARIO)
    procs = []
    try:
        simp = subprocess.Popen([sim, "--demo-agent", "--scenario", work + "/cc.scenario", "--ports-file", work + "/ports",
                                 "--cert-out", work + "/server.pem"], stdout=subprocess.DEVNULL, env=env)
        procs.append(simp)
        wait_until(lambda: os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0, "the simulator")
        ccport = open(work + "/ports").read().split()[0]
        for key in (["HKCU\\Software\\Ixo\\Connections", "DefaultConnection", "REG_SZ", "Demo"],
                    ["HKCU\\Software\\Ixo\\Connections\\Demo", "TAPIProvider", "REG_SZ", ""],
                    ["HKCU\\Software\\Ixo\\Connections\\Demo\\127.0.0.1", "Port", "REG_DWORD", ccport],
                    ["HKCU\\Software\\Ixo\\AppServer", "CACertificates", "REG_SZ", work + "/server.pem"],
                    ["HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", work + "/logs"]):
            subprocess.run([reg, "set"] + key, check=True, env=env)
        wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(wm)
        wait_until(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), "the window manager")
        vz = subprocess.Popen([vazad, "-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(vz)

        main_win = wait_until(lambda: (windows("^Ixo Vazad \\[") or [None])[0] or (vz.poll() is not None and "x"),
                              "the main window")
        if not check(main_win not in (None, "x"), "the main window shows"):
            return 1
        title = run("xprop", "-id", main_win, "_NET_WM_NAME")
        check(title.endswith('= "Ixo Vazad [Demo Company: agent1, 1001, agent1@demo.example]"'), "the caption as the window manager reads it: " + title)
        # The server's log-in message comes first.
        msg = wait_until(lambda: windows("^Login message"), "the log-in message")
        if msg:
            run("xdotool", "windowactivate", "--sync", msg[0], "key", "Return")

        app = None

        def find_app():
            nonlocal app
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                a = desktop.get_child_at_index(i)
                if a is not None and a.get_process_id() == vz.pid:
                    app = a
                    return True
            return False
        if not wait_until(find_app, "the program on the accessibility bus"):
            return 1

        def buttons():
            found = {}
            for n in nodes(app):
                try:
                    if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name():
                        found[n.get_name()] = n.get_state_set().contains(Atspi.StateType.ENABLED)
                except GLib.Error:  # a widget gone while walking
                    pass
            return found

        def status():
            for n in nodes(app):
                try:
                    if n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
                        t = Atspi.Text.get_text(n, 0, -1)
                        if t.startswith(("Ready", "Paused")):
                            return t
                except GLib.Error:  # a widget gone while walking
                    pass
            return ""

        wait_until(lambda: status().startswith("Ready"), "the status Ready")
        b = buttons()
        check(b.get("Pause") is True, "Pause live: %r" % b.get("Pause"))
        check(b.get("Make call...") is True, "Make call... live")
        for grey in ("Answer", "End call", "Activate", "Accept", "Enquiry...", "Close"):
            check(b.get(grey) is False, "%s grey: %r" % (grey, b.get(grey)))
        check(status().startswith("Ready   "), "the status field: %r" % status())

        run("xdotool", "windowactivate", "--sync", main_win)
        run("xdotool", "key", "--window", main_win, "F6")
        wait_until(lambda: status().startswith("Paused"), "the status Paused")
        check(status().startswith("Paused   "), "F6 pauses: %r" % status())
        wait_until(lambda: buttons().get("Activate") is True, "Activate live")
        check(buttons().get("Activate") is True, "Activate live once paused")

        # Activating finds the link dropped: one box, then the program ends.
        run("xdotool", "key", "--window", main_win, "F7")
        box = wait_until(lambda: [w for w in windows("^Ixo Vazad$")], "the lost-connection box")
        if box:
            time.sleep(0.5)
            texts = []
            for n in nodes(app):
                try:
                    if n.get_role() == Atspi.Role.LABEL:
                        texts.append(n.get_name())
                except GLib.Error:  # a widget gone while walking
                    pass
            check(texts.count(LOST) == 1, "one box: %r" % [t for t in texts if "lost" in t])
            state = run("xprop", "-id", main_win, "_NET_WM_STATE")
            print("info main window state: " + state, flush=True)
            run("xdotool", "windowactivate", "--sync", box[0], "key", "Return")
        wait_until(lambda: vz.poll() is not None, "the program's end")
        check(vz.poll() == 0, "exit code 0: %r" % vz.poll())
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
