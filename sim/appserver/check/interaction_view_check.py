"""The interaction view as the keyboard and a screen reader meet it, in the vazad-interaction-view-look
program (--stay: Vazad's real window logged in against both simulators, 5,000 interactions in the
history): Shift+Ctrl+V through the X server (XTEST) opens the view, a customer number typed into the
focused value and Return search; then, over the accessibility bus, the result grid's rows (the type
text, "Closed", the case), the result label, the data panel of the first row (its value and its name) and
the names of the grid menu's items shown for that row, the menu opened by the menu key through the X server.
Argument: vazad-interaction-view-look."""
import re
import subprocess
import sys

from vazad_checks import (Atspi, GLib, MenuWatch, PROCS, application, check, named, picture_taker, press, run,
                          start_vazad_ready, start_window_manager, stop, text_of, wait_until, windows, work_folder)
import vazad_checks


def main():
    look = sys.argv[1]
    work, env = work_folder("interaction-view-", {})
    procs = PROCS
    try:
        start_window_manager(procs)
        out_path = work + "/look.out"
        with open(out_path, "w") as out:
            proc = subprocess.Popen([look, "--stay"], env=env, stdout=out, stderr=subprocess.STDOUT)
        procs.append(proc)
        read = lambda: open(out_path, errors="replace").read()
        lines = lambda: read().splitlines()
        wait_until(lambda: "ready" in lines() or proc.poll() is not None, "the look ready for keys")
        if not check(proc.poll() is None, "vazad-interaction-view-look runs (exit code %r)" % proc.poll()):
            print(read()[-3000:])
            return 1
        main_window = wait_until(lambda: windows("^Ixo Vazad"), "Vazad's main window")[0]

        # Shift+Ctrl+V, then the number and Return, all through the X server.
        press(main_window, "shift+ctrl+v")
        wait_until(lambda: any(l.startswith("view open") for l in lines()) or proc.poll() is not None,
                   "the view opened by Shift+Ctrl+V")
        if not check(proc.poll() is None, "Shift+Ctrl+V opened the interaction view (%r)" % lines()[-3:]):
            return 1
        run("xdotool", "windowactivate", "--sync", main_window)
        run("xdotool", "type", "--delay", "50", "1002")
        run("xdotool", "key", "Return")
        wait_until(lambda: "details shown" in lines() or proc.poll() is not None, "the typed search and the data")
        print("\n".join(l for l in lines() if l.startswith(("view open", "typed", "  "))), flush=True)
        if not check("typed: 1002" in lines() and proc.poll() is None,
                     "the typed number and Return searched (%r)" % lines()[-5:]):
            return 1

        app = application(proc.pid)
        if app is None:
            return 1
        every = named(app)
        # The grid selects whole rows: a screen reader reads a row's cells as one, ", "-separated.
        cells = [n for r, _, n in every if r == Atspi.Role.TABLE_CELL]
        rows = {n.get_name(): n for n in cells}
        first = next((name for name in rows if "C-2" in name.split(", ")), "")
        check({"inbound", "20240115 10:00:00", "Closed", "agent1", "C-2", "T-2"} <= set(first.split(", ")),
              "the first row reads its type text, date, \"Closed\", agent and case (%r)" % list(rows)[:10])
        labels = [name for r, name, _ in every if r == Atspi.Role.LABEL and name]
        result = [l for l in labels if re.fullmatch(r"\d+ of \d+ records", l)]
        check(result == ["2 of 2 records"], "the result label reads \"2 of 2 records\" (%r)" % result)
        texts = [text_of(n) for r, _, n in every if r == Atspi.Role.TEXT]
        check("1002" in texts, "the data panel's edit reads the value 1002 (%r)" % texts[:20])
        check(any(l.rstrip(":").strip() == "Customer number" for l in labels),
              "the data panel names the value \"Customer number\" (%r)" % labels[:40])

        # The grid's menu, opened by the menu key on the focused grid (at its current row, the first).
        # Qt keeps pop-up menus out of the application's windows on the accessibility bus; a screen
        # reader meets the menu as the focus moving onto its items, and reads the menu from there.
        menus = MenuWatch()
        focused = menus.focused

        def menu_items():
            # The items the menu shows now (the others are hidden for this row).
            return [n.get_name() for n in menus.items() if n.get_state_set().contains(Atspi.StateType.VISIBLE)] or None

        if check(first != "", "the first row is on the bus"):
            press(main_window, "Menu")
            # The menu's first enabled item takes the focus.
            run("xdotool", "key", "Down")
            items = wait_until(menu_items, "the open grid menu's items")
            menus.stop()
            check(items[:3] == ["View info", "View content", "Delete contact"] and "Close contact" not in items,
                  "the menu of a finished call reads \"View info\", \"View content\", \"Delete contact\" and no "
                  "\"Close contact\" (%r)" % items)
            run("xdotool", "key", "Escape")
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
