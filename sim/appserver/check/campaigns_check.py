"""The campaign windows as a screen reader and the keyboard meet them, in the vazad-campaigns-look
program (--stay: the dialer connected to Spring, the records window closed): over the accessibility
bus the dialer panel's buttons by name and the statistics panel's groups by caption; then keys through
the X server (XTEST): Shift+Ctrl+Y in the main window opens the records window, whose to-do cells
read as text, and Ctrl+Right and Ctrl+Left in its list move the time line. Argument:
vazad-campaigns-look."""
import subprocess
import sys

from vazad_checks import (Atspi, PROCS, application, check, named, press, start_window_manager, stop, wait_until,
                          windows, work_folder)
import vazad_checks


def main():
    look = sys.argv[1]
    work, env = work_folder("campaigns-", {})
    procs = PROCS
    try:
        start_window_manager(procs)
        out_path = work + "/look.out"
        with open(out_path, "w") as out:
            proc = subprocess.Popen([look, "--stay"], env=env, stdout=out, stderr=subprocess.STDOUT)
        procs.append(proc)
        read = lambda: open(out_path, errors="replace").read()
        wait_until(lambda: "ready" in read().splitlines() or proc.poll() is not None, "the look ready for keys")
        if not check(proc.poll() is None, "vazad-campaigns-look runs (exit code %r)" % proc.poll()):
            print(read()[-3000:])
            return 1
        app = application(proc.pid)
        if app is None:
            return 1
        buttons = [name for r, name, _ in named(app) if r == Atspi.Role.PUSH_BUTTON]
        check("Select campaign" in buttons and "Connection established" in buttons and "Disconnected" in buttons,
              "the dialer panel's buttons read by name (%r)" % buttons[:30])
        lines = read().splitlines()
        check("dialer panel: Dialer campaign - Spring" in lines, "the dialer is connected to Spring")
        # The captions end in one blank, as the panel writes them.
        groups = [name.strip() for r, name, _ in named(app) if r == Atspi.Role.CHECK_BOX]
        check(all(g in groups for g in ("General", "Incoming calls", "Campaign", "Chat")),
              "the statistics panel's groups read by their captions (%r)" % groups[:20])

        main_window = wait_until(lambda: windows("^Ixo Vazad"), "Vazad's main window")[0]
        press(main_window, "shift+ctrl+y")
        wait_until(lambda: "records window shown" in read().splitlines(), "the records window shown by Shift+Ctrl+Y")
        records = wait_until(lambda: windows("^Overview personal campaign records"), "the records window")[0]
        cells = wait_until(lambda: [n for r, n, _ in named(app) if r == Atspi.Role.TABLE_CELL and n] or None,
                           "the to-do list's cells")
        check("Second try" in cells and "Spring campaign" in cells, "the to-do cells read as text (%r)" % cells[:20])
        press(records, "ctrl+Right")
        wait_until(lambda: any(l.startswith("range moved ") for l in read().splitlines()), "Ctrl+Right moving")
        press(records, "ctrl+Left")
        wait_until(lambda: proc.poll() is not None, "Ctrl+Left moving and the look ending")
        moves = [l for l in read().splitlines() if l.startswith("range moved ")]
        check(proc.returncode == 0 and len(moves) == 2 and not moves[0].endswith(" -0 hours")
              and moves[0] != moves[1], "Ctrl+Right and Ctrl+Left moved the time line (%r)" % moves)
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
