"""The address-book window as an agent meets it in the vazad program, against the simulated contact
centre and the application server it starts: Ctrl+T typed through the X server opens the window; the
scope buttons, the tree's nodes, the entry rows and the entry buttons read by name over the
accessibility bus; Ctrl+X on two entries, a click on another folder and Ctrl+V move both (two
"PhonebookMoveEntry" in the application server's record); F2 renames a folder; a text on the
clipboard survives Ctrl+C and Ctrl+X in the window (its marks never touch the clipboard).
With IXO_PICTURES set to a folder it leaves pictures there: the cut entries dimmed, copied entries
blended, the entry dialog with a photo. Arguments: vazad, ixo-sim-contactcentre, ixo-reg."""
import os
import subprocess
import sys
import time

from vazad_checks import (PROCS, Atspi, GLib, application, check, failures, nodes, press, run,
                          start_vazad, start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks

SCENARIO = """contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
"""
# agent1's personal book gains a folder "Team" and two entries, one with a (GIF) photo.
SEED = """INSERT OR IGNORE INTO phonebook_folders(folder_id, phonebook_id, parent_id, gui_description)
  VALUES (20, 2, 3, 'Team');
INSERT OR IGNORE INTO phonebook_entries(entry_id, folder_id, cn, sn, givenName, telephoneNumber, mail, jpegPhoto)
  VALUES (50, 3, 'Olle Nord', 'Nord', 'Olle', '+46 8 555 0150', 'olle@example.com',
   X'47494638396102000200f00000cc333300000021f90400000000002c00000000020002000002028451003b'),
  (51, 3, 'Per Ros', 'Ros', 'Per', '+46 8 555 0151', NULL, NULL);
"""
CLIP = "kept on the clipboard 58"


def settle(seconds):
    """Lets the window paint before a picture (pictures only; no check depends on it)."""
    end = time.monotonic() + seconds
    ctx = GLib.MainContext.default()
    while time.monotonic() < end:
        ctx.iteration(False)
        time.sleep(0.05)


def names(root):
    out = []
    for n in nodes(root):
        try:
            out.append((n.get_role(), n.get_name(), n))
        except GLib.Error:
            pass
    return out


def find(root, name, roles=None):
    for role, n_name, n in names(root):
        if n_name == name and (roles is None or role in roles):
            return n
    return None


def click(node, *mods, button=1):
    """A click through the X server at the middle of node (its screen extents)."""
    e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    x, y = e.x + e.width // 2, e.y + min(e.height // 2, 10)
    args = ["xdotool", "mousemove", "--sync", str(x), str(y)]
    for m in mods:
        args += ["keydown", m]
    args += ["click", str(button)]
    for m in mods:
        args += ["keyup", m]
    run(*args)


def main():
    vazad, sim, reg = sys.argv[1:4]
    pictures = os.environ.get("IXO_PICTURES")
    work, env = work_folder("vazad-phonebook-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    procs = PROCS
    try:
        simlog = open(work + "/sim.log", "w")
        simp = subprocess.Popen([sim, "--demo-agent", "--record", "--seed", work + "/seed.sql", "--scenario",
                                 work + "/cc.scenario", "--ports-file", work + "/ports", "--cert-out",
                                 work + "/server.pem", "--hive", work + "/HKCU.reg"],
                                stdout=simlog, stderr=subprocess.STDOUT, env=env)
        procs.append(simp)
        wait_until(lambda: os.path.exists(work + "/ports") and os.path.getsize(work + "/ports") > 0, "the simulator")
        subprocess.run([reg, "set", "HKCU\\Software\\Ixo\\Logging", "LogFilePath", "REG_SZ", work + "/logs"],
                       check=True, env=env, timeout=30)
        start_window_manager(procs)
        vz, main_win = start_vazad(vazad, env, procs)
        if main_win is None:
            return 1
        app = application(vz.pid)
        if app is None:
            return 1

        def shot(name):
            if pictures:
                settle(0.5)
                run("import", "-window", "root", os.path.join(pictures, name))

        # Ctrl+T through the keyboard opens the window.
        press(main_win, "ctrl+t")
        pb_win = wait_until(lambda: windows("^Administrate address book$"), "the address-book window")[0]

        def window():
            for role, name, n in names(app):
                if role in (Atspi.Role.DIALOG, Atspi.Role.FRAME) and name == "Administrate address book":
                    return n
            return None
        win = wait_until(window, "the window on the accessibility bus")
        for scope in ("Personal", "System global"):
            check(find(win, scope, (Atspi.Role.RADIO_BUTTON,)) is not None, "the scope button %r reads" % scope)
        tree = wait_until(lambda: find(win, "Address books", (Atspi.Role.TREE, Atspi.Role.TREE_TABLE)), "the tree")
        book = wait_until(lambda: find(tree, "My contacts"), "the book's node")
        check(book is not None, "the personal book's node reads \"My contacts\"")
        entries = [n for r, name, n in names(win) if name == "Entries" and r != Atspi.Role.LIST]
        check(entries, "the entry list reads \"Entries\"")
        lst = entries[0]
        for caption in ("New entry...", "Duplicate...", "Edit entry...", "Delete entry..."):
            check(find(win, caption, (Atspi.Role.PUSH_BUTTON,)) is not None, "the entry button %r reads" % caption)

        # The book's entries as rows.
        click(book)
        press(pb_win, "Right")
        rows = wait_until(lambda: find(lst, "Olle") and find(lst, "Per") and find(lst, "Eva"), "the entry rows")
        check(rows is not None, "the rows of Eva Falk, Olle Nord and Per Ros read")
        team = find(tree, "Team")
        check(team is not None, "the sub-folder's node \"Team\" reads")

        # The clipboard's text stays through the window's Ctrl+C and Ctrl+X.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=CLIP, text=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        click(find(lst, "Eva"))
        press(pb_win, "ctrl+c")
        shot("blended-marks.png")

        # Ctrl+X on two entries, another folder, Ctrl+V.
        click(find(lst, "Olle"))
        click(find(lst, "Per"), "ctrl")
        press(pb_win, "ctrl+x")
        shot("dimmed-cut-entries.png")
        clip = run("xclip", "-selection", "clipboard", "-o")
        check(clip == CLIP, "the clipboard keeps its text through Ctrl+C and Ctrl+X: %r" % clip)
        click(find(tree, "Team"))
        wait_until(lambda: find(lst, "Olle") is None, "the Team folder's (empty) list")
        press(pb_win, "ctrl+v")
        moved = wait_until(lambda: find(lst, "Olle") and find(lst, "Per"), "the entries pasted into Team")
        check(moved is not None, "both entries show in Team after Ctrl+V")

        # The entry dialog with Olle's photo.
        if pictures:
            click(find(lst, "Olle"))
            before = set(run("xdotool", "search", "--onlyvisible", "--name", ".").split())
            press(pb_win, "Return")
            entry = wait_until(lambda: sorted(set(run("xdotool", "search", "--onlyvisible", "--name", ".").split())
                                              - before), "the entry dialog")
            shot("entry-dialog-with-photo.png")
            press(entry[0], "Escape")
            wait_until(lambda: entry[0] not in run("xdotool", "search", "--onlyvisible", "--name", ".").split(),
                       "the entry dialog closed")

        # F2 renames the folder through the name edit.
        click(find(tree, "Team"))
        press(pb_win, "F2")
        run("xdotool", "key", "ctrl+a")
        run("xdotool", "type", "--delay", "20", "Crew")
        run("xdotool", "key", "Return")
        check(wait_until(lambda: find(tree, "Crew"), "the renamed node") is not None, "F2 renames Team to Crew")

        click(find(win, "OK", (Atspi.Role.PUSH_BUTTON,)))  # "&OK" hides the window
        wait_until(lambda: pb_win not in run("xdotool", "search", "--onlyvisible", "--name", ".").split(),
                   "the window hidden")

        # The application server's record is printed when the simulator ends.
        simp.terminate()
        simp.wait(30)
        with open(work + "/sim.log", errors="replace") as f:
            record = [line.strip() for line in f if line.startswith("appsrv ")]
        moves = [line for line in record if line == "appsrv call PhonebookMoveEntry"]
        check(len(moves) == 2, "two PhonebookMoveEntry in the application server's record: %r" % moves)
        check("appsrv call PhonebookChangeFolder" in record, "the rename is a PhonebookChangeFolder in the record")
    finally:
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
