// The chat window through the real main window and agent against the simulated server's chat
// service over a real socket: a chat offered, accepted, written both ways, refused, dropped and
// terminated, the panel following the contact all along.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/gui/chat/ChatForm.h"
#include "agent/gui/chat/ChatFrame.h"
#include "agent/gui/chat/ChatMainFrmIntf.h"
#include "agent/gui/writing/SpellCheckFormU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/ChatU.h"
#include "QxCommon/tests/LogCapture.h"
#include "sim/appserver/SimAppServer.h"
#include "agent/link/EngineMessagesU.h"
#include "sim/ccserver/CcChat.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcSpell.h"

#include "QxCommon/OSAPIU.h"
#include "platform/sound/SoundPlayer.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormChatTestFile {

using namespace ixotest;
using namespace mainformtest;

namespace {

class MainFormChat : public MainFormHarness {
protected:
    void SetUp() override
    {
        MainFormHarness::SetUp();
        Chat.SetClock([] { return QStringLiteral("10:00:30"); });
    }

    // Logged in, on a level that takes chats: the chat window is there.
    void StartWithChat()
    {
        Start();
        ASSERT_TRUE(Frm->Initialized());
        // The model answers the start's own work level: that answer lands first, or it would
        // take the chat level back.
        ASSERT_TRUE(waitFor([this] { return Agent->GetFuncIsActive(afSetWorkLevel); }));
        ChatLevel(true);
        ASSERT_TRUE(waitFor([this] { return Window() != nullptr; }));
    }
    void ChatLevel(bool On)
    {
        Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=false)~funList=[<pauseAgent>]~)"
                                       R"(workLevelData=[(chatIncPush=%1)~(workLevel=queue)]]})")
                            .arg(On ? "true" : "false"));
    }
    TChatMainFrm* Window() const { return qobject_cast<TChatMainFrm*>(Frm->ChatMainForm()); }

    // Offered and accepted through the window's accept action.
    TChatFrm* Accepted(int Id, const QString& Cid, const QString& Entrance = QStringLiteral("Ordinarie"),
                       const QString& Topic = QString())
    {
        QList<QPair<QString, QString>> data{{QStringLiteral("customerName"), QStringLiteral("Anna Lind")},
                                            {QStringLiteral("Entrance"), Entrance},
                                            {QStringLiteral("Cid"), Cid},
                                            {QStringLiteral("contactSourceType"), QStringLiteral("chat")}};
        if (!Topic.isEmpty())
            data.append({QStringLiteral("topic"), Topic});
        Chat.OfferChat(Id, data);
        if (!waitFor([this] { return Agent->GetFuncIsActive(afAcceptContact); }))
            return nullptr;
        Frm->Action(QStringLiteral("actAcceptContact"))->trigger();
        if (!waitFor([this, Id] { return Window()->Panel(Id) && Agent->GetFuncIsActive(afSendChatEntry); }))
            return nullptr;
        return Window()->Panel(Id);
    }

    static void Type(QWidget* W, const QString& Text)
    {
        for (QChar ch : Text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(W, &press);
        }
    }
    static void Enter(QWidget* W, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Mods, QStringLiteral("\r"));
        QApplication::sendEvent(W, &press);
    }
    std::vector<QString> EntriesSent() const
    {
        std::vector<QString> r;
        for (const ccsim::TCcChatSent& s : Chat.Sent())
            if (!s.Pen)
                r.push_back(s.Text);
        return r;
    }
    QList<bool> PensSent() const
    {
        QList<bool> r;
        for (const ccsim::TCcChatSent& s : Chat.Sent())
            if (s.Pen)
                r << s.PenOn;
        return r;
    }

    ccsim::TCcContactModel Model{Server};
    ccsim::TCcChat Chat{Server, Model};
    ccsim::TCcSpell Spell{Server};
};

// ---- spelling against the simulated server's Hunspell dictionary

class MainFormChatSpelling : public MainFormChat {
protected:
    TChatFrm* Ready()
    {
        StartWithChat();
        return Accepted(501, QStringLiteral("C-501"));
    }
    static TSpellCheckForm* Speller() { return ChatMainFrm()->SpellChecker(); }
    std::vector<QStringList> Batches() const
    {
        std::vector<QStringList> r;
        for (const ccsim::TCcSpellRequest& q : Spell.Requests())
            if (q.WordToAdd.isEmpty())
                r.push_back(q.Words);
        return r;
    }
    static void SetInput(TChatFrm* P, const QString& Text)
    {
        P->reInput->setPlainText(Text);
        QTextCursor c = P->reInput->textCursor();
        c.movePosition(QTextCursor::End);
        P->reInput->setTextCursor(c);
    }
    bool Showing(const QString& Word) const
    {
        return waitFor([Word] { return Speller()->isVisible() && Speller()->edtOld->text() == Word; });
    }
};

TEST_F(MainFormChatSpelling, AutomaticSpellingSendsAKnownTextAtOnceAndAChangedOneOnOk)
{
    TChatFrm* panel = Ready();
    ASSERT_TRUE(panel);
    // One language: spelling without a language menu.
    EXPECT_TRUE(panel->miSpell->isVisible());
    EXPECT_FALSE(panel->miLang->menuAction()->isVisible());
    panel->miAutoSpell->trigger();
    EXPECT_FALSE(panel->miSpell->isEnabled());
    EXPECT_EQ(panel->SpellSetting("auto"), "on");

    // All known (numbers never asked, a hyphenated word as one): sent without the dialog.
    Type(panel->reInput, QStringLiteral("Your well-known parcel 42 is here"));
    Enter(panel->reInput);
    ASSERT_TRUE(waitFor([this] { return EntriesSent().size() == 1; }));
    EXPECT_EQ(EntriesSent().back(), "Your well-known parcel 42 is here");
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0], (QStringList{"Your", "well-known", "parcel", "is", "here"}));
    EXPECT_EQ(Spell.Requests()[0].Language, "en");
    EXPECT_FALSE(Speller()->isVisible());

    // An unknown word: the dialog offers the dictionary's suggestions; Change, then OK sends.
    Type(panel->reInput, QStringLiteral("The parcle is late"));
    Enter(panel->reInput);
    ASSERT_TRUE(Showing("parcle"));
    EXPECT_EQ(EntriesSent().size(), 1u);
    EXPECT_TRUE(Speller()->btnOK->isVisible());
    EXPECT_EQ(Speller()->btnOK->text(), "&OK - Send");
    EXPECT_EQ(Speller()->btnCancel->text(), "&Cancel");
    EXPECT_EQ(panel->reInput->textCursor().selectedText(), "parcle");
    ASSERT_GT(Speller()->lbSubst->count(), 0);
    EXPECT_EQ(Speller()->edtNew->text(), Speller()->lbSubst->item(0)->text());
    Speller()->edtNew->setText(QStringLiteral("parcel"));
    Speller()->btnChange->click();
    ASSERT_TRUE(waitFor([] { return Speller()->pnlDone->isVisible(); }));
    EXPECT_EQ(Speller()->lblOK->text(), "The spelling check is complete.");
    EXPECT_EQ(panel->reInput->toPlainText(), "The parcel is late");
    Speller()->btnOK->click();
    ASSERT_TRUE(waitFor([this] { return EntriesSent().size() == 2; }));
    EXPECT_EQ(EntriesSent().back(), "The parcel is late");

    // Cancel sends nothing and keeps the text.
    Type(panel->reInput, QStringLiteral("Teh end"));
    Enter(panel->reInput);
    ASSERT_TRUE(Showing("Teh"));
    Speller()->btnCancel->click();
    EXPECT_FALSE(Speller()->isVisible());
    EXPECT_EQ(panel->reInput->toPlainText(), "Teh end");
    EXPECT_EQ(EntriesSent().size(), 2u);
}

TEST_F(MainFormChatSpelling, BatchesOfAHundredAWordTooLongIgnoreAndAdd)
{
    TChatFrm* panel = Ready();
    ASSERT_TRUE(panel);
    // 250 distinct words the dictionary knows, an unknown one as the 121st.
    QFile dic(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    ASSERT_TRUE(dic.open(QIODevice::ReadOnly));
    QStringList words;
    dic.readLine();
    while (words.size() < 250 && !dic.atEnd()) {
        const QString w = QString::fromUtf8(dic.readLine()).section(QLatin1Char('/'), 0, 0).trimmed();
        static const QRegularExpression plain(QStringLiteral("^[a-z]{4,}$"));
        if (plain.match(w).hasMatch() && !words.contains(w))
            words << w;
    }
    ASSERT_EQ(words.size(), 250);
    QStringList text = words;
    text.insert(120, QStringLiteral("qzxvw"));
    SetInput(panel, text.join(QLatin1Char(' ')));
    panel->miSpell->trigger();
    ASSERT_TRUE(Showing("qzxvw"));
    EXPECT_EQ(Speller()->btnCancel->text(), "Close");
    EXPECT_FALSE(Speller()->btnOK->isVisible());
    ASSERT_EQ(Batches().size(), 2u);
    EXPECT_EQ(Batches()[0].size(), 100);
    EXPECT_EQ(Batches()[1].size(), 100);
    // The words sent behind the unknown one go again.
    Speller()->btnIgnoreAll->click();
    ASSERT_TRUE(waitFor([] { return Speller()->pnlDone->isVisible(); }));
    ASSERT_EQ(Batches().size(), 4u);
    EXPECT_EQ(Batches()[2].first(), words[120]);
    EXPECT_EQ(Batches()[2].size(), 100);
    EXPECT_EQ(Batches()[3].size(), 30);
    Speller()->btnCancel->click();

    // A word of 101 letters is unknown without asking and cannot be added; Ignore flags "Lindqvist"
    // again further on, Add puts it in the dictionary for good.
    const QString longWord(101, QLatin1Char('a'));
    SetInput(panel, longWord + QStringLiteral(" Lindqvist and Lindqvist"));
    const size_t before = Batches().size();
    panel->miSpell->trigger();
    ASSERT_TRUE(Showing(longWord));
    EXPECT_FALSE(Speller()->btnAdd->isEnabled());
    Speller()->btnIgnoreAll->click();
    ASSERT_TRUE(Showing("Lindqvist"));
    EXPECT_EQ(Batches().size(), before + 1);
    EXPECT_FALSE(Batches().back().contains(longWord));
    EXPECT_EQ(panel->reInput->textCursor().selectionStart(), 102);
    Speller()->btnIgnore->click();
    ASSERT_TRUE(waitFor([panel] { return panel->reInput->textCursor().selectionStart() == 116; }));
    EXPECT_EQ(Speller()->edtOld->text(), "Lindqvist");
    EXPECT_TRUE(Speller()->btnAdd->isEnabled());
    Speller()->btnAdd->click();
    ASSERT_TRUE(waitFor([this] { return !Spell.Requests().back().WordToAdd.isEmpty(); }));
    EXPECT_EQ(Spell.Requests().back().WordToAdd, "Lindqvist");
    ASSERT_TRUE(waitFor([] { return Speller()->pnlDone->isVisible(); }));
    Speller()->btnCancel->click();
    EXPECT_TRUE(Spell.FirstUnknown(QStringLiteral("en"), {QStringLiteral("Lindqvist")}, nullptr).isEmpty());
}

TEST_F(MainFormChatSpelling, AnAnswerAfterTheDialogClosedIsIgnored)
{
    TChatFrm* panel = Ready();
    ASSERT_TRUE(panel);
    Spell.Hold(true);
    SetInput(panel, QStringLiteral("Helo there"));
    panel->miSpell->trigger();
    ASSERT_TRUE(waitFor([this] { return Batches().size() == 1; }));
    EXPECT_TRUE(Speller()->isVisible());
    EXPECT_EQ(Speller()->windowTitle(), "Analysing text. Please wait...");
    Speller()->btnCancel->click();
    Spell.Release();
    Spell.Hold(false);
    // The late answer finds the dialog closed: nothing is shown (an entry sent behind it arrives
    // after it). A fresh check goes on as usual.
    Chat.ChatWrite(501, {QStringLiteral("ping")});
    ASSERT_TRUE(waitFor([panel] { return panel->reChatLog->toPlainText().contains("ping"); }));
    EXPECT_FALSE(Speller()->isVisible());
    EXPECT_TRUE(Speller()->edtOld->text().isEmpty());
    SetInput(panel, QStringLiteral("Wrold"));
    panel->miSpell->trigger();
    ASSERT_TRUE(Showing("Wrold"));
    EXPECT_EQ(Speller()->windowTitle(), "Spelling");
    Speller()->btnCancel->click();
}

// While another contact is offered the input shows the cue: a check from the menu finds nothing of
// the agent's to check (the cue's words never reach the server, with or without a selection in it);
// once writing is allowed again the typed text is checked.
TEST_F(MainFormChatSpelling, TheCueIsNeverChecked)
{
    TChatFrm* panel = Ready();
    ASSERT_TRUE(panel);
    Model.SetExtraFunctions({QStringLiteral("acceptContact")});
    Model.SendState();
    ASSERT_TRUE(waitFor([panel] { return panel->reInput->isReadOnly(); }));
    ASSERT_EQ(panel->reInput->toPlainText(), TChatFrm::CueText());
    for (bool selected : {false, true}) {
        if (selected) {
            QTextCursor c = panel->reInput->textCursor();
            c.setPosition(8);
            c.setPosition(20, QTextCursor::KeepAnchor);
            panel->reInput->setTextCursor(c);
        }
        panel->miSpell->trigger();
        ASSERT_TRUE(waitFor([] { return Speller()->pnlDone->isVisible(); })) << selected;
        EXPECT_TRUE(Batches().empty()) << Batches().front().join(QLatin1Char(' ')).toStdString();
        Speller()->btnCancel->click();
    }
    EXPECT_EQ(panel->reInput->toPlainText(), TChatFrm::CueText());

    Model.SetExtraFunctions({});
    Model.SendState();
    ASSERT_TRUE(waitFor([panel] { return !panel->reInput->isReadOnly(); }));
    SetInput(panel, QStringLiteral("Wrold"));
    panel->miSpell->trigger();
    ASSERT_TRUE(Showing("Wrold"));
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0], QStringList{QStringLiteral("Wrold")});
    Speller()->btnCancel->click();
}

TEST_F(MainFormChat, AChatOfferedAcceptedWrittenBothWaysDroppedAndTerminated)
{
    StartWithChat();
    TChatMainFrm* window = Window();
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->windowTitle(), "Ixo Vazad - Chat");
    EXPECT_EQ(window->PanelCount(), 2); // "max_vis_chat_pan" missing
    // The user cannot close it.
    window->close();
    EXPECT_FALSE(window->isHidden());

    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Caption(), "C-501_1");
    EXPECT_EQ(panel->Subject(), "Ordinarie");
    EXPECT_TRUE(panel->Active());
    EXPECT_EQ(window->ActivePanelId(), 501);
    EXPECT_TRUE(panel->btnSend->isEnabled());
    EXPECT_TRUE(panel->btnDrop->isEnabled());
    EXPECT_FALSE(panel->btnTermWrapup->isEnabled());
    EXPECT_FALSE(panel->reInput->isReadOnly());

    // The customer types and writes; the typing notice goes with the entry.
    Chat.ChatTyping(501, true);
    ASSERT_TRUE(waitFor([panel] { return panel->IsTyping(); }));
    EXPECT_EQ(panel->lblIsTyping->text(), "Anna Lind is typing a message...");
    Chat.ChatWrite(501, {QStringLiteral("Where is my parcel?")}, QString(), QStringLiteral("10:00:00"));
    ASSERT_TRUE(waitFor([panel] { return panel->reChatLog->toPlainText().contains("Where is my parcel?"); }));
    EXPECT_FALSE(panel->IsTyping());
    EXPECT_TRUE(Frm->GetCurrentContact(501)->ChatHistory().endsWith("10:00:00 Anna Lind Where is my parcel?\r\n"));

    // The agent types: one typing notice; Enter sends, the echo shows once as the agent's.
    Type(panel->reInput, QStringLiteral("Let me look"));
    ASSERT_TRUE(waitFor([this] { return PensSent().size() == 1; }));
    EXPECT_EQ(PensSent(), QList<bool>{true});
    Enter(panel->reInput);
    EXPECT_EQ(EntriesSent(), std::vector<QString>{"Let me look"});
    EXPECT_TRUE(panel->reInput->toPlainText().isEmpty());
    EXPECT_EQ(panel->reChatLog->toPlainText().count("Let me look"), 1);
    EXPECT_TRUE(panel->reChatLog->toPlainText().contains("Ada\t10:00:30"));
    ASSERT_TRUE(waitFor([this] { return PensSent().size() == 2; }));
    EXPECT_EQ(PensSent(), (QList<bool>{true, false}));

    // Ctrl+Enter makes a line and sends nothing.
    Type(panel->reInput, QStringLiteral("one"));
    EXPECT_EQ(panel->reInput->toPlainText(), "one") << panel->reInput->isReadOnly();
    Enter(panel->reInput, Qt::ControlModifier);
    EXPECT_EQ(panel->reInput->toPlainText(), "one\n");
    Type(panel->reInput, QStringLiteral("two"));
    EXPECT_EQ(panel->reInput->toPlainText(), "one\ntwo");
    EXPECT_EQ(EntriesSent().size(), 1u);

    // A refused entry keeps the agent's text; so does one the server leaves unanswered.
    Model.Script(QStringLiteral("sendChatEntry"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    panel->btnSend->click();
    EXPECT_EQ(EntriesSent().size(), 2u);
    EXPECT_EQ(panel->reInput->toPlainText(), "one\ntwo");
    EXPECT_EQ(panel->reChatLog->toPlainText().count("two"), 0);
    Model.Script(QStringLiteral("sendChatEntry"), ccsim::TCcAnswerKind::Silence, QString(), 1);
    const int timeOut = Agent->TimeOut();
    Agent->SetTimeOut(300); // a hang guard: the server never answers this one
    panel->btnSend->click();
    EXPECT_EQ(EntriesSent().size(), 3u);
    EXPECT_EQ(panel->reInput->toPlainText(), "one\ntwo");
    Agent->SetTimeOut(timeOut);
    panel->btnSend->click();
    ASSERT_TRUE(waitFor([panel] { return panel->reChatLog->toPlainText().contains("two"); }));
    EXPECT_TRUE(panel->reInput->toPlainText().isEmpty());

    // Dropped: wrap-up hides the input; Terminate ends it and the panel closes.
    panel->btnDrop->click();
    ASSERT_TRUE(waitFor([panel] { return panel->btnTermWrapup->isEnabled(); }));
    EXPECT_TRUE(panel->reInput->isHidden());
    EXPECT_FALSE(panel->btnSend->isEnabled());
    panel->btnTermWrapup->click();
    ASSERT_TRUE(waitFor([window] { return !window->Panel(501); }));
    EXPECT_EQ(window->ActivePanelId(), 0);
    int terminates = 0;
    for (const ccsim::TCcRequest& r : Model.Received())
        terminates += r.Identifier == QLatin1String("terminateWrapup");
    EXPECT_EQ(terminates, 1);

    // Captions number on over the window's life.
    TChatFrm* next = Accepted(502, QStringLiteral("C-502"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Caption(), "C-502_2");
}

TEST_F(MainFormChat, EntriesKeepTheServersOrderAndHeadersFollowSourceAndTime)
{
    StartWithChat();
    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);
    using E = ccsim::TCcChatEntry;
    // One delivery: a stamp that is no time of day, stamps across midnight, a system entry.
    Chat.Deliver(501, {E{"customer", "Anna", "7 o'clock", "first"}, E{"customer", "Anna", "23:59:58", "second"},
                       E{"customer", "Anna", "00:00:05", "third"}, E{"system", "System", "00:00:06", "fourth"}});
    ASSERT_TRUE(waitFor([panel] { return panel->reChatLog->toPlainText().contains("fourth"); }));
    const QString log = panel->reChatLog->toPlainText();
    EXPECT_LT(log.indexOf("first"), log.indexOf("second"));
    EXPECT_LT(log.indexOf("second"), log.indexOf("third"));
    EXPECT_TRUE(log.contains("Anna\t7 o'clock")) << log.toStdString();
    EXPECT_TRUE(log.contains("Anna\t23:59:58"));
    // 23:59:58 and 00:00:05 lie far apart as times of day: each has its header.
    EXPECT_TRUE(log.contains("Anna\t00:00:05"));
    EXPECT_TRUE(log.contains("System\t00:00:06"));
}

TEST_F(MainFormChat, AnInputShowingTheCueSendsNothingAndTheLimitBeeps)
{
    TRecordingSoundPlayer sounds;
    SetSoundPlayer(&sounds);
    struct TRestore {
        ~TRestore() { SetSoundPlayer(nullptr); }
    } restore;
    StartWithChat();
    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);

    // Another contact offered meanwhile: the input is read-only with the cue, yet Send is on
    // (the chat is active and may be written to): neither Send nor Enter sends the cue.
    Model.SetExtraFunctions({QStringLiteral("acceptContact")});
    Model.SendState();
    ASSERT_TRUE(waitFor([panel] { return panel->reInput->isReadOnly(); }));
    EXPECT_EQ(panel->reInput->toPlainText(), TChatFrm::CueText());
    EXPECT_TRUE(panel->reInput->font().italic());
    EXPECT_TRUE(panel->btnSend->isEnabled());
    panel->btnSend->click();
    Enter(panel->reInput);
    EXPECT_TRUE(EntriesSent().empty());
    EXPECT_TRUE(PensSent().isEmpty());
    Model.SetExtraFunctions({});
    Model.SendState();
    ASSERT_TRUE(waitFor([panel] { return !panel->reInput->isReadOnly(); }));
    EXPECT_TRUE(panel->reInput->toPlainText().isEmpty());
    EXPECT_FALSE(panel->reInput->font().italic());

    // Limit 5: the sixth key and a paste of 10 beep, and the input keeps 5.
    Frm->ChatLimit = 5;
    Type(panel->reInput, QStringLiteral("abcdef"));
    EXPECT_EQ(panel->reInput->toPlainText(), "abcde");
    EXPECT_EQ(sounds.Beeps, 1);
    panel->reInput->clear();
    panel->reInput->insertPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(panel->reInput->toPlainText(), "01234");
    EXPECT_EQ(sounds.Beeps, 2);
    // 0 is no limit.
    Frm->ChatLimit = 0;
    panel->reInput->clear();
    panel->reInput->insertPlainText(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(panel->reInput->toPlainText().size(), 5000);
    EXPECT_EQ(sounds.Beeps, 2);
}

TEST_F(MainFormChat, APanelClosedDuringItsSendIsNotTouched)
{
    StartWithChat();
    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);
    // The server takes the chat away in the state that answers the entry: the panel goes inside
    // the send's wait (AddressSanitizer sees any later touch).
    Model.Script(QStringLiteral("sendChatEntry"), ccsim::TCcAnswerKind::Silence, QString(), 1);
    Server.On(QStringLiteral("sendChatEntry"), [this](ccsim::TCcSession& S) {
        Model.SetContacts({});
        S.Send(Model.StateText(true));
    });
    Type(panel->reInput, QStringLiteral("bye"));
    Enter(panel->reInput);
    EXPECT_EQ(Window()->Panel(501), nullptr);
    EXPECT_EQ(EntriesSent(), std::vector<QString>{"bye"});
}

TEST_F(MainFormChat, TheCustomerLeavingHidesTheInput)
{
    StartWithChat();
    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);
    Chat.ChatTyping(501, true);
    ASSERT_TRUE(waitFor([panel] { return panel->IsTyping(); }));
    Chat.ChatLeave(501);
    ASSERT_TRUE(waitFor([panel] { return panel->reInput->isHidden(); }));
    EXPECT_FALSE(panel->IsTyping());
    EXPECT_FALSE(panel->btnSend->isEnabled());
    EXPECT_TRUE(panel->reChatLog->toPlainText().contains("Anna Lind has left the chat.")) << panel->reChatLog->toPlainText().toStdString();
}

TEST_F(MainFormChat, TheWindowComesBackGluedAsLeft)
{
    StartWithChat();
    TChatMainFrm* window = Window();
    // Without stored values: two panels of 300 by 350.
    EXPECT_EQ(window->size(), QSize(600, 350));
    // Glued below the main window, 40 pixels further right, and made smaller.
    const QRect main = Frm->frameGeometry();
    window->resize(300, 200);
    window->move(main.left() + 40, main.top() + main.height());
    // A level without chats lets it go; the next one with chats brings it back as it was.
    ChatLevel(false);
    ASSERT_TRUE(waitFor([this] { return Window() == nullptr; }));
    TAgentRegistry r;
    EXPECT_EQ(r.GetChatFormGlue(), "Below");
    EXPECT_EQ(r.GetChatFormXPos(), -40);
    EXPECT_EQ(r.GetChatFormYPos(), -1); // not stored above or below
    EXPECT_EQ(r.GetChatFormWidth(), 300);
    ChatLevel(true);
    ASSERT_TRUE(waitFor([this] { return Window() != nullptr; }));
    EXPECT_EQ(Window()->size(), QSize(300, 200));
    EXPECT_EQ(Window()->pos(), QPoint(main.left() + 40, main.top() + main.height()));
}

TEST_F(MainFormChat, RollingUpFollowsThePanelManagersMode)
{
    StartWithChat();
    TChatMainFrm* window = Window();
    ASSERT_TRUE(Accepted(501, QStringLiteral("C-501")));
    window->resize(600, 300);
    const int minimum = window->minimumHeight();
    window->btnRollUp->click();
    EXPECT_TRUE(window->RolledUp());
    EXPECT_EQ(window->pmChat->GuiMode(), gmMin);
    EXPECT_EQ(window->height(), window->pmChat->TabHeight());
    // A press released outside the button does nothing.
    QTest::mousePress(window->btnRollUp, Qt::LeftButton);
    QTest::mouseRelease(window->btnRollUp, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(window->RolledUp());
    window->btnRollUp->click();
    EXPECT_FALSE(window->RolledUp());
    EXPECT_EQ(window->pmChat->GuiMode(), gmMax);
    EXPECT_EQ(window->height(), 300);
    EXPECT_EQ(window->minimumHeight(), minimum);
    // The mode set from outside rolls the window as well.
    window->pmChat->SetGuiMode(gmMin);
    EXPECT_TRUE(window->RolledUp());
    window->pmChat->SetGuiMode(gmMax);
    EXPECT_FALSE(window->RolledUp());
    EXPECT_EQ(window->height(), 300);

    // "max_vis_chat_pan" read again: the manager rebuilds its columns; not a number reads as 2.
    Frm->ClientConfigs[QStringLiteral("max_vis_chat_pan")] = QStringLiteral("3");
    window->RefreshChatPanelManagerPanels();
    EXPECT_EQ(window->PanelCount(), 3);
    ASSERT_TRUE(waitFor([window] { return window->pmChat->ColumnCount() == 3; }));
    Frm->ClientConfigs[QStringLiteral("max_vis_chat_pan")] = QStringLiteral("many");
    window->RefreshChatPanelManagerPanels();
    ASSERT_TRUE(waitFor([window] { return window->pmChat->ColumnCount() == 2; }));
}

TEST_F(MainFormChat, TheParkedChatMenuAndTheActivationTimerSwitchChats)
{
    StartWithChat();
    TChatMainFrm* window = Window();
    TChatFrm* first = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(first);
    // One chat: nothing to switch to, no heading.
    window->pumChatListPopup();
    EXPECT_TRUE(window->pumChatList->isEmpty());

    Model.SetStatus(501, QStringLiteral("parked"));
    ASSERT_TRUE(waitFor([first] { return !first->Active(); }));
    TChatFrm* second = Accepted(502, QStringLiteral("C-502"));
    ASSERT_TRUE(second);
    EXPECT_EQ(window->ActivePanelId(), 502);
    window->pumChatListPopup();
    const QList<QAction*> items = window->pumChatList->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->objectName(), "miSwitchTo");
    EXPECT_EQ(items[0]->text(), "Switch to:");
    EXPECT_EQ(items[1]->text(), first->Caption());
    EXPECT_TRUE(items[1]->isEnabled());

    // Entering the parked chat's panel starts its 500 ms timer; the tick (moved by hand: no test
    // waits for real time) asks for the chat.
    first->PanelEnter();
    EXPECT_TRUE(first->activationTimer->isActive());
    EXPECT_EQ(first->activationTimer->interval(), 500);
    first->activationTimerTimer();
    ASSERT_TRUE(waitFor([first, second] { return first->Active() && !second->Active(); }));
    EXPECT_EQ(window->ActivePanelId(), 501);

    // The menu's item asks for the chat as well.
    window->pumChatListPopup();
    ASSERT_EQ(window->pumChatList->actions().size(), 2);
    window->pumChatList->actions()[1]->trigger();
    ASSERT_TRUE(waitFor([first, second] { return second->Active() && !first->Active(); }));
}

// Drags the splitter's handle by Dy pixels as the mouse does.
void DragSplitter(QSplitter* S, int Dy)
{
    QSplitterHandle* h = S->handle(1);
    const QPoint from = h->rect().center();
    const QPoint to = from + QPoint(0, Dy);
    QMouseEvent press(QEvent::MouseButtonPress, from, h->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(h, &press);
    QMouseEvent move(QEvent::MouseMove, to, h->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, h->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(h, &release);
}

// At the window's first size (350 high) the panel fits: its button strip shows above the window's
// bottom.
TEST_F(MainFormChat, ThePanelsButtonsShowInsideTheWindow)
{
    StartWithChat();
    TChatMainFrm* window = Window();
    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([panel] { return panel->isVisible(); }));
    const QPoint bottom = panel->btnSend->mapTo(window, QPoint(0, panel->btnSend->height()));
    EXPECT_LE(bottom.y(), window->height());
}

TEST_F(MainFormChat, TheInputHeightIsTheAgentsAndTheLogKeepsItsRoom)
{
    StartWithChat();
    TChatMainFrm* window = Window();
    window->resize(600, 400);
    TChatFrm* first = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(first);
    // Nothing stored: 50 pixels.
    EXPECT_EQ(first->InputHeight(), 50);
    EXPECT_EQ(first->sptInput->handleWidth(), 4);

    // The agent drags the splitter up: the new height is stored.
    DragSplitter(first->sptInput, -40);
    EXPECT_EQ(first->InputHeight(), 90);
    EXPECT_EQ(Frm->Cache("chat", "InputHeight"), "90");
    // Never under 50, never leaving the log under 100.
    DragSplitter(first->sptInput, 200);
    EXPECT_EQ(first->InputHeight(), 50);
    DragSplitter(first->sptInput, -1000);
    EXPECT_EQ(first->pnlCenter->height(), 100);
    // A smaller window takes the height from the input once the log is down to 100.
    window->resize(600, 260);
    ASSERT_TRUE(waitFor([first] { return first->pnlCenter->height() == 100; }));
    EXPECT_GE(first->InputHeight(), 50);

    // The stored height comes back with the next panel: as it is, cut to the room the window
    // leaves the log, or 50 for a value that is no number.
    window->resize(600, 400);
    int id = 502;
    for (const auto& [stored, expected] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("120"), 120}, {QStringLiteral("1000"), -1}, {QStringLiteral("x"), 50}}) {
        Frm->Store(QStringLiteral("chat"), QStringLiteral("InputHeight"), stored);
        Model.SetStatus(id - 1, QStringLiteral("parked"));
        ASSERT_TRUE(waitFor([this, id] { return !Window()->Panel(id - 1)->Active(); }));
        TChatFrm* next = Accepted(id, QStringLiteral("C-%1").arg(id));
        ASSERT_TRUE(next);
        ASSERT_TRUE(waitFor([next] { return next->isVisible(); }));
        // -1: all the room there is, the log keeping its 100 pixels.
        if (expected < 0) {
            EXPECT_EQ(next->pnlCenter->height(), 100);
        } else {
            EXPECT_EQ(next->InputHeight(), expected) << stored.toStdString();
        }
        ++id;
    }
}

TEST_F(MainFormChat, TheCoBrowseHintTellsWhyCoBrowsingFailed)
{
    StartWithChat();
    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->pbnCoBrowse->toolTip(), "Start co-browsing");
    EXPECT_EQ(panel->pnlForHint->toolTip(), "");
    // The customer's browser cannot: the reason's text on the button's panel, none on the button.
    Model.PushContactDataKeyChanged(501, QStringLiteral("coopErrorReason"), QStringLiteral("browserNotSupported"));
    Model.SendState();
    ASSERT_TRUE(waitFor([panel] { return !panel->pnlForHint->toolTip().isEmpty(); }));
    EXPECT_EQ(panel->pnlForHint->toolTip(), "The web browser of the other part does not support co-browsing");
    EXPECT_EQ(panel->pbnCoBrowse->toolTip(), "");
    EXPECT_EQ(panel->pbnCoBrowse->accessibleName(),
              "The web browser of the other part does not support co-browsing");
    // A reason without a text of ours shows as it came, never as markup.
    Model.PushContactDataKeyChanged(501, QStringLiteral("coopErrorReason"), QStringLiteral("<b>blocked</b>"));
    Model.SendState();
    ASSERT_TRUE(waitFor([panel] { return panel->pnlForHint->toolTip().contains("blocked"); }));
    EXPECT_EQ(panel->pnlForHint->toolTip(), "&lt;b&gt;blocked&lt;/b&gt;");
}

// ---- entrances read from the simulated application server

class MainFormChatEntrances : public MainFormChat {
protected:
    void SetUp() override
    {
        MainFormChat::SetUp();
        ASSERT_TRUE(LogFile.Started());
        AppServer.Start();
        // The program's connection, registered as agent1 by its single-sign-on entry.
        Conn = std::make_unique<TAppSrvConn>();
        appserver::TTransportSettings t;
        t.CaCertificates = QSslCertificate::fromData(AppServer.CertificatePem());
        Conn->DM().scktConnQxAppSrv.SetTransportSettings(t);
        QString stamp, digest, word;
        ASSERT_TRUE(Conn->ConnectToAppSrv(QStringLiteral("localhost"), AppServer.Port(), stamp));
        Conn->GetAppSrv().Call(QStringLiteral("Register4"),
                               {QStringLiteral("agent1"), appserver::TArg::Ref(digest), QStringLiteral("Ixo"),
                                QStringLiteral("sso-agent1"), QString(), QString(), appserver::TArg::Out(word)});
        ASSERT_EQ(word, "ok");
    }
    void TearDown() override
    {
        MainFormChat::TearDown();
        Conn.reset();
    }
    QStringList EntranceNames() const
    {
        QStringList r;
        for (int i = 0; i < Window()->ChatEntrances().Count(); ++i)
            r << Window()->ChatEntrances().Entrance(i)->DBName();
        return r;
    }

    TLogCapture LogFile;
    simappserver::TSimAppServer AppServer;
    std::unique_ptr<TAppSrvConn> Conn;
};

TEST_F(MainFormChatEntrances, PanelsAreTitledByTheirEntrance)
{
    // Besides the seeded "Web" (title "Cid", subject "topic"): one titled by the customer's name,
    // and one of another agent.
    AppServer.Db().Exec(QStringLiteral(
        "INSERT INTO chat_entrances(agent_name, entrance_desc, chat_panel_title_udata_key, "
        "chat_panel_subject_udata_key) VALUES ('agent1', 'Shop', 'customerName', 'Cid'), "
        "('agent2', 'Other', 'Cid', 'Cid')"));
    StartWithChat();
    EXPECT_EQ(EntranceNames(), (QStringList{"Ordinarie", "Web", "Shop"}));

    TChatFrm* web = Accepted(501, QStringLiteral("C-501"), QStringLiteral("Web"), QStringLiteral("Lost parcel"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->Caption(), "C-501_1");
    EXPECT_EQ(web->Subject(), "Lost parcel");
    Model.SetStatus(501, QStringLiteral("parked"));
    ASSERT_TRUE(waitFor([web] { return !web->Active(); }));
    TChatFrm* shop = Accepted(502, QStringLiteral("C-502"), QStringLiteral("Shop"));
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->Caption(), "Anna Lind_2");
    EXPECT_EQ(shop->Subject(), "C-502");
    // An entrance the agent does not have: no title, no subject.
    Model.SetStatus(502, QStringLiteral("parked"));
    ASSERT_TRUE(waitFor([shop] { return !shop->Active(); }));
    TChatFrm* other = Accepted(503, QStringLiteral("C-503"), QStringLiteral("Other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Caption(), "_3");
    EXPECT_EQ(other->Subject(), "");
}

TEST_F(MainFormChatEntrances, AFailedReadLeavesTheBuiltInEntrance)
{
    AppServer.Db().Exec(QStringLiteral("DROP TABLE chat_entrances"));
    StartWithChat();
    EXPECT_EQ(EntranceNames(), QStringList{"Ordinarie"});
    EXPECT_TRUE(LogFile.Text().contains("Failed to get chat entrances"));
    // The window is whole: a chat of the built-in entrance is titled by it, one of an entrance
    // it does not know has neither title nor subject.
    TChatFrm* panel = Accepted(501, QStringLiteral("C-501"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Caption(), "C-501_1");
    EXPECT_EQ(panel->Subject(), "Ordinarie");
}

struct HeaderCase {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Entries; // source, stamp
    std::vector<bool> Headers;
};

void PrintTo(const HeaderCase& C, std::ostream* Os) { *Os << C.Name; }

class ChatHeaders : public MainFormHarness, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ChatHeaders, NewHeaderForAnotherSourceOrTwoMinutesApart)
{
    // The rule alone on a panel of its own manager.
    TPanelManager mgr;
    mgr.Initialize(1);
    auto* panel = qobject_cast<TChatFrm*>(mgr.RegisterPanel(PanelClass<TChatFrm>(), "x_1", nullptr, ppRRBal, false));
    ASSERT_TRUE(panel);
    std::vector<bool> headers;
    for (const auto& [source, stamp] : GetParam().Entries)
        headers.push_back(panel->NeedsEntryHeader(QLatin1String(source), QLatin1String(stamp)));
    EXPECT_EQ(headers, GetParam().Headers);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ChatHeaders,
    ::testing::Values(
        HeaderCase{"OneRunThenThreeMinutesLater",
                   {{"customer", "10:00:00"}, {"customer", "10:01:00"}, {"customer", "10:04:00"}},
                   {true, false, true}},
        HeaderCase{"AnotherSourceBetween",
                   {{"customer", "10:00:00"}, {"agent", "10:00:20"}, {"customer", "10:00:40"}},
                   {true, true, true}},
        HeaderCase{"JustUnderTwoMinutes", {{"customer", "10:00:00"}, {"customer", "10:01:59"}}, {true, false}},
        HeaderCase{"TwoMinutes", {{"customer", "10:00:00"}, {"customer", "10:02:00"}}, {true, true}},
        HeaderCase{"EmptyStamps", {{"customer", ""}, {"customer", ""}}, {true, false}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace

} // namespace MainFormChatTestFile
