#!/usr/bin/env python3
"""One client-based call in the real Vazad window, for one switch type (demo step 245-client-cti):
ixo-sim-pbx plays the agent's switch, ixo-sim-contactcentre (--pbx-type) offers the call through
it and passes the agent's requests on to Vazad's telephony module. The call rings at the set, is
answered with the keypad's +, held (Shift+Ctrl+P) and taken back from the grid, an enquiry is
made from the finder's quick dial and the call is transferred to it (Shift+Ctrl+F). Each stage is
waited for (bounded) in both simulators' records; a stage that does not happen fails the run.
Both records go to RECORDS as client-cti-TAG-sim.log and client-cti-TAG-pbx.log (as written: the
step masks them), the pictures to PICTURES as client-cti-TAG-N-STAGE.png.

Usage: client_cti.py VAZAD SIM_CONTACTCENTRE IXO_REG IXO_SIM_PBX "<provider name>" TAG RECORDS PICTURES
Runs inside an X session with the accessibility bus and a window manager (testsupport/gui/x-session
--a11y --wm)."""
import glob
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "agent", "gui", "vazad",
                                "tests", "window"))
from vazad_checks import (PROCS, check, main, picture_taker, press, received, run,  # noqa: E402
                          start_simulator, start_vazad_ready, stop, wait_until, work_folder)
from vazad_finder_steps import open_finder, type_search  # noqa: E402

from a11y import GLib, centre, table_rows  # noqa: E402

SCENARIO = """contacts on
set passwordEnabled off
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true~emailIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
"""
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, object_class_gui_description)
  VALUES ('agent1', 'parkCall', 'execute', 'Execute', 'Park calls');
"""
CALLER = "0461234"
ENQUIRY = "2002"


def grid_cell(app, text):
    """The screen centre of the current-contacts grid row holding text (its third cell), as a screen
    reader finds it; None while there is none."""
    try:
        for cells in table_rows(app, 3):
            if any(c is not None and text in (c.get_name() or "") for c in cells):
                return centre(cells[2])
    except GLib.Error:
        pass
    return None


def switch(work, pattern):
    """The switch's record lines that hold pattern."""
    with open(work + "/pbx.log", errors="replace") as f:
        return [line for line in f if pattern in line]


def joined(pbx, sock):
    """The far ends the switch joined (a transfer), as ixo-sim-pbx's control command "joined" answers:
    "ok A+B ..." ("ok" alone while none)."""
    answer = run(pbx, "--socket", sock, "--command", "joined")
    return answer[3:] if answer.startswith("ok ") else ""


def stage(what, *conditions):
    """Waits for each (condition, description) in turn and says the stage happened."""
    for cond, desc in conditions:
        wait_until(cond, desc)
    check(True, what)


def body():
    vazad, sim, reg, pbx, family, tag, out, pictures = sys.argv[1:9]
    shot = picture_taker(pictures)
    work, env = work_folder("ixo-client-cti-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    sock = work + "/pbx.sock"
    try:
        with open(work + "/pbx.log", "w") as log:
            PROCS.append(subprocess.Popen([pbx, "--type", family, "--socket", sock, "--extension", "1001", "--record",
                                           "--ready-file", work + "/pbx.ready"],
                                          stdout=log, stderr=subprocess.STDOUT, env=env))
        wait_until(lambda: os.path.exists(work + "/pbx.ready") and os.path.getsize(work + "/pbx.ready") > 0,
                   "the switch's socket")
        start_simulator(sim, reg, work, env, extra=("--pbx-type", family, "--pbx-socket", sock))
        vz, main_win, app = start_vazad_ready(vazad, env, PROCS)
        if app is None:
            return 1
        stage("%s: the agent's line is open at the switch" % family,
              (lambda: switch(work, "request lineOpen"), "lineOpen at the switch"))

        # Offered: the call rings at the agent's set; the module tells the server, which offers it.
        print("info the switch offers a call from %s: %s" % (CALLER, run(pbx, "--socket", sock, "--command",
                                                                           "offer %s Ada Lovelace" % CALLER)), flush=True)
        stage("offered: the switch rings the set, the module reports the ringing and the call's row shows",
              (lambda: received(work, "ringingDetected"), "the module's ringing"),
              (lambda: grid_cell(app, CALLER), "the offered call's row"))
        shot("client-cti-%s-1-offered.png" % tag)

        # Answered with the keypad's +: the module answers at the switch.
        press(main_win, "KP_Add")
        stage("answered: acceptIncCall, lineAnswer at the switch, callConnected",
              (lambda: received(work, "acceptIncCall"), "the answer asked for"),
              (lambda: switch(work, "request lineAnswer"), "lineAnswer at the switch"),
              (lambda: received(work, "callConnected"), "the call connected"))
        shot("client-cti-%s-2-answered.png" % tag)

        # Held (Shift+Ctrl+P) and taken back with a double click on its row.
        press(main_win, "shift+ctrl+p")
        stage("held: parkContact, lineHold at the switch, callMuted",
              (lambda: received(work, "parkContact"), "the hold asked for"),
              (lambda: switch(work, "request lineHold"), "lineHold at the switch"),
              (lambda: received(work, "callMuted"), "the call held"))
        shot("client-cti-%s-3-held.png" % tag)
        xy = wait_until(lambda: grid_cell(app, CALLER), "the held call's row")
        run("xdotool", "mousemove", "--sync", str(xy[0]), str(xy[1]), "click", "--repeat", "2", "--delay", "80", "1")
        stage("taken back: activateContact, lineUnhold at the switch, callUnmuted",
              (lambda: received(work, "activateContact"), "the call taken back"),
              (lambda: switch(work, "request lineUnhold"), "lineUnhold at the switch"),
              (lambda: received(work, "callUnmuted"), "the call back"))

        # Enquiry: the number typed into the finder's search box, Enter dials it (quick dial); the
        # far end answers at its ringback.
        box = open_finder(app, main_win)
        type_search(main_win, box, ENQUIRY)
        stage("enquiry: initiateInquiry to %s, the switch's consultation call, connected" % ENQUIRY,
              (lambda: [r for r in received(work, "initiateInquiry") if ENQUIRY in r], "the enquiry asked for"),
              (lambda: [r for r in switch(work, "request lineDial ") if " %s " % ENQUIRY in r],
               "the consultation call dialled at the switch"),
              (lambda: len(received(work, "callConnected")) >= 2, "the enquiry connected"))
        shot("client-cti-%s-4-enquiry.png" % tag)

        # Transfer to the enquiry (Shift+Ctrl+F).
        press(main_win, "shift+ctrl+f")
        # A first-party switch completes the transfer (lineCompleteTransfer); the third-party one
        # conferences the enquiry in and drops the agent's part (lineAddToConference, lineDrop).
        stage("transferred: transferContact, the switch joined the caller and %s, callTransferred" % ENQUIRY,
              (lambda: received(work, "transferContact"), "the transfer asked for"),
              (lambda: (lambda j: CALLER in j and ENQUIRY in j)(joined(pbx, sock)), "the far ends joined at the switch"),
              (lambda: received(work, "callTransferred"), "the transfer confirmed"))
        shot("client-cti-%s-5-transferred.png" % tag)
        holding = [p for p in glob.glob(work + "/logs/**/*", recursive=True)
                   if os.path.isfile(p) and b"secret" in open(p, "rb").read()]
        return 0 if check(not holding, "no log file holds the password %s" % holding) else 1
    finally:
        for name in ("sim.log", "pbx.log"):
            if os.path.exists(os.path.join(work, name)):
                shutil.copy(os.path.join(work, name), os.path.join(out, "client-cti-%s-%s" % (tag, name)))
        stop(PROCS, work)


if __name__ == "__main__":
    sys.exit(main(body))
