"""A second start of the vazad program restores the first, as the window manager sees it: the first
vazad comes up maximised (its saved window state), is minimised, and a second vazad started with the
same command line hands its restore word over and ends with 0; the first is then shown again, still
maximised, and is the active window. Arguments: vazad, ixo-sim-contactcentre, ixo-reg. Exits non-zero
with the failed checks."""
import os
import subprocess
import sys

from vazad_checks import (PROCS, check, run, start_vazad, start_window_manager, stop, wait_until, work_folder)
import vazad_checks


SCENARIO = """set passwordEnabled off
on setWorkLevel state ready functions=pauseAgent,createCall status=ready timer=on
"""
MAXIMISED = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")


def main():
    vazad, sim, reg = sys.argv[1:4]
    work, env = work_folder("vazad-restore-", {"cc.scenario": SCENARIO})
    procs = PROCS
    try:
        simlog = open(work + "/sim.log", "w")
        simp = subprocess.Popen([sim, "--demo-agent", "--record", "--scenario", work + "/cc.scenario",
                                 "--ports-file", work + "/ports", "--cert-out", work + "/server.pem",
                                 "--hive", env["IXO_REGISTRY_HKCU"]],
                                stdout=simlog, stderr=subprocess.STDOUT, env=env)
        procs.append(simp)
        if not wait_until(lambda: (os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0)
                          or simp.poll() is not None, "the simulator") or simp.poll() is not None:
            check(False, "the simulator starts: %r" % simp.poll())
            return 1
        for key, name, kind, data in (("HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", work + "/logs"),
                                      ("HKCU\\Software\\Ixo\\Vazad\\GUI", "AgentMaximized", "REG_DWORD", "1")):
            subprocess.run([reg, "set", key, name, kind, data], check=True, env=env, timeout=30)
        start_window_manager(procs)
        vz, main_win = start_vazad(vazad, env, procs)
        if main_win is None:
            return 1

        def state():
            return run("xprop", "-id", main_win, "_NET_WM_STATE")

        def active():
            return run("xdotool", "getactivewindow") == main_win

        wait_until(lambda: all(m in state() for m in MAXIMISED), "the first window maximised")
        run("xdotool", "windowminimize", "--sync", main_win)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in state() and not active(), "the first window minimised")

        with open(work + "/second.out", "w") as out:
            second = subprocess.Popen([vazad, "-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret",
                                       "-e", "1001"], env=env, stdout=out, stderr=subprocess.STDOUT)
        procs.append(second)
        wait_until(lambda: second.poll() is not None, "the second start's end")
        check(second.poll() == 0, "the second start ends with 0: %r" % second.poll())
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in state() and active(), "the first window back and active")
        shown = state()
        check("_NET_WM_STATE_HIDDEN" not in shown, "the first window is shown: " + shown)
        check(all(m in shown for m in MAXIMISED), "still maximised: " + shown)
        check(active(), "the first window is the active one")
        check(vz.poll() is None, "the first vazad runs on")
    finally:
        stop(procs, work)
    return 1 if vazad_checks.failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
