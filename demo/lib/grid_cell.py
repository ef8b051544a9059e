# Prints the screen centre of a current-contacts grid cell ("x y") as a screen reader finds it:
# the row whose contact-type cell and data cells hold the given text.
import sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
pid, text = int(sys.argv[1]), sys.argv[2]
for _ in range(200):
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
                if role == Atspi.Role.TABLE and Atspi.Table.get_n_columns(n) >= 3:
                    for r in range(Atspi.Table.get_n_rows(n)):
                        cells = [Atspi.Table.get_accessible_at(n, r, c) for c in range(Atspi.Table.get_n_columns(n))]
                        if any(c is not None and c.get_name() == text for c in cells):
                            e = Atspi.Component.get_extents(cells[2], Atspi.CoordType.SCREEN)
                            print(e.x + e.width // 2, e.y + e.height // 2)
                            sys.exit(0)
                elif role != Atspi.Role.TABLE_CELL:
                    stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
            except Exception:
                pass
    time.sleep(0.1)
sys.exit(1)
