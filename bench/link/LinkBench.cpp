// What the server link costs: encrypted frames against OpenSSL's triple DES on the same bytes, and
// a request with its reply through the port thread against a bare TCP echo on loopback.
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/link/GuiPortU.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Measures the link in two layers, each beside a plain baseline. The encryption pair puts messages
// of equal, chosen sizes through the link's cipher and through OpenSSL. The round trips talk to a
// TPeer on a second thread, which either echoes raw bytes or plays the server, while TLatencies
// collects one sample per trip. For the encrypted run both ends get the same key, and the switch
// has a fixed order: key into the port, peer armed, then one request in clear text that the peer
// answers with the encrypt event.
QByteArray Message(int Size)
{
    QByteArray m = "{[event~ok~\"F\"]~sendChatEntry=[(contactId=4711~text=\"";
    // Leaves room for the 4 closing characters: for 61 bytes it fills up to 57 and the append
    // reaches 61. Sizes below 57 would lose part of the closing text in left().
    while (m.size() < Size - 4)
        m.append('x');
    m.append("\")]}");
    return m.left(Size);
}

// --- Encryption ------------------------------------------------------------------------------

void BM_LinkEncryptFrame(benchmark::State& State)
{
    const QByteArray msg = Message(static_cast<int>(State.range(0)));
    QByteArray key;
    GenerateSessionKey(key);
    // Built outside the loop, so setting up the key is not measured.
    TDesEncryptDecrypt cipher(key);
    for (auto _ : State)
        benchmark::DoNotOptimize(cipher.EncryptFrame(msg));
    State.SetItemsProcessed(State.iterations());
    // Counts the clear bytes and not the frame's, as the OpenSSL benchmark does, so the two rates
    // can be compared.
    State.SetBytesProcessed(State.iterations() * msg.size());
}
// Keep these sizes equal to the OpenSSL benchmark's. None is a multiple of the 8-byte block: 61 is
// 7 blocks and 5 bytes.
BENCHMARK(BM_LinkEncryptFrame)->Arg(61)->Arg(300)->Arg(4093);

// OpenSSL's two-key triple DES in CBC mode over the same bytes, a fresh start value per message
// (padding on, as a message that is not a whole number of blocks needs it there).
void BM_OpenSslDesEdeCbc(benchmark::State& State)
{
    const QByteArray msg = Message(static_cast<int>(State.range(0)));
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "DES-EDE-CBC", nullptr);
    if (!cipher)
        cipher = EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr);
    // Long enough for either cipher: two-key triple DES reads 16 bytes, three-key reads 24.
    unsigned char key[24] = {0x41};
    unsigned char iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(ctx, cipher, key, iv, nullptr);
    QByteArray out(msg.size() + 16, '\0');
    for (auto _ : State) {
        int n = 0, f = 0;
        // The null cipher and key keep those already set; just the start value is set anew, so the
        // key schedule is not rebuilt per message.
        EVP_EncryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                          reinterpret_cast<const unsigned char*>(msg.constData()), static_cast<int>(msg.size()));
        // Writes the padded last block behind what Update produced: of 61 bytes, Update gives 56
        // and this adds 8, 64 in all.
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &f);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    State.SetItemsProcessed(State.iterations());
    State.SetBytesProcessed(State.iterations() * msg.size());
}
BENCHMARK(BM_OpenSslDesEdeCbc)->Arg(61)->Arg(300)->Arg(4093);

// --- Round trips -----------------------------------------------------------------------------

// Per-iteration times, reported as median, 99th percentile and maximum (microseconds): on a shared
// machine the mean alone hides whether a path is slow or only unlucky.
class TLatencies {
public:
    void Start() { FStart = std::chrono::steady_clock::now(); }
    void Stop()
    {
        // The clock is read before push_back runs, so growing the vector does not count towards
        // the sample.
        FSamples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - FStart).count());
    }
    void Report(benchmark::State& State)
    {
        if (FSamples.empty())
            return;
        // Sorts in place, so the order of the trips is lost; call it after the last sample.
        std::sort(FSamples.begin(), FSamples.end());
        State.counters["p50_us"] = FSamples[FSamples.size() / 2];
        // 1000 samples give index 990. With 100 or fewer this is the same sample as the maximum.
        State.counters["p99_us"] = FSamples[FSamples.size() * 99 / 100];
        State.counters["max_us"] = FSamples.back();
    }

private:
    std::chrono::steady_clock::time_point FStart;
    std::vector<double> FSamples;
};

const QByteArray Request = "{[request~ok~\"F\"]~connectAgentGUI=[]}";
const QByteArray Reply = "{[reply~ok~\"F\"]~connectAgentGUI=[(result=ok~dn=\"1001\"~passwordEnabled=true)]}";

// A loopback peer on its own thread: Echo sends back what it read, otherwise it answers each
// request (a whole message, or a whole frame once encrypted) with the reply.
class TPeer {
public:
    // Port 0 lets the system choose a free port, which getsockname then reads back. The socket is
    // listening before the thread starts, so a client can connect as soon as the constructor
    // returns.
    TPeer(bool Echo, const QByteArray& Key = QByteArray()) : FEcho(Echo)
    {
        if (!Key.isEmpty())
            FCipher = std::make_unique<TDesEncryptDecrypt>(Key);
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 1);
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TPeer()
    {
        // Run looks at the flag at least every 50 ms while it waits, so the join is short. The
        // listening socket is closed after it, because the thread still polls that socket.
        FStop = true;
        FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }
    // Encrypted from the next request on (after "encrypt" was sent).
    void SendEncrypt() { FSendEncrypt = true; }

private:
    // Serves a single connection until the client closes it or the peer is stopped.
    void Run()
    {
        pollfd p{FListen, POLLIN, 0};
        while (!FStop && ::poll(&p, 1, 50) <= 0) {
        }
        if (FStop)
            return;
        const int fd = ::accept(FListen, nullptr, nullptr);
        // Without this, Nagle's algorithm could hold back small replies and distort the round
        // trip.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        QByteArray in;
        char buf[8192];
        bool encrypted = false;
        // Encrypted once up front, and incoming frames are not decrypted, so the encrypted trips
        // contain the port's cipher work and none of the peer's.
        const QByteArray replyFrame = FCipher ? FCipher->EncryptFrame(Reply) : QByteArray();
        while (!FStop) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            if (FEcho) {
                ::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
                continue;
            }
            // TCP keeps no message borders: one read may bring half a message or several, so bytes
            // are collected and each complete message is answered below.
            in.append(buf, n);
            for (;;) {
                qsizetype used = 0;
                // A frame is a 4-byte length, high byte first, and then that many bytes: 00 00 00
                // 40 means 64, so 68 are used up. With fewer than 4 bytes neither branch applies
                // and the loop waits for more.
                if (encrypted && in.size() >= 4) {
                    const auto* u = reinterpret_cast<const uchar*>(in.constData());
                    const qsizetype len = (qsizetype(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
                    if (in.size() >= 4 + len)
                        used = 4 + len;
                } else if (!encrypted) {
                    // The first closing brace ends a clear message, so requests sent to this peer
                    // must not hold one inside.
                    const qsizetype end = in.indexOf('}');
                    if (end >= 0)
                        used = end + 1;
                }
                if (used == 0)
                    break;
                in.remove(0, used);
                // The request that triggers the switch was still read as clear text. Its answer is
                // the clear encrypt event followed directly by the first encrypted reply, in one
                // send; from then on requests are read as frames.
                if (FSendEncrypt && !encrypted) {
                    const QByteArray e = "{[event~ok~\"F\"]~encrypt=[]}" + replyFrame;
                    ::send(fd, e.constData(), static_cast<size_t>(e.size()), MSG_NOSIGNAL);
                    encrypted = true;
                } else {
                    const QByteArray& r = encrypted ? replyFrame : Reply;
                    ::send(fd, r.constData(), static_cast<size_t>(r.size()), MSG_NOSIGNAL);
                }
            }
        }
        ::close(fd);
    }

    bool FEcho;
    std::unique_ptr<TDesEncryptDecrypt> FCipher;
    int FListen = -1;
    int FPort = 0;
    // Both flags are set by the benchmark's thread and read by the peer's, hence atomic.
    std::atomic<bool> FStop{false};
    std::atomic<bool> FSendEncrypt{false};
    std::thread FThread;
};

void BM_RawTcpEchoRoundTrip(benchmark::State& State)
{
    TPeer peer(true);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<quint16>(peer.Port()));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buf[1024];
    TLatencies times;
    for (auto _ : State) {
        times.Start();
        ::send(fd, Request.constData(), static_cast<size_t>(Request.size()), MSG_NOSIGNAL);
        qsizetype got = 0;
        // The echo may come back in pieces, so the trip ends when as many bytes have returned as
        // were sent.
        while (got < Request.size()) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got += n;
        }
        times.Stop();
    }
    ::close(fd);
    times.Report(State);
    State.SetItemsProcessed(State.iterations());
}
// Wall time, because much of a trip is spent waiting for the other thread, which this thread's CPU
// time would not show.
BENCHMARK(BM_RawTcpEchoRoundTrip)->UseRealTime();

// Shared by both port benchmarks. The peer and the owner are declared before the port, so the port
// is destroyed first, while the handler it was given still exists.
void PortRoundTrip(benchmark::State& State, bool Encrypted)
{
    QByteArray key;
    GenerateSessionKey(key);
    TPeer peer(false, Encrypted ? key : QByteArray());
    RegisterConnectRegisterReplies();
    TQxMsgHandler owner;
    auto port = TQxThread::CreateStarted<TGUIPort>(&owner);
    owner.SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), peer.Port()), port.get());
    // This exchange moves the link to encrypted frames before the clock starts. The port needs its
    // key first, since the reply to this request is already encrypted.
    if (Encrypted) {
        port->SetEncryptionKey(key);
        peer.SendEncrypt();
        owner.SendSync(std::make_unique<MConnectAgentGUIReq>(), port.get());
    }
    TLatencies times;
    for (auto _ : State) {
        times.Start();
        // The reply is freed at the end of the iteration, after Stop, so its destruction is not
        // timed.
        auto reply = owner.SendSync(std::make_unique<MConnectAgentGUIReq>(), port.get());
        times.Stop();
        if (!reply) {
            State.SkipWithError("no reply");
            break;
        }
    }
    owner.SendSync(std::make_unique<TCloseSocketMsg>(), port.get());
    times.Report(State);
    State.SetItemsProcessed(State.iterations());
}

void BM_PortRoundTrip(benchmark::State& State)
{
    PortRoundTrip(State, false);
}
BENCHMARK(BM_PortRoundTrip)->UseRealTime();

void BM_PortRoundTripEncrypted(benchmark::State& State)
{
    PortRoundTrip(State, true);
}
BENCHMARK(BM_PortRoundTripEncrypted)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
