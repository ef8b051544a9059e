"""The vazad program's current contacts as a screen reader meets them, against the simulated
contact centre's contact model: the grid as a table whose rows and cells read as text, a row
appearing when a call is offered, the keypad's + answering it, parking it and a second call adding a
row; then the log-out dialog with an activity required at log-out, read over the accessibility bus
and confirmed, and the activity it sends. Arguments: vazad, ixo-sim-contactcentre, ixo-reg. Exits non-zero with the failed checks."""
import sys
import time

from vazad_checks import (Atspi, GLib, PROCS, application, check, failures, nodes, press, received, run,
                          start_simulator, start_vazad, start_window_manager, stop, wait_until, windows,
                          work_folder)
import vazad_checks


SCENARIO = """contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on activateAgent offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on parkContact offer call 8 contactSourceType=inbound Ani=+4687777 Errand=Orders
on logoutStatusRequest send {[event~ok~"F"]~logoutStatus=[(unLock=true~result=lastAgent)]}
on setAttendantMsg send {[event~ok~"F"]~agentGUIState=[(stateName="paused"~unLock=true)~funList=[<activateAgent>]~agentStatusData=[(agentStatus=paused~startStatusTimer=true~reason="manual")]]}
"""
# Calls may be parked.
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'parkCall', 'execute', 'Execute', 'Park calls');
"""



def focused(root):
    """The role and name of the focused accessible below root (what a key goes to)."""
    if root is None:
        return "nothing (no dialog)"
    for n in nodes(root, into_tables=False):
        try:
            if n.get_state_set().contains(Atspi.StateType.FOCUSED):
                return "%s %r" % (n.get_role_name(), n.get_name())
        except GLib.Error:
            pass
    return "nothing"


def main():
    vazad, sim, reg = sys.argv[1:4]
    work, env = work_folder("vazad-contacts-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    procs = PROCS
    started = time.monotonic()
    try:
        simp = start_simulator(sim, reg, work, env)

        start_window_manager(procs)
        print("info window manager up after %.1f s" % (time.monotonic() - started), flush=True)
        vz, main_win = start_vazad(vazad, env, procs)
        if main_win is None:
            return 1

        app = application(vz.pid)
        if app is None:
            return 1

        def grid():
            for n in nodes(app, into_tables=False):
                try:
                    # By its name: the queue window, made hidden at the start for the tray
                    # ("tray_q_info"), holds a table too.
                    if n.get_role() == Atspi.Role.TABLE and n.get_name() == "Current contacts":
                        return n
                except GLib.Error:
                    pass
            return None

        def rows():
            g = grid()
            if g is None:
                return None
            out = []
            for r in range(Atspi.Table.get_n_rows(g)):
                out.append([Atspi.Table.get_accessible_at(g, r, c).get_name()
                            for c in range(Atspi.Table.get_n_columns(g))])
            return out

        table = wait_until(grid, "the current-contacts grid")
        if not check(table is not None, "the current-contacts grid is a table on the accessibility bus"):
            return 1
        def contact_rows():
            r = rows()
            return None if r is None else [row for row in r if any(row)]

        before = rows()
        check(before is not None and contact_rows() == [], "no contact, no row with text: %r" % before)

        # Pause and ready again: the simulator offers call 7.
        press(main_win, "F6")
        wait_until(lambda: received(work, "pauseAgent"), "the pause")
        press(main_win, "F7")
        offered = wait_until(lambda: (contact_rows() or None), "a row for the offered call")
        check(offered is not None and len(offered) == 1, "the offered call adds one row: %r" % offered)
        if offered:
            row = offered[0]
            check(row[2] == "External", "the type cell reads as text: %r" % row[2])
            check(row[3:5] == ["+4681234", "Billing"], "the data cells read as text: %r" % row[3:5])

        # The keypad's + answers it; the row stays.
        press(main_win, "KP_Add")
        check(wait_until(lambda: received(work, "acceptIncCall=[(contactId=7)]"), "the answer") is not None,
              "keypad + sends acceptIncCall for call 7")
        answered = contact_rows()
        check(answered is not None and len(answered) == 1, "the answered call keeps its row: %r" % answered)
        count = Atspi.Table.get_n_rows(grid())

        # Parked, it stays in the grid; the simulator offers call 8: one row more.
        press(main_win, "shift+ctrl+p")
        two = wait_until(lambda: (lambda r: r if r and len(r) == 2 else None)(contact_rows()), "a second row")
        check(two is not None and sorted(row[3] for row in two) == ["+4681234", "+4687777"],
              "a second offered call adds a row: %r" % two)
        check(Atspi.Table.get_n_rows(grid()) == count + 1,
              "the row count grows by one: %d -> %d" % (count, Atspi.Table.get_n_rows(grid())))

        # Ctrl+Q through the keyboard opens the queue window; its rows read as text (the
        # application server's domains), Shift+Ctrl+Q hides it again.
        # (Made hidden at the start already: the demo agent has "tray_q_info" on.)
        visible = lambda: [w for w in run("xdotool", "search", "--onlyvisible", "--name", "^Queue status$").split() if w]
        check(not visible(), "no queue window shows before Ctrl+Q")
        press(main_win, "ctrl+q")
        queue_win = wait_until(visible, "the queue window")
        check(queue_win is not None, "Ctrl+Q opens the queue window")

        def queue_rows():
            for n in nodes(app, into_tables=False):
                try:
                    if n.get_role() != Atspi.Role.TABLE or n.get_name() == "Current contacts":
                        continue
                    out = [[Atspi.Table.get_accessible_at(n, r, c).get_name()
                            for c in range(Atspi.Table.get_n_columns(n))]
                           for r in range(Atspi.Table.get_n_rows(n))]
                    if any("Support queue" in cell for row in out for cell in row if cell):
                        return out
                except GLib.Error:
                    pass
            return None

        queue = wait_until(queue_rows, "the queue rows")
        check(queue is not None and any(row[2:5] == ["Support queue", "00:45/02:00", "4"] for row in queue),
              "the queue window's rows read as text: %r" % queue)
        press(main_win, "shift+ctrl+q")
        hidden = wait_until(lambda: not visible() or None, "the queue window hidden")
        check(hidden is not None, "Shift+Ctrl+Q hides the queue window")

        # Closing asks, warning of the active call; an activity is required at log-out.
        press(main_win, "alt+F4")
        conf = wait_until(lambda: windows("^Confirm$"), "the log-out dialog")
        if conf:
            def dialog():
                for n in nodes(app, into_tables=False):
                    try:
                        if n.get_role() == Atspi.Role.DIALOG and n.get_name() == "Confirm":
                            return n
                    except GLib.Error:
                        pass
                return None
            dlg = wait_until(dialog, "the dialog on the accessibility bus")
            if dlg is not None:
                texts = {}
                for n in nodes(dlg, into_tables=False):
                    try:
                        texts.setdefault(n.get_role(), []).append(n)
                    except GLib.Error:
                        pass
                labels = [n.get_name() for n in texts.get(Atspi.Role.LABEL, [])]
                check(any(l.startswith("You have an active contact that will be terminated if you log out.")
                              and l.endswith("Exit Ixo Vazad?") for l in labels),
                      "the dialog warns and asks: %r" % labels)
                groups = [n for n in nodes(dlg, into_tables=False) if n.get_name() == "Activity"]
                checked = [g.get_state_set().contains(Atspi.StateType.CHECKED) for g in groups]
                check(True in checked, "the required activity box is checked: %r" % checked)
                combos = [n for n in texts.get(Atspi.Role.COMBO_BOX, [])]
                names = [c.get_name() for c in combos]
                check("Gone home" in names, "the configured log-out activity is chosen: %r" % names)
            print("info before Return: active window %r, focus on %s" % (
                run("xdotool", "getactivewindow", "getwindowname"), focused(dlg)), flush=True)
            press(conf[0], "Return")
            sent = wait_until(lambda: received(work, "setAttendantMsg"), "the activity request")
            check(sent is not None and "setAttendantMsg=[(type=3~comment=\"\"~duration=2~durationUnit=hour)]" in sent[0],
                  "OK sends the activity with its duration: %r" % (sent or [""])[0][-120:])
        wait_until(lambda: vz.poll() is not None, "the program's end")
        check(vz.poll() == 0, "exit code 0: %r" % vz.poll())
    finally:
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
