// The contact actions' handlers and the make-call family on the real agent object against the
// simulated contact-centre server with its contact model, over a real socket: what each sends, what
// the server's answer changes, the entries of a refusal and of a missing contact, and the waits a
// state or a nested command runs inside.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/link/EngineMessagesU.h"
#include "gui/grid/Grids.h"
#include "gui/panels/PageControlExU.h"
#include "agent/gui/logout/LogoutForm.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/model/AgentUserViewU.h"

#include "QxCommon/AgentConstantsU.h"

#include "sim/ccserver/CcContactModel.h"

#include "QxCommon/gui/ForegroundWindowU.h"
#include "QxCommon/tests/LogCapture.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormOperationsTestFile {

using namespace ixotest;
using namespace mainformtest;

namespace {

using ccsim::TCcAnswerKind;
using ccsim::TCcContact;
using Fields = std::map<QString, QString>;

// A panel the window looks up by name ("Inquiry", "UniFinder").
class FinderPanel : public TBasePanel, public IUniFinderPanel {
public:
    explicit FinderPanel(TPanelManager* Owner) : TBasePanel(Owner) {}
    // Goes up with each RefreshData, so a test reads it before and after an action and compares,
    // as the accepting test does.
    int Refreshes = 0;
    void RefreshData(bool) override { ++Refreshes; }
    void UpdateContactKey(int, const QString&, const QString&) override {}
    bool PreviewKey(int&, Qt::KeyboardModifiers) override { return false; }
    void ShowPanel() override {}
    void UpdateButtons() override {}
    void Initialize() override {}
    TPersonDataSources GetSources() const override { return {}; }
    void SetSources(const TPersonDataSources&) override {}
    void SetOnComposeMail(std::function<void(const QString&)>) override {}
    void SetOnWriteSms(std::function<void(const QString&)>) override {}
};

// The defaults give an active inbound main call without a partner. An inquiry is made of two of
// these that name each other: Call(21, "onHold", "main", 22) and Call(22, "active", "sub", 21,
// "consultOutbound"). Status and Assoc are the server's words, which Synced turns into the
// window's enums before comparing.
TCcContact Call(int Id, const char* Status = "active", const char* Assoc = "main", int Paired = 0,
                const char* Type = "inbound")
{
    TCcContact c;
    c.ContactId = Id;
    c.Status = QLatin1String(Status);
    c.Assoc = QLatin1String(Assoc);
    c.PairedContactId = Paired;
    c.Type = QLatin1String(Type);
    return c;
}

// Differs from Call in its type and in the media entry. The assignment replaces the whole Data
// list, so further entries have to be appended after it.
TCcContact Mail(int Id, const char* Status = "active")
{
    TCcContact c = Call(Id, Status, "main", 0, "emailserver");
    c.Data = {{QStringLiteral("media"), QStringLiteral("email")}};
    return c;
}

// Main call on hold with its inquiry active.
const std::vector<TCcContact> Inquiry = {Call(21, "onHold", "main", 22), Call(22, "active", "sub", 21, "consultOutbound")};

// Gives the contacts in list order, for instance "21:onHold 22:active" for Inquiry, so a
// comparison with it also checks the order. No contacts give an empty string, which is what the
// rows that end a contact expect.
QString ContactsText(const std::vector<TCcContact>& Contacts)
{
    QStringList parts;
    for (const TCcContact& c : Contacts)
        parts << QStringLiteral("%1:%2").arg(c.ContactId).arg(c.Status);
    return parts.join(QLatin1Char(' '));
}

// Joins the harness's window to a contact model that answers on the harness's Server. A test calls
// StartSession first, then brings model and window to one state with Put or an offer followed by a
// wait for Synced, and only then runs a handler. What was sent is read back from the model's
// record of requests, what was logged from LogFile.
class MainFormOperations : public MainFormHarness {
protected:
    // Returns void because the ASSERT macros need it. A failed one leaves this helper only, and
    // the failure is recorded against the running test.
    void StartSession()
    {
        Start();
        ASSERT_TRUE(Frm->Initialized());
        // The model answers the start's work level too, unlocking: let that land before a test's
        // own wait, which it would end.
        ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afSetWorkLevel); }));
    }

    // Whether the window's agent holds the model's contacts and functions.
    bool Synced()
    {
        // Without an agent or a list the answer is simply "not yet", so a waitFor on this keeps
        // polling while the window is still being set up.
        TCurrentContactList* list = Frm->Agent() ? Frm->Agent()->CurrentContactList() : nullptr;
        // One copy is used for the count and for the comparison, so both look at the same state of
        // the model.
        const std::vector<TCcContact> want = Model.Contacts();
        // The counts must agree before the loop, which indexes the window's list by the model's
        // positions.
        if (!list || list->Count() != int(want.size()))
            return false;
        // Contacts are compared place by place, so the same contacts in another order do not count
        // as synced.
        for (size_t i = 0; i < want.size(); ++i)
            if (list->Contact(int(i))->ContactId() != want[i].ContactId
                || list->Contact(int(i))->ContactStatus() != StrToContactStatus(want[i].Status)
                || list->Contact(int(i))->ContactAssocType() != StrToContactAssocType(want[i].Assoc))
                return false;
        // This looks one way only: each function of the model must be active in the window, while
        // one still active there and gone from the model goes unnoticed. A test that depends on a
        // function being withdrawn has to wait for that itself, as the reschedule test does with
        // afPauseAgent and Grant does for the operator keys.
        for (const QString& f : Model.Functions())
            if (!Frm->Agent()->GetFuncIsActive(StringToAgentFunction(f)))
                return false;
        return true;
    }

    // Functions and contacts are set before SendState so that one state carries both. The wait
    // then makes sure the handler under test starts from that state and not from the one before
    // it.
    void Put(const std::vector<TCcContact>& Contacts, const QStringList& Extra = {})
    {
        Model.SetExtraFunctions(Extra);
        Model.SetContacts(Contacts);
        Model.SendState();
        ASSERT_TRUE(waitFor([this] { return Synced(); })) << ContactsText(Model.Contacts()).toStdString();
    }

    // An entry of the window under the function with the text in its description.
    bool Logged(const QString& Function, const QString& Text)
    {
        // The line feed closes the name, so "actMute" would not match an entry of
        // "actMuteExecute". The description has no such end: Text only has to begin it, and
        // "Failed to make call" also matches "Failed to make call, phone number too long".
        const QString function = QStringLiteral("<Function>: ") + Function + QLatin1Char('\n');
        const QString description = QStringLiteral("<Description>: ") + Text;
        // The log is read afresh at each poll, so an entry written a little after the handler
        // returned is still found. The result is false once three seconds have passed without it.
        return waitFor([&] {
            // Entries are parted by an empty line. Carriage returns go first, otherwise "\r\n\r\n"
            // would not be seen as one. Module, function and description must all stand in the
            // same entry, so pieces of two entries cannot make a match.
            for (const QString& entry : LogFile.Text().remove(QLatin1Char('\r')).split(QStringLiteral("\n\n")))
                if (entry.contains(QStringLiteral("<Module>: TMainFrm")) && entry.contains(function)
                    && entry.contains(description))
                    return true;
            return false;
        }, std::chrono::milliseconds(3000));
    }

    // Counts over everything the model has recorded, refused and unanswered requests included, and
    // never starts again within a test. Expected numbers therefore add up from step to step.
    int Requests(const QString& Identifier) const
    {
        int n = 0;
        for (const ccsim::TCcRequest& r : Model.Received())
            n += r.Identifier == Identifier;
        return n;
    }

    TLogCapture LogFile;
    // Tests that script Silence for a request install a handler of their own on the same Server
    // and send the ending state from there or from the window's side.
    ccsim::TCcContactModel Model{Server};
};

// ---- the handlers' table ----------------------------------------------------------------------

struct OpRow {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* Name;
    const char* Action;
    // Not used when Offer is set, since the offer then brings the contact.
    std::vector<TCcContact> Contacts;
    QString Offer;          // "call", "mail": offered instead of Contacts
    QStringList Extra;      // functions granted besides the switch's
    QString Request;
    // The whole set of fields: the test compares the maps for equality, so a field too many fails
    // as well as a missing one.
    Fields Sent;
    // Written as ContactsText writes it, for instance "21:active 22:onHold"; empty when the
    // request leaves no contact.
    QString After;          // the model's contacts after the answer
    QString Function;       // the entries' function
    QString Failure;        // debug entry on a refusal; empty: none
    QString Missing;        // error entry without contacts; empty: none
    // Set for the handlers whose request names no contact. They would send even with an empty
    // list, so the part of the test that expects silence is skipped for them.
    bool SendsWithoutContacts = false;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages.
// Without it the row would be shown as raw bytes.
void PrintTo(const OpRow& R, std::ostream* Os) { *Os << R.Name; }

class ContactOperations : public MainFormOperations, public ::testing::WithParamInterface<OpRow> {
protected:
    // Called again before each part that needs contacts, because the run before it has usually
    // changed or ended them.
    void SetUpRow(const OpRow& R)
    {
        if (R.Offer == QLatin1String("call")) {
            Model.SetExtraFunctions(R.Extra);
            // The offer reuses the same id each time. After the accepted run the model still holds
            // contact 11 as active, so the list is emptied before 11 is offered again.
            Model.SetContacts({});
            ccsim::TCcOffer o;
            o.ContactId = 11;
            Model.OfferCall(o);
            ASSERT_TRUE(waitFor([this] { return Synced(); }));
        } else if (R.Offer == QLatin1String("mail")) {
            Model.SetExtraFunctions(R.Extra);
            // Emptied for the same reason as with a call: mail 41 is left active by the run that
            // accepted it.
            Model.SetContacts({});
            Model.OfferMail(41);
            ASSERT_TRUE(waitFor([this] { return Synced(); }));
        } else
            Put(R.Contacts, R.Extra);
    }
    // Goes to the handler itself and not through Execute. The run with no contacts depends on
    // that, since it is the handler's own check for a contact that is tested there.
    void Run(const OpRow& R) { Frm->Action(QLatin1String(R.Action))->OnExecute(); }
};

// Takes a row's handler through its outcomes in one session: accepted, refused, without contacts,
// and with the list replaced during the wait. The count of the row's request grows by one in three
// of them and stands still in the one without contacts, which gives the 2 after the refusal and
// the 3 at the end.
TEST_P(ContactOperations, SendsChangesRefusesAndMisses)
{
    const OpRow& r = GetParam();
    StartSession();
    // Only the CreateCallToAAP row reads these values back: 5550 as destinationAddress, 1234# as
    // digits and 3 as delay.
    Frm->AAP = {QStringLiteral("5550"), QStringLiteral("1234#"), 3};

    // Accepted: the request's fields, and the contacts as the server's answer left them.
    SetUpRow(r);
    // Taken after the set-up, as the start has already left requests in the record.
    const size_t before = Model.Received().size();
    Run(r);
    std::vector<ccsim::TCcRequest> got = Model.Received();
    // Exactly one request per command. It is an ASSERT because the lines below read the last
    // element as the one just sent.
    ASSERT_EQ(got.size(), before + 1);
    EXPECT_EQ(got.back().Identifier, r.Request);
    EXPECT_EQ(got.back().Fields, r.Sent);
    EXPECT_EQ(ContactsText(Model.Contacts()), r.After);
    // Checked at once, without waitFor: the handler returns only when its wait has ended, and by
    // then the window must hold the state the answer brought.
    EXPECT_TRUE(Synced());
    // The guard is needed because every string contains the empty one, so a row without a failure
    // text would always fail here.
    if (!r.Failure.isEmpty()) {
        EXPECT_FALSE(LogFile.Text().contains(r.Failure));
    }

    // Refused: the failure entry under the handler's name, nothing else.
    SetUpRow(r);
    // The closing 1 limits the refusal to one request; the next one of this kind is answered by
    // the model as usual.
    Model.Script(r.Request, TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    Run(r);
    // The accepted request and the refused one. A handler that tried again after a refusal would
    // make it 3.
    EXPECT_EQ(Requests(r.Request), 2);
    if (!r.Failure.isEmpty()) {
        EXPECT_TRUE(Logged(r.Function, r.Failure)) << LogFile.Text().toStdString();
    }

    // Without its contacts: the missing entry and no request.
    if (!r.SendsWithoutContacts) {
        // The extra functions stay granted, so what stops the handler is the missing contact and
        // not a missing function.
        Put({}, r.Extra);
        const size_t n = Model.Received().size();
        Run(r);
        EXPECT_EQ(Model.Received().size(), n);
        if (!r.Missing.isEmpty()) {
            EXPECT_TRUE(Logged(r.Function, r.Missing)) << LogFile.Text().toStdString();
        }
    }

    // A state replacing the list inside the wait: the handler goes on with ids only.
    SetUpRow(r);
    // The model records the request but does not answer, which leaves the end of the handler's
    // wait to the callback installed below.
    Model.Script(r.Request, TCcAnswerKind::Silence, QString(), 1);
    // Shared with the callback, which stays registered on the Server and so must not refer to a
    // local of this function.
    auto once = std::make_shared<std::atomic<bool>>(false);
    ccsim::TCcContactModel* model = &Model;
    Server.On(r.Request, [model, once](ccsim::TCcSession& S) {
        // exchange returns the old value: false for the first request, which goes on, and true for
        // later ones, which return here. The three states are sent once.
        if (once->exchange(true))
            return;
        // The first two states replace the window's contact list but leave the wait running; the
        // third, with true, ends it. A handler that kept a pointer to a contact across its wait
        // would now hold one from a list that is gone.
        S.Send(model->StateText(false));
        S.Send(model->StateText(false));
        S.Send(model->StateText(true));
    });
    Run(r);
    // One each from the accepted, the refused and this run. It is also reached only if the wait
    // ended, so it shows that the handler came back.
    EXPECT_EQ(Requests(r.Request), 3);
}

// The rows copy Inquiry while the file's globals are being initialised, in the order they are
// written, so Inquiry has to stay defined above this table. The same holds for the operator keys'
// table.
const OpRow OpRows[] = {
    {"Answer", "actAnswer", {}, "call", {}, "acceptIncCall", {{"contactId", "11"}}, "11:active", "actAnswerExecute",
     "Failed to answer call", "Active contact is nil"},
    {"Activate", "actActivate", {}, "", {"activateAgent"}, "activateAgent", {}, "", "actActivateExecute",
     "Failed to activate Vazad", "", true},
    {"Drop", "actDrop", {Call(12)}, "", {}, "dropCall", {{"contactId", "12"}}, "", "actDropExecute",
     "Failed to drop call", "Active contact is nil"},
    {"DropContact", "actDropContact", {Mail(13)}, "", {}, "dropContact", {{"contactId", "13"}}, "",
     "actDropContactExecute", "Failed to drop contact", "ActiveContact is nil"},
    {"Park", "actPark", {Mail(14)}, "", {}, "parkContact", {{"contactId", "14"}}, "14:parked", "actParkExecute",
     "Failed to park contact", "Active contact is nil"},
    {"Transfer", "actTransferContact", Inquiry, "", {}, "transferContact", {{"contactId1", "21"}, {"contactId2", "22"}},
     "", "actTransferContactExecute", "Failed to transfer contact",
     "MainContact does not exists. InquiryContact does not exists."},
    {"Conference", "actConference", Inquiry, "", {}, "makeConference", {{"contactId1", "21"}, {"contactId2", "22"}},
     "21:active", "makeConferenceMsg", "Failed to make conference",
     "MainContact does not exist. InquiryContact does not exist"},
    {"Retrieve", "actRetrieveContact", Inquiry, "", {}, "retrieveContact", {{"contactId1", "21"}, {"contactId2", "22"}},
     "21:active", "actRetrieveExecute", "Failed to retrieve contact",
     "MainContact does not exist. InquiryContact does not exist"},
    // The on-hold contact's partner first, then the on-hold contact.
    {"Alternate", "actAlternate", Inquiry, "", {}, "alternateCalls", {{"contactId1", "22"}, {"contactId2", "21"}},
     "21:active 22:onHold", "actAlternateExecute", "Failed to alternate calls", "ContactOnHold is nil"},
    {"Mute", "actMute", {Call(12)}, "", {}, "muteCall", {{"contactId", "12"}}, "12:active", "actMuteExecute",
     "Failed to mute call", "Active contact is nil"},
    {"Unmute", "actUnmute", {Call(12)}, "", {}, "unmuteCall", {{"contactId", "12"}}, "12:active", "actUnmuteExecute",
     "Failed to unmute call", "Active contact is nil"},
    // The inquiry's own call goes; nothing is logged either way, and without the function nothing is sent.
    {"CancelInquiry", "actCancelInquiry", Inquiry, "", {}, "cancelInquiry", {{"contactId", "22"}}, "21:active",
     "actCancelInquiryExecute", "", ""},
    {"CancelOutCall", "actCancelOutCall", {Call(31, "active", "main", 0, "outbound")}, "", {}, "cancelOutCall",
     {{"contactId", "31"}}, "", "actCancelOutCallExecute", "Failed to send cancel outgoing call", "Active contact is nil"},
    {"AcceptContact", "actAcceptContact", {}, "mail", {}, "acceptContact", {{"contactId", "41"}}, "41:active",
     "actAcceptContactExecute", "Failed to accept contact", "Active contact is nil"},
    {"AcceptIncCallUnknown", "actAcceptIncCallUnknown", {}, "call", {}, "acceptIncCallUnknown", {}, "11:active",
     "actAcceptIncCallUnknownExecute", "Failed to answer light call", "", true},
    {"NeverArrived", "actNeverArrived", {Mail(43)}, "", {}, "neverArrived", {{"contactId", "43"}}, "",
     "actNeverArrivedExecute", "Failed to send never arrived", "Active contact is nil"},
    {"StartRecord", "actStartRecord", {Call(12)}, "", {"startRecordCall"}, "startRecordCall", {{"contactId", "12"}},
     "12:active", "actStartRecordExecute", "Failed to record call", "Active contact is nil"},
    {"StopRecord", "actStopRecord", {Call(12)}, "", {"stopRecordCall"}, "stopRecordCall", {{"contactId", "12"}},
     "12:active", "actStopRecordExecute", "Failed to stop recording", "Active contact is nil"},
    {"CreateCallToAAP", "actCreateCallToAAP", {}, "", {}, "createCallToAAP",
     {{"destinationAddress", "5550"}, {"delay", "3"}, {"digits", "1234#"}, {"cryptMethod", "none"}}, "9001:active",
     "actCreateCallToAAPExecute", "Failed to get voice mail", "", true},
};
// Names each test after its row, for instance
// Rows/ContactOperations.SendsChangesRefusesAndMisses/Answer, in place of a running number.
INSTANTIATE_TEST_SUITE_P(Rows, ContactOperations, ::testing::ValuesIn(OpRows),
                         [](const ::testing::TestParamInfo<OpRow>& I) { return std::string(I.param.Name); });

// ---- the operator keys ---------------------------------------------------------------------------

// Where the focus is when the key comes.
enum class KeyFocus { PanelEdit, Grid, LogoutDialog };

struct OperatorKeyRow {
    const char* Name;
    int Key;
    // Tells the keypad from the main keyboard, whose plus and period have the same key codes.
    Qt::KeyboardModifiers Modifiers;
    KeyFocus Focus;
    std::vector<TCcContact> Contacts; // empty: a call (11) is offered
    QStringList Granted;              // exactly these functions
    QString Request;                  // as the server records it; empty: nothing reaches it
    // Compared as a whole, like the fields of the contact actions.
    Fields Sent;
    // Looked at only in the rows with KeyFocus::PanelEdit: "+" if the field got the key, empty if
    // the window took it. In the other rows it has no effect.
    QString EditGets;                 // the panel edit's text afterwards
};
void PrintTo(const OperatorKeyRow& R, std::ostream* Os) { *Os << R.Name; }

// Works with a hand-made state, since the model grants functions by its contacts and these rows
// need to decide alone which ones a key finds.
class OperatorKeys : public MainFormOperations, public ::testing::WithParamInterface<OperatorKeyRow> {
protected:
    // The model's contacts with exactly Functions granted, and the window holding them.
    void Grant(const QStringList& Functions)
    {
        // Built here and sent through the Server directly. A state from the model would add the
        // functions that go with its contacts, and a row such as "minus with only cancelInquiry
        // granted" could not be set up.
        ccsim::TCcState s;
        s.StateName = QStringLiteral("onCall");
        s.Functions = Functions;
        s.WithContactList = true;
        s.Contacts = Model.Contacts();
        Server.Send(s.Text());
        // The functions the keys choose between. Each must be active exactly when the row grants
        // it, so the wait also covers the withdrawal of one left from an earlier state, which
        // Synced would not notice.
        const TAgentFunction operatorFunctions[] = {afAcceptIncCall, afAcceptIncCallUnknown, afTransferContact,
                                                    afDropCall,      afCancelInquiry,        afRetrieveContact,
                                                    afAlternateCalls};
        ASSERT_TRUE(waitFor([&] {
            TCurrentContactList* list = Frm->Agent()->CurrentContactList();
            if (!list || list->Count() != int(s.Contacts.size()))
                return false;
            for (TAgentFunction f : operatorFunctions)
                if (Frm->Agent()->GetFuncIsActive(f) != Functions.contains(AgentFunctionToString(f)))
                    return false;
            return true;
        }));
    }
};

// Puts the focus where the row says, sends the key as Qt would deliver it, and compares what
// reached the server between the key and a harmless request sent after it.
TEST_P(OperatorKeys, KeypadKeyReachesTheServerAsTheGrantedRequest)
{
    const OperatorKeyRow& r = GetParam();
    StartSession();
    // The grid shows rows once it knows its columns (read from the application server, left out here).
    auto keys = std::make_unique<TCSTCurrentKeysList>();
    keys->CurrentContactsPosWidth() = {80};
    keys->SetCurrentKey(QStringLiteral("inbound"), 0, QStringLiteral("name"), QStringLiteral("Name"));
    Frm->SetContactDataDefinitions(std::move(keys), std::make_unique<TCSTContactDataPanelKeysList>(),
                                   std::make_unique<TValueSetList>(), std::make_unique<TContactDataGuiNameList>());
    // Only the model changes in either branch's SetContacts; Grant then sends its contacts
    // together with the row's functions.
    if (r.Contacts.empty()) {
        Model.SetContacts({});
        ccsim::TCcOffer o;
        o.ContactId = 11;
        Model.OfferCall(o);
    } else {
        Model.SetContacts(r.Contacts);
    }
    Grant(r.Granted);

    QLineEdit* edit = nullptr;
    std::unique_ptr<TLogoutFrm> dialog;
    QWidget* target = nullptr;
    switch (r.Focus) {
    case KeyFocus::PanelEdit:
        // The panel manager becomes the parent and so owns the field. A child added to a window
        // already on screen stays hidden until shown, and a hidden widget cannot take the focus.
        edit = new QLineEdit(Frm->PanelManager());
        edit->show();
        target = edit;
        break;
    case KeyFocus::Grid:
        target = Frm->CurrentContactsGrid();
        ASSERT_NE(target, nullptr);
        // A hidden grid would not get the focus, and the wait below would then fail with less to
        // go on.
        ASSERT_TRUE(target->isVisible());
        break;
    case KeyFocus::LogoutDialog:
        // Held by the local pointer although the window is its parent: it is destroyed at the end
        // of the test, before the window, and its destructor takes it off the parent's list.
        dialog = std::make_unique<TLogoutFrm>(Frm.get());
        dialog->show();
        // Its comment field stays disabled without activities; the focus is on its OK button.
        target = dialog->btnOk;
        break;
    }
    // The application has a focus widget only while one of its windows is active, and activation
    // may come later than the call. Hence both calls and the wait after them.
    target->window()->activateWindow();
    target->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == target; }));

    const size_t before = Model.Received().size();
    // The text the key would type. It is what appears in the edit field when the window leaves the
    // key alone.
    const QString text = OperatorKeyText(r.Key);
    QKeyEvent press(QEvent::KeyPress, r.Key, r.Modifiers, text);
    // Delivered synchronously through the application, so event filters see it first, as they
    // would see a real key. The call returns only when the handler and its wait are done.
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    // The request is sent and waited for inside the key's handling; a round trip after it shows
    // that nothing else went out before.
    ASSERT_TRUE(Frm->Agent()->SendLockAndWait(std::make_unique<MGetServiceDomainStatus>()));
    std::vector<ccsim::TCcRequest> got = Model.Received();
    // The round trip itself is always among them, which the pop_back below relies on.
    ASSERT_GE(got.size(), before + 1);
    // Leaves only what the key caused. With 4 requests before and 6 now, dropping the round trip
    // gives 5 and dropping the first 4 leaves 1.
    got.pop_back();
    got.erase(got.begin(), got.begin() + std::ptrdiff_t(before));
    if (r.Request.isEmpty()) {
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty vector.
        EXPECT_TRUE(got.empty()) << got.front().Identifier.toStdString();
    } else {
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got.front().Identifier, r.Request);
        EXPECT_EQ(got.front().Fields, r.Sent);
    }
    if (edit) {
        EXPECT_EQ(edit->text(), r.EditGets);
    }
}

const Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;
// The rows also fix the order of choice. Plus accepts a call, known or light, although
// transferContact is granted too, and minus drops before it cancels an inquiry. The decimal key
// has a row for the period and one for the comma, because which of them it sends depends on the
// keyboard layout.
const OperatorKeyRow OperatorKeyRows[] = {
    // In a panel's edit field: the key is the operator's, not the field's.
    {"PlusAnswersInAnEdit", Qt::Key_Plus, Keypad, KeyFocus::PanelEdit, {}, {"acceptIncCall", "transferContact"},
     "acceptIncCall", {{"contactId", "11"}}, ""},
    {"PlusAnswersALightCallInAnEdit", Qt::Key_Plus, Keypad, KeyFocus::PanelEdit, {},
     {"acceptIncCallUnknown", "transferContact"}, "acceptIncCallUnknown", {}, ""},
    {"PlusTransfersInAnEdit", Qt::Key_Plus, Keypad, KeyFocus::PanelEdit, Inquiry, {"transferContact", "dropCall"},
     "transferContact", {{"contactId1", "21"}, {"contactId2", "22"}}, ""},
    {"PlusWithNothingGrantedTypes", Qt::Key_Plus, Keypad, KeyFocus::PanelEdit, {Call(12)}, {"dropCall"}, "", {}, "+"},
    {"MainKeyboardPlusTypes", Qt::Key_Plus, Qt::NoModifier, KeyFocus::PanelEdit, {}, {"acceptIncCall"}, "", {}, "+"},
    // In the current-contacts grid.
    {"MinusDropsInTheGrid", Qt::Key_Minus, Keypad, KeyFocus::Grid, {Call(12)}, {"dropCall"}, "dropCall",
     {{"contactId", "12"}}, ""},
    {"MinusDropsBeforeCancellingInTheGrid", Qt::Key_Minus, Keypad, KeyFocus::Grid, Inquiry,
     {"dropCall", "cancelInquiry"}, "dropCall", {{"contactId", "22"}}, ""},
    {"MinusCancelsTheInquiryInTheGrid", Qt::Key_Minus, Keypad, KeyFocus::Grid, Inquiry, {"cancelInquiry"},
     "cancelInquiry", {{"contactId", "22"}}, ""},
    {"DecimalPeriodRetrievesInTheGrid", Qt::Key_Period, Keypad, KeyFocus::Grid, Inquiry, {"retrieveContact"},
     "retrieveContact", {{"contactId1", "21"}, {"contactId2", "22"}}, ""},
    {"DecimalCommaRetrievesInTheGrid", Qt::Key_Comma, Keypad, KeyFocus::Grid, Inquiry, {"retrieveContact"},
     "retrieveContact", {{"contactId1", "21"}, {"contactId2", "22"}}, ""},
    {"DivideAlternatesInTheGrid", Qt::Key_Slash, Keypad, KeyFocus::Grid, Inquiry, {"alternateCalls"},
     "alternateCalls", {{"contactId1", "22"}, {"contactId2", "21"}}, ""},
    {"MinusWithNothingGrantedInTheGrid", Qt::Key_Minus, Keypad, KeyFocus::Grid, Inquiry, {"transferContact"}, "", {},
     ""},
    {"MainKeyboardPeriodInTheGrid", Qt::Key_Period, Qt::NoModifier, KeyFocus::Grid, Inquiry, {"retrieveContact"}, "",
     {}, ""},
    // Another window of the program: the key is that window's.
    {"PlusInTheLogoutDialog", Qt::Key_Plus, Keypad, KeyFocus::LogoutDialog, {}, {"acceptIncCall"}, "", {}, ""},
};
INSTANTIATE_TEST_SUITE_P(Keys, OperatorKeys, ::testing::ValuesIn(OperatorKeyRows),
                         [](const ::testing::TestParamInfo<OperatorKeyRow>& I) { return std::string(I.param.Name); });

// ---- what single handlers add ---------------------------------------------------------------------

TEST_F(MainFormOperations, InquiryPanelClosesOnlyAfterTheServerAccepted)
{
    StartSession();
    // Looks the panel up by name each time, since a pointer kept from before would be left over
    // once the panel is removed.
    auto inquiryPanel = [this] { return Frm->PanelManager()->GetPanel(QStringLiteral("Inquiry"), false); };
    for (const char* action : {"actTransferContact", "actRetrieveContact"}) {
        // Registered in each round, because the accepted request of the round before has closed
        // it.
        Frm->PanelManager()->RegisterPanel(PanelClass<FinderPanel>(), QStringLiteral("Inquiry"), nullptr, ppRRBal, false);
        ASSERT_TRUE(inquiryPanel());
        Put(Inquiry);
        // Refuses the first of the two runs below. The panel must survive that one and be gone
        // after the second, which the model accepts.
        Model.Script(action == QLatin1String("actTransferContact") ? QStringLiteral("transferContact")
                                                                   : QStringLiteral("retrieveContact"),
                     TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
        Frm->Action(QLatin1String(action))->OnExecute();
        EXPECT_TRUE(inquiryPanel()) << action;
        Frm->Action(QLatin1String(action))->OnExecute();
        EXPECT_FALSE(inquiryPanel()) << action;
        // Removal is finished later than the lookup stops finding the panel. The next round
        // registers the same name, so it waits until nothing is pending.
        ASSERT_TRUE(waitFor([this] { return Frm->PanelManager()->PendingRemovalCount() == 0; }));
    }
    // The transfer committed the contact-data edits before each request.
    EXPECT_EQ(Frm->Commits, 2);
}

TEST_F(MainFormOperations, TwoQuickRecordCommandsSendOneRequest)
{
    StartSession();
    Put({Call(12)});
    ASSERT_TRUE(Frm->Action("actStartRecord")->isEnabled());
    // The second command arrives through the drain while the first waits (as automation's would).
    Model.Script(QStringLiteral("startRecordCall"), TCcAnswerKind::Silence, QString(), 1);
    ccsim::TCcContactModel* model = &Model;
    ccsim::TCcServer* server = &Server;
    // Posted in order: the key change (the second command), then the first one's unlock.
    Server.On(QStringLiteral("startRecordCall"), [model, server](ccsim::TCcSession&) {
        // The order matters: the key change has to be handled while the first command still waits.
        // After the unlocking state the second command would be an ordinary one and send its own
        // request.
        model->PushContactDataKeyChanged(12, QStringLiteral("note"), QStringLiteral("x"));
        server->Send(model->StateText(true));
    });
    // Without this a single request would prove nothing, as the second command might never have
    // been given.
    bool secondRan = false;
    Frm->OnKeyChanged = [this, &secondRan] {
        secondRan = true;
        Frm->actStartRecordExecute();
    };
    Frm->actStartRecordExecute();
    EXPECT_TRUE(secondRan);
    // The second command returns without sending because the first has not had its answer yet.
    EXPECT_EQ(Requests(QStringLiteral("startRecordCall")), 1);
}

TEST_F(MainFormOperations, AutomationDropInsideATransfersWait)
{
    StartSession();
    Put(Inquiry);
    // Leaves the transfer waiting until the hook below sends the state that ends it.
    Model.Script(QStringLiteral("transferContact"), TCcAnswerKind::Silence, QString(), 1);
    ccsim::TCcContactModel* model = &Model;
    Server.On(QStringLiteral("transferContact"),
              [model](ccsim::TCcSession&) { model->PushContactDataKeyChanged(22, QStringLiteral("note"), "y"); });
    // The drop runs its own wait to the end; only then the transfer's answer comes.
    Frm->OnKeyChanged = [this] {
        // Execute returns true, so the action is still carried out in the middle of another
        // command's wait. Its own wait runs nested in the transfer's and is over when the call
        // returns.
        EXPECT_TRUE(Frm->Action("actDrop")->Execute());
        Server.Send(Model.StateText(true));
    };
    Frm->actTransferContactExecute();
    EXPECT_EQ(Requests(QStringLiteral("transferContact")), 1);
    ASSERT_EQ(Requests(QStringLiteral("dropCall")), 1);
    // The last request recorded is the drop, so it left after the transfer. It names 22, the
    // inquiry that was active, and not the main call on hold.
    EXPECT_EQ(Model.Received().back().Field(QStringLiteral("contactId")), "22");
    // After both waits have ended, the window's list must match the contacts the drop left in the
    // model.
    EXPECT_TRUE(waitFor([this] { return Synced(); }));
}

TEST_F(MainFormOperations, MuteFailureRefreshesTheSpeedButtons)
{
    StartSession();
    Put({Call(12)});
    QAbstractButton* mute = Frm->SmallButton(4);
    // Makes sure that index 4 is the mute button and that the call is not muted yet.
    ASSERT_EQ(mute->toolTip(), "Mute on");
    // The button was pressed down; the refusal puts it back as the state says.
    mute->setChecked(true);
    Model.Script(QStringLiteral("muteCall"), TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    Frm->actMuteExecute();
    // Read directly after the handler, so the button must have been put back before it returned.
    EXPECT_FALSE(mute->isChecked());
    EXPECT_TRUE(Logged("actMuteExecute", "Failed to mute call"));
}

TEST_F(MainFormOperations, AcceptingMinimisesWithTheSettingAndRefreshesTheFinder)
{
    StartSession();
    auto* finder = static_cast<FinderPanel*>(
        Frm->PanelManager()->RegisterPanel(PanelClass<FinderPanel>(), QStringLiteral("UniFinder"), nullptr, ppRRBal, false));
    for (bool deactivate : {false, true}) {
        Frm->ClientConfigs = {{"deact_on_accept", deactivate ? "on" : "off"}};
        // Undoes the minimising of an earlier round, so that isMinimized below tells of this one.
        Frm->showNormal();
        // Cleared so that the true expected at the end of the round comes from this accept.
        Frm->SetAcceptEmailInitiated(false);
        // The mail accepted in the first round is still in the model under id 41, which the second
        // round offers again.
        Model.SetContacts({});
        Model.OfferMail(41);
        ASSERT_TRUE(waitFor([this] { return Synced(); }));
        const int before = finder->Refreshes;
        Frm->actAcceptContactExecute();
        // The window is minimised only in the round with the setting on, while the finder is
        // refreshed once in both.
        EXPECT_EQ(Frm->isMinimized(), deactivate);
        EXPECT_EQ(finder->Refreshes, before + 1);
        EXPECT_TRUE(Frm->AcceptEmailInitiated());
    }
    // Answering a call with the setting off shows the finder instead.
    Frm->showNormal();
    // With no entry at all the setting counts as off, the same as "off" in the loop above.
    Frm->ClientConfigs.clear();
    Model.SetContacts({});
    ccsim::TCcOffer o;
    o.ContactId = 11;
    Model.OfferCall(o);
    ASSERT_TRUE(waitFor([this] { return Synced(); }));
    Frm->actAnswerExecute();
    EXPECT_FALSE(Frm->isMinimized());
    // Null if the panel has no tab. The finder counts as shown when its sheet is the active page
    // of the control that holds it.
    TTabSheet* sheet = Frm->PanelManager()->TabSheetOf(finder);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->PageControl()->ActivePage(), sheet);
}

TEST_F(MainFormOperations, AssociateJoinsTheCandidateToTheActiveContact)
{
    StartSession();
    // The grid shows rows once it knows its columns (read from the application server, left out here).
    auto keys = std::make_unique<TCSTCurrentKeysList>();
    keys->CurrentContactsPosWidth() = {80};
    keys->SetCurrentKey(QStringLiteral("inbound"), 0, QStringLiteral("name"), QStringLiteral("Name"));
    Frm->SetContactDataDefinitions(std::move(keys), std::make_unique<TCSTContactDataPanelKeysList>(),
                                   std::make_unique<TValueSetList>(), std::make_unique<TContactDataGuiNameList>());
    // Two rows: the allowed one, whichever row is focused.
    TCcContact other = Call(52, "parked", "allowed");
    // With just two contacts the partner is clear: 52 is joined even though the active row 51 has
    // the focus.
    Put({Call(51), other});
    ASSERT_TRUE(FocusRow(51));
    Frm->actAssociateExecute();
    ASSERT_EQ(Requests(QStringLiteral("assocCalls")), 1);
    // The main id is the active contact and the sub id the one that joins it, whichever row was
    // focused.
    EXPECT_EQ(Model.Received().back().Fields, (Fields{{"contactIdMain", "51"}, {"contactIdSub", "52"}}));
    // Three rows and the active one focused: nothing is sent.
    Put({Call(51), Call(52, "parked", "allowed"), Call(53, "parked", "allowed")});
    // With 52 and 53 both allowed the focused row has to decide, and the active contact cannot be
    // joined to itself.
    ASSERT_TRUE(FocusRow(51));
    Frm->actAssociateExecute();
    EXPECT_EQ(Requests(QStringLiteral("assocCalls")), 1);
    EXPECT_TRUE(Logged("actAssociateExecute", "Active contact selected - do nothing"));
    // Three rows, another one focused: that one is joined.
    ASSERT_TRUE(FocusRow(53));
    Frm->actAssociateExecute();
    ASSERT_EQ(Requests(QStringLiteral("assocCalls")), 2);
    EXPECT_EQ(Model.Received().back().Fields, (Fields{{"contactIdMain", "51"}, {"contactIdSub", "53"}}));
    // A focused row that may not be associated: the information dialog, nothing sent.
    Put({Call(51), Call(52, "parked", "main"), Call(53, "parked", "allowed")});
    // Contact 52 is associated as "main" and not "allowed". The other candidate, 53, is not taken
    // in its place; the agent is told instead.
    ASSERT_TRUE(FocusRow(52));
    Frm->actAssociateExecute();
    EXPECT_EQ(Requests(QStringLiteral("assocCalls")), 2);
    // The journal must hold exactly this one information dialog, so the earlier steps, the one
    // that did nothing included, may not have shown any.
    EXPECT_EQ(W.J.With("info("), QStringList{"info(,0): Association not available for this contact"})
        << W.J.Lines().join("\n").toStdString();
}

TEST_F(MainFormOperations, AnOfferedChatIsAcceptedByItselfOnlyWithTheAgentsSetting)
{
    // The server asks for automatic answering; the agent's chat-queue setting decides.
    W.Settings = {{"acc_chat_inc_q", "on"}, {"acc_delay_chiq", "0"}};
    StartSession();
    Model.SetContacts({});
    Model.OfferChat(12, true);
    // No handler is called here. The request can only come from the window, through its timer.
    ASSERT_TRUE(waitFor([this] { return Requests(QStringLiteral("acceptContact")) == 1; }));
    EXPECT_EQ(Model.Received().back().Field(QStringLiteral("contactId")), "12");
    ASSERT_TRUE(waitFor([this] { return Synced(); }));
    EXPECT_EQ(ContactsText(Model.Contacts()), "12:active");
    // The configured delay of 0 becomes an interval of 1 and not 0.
    EXPECT_EQ(Frm->Timer("AutoAnswerTimer")->interval(), 1);

    // Offered without the server's request: the chat waits for the agent.
    Model.SetContacts({});
    Model.OfferChat(13);
    ASSERT_TRUE(waitFor([this] { return Synced(); }));
    // Read after the window has the offer, so the timer would already be running if the offer had
    // started it.
    EXPECT_FALSE(Frm->Timer("AutoAnswerTimer")->isActive());
    EXPECT_EQ(Requests(QStringLiteral("acceptContact")), 1);
}

TEST_F(MainFormOperations, AnOfferedChatWaitsWithoutTheAgentsSetting)
{
    // The opposite case: the server asks for automatic answering, but the agent's setting is off,
    // and the server's wish alone does not start the timer.
    W.Settings = {{"acc_chat_inc_q", "off"}, {"acc_delay_chiq", "0"}};
    StartSession();
    Model.SetContacts({});
    Model.OfferChat(12, true);
    ASSERT_TRUE(waitFor([this] { return Synced(); }));
    EXPECT_FALSE(Frm->Timer("AutoAnswerTimer")->isActive());
    // The agent accepts it.
    Frm->Action("actAcceptContact")->OnExecute();
    EXPECT_EQ(Requests(QStringLiteral("acceptContact")), 1);
    EXPECT_EQ(ContactsText(Model.Contacts()), "12:active");
}

TEST_F(MainFormOperations, F8MutesOrUnmutesWhicheverIsGranted)
{
    StartSession();
    Put({Call(12)});
    Press(Qt::Key_F8);
    EXPECT_EQ(Requests(QStringLiteral("muteCall")), 1);
    // The mute's answer has swapped the granted function, and this is what turns the second press
    // into an unmute.
    ASSERT_TRUE(Frm->Action("actUnmute")->isEnabled());
    Press(Qt::Key_F8);
    EXPECT_EQ(Requests(QStringLiteral("unmuteCall")), 1);
    // Still one: the second press did not send a mute as well.
    EXPECT_EQ(Requests(QStringLiteral("muteCall")), 1);
}

// A feedback or schedule panel as the reschedule sets it up.
class ReschedulePanel : public TBasePanel, public IFeedbackPanel, public IScheduleNewContactPanel {
public:
    explicit ReschedulePanel(TPanelManager* Owner) : TBasePanel(Owner) {}
    // Keeps the calls in order with their arguments, so a test can also check that the form is
    // configured before the reschedule values are set.
    QStringList Calls;
    void EnableSendFeedback() override {}
    void UpdateContactKeys(int) override {}
    void SetReestablishLaterMinutes(int Minutes) override { Calls << QStringLiteral("minutes %1").arg(Minutes); }
    void ConfigForCampaign(int Status) override { Calls << QStringLiteral("campaign %1").arg(Status); }
    void ConfigForCallBack(int Status) override { Calls << QStringLiteral("callback %1").arg(Status); }
    void SetValuesForReschedule() override { Calls << QStringLiteral("reschedule"); }
    void SetAvailableFeedbackTypes(const QStringList& Types) override
    {
        Calls << QStringLiteral("types ") + Types.join(QLatin1Char(','));
    }
    void RestoreFromCache() override { Calls << QStringLiteral("restore"); }
    void SaveFeedbackData() override { Calls << QStringLiteral("save"); }
};

TEST_F(MainFormOperations, ReschedulePausesThenOpensTheFeedbackOrTheScheduleForm)
{
    // The factories are set for the whole program and not for one window. The destructor takes
    // them back at the end of the test, also when an ASSERT leaves it early, so later tests do not
    // get this panel.
    struct Factories {
        Factories()
        {
            SetMainPanelFactory(TMainPanelKind::mpkFeedback, PanelClass<ReschedulePanel>());
            SetMainPanelFactory(TMainPanelKind::mpkScheduleNewContact, PanelClass<ReschedulePanel>());
        }
        ~Factories()
        {
            SetMainPanelFactory(TMainPanelKind::mpkFeedback, nullptr);
            SetMainPanelFactory(TMainPanelKind::mpkScheduleNewContact, nullptr);
        }
    } factories;
    StartSession();
    TCcContact callback = Call(12);
    // This entry decides the form: a contact from a callback gets the feedback panel, while
    // contact 13 below, which lacks it, gets the schedule form.
    callback.Data << qMakePair(QStringLiteral("contactSourceType"), QStringLiteral("callback"));
    Put({callback});
    Frm->actRescheduleContactExecute();
    EXPECT_EQ(Requests(QStringLiteral("pauseAgent")), 1);
    // The panel's name carries the contact's id. The cast gives null both when there is no such
    // panel and when it is of another class, and the ASSERT catches either.
    auto* feedback = dynamic_cast<ReschedulePanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("Feedback12"), false));
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->Caption(), "Feedback");
    EXPECT_EQ(feedback->Calls, (QStringList{QStringLiteral("callback %1").arg(fsReestablishLater), "reschedule"}));
    // Paused now: no second pause; another contact gets the schedule form.
    Put({Call(13)});
    Model.SetPaused(true);
    Model.SendState();
    // Put and Synced do not notice a function that was withdrawn, so the end of afPauseAgent is
    // awaited here. Otherwise the handler could still find it active and pause again.
    ASSERT_TRUE(waitFor([this] { return !Frm->Agent()->GetFuncIsActive(afPauseAgent); }));
    Frm->actRescheduleContactExecute();
    EXPECT_EQ(Requests(QStringLiteral("pauseAgent")), 1);
    auto* schedule =
        dynamic_cast<ReschedulePanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("ScheduleNewContact"), false));
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->Caption(), "Schedule new contact");
    EXPECT_EQ(schedule->Calls, QStringList{"reschedule"});
}

// ---- the make-call family, called as the finder calls it ----------------------------------------

struct CallRow {
    const char* Name;
    // "offered" leaves a call ringing, which enables neither making a call nor an inquiry.
    const char* SetUp;     // "idle" (make), "call" (inquiry from 12), "offered" (neither)
    bool InqAwaitReady;
    // Has an effect only together with a Request, since the refusal is scripted under that name.
    bool Refuse;
    std::function<bool(TestMainFrm&)> Call;
    QString Request;       // empty: nothing sent
    // Unlike the contact actions' table, only the fields listed are compared, and others may be
    // present. A field that must not be sent therefore has to be listed with "<absent>".
    Fields Sent;           // these fields ("<absent>": not there)
    bool Result;
    QString Function, Log; // a debug entry expected
    // 1 also where the call succeeds without sending anything; 0 after a failure and for the
    // direct transfers.
    int Foreground;        // ForceForegroundWindow calls (the finder is open)
    int Commits = 0;
};
void PrintTo(const CallRow& R, std::ostream* Os) { *Os << R.Name; }

class MakeCallFamily : public MainFormOperations, public ::testing::WithParamInterface<CallRow> {
protected:
    // The installed implementation points to a member of this fixture. It is taken out first, so
    // nothing during the window's shutdown or in a later test can call it.
    void TearDown() override
    {
        SetForegroundWindowImpl(nullptr);
        MainFormOperations::TearDown();
    }
    TRecordingForegroundWindow Foreground;
};

// The function called picks its request by which action is enabled: a new call when actMakeCall
// is, an inquiry from the active contact when actInquiryPlaceInQ is, and nothing when neither is.
TEST_P(MakeCallFamily, SendsByTheActionStates)
{
    const CallRow& r = GetParam();
    SetForegroundWindowImpl(&Foreground);
    StartSession();
    // The foreground is asked for only while the finder is open, so without this panel each
    // expected count of 1 would fail.
    Frm->PanelManager()->RegisterPanel(PanelClass<FinderPanel>(), QStringLiteral("UniFinder"), nullptr, ppRRBal, false);
    Frm->ClientConfigs = {{"inq_await_ready", r.InqAwaitReady ? "on" : "off"}};
    const QString setUp = QLatin1String(r.SetUp);
    if (setUp == QLatin1String("offered")) {
        ccsim::TCcOffer o;
        o.ContactId = 11;
        Model.OfferCall(o);
        ASSERT_TRUE(waitFor([this] { return Synced(); }));
    } else
        Put(setUp == QLatin1String("call") ? std::vector<TCcContact>{Call(12)} : std::vector<TCcContact>{});
    // Together with the next line this proves the set-up: "idle" enables only the first action,
    // "call" only the second and "offered" neither.
    ASSERT_EQ(Frm->Action("actMakeCall")->isEnabled(), setUp == QLatin1String("idle"));
    ASSERT_EQ(Frm->Action("actInquiryPlaceInQ")->isEnabled(), setUp == QLatin1String("call"));
    if (r.Refuse && !r.Request.isEmpty())
        Model.Script(r.Request, TCcAnswerKind::Refuse, QStringLiteral("notAllowed"), 1);
    const size_t before = Model.Received().size();
    // Drops what the start may have recorded, so the count at the end belongs to the call alone.
    Foreground.Calls.clear();

    EXPECT_EQ(r.Call(*Frm), r.Result);
    const std::vector<ccsim::TCcRequest> got = Model.Received();
    if (r.Request.isEmpty())
        EXPECT_EQ(got.size(), before);
    else {
        ASSERT_EQ(got.size(), before + 1);
        EXPECT_EQ(got.back().Identifier, r.Request);
        for (const auto& [key, value] : r.Sent) {
            if (value == QLatin1String("<absent>")) {
                // Counts the key because a field sent with an empty value would also be wrong
                // here.
                EXPECT_EQ(got.back().Fields.count(key), 0u) << key.toStdString();
            } else {
                EXPECT_EQ(got.back().Field(key), value) << key.toStdString();
            }
        }
    }
    if (!r.Log.isEmpty()) {
        EXPECT_TRUE(Logged(r.Function, r.Log)) << LogFile.Text().toStdString();
    }
    EXPECT_EQ(int(Foreground.Calls.size()), r.Foreground);
    EXPECT_EQ(Frm->Commits, r.Commits);
}

// The longest number that is still sent. With one digit more, EightyOne is turned down in the
// window, logged as too long and never reaches the server.
const QString Eighty(80, QLatin1Char('1'));
const QString EightyOne(81, QLatin1Char('1'));

// Has both a short and a complete extension so that the rows can tell them apart: with true as the
// fourth argument +46201 is dialled, with false 201.
TCasCallTarget CmgPerson()
{
    TCasCallTarget p;
    p.RecId = QStringLiteral("r7");
    p.Source = dsCmg;
    p.Extension = QStringLiteral("201");
    p.ExnComplNum = QStringLiteral("+46201");
    p.HasPresence = true;
    p.PresenceType = 3;
    p.PresenceComment = QStringLiteral("Lunch");
    return p;
}

// The option field follows one rule through the rows. An inquiry gets "repeat" when
// inq_await_ready is on and no option was given; a given "voicemail" is kept; with the setting
// off, or for a new call, the field is left out.
const CallRow CallRows[] = {
    {"NumberMake", "idle", false, false, [](TestMainFrm& F) { return F.MakeCallToNumber("0701234567", ""); },
     "createCall", {{"contactSourceType", "outbound"}, {"destinationAddress", "0701234567"}, {"option", "<absent>"}},
     true, "", "", 1},
    {"NumberOfEightyDialled", "idle", false, false, [](TestMainFrm& F) { return F.MakeCallToNumber(Eighty, ""); },
     "createCall", {{"destinationAddress", Eighty}}, true, "", "", 1},
    {"NumberOfEightyOneRefusedLocally", "call", true, false,
     [](TestMainFrm& F) { return F.MakeCallToNumber(EightyOne, ""); }, "", {}, false, "MakeCallToNumber",
     "Failed to make call, phone number too long", 0},
    {"NumberInquiryKeepsVoicemail", "call", true, false,
     [](TestMainFrm& F) { return F.MakeCallToNumber("555", "voicemail"); }, "initiateInquiry",
     {{"contactId", "12"}, {"contactSourceType", "consultOutbound"}, {"destinationAddress", "555"}, {"option", "voicemail"}},
     true, "", "", 1},
    {"NumberInquiryRepeatsWhenAwaitingReady", "call", true, false,
     [](TestMainFrm& F) { return F.MakeCallToNumber("555", ""); }, "initiateInquiry", {{"option", "repeat"}}, true, "",
     "", 1},
    {"NumberInquiryWithoutTheSetting", "call", false, false,
     [](TestMainFrm& F) { return F.MakeCallToNumber("555", ""); }, "initiateInquiry", {{"option", "<absent>"}}, true,
     "", "", 1},
    {"NeitherSendsNothingAndSucceeds", "offered", true, false,
     [](TestMainFrm& F) { return F.MakeCallToNumber("555", ""); }, "", {}, true, "", "", 1},
    {"NumberRefused", "idle", false, true, [](TestMainFrm& F) { return F.MakeCallToNumber("555", ""); }, "createCall",
     {}, false, "MakeCallToNumber", "Failed to make call", 0},
    {"AgentMake", "idle", true, false, [](TestMainFrm& F) { return F.MakeCallToAgent("agent2"); }, "createCall",
     {{"contactSourceType", "agentToAgent"}, {"agentName", "agent2"}, {"option", "<absent>"}}, true, "", "", 1},
    {"AgentInquiry", "call", true, false, [](TestMainFrm& F) { return F.MakeCallToAgent("agent2"); },
     "initiateInquiry",
     {{"contactId", "12"}, {"contactSourceType", "consultAgent"}, {"agentName", "agent2"}, {"option", "repeat"}}, true,
     "", "", 1},
    {"AgentRefused", "idle", false, true, [](TestMainFrm& F) { return F.MakeCallToAgent("agent2"); }, "createCall", {},
     false, "MakeCallToAgent", "Failed to make agent to agent call", 0},
    {"RequirementMake", "idle", true, false,
     [](TestMainFrm& F) { return F.MakeCallByRequirement("North", "sales", "g1", "s1"); }, "createCallByRequirement",
     {{"subAreaName", "North"}, {"domainName", "sales"}, {"group", "g1"}, {"skill", "s1"}, {"option", "<absent>"}}, true,
     "", "", 1},
    {"RequirementInquiry", "call", true, false,
     [](TestMainFrm& F) { return F.MakeCallByRequirement("North", "sales", "", ""); }, "initiateInquiryByRequirement",
     {{"contactId", "12"}, {"domainName", "sales"}, {"group", "<absent>"}, {"option", "repeat"}}, true, "", "", 1},
    {"ThroughToAgentInquiry", "call", false, false, [](TestMainFrm& F) { return F.MakeCallThroughToAgent("agent2"); },
     "createCallBreakThrough", {{"contactSourceType", "consultAgent"}, {"agentName", "agent2"}}, true, "", "", 1},
    {"ThroughToAgentRefused", "idle", false, true, [](TestMainFrm& F) { return F.MakeCallThroughToAgent("agent2"); },
     "createCallBreakThrough", {}, false, "MakeCallThroughToAgent", "Failed to call through to agent", 0},
    {"ForwardedWithoutPersonSendsNothing", "idle", false, false,
     [](TestMainFrm& F) {
         // An empty person counts as success: true is returned and the finder's window still comes
         // forward, but nothing is sent.
         return F.MakeCallThroughToForwardedInCas(std::optional<TCasCallTarget>(), "dir1", "acc1", true, "");
     },
     "", {}, true, "", "", 1},
    {"ForwardedCompleteExtension", "idle", false, false,
     [](TestMainFrm& F) {
         return F.MakeCallThroughToForwardedInCas(std::optional<TCasCallTarget>(CmgPerson()), "dir1", "acc1", true, "");
     },
     "createCallBreakThrough",
     {{"contactSourceType", "outbound"}, {"destinationAddress", "+46201"}, {"casId", "r7"}, {"casType", "cmg"},
      {"type", "3"}, {"comment", "Lunch"}, {"ucDirectoryName", "dir1"}, {"ucDirectoryAccessId", "acc1"}},
     true, "", "", 1},
    {"ForwardedRefused", "call", false, true,
     [](TestMainFrm& F) {
         // With a call in progress the source type becomes consultOutbound, where the idle row
         // above sends outbound.
         return F.MakeCallThroughToForwardedInCas(std::optional<TCasCallTarget>(CmgPerson()), "", "", false, "");
     },
     "createCallBreakThrough", {{"contactSourceType", "consultOutbound"}, {"destinationAddress", "201"}}, false,
     "MakeCallThroughToForwardedInCas", "Failed to call through", 0},
    {"DirectTransferCommitsThenSends", "call", true, false,
     [](TestMainFrm& F) {
         // The true is the lambda's own, so Result says nothing about the transfer. Whether it
         // failed is seen in the log, as in the refused row below.
         F.DirectTransferCall("555", "");
         return true;
     },
     "directTransferCall", {{"contactId", "12"}, {"destinationAddress", "555"}, {"option", "<absent>"}}, true, "", "", 0,
     1},
    {"DirectTransferRefused", "call", false, true,
     [](TestMainFrm& F) {
         // The edits are committed before the request goes out, so a refused transfer has its one
         // commit too.
         F.DirectTransferCall("555", "");
         return true;
     },
     "directTransferCall", {}, true, "DirectTransferCall", "Failed to direct transfer call", 0, 1},
    {"DirectTransferWhileMakingSendsNothing", "idle", false, false,
     [](TestMainFrm& F) {
         // With no call to transfer the function stops before the commit, hence 0 for both commits
         // and requests.
         F.DirectTransferCall("555", "");
         return true;
     },
     "", {}, true, "", "", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, MakeCallFamily, ::testing::ValuesIn(CallRows),
                         [](const ::testing::TestParamInfo<CallRow>& I) { return std::string(I.param.Name); });

TEST_F(MainFormOperations, NoFinderNoForegroundAndMappingsByTheSourcesEntry)
{
    TRecordingForegroundWindow foreground;
    SetForegroundWindowImpl(&foreground);
    StartSession();
    Put({});
    EXPECT_TRUE(Frm->MakeCallToNumber("555", ""));
    // The call went out as usual; it is the missing finder that keeps the window where it is.
    EXPECT_TRUE(foreground.Calls.empty());
    // Taken out before the local it points to goes out of scope.
    SetForegroundWindowImpl(nullptr);

    auto view = std::make_shared<TAgentUserView>();
    // The id u1 appears twice on purpose, under ocs for agent7 and under marvin for agent8, so a
    // lookup that ignored the source would give a wrong agent.
    view->AgentMappings = {{"agent7", {{"ocs", "u1"}, {"cmg", "c9"}}}, {"agent8", {{"ocs", "u2"}, {"marvin", "u1"}}}};
    PublishAgentUserView(view);
    // dsAD has no entry of its own here and is looked up under ocs, which gives agent7.
    EXPECT_EQ(Frm->GetMappedAgent(dsAD, "u1"), "agent7");
    EXPECT_EQ(Frm->GetMappedAgent(dsOCS, "u2"), "agent8");
    EXPECT_EQ(Frm->GetMappedAgent(dsMarvin, "u1"), "agent8");
    EXPECT_EQ(Frm->GetMappedAgent(dsCmg, "c9"), "agent7");
    // An id known only under other sources gives an empty name. For dsAgent, below, u1 finds
    // nothing either.
    EXPECT_EQ(Frm->GetMappedAgent(dsCmg, "u1"), "");
    EXPECT_EQ(Frm->GetMappedAgent(dsAgent, "u1"), "");
    // The view is shared by the whole program, so it is withdrawn before the next test.
    PublishAgentUserView(nullptr);
}

} // namespace

} // namespace MainFormOperationsTestFile
