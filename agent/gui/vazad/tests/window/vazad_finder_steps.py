"""The universal finder's steps that the vazad checks share: the finder opened with Ctrl+Alt+F and
shown at a usable size, its controls found over the accessibility bus by the names a screen reader
announces, a search typed through the X server, and the result grid read as a screen reader reads
it (rows of cells, the reader column, the status bar's matches)."""
import re

from vazad_checks import Atspi, GLib, find, named, press, run, text_of, wait_until

# The names the finder gives its controls.
SEARCH_BOX = "Search"
RESULT_GRID = "Search result"
OPERATOR_GRID = "Operator information"
MESSAGE_MEMO = "Message text"
PLACEHOLDER = "Type message text here..."
MATCHES = re.compile(r"^(No matches|One match|\d+ matches)$")

TEXT_ROLES = (Atspi.Role.TEXT, Atspi.Role.ENTRY)
TABLE_ROLES = (Atspi.Role.TABLE, Atspi.Role.TREE_TABLE)


def open_finder(app, main_win, size=(1240, 770)):
    """Ctrl+Alt+F opens the finder; the window is made large enough for the whole panel (the
    function area opens shorter than the finder's least height on a small screen) and the area is
    opened with Ctrl+Y when the search box does not show. The search box's accessible."""
    press(main_win, "ctrl+alt+f")
    run("xdotool", "windowsize", "--sync", main_win, str(size[0]), str(size[1]))
    run("xdotool", "windowmove", "--sync", main_win, "0", "0")
    box = wait_until(lambda: find(app, SEARCH_BOX, TEXT_ROLES), "the finder's search box")

    def showing():
        return box.get_state_set().contains(Atspi.StateType.SHOWING)
    if not showing():
        press(main_win, "ctrl+y")
    wait_until(showing, "the finder's search box showing")
    return box


def control(app, name, roles=None):
    return find(app, name, roles)


def focus(node):
    """Gives node the keyboard focus (as a click would, without moving the pointer over a grid)."""
    Atspi.Component.grab_focus(node)
    wait_until(lambda: node.get_state_set().contains(Atspi.StateType.FOCUSED), "the focus on %s" % node.get_name())


def type_search(main_win, box, text):
    """Types text into the search box through the X server and presses Enter."""
    focus(box)
    run("xdotool", "key", "ctrl+a")
    run("xdotool", "type", "--delay", "30", text)
    wait_until(lambda: text_of(box) == text, "%r in the search box" % text)
    run("xdotool", "key", "Return")


def status_text(app):
    """The status bar's text panel (the matches), '' before a search."""
    for role, name, n in named(app):
        if role == Atspi.Role.LABEL:
            try:
                if n.get_description() == RESULT_GRID:
                    return text_of(n) or ""
            except GLib.Error:
                pass
    return ""


def wait_matches(app, what="the search's matches"):
    """The status bar's matches text once a search has ended with one."""
    return wait_until(lambda: (lambda t: t if MATCHES.match(t) else None)(status_text(app).strip().rstrip(".")),
                      what)


def grid_rows(grid):
    """The grid's rows as lists of cell names (the caption row first), read over the table
    interface as a screen reader reads them."""
    rows = []
    try:
        n_rows, n_cols = Atspi.Table.get_n_rows(grid), Atspi.Table.get_n_columns(grid)
    except GLib.Error:
        return rows
    for r in range(n_rows):
        row = []
        for c in range(n_cols):
            cell = Atspi.Table.get_accessible_at(grid, r, c)
            row.append(cell.get_name() if cell is not None else "")
        rows.append(row)
    return rows


def cell(grid, name):
    """The grid's first cell named name (None when none is)."""
    try:
        for r in range(Atspi.Table.get_n_rows(grid)):
            for c in range(Atspi.Table.get_n_columns(grid)):
                n = Atspi.Table.get_accessible_at(grid, r, c)
                if n is not None and n.get_name() == name:
                    return n
    except GLib.Error:
        pass
    return None


def reader_texts(rows):
    """The reader column's texts: the cells that read "n | ..." (row number first)."""
    return [cell for row in rows for cell in row if re.match(r"^\d+ \| ", cell or "")]


def field_edits(app):
    """The specific search fields' edits (named by their field), in the order found."""
    return [n for role, name, n in named(app) if role in TEXT_ROLES and name not in ("", SEARCH_BOX, MESSAGE_MEMO)
            and n.get_state_set().contains(Atspi.StateType.SHOWING)]
