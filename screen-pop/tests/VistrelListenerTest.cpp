// The listener under the loads a browser puts on it (idle keep-alive connections, unfinished
// request heads, many connections), the origin rules for browser requests, and the bound on
// waiting pops. Real sockets on the loopback address.

#include "platform/registry/tests/TempHives.h"

#include "QxCommon/QxDialogsU.h"
#include "screen-pop/QxVistrel_Main.h"
#include "screen-pop/tests/VistrelFormFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numeric>
#include <chrono>
#include <optional>
#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace VistrelListenerTestFile {

using namespace poptest;

namespace {

// A raw connection to the listener, closed at the end.
class TRawConnection {
public:
    explicit TRawConnection(int Port)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(Port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        FConnected = ::connect(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TRawConnection() { ::close(FSocket); }
    TRawConnection(const TRawConnection&) = delete;
    TRawConnection& operator=(const TRawConnection&) = delete;

    bool Connected() const { return FConnected; }
    void Send(const std::string& Text) { (void)::send(FSocket, Text.data(), Text.size(), MSG_NOSIGNAL); }
    // Sends no more (the server reads the end).
    void EndSending() { ::shutdown(FSocket, SHUT_WR); }
    // Reads one answer's head (the answers here have empty bodies).
    bool ReadAnswer()
    {
        std::string got;
        char buf[512];
        while (got.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(FSocket, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            got.append(buf, static_cast<size_t>(n));
        }
        return got.rfind("HTTP/1.1 200", 0) == 0;
    }
    // The status line of the next answer; empty when the connection ends first.
    std::string StatusLine()
    {
        std::string got;
        char buf[512];
        while (got.find("\r\n") == std::string::npos) {
            const ssize_t n = ::recv(FSocket, buf, sizeof buf, 0);
            if (n <= 0)
                return {};
            got.append(buf, static_cast<size_t>(n));
        }
        return got.substr(0, got.find("\r\n"));
    }
    // Sends Bytes in pieces until all went or the server closed; what went.
    size_t SendBody(size_t Bytes, bool Chunked)
    {
        const std::string piece(1 << 20, 'x');
        char head[32];
        std::snprintf(head, sizeof head, "%zx\r\n", piece.size());
        size_t sent = 0;
        while (sent < Bytes) {
            if (Chunked && ::send(FSocket, head, std::strlen(head), MSG_NOSIGNAL) <= 0)
                break;
            const ssize_t n = ::send(FSocket, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (n <= 0 || (Chunked && ::send(FSocket, "\r\n", 2, MSG_NOSIGNAL) <= 0))
                break;
            sent += static_cast<size_t>(n);
        }
        return sent;
    }
    // Whether the server still holds the connection open (nothing to read, no end).
    bool StillOpen() const
    {
        char c;
        const ssize_t n = ::recv(FSocket, &c, 1, MSG_DONTWAIT | MSG_PEEK);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    int FSocket = -1;
    bool FConnected = false;
};

// A browser's connection left open after its first request.
std::unique_ptr<TRawConnection> IdleKeepAlive(int Port)
{
    auto c = std::make_unique<TRawConnection>(Port);
    c->Send("GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_TRUE(c->ReadAnswer());
    return c;
}

std::unique_ptr<TRawConnection> UnfinishedHead(int Port)
{
    auto c = std::make_unique<TRawConnection>(Port);
    c->Send("POST / HTTP/1.1\r\nHost: localhost\r\n");
    return c;
}

// Held connections stay held however slowly the machine sets them up: a slow run must not see
// the first ones time out before the last is open.
struct TLongIdleTimeOut {
    TLongIdleTimeOut() { TPopListener::SetIdleTimeOutForTests(60); }
    ~TLongIdleTimeOut() { TPopListener::SetIdleTimeOutForTests(0); }
};

class VistrelListenerTest : public TVistrelFormFixture {
protected:
    QString APop(const QString& Id) { return Chunk("0", "true", Base64(ContactData(Id, "answer"))); }
};

// The process's resident memory in KiB.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Whether everything sent to the listener on Port has been read by it: no byte waits in the
// queues of the connections' sockets, on either side (the kernel's table of IPv4 sockets).
bool AllReadByTheListener(int Port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column heads
    while (std::getline(table, line)) {
        unsigned localPort = 0, remotePort = 0;
        unsigned long tx = 0, rx = 0;
        if (std::sscanf(line.c_str(), " %*d: %*x:%x %*x:%x %*x %lx:%lx", &localPort, &remotePort, &tx, &rx) != 4)
            continue;
        if ((localPort == unsigned(Port) && rx != 0) || (remotePort == unsigned(Port) && tx != 0))
            return false;
    }
    return true;
}

} // namespace

// A body of any size, of any type, with or without a foreign origin (a no-cors POST any page can
// send), is refused from the request's head: 413 (or the origin's 400) at once, nothing of it
// held. A body without a length is cut off at the bound.
TEST_F(VistrelListenerTest, AnOversizedBodyIsRefusedBeforeItIsRead)
{
    Start();
    const long before = ResidentKb();
    const struct {
        const char* Name;
        const char* Head;
        bool Chunked;
        const char* Status;
    } rows[] = {
        {"1 GiB of text", "Content-Type: text/plain\r\nContent-Length: 1073741824\r\n", false, "HTTP/1.1 413"},
        {"1 GiB of octets", "Content-Type: application/octet-stream\r\nContent-Length: 1073741824\r\n", false, "HTTP/1.1 413"},
        {"1 GiB of form", "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1073741824\r\n", false, "HTTP/1.1 413"},
        {"1 GiB from a foreign page", "Origin: https://evil.example\r\nContent-Type: text/plain\r\nContent-Length: 1073741824\r\n", false,
         "HTTP/1.1 400"},
        {"a length beyond any number", "Content-Type: text/plain\r\nContent-Length: 99999999999999999999999\r\n", false, "HTTP/1.1 413"},
        {"chunked text", "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n", true, "HTTP/1.1 413"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TRawConnection c(port);
        ASSERT_TRUE(c.Connected());
        c.Send(std::string("POST / HTTP/1.1\r\nHost: localhost\r\n") + row.Head + "\r\n");
        // What a browser or curl sends before it sees the answer and stops: the answer comes
        // with the head, a chunked body's at the bound.
        std::thread sender([&] { c.SendBody(row.Chunked ? TPopListener::MaxBody + (2u << 20) : 1u << 20, row.Chunked); });
        EXPECT_EQ(c.StatusLine().substr(0, 12), row.Status);
        sender.join();
    }
    EXPECT_LT(ResidentKb() - before, 100 * 1024);
    // A form body of a pop still goes through.
    httplib::Result r = Post(APop("1"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

// The forms being served are bounded together: while two unfinished forms of the largest size
// hold the bound, another form is read, dropped and answered 503 with "Retry-After: 1" (logged
// once), and forms are served again once one of the two is given up.
TEST_F(VistrelListenerTest, FormsBeyondTheBoundOnBodiesInFlightAreAnswered503)
{
    static_assert(TPopListener::MaxBodiesInFlight == 2 * TPopListener::MaxBody);
    TLongIdleTimeOut longIdle;
    Start();
    std::vector<std::unique_ptr<TRawConnection>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<TRawConnection>(port));
        held.back()->Send("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: " + std::to_string(TPopListener::MaxBody) + "\r\n\r\npopString=");
    }
    // A form that names no pop: served, it changes nothing. Its status and "Retry-After".
    const auto probe = [&] {
        httplib::Client c("127.0.0.1", port);
        httplib::Result r = c.Post("/", "probe=1", "application/x-www-form-urlencoded");
        return r ? std::pair(r->status, r->get_header_value("Retry-After")) : std::pair(0, std::string());
    };
    // Refused once both held forms are counted (their heads read).
    ASSERT_TRUE(ixotest::waitFor([&] { return probe().first == 503; }));
    EXPECT_EQ(probe(), std::pair(503, std::string("1")));
    for (const auto& c : held)
        EXPECT_TRUE(c->StillOpen());
    held.front().reset();
    ASSERT_TRUE(ixotest::waitFor([&] { return probe().first == 200; }));
    const QString logged = QStringLiteral("Http server: %1 bytes of forms are being served, a form refused (503)")
                               .arg(TPopListener::MaxBodiesInFlight);
    ASSERT_TRUE(ixotest::waitFor([&] { return Logged(logged); }));
    EXPECT_EQ(LoggedCount(logged), 1);
    EXPECT_EQ(Pops(), 0);
}

// Forms at once, with a length and without (chunked, whose size shows only at their end), their
// pieces interleaved: the earliest to arrive that fit within the bound together are served, each
// later one is answered 503, and never all of them. The heads arrive one by one; every body then
// comes a piece of each in turn, and ends only once the listener has read all of them but their
// last byte.
TEST_F(VistrelListenerTest, FormsAtOnceAreAdmittedInTheOrderTheyArrived)
{
    TLongIdleTimeOut longIdle;
    constexpr size_t MiB = 1u << 20;
    struct TShape {
        bool Chunked;
        size_t Size;
    };
    const struct {
        const char* Name;
        std::vector<TShape> Forms;
        int Served;
    } rows[] = {
        {"32 chunked of 15 MiB", std::vector<TShape>(32, {true, 15 * MiB}), 2},
        {"8 chunked of 6 MiB", std::vector<TShape>(8, {true, 6 * MiB}), 5},
        {"chunked and sized of 10 MiB by turns", {{true, 10 * MiB}, {false, 10 * MiB}, {true, 10 * MiB}, {false, 10 * MiB}, {true, 10 * MiB}}, 3},
        {"sized of 16 MiB first, then chunked of 15 MiB", {{false, 16 * MiB}, {true, 15 * MiB}, {true, 15 * MiB}}, 2},
        {"sized of 15 MiB after a chunked one", {{true, 15 * MiB}, {false, 15 * MiB}, {false, 15 * MiB}}, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::atomic<int> arrived{0};
        std::mutex lock;
        std::vector<int> served;
        TPopListener listener([&](const TPopListener::TRequest&) {
            ++arrived;
            return std::optional<TPopListener::TResponse>();
        },
                              [&](const TPopListener::TRequest& R) {
                                  std::lock_guard<std::mutex> l(lock);
                                  served.push_back(R.Params.value(0).second.toInt());
                                  return TPopListener::TResponse{};
                              });
        ASSERT_TRUE(listener.Listen(port));
        const size_t n = row.Forms.size();
        // Form i's body: "n=i&popString=xx…" of its size.
        const auto bytes = [&](size_t I, size_t From, size_t Length) {
            std::string lead = "n=" + std::to_string(I) + "&popString=";
            std::string out(Length, 'x');
            for (size_t p = From; p < std::min(From + Length, lead.size()); ++p)
                out[p - From] = lead[p];
            return out;
        };
        const auto send = [&](TRawConnection& C, size_t I, size_t From, size_t Length) {
            const std::string data = bytes(I, From, Length);
            if (!row.Forms[I].Chunked)
                return C.Send(data);
            char head[32];
            std::snprintf(head, sizeof head, "%zx\r\n", Length);
            C.Send(head + data + "\r\n");
        };
        std::vector<std::unique_ptr<TRawConnection>> cs;
        for (size_t i = 0; i < n; ++i) {
            cs.push_back(std::make_unique<TRawConnection>(port));
            ASSERT_TRUE(cs.back()->Connected());
            cs.back()->Send("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                            + (row.Forms[i].Chunked ? std::string("Transfer-Encoding: chunked\r\n")
                                                    : "Content-Length: " + std::to_string(row.Forms[i].Size) + "\r\n")
                            + "\r\n");
            ASSERT_TRUE(ixotest::waitFor([&] { return arrived == int(i + 1); }));
        }
        std::vector<size_t> sent(n, 0);
        for (bool more = true; more;) {
            more = false;
            for (size_t i = 0; i < n; ++i) {
                const size_t piece = std::min<size_t>(MiB / 2, row.Forms[i].Size - 1 - sent[i]);
                if (piece == 0)
                    continue;
                send(*cs[i], i, sent[i], piece);
                sent[i] += piece;
                more = true;
            }
        }
        ASSERT_TRUE(ixotest::waitFor([&] { return AllReadByTheListener(port); }));
        for (size_t i = 0; i < n; ++i) {
            send(*cs[i], i, sent[i], 1);
            if (row.Forms[i].Chunked)
                cs[i]->Send("0\r\n\r\n");
        }
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(cs[i]->StatusLine().substr(0, 12), int(i) < row.Served ? "HTTP/1.1 200" : "HTTP/1.1 503") << "form " << i;
        std::lock_guard<std::mutex> l(lock);
        std::sort(served.begin(), served.end());
        std::vector<int> first(size_t(row.Served));
        std::iota(first.begin(), first.end(), 0);
        EXPECT_EQ(served, first);
    }
}

// A form whose body ends before its length (the client gone) is no request: nothing of it is
// served, so a cut-off "terminate" ends nothing.
TEST_F(VistrelListenerTest, AFormCutShortIsNotServed)
{
    Start();
    TRawConnection c(port);
    ASSERT_TRUE(c.Connected());
    c.Send("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: 100\r\n\r\npopString=terminate%3D1");
    c.EndSending();
    // Closed without an answer once the listener gave the request up.
    EXPECT_EQ(c.StatusLine(), "");
    // A request after it, once handled, shows that nothing before it was.
    ASSERT_TRUE(Post("probe"));
    ASSERT_TRUE(ixotest::waitFor([&] { return Logged("Vistrel message lack parameters! Message:probe (18010)"); }));
    EXPECT_EQ(ends->size(), 0);
    EXPECT_FALSE(Logged("Vistrel recieved terminate message"));
}

// "terminate" while a rule runs without end (on the GUI thread, as web pops run) interrupts the
// rule and ends the program at once, not after the rule's time-out.
TEST_F(VistrelListenerTest, TerminateInterruptsARunningRule)
{
    const QString started = hives.Path("started");
    WriteFile(rule, "function Vistrel() { new ActiveXObject(\"Scripting.FileSystemObject\").CreateTextFile(\""
                        + started.toUtf8() + "\").Close(); while (true) {} }\n");
    Start();
    std::chrono::steady_clock::time_point asked;
    std::thread terminator([&] {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!QFile::exists(started) && std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
        asked = std::chrono::steady_clock::now();
        Post("terminate=1");
    });
    ASSERT_TRUE(Post(APop("spin")));
    ASSERT_TRUE(ixotest::waitFor([&] { return ends->size() == 1; }));
    const auto ended = std::chrono::steady_clock::now();
    terminator.join();
    EXPECT_TRUE(QFile::exists(started));
    EXPECT_LT(ended - asked, std::chrono::seconds(1));
}

TEST_F(VistrelListenerTest, HeldConnectionsDoNotHoldUpThePop)
{
    TLongIdleTimeOut longIdle;
    struct {
        const char* Name;
        int Idle;
        int Unfinished;
    } rows[] = {{"4 idle keep-alive", 4, 0}, {"8 idle keep-alive", 8, 0}, {"4 unfinished heads", 0, 4}};
    Start();
    int pops = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::vector<std::unique_ptr<TRawConnection>> held;
        for (int i = 0; i < row.Idle; ++i)
            held.push_back(IdleKeepAlive(port));
        for (int i = 0; i < row.Unfinished; ++i)
            held.push_back(UnfinishedHead(port));
        httplib::Result r = Post(APop(QStringLiteral("H%1").arg(pops)));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        // Answered while every held connection still holds its thread: the pop did not wait for
        // any of them to time out.
        for (const auto& c : held)
            EXPECT_TRUE(c->StillOpen());
        ++pops;
        ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == pops; }));
    }
}

TEST_F(VistrelListenerTest, TheConnectionAfterTheLimitIsServedWhenASlotFrees)
{
    TLongIdleTimeOut longIdle;
    Start();
    std::vector<std::unique_ptr<TRawConnection>> held;
    for (int i = 0; i < TPopListener::MaxConnections; ++i)
        held.push_back(IdleKeepAlive(port));
    std::optional<int> status;
    std::thread client([&] {
        if (httplib::Result r = Post(APop("L65")))
            status = r->status;
    });
    // The 65th waits while every slot is held (the idle time-out is far off) ...
    const bool waited = ixotest::waitFor([&] { return LoggedCount("Http server: 64 connections are being served, 1 waiting") == 1; });
    EXPECT_EQ(Pops(), 0);
    // ... and is served once a browser closes one of them.
    held.front().reset();
    client.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(status, 200);
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
    EXPECT_EQ(LoggedCount("Http server: 64 connections are being served, 1 waiting"), 1);
}

TEST_F(VistrelListenerTest, BrowserRequestsMustComeFromTheMachineOrAnAllowedOrigin)
{
    SetValue(HKEY_LOCAL_MACHINE, "VistrelAllowedOrigins", "https://agent.example.com; HTTPS://Other.example:8443");
    Start();
    struct {
        const char* Name;
        httplib::Headers Headers;
        bool Served;
    } rows[] = {
        {"no origin", {}, true},
        {"loopback page", {{"Origin", "http://localhost:8080"}}, true},
        {"IPv6 loopback page", {{"Origin", "http://[::1]:3000"}}, true},
        {"allowed origin", {{"Origin", "https://agent.example.com"}}, true},
        {"allowed origin in other case", {{"Origin", "https://other.example:8443"}}, true},
        {"same-site image from a loopback page", {{"Sec-Fetch-Site", "same-site"}, {"Referer", "http://127.0.0.1:3000/p?q=1"}}, true},
        {"foreign origin", {{"Origin", "https://evil.example"}}, false},
        {"look-alike origin", {{"Origin", "https://agent.example.com.evil.example"}}, false},
        {"allowed host on another port", {{"Origin", "https://agent.example.com:444"}}, false},
        {"opaque origin", {{"Origin", "null"}}, false},
        {"cross-site without origin or referer", {{"Sec-Fetch-Site", "cross-site"}}, false},
        {"cross-site with a foreign referer", {{"Sec-Fetch-Site", "cross-site"}, {"Referer", "https://evil.example/x"}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        if (row.Served) {
            httplib::Client c("127.0.0.1", port);
            httplib::Result r = c.Get("/", row.Headers);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
            continue;
        }
        // A form any page could send: refused before it is read, so nothing ends.
        httplib::Result r = Post("terminate=1", row.Headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400);
        EXPECT_EQ(r->body, "18011");
    }
    ASSERT_TRUE(ixotest::waitFor([&] { return LoggedCount("Pop was initiaded from other than localhost: 127.0.0.1 (") == 6; }));
    EXPECT_EQ(LoggedCount("Pop was initiaded from other than localhost: 127.0.0.1 (Origin: https://evil.example) (18011)"), 1);
    EXPECT_EQ(ends->size(), 0);
    EXPECT_TRUE(notices->isEmpty());

    // An allowed page may end the program; the log says who asked.
    Post("terminate=1", {{"Origin", "http://localhost:8080"}});
    ASSERT_TRUE(ixotest::waitFor([&] { return ends->size() == 1; }));
    EXPECT_EQ(LoggedCount("Terminate request from 127.0.0.1, origin http://localhost:8080"), 1);
}

TEST_F(VistrelListenerTest, AtMost32PopsWait)
{
    TForm1& f = Start();
    Post(APop("first"));
    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 1; }));
    // This thread serves the pop objects; while it sends requests it serves nothing, so the
    // worker's pop in progress waits for it (a slow rule) and the rest queue up.
    Post(APop("running"));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (f.WebPopMsgHandler().WaitingPops() != 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    ASSERT_EQ(f.WebPopMsgHandler().WaitingPops(), 0);
    for (int i = 0; i < 198; ++i)
        ASSERT_EQ(Post(APop(QStringLiteral("P%1").arg(i)))->status, 200);
    EXPECT_EQ(f.WebPopMsgHandler().WaitingPops(), TWebPopMsgHandler::MaxWaitingPops);

    ASSERT_TRUE(ixotest::waitFor([&] { return Pops() == 2 + TWebPopMsgHandler::MaxWaitingPops; }));
    ASSERT_TRUE(ixotest::waitFor([&] { return LoggedCount("Vistrel pop dropped: 32 pops are waiting. Contact id: ") == 198 - 32; }));
    EXPECT_EQ(LoggedCount("Vistrel pop dropped: 32 pops are waiting. Contact id: P32 (18017)"), 1);
    // The ones that waited ran in their order.
    EXPECT_EQ(f.SessionVariables().GetParamByName("lastContact").toString(), "P31");
    ASSERT_TRUE(ixotest::waitFor([&] { return notices->size() == 1; }));
    EXPECT_EQ(notices->at(0).value(1).toString(), "Vistrel failed. (18017)");

    // Once the queue has emptied, the next drop is noticed again.
    ixotest::waitFor([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(notices->size(), 1);
}

} // namespace VistrelListenerTestFile
