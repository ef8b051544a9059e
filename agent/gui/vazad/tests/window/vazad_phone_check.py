"""The DTMF pad and the SMS panel of the vazad program as the keyboard and a screen reader meet
them, against the simulated contact centre: Ctrl+N opens the pad, whose twelve buttons and field
read by name over the accessibility bus; then, under the keyboard layouts "us" and "se" (setxkbmap),
digits, keypad digits, Return and the keys typing "#" and "*" go through the X server (XTEST) into
the field, each held key showing its button pressed; the server's record carries the digits masked.
Then Shift+Ctrl+T opens an SMS panel and Send sends it to two numbers. Arguments: vazad,
ixo-sim-contactcentre, ixo-reg. Exits non-zero with the failed checks."""
import sys

from vazad_checks import (Atspi, PROCS, check, click, find, has, named, press, received, run,
                          start_simulator, start_vazad_ready, stop, text_of, wait_until,
                          work_folder)
import vazad_checks


SCENARIO = """contacts on
waitinglists on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel grant sendDtmf,sendSms
"""

CAPTIONS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"]


def button(app, caption):
    return find(app, caption, (Atspi.Role.PUSH_BUTTON,))


def held_shows_pressed(app, main_win, key, caption):
    """Whether holding key (a keysym; xdotool holds the modifiers its level needs) shows the button
    captioned caption pressed, and letting it go shows it up again."""
    b = button(app, caption)
    if b is None:
        return False
    run("xdotool", "keydown", key)
    try:
        down = wait_until(lambda: has(b, Atspi.StateType.PRESSED), "button %s pressed by %s" % (caption, key))
    finally:
        run("xdotool", "keyup", key)
    up = wait_until(lambda: not has(b, Atspi.StateType.PRESSED), "button %s up after %s" % (caption, key))
    return bool(down) and bool(up)


def main():
    vazad, sim, reg = sys.argv[1:4]
    work, env = work_folder("vazad-phone-", {"cc.scenario": SCENARIO})
    procs = PROCS
    try:
        start_simulator(sim, reg, work, env)
        run("setxkbmap", "us")
        # The first start's notice answered first: it comes up in front of the window at a time
        # of its own and would take the keys sent there.
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
        if main_win is None or app is None:
            return 1
        wait_until(lambda: [l for l in open(work + "/sim.log", errors="replace") if l.startswith("ccs sent")
                            and "sendDtmf~sendSms" in l], "the pad's and the SMS's functions granted")

        # Ctrl+N: the pad, its buttons and its field by name.
        press(main_win, "ctrl+n")
        field = wait_until(lambda: find(app, "Digits sent", (Atspi.Role.TEXT, Atspi.Role.ENTRY)), "the pad's field")
        missing = [c for c in CAPTIONS if button(app, c) is None]
        check(not missing, "the pad's twelve buttons read by name (missing %r)" % missing)
        check(field is not None, "the pad's field reads as \"Digits sent\"")
        if field is None:
            return 1
        click(field)
        wait_until(lambda: has(field, Atspi.StateType.FOCUSED), "the field focused")

        expected = ""
        for layout in ("us", "se"):
            run("setxkbmap", layout)
            check(("layout:     %s" % layout) in run("setxkbmap", "-query"), "the layout is now %s" % layout)
            # Qt reads the new keymap when the server announces it: typed keys after a short wait
            # for the first one to arrive as the layout's.
            run("xdotool", "key", "1")
            expected += "1"
            wait_until(lambda: text_of(field) == expected, "%s: the digit 1 in the field" % layout)
            # The keypad's digits with NumLock on (off again after).
            run("xdotool", "key", "Num_Lock")
            run("xdotool", "key", "KP_5")
            run("xdotool", "key", "Num_Lock")
            run("xdotool", "key", "Return", "numbersign", "asterisk")
            expected += "5#" + "#*"
            got = wait_until(lambda: text_of(field) == expected and text_of(field), "%s: the keys in the field" % layout)
            check(got == expected, "%s: 1, keypad 5, Return, # and * typed %r (field %r)" % (layout, expected, text_of(field)))
            for key, caption in (("numbersign", "#"), ("asterisk", "*"), ("3", "3")):
                check(held_shows_pressed(app, main_win, key, caption),
                      "%s: the key typing %s held shows button %s pressed, released shows it up" % (layout, caption, caption))
            expected = text_of(field)
        run("setxkbmap", "us")

        # The pause sends what was typed; the record shows no digit.
        wait_until(lambda: received(work, "sendDtmf"), "a sendDtmf")
        lines = received(work, "sendDtmf")
        check(lines and all("digits=***" in l for l in lines),
              "the server's record shows the digits masked (%d request(s))" % len(lines))

        # Shift+Ctrl+T: an SMS to two numbers.
        press(main_win, "shift+ctrl+t")
        get = wait_until(lambda: find(app, "Get phone number from ongoing call"), "the SMS panel")
        check(get is not None, "Shift+Ctrl+T opens the SMS panel")
        if get is None:
            return 1
        texts = [n for r, _, n in named(app) if r in (Atspi.Role.TEXT, Atspi.Role.ENTRY)]
        to = next((n for n in texts if n.get_name() in ("To", "Enter phone number")), None)
        if to is None:
            to = next((n for n in texts if n is not field and "Enter phone number" in (n.get_description() or "")), None)
        check(to is not None, "the SMS panel's number field")
        if to is None:
            return 1
        click(to)
        run("xdotool", "type", "--delay", "40", "0701;0702")
        # The message text: the panel's empty, unnamed text (its hint is a placeholder).
        body = next((n for n in texts if n.get_name() == "" and text_of(n) == ""), None)
        check(body is not None, "the SMS panel's message text (%r)" % [(n.get_name(), text_of(n)) for n in texts])
        if body is None:
            return 1
        click(body)
        run("xdotool", "type", "--delay", "40", "Hello")
        send = wait_until(lambda: (lambda b: b if b is not None and has(b, Atspi.StateType.ENABLED) else None)(
            find(app, "Send", (Atspi.Role.PUSH_BUTTON,))), "Send enabled")
        if send is not None:
            click(send)
        wait_until(lambda: len(received(work, "sendSms")) >= 2, "two sendSms")
        check(len(received(work, "sendSms")) == 2, "Send sent one SMS to each number")
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
