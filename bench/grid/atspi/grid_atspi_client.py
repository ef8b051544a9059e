"""Reads the grid frame of the grid-look program as a screen reader does, over the accessibility
bus: cell texts, counts, the column header, the current cell's state, a focus event per cursor
move and a children-changed event per row added. Exits non-zero with the failed checks."""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

HANG_GUARD = 60.0  # seconds; only against a hang, every wait ends on its condition
failures = []
events = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def pump_until(cond, what):
    end = time.monotonic() + HANG_GUARD
    ctx = GLib.MainContext.default()
    while not cond():
        if time.monotonic() > end:
            check(False, "timed out waiting for " + what)
            return False
        ctx.iteration(False)
        time.sleep(0.005)
    return True


def on_event(e):
    try:
        name = e.source.get_name() if e.source else ""
    except Exception:  # the source may be gone already
        name = ""
    events.append((e.type, e.detail1, name))


def main():
    program = sys.argv[1]
    # Listeners first: the program learns at start which events a client wants.
    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:state-changed:focused", "object:children-changed", "focus:"):
        listener.register(kind)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    proc = subprocess.Popen([program, "--script", "--rows", "20"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
    try:
        assert proc.stdout.readline().strip() == "ready"

        def command(cmd):
            proc.stdin.write(cmd + "\n")
            proc.stdin.flush()
            line = proc.stdout.readline().strip()
            check(line == "done " + cmd, "command " + cmd)

        table = None

        def find_table():
            nonlocal table
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is None or app.get_process_id() != proc.pid:
                    continue
                stack = [app]
                while stack:
                    node = stack.pop()
                    # The find row is a table too, hidden until it is opened.
                    if node.get_role() == Atspi.Role.TABLE and node.get_state_set().contains(Atspi.StateType.SHOWING):
                        table = node
                        return True
                    if node.get_role() != Atspi.Role.TABLE_CELL:
                        stack.extend(node.get_child_at_index(k) for k in range(node.get_child_count()))
            return False

        pump_until(find_table, "the grid on the accessibility bus")
        if table is None:
            return 1
        check(Atspi.Table.get_n_columns(table) == 5, "five columns")
        check(Atspi.Table.get_n_rows(table) == 21, "header and twenty rows: %d" % Atspi.Table.get_n_rows(table))
        cell = Atspi.Table.get_accessible_at(table, 1, 0)
        check(cell.get_name() == "Customer 0", "first cell named by its text: %r" % cell.get_name())
        cell = Atspi.Table.get_accessible_at(table, 2, 1)
        check(cell.get_name() == "Support", "a cell of row 2: %r" % cell.get_name())
        header = Atspi.Table.get_column_header(table, 0)
        check(header is not None and header.get_name() == "Name", "column header of column 0")
        header = Atspi.Table.get_column_header(table, 3)
        check(header is not None and header.get_name() == "Priority", "column header of column 3")
        other = Atspi.Table.get_accessible_at(table, 5, 2)
        check(not other.get_state_set().contains(Atspi.StateType.FOCUSED), "a cell off the cursor is not focused")
        check(not other.get_state_set().contains(Atspi.StateType.SELECTED), "a cell off the cursor is not selected")

        def focus_to(text):
            return lambda: any(e[0].startswith("object:state-changed:focused") and e[1] == 1 and e[2] == text
                               for e in events)

        # The registry tells the program about the listeners on its own time: move the cursor
        # to and fro until the first focus event shows that it knows.
        def warm_up():
            for cmd in ("goto 0 2", "goto 0 1"):
                command(cmd)
                for _ in range(50):
                    GLib.MainContext.default().iteration(False)
                    time.sleep(0.01)
                if events:
                    return True
            return False
        pump_until(warm_up, "the first focus event")

        for cmd, text in (("goto 1 3", "Billing"), ("goto 0 7", "Customer 514"), ("top", "Customer 0")):
            events.clear()
            command(cmd)
            pump_until(focus_to(text), "a focus event on %r after %s" % (text, cmd))
            check(focus_to(text)(), "focus follows " + cmd)

        events.clear()
        command("add 3")
        added = lambda: sum(1 for e in events if e[0].startswith("object:children-changed:add")) >= 3
        if not pump_until(added, "three children-changed events for three rows added"):
            print("events seen:", events[:20], flush=True)
        check(Atspi.Table.get_n_rows(table) == 24, "rows counted after adding")
        check(Atspi.Table.get_accessible_at(table, 23, 1).get_name() == "Billing", "an added row's cell")

        command("rowmode")
        events.clear()
        command("selectrow 4")
        # The focus goes to the row, named by its texts; the table still reads cell by cell.
        row_focused = lambda: any(e[0].startswith("object:state-changed:focused") and e[1] == 1
                                  and "Customer 757" in e[2] and "Returns" in e[2] for e in events)
        pump_until(row_focused, "a focus event on row 4 in row mode, named by its texts")
        check(row_focused(), "a row named by its texts: %r" % [e[2] for e in events][-3:])
        cells = [Atspi.Table.get_accessible_at(table, 4, c).get_name() for c in range(Atspi.Table.get_n_columns(table))]
        check(len(cells) == 5 and cells[0] == "Customer 757" and "Returns" in cells, "a row's cells by column: %r" % cells)
        command("quit")
    finally:
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
