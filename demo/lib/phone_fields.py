# Vazad's phone panels as a screen reader finds them:
#   phone_fields.py focus PID NAME   focuses the text field NAME with a click
#   phone_fields.py read PID NAME    prints the text of the field NAME
#   phone_fields.py body PID         focuses the SMS panel's message text (unnamed, empty)
import subprocess, sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
mode, pid = sys.argv[1], int(sys.argv[2])
def nodes():
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    stack = [a for a in apps if a is not None and a.get_process_id() == pid]
    while stack:
        n = stack.pop()
        try:
            yield n
            stack.extend(n.get_child_at_index(k) for k in range(n.get_child_count()))
        except Exception:
            pass
def text(n):
    try:
        return Atspi.Text.get_text(n, 0, -1)
    except Exception:
        return n.get_name()
def find(test):
    for _ in range(300):
        for n in nodes():
            try:
                if test(n):
                    return n
            except Exception:
                pass
        time.sleep(0.1)
    sys.exit("not found: " + " ".join(sys.argv[3:]))
def click(n, repeat=1):
    e = Atspi.Component.get_extents(n, Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", "--sync", str(e.x + e.width // 2), str(e.y + e.height // 2),
                    "click", "--repeat", str(repeat), "--delay", "80", "1"], check=True)
is_text = lambda n: n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY)
if mode == "focus":
    click(find(lambda n: is_text(n) and n.get_name() == sys.argv[3]))
elif mode == "read":
    print(text(find(lambda n: is_text(n) and n.get_name() == sys.argv[3])))
elif mode == "body":
    click(find(lambda n: is_text(n) and n.get_name() == "" and text(n) == ""))
