/*
 * Runs the thread between TAPI and the call machines. A round of its loop takes at most one TAPI
 * message and one posted request, then looks at the caller-number timer. Most requests become an
 * asynchronous TAPI call whose request id is kept in FTAPIOperationsList; the LINE_REPLY with that
 * id takes the operation out again and stores new call handles or reports the error. Call states
 * become events, delivered through the call list by call handle. Initialize must run before
 * OpenTapiLineWithDN opens the line for work, and the destructor closes the line before it shuts
 * TAPI down.
 */
#include "agent/telephony/TapiDriverU.h"

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TapiTextsU.h"
#include "agent/telephony/Tapiutil.h"
#include "agent/telephony/TelephonyEndpointsU.h"
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "platform/tapi/TapiProvider.h"

#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace telephony {

using namespace tapi;

namespace {

const QString kModule = QStringLiteral("TTAPIDriver");
// Indents within one log parameter: 13 blanks before the text under a TAPICallId line, 14 before
// an address heading.
const QString k13Blanks(13, QLatin1Char(' '));
const QString k14Blanks(14, QLatin1Char(' '));

// TAPI versions hold the major number in the high word and the minor in the low one, so 0x00020000
// is 2.0 and 0x00010004 is 1.4. NegotiateApiVersion offers each device this range.
constexpr DWORD kApiVersion = 0x00020000;
constexpr DWORD kLowestApiVersion = 0x00010004;
// SetStatusMessages hands this mask to TAPI. A state that HandleLineDevStateMessage is to act on
// must be in it, or its message is not asked for.
constexpr DWORD kLineStates = LINEDEVSTATE_DISCONNECTED | LINEDEVSTATE_OUTOFSERVICE
                              | LINEDEVSTATE_CLOSE | LINEDEVSTATE_REMOVED;
// How long a new incoming call waits for its caller id before it is offered with whatever number
// TAPI has by then, perhaps none.
constexpr int kCallInfoWaitMs = 700;

void Debug(const QString& Function, const QString& Description, const QStringList& Params = {})
{
    Log(TLogType::Debug, kModule, Function, Description, Params);
}

// The second contact id is text and not a number so that "-" can stand for a request that concerns
// one call.
void DebugCalls(const QString& Function, int ContactId1, const QString& ContactId2,
                const QString& Description, const QStringList& Params = {})
{
    LogAgent(TLogType::Debug, kModule, Function, QString::number(ContactId1), ContactId2,
             Description, Params);
}

// "Device <n> - <provider info>", as the device search logs it.
QString DeviceLabel(DWORD Device, const QString& ProviderInfo)
{
    return QStringLiteral("Device ") + QString::number(Device) + QStringLiteral(" - ") + ProviderInfo;
}

QString Hex8(DWORD V) { return TapiCodeHex(std::int32_t(V)); }

// " Exception message: XXXXXXXX - text"
QString TapiFailureText(std::int32_t Code)
{
    return QStringLiteral(" Exception message: ") + TapiCodeHex(Code) + QStringLiteral(" - ")
           + TapiErrorText(Code);
}

std::mutex& DriverLock()
{
    static std::mutex lock;
    return lock;
}

// Not an owner: the constructor registers the driver here and the destructor takes it out.
TTAPIDriver*& Driver()
{
    static TTAPIDriver* driver = nullptr;
    return driver;
}

// A recording end point that takes the driver's requests in tests of the machines above it.
IQxMsgHandler*& StandIn()
{
    static IQxMsgHandler* standIn = nullptr;
    return standIn;
}

} // namespace

// Folds TAPI's error codes into the numbers an MLineReplyError carries; a code other than the two
// tested becomes the general error. AsyncRequest uses it for a request refused at once,
// HandleLineReplyMessage for one that fails later.
int TapiErrorToErrorNum(std::int32_t Code)
{
    if (Code == LINEERR_ALLOCATED)
        return TapiErrAllocated;
    if (Code == LINEERR_RESOURCEUNAVAIL)
        return TapiErrResourceUnavailable;
    return TapiErrGeneral;
}

// Turns the one set bit into its position, which is the enum's value: 0x20 has bit 5 set and gives
// busy. Zero, two bits together or a bit above 19 (cancelled) equal none of the tested values and
// give unknown. A new mode in the enum needs a higher loop limit too.
TDisconnectMode ToDisconnectMode(DWORD Mode)
{
    for (int bit = 0; bit < 20; ++bit)
        if (Mode == (DWORD(1) << bit))
            return static_cast<TDisconnectMode>(bit);
    return TDisconnectMode::unknown;
}

// The lock covers the reading of the pointer, not what the caller does with it afterwards: the
// caller has to know that the driver outlives its use. Null when no driver is registered.
TTAPIDriver* GlobalTAPIDriver()
{
    std::lock_guard<std::mutex> guard(DriverLock());
    return Driver();
}

void SetTAPIDriverStandIn(IQxMsgHandler* Receiver)
{
    std::lock_guard<std::mutex> guard(DriverLock());
    StandIn() = Receiver;
}

bool PostToTAPIDriver(std::unique_ptr<TQxMessage> Msg)
{
    return PostOrDrop(DriverLock(),
                      [] { return StandIn() ? StandIn() : static_cast<IQxMsgHandler*>(Driver()); }, std::move(Msg), kModule,
                      QStringLiteral("PostToTAPIDriver"), QStringLiteral("No TAPI driver - message dropped"));
}

// ---------------------------------------------------------------------------------------------
// A buffer for one of TAPI's variable-size structures: dwTotalSize set to its size, and made
// larger once when TAPI needs more.

struct TTAPIDriver::TBuffer {
    explicit TBuffer(DWORD Size) { Allocate(Size); }
    void Allocate(DWORD Size)
    {
        // Units of 64 bits keep the memory aligned for the structures laid over it. The division
        // rounds up: 1025 bytes take 129 units. The empty parentheses zero the memory, so a field
        // that TAPI does not fill reads as 0.
        FMem.reset(new std::uint64_t[(Size + 7) / 8]());
        *reinterpret_cast<DWORD*>(FMem.get()) = Size;
    }
    // The pointer dies with the next Allocate, which frees the old memory. Fill therefore calls As
    // again for its second query, and users take their references after Fill has returned.
    template <class T>
    T* As() { return reinterpret_cast<T*>(FMem.get()); }
    // TAPI's variable-size structures begin with dwTotalSize and dwNeededSize, so both can be read
    // here without knowing which structure the buffer holds.
    DWORD TotalSize() const { return reinterpret_cast<const DWORD*>(FMem.get())[0]; }
    DWORD NeededSize() const { return reinterpret_cast<const DWORD*>(FMem.get())[1]; }
    // Query(T*) asks TAPI to fill the buffer; when it did not fit, asked again at the size TAPI
    // needs. A failure throws ETapiError.
    template <class T, class F>
    void Fill(F Query)
    {
        // A buffer that holds the fixed part but not the rest is no error to TAPI: the call
        // succeeds and dwNeededSize tells how much was wanted. With 1024 bytes given and 1500
        // needed, the query runs again on a fresh, zeroed buffer of 1500 bytes. There is no third
        // attempt.
        CheckTapiResult(Query(As<T>()));
        if (NeededSize() > TotalSize()) {
            Allocate(NeededSize());
            CheckTapiResult(Query(As<T>()));
        }
    }

private:
    std::unique_ptr<std::uint64_t[]> FMem;
};

// ---------------------------------------------------------------------------------------------

TTAPIDriver::TTAPIDriver(const IQxClock& TimerClock)
    : FTimerClock(TimerClock), FTAPIOperationsList(std::make_unique<TQxTAPIOperationsList>())
{
    // The queue is read without waiting: the loop waits on TAPI's event, which a post wakes.
    MsgHandler()->SetTimeOut(0);
    // Registration comes last in the constructor, because from here on PostToTAPIDriver can find
    // this object and the operations list and queue setting must be in place.
    std::lock_guard<std::mutex> guard(DriverLock());
    Driver() = this;
}

// The message is queued before the event is woken, so that the loop finds it when its wait ends;
// the other way round it could wake to an empty queue and then wait again. Once ShutdownLineApp
// has cleared the event, a post does no more than queue.
void TTAPIDriver::Post(std::unique_ptr<TQxMessage> Msg)
{
    TQxThread::Post(std::move(Msg));
    if (tapi::TTapiEvent* event = FWakeEvent.load())
        event->Wake();
}

// Blocks the calling thread for Ms of FTimerClock's time. With the system clock that is a plain
// sleep; another clock may run at its own pace, so its time is polled, and the method does not
// return until that clock has moved far enough.
void TTAPIDriver::PauseOnTimerClock(int Ms) const
{
    if (dynamic_cast<const TQxSystemClock*>(&FTimerClock)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        return;
    }
    // A clock the test moves: looked at every 2 ms.
    const std::int64_t until = FTimerClock.NowMs() + Ms;
    while (FTimerClock.NowMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TTAPIDriver::~TTAPIDriver()
{
    {
        // Unregistering comes first, so that PostToTAPIDriver no longer picks a driver that is
        // being taken apart. The comparison leaves a driver registered later in its place.
        std::lock_guard<std::mutex> guard(DriverLock());
        if (Driver() == this)
            Driver() = nullptr;
    }
    // The thread has been stopped by now (TQxThread's delete).
    if (FShutdownDelayMs > 0)
        PauseOnTimerClock(FShutdownDelayMs);
    // The line belongs to the line application, so it is closed before ShutdownLineApp ends the
    // application itself.
    CloseLine();
    ShutdownLineApp();
    FTAPIOperationsList.reset();
    // TAPI may still write a new call's handle into one of these locations while a request is
    // pending, so they are freed after the shutdown and not before.
    FHandleLocations.clear();
    KillCallInfoTimer();
    Debug(QStringLiteral("Destroy"), QStringLiteral("TAPIDriver Terminated"));
}

// ---------------------------------------------------------------------------------------------
// Start-up

int TTAPIDriver::LineInitialize()
{
    // In and out: TAPI reads the version wanted here and writes back the one it supports.
    // NegotiateApiVersion later overwrites it for each device.
    FVersion = kApiVersion;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof(params);
    // With this option TAPI signals an event for its messages instead of calling back, which is
    // why the call below passes no callback. The event comes back in params.hEvent.
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    FProvider = tapi::CurrentProvider();
    try {
        CheckTapiResult(lineInitializeExA(&FLineApp, nullptr, nullptr, "Brisko Vazad",
                                          &FNumOfDevices, &FVersion, &params));
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("LineInitialize"), QStringLiteral("lineInitializeEx failed"),
              {TapiFailureText(e.ErrorCode)});
        // TAPI's error codes are negative, so Initialize can test the result with < 0.
        return e.ErrorCode;
    }
    // A lower version is logged and start-up goes on; what counts for a device is settled by its
    // own negotiation.
    if (FVersion < kApiVersion)
        Debug(QStringLiteral("lineInitialize"), QStringLiteral("ApiVersion not supported"),
              {Hex8(FVersion)});
    FTapiEventHandle = params.hEvent;
    // The same event is kept twice: FTapiEventHandle for the wait in Execute, and this one for
    // Post, which can be called from other threads and needs to be able to find it gone after the
    // shutdown.
    FWakeEvent.store(params.hEvent);
    return 0;
}

// FVersion belongs to the device negotiated last. The capability queries and lineOpen use it, so
// both device searches stop at the selected device: going on would leave FVersion with the value
// of another one.
void TTAPIDriver::NegotiateApiVersion(DWORD Device)
{
    LINEEXTENSIONID extension{};
    try {
        CheckTapiResult(lineNegotiateAPIVersion(FLineApp, Device, kLowestApiVersion, kApiVersion,
                                                &FVersion, &extension));
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("NegotiateApiVersion"),
              QStringLiteral("lineNegotiateAPIVersion failed for device: ") + QString::number(Device),
              {TapiFailureText(e.ErrorCode)});
        // Keeps the version of the device before from being used for this one.
        FVersion = 0;
    }
}

// Negotiation has to come before the capabilities, since lineGetDevCaps is asked at the negotiated
// version. False means that the search skips this device; it does not end the search.
bool TTAPIDriver::ReadDevice(const QString& Fn, DWORD Device, TBuffer& Caps)
{
    NegotiateApiVersion(Device);
    if (GetDevCaps(Device, Caps) < 0) {
        Debug(Fn, QStringLiteral("GetDevCaps failed - continuing with next device"),
              {QStringLiteral("Device: ") + QString::number(Device)});
        return false;
    }
    return true;
}

int TTAPIDriver::GetDevCaps(DWORD Device, TBuffer& Caps)
{
    try {
        // The first ask is at the negotiated version, the larger one at the highest.
        DWORD version = FVersion;
        Caps.Fill<LINEDEVCAPS>([&](LINEDEVCAPS* C) {
            const LONG result = lineGetDevCaps(FLineApp, Device, version, 0, C);
            // Captured by reference, so the change lasts into the second query, which Fill makes
            // when the first buffer was too small.
            version = kApiVersion;
            return result;
        });
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("GetDevCaps"),
              QStringLiteral("lineGetDevCaps failed for device ") + QString::number(Device),
              {TapiFailureText(e.ErrorCode)});
        return e.ErrorCode;
    }
    return 0;
}

// Relies on ReadDevice having just negotiated FVersion for the same device. A failure costs the
// caller this one address; the device itself stays in the search.
int TTAPIDriver::GetAddressCaps(DWORD Device, DWORD Address, TBuffer& Caps)
{
    try {
        Caps.Fill<LINEADDRESSCAPS>([&](LINEADDRESSCAPS* C) {
            return lineGetAddressCaps(FLineApp, Device, Address, FVersion, 0, C);
        });
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("GetAddressCaps"),
              QStringLiteral("lineGetAddressCaps failed for device ") + QString::number(Device),
              {TapiFailureText(e.ErrorCode)});
        return e.ErrorCode;
    }
    return 0;
}

// Asks about the line in FLine, so it belongs between a successful OpenTapiLine and the closing of
// the line. Status may be read when the result is 0; otherwise the result is TAPI's error code.
int TTAPIDriver::GetLineDevStatus(TBuffer& Status)
{
    try {
        Status.Fill<LINEDEVSTATUS>([&](LINEDEVSTATUS* S) { return lineGetLineDevStatus(FLine, S); });
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("GetLineDevStatus"), QStringLiteral("lineGetLineDevStatus failed"),
              {TapiFailureText(e.ErrorCode)});
        return e.ErrorCode;
    }
    Debug(QStringLiteral("GetLineDevStatus"), LineDevStatusText(*Status.As<LINEDEVSTATUS>()));
    return 0;
}

// Selects the first device whose provider info matches SoughtProvider and tries whether its line
// is in service. Success returns 0 with "ok" in TelephonyResult, the failures a TapiStart code
// with "startupFailed". Without a selected device DN and ProviderInfo come back empty; when the
// trial of the line fails they keep the values of the selected device, so the caller can still
// show them.
int TTAPIDriver::Initialize(const QString& SoughtProvider, int StartupDelay, QString& DN,
                            QString& ProviderInfo, QString& TelephonyResult)
{
    const QString fn = QStringLiteral("Initialize");
    auto fail = [&](int Result) {
        TelephonyResult = QStringLiteral("startupFailed");
        ProviderInfo.clear();
        DN.clear();
        return Result;
    };
    // The next lineOpen overwrites FLine, so a line still open from an earlier start is closed
    // before its handle is lost.
    if (FLine != 0) {
        lineClose(FLine);
        FLine = 0;
    }
    if (LineInitialize() < 0) {
        Debug(fn, QStringLiteral("lineInitalize failed"));
        return fail(TapiStartInitFailed);
    }
    Debug(fn, QStringLiteral("lineInitalize succeeded"),
          {QStringLiteral("Number of devices: ") + QString::number(FNumOfDevices)});
    // -1 means that no device is selected. The loop below tests it too, so setting the device
    // number also ends the search.
    FSelectedTAPIDevice = -1;

    // A pattern the matcher cannot read selects nothing: start-up fails as for no device.
    const QRegularExpression pattern(SoughtProvider);
    if (!pattern.isValid()) {
        Debug(fn, QStringLiteral("Invalid TAPI driver pattern"),
              {SoughtProvider, pattern.errorString()});
        return fail(TapiStartNoDevice);
    }

    for (DWORD i = 0; i < FNumOfDevices && FSelectedTAPIDevice < 0; ++i) {
        TBuffer caps(1024);
        if (!ReadDevice(fn, i, caps))
            continue;
        const LINEDEVCAPS& devCaps = *caps.As<LINEDEVCAPS>();
        const QString capsText = DeviceCapsText(devCaps);
        // Collected before the match is known, so that the log shows the addresses of rejected
        // devices as well. OpenTapiLineWithDN reads them for devices with a matching provider and
        // no others.
        QString addressesText;
        for (DWORD a = 0; a < devCaps.dwNumAddresses; ++a) {
            TBuffer address(512);
            if (GetAddressCaps(i, a, address) == 0)
                addressesText += k14Blanks + QStringLiteral("Address: ") + QString::number(a)
                                 + QLatin1Char('\n') + AddressCapsText(*address.As<LINEADDRESSCAPS>())
                                 + QLatin1Char('\n');
        }
        // The texts of a TAPI structure lie behind its fixed part and are found by size and offset
        // from its start, which is why TapiString gets the structure along with the two numbers.
        const QString providerInfo =
            TapiString(devCaps, devCaps.dwProviderInfoSize, devCaps.dwProviderInfoOffset);
        const QString device = DeviceLabel(i, providerInfo);
        // The pattern may match anywhere in the provider info and case counts: "abc" fits "x abc
        // 2" but not "x ABC 2". An empty pattern fits every text, so the first readable device is
        // then selected.
        if (!pattern.match(providerInfo).hasMatch()) {
            Debug(fn, device + QStringLiteral(" rejected."), {capsText, addressesText});
            continue;
        }
        FSelectedTAPIDevice = int(i);
        TBuffer address0(512);
        DN.clear();
        // The device stays selected when this query fails; DN is then empty.
        if (GetAddressCaps(i, 0, address0) == 0) {
            const LINEADDRESSCAPS& a0 = *address0.As<LINEADDRESSCAPS>();
            DN = TapiString(a0, a0.dwAddressSize, a0.dwAddressOffset);
        }
        // The driver's own copy is trimmed, while DN goes to the caller as TAPI gave it. That is
        // the form OpenTapiLineWithDN compares with, so a DN passed on to it should not be trimmed
        // on the way.
        FSelectedTAPIDeviceDN = DN.trimmed();
        ProviderInfo = capsText + QLatin1Char('\n') + addressesText;
        Debug(fn, device + QStringLiteral(" selected."), {capsText, addressesText});
        if (IsCurrentLineDeviceInService(StartupDelay)) {
            TelephonyResult = QStringLiteral("ok");
            return 0;
        }
        TelephonyResult = QStringLiteral("startupFailed");
        return TapiStartLineFailed;
    }
    return fail(TapiStartNoDevice);
}

// A trial: opens the selected device, gives the line StartupDelay ms to come up, reads its status
// and closes it again. Either of the two flags is enough for true. A line that cannot be opened
// gives false, but a status that cannot be read leaves the answer at true, so that alone does not
// stop the start.
bool TTAPIDriver::IsCurrentLineDeviceInService(int StartupDelay)
{
    if (OpenTapiLine(LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE) != 0)
        return false;
    if (StartupDelay > 0)
        PauseOnTimerClock(StartupDelay);
    bool inService = true;
    TBuffer status(512);
    const int result = GetLineDevStatus(status);
    if (result != 0) {
        Debug(QStringLiteral("IsCurrentLineDeviceInService"), QStringLiteral("GetDevStatus Failed"),
              {TapiCodeHex(result)});
    } else {
        const DWORD flags = status.As<LINEDEVSTATUS>()->dwDevStatusFlags;
        inService = (flags & (LINEDEVSTATUSFLAGS_CONNECTED | LINEDEVSTATUSFLAGS_INSERVICE)) != 0;
    }
    // The trial line is closed on both paths. The 0 tells CloseLine and the next Initialize that
    // there is nothing left to close.
    lineClose(FLine);
    FLine = 0;
    return inService;
}

// Expects a selected device and FVersion as negotiated for it. TAPI's own error code goes to the
// log; the caller gets TapiStartLineFailed for any of them.
int TTAPIDriver::OpenTapiLine(DWORD Priviliges, DWORD MediaMode)
{
    try {
        CheckTapiResult(lineOpen(FLineApp, DWORD(FSelectedTAPIDevice), &FLine, FVersion, 0, 0,
                                 Priviliges, MediaMode, nullptr));
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("OpenTapiLine"), QStringLiteral("lineOpen failed"),
              {TapiFailureText(e.ErrorCode)});
        return TapiStartLineFailed;
    }
    // Possible only now, as the request needs the open line's handle. Its failure is logged and
    // the line still counts as opened.
    SetStatusMessages();
    return 0;
}

void TTAPIDriver::SetStatusMessages()
{
    try {
        // The mask names line states; the 0 after it asks for no address states.
        CheckTapiResult(lineSetStatusMessages(FLine, kLineStates, 0));
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("SetStatusMessages"), QStringLiteral("lineSetStatusMessages failed"),
              {TapiFailureText(e.ErrorCode)});
    }
}

// Searches the devices again, now for a matching provider and an address equal to SoughtDN, and
// leaves the line open for work. It uses the line application and device count from Initialize. An
// invalid pattern or no fitting device gives -1; otherwise the result is that of OpenTapiLine.
int TTAPIDriver::OpenTapiLineWithDN(const QString& SoughtProvider, const QString& SoughtDN,
                                    DWORD Priviliges, DWORD MediaMode)
{
    const QString fn = QStringLiteral("OpenTapiLineWithDN");
    FSelectedTAPIDevice = -1;
    const QRegularExpression pattern(SoughtProvider);
    if (!pattern.isValid()) {
        Debug(fn, QStringLiteral("Invalid TAPI driver pattern"), {SoughtProvider, pattern.errorString()});
        return -1;
    }
    for (DWORD i = 0; i < FNumOfDevices && FSelectedTAPIDevice < 0; ++i) {
        TBuffer caps(1024);
        if (!ReadDevice(fn, i, caps))
            continue;
        const LINEDEVCAPS& devCaps = *caps.As<LINEDEVCAPS>();
        const QString capsText = DeviceCapsText(devCaps);
        const QString providerInfo =
            TapiString(devCaps, devCaps.dwProviderInfoSize, devCaps.dwProviderInfoOffset);
        QString addressesText;
        bool selected = false;
        if (pattern.match(providerInfo).hasMatch()) {
            for (DWORD a = 0; a < devCaps.dwNumAddresses; ++a) {
                TBuffer address(512);
                addressesText += k14Blanks + QStringLiteral("Address: ") + QString::number(a)
                                 + QLatin1Char('\n');
                if (GetAddressCaps(i, a, address) != 0) {
                    addressesText += QStringLiteral("Failed to get AddressCaps") + QLatin1Char('\n');
                    continue;
                }
                const LINEADDRESSCAPS& ac = *address.As<LINEADDRESSCAPS>();
                addressesText += AddressCapsText(ac) + QLatin1Char('\n');
                // The texts must be equal: a device address of "2001 " does not fit a sought
                // "2001". The loop goes on after a hit, so that the log lists all addresses of the
                // device.
                if (TapiString(ac, ac.dwAddressSize, ac.dwAddressOffset) == SoughtDN)
                    selected = true;
            }
        }
        const QString device = DeviceLabel(i, providerInfo);
        // Also ends the device loop, which keeps FVersion at this device's version for the
        // lineOpen below.
        if (selected)
            FSelectedTAPIDevice = int(i);
        Debug(fn, device + (selected ? QStringLiteral(" selected.") : QStringLiteral(" rejected.")),
              {capsText, addressesText});
    }
    if (FSelectedTAPIDevice < 0) {
        Debug(fn, QStringLiteral("No device found"),
              {QStringLiteral("Sought provider: ") + SoughtProvider + QStringLiteral(" Sought DN: ")
               + SoughtDN});
        return -1;
    }
    Debug(fn, QStringLiteral("Opening line for selected device: ") + QString::number(FSelectedTAPIDevice));
    return OpenTapiLine(Priviliges, MediaMode);
}

// Does nothing without an open line, so a second call does no harm. When lineClose fails, FLine
// keeps its handle and a later call tries again.
void TTAPIDriver::CloseLine()
{
    if (FLine == 0)
        return;
    try {
        CheckTapiResult(lineClose(FLine));
        FLine = 0;
        Debug(QStringLiteral("CloseLine"), QStringLiteral("lineClose succeeded"));
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("CloseLine"), QStringLiteral("lineClose failed"), {TapiFailureText(e.ErrorCode)});
    }
}

void TTAPIDriver::ShutdownLineApp()
{
    // Cleared before lineShutdown because the event belongs to TAPI, which closes it there. A post
    // that comes later finds null and does not touch it.
    FWakeEvent.store(nullptr);
    if (FLineApp == 0)
        return;
    try {
        CheckTapiResult(lineShutdown(FLineApp));
        FLineApp = 0;
        Debug(QStringLiteral("ShutdownLineApp"), QStringLiteral("lineShutdown succeeded"));
    } catch (const ETapiError& e) {
        Log(TLogType::Error, kModule, QStringLiteral("ShutdownLineApp"),
            QStringLiteral("lineShutdown failed"), {TapiFailureText(e.ErrorCode)});
    }
}

// ---------------------------------------------------------------------------------------------
// The thread

void TTAPIDriver::Execute()
{
    if (!Terminated())
        if (auto* master = MasterLogger())
            master->AddThreadToLog(TelePortThreadId());
    Debug(QStringLiteral("Execute"), QStringLiteral("Started"),
          {QStringLiteral("ThreadId: ") + QString::number(ThreadID()) + QStringLiteral(" ParentThreadId: ")
           + QString::number(TelePortThreadId())});
    try {
        // Each step of a round has its own catch, so a failure in one costs that step and the
        // others still run. An exception that gets past these catches reaches the outer one and
        // ends the loop.
        while (!Terminated()) {
            try {
                // Both sources at once: the wait for TAPI ends early when a request is posted
                // (Post wakes it), so neither waits for the other's 10 ms.
                if (WaitForSingleObject(FTapiEventHandle, MsgInQ() ? 0 : 10) == WAIT_OBJECT_0) {
                    // One message for each round is enough: TAPI keeps its event signalled while
                    // it has more, so the next wait returns at once, and a posted request gets its
                    // turn in between.
                    try {
                        GetAndHandleTAPIMessage();
                    } catch (const std::exception& e) {
                        Debug(QStringLiteral("Execute"), QStringLiteral("Exception in GetAndHandleMSTAPIMessage "),
                              {QString::fromUtf8(e.what())});
                    }
                }
            } catch (const std::exception& e) {
                Debug(QStringLiteral("Execute"), QStringLiteral("Exception in Wait for single object "),
                      {QString::number(errno), QString::fromUtf8(e.what())});
            }
            std::unique_ptr<TQxMessage> msg;
            bool waited = true;
            try {
                // Returns without waiting, as the constructor set the time-out to 0. Null means
                // that no request is queued.
                msg = MsgHandler()->WaitForMsg();
            } catch (const std::exception& e) {
                waited = false;
                Debug(QStringLiteral("Execute"), QStringLiteral("Exception in WaitForMsg "),
                      {QString::fromUtf8(e.what())});
            }
            if (waited && msg) {
                try {
                    HandleOperationRequestMsg(*msg);
                } catch (const std::exception& e) {
                    Debug(QStringLiteral("Execute"), QStringLiteral("Exception in HandleOperationRequestMsg "),
                          {QString::fromUtf8(e.what())});
                }
                // No request of the driver's is answered: one sent synchronously by mistake is
                // refused by Free (which logs it) and answered with nothing, so its sender does
                // not wait out its box.
                try {
                    TQxMessage::Free(msg);
                } catch (const EQxException&) {
                    msg->SendReply(nullptr);
                    msg.reset();
                }
            }
            try {
                // With no traffic the wait above ends after 10 ms, so a timer that has run out is
                // noticed about that late.
                CheckCallInfoTimer();
            } catch (const std::exception& e) {
                Debug(QStringLiteral("Execute"), QStringLiteral("Exception in PeekMessage "),
                      {QString::fromUtf8(e.what())});
            }
            // Counts finished rounds. The release order lets a thread that reads the count with
            // acquire see what the round has written before.
            FRounds.fetch_add(1, std::memory_order_release);
        }
    } catch (const std::exception& e) {
        Debug(QStringLiteral("Execute"), QStringLiteral("Exception "), {QString::fromUtf8(e.what())});
    }
    Debug(QStringLiteral("Execute"), QStringLiteral("Terminating TAPIDriver "));
    // Needed for the case that an exception ended the loop: the thread is then marked as
    // terminated although nobody asked for it.
    Terminate();
}

// The timer is a due time on FTimerClock, looked at by the driver's thread once a round. Since the
// same thread handles TAPI's messages, FIncomingCall and the timer need no lock between them.
void TTAPIDriver::CheckCallInfoTimer()
{
    if (FCallInfoTimer != 0 && FTimerClock.NowMs() >= FCallInfoDue)
        OfferIncomingCall();
}

// Id 0 stands for no timer, so the counter skips it when it wraps round. There is one id and one
// due time: starting again replaces a timer that is still running.
void TTAPIDriver::StartCallInfoTimer(std::int64_t Due)
{
    FCallInfoTimer = FNextTimerId++;
    if (FNextTimerId == 0)
        FNextTimerId = 1;
    FCallInfoDue = Due;
}

// FCallInfoDue keeps its old value, which CheckCallInfoTimer does not look at while the id is 0.
void TTAPIDriver::KillCallInfoTimer()
{
    FCallInfoTimer = 0;
}

void TTAPIDriver::GetAndHandleTAPIMessage()
{
    LINEMESSAGE msg{};
    try {
        // A time-out of 0 fetches without waiting, as Execute has already done the waiting.
        CheckTapiResult(lineGetMessage(FLineApp, &msg, 0));
        switch (msg.dwMessageID) {
        case LINE_CALLINFO:
            HandleLineCallInfo(msg);
            break;
        case LINE_CALLSTATE:
            HandleLineCallStateMessage(msg);
            break;
        case LINE_DEVSPECIFIC:
            HandleLineDevSpecificMessage(msg);
            break;
        case LINE_GENERATE:
            HandleLineGenerateMessage(msg);
            break;
        case LINE_LINEDEVSTATE:
            HandleLineDevStateMessage(msg);
            break;
        case LINE_REPLY:
            HandleLineReplyMessage(msg);
            break;
        // Message kinds without a handler are taken off TAPI's queue and dropped without a log
        // line.
        default:
            break;
        }
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("GetAndHandleTAPIMessage"), QStringLiteral("Could not get message from MS TAPI"),
              {TapiFailureText(e.ErrorCode)});
    } catch (const std::exception& e) {
        // Exceptions thrown by the handlers above arrive here as well, so this log text does not
        // prove that the fetching failed.
        Debug(QStringLiteral("GetAndHandleTAPIMessage"), QStringLiteral("Could not get message from MS TAPI"),
              {QStringLiteral(" Exception message: ") + QString::fromUtf8(e.what())});
    }
}

// ---------------------------------------------------------------------------------------------
// Requests

struct TTAPIDriver::TRequest {
    QString Operation;      // the request's class name
    QString Label;          // the operation's function label
    QString FailureText;    // "lineAnswer failed"
    int ContactId = 0;      // primary: the pending operation's and the replies' call
    int ContactIdInquiry = 0;
    // The inquiry id again as text for the log; "-" when the request has no second call.
    QString LogContactId2 = QStringLiteral("-");
    // Their order is the order of the handles given to Call, so it must fit the indexes used
    // there.
    std::vector<int> LookUps; // contact ids whose handles the call needs
    // AsyncRequest runs it before returning, so it may capture the caller's local variables by
    // reference.
    std::function<LONG(const std::vector<HCALL>& Handles)> Call;
};

// Operation is the class name of the failed request, by which the receiver can tell which of its
// requests is meant. Without a call list the error ends in the log.
void TTAPIDriver::SendReplyError(int ContactId, int ErrorCode, const QString& Operation)
{
    std::unique_ptr<TQxMessage> reply = std::make_unique<MLineReplyError>(this, ContactId, ErrorCode, Operation);
    if (auto list = GlobalCallList())
        list->SendToContactId(reply, ContactId);
    else
        Debug(QStringLiteral("SendReplyError"), QStringLiteral("No call list - MLineReplyError dropped"),
              {Operation, QString::number(ErrorCode)});
}

// The common path of the asynchronous requests: find the handles, call TAPI, record the operation
// under the id returned. Acceptance is not yet success; the outcome follows in a LINE_REPLY. A
// missing handle or a refusal by TAPI is answered with MLineReplyError at once and records
// nothing, so no later reply is expected for it.
void TTAPIDriver::AsyncRequest(const TRequest& R)
{
    std::vector<HCALL> handles;
    auto list = GlobalCallList();
    for (int id : R.LookUps) {
        // Without a call list every look-up gives 0 and ends like an unknown call. The first
        // missing handle stops the request before TAPI hears of it.
        const HCALL h = list ? list->GetTAPICallId(id) : 0;
        if (h == 0) {
            DebugCalls(R.Label, R.ContactId, R.LogContactId2, QStringLiteral("TAPICallId not found in CallList"));
            SendReplyError(R.ContactId, TapiErrNoCallHandle, R.Operation);
            return;
        }
        handles.push_back(h);
    }
    try {
        const LONG requestId = CheckTapiResult(R.Call(handles));
        // The reply cannot overtake this entry even if TAPI is quick: the same thread fetches
        // TAPI's messages, and does so after this request is finished.
        FTAPIOperationsList->Add(
            std::make_unique<TQxTAPIOperation>(R.ContactId, R.ContactIdInquiry, R.Operation, requestId));
        DebugCalls(R.Label, R.ContactId, R.LogContactId2, QStringLiteral("Request accepted"),
                   {QStringLiteral("RequestIdentifier: ") + QString::number(requestId)});
    } catch (const ETapiError& e) {
        DebugCalls(R.Label, R.ContactId, R.LogContactId2, R.FailureText, {TapiFailureText(e.ErrorCode)});
        SendReplyError(R.ContactId, TapiErrorToErrorNum(e.ErrorCode), R.Operation);
    }
}

// For calls through which TAPI hands out a new call's handle. TAPI writes it to the caller's
// location, possibly after the function has returned, so the location must live until the reply.
// It is kept under the request id, and HandleLineReplyMessage reads and erases it.
void TTAPIDriver::AsyncRequestForNewCall(const TRequest& R, std::unique_ptr<HCALL> Location)
{
    const int before = FTAPIOperationsList->Count();
    AsyncRequest(R);
    // A grown count is the sign that AsyncRequest was accepted, and the last entry is then its
    // operation. After a refusal the location is simply freed on return.
    if (FTAPIOperationsList->Count() > before)
        FHandleLocations[FTAPIOperationsList->Last()->RequestIdentifier()] = std::move(Location);
}

void TTAPIDriver::HandleOperationRequestMsg(const TQxMessage& Msg)
{
    const auto* op = dynamic_cast<const TTAPIOpMsg*>(&Msg);
    // Other message classes are ignored without a log line.
    if (!op)
        return;
    // An MLineAddToConference shows contact id 0 at this place; its real ids are in the text from
    // ToString, which also masks digits and secret addresses.
    LogAgent(TLogType::Debug, kModule, QStringLiteral("HandleOperationRequestMsg "),
             QString::number(op->ContactId()), QStringLiteral("-"), QStringLiteral("Message Recived"),
             {op->ToString()});
    // None of the classes tested derives from another of them, so the order of the tests does not
    // matter. A new request class needs a branch here, or it is logged and nothing more happens.
    if (dynamic_cast<const MLineAnswer*>(op))
        AnswerCall(*op);
    else if (dynamic_cast<const MLineDrop*>(op))
        DropCall(*op);
    else if (dynamic_cast<const MLineHold*>(op))
        HoldCall(*op);
    else if (dynamic_cast<const MLineUnhold*>(op))
        UnHoldCall(*op);
    else if (auto* m = dynamic_cast<const MLineDial*>(op))
        Dial(*m);
    else if (auto* m = dynamic_cast<const MLineMakeCall*>(op))
        MakeCall(*m);
    else if (auto* m = dynamic_cast<const MLineBlindTransfer*>(op))
        BlindTransfer(*m);
    else if (auto* m = dynamic_cast<const MLineGenerateDigits*>(op))
        GenerateDigits(*m);
    else if (auto* m = dynamic_cast<const MLineSetUpTransfer*>(op))
        SetUpTransfer(*m);
    else if (auto* m = dynamic_cast<const MLineCompleteTransfer*>(op))
        CompleteTransfer(*m);
    else if (auto* m = dynamic_cast<const MLineSetUpConference*>(op))
        SetUpConference(*m);
    else if (auto* m = dynamic_cast<const MLineAddToConference*>(op))
        AddToConference(*m);
    else if (auto* m = dynamic_cast<const MLineSwapHold*>(op))
        SwapHold(*m);
    else if (auto* m = dynamic_cast<const MLineDeallocateCall*>(op))
        DeallocateCall(*m);
}

// The braces fill TRequest in the order of its fields, here and in the methods below, so a field
// added in the middle shifts them all. h[0] is there because AsyncRequest runs the call with one
// handle for each id in the look-up list.
void TTAPIDriver::AnswerCall(const TTAPIOpMsg& Msg)
{
    AsyncRequest({Msg.ClassName(), QStringLiteral("AnswerCall"), QStringLiteral("lineAnswer failed"),
                  Msg.ContactId(), 0, QStringLiteral("-"), {Msg.ContactId()},
                  [](const std::vector<HCALL>& h) { return lineAnswer(h[0], nullptr, 0); }});
}

void TTAPIDriver::DropCall(const TTAPIOpMsg& Msg)
{
    AsyncRequest({Msg.ClassName(), QStringLiteral("DropCall"), QStringLiteral("lineDrop failed"),
                  Msg.ContactId(), 0, QStringLiteral("-"), {Msg.ContactId()},
                  [](const std::vector<HCALL>& h) { return lineDrop(h[0], nullptr, 0); }});
}

void TTAPIDriver::HoldCall(const TTAPIOpMsg& Msg)
{
    AsyncRequest({Msg.ClassName(), QStringLiteral("HoldCall"), QStringLiteral("lineHold failed"),
                  Msg.ContactId(), 0, QStringLiteral("-"), {Msg.ContactId()},
                  [](const std::vector<HCALL>& h) { return lineHold(h[0]); }});
}

void TTAPIDriver::UnHoldCall(const TTAPIOpMsg& Msg)
{
    AsyncRequest({Msg.ClassName(), QStringLiteral("UnHoldCall"), QStringLiteral("lineUnhold failed"),
                  Msg.ContactId(), 0, QStringLiteral("-"), {Msg.ContactId()},
                  [](const std::vector<HCALL>& h) { return lineUnhold(h[0]); }});
}

void TTAPIDriver::Dial(const MLineDial& Msg)
{
    // Kept in a local variable because the lambda passes a pointer into it; it lives until
    // AsyncRequest has returned.
    const QByteArray dest = StringToAnsi(Msg.DestAddress());
    AsyncRequest({Msg.ClassName(), QStringLiteral("Dial"), QStringLiteral("lineDial failed"),
                  Msg.ContactId(), 0, QStringLiteral("-"), {Msg.ContactId()},
                  [&dest](const std::vector<HCALL>& h) { return lineDial(h[0], dest.constData(), 0); }});
}

// The look-up list is empty because the call has no handle yet. ContactId gets one when the reply
// arrives and HandleLineReplyMessage stores what TAPI wrote to the location.
void TTAPIDriver::MakeCall(const MLineMakeCall& Msg)
{
    const QByteArray dest = StringToAnsi(Msg.DestAddress());
    auto location = std::make_unique<HCALL>(0);
    // Taken before the unique_ptr is moved. The move changes the owner and not the address, so the
    // lambda and the later entry in FHandleLocations mean the same HCALL.
    HCALL* at = location.get();
    const HLINE line = FLine;
    AsyncRequestForNewCall({Msg.ClassName(), QStringLiteral("MakeCall"), QStringLiteral("lineMakeCall failed"),
                            Msg.ContactId(), 0, QStringLiteral("-"), {},
                            [&dest, at, line](const std::vector<HCALL>&) {
                                return lineMakeCall(line, at, dest.constData(), 0, nullptr);
                            }},
                           std::move(location));
}

// A transfer in one step without an inquiry call: the transferred call's handle is enough, and no
// new handle has to be kept.
void TTAPIDriver::BlindTransfer(const MLineBlindTransfer& Msg)
{
    const QByteArray dest = StringToAnsi(Msg.DestAddress());
    AsyncRequest({Msg.ClassName(), QStringLiteral("BlindTransfer"), QStringLiteral("lineBlindTransfer failed"),
                  Msg.ContactId(), 0, QStringLiteral("-"), {Msg.ContactId()},
                  [&dest](const std::vector<HCALL>& h) {
                      return lineBlindTransfer(h[0], dest.constData(), 0);
                  }});
}

// How the sending ended is told by LINE_GENERATE, which HandleLineGenerateMessage turns into MDone
// or an error for the call.
void TTAPIDriver::GenerateDigits(const MLineGenerateDigits& Msg)
{
    const QByteArray digits = StringToAnsi(Msg.Digits());
    AsyncRequest({Msg.ClassName(), QStringLiteral("GenerateDigits"), QStringLiteral("lineGenerateDigits failed"),
                  Msg.ContactId(), 0, QStringLiteral("-"), {Msg.ContactId()},
                  [&digits](const std::vector<HCALL>& h) {
                      return lineGenerateDigits(h[0], LINEDIGITMODE_DTMF, digits.constData(), 0);
                  }});
}

// The first call's handle goes in and the handle of the new consultation call comes back through
// the location. The reply stores it under ContactIdInquiry, which is why the operation records
// that id too.
void TTAPIDriver::SetUpTransfer(const MLineSetUpTransfer& Msg)
{
    auto location = std::make_unique<HCALL>(0);
    HCALL* at = location.get();
    AsyncRequestForNewCall({Msg.ClassName(), QStringLiteral("SetUpTransfer"), QStringLiteral("lineSetupTransfer failed"),
                            Msg.ContactIdFirst(), Msg.ContactIdInquiry(), QString::number(Msg.ContactIdInquiry()),
                            {Msg.ContactIdFirst()},
                            [at](const std::vector<HCALL>& h) { return lineSetupTransfer(h[0], at, nullptr); }},
                           std::move(location));
}

// Takes the handles of both calls, the first call before the inquiry call. In conference mode TAPI
// returns a handle for the conference through the location; a plain transfer makes no such call,
// so the reply stores a handle only if there is one.
void TTAPIDriver::CompleteTransfer(const MLineCompleteTransfer& Msg)
{
    auto location = std::make_unique<HCALL>(0);
    HCALL* at = location.get();
    const DWORD mode = Msg.TransferMode() == TTransferMode::conference ? LINETRANSFERMODE_CONFERENCE
                                                                       : LINETRANSFERMODE_TRANSFER;
    AsyncRequestForNewCall({Msg.ClassName(), QStringLiteral("CompleteTransfer"), QStringLiteral("lineCompleteTransfer failed"),
                            Msg.ContactIdFirst(), Msg.ContactIdInquiry(), QString::number(Msg.ContactIdInquiry()),
                            {Msg.ContactIdFirst(), Msg.ContactIdInquiry()},
                            [at, mode](const std::vector<HCALL>& h) {
                                return lineCompleteTransfer(h[0], h[1], at, mode);
                            }},
                           std::move(location));
}

// Two handles come back, for the conference and for the inquiry call, and TAPI writes them to two
// members of the driver, not to an entry in FHandleLocations. There is one such pair, so the next
// set-up has to wait until the reply to this one has been handled.
void TTAPIDriver::SetUpConference(const MLineSetUpConference& Msg)
{
    HCALL* conf = &FTAPICallIdConferenceSetUpConf;
    HCALL* inquiry = &FTAPICallIdInquirySetUpConf;
    AsyncRequest({Msg.ClassName(), QStringLiteral("SetUpConference"), QStringLiteral("lineSetupConference failed"),
                  Msg.ContactIdFirst(), Msg.ContactIdInquiry(), QString::number(Msg.ContactIdInquiry()),
                  {Msg.ContactIdFirst()},
                  [conf, inquiry](const std::vector<HCALL>& h) {
                      // The line handle is 0 because the conference starts from an existing call;
                      // 3 is the number of parties expected.
                      return lineSetupConference(h[0], 0, conf, inquiry, 3, nullptr);
                  }});
}

// The look-ups are in the order lineAddToConference wants: the conference first, then the call to
// add. The operation is recorded under the inquiry call, which is the one told of a failure.
void TTAPIDriver::AddToConference(const MLineAddToConference& Msg)
{
    AsyncRequest({Msg.ClassName(), QStringLiteral("AddToConference"), QStringLiteral("lineAddToConference failed"),
                  Msg.ContactIdInquiry(), Msg.ContactIdConference(), QString::number(Msg.ContactIdConference()),
                  {Msg.ContactIdConference(), Msg.ContactIdInquiry()},
                  [](const std::vector<HCALL>& h) { return lineAddToConference(h[0], h[1]); }});
}

// The order matters here too: lineSwapHold takes the active call, which is to be parked, before
// the held one.
void TTAPIDriver::SwapHold(const MLineSwapHold& Msg)
{
    AsyncRequest({Msg.ClassName(), QStringLiteral("SwapHold"), QStringLiteral("lineSwapHold failed"),
                  Msg.ContactIdToPark(), Msg.ContactIdToActivate(), QString::number(Msg.ContactIdToActivate()),
                  {Msg.ContactIdToPark(), Msg.ContactIdToActivate()},
                  [](const std::vector<HCALL>& h) { return lineSwapHold(h[0], h[1]); }});
}

// Does not go through AsyncRequest: lineDeallocateCall gives its result at once, so there is no
// request id to record and no LINE_REPLY to wait for. Failures are logged and the call is not
// told.
void TTAPIDriver::DeallocateCall(const MLineDeallocateCall& Msg)
{
    const QString fn = QStringLiteral("DeallocateCall");
    auto list = GlobalCallList();
    const HCALL h = list ? list->GetTAPICallId(Msg.ContactId()) : 0;
    if (h == 0) {
        DebugCalls(fn, Msg.ContactId(), QStringLiteral("-"), QStringLiteral("TAPICallId not found in CallList"));
        return;
    }
    DebugCalls(fn, Msg.ContactId(), QStringLiteral("-"), QStringLiteral("Deallocating call"),
               {QStringLiteral("TAPICallId: ") + QString::number(h)});
    try {
        CheckTapiResult(lineDeallocateCall(h));
    } catch (const ETapiError& e) {
        DebugCalls(fn, Msg.ContactId(), QStringLiteral("-"), QStringLiteral("lineDeallocateCall failed"),
                   {TapiFailureText(e.ErrorCode)});
    }
}

// Works from the bare handle, for a call the list has no entry for. The operation is still
// recorded, so that the reply can be matched; with contact id 0 an error in it is logged and not
// sent.
void TTAPIDriver::DropCallByCallHandle(int ContactId, HCALL Call)
{
    const QString fn = QStringLiteral("DropCallByCallHandle");
    try {
        const LONG requestId = CheckTapiResult(lineDrop(Call, nullptr, 0));
        FTAPIOperationsList->Add(std::make_unique<TQxTAPIOperation>(ContactId, 0, MLineDrop::StaticClassName(), requestId));
    } catch (const ETapiError& e) {
        DebugCalls(fn, ContactId, QStringLiteral("-"), QStringLiteral("lineDrop failed"),
                   {QStringLiteral("TAPICallId: ") + QString::number(Call), TapiFailureText(e.ErrorCode)});
    }
}

// ---------------------------------------------------------------------------------------------
// TAPI messages

void TTAPIDriver::HandleLineReplyMessage(const LINEMESSAGE& Msg)
{
    const QString fn = QStringLiteral("HandleLineReplyMessage");
    const int requestId = int(Msg.dwParam1);
    // 0 or a TAPI error code. The cast brings the code back to a signed 32-bit value, the form in
    // which the LINEERR_ constants are compared.
    const std::int32_t result = std::int32_t(Msg.dwParam2);
    // Takes the operation out of the list, so an id is matched once. Null means that no operation
    // with this id was pending; the reply is then logged and nothing is stored or sent.
    std::unique_ptr<TQxTAPIOperation> op = FTAPIOperationsList->ExtractOpByRequestIdentifier(requestId);
    auto list = GlobalCallList();
    if (result == 0) {
        Debug(fn, QStringLiteral("Message from MS TAPI"), {QStringLiteral("LINE_REPLY OK")});
        if (op && list) {
            const QString& name = op->Operation();
            // TAPI hands a new call's handle through the caller's location; the parameter is
            // only a fallback.
            HCALL newCall = Msg.dwParam3;
            // The location counts if TAPI has written a handle to it. A request without a
            // location, or one whose location is still 0, leaves the value of dwParam3.
            if (auto loc = FHandleLocations.find(requestId); loc != FHandleLocations.end() && loc->second && *loc->second)
                newCall = *loc->second;
            // The name is the class name recorded by the request. An operation without a branch
            // here, such as MLineHold, has no handle to store and nothing to report.
            if (name == MLineMakeCall::StaticClassName()) {
                if (newCall)
                    list->SetTAPICallId(op->ContactId(), newCall);
            } else if (name == MLineSetUpTransfer::StaticClassName()) {
                // The new handle belongs to the inquiry call, not to the first call, whose handle
                // stays as it is.
                if (newCall)
                    list->SetTAPICallId(op->ContactIdInquiry(), newCall);
            } else if (name == MLineCompleteTransfer::StaticClassName()) {
                if (newCall)
                    list->SetTAPICallId(list->ConferenceCallContactId(), newCall);
                // A transfer is reported only once the switch accepted it.
                PostToCallController(std::make_unique<MTransferConfirmed>(this, op->ContactId()));
            } else if (name == MLineSetUpConference::StaticClassName()) {
                // The contact ids come from the call list and not from the operation. The two
                // members were filled by TAPI through the addresses that SetUpConference passed.
                list->SetTAPICallId(list->ConferenceCallContactId(), FTAPICallIdConferenceSetUpConf);
                list->SetTAPICallId(list->InquiryCallContactId(), FTAPICallIdInquirySetUpConf);
            } else if (name == MLineAddToConference::StaticClassName()) {
                // A third-party line transfers by the add (the agent then leaves the conference):
                // its acceptance is the transfer's. Outside a transfer the controller ignores it.
                PostToCallController(std::make_unique<MTransferConfirmed>(this, op->ContactId()));
            }
        }
    } else {
        Debug(fn, QStringLiteral("LINE_REPLY Error"),
              {QStringLiteral(" Error message: ") + TapiCodeHex(result) + QStringLiteral(" - ")
               + TapiErrorText(result)});
        // A request without a call of its own (a stray handle dropped) has nobody to tell.
        if (op && op->ContactId() != 0)
            SendReplyError(op->ContactId(), TapiErrorToErrorNum(result), op->Operation());
        else if (op)
            Debug(fn, QStringLiteral("LINE_REPLY Error for a request without contact id"), {op->Operation()});
    }
    // Done last, as the branches above still read the location, and for success and failure alike,
    // since TAPI is finished with it after the reply. An id without a location is no problem.
    FHandleLocations.erase(requestId);
}

// Goes through the state twice: first for the log text, where the state decides which family of
// names the mode belongs to, then to make the event for the call with this handle. Between the
// two, a waiting incoming call that has ended is forgotten.
void TTAPIDriver::HandleLineCallStateMessage(const LINEMESSAGE& Msg)
{
    const QString fn = QStringLiteral("HandleLineCallStateMessage");
    const HCALL h = Msg.hDevice;
    const DWORD state = Msg.dwParam1;
    const DWORD mode = Msg.dwParam2;
    QString text = QStringLiteral("LINE_CALLSTATE, state = ")
                   + TapiFlagNames(TTapiFlagFamily::LINECALLSTATE, state);
    switch (state) {
    case LINECALLSTATE_OFFERING:
        text += QStringLiteral(": ") + TapiFlagNames(TTapiFlagFamily::LINEOFFERINGMODE, mode);
        break;
    case LINECALLSTATE_DIALTONE:
        text += QStringLiteral(": ") + TapiFlagNames(TTapiFlagFamily::LINEDIALTONEMODE, mode);
        break;
    case LINECALLSTATE_BUSY:
        text += QStringLiteral(": ") + TapiFlagNames(TTapiFlagFamily::LINEBUSYMODE, mode);
        break;
    case LINECALLSTATE_SPECIALINFO:
        text += QStringLiteral(": ") + TapiFlagNames(TTapiFlagFamily::LINESPECIALINFO, mode);
        break;
    case LINECALLSTATE_CONNECTED:
        text += QStringLiteral(": ") + TapiFlagNames(TTapiFlagFamily::LINECONNECTEDMODE, mode);
        break;
    case LINECALLSTATE_DISCONNECTED:
        text += QStringLiteral(": ") + TapiFlagNames(TTapiFlagFamily::LINEDISCONNECTMODE, mode);
        break;
    default:
        break;
    }
    Debug(fn, QStringLiteral("Message from MS TAPI"),
          {QStringLiteral("TAPICallId: ") + QString::number(h) + QLatin1Char('\n') + k13Blanks + text});

    auto list = GlobalCallList();
    if (!list) {
        Debug(fn, QStringLiteral("No call list - event dropped"));
        return;
    }
    // Kept outside the lambdas because SendToTAPICallId takes it by reference: newFirstCall offers
    // the same object again after a first send that found no call, and relies on it still being
    // there.
    std::unique_ptr<TQxMessage> event;
    // For states that do not create a call: the result of the send is not looked at, so an unknown
    // handle leads to no further step.
    auto plain = [&](std::unique_ptr<TQxMessage> E) {
        event = std::move(E);
        list->SendToTAPICallId(event, h, int(state), false);
    };
    // A call the list does not know yet, reported in dial tone or dialling: the first call.
    auto newFirstCall = [&](std::unique_ptr<TQxMessage> E, bool ExplicitFirst) {
        event = std::move(E);
        if (list->SendToTAPICallId(event, h, int(state), ExplicitFirst))
            return;
        // The new entry is made before the event is sent again, so that the second send has a
        // receiver. If the list refuses the call, it is dropped in TAPI, because no machine would
        // look after it.
        if (list->CreateFirstCall(h, int(state))) {
            list->SendToTAPICallId(event, h, int(state), false);
        } else {
            Debug(fn, QStringLiteral("TAPICallId not found in CallList and new FirstCall could not be created"),
                  {QStringLiteral("TAPICallId: ") + QString::number(h)});
            DropCallByCallHandle(0, h);
        }
    };
    // A caller who hangs up during the wait for the number: no offering after the end.
    if ((state == LINECALLSTATE_IDLE || state == LINECALLSTATE_DISCONNECTED) && FIncomingCall != 0 && h == FIncomingCall) {
        KillCallInfoTimer();
        FIncomingCall = 0;
    }
    switch (state) {
    case LINECALLSTATE_IDLE:
        plain(std::make_unique<MIdle>(this, 0));
        break;
    case LINECALLSTATE_OFFERING:
        event = std::make_unique<MOffering>(this, 0, QString());
        if (!list->SendToTAPICallId(event, h, int(state), true)) {
            // The wait counts from the offering: the new call's machine may act on the clock as
            // soon as it exists.
            const std::int64_t due = FTimerClock.NowMs() + kCallInfoWaitMs;
            // Unlike newFirstCall, this does not send the event again: a new call gets its
            // MOffering from OfferIncomingCall, when the caller id arrives or the wait is over. An
            // offering at clock time 10000 is due at 10700. If no call could be created, no timer
            // starts.
            if (list->CreateFirstCall(h, int(state))) {
                FIncomingCall = h;
                StartCallInfoTimer(due);
            }
        }
        break;
    case LINECALLSTATE_DIALTONE:
        newFirstCall(std::make_unique<MDialtone>(this, 0), true);
        break;
    case LINECALLSTATE_DIALING:
        newFirstCall(std::make_unique<MDialing>(this, 0), false);
        break;
    case LINECALLSTATE_RINGBACK:
        plain(std::make_unique<MRingback>(this, 0));
        break;
    case LINECALLSTATE_BUSY:
        plain(std::make_unique<MBusy>(this, 0));
        break;
    case LINECALLSTATE_SPECIALINFO:
        plain(std::make_unique<MSpecialInfo>(this, 0));
        break;
    case LINECALLSTATE_CONNECTED:
        plain(std::make_unique<MConnected>(this, 0));
        break;
    case LINECALLSTATE_PROCEEDING:
        plain(std::make_unique<MProceeding>(this, 0));
        break;
    case LINECALLSTATE_ONHOLD:
        plain(std::make_unique<MOnHold>(this, 0));
        break;
    case LINECALLSTATE_CONFERENCED:
        plain(std::make_unique<MConferenced>(this, 0));
        break;
    case LINECALLSTATE_ONHOLDPENDCONF:
        plain(std::make_unique<MOnHoldPendConf>(this, 0));
        break;
    case LINECALLSTATE_ONHOLDPENDTRANSFER:
        plain(std::make_unique<MOnHoldPendTransfer>(this, 0));
        break;
    case LINECALLSTATE_DISCONNECTED:
        // The one event that carries the mode to the call; for the other states it goes no further
        // than the log.
        plain(std::make_unique<MDisconnected>(this, ToDisconnectMode(mode)));
        break;
    default: // ACCEPTED, UNKNOWN and anything else: no event
        break;
    }
}

// Reached from the caller-id message or from the timer, whichever comes first. It stops the timer
// and clears FIncomingCall, so the later of the two finds nothing to do and the waiting call is
// offered once. Without a number the call is offered all the same, with an empty one.
void TTAPIDriver::OfferIncomingCall()
{
    KillCallInfoTimer();
    if (FIncomingCall == 0)
        return;
    const HCALL call = FIncomingCall;
    const QString aNumber = GetCallerNumber(call);
    std::unique_ptr<TQxMessage> offering = std::make_unique<MOffering>(this, 0, aNumber);
    if (auto list = GlobalCallList())
        list->SendToTAPICallId(offering, call, LINECALLSTATE_OFFERING, false);
    FIncomingCall = 0;
}

// Info may be read when the result is 0. TAPI replaces a too small buffer's need through Fill, so
// long caller data is not cut off at the caller's first size.
int TTAPIDriver::GetCallInfo(HCALL Call, TBuffer& Info)
{
    try {
        Info.Fill<LINECALLINFO>([&](LINECALLINFO* I) { return lineGetCallInfo(Call, I); });
    } catch (const ETapiError& e) {
        Debug(QStringLiteral("GetCallInfo"), QStringLiteral("lineGetCallInfo failed"),
              {QStringLiteral("TAPICallId: ") + QString::number(Call), TapiFailureText(e.ErrorCode)});
        return e.ErrorCode;
    }
    Debug(QStringLiteral("GetCallInfo"), QStringLiteral("lineGetCallInfo result"),
          {CallInfoText(*Info.As<LINECALLINFO>())});
    return 0;
}

// An empty string stands both for a failed query and for a call without a caller id; the log tells
// them apart.
QString TTAPIDriver::GetCallerNumber(HCALL Call)
{
    TBuffer info(1024);
    if (GetCallInfo(Call, info) != 0)
        return QString();
    const LINECALLINFO& i = *info.As<LINECALLINFO>();
    if (i.dwCallerIDSize == 0)
        return QString();
    return TapiString(i, i.dwCallerIDSize, i.dwCallerIDOffset);
}

void TTAPIDriver::HandleLineCallInfo(const LINEMESSAGE& Msg)
{
    const HCALL h = Msg.hDevice;
    Debug(QStringLiteral("HandleLineCallInfo"), QStringLiteral("Message from MS TAPI"),
          {QStringLiteral("TAPICallId: ") + QString::number(h) + QLatin1Char('\n') + k13Blanks
           + QStringLiteral("LINE_CALLINFO: ") + TapiFlagNames(TTapiFlagFamily::LINECALLINFOSTATE, Msg.dwParam1)});
    // The parameter is a set of flags that may report several changes together, hence the test
    // with &. Caller ids of calls that are not waiting to be offered are just logged.
    if ((Msg.dwParam1 & LINECALLINFOSTATE_CALLERID) && FIncomingCall != 0 && h == FIncomingCall)
        OfferIncomingCall();
}

void TTAPIDriver::HandleLineGenerateMessage(const LINEMESSAGE& Msg)
{
    const HCALL h = Msg.hDevice;
    QString text;
    if (Msg.dwParam1 == LINEGENERATETERM_DONE)
        text = QStringLiteral("LINE_GENERATE DONE");
    else if (Msg.dwParam1 == LINEGENERATETERM_CANCEL)
        text = QStringLiteral("LINE_GENERATE CANCEL");
    Debug(QStringLiteral("HandleLineGenerateMessage"), QStringLiteral("Message from MS TAPI"),
          {QStringLiteral("TAPICallId: ") + QString::number(h) + QLatin1Char('\n') + k13Blanks + text});
    std::unique_ptr<TQxMessage> event;
    if (Msg.dwParam1 == LINEGENERATETERM_DONE)
        event = std::make_unique<MDone>(this, 0);
    else if (Msg.dwParam1 == LINEGENERATETERM_CANCEL)
        event = std::make_unique<MLineReplyError>(this, 0, TapiErrGeneral, MLineGenerateDigits::StaticClassName());
    // A termination other than done or cancel is logged with an empty text and makes no event. The
    // events are made with contact id 0 because they are addressed by call handle.
    if (!event)
        return;
    if (auto list = GlobalCallList())
        list->SendToTAPICallId(event, h);
}

void TTAPIDriver::HandleLineDevStateMessage(const LINEMESSAGE& Msg)
{
    const DWORD state = Msg.dwParam1;
    Debug(QStringLiteral("HandleLineDevStateMessage"), QStringLiteral("Message from MS TAPI"),
          {TapiFlagNames(TTapiFlagFamily::LINEDEVSTATE, state)});
    // After one of these the line cannot be used, so the call controller is told to unregister,
    // with the state as the reason. LINEDEVSTATE_CLOSE is asked for in kLineStates too, but is
    // just logged here.
    if (state == LINEDEVSTATE_DISCONNECTED || state == LINEDEVSTATE_OUTOFSERVICE
        || state == LINEDEVSTATE_REMOVED)
        PostToCallController(std::make_unique<MUnregisterTelephony>(this, int(state)));
}

// The meaning of the three values is set by the service provider, so they are passed to the call
// controller as they come, without being interpreted here.
void TTAPIDriver::HandleLineDevSpecificMessage(const LINEMESSAGE& Msg)
{
    Debug(QStringLiteral("HandleLineDevStateMessage"), QStringLiteral("Message from MS TAPI"),
          {Hex8(Msg.dwParam1), Hex8(Msg.dwParam2), Hex8(Msg.dwParam3)});
    PostToCallController(std::make_unique<MDevSpecific>(this, Msg.dwParam1, Msg.dwParam2, Msg.dwParam3));
}

} // namespace telephony
