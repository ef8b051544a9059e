# Vazad's phone panels as a screen reader finds them:
#   phone_fields.py focus PID NAME   focuses the text field NAME with a click
#   phone_fields.py read PID NAME    prints the text of the field NAME
#   phone_fields.py body PID         focuses the SMS panel's message text (unnamed, empty)
import subprocess
import sys

from a11y import Atspi, GLib, app_of, centre, nodes, wait

mode, pid = sys.argv[1], int(sys.argv[2])


def text(n):
    try:
        return Atspi.Text.get_text(n, 0, -1)
    except GLib.Error:
        return n.get_name()


def find(test):
    def first():
        app = app_of(pid)
        for n in nodes(app) if app is not None else []:
            try:
                if test(n):
                    return n
            except GLib.Error:
                pass
        return None
    return wait(" ".join(sys.argv[3:]), first)


def click(n, repeat=1):
    px, py = centre(n)
    subprocess.run(["xdotool", "mousemove", "--sync", str(px), str(py),
                    "click", "--repeat", str(repeat), "--delay", "80", "1"], check=True)


def is_text(n):
    return n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY)


if mode == "focus":
    click(find(lambda n: is_text(n) and n.get_name() == sys.argv[3]))
elif mode == "read":
    print(text(find(lambda n: is_text(n) and n.get_name() == sys.argv[3])))
elif mode == "body":
    click(find(lambda n: is_text(n) and n.get_name() == "" and text(n) == ""))
