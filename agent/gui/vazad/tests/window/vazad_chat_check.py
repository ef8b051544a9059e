"""The vazad program's chat as an agent and a screen reader meet it, against the simulated contact
centre's chat and spelling services: the Chat level brings the chat window; chat 501 is offered
and F10 accepts it (its subject from the entrance "Web"); the customer's entry shows in the log, read as text; keys
through the X server: Ctrl+Alt+C goes to the input, "#hi" and Enter insert the greeting, the
input's menu starts the spelling dialog, which stops on "parcell", Change and Close; Enter sends and
the server's echo shows once; the input's menu switches automatic spelling on, Enter then
checks first and the dialog's "&OK - Send" sends the changed text; parked, chat 502 comes into a
panel of its own; Ctrl+Shift+C lists the parked chat to switch to; the window rolls up to its tab
row and down again; F11 drops chat 502 and its Terminate ends it, the panel going; SIGTERM ends
the program, the chat window's place stored. Pictures go to the folder of the fourth argument when given.
Arguments: vazad, ixo-sim-contactcentre, ixo-reg[, picture folder]. Exits non-zero with the
failed checks."""
import os
import subprocess
import sys
import time

from vazad_checks import (Atspi, GLib, MenuWatch, PROCS, application, check, failures, nodes, pause_and_ready, picture_taker, press,
                          received, run, start_simulator, start_vazad, start_vazad_ready, start_window_manager, stop,
                          wait_until, windows, work_folder)
import vazad_checks


SCENARIO = """contacts on
spelling on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(chatIncPush=true)~(workLevel=queue~customWorkLevel="cwlChat")]]}
on activateAgent offer chat 501 customerName="Anna Lind" Entrance=Web Cid=C-501 topic="Lost parcel"
on acceptContact chat write 501 Hello, where is my parcel?
on parkContact offer chat 502 customerName="Bo Ek" Entrance=Web Cid=C-502 topic="New order"
"""
# Chats may be parked; the last session's level is Chat.
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'parkChat', 'execute', 'Execute', 'Park chats');
UPDATE session_cache_rows SET name = 'Chat' WHERE agent_name = 'agent1' AND category = 'latestWorkLevel';
"""


def frame(window):
    """The window's frame on the screen (left, top, right, bottom; right and bottom just outside):
    its client area and the extents the window manager puts round it."""
    g = dict(v.split("=", 1) for v in run("xdotool", "getwindowgeometry", "--shell", window).split() if "=" in v)
    x, y, w, h = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    ext = run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
    left, right, top, bottom = (int(v) for v in ext.split("=", 1)[1].split(",")) if "=" in ext else (0, 0, 0, 0)
    return x - left, y - top, x + w + right, y + h + bottom


def place(window, now, left, top):
    """Moves the window until its frame's top left corner is at (left, top): a move asks for a
    place the window manager may read with or without the frame, so the asked place is corrected
    by what the frame then shows."""
    ask = [left, top]
    for _ in range(4):
        if now[0] == left and now[1] == top:
            return True
        run("xdotool", "windowmove", window, str(ask[0]), str(ask[1]))
        before = now
        now = wait_until(lambda: (lambda f: f if f != before else None)(frame(window)), "the window moved") or before
        ask = [ask[0] + left - now[0], ask[1] + top - now[1]]
    return now[0] == left and now[1] == top


def main():
    vazad, sim, reg = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    work, env = work_folder("vazad-chat-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    procs = PROCS
    try:
        simp = start_simulator(sim, reg, work, env)

        shot = picture_taker(shots, pause=0)
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
        if app is None:
            return 1

        def named(role, name, enabled=False):
            for n in nodes(app, into_tables=False):
                try:
                    if (role is None or n.get_role() == role) and n.get_name() == name and (
                            not enabled or n.get_state_set().contains(Atspi.StateType.ENABLED)):
                        return n
                except GLib.Error:
                    pass
            return None

        def text_of(name):
            n = named(None, name)
            try:
                return Atspi.Text.get_text(n, 0, -1) if n is not None else None
            except GLib.Error:
                return None

        def click(node):
            e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
            run("xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1")

        chat = wait_until(lambda: windows("^Ixo Vazad - Chat$"), "the chat window")
        check(bool(chat), "the Chat level brings the chat window")

        # Text inserted into the log is announced: one event per entry at least.
        inserted = []
        listener = Atspi.EventListener.new(lambda e: inserted.append(e.source.get_name()))
        listener.register("object:text-changed:insert")

        pause_and_ready(main_win, work)
        time.sleep(1)
        shot("vazad-chat-check-1-offered.png")
        press(main_win, "F10")
        check(wait_until(lambda: received(work, "acceptContact=[(contactId=501"), "the accept") is not None,
              "F10 accepts chat 501")
        # The panel's tabs are painted by the page control; the subject line is a label.
        subject = wait_until(lambda: named(Atspi.Role.LABEL, "Lost parcel"), "the chat's subject")
        check(subject is not None, "the subject reads \"Lost parcel\" (the entrance's key topic)")
        log = wait_until(lambda: (lambda t: t if t and "where is my parcel" in t else None)(text_of("Chat log")),
                         "the customer's entry in the log")
        check(log is not None, "the log reads the customer's entry as text: %r" % log)
        check(inserted.count("Chat log") >= 1, "the log announced the inserted entry: %r" % inserted)
        send = named(Atspi.Role.PUSH_BUTTON, "Send")
        check(send is not None and send.get_state_set().contains(Atspi.StateType.ENABLED), "Send is enabled")
        term = named(Atspi.Role.PUSH_BUTTON, "Terminate")
        check(term is not None and not term.get_state_set().contains(Atspi.StateType.ENABLED),
              "Terminate is disabled while the chat is active")
        check(named(Atspi.Role.PUSH_BUTTON, "Start co-browsing") is not None,
              "the co-browse button is named by its hint")

        # The panel's button strip lies inside the chat window (the window's height is the
        # panels' full height: nothing of a panel is cut off at its bottom).
        def extents(node):
            e = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
            return e.x, e.y, e.x + e.width, e.y + e.height
        chat_frame = named(None, "Ixo Vazad - Chat")
        for name in ("Chat log", "Chat entry", "Send", "Terminate", "Drop"):
            n = named(None, name)
            print("info %s: %r" % (name, extents(n) if n is not None else None), flush=True)
        if chat_frame is not None and send is not None:
            window, strip = extents(chat_frame), extents(send)
            check(strip[3] <= window[3] and strip[1] >= window[1],
                  "the Send button %r shows inside the chat window %r" % (strip, window))
        shot("vazad-chat-check-2-accepted.png")

        # Ctrl+Alt+C: the chat window's input; "#hi" and Enter insert the greeting.
        press(main_win, "ctrl+alt+c")
        time.sleep(0.5)
        run("xdotool", "type", "--delay", "120", "#hi")
        time.sleep(1)
        shot("vazad-chat-check-3-quick-text.png")
        run("xdotool", "key", "Return")
        entry = wait_until(lambda: (lambda t: t if t and t.startswith("Hello") else None)(text_of("Chat entry")),
                           "the greeting in the input")
        check(entry is not None and "#hi" not in entry, "Enter in the list inserts the greeting: %r" % entry)
        check(not received(work, "sendChatEntry"), "Enter with the list open sends nothing")

        # The input's menu: Copy, Paste, Spelling...; the dialog stops on "parcell".
        run("xdotool", "type", "--delay", "60", " Your parcell is on its way.")
        run("xdotool", "key", "Menu")
        time.sleep(0.5)
        run("xdotool", "key", "Down", "Down", "Down", "Return")
        check(wait_until(lambda: received(work, "spellCheck"), "the spelling request") is not None,
              "the spelling dialog asks the server")
        wait_until(lambda: windows("^Spelling$"), "the spelling dialog")
        time.sleep(1)
        shot("vazad-chat-check-4-spelling.png")
        change = wait_until(lambda: named(Atspi.Role.PUSH_BUTTON, "Change", enabled=True), "Change")
        if change is not None:
            click(change)
        close = wait_until(lambda: named(Atspi.Role.PUSH_BUTTON, "Close", enabled=True), "Close")
        fixed = wait_until(lambda: (lambda t: t if t and "parcel is" in t else None)(text_of("Chat entry")),
                           "the changed word")
        check(fixed is not None, "Change replaced \"parcell\": %r" % fixed)
        if close is not None:
            click(close)
        time.sleep(0.5)
        press(chat[0], "Return")
        sent = wait_until(lambda: received(work, "sendChatEntry"), "the entry sent")
        check(sent is not None and "parcel is on its way" in sent[0], "Enter sends the text: %r" % (sent or [""])[0][-100:])
        echo = wait_until(lambda: (lambda t: t if t and "on its way" in t else None)(text_of("Chat log")), "the echo")
        check(echo is not None and echo.count("on its way") == 1, "the echo shows once: %r" % echo)
        shot("vazad-chat-check-5-echo.png")

        # Pop-up menus are kept out of the application's windows on the accessibility bus: a
        # screen reader meets one as the focus moving onto its items; the menu is the item's parent.
        menus = MenuWatch()
        focused = menus.focused

        def open_menu(window, *keys):
            """The items of the menu the keys open (Down focuses its first item): [(name, node)]."""
            del focused[:]
            press(window, *keys)
            run("xdotool", "key", "Down")
            first = wait_until(lambda: focused[-1] if focused else None, "a menu item focused")
            menu = first.get_parent()
            return [(n.get_name().split("\t")[0], n) for n in
                    (menu.get_child_at_index(k) for k in range(menu.get_child_count()))
                    if n is not None and n.get_role() == Atspi.Role.MENU_ITEM]

        # Automatic spelling from the input's menu: Enter checks first; the dialog stops on
        # "waitng" and its "&OK - Send" sends the changed text.
        items = dict(open_menu(chat[0], "Menu"))
        check("Automatic" in items, "the input's menu reads \"Automatic\": %r" % sorted(items))
        if "Automatic" in items:
            click(items["Automatic"])
        time.sleep(0.5)
        run("xdotool", "type", "--delay", "60", "Thanks for waitng.")
        before = len(received(work, "sendChatEntry"))
        press(chat[0], "Return")
        wait_until(lambda: windows("^Spelling$"), "the spelling dialog of the automatic check")
        ok_send = wait_until(lambda: named(Atspi.Role.PUSH_BUTTON, "OK - Send"), "\"&OK - Send\"")
        check(ok_send is not None and len(received(work, "sendChatEntry")) == before,
              "Enter checks first: the dialog offers \"&OK - Send\", nothing is sent yet")
        change = wait_until(lambda: named(Atspi.Role.PUSH_BUTTON, "Change", enabled=True), "Change")
        if change is not None:
            click(change)
        wait_until(lambda: (lambda t: t if t and "waitng" not in t else None)(text_of("Chat entry")),
                   "the changed word")
        ok_send = wait_until(lambda: named(Atspi.Role.PUSH_BUTTON, "OK - Send", enabled=True), "OK - Send enabled")
        if ok_send is not None:
            click(ok_send)
        sent = wait_until(lambda: (lambda r: r[before:] or None)(received(work, "sendChatEntry")),
                          "the checked entry sent")
        check(sent is not None and "Thanks for" in sent[0] and "waitng" not in sent[0],
              "\"&OK - Send\" sends the changed text: %r" % (sent or [""])[0][-80:])
        shot("vazad-chat-check-5b-automatic-spelling.png")

        # Parked, chat 502 is offered; F10 takes it into a tab of its own.
        press(main_win, "shift+ctrl+p")
        wait_until(lambda: received(work, "parkContact=[(contactId=501"), "the park")
        time.sleep(1)
        press(main_win, "F10")
        second = wait_until(lambda: named(Atspi.Role.LABEL, "New order"), "the second chat's panel")
        check(second is not None, "chat 502 has a panel of its own (subject \"New order\")")
        shot("vazad-chat-check-6-second.png")

        # Ctrl+Shift+C in the chat window: the chats to switch to, the parked one by its title.
        chats = [name for name, _ in open_menu(chat[0], "ctrl+shift+c")]
        check(chats == ["Switch to:", "C-501_1"], "Ctrl+Shift+C lists the parked chat to switch to: %r" % chats)
        shot("vazad-chat-check-6b-chat-list.png")
        run("xdotool", "key", "Escape")

        # Roll up: the window is its tab row; roll down: its height again.
        def height():
            return int(run("xdotool", "getwindowgeometry", "--shell", chat[0]).split("HEIGHT=")[1].split()[0])
        full = height()
        roll = named(Atspi.Role.PUSH_BUTTON, "Roll up")
        check(roll is not None, "the roll-up button reads \"Roll up\"")
        if roll is not None:
            click(roll)
            rolled = wait_until(lambda: height() < full // 3 or None, "the window rolled up")
            check(rolled is not None, "rolled up: %d -> %d pixels" % (full, height()))
            shot("vazad-chat-check-6c-rolled-up.png")
            down = wait_until(lambda: named(Atspi.Role.PUSH_BUTTON, "Roll down"), "the roll-down button")
            if down is not None:
                click(down)
            back = wait_until(lambda: height() == full or None, "the window rolled down")
            check(back is not None, "rolled down to %d pixels again: %d" % (full, height()))
        menus.stop()

        # F11 drops it; Terminate ends its wrap-up and the tab goes.
        press(main_win, "F11")
        wait_until(lambda: received(work, "dropContact=[(contactId=502"), "the drop")
        term = wait_until(lambda: named(Atspi.Role.PUSH_BUTTON, "Terminate", enabled=True), "Terminate enabled")
        if term is not None:
            # The button's own action: the chat window may lie under the main window.
            Atspi.Action.do_action(term, 0)
        check(wait_until(lambda: received(work, "terminateWrapup=[(contactId=502"), "the terminate") is not None,
              "Terminate sends terminateWrapup")
        gone = wait_until(lambda: named(Atspi.Role.LABEL, "New order") is None, "the panel gone")
        check(gone is not None, "the terminated chat's panel goes")
        shot("vazad-chat-check-7-terminated.png")
        listener.deregister("object:text-changed:insert")

        # The agent puts the chat window against the main window's left side (the main window
        # first moved right to make room): frame to frame, as the window manager lets one place it.
        m = frame(main_win)
        screen_width = int(run("xdotool", "getdisplaygeometry").split()[0])
        place(main_win, m, screen_width - (m[2] - m[0]) - 20, 40)
        m = frame(main_win)
        c = frame(chat[0])
        place(chat[0], c, m[0] - (c[2] - c[0]), m[1])
        c = frame(chat[0])
        print("info frames: main %r, chat %r" % (m, c), flush=True)
        check(c[2] == m[0] and c[1] == m[1], "the chat window's frame meets the main window's left side")

        # The program's end (SIGTERM: the desktop session ends) with the chat window open: the
        # main window lets the chat window go, which stores its place against the main window.
        vz.terminate()
        ended = wait_until(lambda: vz.poll() is not None or None, "the program's end")
        check(ended is not None and vz.poll() == 0, "SIGTERM ends the program with exit code 0: %r" % vz.poll())
        stored = subprocess.run([reg, "query", "HKCU\\Software\\Ixo\\Vazad\\GUI\\TChatMainFrm"], env=env,
                                capture_output=True, text=True, timeout=30).stdout
        check('"Glue"="Left"' in stored and '"Width"=dword:00000258' in stored,
              "the chat window's place (glued as left) and size are stored: %r" % stored.replace("\n", " | "))

        # The next start (the Chat level again) finds the chat window glued as left.
        vz, main_win = start_vazad(vazad, env, procs)
        if main_win is None:
            return 1
        chat = wait_until(lambda: windows("^Ixo Vazad - Chat$"), "the chat window again")
        check(bool(chat), "the next start brings the chat window again")
        if chat:
            print("info frames as the next start shows the chat window: main %r, chat %r"
                  % (frame(main_win), frame(chat[0])), flush=True)
            met = wait_until(lambda: (lambda m, c: (m, c) if c[2] == m[0] and c[1] == m[1] else None)(
                frame(main_win), frame(chat[0])), "the chat window glued as left")
            print("info frames at the next start: main %r, chat %r" % (frame(main_win), frame(chat[0])), flush=True)
            check(met is not None, "the next start finds the chat window glued to the main window's left side")
            check(frame(main_win)[:2] == m[:2], "the main window comes back where it was: %r, was %r"
                  % (frame(main_win)[:2], m[:2]))
            shot("vazad-chat-check-8-next-start.png")
        vz.terminate()
        check(wait_until(lambda: vz.poll() is not None or None, "the second end") is not None and vz.poll() == 0,
              "the second run ends by SIGTERM too: %r" % vz.poll())
    finally:
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
