// Operator messages of a marked agent through the real panel against the simulated server's
// stored procedures: adding through the memo editor, the links a message offers, deleting two and
// undoing twice (the later deleted first), a new message left empty, read-only messages.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/model/OperatorMessagesU.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>

#include "gui/dialogs/DateTimeFrameU.h"
#include "QxCommon/SysUtilsU.h"

#include <gtest/gtest.h>

namespace
{

class FinderOpMsg : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        W.Main.OnOperatorMessages = [this](const MOperatorMessages& M) {
            if (Panel)
                Panel->SetUserOperatorMessages(M.UserId(), M.UserSource(), M.SourceType(), M.UcDirectoryName(),
                                               &M.OperatorMessageList());
        };
        Search(QStringLiteral("Andersson Alice"));
        const int row = int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1;
        ASSERT_GT(row, 0);
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(row);
        Panel->ResultSelectionChanged();
        Panel->tmrMarkedPersonTimer();
    }
    QStringList Texts() const
    {
        QStringList out;
        for (int r = 1; r < Panel->qxgOpMsg->RowCount(); ++r)
            if (const TOperatorMessage* m = Panel->OpMsgAt(r))
                out << m->MessageText();
        return out;
    }
    int RowOfText(const QString& Text) const
    {
        for (int r = 1; r < Panel->qxgOpMsg->RowCount(); ++r)
            if (const TOperatorMessage* m = Panel->OpMsgAt(r); m && m->MessageText() == Text)
                return r;
        return -1;
    }
    // A new message typed into the empty last row's editor.
    void Add(const QString& Text)
    {
        const int last = Panel->qxgOpMsg->Grid->RowCount() - 1;
        Panel->qxgOpMsg->Edit(0, last, nullptr);
        ASSERT_TRUE(Panel->memOpMsgText->isVisible() || Panel->memOpMsgText->parentWidget());
        Panel->memOpMsgText->setPlainText(Text);
        Panel->memOpMsgText->hide();
        if (!Text.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return Texts().contains(Text); }))
                << Texts().join(QLatin1Char('|')).toStdString();
        }
    }
    void Delete(const QString& Text)
    {
        const int r = RowOfText(Text);
        ASSERT_GT(r, 0) << Text.toStdString();
        Panel->qxgOpMsg->GoToCell(0, r);
        Panel->qxgOpMsg->StdDel();
        ASSERT_TRUE(waitFor([&] { return !Texts().contains(Text); })) << Texts().join(QLatin1Char('|')).toStdString();
    }
};

TEST_F(FinderOpMsg, AddDeleteAndUndoTwiceLaterFirst)
{
    const auto mark = Server.Received().size();
    Add(QStringLiteral("first"));
    Add(QStringLiteral("second"));
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("callStoredProc")).size(), 2);
    EXPECT_FALSE(Panel->pmiUndo->isEnabled());
    Delete(QStringLiteral("first"));
    Delete(QStringLiteral("second"));
    EXPECT_TRUE(Panel->pmiUndo->isEnabled());
    Panel->pmiUndo->trigger();
    ASSERT_TRUE(waitFor([&] { return Texts().contains(QStringLiteral("second")); }));
    EXPECT_FALSE(Texts().contains(QStringLiteral("first"))) << "the later deleted comes back first";
    EXPECT_TRUE(Panel->pmiUndo->isEnabled());
    Panel->pmiUndo->trigger();
    ASSERT_TRUE(waitFor([&] { return Texts().contains(QStringLiteral("first")); }));
    EXPECT_FALSE(Panel->pmiUndo->isEnabled());

    // A new message left empty goes without a request.
    const auto before = ReceivedSince(mark, QStringLiteral("callStoredProc")).size();
    const int rows = Panel->qxgOpMsg->RowCount();
    Add(QString());
    EXPECT_EQ(Panel->qxgOpMsg->RowCount(), rows);
    QCoreApplication::processEvents();
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("callStoredProc")).size(), before);
}

TEST_F(FinderOpMsg, AMessageOffersItsNumbersAddressesAndLinks)
{
    const QString text = QStringLiteral("Call tel:0-123-45 or mail anna@example.com, see WWW.Example.se/ tel:0-123-45");
    Add(text);
    Panel->qxgOpMsg->GoToCell(0, RowOfText(text));
    Q_EMIT Panel->qxgOpMsg->pumGrid->aboutToShow();
    auto captions = [](QMenu* M) {
        QStringList out;
        for (QAction* a : M->actions())
            out << a->text();
        return out;
    };
    ASSERT_TRUE(Panel->pmiOpMsgUseNumber->menuAction()->isVisible());
    EXPECT_EQ(captions(Panel->pmiOpMsgUseNumber), QStringList{QStringLiteral("012345")});
    EXPECT_EQ(captions(Panel->pmiOpMsgOpenUrl), QStringList{QStringLiteral("www.example.se")});
    EXPECT_TRUE(Panel->N4->isVisible());
    // "anna@example.com," with its comma is no bare address.
    EXPECT_FALSE(Panel->pmiOpMsgUseAddress->menuAction()->isVisible());
    // Editable: its hint is the stop-time hint in column 1, none of its own in column 0.
    EXPECT_FALSE(Panel->OpMsgCellHint(0, RowOfText(text)).has_value());
    EXPECT_TRUE(Panel->OpMsgCellHint(1, RowOfText(text)).has_value());
    // (A number in the search box is a number to dial: the result and the marked person's
    // messages go.)
    Panel->pmiOpMsgUseNumber->actions().first()->trigger();
    EXPECT_EQ(Panel->sbfFind->text(), QStringLiteral("012345"));
}

} // namespace

TEST_F(FinderOpMsg, StopTimeEditorSetsAndClearsTheStopTime)
{
    // The operator pane widened (at its least width it counts as closed, its pages disabled).
    Panel->resize(900, 700);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel));
    Panel->SetOperatorWidth(320);
    ASSERT_TRUE(Panel->tsOpMessages->isEnabled());
    Add(QStringLiteral("Back at three"));
    int row = RowOfText(QStringLiteral("Back at three"));
    ASSERT_GT(row, 0);
    ASSERT_EQ(Panel->OpMsgAt(row)->StopTime(), 0);
    // Without a stop time the editor offers now + 5 minutes, unchecked, the time not editable.
    Panel->qxgOpMsg->GoToCell(1, row);
    Panel->qxgOpMsg->Edit(1, row, nullptr);
    auto* f = Panel->dtfOpMsgStopTime;
    ASSERT_FALSE(f->isHidden());
    EXPECT_FALSE(f->dtpDate->Checked());
    EXPECT_FALSE(f->dtpTime->isEnabled());
    EXPECT_EQ(f->width(), 140);
    const TDateTime offered = f->DateTime();
    EXPECT_NEAR(offered - Now(), 5.0 / (24 * 60), 1.0 / (24 * 60));
    // Checked: the time follows; leaving the editor sends the change, and the fresh list has it.
    f->dtpDate->SetChecked(true);
    EXPECT_TRUE(f->dtpTime->isEnabled());
    const auto mark = Server.Received().size();
    Panel->dtfOpMsgStopTimeExit();
    EXPECT_TRUE(f->isHidden());
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("callStoredProc")).size() == 1; }));
    ASSERT_TRUE(waitFor([&] {
        const int r = RowOfText(QStringLiteral("Back at three"));
        return r > 0 && Panel->OpMsgAt(r)->StopTime() != 0;
    }));
    // Opened again it shows the stop time checked; unchecked and left, the stop time goes.
    row = RowOfText(QStringLiteral("Back at three"));
    Panel->qxgOpMsg->GoToCell(1, row);
    Panel->qxgOpMsg->Edit(1, row, nullptr);
    EXPECT_TRUE(f->dtpDate->Checked());
    EXPECT_TRUE(f->dtpTime->isEnabled());
    f->dtpDate->SetChecked(false);
    Panel->dtfOpMsgStopTimeExit();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("callStoredProc")).size() == 2; }));
    ASSERT_TRUE(waitFor([&] {
        const int r = RowOfText(QStringLiteral("Back at three"));
        return r > 0 && Panel->OpMsgAt(r)->StopTime() == 0;
    }));
    // Leaving without a change sends nothing.
    row = RowOfText(QStringLiteral("Back at three"));
    Panel->qxgOpMsg->GoToCell(1, row);
    Panel->qxgOpMsg->Edit(1, row, nullptr);
    Panel->dtfOpMsgStopTimeExit();
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("callStoredProc")).size(), 2u);
}
