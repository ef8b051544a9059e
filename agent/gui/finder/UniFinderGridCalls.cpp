// Calls from the result grid: a click on a phone or mail cell, and the call part of the grid's
// menu (call with one item per number, queue, mail, SMS, voice mail of Telepo persons), with the items
// that open the details and activities pages.
#include "agent/gui/finder/UniFinderFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace
{

// Turns clicks and menu choices on a result row into calls, mails and messages by driving the
// frame's existing controls. A number goes into edtDial, UpdateButtons renews the button states,
// and ClickIfUsable works btnCall2, so the calling itself stays with that button.
// CreateGridCallMenu builds the items once and hooks in PrepareGridMenu, which sets states and
// number lists anew for the marked person as the menu opens. It copies texts from actions and
// buttons, so these must exist before it runs.
constexpr int DialNumberRole = Qt::UserRole + 1;
// Both roles read data kept on cbDial's items: one finds an item by its number, the other by the
// DBName of its field. They must stay equal to the roles the items are filled with.
constexpr int DialNameRole = Qt::UserRole + 2;

// The distinct non-empty numbers of a cell or a person, trimmed, in their order.
QStringList DistinctNumbers(const QStringList& Numbers)
{
    // The parts "12", " 34", "12" and "" come out as "12" and "34". Numbers are compared as text,
    // so "12 34" and "1234" both stay.
    QStringList out;
    for (const QString& n : Numbers)
        if (const QString t = n.trimmed(); !t.isEmpty() && !out.contains(t))
            out << t;
    return out;
}

// Tests the object itself, then the one a TQxPerson returns from CasPerson. Null gives false,
// which PrepareGridMenu relies on when no person is marked.
bool IsTelepoPerson(const TPerson* P)
{
    if (dynamic_cast<const TTelepoPerson*>(P))
        return true;
    const auto* a = dynamic_cast<const TQxPerson*>(P);
    return a && dynamic_cast<const TTelepoPerson*>(a->CasPerson());
}

} // namespace

void TUniFinderFrm2::CreateGridCallMenu()
{
    QMenu* menu = qxgPersons->pumGrid;
    // The new entries go in before the item that was on top. In an empty menu value(0) is null,
    // and Qt then appends them instead.
    QAction* first = menu->actions().value(0);
    miCall = new QMenu(actCallEnquire->text(), menu);
    miCall->setObjectName(QStringLiteral("miCall"));
    miCall->menuAction()->setObjectName(QStringLiteral("miCallItem"));
    // With a filled submenu the numbers are the choices; with an empty one the item itself starts
    // the call.
    connect(miCall->menuAction(), &QAction::triggered, this, [this] {
        if (miCall->isEmpty() && actCallEnquire->isEnabled())
            actCallEnquire->trigger();
    });
    miToQ = new QAction(btnToQ2->text(), menu);
    miToQ->setObjectName(QStringLiteral("miToQ"));
    connect(miToQ, &QAction::triggered, this, [this] { ClickIfUsable(btnToQ2); });
    miMail = new QAction(actMail->text(), menu);
    miMail->setObjectName(QStringLiteral("miMail"));
    connect(miMail, &QAction::triggered, this, [this] {
        if (actMail->isEnabled())
            actMail->trigger();
    });
    // "Write sms": one sub-item per number of the marked object, filled as the menu opens.
    miSms = new QMenu(QStringLiteral("Write sms"), menu);
    miSms->setObjectName(QStringLiteral("miSms"));
    miSms->menuAction()->setObjectName(QStringLiteral("miSmsItem"));
    miCallToVoiceMail = new QAction(actCallToVoiceMail->text(), menu);
    miCallToVoiceMail->setObjectName(QStringLiteral("miCallToVoiceMail"));
    connect(miCallToVoiceMail, &QAction::triggered, actCallToVoiceMail, &QAction::trigger);
    miDirectTransferToVoiceMail = new QAction(actDirectTransferToVoiceMail->text(), menu);
    miDirectTransferToVoiceMail->setObjectName(QStringLiteral("miDirectTransferToVoiceMail"));
    connect(miDirectTransferToVoiceMail, &QAction::triggered, actDirectTransferToVoiceMail,
            &QAction::trigger);
    miShowDetails = new QAction(QStringLiteral("Show details"), menu);
    miShowDetails->setObjectName(QStringLiteral("miShowDetails"));
    miShowDetails->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));
    miShowDetails->setCheckable(true);
    connect(miShowDetails, &QAction::triggered, this, [this] { ToggleDetailsPage(tsDetails); });
    miShowActivities = new QAction(QStringLiteral("Show activities"), menu);
    miShowActivities->setObjectName(QStringLiteral("miShowActivities"));
    miShowActivities->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    miShowActivities->setCheckable(true);
    connect(miShowActivities, &QAction::triggered, this, [this] { ToggleDetailsPage(tsActivities); });
    menu->insertMenu(first, miCall);
    menu->insertActions(first,
                        {miToQ, miMail, miSms->menuAction(), miCallToVoiceMail, miDirectTransferToVoiceMail});
    menu->insertSeparator(first);
    menu->insertActions(first, {miShowDetails, miShowActivities});
    menu->insertSeparator(first);
    pumGridMakeCall = new QMenu(this);
    pumGridMakeCall->setObjectName(QStringLiteral("pumGridMakeCall"));
    // The handler already set is kept and runs first, so PrepareGridMenu has the last word on the
    // items it manages.
    auto before = qxgPersons->OnMenuPopup;
    qxgPersons->OnMenuPopup = [this, before](QObject* S) {
        if (before)
            before(S);
        PrepareGridMenu();
    };
    qxgPersons->OnLinkClick = [this](QObject*, int ACol, int ARow, bool) { CallFromGridCell(ACol, ARow); };
}

// Selects the cbDial entry with the same number, if there is one, and then calls. A number that is
// not in the list is called all the same.
void TUniFinderFrm2::CallNumberFromGrid(const QString& Number)
{
    QString n = Number;
    // The text of a menu item can hold a "&" that marks its access key, and this must not get into
    // the number dialled.
    n.remove(QLatin1Char('&'));
    edtDial->setText(n);
    for (int i = 0; i < cbDial->count(); ++i)
        if (cbDial->itemData(i, DialNumberRole).toString() == n) {
            cbDial->setCurrentIndex(i);
            break;
        }
    // The selection showed the item's number; the number chosen stays the one to call.
    edtDial->setText(n);
    // The button states are renewed with the number in the field, before ClickIfUsable judges
    // btnCall2 by them.
    UpdateButtons();
    ClickIfUsable(btnCall2);
}

// Clearing first lets PrepareGridMenu refill the same menu at each opening without doubling its
// items. The number is read back from the item's text when it is chosen.
void TUniFinderFrm2::FillNumberItems(QMenu* Menu, const QStringList& Numbers)
{
    Menu->clear();
    for (const QString& n : Numbers) {
        QAction* a = Menu->addAction(n);
        connect(a, &QAction::triggered, this, [this, a] { CallNumberFromGrid(a->text()); });
    }
}

// Handles a click on a link cell. With three visible columns ACol may be 1 to 3, and 4 is turned
// away. Empty cells and columns that are no person field do nothing. A mail cell only triggers
// actMail, which is not handed the cell's text.
void TUniFinderFrm2::CallFromGridCell(int ACol, int ARow)
{
    if (FDestroyed || ARow < 1 || ACol < 1 || ACol - 1 >= FVisibleCols.size() || !RowPerson(ARow))
        return;
    const auto* f = dynamic_cast<const TPersonItemField*>(FVisibleCols[ACol - 1]);
    const QString text = qxgPersons->Cells(ACol, ARow);
    if (!f || text.isEmpty())
        return;
    if (f->Type() == ftPhone) {
        if (!text.contains(QLatin1Char(';'))) {
            edtDial->setText(text);
            // The entry is found by the clicked column's field, not by the number, so a number
            // that stands under two fields selects the right one. The text is then set again,
            // because the selection may have replaced it.
            for (int i = 0; i < cbDial->count(); ++i)
                if (cbDial->itemData(i, DialNameRole).toString() == f->DBName()) {
                    cbDial->setCurrentIndex(i);
                    break;
                }
            edtDial->setText(text);
            UpdateButtons();
            ClickIfUsable(btnCall2);
            return;
        }
        // Several numbers: one item each, the menu at the cell's top-left corner.
        pumGridMakeCall->clear();
        QMenu* call = pumGridMakeCall->addMenu(actCallEnquire->text());
        call->menuAction()->setObjectName(QStringLiteral("miMakecall"));
        // A semicolon alone is enough to bring up the menu, even if only one number remains:
        // "12;12" shows a single item.
        FillNumberItems(call, DistinctNumbers(text.split(QLatin1Char(';'))));
        const QRect cell = qxgPersons->Grid->CellRect(ACol, ARow);
        // popup returns at once and the call starts later from the chosen item, so code added
        // after it cannot count on a choice having been made.
        pumGridMakeCall->popup(qxgPersons->Grid->viewport()->mapToGlobal(cell.topLeft()));
    } else if (f->Type() == ftMail && actMail->isEnabled())
        actMail->trigger();
}

// Brings the menu's items up to date just before it shows. UpdateButtons has to go first, because
// the items copy their states from the buttons and actions it renews.
void TUniFinderFrm2::PrepareGridMenu()
{
    if (FDestroyed)
        return;
    UpdateButtons();
    const TPerson* p = MarkedPerson();
    // A hidden button can still be enabled, so both are tested.
    miToQ->setEnabled(btnToQ2->isEnabled() && !btnToQ2->isHidden());
    miMail->setEnabled(actMail->isEnabled());
    // The call item: one sub-item per number of a person with several.
    miCall->clear();
    miCall->setTitle(actCallEnquire->text());
    miCall->setEnabled(btnCall2->isEnabled());
    if (miCall->isEnabled() && p) {
        QStringList numbers;
        for (const TPhoneEntry& e : p->PhoneNumbers())
            numbers << e.Value;
        numbers = DistinctNumbers(numbers);
        // A single number is not listed: "12" and " 12" come down to one, the submenu stays empty,
        // and choosing the item triggers actCallEnquire instead.
        if (numbers.size() >= 2)
            FillNumberItems(miCall, numbers);
    }
    // The SMS item: with the function to send SMS, for a marked object with a number (a registered
    // agent's list always starts with its agent name, which is no number).
    miSms->clear();
    QStringList smsNumbers;
    qsizetype entries = 0;
    if (p) {
        const auto& numbers = p->PhoneNumbers();
        entries = numbers.size();
        for (const TPhoneEntry& e : numbers)
            if (e.Name != QLatin1StringView("agentName"))
                smsNumbers << e.Value;
        smsNumbers = DistinctNumbers(smsNumbers);
    }
    const auto* agent = dynamic_cast<const TQxPerson*>(p);
    // An unset FuncActive counts as permission here, whereas an unset CanUse further down counts
    // as refusal.
    const bool smsActive = !FSession.FuncActive || FSession.FuncActive(afSendSms);
    // A registered agent with nothing but the agent name has 1 entry, and 1 > 1 is false, so the
    // item is off; one number more makes it 2 > 1. Anyone else needs just one entry.
    miSms->setEnabled(smsActive && p && entries > (agent && agent->IsRegistered() ? 1 : 0));
    for (const QString& n : smsNumbers) {
        QAction* a = miSms->addAction(n);
        connect(a, &QAction::triggered, this, [this, a] {
            QString numbers = a->text();
            // This path does not go through CallNumberFromGrid, so it has to remove the "&"
            // itself.
            numbers.remove(QLatin1Char('&'));
            if (OnWriteSms)
                OnWriteSms(numbers);
        });
    }
    const bool telepo = IsTelepoPerson(p);
    // For other persons, and with no person marked, both voice mail items are hidden rather than
    // greyed.
    miCallToVoiceMail->setVisible(telepo && actCallToVoiceMail->isEnabled());
    miDirectTransferToVoiceMail->setVisible(telepo && actDirectTransferToVoiceMail->isEnabled());
    miDirectTransferToVoiceMail->setEnabled(FSession.CanUse &&
                                            FSession.CanUse(QStringLiteral("directTransfer")));
    // The pages' items: for persons (a queue has "Show agents"), checked while their page shows.
    const bool queue = dynamic_cast<const TQxDomainPerson*>(p) != nullptr;
    miShowDetails->setVisible(!queue);
    miShowActivities->setVisible(!queue);
    // The tab widget has a current page even while the details have no width, so the width is
    // tested too. A checkable item flips its own mark when clicked, and this sets it by the real
    // state at each opening.
    miShowDetails->setChecked(DetailsWidth() > 0 && pcDetails->currentWidget() == tsDetails);
    miShowActivities->setChecked(DetailsWidth() > 0 && pcDetails->currentWidget() == tsActivities);
}
