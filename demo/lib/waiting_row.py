# Prints the screen centre of the merged waiting list's first contact row ("x y") and its errand, as
# a screen reader finds them: the table's first row whose errand cell holds a text.
import sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
pid = int(sys.argv[1])
for _ in range(300):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        stack = [app]
        while stack:
            n = stack.pop()
            try:
                role = n.get_role()
                if role == Atspi.Role.TABLE and Atspi.Table.get_n_columns(n) >= 2:
                    for r in range(min(Atspi.Table.get_n_rows(n), 10)):
                        cell = Atspi.Table.get_accessible_at(n, r, 1)
                        if cell is not None and (cell.get_name() or "").startswith("E-"):
                            e = Atspi.Component.get_extents(cell, Atspi.CoordType.SCREEN)
                            print(e.x + e.width // 2, e.y + e.height // 2, cell.get_name())
                            sys.exit(0)
                elif role != Atspi.Role.TABLE_CELL:
                    stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
            except Exception:
                pass
    time.sleep(0.1)
sys.exit(1)
