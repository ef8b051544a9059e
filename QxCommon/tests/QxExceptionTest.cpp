/*
 * Checks that the exception classes write their own log entry as they are constructed, and how a
 * database exception is built from an error number or from another exception. Each test creates or
 * throws one, then compares its properties with the text gathered by the fixture's log capture.
 * Failures that mean a broken database link also go to a process-wide hook, which the fixture
 * clears after each test.
 */
#include "QxCommon/QxExceptionU.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

// This file's own names, apart from those of the test files compiled with it.
namespace QxExceptionTestFile {

namespace {

class QxException : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no test searches a log that was never opened.
    void SetUp() override { ASSERT_TRUE(FLog.Started()); }
    // The hook set in the link test refers to a local counter, so it must not outlive the test.
    void TearDown() override { SetLostConnectionHook({}); }

    TLogCapture FLog;
};

TEST_F(QxException, WritesItselfToTheLogOnceWhenCreated)
{
    try {
        throw EQxException(QStringLiteral("TQxThing"), QStringLiteral("DoIt"), QStringLiteral("went wrong"));
    } catch (const EQxException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("went wrong"));
        EXPECT_EQ(e.Module(), QStringLiteral("TQxThing"));
        EXPECT_EQ(e.ProcedureName(), QStringLiteral("DoIt"));
    }
    const QString text = FLog.Text();
    // Exactly one entry: throwing and catching must not add a second to the one written by the
    // constructor.
    EXPECT_EQ(text.count(QStringLiteral("<Description>: Error in DoIt: went wrong")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Module>: TQxThing")));
}

TEST_F(QxException, DatabaseExceptionTakesItsTextByProcedureAndLogsTheNumber)
{
    // Never thrown, since construction alone has to produce the entry.
    EQxDatabaseException e(3, QStringLiteral("TAppSrvConn"), QStringLiteral("CallSP"),
                           QStringLiteral("cdsSubAreaGet"), QStringLiteral("@x=1"), nullptr);
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_EQ(e.ErrorMsg(), QStringLiteral("Unknown error for procedure cdsSubAreaGet (3)."));
    EXPECT_EQ(e.SPName(), QStringLiteral("cdsSubAreaGet"));
    EXPECT_TRUE(FLog.Text().contains(
        QStringLiteral("<Description>: CallSP SP: cdsSubAreaGet(@x=1)Error: [3] \r\n")));
    // Database exceptions use their own layout, naming the procedure with its parameters, in place
    // of the general "Error in" prefix.
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("Error in CallSP")));
}

TEST_F(QxException, WrappedExceptionLogsItsMessageAndClassWithoutNumber)
{
    const auto e = EQxDatabaseException::CreateFromException(
        std::runtime_error("disk on fire"), QStringLiteral("TAppSrvConn"), QStringLiteral("Open"),
        QStringLiteral("cdsGroupGet"), QString(), nullptr);
    // -1 marks an error without a number. The log then shows the message with the class name in
    // brackets, and must not show "[-1]".
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_EQ(e.ErrorMsg(), QStringLiteral("disk on fire"));
    const QString text = FLog.Text();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Open SP: cdsGroupGet()Error: disk on fire (std::runtime_error)\r\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Error: [")));
}

TEST_F(QxException, BrokenLinkIsReportedUnlessItTimedOut)
{
    struct Row {
        const char* name;
        // A function and not a stored exception, so that each row throws its exact class; a copy
        // kept as the base class would lose it.
        std::function<void()> raise;
        bool lost;
        QString message;
    };
    const QString failed = QStringLiteral("Connection with the database failed.");
    // The two socket rows differ only in their message, so it is the text that tells a time-out
    // from a broken link. A time-out keeps its message and leaves the hook alone; a broken link
    // gets the general text.
    const std::vector<Row> rows = {
        {"socket error", [] { throw ESocketError(QStringLiteral("Connection reset")); }, true, failed},
        {"socket time-out", [] { throw ESocketError(QStringLiteral("Timeout expired")); }, false,
         QStringLiteral("Timeout expired")},
        {"ole exception", [] { throw EOleException(QStringLiteral("RPC server unavailable")); }, true, failed},
        {"ole system error", [] { throw EOleSysError(QStringLiteral("Class not registered")); }, true, failed},
        {"other exception", [] { throw Exception(QStringLiteral("Bad value")); }, false,
         QStringLiteral("Bad value")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int lost = 0;
        // Set anew for each row, because the hook refers to that row's own counter.
        SetLostConnectionHook([&lost] { ++lost; });
        try {
            r.raise();
        } catch (const std::exception& caught) {
            const auto e = EQxDatabaseException::CreateFromException(
                caught, QStringLiteral("M"), QStringLiteral("P"), QStringLiteral("SP"), QString(), nullptr);
            EXPECT_EQ(e.ErrorMsg(), r.message);
            EXPECT_EQ(e.ErrorCode(), -1);
        }
        // Counts the calls, so a link reported twice fails as well as one not reported.
        EXPECT_EQ(lost, r.lost ? 1 : 0);
    }
}

TEST_F(QxException, ErrorLogTextKeepsTheOriginalMessageOfABrokenLink)
{
    const auto e = EQxDatabaseException::CreateFromException(
        ESocketError(QStringLiteral("Connection reset")), QStringLiteral("M"), QStringLiteral("P"),
        QStringLiteral("SP"), QString(), nullptr);
    // ErrorMsg carries the general text for a broken link, so the cause survives only here, with
    // its class name added. No hook is installed by this test, and building the exception must
    // still work.
    EXPECT_EQ(e.ErrLogMsg(), QStringLiteral("Connection reset (ESocketError)"));
}

} // namespace

} // namespace QxExceptionTestFile
