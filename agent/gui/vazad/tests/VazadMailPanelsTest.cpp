// The contact panels the server's states open, keep and close in Vazad's main window: the read
// panel of the active contact's mail with its reply panel, and the dialer campaign panel with the
// animated dialer-calling row. The real window (the entry's, offscreen) logged in against the
// simulated contact-centre and application servers in this process; the agent's mail accounts and
// rights are rows of the application server's data. The mail and dialer panels are recording
// ones: their factories are the one thing no peer gives (the panels come with their own rooms).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadPeers.h"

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
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace ixotest;

namespace {

// Every recording panel's calls as "name call", kept after the panel is gone.
QStringList Journal;

// The journal's entries since Mark.
QStringList JournalSince(qsizetype Mark) { return Journal.mid(Mark); }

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

class TRecordingReader : public TRecordingPanel, public IMailReadPanel {
public:
    using TRecordingPanel::TRecordingPanel;
    int Id = 0;
    bool FReadOnly = false, FCanReply = false, FMimeLoaded = false;
    QString FSubject, FFrom, FRecipient;
    int ContactID() const override { return Id; }
    void SetContactID(int Value) override
    {
        Id = Value;
        Note(QStringLiteral("ContactID %1").arg(Value));
    }
    QString Subject() const override { return FSubject; }
    void SetSubject(const QString& Value) override { FSubject = Value; }
    void SetDateStr(const QString&) override {}
    void SetAutoPopHTML(bool Value) override { Note("AutoPopHTML", Value); }
    QString From() const override { return FFrom; }
    void SetFrom(const QString& Value) override { FFrom = Value; }
    QString Recipient() const override { return FRecipient; }
    void SetRecipient(const QString& Value) override { FRecipient = Value; }
    void SetMailFormat(TMailFormat) override {}
    void SetAttMode(TAttMode Value) override { Note(QStringLiteral("AttMode %1").arg(int(Value))); }
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override
    {
        FReadOnly = Value;
        Note("ReadOnly", Value);
    }
    bool CanReply() const override { return FCanReply; }
    void SetCanReply(bool Value) override
    {
        FCanReply = Value;
        Note("CanReply", Value);
    }
    bool MimeLoaded() const override { return FMimeLoaded; }
    bool WorkItem() const override { return false; }
    void SetLoading(bool) override {}
    void AddChunk(const MDeliverMail&) override {}
    void SetMimeText(const QString&) override {}
    void SetMimeFile(const QString&) override {}
    void SetAddrHistory(TMailAddrHistory*) override {}
    void SetOnReply(std::function<void(TReplyTargetType)>) override {}
    void SetOnForward(std::function<void(bool)>) override {}
    void SetOnCopyTo(std::function<bool(const QString&)>) override {}
    void SetOnOpenMail(TOpenMailFileEvent) override {}
    void SetOnEdit(std::function<void()>) override {}
};

class TRecordingWriter : public TRecordingPanel, public IMailWritePanel {
public:
    using TRecordingPanel::TRecordingPanel;
    int Id = 0;
    bool FReadOnly = false, FCanSend = false;
    QString FromAccount;
    QStringList FromMatch;
    void SaveToServer(std::function<void()> OnDone) override
    {
        Note(OnDone ? QStringLiteral("SaveToServer then") : QStringLiteral("SaveToServer"));
    }
    int ContactID() const override { return Id; }
    void SetContactID(int Value) override
    {
        Id = Value;
        Note(QStringLiteral("ContactID %1").arg(Value));
    }
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override
    {
        FReadOnly = Value;
        Note("ReadOnly", Value);
    }
    bool CanSend() const override { return FCanSend; }
    void SetCanSend(bool Value) override
    {
        FCanSend = Value;
        Note("CanSend", Value);
    }
    void AllowClose(bool Allow) override { Note("AllowClose", Allow); }
    void SetTryActOnChange(bool Value) override { Note("TryActOnChange", Value); }
    void LoadFromServer() override { Note(QStringLiteral("LoadFromServer")); }
    bool Saved() const override { return false; }
    QString XMailUID() const override { return {}; }
    void BeginUpdate() override { Note(QStringLiteral("BeginUpdate")); }
    void EndUpdate() override { Note(QStringLiteral("EndUpdate")); }
    void SetFromAddress(TMailAccountAddressList* Accounts, const QString& Account, const QStringList& Match) override
    {
        Note(Accounts ? QStringLiteral("SetFromAddress ") + Account : QStringLiteral("SetFromAddress without accounts"));
        FromMatch = Match;
    }
    void ReplyingTo(IMailReadPanel*) override {}
    void SetOnReplySent(std::function<void()>) override {}
    void SetOnClose(std::function<void()>) override {}
    void SetOnOpenMail(TOpenMailFileEvent) override {}
    void SetAddrHistory(TMailAddrHistory*) override {}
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

class VazadMailPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMainPanelFactory(TMainPanelKind::mpkMailReader, PanelClass<TRecordingReader>());
        SetMainPanelFactory(TMainPanelKind::mpkMailWriter, PanelClass<TRecordingWriter>());
        SetMainPanelFactory(TMainPanelKind::mpkDialerCampaign, PanelClass<TRecordingDialer>());
        ASSERT_TRUE(Peers.Start(Folder));
        ccsim::TCcSettings s = Peers.Cc.Settings();
        s.PasswordEnabled = false;
        Peers.Cc.SetSettings(s);
        TQxUser::SetProgramParameters(
            QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
    }
    void TearDown() override
    {
        Window.reset();
        Frm = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TQxUser::SetProgramParameters(std::nullopt);
        for (auto k : {TMainPanelKind::mpkMailReader, TMainPanelKind::mpkMailWriter, TMainPanelKind::mpkDialerCampaign})
            SetMainPanelFactory(k, nullptr);
    }

    // An access function of agent1 at level "execute", before the start (read at log-in).
    void Right(const QString& Function)
    {
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name, "
                                                 "right_gui_description, object_class_gui_description) VALUES "
                                                 "('agent1', '%1', 'execute', 'execute', '%1')")
                                      .arg(Function));
    }

    void Start()
    {
        Window = std::make_unique<TVazadWindow>();
        SetQxDialogs(&Boxes);
        Window->Create();
        ASSERT_FALSE(Window->Terminated()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
        Frm = Window->Window();
        ASSERT_TRUE(Frm && Frm->Initialized());
        ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afSetWorkLevel); }));
        // The animation moves only when a test ticks it.
        Frm->Timer(QStringLiteral("imgDialerCallingTimer"))->blockSignals(true);
    }

    // Sends a state with these contacts and functions and waits until the window has applied it
    // (a marker function the window shows flips with every state).
    void Apply(std::optional<std::vector<ccsim::TCcContact>> Contacts, QStringList Functions,
               std::optional<QString> DialerDomain = std::nullopt)
    {
        ccsim::TCcState st;
        st.StateName = QStringLiteral("mail");
        st.DialerDomain = DialerDomain;
        if (Contacts) {
            st.WithContactList = true;
            st.Contacts = *Contacts;
        }
        const bool pause = !Frm->Action(QStringLiteral("actPause"))->isEnabled();
        Functions << (pause ? QStringLiteral("pauseAgent") : QStringLiteral("activateAgent"));
        st.Functions = Functions;
        Peers.Cc.Send(st.Text());
        ASSERT_TRUE(waitFor([&] { return Frm->Action(QStringLiteral("actPause"))->isEnabled() == pause; }))
            << st.Text().toStdString();
    }

    template <class T>
    T* Panel(const QString& Name) const
    {
        return dynamic_cast<T*>(Frm->PanelManager()->GetPanel(Name, false));
    }
    TRecordingReader* Reader() const { return Panel<TRecordingReader>(QStringLiteral("MailReader")); }
    TRecordingWriter* Writer(int Id) const { return Panel<TRecordingWriter>(QStringLiteral("MailWriter%1").arg(Id)); }

    TTempHives Hives;
    TempFolder Runtime;
    ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    TempFolder Folder;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TVazadPeers Peers;
    ccsim::TCcContactModel Model{Peers.Cc};
    TQxScriptedDialogs Boxes;
    std::unique_ptr<TVazadWindow> Window;
    TMainFrm* Frm = nullptr;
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

// The first state of an e-mail opens R for it (its body's download started) and W loaded from the
// server: read-only without reply when the mail came in on an account the agent cannot send from
// (partner's, which the address list would otherwise look up), editable on the agent's own.
TEST_F(VazadMailPanels, AnEmailOpensItsReadAndReplyPanelsByItsAccount)
{
    Start();
    Apply(std::vector{MailContact(5, "partner")}, ShowWithReply);
    TRecordingReader* r = Reader();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Caption(), "Received mail");
    EXPECT_EQ(r->Id, 5);
    EXPECT_EQ(r->Subject(), "Order 5");
    EXPECT_TRUE(r->Calls.contains("AutoPopHTML 0"));
    EXPECT_TRUE(r->Calls.contains(QStringLiteral("AttMode %1").arg(amCanOpenWarned)));
    EXPECT_TRUE(r->ReadOnly());
    EXPECT_FALSE(r->CanReply());
    EXPECT_TRUE(Frm->NotBuiltCalls().contains("StartMailBodyDownload"));
    TRecordingWriter* w = Writer(5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Caption(), "Mail reply \"Order 5\"");
    EXPECT_EQ(w->Calls.mid(0, 6), (QStringList{"BeginUpdate", "ReadOnly 1", "ContactID 5", "SetFromAddress partner",
                                               "LoadFromServer", "EndUpdate"}));
    EXPECT_EQ(w->FromMatch, QStringList{"support@example.com"});
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_FALSE(w->CanSend());
    EXPECT_TRUE(w->Calls.contains("AllowClose 1"));
    // The contact is closed by sending: its close stays off while W is there.
    EXPECT_FALSE(Frm->Action(QStringLiteral("actDropContact"))->isEnabled());

    // Another e-mail, on the agent's own account "support": W saves and closes, R closes; the new
    // mail's panels may reply and send.
    TRecordingReader* old = r;
    const qsizetype mark = Journal.size();
    Apply(std::vector{MailContact(6, "support")}, ShowWithReply);
    const QStringList since = JournalSince(mark);
    EXPECT_EQ(since.mid(0, 3), (QStringList{"MailWriter5 SaveToServer", "MailWriter5 close", "MailReader close"}));
    r = Reader();
    ASSERT_TRUE(r); // the closing reader is taken up again for the new mail
    EXPECT_EQ(r, old);
    EXPECT_EQ(r->Id, 6);
    EXPECT_FALSE(r->ReadOnly());
    EXPECT_FALSE(r->CanReply()); // the reply is W's
    ASSERT_TRUE(waitFor([this] { return Writer(6) != nullptr && Writer(5) == nullptr; }));
    EXPECT_FALSE(Writer(6)->ReadOnly());
    EXPECT_TRUE(Writer(6)->CanSend());
    EXPECT_EQ(Frm->NotBuiltCalls().count("StartMailBodyDownload"), 2);

    // The next state grants closing the contact: not while its reply panel is open.
    Apply(std::vector{MailContact(6, "support")}, ShowWithReply + QStringList{"dropContact"});
    EXPECT_FALSE(Frm->Action(QStringLiteral("actDropContact"))->isEnabled());
    EXPECT_EQ(Frm->Action(QStringLiteral("actDropContact"))->text(), "Close");
}

// The rows of the table through the window, after an e-mail on "support" opened R and W.
TEST_F(VazadMailPanels, CallsConsultationsAndTheEndOfTheMailDecideWhatItsPanelsMayDo)
{
    Right(QStringLiteral("writeDuringCall"));
    Start();
    Apply(std::vector{MailContact(5, "support")}, ShowWithReply);
    TRecordingReader* r = Reader();
    TRecordingWriter* w = Writer(5);
    ASSERT_TRUE(r && w);
    ASSERT_TRUE(w->CanSend());

    // A call while R shows the parked e-mail and another contact waits to be accepted, no
    // sendReplyMail: R and W read-only (busy), W acts on a change.
    qsizetype rMark = r->Calls.size(), wMark = w->Calls.size();
    Apply(std::vector{MailContact(5, "support", "parked"), CallContact(7)}, {"showMail", "acceptContact"});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actAcceptContact"))->isEnabled());
    EXPECT_EQ(r->Since(rMark), (QStringList{"ReadOnly 1", "CanReply 0"}));
    EXPECT_EQ(w->Since(wMark), (QStringList{"ReadOnly 1", "CanSend 0", "AllowClose 1", "TryActOnChange 1"}));
    // Nobody waiting: writing during the call is allowed.
    wMark = w->Calls.size();
    Apply(std::vector{MailContact(5, "support", "parked"), CallContact(7)}, {"showMail"});
    EXPECT_EQ(w->Since(wMark), (QStringList{"ReadOnly 0", "CanSend 1", "AllowClose 1", "TryActOnChange 1"}));

    // A consultation out about R's mail: W may neither send nor close, nothing else.
    rMark = r->Calls.size();
    wMark = w->Calls.size();
    Apply(std::vector{MailContact(5, "support", "parked"), CallContact(8, "consultAgentOut", "active", 5)},
          ShowWithReply);
    EXPECT_EQ(w->Since(wMark), (QStringList{"CanSend 0", "AllowClose 0"}));
    EXPECT_TRUE(r->Since(rMark).isEmpty());

    // No active contact, R's contact still current: W acts on a change, nothing closes.
    wMark = w->Calls.size();
    Apply(std::vector{MailContact(5, "support", "parked")}, ShowWithReply);
    EXPECT_EQ(w->Since(wMark), (QStringList{"ReadOnly 0", "CanSend 1", "AllowClose 1", "TryActOnChange 1"}));
    EXPECT_FALSE(r->Closing());

    // R's contact gone: W saves, then closes (its close waits for the save); R closes.
    const qsizetype mark = Journal.size();
    QPointer<TRecordingReader> rp = r;
    QPointer<TRecordingWriter> wp = w;
    Apply(std::vector<ccsim::TCcContact>{}, ShowWithReply);
    EXPECT_EQ(JournalSince(mark), (QStringList{"MailWriter5 SaveToServer", "MailWriter5 close", "MailReader close"}));
    EXPECT_TRUE(waitFor([&] { return !rp && !wp; }));
}

// A Facebook e-mail pops its HTML up in an editable R without reply.
TEST_F(VazadMailPanels, AFacebookMailPopsItsHtmlInAnEditableReaderWithoutReply)
{
    Start();
    Apply(std::vector{MailContact(9, "support", "active", "notification@facebookmail.com")}, {"showMail", "sendReplyMail"});
    TRecordingReader* r = Reader();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Calls.contains("AutoPopHTML 1"));
    EXPECT_FALSE(r->ReadOnly());
    EXPECT_FALSE(r->CanReply());
    EXPECT_FALSE(Writer(9));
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

} // namespace
