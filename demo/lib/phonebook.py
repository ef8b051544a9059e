# Drives the address-book window as an agent does (keys and the mouse through the X server), finding
# its controls as a screen reader does: Ctrl+T, "Create a new folder." on the personal book, the
# new entry (Ins), a left drag of the entry onto the folder, the folder selected, a picture.
import subprocess
import sys
import time

from a11y import Atspi, GLib, app_of, nodes, wait

pid, main_wid, picture = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def x(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=30).stdout


def app():
    return app_of(pid)


def find(root, name, roles=None):
    for n in nodes(root) if root else []:
        try:
            if n.get_name() == name and (roles is None or n.get_role() in roles):
                return n
        except GLib.Error:
            pass
    return None


def starting(root, text):
    for n in nodes(root) if root else []:
        try:
            if (n.get_name() or "").startswith(text):
                return n
        except GLib.Error:
            pass
    return None


def middle(node):
    e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + min(e.height // 2, 10)


def click(node):
    px, py = middle(node)
    x("mousemove", "--sync", str(px), str(py), "click", "1")


DIALOGS = (Atspi.Role.DIALOG, Atspi.Role.FRAME)
x("windowactivate", "--sync", main_wid, "key", "ctrl+t")
win = wait("the address-book window", lambda: find(app(), "Administrate address book", DIALOGS))
print("Ctrl+T opened \"%s\"" % win.get_name())
tree = wait("the tree", lambda: find(win, "Address books", (Atspi.Role.TREE, Atspi.Role.TREE_TABLE)))
entries = [n for n in nodes(win) if n.get_name() == "Entries" and n.get_role() != Atspi.Role.LIST][0]
click(wait("the personal book", lambda: find(tree, "My contacts")))

# A folder: the tree's "Create a new folder." button, a name, OK.
click(find(win, "Create a new folder.", (Atspi.Role.PUSH_BUTTON,)))
dlg = wait("the new-folder dialog", lambda: find(app(), "New folder in My contacts", DIALOGS))
click(find(dlg, "Name", (Atspi.Role.TEXT,)))
x("type", "--delay", "30", "Partners")
click(find(dlg, "OK", (Atspi.Role.PUSH_BUTTON,)))
wait("the folder's node", lambda: find(tree, "Partners"))
print("folder \"Partners\" added to \"My contacts\"")

# An entry: Ins on the book, the names and a work number typed, OK.
click(find(tree, "My contacts"))
x("key", "Insert")
dlg = wait("the entry dialog", lambda: find(app(), "New entry in My contacts", DIALOGS))
for field, text in (("First name", "Lena"), ("Surname", "Lind"), ("Work", "+46 8 555 0177")):
    edit = find(dlg, field, (Atspi.Role.TEXT,))
    if edit is not None:
        click(edit)
        x("type", "--delay", "30", text)
click(find(dlg, "OK", (Atspi.Role.PUSH_BUTTON,)))
lena = wait("the new entry's row", lambda: starting(entries, "Lena"))
print("entry \"Lena Lind\" added to \"My contacts\"")

# The entry dragged onto the folder with the left button (press, moves, release).
(sx, sy), (tx, ty) = middle(lena), middle(find(tree, "Partners"))
steps = ["mousemove", "--sync", str(sx), str(sy), "mousedown", "1"]
for k in range(1, 13):
    steps += ["sleep", "0.05", "mousemove", str(sx + (tx - sx) * k // 12), str(sy + (ty - sy) * k // 12)]
for dx in (1, 0, 1, 0):
    steps += ["sleep", "0.1", "mousemove", str(tx + dx), str(ty)]
x(*steps, "sleep", "0.2", "mouseup", "1")
wait("the entry gone from the book's list", lambda: starting(entries, "Lena") is None)
click(find(tree, "Partners"))
wait("the entry in the folder", lambda: starting(entries, "Lena"))
print("\"Lena Lind\" dragged into \"Partners\"")
time.sleep(0.5)  # the list paints before the picture
pb_wid = x("search", "--onlyvisible", "--name", "^Administrate address book$").split()[0]
subprocess.run(["import", "-window", pb_wid, picture], check=True, timeout=30)
