"""The queue-status window and the settings panel as a screen reader meets them, in the
session-panels-look program (agent1 logged in to the simulated servers, 200 queues, "Queue 003"
hidden, a VIP announced on "Queue 005"): the queue grid's column captions and cells read as text
over the accessibility bus, the hidden queue absent, the VIP's row present; the settings panel's
controls read by their labels with their states and values. With IXO_PICTURES set to a folder it
leaves pictures of the screen there (the queue window under the window manager, the settings
panel). Argument: session-panels-look."""
import os
import subprocess
import sys

from vazad_checks import (Atspi, PROCS, application, check, find, has, labelled, named, run, settle,
                          start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks


def top_level(app, title):
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        if w is not None and w.get_name() == title:
            return w
    return None


def cell_text(table, row, col):
    """A cell reads by its text (its name)."""
    cell = Atspi.Table.get_accessible_at(table, row, col)
    return None if cell is None else cell.get_name()


def value_of(node):
    try:
        return Atspi.Value.get_current_value(node)
    except Exception:  # no value: the text
        return Atspi.Text.get_text(node, 0, -1)


def main():
    look = sys.argv[1]
    pictures = os.environ.get("IXO_PICTURES")
    work, env = work_folder("session-panels-", {})
    procs = PROCS
    try:
        start_window_manager(procs)
        with open(work + "/look.out", "w") as out:
            proc = subprocess.Popen([look], env=env, stdout=out, stderr=subprocess.STDOUT)
        procs.append(proc)
        wait_until(lambda: windows("^Queue status$") and windows("^Session panels$") or proc.poll() is not None,
                   "the queue window and the panels' window")
        if not check(proc.poll() is None, "session-panels-look runs (exit code %r)" % proc.poll()):
            return 1
        app = application(proc.pid)
        if app is None:
            return 1

        # The queue window: its grid's captions and cells as text.
        queue = wait_until(lambda: top_level(app, "Queue status"), "the queue window on the accessibility bus")
        # The grid frame's find row is a table too, hidden.
        table = wait_until(lambda: next((n for r, _, n in named(queue) if r == Atspi.Role.TABLE
                                         and has(n, Atspi.StateType.SHOWING)), None), "the queue grid")
        rows, cols = Atspi.Table.get_n_rows(table), Atspi.Table.get_n_columns(table)
        check(cols == 7, "the queue grid reads 7 columns (%d)" % cols)
        captions = [cell_text(table, 0, c) for c in range(2, 7)]
        check(captions == ["Queue/Waiting list", "Queue time", "In queue", "Available", "Ready"],
              "the column captions read %r" % captions)
        by_queue = {}
        for r in range(1, rows):
            texts = [cell_text(table, r, c) for c in range(cols)]
            by_queue[texts[2]] = texts
        # The seeded rows: queue i has i % 11 contacts, estimated and longest queue times 7i and
        # 13i seconds, i % 7 agents available and i % 5 ready.
        check(len(by_queue) == 199, "199 queues read, the hidden one left out (%d)" % len(by_queue))
        check("Queue 003" not in by_queue, "the hidden queue's row is not there")
        check("Queue 005" in by_queue, "the VIP's queue has its row")
        q1 = by_queue.get("Queue 001", [])[3:]
        check(q1 == ["00:07/00:13", "1", "1", "1"], "Queue 001's cells read %r" % q1)
        q22 = by_queue.get("Queue 022", [])[3:]
        check(q22 == ["", "", "1", "2"], "Queue 022 (none waiting) reads %r" % q22)
        shot = lambda name: pictures and (settle(0.5), run("import", "-window", "root", os.path.join(pictures, name)))
        if pictures:
            run("xdotool", "windowactivate", "--sync", windows("^Queue status$")[0])
        shot("session-panels-queue.png")

        # The settings panel: controls by their labels, with states and values.
        panels = wait_until(lambda: top_level(app, "Session panels"), "the panels' window on the accessibility bus")
        for caption in ("Show contact data automatically", "Always on top", "Flashing button",
                        "Open reply when accepting mail", "Manual screen pop available"):
            check(find(panels, caption, (Atspi.Role.CHECK_BOX,)) is not None, "the box %r reads" % caption)
        for caption in ("Support functions", "Unifinder", "Email", "Screen Pop"):
            check(find(panels, caption) is not None, "the group %r reads" % caption)
        pause = find(panels, "On non-answered contact after", (Atspi.Role.CHECK_BOX,))
        check(pause is not None and has(pause, Atspi.StateType.CHECKED),
              "the stored pause of 45 s reads as a checked \"On non-answered contact after\"")
        spin = find(panels, "On non-answered contact after - Delay (seconds)")
        check(spin is not None and str(value_of(spin)).split(".")[0] == "45",
              "its delay reads 45 (%r)" % (value_of(spin) if spin is not None else None))
        other = find(panels, "On other errors after", (Atspi.Role.CHECK_BOX,))
        check(other is not None and not has(other, Atspi.StateType.CHECKED),
              "\"On other errors after\" reads unchecked (its pause not stored)")
        for caption, roles in (("Handle Ixo calls in", (Atspi.Role.COMBO_BOX,)),
                               ("Address books to search in", (Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TABLE,
                                                               Atspi.Role.TREE, Atspi.Role.TREE_TABLE)),
                               ("Signature", (Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PUSH_BUTTON))):
            check(labelled(panels, caption, roles) is not None, "the control labelled %r reads by its label" % caption)
        # The panel's own buttons (the work-level panel below has an OK and a Cancel too): those
        # under the nearest ancestor of the pause's delay that holds an OK.
        settings = spin
        while settings is not None and find(settings, "OK", (Atspi.Role.PUSH_BUTTON,)) is None:
            settings = settings.get_parent()
        for caption in ("OK", "Cancel"):
            b = find(settings, caption, (Atspi.Role.PUSH_BUTTON,)) if settings is not None else None
            check(b is not None and has(b, Atspi.StateType.ENABLED), "the button %r reads, enabled" % caption)
        if pictures:
            run("xdotool", "windowactivate", "--sync", windows("^Session panels$")[0])
        shot("session-panels-settings.png")
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
