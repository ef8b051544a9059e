"""Exit while both servers are silent, as an agent and a screen-reader user meet it: the simulator
is stopped (SIGSTOP: its connections stay open, nothing answers), then Alt+F4 on the main window.
While the program waits for the server the window keeps answering the screen reader, and its title
(the frame's name) says what it waits for; the log-out question comes, Return ends the program with
exit code 0 within 15 s of Alt+F4 (the time taken to answer aside); once the simulator goes on, its
record shows the agent gone (its unregister, or its connection closed). Arguments: vazad,
ixo-sim-contactcentre, ixo-reg. Exits non-zero with the failed checks."""
import os
import signal
import sys
import time

from vazad_checks import (PROCS, Atspi, GLib, check, press, start_simulator, start_vazad_ready, stop,
                          wait_until, windows, work_folder)
import vazad_checks

SCENARIO = """set passwordEnabled off
"""
# A screen reader gives up on a program that does not answer a question within this (seconds);
# the window must never make it do so. (The log-out dialog's look-up of the server's time may
# hold the window up to the way out's 3 s once, when the application server is silent as well.)
READER_PATIENCE = 6.0
WAITING_TITLE = "Waiting for the server"


def frame_of(app):
    for k in range(app.get_child_count()):
        n = app.get_child_at_index(k)
        try:
            if n is not None and n.get_role() == Atspi.Role.FRAME and n.get_name().startswith("Ixo Vazad ["):
                return n
        except GLib.Error:
            pass
    return None


def agent_gone(work):
    with open(work + "/sim.log", errors="replace") as f:
        for line in f:
            if (line.startswith("ccs recv") and "unregister=" in line) or line.startswith("ccs closed agent1"):
                return line.strip()
    return None


def main():
    vazad, sim, reg = sys.argv[1:4]
    work, env = work_folder("vazad-end-", {"cc.scenario": SCENARIO})
    simp = None
    try:
        simp = start_simulator(sim, reg, work, env)
        vz, main_win, app = start_vazad_ready(vazad, env, PROCS)
        if app is None:
            return 1
        frame = wait_until(lambda: frame_of(app), "the main window on the accessibility bus")
        Atspi.set_timeout(int(READER_PATIENCE * 1000), -1)

        os.kill(simp.pid, signal.SIGSTOP)
        began = time.monotonic()
        press(main_win, "alt+F4")
        # Until the question shows, the window is read as a screen reader reads it: every question
        # answered in time, the title telling what the program waits for.
        titles, slowest, unanswered = [], 0.0, []

        def question_or_read():
            asked = windows("^Confirm$")
            if asked:
                return asked
            t = time.monotonic()
            try:
                name = frame.get_name()
                if name not in titles:
                    titles.append(name)
            except GLib.Error as e:
                unanswered.append(str(e))
            nonlocal slowest
            slowest = max(slowest, time.monotonic() - t)
            return None
        conf = wait_until(question_or_read, "the log-out question")
        asked_after = time.monotonic() - began
        check(not unanswered, "the waiting window answers the screen reader: %r" % unanswered[:3])
        check(any(WAITING_TITLE in t for t in titles), "the title says what the program waits for: %r" % titles)
        print("info the question came %.1f s after Alt+F4; the slowest answer to the screen reader took %.2f s"
              % (asked_after, slowest), flush=True)

        answered = time.monotonic()
        press(conf[0], "Return")
        wait_until(lambda: vz.poll() is not None, "the program's end")
        ending = asked_after + time.monotonic() - answered
        check(ending < 15.0, "the program ends within 15 s of Alt+F4, the answer aside: %.1f s" % ending)
        check(vz.poll() == 0, "exit code 0: %r" % vz.poll())

        os.kill(simp.pid, signal.SIGCONT)
        gone = wait_until(lambda: agent_gone(work), "the agent gone in the simulator's record")
        check(bool(gone), "the server finds the agent gone: %r" % gone)
    finally:
        if simp is not None and simp.poll() is None:
            os.kill(simp.pid, signal.SIGCONT)
        stop(PROCS, work)
    return 1 if vazad_checks.failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
