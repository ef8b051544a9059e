"""The campaign windows as a screen reader and the keyboard meet them, in the vazad-campaigns-look
program (--stay: the dialer connected to Spring with its live figures, the records window closed).
Over the accessibility bus: the dialer panel's buttons by name, the statistics panel's groups by
caption and the figures of both panels read through the labels that name them. Keys through the X
server (XTEST): Shift+Ctrl+K in the main window opens the status overview, whose cells read as text;
Shift+Ctrl+Y opens the records window, whose to-do cells read as text; in its list Ctrl+Right and
Ctrl+Left move the time line, F2 opens the comment editor, typing and Escape leave the comment as it
was and send nothing, Ctrl+= halves the range, Ctrl+0 shows every record again; closing the window
ends the look. Argument: vazad-campaigns-look."""
import datetime
import subprocess
import sys

from vazad_checks import (Atspi, GLib, PROCS, application, check, click, has, named, press, start_window_manager, stop,
                          text_of, wait_until, windows, work_folder)
import vazad_checks


def figures(app, label):
    """The texts of the labels a screen reader announces as labelled by label (LABELLED_BY)."""
    out = []
    for role, _, n in named(app):
        if role != Atspi.Role.LABEL:
            continue
        try:
            for rel in n.get_relation_set():
                if rel.get_relation_type() == Atspi.RelationType.LABELLED_BY and any(
                        rel.get_target(k).get_name() == label for k in range(rel.get_n_targets())):
                    out.append(text_of(n))
        except GLib.Error:
            pass
    return out


def cells(app):
    return [n for r, n, _ in named(app) if r == Atspi.Role.TABLE_CELL and n]


def table_texts(app):
    """The texts of every table's cells, read through the table interface (the grids' cells are
    reached by row and column)."""
    out = []
    for role, _, n in named(app):
        if role != Atspi.Role.TABLE:
            continue
        try:
            for r in range(Atspi.Table.get_n_rows(n)):
                for c in range(Atspi.Table.get_n_columns(n)):
                    cell = Atspi.Table.get_accessible_at(n, r, c)
                    if cell is not None and cell.get_name():
                        out.append(cell.get_name())
        except GLib.Error:
            pass
    return out


def stamp(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M")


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
        read = lambda: open(out_path, errors="replace").read().splitlines()
        wait_until(lambda: "ready" in read() or proc.poll() is not None, "the look ready for keys")
        if not check(proc.poll() is None, "vazad-campaigns-look runs (exit code %r)" % proc.poll()):
            print("\n".join(read()[-60:]))
            return 1
        app = application(proc.pid)
        if app is None:
            return 1
        buttons = [name for r, name, _ in named(app) if r == Atspi.Role.PUSH_BUTTON]
        check("Select campaign" in buttons and "Connection established" in buttons and "Disconnected" in buttons,
              "the dialer panel's buttons read by name (%r)" % buttons[:30])
        check("dialer panel: Dialer campaign - Spring" in read(), "the dialer is connected to Spring")
        # The captions end in one blank, as the panel writes them.
        groups = [name.strip() for r, name, _ in named(app) if r == Atspi.Role.CHECK_BOX]
        check(all(g in groups for g in ("General", "Incoming calls", "Campaign", "Chat")),
              "the statistics panel's groups read by their captions (%r)" % groups[:20])

        # Figures by their labels: the dialer's live ones ("campInfo" 3 calls, 7 ready), the agent's
        # of the day (90,000 s in queue) and of the campaign (both panels show its task time).
        expected = {"Number of agents waiting for call:": ["7"], "Number of calls currently made by dialer:": ["3"],
                    "Total time in queue:": ["25:00:00"], "Answered calls with task:": ["2"],
                    "Task time campaign:": ["00:30:00", "00:30:00"], "Campaign calls made:": ["5"],
                    "Hitrate:": ["25.0% of 4"]}
        for label, values in expected.items():
            got = sorted(figures(app, label))
            # The statistics panel's campaign values follow its campaign box ("All": 15 calls made).
            ok = got == sorted(values) or (label in ("Campaign calls made:", "Hitrate:") and values[0] in got)
            check(ok, "the figure labelled %r reads %r (%r)" % (label, values, got))

        main_window = wait_until(lambda: windows("^Ixo Vazad"), "Vazad's main window")[0]
        press(main_window, "shift+ctrl+k")
        wait_until(lambda: "status overview shown" in read(), "the status overview shown by Shift+Ctrl+K")
        # The filter first: every sub-area, then "Search" shows the agents.
        search = wait_until(lambda: [n for r, name, n in named(app) if r == Atspi.Role.PUSH_BUTTON and name == "Search"
                                     and has(n, Atspi.StateType.SHOWING)], "the overview's Search button")[0]
        click(search)
        grid = wait_until(lambda: (lambda c: c if "aberg" in c else None)(table_texts(app)),
                          "the status overview's cells")
        check(all(t in grid for t in ("aberg", "Anna", "Berg", "bnord", "Back after lunch", "Queue", "Private")),
              "the status overview's cells read as text (%r)" % grid[grid.index("aberg") - 1:][:24])

        press(main_window, "shift+ctrl+y")
        wait_until(lambda: "records window shown" in read(), "the records window shown by Shift+Ctrl+Y")
        records = wait_until(lambda: windows("^Overview personal campaign records"), "the records window")[0]
        todo = wait_until(lambda: (lambda c: c if "Second try" in c else None)(cells(app)), "the to-do list's cells")
        check("Second try" in todo and "Spring campaign" in todo, "the to-do cells read as text (%r)" % [t for t in todo if not t.isdigit()][:20])

        def moves():
            return [l for l in read() if l.startswith("range moved ")]
        press(records, "ctrl+Right")
        wait_until(lambda: len(moves()) == 1, "Ctrl+Right moving")
        press(records, "ctrl+Left")
        wait_until(lambda: len(moves()) == 2, "Ctrl+Left moving")
        check(not moves()[0].endswith(" 0 hours") and moves()[0] != moves()[1],
              "Ctrl+Right and Ctrl+Left moved the time line (%r)" % moves())

        # F2 on the first record's comment: the editor holds it, focused; typed text and Escape
        # leave the comment as it was, and nothing reaches the server.
        press(records, "ctrl+Home", "End", "F2")
        shown = wait_until(lambda: [l for l in read() if l.startswith("comment editor shown: ")],
                           "the comment editor opened by F2")
        comment = shown[0][len("comment editor shown: "):]
        check(comment == "Asked for a call back", "F2 opens the first record's comment (%r)" % comment)
        editor = wait_until(lambda: [n for r, _, n in named(app) if r == Atspi.Role.TEXT
                                     and has(n, Atspi.StateType.FOCUSED)], "the focused comment editor")[0]
        check(text_of(editor) == comment, "the focused editor reads the comment (%r)" % text_of(editor))
        press(records, "x", "y", "z")
        wait_until(lambda: text_of(editor) == comment + "xyz", "the typed text in the editor")
        press(records, "Escape")
        wait_until(lambda: "comment editor hidden" in read(), "Escape closing the editor")
        todo = cells(app)
        check(comment in todo and comment + "xyz" not in todo, "Escape keeps the comment (%r)" % [t for t in todo if not t.isdigit()][:20])

        # Ctrl+=: half the range; Ctrl+0: every record within it again. The list has the keys
        # again after Escape.
        first, last = (stamp(s) for s in
                       next(l for l in read() if l.startswith("records from ")).split(" ", 2)[2].split(" to "))

        def ranges():
            return [tuple(stamp(s) for s in l.split(" ", 1)[1].split(" to ")) for l in read()
                    if l.startswith("range ") and " to " in l]
        low, high = ranges()[-1]
        before = len(ranges())
        press(records, "ctrl+equal")
        wait_until(lambda: len(ranges()) > before, "Ctrl+= changing the range")
        zlow, zhigh = ranges()[-1]
        half = (high - low) / 2
        check(abs((zhigh - zlow) - half) <= datetime.timedelta(minutes=2) and low <= zlow and zhigh <= high,
              "Ctrl+= halves the range (%s to %s, from %s to %s)" % (zlow, zhigh, low, high))
        before = len(ranges())
        press(records, "ctrl+0")
        wait_until(lambda: len(ranges()) > before, "Ctrl+0 changing the range")
        alow, ahigh = ranges()[-1]
        check(alow <= first and last <= ahigh and ahigh - alow > zhigh - zlow,
              "Ctrl+0 shows every record (%s to %s; records %s to %s)" % (alow, ahigh, first, last))

        press(records, "alt+F4")
        wait_until(lambda: proc.poll() is not None, "the records window closed and the look ending")
        changed = [l for l in read() if l.startswith("record changed: ")]
        check(proc.returncode == 0 and not changed, "the look ends, no record changed by the keys (%r)" % changed)
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
