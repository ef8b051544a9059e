"""The vazad program as an agent meets it, against the simulated contact centre (which writes the
connection into the program's hive): the caption as the window manager reads it, the main
buttons, the picture buttons and the status field as a screen reader reads them, Ctrl+W's work-level
panel logging the agent out of a service by keys, F6 pausing,
and a dropped server link giving one box and the window's call for attention before the program
ends with 0. Arguments: vazad, ixo-sim-contactcentre, ixo-reg. Exits non-zero with the failed
checks."""
import os
import subprocess
import sys

from vazad_checks import (PROCS, Atspi, GLib, application, check, failures, nodes, press, run,
                          start_vazad, start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks


SCENARIO = """set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel state ready unlock functions=pauseAgent,createCall,setWorkLevel status=ready timer=on level=queue custom=cwlQueue services=callIncPush:true,emailIncPush:true
on pauseAgent after 200 state paused unlock functions=activateAgent,createCall status=paused timer=on reason=manual
on activateAgent drop
"""
LOST = "Connection to Ixo Server has been lost. Ixo Vazad is terminated."
# The picture buttons' default functions, in their places: the hint is what a screen reader says.
PICTURE_HINTS = ("DTMF", "Start recording", "Start co-browsing", "Mute on", "Get voice mail", "Send message")
BUTTON_ROLES = (Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX)
# The work-level panel's boxes as a screen reader reads them, in their order: the services' display
# names (the chat waiting list is inactive in the demo data: its box reads the service's name).
SERVICE_BOXES = ("Incoming calls, enquiry", "Incoming calls, queue", "Incoming calls, waiting list",
                 "Incoming email, queue", "Incoming email, waiting list", "Callback, queue",
                 "Callback, waiting list", "Campaign, queue", "Campaign, waiting list", "Campaign, dialer",
                 "Incoming chat, queue", "chatIncPull")



def main():
    vazad, sim, reg = sys.argv[1:4]
    work, env = work_folder("vazad-window-", {"cc.scenario": SCENARIO})
    procs = PROCS
    try:
        # The simulator writes connection "Demo" and its certificate's trust into the hive first.
        simlog = open(work + "/sim.log", "w")
        simp = subprocess.Popen([sim, "--demo-agent", "--record", "--scenario", work + "/cc.scenario", "--ports-file", work + "/ports",
                                 "--cert-out", work + "/server.pem", "--hive", env["IXO_REGISTRY_HKCU"]],
                                stdout=simlog, stderr=subprocess.STDOUT, env=env)
        procs.append(simp)
        if not wait_until(lambda: (os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0)
                          or simp.poll() is not None, "the simulator") or simp.poll() is not None:
            check(False, "the simulator starts: %r" % simp.poll())
            return 1
        subprocess.run([reg, "set", "HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", work + "/logs"],
                       check=True, env=env, timeout=30)
        start_window_manager(procs)
        vz, main_win = start_vazad(vazad, env, procs)
        if main_win is None:
            return 1
        title = run("xprop", "-id", main_win, "_NET_WM_NAME")
        check(title.endswith('= "Ixo Vazad [Demo Company: agent1, 1001, agent1@demo.example]"'), "the caption as the window manager reads it: " + title)

        app = application(vz.pid)
        if app is None:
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

        # Six picture buttons in two rows of three, each read by its hint (its tooltip too).
        pictures = {}
        for n in nodes(app):
            try:
                if n.get_role() in BUTTON_ROLES and n.get_name() in PICTURE_HINTS:
                    ext = Atspi.Component.get_extents(n, Atspi.CoordType.SCREEN)
                    pictures[n.get_name()] = (n.get_description(), ext.x, ext.y)
            except GLib.Error:  # a widget gone while walking
                pass
        check(sorted(pictures) == sorted(PICTURE_HINTS), "the picture buttons' hints: %r" % sorted(pictures))
        for hint, (tip, _, _) in sorted(pictures.items()):
            check(tip == hint, "%s: the tooltip read as %r" % (hint, tip))
        if len(pictures) == len(PICTURE_HINTS):
            rows = sorted({y for _, _, y in pictures.values()})
            columns = sorted({x for _, x, _ in pictures.values()})
            check(len(rows) == 2 and len(columns) == 3, "two rows of three: rows %r, columns %r" % (rows, columns))
            check([pictures[h][1:] for h in PICTURE_HINTS] == [(x, y) for y in rows for x in columns],
                  "the default functions in their places")

        # Ctrl+W opens the work-level panel: twelve boxes, checked as the agent is logged in
        # (calls and mail), live as the agent's rights allow (enquiry, calls, callbacks).
        press(main_win, "ctrl+w")

        def service_boxes():
            found = {}
            for n in nodes(app):
                try:
                    if n.get_role() == Atspi.Role.CHECK_BOX and n.get_name() in SERVICE_BOXES:
                        st = n.get_state_set()
                        found[n.get_name()] = (st.contains(Atspi.StateType.CHECKED),
                                               st.contains(Atspi.StateType.ENABLED))
                except GLib.Error:  # a widget gone while walking
                    pass
            return found
        wait_until(lambda: len(service_boxes()) == len(SERVICE_BOXES), "the work-level panel's boxes")
        boxes = service_boxes()
        check(sorted(boxes) == sorted(SERVICE_BOXES), "the twelve service boxes: %r" % sorted(boxes))
        checked = sorted(name for name, (c, _) in boxes.items() if c)
        live = sorted(name for name, (_, e) in boxes.items() if e)
        check(checked == ["Incoming calls, queue", "Incoming email, queue"], "checked: %r" % checked)
        check(live == ["Callback, queue", "Incoming calls, enquiry", "Incoming calls, queue"], "live: %r" % live)
        # The panel's focus is on its first live box: the next is calls, which Space logs out of;
        # Return confirms. The set deviates from the queue level: the personal level is requested.
        press(main_win, "Tab", "space", "Return")

        def sent_levels():
            with open(work + "/sim.log", errors="replace") as f:
                return [line for line in f if line.startswith("ccs recv") and "setWorkLevel" in line
                        and "builtinUnique" in line]
        wait_until(sent_levels, "the personal level requested")
        sent = sent_levels()
        # Mail stays checked but goes as "false": the demo agent has no right on it.
        check(len(sent) == 1 and "callIncInquiry=false~callIncPush=false~" in sent[0]
              and "emailIncPush=false~" in sent[0],
              "one setWorkLevel with builtinUnique, calls out, mail without its right: %r" % sent)
        wait_until(lambda: not service_boxes(), "the work-level panel closed")

        press(main_win, "F6")
        wait_until(lambda: status().startswith("Paused"), "the status Paused")
        check(status().startswith("Paused   "), "F6 pauses: %r" % status())
        wait_until(lambda: buttons().get("Activate") is True, "Activate live")
        check(buttons().get("Activate") is True, "Activate live once paused")

        # Activating finds the link dropped: one box, then the program ends.
        press(main_win, "F7")
        box = wait_until(lambda: [w for w in windows("^Ixo Vazad$")], "the lost-connection box")
        if box:
            def labels():
                texts = []
                for n in nodes(app):
                    try:
                        if n.get_role() == Atspi.Role.LABEL:
                            texts.append(n.get_name())
                    except GLib.Error:  # a widget gone while walking
                        pass
                return texts
            wait_until(lambda: LOST in labels(), "the box's text")
            texts = labels()
            check(texts.count(LOST) == 1, "one box: %r" % [t for t in texts if "lost" in t])
            check(len(windows("^Ixo Vazad$")) == 1, "one box window")
            # The window asks for attention once it is not the active one (an active window's call
            # is void): the box holds the focus, and the window repeats its call every second.
            run("xdotool", "windowactivate", "--sync", box[0])

            def attention():
                return "_NET_WM_STATE_DEMANDS_ATTENTION" in run("xprop", "-id", main_win, "_NET_WM_STATE")
            wait_until(attention, "the main window's call for attention")
            check(attention(), "the main window demands attention: " + run("xprop", "-id", main_win, "_NET_WM_STATE"))
            press(box[0], "Return")
        wait_until(lambda: vz.poll() is not None, "the program's end")
        check(vz.poll() == 0, "exit code 0: %r" % vz.poll())
    finally:
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
