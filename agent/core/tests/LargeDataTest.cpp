// Large-data transfers through the agent object: chunking (empty, 8193 units, a surrogate pair at
// the chunk edge), receivers served locally (live sender, cache file) or by the server, cancels,
// the private cache folder and the progress rounding.
#include "agent/core/LargeDataU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <sys/stat.h>

// This file's own names, apart from those of the test files compiled with it.
namespace LargeDataTestFile {

using namespace ixotest;

namespace {

// Puts the body into an event envelope, parses it and converts it to an owner message: the body
// getData=[...] becomes {[event~ok~"F"]~getData=[...]}. Text that does not parse throws, so a slip
// in a fixture ends the test instead of handing on a null message.
std::unique_ptr<TQxMessage> Server(const QString& Body, IQxMsgHandler* From)
{
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(QStringLiteral(R"({[event~ok~"F"]~)") + Body + QStringLiteral("}"));
    if (!parsed)
        throw std::runtime_error("fixture does not parse");
    return TGUIProtocol::APIToOwnerMsg(*parsed, From);
}

// Holds copies of the fields, so a test can look at them after the request itself is gone. A "get"
// entry leaves the sizes and the text empty; a "deliver" entry has dmClear as a mere filler.
struct Sent {
    QString Kind; // "deliver" or "get"
    int Size = 0, SoFar = 0;
    QString Text;
    TDataMode Mode = dmClear;
    QString Id;
};

class LargeDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        Port = std::make_unique<FakeGuiPort>(W.J, Agent.get());
        // The callback is set before Start, so the port does not run without it. Requests of other
        // types are not recorded, which keeps the counts in the tests to large-data traffic. FLock
        // guards FSent against the reads in the test body.
        Port->OnRequest = [this](TQxMessage& R) {
            std::lock_guard<std::mutex> lock(FLock);
            if (auto* d = dynamic_cast<MDeliverData*>(&R))
                FSent.push_back({"deliver", d->FSize, d->FSoFar, d->FText, dmClear, d->FId});
            else if (auto* g = dynamic_cast<MGetData*>(&R))
                FSent.push_back({"get", 0, 0, QString(), g->FMode, g->FContactId ? QString::number(g->FContactId) : g->FId});
        };
        Port->Start();
        Agent->SetRequestHandler(Port.get());
    }
    void TearDown() override
    {
        // The agent holds a raw pointer to the port, so it has to let go of it before the port is
        // destroyed.
        Agent->SetRequestHandler(nullptr);
        Port.reset();
        Agent.reset();
    }
    // What the port received once Count requests are in.
    std::vector<Sent> SentWhen(std::size_t Count)
    {
        // The wait is for at least Count entries, and a timeout fails the test but still returns
        // what is there. The lock is taken anew for each look, so the callback can add entries in
        // between.
        EXPECT_TRUE(waitFor([&] {
            std::lock_guard<std::mutex> lock(FLock);
            return FSent.size() >= Count;
        }));
        std::lock_guard<std::mutex> lock(FLock);
        return FSent;
    }
    std::size_t SentCount()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FSent.size();
    }
    // Runs the agent's waiting mail by hand, so a test decides when a first chunk or a local
    // completion happens.
    void Drain() { Agent->WMIncomingMail(); }
    void ServerAsks(const QString& Mode, int ContactId = 42)
    {
        Agent->HandleOneMsg(Server(QStringLiteral("getData=[(unLock=false~contactId=%1~dataName=emailSend~mode=%2)]")
                                       .arg(ContactId)
                                       .arg(Mode),
                                   Agent.get()));
    }

    TempFolder Runtime;
    // Env reads the path of Runtime, so Runtime must be declared first. W and the agent come
    // later, so they already see the cache root inside the temporary folder.
    ScopedEnv Env{"XDG_CACHE_HOME", Runtime.path().toUtf8()};
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<FakeGuiPort> Port;
    std::mutex FLock;
    std::vector<Sent> FSent;
};

class Sender : public TLargeDataSender {
public:
    using TLargeDataSender::TLargeDataSender;
    // Readable while the transfer is still open; a sender that has finished frees itself, and the
    // flag goes with it.
    bool Done = false;

protected:
    void WhenDone() override
    {
        Done = true;
        TLargeDataSender::WhenDone();
    }
};

// Reports through pointers into the test's locals, because the object leaves the agent's list on
// completion. The locals must outlive it. The value is copied out before the base class does its
// own work for the end.
class Receiver : public TLargeDataReceiver {
public:
    Receiver(TQxAgent& A, int Id, const QString& Name, bool* DoneFlag, QString* Text)
        : TLargeDataReceiver(A, Id, Name, false, nullptr), FDoneFlag(DoneFlag), FText(Text)
    {
    }
    bool Local = false;

protected:
    void LocalDataFound(TLargeDataSender*) override { Local = true; }
    void WhenDone() override
    {
        *FDoneFlag = true;
        *FText = Value();
        TLargeDataReceiver::WhenDone();
    }

private:
    bool* FDoneFlag;
    QString* FText;
};

struct ChunkRow {
    const char* Name;
    QString Text;
    // The second number includes the chunk itself, so the last one equals the length of the text:
    // 8192 units and then 1 more give (8192, 8192) and (1, 8193).
    std::vector<std::pair<int, int>> Chunks; // (length, so far)
};
void PrintTo(const ChunkRow& R, std::ostream* Os) { *Os << R.Name; }

// Overwrites two units and so keeps the length; Index + 1 must lie below Length. The two halves
// together are one character, U+1F600.
QString PairAt(int Index, int Length)
{
    QString t(Length, QLatin1Char('a'));
    t[Index] = QChar(0xD83D);
    t[Index + 1] = QChar(0xDE00);
    return t;
}

class Chunking : public LargeDataFixture, public ::testing::WithParamInterface<ChunkRow> {};

TEST_P(Chunking, SendsAsTheServerAsks)
{
    const ChunkRow& r = GetParam();
    auto* s = new Sender(*Agent, 42, QStringLiteral("emailSend"), r.Text, false, nullptr);
    EXPECT_EQ(SentCount(), 0u) << "the first chunk waits for the agent's next drain";
    Drain();
    // Starts at 1 because the drain already sent the first chunk; each further one needs a
    // "continue". The empty text has one chunk, so the loop does not run and a single empty
    // delivery is expected.
    for (std::size_t i = 1; i < r.Chunks.size(); ++i)
        ServerAsks(QStringLiteral("continue"));
    const auto sent = SentWhen(r.Chunks.size());
    ASSERT_EQ(sent.size(), r.Chunks.size());
    QString joined;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].Kind, "deliver");
        EXPECT_EQ(sent[i].Text.size(), r.Chunks[i].first) << i;
        EXPECT_EQ(sent[i].SoFar, r.Chunks[i].second) << i;
        EXPECT_EQ(sent[i].Size, r.Text.size());
        EXPECT_EQ(sent[i].Id, "42");
        joined += sent[i].Text;
    }
    EXPECT_EQ(joined, r.Text);
    // Done: the sender freed itself.
    EXPECT_EQ(Agent->LargeDataSenderList()->Count(), 0);
    (void)s;
}

// A chunk holds at most 8192 units. In the last row the pair sits at 8191 and 8192, so a cut after
// 8192 units would split it. The first chunk therefore stops at 8191, and 8194 - 8191 = 3 units
// remain: the pair and one letter.
const ChunkRow ChunkRows[] = {
    {"Empty", QString(), {{0, 0}}},
    {"OneOver", QString(8193, QLatin1Char('x')), {{8192, 8192}, {1, 8193}}},
    {"PairAtTheEdge", PairAt(8191, 8194), {{8191, 8191}, {3, 8194}}},
};
INSTANTIATE_TEST_SUITE_P(Rows, Chunking, ::testing::ValuesIn(ChunkRows),
                         [](const ::testing::TestParamInfo<ChunkRow>& I) { return std::string(I.param.Name); });

TEST_F(LargeDataFixture, ServerCancelFreesTheSenderWithoutWhenDone)
{
    bool freed = false;
    // 9000 units need two chunks, so the sender is still alive after the first drain and its flag
    // can be read. After the cancel the pointer is dead, and the test asks the agent's list
    // instead.
    auto* s = new Sender(*Agent, 42, QStringLiteral("emailSend"), QString(9000, QLatin1Char('y')), false, nullptr);
    Drain();
    EXPECT_FALSE(s->Done);
    ServerAsks(QStringLiteral("cancel"));
    freed = Agent->LargeDataSenderList()->Count() == 0;
    EXPECT_TRUE(freed);
    EXPECT_EQ(SentWhen(1).size(), 1u);
}

TEST_F(LargeDataFixture, ReceiverServedByALiveSenderAsksNothing)
{
    new Sender(*Agent, 42, QStringLiteral("emailRecv"), QStringLiteral("draft text"), false, nullptr);
    bool done = false;
    QString text;
    new Receiver(*Agent, 42, QStringLiteral("emailRecv"), &done, &text);
    EXPECT_FALSE(done) << "completes on the next drain";
    Drain();
    EXPECT_TRUE(done);
    EXPECT_EQ(text, "draft text");
    EXPECT_EQ(Agent->LargeDataReceiverList()->Count(), 0);
    // Waits for the sender's own delivery, so the loop has an entry to look at.
    for (const Sent& s : SentWhen(1))
        EXPECT_NE(s.Kind, "get");
}

TEST_F(LargeDataFixture, ReceiverFromServerThenFromTheCache)
{
    bool done = false;
    QString text;
    new Receiver(*Agent, 42, QStringLiteral("emailRecv"), &done, &text);
    auto sent = SentWhen(1);
    EXPECT_EQ(sent[0].Kind, "get");
    EXPECT_EQ(sent[0].Mode, dmClear);
    const QString whole = QString(20000, QChar(0x00E9));
    for (int soFar = 0; soFar < whole.size();) {
        const int n = std::min(8192, static_cast<int>(whole.size()) - soFar);
        // Counted up before the message is built, because the wire's soFar includes the chunk
        // being delivered. The 20000 units go as 8192, 8192 and 3616, with soFar 8192, 16384 and
        // 20000. The first two make the receiver ask to continue, which gives three requests with
        // the opening one.
        soFar += n;
        Agent->HandleOneMsg(Server(QStringLiteral("deliverData=[(unLock=false~contactId=42~dataName=emailRecv~size=%1~soFar=%2~text=\"%3\")]")
                                       .arg(whole.size())
                                       .arg(soFar)
                                       .arg(whole.mid(soFar - n, n)),
                                   Agent.get()));
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(text, whole);
    sent = SentWhen(3);
    EXPECT_EQ(sent[1].Mode, dmContinue);
    EXPECT_EQ(sent[2].Mode, dmContinue);

    // Cached, privately.
    QString path;
    ASSERT_TRUE(GetLargeDataCachePath(42, QStringLiteral("emailRecv"), path));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(LargeDataCacheRoot()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    done = false;
    text.clear();
    const std::size_t before = SentCount();
    new Receiver(*Agent, 42, QStringLiteral("emailRecv"), &done, &text);
    Drain();
    EXPECT_TRUE(done);
    EXPECT_EQ(text, whole);
    EXPECT_EQ(SentCount(), before);
}

TEST_F(LargeDataFixture, FreeingAnIncompleteReceiverCancels)
{
    bool done = false;
    QString text;
    auto* r = new Receiver(*Agent, 43, QStringLiteral("emailRecv"), &done, &text);
    // Nothing was delivered, so the receiver is still the test's to delete. Its constructor sent
    // the first request, and the cancel is the second.
    delete r;
    const auto sent = SentWhen(2);
    EXPECT_EQ(sent[1].Mode, dmCancel);
    EXPECT_EQ(sent[1].Id, "43");
}

TEST_F(LargeDataFixture, CacheRootThatIsALinkIsNotUsed)
{
    TempFolder elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), Runtime.path(QStringLiteral("IxoMail"))));
    EXPECT_TRUE(LargeDataCacheRoot().isEmpty());
    EXPECT_FALSE(SaveLargeDataCacheFile(42, QStringLiteral("emailRecv"), QStringLiteral("x")));
    DeleteLargeDataCache();
    EXPECT_TRUE(QFileInfo(elsewhere.path()).isDir()) << "the link's target stays";
}

TEST(LargeDataProgress, HalvesRoundToEven)
{
    // The two halves go different ways, 12.5 down and 37.5 up. Cutting off would give 37 for the
    // second, and rounding halves up would give 13 for the first.
    EXPECT_EQ(LargeDataProgressPosition(100, 1, 8), 12);  // 12.5
    EXPECT_EQ(LargeDataProgressPosition(100, 3, 8), 38);  // 37.5
    EXPECT_EQ(LargeDataProgressPosition(100, 1, 3), 33);
    EXPECT_EQ(LargeDataProgressPosition(100, 8193, 8193), 100);
}

} // namespace

} // namespace LargeDataTestFile
