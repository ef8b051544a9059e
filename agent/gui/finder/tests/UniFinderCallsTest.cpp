// The Person tab's call and queue buttons on the finder panel against the simulated contact-centre
// server: what a click hands the main window's make-call family (recorded here; the family's own
// requests are the main window's, tested with the window), and the place-in-queue requests the
// server receives, also when a pending mail reply delays them.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderCallsTestFile {

namespace
{

class FinderCalls : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        TFinderCallActions a;
        a.MakeCallToNumber = [this](const QString& N, const QString& O) {
            Calls << QStringList{QStringLiteral("number"), N, O};
            return true;
        };
        a.MakeCallToAgent = [this](const QString& A) {
            Calls << QStringList{QStringLiteral("agent"), A};
            return true;
        };
        a.MakeCallThroughToAgent = [this](const QString& A) {
            Calls << QStringList{QStringLiteral("through"), A};
            return true;
        };
        a.DirectTransferCall = [this](const QString& N, const QString& O) {
            Calls << QStringList{QStringLiteral("transfer"), N, O};
        };
        a.SaveMailReply = [this](std::function<void()> Then) {
            if (DeferMailReply)
                Pending = std::move(Then);
            else
                Then();
        };
        a.AbortMailDownload = [this] { ++Aborted; };
        Panel->SetCallActions(std::move(a));
        Panel->resize(900, 700);
        Panel->show();
    }

    // Searches and marks the row of the person with RecordId.
    TPerson* Mark(const QString& Text, const QString& RecordId, bool EveryAgent = false)
    {
        // EveryAgent: through the agent filter showing every agent (a plain search finds paused
        // agents too).
        if (EveryAgent && !Panel->dgbQxFilter->isChecked()) {
            Panel->dgbQxFilter->setChecked(true);
            if (!waitFor([this] { return !SearchRunning(); }))
                return nullptr;
            ClockMs += 2000;
            Panel->rbAll->click();
            if (!waitFor([this] { return !SearchRunning(); }))
                return nullptr;
        }
        ClockMs += 2000;
        Search(Text);
        for (int r = 1; r < Panel->qxgPersons->RowCount(); ++r)
            if (TPerson* p = Panel->RowPerson(r); p && p->RecordID() == RecordId) {
                Panel->SetResultSelectionHidden(false);
                Panel->qxgPersons->SelectRow(r);
                Panel->ResultSelectionChanged();
                return Panel->MarkedPerson();
            }
        return nullptr;
    }

    std::vector<ccsim::TCcRequest> Requests(const QString& Identifier) const
    {
        std::vector<ccsim::TCcRequest> out;
        for (const ccsim::TCcRequest& r : Model.Received())
            if (r.Identifier == Identifier)
                out.push_back(r);
        return out;
    }

    void Call(int Id)
    {
        ActivateCall(Id, QStringLiteral("inbound"), {{QStringLiteral("media"), QStringLiteral("call")}});
    }

    QList<QStringList> Calls;
    bool DeferMailReply = false;
    std::function<void()> Pending;
    int Aborted = 0;
};

TEST_F(FinderCalls, APausedAgentIsCalledThroughAfterTheMailDownloadIsAborted)
{
    TPerson* p = Mark(QStringLiteral("Carlsson Cecilia"), QStringLiteral("agent3"), true);
    ASSERT_NE(p, nullptr);
    Panel->UpdateButtons();
    ASSERT_TRUE(Panel->btnCall2->isEnabled());
    // A registered agent is never directly transferred to.
    EXPECT_FALSE(Panel->btnDirectTransfer->isEnabled());
    EXPECT_FALSE(Panel->CallMadeFromUnifinder());
    // The operation waits for the pending mail reply and reads the marking when it runs.
    DeferMailReply = true;
    Panel->btnCall2->click();
    EXPECT_EQ(Aborted, 1);
    EXPECT_TRUE(Calls.isEmpty());
    ASSERT_TRUE(Pending);
    Pending();
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_EQ(Calls[0], (QStringList{QStringLiteral("through"), QStringLiteral("agent3")}));
    EXPECT_TRUE(Panel->CallMadeFromUnifinder());

    // A pending operation after the panel's end does nothing.
    Panel->btnCall2->click();
    auto later = std::move(Pending);
    delete Panel;
    Panel = nullptr;
    later();
    EXPECT_EQ(Calls.size(), 1);
}

TEST_F(FinderCalls, ConnectWithoutRecallKeepsItsChoiceThroughAPendingMailReply)
{
    Call(501);
    ASSERT_NE(Mark(QStringLiteral("Carlsson Cecilia"), QStringLiteral("agent3"), true), nullptr);
    Panel->UpdateButtons();
    ASSERT_TRUE(Panel->btnToQ2->isEnabled());
    ASSERT_TRUE(Panel->actToQWithoutRecall->isEnabled());
    DeferMailReply = true;
    Panel->actToQWithoutRecall->trigger();
    EXPECT_TRUE(Requests(QStringLiteral("placeInQueue")).empty());
    ASSERT_TRUE(Pending);
    Pending();
    auto sent = Requests(QStringLiteral("placeInQueue"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field(QStringLiteral("contactId")), QStringLiteral("501"));
    EXPECT_EQ(sent[0].Field(QStringLiteral("predefTargetAgentName")), QStringLiteral("agent3"));
    EXPECT_EQ(sent[0].Field(QStringLiteral("withRecall")), QStringLiteral("false"));
    // The contact left the agent.
    EXPECT_TRUE(waitFor([this] { return Agent->ActiveContact() == nullptr; }));

    // A plain "To queue" for the paused agent: with recall, direct recall suppressed.
    DeferMailReply = false;
    Call(502);
    ASSERT_NE(Mark(QStringLiteral("Carlsson Cecilia"), QStringLiteral("agent3"), true), nullptr);
    Panel->UpdateButtons();
    ASSERT_TRUE(Panel->btnToQ2->isEnabled());
    Panel->btnToQ2->click();
    sent = Requests(QStringLiteral("placeInQueue"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Field(QStringLiteral("contactId")), QStringLiteral("502"));
    EXPECT_EQ(sent[1].Field(QStringLiteral("withRecall")), QStringLiteral("true"));
    EXPECT_EQ(sent[1].Field(QStringLiteral("suppressDirectRecall")), QStringLiteral("true"));
}

TEST_F(FinderCalls, AMarvinUserIsQueuedOnItsNumber)
{
    Call(601);
    TPerson* p = Mark(QStringLiteral("Berg Bertil"), QStringLiteral("m1002"));
    ASSERT_NE(p, nullptr);
    Panel->UpdateButtons();
    const QString number = Panel->edtDial->text();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_TRUE(Panel->btnToQ2->isEnabled());
    // A person is no agent: no "without recall".
    EXPECT_FALSE(Panel->btnToQExtras->isEnabled());
    Panel->btnToQ2->click();
    const auto sent = Requests(QStringLiteral("placeInQueue"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field(QStringLiteral("userExtension")), number);
    EXPECT_EQ(sent[0].Field(QStringLiteral("recordId")), QStringLiteral("m1002"));
    EXPECT_EQ(sent[0].Field(QStringLiteral("source")), QStringLiteral("marvin"));
    EXPECT_EQ(sent[0].Field(QStringLiteral("withRecall")), QStringLiteral("true"));
    EXPECT_TRUE(sent[0].Field(QStringLiteral("predefTargetAgentName")).isEmpty());

    // A changed number is no longer queued on; it is called and transferred to as typed.
    Panel->edtDial->setText(number + QStringLiteral("9"));
    Panel->UpdateButtons();
    EXPECT_FALSE(Panel->btnToQ2->isEnabled());
    Panel->btnCall2->click();
    ASSERT_FALSE(Calls.isEmpty());
    EXPECT_EQ(Calls.last(), (QStringList{QStringLiteral("number"), number + QStringLiteral("9"), QString()}));
    // Alt+keypad plus transfers directly; keypad plus alone does not queue a changed number.
    int key = Qt::Key_Plus;
    EXPECT_TRUE(Panel->PreviewKey(key, Qt::AltModifier | Qt::KeypadModifier));
    EXPECT_EQ(Calls.last(), (QStringList{QStringLiteral("transfer"), number + QStringLiteral("9"), QString()}));
    EXPECT_FALSE(Panel->PreviewKey(key, Qt::KeypadModifier));
    EXPECT_EQ(Requests(QStringLiteral("placeInQueue")).size(), 1u);
}

TEST_F(FinderCalls, KeypadPlusQueuesTheContactToTheMarkedAgent)
{
    Call(701);
    ASSERT_NE(Mark(QStringLiteral("Carlsson Cecilia"), QStringLiteral("agent3"), true), nullptr);
    Panel->UpdateButtons();
    int key = Qt::Key_Plus;
    // A registered agent is never transferred to directly.
    EXPECT_FALSE(Panel->PreviewKey(key, Qt::AltModifier | Qt::KeypadModifier));
    EXPECT_TRUE(Panel->PreviewKey(key, Qt::KeypadModifier));
    const auto sent = Requests(QStringLiteral("placeInQueue"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Field(QStringLiteral("predefTargetAgentName")), QStringLiteral("agent3"));
}

TEST_F(FinderCalls, APhoneBookEntryHandedInIsMarkedThenCalledOrTransferredTo)
{
    Call(801);
    Search(QStringLiteral("Berg Bertil"));
    ASSERT_FALSE(RowKeys().isEmpty());
    TKeyValueList entry;
    entry.SetAsLiteral(QStringLiteral("recordId"), QStringLiteral("pb7"));
    entry.SetAsLiteral(QStringLiteral("givenName"), QStringLiteral("Ulla"));
    entry.SetAsLiteral(QStringLiteral("sn"), QStringLiteral("Holm"));
    entry.SetAsLiteral(QStringLiteral("telephoneNumber"), QStringLiteral("08 123"));
    entry.SetAsLiteral(QStringLiteral("mobile"), QStringLiteral("070 456"));
    // Copied into the finder: the only row, marked, the chosen number in the dial box; no call.
    Panel->SetPhoneNumber(entry, QStringLiteral("mobile"));
    ASSERT_EQ(RowKeys().size(), 1) << RowKeys().join(QLatin1Char(',')).toStdString();
    ASSERT_NE(Panel->MarkedPerson(), nullptr);
    EXPECT_EQ(Panel->MarkedPerson()->Source(), dsPhoneBook);
    EXPECT_EQ(Panel->pcTabs->currentWidget(), Panel->tsPerson);
    EXPECT_EQ(Panel->edtDial->text(), QStringLiteral("070 456"));
    EXPECT_TRUE(Calls.isEmpty());
    // Called on the other number; transferred to directly.
    Panel->SetPhoneNumberAndCall(entry, QStringLiteral("telephoneNumber"));
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_EQ(Calls[0].value(0), QStringLiteral("number"));
    EXPECT_EQ(Calls[0].value(1), QStringLiteral("08 123"));
    Panel->SetPhoneNumberAndDirectTransfer(entry, QStringLiteral("mobile"));
    ASSERT_EQ(Calls.size(), 2);
    EXPECT_EQ(Calls[1].value(0), QStringLiteral("transfer"));
    EXPECT_EQ(Calls[1].value(1), QStringLiteral("070 456"));
    EXPECT_EQ(RowKeys().size(), 1);
}

TEST_F(FinderCalls, PhoneCellsAndTheGridMenuCall)
{
    Call(901);
    TPerson* p = Mark(QStringLiteral("Berg Bertil"), QStringLiteral("m1002"));
    ASSERT_NE(p, nullptr);
    int phoneCol = -1;
    for (int c = 0; c < Panel->VisibleCols().size(); ++c)
        if (const auto* f = dynamic_cast<const TPersonItemField*>(Panel->VisibleCols()[c]); f && f->ID() == fiPhone)
            phoneCol = c + 1;
    ASSERT_GT(phoneCol, 0);
    const int row = Panel->qxgPersons->Grid->Row();
    const QString number = Panel->qxgPersons->Cells(phoneCol, row);
    ASSERT_FALSE(number.isEmpty());
    // One number: called at once.
    Panel->CallFromGridCell(phoneCol, row);
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_EQ(Calls[0], (QStringList{QStringLiteral("number"), number, QString()}));
    // Several numbers in the cell: a menu of them; the one chosen is called.
    Panel->qxgPersons->SetCell(phoneCol, row, QStringLiteral("0701; 0702 ;0701;"));
    Panel->CallFromGridCell(phoneCol, row);
    ASSERT_EQ(Calls.size(), 1);
    ASSERT_EQ(Panel->pumGridMakeCall->actions().size(), 1);
    QMenu* numbers = Panel->pumGridMakeCall->actions()[0]->menu();
    ASSERT_NE(numbers, nullptr);
    QStringList texts;
    for (QAction* a : numbers->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("0701"), QStringLiteral("0702")}));
    Panel->pumGridMakeCall->close();
    numbers->actions()[1]->trigger();
    ASSERT_EQ(Calls.size(), 2);
    EXPECT_EQ(Calls[1], (QStringList{QStringLiteral("number"), QStringLiteral("0702"), QString()}));

    // The grid's menu: the call item follows the call button, the pages' items their state.
    Panel->PrepareGridMenu();
    EXPECT_EQ(Panel->miCall->isEnabled(), Panel->btnCall2->isEnabled());
    EXPECT_TRUE(Panel->miShowDetails->isVisible());
    EXPECT_FALSE(Panel->miShowDetails->isChecked());
    Panel->miShowDetails->trigger();
    Panel->PrepareGridMenu();
    EXPECT_TRUE(Panel->miShowDetails->isChecked());
    EXPECT_FALSE(Panel->miShowActivities->isChecked());
}

} // namespace

} // namespace UniFinderCallsTestFile
