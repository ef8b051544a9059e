"""Pictures of what an agent meets in the vazad program, for looking at (run by hand under
x-session --a11y --wm): the start with a wrong password (the refusal and the splash), the window
with an offered call, the activity panel opened, the log-out dialog; and what a screen reader reads
of the window (names and roles) as a text beside them.
Arguments: vazad, ixo-sim-contactcentre, ixo-reg, the folder for the pictures, a name prefix."""
import os
import subprocess
import sys
import time

from vazad_checks import (Atspi, GLib, PROCS, application, nodes, run, settle, start_window_manager, stop,
                          windows, work_folder)
import vazad_checks

SCENARIO = """contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on activateAgent offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on logoutStatusRequest send {[event~ok~"F"]~logoutStatus=[(unLock=true~result=lastAgent)]}
"""
REFUSING = "set passwordEnabled on\nset emailAddress agent1@demo.example\n"
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'presenceMsg', 'execute', 'Execute', 'Activity');
"""


def shot(folder, name, window="root"):
    run("import", "-window", window, os.path.join(folder, name))


def tree(app):
    lines = []
    for n in nodes(app):
        try:
            extra = ""
            if n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY) and Atspi.Text.get_character_count(n) >= 0:
                extra = " text=%r" % Atspi.Text.get_text(n, 0, -1)
            if n.get_role() == Atspi.Role.TABLE:
                extra = " headers=%r" % [Atspi.Table.get_column_description(n, c) for c in range(Atspi.Table.get_n_columns(n))]
            if n.get_role() == Atspi.Role.TABLE_CELL:
                extra = " description=%r" % n.get_description()
            lines.append("%s %r%s" % (n.get_role_name(), n.get_name(), extra))
        except GLib.Error:
            pass
    return "\n".join(lines) + "\n"


def start_sim(sim, reg, work, env, scenario, seed=None):
    if os.path.exists(work + "/ports"):
        os.remove(work + "/ports")
    args = [sim, "--demo-agent", "--record", "--scenario", work + "/" + scenario, "--ports-file", work + "/ports",
            "--cert-out", work + "/server.pem", "--hive", env["IXO_REGISTRY_HKCU"]]
    if seed:
        args += ["--seed", work + "/" + seed]
    p = subprocess.Popen(args, stdout=open(work + "/sim.log", "a"), stderr=subprocess.STDOUT, env=env)
    PROCS.append(p)
    while not (os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0):
        time.sleep(0.05)
    subprocess.run([reg, "set", "HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", work + "/logs"],
                   check=True, env=env, timeout=30)
    return p


def main():
    vazad, sim, reg, folder, prefix = sys.argv[1:6]
    os.makedirs(folder, exist_ok=True)
    work, env = work_folder("vazad-pictures-", {"cc.scenario": SCENARIO, "refusing.scenario": REFUSING, "seed.sql": SEED})
    try:
        start_window_manager(PROCS)
        # A wrong password: the screen 1.5 s after the registration.
        simp = start_sim(sim, reg, work, env, "refusing.scenario")
        vz = subprocess.Popen([vazad, "-autoregister", "-c", "Demo", "-l", "agent1", "-p", "wrong", "-e", "1001"],
                              env=env, stdout=open(work + "/vazad.out", "w"), stderr=subprocess.STDOUT)
        PROCS.append(vz)
        while "registerAgentGUI" not in open(work + "/sim.log").read():
            time.sleep(0.05)
        settle(1.5)
        shot(folder, prefix + "-row2-refusal.png")
        vz.terminate()
        vz.wait(20)
        simp.terminate()
        simp.wait(10)

        simp = start_sim(sim, reg, work, env, "cc.scenario", "seed.sql")
        vz = subprocess.Popen([vazad, "-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"],
                              env=env, stdout=open(work + "/vazad.out", "w"), stderr=subprocess.STDOUT)
        PROCS.append(vz)
        main_win = None
        end = time.monotonic() + 60
        while time.monotonic() < end and not main_win:
            main_win = (windows("^Ixo Vazad \\[") or [None])[0]
            time.sleep(0.1)
        # Boxes of the start (log-in message, expiry question, sound notice) are answered with Escape.
        for _ in range(40):
            boxes = [w for w in windows(".") if w != main_win and run("xwininfo", "-id", w).find("IsViewable") >= 0
                     and run("xdotool", "getwindowname", w) in ("Ixo Vazad", "Login message", "System update notification")]
            if boxes:
                run("xdotool", "windowactivate", "--sync", boxes[0], "key", "Escape")
                settle(0.5)
            else:
                settle(0.25)
        run("xdotool", "windowactivate", "--sync", main_win)
        settle(1)
        run("xdotool", "windowactivate", "--sync", main_win, "key", "F6")
        settle(1)
        run("xdotool", "windowactivate", "--sync", main_win, "key", "F7")
        settle(2)
        shot(folder, prefix + "-row4-offered.png", main_win)
        app = application(vz.pid)
        with open(os.path.join(folder, prefix + "-row8-screen-reader.txt"), "w") as f:
            f.write(tree(app))
        run("xdotool", "windowactivate", "--sync", main_win, "key", "KP_Add")
        settle(1.5)
        run("xdotool", "windowactivate", "--sync", main_win, "key", "shift+ctrl+h")
        settle(2)
        shot(folder, prefix + "-row4-activity-panel.png")
        with open(os.path.join(folder, prefix + "-row8-activity-panel.txt"), "w") as f:
            focus = [n for n in nodes(app, into_tables=False) if n.get_state_set().contains(Atspi.StateType.FOCUSED)]
            f.write("focused: %r\n" % [(n.get_role_name(), n.get_name()) for n in focus])
            f.write(tree(app))
        run("xdotool", "key", "Escape")
        settle(1)
        run("xdotool", "windowactivate", "--sync", main_win, "key", "alt+F4")
        settle(2)
        conf = windows("^Confirm")
        if conf:
            shot(folder, prefix + "-row4-logout.png", conf[0])
    finally:
        stop(PROCS, work)
    return 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
