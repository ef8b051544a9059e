// What the automation requests do on the GUI thread, over a scripted agent and main window.

#include "agent/automation/QxAgentCOMRequestsU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "QxCommon/SysUtilsU.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

// This file's own names, apart from those of the test files compiled with it.
namespace COMExecutorTestFile {

namespace {

// Takes the place of the agent and its main window. The public fields set what the host answers,
// while Ran collects actions and window calls and Sent collects the text of messages given to
// SendLockAndWait. A test reads both lists to see what a request did and what it left alone.
class TFakeHost : public IAgentCOMHost {
public:
    bool HasMainWindow() const override { return Window; }
    bool ActionEnabled(const QString& Action) const override { return Enabled.count(Action) > 0; }
    bool ExecuteAction(const QString& Action) override
    {
        // A disabled action leaves no entry in Ran, so an empty Ran means that no enabled action
        // ran, not that none was tried.
        if (!ActionEnabled(Action))
            return false;
        Ran << Action;
        // The action is a toggle: running it when the window already has the wanted state would
        // turn that state round.
        if (Action == "actShowHideMainForm")
            Visible = !Visible;
        return true;
    }
    bool MainWindowVisible() const override { return Visible; }
    bool PauseAgent() override { Ran << "PauseAgent"; return true; }
    void SaveOnClose() override { Ran << "SaveOnClose"; }
    bool ShowURL(const QString& URL, const QString&, const QString&) override { Ran << "ShowURL " + URL; return true; }
    bool HasAgent() const override { return true; }
    // Only the right to change contact data can be active here; for other functions the answer is
    // false whatever ChangeRight holds.
    bool FunctionActive(int F) const override { return F == afChangeContactData && ChangeRight; }
    int ActiveContactId() const override { return ActiveContact; }
    QString AgentUserName() const override { return "agent7"; }
    bool SendLockAndWait(std::unique_ptr<TQxMessage> Request) override
    {
        // The request is destroyed when this call returns, so it is kept as text. The class name
        // comes first, and three message types add their fields; others show the name alone.
        QString text = Request->ClassName();
        if (auto* m = dynamic_cast<MInitiateInquiry*>(Request.get()))
            text += QString(" %1 %2 %3").arg(m->FContactId).arg(m->FContactSourceType, m->FDestinationAddress);
        if (auto* m = dynamic_cast<MSendDtmf*>(Request.get()))
            text += " " + m->FXoredDigits;
        if (auto* m = dynamic_cast<MScheduleNewContact*>(Request.get())) {
            QStringList items;
            // Items are written in the order of the list, so a comparison with the text checks the
            // order of the keys as well as their values.
            for (int i = 0; i < m->FContactDataList->Count(); ++i)
                items << m->FContactDataList->GetName(i) + "=" + m->FContactDataList->GetAsString(i);
            text += " " + items.join(';');
        }
        // Recorded before the answer is given, so a message the server refuses is still in Sent.
        // The Refused row below depends on this.
        Sent << text;
        return ServerAgrees;
    }

    bool Window = true;
    bool Visible = true;
    bool ChangeRight = true;
    bool ServerAgrees = true;
    int ActiveContact = 4711;
    std::set<QString> Enabled;
    QStringList Ran;
    QStringList Sent;
};

// Runs one request on the calling thread with a new executor, so nothing but Host carries over
// from one call to the next. The result is held by value because the message is freed before the
// return.
TCOMResult Execute(TFakeHost& Host, const QString& Request, const QVariantList& Args = {})
{
    TCOMExecutor e(Host);
    auto msg = std::make_unique<TCOMRequest>(Request, Args);
    const TCOMResult r = e.ExecuteCOMMsg(*msg);
    // Carried out here, never sent: disposed of as the port does with a request it ran itself.
    TSyncMsg::FreeUnsent(std::move(msg));
    return r;
}

} // namespace

TEST(COMExecutorTest, ActionsRunOnlyWhenEnabled)
{
    TFakeHost host;
    // Enabled is still empty, so the request answers false. The same request succeeds below once
    // actAnswer is in the set.
    EXPECT_FALSE(Execute(host, "TAcceptIncCall").RetVal);
    EXPECT_TRUE(host.Ran.isEmpty());
    host.Enabled = {"actAnswer"};
    EXPECT_TRUE(Execute(host, "TAcceptIncCall").RetVal);
    EXPECT_EQ(host.Ran, QStringList{"actAnswer"});
}

TEST(COMExecutorTest, DtmfSendsOnlyDialDigits)
{
    TFakeHost host;
    host.Enabled = {"actDTMF"};
    EXPECT_EQ(FilterDTMFDigits("12a#*9"), "12#*9");
    EXPECT_TRUE(Execute(host, "TSendDTMF", {"12a#"}).RetVal);
    // Filtering "abc" leaves no digit, so the answer is false and no empty message goes out. The
    // count of one below covers both requests.
    EXPECT_FALSE(Execute(host, "TSendDTMF", {"abc"}).RetVal);
    ASSERT_EQ(host.Sent.size(), 1);
    // The expected text comes from a second MSendDtmf built with the filtered digits, so the test
    // does not depend on how the digits are encoded.
    EXPECT_EQ(host.Sent.at(0), "MSendDtmf " + MSendDtmf("12#").FXoredDigits);
    auto dtmf = std::make_unique<TCOMRequest>("TSendDTMF", QVariantList{"1"});
    EXPECT_TRUE(dtmf->NoLog());
    TSyncMsg::FreeUnsent(std::move(dtmf));
}

TEST(COMExecutorTest, InquiryChangeVisibleAndUrl)
{
    TFakeHost host;
    host.Enabled = {"actInquiryPlaceInQ", "actShowHideMainForm"};
    EXPECT_TRUE(Execute(host, "TInitiateInquiry", {"200"}).RetVal);
    // 4711 is the host's active contact and 200 the request's argument; the source type
    // consultOutbound is filled in by the executor.
    EXPECT_EQ(host.Sent, QStringList{"MInitiateInquiry 4711 consultOutbound 200"});

    // No right, or a key outside the grammar: false, nothing sent.
    host.Sent.clear();
    // The key "customer" is acceptable, as the last request of this group shows, so only the
    // missing right can cause the false. Afterwards the right is restored so that only the key is
    // at fault.
    host.ChangeRight = false;
    EXPECT_FALSE(Execute(host, "TChangeContactData", {"customer", "x"}).RetVal);
    host.ChangeRight = true;
    EXPECT_FALSE(Execute(host, "TChangeContactData", {"a]~b", "x"}).RetVal);
    EXPECT_TRUE(host.Sent.isEmpty());
    EXPECT_TRUE(Execute(host, "TChangeContactData", {"customer", "x"}).RetVal);
    // Only the class name appears, since the fake host does not write out this message's fields.
    EXPECT_EQ(host.Sent, QStringList{"MChangeContactDataKey"});

    // Already visible: the show/hide action does not run.
    EXPECT_TRUE(Execute(host, "TSetMainWinVisible", {true}).RetVal);
    EXPECT_TRUE(host.Ran.isEmpty());
    // False is not a failure here, as the action did run: in both calls the result matches the
    // window's visibility afterwards. The window stays hidden for the ShowURL checks below.
    EXPECT_FALSE(Execute(host, "TSetMainWinVisible", {false}).RetVal);
    EXPECT_EQ(host.Ran, QStringList{"actShowHideMainForm"});

    // Hidden: ShowURL is enabled, but the window's ShowURL is not called.
    host.Ran.clear();
    EXPECT_TRUE(Execute(host, "TMethodEnabled", {int(mIdShowURL)}).RetVal);
    EXPECT_FALSE(Execute(host, "TShowURL", {"https://x", "1", "p"}).RetVal);
    EXPECT_TRUE(host.Ran.isEmpty());
}

TEST(COMExecutorTest, MethodEnabledFollowsTheActionsTable)
{
    // Indexed by method id, 0 to 21. Ids 4 and 20 have no action, so they must be enabled by the
    // change right or by being ShowURL. A new method id needs its entry at the same position and a
    // higher loop bound.
    const char* actions[] = {"actScheduleNewContact", "actAnswer", "actActivate", "actAlternate", nullptr,
                             "actConference", "actMakeCall", "actDrop", "actInquiryPlaceInQ", "actMute", "actPause",
                             "actRetrieveContact", "actTransferContact", "actUnmute", "actShowHideMainForm",
                             "actStopRecord", "actStartRecord", "actDTMF", "actPark", "actActivateContact", nullptr,
                             "actDropContact"};
    for (int id = 0; id <= 21; ++id) {
        TFakeHost host;
        host.ChangeRight = false;
        TCOMExecutor e(host);
        // With no action enabled and no change right, ShowURL alone is still available.
        EXPECT_EQ(e.MethodEnabled(id), id == mIdShowURL) << id;
        if (actions[id])
            host.Enabled = {actions[id]};
        host.ChangeRight = true;
        // At most one action is enabled, so an id tied to the wrong action fails here.
        EXPECT_TRUE(e.MethodEnabled(id)) << id;
        // Without a main window every id is disabled, ShowURL included, even though its action and
        // the right are still there.
        host.Window = false;
        EXPECT_FALSE(e.MethodEnabled(id)) << id;
    }
    TFakeHost host;
    host.Enabled = {"actAnswer"};
    TCOMExecutor e(host);
    // The ids just outside the table answer false, although an action is enabled.
    EXPECT_FALSE(e.MethodEnabled(22));
    EXPECT_FALSE(e.MethodEnabled(-1));
}

namespace {

// One TAddCallback call with the server's answer and the expected outcome. A Sent of "*" means
// that exactly one message must go out, without comparing its content.
struct TCallbackRow {
    const char* Name;
    QVariantList Args;
    bool ServerAgrees;
    const char* Error; // "" for success
    const char* Sent;  // the key-value list sent, "" for nothing
};
// googletest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const TCallbackRow& R, std::ostream* Os) { *Os << R.Name; }

// The single-digit hour, minute and second show that times are padded with zeros. Start and Stop
// must stay above CallbackRows, which reads them during static initialisation, and that runs in
// order of definition.
const double Start = EncodeDate(2026, 3, 1) + EncodeTime(8, 5, 9, 0);
const double Stop = EncodeDate(2026, 3, 1) + EncodeTime(9, 0, 0, 0);

// Arguments in the order TAddCallback expects. The fixed ones come back in the sent list as
// comment, taskNumber, Entrance, Menuchoice and Cid.
QVariantList Callback(double A, double B, const QString& Domain, const QString& Target, const QString& Address, int Errand,
                      int Prio)
{
    return {A, B, Domain, Target, Address, Errand, "note", "T1", Prio, "web", "2", "c9"};
}

// NoAddress also has equal times, so it shows that the address is checked first. Priorities 0 and
// 10 lie just outside 1..9. Errands 0, 99 and 1000 send no Errand key, while 123 adds Errand=123
// after dateTimeStop. The personal queue entry is replaced by the agent's own name, sent as
// predefTargetAgentName=agent7 in place of the domain.
const TCallbackRow CallbackRows[] = {
    {"NoAddress", Callback(Start, Start, "sales", "", "", 0, 5), true,
     "No phone number is entered for the contact to be scheduled", ""},
    {"EqualTimes", Callback(Start, Start, "sales", "", "123", 0, 5), true, "Start time must be before stop time.", ""},
    {"PrioZero", Callback(Start, Stop, "sales", "", "123", 0, 0), true, "Priority value out of range [1..9]", ""},
    {"PrioTen", Callback(Start, Stop, "sales", "", "123", 0, 10), true, "Priority value out of range [1..9]", ""},
    {"InvalidDomain", Callback(Start, Stop, "a]~b", "", "123", 0, 5), true, "Invalid domain: a]~b", ""},
    {"Refused", Callback(Start, Stop, "sales", "", "123", 0, 5), false, "Failed to schedule new contact", "*"},
    {"Errand99", Callback(Start, Stop, "sales", "", "123", 99, 5), true, "",
     "predefTargetDomain=sales;outgoingAddress=123;dateTimeStart=2026-03-01 08:05:09;dateTimeStop=2026-03-01 09:00:00;"
     "comment=note;taskNumber=T1;prio=5;Entrance=web;Menuchoice=2;Cid=c9"},
    {"Errand1000", Callback(Start, Stop, "sales", "", "123", 1000, 5), true, "",
     "predefTargetDomain=sales;outgoingAddress=123;dateTimeStart=2026-03-01 08:05:09;dateTimeStop=2026-03-01 09:00:00;"
     "comment=note;taskNumber=T1;prio=5;Entrance=web;Menuchoice=2;Cid=c9"},
    {"Errand123", Callback(Start, Stop, "sales", "", "123", 123, 5), true, "",
     "predefTargetDomain=sales;outgoingAddress=123;dateTimeStart=2026-03-01 08:05:09;dateTimeStop=2026-03-01 09:00:00;"
     "Errand=123;comment=note;taskNumber=T1;prio=5;Entrance=web;Menuchoice=2;Cid=c9"},
    {"PersonalQueue", Callback(Start, Stop, "- Personal queue -", "", "123", 0, 1), true, "",
     "predefTargetAgentName=agent7;outgoingAddress=123;dateTimeStart=2026-03-01 08:05:09;dateTimeStop=2026-03-01 09:00:00;"
     "comment=note;taskNumber=T1;prio=1;Entrance=web;Menuchoice=2;Cid=c9"},
};

class COMExecutorCallback : public ::testing::TestWithParam<TCallbackRow> {};

} // namespace

TEST_P(COMExecutorCallback, ChecksBuildsAndSends)
{
    const TCallbackRow& r = GetParam();
    TFakeHost host;
    host.ServerAgrees = r.ServerAgrees;
    const TCOMResult result = Execute(host, "TAddCallback", r.Args);
    EXPECT_EQ(result.RetVal, QString(r.Error).isEmpty());
    EXPECT_EQ(result.ErrMsg, QString(r.Error));
    // The conversion to QString makes this compare text; comparing the plain pointers would
    // compare addresses.
    if (QString(r.Sent) == "*")
        EXPECT_EQ(host.Sent.size(), 1);
    else if (QString(r.Sent).isEmpty())
        EXPECT_TRUE(host.Sent.isEmpty());
    else
        EXPECT_EQ(host.Sent, QStringList{QString("MScheduleNewContact ") + r.Sent});
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, COMExecutorCallback, ::testing::ValuesIn(CallbackRows),
                         [](const ::testing::TestParamInfo<TCallbackRow>& I) { return std::string(I.param.Name); });

} // namespace COMExecutorTestFile
