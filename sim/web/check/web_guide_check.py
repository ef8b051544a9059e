"""The web panels and the information guide as a screen reader and the keyboard meet them, in the
vazad-web-guide-look program (--stay: the portal opened at a mail, the guide searched at a call, a
404 page in panel "Bad", the form in panel "Intranet" focused): over the accessibility bus the
guide grid's cells, the headlines, the portal combo's name and the failed page's bar with the
status name as its description; a file: address through automation-call loads nothing; text
typed through the X server (XTEST) stays in the page's form across a move of its panel to
another column and a maximise of the panel and of the window, with nothing asked of the intranet
again; a click into the form activates its panel; Return submits the form under the main
window's key preview; the evaluation survey logs in on its port and shows its pop-up on the
session. As root, a second run without the sandbox's opt-out shows the panel's notice and goes
on. Arguments: vazad-web-guide-look and automation-call."""
import os
import subprocess
import sys

from vazad_checks import (Atspi, PROCS, application, check, find, has, labelled, named, run, start_window_manager, stop,
                          wait_until, windows, work_folder)
import vazad_checks


def main():
    look, automation_call = sys.argv[1], sys.argv[2]
    work, env = work_folder("web-guide-", {})
    if "ASAN_OPTIONS" in env:
        # On the X server the web engine draws through the display's GL driver, which it loads and
        # unloads itself: what that driver keeps at exit is reported from a module no longer there,
        # so no suppression can name it. Leaks of the web panels are checked offscreen (WebPanelTest).
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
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
        line = lambda prefix: next((l for l in read().splitlines() if l.startswith(prefix)), None)
        click = wait_until(lambda: line("click ") or proc.poll() is not None, "the look to move the form's panel")
        moved = line("moved ") or ""
        print(moved)
        check(": yes;" in moved and moved.count('"Anna"') == 3,
              "the typed text stays across the panel's move, its maximise and the window's maximise")
        counts = moved.rsplit("form requests ", 1)[-1].split(" -> ")
        check(len(counts) == 2 and counts[0] == counts[1], "nothing asked of the intranet again (%r)" % counts)
        if not check(isinstance(click, str), "the look tells where the form's field is"):
            print(read()[-3000:])
            return 1
        x, y = click.split()[1:3]
        run("xdotool", "mousemove", "--sync", x, y)
        run("xdotool", "click", "1")
        activated = wait_until(lambda: line("tab activated") or proc.poll() is not None, "the click to activate the tab")
        check(activated == "tab activated: URL_Intranet", "a click into the page activates its panel (%r)" % activated)
        run("xdotool", "key", "Return")
        wait_until(lambda: proc.poll() is not None, "the look to see the form submitted and the survey")
        lines = read().splitlines()
        print("\n".join(l for l in lines if l.startswith(("focus", "typed", "automation-call", "survey", "panel Bad"))))
        check("submitted name=Anna&note=" in lines,
              "Return submitted the typed text (%r)" % [l for l in lines if l.startswith(("submitted", "the form"))])
        check(any(l.startswith("automation-call ... ShowURL file:///etc/passwd:")
                  and l.endswith("panel URL_Files: no page; new requests: 0") for l in lines),
              "ShowURL of a file: address through automation-call loads nothing")
        check(any(l.startswith("survey POST port ") and
                  l.endswith('body "agent=agent1&systemid=sys7&daystoshow=30&userid=a%20b&password=p%26w"')
                  for l in lines), "the survey's log-in is POSTed to its port, encoded")
        check('survey pop-up cookie "survey=open"' in lines and 'survey pop-up "Questions" shown' in lines,
              "the survey's pop-up opens on its session in a window on the screen")
        if not check(proc.returncode == 0, "vazad-web-guide-look ended well (%r)" % proc.returncode):
            print(read()[-6000:])

        if os.geteuid() == 0:
            root_env = dict(env)
            root_env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
            root_out = work + "/root.out"
            with open(root_out, "w") as out:
                root = subprocess.Popen([look, "--root-notice", automation_call], env=root_env, stdout=out,
                                        stderr=subprocess.STDOUT)
            procs.append(root)
            wait_until(lambda: root.poll() is not None, "the root run to end")
            got = open(root_out, errors="replace").read().splitlines()
            check(root.returncode == 0 and "notice: Web pages cannot be shown to the root user." in got
                  and "page requests: 0" in got and "still running" in got,
                  "as root without the opt-out the panel shows the notice and the program goes on (%r)"
                  % [l for l in got if l.startswith(("notice", "page", "still"))])
        else:
            print("skip the root notice: not root")
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
