# Reads the VIP dialog's text as a screen reader does, then presses its "Yes".
import subprocess, sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib
pid = int(sys.argv[1])


def dialog():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for k in range(app.get_child_count()):
            w = app.get_child_at_index(k)
            if w is not None and w.get_role() == Atspi.Role.DIALOG and w.get_name() == "Confirm":
                return w
    return None


def find(node, role, name=None):
    stack = [node]
    while stack:
        n = stack.pop()
        if n is None:
            continue
        if n.get_role() == role and (name is None or n.get_name() == name):
            return n
        stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
    return None


for _ in range(300):
    try:
        d = dialog()
        text = find(d, Atspi.Role.TEXT) if d else None
        yes = find(d, Atspi.Role.PUSH_BUTTON, "Yes") if d else None
        if text is not None and yes is not None:
            print("VIP dialog \"%s\": %s" % (d.get_name(), Atspi.Text.get_text(text, 0, -1).replace("\n", " / ")))
            e = Atspi.Component.get_extents(yes, Atspi.CoordType.SCREEN)
            subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"],
                           check=True)
            print("pressed \"Yes\"")
            sys.exit(0)
    except GLib.Error:
        pass
    time.sleep(0.1)
sys.exit("no VIP dialog with a Yes")
