# What the demo's scripts share: Vazad's controls found as a screen reader finds them (AT-SPI) and
# clicked through the X server.
import subprocess
import sys
import time

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def app_of(pid):
    """The accessible application of process pid; None while it has none."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def nodes(root, into_tables=True):
    """Every accessible below root (root too); a table's cells only with into_tables."""
    stack, found = [root], []
    while stack:
        n = stack.pop()
        if n is None:
            continue
        found.append(n)
        try:
            if into_tables or n.get_role() != Atspi.Role.TABLE:
                stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
        except GLib.Error:
            pass
    return found


def wait(what, test, seconds=30):
    """test()'s first true answer, asked every 0.1 s; ends the script when none comes in time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = test()
        except GLib.Error:
            found = None
        if found:
            return found
        time.sleep(0.1)
    sys.exit("not found: " + what)


def table_rows(root, columns):
    """The rows (lists of cells) of every table below root that has at least columns columns."""
    for n in nodes(root, into_tables=False) if root is not None else []:
        if n.get_role() == Atspi.Role.TABLE and Atspi.Table.get_n_columns(n) >= columns:
            width = Atspi.Table.get_n_columns(n)
            for r in range(Atspi.Table.get_n_rows(n)):
                yield [Atspi.Table.get_accessible_at(n, r, c) for c in range(width)]


def centre(node):
    e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + e.height // 2


def click(node):
    px, py = centre(node)
    subprocess.run(["xdotool", "mousemove", str(px), str(py), "click", "1"], check=True)
