// The conversations panel in Vazad's main window: the real window (offscreen) and its real panel,
// logged in against the simulated contact-centre and application servers in this process, which
// pass other agents' and administrators' messages and record what the agent sends.
#include "agent/gui/vazad/VazadWindowU.h"
#include "gui/dialogs/tests/ConfirmingSaveDialog.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/ConversationFrame.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/dialogs/SaveDialogU.h"
#include "agent/gui/writing/QuickTextSelectorFormU.h"
#include "agent/model/ConversationU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/session/QxUserU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcInstantMessages.h"

#include "testsupport/TestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadConversationsTestFile {

using namespace ixotest;

namespace {

class VazadConversations : public TVazadWindowTest {
protected:
    TConversationFrm* Panel() const
    {
        return dynamic_cast<TConversationFrm*>(Frm->PanelManager()->GetPanel(QStringLiteral("Conversations"), false));
    }

    static void Key(QWidget* W, int K, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, K, M);
        QCoreApplication::sendEvent(W, &press);
    }
};

// Bob's message registers the panel in its list view; opening his row confirms the read to the
// server, shows the history and the reply field; Enter sends the trimmed reply (read receipt asked
// of an agent) and empties the field, Ctrl+Enter breaks the line; a refused message keeps the
// text; Bob's receipt fills the status line.
TEST_F(VazadConversations, AMessageIsReadAnsweredAndConfirmed)
{
    Start();
    Peers.Cc.Send(ccsim::InstantMessageText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg"),
                                            QStringLiteral("Lunch?"), true));
    ASSERT_TRUE(waitFor([this] { return Panel() && Panel()->ListCount() == 1; }));
    TConversationFrm* p = Panel();
    EXPECT_FALSE(p->pnlList->isHidden());
    EXPECT_TRUE(p->pnlConversationLog->isHidden());
    EXPECT_FALSE(p->OpenConversation());
    EXPECT_EQ(p->cggConversations->Cells(0, p->FirstDataRow()), "1");
    const QString name = p->cggConversations->Cells(1, p->FirstDataRow());
    EXPECT_TRUE(name.contains("Bob")) << name.toStdString();

    p->cggConversations->GoToCell(1, p->FirstDataRow());
    Key(p->cggConversations->Grid, Qt::Key_Return);
    ASSERT_TRUE(p->OpenConversation());
    EXPECT_FALSE(p->pnlConversationLog->isHidden());
    EXPECT_EQ(p->lblRemotePart->text(), name);
    EXPECT_TRUE(p->reConversationLog->toPlainText().contains("Lunch?"));
    EXPECT_FALSE(p->reEntryField->isHidden());
    EXPECT_EQ(p->OpenConversation()->NumberOfUnreadEntries(), 0);
    ASSERT_TRUE(waitFor([this] { return Received("messageRead").size() == 1; }));
    EXPECT_EQ(Received("messageRead")[0].Field("destinationAgentName"), "bob");

    p->reEntryField->setPlainText(QStringLiteral("  Sure"));
    p->reEntryField->moveCursor(QTextCursor::End);
    Key(p->reEntryField, Qt::Key_Return, Qt::ControlModifier);
    p->reEntryField->insertPlainText(QStringLiteral("at noon  "));
    EXPECT_EQ(p->reEntryField->toPlainText(), "  Sure\nat noon  ");
    Key(p->reEntryField, Qt::Key_Return);
    ASSERT_EQ(Received("message").size(), 1u);
    const ccsim::TCcRequest sent = Received("message")[0];
    EXPECT_EQ(sent.Field("destinationType"), "agent");
    EXPECT_EQ(sent.Kinds.at("destinationType"), "identifier");
    EXPECT_EQ(sent.Field("destinationAddress"), "bob");
    EXPECT_EQ(sent.Field("text"), "Sure\nat noon");
    EXPECT_EQ(sent.Field("confirmWhenRead"), "true");
    EXPECT_TRUE(p->reEntryField->toPlainText().isEmpty());
    EXPECT_TRUE(p->reConversationLog->toPlainText().contains("Sure\nat noon"));

    // A blank text is not sent; a refused one stays in the field.
    p->reEntryField->setPlainText(QStringLiteral("   "));
    Key(p->reEntryField, Qt::Key_Return);
    EXPECT_EQ(Received("message").size(), 1u);
    Model.Script(QStringLiteral("message"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("agentNotLoggedIn"), 1);
    p->reEntryField->setPlainText(QStringLiteral("Hello?"));
    Key(p->reEntryField, Qt::Key_Return);
    EXPECT_EQ(Received("message").size(), 2u);
    EXPECT_EQ(p->reEntryField->toPlainText(), "Hello?");
    // The refusal names the destination: the agent files a system entry in that conversation.
    ASSERT_TRUE(waitFor([&] {
        return p->reConversationLog->toPlainText().contains("The receiving agent is not logged in");
    })) << p->reConversationLog->toPlainText().toStdString();

    Peers.Cc.Send(ccsim::MessageReadText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg")));
    ASSERT_TRUE(waitFor([&] { return p->lblMessageStatus->text().contains("Message was read by Bob Berg"); }))
        << p->lblMessageStatus->text().toStdString();
    EXPECT_FALSE(p->reConversationLog->toPlainText().contains("Message was read"));

    // Back to the list: the unsent text is kept for the conversation.
    p->btnConversationsList->click();
    EXPECT_FALSE(p->OpenConversation());
    EXPECT_FALSE(p->pnlList->isHidden());
    p->cggConversations->GoToCell(1, p->FirstDataRow());
    Key(p->cggConversations->Grid, Qt::Key_Return);
    EXPECT_EQ(p->reEntryField->toPlainText(), "Hello?");
}

// Two administrators' messages make one row that cannot be answered; Delete terminates a
// conversation.
TEST_F(VazadConversations, AdministratorsShareOneRowWithoutReplyField)
{
    Start();
    Peers.Cc.Send(ccsim::AdminMessageText(QStringLiteral("sue"), QStringLiteral("Meeting at 3")));
    Peers.Cc.Send(ccsim::AdminMessageText(QStringLiteral("tom"), QStringLiteral("Queue is long")));
    Peers.Cc.Send(ccsim::InstantMessageText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg"),
                                            QStringLiteral("Hi"), false));
    ASSERT_TRUE(waitFor([this] { return Panel() && Panel()->ListCount() == 2; }));
    TConversationFrm* p = Panel();
    int admin = -1;
    for (int r = p->FirstDataRow(); r < p->FirstDataRow() + 2; ++r)
        if (p->cggConversations->Cells(1, r) == "Administrator messages")
            admin = r;
    ASSERT_GE(admin, 0);
    p->cggConversations->GoToCell(1, admin);
    Key(p->cggConversations->Grid, Qt::Key_Return);
    ASSERT_TRUE(p->OpenConversation());
    EXPECT_TRUE(p->OpenConversation()->IsSysAgent());
    const QString log = p->reConversationLog->toPlainText();
    EXPECT_TRUE(log.contains("Meeting at 3") && log.contains("Queue is long")) << log.toStdString();
    EXPECT_TRUE(p->reEntryField->isHidden());
    EXPECT_TRUE(p->pnlMsgStatus->isHidden());
    EXPECT_TRUE(Received("messageRead").empty());

    p->btnConversationsList->click();
    p->cggConversations->GoToCell(1, p->FirstDataRow());
    Key(p->cggConversations->Grid, Qt::Key_Delete);
    EXPECT_EQ(p->ListCount(), 1);
    EXPECT_EQ(dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser())->FIMConversations->Count(), 1);
}

// The list is the project's grid: the cells hold what a screen reader reads (unread count, name,
// the sortable time), the close cell turns hot under the pointer over its button and cold when the
// pointer leaves the grid; a press and release on it terminates that conversation only; the export
// proposes "ConversationsList.xls" and writes a workbook. Paste inserts the clipboard as plain text.
TEST_F(VazadConversations, TheListIsAGridWithCloseButtonsAndAnExport)
{
    Start();
    Peers.Cc.Send(ccsim::InstantMessageText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg"),
                                            QStringLiteral("Hi"), false));
    Peers.Cc.Send(ccsim::InstantMessageText(QStringLiteral("eve"), QStringLiteral("Eve"), QStringLiteral("Ek"),
                                            QStringLiteral("Hello"), false));
    ASSERT_TRUE(waitFor([this] { return Panel() && Panel()->ListCount() == 2; }));
    TConversationFrm* p = Panel();
    TStringGrid* g = p->cggConversations->Grid;
    const int first = p->FirstDataRow();
    EXPECT_EQ(p->cggConversations->Cells(0, first), "1");
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"))
                    .match(p->cggConversations->Cells(2, first))
                    .hasMatch())
        << p->cggConversations->Cells(2, first).toStdString();
    const QString second = p->RowKey(first + 1);

    // Over the cell but beside the button: nothing; over the button: hot; leaving: cold.
    const QRect cell = g->CellRect(3, first + 1);
    auto move = [g](QPoint At) {
        QMouseEvent e(QEvent::MouseMove, At, g->viewport()->mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(g->viewport(), &e);
    };
    move(cell.topLeft() + QPoint(1, 1));
    EXPECT_EQ(p->HotCloseRow(), -1);
    move(cell.center());
    EXPECT_EQ(p->HotCloseRow(), first + 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(g->viewport(), &leave);
    EXPECT_EQ(p->HotCloseRow(), -1);

    // Pressed elsewhere and released over the button: nothing closes; pressed and released on it:
    // that conversation goes.
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, first + 1).center());
    move(cell.center());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(p->ListCount(), 2);
    p->btnConversationsList->click();
    move(g->CellRect(3, first + 1).center());
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, g->CellRect(3, first + 1).center());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, g->CellRect(3, first + 1).center());
    ASSERT_EQ(p->ListCount(), 1);
    EXPECT_NE(p->RowKey(first), second);
    TAgentUser* user = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
    EXPECT_EQ(user->FIMConversations->Find(second), nullptr);

    TempFolder out;
    QString proposed;
    p->cggConversations->SaveDialogFactory = [&] { return std::make_unique<TConfirmingSaveDialog>(out.path(), proposed); };
    p->cggConversations->pmiStdExportClick();
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("ConversationsList"))) << proposed.toStdString();
    EXPECT_GT(QFileInfo(out.path(QStringLiteral("ConversationsList.xlsx"))).size(), 0)
        << QDir(out.path()).entryList(QDir::Files).join(QLatin1Char(',')).toStdString();

    // Paste: the clipboard's plain text, never its markup.
    p->OpenRow(first);
    ASSERT_TRUE(p->OpenConversation());
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>bold</b>"));
    mime->setText(QStringLiteral("plain <b>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    p->reEntryField->clear();
    p->actPasteExecute();
    EXPECT_EQ(p->reEntryField->toPlainText(), "plain <b>");
    EXPECT_FALSE(p->reEntryField->toHtml().contains("font-weight:700"));
}

// Entering the reply field attaches the window's quick-text selector: "#" pops up the agent's
// acronyms under it, and a chosen one replaces "#" and the typed letters.
TEST_F(VazadConversations, TheReplyFieldHasTheWindowsQuickTexts)
{
    Start();
    Peers.Cc.Send(ccsim::InstantMessageText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg"),
                                            QStringLiteral("Hi"), false));
    ASSERT_TRUE(waitFor([this] { return Panel() && Panel()->ListCount() == 1; }));
    TConversationFrm* p = Panel();
    Frm->show();
    Frm->activateWindow();
    ASSERT_TRUE(waitFor([this] { return Frm->isActiveWindow(); }));
    Frm->Action(QStringLiteral("actConversations"))->trigger();
    p->OpenRow(p->FirstDataRow());
    p->reEntryField->setFocus();
    ASSERT_TRUE(waitFor([p] { return p->reEntryField->hasFocus(); }));
    auto* selector = Frm->findChild<TQTSelectForm*>();
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->Editor(), p->reEntryField);
    QTest::keyClicks(p->reEntryField, QStringLiteral("#b"));
    ASSERT_TRUE(waitFor([selector] { return selector->isVisible(); }));
    EXPECT_EQ(selector->Filter(), "b");
    EXPECT_EQ(selector->lbQTexts->count(), 1);
    selector->lbQTexts->setCurrentRow(0);
    selector->SelectItem();
    EXPECT_EQ(p->reEntryField->toPlainText(), "Goodbye");
}

} // namespace

} // namespace VazadConversationsTestFile
