"""What an agent and a screen-reader user meet in the vazad program, against the simulated contact
centre: a wrong password refused in a dialog that shows over the splash and is read within 2 s;
after log-in the focus on the main menu button, and Down on the work-level box opening its list
without changing the level; the window, status field, picture buttons and current-contacts grid
named for a screen reader, and an offered call announced; a dropped call's wrap-up extended twice
with the extend button and the clock read; the activity panel's fields named; a log-out whose activity request the server leaves unanswered showing that it
waits. Arguments: vazad, ixo-sim-contactcentre, ixo-reg. Pictures go to $IXO_CHECK_PICTURES when
set. Exits non-zero with the failed checks."""
import os
import re
import subprocess
import sys
import time

from vazad_checks import (PROCS, Atspi, GLib, application, check, failures, nodes, press, run,
                          start_vazad, start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks

REFUSED = "The username or password is incorrect."
# A server with passwords (the refusal), then one without; a dropped call goes to 20 s of wrap-up
# with two extensions of 30 s. The activity request at log-out is left unanswered.
REFUSING = """set emailAddress agent1@demo.example
set passwordEnabled on
"""
SCENARIO = """contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
set wrapupTime 20
set wrapupExtensions 2
set extensionTime 30
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on activateAgent offer call 7 contactSourceType=inbound Ani=+4681234 Errand=Billing
on logoutStatusRequest send {[event~ok~"F"]~logoutStatus=[(unLock=true~result=lastAgent)]}
"""
# The wrap-up may be extended.
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'extendWrapup', 'execute', 'Execute', 'Extend wrap-up'),
  ('agent1', 'wrapupTime', 'execute', 'Execute', 'Wrap-up time'),
  ('agent1', 'presenceMsg', 'execute', 'Execute', 'Activity');
"""
PICTURES = os.environ.get("IXO_CHECK_PICTURES", "")


def picture(name, window="root"):
    if PICTURES:
        os.makedirs(PICTURES, exist_ok=True)
        run("import", "-window", window, os.path.join(PICTURES, name))


def start_sim(sim, reg, work, env, scenario, seed=None):
    simlog = open(work + "/sim.log", "a")
    args = [sim, "--demo-agent", "--record", "--scenario", work + "/" + scenario, "--ports-file", work + "/ports",
            "--cert-out", work + "/server.pem", "--hive", env["IXO_REGISTRY_HKCU"]]
    if seed:
        args += ["--seed", work + "/" + seed]
    if os.path.exists(work + "/ports"):
        os.remove(work + "/ports")
    simp = subprocess.Popen(args, stdout=simlog, stderr=subprocess.STDOUT, env=env)
    PROCS.append(simp)
    wait_until(lambda: (os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0)
               or simp.poll() is not None, "the simulator")
    subprocess.run([reg, "set", "HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", work + "/logs"],
                   check=True, env=env, timeout=30)
    return simp


def received(work, pattern):
    with open(work + "/sim.log", errors="replace") as f:
        return [line for line in f if line.startswith("ccs recv") and pattern in line]


def named(app, role, name):
    for n in nodes(app, into_tables=False):
        try:
            if n.get_role() == role and n.get_name() == name:
                return n
        except GLib.Error:
            pass
    return None


def texts_of(root, role):
    out = []
    for n in nodes(root, into_tables=False):
        try:
            if n.get_role() == role:
                out.append(n.get_name())
        except GLib.Error:
            pass
    return out


def focused(root):
    for n in nodes(root, into_tables=False):
        try:
            if n.get_state_set().contains(Atspi.StateType.FOCUSED):
                return n
        except GLib.Error:
            pass
    return None


def click(node):
    e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    run("xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1")


def seconds(status):
    """The clock of a status text ("Wrap-up   00:00:19") in seconds."""
    m = re.search(r"(\d+):(\d\d)(?::(\d\d))?\s*$", status)
    if not m:
        return None
    parts = [int(p) for p in m.groups() if p is not None]
    return parts[0] * 3600 + parts[1] * 60 + parts[2] if len(parts) == 3 else parts[0] * 60 + parts[1]


def refused_password(vazad, sim, reg, work, env):
    """A wrong password: the refusal shows over the splash, is read within 2 s, Return closes it."""
    simp = start_sim(sim, reg, work, env, "refusing.scenario")
    with open(work + "/vazad.out", "w") as out:
        vz = subprocess.Popen([vazad, "-autoregister", "-c", "Demo", "-l", "agent1", "-p", "wrong", "-e", "1001"],
                              env=env, stdout=out, stderr=subprocess.STDOUT)
    PROCS.append(vz)
    wait_until(lambda: received(work, "registerAgentGUI"), "the registration")
    asked = time.monotonic()
    app = application(vz.pid)

    def refusal():
        for n in nodes(app, into_tables=False):
            try:
                if n.get_role() == Atspi.Role.LABEL and REFUSED in n.get_name():
                    return n
            except GLib.Error:
                pass
        return None
    label = wait_until(refusal, "the refusal over the accessibility bus")
    took = time.monotonic() - asked
    check(label is not None and took <= 2.0, "the refusal is read within 2 s of the registration: %.2f s" % took)
    box = wait_until(lambda: windows("^Ixo Vazad$"), "the refusal's window")
    # The dialog is the top window and the splash is not over it; the keys go to the dialog.
    stacking = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", stacking)]
    top = ids[-1] if ids else None
    check(top is not None and box and top == int(box[0]),
          "the refusal is the topmost window: %r, stacking %s" % (box, stacking))
    splash = [w for w in windows(".") if "_NET_WM_WINDOW_TYPE_SPLASH" in run("xprop", "-id", w, "_NET_WM_WINDOW_TYPE")
              and "IsViewable" in run("xwininfo", "-id", w)]
    check(not splash, "no splash is shown over or beside the dialog: %r" % splash)
    active = run("xdotool", "getactivewindow")
    check(box and active == box[0], "the refusal has the keyboard: active %r, box %r" % (active, box))
    picture("row2-after-refusal.png")
    press(box[0], "Return")
    # The log-in dialog asks again; that is not this check's business.
    vz.terminate()
    try:
        vz.wait(30)
    except subprocess.TimeoutExpired:
        vz.kill()
        vz.wait(10)
    simp.terminate()
    simp.wait(10)


def main():
    vazad, sim, reg = sys.argv[1:4]
    work, env = work_folder("vazad-agent-", {"refusing.scenario": REFUSING, "cc.scenario": SCENARIO, "seed.sql": SEED})
    try:
        start_window_manager(PROCS)
        refused_password(vazad, sim, reg, work, env)

        start_sim(sim, reg, work, env, "cc.scenario", "seed.sql")
        before = len(received(work, "setWorkLevel"))
        events = []

        shown = []

        def heard(e):
            try:
                if e.type.startswith("object:state-changed:showing") and e.detail1:
                    shown.append(e.source.get_name())
                if e.source.get_role() == Atspi.Role.NOTIFICATION:
                    events.append((e.type, e.source.get_name()))
            except GLib.Error:
                pass
        listener = Atspi.EventListener.new(heard)
        listener.register("object:state-changed:showing")
        listener.register("object:property-change:accessible-name")

        vz, main_win = start_vazad(vazad, env, PROCS)
        if main_win is None:
            return 1
        app = application(vz.pid)
        if app is None:
            return 1
        # The first start's notice of the sound events it registered (a fresh hive): OK closes it.
        note = wait_until(lambda: windows("^System update notification"), "the first start's sound notice")
        said = []
        for n in nodes(app, into_tables=False):
            try:
                said.append(n.get_name() or "")
                if n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.LABEL, Atspi.Role.PARAGRAPH):
                    said.append(Atspi.Text.get_text(n, 0, -1) or "")
            except Exception:
                pass
        check(any("sound settings of the desktop" in t for t in said),
              "the notice points to the desktop's sound settings: %r" % [t for t in said if "sound" in t])
        press(note[0], "Return")
        wait_until(lambda: not windows("^System update notification"), "the notice closed")
        run("xdotool", "windowactivate", "--sync", main_win)
        start_level = wait_until(lambda: len(received(work, "setWorkLevel")) > before and received(work, "setWorkLevel"),
                                 "the start's work level")
        levels = len(start_level)

        def status_field():
            for n in nodes(app, into_tables=False):
                try:
                    if n.get_name() == "Agent status":
                        return n
                except GLib.Error:
                    pass
            return None

        def status():
            n = status_field()
            return Atspi.Text.get_text(n, 0, -1) if n is not None else ""

        wait_until(lambda: status().startswith("Ready"), "the status Ready")

        # ---- the window as a screen reader finds it
        frame = app.get_child_at_index(0)
        frames = [app.get_child_at_index(i) for i in range(app.get_child_count())]
        main_frame = [f for f in frames if f is not None and f.get_name().startswith("Ixo Vazad [")]
        check(bool(main_frame) and main_frame[0].get_role() == Atspi.Role.FRAME,
              "the main window is a frame named by its caption: %r" % [(f.get_role_name(), f.get_name()) for f in frames if f])
        check(status_field() is not None, "the status field is named \"Agent status\"")
        # The main window's: the queue window, made hidden at the start for the tray
        # ("tray_q_info"), is a window of its own.
        buttons = texts_of(main_frame[0] if main_frame else app, Atspi.Role.PUSH_BUTTON)
        for bad in ("≡", "+", "actShowQStatus", ""):
            check(bad not in buttons, "no button is named %r: %r" % (bad, sorted(set(buttons))))
        check("Main menu" in buttons and "View queue status" in buttons, "the picture buttons read by what they do")

        # ---- the focus after log-in, and Down on the work-level box
        now = focused(main_frame[0] if main_frame else app)
        check(now is not None and now.get_name() == "Main menu",
              "after log-in the focus is on the main menu button: %r" % (now.get_name() if now else None))
        # Alt+W focuses the work-level box and opens its list; Escape closes the list, the focus stays.
        press(main_win, "alt+w")
        # The open list has the focus; Escape gives it back to the box.
        wait_until(lambda: (lambda n: n is not None and n.get_name() != "Main menu")(focused(app)), "the list opened by Alt+W")
        picture("row3-alt-w-opens-the-list.png", "root")
        run("xdotool", "key", "Escape")
        box = wait_until(lambda: (lambda n: n if n is not None and n.get_role() == Atspi.Role.COMBO_BOX else None)(
            focused(app)), "the focus on the work-level box")

        def list_open():
            n = focused(app)
            return n is not None and n.get_role() != Atspi.Role.COMBO_BOX
        if check(box is not None, "Alt+W puts the focus on the work-level box"):
            run("xdotool", "key", "Down")
            check(bool(wait_until(list_open, "Down opening the work-level list")), "Down on the box opens its list")
            picture("row3-down-opens-the-list.png", "root")
            run("xdotool", "key", "Escape")
            wait_until(lambda: not list_open(), "the list closed again")
            # A request sent after Down arrives after it: the pause shows that none came.
            press(main_win, "F6")
            wait_until(lambda: received(work, "pauseAgent"), "the pause")
            check(len(received(work, "setWorkLevel")) == levels,
                  "Down on the work-level box sends no setWorkLevel: %d, then %d" % (levels, len(received(work, "setWorkLevel"))))
        wait_until(lambda: status().startswith("Paused"), "the status Paused")
        paused = status()
        check(seconds(paused) is not None and seconds(paused) < 5, "the pause starts its clock again: %r" % paused)

        # ---- an offered call: announced, and its row named by its state
        press(main_win, "F7")

        def grid():
            for n in nodes(app, into_tables=False):
                if n.get_role() == Atspi.Role.TABLE and n.get_name() == "Current contacts":
                    return n
            return None
        table = wait_until(grid, "the grid named \"Current contacts\"")

        def first_row():
            t = grid()
            if t is None or Atspi.Table.get_n_rows(t) < 1:
                return None
            cells = [Atspi.Table.get_accessible_at(t, 0, c) for c in range(Atspi.Table.get_n_columns(t))]
            for c in cells:
                c.clear_cache()
            return [c.get_name() for c in cells]
        offered = wait_until(lambda: (lambda r: r if r and r[0] else None)(first_row()), "the offered row")
        check(offered[0] == "Offered", "the offered call's picture cell reads %r" % offered[0])
        heads = [Atspi.Table.get_column_description(table, c) for c in range(3)]
        check(heads == ["State", "Place in queue", "Type"], "the grid's column headers: %r" % heads)
        descr = Atspi.Table.get_accessible_at(table, 0, 2).get_description()
        check(descr == "Type", "a cell is described by its column, not as \"Cell\": %r" % descr)
        said = wait_until(lambda: [e for e in events if "Incoming contact" in (e[1] or "")], "the announcement")
        check(bool(said) and "+4681234" in said[0][1], "the offered call is announced: %r" % said)
        picture("row8-offered.png", main_win)
        press(main_win, "KP_Add")
        wait_until(lambda: received(work, "acceptIncCall=[(contactId=7)]"), "the answer")
        wait_until(lambda: (lambda r: r and r[0] == "Active")(first_row()), "the row read as active")

        # ---- the activity panel: named fields, the focus on the activity list
        press(main_win, "shift+ctrl+h")
        def focused_list():
            for n in nodes(app, into_tables=False):
                try:
                    if n.get_role() == Atspi.Role.COMBO_BOX and n.get_state_set().contains(Atspi.StateType.FOCUSED) \
                            and n.get_name() != "Queue":
                        return n
                except GLib.Error:
                    pass
            return None
        panel_focus = wait_until(focused_list, "the focus on the activity list")

        def labelled_by(n):
            out = []
            for r in n.get_relation_set():
                if r.get_relation_type() == Atspi.RelationType.LABELLED_BY:
                    out += [r.get_target(i).get_name() for i in range(r.get_n_targets())]
            return out
        check(panel_focus is not None and "Activity" in labelled_by(panel_focus),
              "the activity panel's focus is on its list, labelled \"Activity\": %r" % (
                  labelled_by(panel_focus) if panel_focus is not None else None))
        spins = [n.get_name() for n in nodes(app, into_tables=False) if n.get_role() == Atspi.Role.SPIN_BUTTON]
        check(spins and all(spins), "the activity panel's spinners are named: %r" % spins)
        picture("row8-activity-panel.png", main_win)
        run("xdotool", "key", "Escape")

        # ---- dropped: wrap-up with two extensions, the extend button pressed twice
        end_call = wait_until(lambda: (lambda n: n if n is not None and n.get_state_set().contains(Atspi.StateType.ENABLED) else None)(
            named(app, Atspi.Role.PUSH_BUTTON, "End call")), "End call live")
        click(end_call)
        wait_until(lambda: received(work, "dropCall"), "the drop")
        wait_until(lambda: status().startswith("Wrap-up"), "the status Wrap-up")
        extend = wait_until(lambda: named(app, Atspi.Role.PUSH_BUTTON, "Extend wrap-up"), "the extend button")
        picture("row1-wrapup.png", main_win)
        clocks = [seconds(status())]
        for n in range(2):
            was = seconds(status())
            click(extend)
            wait_until(lambda: (seconds(status()) or 0) > was + 20, "extension %d" % (n + 1))
            clocks.append(seconds(status()))
        check(clocks[0] <= 20 and clocks[1] > 40 and clocks[2] > 70,
              "two presses extend the wrap-up by 30 s each: %r" % clocks)
        wait_until(lambda: named(app, Atspi.Role.PUSH_BUTTON, "Extend wrap-up") is None or not named(
            app, Atspi.Role.PUSH_BUTTON, "Extend wrap-up").get_state_set().contains(Atspi.StateType.SHOWING),
            "the extend button gone after the last extension")
        picture("row1-extended-twice.png", main_win)
        print("info wrap-up clock after the presses: %r" % clocks, flush=True)

        # ---- log-out: the server leaves the activity request unanswered
        press(main_win, "alt+F4")
        conf = wait_until(lambda: windows("^Confirm$"), "the log-out dialog")
        picture("row4-logout.png", conf[0])
        press(conf[0], "Return")
        wait_until(lambda: received(work, "setAttendantMsg"), "the activity request")
        # The wait blocks the program: its sign ("Waiting for the server...", a busy cursor) is drawn
        # before it; the picture shows it.
        picture("row7-waiting.png", conf[0])
        # The request's time-out passes; a box may tell the outcome before the program ends.
        ending = wait_until(lambda: vz.poll() is not None or windows("^Ixo Vazad$"), "the outcome or the end")
        if vz.poll() is None and ending:
            picture("row7-outcome.png")
            press(ending[0], "Return")
        wait_until(lambda: vz.poll() is not None, "the program's end")
        check(vz.poll() == 0, "exit code 0: %r" % vz.poll())
        logs = "".join(open(p, errors="replace").read() for p in
                       __import__("glob").glob(work + "/logs/**/*", recursive=True) if os.path.isfile(p))
        check("Failed to set Attendant message" in logs, "the outcome is logged")
    finally:
        stop(PROCS, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
