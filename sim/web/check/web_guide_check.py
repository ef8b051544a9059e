"""The web panels and the information guide as a screen reader and the keyboard meet them, in the
vazad-web-guide-look program (--stay: the portal opened at a mail, the guide searched at a call, a
404 page in panel "Bad", the form in panel "Intranet" focused): over the accessibility bus the
guide grid's cells, the headlines, the portal combo's name and the failed page's bar with the
status name as its description; then text and Return typed through the X server (XTEST) submit
the page's form under the main window's key preview. Arguments: vazad-web-guide-look and
automation-call."""
import os
import subprocess
import sys

from vazad_checks import (Atspi, PROCS, application, check, find, has, labelled, named, run, start_window_manager, stop,
                          wait_until, windows, work_folder)
import vazad_checks


def main():
    look, automation_call = sys.argv[1], sys.argv[2]
    work, env = work_folder("web-guide-", {})
    procs = PROCS
    try:
        start_window_manager(procs)
        out_path = work + "/look.out"
        with open(out_path, "w") as out:
            proc = subprocess.Popen([look, "--stay", automation_call], env=env, stdout=out,
                                    stderr=subprocess.STDOUT)
        procs.append(proc)
        read = lambda: open(out_path, errors="replace").read()
        wait_until(lambda: "ready" in read().splitlines() or proc.poll() is not None, "the look ready for keys")
        if not check(proc.poll() is None, "vazad-web-guide-look runs (exit code %r)" % proc.poll()):
            print(read()[-3000:])
            return 1
        app = application(proc.pid)
        if app is None:
            return 1
        cells = [n.get_name() for r, _, n in named(app) if r == Atspi.Role.TABLE_CELL]
        check("Errand" in cells and "support" in cells and "router" in cells,
              "the guide grid's cells read its keys and values (%r)" % cells[:20])
        heads = [n.get_name() for r, _, n in named(app) if r == Atspi.Role.LIST_ITEM]
        check("Router resets" in heads and "Router lights" in heads, "the headlines read (%r)" % heads[:20])
        portals = labelled(app, "Search in", (Atspi.Role.COMBO_BOX,))
        check(portals is not None and portals.get_name() == "Products",
              "the portal combo reads by its label \"Search in\", showing \"Products\"")
        bars = [n for r, name, n in named(app) if r == Atspi.Role.PROGRESS_BAR and name == "Page load"]
        descriptions = [b.get_description() for b in bars]
        check("HTTP_STATUS_NOT_FOUND" in descriptions,
              "the failed page's bar describes itself as HTTP_STATUS_NOT_FOUND (%r)" % descriptions)

        # Keys through the X server into the focused form.
        main_window = wait_until(lambda: windows("^Ixo Vazad"), "Vazad's main window")[0]
        run("xdotool", "windowactivate", "--sync", main_window)
        run("xdotool", "type", "--delay", "50", "Anna")
        run("xdotool", "key", "Return")
        wait_until(lambda: proc.poll() is not None, "the look to see the form submitted")
        lines = read().splitlines()
        print("\n".join(l for l in lines if l.startswith(("focus", "typed"))))
        check(proc.returncode == 0 and "submitted name=Anna&note=" in lines,
              "Return submitted the typed text (%r)" % [l for l in lines if l.startswith(("submitted", "the form"))])
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
