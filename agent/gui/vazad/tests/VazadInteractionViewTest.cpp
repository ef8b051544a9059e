// The interaction view in Vazad's real window (the entry's, offscreen), logged in against the
// simulated contact-centre and application servers in this process: closing waiting mails (the
// dialog's request, the server's "deleteEmails" and its status answer through the window),
// deleting a finished contact through the window, the data panel with its editors, and a mail of
// the history in the window's own read panel, closed or replaced while it is read.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/interaction/InteractionViewChat.h"
#include "agent/gui/interaction/InteractionViewData.h"
#include "agent/gui/interaction/InteractionViewFrame.h"
#include "agent/gui/interaction/InteractionViewSMS.h"
#include "agent/gui/interaction/OkCancelIVCloseEmailForm.h"
#include "agent/gui/interaction/OkCancelIVEraseContactForm.h"
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/ProgressBarExU.h"
#include "agent/link/AgentRegistryU.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/session/QxUserU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDeleteEmails.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadInteractionViewTestFile {

using namespace ixotest;

namespace {

class VazadInteractionView : public TVazadWindowTest {
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TInformationFrm*>(w))
                delete w;
        TVazadWindowTest::TearDown();
    }

    // The window logged in, the view opened by its action and every row of the area shown.
    void Start()
    {
        TVazadWindowTest::Start();
        ASSERT_TRUE(Frm->Action(QStringLiteral("actInteractionView"))->Execute());
        View = Panel<TInteractionViewFrm>(QStringLiteral("InteractionView"));
        ASSERT_TRUE(View);
        SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-"), true);
        ASSERT_GT(View->cggResult->RowCount(), 10);
    }
    void SearchBy(const QString& Key, const QString& Value, bool Contains)
    {
        View->chAdvanced->setChecked(Contains);
        View->chAdvancedClick();
        const int at = View->cbKey[0]->findData(Key);
        ASSERT_GE(at, 0);
        View->cbKey[0]->setCurrentIndex(at);
        View->cbKeyChange(0);
        if (Contains)
            View->cbSearchOption[0]->setCurrentIndex(1);
        View->edtSearchValue[0]->setText(Value);
        View->actSearch->trigger();
        ASSERT_TRUE(waitFor([this] { return !View->SearchRunning(); }));
    }

    template <class T>
    T* Panel(const QString& Name) const
    {
        return dynamic_cast<T*>(Frm->PanelManager()->GetPanel(Name, false));
    }
    // The grid row of the interaction with that case number.
    int RowOfCase(const QString& Cid) const
    {
        for (int r = 1; r < View->cggResult->RowCount(); ++r)
            if (View->RowInteraction(r) && View->cggResult->Cells(6, r) == Cid)
                return r;
        return -1;
    }
    void SelectCases(const QString& First, const QString& Last)
    {
        const int a = RowOfCase(First), b = RowOfCase(Last);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        View->cggResult->SelectRow(a);
        View->cggResult->Grid->SetSelection({0, qMin(a, b), 9, qMax(a, b)});
    }
    template <class T>
    QList<T*> Dialogs() const
    {
        QList<T*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                out << d;
        return out;
    }
    // The close dialog the menu item opens now.
    TOkCancelIVCloseEmailFrm* AskToClose()
    {
        const auto before = Dialogs<TOkCancelIVCloseEmailFrm>();
        View->pumResultPopup();
        EXPECT_TRUE(View->miCloseContact->isVisible());
        View->miCloseContact->trigger();
        for (TOkCancelIVCloseEmailFrm* d : Dialogs<TOkCancelIVCloseEmailFrm>())
            if (!before.contains(d))
                return d;
        return nullptr;
    }
    QStringList StatusOfCases(const QStringList& Cases) const
    {
        QStringList out;
        for (const QString& c : Cases)
            out << View->cggResult->Cells(3, RowOfCase(c)) + QLatin1Char('/') + View->cggResult->Cells(5, RowOfCase(c));
        return out;
    }

    ccsim::TCcDeleteEmails Closer{Peers.Cc, &Model};
    TInteractionViewFrm* View = nullptr;
};

// Two queued mails of one contact send its id once; the status answer rewrites every row of it,
// "agent" with the agent's name; an id the server does not know stops the bar and changes nothing.
TEST_F(VazadInteractionView, ClosingQueuedMailsSendsEachContactOnceAndTheAnswerRewritesItsRows)
{
    Closer.SetQueued(504);
    Closer.SetHeld(516, QStringLiteral("bob"));
    // Two more waiting mails: one an agent has taken meanwhile, one the server does not know.
    Peers.AppServer.Db().Exec(
        QStringLiteral("UPDATE interactions SET ivInteractionStatus = 'queue' WHERE interaction_id IN (1, 16)"));
    Start();
    // The customer's two mails, next to each other.
    SearchBy(QStringLiteral("CustomerNo"), QStringLiteral("1004"), false);
    const QStringList mails{QStringLiteral("C-4"), QStringLiteral("C-6")};
    EXPECT_EQ(StatusOfCases(mails), (QStringList{QStringLiteral("Queue/agent1"), QStringLiteral("Created/agent1")}));

    SelectCases(QStringLiteral("C-4"), QStringLiteral("C-6"));
    TOkCancelIVCloseEmailFrm* dlg = AskToClose();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(View->miCloseContact->text(), QStringLiteral("Close contacts"));
    EXPECT_EQ(dlg->Lines().replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
              QStringLiteral("Do you want to close the selected contact?\r\nA closed contact will not be routed to "
                             "any agent,\r\nand can only be found in Interaction View."));
    EXPECT_TRUE(dlg->btnCancel->isVisible());
    EXPECT_EQ(Peers.Cc.Count(QStringLiteral("deleteEmails")), 0);
    dlg->btnOk->click();
    ASSERT_TRUE(waitFor([&] { return !View->ProgressBarCloseEmails->isVisible(); }));
    EXPECT_EQ(Closer.Requests(), (std::vector<QStringList>{{QStringLiteral("504")}}));
    EXPECT_EQ(StatusOfCases(mails), (QStringList{QStringLiteral("Closed/agent1"), QStringLiteral("Closed/agent1")}));

    // A mail an agent holds: "agent" takes the agent's name.
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-"), true);
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-16")));
    dlg = AskToClose();
    ASSERT_TRUE(dlg);
    dlg->btnOk->click();
    ASSERT_TRUE(waitFor([&] { return !View->ProgressBarCloseEmails->isVisible(); }));
    EXPECT_EQ(View->cggResult->Cells(3, RowOfCase(QStringLiteral("C-16"))), QStringLiteral("Vazad"));
    EXPECT_EQ(View->cggResult->Cells(5, RowOfCase(QStringLiteral("C-16"))), QStringLiteral("bob"));

    // A contact the server does not know: the answer names nothing, the bar stops.
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-1")));
    dlg = AskToClose();
    ASSERT_TRUE(dlg);
    dlg->btnOk->click();
    ASSERT_TRUE(waitFor([&] { return !View->ProgressBarCloseEmails->isVisible(); }));
    EXPECT_EQ(View->cggResult->Cells(3, RowOfCase(QStringLiteral("C-1"))), QStringLiteral("Queue"));
    EXPECT_EQ(Closer.Requests().size(), 3u);
}

// The status answer comes after the unlocking state: the bar runs until it arrives; a refused or
// unanswered request hides the bar at once and leaves the rows.
TEST_F(VazadInteractionView, TheBarRunsUntilTheStatusAndARefusalOrSilenceHidesIt)
{
    Closer.SetQueued(504);
    Closer.SetStatusDelay(300);
    // An unanswered request ends the agent's wait after this many seconds.
    ccsim::TCcSettings s = Peers.Cc.Settings();
    s.TimeoutRequestToServer = 3;
    Peers.Cc.SetSettings(s);
    Start();
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-4")));
    TOkCancelIVCloseEmailFrm* dlg = AskToClose();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(View->miCloseContact->text(), QStringLiteral("Close contact"));
    dlg->btnOk->click();
    // OK returns once the server unlocked the agent; the status is still on its way.
    EXPECT_TRUE(View->ProgressBarCloseEmails->isVisible());
    EXPECT_EQ(View->cggResult->Cells(3, RowOfCase(QStringLiteral("C-4"))), QStringLiteral("Queue"));
    ASSERT_TRUE(waitFor([&] { return !View->ProgressBarCloseEmails->isVisible(); }));
    EXPECT_EQ(View->cggResult->Cells(3, RowOfCase(QStringLiteral("C-6"))), QStringLiteral("Closed"));

    const struct {
        const char* Name;
        ccsim::TCcAnswerKind Kind;
    } cases[] = {{"refused", ccsim::TCcAnswerKind::Refuse}, {"silence", ccsim::TCcAnswerKind::Silence}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Model.Script(QStringLiteral("deleteEmails"), c.Kind, QStringLiteral("notAllowed"), 1);
        SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-"), true);
        View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-4")));
        dlg = AskToClose();
        ASSERT_TRUE(dlg);
        dlg->btnOk->click();
        EXPECT_FALSE(View->ProgressBarCloseEmails->isVisible());
        EXPECT_EQ(View->cggResult->Cells(3, RowOfCase(QStringLiteral("C-4"))), QStringLiteral("Queue"));
    }
}

// Each dialog holds its own request: Cancel on one frees only its own, OK on the other sends its
// selection; a dialog outliving the view sends nothing.
TEST_F(VazadInteractionView, EachCloseDialogSendsOnlyItsOwnRequest)
{
    Closer.SetQueued(504);
    Closer.SetQueued(516);
    Peers.AppServer.Db().Exec(
        QStringLiteral("UPDATE interactions SET ivInteractionStatus = 'queue' WHERE interaction_id = 16"));
    Start();
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-4")));
    TOkCancelIVCloseEmailFrm* first = AskToClose();
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-16")));
    TOkCancelIVCloseEmailFrm* second = AskToClose();
    ASSERT_TRUE(first && second && first != second);
    first->btnCancel->click();
    second->btnOk->click();
    ASSERT_TRUE(waitFor([&] { return !View->ProgressBarCloseEmails->isVisible(); }));
    EXPECT_EQ(Closer.Requests(), (std::vector<QStringList>{{QStringLiteral("516")}}));

    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-4")));
    TOkCancelIVCloseEmailFrm* late = AskToClose();
    ASSERT_TRUE(late);
    View->SelfClose();
    ASSERT_TRUE(waitFor([&] { return !Panel<TInteractionViewFrm>(QStringLiteral("InteractionView")); }));
    View = nullptr;
    late->btnOk->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Closer.Requests().size(), 1u);
}

// "Delete contact" confirmed goes through the window to the view: the row goes, the detail panels
// follow the new selection.
TEST_F(VazadInteractionView, DeletingAFinishedContactGoesThroughTheWindow)
{
    Start();
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-2")));
    View->actViewInfo->trigger();
    auto* data = Panel<TInteractionViewDataFrm>(QStringLiteral("InteractionViewData"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->InteractionID(), 2);
    View->pumResultPopup();
    ASSERT_TRUE(View->miEraseContact->isVisible());
    View->miEraseContact->trigger();
    const auto dialogs = Dialogs<TOkCancelIVEraseContactFrm>();
    ASSERT_EQ(dialogs.size(), 1);
    dialogs.front()->btnOk->click();
    EXPECT_EQ(RowOfCase(QStringLiteral("C-2")), -1);
    ASSERT_TRUE(View->CurrentInteraction());
    EXPECT_EQ(data->InteractionID(), View->CurrentInteraction()->InteractionId());
}

// The data panel: read-only editors by the widths, a memo for a long value (250 characters: 4
// lines, 82 pixels); Screen Pop only with data.
TEST_F(VazadInteractionView, TheDataPanelShowsTheInteractionsDataReadOnly)
{
    Start();
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-2")));
    ASSERT_TRUE(View->actViewInfo->isEnabled());
    View->actViewInfo->trigger();
    auto* data = Panel<TInteractionViewDataFrm>(QStringLiteral("InteractionViewData"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Caption(), QStringLiteral("Interaction data"));
    ASSERT_EQ(data->Editors().size(), 2);
    EXPECT_EQ(data->Editors()[0]->objectName(), QStringLiteral("editFrm0"));
    EXPECT_EQ(data->Editors()[0]->EditorValue(), QStringLiteral("1002"));
    EXPECT_EQ(data->Editors()[0]->Label()->text().remove(QLatin1Char(':')).trimmed(), QStringLiteral("Customer number"));
    EXPECT_EQ(data->Editors()[1]->objectName(), QStringLiteral("memoFrm1"));
    EXPECT_EQ(data->Editors()[1]->height(), 82);
    EXPECT_TRUE(data->ActionVistrel->isEnabled());
    EXPECT_EQ(data->InteractionData().Objects(0)->DBName(), QStringLiteral("CustomerNo"));

    // The panel follows the selection 250 ms after it settles; a row without data leaves Screen
    // Pop disabled.
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-5")));
    ASSERT_TRUE(waitFor([&] { return data->InteractionID() == 5; }));
    EXPECT_TRUE(data->Editors().isEmpty());
    EXPECT_FALSE(data->ActionVistrel->isEnabled());
}

// A mail of the history in the window's read panel "InteractionViewEmail": shown whole, no reply;
// closed during a read slowed per piece, the read stops and the panel stays closed; a second mail
// asked for during a read replaces it.
TEST_F(VazadInteractionView, AHistoryMailIsReadIntoTheWindowsReadPanel)
{
    Peers.AppServer.Db().Exec(QStringLiteral(
        "UPDATE interactions SET email_object = CAST('Subject: Order 17' || char(13) || char(10) || char(13) || "
        "char(10) || 'Second mail body' AS BLOB) WHERE interaction_id = 4"));
    Start();
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-1")));
    ASSERT_TRUE(View->actViewContent->isEnabled());
    View->actViewContent->trigger();
    auto* reader = Panel<TMailReadPanel>(QStringLiteral("InteractionViewEmail"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Caption(), QStringLiteral("Interaction data email"));
    EXPECT_FALSE(reader->CanReply());
    EXPECT_TRUE(reader->MimeText().contains(QStringLiteral("Hello")));
    EXPECT_FALSE(reader->LoadProgressBar()->isVisible());

    // A call row empties the reader 250 ms after the selection, read-only; the mail's row reads it
    // again.
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-2")));
    ASSERT_TRUE(waitFor([&] { return reader->ReadOnly(); }));
    EXPECT_TRUE(reader->Subject().isEmpty());
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-1")));
    ASSERT_TRUE(waitFor([&] { return !reader->ReadOnly(); }));
    EXPECT_TRUE(reader->MimeText().contains(QStringLiteral("Hello")));

    // Slow pieces: the second mail asked for during the read of the first replaces it.
    Peers.AppServer.Db().SetSetting(QStringLiteral("iv_chunk_size"), QStringLiteral("4"));
    simappserver::TSimFault slow;
    slow.Target = QStringLiteral("IVEmailObjectChunkGet3");
    slow.DelayMs = 20;
    Peers.AppServer.AddFault(slow);
    QTimer::singleShot(30, View, [this] {
        View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-4")));
        View->actViewContent->trigger();
    });
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-1")));
    View->actViewContent->trigger();
    ASSERT_TRUE(waitFor([&] { return !View->EmailReading(); }));
    EXPECT_TRUE(reader->MimeText().contains(QStringLiteral("Second mail body"))) << reader->MimeText().toStdString();

    // Closed during the read: the read stops at its next piece and the panel goes.
    const auto calls = Peers.AppServer.Received().filter(QStringLiteral("IVEmailObjectChunkGet3")).size();
    QPointer<TMailReadPanel> gone(reader);
    QTimer::singleShot(30, reader, [reader] { reader->SelfClose(); });
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-1")));
    View->actViewContent->trigger();
    ASSERT_TRUE(waitFor([&] { return !View->EmailReading() && !gone; }));
    // "Subject: Welcome\r\n\r\nHello" is seven pieces of four bytes.
    EXPECT_LT(Peers.AppServer.Received().filter(QStringLiteral("IVEmailObjectChunkGet3")).size() - calls, 7)
        << "the read went on after the panel closed";
    EXPECT_FALSE(Panel<TMailReadPanel>(QStringLiteral("InteractionViewEmail")));
}

// The screen-pop program's result as the agent reports it: the data panel's manual pop hands the
// interaction's data as name=value lines, each result code shown by its text (none for success
// and unknown codes), a failure only logged. The results are the screen-pop program's, which no
// simulator here gives: the pop is recorded by a stand-in.
struct TRecordingPop : IContactDataAgent {
    bool SendLockAndWait(MChangeContactDataKey&) override { return false; }
    bool CanChangeContactData() override { return false; }
    QString Setting(const QString&) override { return QString(); }
    int GetSupportFunctionDesiredHeight(const QString&) override { return 0; }
    void SetSupportFunctionDesiredHeight(const QString&, int) override {}
    int ManualPop(TQxContact&) override { return 0; }
    int ManualPopData(const QStringList& NameValues) override
    {
        Popped << NameValues;
        if (Result < 0)
            throw std::runtime_error("pop failed");
        return Result;
    }
    int Result = 0;
    QList<QStringList> Popped;
};

TEST_F(VazadInteractionView, TheDataPanelsScreenPopShowsTheResultText)
{
    Start();
    View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-1")));
    View->actViewInfo->trigger();
    auto* data = Panel<TInteractionViewDataFrm>(QStringLiteral("InteractionViewData"));
    ASSERT_TRUE(data);
    TRecordingPop pop;
    SetContactDataAgent(&pop);
    struct TRestore {
        ~TRestore() { SetContactDataAgent(nullptr); }
    } restore;
    auto information = [] {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(w); f && f->isVisible()) {
                out << f->Lines();
                delete f;
            }
        return out;
    };
    const struct {
        int Code;
        const char* Text;
    } rows[] = {{0, ""},
                {18000, "Initialization already done [18000]"},
                {18001, "Could not open the Screen Pop configuration file [18001]"},
                {18002, "Syntax error in configuration file [18002]"},
                {18003, "Unknown initialization error [18003]"},
                {18004, "Initialization not performed [18004]"},
                {18005, "Unknown pop reason [18005]"},
                {18006, ""},
                {18007, "Could not connect to the support system [18007]"},
                {18008, "Screen Pop module is not installed [18008]"},
                {-1, ""}};
    information(); // what the log-in showed
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Code);
        pop.Result = r.Code;
        data->btnVistrel->click();
        const QString text = QLatin1String(r.Text);
        EXPECT_EQ(information(), text.isEmpty() ? QStringList{} : QStringList{text});
    }
    ASSERT_FALSE(pop.Popped.isEmpty());
    EXPECT_EQ(pop.Popped.front(), QStringList{QStringLiteral("CustomerNo=1001")});
}

// The detail panels' desired heights: each reads the stored one for its name at creation (the
// panel manager sizes the column by it); when it goes, a height that is not 0 is stored again only
// under "auto_min_supfunc" on. A panel without a stored height (0, no wish) stores nothing.
class VazadInteractionViewHeights : public VazadInteractionView
{
protected:
    void OpenCloseAndRead(bool AutoMin)
    {
        if (AutoMin)
            Setting(QStringLiteral("auto_min_supfunc"), QStringLiteral("on"));
        TAgentRegistry reg;
        reg.SetSupportFunctionDesiredHeight(QStringLiteral("InteractionViewData"), 210);
        reg.SetSupportFunctionDesiredHeight(QStringLiteral("InteractionViewChat"), 220);
        Start();
        View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-2")));
        View->actViewInfo->trigger();
        View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-8")));
        View->actViewContent->trigger();
        View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-14")));
        View->actViewContent->trigger();
        auto* data = Panel<TInteractionViewDataFrm>(QStringLiteral("InteractionViewData"));
        auto* chat = Panel<TInteractionViewChatFrm>(QStringLiteral("InteractionViewChat"));
        auto* sms = Panel<TInteractionViewSMSFrm>(QStringLiteral("InteractionViewSMS"));
        ASSERT_TRUE(data && chat && sms);
        EXPECT_EQ(data->DesiredHeight(), 210);
        EXPECT_EQ(chat->DesiredHeight(), 220);
        EXPECT_EQ(sms->DesiredHeight(), 0);
        chat->ShowPanel();
        EXPECT_EQ(Frm->PanelManager()->PanelDesiredHeight(), 220) << "the largest wish of the shown panels";

        // The window sized them meanwhile; closed, they store what they wish now.
        data->SetDesiredHeight(260);
        chat->SetDesiredHeight(270);
        ASSERT_TRUE(waitFor([chat] { return chat->CanClose(); }));
        data->SelfClose();
        chat->SelfClose();
        sms->SelfClose();
        // Gone from the manager (a closing panel is hidden from GetPanel before that).
        ASSERT_TRUE(waitFor([this] {
            TPanelManager* m = Frm->PanelManager();
            for (int i = 0; i < m->Count(); ++i)
                if (m->GetPanel(i)->Name().startsWith(QLatin1String("InteractionView")) &&
                    m->GetPanel(i)->Name() != QLatin1String("InteractionView"))
                    return false;
            return true;
        }));
        EXPECT_EQ(reg.GetSupportFunctionDesiredHeight(QStringLiteral("InteractionViewData")),
                  AutoMin ? 260 : 210);
        EXPECT_EQ(reg.GetSupportFunctionDesiredHeight(QStringLiteral("InteractionViewChat")),
                  AutoMin ? 270 : 220);
        EXPECT_EQ(reg.GetSupportFunctionDesiredHeight(QStringLiteral("InteractionViewSMS")), 0);

        // Opened again, the chat panel reads what was stored.
        View->cggResult->SelectRow(RowOfCase(QStringLiteral("C-8")));
        View->actViewContent->trigger();
        chat = Panel<TInteractionViewChatFrm>(QStringLiteral("InteractionViewChat"));
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->DesiredHeight(), AutoMin ? 270 : 220);
    }
};

TEST_F(VazadInteractionViewHeights, StoredAgainUnderAutoMinSupFunc)
{
    OpenCloseAndRead(true);
}

TEST_F(VazadInteractionViewHeights, KeptAsTheyWereWithoutAutoMinSupFunc)
{
    OpenCloseAndRead(false);
}

} // namespace

} // namespace VazadInteractionViewTestFile
