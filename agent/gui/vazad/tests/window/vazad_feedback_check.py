"""The vazad program's feedback menu, current contacts of every kind and schedule panel as an agent
and a screen reader meet them, against the simulated contact centre: a campaign call is offered,
the keypad's + answers it and the server offers its outcomes; F11 opens the feedback menu, whose
items a screen reader reads by name with the disabled ones marked; a click on "Busy" sends the
outcome at once. The server then offers a contact of every kind, each a row of the grid whose
type cell reads as text; Ctrl+L opens the schedule panel, whose fields read by their labels.
Pictures go to the folder of the fourth argument when given (the open menu, the grid, the
schedule panel). Arguments: vazad, ixo-sim-contactcentre, ixo-reg[, picture folder]. Exits
non-zero with the failed checks."""
import os
import sys

from vazad_checks import (Atspi, GLib, MenuWatch, PROCS, application, check, click, failures, find, has, labelled,
                          named, nodes, pause_and_ready, picture_taker, press, received, run, settle, start_simulator,
                          start_vazad, start_vazad_ready, start_window_manager, stop, wait_until, windows, work_folder)
import vazad_checks

# Every kind of current contact, offered together once the campaign call has its outcome: the
# contact id and the offer's words.
KINDS = [
    (21, "call 21 currentContactsType=inbound contactSourceType=inbound Ani=+4681110021 Errand=Billing"),
    (22, "call 22 currentContactsType=outbound contactSourceType=outbound Ani=+4681110022 Errand=Orders"),
    (23, "call 23 currentContactsType=campaign contactSourceType=campaign campaignName=Spring Ani=+4681110023"),
    (24, "call 24 currentContactsType=callback contactSourceType=callback Ani=+4681110024 Errand=Billing"),
    (25, "call 25 currentContactsType=ivr distribution=pull contactSourceType=ivr Ani=+4681110025 Errand=Support"),
    (26, "call 26 currentContactsType=agentToAgentIn contactSourceType=agentToAgent Ani=1002 Errand=Help"),
    (27, "call 27 currentContactsType=agentToAgentOut contactSourceType=agentToAgent Ani=1003 Errand=Help"),
    (28, "call 28 currentContactsType=dialer contactSourceType=campaign campaignName=Autumn Ani=+4681110028"),
    (29, "mail 29 contactSourceType=emailserver emailHdrFrom=anna@example.com subject=Invoice"),
    (30, "mail 30 distribution=pull contactSourceType=emailserver emailHdrFrom=bo@example.com subject=Order"),
    (31, "mail 31 contactSourceType=emailserver subContactType=workItem workItemSource=web emailHdrFrom=form@example.com"),
    (32, "mail 32 contactSourceType=emailserver subContactType=workItem workItemSource=twitter emailHdrFrom=@parcelfan"),
    (33, "mail 33 contactSourceType=emailserver subContactType=workItem workItemSource=facebook emailHdrFrom=\"Dan Ek\""),
    (34, "chat 34 contactSourceType=chat customerName=\"Cecilia Berg\" Entrance=Web Cid=C-34 topic=Delivery"),
]

SCENARIO = """contacts on
set passwordEnabled off
set emailAddress agent1@demo.example
on setWorkLevel send {[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)~funList=[<pauseAgent~createCall~setWorkLevel>]~agentStatusData=[(agentStatus=ready~startStatusTimer=true)]~workLevelData=[(callIncPush=true)~(workLevel=queue~customWorkLevel="cwlQueue")]]}
on activateAgent offer call 9 currentContactsType=campaign contactSourceType=campaign campaignName=Spring Ani=+4685550199 Errand=Sales
on acceptIncCall feedback reestablishLater,busy,close,noAnswer 30
""" + "".join("on feedback offer %s\n" % words for _, words in KINDS)
# Calls may be scheduled (the schedule panel); the campaign's own outcomes.
SEED = """INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description,
  object_class_gui_description) VALUES ('agent1', 'callOutPush', 'execute', 'Execute', 'Calls out');
INSERT INTO campaign_feedback_reasons(campaign_name, feedback, reason, gui_description) VALUES
  ('Spring', 'declined', 'dear', 'Too dear'), ('Spring', 'close', 'sold', 'Sold');
INSERT INTO current_keys(agent_name, contact_source_type, pos, udata_key, gui_description) VALUES
  ('agent1', 'outbound', 1, 'Ani', 'Number'), ('agent1', 'outbound', 2, 'Errand', 'Errand'),
  ('agent1', 'campaign', 1, 'Ani', 'Number'), ('agent1', 'campaign', 2, 'campaignName', 'Campaign'),
  ('agent1', 'callback', 1, 'Ani', 'Number'), ('agent1', 'callback', 2, 'Errand', 'Errand'),
  ('agent1', 'ivr', 1, 'Ani', 'Caller'), ('agent1', 'ivr', 2, 'Errand', 'Errand'),
  ('agent1', 'agentToAgent', 1, 'Ani', 'Agent'), ('agent1', 'agentToAgent', 2, 'Errand', 'Errand'),
  ('agent1', 'emailserver', 2, 'subject', 'Subject'),
  ('agent1', 'chat', 1, 'customerName', 'Customer'), ('agent1', 'chat', 2, 'topic', 'Topic');
"""

# The menu as the window builds it for this campaign call: names, and whether each item is enabled.
MENU = [("No answer", True), ("Answering machine", False), ("Busy", True), ("Fax or modem tone...", False),
        ("Number changed...", False), ("Reestablish later...", True), ("Call refusal...", False),
        ("Telephony error", False), ("Close - Sold", True), ("Declined - Too dear", False)]


def main():
    vazad, sim, reg = sys.argv[1:4]
    shots = sys.argv[4] if len(sys.argv) > 4 else None
    work, env = work_folder("vazad-feedback-", {"cc.scenario": SCENARIO, "seed.sql": SEED})
    procs = PROCS
    try:
        simp = start_simulator(sim, reg, work, env)

        shot = picture_taker(shots)
        vz, main_win, app = start_vazad_ready(vazad, env, procs)
        if app is None:
            return 1

        def grid_rows():
            """The current-contacts grid's rows with text, each a list of its cells' texts."""
            for n in nodes(app, into_tables=False):
                try:
                    if n.get_role() == Atspi.Role.TABLE and n.get_name() == "Current contacts":
                        rows = [[Atspi.Table.get_accessible_at(n, r, c).get_name()
                                 for c in range(Atspi.Table.get_n_columns(n))]
                                for r in range(Atspi.Table.get_n_rows(n))]
                        return [r for r in rows if any(r)]
                except GLib.Error:
                    pass
            return None

        # Pause and ready again: the simulator offers campaign call 9; the keypad's + answers it
        # and the server offers its outcomes.
        pause_and_ready(main_win, work)
        offered = wait_until(lambda: grid_rows(), "the campaign call's row")
        check(offered is not None and len(offered) == 1, "the offered campaign call adds a row: %r" % offered)
        press(main_win, "KP_Add")
        check(wait_until(lambda: received(work, "acceptIncCall=[(contactId=9)]"), "the answer") is not None,
              "keypad + answers campaign call 9")

        # F11: the feedback menu under the feedback button. Qt keeps pop-up menus out of the
        # application's windows on the accessibility bus; a screen reader meets the menu as the
        # focus moving onto its items, and reads the menu (the item's parent) from there.
        def caption(name):
            return (name or "").split("\t")[0]

        menus = MenuWatch()
        focused = menus.focused

        def menu_items():
            items = menus.items()
            return items if len(items) == len(MENU) else None

        wait_until(lambda: received(work, "reestablishLaterMinutes=30", "ccs sent"), "the outcomes offered")
        press(main_win, "F11")
        # The menu's first enabled item takes the focus.
        run("xdotool", "key", "Down")
        items = wait_until(menu_items, "the open feedback menu's items")
        menus.stop()
        if items is None:
            return 1
        read = [(caption(n.get_name()), has(n, Atspi.StateType.ENABLED)) for n in items]
        check(read == MENU, "the feedback menu reads by name, the unavailable outcomes disabled: %r" % read)
        check(caption(focused[-1].get_name()) == "No answer", "the focus is on the first enabled item: %r"
              % focused[-1].get_name())
        shot("vazad-feedback-menu.png")

        busy = [n for n in items if caption(n.get_name()) == "Busy"][0]
        click(busy)
        sent = wait_until(lambda: received(work, "feedback=["), "the outcome")
        check(sent is not None and 'feedback=[(status=busy~contactId=9~reason="")]' in sent[0],
              "a click on Busy sends the outcome at once: %r" % (sent or [""])[0][-90:])
        if sent:
            print("info the simulator's record: %s" % sent[0].strip()[:200], flush=True)

        # A contact of every kind: one row each, the type read as text.
        rows = wait_until(lambda: (lambda r: r if r and len(r) == len(KINDS) else None)(grid_rows()),
                          "a row for each kind of contact")
        if rows:
            for r in rows:
                print("info row: %r" % r, flush=True)
            types = [r[2] for r in rows]
            check(all(types), "every row's type cell reads as text: %r" % types)
            check(len(set(types)) >= 8, "the kinds read apart: %r" % sorted(set(types)))
        shot("vazad-feedback-grid.png")

        # The Twitter work item opens its web panel, the window's first web view (its page reads as
        # a web document; run as root without the sandbox's opt-out, the panel shows its notice in
        # place of a page). Qt then gives the window a new X window (the one found at the start is
        # gone), so the keys go to the main window as it is now.
        notice = "Web pages cannot be shown to the root user."
        page = wait_until(lambda: next((n for role, name, n in named(app) if role == Atspi.Role.DOCUMENT_WEB or
                                        (role == Atspi.Role.LABEL and name == notice)), None),
                          "the Twitter work item's web panel")
        check(page is not None, "the Twitter work item opens its web panel")
        main_win = wait_until(lambda: (lambda w: w[0] if len(w) == 1 else None)(
            run("xdotool", "search", "--onlyvisible", "--name", "^Ixo Vazad \\[").split()), "the main window")

        # Ctrl+L: the schedule panel; its fields by their labels.
        press(main_win, "ctrl+l")
        route = wait_until(lambda: labelled(app, "Route to", [Atspi.Role.COMBO_BOX]), "the schedule panel")
        check(route is not None, "the route reads by its label \"Route to\"")
        for label, roles in (("Phone number", [Atspi.Role.TEXT, Atspi.Role.ENTRY]),
                             ("Start time", [Atspi.Role.SPIN_BUTTON, Atspi.Role.DATE_EDITOR, Atspi.Role.TEXT,
                                             Atspi.Role.COMBO_BOX]),
                             ("Stop time", [Atspi.Role.SPIN_BUTTON, Atspi.Role.DATE_EDITOR, Atspi.Role.TEXT,
                                            Atspi.Role.COMBO_BOX])):
            field = labelled(app, label, roles)
            check(field is not None, "the field %r reads by its label" % label)
        for name in ("OK", "Cancel", "Clear fields"):
            check(find(app, name, [Atspi.Role.PUSH_BUTTON]) is not None, "the button %r reads by name" % name)
        shot("vazad-feedback-schedule.png")
    finally:
        stop(procs, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(vazad_checks.main(main))
