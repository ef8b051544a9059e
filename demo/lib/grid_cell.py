# Prints the screen centre of a current-contacts grid cell ("x y") as a screen reader finds it:
# the row whose contact-type cell and data cells hold the given text.
import sys

from a11y import app_of, centre, table_rows, wait

pid, text = int(sys.argv[1]), sys.argv[2]


def row_cell():
    for cells in table_rows(app_of(pid), 3):
        if any(c is not None and c.get_name() == text for c in cells):
            return cells[2]
    return None


print(*centre(wait("a grid row holding " + text, row_cell, 20)))
