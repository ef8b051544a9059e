// The contact panels the server's states open, keep and close in Vazad's main window: the read
// panel of the active contact's mail with its reply panel (the program's own, which the window
// registers), and the dialer campaign panel with the animated dialer-calling row. The real window
// (the entry's, offscreen) logged in against the simulated contact-centre and application servers
// in this process; the agent's mail accounts and rights are rows of the application server's data,
// the mail itself and the drafts the simulated server's. The dialer panel is a recording one: its
// factory is the one thing no peer gives (the panel comes with its own room).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/LargeDataU.h"
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/MailWritePanelU.h"
#include "agent/gui/mailpanels/ProgressBarExU.h"
#include "agent/mail/MailDocumentViewU.h"
#include "gui/dialogs/AppInfoU.h"
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"
#include "gui/typing/PopupListBox.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcMail.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/MainImagesU.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/session/QxUserU.h"
#include "gui/grid/Grids.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "agent/gui/writing/WritingHostU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/shell/ShellU.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadMailPanelsTestFile {

using namespace ixotest;

namespace {

// Every recording panel's calls as "name call", kept after the panel is gone.
QStringList Journal;


// What the window did to a panel, in order ("ReadOnly 1", "SaveToServer", "close", ...).
class TRecordingPanel : public TBasePanel {
public:
    using TBasePanel::TBasePanel;
    QStringList Calls;
    void Note(const QString& Text)
    {
        Calls << Text;
        Journal << Name() + QLatin1Char(' ') + Text;
    }
    void Note(const char* Name, bool Value) { Calls << QStringLiteral("%1 %2").arg(QLatin1String(Name)).arg(int(Value)); }
    void SelfClose() override
    {
        Note(QStringLiteral("close"));
        TBasePanel::SelfClose();
    }
    void ShowPanel() override
    {
        Note(QStringLiteral("show"));
        TBasePanel::ShowPanel();
    }
    // The calls since Mark.
    QStringList Since(qsizetype Mark) const { return Calls.mid(Mark); }
};

class TRecordingDialer : public TRecordingPanel, public IDialerCampaignPanel {
public:
    using TRecordingPanel::TRecordingPanel;
    void SetState(bool A, bool B, bool C, bool D, bool E, bool F) override
    {
        Note(QStringLiteral("SetState %1%2%3%4%5%6").arg(int(A)).arg(int(B)).arg(int(C)).arg(int(D)).arg(int(E)).arg(int(F)));
    }
    void SetAvailableCampaigns(const MServiceDomainStatus&) override {}
    void SetLoggedInCampaign(const QString& Name) override { Note(QStringLiteral("LoggedIn ") + Name); }
    void SetSelectButtonEnabled(bool) override {}
    void CampaignConnect(const QString&, const QString&) override {}
    void UpdateWithCurrentCampInfo(const MCampInfo&) override {}
};

// The desktop's opening of files, recorded.
class TRecordingOpener : public IShellOpener {
public:
    QStringList Opened;
    bool Open(const QUrl& Url) override
    {
        Opened << Url.toLocalFile();
        return true;
    }
    bool OpenWith(const QUrl& Url) override { return Open(Url); }
};

class VazadMailPanels : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        SetMainPanelFactory(TMainPanelKind::mpkDialerCampaign, PanelClass<TRecordingDialer>());
        TVazadWindowTest::SetUp();
        // The people the address fields complete from.
        Directory.AddPerson({QStringLiteral("ad"), QStringLiteral("ab1"), QString(), QString(), {}, {}, {},
                             {{QStringLiteral("givenName"), QStringLiteral("Anna")},
                              {QStringLiteral("sn"), QStringLiteral("Berg")},
                              {QStringLiteral("mail"), QStringLiteral("anna.berg@example.com")}}});
        Directory.Install(Peers.Cc);
        SetShellOpener(&Opener);
    }
    void TearDown() override
    {
        TVazadWindowTest::TearDown();
        SetShellOpener(nullptr);
        SetMainPanelFactory(TMainPanelKind::mpkDialerCampaign, nullptr);
        DeleteLargeDataCache();
    }
    void Start()
    {
        TVazadWindowTest::Start();
        // The animation moves only when a test ticks it.
        Frm->Timer(QStringLiteral("imgDialerCallingTimer"))->blockSignals(true);
    }

    // Sends a state with these contacts and functions and waits until the window has applied it.
    void Apply(std::optional<std::vector<ccsim::TCcContact>> Contacts, const QStringList& Functions,
               std::optional<QString> DialerDomain = std::nullopt)
    {
        ccsim::TCcState st;
        st.StateName = QStringLiteral("mail");
        st.DialerDomain = DialerDomain;
        if (Contacts) {
            st.WithContactList = true;
            st.Contacts = *Contacts;
        }
        ApplyState(st, Functions);
    }

    template <class T>
    T* Panel(const QString& Name) const
    {
        return dynamic_cast<T*>(Frm->PanelManager()->GetPanel(Name, false));
    }
    TMailReadPanel* Reader() const { return Panel<TMailReadPanel>(QStringLiteral("MailReader")); }
    TMailWritePanel* Writer(int Id) const { return Panel<TMailWritePanel>(QStringLiteral("MailWriter%1").arg(Id)); }
    TMailWritePanel* WritableReply(const QStringList& Functions, bool OnServer = false);
    // Mail Id on the "support" account as the agent's only contact, with these functions.
    void Present(int Id, const QStringList& Functions);
    // The identifiers the server received since Mark (its record count then).
    QStringList IdsSince(size_t Mark) const
    {
        QStringList ids;
        const std::vector<ccsim::TCcRecord> r = Peers.Cc.Received();
        for (size_t i = Mark; i < r.size(); ++i)
            ids << r[i].Identifier;
        return ids;
    }

    ccsim::TCcLargeData LargeData{Peers.Cc};
    ccsim::TCcMail Mail{Peers.Cc, Model, LargeData};
    ccsim::TCcDirectory Directory;
    TRecordingOpener Opener;
};

// An e-mail contact: Entrance is the account it came in on.
ccsim::TCcContact MailContact(int Id, const char* Entrance, const char* Status = "active",
                              const char* From = "customer@example.net")
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QLatin1String(Status);
    c.Type = QStringLiteral("emailserver");
    c.Data = {{QStringLiteral("media"), QStringLiteral("email")},
              {QStringLiteral("contactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("origContactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("Entrance"), QLatin1String(Entrance)},
              {QStringLiteral("emailHdrSubject"), QStringLiteral("Order %1").arg(Id)},
              {QStringLiteral("emailHdrFrom"), QLatin1String(From)},
              {QStringLiteral("emailHdrTo"), QStringLiteral("support@example.com")}};
    return c;
}

void VazadMailPanels::Present(int Id, const QStringList& Functions)
{
    Model.SetContacts({MailContact(Id, "support")});
    Model.SetExtraFunctions(Functions);
    Apply(std::vector{MailContact(Id, "support")}, Functions);
}

ccsim::TCcContact CallContact(int Id, const char* Type = "inbound", const char* Status = "active", int Paired = 0)
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QLatin1String(Status);
    c.Type = QLatin1String(Type);
    c.PairedContactId = Paired;
    c.Data = {{QStringLiteral("media"), QStringLiteral("call")},
              {QStringLiteral("contactSourceType"), QStringLiteral("inbound")}};
    return c;
}

const QStringList ShowWithReply = {"showMail", "showMailReply", "sendReplyMail"};

// A customer's mail: plain body, one PDF, threading headers, the customer's own address.
QByteArray CustomerMail(const char* Subject = "Order 5")
{
    QByteArray m = "From: Customer <customer@example.net>\r\n"
                   "To: support@example.com, a@x.se\r\n"
                   "Cc: b@x.se, \"Own\" <support@example.com>\r\n"
                   "Subject: ";
    m += Subject;
    m += "\r\n"
         "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\n"
         "Message-ID: <m1@example.net>\r\n"
         "References: <m0@example.net>\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
         "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
         "Where is my order?\r\nIt was due last week.\r\n"
         "--b1\r\nContent-Type: application/pdf; name=\"invoice.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"invoice.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         "JVBERi0xLjQKJcTl8uXr\r\n"
         "--b1--\r\n";
    return m;
}

// Logged in with the customer's mail 5 offered under Functions (the server's own contact list and
// functions too, when OnServer): its writer once loaded and writable, else null.
TMailWritePanel* VazadMailPanels::WritableReply(const QStringList& Functions, bool OnServer)
{
    Mail.AddMail(5, CustomerMail());
    Start();
    if (OnServer) {
        Model.SetContacts({MailContact(5, "support")});
        Model.SetExtraFunctions(Functions);
    }
    Apply(std::vector{MailContact(5, "support")}, Functions);
    TMailWritePanel* w = Writer(5);
    return w && waitFor([&] { return !w->IsLoading() && !w->ReadOnly(); }) ? w : nullptr;
}

// The first state of an e-mail opens R for it and W with the server's draft: read-only without
// reply when the mail came in on an account the agent cannot send from (partner's), editable on
// the agent's own; another e-mail saves and closes W, closes R and takes R up for the new mail.
TEST_F(VazadMailPanels, AnEmailOpensItsReadAndReplyPanelsByItsAccount)
{
    Start();
    Apply(std::vector{MailContact(5, "partner")}, ShowWithReply);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Caption(), "Received mail");
    EXPECT_EQ(r->ContactID(), 5);
    EXPECT_EQ(r->Subject(), "Order 5");
    EXPECT_EQ(r->From(), "customer@example.net");
    EXPECT_EQ(r->AttachmentMode(), amCanOpenWarned);
    EXPECT_TRUE(r->ReadOnly());
    EXPECT_FALSE(r->CanReply());
    EXPECT_FALSE(r->ReplyButton()->isEnabled());
    EXPECT_FALSE(r->ButtonRow()->isVisibleTo(r));
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption(), "Mail reply \"Order 5\"");
    EXPECT_EQ(w->ContactID(), 5);
    // The draft asked for (the server keeps none): the writer stays read-only after it.
    ASSERT_TRUE(waitFor([&] { return !w->IsLoading(); }));
    // (The reader's own download is the body's text, "emailRecv".)
    int drafts = 0;
    for (const ccsim::TCcRecord& rec : Peers.Cc.Received())
        drafts += rec.Identifier == "getData" && rec.Text.contains("dataName=emailSend");
    EXPECT_EQ(drafts, 1);
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_FALSE(w->CanSend());
    EXPECT_FALSE(w->SendButton()->isVisibleTo(w));
    EXPECT_TRUE(w->CloseBtnEnabled());
    EXPECT_FALSE(Frm->Action(QStringLiteral("actDropContact"))->isEnabled());

    // Another e-mail, on the agent's own account "support": W's content goes to the server before
    // it closes, R closes and is taken up again for the new mail.
    QPointer<TMailWritePanel> old = w;
    Apply(std::vector{MailContact(6, "support")}, ShowWithReply);
    ASSERT_TRUE(waitFor([&] { return LargeData.Complete(5, "emailSend"); }));
    EXPECT_TRUE(LargeData.Delivered(5, "emailSend").contains("Subject:"));
    ASSERT_TRUE(waitFor([&] { return !old && Writer(6) != nullptr; }));
    r = Reader();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ContactID(), 6);
    EXPECT_FALSE(r->ReadOnly());
    EXPECT_FALSE(r->CanReply()); // the reply is W's
    w = Writer(6);
    ASSERT_TRUE(waitFor([&] { return !w->IsLoading(); }));
    EXPECT_FALSE(w->ReadOnly());
    EXPECT_TRUE(w->CanSend());
    EXPECT_TRUE(w->SendButton()->isVisibleTo(w));
    // The agent's own accounts offer the senders.
    EXPECT_GT(w->FromBox()->count(), 0);

    // The next state grants closing the contact: not while its reply panel is open.
    Apply(std::vector{MailContact(6, "support")}, ShowWithReply + QStringList{"dropContact"});
    EXPECT_FALSE(Frm->Action(QStringLiteral("actDropContact"))->isEnabled());
    EXPECT_EQ(Frm->Action(QStringLiteral("actDropContact"))->text(), "Close");
}

// The rows of the window's table, after an e-mail on "support" opened R and W.
TEST_F(VazadMailPanels, CallsConsultationsAndTheEndOfTheMailDecideWhatItsPanelsMayDo)
{
    Right(QStringLiteral("writeDuringCall"));
    Start();
    Apply(std::vector{MailContact(5, "support")}, ShowWithReply);
    TMailReadPanel* r = Reader();
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(r && w);
    ASSERT_TRUE(waitFor([&] { return !w->IsLoading(); }));
    ASSERT_TRUE(w->CanSend());

    // A call while R shows the parked e-mail and another contact waits to be accepted, no
    // sendReplyMail: R and W read-only (busy), W acts on a change.
    Apply(std::vector{MailContact(5, "support", "parked"), CallContact(7)}, {"showMail", "acceptContact"});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actAcceptContact"))->isEnabled());
    EXPECT_TRUE(r->ReadOnly());
    EXPECT_FALSE(r->CanReply());
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_FALSE(w->CanSend());
    EXPECT_TRUE(w->TryActOnChange());
    // Nobody waiting: writing during the call is allowed.
    Apply(std::vector{MailContact(5, "support", "parked"), CallContact(7)}, {"showMail"});
    EXPECT_FALSE(w->ReadOnly());
    EXPECT_TRUE(w->CanSend());

    // A consultation out about R's mail: W may neither send nor close.
    Apply(std::vector{MailContact(5, "support", "parked"), CallContact(8, "consultAgentOut", "active", 5)},
          ShowWithReply);
    EXPECT_FALSE(w->CanSend());
    EXPECT_FALSE(w->CloseBtnEnabled());
    EXPECT_FALSE(w->CancelButton()->isEnabled());

    // R's contact gone: W saves (its typed reply reaches the server), then closes; R closes.
    Apply(std::vector{MailContact(5, "support", "parked")}, ShowWithReply);
    w->Editor()->setFocus();
    w->Editor()->insertPlainText(QStringLiteral("Your order left today."));
    w->Editor()->document()->setModified(true);
    w->Editor()->textCursor().insertText(QStringLiteral(" "));
    QPointer<TMailReadPanel> rp = r;
    QPointer<TMailWritePanel> wp = w;
    Apply(std::vector<ccsim::TCcContact>{}, ShowWithReply);
    EXPECT_TRUE(waitFor([&] { return !rp && !wp; }));
    ASSERT_TRUE(waitFor([&] { return LargeData.Complete(5, "emailSend"); }));
    EXPECT_TRUE(LargeData.Delivered(5, "emailSend").contains("Your order left today."));
}

// Closing the only reply gives the contact's Close back at once (the closing writer is no other
// writer of the contact) and, with it, the reader's reply (the agent may not write during calls);
// Close then closes the contact at the server.
TEST_F(VazadMailPanels, ClosingTheOnlyReplyGivesCloseAndReplyBack)
{
    NoRight(QStringLiteral("writeDuringCall"));
    const QStringList functions{"showMail", "getMail", "sendReplyMail", "showMailReply", "dropContact"};
    TMailWritePanel* w = WritableReply(functions, true);
    ASSERT_TRUE(w);
    TFrmAction* close = Frm->Action(QStringLiteral("actDropContact"));
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    EXPECT_FALSE(close->isEnabled());
    EXPECT_FALSE(r->CanReply());
    QPointer<TMailWritePanel> wp = w;
    // No state comes in between: the close itself gives both back.
    w->CancelButton()->click();
    EXPECT_TRUE(close->isEnabled());
    EXPECT_TRUE(r->CanReply());
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    ASSERT_TRUE(close->Execute());
    ASSERT_TRUE(waitFor([&] { return !Received(QStringLiteral("dropContact")).empty(); }));
    EXPECT_EQ(Received(QStringLiteral("dropContact")).front().Field(QStringLiteral("contactId")), "5");
}

// The composing format as the settings panel stores it: "plain_text" (and "text", the format's
// own name) makes replies and new mails plain; "html" makes replies rich and new mails HTML.
TEST_F(VazadMailPanels, TheComposingFormatDecidesRepliesAndNewMails)
{
    struct Row {
        const char* Stored;
        TMailFormat Reply;
        TMailFormat NewMail;
    };
    const Row rows[] = {{"plain_text", mfPlainText, mfPlainText}, {"text", mfPlainText, mfPlainText},
                        {"html", mfRTF, mfHTML}};
    const QStringList functions{"showMail", "getMail", "sendReplyMail", "sendMail"};
    // A mail in HTML: the reply's format is the agent's choice, not the plain mail's.
    const QByteArray html = "From: Customer <customer@example.net>\r\nTo: support@example.com\r\n"
                            "Subject: Order\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                            "<p>Where is my <b>order</b>?</p>\r\n";
    for (int id = 5; id < 8; ++id)
        Mail.AddMail(id, html);
    Start();
    Model.SetExtraFunctions(functions);
    int id = 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Stored);
        Setting(QStringLiteral("email_comp_fmt"), QLatin1String(row.Stored));
        dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser())->UpdateClientConfigurations();
        Model.SetContacts({MailContact(id, "support")});
        Apply(std::vector{MailContact(id, "support")}, functions);
        ASSERT_TRUE(waitFor([&] { return Reader() && Reader()->ContactID() == id && Reader()->MimeLoaded(); }));
        TMailReadPanel* r = Reader();
        ASSERT_NE(r->MailFormat(), mfPlainText);
        ASSERT_TRUE(r->ReplyButton()->isEnabled());
        r->ReplyButton()->click();
        TMailWritePanel* w = Writer(id);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->Format(), row.Reply);

        ASSERT_TRUE(Frm->Action(QStringLiteral("actWriteMail"))->Execute());
        auto* mail = Panel<TMailWritePanel>(QStringLiteral("NewMail%1").arg(id - 5));
        ASSERT_TRUE(mail);
        EXPECT_EQ(mail->Format(), row.NewMail);
        ++id;
    }
}

// A Facebook e-mail pops its HTML up in an editable R without reply.
TEST_F(VazadMailPanels, AFacebookMailPopsItsHtmlInAnEditableReaderWithoutReply)
{
    Start();
    Apply(std::vector{MailContact(9, "support", "active", "notification@facebookmail.com")}, {"showMail", "sendReplyMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ReadOnly());
    EXPECT_FALSE(r->CanReply());
    EXPECT_FALSE(Writer(9));
}

// The body comes in three pieces: shown once the last is there, kept as the contact's "mime",
// nothing asked after the last; the reader's copy is "mime.eml", a second one "mime.eml~0".
TEST_F(VazadMailPanels, TheMailComesInPiecesAndIsShownOnceWhole)
{
    const QByteArray mime = CustomerMail();
    Mail.AddMail(5, mime);
    Mail.SetPieceSize(int(mime.size() / 3) + 1);
    Start();
    Apply(std::vector{MailContact(5, "support")}, {"showMail", "getMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_EQ(Mail.PiecesSent(), 3);
    EXPECT_FALSE(r->IsLoading());
    EXPECT_TRUE(r->LoadProgressBar()->isHidden());
    EXPECT_TRUE(r->Editor()->toPlainText().contains("Where is my order?"));
    EXPECT_EQ(r->Attachments()->count(), 1);
    EXPECT_EQ(r->AttachmentCaption(0), "invoice.pdf");
    EXPECT_TRUE(LargeDataCacheFileExists(5, "mime"));
    EXPECT_EQ(r->MimeText().toLatin1(), mime);
    EXPECT_TRUE(r->MimeFile().endsWith("/mime.eml"));
    // Nothing more is asked after the last piece.
    const int asked = Peers.Cc.Count("getMail");
    EXPECT_EQ(asked, 3);
    // Shown again: the panel's copy made anew (the former mail's files went with it).
    r->SetMimeText(QString::fromLatin1(mime));
    EXPECT_EQ(r->MimeText().toLatin1(), mime);
    QCoreApplication::processEvents();
    EXPECT_EQ(Peers.Cc.Count("getMail"), asked);
}

// Reply all from R: To the reply address and the mail's To without the account's own bare address,
// Cc the mail's Cc (the address with a display name stays); the threading headers; Send uploads
// the draft first, then "sendMail" with each address; the outbox has the message, no Bcc.
TEST_F(VazadMailPanels, ReplyAllIsSavedThenSentWithItsThreading)
{
    Mail.AddMail(5, CustomerMail());
    Mail.SetOutbox(Folder.path(QStringLiteral("outbox")));
    Start();
    Present(5, {"showMail", "getMail", "sendReplyMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return r->MimeLoaded(); }));
    ASSERT_TRUE(r->CanReply());
    ASSERT_TRUE(r->ReplyButton()->isEnabled());
    r->ReplyAllItem()->trigger();
    EXPECT_EQ(r->ReplyButton()->text(), "Reply all");
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->MailSubject(), "Re: Order 5");
    // The account's own bare address is left out; with a display name it stays.
    const QStringList to = w->RecipientsTo(), cc = w->RecipientsCc();
    ASSERT_EQ(to.size(), 2) << to.join('|').toStdString();
    EXPECT_TRUE(to[0].contains("customer@example.net"));
    EXPECT_EQ(to[1], "a@x.se");
    ASSERT_EQ(cc.size(), 2) << cc.join('|').toStdString();
    EXPECT_EQ(cc[0], "b@x.se");
    EXPECT_TRUE(cc[1].contains("Own") && cc[1].contains("<support@example.com>"));
    EXPECT_TRUE(w->Editor()->toPlainText().contains("Where is my order?"));
    EXPECT_FALSE(r->CanReply());
    EXPECT_FALSE(w->ReadOnly());
    ASSERT_TRUE(w->SendButton()->isEnabled());

    const size_t mark = Peers.Cc.Received().size();
    QPointer<TMailWritePanel> wp = w;
    w->SendButton()->click();
    EXPECT_EQ(w->SaveProgressBar()->Caption(), "Sending mail...");
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    ASSERT_TRUE(Peers.Cc.WaitForCount("sendMail", 1));
    const QStringList ids = IdsSince(mark);
    ASSERT_TRUE(ids.contains("deliverData"));
    EXPECT_LT(ids.lastIndexOf("deliverData"), ids.indexOf("sendMail"));
    const std::vector<ccsim::TCcMail::TSent> sent = Mail.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ContactId, 5);
    EXPECT_EQ(sent[0].To, to + cc);
    EXPECT_TRUE(sent[0].Mime.contains("In-Reply-To: <m1@example.net>")) << sent[0].Mime.left(900).toStdString();
    EXPECT_TRUE(sent[0].Mime.contains("References: <m0@example.net> <m1@example.net>"));
    EXPECT_FALSE(sent[0].Mime.contains("\nBcc:"));
    // The program and the agent that wrote it.
    const TAppVersionInfo& version = AppVersionInfo();
    EXPECT_TRUE(sent[0].Mime.contains(
        ("\r\nX-Mailer: " + version.ProductName + ", " + FormatAppVersion(version, 4) + "\r\n").toUtf8()));
    EXPECT_TRUE(sent[0].Mime.contains("\r\nX-Qx-Sender-Vazad: agent1\r\n"));
    EXPECT_TRUE(QFile::exists(Folder.path(QStringLiteral("outbox/1.eml"))));
}

// A refused or unanswered "sendMail" keeps the writer open and writable with a message; the draft
// stays saved, so the next Send sends at once.
TEST_F(VazadMailPanels, AFailedSendKeepsTheWriterOpen)
{
    Mail.AddMail(5, CustomerMail());
    Start();
    Present(5, {"showMail", "getMail", "sendReplyMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    r->ReplyButton()->click();
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(w);
    Model.Script(QStringLiteral("sendMail"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    w->SendButton()->click();
    ASSERT_TRUE(waitFor([&] { return Boxes.Texts().contains("Failed to send mail"); }));
    ASSERT_TRUE(Writer(5));
    ASSERT_TRUE(waitFor([&] { return w->SendButton()->isEnabled(); }));
    EXPECT_FALSE(w->ReadOnly());
    EXPECT_TRUE(w->Saved());
    EXPECT_TRUE(Mail.Sent().empty());
    // Sent at once: no upload again.
    const int uploads = Peers.Cc.Count("deliverData");
    QPointer<TMailWritePanel> wp = w;
    w->SendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    EXPECT_EQ(Peers.Cc.Count("deliverData"), uploads);
    EXPECT_EQ(Mail.Sent().size(), 1u);
}

// Parking with an unsaved reply: its chunks go before "parkContact"; offered again with the local
// cache cleared, the reply comes back from the server.
TEST_F(VazadMailPanels, ParkingSavesTheReplyFirstAndItComesBack)
{
    Mail.AddMail(5, CustomerMail());
    Right(QStringLiteral("parkEmail"));
    Start();
    const QStringList functions{"showMail", "getMail", "sendReplyMail", "showMailReply", "parkContact"};
    Present(5, functions);
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitFor([&] { return !w->IsLoading() && !w->ReadOnly(); }));
    w->SetRecipient(QStringLiteral("customer@example.net"));
    w->SetSubject(QStringLiteral("Re: Order 5"));
    ASSERT_FALSE(w->Saved());
    w->Editor()->setFocus();
    w->Editor()->textCursor().insertText(QStringLiteral("Parked answer"));
    const size_t mark = Peers.Cc.Received().size();
    QAction* park = Frm->Action(QStringLiteral("actPark"));
    ASSERT_TRUE(park->isEnabled());
    ASSERT_TRUE(w->CanSend());
    park->trigger();
    // The window's own loop runs the upload: wait in it.
    ASSERT_TRUE(waitFor([&] { return Peers.Cc.Count("parkContact") >= 1; })) << IdsSince(mark).join(' ').toStdString();
    const QStringList ids = IdsSince(mark);
    ASSERT_TRUE(ids.contains("deliverData"));
    EXPECT_LT(ids.lastIndexOf("deliverData"), ids.indexOf("parkContact"));
    EXPECT_TRUE(LargeData.Delivered(5, "emailSend").contains("Parked answer"));

    // Closed, the local copy gone, offered again: the draft is the server's.
    Apply(std::vector<ccsim::TCcContact>{}, {});
    ASSERT_TRUE(waitFor([&] { return !Writer(5); }));
    DeleteLargeDataCache();
    Apply(std::vector{MailContact(5, "support")}, functions);
    w = Writer(5);
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitFor([&] { return !w->IsLoading(); }));
    EXPECT_TRUE(w->Editor()->toPlainText().contains("Parked answer"));
    EXPECT_TRUE(w->Saved());
}

// Cancelling a saved reply clears the server's draft (an empty "emailSend") and the local copy.
TEST_F(VazadMailPanels, ACancelledSavedReplyClearsTheDraft)
{
    const QStringList functions{"showMail", "getMail", "sendReplyMail", "showMailReply"};
    TMailWritePanel* w = WritableReply(functions);
    ASSERT_TRUE(w);
    w->SetSubject(QStringLiteral("Draft"));
    w->SaveToServer(nullptr);
    ASSERT_TRUE(waitFor([&] { return w->Saved(); }));
    // The last piece reaches the server's record on its own thread.
    ASSERT_TRUE(waitFor([&] { return LargeData.Delivered(5, "emailSend").contains("Draft"); }));
    ASSERT_TRUE(LargeDataCacheFileExists(5, "emailSend"));
    const int uploads = Peers.Cc.Count("deliverData");
    QPointer<TMailWritePanel> wp = w;
    w->CancelButton()->click();
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    ASSERT_TRUE(waitFor([&] { return Peers.Cc.Count("deliverData") >= uploads + 1; }));
    EXPECT_TRUE(waitFor([&] { return LargeData.Delivered(5, "emailSend").isEmpty(); }));
    EXPECT_FALSE(LargeDataCacheFileExists(5, "emailSend"));
}

// New mails: "NewMail0" "New mail", then "NewMail1" "New mail 2"; one sent without contact goes
// under its caption.
TEST_F(VazadMailPanels, NewMailsAreNumberedAndSentUnderTheirCaption)
{
    Start();
    Model.SetExtraFunctions({"sendMail"});
    Apply(std::nullopt, {"sendMail"});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actWriteMail"))->isEnabled());
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    auto* first = Panel<TMailWritePanel>(QStringLiteral("NewMail0"));
    auto* second = Panel<TMailWritePanel>(QStringLiteral("NewMail1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Caption(), "New mail");
    EXPECT_EQ(second->Caption(), "New mail 2");
    second->SetRecipient(QStringLiteral("x@example.org;;y@example.org"));
    second->SetSubject(QStringLiteral("Hello"));
    // A plain mail with a file: its HTML and RTF alternatives carry the text too.
    second->SetMailFormat(mfPlainText);
    second->Editor()->setPlainText(QStringLiteral("Bodytext"));
    QFile file(Folder.path(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("note");
    file.close();
    second->AddFiles({file.fileName()});
    ASSERT_TRUE(second->SendButton()->isEnabled());
    QPointer<TMailWritePanel> wp = second;
    second->SendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    const std::vector<ccsim::TCcMail::TSent> sent = Mail.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ContactId, 0);
    EXPECT_EQ(sent[0].Id, "New mail 2");
    // Both addresses, though the text has an empty piece between them.
    EXPECT_EQ(sent[0].To, (QStringList{"x@example.org", "y@example.org"}));
    EXPECT_TRUE(sent[0].Mime.contains("Subject: Hello"));
    QByteArray unfolded = sent[0].Mime;
    unfolded.replace("=\r\n", "");
    EXPECT_TRUE(unfolded.contains("Content-Type: multipart/mixed"));
    EXPECT_EQ(unfolded.count("Bodytext"), 3) << unfolded.toStdString();

    // A new mail while the first one closes takes the next number and leaves the closing one to go.
    QPointer<TMailWritePanel> closing = first;
    first->CancelButton()->click();
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    EXPECT_TRUE(Panel<TMailWritePanel>(QStringLiteral("NewMail1")));
    ASSERT_TRUE(waitFor([&] { return !closing; }));
    EXPECT_FALSE(Frm->PanelManager()->GetPanel(QStringLiteral("NewMail0"), true));
}

// A mail holding its picture, as HTML only: the reader's text names the file where the HTML shows
// it, the brackets silver and bold, the name italic in blue.
TEST_F(VazadMailPanels, TheReaderMarksThePicturesOfItsHtml)
{
    Mail.AddMail(
        6, "From: Customer <customer@example.net>\r\nTo: support@example.com\r\nSubject: Logo\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
           "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>Our logo: <img src=\"cid:logo1@x\"> in blue</p></body></html>\r\n"
           "--r\r\nContent-Type: image/png\r\nContent-ID: <logo1@x>\r\n"
           "Content-Disposition: inline; filename=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           "iVBORw0KGgo=\r\n--r--\r\n");
    Start();
    Present(6, {"showMail", "getMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return r->MimeLoaded(); }));
    QTextDocument* doc = r->Editor()->document();
    const QTextCursor found = doc->find(QStringLiteral("[logo.png]"), 0, QTextDocument::FindCaseSensitively);
    ASSERT_FALSE(found.isNull()) << doc->toPlainText().toStdString();
    // The format of the character at Pos.
    const auto at = [doc](int Pos) {
        QTextCursor c(doc);
        c.setPosition(Pos + 1);
        return c.charFormat();
    };
    for (int pos : {found.selectionStart(), found.selectionEnd() - 1}) {
        EXPECT_EQ(at(pos).fontWeight(), QFont::Bold);
        EXPECT_EQ(at(pos).foreground().color(), QColor(192, 192, 192));
        EXPECT_FALSE(at(pos).fontItalic());
    }
    for (int pos = found.selectionStart() + 1; pos < found.selectionEnd() - 1; ++pos) {
        EXPECT_TRUE(at(pos).fontItalic());
        EXPECT_EQ(at(pos).foreground().color(), QColor(64, 128, 255));
        EXPECT_NE(at(pos).fontWeight(), QFont::Bold);
    }
    // The text around it keeps its look.
    EXPECT_FALSE(at(found.selectionEnd() + 1).fontItalic());
}

// Attachments against the default limit of 5 MB: 4 MB in, 2 MB more refused and reported with
// "5"; the same path twice is one item; the size texts.
TEST_F(VazadMailPanels, AttachmentsStayWithinTheLimit)
{
    Start();
    Apply(std::nullopt, {"sendMail"});
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    auto* w = Panel<TMailWritePanel>(QStringLiteral("NewMail0"));
    ASSERT_TRUE(w);
    const auto file = [&](const char* Name, qint64 Size) {
        const QString path = Folder.path(QLatin1String(Name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(Size);
        return path;
    };
    const QString four = file("four.bin", 4 * 1048576), two = file("two.bin", 2 * 1048576);
    w->AddFiles({four});
    EXPECT_EQ(w->Attachments()->count(), 1);
    EXPECT_FALSE(w->Saved());
    w->AddFiles({two});
    EXPECT_EQ(w->Attachments()->count(), 1);
    ASSERT_FALSE(Boxes.Texts().isEmpty());
    EXPECT_TRUE(Boxes.Texts().last().startsWith("Failed to attach:\r\n" + two + "\r\n"));
    EXPECT_TRUE(Boxes.Texts().last().endsWith("Max total attachments payload is 5 Mbytes"));
    // The panel's copy is listed; that path again is the same item.
    const QString listed = w->AttachmentPath(0);
    EXPECT_NE(listed, four);
    EXPECT_EQ(w->AddAttachmentFile(listed, false), 0);
    EXPECT_EQ(w->Attachments()->count(), 1);

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TMailBasePanel::SizeText(1023), "1,023 byte");
    EXPECT_EQ(TMailBasePanel::SizeText(1024), "1.000 kbyte (1,024 byte)");
    EXPECT_EQ(TMailBasePanel::SizeText(1536), "1.500 kbyte (1,536 byte)");
    EXPECT_EQ(TMailBasePanel::SizeText(-1), "");
    EXPECT_EQ(TMailBasePanel::SizeText(1LL << 40), "1.000 Tbyte (1,099,511,627,776 byte)");
    QLocale::setDefault(QLocale::system());
}

// The writer's field checks: one valid ";" part makes a field valid, To is required, the subject
// counts untrimmed while typing and trimmed once the writer is made writable.
TEST_F(VazadMailPanels, TheWritersFieldsDecideWhetherItMaySend)
{
    Start();
    Apply(std::nullopt, {"sendMail"});
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    auto* w = Panel<TMailWritePanel>(QStringLiteral("NewMail0"));
    ASSERT_TRUE(w);
    const QColor red(0xFF, 0xD6, 0xD7);
    const auto base = [](QLineEdit* E) { return E->palette().color(QPalette::Base); };
    struct Row {
        const char *To, *Cc, *Subject;
        bool Send;
        const char* Red; // the field coloured light red, or ""
    };
    for (const Row& r : {Row{"x; a@b.se", "", "Hi", true, ""}, Row{"", "", "Hi", false, "To"},
                         Row{"a@b.se", "bad", "Hi", false, "Cc"}, Row{"a@b.se", "", "  ", true, ""}}) {
        w->SetRecipient(QLatin1String(r.To));
        w->SetCc(QLatin1String(r.Cc));
        w->SetSubject(QLatin1String(r.Subject));
        EXPECT_EQ(w->SendButton()->isEnabled(), r.Send) << r.To << "|" << r.Cc << "|" << r.Subject;
        EXPECT_EQ(base(w->ToEdit()) == red, QLatin1String(r.Red) == "To") << r.To;
        EXPECT_EQ(base(w->CCEdit()) == red, QLatin1String(r.Red) == "Cc") << r.Cc;
    }
    // Blanks only: made writable again, the subject is checked trimmed.
    w->SetReadOnly(true);
    w->SetReadOnly(false);
    EXPECT_FALSE(w->SendButton()->isEnabled());
    EXPECT_EQ(base(w->SubjectEdit()), red);
}

// The reply menu follows the mail's headers (no "Reply to original sender" for a Facebook customer
// address); a forward as attachment lists the mail as an "M" item, which opens in "MailReader0".
TEST_F(VazadMailPanels, TheReaderOffersWhatTheMailAllowsAndForwardsItAttached)
{
    QByteArray mime = CustomerMail();
    Mail.AddMail(5, QByteArray("X-Qx-Customer-Address: someone@facebookmail.com\r\nX-Qx-Sender-Vazad: Bo\r\n") + mime);
    Mail.AddMail(6, QByteArray("X-Qx-Customer-Address: first@example.org\r\n") + mime);
    Start();
    const QStringList functions{"showMail", "getMail", "sendReplyMail", "sendMail"};
    Apply(std::vector{MailContact(5, "support")}, functions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_TRUE(r->ReplyAgentItem()->isVisible());
    EXPECT_EQ(r->ReplyAgentItem()->toolTip(), "Reply to Bo");
    EXPECT_FALSE(r->ReplyOrigSenderItem()->isVisible());

    Apply(std::vector{MailContact(6, "support")}, functions);
    r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->ContactID() == 6 && r->MimeLoaded(); }));
    EXPECT_FALSE(r->ReplyAgentItem()->isVisible());
    EXPECT_TRUE(r->ReplyOrigSenderItem()->isVisible());

    ASSERT_TRUE(r->ForwardAttachedButton()->isVisibleTo(r));
    r->ForwardAttachedButton()->click();
    auto* fwd = Panel<TMailWritePanel>(QStringLiteral("Forward0"));
    ASSERT_TRUE(fwd);
    EXPECT_EQ(fwd->Caption(), "Forwarded mail");
    EXPECT_EQ(fwd->MailSubject(), "Fwd: Order 5");
    ASSERT_EQ(fwd->Attachments()->count(), 1);
    EXPECT_EQ(fwd->AttachmentFlag(0), "M");
    EXPECT_EQ(fwd->AttachmentCaption(0), "Order 5.eml");
    EXPECT_EQ(fwd->RecipientText(), "");
    fwd->Attachments()->item(0)->setSelected(true);
    Q_EMIT fwd->Attachments()->itemDoubleClicked(fwd->Attachments()->item(0));
    auto* opened = Panel<TMailReadPanel>(QStringLiteral("MailReader0"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Caption(), "Forwarded mail");
    EXPECT_EQ(opened->Subject(), "Order 5");
    EXPECT_TRUE(opened->Editor()->toPlainText().contains("Where is my order?"));
}

// Header lines above a writer's body: in rich text only those with a value, the name bold silver
// and the value grey; in plain text one line each, an empty one for a header without value; the
// rule of underscores first, the caret at the start.
TEST_F(VazadMailPanels, InlineHeaderLinesGoAboveTheBodyUnderARule)
{
    Start();
    Apply(std::nullopt, {"sendMail"});
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    auto* w = Panel<TMailWritePanel>(QStringLiteral("NewMail0"));
    ASSERT_TRUE(w);
    const QStringList headers{"From=Anna <anna@x.se>", "Date=", "Subject=Lamp"};
    const QString rule(40, QLatin1Char('_'));
    struct Row {
        TMailFormat Format;
        QString Text;
    };
    for (const Row& row : {Row{mfRTF, rule + "\nFrom: Anna <anna@x.se>\nSubject: Lamp\nBody"},
                           Row{mfPlainText, rule + "\nFrom: Anna <anna@x.se>\n\nSubject: Lamp\nBody"}}) {
        w->SetMailFormat(row.Format);
        w->Editor()->setPlainText(QStringLiteral("Body"));
        QTextCursor end(w->Editor()->document());
        end.movePosition(QTextCursor::End);
        w->Editor()->setTextCursor(end);
        w->PrependInlineHeaders(headers);
        EXPECT_EQ(w->Editor()->toPlainText(), row.Text) << int(row.Format);
        EXPECT_EQ(w->Editor()->textCursor().position(), 0);
    }
    // The rich text's look: "From: " bold silver, the address grey, the body as it was.
    w->SetMailFormat(mfRTF);
    w->Editor()->setPlainText(QStringLiteral("Body"));
    w->PrependInlineHeaders(headers);
    const QTextBlock from = w->Editor()->document()->findBlockByNumber(1);
    const auto formatAt = [&](int Offset) {
        QTextCursor c(w->Editor()->document());
        c.setPosition(from.position() + Offset + 1);
        return c.charFormat();
    };
    EXPECT_EQ(formatAt(0).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(0).foreground().color(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_NE(formatAt(7).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(7).foreground().color(), QColor(0x80, 0x80, 0x80));
    QTextCursor body(w->Editor()->document()->findBlockByNumber(3));
    body.movePosition(QTextCursor::Right);
    EXPECT_NE(body.charFormat().foreground().color(), QColor(0x80, 0x80, 0x80));
}

// The copy row is the history's reader's (the interaction view's, through the window's provider),
// not the contact's "MailReader": a valid address goes out as "sendCopy" and the row closes; a
// refused one leaves the row open with the address.
TEST_F(VazadMailPanels, ARedirectFromAHistoryReaderGoesToTheServer)
{
    Mail.AddMail(5, CustomerMail());
    Start();
    Model.SetContacts({MailContact(5, "support")});
    Apply(std::vector{MailContact(5, "support")}, {"showMail", "getMail"});
    TMailReadPanel* own = Reader();
    ASSERT_TRUE(own && waitFor([&] { return own->MimeLoaded(); }));
    EXPECT_FALSE(own->CopyToButton()->isVisibleTo(own));

    auto* r = dynamic_cast<TMailReadPanel*>(NewReadPanel(QStringLiteral("InteractionViewEmail")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Caption(), "Received mail");
    // As the view shows a mail of the history.
    r->SetContactID(5);
    r->SetReadOnly(false);
    r->SetMimeText(QString::fromLatin1(CustomerMail()));
    r->SetLoading(false);
    ASSERT_TRUE(r->CopyToButton()->isVisibleTo(r));
    r->CopyToButton()->setChecked(true);
    ASSERT_TRUE(r->CopyRow()->isVisibleTo(r));
    EXPECT_FALSE(r->ForwardButton()->isVisibleTo(r));
    r->CopyToEdit()->setText(QStringLiteral("not an address"));
    EXPECT_FALSE(r->SendCopyButton()->isEnabled());
    r->CopyToEdit()->setText(QStringLiteral("boss@example.com"));
    ASSERT_TRUE(r->SendCopyButton()->isEnabled());
    r->SendCopyButton()->click();
    EXPECT_EQ(Mail.Copies(), QStringList{"5 boss@example.com"});
    EXPECT_FALSE(r->CopyRow()->isVisibleTo(r));
    EXPECT_TRUE(r->ForwardButton()->isVisibleTo(r));

    Model.Script(QStringLiteral("sendCopy"), ccsim::TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    r->CopyToButton()->setChecked(true);
    r->CopyToEdit()->setText(QStringLiteral("other@example.com"));
    r->SendCopyButton()->click();
    EXPECT_EQ(Peers.Cc.Count("sendCopy"), 2);
    EXPECT_EQ(Mail.Copies(), QStringList{"5 boss@example.com"});
    EXPECT_TRUE(r->CopyRow()->isVisibleTo(r));
    EXPECT_EQ(r->CopyToEdit()->text(), "other@example.com");
}

// A reply to the agent who sent the mail on: To the reply address under the agent's name and not
// editable, the agent the server's target; a reply to the original sender: the customer address.
TEST_F(VazadMailPanels, RepliesToTheAgentAndToTheOriginalSender)
{
    const QByteArray headers("X-Qx-Customer-Address: first@example.org\r\nX-Qx-Sender-Vazad: Bo\r\n");
    Mail.AddMail(5, headers + CustomerMail());
    Mail.AddMail(6, headers + CustomerMail("Order 6"));
    Start();
    const QStringList functions{"showMail", "getMail", "sendReplyMail"};
    Present(5, functions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    ASSERT_TRUE(r->ReplyAgentItem()->isVisible());
    r->ReplyAgentItem()->trigger();
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->RecipientText(), "\"Bo\" <customer@example.net>");
    EXPECT_FALSE(w->ToEdit()->isEnabled());
    EXPECT_EQ(w->CCText(), "");
    ASSERT_TRUE(w->SendButton()->isEnabled());
    const QStringList to = w->RecipientsTo();
    QPointer<TMailWritePanel> wp = w;
    w->SendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    ASSERT_EQ(Mail.Sent().size(), 1u);
    EXPECT_EQ(Mail.Sent()[0].To, to);
    EXPECT_TRUE(Mail.Sent()[0].Mime.contains("X-Qx-Predef-Target-Vazad: Bo")) << Mail.Sent()[0].Mime.left(900).toStdString();

    Model.SetContacts({MailContact(6, "support")});
    Apply(std::vector{MailContact(6, "support")}, functions);
    ASSERT_TRUE(waitFor([&] { return Reader() && Reader()->ContactID() == 6 && Reader()->MimeLoaded(); }));
    r = Reader();
    ASSERT_TRUE(r->ReplyOrigSenderItem()->isVisible());
    r->ReplyOrigSenderItem()->trigger();
    w = Writer(6);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->RecipientText(), "first@example.org");
    EXPECT_TRUE(w->ToEdit()->isEnabled());
    EXPECT_EQ(w->CCText(), "");
    EXPECT_EQ(w->MailSubject(), "Re: Order 6");
}

// A reply several pieces long, closed while its upload runs (the contact left the agent): the
// writer stays, read-only with its bar and without Cancel, until the last piece; then it goes and
// the server holds the whole reply.
TEST_F(VazadMailPanels, AWriterClosedDuringItsUploadGoesAfterTheLastPiece)
{
    const QStringList functions{"showMail", "getMail", "sendReplyMail", "showMailReply"};
    TMailWritePanel* w = WritableReply(functions);
    ASSERT_TRUE(w);
    w->SetSubject(QStringLiteral("Long answer"));
    const QString text = QString(20000, QLatin1Char('x')) + QStringLiteral(" end");
    w->Editor()->setFocus();
    w->Editor()->textCursor().insertText(text);
    LargeData.HoldUploads(true);
    QPointer<TMailWritePanel> wp = w;
    Apply(std::vector<ccsim::TCcContact>{}, functions);
    ASSERT_TRUE(waitFor([&] { return LargeData.HeldUploads() == 1; }));
    ASSERT_TRUE(wp);
    EXPECT_TRUE(w->Saving());
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_TRUE(w->SaveProgressBar()->isVisibleTo(w));
    EXPECT_FALSE(w->CancelButton()->isEnabled());
    // The user's close meanwhile changes nothing.
    Frm->PanelManager()->ClosePanel(w);
    EXPECT_TRUE(wp && !w->Closing());
    EXPECT_FALSE(LargeData.Complete(5, "emailSend"));
    LargeData.HoldUploads(false);
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    EXPECT_TRUE(waitFor([&] { return LargeData.Complete(5, "emailSend"); }));
    EXPECT_TRUE(LargeData.Delivered(5, "emailSend").contains("x end"));
}

// The mail offered again while the reply's upload runs: its writer shows the upload's progress
// and asks the server for no draft; once the upload ends it stays open with the reply, writable.
TEST_F(VazadMailPanels, AWriterReopenedDuringItsUploadShowsItAndStays)
{
    const QStringList functions{"showMail", "getMail", "sendReplyMail", "showMailReply"};
    TMailWritePanel* w = WritableReply(functions, true);
    ASSERT_TRUE(w);
    w->SetSubject(QStringLiteral("Long answer"));
    w->Editor()->setFocus();
    w->Editor()->textCursor().insertText(QString(20000, QLatin1Char('y')) + QStringLiteral(" end"));
    LargeData.HoldUploads(true);
    Apply(std::vector<ccsim::TCcContact>{}, functions);
    ASSERT_TRUE(waitFor([&] { return LargeData.HeldUploads() == 1; }));

    const auto draftAsks = [&] {
        int n = 0;
        for (const ccsim::TCcRecord& rec : Peers.Cc.Received())
            n += rec.Identifier == "getData" && rec.Text.contains("dataName=emailSend");
        return n;
    };
    const int asked = draftAsks();
    Apply(std::vector{MailContact(5, "support")}, functions);
    w = Writer(5);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->SaveProgressBar()->isVisibleTo(w));
    EXPECT_TRUE(w->ReadOnly());
    QPointer<TMailWritePanel> wp = w;
    LargeData.HoldUploads(false);
    ASSERT_TRUE(waitFor([&] { return LargeData.Complete(5, "emailSend"); }));
    ASSERT_TRUE(waitFor([&] { return !wp || (!w->IsLoading() && !w->Saving() && !w->ReadOnly()); }));
    ASSERT_TRUE(wp);
    EXPECT_EQ(Writer(5), w);
    EXPECT_FALSE(w->SaveProgressBar()->isVisibleTo(w));
    EXPECT_TRUE(w->Editor()->toPlainText().contains("y end"));
    EXPECT_TRUE(w->CanSend());
    EXPECT_EQ(draftAsks(), asked);
}

// dialerCalling in three states: one row, the panel told each state; the 300 ms tick cycles the
// row's icon through six frames, drawing only the first cell again; without it the row goes.
TEST_F(VazadMailPanels, TheDialerCallingRowIsAddedOnceAndItsIconCyclesSixFrames)
{
    Start();
    QTimer* timer = Frm->Timer(QStringLiteral("imgDialerCallingTimer"));
    EXPECT_EQ(timer->interval(), 300);
    for (int i = 0; i < 3; ++i)
        Apply(std::nullopt, {"dialerCalling", "showCampStat"});
    TCurrentContactList* list = Frm->Agent()->CurrentContactList();
    int rows = 0;
    for (int i = 0; i < list->Count(); ++i)
        rows += list->Contact(i)->CurrentContactsType() == ctDialerCalling;
    EXPECT_EQ(rows, 1);
    TStringGrid* grid = Frm->CurrentContactsGrid();
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_TRUE(timer->isActive());
    auto* dialer = Panel<TRecordingDialer>(QStringLiteral("DialerCampaign"));
    ASSERT_TRUE(dialer);
    EXPECT_EQ(dialer->Caption(), "Dialer campaign");
    EXPECT_EQ(dialer->Calls.count("SetState 000110"), 3);
    // The function data's dialer domain is the campaign the agent is logged in on.
    Apply(std::nullopt, {"dialerCalling", "showCampStat"}, QStringLiteral("Spring"));
    EXPECT_EQ(dialer->Calls.mid(dialer->Calls.size() - 3),
              (QStringList{"LoggedIn Spring", "show", "SetState 000110"}));

    // Each tick: the next frame, and a repaint of cell (0, 0) alone.
    struct TPaints : QObject {
        QList<QRegion> Regions;
        bool eventFilter(QObject*, QEvent* E) override
        {
            if (E->type() == QEvent::Paint)
                Regions << static_cast<QPaintEvent*>(E)->region();
            return false;
        }
    } paints;
    grid->viewport()->installEventFilter(&paints);
    TQxContact* row = list->DialerCallingContact();
    const auto frameShown = [&] { return Frm->GetIcon(row)->Pixmap.toImage(); };
    EXPECT_EQ(frameShown(), MainPixmap(TMainImageList::pilDialerCalling, 0).toImage());
    const QImage first = grid->viewport()->grab(grid->CellRect(0, 0)).toImage();
    QList<QImage> cells;
    for (int tick = 1; tick <= 6; ++tick) {
        paints.Regions.clear();
        Frm->RunTimer(QStringLiteral("imgDialerCallingTimer"));
        EXPECT_EQ(Frm->DialerCallingFrame(), tick % 6);
        EXPECT_EQ(frameShown(), MainPixmap(TMainImageList::pilDialerCalling, tick % 6).toImage()) << tick;
        ASSERT_TRUE(waitFor([&] { return !paints.Regions.isEmpty(); })) << tick;
        EXPECT_EQ(paints.Regions.front().boundingRect(), grid->CellRect(0, 0)) << tick;
        cells << grid->viewport()->grab(grid->CellRect(0, 0)).toImage();
    }
    grid->viewport()->removeEventFilter(&paints);
    // The row draws the frame shown: six different pictures, the sixth tick back at the first.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(cells[a], cells[b]) << a << " " << b;
    EXPECT_EQ(cells[5], first);

    // Without dialerCalling the timer stops and the row goes.
    Apply(std::nullopt, {"showCampStat"});
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(list->DialerCallingContact(), nullptr);
    EXPECT_EQ(dialer->Calls.last(), "SetState 000100");
}

// ---- received mail of every shape ----------------------------------------------------------------

// The raw bytes of a file.
QByteArray FileBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The names of the "name*N*" (or "filename*N*") segments of an RFC 2231 parameter and their values.
QList<QByteArray> ParameterSegments(const QByteArray& Mime, const QByteArray& Name)
{
    QList<QByteArray> values;
    const QRegularExpression re(QString::fromLatin1("[\\s;]" + Name + "\\*(\\d+\\*)?=(?:utf-8'')?([^;\\s]*)"));
    for (auto it = re.globalMatch(QString::fromLatin1(Mime)); it.hasNext();)
        values << it.next().captured(2).toLatin1();
    return values;
}

// A mail with a mail attached, once written with CR LF and once with line feeds only: both read
// whole, the attached mail is listed as it came (byte for byte, up to the line end the closing
// boundary owns) and opens whole in a reader of its own.
TEST_F(VazadMailPanels, AnAttachedMailOpensWholeWithEitherLineEnd)
{
    const auto mail = [](const QByteArray& Inner) {
        return "From: Customer <customer@example.net>\r\nTo: support@example.com\r\nSubject: See below\r\n"
               "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
               "--b\r\nContent-Type: text/plain\r\n\r\nThe mail I got.\r\n"
               "--b\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n" +
               Inner + "--b--\r\n";
    };
    const QByteArray inner = "From: Inner Sender <inner@example.org>\r\nTo: support@example.com\r\n"
                             "Subject: The first mail\r\n\r\nInner body\r\nsecond line\r\n";
    Mail.AddMail(5, mail(inner));
    Mail.AddMail(6, QByteArray(mail(inner)).replace("\r\n", "\n"));
    Start();
    int opened = 0;
    for (const int id : {5, 6}) {
        SCOPED_TRACE(id);
        const QByteArray lineEnd = id == 5 ? "\r\n" : "\n";
        Apply(std::vector{MailContact(id, "support")}, {"showMail", "getMail"});
        TMailReadPanel* r = Reader();
        ASSERT_TRUE(r && waitFor([&] { return r->ContactID() == id && r->MimeLoaded(); }));
        EXPECT_EQ(r->Subject(), "See below");
        EXPECT_EQ(r->From(), "Customer <customer@example.net>");
        EXPECT_EQ(r->Editor()->toPlainText(), "The mail I got.");
        ASSERT_EQ(r->Attachments()->count(), 1);
        EXPECT_EQ(r->AttachmentFlag(0), "M");
        EXPECT_EQ(FileBytes(r->AttachmentPath(0)),
                  QByteArray(inner).replace("\r\n", lineEnd).chopped(lineEnd.size()));
        Boxes.QueueAnswer(true); // opening an attachment may ask first
        r->Attachments()->item(0)->setSelected(true);
        Q_EMIT r->Attachments()->itemDoubleClicked(r->Attachments()->item(0));
        auto* o = Panel<TMailReadPanel>(QStringLiteral("MailReader%1").arg(opened++));
        ASSERT_TRUE(o);
        EXPECT_EQ(o->Subject(), "The first mail");
        EXPECT_EQ(o->From(), "Inner Sender <inner@example.org>");
        EXPECT_EQ(o->Recipient(), "support@example.com");
        EXPECT_EQ(o->Editor()->toPlainText(), "Inner body\nsecond line");
    }
}

// A line of 300 KB without a blank, and an HTML body of 5,000 references to 300 pictures (shapes
// that took the reader 11 s and minutes; bench_mailreader_shapes has the figures of larger ones):
// the line is broken for the display into paragraphs of at most 4,000 characters and stays whole
// in the panel's "mime.eml"; every reference is marked and "original.html" refers to the files.
TEST_F(VazadMailPanels, ALongLineAndManyReferencesAreShownWhole)
{
    const QByteArray line(300 * 1024, 'x');
    const QByteArray longLine = "From: Customer <customer@example.net>\r\nTo: support@example.com\r\nSubject: Long\r\n"
                                "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" +
                                line + "\r\n";
    QByteArray html = "<html><body>";
    for (int i = 0; i < 5000; ++i)
        html += "<p>Picture " + QByteArray::number(i) + ": <img src=\"cid:p" + QByteArray::number(i % 300) + "@x\"></p>";
    html += "</body></html>";
    QByteArray related = "From: Customer <customer@example.net>\r\nTo: support@example.com\r\nSubject: Pictures\r\n"
                         "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
                         "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
    for (int i = 0; i < 300; ++i)
        related += "--r\r\nContent-Type: image/png\r\nContent-ID: <p" + QByteArray::number(i) +
                   "@x>\r\nContent-Disposition: inline; filename=\"p" + QByteArray::number(i) +
                   ".png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n";
    related += "--r--\r\n";
    Mail.AddMail(5, longLine);
    Mail.AddMail(6, related);
    Mail.SetPieceSize(1 << 20);
    Start();
    Apply(std::vector{MailContact(5, "support")}, {"showMail", "getMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    // The editor draws the text (its layout is back): the shown part holds dark pixels.
    const QImage shot = r->Editor()->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
    QTextDocument* doc = r->Editor()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        ASSERT_LE(b.length() - 1, 4000) << b.blockNumber();
    EXPECT_EQ(doc->toPlainText().remove(QLatin1Char('\n')).toLatin1(), line);
    EXPECT_EQ(FileBytes(r->MimeFile()), longLine);

    Apply(std::vector{MailContact(6, "support")}, {"showMail", "getMail"});
    r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->ContactID() == 6 && r->MimeLoaded(); }));
    EXPECT_EQ(r->Attachments()->count(), 300);
    doc = r->Editor()->document();
    int marked = 0;
    for (QTextCursor found = doc->find(QStringLiteral("[p"), 0); !found.isNull();
         found = doc->find(QStringLiteral("[p"), found.selectionEnd())) {
        QTextCursor name(doc);
        name.setPosition(found.selectionEnd());
        marked += name.charFormat().fontItalic() && name.charFormat().foreground().color() == QColor(64, 128, 255);
    }
    EXPECT_EQ(marked, 5000);
    const QByteArray original = FileBytes(r->Core().FOrigHTML);
    EXPECT_FALSE(original.contains("cid:"));
    EXPECT_EQ(original.count("<img src=\"p299.png\">"), 16);
}

// A body text as a mail of the format: plain text, HTML (a line feed as "<br>") or RTF (the
// editor's dialect: "\uN?" for every character beyond ASCII, "\par" for a line feed), base64 in a
// single part.
QByteArray MailOfShape(const QString& Text, TMailFormat Format)
{
    QByteArray type, body;
    if (Format == mfHTML) {
        type = "text/html; charset=utf-8";
        body = "<html><body><p>" + QString(Text).replace(QLatin1Char('\n'), QLatin1String("<br>")).toUtf8() +
               "</p></body></html>";
    } else if (Format == mfRTF) {
        type = "application/rtf";
        body = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0 ";
        body.reserve(Text.size() * 8);
        for (const QChar c : Text)
            body += c == QLatin1Char('\n') ? QByteArray("\\par ")
                    : c.unicode() < 0x80    ? QByteArray(1, char(c.unicode()))
                                            : "\\u" + QByteArray::number(qint16(c.unicode())) + "?";
        body += "\\par}";
    } else {
        type = "text/plain; charset=utf-8";
        body = Text.toUtf8();
    }
    QByteArray mail = "From: Customer <customer@example.net>\r\nTo: support@example.com\r\nSubject: Shape\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: " + type + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray coded = body.toBase64();
    for (qsizetype at = 0; at < coded.size(); at += 76)
        mail += coded.mid(at, 76) + "\r\n";
    return mail;
}

// Lines without a blank of every shape, as plain text, HTML and RTF: letters, combining marks after
// one base (a shape that once made a paragraph of each mark and froze the reader), short lines of
// them, marks alone, and scripts whose characters are several code units (pairs, emoji sequences,
// clusters). The reader shows every character in order, as the mail core reads it; each paragraph
// the display's breaks make holds 32 code units at least, and the breaks fall at the start of a
// character wherever one starts within reach; no base carries more than 32 marks in a paragraph
// (the editor's work for a base grows with the square of its marks); and the reader takes no more
// than a hang's margin over the core's time for the same mail.
TEST_F(VazadMailPanels, LinesOfEveryShapeAreShownWholeWithFewBreaks)
{
    constexpr qsizetype length = 120000;
    const auto repeated = [](QStringView Unit) {
        QString t;
        while (t.size() < length)
            t += Unit;
        return t;
    };
    struct Shape {
        const char* Name;
        QString Text;
        bool AtCharacters; // every break at the start of a character
    };
    const Shape shapes[] = {
        {"letters", QString(length, QLatin1Char('x')), true},
        {"marks after one base", QLatin1Char('a') + QString(length, QChar(0x0301)), false},
        {"lines of marks after a base", repeated(QLatin1Char('a') + QString(1000, QChar(0x0301)) + QLatin1Char('\n')).chopped(1),
         false},
        {"marks alone", QString(length, QChar(0x0301)), false},
        {"scripts, pairs and sequences",
         repeated(u"\u00C4\u6F22\U0001F600\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467"
                  u"\U0001F1F8\U0001F1EA\u0915\u094D\u0937\u093Fe\u0301\u05E9\uAC00\U00020BB7"),
         true},
    };
    struct Format {
        const char* Name;
        TMailFormat Value;
    };
    Mail.SetPieceSize(1 << 20);
    int id = 10;
    for (const Shape& shape : shapes)
        for (const Format& format : {Format{"plain", mfPlainText}, Format{"HTML", mfHTML}, Format{"RTF", mfRTF}})
            Mail.AddMail(id++, MailOfShape(shape.Text, format.Value));
    Start();
    id = 10;
    for (const Shape& shape : shapes)
        for (const Format& format : {Format{"plain", mfPlainText}, Format{"HTML", mfHTML}, Format{"RTF", mfRTF}}) {
            SCOPED_TRACE(std::string(shape.Name) + ", " + format.Name);
            const QByteArray mail = MailOfShape(shape.Text, format.Value);
            // The core's reading of the same mail, timed here.
            TDocumentMailView view;
            TMailPanelCore core(view);
            QElapsedTimer timer;
            timer.start();
            core.LoadFromStream(mail);
            const qint64 coreMs = timer.elapsed();
            ASSERT_TRUE(core.FMimeLoaded);
            const QString whole = view.Text();
            ASSERT_TRUE(whole.contains(shape.Text));

            timer.restart();
            Apply(std::vector{MailContact(id, "support")}, {"showMail", "getMail"});
            TMailReadPanel* r = Reader();
            ASSERT_TRUE(r && waitFor([&] { return r->ContactID() == id && r->MimeLoaded(); }));
            r->Editor()->viewport()->repaint();
            const qint64 readerMs = timer.elapsed();
            ++id;

            // Block by block, the core's text: each block a piece of it, then its own line end or a
            // break of the display.
            QTextDocument* doc = r->Editor()->document();
            QList<qsizetype> breaks;
            qsizetype at = 0, shortest = whole.size(), attached = 0;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QString text = b.text();
                // The longest run of marks after a base in the paragraph.
                qsizetype run = -1;
                for (qsizetype k = 0; k < text.size(); ++k) {
                    const QChar::Category c = text[k].isHighSurrogate() && k + 1 < text.size()
                                                  ? QChar::category(QChar::surrogateToUcs4(text[k], text[k + 1]))
                                                  : text[k].category();
                    if (c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing)
                        run = run < 0 ? -1 : run + 1;
                    else if (!text[k].isLowSurrogate())
                        run = 0;
                    attached = std::max(attached, run);
                }
                ASSERT_LE(text.size(), 4000) << b.blockNumber();
                ASSERT_EQ(QStringView(whole).mid(at, text.size()), text) << "block " << b.blockNumber() << " at " << at;
                at += text.size();
                const bool broken = !(at < whole.size() && whole[at] == QLatin1Char('\n')) && b.next().isValid();
                // (Only a paragraph a break ends has a least length: a line's last may be short.)
                if (broken) {
                    breaks << at;
                    shortest = std::min<qsizetype>(shortest, text.size());
                } else {
                    ++at;
                }
            }
            EXPECT_EQ(at, whole.size() + 1);
            EXPECT_GE(shortest, 32) << breaks.size() << " breaks";
            EXPECT_LE(attached, 32);
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
            for (const qsizetype cut : breaks) {
                ASSERT_FALSE(whole[cut].isLowSurrogate() && whole[cut - 1].isHighSurrogate()) << cut;
                if (shape.AtCharacters) {
                    characters.setPosition(cut);
                    ASSERT_TRUE(characters.isAtBoundary()) << cut;
                }
            }
            EXPECT_LT(readerMs, 20 * coreMs + 5000) << "core " << coreMs << " ms";
            std::printf("%s, %s: core %lld ms, reader %lld ms, %lld breaks\n", shape.Name, format.Name,
                        static_cast<long long>(coreMs), static_cast<long long>(readerMs),
                        static_cast<long long>(breaks.size()));
        }
}

// Received HTML that would go elsewhere by itself is kept without its refresh, prefetch or base;
// the reader opens a mail's HTML unasked only when it comes from Facebook's own mail domain, not
// from a domain that merely holds its name.
TEST_F(VazadMailPanels, ReceivedHtmlGoesNowhereByItselfAndPopsOnlyFromFacebook)
{
    const auto html = [](const char* From) {
        return QByteArray("From: ") + From + "\r\nTo: support@example.com\r\nSubject: News\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/html; charset=utf-8\r\n\r\n"
               "<html><head><META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; url=https://tracker.example/x\">"
               "<link rel=dns-prefetch href=//tracker.example><base href=https://tracker.example/></head>"
               "<body><p>News for you</p></body></html>\r\n";
    };
    Mail.AddMail(8, html("notification@facebookmail.attacker.example"));
    Mail.AddMail(9, html("notification@facebookmail.com"));
    Start();
    Apply(std::vector{MailContact(8, "support", "active", "notification@facebookmail.attacker.example")},
          {"showMail", "getMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_TRUE(r->Editor()->toPlainText().contains("News for you"));
    const QByteArray original = FileBytes(r->Core().FOrigHTML);
    EXPECT_TRUE(original.contains("News for you"));
    for (const char* gone : {"Refresh", "rel=dns-prefetch", "<base", "tracker.example"})
        EXPECT_FALSE(original.contains(gone)) << gone << "\n" << original.toStdString();
    EXPECT_TRUE(Opener.Opened.isEmpty()) << Opener.Opened.join(' ').toStdString();

    Apply(std::vector{MailContact(9, "support", "active", "notification@facebookmail.com")}, {"showMail", "getMail"});
    r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->ContactID() == 9 && r->MimeLoaded(); }));
    EXPECT_EQ(Opener.Opened, QStringList{r->Core().FOrigHTML});
}

// A reply to all of a mail whose Reply-To name holds ";" and whose Cc name holds quotes: the names
// come out as the mail wrote them, the writer may send, and the server gets each address.
TEST_F(VazadMailPanels, NamesWithSemicolonsAndQuotesAreRepliedToAsWritten)
{
    Mail.AddMail(5, "From: Customer <customer@example.net>\r\nReply-To: \"Team; Sales\" <team@example.net>\r\n"
                    "To: support@example.com\r\nCc: \"Quote \\\"Q\\\" Name\" <q@example.org>\r\nSubject: Order 5\r\n"
                    "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nHello\r\n");
    Start();
    const QStringList functions{"showMail", "getMail", "sendReplyMail"};
    Present(5, functions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_EQ(r->CC(), "\"Quote \\\"Q\\\" Name\" <q@example.org>");
    r->ReplyAllItem()->trigger();
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->RecipientText(), "\"Team; Sales\" <team@example.net>");
    EXPECT_EQ(w->CCText(), "\"Quote \\\"Q\\\" Name\" <q@example.org>");
    ASSERT_TRUE(w->SendButton()->isEnabled());
    QPointer<TMailWritePanel> wp = w;
    w->SendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    const std::vector<ccsim::TCcMail::TSent> sent = Mail.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // A text holding ";" goes as its bare address.
    EXPECT_EQ(sent[0].To, (QStringList{"team@example.net", "\"Quote \\\"Q\\\" Name\" <q@example.org>"}));
    EXPECT_TRUE(sent[0].Mime.contains("\r\nTo: \"Team; Sales\" <team@example.net>\r\n")) << sent[0].Mime.left(1200).toStdString();
    EXPECT_TRUE(sent[0].Mime.contains("\r\nCc: \"Quote \\\"Q\\\" Name\" <q@example.org>\r\n"));
}

// A new mail's headers: a long subject without blanks beyond ASCII, a long name beyond ASCII, a
// file whose name looks like an encoded word and one whose long name is beyond ASCII. Encoded
// words of at most 75 characters on lines of at most 76, each parameter segment whole characters;
// the sent mail read back in a reader gives every text as written.
TEST_F(VazadMailPanels, TheWritersHeadersGiveEveryTextBackAsWritten)
{
    Start();
    Model.SetExtraFunctions({"sendMail"});
    Apply(std::nullopt, {"sendMail"});
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    auto* w = Panel<TMailWritePanel>(QStringLiteral("NewMail0"));
    ASSERT_TRUE(w);
    const QString subject = QString(40, QChar(0x4E2D)) + QStringLiteral(" Ärende =?utf-8?q?x?=");
    const QString name = QStringLiteral("Åsa ") + QString(30, QChar(0x6587));
    const QString looks = QStringLiteral("=?utf-8?q?x?=.txt");
    const QString wide = QString(40, QChar(0x6587)) + QStringLiteral("\U0001F600.txt");
    for (const QString& f : {looks, wide}) {
        QFile file(Folder.path(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
    w->SetRecipient(QStringLiteral("\"%1\" <asa@example.org>").arg(name));
    w->SetSubject(subject);
    w->AddFiles({Folder.path(looks), Folder.path(wide)});
    ASSERT_TRUE(w->SendButton()->isEnabled());
    QPointer<TMailWritePanel> wp = w;
    w->SendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !wp; }));
    const std::vector<ccsim::TCcMail::TSent> sent = Mail.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const QByteArray mime = sent[0].Mime;
    const QByteArray head = mime.left(mime.indexOf("\r\n\r\n"));
    for (const QByteArray& l : head.split('\n')) {
        if (l.contains("=?")) {
            EXPECT_LE(l.trimmed().size(), 76) << l.toStdString();
        }
    }
    const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?[QqBb]\\?[^?]*\\?="));
    for (auto it = word.globalMatch(QString::fromLatin1(mime)); it.hasNext();)
        EXPECT_LE(it.next().capturedLength(), 75);
    for (const QByteArray& param : {QByteArray("name"), QByteArray("filename")}) {
        const QList<QByteArray> segments = ParameterSegments(mime, param);
        EXPECT_GE(segments.size(), 4) << param.toStdString();
        for (const QByteArray& segment : segments) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            (void)utf8.decode(QByteArray::fromPercentEncoding(segment));
            EXPECT_FALSE(utf8.hasError()) << segment.toStdString();
        }
    }

    // The mail as a customer's reader gets it: received from the server.
    Mail.AddMail(7, mime);
    Apply(std::vector{MailContact(7, "support")}, {"showMail", "getMail", "sendMail"});
    TMailReadPanel* back = Reader();
    ASSERT_TRUE(back && waitFor([&] { return back->MimeLoaded(); }));
    EXPECT_EQ(back->Subject(), subject);
    EXPECT_EQ(back->Recipient(), QStringLiteral("%1 <asa@example.org>").arg(name));
    ASSERT_EQ(back->Attachments()->count(), 2);
    // (A file name may not hold "?": the reader's own rule makes it "_"; the name is not decoded.)
    EXPECT_EQ(back->AttachmentCaption(0), QString(looks).replace(QLatin1Char('?'), QLatin1Char('_')));
    EXPECT_EQ(back->AttachmentCaption(1), wide);
    // On the wire the name is encoded: a reader that decodes it gets it as written.
    EXPECT_FALSE(mime.contains("\"=?utf-8?q?x?=.txt\""));
    for (const QByteArray& param : {QByteArray("name"), QByteArray("filename")})
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(ParameterSegments(mime, param).front())), looks);
}

// A reply answering before the quote: the answer's line has no indent, the quote keeps its own.
TEST_F(VazadMailPanels, TheAnswerLineIsNotIndentedLikeTheQuote)
{
    Mail.AddMail(5, "From: Customer <customer@example.net>\r\nTo: support@example.com\r\nSubject: Order 5\r\n"
                    "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Where is <b>my order</b>?</p>\r\n");
    Start();
    const QStringList functions{"showMail", "getMail", "sendReplyMail"};
    Present(5, functions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    r->ReplyButton()->click();
    TMailWritePanel* w = Writer(5);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Format(), mfRTF);
    QTextDocument* doc = w->Editor()->document();
    EXPECT_EQ(w->Editor()->textCursor().position(), 0);
    EXPECT_EQ(doc->begin().text(), "");
    EXPECT_EQ(doc->begin().blockFormat().leftMargin(), 0);
    const QTextBlock quote = doc->find(QStringLiteral("Where is")).block();
    ASSERT_TRUE(quote.isValid()) << doc->toPlainText().toStdString();
    EXPECT_GT(quote.blockFormat().leftMargin(), 0);
    const QTextBlock intro = doc->find(QStringLiteral("wrote:")).block();
    ASSERT_TRUE(intro.isValid());
    EXPECT_GT(intro.blockFormat().leftMargin(), 0);
}

// The address fields complete from the people the server finds by their mail address (after the
// pause, "searchUserInfo"), and a forward's also from the agent's own accounts.
TEST_F(VazadMailPanels, AddressFieldsCompleteFromThePeopleFinderAndTheAccounts)
{
    Mail.AddMail(5, CustomerMail());
    Start();
    Model.SetExtraFunctions({"sendMail"});
    Apply(std::vector{MailContact(5, "support")}, {"showMail", "getMail", "sendMail"});
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    auto* w = Panel<TMailWritePanel>(QStringLiteral("NewMail0"));
    ASSERT_TRUE(w);
    const auto listed = [](TAutoCompleteEdit* Edit) {
        QStringList items;
        if (Edit->DroppedDown())
            for (int i = 0; i < Edit->DropList()->count(); ++i)
                items << Edit->DropList()->item(i)->text();
        return items;
    };
    const auto type = [this](TAutoCompleteEdit* Edit, const QString& Text) {
        Frm->activateWindow();
        QApplication::setActiveWindow(Edit->window());
        Edit->setFocus();
        return waitFor([Edit] { return Edit->hasFocus(); }) && (QTest::keyClicks(Edit, Text), true);
    };
    ASSERT_TRUE(type(w->ToEdit(), QStringLiteral("ann")));
    ASSERT_TRUE(waitFor([&] { return listed(w->ToEdit()).contains("anna.berg@example.com"); }));
    const QStringList searches = Sent(QStringLiteral("searchUserInfo"));
    ASSERT_FALSE(searches.isEmpty());
    EXPECT_TRUE(searches.last().contains("ann")) << searches.last().toStdString();

    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    r->ForwardButton()->click();
    auto* fwd = Panel<TMailWritePanel>(QStringLiteral("Forward0"));
    ASSERT_TRUE(fwd);
    ASSERT_FALSE(fwd->ExtraLookup().isEmpty());
    const QString own = fwd->ExtraLookup().front();
    ASSERT_TRUE(type(fwd->ToEdit(), own.left(4)));
    EXPECT_TRUE(waitFor([&] { return listed(fwd->ToEdit()).contains(own); })) << own.toStdString();
}

// The panels' height is kept for their names (not while "auto_min_supfunc" is on), and the reader
// shows its text in the default font "MailFont" as the writer does (a face the system lacks is
// not taken).
TEST_F(VazadMailPanels, TheReadersHeightAndDefaultFontAreTheAgents)
{
    TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("MailReader"), 250);
    Mail.AddMail(5, CustomerMail());
    Mail.AddMail(6, CustomerMail("Order 6"));
    Start();
    WritingHost()->PutWritingCacheValue(QStringLiteral("MailFont"), QStringLiteral("Name"), QStringLiteral("DejaVu Serif"));
    WritingHost()->PutWritingCacheValue(QStringLiteral("MailFont"), QStringLiteral("Size"), QStringLiteral("14"));
    WritingHost()->PutWritingCacheValue(QStringLiteral("MailFont"), QStringLiteral("Colour"), QStringLiteral("255"));
    Apply(std::vector{MailContact(5, "support")}, {"showMail", "getMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_EQ(r->DesiredHeight(), 250);
    EXPECT_EQ(r->Editor()->DefAttributes().Name(), "DejaVu Serif");
    EXPECT_EQ(r->Editor()->DefAttributes().Size(), 14);
    EXPECT_EQ(r->Editor()->DefAttributes().Color(), QColor(255, 0, 0));
    r->SetDesiredHeight(280);
    Close(); // the panels go with the window
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("MailReader")), 280);

    Setting(QStringLiteral("auto_min_supfunc"), QStringLiteral("on"));
    Start();
    WritingHost()->PutWritingCacheValue(QStringLiteral("MailFont"), QStringLiteral("Name"), QStringLiteral("No Such Face Here"));
    Apply(std::vector{MailContact(6, "support")}, {"showMail", "getMail"});
    r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_EQ(r->DesiredHeight(), 280);
    EXPECT_NE(r->Editor()->DefAttributes().Name(), "No Such Face Here");
    r->SetDesiredHeight(300);
    Close();
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("MailReader")), 280);
}

// A "deliverMail" piece as the server sends it (no peer sends a quarter of a gigabyte in a test).
std::unique_ptr<MDeliverMail> DeliverPiece(int ContactId, quint32 Size, quint32 SoFar, const QByteArray& Text)
{
    const QString text =
        QStringLiteral(R"({[event~ok~"F"]~deliverMail=[(unLock=false~contactId=%1~size=%2~soFar=%3~text=%4)]})")
            .arg(ContactId)
            .arg(Size)
            .arg(SoFar)
            .arg(LiteralAPIText(QString::fromLatin1(Text)));
    TParser parser;
    std::unique_ptr<TVevodavevMsg> msg = parser.ParseMessage(text);
    return msg ? std::make_unique<MDeliverMail>(nullptr, *msg) : nullptr;
}

// A mail announced over 256 MiB keeps none of its pieces as they come; its end reports it unread.
// A mail within the limit after it reads as always.
TEST_F(VazadMailPanels, AMailOverTheLimitKeepsNoneOfItsPieces)
{
    Start();
    Apply(std::vector{MailContact(5, "support")}, {"showMail"});
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    const quint32 huge = quint32(kMaxMailSize + 1);
    const QByteArray piece(1 << 20, 'a');
    for (quint32 k = 1; k <= 3; ++k) {
        std::unique_ptr<MDeliverMail> m = DeliverPiece(5, huge, k * (1u << 20), piece);
        ASSERT_TRUE(m);
        r->AddChunk(*m);
        EXPECT_EQ(r->MailBytesKept(), 0);
    }
    std::unique_ptr<MDeliverMail> last = DeliverPiece(5, huge, huge, piece);
    ASSERT_TRUE(last && last->IsLast());
    EXPECT_THROW(r->AddChunk(*last), Exception);
    EXPECT_FALSE(r->IsLoading());
    EXPECT_FALSE(r->MimeLoaded());

    const QByteArray mail = CustomerMail();
    std::unique_ptr<MDeliverMail> head = DeliverPiece(5, quint32(mail.size()), 100, mail.left(100));
    std::unique_ptr<MDeliverMail> tail = DeliverPiece(5, quint32(mail.size()), quint32(mail.size()), mail.mid(100));
    r->AddChunk(*head);
    EXPECT_EQ(r->MailBytesKept(), 100);
    r->AddChunk(*tail);
    EXPECT_TRUE(r->MimeLoaded());
    EXPECT_EQ(r->Subject(), "Order 5");
    EXPECT_EQ(r->MailBytesKept(), 0);
}

} // namespace

} // namespace VazadMailPanelsTestFile
