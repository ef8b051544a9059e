# Reads the VIP dialog's text as a screen reader does, then presses its "Yes".
import sys

from a11y import Atspi, app_of, click, nodes, wait

pid = int(sys.argv[1])


def dialog_parts():
    """The "Confirm" dialog's text and its "Yes" once both are there."""
    app = app_of(pid)
    for k in range(app.get_child_count() if app is not None else 0):
        d = app.get_child_at_index(k)
        if d is not None and d.get_role() == Atspi.Role.DIALOG and d.get_name() == "Confirm":
            inside = nodes(d)
            text = next((n for n in inside if n.get_role() == Atspi.Role.TEXT), None)
            yes = next((n for n in inside if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == "Yes"), None)
            if text is not None and yes is not None:
                return d, text, yes
    return None


d, text, yes = wait("a VIP dialog with a Yes", dialog_parts)
print("VIP dialog \"%s\": %s" % (d.get_name(), Atspi.Text.get_text(text, 0, -1).replace("\n", " / ")))
click(yes)
print("pressed \"Yes\"")
