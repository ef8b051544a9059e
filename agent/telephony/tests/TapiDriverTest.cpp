// The TAPI line driver against the simulated PBX: device selection and the in-service probe,
// requests and their failures, call events through the call list, the caller number of a new
// call (by notice or by the 700 ms timer, on the test's clock), line loss and device notices to
// the controller, and the driver's end.

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelephonyEndpointsU.h"
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include "platform/tapi/SimPbx.h"

#include "QxCommon/tests/LogCapture.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include "FakeCallMachine.h"

#include <gtest/gtest.h>

#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace TapiDriverTestFile {

using namespace telephony;
using namespace tapi;

namespace {

// The controller as the driver sees it: an end point that keeps what it gets.
class TControllerProbe final : public IQxMsgHandler {
public:
    // Runs on the driver's thread while the test waits on its own, so the list is touched under
    // FLock. The probe takes ownership and handles nothing; a message lives as long as the probe,
    // so a pointer from WaitFor stays good while later messages arrive.
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        FMessages.push_back(std::move(Msg));
        FChanged.notify_all();
    }
    // Gives the first kept message of type T, or null when the timeout runs out. The message stays
    // in the list, so a second call for the same type finds the same one again. The timeout is
    // real time, not the test's clock.
    template <class T>
    T* WaitFor(int TimeoutMs = 60000)
    {
        std::unique_lock<std::mutex> lock(FLock);
        T* found = nullptr;
        // The condition is checked before the first wait, so a message that came before the call
        // is found too. Each cast overwrites found, which leaves it null when no message fits.
        FChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] {
            for (auto& m : FMessages)
                if ((found = dynamic_cast<T*>(m.get())))
                    return true;
            return false;
        });
        return found;
    }
    // Counts messages of every type, so a test can also show that nothing else was sent.
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FMessages.size();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::unique_ptr<TQxMessage>> FMessages;
};

TSimDevice Device(const QString& Provider, const QStringList& Addresses = {QStringLiteral("1000")})
{
    TSimDevice d;
    d.ProviderInfo = Provider;
    d.Addresses = Addresses;
    return d;
}

// The arguments of the last request of a function (empty when there was none).
QStringList LastArgs(const TSimPbxProvider& Pbx, const QString& Function)
{
    // Each match overwrites the one before, so the last one stays. A request recorded without
    // arguments gives the same empty list as no request at all.
    QStringList args;
    for (const TSimRequest& r : Pbx.Requests())
        if (r.Function == Function)
            args = r.Args;
    return args;
}

// Puts the simulated switch and the driver on one hand-moved clock, and gives each call a fake
// machine whose journal the tests read. A test makes its own driver, mostly through StartLine,
// because the start-up tests need to shape the devices first.
class TapiDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProvider(pbx);
        list = CreateGlobalCallList(machines.Factory());
        SetCallControllerEndpoint(&controller);
    }
    void TearDown() override
    {
        // The driver goes first: its thread can still post to the controller and to the calls, and
        // its end closes the line through the provider. Everything it uses is therefore taken away
        // after it.
        driver.reset();
        // The end point is a member of this fixture, so the global pointer must not outlive it.
        SetCallControllerEndpoint(nullptr);
        list->RemoveAllCalls();
        FreeGlobalCallList();
        ReapCallMachines(true);
        InstallProvider(nullptr);
    }

    // The driver runs on the test's clock and ends without its shutdown pause. It is neither
    // initialized nor started here.
    std::unique_ptr<TTAPIDriver> NewDriver()
    {
        auto d = std::make_unique<TTAPIDriver>(clock);
        d->SetShutdownDelayMs(0);
        return d;
    }

    // A driver with the line of the simulated device open and its loop running.
    void StartLine(const QString& Pattern = QStringLiteral("Simulated"))
    {
        // An ASSERT failure leaves this function but not the test that called it, and the macro
        // needs a void function, which is why nothing is returned.
        driver = NewDriver();
        QString dn, info, result;
        ASSERT_EQ(driver->Initialize(Pattern, 0, dn, info, result), 0);
        // The line is opened before Start, so the loop has it from its first round.
        ASSERT_EQ(driver->OpenTapiLine(LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE), 0);
        driver->Start();
    }

    // The driver's thread has gone round its loop twice since now: whatever the clock or the
    // switch had for it has reached the machines.
    bool DriverCaughtUp() const
    {
        // One more round is not enough: the round under way may already have passed the point
        // where it looks at the clock. With seen at 7, round 8 may be that old one, while reaching
        // 9 means a whole round began after this call.
        const std::uint64_t seen = driver->Rounds();
        return ixotest::waitFor([&] { return driver->Rounds() >= seen + 2; });
    }

    // An outgoing first call with its TAPI handle, after the switch's sequence has reached it.
    HCALL ConnectedOutgoingCall(int ContactId)
    {
        // EXPECT is used because the function returns a value. The new call's machine is the
        // newest, so its journal is the last one.
        EXPECT_TRUE(list->CreateFirstCall(ContactId));
        auto journal = machines[machines.Count() - 1];
        PostToTAPIDriver(std::make_unique<MLineMakeCall>(nullptr, ContactId, QStringLiteral("5551234")));
        EXPECT_TRUE(journal->WaitForMessages(2)); // dialing, ringback
        // The handle is known only once the reply to the make call has been handled, so it is read
        // after the first two messages have arrived. With the connected message the journal then
        // holds three, and tests that start from here look for their own first message at index 3.
        const HCALL h = list->GetTAPICallId(ContactId);
        pbx->FarEndAnswers(h);
        EXPECT_TRUE(journal->WaitForMessages(3));
        return h;
    }

    // Declared first, so it is destroyed last: the switch and the driver are both built on it. The
    // driver is declared last and goes before everything it uses.
    ixotest::FakeClock clock{1000};
    std::shared_ptr<TSimPbxProvider> pbx = std::make_shared<TSimPbxProvider>(clock);
    TFakeMachines machines;
    std::shared_ptr<TQxCallList> list;
    TControllerProbe controller;
    std::unique_ptr<TTAPIDriver> driver;
};

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(TapiDriverTest, SelectsTheFirstDeviceOfThePatternAndProbesItsLine)
{
    // The first device does not fit the pattern and the other two do, so the choice of the second
    // shows both the filter and that the first match wins. The blanks around 2001 are there for
    // the trimming check.
    pbx->SetDevices({Device(QStringLiteral("Acme TSP")),
                     Device(QStringLiteral("Meridian TAPI 1"), {QStringLiteral(" 2001 "), QStringLiteral("2002")}),
                     Device(QStringLiteral("Meridian TAPI 2"), {QStringLiteral("3001")})});
    driver = NewDriver();
    QString dn, info, result;
    EXPECT_EQ(driver->Initialize(QStringLiteral("Meridian"), 0, dn, info, result), 0);
    EXPECT_EQ(result, QStringLiteral("ok"));
    // Device numbers count from 0 over all devices, not just those that fit the pattern.
    EXPECT_EQ(driver->SelectedTAPIDevice(), 1);
    // Initialize hands back the address as the device reports it, blanks included, while
    // SelectedTAPIDeviceDN gives it trimmed.
    EXPECT_EQ(dn, QStringLiteral(" 2001 "));
    EXPECT_EQ(driver->SelectedTAPIDeviceDN(), QStringLiteral("2001"));
    // The two numbers after a text are its length and one more: Meridian TAPI 1 has 15 characters,
    // and 2002 has 4. Addresses are numbered from 0, so 2002 stands under Address: 1.
    EXPECT_TRUE(info.startsWith(QStringLiteral("Provider: Meridian TAPI 1 : 15,16\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("Address: 1\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("    dwAddress: 2002 : 4,5\n")));
    EXPECT_EQ(driver->Version(), 0x20000u);

    // The probe opened the line as owner for voice, asked for the line's status messages, read
    // its status and closed it again; the third device was never looked at.
    const QStringList names = pbx->RequestNames();
    // Two reads, for devices 0 and 1: the search stops at its first match.
    EXPECT_EQ(names.count(QStringLiteral("lineGetDevCaps")), 2);
    EXPECT_FALSE(pbx->IsLineOpen(1));
    EXPECT_EQ(driver->Line(), 0u);
    // Device 1, the negotiated version 0x20000 as eight hex digits, then LINECALLPRIVILEGE_OWNER
    // and LINEMEDIAMODE_INTERACTIVEVOICE, which are both 4 in TAPI.
    EXPECT_EQ(LastArgs(*pbx, QStringLiteral("lineOpen")),
              (QStringList{QStringLiteral("1"), QStringLiteral("00020000"), QStringLiteral("4"),
                           QStringLiteral("4")}));
    // The mask in hex is the sum of four LINEDEVSTATE flags: DISCONNECTED 0x8, OUTOFSERVICE 0x80,
    // CLOSE 0x400 and REMOVED 0x1000000.
    EXPECT_EQ(LastArgs(*pbx, QStringLiteral("lineSetStatusMessages")).value(1), QStringLiteral("01000488"));
    EXPECT_EQ(names.count(QStringLiteral("lineGetLineDevStatus")), 1);
    EXPECT_EQ(names.count(QStringLiteral("lineClose")), 1);
}

// Tells the start-up failures apart by number: 11005 when TAPI itself fails, 11006 when no usable
// device fits the pattern, 11007 when a device was found but its line does not open or is out of
// service.
TEST_F(TapiDriverTest, StartUpResults)
{
    struct Row {
        const char* Name;
        QString Pattern;
        std::function<void(TSimPbxProvider&)> Configure;
        int Result;
        bool HasDevice; // DN and provider texts given back
    };
    // The 11007 rows still give back the number and the provider text, because the device is
    // chosen before its line is probed. A status that cannot be read is no failure, and a device
    // that cannot be read or negotiated is passed over: with a good one behind it the start
    // succeeds, without one it ends in 11006.
    const Row rows[] = {
        {"in service", QStringLiteral("^Simulated"), [](TSimPbxProvider&) {}, 0, true},
        {"no device of the pattern", QStringLiteral("Nortel"), [](TSimPbxProvider&) {}, 11006, false},
        {"invalid pattern", QStringLiteral("Simulated("), [](TSimPbxProvider&) {}, 11006, false},
        {"TAPI fails", QStringLiteral("Simulated"),
         [](TSimPbxProvider& p) { p.SetInitializeError(LINEERR_NODRIVER); }, 11005, false},
        {"not in service", QStringLiteral("Simulated"),
         [](TSimPbxProvider& p) {
             TSimDevice d = p.Device(0);
             d.InService = false;
             p.SetDevice(0, d);
         },
         11007, true},
        {"line does not open", QStringLiteral("Simulated"),
         [](TSimPbxProvider& p) {
             TSimDevice d = p.Device(0);
             d.OpenError = LINEERR_ALLOCATED;
             p.SetDevice(0, d);
         },
         11007, true},
        {"status unreadable counts as in service", QStringLiteral("Simulated"),
         [](TSimPbxProvider& p) {
             TSimDevice d = p.Device(0);
             d.DevStatusError = LINEERR_OPERATIONFAILED;
             p.SetDevice(0, d);
         },
         0, true},
        {"unreadable device skipped", QStringLiteral("Simulated"),
         [](TSimPbxProvider& p) {
             TSimDevice bad;
             bad.DevCapsError = LINEERR_NODEVICE;
             p.SetDevices({bad, TSimDevice()});
         },
         0, true},
        {"failed negotiation skips the device", QStringLiteral("Simulated"),
         [](TSimPbxProvider& p) {
             TSimDevice bad;
             bad.NegotiateError = LINEERR_INCOMPATIBLEAPIVERSION;
             p.SetDevices({bad});
         },
         11006, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // A new switch for each row, since Configure changes its devices and errors. The previous
        // row's driver is already gone, so none is left on the old provider.
        pbx = std::make_shared<TSimPbxProvider>(clock);
        InstallProvider(pbx);
        r.Configure(*pbx);
        driver = NewDriver();
        // The texts start as something other than the expected values, so a device row passes only
        // if Initialize wrote them. For the failing rows it is left open whether the old text
        // stays.
        QString dn = QStringLiteral("old"), info = QStringLiteral("old"), result;
        EXPECT_EQ(driver->Initialize(r.Pattern, 0, dn, info, result), r.Result);
        EXPECT_EQ(result, r.Result == 0 ? QStringLiteral("ok") : QStringLiteral("startupFailed"));
        EXPECT_EQ(dn == QLatin1String("1000"), r.HasDevice);
        EXPECT_EQ(info.contains(QStringLiteral("Provider: Simulated PBX")), r.HasDevice);
        // Ended inside the loop, so that the shutdown of TAPI is seen on this row's switch before
        // the next row replaces it.
        driver.reset();
        EXPECT_FALSE(pbx->IsInitialized()) << "the driver shuts TAPI down at its end";
    }
}

TEST_F(TapiDriverTest, OpensTheLineOfTheAgentsExtension)
{
    // Extension 4711 is the second address of device 1 and also belongs to a device outside the
    // pattern. Finding device 1 shows that all addresses of a device are compared and that the
    // pattern still limits the search.
    pbx->SetDevices({Device(QStringLiteral("Ericsson MD110"), {QStringLiteral("4001")}),
                     Device(QStringLiteral("Ericsson MD110"), {QStringLiteral("4002"), QStringLiteral("4711")}),
                     Device(QStringLiteral("Other"), {QStringLiteral("4711")})});
    driver = NewDriver();
    QString dn, info, result;
    ASSERT_EQ(driver->Initialize(QStringLiteral("MD110"), 0, dn, info, result), 0);
    EXPECT_EQ(driver->OpenTapiLineWithDN(QStringLiteral("MD110"), QStringLiteral("4711"), 4, 4), 0);
    EXPECT_EQ(driver->SelectedTAPIDevice(), 1);
    EXPECT_TRUE(pbx->IsLineOpen(1));
    EXPECT_EQ(driver->SelectedTAPIDeviceDN(), QStringLiteral("4001")) << "left as start-up found it";

    // An extension no matching device has and a pattern that is no valid expression give the same
    // -1.
    EXPECT_EQ(driver->OpenTapiLineWithDN(QStringLiteral("MD110"), QStringLiteral("9999"), 4, 4), -1);
    EXPECT_EQ(driver->OpenTapiLineWithDN(QStringLiteral("MD110("), QStringLiteral("4711"), 4, 4), -1);
}

// ---------------------------------------------------------------------------------------------
// Requests and events

TEST_F(TapiDriverTest, OutgoingCallTakesItsHandleFromTheReplyAndGetsTheSwitchsStates)
{
    StartLine();
    const HCALL h = ConnectedOutgoingCall(9);
    // Zero means no handle, so the comparison with the switch's last call would prove little
    // without this.
    ASSERT_NE(h, 0u);
    EXPECT_EQ(h, pbx->LastCall());
    auto journal = machines[0];
    EXPECT_EQ(journal->Names(), (QStringList{QStringLiteral("MDialing"), QStringLiteral("MRingback"),
                                             QStringLiteral("MConnected")}));
    EXPECT_EQ(journal->At<MConnected>(2)->ContactId(), 9);
    EXPECT_TRUE(list->IsInConnectedCallState(9));

    pbx->FarEndHangsUp(h);
    ASSERT_TRUE(journal->WaitForMessages(4));
    auto* disconnected = journal->At<MDisconnected>(3);
    ASSERT_NE(disconnected, nullptr);
    EXPECT_EQ(disconnected->DisconnectMode(), TDisconnectMode::normal);
    EXPECT_EQ(disconnected->ContactId(), 9);

    // Modes that are not exactly one flag read as unknown.
    pbx->SetCallState(h, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL | LINEDISCONNECTMODE_BUSY);
    // The state was set with two mode flags joined, normal and busy. The message still arrives,
    // just without a usable mode.
    ASSERT_TRUE(journal->WaitForMessages(5));
    EXPECT_EQ(journal->At<MDisconnected>(4)->DisconnectMode(), TDisconnectMode::unknown);
}

// The call exists in the list but never made or received anything at TAPI, so it has no handle.
// The driver answers with 11001 itself.
TEST_F(TapiDriverTest, RequestForACallWithoutHandleFailsWithoutTapi)
{
    StartLine();
    ASSERT_TRUE(list->CreateFirstCall(5));
    PostToTAPIDriver(std::make_unique<MLineAnswer>(nullptr, 5));
    auto journal = machines[0];
    ASSERT_TRUE(journal->WaitForMessages(1));
    auto* error = journal->At<MLineReplyError>(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ErrorCode(), 11001);
    EXPECT_EQ(error->TapiOperation(), QStringLiteral("MLineAnswer"));
    EXPECT_EQ(error->ContactId(), 5);
    EXPECT_EQ(pbx->CountRequests(QStringLiteral("lineAnswer")), 0);
}

// A refused request, at once or in its LINE_REPLY, reaches the call with its failure number and
// the request's class name.
TEST_F(TapiDriverTest, TapiErrorsBecomeFailureNumbers)
{
    struct Row {
        const char* Name;
        TSimPolicy Policy;
        int ErrorNum;
    };
    // LINEERR_ALLOCATED gives 11011 whether it comes at once or in the reply,
    // LINEERR_RESOURCEUNAVAIL gives 11010 in the reply, and the two other errors fall to 11002.
    const Row rows[] = {
        {"immediate allocated", {TSimPolicyKind::ImmediateError, LINEERR_ALLOCATED}, 11011},
        {"immediate other", {TSimPolicyKind::ImmediateError, LINEERR_OPERATIONFAILED}, 11002},
        {"reply resource unavailable", {TSimPolicyKind::AsyncError, LINEERR_RESOURCEUNAVAIL}, 11010},
        {"reply allocated", {TSimPolicyKind::AsyncError, LINEERR_ALLOCATED}, 11011},
        {"reply other", {TSimPolicyKind::AsyncError, LINEERR_INVALADDRESS}, 11002},
    };
    StartLine();
    // Each row takes a new id, 101 to 105, so a message left from an earlier row would show as the
    // wrong contact.
    int contactId = 100;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        pbx->SetPolicy(QStringLiteral("lineMakeCall"), r.Policy);
        ++contactId;
        // The failed call of the row before is still in the list and has to go before a new first
        // call is made.
        list->RemoveAllCalls();
        ASSERT_TRUE(list->CreateFirstCall(contactId));
        auto journal = machines[machines.Count() - 1];
        PostToTAPIDriver(std::make_unique<MLineMakeCall>(nullptr, contactId, QStringLiteral("123")));
        ASSERT_TRUE(journal->WaitForMessages(1));
        auto* error = journal->At<MLineReplyError>(0);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->ErrorCode(), r.ErrorNum);
        EXPECT_EQ(error->TapiOperation(), QStringLiteral("MLineMakeCall"));
        EXPECT_EQ(error->ContactId(), contactId);
        // A failed make call leaves no handle behind, also when TAPI first took the request and
        // refused it in the reply.
        EXPECT_EQ(list->GetTAPICallId(contactId), 0u);
    }
}

TEST_F(TapiDriverTest, CancelledDigitsAndDoneDigits)
{
    StartLine();
    const HCALL h = ConnectedOutgoingCall(9);
    auto journal = machines[0];
    PostToTAPIDriver(std::make_unique<MLineGenerateDigits>(nullptr, 9, QStringLiteral("12#")));
    // The fourth message, after the three of the connected call, is the driver's answer to the
    // digits.
    ASSERT_TRUE(journal->WaitForMessages(4));
    EXPECT_NE(journal->At<MDone>(3), nullptr);
    ASSERT_TRUE(pbx->WaitForRequests(QStringLiteral("lineGenerateDigits")));
    EXPECT_EQ(LastArgs(*pbx, QStringLiteral("lineGenerateDigits")).value(2), QStringLiteral("12#"));

    // A cancel that TAPI reports later still reaches the call as a failed MLineGenerateDigits,
    // although MDone was sent before it.
    pbx->Inject(LINEMESSAGE{h, LINE_GENERATE, 0, LINEGENERATETERM_CANCEL, 0, 0});
    ASSERT_TRUE(journal->WaitForMessages(5));
    auto* error = journal->At<MLineReplyError>(4);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ErrorCode(), 11002);
    EXPECT_EQ(error->TapiOperation(), QStringLiteral("MLineGenerateDigits"));
    EXPECT_EQ(error->ContactId(), 9);
}

TEST_F(TapiDriverTest, StatesWithoutEventAreDropped)
{
    StartLine();
    const HCALL h = ConnectedOutgoingCall(9);
    auto journal = machines[0];
    pbx->SetCallState(h, LINECALLSTATE_ACCEPTED);
    pbx->SetCallState(h, LINECALLSTATE_UNKNOWN);
    // The hold state is the marker: states are handled in order, so once MOnHold is there the two
    // before it have been dealt with. A count of four then proves they gave nothing, without
    // waiting for time to pass.
    pbx->SetCallState(h, LINECALLSTATE_ONHOLD);
    ASSERT_TRUE(journal->WaitForMessages(4));
    EXPECT_EQ(journal->Names().last(), QStringLiteral("MOnHold"));
    EXPECT_EQ(journal->Count(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Incoming calls

TEST_F(TapiDriverTest, CallerIdNoticeOffersTheCallAtOnce)
{
    StartLine();
    const HCALL h = pbx->OfferCall({QStringLiteral("0701234567"), QString(), TCallerIdDelivery::Notice, 0, 0});
    ASSERT_TRUE(machines.WaitForCount(1));
    auto journal = machines[0];
    ASSERT_TRUE(journal->WaitForMessages(1));
    auto* offering = journal->At<MOffering>(0);
    ASSERT_NE(offering, nullptr);
    EXPECT_EQ(offering->ANumber(), QStringLiteral("0701234567"));
    // An incoming call has no contact id yet and is known as 0; its handle is what ties it to the
    // switch.
    EXPECT_EQ(offering->ContactId(), 0);
    EXPECT_EQ(list->FirstCallTAPICallId(), h);
    EXPECT_EQ(list->GetCurrentCallState(0), QStringLiteral("offering"));

    // The timer was stopped: moving the clock past it offers nothing more.
    clock.advance(1000);
    ASSERT_TRUE(DriverCaughtUp());
    EXPECT_EQ(journal->Count(), 1u);
}

TEST_F(TapiDriverTest, WithoutNoticeTheTimerOffersTheCallAfter700ms)
{
    struct Row {
        const char* Name;
        TSimOffer Offer;
        const char* ANumber;
    };
    // In the first row no notice comes, and the number is read when the timer runs out. In the
    // second a notice comes but carries no number, so it does not offer the call early and the
    // timer offers it with an empty one.
    const Row rows[] = {
        {"number in the call information", {QStringLiteral("0709876"), QString(), TCallerIdDelivery::InfoOnly, 0, 0}, "0709876"},
        {"no number", {QString(), QString(), TCallerIdDelivery::Notice, 0, 0}, ""},
    };
    StartLine();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        list->RemoveAllCalls();
        const std::size_t n = machines.Count();
        pbx->OfferCall(r.Offer);
        // The clock must not move before the driver has seen the offer, or the 699 ms would not
        // count against its timer.
        ASSERT_TRUE(machines.WaitForCount(n + 1));
        auto journal = machines[n];
        // Tests the limit from both sides: at 699 ms nothing is offered, and one more millisecond
        // makes 700, which is enough.
        clock.advance(699);
        ASSERT_TRUE(DriverCaughtUp());
        EXPECT_EQ(journal->Count(), 0u);
        clock.advance(1);
        ASSERT_TRUE(journal->WaitForMessages(1));
        auto* offering = journal->At<MOffering>(0);
        ASSERT_NE(offering, nullptr);
        EXPECT_EQ(offering->ANumber(), QLatin1String(r.ANumber));
    }
}

TEST_F(TapiDriverTest, OfferingForAKnownHandleGoesStraightToItsCall)
{
    StartLine();
    const HCALL h = ConnectedOutgoingCall(9);
    auto journal = machines[0];
    // Taken before the offer, so requests made for the outgoing call do not count.
    const int infoRequests = pbx->CountRequests(QStringLiteral("lineGetCallInfo"));
    pbx->SetCallState(h, LINECALLSTATE_OFFERING);
    ASSERT_TRUE(journal->WaitForMessages(4));
    auto* offering = journal->At<MOffering>(3);
    ASSERT_NE(offering, nullptr);
    EXPECT_TRUE(offering->ANumber().isEmpty());
    EXPECT_EQ(offering->ContactId(), 9);
    // Well past 700 ms: a timer started for this call would have offered it a second time.
    clock.advance(1000);
    ASSERT_TRUE(DriverCaughtUp());
    EXPECT_EQ(journal->Count(), 4u);
    EXPECT_EQ(pbx->CountRequests(QStringLiteral("lineGetCallInfo")), infoRequests);
    EXPECT_EQ(machines.Count(), 1u);
}

// Dial tone on a handle no call has becomes the first call; while a call is in progress it is
// dropped at TAPI instead.
TEST_F(TapiDriverTest, DialToneOfAnUnknownCall)
{
    StartLine();
    const HCALL first = ConnectedOutgoingCall(9);
    ASSERT_NE(first, 0u);
    pbx->Inject(LINEMESSAGE{0x7777, LINE_CALLSTATE, 0, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL, 0});
    ASSERT_TRUE(pbx->WaitForRequests(QStringLiteral("lineDrop")));
    // The switch records handles in decimal, and 0x7777 is 30583.
    EXPECT_EQ(LastArgs(*pbx, QStringLiteral("lineDrop")).value(0), QStringLiteral("30583"));
    EXPECT_EQ(machines.Count(), 1u);

    pbx->SetCallState(first, LINECALLSTATE_IDLE);
    // The idle state has to reach the first call before the next dial tone, because a call still
    // in progress would have that one dropped as well.
    ASSERT_TRUE(machines[0]->WaitForMessages(4));
    pbx->Inject(LINEMESSAGE{0x8888, LINE_CALLSTATE, 0, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL, 0});
    ASSERT_TRUE(machines.WaitForCount(2));
    ASSERT_TRUE(machines[1]->WaitForMessages(1));
    EXPECT_NE(machines[1]->At<MDialtone>(0), nullptr);
    EXPECT_EQ(list->FirstCallTAPICallId(), 0x8888u);
    EXPECT_TRUE(machines[0]->Deleted);
}

// ---------------------------------------------------------------------------------------------
// Line notices

TEST_F(TapiDriverTest, LineOutOfServiceUnregistersTelephony)
{
    StartLine();
    pbx->LineDevState(LINEDEVSTATE_CLOSE);
    pbx->LineDevState(LINEDEVSTATE_DISCONNECTED | LINEDEVSTATE_OUTOFSERVICE);
    // The notice that counts comes last. When its message is there the two before it have been
    // handled, so a count of one shows they sent nothing.
    pbx->LineOutOfService();
    auto* unregister = controller.WaitFor<MUnregisterTelephony>();
    ASSERT_NE(unregister, nullptr);
    EXPECT_EQ(unregister->Reason(), int(LINEDEVSTATE_OUTOFSERVICE));
    EXPECT_EQ(controller.Count(), 1u) << "close, and two states at once, are only logged";
}

TEST_F(TapiDriverTest, DeviceSpecificNoticesGoToTheController)
{
    StartLine();
    // Three different values, so parameters passed on in the wrong order would show.
    pbx->DevSpecific(0x11, 0x22, 0x33);
    auto* notice = controller.WaitFor<MDevSpecific>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Param1(), 0x11u);
    EXPECT_EQ(notice->Param2(), 0x22u);
    EXPECT_EQ(notice->Param3(), 0x33u);
    EXPECT_EQ(notice->ContactId(), 0);
}

TEST_F(TapiDriverTest, ARequestSentSynchronouslyIsAnsweredWithNothingAndLogged)
{
    TLogCapture log;
    ASSERT_TRUE(log.Started());
    // The driver's thread writes into this thread's log.
    SetTelePortThreadId(TQxMasterLogger::CurrentThreadId());
    StartLine();
    TQxMsgHandler sender;
    // The box runs on the test's clock, never moved: only an answer ends the wait.
    auto request = std::make_unique<TSyncMsg>(clock);
    // SendSync blocks this thread until there is an answer. The null comes from the driver giving
    // the request back unanswered, not from a timeout.
    EXPECT_EQ(sender.SendSync(std::move(request), driver.get()), nullptr);
    // The entry is written on the driver's thread and may come after the answer, so it is waited
    // for.
    EXPECT_TRUE(ixotest::waitFor([&] { return log.Text().contains(QStringLiteral("No reply sent!")); }));
}

// ---------------------------------------------------------------------------------------------
// The driver's end, and what never reaches the log

TEST(TapiDriverEnd, GlobalIsClearedAndLatePostsAreLoggedNoOps)
{
    // Runs without the fixture, on the driver's default clock, because the driver's end is itself
    // the step under test. What SetUp and TearDown do elsewhere is therefore done by hand here.
    TLogCapture log;
    ASSERT_TRUE(log.Started());
    SetTelePortThreadId(TQxMasterLogger::CurrentThreadId());
    auto pbx = std::make_shared<TSimPbxProvider>();
    InstallProvider(pbx);
    TFakeMachines machines;
    auto list = CreateGlobalCallList(machines.Factory());

    auto driver = std::make_unique<TTAPIDriver>();
    driver->SetShutdownDelayMs(0);
    // The constructor alone makes the driver the global one, before Initialize or Start.
    EXPECT_EQ(GlobalTAPIDriver(), driver.get());
    QString dn, info, result;
    ASSERT_EQ(driver->Initialize(QStringLiteral("Simulated"), 0, dn, info, result), 0);
    ASSERT_EQ(driver->OpenTapiLine(4, 4), 0);
    driver->Start();

    // DTMF digits: the request is logged, its digits never.
    ASSERT_TRUE(list->CreateFirstCall(9));
    PostToTAPIDriver(std::make_unique<MLineMakeCall>(nullptr, 9, QStringLiteral("555")));
    // The digits need a call with a handle, since without one the request would fail with 11001.
    // Dialing and ringback show that it has one; the call need not be connected.
    ASSERT_TRUE(machines[0]->WaitForMessages(2));
    PostToTAPIDriver(std::make_unique<MLineGenerateDigits>(nullptr, 9, QStringLiteral("98765")));
    ASSERT_TRUE(machines[0]->WaitForMessages(3));

    driver.reset();
    EXPECT_EQ(GlobalTAPIDriver(), nullptr);
    EXPECT_FALSE(pbx->IsLineOpen());
    // With the global pointer cleared the post returns false and the message is dropped.
    EXPECT_FALSE(PostToTAPIDriver(std::make_unique<MLineAnswer>(nullptr, 9)));

    // Read after the driver has ended, so the entries about the end and the late post are in it.
    const QString text = log.Text();
    // Five digits were sent and four stars are written, so the log does not show their number
    // either.
    EXPECT_TRUE(text.contains(QStringLiteral("MLineGenerateDigits ContactId: 9 Digits: ****")));
    EXPECT_FALSE(text.contains(QStringLiteral("98765")));
    EXPECT_TRUE(text.contains(QStringLiteral("No TAPI driver - message dropped")));
    EXPECT_TRUE(text.contains(QStringLiteral("TAPIDriver Terminated")));

    list->RemoveAllCalls();
    FreeGlobalCallList();
    ReapCallMachines(true);
    InstallProvider(nullptr);
    // The log setting is shared by the whole process and would otherwise carry over to later
    // tests.
    SetTelePortThreadId(0);
}

// The pattern fits any name, so 11006 comes from there being no devices. A missing provider is not
// reported as the TAPI failure 11005.
TEST(TapiDriverEnd, NullProviderHasNoDevices)
{
    InstallProvider(nullptr);
    auto driver = std::make_unique<TTAPIDriver>();
    driver->SetShutdownDelayMs(0);
    QString dn, info, result;
    EXPECT_EQ(driver->Initialize(QStringLiteral(".*"), 0, dn, info, result), 11006);
    EXPECT_EQ(driver->NumOfDevices(), 0u);
    driver->Start();
    // Its loop runs without a line, and it stops as usual.
    EXPECT_TRUE(ixotest::waitFor([&] { return driver->Rounds() >= 2; }));
}

} // namespace

} // namespace TapiDriverTestFile
