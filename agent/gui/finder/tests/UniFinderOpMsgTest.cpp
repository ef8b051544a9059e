// Operator messages of a marked agent through the real panel against the simulated server's
// stored procedures: adding through the memo editor, the links a message offers, deleting two and
// undoing twice (the later deleted first), a new message left empty, read-only messages.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/model/OperatorMessagesU.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QTimeEdit>

#include "gui/dialogs/DateTimeFrameU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QImage>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderOpMsgTestFile {

namespace
{

class FinderOpMsg : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        W.Main.OnOperatorMessages = [this](const MOperatorMessages& M) {
            ++Replies;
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
    // Every operator-message list asked for since the panel's start has been answered and taken.
    bool AllAnswered(std::size_t AtLeast) const
    {
        const auto asked = std::size_t(ReceivedSince(0, QStringLiteral("getOperatorMessages")).size());
        return asked >= AtLeast && std::size_t(Replies) == asked;
    }
    int Replies = 0;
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

// A message typed while a reply refreshes the grid keeps its row and is saved as typed: "first" goes
// with Enter, "second" is typed in the next row while the reply to "first" arrives, and Enter adds
// it (the reply's current row, "first", is not changed). The same for a message typed before the
// marking's own lists have come.
TEST_F(FinderOpMsg, AMessageTypedWhileARefreshArrivesIsAddedAndOverwritesNothing)
{
    const auto procedures = [&](std::size_t Mark) {
        QStringList out;
        const auto all = Server.Received();
        for (std::size_t i = Mark; i < all.size(); ++i)
            if (all[i].Identifier == QLatin1StringView("callStoredProc"))
                out << all[i].Text;
        return out;
    };
    const auto typeInLastRow = [&](const QString& Text) {
        Panel->qxgOpMsg->Edit(0, Panel->qxgOpMsg->Grid->RowCount() - 1, nullptr);
        ASSERT_FALSE(Panel->memOpMsgText->isHidden());
        QTest::keyClicks(Panel->memOpMsgText, Text);
    };
    ASSERT_TRUE(waitFor([&] { return AllAnswered(1); }));
    const auto mark = Server.Received().size();
    typeInLastRow(QStringLiteral("first"));
    QTest::keyClick(Panel->memOpMsgText, Qt::Key_Return);
    ASSERT_TRUE(Panel->memOpMsgText->isHidden());
    // No event has run: the reply to "first" is still to come while "second" is typed.
    typeInLastRow(QStringLiteral("second"));
    const int asked = int(ReceivedSince(0, QStringLiteral("getOperatorMessages")).size());
    ASSERT_TRUE(waitFor([&] { return AllAnswered(std::size_t(asked) + 1); }));
    ASSERT_TRUE(waitFor([&] {
        const int r = RowOfText(QStringLiteral("first"));
        return r > 0 && !Panel->OpMsgAt(r)->MessageId().isEmpty();
    })) << Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Panel->memOpMsgText->isHidden()) << "the edit goes on through the refresh";
    EXPECT_EQ(Panel->memOpMsgText->toPlainText(), QStringLiteral("second"));
    QTest::keyClick(Panel->memOpMsgText, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return Texts().contains(QStringLiteral("second")); }))
        << Texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([&] { return AllAnswered(std::size_t(asked) + 2); }));
    EXPECT_TRUE(Texts().contains(QStringLiteral("first"))) << Texts().join(QLatin1Char('|')).toStdString();
    const QStringList sent = procedures(mark);
    ASSERT_EQ(sent.size(), 2) << sent.join(QLatin1Char('\n')).toStdString();
    for (const QString& t : sent)
        EXPECT_TRUE(t.contains(QStringLiteral("AgentOperatorMessageAdd"))) << t.toStdString();
    EXPECT_TRUE(sent[1].contains(QStringLiteral("\"second\""))) << sent[1].toStdString();

    // Typed before the marking's lists come: the message of the list stays as it was.
    QString error;
    ASSERT_TRUE(Directory.AddAgentOperatorMessage(QStringLiteral("agent1"), QStringLiteral("agent9"),
                                                  QStringLiteral("kept"), error))
        << error.toStdString();
    const auto before = Server.Received().size();
    const int lists = int(ReceivedSince(0, QStringLiteral("getOperatorMessages")).size());
    Panel->tmrMarkedPersonTimer();
    typeInLastRow(QStringLiteral("early"));
    ASSERT_TRUE(waitFor([&] { return RowOfText(QStringLiteral("kept")) > 0; }));
    ASSERT_TRUE(waitFor([&] { return AllAnswered(std::size_t(lists) + 1); }));
    EXPECT_EQ(Panel->memOpMsgText->toPlainText(), QStringLiteral("early"));
    QTest::keyClick(Panel->memOpMsgText, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return Texts().contains(QStringLiteral("early")); }))
        << Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Texts().contains(QStringLiteral("kept")));
    const QStringList late = procedures(before);
    ASSERT_EQ(late.size(), 1) << late.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(late[0].contains(QStringLiteral("AgentOperatorMessageAdd"))) << late[0].toStdString();
}

// The server checks the agent's right to the procedures: without it the message typed is refused
// (result code 1000) and the messages fetched again do not hold it.
TEST_F(FinderOpMsg, WithoutTheRightTheServerAddsNothing)
{
    ASSERT_TRUE(waitFor([&] { return AllAnswered(1); }));
    Db.Exec(QStringLiteral("DELETE FROM access_functions WHERE agent_name = 'agent9' AND object_class_name = '%1'")
                .arg(QString::fromLatin1(ccsim::TCcDirectory::OperatorMessageRight)));
    const int asked = int(ReceivedSince(0, QStringLiteral("getOperatorMessages")).size());
    Panel->qxgOpMsg->Edit(0, Panel->qxgOpMsg->Grid->RowCount() - 1, nullptr);
    QTest::keyClicks(Panel->memOpMsgText, QStringLiteral("refused"));
    QTest::keyClick(Panel->memOpMsgText, Qt::Key_Return);
    // The refusal's reply fetches the messages again: without the one typed.
    ASSERT_TRUE(waitFor([&] { return AllAnswered(std::size_t(asked) + 1); }));
    EXPECT_FALSE(Texts().contains(QStringLiteral("refused"))) << Texts().join(QLatin1Char('|')).toStdString();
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

TEST_F(FinderOpMsg, AttendanceMessagesOnGreyNoStopTimeAndWrappedText)
{
    // A message the "marvin" attendance system keeps on agent1's person there, and a long one
    // this system keeps on agent1, without a stop time; fetched again as a new marking does.
    Db.Exec(QStringLiteral("INSERT INTO operator_messages(source_type, user_id, message_text, last_changed_time) "
                           "VALUES('marvin', 'm1001', 'On leave', '20240101 10:00:00')"));
    const QString wrapped = QStringLiteral("Prefers mail in the mornings and calls in the afternoon; ask the "
                                           "switchboard for the deputy when the line is busy for long. On "
                                           "Fridays the office closes at three, and urgent matters go to the "
                                           "team's shared number or to the manager on duty that week");
    QString error;
    ASSERT_TRUE(Directory.AddAgentOperatorMessage(QStringLiteral("agent1"), QStringLiteral("agent9"), wrapped, error))
        << error.toStdString();
    Panel->resize(1000, 800);
    Panel->show();
    // Room for both rows in the bottom panel.
    Panel->sptFunctions->setSizes({300, 500});
    Panel->SetOperatorWidth(600);
    ASSERT_TRUE(Panel->OperatorOpen());
    const auto asked = std::size_t(ReceivedSince(0, QStringLiteral("getOperatorMessages")).size());
    Panel->tmrMarkedPersonTimer();
    // The agent's, the marvin person's and this system's lists for it.
    ASSERT_TRUE(waitFor([&] { return AllAnswered(asked + 3); }));
    ASSERT_GT(RowOfText(QStringLiteral("On leave")), 0) << Texts().join(QLatin1Char('|')).toStdString();
    ASSERT_GT(RowOfText(wrapped), 0);
    const int marvin = RowOfText(QStringLiteral("On leave")), own = RowOfText(wrapped);
    auto* g = Panel->qxgOpMsg->Grid;
    // Neither row current: both at level 0 (and both in sight).
    Panel->qxgOpMsg->GoToCell(0, g->RowCount() - 1);
    ASSERT_EQ(g->TopRow(), 1);

    // The attendance system's message: grey, no editor, no deletion, a hint naming its source.
    ASSERT_TRUE(Panel->OpMsgCellLook(0, marvin).has_value());
    EXPECT_EQ(Panel->OpMsgCellLook(0, marvin)->Kind, 1);
    EXPECT_EQ(Panel->OpMsgCellLook(1, marvin)->Text, QString()) << "no stop time said for a read-only message";
    EXPECT_EQ(Panel->OpMsgCellLook(0, own)->Kind, 0);
    Panel->qxgOpMsg->Edit(0, marvin, nullptr);
    EXPECT_TRUE(Panel->memOpMsgText->isHidden());
    const auto mark = Server.Received().size();
    Panel->qxgOpMsg->GoToCell(0, marvin);
    Panel->qxgOpMsg->StdDel();
    QCoreApplication::processEvents();
    EXPECT_GT(RowOfText(QStringLiteral("On leave")), 0);
    EXPECT_TRUE(ReceivedSince(mark, QStringLiteral("callStoredProc")).isEmpty());
    EXPECT_TRUE(Panel->OpMsgCellHint(0, marvin).value_or(QString()).contains(QStringLiteral("cannot be edited in Ixo")));
    Panel->qxgOpMsg->GoToCell(0, g->RowCount() - 1);

    // This system's message without a stop time says so, faded; the column fits that text.
    const auto noStop = Panel->OpMsgCellLook(1, own);
    ASSERT_TRUE(noStop.has_value());
    EXPECT_EQ(noStop->Text, QStringLiteral("No stop time"));
    EXPECT_EQ(noStop->Style, 5);
    const int noStopWidth = g->fontMetrics().horizontalAdvance(QStringLiteral("No stop time"));
    EXPECT_GE(g->ColWidths(1), noStopWidth + 6);
    EXPECT_LT(g->ColWidths(1), noStopWidth + 20);

    // Drawn: the grey background of the attendance system's row; the long text from the top of
    // its cell down to its last line (the frame alone writes one line in the middle).
    ASSERT_EQ(RowOfText(QStringLiteral("On leave")), marvin);
    ASSERT_EQ(RowOfText(wrapped), own);
    const QImage shot = g->viewport()->grab().toImage();
    const QRect grey = g->CellRect(0, marvin), text = g->CellRect(0, own);
    EXPECT_EQ(shot.pixelColor(grey.right() - 2, grey.bottom() - 1), ColorToQColor(GetHighlightBackColour(1, 0)));
    const QColor back = ColorToQColor(GetHighlightBackColour(0, 0));
    EXPECT_EQ(shot.pixelColor(text.right() - 2, text.bottom() - 1), back);
    const int line = g->fontMetrics().height();
    const int lines = (text.height() - 9) / line;
    ASSERT_GE(lines, 3) << "the row is as high as its wrapped text";
    auto ink = [&](int Top, int Bottom) {
        for (int y = text.top() + Top; y < text.top() + Bottom; ++y)
            for (int x = text.left() + 3; x < text.right() - 3; ++x)
                if (shot.pixelColor(x, y) != back)
                    return true;
        return false;
    };
    // (A line centred in the cell reaches neither band.)
    EXPECT_TRUE(ink(2, 2 + line / 2)) << "the first line at the top";
    const int last = 2 + (lines - 1) * line;
    EXPECT_TRUE(ink(last + line / 4, last + 3 * line / 4)) << "the last line at the bottom";

    // A narrower pane: the stop-time column at most a third of the frame, the rows taller.
    const int tall = g->RowHeights(own);
    Panel->SetOperatorWidth(260);
    EXPECT_LE(g->ColWidths(1), (Panel->qxgOpMsg->width() + 2) / 3);
    EXPECT_GT(g->RowHeights(own), tall);
}

} // namespace UniFinderOpMsgTestFile
