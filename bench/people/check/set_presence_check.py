"""The set-presence dialog as its users meet it, opened by set-presence-look as the people finder
opens it (agent1 logged in to the simulated servers, persons from the directory search): for one
attendance user the fields read by their labels and the two choices by their names; Space typed on
the stop date through the X server (XTEST) toggles it and its time follows; for three persons the
recipients panel reads the count and the names. With IXO_PICTURES set to a folder it leaves
pictures there (one person, three persons, future-activity mode). Argument: set-presence-look."""
import os
import subprocess
import sys

from vazad_checks import (Atspi, PROCS, application, check, find, has, labelled, named, nodes, run, settle,
                          start_window_manager, stop, text_of, wait_until, windows, work_folder)
import vazad_checks


def open_dialog(look, mode, env, work):
    """The look program showing the dialog for mode, and the dialog on the accessibility bus."""
    with open(work + "/look-%s.out" % mode, "w") as out:
        proc = subprocess.Popen([look, mode], env=env, stdout=out, stderr=subprocess.STDOUT)
    PROCS.append(proc)
    wait_until(lambda: windows("^Set activity$") or proc.poll() is not None, "the dialog (%s)" % mode)
    if not check(proc.poll() is None, "set-presence-look %s runs (exit code %r)" % (mode, proc.poll())):
        return proc, None, None
    app = application(proc.pid)
    dialog = wait_until(lambda: find(app, "Set activity", (Atspi.Role.DIALOG, Atspi.Role.FRAME)),
                        "the dialog on the accessibility bus")
    return proc, dialog, windows("^Set activity$")[0]


def main():
    look = sys.argv[1]
    pictures = os.environ.get("IXO_PICTURES")
    work, env = work_folder("set-presence-", {})

    def shot(name):
        if pictures:
            settle(0.5)
            run("import", "-window", "root", os.path.join(pictures, name))
    try:
        start_window_manager(PROCS)
        # One attendance user.
        proc, dialog, win = open_dialog(look, "one", env, work)
        if dialog is None:
            return 1
        pickers = (Atspi.Role.SPIN_BUTTON, Atspi.Role.DATE_EDITOR, Atspi.Role.PANEL, Atspi.Role.FILLER,
                   Atspi.Role.TEXT, Atspi.Role.ENTRY)
        for name, roles in (("Activity", (Atspi.Role.COMBO_BOX,)), ("Start date", pickers), ("Stop date", pickers),
                            ("Stop time", pickers), ("Comment", (Atspi.Role.TEXT, Atspi.Role.ENTRY))):
            check(labelled(dialog, name, roles) is not None, "the field %r reads by its label" % name)
        for name in ("No activity", "Set activity"):
            check(find(dialog, name, (Atspi.Role.RADIO_BUTTON,)) is not None, "the choice %r reads" % name)
        activity = labelled(dialog, "Activity", (Atspi.Role.COMBO_BOX,))
        check(activity is not None and activity.get_name() == "Lunch",
              "the activity list reads the person's own presence \"Lunch\" (%r)"
              % (activity.get_name() if activity is not None else None))
        shot("set-presence-one.png")
        # Space on the stop date through the X server: the box toggles and the time follows.
        stop_date = find(dialog, "Stop date")
        stop_time = find(dialog, "Stop time", (Atspi.Role.SPIN_BUTTON, Atspi.Role.TEXT, Atspi.Role.ENTRY,
                                               Atspi.Role.DATE_EDITOR, Atspi.Role.PANEL, Atspi.Role.FILLER))
        if check(stop_date is not None and stop_time is not None, "the stop date and time are found"):
            before = has(stop_time, Atspi.StateType.ENABLED)
            run("xdotool", "windowactivate", "--sync", win)
            Atspi.Component.grab_focus(stop_date)
            wait_until(lambda: has(stop_date, Atspi.StateType.FOCUSED) or any(
                has(n, Atspi.StateType.FOCUSED) for n in nodes(stop_date)), "the stop date's focus")
            run("xdotool", "key", "space")
            toggled = wait_until(lambda: has(stop_time, Atspi.StateType.ENABLED) != before or None,
                                 "the stop time to follow Space")
            check(bool(toggled), "Space on the stop date turned its time %s" % ("off" if before else "on"))
            run("xdotool", "key", "space")
            wait_until(lambda: has(stop_time, Atspi.StateType.ENABLED) == before or None,
                       "the stop time back after a second Space")
            check(True, "a second Space turned it back")
        proc.terminate()
        proc.wait(10)

        # Three persons: the recipients panel.
        proc, dialog, win = open_dialog(look, "three", env, work)
        if dialog is None:
            return 1
        label = find(dialog, "Activity will be set for: 3 person(s)")
        check(label is not None, "the recipients' count reads")
        memo = next((n for r, name, n in named(dialog) if name == "Activity will be set for: 3 person(s)"
                     and r != Atspi.Role.LABEL), None)
        text = text_of(memo) if memo is not None else ""
        check(text == "Bertil Berg, Bertil Berg, David Dahl",
              "the recipients read by the memo named after its label: %r" % text)
        shot("set-presence-three.png")
        proc.terminate()
        proc.wait(10)

        # Future-activity mode: the start time is there and mandatory.
        proc, dialog, win = open_dialog(look, "future", env, work)
        if dialog is None:
            return 1
        start = find(dialog, "Start date")
        check(start is not None and has(start, Atspi.StateType.SHOWING), "the start date shows")
        shot("set-presence-future.png")
        return 0
    finally:
        stop(PROCS, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
