# Prints the screen centre of the merged waiting list's first contact row ("x y") and its errand, as
# a screen reader finds them: the table's first row whose errand cell holds a text.
import sys

from a11y import app_of, centre, table_rows, wait

pid = int(sys.argv[1])


def errand_cell():
    for cells in table_rows(app_of(pid), 2):
        if cells[1] is not None and (cells[1].get_name() or "").startswith("E-"):
            return cells[1]
    return None


cell = wait("a contact row in the merged waiting list", errand_cell)
print(*centre(cell), cell.get_name())
