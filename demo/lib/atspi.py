# What a screen reader finds in Vazad's window, and clicks where it says a button is:
#   atspi.py label PID TEXT   prints the label holding TEXT (a dialog's message) once shown
#   atspi.py wrapup PID       ends the active call with "End call", then presses the wrap-up's
#                             extend button ("+") twice, printing the status field's clock each time
#   atspi.py press PID NAME   presses the push button NAME once it is enabled
#   atspi.py text PID NAME T  prints the text of the widget NAME once it holds T
import re
import sys

from a11y import Atspi, GLib, app_of, click, nodes, wait


def named(pid, role, name, enabled=False):
    app = app_of(pid)
    for n in nodes(app, into_tables=False) if app else []:
        try:
            if (role is None or n.get_role() == role) and name in (n.get_name() or "") and (
                    not enabled or n.get_state_set().contains(Atspi.StateType.ENABLED)):
                return n
        except GLib.Error:
            pass
    return None


def status(pid):
    n = named(pid, None, "Agent status")
    return Atspi.Text.get_text(n, 0, -1) if n is not None else ""


def clock(text):
    m = re.search(r"(\d+):(\d\d)(?::(\d\d))?\s*$", text)
    if not m:
        return -1
    p = [int(x) for x in m.groups() if x is not None]
    return p[0] * 3600 + p[1] * 60 + p[2] if len(p) == 3 else p[0] * 60 + p[1]


mode, pid = sys.argv[1], int(sys.argv[2])
if mode == "label":
    label = wait("a label with " + sys.argv[3], lambda: named(pid, Atspi.Role.LABEL, sys.argv[3]))
    print(label.get_name())
elif mode == "wrapup":
    click(wait("End call", lambda: named(pid, Atspi.Role.PUSH_BUTTON, "End call", enabled=True)))
    wait("the status Wrap-up", lambda: status(pid).startswith("Wrap-up"))
    print("status field: %s" % status(pid))
    extend = wait("the extend button", lambda: named(pid, Atspi.Role.PUSH_BUTTON, "Extend wrap-up", enabled=True))
    for n in (1, 2):
        was = clock(status(pid))
        click(extend)
        wait("extension %d" % n, lambda: clock(status(pid)) > was + 20)
        print("after press %d of the extend button: %s" % (n, status(pid)))
elif mode == "press":
    # A push button by its name, once enabled.
    # Its own action: the button's window may lie under another.
    Atspi.Action.do_action(wait(sys.argv[3], lambda: named(pid, Atspi.Role.PUSH_BUTTON, sys.argv[3], enabled=True)), 0)
elif mode == "text":
    # The text of the widget by that name once it holds the second argument (the chat log).
    def holding():
        n = named(pid, None, sys.argv[3])
        t = Atspi.Text.get_text(n, 0, -1) if n is not None else ""
        return t if sys.argv[4] in t else None
    print(wait(sys.argv[4] + " in " + sys.argv[3], holding))
