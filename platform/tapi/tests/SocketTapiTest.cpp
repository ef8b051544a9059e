// The socket provider against a telephony service serving the simulated PBX: the line functions,
// messages and handles as the driver meets them in-process, the control commands, the addresses
// the settings may name, a lost service (killed mid-call, a garbage frame, an oversized frame, a
// stalled service) reported once as a line out of service, nothing left waiting, and the watch
// for its return (the back-off on a clock the test moves).

#include "platform/tapi/SimPbx.h"
#include "platform/tapi/SocketTapiProvider.h"
#include "platform/tapi/TapiService.h"
#include "platform/tapi/TapiServiceAddress.h"
#include "platform/tapi/TapiWire.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SocketTapiTestFile {

using namespace tapi;

namespace {

int Listener(const QString& Path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(Path);
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray Framed(const QByteArray& Payload)
{
    QByteArray framed(4, '\0');
    const auto n = std::uint32_t(Payload.size());
    framed[0] = char(n >> 24), framed[1] = char(n >> 16), framed[2] = char(n >> 8), framed[3] = char(n);
    return framed + Payload;
}

int Dial(const QString& Path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(Path);
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How the link between the provider and the service breaks at the program's first lineHold.
enum class TFault { None, Killed, Garbage, Oversized, Stalled };

// A relay between the provider and the real service that passes frames whole until the fault's
// moment, then breaks the link as the fault says.
class TFaultyLink {
public:
    TFaultyLink(const QString& ServicePath, const QString& Path, TFault Fault) : FService(ServicePath), FFault(Fault)
    {
        FListen = Listener(Path);
        FThread = std::thread([this] { Run(); });
    }
    ~TFaultyLink()
    {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        for (int fd : {FClient.load(), FUpstream.load()})
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
    }
    // The fault has been played.
    bool Broken() const { return FBroken; }

private:
    void Run()
    {
        const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int up = Dial(FService);
        FClient = client;
        FUpstream = up;
        std::thread down([&] {
            QString error;
            while (auto f = wire::ReadFrame(up, error)) {
                if (FBroken && FFault == TFault::Stalled)
                    continue;
                if (!wire::WriteFrame(client, Framed(*f)))
                    break;
            }
        });
        QString error;
        while (auto f = wire::ReadFrame(client, error)) {
            const bool hold = f->at(0) == char(wire::TKind::Request) && f->size() > 5 &&
                              f->at(5) == char(wire::TFunction::Hold);
            if (hold && FFault != TFault::None && !FBroken) {
                FBroken = true;
                if (FFault == TFault::Killed) {
                    ::shutdown(client, SHUT_RDWR);
                    break;
                }
                if (FFault == TFault::Garbage) {
                    QByteArray g = wire::TWriter(wire::TKind(0x5A)).U32(7).Frame();
                    wire::WriteFrame(client, g);
                    continue;
                }
                if (FFault == TFault::Oversized) {
                    const char head[4] = {0x00, 0x40, 0x00, 0x00}; // 4 MiB announced
                    wire::WriteFrame(client, QByteArray(head, 4));
                    continue;
                }
                continue; // stalled: the request goes nowhere, nothing comes back
            }
            if (FBroken && FFault == TFault::Stalled)
                continue;
            if (!wire::WriteFrame(up, Framed(*f)))
                break;
        }
        ::shutdown(up, SHUT_RDWR);
        ::shutdown(client, SHUT_RDWR);
        down.join();
        ::close(up);
        ::close(client);
        FClient = -1;
        FUpstream = -1;
    }

    QString FService;
    TFault FFault;
    int FListen = -1;
    std::atomic<int> FClient{-1};
    std::atomic<int> FUpstream{-1};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FBroken{false};
    std::thread FThread;
};

class SocketTapi : public ::testing::Test {
protected:
    void SetUp() override
    {
        tapi::TSimDevice device;
        device.ProviderInfo = QStringLiteral("Cisco IP PBX Service Provider");
        device.Addresses = {QStringLiteral("1000")};
        FPbx->SetDevices({device});
        QString error;
        ASSERT_TRUE(FService.Listen(FFolder.path(QStringLiteral("pbx")), error)) << error.toStdString();
    }

    // The provider through Link (or straight to the service), initialised and its line open.
    void Open(const QString& Path)
    {
        FProvider = std::make_unique<TSocketTapiProvider>(Path);
        LINEINITIALIZEEXPARAMS params{};
        params.dwTotalSize = sizeof(params);
        params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
        DWORD devices = 0, version = 0;
        ASSERT_EQ(FProvider->lineInitializeExA(&FApp, "test", &devices, &version, &params), 0);
        ASSERT_EQ(devices, 1u);
        FEvent = params.hEvent;
        ASSERT_NE(FEvent, nullptr);
        ASSERT_EQ(FProvider->lineOpen(FApp, 0, &FLine, version, 0, 77, LINECALLPRIVILEGE_OWNER,
                                      LINEMEDIAMODE_INTERACTIVEVOICE),
                  0);
        ASSERT_EQ(FProvider->lineSetStatusMessages(FLine, LINEDEVSTATE_OUTOFSERVICE | LINEDEVSTATE_INSERVICE, 0), 0);
    }
    // The next message, waiting on the event as the driver does (a hang guard only).
    std::optional<LINEMESSAGE> Next()
    {
        LINEMESSAGE m{};
        if (!ixotest::waitFor([&] { return FEvent->Wait(10) && FProvider->lineGetMessage(FApp, &m, 0) == 0; }))
            return std::nullopt;
        return m;
    }
    // Messages until one with Id comes; nothing when none does.
    std::optional<LINEMESSAGE> NextOf(DWORD Id)
    {
        while (auto m = Next())
            if (m->dwMessageID == Id)
                return m;
        return std::nullopt;
    }
    // A call offered and answered: its handle.
    HCALL Connected()
    {
        TSimOffer offer;
        offer.CallerId = QStringLiteral("0461234");
        const HCALL call = FPbx->OfferCall(offer);
        const auto offering = NextOf(LINE_CALLSTATE);
        EXPECT_TRUE(offering && offering->dwParam1 == LINECALLSTATE_OFFERING);
        EXPECT_GT(FProvider->lineAnswer(call), 0);
        while (auto m = NextOf(LINE_CALLSTATE))
            if (m->dwParam1 == LINECALLSTATE_CONNECTED)
                break;
        EXPECT_EQ(FPbx->CallState(call), LINECALLSTATE_CONNECTED);
        return call;
    }

    ixotest::TempFolder FFolder;
    std::shared_ptr<TSimPbxProvider> FPbx = std::make_shared<TSimPbxProvider>();
    TTapiService FService{FPbx, QStringLiteral("test switch")};
    std::unique_ptr<TSocketTapiProvider> FProvider;
    HLINEAPP FApp = 0;
    HLINE FLine = 0;
    HANDLE FEvent = nullptr;
};

} // namespace

TEST_F(SocketTapi, LineFunctionsMessagesAndHandlesAsInProcess)
{
    Open(FService.SocketPath());
    EXPECT_EQ(FProvider->ServiceName(), QStringLiteral("test switch"));
    EXPECT_EQ(FService.LineConnections(), 1);

    // Structures come back with their strings where the offsets say.
    alignas(LINEDEVCAPS) char buf[1024] = {};
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(buf);
    caps->dwTotalSize = sizeof(buf);
    ASSERT_EQ(FProvider->lineGetDevCaps(FApp, 0, TAPI_CURRENT_VERSION, 0, caps), 0);
    EXPECT_EQ(caps->dwTotalSize, sizeof(buf));
    ASSERT_GT(caps->dwProviderInfoSize, 0u);
    EXPECT_STREQ(buf + caps->dwProviderInfoOffset, "Cisco IP PBX Service Provider");
    LINEDEVCAPS small{};
    small.dwTotalSize = sizeof(small);
    ASSERT_EQ(FProvider->lineGetDevCaps(FApp, 0, TAPI_CURRENT_VERSION, 0, &small), 0);
    EXPECT_GT(small.dwNeededSize, sizeof(small)) << "what would fit is told, as in-process";
    EXPECT_EQ(FProvider->lineGetDevCaps(FApp, 5, TAPI_CURRENT_VERSION, 0, caps), LINEERR_BADDEVICEID);

    // A call in, answered, its caller's number in the call information.
    const HCALL in = Connected();
    alignas(LINECALLINFO) char info[1024] = {};
    auto* ci = reinterpret_cast<LINECALLINFO*>(info);
    ci->dwTotalSize = sizeof(info);
    ASSERT_EQ(FProvider->lineGetCallInfo(in, ci), 0);
    EXPECT_STREQ(info + ci->dwCallerIDOffset, "0461234");
    EXPECT_GT(FProvider->lineDrop(in), 0);

    // A call out: the handle is written when its LINE_REPLY is taken.
    HCALL out = 0;
    const LONG id = FProvider->lineMakeCall(FLine, &out, "555", 0);
    ASSERT_GT(id, 0);
    auto reply = NextOf(LINE_REPLY);
    while (reply && reply->dwParam1 != DWORD(id)) // the drop's reply may come first
        reply = NextOf(LINE_REPLY);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->dwParam2, 0u);
    EXPECT_EQ(out, FPbx->LastCall());
    EXPECT_TRUE(FPbx->WaitForRequests(QStringLiteral("lineMakeCall")));

    // The control connection scripts the switch.
    TTapiControlClient control;
    QString error;
    ASSERT_TRUE(control.Connect(FService.SocketPath(), error)) << error.toStdString();
    QString answer;
    FService.SetControlHandler([&](const QString& Line) { return QStringLiteral("seen ") + Line; });
    answer = control.Command(QStringLiteral("offer 0701"), error);
    EXPECT_EQ(answer, QStringLiteral("seen offer 0701"));

    // The last shutdown closes the connection; the service ends the usage.
    EXPECT_EQ(FProvider->lineClose(FLine), 0);
    EXPECT_EQ(FProvider->lineShutdown(FApp), 0);
    EXPECT_TRUE(ixotest::waitFor([&] { return FService.LineConnections() == 0; }));
    EXPECT_FALSE(FPbx->IsInitialized());
    EXPECT_FALSE(FProvider->Lost());
}

TEST_F(SocketTapi, ALostServiceIsOneLineOutOfServiceAndNothingWaits)
{
    struct Case {
        const char* Name;
        TFault Fault;
    };
    for (const Case& c : {Case{"service killed mid-call", TFault::Killed}, Case{"garbage frame", TFault::Garbage},
                          Case{"oversized frame", TFault::Oversized}, Case{"stalled service", TFault::Stalled}}) {
        SCOPED_TRACE(c.Name);
        const QString linkPath = FFolder.path(QStringLiteral("link"));
        ::unlink(QFile::encodeName(linkPath).constData());
        TFaultyLink link(FService.SocketPath(), linkPath, c.Fault);
        Open(linkPath);
        const HCALL call = Connected();
        // A request left pending at the switch: its LINE_REPLY never comes from there.
        FPbx->AddPolicy(QStringLiteral("lineDrop"), TSimPolicy{TSimPolicyKind::NoReply}, call, 1);
        const LONG pending = FProvider->lineDrop(call);
        ASSERT_GT(pending, 0);
        ASSERT_TRUE(FPbx->WaitForRequests(QStringLiteral("lineDrop")));

        // The hold breaks the link: it fails (at once, or after the reply time-out when stalled;
        // the stalled service's request waits no longer than this).
        if (c.Fault == TFault::Stalled)
            FProvider->SetReplyTimeoutMs(300);
        const LONG hold = FProvider->lineHold(call);
        EXPECT_TRUE(link.Broken());
        EXPECT_TRUE(hold == LINEERR_OPERATIONFAILED || hold > 0) << hold;
        ASSERT_TRUE(ixotest::waitFor([&] { return FProvider->Lost(); }));
        EXPECT_FALSE(FProvider->LostReason().isEmpty());

        // The pending drop fails, the line is out of service, once.
        int outOfService = 0;
        bool dropFailed = false;
        LINEMESSAGE m{};
        while (FProvider->lineGetMessage(FApp, &m, 0) == 0) {
            if (m.dwMessageID == LINE_LINEDEVSTATE && m.dwParam1 == LINEDEVSTATE_OUTOFSERVICE) {
                ++outOfService;
                EXPECT_EQ(m.hDevice, FLine);
                EXPECT_EQ(m.dwCallbackInstance, 77u);
            }
            if (m.dwMessageID == LINE_REPLY && m.dwParam1 == DWORD(pending))
                dropFailed = LONG(m.dwParam2) == LINEERR_OPERATIONFAILED;
        }
        EXPECT_EQ(outOfService, 1);
        EXPECT_TRUE(dropFailed);
        // From now on every request fails at once, and the clean-up succeeds.
        EXPECT_EQ(FProvider->lineUnhold(call), LINEERR_OPERATIONFAILED);
        EXPECT_EQ(FProvider->lineDeallocateCall(call), 0);
        EXPECT_EQ(FProvider->lineClose(FLine), 0);
        EXPECT_EQ(FProvider->lineShutdown(FApp), 0);
        EXPECT_FALSE(FProvider->lineGetMessage(FApp, &m, 0) == 0) << "no second report";
        FProvider.reset();
        ASSERT_TRUE(ixotest::waitFor([&] { return FService.LineConnections() == 0; }));
        ASSERT_TRUE(ixotest::waitFor([&] { return !FPbx->IsInitialized(); }));
    }
}

// The service gone: the provider tries its socket 1 s after the loss, then after 2, 4, 8 and 16 s
// and every 30 s, on its clock; the listener hears of the loss and of the return once each, and
// the next initialisation connects to the service started again.
TEST_F(SocketTapi, ALostServiceIsTriedAgainWithABackOffAndItsReturnIsToldOnce)
{
    ixotest::FakeClock clock;
    const QString path = FFolder.path(QStringLiteral("restarting"));
    auto service = std::make_unique<TTapiService>(FPbx, QStringLiteral("first"));
    QString error;
    ASSERT_TRUE(service->Listen(path, error)) << error.toStdString();
    Open(path);
    FProvider->SetClock(clock);
    std::mutex lock;
    QStringList heard;
    FProvider->SetServiceListener([&](bool Available) {
        std::lock_guard guard(lock);
        heard << (Available ? QStringLiteral("back") : QStringLiteral("lost"));
    });
    auto Heard = [&] {
        std::lock_guard guard(lock);
        return heard;
    };
    // The clock set, and read twice by the watch since: it has acted on the time.
    auto Settle = [&](std::int64_t At) {
        clock.set(At);
        const std::int64_t reads = clock.reads();
        return ixotest::waitFor([&] { return clock.reads() >= reads + 2; });
    };

    service.reset();
    ASSERT_TRUE(ixotest::waitFor([&] { return FProvider->Lost(); }));
    EXPECT_EQ(Heard(), QStringList{QStringLiteral("lost")});
    struct Step {
        std::int64_t At;
        int Tries;
    };
    for (const Step& st : {Step{999, 0}, Step{1000, 1}, Step{2999, 1}, Step{3000, 2}, Step{7000, 3}, Step{15000, 4},
                           Step{31000, 5}, Step{60999, 5}, Step{61000, 6}, Step{91000, 7}}) {
        SCOPED_TRACE(st.At);
        ASSERT_TRUE(Settle(st.At));
        ASSERT_TRUE(ixotest::waitFor([&] { return FProvider->ServiceProbes() >= st.Tries; }));
        ASSERT_TRUE(Settle(st.At));
        EXPECT_EQ(FProvider->ServiceProbes(), st.Tries);
    }
    EXPECT_EQ(Heard(), QStringList{QStringLiteral("lost")});

    // Started again on the same socket: the next try finds it.
    service = std::make_unique<TTapiService>(FPbx, QStringLiteral("second"));
    ASSERT_TRUE(service->Listen(path, error)) << error.toStdString();
    ASSERT_TRUE(Settle(120999));
    EXPECT_EQ(Heard(), QStringList{QStringLiteral("lost")});
    clock.set(121000);
    ASSERT_TRUE(ixotest::waitFor([&] { return Heard().size() == 2; }));
    EXPECT_EQ(Heard(), (QStringList{QStringLiteral("lost"), QStringLiteral("back")}));
    EXPECT_EQ(FProvider->ServiceProbes(), 8);

    // The clean-up after the loss, then a new initialisation connects.
    EXPECT_EQ(FProvider->lineClose(FLine), 0);
    EXPECT_EQ(FProvider->lineShutdown(FApp), 0);
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    DWORD devices = 0, version = 0;
    ASSERT_EQ(FProvider->lineInitializeExA(&FApp, "test", &devices, &version, &params), 0);
    EXPECT_FALSE(FProvider->Lost());
    EXPECT_EQ(FProvider->ServiceName(), QStringLiteral("second"));
    EXPECT_EQ(FProvider->lineShutdown(FApp), 0);
    EXPECT_EQ(Heard().size(), 2);
}

TEST_F(SocketTapi, NoServiceThereIsNoDriverAndAForeignSocketIsRefused)
{
    TSocketTapiProvider none(FFolder.path(QStringLiteral("nobody")));
    HLINEAPP app = 0;
    DWORD devices = 0, version = 0;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    EXPECT_EQ(none.lineInitializeExA(&app, "x", &devices, &version, &params), LINEERR_NODRIVER);

    // Something that is no telephony service answers the hello with garbage.
    const QString fake = FFolder.path(QStringLiteral("fake"));
    const int listener = Listener(fake);
    std::thread peer([&] {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        QString error;
        wire::ReadFrame(fd, error);
        const char junk[] = "\x00\x00\x00\x03HI!";
        ::send(fd, junk, 7, MSG_NOSIGNAL);
        char c;
        ::recv(fd, &c, 1, 0);
        ::close(fd);
    });
    TSocketTapiProvider wrong(fake);
    EXPECT_EQ(wrong.lineInitializeExA(&app, "x", &devices, &version, &params), LINEERR_NODRIVER);
    peer.join();
    ::close(listener);

    // A live service's socket is not taken over.
    TTapiService second(FPbx, QStringLiteral("second"));
    QString error;
    EXPECT_FALSE(second.Listen(FService.SocketPath(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("another service"))) << error.toStdString();
}

TEST(TapiServiceAddress, NamesLiveInTheRuntimeFolderAndPathsAreChecked)
{
    ixotest::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    struct Case {
        const char* Address;
        const char* Path; // nullptr: not an address
    };
    for (const Case& c : {Case{"pbx", "/run/user/1000/ixo-tapi/pbx"}, Case{" site-A_2.x ", "/run/user/1000/ixo-tapi/site-A_2.x"},
                          Case{"/tmp/pbx.sock", "/tmp/pbx.sock"}, Case{"..", nullptr}, Case{"a/b", nullptr},
                          Case{"tel:1000", nullptr}, Case{"/tmp/\x01x", nullptr}}) {
        SCOPED_TRACE(c.Address);
        QString path, error;
        EXPECT_EQ(TapiServiceSocketPath(QString::fromLatin1(c.Address), path, error), c.Path != nullptr);
        EXPECT_EQ(path, c.Path ? QString::fromLatin1(c.Path) : QString());
        EXPECT_EQ(TapiServiceAddressProblem(QString::fromLatin1(c.Address)).isEmpty(), c.Path != nullptr);
    }
    QString path, error;
    EXPECT_FALSE(TapiServiceSocketPath(QStringLiteral("/") + QString(120, QLatin1Char('p')), path, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TapiServiceSocketPath(QString(), path, error));
    EXPECT_TRUE(error.isEmpty()) << "no address: no service, no fault";
    ixotest::ScopedEnv none("XDG_RUNTIME_DIR", "");
    EXPECT_FALSE(TapiServiceSocketPath(QStringLiteral("pbx"), path, error));
    EXPECT_TRUE(TapiServiceAddressProblem(QStringLiteral("pbx")).isEmpty()) << "the settings' form is right";
}

} // namespace SocketTapiTestFile
