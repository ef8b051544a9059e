#!/usr/bin/env python3
"""One client-based call in the real Vazad window, for one switch type: ixo-sim-pbx plays the
agent's switch, ixo-sim-contactcentre (--pbx-type) offers the call through it and passes the
agent's requests on to the telephony module. The call rings at the set, is answered with the
keypad's +, held (Shift+Ctrl+P) and taken back from the grid, an enquiry is made from the finder's
quick-dial button and the call is transferred to it (Shift+Ctrl+F); each step is waited for in both
simulators' records. Both records and the pictures go to the output folder.

Usage: telephony_call.py VAZAD SIM_CONTACTCENTRE IXO_REG IXO_SIM_PBX "<provider name>" OUT_FOLDER
Runs inside an X session with an accessibility bus (xvfb-run under dbus-run-session)."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "agent", "gui", "vazad",
                                "tests", "window"))
from vazad_checks import (Atspi, PROCS, check, click, find, has, main, picture_taker, press, received, run,  # noqa: E402
                          start_simulator, start_vazad_ready, stop, wait_until, work_folder, nodes)

SCENARIO = """contacts on
set passwordEnabled off
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
"""
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, object_class_gui_description)
  VALUES ('agent1', 'parkCall', 'execute', 'Execute', 'Park calls');
"""


def grid_cell(app, text):
    """The screen centre of the current-contacts grid row holding text (its third cell), as a screen
    reader finds it; None while there is none."""
    stack = [app]
    while stack:
        n = stack.pop()
        try:
            role = n.get_role()
            if role == Atspi.Role.TABLE and Atspi.Table.get_n_columns(n) >= 3:
                for r in range(Atspi.Table.get_n_rows(n)):
                    cells = [Atspi.Table.get_accessible_at(n, r, c) for c in range(Atspi.Table.get_n_columns(n))]
                    if any(c is not None and text in (c.get_name() or "") for c in cells):
                        e = Atspi.Component.get_extents(cells[2], Atspi.CoordType.SCREEN)
                        return (e.x + e.width // 2, e.y + e.height // 2)
            elif role != Atspi.Role.TABLE_CELL:
                stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
        except Exception:
            pass
    return None


def switch_log(work, pattern):
    with open(work + "/pbx.log", errors="replace") as f:
        return [line for line in f if pattern in line]


def body():
    vazad, sim, reg, pbx, family, out = sys.argv[1:7]
    tag = "".join(c for c in family if c.isalnum())
    shot = picture_taker(out)
    work, env = work_folder("ixo-tel-demo-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    sock = work + "/pbx.sock"
    try:
        with open(work + "/pbx.log", "w") as log:
            PROCS.append(subprocess.Popen([pbx, "--type", family, "--socket", sock, "--extension", "1001", "--record"],
                                          stdout=log, stderr=subprocess.STDOUT, env=env))
        wait_until(lambda: os.path.exists(sock), "the switch's socket")
        start_simulator(sim, reg, work, env, extra=("--pbx-type", family, "--pbx-socket", sock))
        vz, main_win, app = start_vazad_ready(vazad, env, PROCS)
        if app is None:
            return 1
        wait_until(lambda: switch_log(work, "lineOpen"), "the agent's line open at the switch")
        print("info %s: the line is open" % family, flush=True)

        # Offered: the call rings at the agent's set; the module tells the server, which offers it.
        print(run(pbx, "--socket", sock, "--command", "offer 0461234 Ada Lovelace").strip(), flush=True)
        wait_until(lambda: received(work, "ringingDetected"), "the module's ringing")
        shot("telephony-%s-1-offered.png" % tag)
        # Answered with the keypad's +: the module answers at the switch.
        press(main_win, "KP_Add")
        wait_until(lambda: switch_log(work, "request lineAnswer"), "lineAnswer at the switch")
        wait_until(lambda: received(work, "callConnected"), "the call connected")
        shot("telephony-%s-2-answered.png" % tag)
        # Held (park) and taken back.
        press(main_win, "shift+ctrl+p")
        wait_until(lambda: switch_log(work, "request lineHold"), "lineHold at the switch")
        wait_until(lambda: received(work, "callMuted"), "the call held")
        shot("telephony-%s-3-held.png" % tag)
        xy = wait_until(lambda: grid_cell(app, "0461234"), "the held call's row")
        run("xdotool", "mousemove", str(xy[0]), str(xy[1]), "click", "--repeat", "2", "--delay", "80", "1")
        wait_until(lambda: received(work, "activateContact"), "the call taken back")
        wait_until(lambda: switch_log(work, "request lineUnhold"), "lineUnhold at the switch")
        # Enquiry: the finder's quick dial to 2002; the far end answers at its ringback.
        press(main_win, "ctrl+alt+f")
        settle_box = wait_until(lambda: find(app, "Person", (Atspi.Role.PAGE_TAB,)), "the finder")
        del settle_box
        run("xdotool", "type", "--delay", "60", "2002")
        call = wait_until(lambda: next((n for n in nodes(app) if n.get_role() == Atspi.Role.PUSH_BUTTON and
                                        n.get_name() in ("Call", "Enquiry") and has(n, Atspi.StateType.SHOWING)),
                                       None), "the quick-dial button")
        click(call)
        wait_until(lambda: received(work, "initiateInquiry"), "the enquiry asked for")
        wait_until(lambda: len(received(work, "callConnected")) >= 2, "the enquiry connected")
        shot("telephony-%s-4-enquiry.png" % tag)
        # Transfer to the enquiry.
        press(main_win, "shift+ctrl+f")
        wait_until(lambda: received(work, "transferContact"), "the transfer asked for")
        wait_until(lambda: received(work, "callTransferred"), "the transfer done at the switch")
        shot("telephony-%s-5-transferred.png" % tag)
        check(True, "%s: offered, answered, held, enquiry and transfer through the switch" % family)
        return 0
    finally:
        for name in ("sim.log", "pbx.log"):
            if os.path.exists(os.path.join(work, name)):
                shutil.copy(os.path.join(work, name), os.path.join(out, "telephony-%s-%s" % (tag, name)))
        stop(PROCS, work)


if __name__ == "__main__":
    sys.exit(main(body))
