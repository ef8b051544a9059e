"""The address-book window as an agent meets it in the vazad program, against the simulated contact
centre and the application server it starts: Ctrl+T typed through the X server opens the window; the
scope buttons, the tree's nodes, the entry rows and the entry buttons read by name over the
accessibility bus; Ctrl+X on two entries, a click on another folder and Ctrl+V move both (two
"PhonebookMoveEntry" in the application server's record); F2 renames a folder; a text on the
clipboard survives Ctrl+C and Ctrl+X in the window (its marks never touch the clipboard); a left
drag (press, moves, release through the X server) moves an entry into a folder; a right drag of a
folder onto the agent's other book pops the drop menu, and "Copy here" makes a "Copy of" node.
With IXO_PICTURES set to a folder it leaves pictures there: the cut entries dimmed, copied entries
blended, the entry dialog with a photo, the drop menu, the context menu (the call-mode frame's
picture comes from PhonebookFramesTest: no window of the program shows call mode yet). Arguments:
vazad, ixo-sim-contactcentre, ixo-reg."""
import os
import subprocess
import sys

from vazad_checks import (Atspi, PROCS, check, click, failures, find, named, press, run, settle,
                          start_simulator, start_vazad_ready, stop, wait_until, windows, work_folder)
import vazad_checks

SCENARIO = """contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
"""
# agent1's personal book gains a folder "Team" and two entries, one with a (GIF) photo; agent1 gains
# a second personal book, "Family", to drag a folder onto.
SEED = """INSERT OR IGNORE INTO phonebooks(phonebook_id, orgarea_name, gui_description, phonebook_scope,
  analyze_phone_number, folder_id, owner, last_changed) VALUES (7, NULL, 'Family', 'user', 0, 21, 'agent1', 1);
INSERT OR IGNORE INTO phonebook_folders(folder_id, phonebook_id, parent_id, gui_description)
  VALUES (21, 7, NULL, 'Family');
INSERT OR IGNORE INTO phonebook_folders(folder_id, phonebook_id, parent_id, gui_description)
  VALUES (20, 2, 3, 'Team');
INSERT OR IGNORE INTO phonebook_entries(entry_id, folder_id, cn, sn, givenName, telephoneNumber, mail, jpegPhoto)
  VALUES (50, 3, 'Olle Nord', 'Nord', 'Olle', '+46 8 555 0150', 'olle@example.com',
   X'47494638396102000200f00000cc333300000021f90400000000002c00000000020002000002028451003b'),
  (51, 3, 'Per Ros', 'Ros', 'Per', '+46 8 555 0151', NULL, NULL);
"""
CLIP = "kept on the clipboard 58"


def middle(node):
    e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + min(e.height // 2, 10)


def drag(source, target, button):
    """A drag through the X server: press on source, moves in steps to target, release there. The
    steps are paced (the drag starts after 5 pixels, and the drop target answers each move before
    the release may drop); what the drag did is waited for by the caller."""
    (sx, sy), (tx, ty) = middle(source), middle(target)
    args = ["xdotool", "mousemove", "--sync", str(sx), str(sy), "mousedown", str(button)]
    steps = 12
    for k in range(1, steps + 1):
        args += ["sleep", "0.05", "mousemove", str(sx + (tx - sx) * k // steps), str(sy + (ty - sy) * k // steps)]
    for dx in (1, 0, 1, 0):  # a few moves over the target so its answer arrives before the release
        args += ["sleep", "0.1", "mousemove", str(tx + dx), str(ty)]
    args += ["sleep", "0.2", "mouseup", str(button)]
    run(*args)


def main():
    vazad, sim, reg = sys.argv[1:4]
    pictures = os.environ.get("IXO_PICTURES")
    work, env = work_folder("vazad-phonebook-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    procs = PROCS
    try:
        simp = start_simulator(sim, reg, work, env)
        # The first start's notice, answered before the keys: it comes up at a time of its own
        # and would take Ctrl+T.
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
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
            for role, name, n in named(app):
                if role in (Atspi.Role.DIALOG, Atspi.Role.FRAME) and name == "Administrate address book":
                    return n
            return None
        win = wait_until(window, "the window on the accessibility bus")
        for scope in ("Personal", "System global"):
            check(find(win, scope, (Atspi.Role.RADIO_BUTTON,)) is not None, "the scope button %r reads" % scope)
        tree = wait_until(lambda: find(win, "Address books", (Atspi.Role.TREE, Atspi.Role.TREE_TABLE)), "the tree")
        book = wait_until(lambda: find(tree, "My contacts"), "the book's node")
        check(book is not None, "the personal book's node reads \"My contacts\"")
        entries = [n for r, name, n in named(win) if name == "Entries" and r != Atspi.Role.LIST]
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

        # A left drag of Eva Falk from the book onto Crew moves her.
        click(find(tree, "My contacts"))
        eva = wait_until(lambda: find(lst, "Eva"), "Eva Falk's row in the book")
        drag(eva, find(tree, "Crew"), 1)
        wait_until(lambda: find(lst, "Eva") is None, "Eva Falk gone from the book's list after the drag")
        click(find(tree, "Crew"))
        check(wait_until(lambda: find(lst, "Eva"), "Eva Falk in Crew") is not None,
              "a left drag moves Eva Falk into Crew")

        # A right drag of Crew onto the other book: the drop menu, "Copy here". Qt keeps pop-up menus
        # off the accessibility tree, so a menu is seen as a new window of the program on the X
        # server and its item chosen with the keys ("Copy here" is the first; Down then Return). X11
        # asks for the context menu at the right press: the window holds it back until the release,
        # else that menu would open here and no right drag could start.
        def popups():
            return set(run("xdotool", "search", "--onlyvisible", "--class", ".").split())
        family = wait_until(lambda: find(tree, "Family"), "the second book's node")
        before = popups()
        drag(find(tree, "Crew"), family, 3)
        menu = wait_until(lambda: sorted(popups() - before), "the drop menu")
        shot("drop-menu.png")
        run("xdotool", "key", "Down", "Return")
        wait_until(lambda: not set(menu) & popups(), "the drop menu closed")
        click(family)
        press(pb_win, "Right")
        check(wait_until(lambda: find(tree, "Copy of Crew"), "the copy's node") is not None,
              "\"Copy here\" from the drop menu of a right drag onto the other book makes \"Copy of Crew\"")
        check(find(tree, "Crew") is not None, "the dragged folder stays where it was")

        # A right click without a drag still opens the context menu (at the release).
        before = popups()
        click(find(tree, "Crew"), button=3)
        menu = wait_until(lambda: sorted(popups() - before), "the context menu")
        shot("context-menu.png")
        run("xdotool", "key", "Escape")
        wait_until(lambda: not set(menu) & popups(), "the context menu closed")

        click(find(win, "OK", (Atspi.Role.PUSH_BUTTON,)))  # "&OK" hides the window
        wait_until(lambda: pb_win not in run("xdotool", "search", "--onlyvisible", "--name", ".").split(),
                   "the window hidden")

        # The application server's record is printed when the simulator ends.
        simp.terminate()
        simp.wait(30)
        with open(work + "/sim.log", errors="replace") as f:
            record = [line.strip() for line in f if line.startswith("appsrv ")]
        moves = [line for line in record if line == "appsrv call PhonebookMoveEntry"]
        check(len(moves) == 3, "three PhonebookMoveEntry (the paste's two, the drag's one) in the application "
              "server's record: %r" % moves)
        check("appsrv call PhonebookCopyFolder" in record, "the right drag's copy is a PhonebookCopyFolder")
        check("appsrv call PhonebookChangeFolder" in record, "the rename is a PhonebookChangeFolder in the record")
    finally:
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
