// The waiting lists as the main window drives them, against the simulated server over the wire:
// announcements to a domain's own panel, the merged list, both (a copy) or neither, with the sound
// each time; removals; the service and domain status with and without the merged list; closing
// and opening domains; failed asks and activations; the state's effects. What shows the
// queue-status window (VIP announcements, its keys, its restore) needs the application server too:
// agent/gui/vazad/tests/VazadWaitingListsTest.cpp.
//
// The waiting-list, merged and login-specific queue panels are recording panels given through
// the panel factories: these tests read what the window hands to which panel, which no peer
// records (this room links none of the panels; the program's own panels are tested with its
// window in agent/gui/vazad/tests/VazadWaitingListPanelsTest.cpp).
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/ccserver/CcWaitingLists.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/gui/ForegroundWindowU.h"
#include "platform/registry/Registry.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/sound/SoundScheme.h"


using namespace mainformtest;

namespace {

// What the recording panels were told, in order ("sales: subscribe sales,Sales").
QStringList gJournal;

// Stands in for a domain's own panel. Calls the tests check by order go into gJournal, prefixed
// with the panel's name, which is the domain; the contacts and the last asking flag are kept to be
// read directly.
class RecordingWaitingList : public TBasePanel, public IWaitingListPanel {
public:
    explicit RecordingWaitingList(TPanelManager* Owner) : TBasePanel(Owner) {}
    void AnnounceContact(std::unique_ptr<TWaitingListContact> Contact) override
    {
        // The id is read before the move on the next line, because Contact is null afterwards.
        gJournal << Name() + QStringLiteral(": announce ") + QString::number(Contact->ContactId());
        Contacts.push_back(std::move(Contact));
    }
    bool HasDomain(const QString& Domain) const override { return Domain == FDomain; }
    void RemoveContact(int ContactId) override
    {
        // Written even when no held contact has this id, so the journal shows that the window
        // called, not that something was erased.
        gJournal << Name() + QStringLiteral(": remove ") + QString::number(ContactId);
        std::erase_if(Contacts, [&](const auto& C) { return C->ContactId() == ContactId; });
    }
    void Subscribe(const QString& Domain, const QString& GuiName) override
    {
        FDomain = Domain;
        gJournal << Name() + QStringLiteral(": subscribe ") + Domain + QLatin1Char(',') + GuiName;
    }
    void SetAskForContactEnabled(bool Value) override { AskEnabled = Value; }
    // Only a panel holding the contact writes an entry and returns true. A "failed" entry
    // therefore names the list that took the failure; a list that was asked and declined leaves no
    // trace.
    bool AskForContactFailed(int ContactId) override
    {
        for (const auto& c : Contacts)
            if (c->ContactId() == ContactId) {
                gJournal << Name() + QStringLiteral(": failed ") + QString::number(ContactId);
                return true;
            }
        return false;
    }
    std::vector<std::unique_ptr<TWaitingListContact>> Contacts;
    // Empty until the window first sets it, so a panel that was never told differs from one told
    // false.
    std::optional<bool> AskEnabled;

private:
    QString FDomain;
};

// Stands in for the merged list, which shows several domains at once. Its entries start with the
// fixed word "merged" instead of the panel's name, and an announcement also records the domain it
// came with.
class RecordingMergedList : public TBasePanel, public IMergedWaitingListPanel {
public:
    explicit RecordingMergedList(TPanelManager* Owner) : TBasePanel(Owner) {}
    void AnnounceContact(std::unique_ptr<TWaitingListContact> Contact, const QString& Domain) override
    {
        gJournal << QStringLiteral("merged: announce ") + QString::number(Contact->ContactId()) + QLatin1Char(',') + Domain;
        Contacts.push_back(std::move(Contact));
    }
    bool HasDomain(const QString& Domain) const override { return Domains.contains(Domain); }
    void RemoveContact(int ContactId) override
    {
        gJournal << QStringLiteral("merged: remove ") + QString::number(ContactId);
        std::erase_if(Contacts, [&](const auto& C) { return C->ContactId() == ContactId; });
    }
    // Replaces the whole set of domains, so an empty list leaves the panel showing none; the
    // service status test waits for exactly that.
    void Subscribe(const QStringList& Names) override
    {
        Domains = Names;
        gJournal << QStringLiteral("merged: subscribe ") + Names.join(QLatin1Char(','));
    }
    void SetAskForContactEnabled(bool Value) override { AskEnabled = Value; }
    std::vector<std::unique_ptr<TWaitingListContact>> Contacts;
    // Answers HasDomain. Public so that a test can choose the shown domains itself, without a
    // service status from the server.
    QStringList Domains;
    std::optional<bool> AskEnabled;
};

class RecordingDomainState : public TBasePanel, public IDomainStatePanel {
public:
    explicit RecordingDomainState(TPanelManager* Owner) : TBasePanel(Owner) {}
    void Init() override {}
    // Keeps one number per status received, the count of services in it, so the list's length also
    // tells how many statuses arrived.
    void NewState(const MServiceDomainStatus& Msg) override { States << Msg.ServiceCount(); }
    QList<int> States;
};

// Puts recorders in place of the panels, the sound player and the foreground call, then drives the
// real window through the simulated server. A test calls StartWindow first, since the helpers
// below work on the started window.
class MainFormWaitingLists : public MainFormHarness {
protected:
    void SetUp() override
    {
        MainFormHarness::SetUp();
        // The journal is a global that outlives each test, so entries of an earlier one must go
        // before they are compared.
        gJournal.clear();
        SetSoundPlayer(&Sounds);
        SetForegroundWindowImpl(&Foreground);
        // Set before a test opens a list: Own and Merged cast to the recording types and would
        // return null for a panel made by another factory.
        SetMainPanelFactory(TMainPanelKind::mpkWaitingList, PanelClass<RecordingWaitingList>());
        SetMainPanelFactory(TMainPanelKind::mpkMergedWaitingList, PanelClass<RecordingMergedList>());
        // The VIP sound has its default file beside the program; the announcement's is the user's.
        EnsureUserSoundScheme();
        // The files hold four bytes only. The tests count plays by path and never look at the
        // sound itself.
        for (const char* f : {"BRISKO_VIPContact.wav", "announce.wav"}) {
            QFile file(Dir.path(QLatin1String(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        Frm->SoundsDir = Dir.path();
    }
    void TearDown() override
    {
        // The harness goes down while the factories and recorders are still installed, so calls
        // made on the way out still reach live objects.
        MainFormHarness::TearDown();
        SetMainPanelFactory(TMainPanelKind::mpkWaitingList, {});
        SetMainPanelFactory(TMainPanelKind::mpkMergedWaitingList, {});
        // Foreground and Sounds are members of the fixture and die with it; a pointer left behind
        // would dangle in the next test.
        SetForegroundWindowImpl(nullptr);
        SetSoundPlayer(nullptr);
    }
    void StartWindow()
    {
        Start();
        ASSERT_TRUE(Frm->Initialized());
        // The start reads the grid's columns from the application server, which these tests leave
        // out: the least the grid needs is given after it.
        Frm->SetContactDataDefinitions(std::make_unique<TCSTCurrentKeysList>(),
                                       std::make_unique<TCSTContactDataPanelKeysList>(),
                                       std::make_unique<TValueSetList>(), std::make_unique<TContactDataGuiNameList>());
        // Windows keeps the sound of a scheme event as the default value of the event's .Current
        // key. Pointing it at announce.wav makes each announcement countable by that file's path;
        // the second argument of OpenKey creates the key if it is not there.
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\AppEvents\\Schemes\\Apps\\Vazad\\BriskoAnnounceVLContact\\.Current"), true));
        reg.WriteString(QString(), Dir.path(QStringLiteral("announce.wav")));
    }
    // Counts exact matches of the full path, so the path written to the registry has to be built
    // by the same Dir.path call.
    int Played(const char* File) const { return int(Sounds.Played().count(Dir.path(QLatin1String(File)))); }
    // Sends Text and waits for the announcement's sound (every announcement plays it).
    void Announce(const QString& Domain, int Id)
    {
        // The count is taken before sending and the wait is for a rise, so the helper works for
        // repeated announcements. The sound is the signal because it also comes when no list takes
        // the contact and the journal stays unchanged.
        const int before = Played("announce.wav");
        Server.Send(ccsim::AnnounceContactText({Id, Domain, {{QStringLiteral("media"), QStringLiteral("call")}}}));
        ASSERT_TRUE(waitFor([&] { return Played("announce.wav") > before; }));
    }
    // Panels of single domains are found under the domain's name. Null means that no such panel is
    // open, or that it is not a recording one.
    RecordingWaitingList* Own(const QString& Domain) const
    {
        return dynamic_cast<RecordingWaitingList*>(Frm->FindMainPanel(Domain));
    }
    RecordingMergedList* Merged() const
    {
        return dynamic_cast<RecordingMergedList*>(Frm->FindMainPanel(QStringLiteral("MergedWaitingList")));
    }
    // Opens the list through its action, as a user would, then sets the domains directly. A later
    // service status calls Subscribe and overwrites them. Returns null if the action opened no
    // panel.
    RecordingMergedList* OpenMerged(const QStringList& Domains)
    {
        Frm->Action(QStringLiteral("actMergedWaitingList"))->Execute();
        if (RecordingMergedList* m = Merged()) {
            m->Domains = Domains;
            return m;
        }
        return nullptr;
    }
    // Everything the window sent before this has reached the server: the records are complete.
    void Settle()
    {
        // Waits for one more request than already counted, because opening the merged list sends
        // the same request. One still under way would be taken for this one, so a test that opened
        // the merged list first waits for that request to arrive.
        const int n = Server.Count(QStringLiteral("getServiceDomainStatus")) + 1;
        Frm->Agent()->Send(std::make_unique<MGetServiceDomainStatus>());
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("getServiceDomainStatus"), n));
    }
    // Gives the raw text of each unsubscribe message in the order received. Call Settle before it,
    // or a message still on its way is missed.
    QStringList Unsubscribed() const
    {
        QStringList r;
        for (const ccsim::TCcRecord& rec : Server.Received())
            if (rec.Identifier == QLatin1String("unsubscribeWLs"))
                r << rec.Text;
        return r;
    }
    // Handled must describe an effect of this status that was not there before, since the wait
    // ends as soon as it holds. A condition that is true from the start does not wait.
    void SendStatus(const std::vector<ccsim::TCcServiceDomains>& Services, const std::function<bool()>& Handled)
    {
        Server.Send(ccsim::ServiceDomainStatusText(Services));
        ASSERT_TRUE(waitFor(Handled));
    }
    TempFolder Dir;
    TRecordingSoundPlayer Sounds;
    TRecordingForegroundWindow Foreground;
};

// Four domains cover the four cases: "own" has only its panel, "merged" is only in the merged
// list, "both" is in each, and "nobody" is in neither.
TEST_F(MainFormWaitingLists, AnAnnouncementGoesToItsOwnPanelTheMergedListBothWithACopyOrNobody)
{
    StartWindow();
    Frm->OpenDomain(QStringLiteral("own"), QStringLiteral("Own"));
    Frm->OpenDomain(QStringLiteral("both"), QStringLiteral("Both"));
    // Opened after the two domains on purpose: a domain the merged list already shows gets no
    // panel of its own, so "both" would otherwise end up in the merged list alone.
    RecordingMergedList* merged = OpenMerged({QStringLiteral("merged"), QStringLiteral("both")});
    ASSERT_TRUE(merged && Own(QStringLiteral("own")) && Own(QStringLiteral("both")));
    // Drops the subscribe entries that opening the domains wrote.
    gJournal.clear();

    Announce(QStringLiteral("own"), 1);
    Announce(QStringLiteral("merged"), 2);
    Announce(QStringLiteral("both"), 3);
    Announce(QStringLiteral("nobody"), 4);
    // For "both" the own panel is served before the merged list, and contact 4 leaves no entry at
    // all.
    EXPECT_EQ(gJournal, (QStringList{"own: announce 1", "merged: announce 2,merged", "both: announce 3",
                                     "merged: announce 3,both"}));
    // Two objects for contact 3, each with the announced data; contact 4 was freed by the window.
    ASSERT_EQ(Own(QStringLiteral("both"))->Contacts.size(), 1u);
    ASSERT_EQ(merged->Contacts.size(), 2u);
    TWaitingListContact* copy = Own(QStringLiteral("both"))->Contacts[0].get();
    // Index 1, because contact 2 of the domain "merged" came into this list first.
    TWaitingListContact* original = merged->Contacts[1].get();
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->ContactId(), 3);
    EXPECT_EQ(copy->GetUdataValue(QStringLiteral("domainName")), QStringLiteral("both"));
    EXPECT_EQ(copy->Media(), original->Media());
    // One sound per announcement, not per list: contact 3 went to two lists and contact 4 to none,
    // yet the total is four.
    EXPECT_EQ(Played("announce.wav"), 4);

    // A removal reaches the own panel and the merged list only where it shows the domain.
    gJournal.clear();
    Server.Send(ccsim::RemoveContactFromDomainText(QStringLiteral("both"), 3));
    Server.Send(ccsim::RemoveContactFromDomainText(QStringLiteral("own"), 1));
    // Three entries are due: contact 3 leaves two lists, while contact 1 leaves only its own
    // panel, as the merged list does not show "own".
    ASSERT_TRUE(waitFor([&] { return gJournal.size() == 3; }));
    EXPECT_EQ(gJournal, (QStringList{"both: remove 3", "merged: remove 3", "own: remove 1"}));
}

// Goes through the three outcomes of OpenDomain in turn: a new panel, a panel already open, and a
// domain covered by the merged list.
TEST_F(MainFormWaitingLists, OpenDomainMakesSubscribesOrShowsAndAlwaysBringsTheWindowToTheFront)
{
    StartWindow();
    // The state comes before the panel exists, so the true found in AskEnabled below shows that a
    // new panel is given the current state on opening and need not wait for the next one.
    Server.Send(State(QStringLiteral("ready"), QStringLiteral("askForContact~pauseAgent"), QString(), false));
    ASSERT_TRUE(waitFor([&] { return Frm->Action(QStringLiteral("actAskForContact"))->isEnabled(); }));
    Foreground.Calls.clear();
    Frm->OpenDomain(QStringLiteral("sales"), QStringLiteral("Sales desk"));
    RecordingWaitingList* sales = Own(QStringLiteral("sales"));
    ASSERT_TRUE(sales);
    EXPECT_EQ(sales->Caption(), QStringLiteral("Sales desk"));
    EXPECT_EQ(sales->AskEnabled, true);
    Frm->OpenDomain(QStringLiteral("sales"), QStringLiteral("Sales desk"));
    EXPECT_EQ(Own(QStringLiteral("sales")), sales);
    // A single entry after two calls: the second found the panel and did not subscribe again.
    EXPECT_EQ(gJournal, QStringList{"sales: subscribe sales,Sales desk"});
    // A domain the merged list shows opens no panel of its own.
    OpenMerged({QStringLiteral("north")});
    Frm->OpenDomain(QStringLiteral("north"), QStringLiteral("North"));
    EXPECT_FALSE(Frm->FindMainPanel(QStringLiteral("north")));
    // One call for each OpenDomain, including the one that opened nothing.
    EXPECT_EQ(Foreground.Calls.size(), 3u);
}

TEST_F(MainFormWaitingLists, TheServiceStatusSubscribesTheMergedListToThePullDomainsAndItsPseudoDomains)
{
    StartWindow();
    // Registered directly with the panel manager, since the fixture sets no factory for this kind
    // of panel. The window finds it by the name "DomainState".
    auto* state = static_cast<RecordingDomainState*>(Frm->PanelManager()->RegisterPanel(
        PanelClass<RecordingDomainState>(), QStringLiteral("DomainState"), nullptr, ppRRBal, false));
    Frm->OpenDomain(QStringLiteral("sales"), QStringLiteral("Sales"));
    Frm->OpenDomain(QStringLiteral("east"), QStringLiteral("East"));
    // Opened with no domains, so the panel for "sales" stays until the status below moves that
    // domain into the merged list.
    RecordingMergedList* merged = OpenMerged({});
    ASSERT_TRUE(merged);
    // The merged list's action asked for the status: the answer subscribes it.
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("getServiceDomainStatus"), 1));
    SendStatus({{QStringLiteral("callIncPush"), {{QStringLiteral("east"), true}}},
                {QStringLiteral("callIncPull"), {{QStringLiteral("sales"), true}, {QStringLiteral("west"), false}}},
                {QStringLiteral("callOutPull"), {{QStringLiteral("north"), true}}}},
               [&] { return !merged->Domains.isEmpty(); });
    // For each call pull service in turn come the domains that are on, then the service name in
    // lower case behind "ag_" and "def_". callIncPull gives "sales" but not "west", which is off;
    // callIncPush gives nothing, so "east" is absent.
    EXPECT_EQ(merged->Domains, (QStringList{"sales", "ag_callincpull", "def_callincpull", "north", "ag_calloutpull",
                                            "def_calloutpull"}));
    // The domain state panel gets the whole status: the push service counts too, which makes
    // three.
    EXPECT_EQ(state->States, QList<int>{3});
    // The collected domain's own panel closes; a push domain's stays; the window unsubscribes
    // nothing itself (the closing panel does).
    EXPECT_FALSE(Frm->FindMainPanel(QStringLiteral("sales")));
    EXPECT_TRUE(Frm->FindMainPanel(QStringLiteral("east")));
    // Without this, an unsubscribe message still on its way would let the next check pass
    // unnoticed.
    Settle();
    EXPECT_TRUE(Unsubscribed().isEmpty());

    // A pull service without domains on brings its pseudo-domains only; no pull service, nothing.
    SendStatus({{QStringLiteral("callOutPull"), {}}}, [&] { return merged->Domains.size() == 2; });
    EXPECT_EQ(merged->Domains, (QStringList{"ag_calloutpull", "def_calloutpull"}));
    // Despite its name, emailIncPull adds nothing to the merged list, although its domain "mail"
    // is on. The list is subscribed to an empty set instead of keeping the two earlier names.
    SendStatus({{QStringLiteral("emailIncPull"), {{QStringLiteral("mail"), true}}}},
               [&] { return merged->Domains.isEmpty(); });
}

TEST_F(MainFormWaitingLists, WithoutTheMergedListDomainsSwitchedOffCloseTheirPanelsAndOnlyThoseAreUnsubscribed)
{
    StartWindow();
    for (const char* d : {"sales", "support", "west"})
        Frm->OpenDomain(QLatin1String(d), QLatin1String(d));
    // "sales" is off under two services, "support" is on, "nopanel" is off but has no panel, and
    // "west" is off under the second service only. The wait is on "west" because it stands last in
    // the status.
    SendStatus({{QStringLiteral("callIncPull"),
                 {{QStringLiteral("sales"), false}, {QStringLiteral("support"), true}, {QStringLiteral("nopanel"), false}}},
                {QStringLiteral("emailIncPull"), {{QStringLiteral("sales"), false}, {QStringLiteral("west"), false}}}},
               [&] { return !Frm->FindMainPanel(QStringLiteral("west")); });
    EXPECT_FALSE(Frm->FindMainPanel(QStringLiteral("sales")));
    EXPECT_TRUE(Frm->FindMainPanel(QStringLiteral("support")));
    Settle();
    const QStringList sent = Unsubscribed();
    // Both closed domains travel in one message. "sales" appears in it once although two services
    // switched it off, and "nopanel" is left out.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QLatin1String("<sales~west>"))) << sent[0].toStdString();

    // Domains switched off without panels: nothing is sent.
    SendStatus({{QStringLiteral("callIncPull"), {{QStringLiteral("nopanel"), false}}}}, [] { return true; });
    Settle();
    // The server's record adds up over the test, so 1 is the message from the first status and
    // means that none was added.
    EXPECT_EQ(Unsubscribed().size(), 1);
}

// "b" has no panel among the domains asked for, which shows that the message is built from the
// panels found and not from the names passed in.
TEST_F(MainFormWaitingLists, CloseDomainsClosesThePanelsThereAreAndUnsubscribesOnlyThose)
{
    StartWindow();
    Frm->OpenDomain(QStringLiteral("a"), QStringLiteral("A"));
    Frm->OpenDomain(QStringLiteral("c"), QStringLiteral("C"));
    const QStringList asked = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    Frm->CloseDomains(asked);
    // The caller's list still has its three names, although only two of them were unsubscribed.
    EXPECT_EQ(asked.size(), 3);
    EXPECT_FALSE(Frm->FindMainPanel(QStringLiteral("a")));
    EXPECT_FALSE(Frm->FindMainPanel(QStringLiteral("c")));
    // Neither names without panels nor an empty list may produce a message; the count of one below
    // covers both calls.
    Frm->CloseDomains({QStringLiteral("x"), QStringLiteral("y")});
    Frm->CloseDomains({});
    Settle();
    const QStringList sent = Unsubscribed();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QLatin1String("<a~c>"))) << sent[0].toStdString();
}

// Contact 5 is put into three own panels so that more than one could take the failure, and contact
// 6 into the merged list only.
TEST_F(MainFormWaitingLists, FailedAsksGoToTheFirstOpenListThatKnowsTheContactAndActivationsClearTheGreyRow)
{
    StartWindow();
    for (const char* d : {"a", "b", "c"})
        Frm->OpenDomain(QLatin1String(d), QLatin1String(d));
    RecordingMergedList* merged = OpenMerged({QStringLiteral("m")});
    Announce(QStringLiteral("a"), 5);
    Announce(QStringLiteral("b"), 5);
    Announce(QStringLiteral("c"), 5);
    Announce(QStringLiteral("m"), 6);
    ASSERT_EQ(merged->Contacts.size(), 1u);
    // "a" is closing: "b" takes the failure, "c" is not asked.
    Own(QStringLiteral("a"))->SelfClose();
    gJournal.clear();
    Frm->AskForContactFailed(5);
    Frm->AskForContactFailed(6);
    // "c" holds contact 5 too and would have written an entry if asked, so the single entry shows
    // that the search stops at the first taker. Contact 6 leaves none, as no own panel holds it.
    EXPECT_EQ(gJournal, QStringList{"b: failed 5"});

    // A delivery failure is a failed ask; for an e-mail contact the mail download is let go.
    gJournal.clear();
    Server.Send(H + QStringLiteral("contactDeliveryFailed=[(unLock=false~contactId=5)]}"));
    ASSERT_TRUE(waitFor([&] { return !gJournal.isEmpty(); }));
    EXPECT_EQ(gJournal, QStringList{"b: failed 5"});
    // Contact 5 is not yet an e-mail in the agent's current contacts, so there is no download to
    // let go.
    EXPECT_EQ(Frm->MailDownloadAborts, 0);

    // Gives the agent three current contacts with the media "email", among them id 5, so that the
    // same failure message now concerns a mail.
    ccsim::TCcState s;
    s.StateName = QStringLiteral("parked");
    s.Functions = QStringList{QStringLiteral("pauseAgent")};
    s.WithContactList = true;
    for (int id : {5, 7, 8}) {
        ccsim::TCcContact c{id, QStringLiteral("parked"), QStringLiteral("emailserver")};
        c.Data = {{QStringLiteral("media"), QStringLiteral("email")}};
        s.Contacts.push_back(c);
    }
    Server.Send(s.Text());
    // The list may still be null before the state is handled, so it is checked before its count.
    ASSERT_TRUE(waitFor([&] { return Frm->Agent()->CurrentContactList() && Frm->Agent()->CurrentContactList()->Count() == 3; }));
    Server.Send(H + QStringLiteral("contactDeliveryFailed=[(unLock=false~contactId=5)]}"));
    ASSERT_TRUE(waitFor([&] { return Frm->MailDownloadAborts == 1; }));

    // The activation's grey look ends for the contact's row, the last one too.
    TCurrentContactList* list = Frm->Agent()->CurrentContactList();
    // A stamp other than 0 on each contact makes the one that is reset stand out from those that
    // must stay.
    for (int i = 0; i < list->Count(); ++i)
        list->Contact(i)->SetAskedForTimestamp(30);
    TStringGrid* grid = Frm->CurrentContactsGrid();
    TQxContact* lastContact = nullptr;
    // Column 0 carries the contact of each row. Rows without one give null and are skipped, so the
    // last contact found remains.
    for (int r = 0; r < grid->RowCount(); ++r)
        if (auto* c = static_cast<TQxContact*>(static_cast<TQxObject*>(grid->Objects(0, r))))
            lastContact = c;
    ASSERT_TRUE(lastContact);
    ASSERT_EQ(lastContact, list->Contact(list->Count() - 1)) << "the grid's last row is the list's last contact";
    Frm->ActivateContactFailed(lastContact->ContactId());
    // Only the failed contact drops to 0; the two others keep 30.
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->Contact(i)->AskedForTimestamp(), list->Contact(i) == lastContact ? 0 : 30);
}

TEST_F(MainFormWaitingLists, TheStateEnablesAskingInEveryListAndClosesTheLoginSpecificQueues)
{
    StartWindow();
    Frm->OpenDomain(QStringLiteral("a"), QStringLiteral("A"));
    RecordingMergedList* merged = OpenMerged({});
    Frm->PanelManager()->RegisterPanel(PanelClass<RecordingDomainState>(), QStringLiteral("DomainState"), nullptr,
                                       ppRRBal, false);
    // The state lists what the agent may do: "askForContact" switches asking on in both kinds of
    // list, and "showDomainStatus" lets the domain state panel stay open.
    Server.Send(State(QStringLiteral("ready"), QStringLiteral("askForContact~showDomainStatus"), QString(), false));
    ASSERT_TRUE(waitFor([&] { return merged->AskEnabled == true; }));
    EXPECT_EQ(Own(QStringLiteral("a"))->AskEnabled, true);
    EXPECT_TRUE(Frm->FindMainPanel(QStringLiteral("DomainState")));
    Server.Send(State(QStringLiteral("ready"), QStringLiteral("pauseAgent"), QString(), false));
    // An empty optional does not equal false, so this holds only once the window has actually told
    // the list; the own panel and the domain state panel are checked after it.
    ASSERT_TRUE(waitFor([&] { return merged->AskEnabled == false; }));
    EXPECT_EQ(Own(QStringLiteral("a"))->AskEnabled, false);
    EXPECT_FALSE(Frm->FindMainPanel(QStringLiteral("DomainState")));
}

// Which failed delivery starts the automatic pause: the reason's setting must be set and not
// begin with "-".
TEST_F(MainFormWaitingLists, AFailedDeliveryEngagesThePauseTimerOnlyWithItsSetting)
{
    StartWindow();
    // Engaged is the reason expected to be pending afterwards, empty for none. In the second and
    // third rows the other setting is "30" and still does not step in for noAnswer; in the last, a
    // reason without a setting of its own engages nothing.
    const struct {
        const char* Reason;
        const char* NoAnswer;
        const char* DeliveryFailed;
        const char* Engaged;
    } rows[] = {
        {"noAnswer", "30", "", "noAnswer"},
        {"noAnswer", "-30", "30", ""},
        {"noAnswer", "", "30", ""},
        {"contactDeliveryFailed", "", "10", "contactDeliveryFailed"},
        {"contactDeliveryFailed", "10", "-", ""},
        {"other", "10", "10", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.Reason) + " " + r.NoAnswer + " " + r.DeliveryFailed);
        // Both settings are written for each row, so no value carries over from the row before.
        Frm->ClientConfigs[QStringLiteral("paus_time_noansw")] = QLatin1String(r.NoAnswer);
        Frm->ClientConfigs[QStringLiteral("paus_time_delfai")] = QLatin1String(r.DeliveryFailed);
        // A first failure may leave a reason engaged, which the second must replace or clear. With
        // "contactDeliveryFailed", "10" and "-", the first call engages noAnswer and the second
        // has to end with nothing engaged.
        Frm->HandleDeliverContactFailed(QStringLiteral("noAnswer"));
        Frm->HandleDeliverContactFailed(QLatin1String(r.Reason));
        EXPECT_EQ(Frm->EngagePauseTimer(), QLatin1String(r.Engaged));
    }
}

} // namespace
