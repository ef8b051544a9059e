// Server-to-agent messages through the real GUI port, from the simulated server over a socket:
// each sample reaches the owner as its class; a refused message costs only itself; mail text
// never reaches the log file, chat text only with sensitive logging.
#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/GuiProtocolU.h"

#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/MessageCatalogue.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/tests/TempHives.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentMessagesPortTestFile {

namespace {

class PortSession : public testing::Test {
protected:
    void Open()
    {
        ASSERT_TRUE(Server.Listen());
        Port = TQxThread::CreateStarted<TGUIPort>(&Owner, Clock);
        auto open = std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port());
        open->ReplyBox().SetTimeOut(60000);
        ASSERT_TRUE(dynamic_cast<TOpenSocketReply*>(Owner.SendSync(std::move(open), Port.get()).get()));
        // The client is connected before the server's thread has taken the connection; what the
        // server sends before that goes nowhere.
        ASSERT_TRUE(ixotest::waitFor([this] { return Server.Connected(); }));
    }

    std::unique_ptr<TQxMessage> Next()
    {
        Owner.SetTimeOut(60000);  // a hang guard only
        return Owner.WaitForMsg();
    }

    void TearDown() override
    {
        Port.reset();
        PublishAgentUserView(nullptr);
    }

    TTempHives Hives;
    ixotest::FakeClock Clock{1000};
    ccsim::TCcServer Server;
    TQxMsgHandler Owner;
    std::unique_ptr<TGUIPort> Port;
};

TEST_F(PortSession, EverySampleArrivesAsItsClassAndARefusedOneCostsOnlyItself)
{
    Open();
    std::map<std::string, std::string> classOf;
    for (const auto& row : TGUIProtocol::IncomingIdentifiers())
        classOf[row.Identifier] = row.ClassName;
    for (const auto& m : ccsim::MessageCatalogue()) {
        SCOPED_TRACE(m.Name);
        if (m.Refusal) {
            // The refused message and a valid one in the same write: the valid one arrives.
            Server.SendRaw(QByteArray(m.Text) + QByteArray(ccsim::FindCatalogueMessage(QStringLiteral("eventMsg"))->Text));
            auto next = Next();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->ClassName(), QStringLiteral("MEvent"));
        } else {
            Server.Send(QString::fromUtf8(m.Text));
            auto got = Next();
            ASSERT_TRUE(got);
            EXPECT_EQ(got->ClassName().toStdString(), classOf[m.Identifier]);
            // The port is the reply-to of what it built on the base.
            if (auto* a = dynamic_cast<TMsgToQxAgent*>(got.get())) {
                EXPECT_EQ(a->ReplyTo(), Port.get());
            }
        }
    }
}

struct LogRow {
    const char* name;
    bool logSensitive;
};
void PrintTo(const LogRow& R, std::ostream* Os) { *Os << R.name; }

class PortLogging : public PortSession, public testing::WithParamInterface<LogRow> {};

TEST_P(PortLogging, MailTextNeverChatTextOnlyWhenSensitive)
{
    const bool sensitive = GetParam().logSensitive;
    if (sensitive) {
        TQxRegistry reg;
        reg.SetLogSensitiveEndTime(
            QDateTime::currentDateTime().addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    auto view = std::make_shared<TAgentUserView>();
    view->LogSensitive = [sensitive] { return sensitive; };
    PublishAgentUserView(view);

    const QString mailText = QStringLiteral("MailBodyZq81");
    const QString chatText = QStringLiteral("ChatLineVx27");
    ixotest::TempFolder logDir;
    {
        TQxMasterLogger master(QStringLiteral("Vazad"));
        master.SetWriteLog(true);
        master.SetLoglevel(LOG_LVL_DEBUG);
        master.CreateLog(QStringLiteral("AgentGUI"))->InitLogToFile(QStringLiteral("Debug"), 2, 500, logDir.path());
        Open();
        Server.Send(QStringLiteral(R"({[event~ok~"F"]~deliverMail=[(unLock=false~contactId=7~size=40~soFar=12~text="%1")]})")
                        .arg(mailText));
        Server.Send(QStringLiteral(R"({[event~ok~"F"]~deliverChatEntry=[(unLock=false~contactId=7)~[(message="%1"~timeStamp="t"~alias="A"~source=customer)]]})")
                        .arg(chatText));
        // A refused mail chunk is quoted in the log: its text still is not.
        Server.Send(QStringLiteral(R"({[event~ok~"F"]~deliverMail=[(unLock=false~contactId=7~size=x~soFar=12~text="%1")]})")
                        .arg(mailText));
        Server.Send(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("eventMsg"))->Text));
        auto mail = Next();
        ASSERT_TRUE(dynamic_cast<MDeliverMail*>(mail.get()));
        EXPECT_EQ(static_cast<MDeliverMail*>(mail.get())->Text(), mailText);
        ASSERT_TRUE(dynamic_cast<MDeliverChatEntry*>(Next().get()));
        ASSERT_TRUE(dynamic_cast<MEvent*>(Next().get()));
        Port.reset();
    }
    QString all;
    QDirIterator it(logDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    ASSERT_TRUE(all.contains(QStringLiteral("MDeliverMail"))) << "the silent entry is written";
    ASSERT_TRUE(all.contains(QStringLiteral("Parsing of message failed")));
    EXPECT_FALSE(all.contains(mailText));
    EXPECT_EQ(all.contains(chatText), sensitive);
}

const LogRow LogRows[] = {{"SensitiveOff", false}, {"SensitiveOn", true}};
INSTANTIATE_TEST_SUITE_P(Rows, PortLogging, testing::ValuesIn(LogRows),
                         [](const testing::TestParamInfo<LogRow>& I) { return std::string(I.param.name); });

} // namespace

} // namespace AgentMessagesPortTestFile
