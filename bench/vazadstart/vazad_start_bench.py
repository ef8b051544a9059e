"""Vazad's start, median of RUNS: vazad from its start to the log's "mainFrm visible", against the
headless program to "start: logged in" plus a minimal Qt Widgets program to its first window,
all against one ixo-sim-contactcentre. Prints the medians and the ratio (limit 1.5)."""
import datetime
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 10
SCENARIO = """set passwordEnabled off
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=false)~funList=[<pauseAgent~createCall>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]]}
"""
LOGIN = ["-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"]


def wait_for(cond, seconds=60.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        v = cond()
        if v:
            return v
        time.sleep(0.005)
    raise RuntimeError("timed out")


def session(work, reg, n):
    """A fresh user of its own: the simulator's connection "Demo" (its hive copied), logs, runtime folder."""
    d = os.path.join(work, "run%d" % n)
    os.makedirs(d + "/run", mode=0o700)
    os.makedirs(d + "/appdata")
    shutil.copyfile(work + "/demo.reg", d + "/HKCU.reg")
    env = dict(os.environ, IXO_REGISTRY_HKCU=d + "/HKCU.reg", IXO_REGISTRY_HKLM=d + "/HKLM.reg",
               XDG_RUNTIME_DIR=d + "/run", APPDATA=d + "/appdata")
    subprocess.run([reg, "set", "HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", d + "/logs"],
                   check=True, env=env)
    return d, env


def visible_time(logs):
    """The log's time of "mainFrm visible", or None."""
    for f in glob.glob(logs + "/*AgentGUI*.log"):
        last_time = None
        for line in open(f, errors="replace"):
            if line.startswith("<Time>: "):
                last_time = line[8:].strip()
            elif line.startswith("<Description>: mainFrm visible") and last_time:
                return datetime.datetime.strptime(last_time, "%Y%m%d %H:%M:%S.%f")
    return None


def stdout_line(proc, text):
    for line in proc.stdout:
        if text in line:
            return time.monotonic()
    return None


def main():
    vazad, headless, minimal, sim, reg = sys.argv[1:6]
    work = tempfile.mkdtemp(prefix="vazad-start-")
    procs = []
    try:
        with open(work + "/cc.scenario", "w") as f:
            f.write(SCENARIO)
        # The simulator writes the agent's connection "Demo" (its end point, server-based telephony,
        # its certificate's trust) into a hive before its ports file; every session starts on a copy.
        simp = subprocess.Popen([sim, "--scenario", work + "/cc.scenario", "--ports-file", work + "/ports",
                                 "--cert-out", work + "/server.pem", "--hive", work + "/demo.reg"],
                                stdout=subprocess.DEVNULL)
        procs.append(simp)
        wait_for(lambda: os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0)
        wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(wm)
        wait_for(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                       capture_output=True, text=True).stdout)
        window, shell, bare = [], [], []
        for n in range(RUNS):
            d, env = session(work, reg, 2 * n)
            t0 = datetime.datetime.now()
            p = subprocess.Popen([vazad] + LOGIN, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seen = wait_for(lambda: visible_time(d + "/logs"))
            window.append((seen - t0).total_seconds() * 1000)
            p.kill()
            p.wait()

            d, env = session(work, reg, 2 * n + 1)
            t0 = time.monotonic()
            p = subprocess.Popen([headless] + LOGIN, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True)
            t1 = stdout_line(p, "start: logged in as")
            shell.append((t1 - t0) * 1000)
            p.kill()
            p.wait()

            t0 = time.monotonic()
            p = subprocess.Popen([minimal], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            t1 = stdout_line(p, "shown")
            bare.append((t1 - t0) * 1000)
            p.wait()
        w, s, m = statistics.median(window), statistics.median(shell), statistics.median(bare)
        print("vazad to its shown window, median of %d: %.0f ms" % (RUNS, w))
        print("headless to logged in: %.0f ms; minimal window: %.0f ms; sum %.0f ms" % (s, m, s + m))
        ratio = w / (s + m)
        print("ratio %.2f (limit 1.5): %s" % (ratio, "met" if ratio <= 1.5 else "NOT met"))
        return 0 if ratio <= 1.5 else 1
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                p.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
