// The current contacts as the server sends them, shown in the main window's grid and followed by
// the panels around them: row order, what carries over from one list to the next, "My contacts",
// the dialer's placeholder, the finder and contact-data panels, a changed key, double-click and
// Enter, association, hints, copying and the drawing.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/gui/contactdata/UdataFrame.h"
#include "gui/grid/Grids.h"
#include "agent/gui/main/MainImagesU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/tests/LogCapture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QPainter>

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormContactsTestFile {

using namespace mainformtest;

namespace {

// Start of each message built here. It leaves the outer brace open, so a builder that uses it has
// to end its own text with "]}".
const QString Head = QStringLiteral(R"({[event~ok~"F"]~)");

// What a test says about one contact before it is turned into message text. Tests fill it by
// position, as in {6, "parked", "inbound", "allowed"}, so the order of the members must stay;
// Contact{5} alone is an active inbound contact that may not be associated.
struct Contact {
    int Id;
    QString Status = QStringLiteral("active");
    QString Type = QStringLiteral("inbound");
    QString Assoc = QStringLiteral("notAllowed");
    // Sent as udataChanged. With false a test can leave data items out and check that the window
    // keeps the values it already had for that contact.
    bool UdataChanged = true;
    // Tests append to this default with <<, so contactSourceType stays the first item unless a row
    // gives a whole list of its own. Values go between quotes without escaping and may not contain
    // a quote themselves.
    QList<QPair<QString, QString>> Data = {{QStringLiteral("contactSourceType"), QStringLiteral("inbound")}};
    // The id of the other contact of a pair. 0 means unpaired, and the item is then left out of
    // the message altogether rather than sent as 0.
    int PairedId = 0;
};

// An "agentGUIState" with the functions and contacts.
QString StateWith(const QStringList& Functions, const std::vector<Contact>& Contacts, bool Unlock = false)
{
    // Each contact becomes one bracketed item with two groups, its properties and its data.
    // Contact{5} gives
    // [(contactId=5~udataChanged=true~contactStatus=active~currentContactsType=inbound~assocType=notAllowed)~(contactSourceType="inbound")].
    QStringList items;
    for (const Contact& c : Contacts) {
        QStringList data;
        for (const auto& d : c.Data)
            data << d.first + QStringLiteral("=\"") + d.second + QLatin1Char('"');
        QString head = QStringLiteral("contactId=%1~udataChanged=%2~contactStatus=%3~currentContactsType=%4~assocType=%5")
                           .arg(c.Id)
                           .arg(c.UdataChanged ? "true" : "false", c.Status, c.Type, c.Assoc);
        if (c.PairedId)
            head += QStringLiteral("~pairedContactId=%1").arg(c.PairedId);
        // The two-argument form of arg fills both places in one pass, so a percent sign followed
        // by a digit inside a contact's data is not taken for a place to fill.
        items << QStringLiteral("[(%1)~(%2)]").arg(head, data.join(QLatin1Char('~')));
    }
    // Functions and contacts are joined by "~" in the order given, which is what lets the
    // row-order tests choose the order of arrival. Empty lists leave <> and [] in the message.
    return Head
        + QStringLiteral("agentGUIState=[(stateName=\"onCall\"~unLock=%1)~funList=[<%2>]~contactList=[%3]]}")
              .arg(Unlock ? "true" : "false", Functions.join(QLatin1Char('~')), items.join(QLatin1Char('~')));
}

QString KeyChanged(int Id, const QString& Key, const QString& Value)
{
    // The id is filled in first, then key and value together in one pass. The value is sent as
    // quoted text, which matters where the contact holds a number under that key. This message
    // never unlocks.
    return Head
        + QStringLiteral(R"(contactDataKeyChanged=[(unLock=false~contactId=%1~keyName=%2~newValue="%3")]})")
              .arg(Id)
              .arg(Key, Value);
}

// A universal finder that counts what the main window asks of it; it may throw on a key change.
class FakeFinder : public TBasePanel, public IUniFinderPanel {
public:
    explicit FakeFinder(TPanelManager* Owner) : TBasePanel(Owner) {}
    void RefreshData(bool) override { ++Refreshes; }
    // Throws before it records, so Keys lists just the updates that went through; a test can tell
    // from it that a failed update left no trace here.
    void UpdateContactKey(int, const QString& Name, const QString&) override
    {
        if (Throw)
            throw std::runtime_error("finder broke");
        Keys << Name;
    }
    bool PreviewKey(int&, Qt::KeyboardModifiers) override { return false; }
    void ShowPanel() override {}
    void UpdateButtons() override {}
    void Initialize() override {}
    TPersonDataSources GetSources() const override { return {}; }
    void SetSources(const TPersonDataSources&) override {}
    void SetOnComposeMail(std::function<void(const QString&)>) override {}
    void SetOnWriteSms(std::function<void(const QString&)>) override {}
    int Refreshes = 0;
    bool Throw = false;
    QStringList Keys;
};

// Base of the contact tests. A test starts the window, sends a state with Show, which returns once
// the grid holds the contacts of that state, and then reads the grid, the contact objects or the
// panels directly. Settings such as rights and client configuration are made before Start in these
// tests.
class MainFormContacts : public MainFormHarness {
protected:
    // The start reads the definitions from the application server, which these tests leave out:
    // they are given after it.
    void Start()
    {
        // The form is started first and gets its definitions afterwards, so a test may send
        // contacts only once this whole method has returned.
        MainFormHarness::Start();
        auto keys = std::make_unique<TCSTCurrentKeysList>();
        // One width for each configured key. They belong to grid columns 3 and 4, after the three
        // columns every contact has, which gives the five columns the tests expect.
        keys->CurrentContactsPosWidth() = {80, 60};
        keys->SetCurrentKey(QStringLiteral("inbound"), 0, QStringLiteral("name"), QStringLiteral("Name"));
        keys->SetCurrentKey(QStringLiteral("inbound"), 1, QStringLiteral("city"), QStringLiteral(""));
        // Makes "name" mandatory for inbound contacts: a contact sent without a name is what the
        // contact-data tests use to get one open mandatory item.
        auto panel = std::make_unique<TCSTContactDataPanelKeysList>();
        panel->AddKey(QStringLiteral("inbound"),
                      TContactDataPanelKey::Create2(QStringLiteral("name"), QStringLiteral("Name"),
                                                    QStringLiteral("mandatory"), 1));
        auto names = std::make_unique<TContactDataGuiNameList>();
        names->SetGuiDesc(QStringLiteral("inbound"), QStringLiteral("piqCount"), QStringLiteral("Place in queue"));
        // The form takes over all four lists; the local pointers are empty after this call and may
        // not be used again.
        Frm->SetContactDataDefinitions(std::move(keys), std::move(panel), std::make_unique<TValueSetList>(),
                                       std::move(names));
    }

    TLogCapture Log;
    TStringGrid* Grid() const { return Frm->CurrentContactsGrid(); }
    // Gives null for a row without an object, so callers test the result first. The casts check
    // nothing at run time: they rely on column 0 holding contacts and no other kind of object.
    TQxContact* RowContact(int Row) const
    {
        return static_cast<TQxContact*>(static_cast<TQxObject*>(Grid()->Objects(0, Row)));
    }
    QList<int> RowIds() const
    {
        // Ids from top to bottom, with rows that hold no contact skipped. Because of that an empty
        // grid gives an empty list although it still has one row.
        QList<int> ids;
        // A grid keeps one row; without contacts it is empty.
        for (int r = 0; r < Grid()->RowCount(); ++r)
            if (RowContact(r))
                ids << RowContact(r)->ContactId();
        return ids;
    }
    // Sends the state and waits until the grid shows these contacts, of the new list (every list
    // brings new contact objects; only the dialer's placeholder moves over).
    void Show(const QString& State, const QList<int>& Ids)
    {
        // Just the addresses are remembered and compared later. They are not dereferenced again,
        // since the old contacts may be gone by the time the new list is shown.
        QSet<const TQxContact*> before;
        for (int r = 0; r < Grid()->RowCount(); ++r)
            if (RowContact(r) && RowContact(r)->CurrentContactsType() != ctDialerCalling)
                before.insert(RowContact(r));
        Server.Send(State);
        // ASSERT_TRUE returns from the function it stands in, which is why this helper returns
        // void. The end of the log is added to the message to show what the window did with the
        // state.
        ASSERT_TRUE(waitFor([&] {
            // Both lists are sorted, so the caller's ids say which contacts are shown, not in
            // which order. A test that cares about the order compares RowIds itself afterwards.
            QList<int> have = RowIds(), want = Ids;
            std::sort(have.begin(), have.end());
            std::sort(want.begin(), want.end());
            // Comparing ids alone would end the wait at once when a test sends the same contacts
            // twice, such as {5, 6} after {5, 6}. An old object still in the grid means the new
            // list has not arrived yet.
            for (int r = 0; r < Grid()->RowCount(); ++r)
                if (before.contains(RowContact(r)))
                    return false;
            return have == want;
        })) << "rows shown\n" << Log.Text().right(6000).toStdString();
    }
    // The place in the list of ids equals the grid row as long as no row without a contact comes
    // before it. An id that is not shown gives -1.
    int RowOf(int Id) const { return int(RowIds().indexOf(Id)); }
    // Sends the event straight to the viewport, so the handler has finished when this returns and
    // the requests can be counted right away. No press or release goes with it; a test that needs
    // the row selected sets it beforehand.
    void DoubleClickRow(int Row)
    {
        const QRect r = Grid()->CellRect(2, Row);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, r.center(), Grid()->viewport()->mapToGlobal(r.center()),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Grid()->viewport(), &dbl);
    }
    // Goes to the grid itself, not to its viewport as the mouse events do. Ctrl+C arrives from a
    // keyboard with the control character 3 as its text, so the event for the C key carries the
    // same.
    void KeyToGrid(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Mods, Key == Qt::Key_C ? QStringLiteral("\x03") : QString());
        QApplication::sendEvent(Grid(), &press);
    }
    // The fixed format matters for the comparison of whole pictures: two QImages of different
    // formats are unequal even when they look the same.
    QImage Grab()
    {
        Grid()->repaint();
        return Grid()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Called after Start, when the panel manager exists. The cast relies on the panel under this
    // name being made from the class passed here, so a test adds the finder once.
    FakeFinder* AddFinder()
    {
        return static_cast<FakeFinder*>(Frm->PanelManager()->RegisterPanel(PanelClass<FakeFinder>(),
                                                                           QStringLiteral("UniFinder"), nullptr,
                                                                           ppRRBal, false));
    }
};

// ---- row order -------------------------------------------------------------------------------------

struct OrderRow {
    const char* Name;
    std::vector<int> SendOrder; // ids: 1 main, 2 sub, 3 parked allowed, 4 active unassociated
    // The ids expected in the grid from top to bottom, whatever order they were sent in.
    QList<int> Rows;
};
// GoogleTest calls this to print the parameter. Without it a failure would show the bytes of the
// structure instead of the row's name.
void PrintTo(const OrderRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormContactsOrder : public MainFormContacts, public ::testing::WithParamInterface<OrderRow> {};

// Sends the same contacts in the order the table row gives and compares the grid's order. The
// roles stay with the ids, so 1 is the main contact and 2 its sub contact in all rows of the
// table.
TEST_P(MainFormContactsOrder, MainSubThenTheRest)
{
    const std::map<int, Contact> all = {
        {1, {1, "onHold", "inbound", "main"}},
        {2, {2, "active", "consultAgentOut", "sub"}},
        {3, {3, "parked", "inbound", "allowed"}},
        {4, {4, "active", "outbound", "notAllowed"}},
    };
    std::vector<Contact> contacts;
    for (int id : GetParam().SendOrder)
        contacts.push_back(all.at(id));
    Start();
    // Show accepts the contacts in any order, so the order itself is checked by the comparison
    // that follows.
    Show(StateWith({"pauseAgent"}, contacts), GetParam().Rows);
    EXPECT_EQ(RowIds(), GetParam().Rows);
    // The panel holds one row of 16 pixels per contact, plus 4.
    EXPECT_EQ(Frm->findChild<QFrame*>("pnlContactList")->height(), 16 * int(contacts.size()) + 4);
}

// The first six rows are all the orders in which three contacts can arrive, and they end in the
// same grid. With the fourth contact the order of arrival does show: sent last, it stands above
// the pair; sent first, it stands below the pair but still above the parked contact.
const OrderRow OrderRows[] = {
    {"MainSubParked", {1, 2, 3}, {1, 2, 3}},
    {"MainParkedSub", {1, 3, 2}, {1, 2, 3}},
    {"SubMainParked", {2, 1, 3}, {1, 2, 3}},
    {"SubParkedMain", {2, 3, 1}, {1, 2, 3}},
    {"ParkedMainSub", {3, 1, 2}, {1, 2, 3}},
    {"ParkedSubMain", {3, 2, 1}, {1, 2, 3}},
    // An active contact outside the pair goes first; the sub row stays right below its main.
    {"ActiveUnassociatedLast", {1, 2, 3, 4}, {4, 1, 2, 3}},
    {"ActiveUnassociatedFirst", {4, 3, 2, 1}, {1, 2, 4, 3}},
};
// The name returned here becomes part of the test's name, so each row needs its own, made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, MainFormContactsOrder, ::testing::ValuesIn(OrderRows),
                         [](const ::testing::TestParamInfo<OrderRow>& I) { return std::string(I.param.Name); });

// ---- cells and carry-overs -------------------------------------------------------------------------

TEST_F(MainFormContacts, CellsShowTypeQueuePlaceAndTheConfiguredKeysUnknownOnlyItsType)
{
    Start();
    Contact a{5};
    a.Data << QPair<QString, QString>{"name", "Ann"} << QPair<QString, QString>{"city", "Oslo"}
           << QPair<QString, QString>{"piqCount", "3"};
    Contact u{6, "parked", "strange", "notAllowed"};
    u.Data << QPair<QString, QString>{"name", "Hidden"};
    Show(StateWith({}, {a, u}), {5, 6});
    // Columns 0 to 2 are the picture, the place in the queue and the type; the two configured keys
    // follow as 3 and 4.
    EXPECT_EQ(Grid()->ColCount(), 5);
    EXPECT_EQ(Grid()->ColWidths(3), 80);
    EXPECT_EQ(Grid()->Rows(RowOf(5)), (QStringList{"", "3", "External", "Ann", "Oslo"}));
    // The contact did bring a name, but the keys are configured per type and this type has none,
    // so its key columns stay empty.
    EXPECT_EQ(Grid()->Rows(RowOf(6)), (QStringList{"", "", "Unknown", "", ""}));
    EXPECT_EQ(Frm->CurrentContactsCellHint(1, RowOf(5)), "Place in queue = 3");
    EXPECT_EQ(Frm->CurrentContactsCellHint(3, RowOf(5)), "Name = Ann");
    EXPECT_EQ(Frm->CurrentContactsCellHint(4, RowOf(5)), "Oslo"); // no description: the value alone
    // The picture column has no text of its own; its hint names the contact's type instead.
    EXPECT_EQ(Frm->CurrentContactsCellHint(0, RowOf(6)), "Unknown");
}

// Every state brings new contact objects. This follows two contacts through three states to see
// which values are copied from the old object to the new one, and when the countdown ends.
TEST_F(MainFormContacts, DataCountdownAndFirstSeenCarryOverThreeStates)
{
    Start();
    Contact a{5};
    a.Data << QPair<QString, QString>{"name", "Ann"};
    Contact p{6, "parked", "inbound", "allowed"};
    Show(StateWith({"activateContact"}, {a, p}), {5, 6});
    TQxContact* first = Frm->GetCurrentContact(5);
    // Copied out now, because the object behind the pointer belongs to the first list and is
    // replaced by the next state.
    const QString seen5 = first->DetectedInAgentTime();
    EXPECT_FALSE(seen5.isEmpty());
    // The server's answer says udataChanged=false for both contacts and leaves the name out, so a
    // name found afterwards can only come from the earlier contact object. The answer also unlocks
    // the window.
    Server.On(QStringLiteral("activateContact"), [](ccsim::TCcSession& S) {
        Contact a{5, "active", "inbound", "notAllowed", false};
        Contact p{6, "parked", "inbound", "allowed", false};
        S.Send(StateWith({"activateContact"}, {a, p}, true));
    });
    DoubleClickRow(RowOf(6));
    ASSERT_EQ(Server.Count(QStringLiteral("activateContact")), 1);
    // The state inside the wait replaced both contacts; what the server left out came over.
    TQxContact* a2 = Frm->GetCurrentContact(5);
    TQxContact* p2 = Frm->GetCurrentContact(6);
    EXPECT_EQ(a2->GetUdataValue("name"), "Ann");
    EXPECT_EQ(a2->DetectedInAgentTime(), seen5);
    // The double-click starts the countdown at 30. It lives on the contact object and has to be
    // taken over by the new one for the row to stay grey.
    EXPECT_EQ(p2->AskedForTimestamp(), 30); // still parked: still grey
    EXPECT_TRUE(Frm->Timer("ActivateContactGrayedOutTimer")->isActive());
    // Runs the timer's work once by hand instead of waiting for it; each run takes one off, here
    // from 30 to 29.
    Frm->RunTimer("ActivateContactGrayedOutTimer");
    EXPECT_EQ(p2->AskedForTimestamp(), 29);
    // Third state: the parked contact became active, the countdown ends; new data wins.
    Contact a3{5, "parked", "inbound", "allowed", true};
    // This time udataChanged is true, so the new name replaces the one carried over.
    a3.Data << QPair<QString, QString>{"name", "Anna"};
    Contact p3{6, "active", "inbound", "notAllowed", false};
    Server.Send(StateWith({}, {a3, p3}));
    // Waits for the name and not for the id, since contact 5 is in the list before and after. The
    // lookup is dereferenced unchecked, which works because 5 is part of every state sent here.
    ASSERT_TRUE(waitFor([&] { return Frm->GetCurrentContact(5)->GetUdataValue("name") == "Anna"; }));
    EXPECT_EQ(Frm->GetCurrentContact(6)->AskedForTimestamp(), 0);
    EXPECT_EQ(Frm->GetCurrentContact(5)->DetectedInAgentTime(), seen5);
    EXPECT_EQ(Grid()->Cells(3, RowOf(5)), "Anna");
    // No contact counts down any more, so after this run the timer has to be stopped.
    Frm->RunTimer("ActivateContactGrayedOutTimer");
    EXPECT_FALSE(Frm->Timer("ActivateContactGrayedOutTimer")->isActive());
}

// A contact missing from the next state is finished for the agent and moves to "My contacts". The
// test checks that this happens once per contact and that a running countdown does not go along.
TEST_F(MainFormContacts, AVanishedContactGoesToMyContactsOnceWithoutItsCountdown)
{
    Start();
    Show(StateWith({}, {Contact{5}, Contact{7, "parked", "inbound", "allowed"}}), {5, 7});
    Frm->GetCurrentContact(7)->SetAskedForTimestamp(12);
    Show(StateWith({}, {Contact{5}}), {5});
    // A further state without contact 7 must not add it a second time, so the count below is still
    // 1.
    Show(StateWith({}, {Contact{5}, Contact{8, "parked"}}), {5, 8});
    ASSERT_EQ(Frm->MyContactsList()->Count(), 1);
    EXPECT_EQ(Frm->MyContactsList()->Contact(0)->ContactId(), 7);
    EXPECT_EQ(Frm->MyContactsList()->Contact(0)->AskedForTimestamp(), 0);
    // An empty list hides the grid's panel.
    Show(StateWith({}, {}), {});
    // Contact 7 from before, and now 5 and 8, which the empty list removed together.
    EXPECT_EQ(Frm->MyContactsList()->Count(), 3);
    EXPECT_FALSE(Frm->findChild<QFrame*>("pnlContactList")->isVisible());
}

TEST_F(MainFormContacts, TheDialerPlaceholderMovesIntoAListWithoutActiveContact)
{
    Start();
    // The window adds the placeholder while the dialer calls.
    Show(StateWith({"dialerCalling"}, {Contact{5, "parked", "inbound", "allowed"}}), {5, 0});
    // The placeholder is the row with id 0 that both expected lists contain, though the server
    // never sends a contact with that id.
    TQxContact* dialing = Frm->Agent()->CurrentContactList()->DialerCallingContact();
    ASSERT_TRUE(dialing);
    Show(StateWith({"dialerCalling"}, {Contact{5, "parked", "inbound", "allowed"}}), {5, 0});
    // Compares the pointer: unlike ordinary contacts, the placeholder is the same object in the
    // new list, not a copy.
    EXPECT_EQ(Frm->Agent()->CurrentContactList()->DialerCallingContact(), dialing);
    EXPECT_EQ(Frm->MyContactsList()->Count(), 0);
    // An active contact ends it: the placeholder goes with the old list.
    Show(StateWith({}, {Contact{5}}), {5});
    EXPECT_EQ(Frm->Agent()->CurrentContactList()->DialerCallingContact(), nullptr);
}

// Writes down the panel calls in the order they come, so one comparison shows both which calls
// were made and that none came twice. New entries and activity are not recorded.
class RecordingChatWindow : public IChatWindow {
public:
    void Initialize(int) override {}
    void ActivatePanel(int Id) override { Calls << QStringLiteral("activate %1").arg(Id); }
    void DeactivatePanel(int Id) override { Calls << QStringLiteral("deactivate %1").arg(Id); }
    void ClosePanel(int Id) override { Calls << QStringLiteral("close %1").arg(Id); }
    void DisplayNewEntry(int, const TChatEntry&) override {}
    void IndicateActivity(int, bool) override {}
    QStringList Calls;
};

TEST_F(MainFormContacts, ChatPanelsOpenOnceGoQuietWhenParkedAndCloseWhenTheChatLeaves)
{
    RecordingChatWindow chat;
    // The form gets a plain pointer to a local object and outlives it, so the pointer is taken
    // back at the end of the test. It is set before Start so that the window has it from the
    // beginning.
    Frm->Chat = &chat;
    Start();
    Contact c{5, "active", "chat"};
    Show(StateWith({}, {c}), {5});
    EXPECT_EQ(chat.Calls, QStringList{"activate 5"});
    // Kept on the contact object and not part of any message here, so it survives the next state
    // only if the window moves it to the new object.
    Frm->GetCurrentContact(5)->SetChatHistory(QStringLiteral("Hello"));
    Contact parked{5, "parked", "chat"};
    Show(StateWith({}, {parked, Contact{6}}), {5, 6});
    // The second state brings the chat parked next to a new active contact: the panel goes quiet
    // but is not closed, and the earlier activation is not repeated.
    EXPECT_EQ(chat.Calls, (QStringList{"activate 5", "deactivate 5"}));
    EXPECT_EQ(Frm->GetCurrentContact(5)->ChatHistory(), "Hello");
    // The chat is no longer in the list at all, and that is what closes its panel.
    Show(StateWith({}, {Contact{6}}), {6});
    EXPECT_EQ(chat.Calls, (QStringList{"activate 5", "deactivate 5", "close 5"}));
    Frm->Chat = nullptr;
}


// ---- finder and contact-data panel -----------------------------------------------------------------

TEST_F(MainFormContacts, TheFinderRefreshesForANewActiveContactOrNone)
{
    Start();
    FakeFinder* finder = AddFinder();
    Show(StateWith({}, {Contact{5}}), {5});
    EXPECT_EQ(finder->Refreshes, 1); // a new active contact
    Show(StateWith({}, {Contact{5}, Contact{6, "parked"}}), {5, 6});
    EXPECT_EQ(finder->Refreshes, 1); // the same one
    // Contact 5 stays active but is now paired with 6. Gaining a partner causes no refresh, while
    // losing it two states later does.
    Contact paired{5};
    paired.PairedId = 6;
    Show(StateWith({}, {paired, Contact{6, "onHold"}}), {5, 6});
    EXPECT_EQ(finder->Refreshes, 1);
    Show(StateWith({}, {Contact{5}, Contact{6, "parked"}}), {5, 6});
    EXPECT_EQ(finder->Refreshes, 2); // its pair ended
    Show(StateWith({}, {Contact{6, "parked"}}), {6});
    EXPECT_EQ(finder->Refreshes, 3); // none active
}

// One way to bring a contact to the window and whether the contact-data panel opens by itself for
// it.
struct PanelRow {
    const char* Name;
    // Auto sets the client configuration, Mandatory leaves the mandatory name out of the contact,
    // WriteDuringCall gives the agent that right, and Visible false hides the window before the
    // contact arrives.
    bool Auto, Mandatory, WriteDuringCall, Visible;
    bool Opened, Shown;
};
void PrintTo(const PanelRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormContactDataPanel : public MainFormContacts, public ::testing::WithParamInterface<PanelRow> {};

TEST_P(MainFormContactDataPanel, FollowsTheNewActiveContact)
{
    const PanelRow& r = GetParam();
    if (r.Auto)
        Frm->ClientConfigs["auto_contactdata"] = "on";
    if (r.WriteDuringCall)
        Frm->Rights << "use:writeDuringCall";
    Start();
    if (!r.Visible)
        Frm->hide();
    Contact a{5};
    // Without the name the contact has one mandatory item still open, which is a reason of its own
    // for opening the panel.
    if (!r.Mandatory)
        a.Data << QPair<QString, QString>{"name", "Ann"};
    Show(StateWith({"changeContactData"}, {a}), {5});
    auto* panel = qobject_cast<TContactDataFrm*>(Frm->FindMainPanel("ContactData"));
    // Checked in both directions: a panel that opens without a reason fails the test just as a
    // missing one does. The row that expects none has nothing more to check.
    ASSERT_EQ(panel != nullptr, r.Opened);
    if (!panel)
        return;
    EXPECT_EQ(panel->ContactId(), 5);
    EXPECT_EQ(panel->Caption(), "Contact data");
    EXPECT_EQ(panel->NumMandatory(), r.Mandatory ? 1 : 0);
    // Open already, it binds to the next active contact.
    Contact b{9};
    // Has its name, so the count of open mandatory items falls back to 0 once the panel shows this
    // contact.
    b.Data << QPair<QString, QString>{"name", "Bo"};
    Show(StateWith({}, {b}), {9});
    EXPECT_EQ(panel->ContactId(), 9);
    EXPECT_EQ(panel->NumMandatory(), 0);
    // No active contact: with "auto_contactdata" it goes, else it stays, unbound.
    Show(StateWith({}, {Contact{9, "parked"}}), {9});
    // The panel may go later than the grid changes, hence the wait. The pointer is not used in
    // that branch, since the panel is gone; a panel that stays says with -1 that it has no
    // contact.
    if (r.Auto)
        EXPECT_TRUE(waitFor([&] { return Frm->FindMainPanel("ContactData") == nullptr; }));
    else
        EXPECT_EQ(panel->ContactId(), -1);
}

// Either reason, the configuration or a missing mandatory item, is enough to open the panel, also
// while the window is hidden and with the right to write during a call. With neither it stays
// closed.
const PanelRow PanelRows[] = {
    {"AutoVisible", true, false, false, true, true, true},
    {"AutoHidden", true, false, true, false, true, true},
    {"MandatoryNoWriteDuringCall", false, true, false, true, true, true},
    {"MandatoryWithWriteDuringCall", false, true, true, true, true, true},
    {"MandatoryHidden", false, true, false, false, true, true},
    {"NeitherStaysClosed", false, false, false, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, MainFormContactDataPanel, ::testing::ValuesIn(PanelRows),
                         [](const ::testing::TestParamInfo<PanelRow>& I) { return std::string(I.param.Name); });

// One changed key has to reach the contact, the grid, the finder and the contact-data panel. The
// finder throws here, and the rest must still be updated.
TEST_F(MainFormContacts, AChangedKeyReachesContactGridAndPanelPastAThrowingFinder)
{
    Frm->ClientConfigs["auto_contactdata"] = "on";
    Start();
    FakeFinder* finder = AddFinder();
    finder->Throw = true;
    Contact a{5};
    a.Data << QPair<QString, QString>{"name", "Ann"};
    Show(StateWith({"changeContactData"}, {a}), {5});
    auto* panel = qobject_cast<TContactDataFrm*>(Frm->FindMainPanel("ContactData"));
    ASSERT_NE(panel, nullptr);
    Server.Send(KeyChanged(5, "name", "Bob"));
    // The grid takes column before row, so this is the name column of the first row.
    ASSERT_TRUE(waitFor([&] { return Grid()->Cells(3, 0) == "Bob"; }));
    EXPECT_EQ(Frm->GetCurrentContact(5)->GetUdataValue("name"), "Bob");
    ASSERT_NE(panel->EditorByKey("name"), nullptr);
    EXPECT_EQ(panel->EditorByKey("name")->EditorValue(), "Bob");
    EXPECT_TRUE(waitFor([&] {
        return Log.Text().contains("Failure when updating Unifinder for: name with value: Bob for contact: 5");
    })) << Log.Text().toStdString();
    // The finder's failure must appear under its own text and not as one of the panels'.
    EXPECT_FALSE(Log.Text().contains("Failure when updating contactDataFrame(s)"));
    finder->Throw = false;
    Server.Send(KeyChanged(5, "city", "Rome"));
    // The list holds "city" alone: the earlier change of "name" threw before it was recorded. This
    // also shows that a failure does not cut the finder off from later changes.
    ASSERT_TRUE(waitFor([&] { return finder->Keys == QStringList{"city"}; }));
    EXPECT_EQ(Grid()->Cells(4, 0), "Rome");
}

// The panels a changed key reaches besides the finder; each may throw.
class FakeCampaignData : public TBasePanel, public ICampaignDataPanel {
public:
    explicit FakeCampaignData(TPanelManager* Owner) : TBasePanel(Owner) {}
    void Bind(int, const QString&, const QStringList&) override {}
    void UpdateButtons() override {}
    void UpdateData() override {}
    // Like the finder it throws before recording, so Keys stays empty when this step is the
    // failing one.
    void UpdateContactKey(int, const QString& Name, const QString&) override
    {
        if (Throw)
            throw std::runtime_error("campaign data broke");
        Keys << Name;
    }
    bool Throw = false;
    QStringList Keys;
};

class FakeFeedback : public TBasePanel, public IFeedbackPanel {
public:
    explicit FakeFeedback(TPanelManager* Owner) : TBasePanel(Owner) {}
    void EnableSendFeedback() override {}
    // This panel is told the contact's id and not which key changed, so the test compares ids
    // here.
    void UpdateContactKeys(int ContactId) override
    {
        if (Throw)
            throw std::runtime_error("feedback broke");
        Ids << ContactId;
    }
    void SetReestablishLaterMinutes(int) override {}
    void ConfigForCampaign(int) override {}
    void ConfigForCallBack(int) override {}
    void SetValuesForReschedule() override {}
    void SetAvailableFeedbackTypes(const QStringList&) override {}
    void RestoreFromCache() override {}
    void SaveFeedbackData() override {}
    bool Throw = false;
    QList<int> Ids;
};

// The step a table row makes fail. List fails through the data itself, Grid through the form's
// OnValueSet hook, and the other three through the Throw switch of their panel.
enum class KeyStep { List, Grid, Finder, Panels, Feedback };
struct KeyStepRow {
    const char* Name;
    KeyStep Fails;
    // Beginning of the log entry for the failing step; key, value and contact id follow it.
    const char* Prefix;
};
void PrintTo(const KeyStepRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormKeyChangedSteps : public MainFormContacts, public ::testing::WithParamInterface<KeyStepRow> {};

// Makes one step of the key change fail per table row, then checks that its log entry is there,
// that none of the other four is, and that the other steps did their work.
TEST_P(MainFormKeyChangedSteps, AFailingStepIsLoggedAloneAndTheOthersRun)
{
    const KeyStepRow& r = GetParam();
    Start();
    FakeFinder* finder = AddFinder();
    Contact a{5};
    a.Data << QPair<QString, QString>{"name", "Ann"} << QPair<QString, QString>{"city", "7"};
    // StateWith puts every value in quotes, so the finished text is edited: the city goes out as
    // the bare number 7 for the row whose list update is to fail, and as "Paris" for the others.
    QString state = StateWith({"changeContactData"}, {a});
    // A number item takes no text: the contact list's own update fails.
    if (r.Fails != KeyStep::List)
        state.replace(QStringLiteral("city=\"7\""), QStringLiteral("city=\"Paris\""));
    else
        state.replace(QStringLiteral("city=\"7\""), QStringLiteral("city=7"));
    Show(state, {5});
    ASSERT_NE(Frm->Agent()->ActiveContact(), nullptr);
    ASSERT_EQ(Frm->Agent()->ActiveContact()->ContactId(), 5);
    // Opened once the contact is active: a new active contact that is no campaign's closes them.
    auto* campaign = static_cast<FakeCampaignData*>(Frm->PanelManager()->RegisterPanel(
        PanelClass<FakeCampaignData>(), QStringLiteral("CampaignData1"), nullptr, ppRRBal, false));
    auto* feedback = static_cast<FakeFeedback*>(Frm->PanelManager()->RegisterPanel(
        PanelClass<FakeFeedback>(), QStringLiteral("Feedback5"), nullptr, ppRRBal, false));

    // Switched on once all panels are open and the contact is active, so the failure can come only
    // from the key change sent below.
    finder->Throw = r.Fails == KeyStep::Finder;
    campaign->Throw = r.Fails == KeyStep::Panels;
    feedback->Throw = r.Fails == KeyStep::Feedback;
    // Counted before the hook throws, so the count shows that the grid step was reached even in
    // the row where it fails.
    int gridLookUps = 0;
    Frm->OnValueSet = [&](const QString& Key) {
        // The hook is called for other keys as well; those are neither counted nor disturbed.
        if (Key != QLatin1String("city"))
            return;
        ++gridLookUps;
        if (r.Fails == KeyStep::Grid)
            throw std::runtime_error("grid broke");
    };
    // Set by the form's own hook for the key change. Waiting for it works in every row, whereas
    // waiting for a cell or a panel would hang in the row where that step fails.
    bool handled = false;
    Frm->OnKeyChanged = [&] { handled = true; };
    Server.Send(KeyChanged(5, "city", "Rome"));
    ASSERT_TRUE(waitFor([&] { return handled; }));
    // Taken off before the checks, so that a later look-up neither counts nor throws.
    Frm->OnValueSet = nullptr;

    // For the finder's row this reads "Failure when updating Unifinder for: city with value: Rome
    // for contact: 5".
    const QString entry = QLatin1String(r.Prefix) + QStringLiteral("city with value: Rome for contact: 5");
    EXPECT_TRUE(waitFor([&] { return Log.Text().contains(entry); })) << Log.Text().toStdString();
    // The texts of all five steps. The row's own is skipped, and none of the other four may be in
    // the log.
    for (const char* other : {"Failure when updating CurrentContactList for: ",
                              "Failure in call to UpdateCurrentContactGrid for: ", "Failure when updating Unifinder for: ",
                              "Failure when updating contactDataFrame(s) for: ",
                              "Failure when updating FeedbackFrame(s) for: "}) {
        if (QLatin1String(other) != QLatin1String(r.Prefix)) {
            EXPECT_FALSE(Log.Text().contains(QLatin1String(other))) << other;
        }
    }
    // Every other step ran.
    EXPECT_EQ(Frm->GetCurrentContact(5)->GetUdataValue("city"), r.Fails == KeyStep::List ? "7" : "Rome");
    EXPECT_GT(gridLookUps, 0);
    // The cell can show the new city only if both the contact took the value and the grid was
    // redrawn from it, so the two rows that break one of these are left out.
    if (r.Fails != KeyStep::Grid && r.Fails != KeyStep::List) {
        EXPECT_EQ(Grid()->Cells(4, 0), "Rome");
    }
    // A step that threw has recorded nothing, and each of the others exactly one update.
    EXPECT_EQ(finder->Keys, r.Fails == KeyStep::Finder ? QStringList() : QStringList{"city"});
    EXPECT_EQ(campaign->Keys, r.Fails == KeyStep::Panels ? QStringList() : QStringList{"city"});
    EXPECT_EQ(feedback->Ids, r.Fails == KeyStep::Feedback ? QList<int>() : QList<int>{5});
}

// A throwing campaign panel is expected under the contactDataFrame(s) text: contact-data and
// campaign panels share one step and one log entry.
const KeyStepRow KeyStepRows[] = {
    {"ContactList", KeyStep::List, "Failure when updating CurrentContactList for: "},
    {"Grid", KeyStep::Grid, "Failure in call to UpdateCurrentContactGrid for: "},
    {"Finder", KeyStep::Finder, "Failure when updating Unifinder for: "},
    {"ContactDataAndCampaignPanels", KeyStep::Panels, "Failure when updating contactDataFrame(s) for: "},
    {"Feedback", KeyStep::Feedback, "Failure when updating FeedbackFrame(s) for: "},
};
INSTANTIATE_TEST_SUITE_P(Steps, MainFormKeyChangedSteps, ::testing::ValuesIn(KeyStepRows),
                         [](const ::testing::TestParamInfo<KeyStepRow>& I) { return std::string(I.param.Name); });

// The main window's button depends on the focus as well as on the action. The test moves the focus
// between a field in the finder and one outside it and watches both.
TEST_F(MainFormContacts, WithTheFinderFocusedMakeCallIsLeftToTheFinder)
{
    Start();
    FakeFinder* finder = AddFinder();
    auto* field = new QLineEdit(finder);
    field->show();
    Frm->PanelManager()->ShowPanel(finder);
    auto* outside = new QLineEdit(Frm->TopPanel());
    outside->show();
    Show(StateWith({"createCall"}, {Contact{5}}), {5});
    ASSERT_TRUE(Frm->Action("actMakeCall")->isEnabled());
    QAbstractButton* makeCall = Frm->MainButton(3);
    EXPECT_TRUE(makeCall->isEnabled());
    // A widget becomes the application's focus widget only in the active window, so the window is
    // activated before the focus is moved.
    Frm->activateWindow();
    QApplication::setActiveWindow(Frm.get());
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }));
    EXPECT_FALSE(makeCall->isEnabled());
    // The action itself stays enabled; just the window's button steps back while the finder has
    // the focus.
    EXPECT_TRUE(Frm->Action("actMakeCall")->isEnabled());
    outside->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == outside; }));
    EXPECT_TRUE(makeCall->isEnabled());
}

// ---- double-click, Enter, association, copy, hints ---------------------------------------------------

struct SelectRow {
    const char* Name;
    QStringList Functions;
    std::vector<Contact> Contacts;
    int Selected;        // id of the row double-clicked
    QString Request;     // what the server receives; empty: nothing
    QString Fields;      // text the request carries
    bool Information;    // the refusal text is shown
};
void PrintTo(const SelectRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormContactsSelect : public MainFormContacts, public ::testing::WithParamInterface<SelectRow> {};

// Double-clicks one row and counts what reaches the server, then presses Enter on the same row
// where a request was expected.
TEST_P(MainFormContactsSelect, DoubleClickAsksOnce)
{
    const SelectRow& r = GetParam();
    Start();
    QList<int> ids;
    for (const Contact& c : r.Contacts)
        ids << c.Id;
    Show(StateWith(r.Functions, r.Contacts), ids);
    // The server answers with the same contacts, unlocking.
    const QString answer = StateWith(r.Functions, r.Contacts, true);
    // Both requests get the same unlocking answer. The handler keeps its own copy of the text,
    // because it is called long after this statement.
    for (const char* request : {"activateContact", "alternateCalls"})
        Server.On(QLatin1String(request), [answer](ccsim::TCcSession& S) { S.Send(answer); });
    // Makes the row the current one, which is the row Enter works on later.
    Grid()->SetRow(RowOf(r.Selected));
    DoubleClickRow(RowOf(r.Selected));
    const QStringList info = W.J.With("info(");
    // Compared both ways, so a text shown in a row that expects none is a failure too.
    EXPECT_EQ(!info.isEmpty(), r.Information);
    if (r.Information) {
        EXPECT_TRUE(info.first().contains("Activation of contact can not be performed because :\r\n1. You have an "
                                          "active contact that can not be parked"));
    }
    if (r.Request.isEmpty()) {
        EXPECT_EQ(Server.Count("activateContact") + Server.Count("alternateCalls"), 0);
        return;
    }
    ASSERT_EQ(Server.Count(r.Request), 1);
    QString text;
    for (const ccsim::TCcRecord& rec : Server.Received())
        if (rec.Identifier == r.Request)
            text = rec.Text;
    EXPECT_TRUE(text.contains(r.Fields)) << text.toStdString();
    // Enter on the same row asks once more, once.
    KeyToGrid(Qt::Key_Return);
    // One request from the double-click and one from Enter. The answer to the first rebuilt the
    // list, and the same row has to be current still.
    EXPECT_EQ(Server.Count(r.Request), 2);
}

// Activating sends the id of the row clicked, here 6, while alternating sends 5, the active
// contact, although 6 was clicked. Without the needed function a parked contact brings the refusal
// text, but a held one in an inquiry is passed over silently.
const SelectRow SelectRows[] = {
    {"ActiveDoesNothing", {"activateContact"}, {Contact{5}}, 5, "", "", false},
    {"ParkedActivates", {"activateContact"}, {Contact{5}, Contact{6, "parked", "inbound", "allowed"}}, 6,
     "activateContact", "6", false},
    {"ParkedWithoutTheRightInforms", {}, {Contact{5}, Contact{6, "parked", "inbound", "allowed"}}, 6, "", "", true},
    {"HeldInInquiryAlternates", {"alternateCalls"},
     {Contact{5, "active", "consultAgentOut", "sub", true, {{"contactSourceType", "inbound"}}, 6},
      Contact{6, "onHold", "inbound", "main", true, {{"contactSourceType", "inbound"}}, 5}},
     6, "alternateCalls", "5", false},
    {"HeldWithoutAlternateDoesNothing", {},
     {Contact{5, "active", "consultAgentOut", "sub", true, {{"contactSourceType", "inbound"}}, 6},
      Contact{6, "onHold", "inbound", "main", true, {{"contactSourceType", "inbound"}}, 5}},
     6, "", "", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, MainFormContactsSelect, ::testing::ValuesIn(SelectRows),
                         [](const ::testing::TestParamInfo<SelectRow>& I) { return std::string(I.param.Name); });

TEST_F(MainFormContacts, AssociateFollowsTheClickedRow)
{
    Frm->Rights << "use:associateCall";
    Start();
    // Selects the row, sends a full click to its type column and returns whether association is
    // offered afterwards.
    auto click = [&](int Row) {
        Grid()->SetRow(Row);
        const QRect r = Grid()->CellRect(2, Row);
        QMouseEvent press(QEvent::MouseButtonPress, r.center(), Grid()->viewport()->mapToGlobal(r.center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, r.center(), Grid()->viewport()->mapToGlobal(r.center()),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Grid()->viewport(), &press);
        QApplication::sendEvent(Grid()->viewport(), &release);
        return Frm->Action("actAssociate")->isEnabled();
    };
    // Two contacts: either may be joined, wherever the click went.
    Show(StateWith({"assocCalls"}, {Contact{5}, Contact{6, "parked", "inbound", "allowed"}}), {5, 6});
    // Contact 5 may not be associated itself; the action is enabled because the other contact, 6,
    // may.
    EXPECT_TRUE(click(RowOf(5)));
    Show(StateWith({"assocCalls"}, {Contact{5}, Contact{6, "parked", "inbound", "notAllowed"}}), {5, 6});
    EXPECT_FALSE(click(RowOf(6)));
    // Three: the clicked one decides.
    Show(StateWith({"assocCalls"}, {Contact{5}, Contact{6, "parked", "inbound", "allowed"}, Contact{7, "parked"}}),
         {5, 6, 7});
    EXPECT_TRUE(click(RowOf(6)));
    EXPECT_FALSE(click(RowOf(7)));
    // The same contact 5 that enabled the action in a list of two does not do so in a list of
    // three, since there the other one is no longer certain.
    EXPECT_FALSE(click(RowOf(5)));
    // Without the function nothing may be joined.
    Show(StateWith({}, {Contact{5}, Contact{6, "parked", "inbound", "allowed"}}), {5, 6});
    EXPECT_FALSE(click(RowOf(6)));
}

// A value that looks like markup has to reach the agent unchanged, both in the hint and on the
// clipboard.
TEST_F(MainFormContacts, HintsShowMarkupAsTypedAndCtrlCCopiesTheFocusedCell)
{
    Start();
    Contact a{5};
    a.Data << QPair<QString, QString>{"name", "<b>Ann</b>"};
    Show(StateWith({}, {a}), {5});
    const QRect cell = Grid()->CellRect(3, 0);
    // The hint follows the mouse, so the grid is told of a move over the cell before its tool tip
    // is read.
    QMouseEvent move(QEvent::MouseMove, cell.center(), Grid()->viewport()->mapToGlobal(cell.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Grid()->viewport(), &move);
    EXPECT_EQ(Grid()->toolTip(), PlainToolTip("Name = <b>Ann</b>"));
    // Qt would draw a tool tip with tags as rich text. This checks the escaped characters
    // themselves, independently of what the helper returns.
    EXPECT_TRUE(Grid()->toolTip().contains("&lt;b&gt;Ann"));
    // The copy takes the focused cell, not the one under the mouse. It gives the bare value,
    // without the "Name = " the hint puts before it.
    Grid()->SetCol(3);
    Grid()->SetRow(0);
    KeyToGrid(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "<b>Ann</b>");
}

// ---- as a screen reader meets it -----------------------------------------------------------------

TEST_F(MainFormContacts, AScreenReaderReadsRowsAsTextAndHearsOfAnArrivingContact)
{
    Start();
    std::vector<std::pair<int, int>> events;
    // The observer is told about every grid, so events of others are dropped. It writes to a local
    // list and is therefore removed at the end of the test.
    SetGridAccEventObserver([&](TCustomGrid* G, int Event, int Child) {
        if (G == Grid())
            events.emplace_back(Event, Child);
    });
    Contact a{5};
    a.Data << QPair<QString, QString>{"name", "Ann"};
    Show(StateWith({}, {a}), {5});
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Grid());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->columnCount(), 5);
    // The accessible table takes row before column, the reverse of the grid's own Cells.
    EXPECT_EQ(t->cellAt(0, 2)->text(QAccessible::Name), "External");
    EXPECT_EQ(t->cellAt(0, 3)->text(QAccessible::Name), "Ann");
    // Drops what the first list caused, so that the count below belongs to the arriving contact
    // alone.
    events.clear();
    Show(StateWith({}, {a, Contact{6, "parked", "callback", "allowed"}}), {5, 6});
    EXPECT_EQ(t->rowCount(), 2);
    // One announcement for the whole new list: more would make a screen reader repeat itself.
    // Other kinds of event are allowed.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& E) { return E.first == ixoacc::EVENT_OBJECT_REORDER; }),
              1);
    EXPECT_EQ(t->cellAt(RowOf(6), 2)->text(QAccessible::Name), "Callback");
    SetGridAccEventObserver(nullptr);
}

// ---- drawing -----------------------------------------------------------------------------------------

namespace {
// Counts the pixels of an area that pass a test. The area is cut to the picture, so a cell outside
// it counts 0. QRect's right and bottom are the last pixels inside, hence the <=.
int CountPixels(const QImage& Img, const QRect& R, const std::function<bool(QRgb)>& Test)
{
    int n = 0;
    for (int y = std::max(0, R.top()); y <= std::min(Img.height() - 1, R.bottom()); ++y)
        for (int x = std::max(0, R.left()); x <= std::min(Img.width() - 1, R.right()); ++x)
            n += Test(Img.pixel(x, y)) ? 1 : 0;
    return n;
}
// The exact colour of the bracket, without tolerance, so pixels blended at its edges are not
// counted.
bool Ring(QRgb C) { return qRed(C) == 0xC0 && qGreen(C) == 0xA0 && qBlue(C) == 0x40; }
// Each channel may go up to 0x2F, which takes in slightly blended pixels of black text.
bool Black(QRgb C) { return qRed(C) < 0x30 && qGreen(C) < 0x30 && qBlue(C) < 0x30; }
// Equal channels from 0x61 to 0x9F: neither black text nor the light background falls into this
// range.
bool MidGrey(QRgb C) { return qRed(C) == qGreen(C) && qGreen(C) == qBlue(C) && qRed(C) > 0x60 && qRed(C) < 0xA0; }
} // namespace

// Checks the painted rows by their pixels: the text is compared by the number of dark pixels, the
// wrap-up picture pixel by pixel with one put together here.
TEST_F(MainFormContacts, RowsDrawBoldGreyTheBracketHalvesAndOverlays)
{
    Start();
    Frm->resize(600, Frm->height());
    Contact main{1, "active", "inbound", "main"};
    // Three rows show the same text, so a difference in their pixel counts comes from the font and
    // colour and not from the letters.
    main.Data << QPair<QString, QString>{"name", "MMMM"};
    Contact sub{2, "onHold", "consultAgentOut", "sub"};
    sub.Data << QPair<QString, QString>{"name", "MMMM"};
    Contact parked{3, "parked", "inbound", "allowed"};
    parked.Data << QPair<QString, QString>{"name", "MMMM"};
    Contact wrap{4, "wrapup", "inbound", "notAllowed"};
    wrap.Data << QPair<QString, QString>{"emailReplyRecipients", "a@b.example"};
    Show(StateWith({}, {main, sub, parked, wrap}), {1, 2, 3, 4});
    // Makes the row grey without a double-click; it has to be set before the picture is taken.
    Frm->GetCurrentContact(3)->SetAskedForTimestamp(30);
    const QImage img = Grab();
    // A look at the window, on request (run under xvfb-run with QT_QPA_PLATFORM=xcb).
    if (const QByteArray look = qgetenv("IXO_CONTACTS_LOOK"); !look.isEmpty())
        Frm->grab().save(QString::fromLocal8Bit(look));
    // Finds the cell by contact id, since the row depends on how the grid sorts the contacts.
    auto cell = [&](int Col, int Id) { return Grid()->CellRect(Col, RowOf(Id)); };
    // The ring: its upper half in the main row, its lower half in the sub row, none elsewhere.
    EXPECT_GT(CountPixels(img, cell(0, 1), Ring), 10);
    EXPECT_GT(CountPixels(img, cell(0, 2), Ring), 10);
    EXPECT_EQ(CountPixels(img, cell(0, 3), Ring), 0);
    // Bold (active) text is heavier than the same text regular (held), and grey while asked for.
    const int bold = CountPixels(img, cell(3, 1), Black);
    const int regular = CountPixels(img, cell(3, 2), Black);
    EXPECT_GT(bold, regular);
    EXPECT_GT(regular, 0);
    EXPECT_EQ(CountPixels(img, cell(3, 3), Black), 0);
    EXPECT_GT(CountPixels(img, cell(3, 3), MidGrey), 0);
    // The wrap-up row: its picture greyed under overlay 18, then overlay 28.
    QImage expected(16, 16, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        // The inner block ends the painter before the picture it draws on is compared.
        QPainter p(&expected);
        QImage grey = MainPixmap(TMainImageList::pilCurrentContacts, 14).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb c = grey.pixel(x, y);
                // The weights add up to 1000, so white stays 255, and pure red becomes 255 * 299 /
                // 1000 = 76. The transparency is kept, so the background still shows through.
                const int g = (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
                grey.setPixel(x, y, qRgba(g, g, g, qAlpha(c)));
            }
        p.drawImage(0, 0, grey);
        // The overlays go on after the greying and keep their colours; the later one covers the
        // earlier where they overlap.
        p.drawPixmap(0, 0, MainPixmap(TMainImageList::pilCurrentContacts, 18));
        p.drawPixmap(0, 0, MainPixmap(TMainImageList::pilCurrentContacts, 28));
    }
    const QRect w = cell(0, 4);
    // The picture is 16 pixels square, centred across the cell and drawn from its top edge.
    const QImage drawn = img.copy(w.left() + (w.width() - 16) / 2, w.top(), 16, 16);
    EXPECT_EQ(drawn, expected);
}

} // namespace

// ---- icons ------------------------------------------------------------------------------------------

TEST_F(MainFormContacts, ContactsAndDomainRowsGetTheirKindsPictures)
{
    Start();
    // Takes the contact by value and adds the items behind the default contactSourceType, so the
    // caller's contact is not changed.
    auto with = [](Contact C, std::initializer_list<QPair<QString, QString>> Data) {
        for (const auto& d : Data)
            C.Data << d;
        return C;
    };
    const Contact mail = with({11, "active", "emailserver"}, {{"distribution", "pull"}});
    // Same type as the mail above; the sender's address in the header data is what gives it a
    // different picture.
    const Contact facebook = with({12, "parked", "emailserver"}, {{"emailHdrFrom", "Ann <a@facebookmail.com>"}});
    const Contact ivr = with({13, "parked", "ivr"}, {{"distribution", "extension"}});
    const Contact chat = with({14, "parked", "chat"}, {{"distribution", "qwl"}});
    Show(StateWith({}, {mail, facebook, ivr, chat}), {11, 12, 13, 14});
    // Compared as images, because QPixmap has no comparison of its contents.
    const auto picture = [this](int Id) { return PicturePixmap(Frm->GetCurrentContact(Id)->Icon()).toImage(); };
    const auto image = [](TMainImageList List, int Index) { return MainPixmap(List, Index).toImage(); };
    EXPECT_EQ(picture(11), image(TMainImageList::pilCurrentContacts, 5));
    EXPECT_EQ(picture(12), image(TMainImageList::pilCurrentContacts, 27));
    EXPECT_EQ(picture(13), image(TMainImageList::pilCurrentContacts, 22));
    // A chat of another distribution: the grid draws 19, the icon is 21's.
    EXPECT_EQ(picture(14), image(TMainImageList::pilCurrentContacts, 21));
    EXPECT_EQ(TMainFrm::GetContactImageIndex(*Frm->GetCurrentContact(14)), 19);
    // A finished contact in "My contacts" keeps its picture.
    Show(StateWith({}, {mail}), {11});
    ASSERT_NE(Frm->MyContactsList()->GetByContactId(12), nullptr);
    // The contact has left the server's list, yet its picture is still the one chosen from its
    // header data.
    EXPECT_EQ(PicturePixmap(Frm->MyContactsList()->GetByContactId(12)->Icon()).toImage(),
              image(TMainImageList::pilCurrentContacts, 27));
    EXPECT_EQ(PicturePixmap(Frm->GetDomainIcon("call", "campaign", "dialer", "started")).toImage(),
              image(TMainImageList::pilCurrentContacts, 10));
    // A combination without a picture gives null, so callers have to check the result before
    // drawing it.
    EXPECT_EQ(Frm->GetDomainIcon("call", "incoming", "qwl", ""), nullptr);
}

} // namespace MainFormContactsTestFile
