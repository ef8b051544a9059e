// The simulated server's answers to "changeContactDataKey", seen from a bare socket: the echo and
// the unlocking state message, a refusal, a delay, and messages scripted before the unlock.
#include "sim/ccserver/CcServer.h"

#include "agent/link/QxSocketU.h"
#include "sim/ccserver/tests/SocketReading.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactDataChangeTestFile {

using namespace ccsim;
using ccsim::test::ReadUntil;

namespace {

// Sent as one whole message and later compared with the text the server recorded. The quotes
// around the new value keep its space, and the expected echo has it in the same quotes.
const QByteArray Request =
    "{[request~ok~\"F\"]~changeContactDataKey=[(contactId=7~keyName=Name~newValue=\"Bob Smith\")]}";

struct ContactDataChange : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        ASSERT_EQ(Socket.DoStartCom(QStringLiteral("127.0.0.1"), Server.Port()), 0);
    }
    TCcServer Server;
    TQxSocket Socket;
};

// The last message of a successful answer, so the tests also use it as the tail at which ReadUntil
// stops.
const QByteArray Unlock = "{[event~ok~\"F\"]~agentGUIState=[(unLock=true~stateName=talking)]}";

TEST_F(ContactDataChange, IsRecordedAndAnsweredByTheEchoAndTheUnlockingState)
{
    ASSERT_EQ(Socket.DoSendData(Request, false), 0);
    EXPECT_EQ(ReadUntil(Socket, Unlock),
              "{[event~ok~\"F\"]~contactDataKeyChanged=[(unLock=false~contactId=7~keyName=Name~newValue=\"Bob Smith\")]}"
                  + Unlock);
    // Waiting for the record first also keeps back() from being called on an empty list.
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("changeContactDataKey"), 1));
    EXPECT_EQ(Server.Received().back().Text, QString::fromUtf8(Request));
}

TEST_F(ContactDataChange, ARefusalIsAnUnlockingOperationFailureNamingTheKey)
{
    TCcContactDataChange how;
    how.Refuse = true;
    Server.SetContactDataChange(how);
    ASSERT_EQ(Socket.DoSendData(Request, false), 0);
    const QByteArray failed = "{[event~ok~\"F\"]~operationFailed=[(unLock=true~function=\"changeContactDataKey\"~"
                              "reason=\"notAllowed\")~(keyName=Name)]}";
    // The expected text is also the tail that ends the read, so equality fails if anything, such
    // as an echo, came before the refusal.
    EXPECT_EQ(ReadUntil(Socket, failed), failed);
}

TEST_F(ContactDataChange, ScriptedMessagesComeFirstAndEverythingWaitsForTheDelay)
{
    TCcContactDataChange how;
    how.DelayMs = 300;
    how.Before << QStringLiteral("{[event~ok~\"F\"]~agentGUIState=[(unLock=false~stateName=wrapup)]}");
    Server.SetContactDataChange(how);
    // Taken before the send, so the measured time covers the whole 300 ms delay; the check allows
    // 10 ms of timer tolerance.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(Socket.DoSendData(Request, false), 0);
    const QByteArray all = ReadUntil(Socket, Unlock);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(290));
    // The scripted message has unLock=false and another state name, so it cannot end the read
    // early. The prefix runs into the start of the echo, which proves that nothing comes between
    // the two.
    EXPECT_TRUE(all.startsWith("{[event~ok~\"F\"]~agentGUIState=[(unLock=false~stateName=wrapup)]}"
                               "{[event~ok~\"F\"]~contactDataKeyChanged=[("))
        << all.toStdString();
    EXPECT_TRUE(all.endsWith(Unlock));
}

} // namespace

} // namespace ContactDataChangeTestFile
