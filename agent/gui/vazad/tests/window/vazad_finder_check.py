"""The universal finder as an agent meets it in the vazad program, against the simulated contact
centre, its application server and the directory (three agents named Berg, one merged with her
directory person, whose number is secret, and with a presence comment; the reader column among the
saved columns): Ctrl+Alt+F opens the finder;
"anna berg" typed through the X server (XTEST) and Enter searches surname "anna" and given name
"berg" (the columns' order) and finds nobody; "berg" finds three, and the status bar, the result
grid's cells and its reader column read over the accessibility bus; a click marks Anna Berg and the
message memo reads its placeholder; the operator grid reads the operator message a colleague left
for her, and a message typed in the memo through the X server goes to her with "Send" (the
simulator's record holds it; the memo offers its placeholder again); Ctrl and the key typing "+" in
a search field adds a field under the layouts "us" and "se" (setxkbmap). With a picture folder (the
fourth argument, else IXO_PICTURES) it leaves pictures there: the merged result (presence images,
the secret number struck out, e-mail links, the notes of the presence comments, the matches in the
status bar), the marked person with the placeholder, the marked person with her operator message
and the message typed (vazad-finder-1-search.png), and the added fields. Arguments: vazad,
ixo-sim-contactcentre, ixo-reg[, picture folder]."""
import os
import sys

from vazad_checks import (PROCS, Atspi, check, click, click_until, has, picture_taker, received, run,
                          start_simulator, start_vazad_ready, stop, text_of, wait_until, work_folder)
import vazad_checks
import vazad_finder_steps as steps

# The directory's agents as the finder shows them: agent3 becomes Anna Berg, ready, with a presence
# with a comment (her directory person's telephone number is secret); agent2 (Bertil Berg) is away for lunch; agent1,
# the logged-in agent, becomes Alice Bergman. "berg" finds the three, each with an e-mail link.
# Anna takes messages at her agent name; agent2 has left an operator message about her. The site's
# attendance system is OCS: the directory (AD) person u4001, renamed Anna Berg, is mapped to agent3,
# so the directory's hit joins her agent row (one row, three matches).
SCENARIO = """contacts on
set passwordEnabled off
set casType ocs
attribute ad u4001 givenName Anna
attribute ad u4001 sn Berg
set emailAddress agent1@demo.example
on setWorkLevel grant sendSms
attribute agent agent3 givenName Anna
attribute agent agent3 sn Berg
attribute agent agent3 agentStatus ready
attribute agent agent3 telephoneNumber +46 8 555 0103
attribute agent agent3 mobile +46 70 555 0103
attribute ad u4001 secretFields telephoneNumber
presence agent agent3 1 Back at three
presence agent agent2 3 Lunch
attribute agent agent1 sn Bergman
attribute agent agent3 messageAddress agent3
opmsg agent3 agent2 Prefers the mobile until Friday
"""
OPMSG = "Prefers the mobile until Friday"
MESSAGE = "Customer 4711 asks for you"
# The finder's saved columns as a screen-reader user keeps them: the reader column first; the
# search fields and the operator pane left open.
SEED = """INSERT OR REPLACE INTO session_cache_rows(agent_name, category, position, name, value) VALUES
  ('agent1', 'unifinder', 0, 'SizX', '900'), ('agent1', 'unifinder', 1, 'Cols', 'SR;2;1;3;33;6;11'),
  ('agent1', 'unifinder', 2, 'pullTab', '1'), ('agent1', 'unifinder', 3, 'pullTabOp', '1'),
  ('agent1', 'unifinder', 4, 'opAreaWidth', '300');
INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'ucSearch', 'execute', 'Execute', 'Search the directories');
INSERT INTO agent_cas_user_ids(orgarea_name, agent_name, cas_type, cas_user_id) VALUES ('Root', 'agent3', 'ocs', 'u4001');
"""


def main():
    vazad, sim, reg = sys.argv[1:4]
    shot = picture_taker(sys.argv[4] if len(sys.argv) > 4 else os.environ.get("IXO_PICTURES"))
    work, env = work_folder("vazad-finder-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    procs = PROCS
    try:
        start_simulator(sim, reg, work, env)
        run("setxkbmap", "us")
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
        if app is None:
            return 1

        box = steps.open_finder(app, main_win)
        check(box is not None, "Ctrl+Alt+F opens the finder; its search box reads \"%s\"" % steps.SEARCH_BOX)
        grid = wait_until(lambda: steps.control(app, steps.RESULT_GRID, steps.TABLE_ROLES), "the result grid")
        check(grid is not None, "the result grid reads \"%s\"" % steps.RESULT_GRID)
        memo = wait_until(lambda: steps.control(app, steps.MESSAGE_MEMO, steps.TEXT_ROLES), "the message memo")
        check(steps.control(app, steps.OPERATOR_GRID, steps.TABLE_ROLES) is not None,
              "the operator-message grid reads \"%s\"" % steps.OPERATOR_GRID)
        for caption in ("Find", "Clear", "Add search field", "Remove search field", "Send"):
            check(steps.control(app, caption) is not None, "the button %r reads" % caption)

        # "anna berg" and Enter through the X server: with the surname column first the two words
        # are surname and given name, so nobody is Anna by surname.
        steps.type_search(main_win, box, "anna berg")
        wait_until(lambda: received(work, 'text="anna"'), "the search for \"anna berg\"")
        sent = received(work, "searchUserInfo")[-1]
        check('field="sn"~text="anna")' in sent and 'field="givenName"~text="berg")' in sent,
              "\"anna berg\" searches surname \"anna\" and given name \"berg\" (the columns' order)")
        matches = steps.wait_matches(app)
        check(matches == "No matches", "the status bar reads \"No matches\": %r" % matches)

        # "berg": the three agents, merged with their presences.
        steps.type_search(main_win, box, "berg")
        wait_until(lambda: steps.status_text(app).startswith("3 "), "three matches for \"berg\"")
        matches = steps.wait_matches(app)
        check(matches == "3 matches", "the status bar reads \"3 matches\": %r" % matches)
        rows = wait_until(lambda: (lambda r: r if len(r) > 3 else None)(steps.grid_rows(grid)), "the grid's rows")
        for row in rows:
            print("     row: %s" % " | ".join(row), flush=True)
        readers = steps.reader_texts(rows)
        for t in readers:
            print("     reader: %s" % t, flush=True)
        check(len(readers) == 3, "three rows read by the reader column: %r" % readers)
        anna = [t for t in readers if " | Berg | Anna | " in t]
        check(anna and anna[0].startswith("1 | Berg | Anna | ") and "Comment: Back at three" in anna[0],
              "Anna Berg's reader text \"1 | Berg | Anna | ..., Comment: Back at three\": %r" % anna)
        # Her one row is the agent merged with her directory person: the directory's number.
        check(anna and "+46 8 555 4001 |" in anna[0] and "| agent3@example.com" in anna[0],
              "Anna Berg's row is agent3 merged with the directory's u4001 (its telephone number): %r" % anna)
        shot("vazad-finder-merged-result.png")

        # A click on Anna Berg's row marks her; the memo then offers its placeholder.
        got = click_until(lambda: wait_until(lambda: steps.cell(grid, "Anna"), "Anna Berg's cell"),
                          lambda: text_of(memo) == steps.PLACEHOLDER and text_of(memo),
                          "the memo's placeholder once a person is marked")
        check(got == steps.PLACEHOLDER, "the memo reads %r" % got)
        shot("vazad-finder-marked.png")

        # The operator grid reads the message left about her; a message typed in the memo through
        # the X server goes to her with "Send".
        opgrid = steps.control(app, steps.OPERATOR_GRID, steps.TABLE_ROLES)
        wait_until(lambda: [ln for ln in received(work, "getOperatorMessages") if '"agent3"' in ln],
                   "Anna's operator messages asked")
        op = wait_until(lambda: steps.cell(opgrid, OPMSG), "the operator message in the operator grid")
        check(op is not None, "the operator grid reads Anna's operator message %r" % OPMSG)
        as_im = wait_until(lambda: (lambda b: b if b is not None and has(b, Atspi.StateType.ENABLED) else None)(
            steps.control(app, "Message", (Atspi.Role.CHECK_BOX,))), "the box \"Message\" enabled")
        if not has(as_im, Atspi.StateType.CHECKED):
            click(as_im)
        wait_until(lambda: has(as_im, Atspi.StateType.CHECKED), "the box \"Message\" ticked")
        steps.focus(memo)
        wait_until(lambda: text_of(memo) != steps.PLACEHOLDER, "the placeholder gone from the focused memo")
        run("xdotool", "type", "--delay", "30", MESSAGE)
        wait_until(lambda: text_of(memo) == MESSAGE, "the message typed in the memo")
        send = steps.control(app, "Send", (Atspi.Role.PUSH_BUTTON,))
        wait_until(lambda: has(send, Atspi.StateType.ENABLED), "\"Send\" enabled")
        shot("vazad-finder-1-search.png")
        click(send)
        sent = wait_until(lambda: received(work, 'text="%s"' % MESSAGE), "the message in the simulator's record")
        print("     sent: %s" % sent[-1].strip()[:240], flush=True)
        check('"agent3"' in sent[-1], "\"Send\" sends the message to Anna: %r" % sent[-1].strip()[:200])
        got = wait_until(lambda: text_of(memo) == steps.PLACEHOLDER and text_of(memo), "the memo emptied after Send")
        check(got == steps.PLACEHOLDER, "after Send the memo offers its placeholder again: %r" % got)

        # Ctrl and the key typing "+" in a search field adds a field, under both layouts (on "us"
        # it is Shift and "=", on "se" the key right of "0").
        department = wait_until(lambda: steps.control(app, "Department", steps.TEXT_ROLES), "the field Department")
        for layout in ("us", "se"):
            run("setxkbmap", layout)
            check(("layout:     %s" % layout) in run("setxkbmap", "-query"), "the layout is now %s" % layout)
            steps.focus(department)
            before = len(steps.field_edits(app))
            run("xdotool", "key", "ctrl+plus")
            grown = wait_until(lambda: len(steps.field_edits(app)) > before and len(steps.field_edits(app)),
                               "%s: a search field added by Ctrl and the key typing +" % layout)
            check(grown == before + 1, "%s: Ctrl and the key typing + adds one search field (%d -> %d)"
                  % (layout, before, grown))
        run("setxkbmap", "us")
        shot("vazad-finder-fields.png")
        return 0
    finally:
        stop(procs, work)


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
