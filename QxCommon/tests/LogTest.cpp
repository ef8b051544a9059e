/*
 * Drives the logger against real files in a scratch folder and checks what ends up on disk. The
 * fixture creates a master logger and one log for the test's own thread. The free Log functions
 * find their log through the calling thread, so another thread must first join a log or create its
 * own. Start opens the log files, and the tests read them back as text. Later tests cover
 * rotation, many threads at once, shut-down and failing writes. Whatever a test needs from a log,
 * such as its file name, must be fetched before the master logger is reset.
 */
#include "QxCommon/LogU.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>

// This file's own names, apart from those of the test files compiled with it.
namespace LogTestFile {

using ixotest::ScopedEnv;
using ixotest::TempFolder;

namespace {

// A piece of a regular expression, to be joined into larger patterns. It matches eight digits for
// the date, then the time with milliseconds, as in 20240131 09:05:07.123.
const QString Stamp = QStringLiteral(R"(\d{8} \d\d:\d\d:\d\d\.\d{3})");

// Opens without text translation, so the carriage returns that the patterns expect survive. A file
// that can't be opened gives the same empty result as an empty file.
QByteArray ReadAll(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString ReadText(const QString& FileName) { return QString::fromUtf8(ReadAll(FileName)); }

int CountOf(const QString& Text, const QString& What) { return int(Text.count(What)); }

// A program with its master logger and the GUI thread's log, writing into a scratch folder.
class LogFixture : public ::testing::Test {
protected:
    // The agent name goes into the file names, so it is set before any log file is opened. A
    // failed assertion here makes the test framework skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        // The start-up file, which takes entries until file logging begins, lies in this folder.
        QDir().mkpath(FTemp.path(QStringLiteral("appdata/Ixo")));
        FLogDir = FTemp.path(QStringLiteral("logs"));
        FMaster = std::make_unique<TQxMasterLogger>(QStringLiteral("Vazad"));
        FMaster->SetVazad(QStringLiteral("agent1"));
        // Shut-down waits in up to ten passes for threads that are still alive. Five milliseconds
        // a pass keeps the tests that reach this wait short.
        FMaster->SetShutdownPassDelayMs(5);
        FLog = FMaster->CreateLog(QStringLiteral("AgentGUI"));
    }
    // Ends the logger while the scratch folder and the environment settings still exist. Some
    // tests have already reset the master themselves; a second reset does nothing.
    void TearDown() override { FMaster.reset(); }

    // The number is passed as text because its width follows the file count: 1 with two files, 01
    // with ten and 001 with a hundred.
    QString LogFile(const QString& Number) const
    {
        return FLogDir + QStringLiteral("/Vazad_agent1_AgentGUI_") + Number + QStringLiteral(".log");
    }
    QString SideFile() const { return FLogDir + QStringLiteral("/Vazad_agent1_log.ini"); }
    // Size counts thousands of characters, so 1 means 1000 per file and the default of 500 means
    // half a million, too much for a small test to reach a rotation by accident.
    bool Start(const QString& Level = QStringLiteral("Debug"), int Count = 2, int Size = 500)
    {
        return FLog->InitLogToFile(Level, Count, Size, FLogDir);
    }

    // Must stay the first member: the three environment settings below build their paths from it
    // while they are initialised, and members are initialised in the order of declaration and
    // destroyed in reverse.
    TempFolder FTemp;
    ScopedEnv FAppData{"APPDATA", FTemp.path(QStringLiteral("appdata")).toUtf8()};
    ScopedEnv FHkcu{"IXO_REGISTRY_HKCU", FTemp.path(QStringLiteral("HKCU.reg")).toUtf8()};
    ScopedEnv FHklm{"IXO_REGISTRY_HKLM", FTemp.path(QStringLiteral("HKLM.reg")).toUtf8()};
    QString FLogDir;
    std::unique_ptr<TQxMasterLogger> FMaster;
    // A plain pointer that the fixture doesn't own. It is no longer valid once FMaster has been
    // reset.
    TQxLogger* FLog = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Format

TEST_F(LogFixture, DebugEntryAtLevelDebugIsEightLinesWithoutContactIds)
{
    ASSERT_TRUE(Start());
    Log(TLogType::Debug, QStringLiteral("TQxQueue"), QStringLiteral("GetMessage"),
        QStringLiteral("Unexpected breakout from message loop"), {QStringLiteral("Error")});
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    // The pattern has no anchor at its start because the header block comes first in the file.
    // Since the thread id must follow the parameters directly, a contact id line between them
    // would break the match. The word Error is a parameter here, not the level.
    const QRegularExpression entry(
        QStringLiteral("<Loglevel>: DEBUG\r\n<Time>: ") + Stamp
        + QStringLiteral("\r\n<Module>: TQxQueue\r\n<Function>: GetMessage\r\n"
                         "<Description>: Unexpected breakout from message loop\r\n"
                         "<Parameters>:Error\r\n<ThreadId>: ")
        + QString::number(TQxMasterLogger::CurrentThreadId()) + QStringLiteral("\r\n\r\n$"));
    EXPECT_TRUE(entry.match(text).hasMatch()) << text.toStdString();
}

TEST_F(LogFixture, HeaderBlockListsValuesWithTabsByNameLength)
{
    // The values are set in a different order from the one in which the block must list them, so
    // the test also pins the order of the lines.
    FLog->SetHeader(QStringLiteral("Vazad"), QStringLiteral("agent1"));
    FLog->SetHeader(QStringLiteral("ExtensionLocation"), QStringLiteral("Floor 2"));
    FLog->SetHeader(QStringLiteral("System"), QStringLiteral("TestOS"));
    FLog->SetHeader(QStringLiteral("Product"), QString()); // removes the line
    FLog->SetHeader(QStringLiteral("Version"), QStringLiteral("1.2.3.4"));
    ASSERT_TRUE(Start());
    const QString hashes(61, QLatin1Char('#'));
    // Anchored at both ends, so the file holds nothing but the block. Names are followed by tabs
    // that line the values up at column 24 with tab stops of eight: System takes 5 + 6 = 11
    // characters and needs two tabs, ExtensionLocation takes 5 + 17 = 22 and needs one.
    const QRegularExpression block(
        QStringLiteral("^\\+\\+\\+\\+ <Time>: ") + Stamp + QStringLiteral("<Description>:\r\n") + hashes
        + QStringLiteral("\r\n##   Startup \r\n##   System\t\tTestOS\r\n##   Version\t\t1.2.3.4\r\n"
                         "##   Vazad\t\tagent1\r\n##   ExtensionLocation\tFloor 2\r\n")
        + hashes + QStringLiteral("\r\n\r\n\r\n$"));
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    EXPECT_TRUE(block.match(text).hasMatch()) << text.toStdString();
    // A header name is found again whatever its case.
    EXPECT_EQ(FLog->Header(QStringLiteral("vazad")), QStringLiteral("agent1"));
}

TEST_F(LogFixture, EntryVariants)
{
    struct Row {
        const char* name;
        std::function<void()> write;
        QString expected; // the part after "<Function>: F\r\n" up to "<ThreadId>"
    };
    // Each row holds a function rather than an entry, so nothing is logged until the loop runs it.
    // The rows share the module, function and level, and differ only in what must appear between
    // the function line and the thread id.
    const std::vector<Row> rows = {
        {"line breaks leave the description",
         [] { Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("a\r\nb\tc")); },
         QStringLiteral("<Description>: abc\r\n")},
        {"text beyond ASCII is kept, control characters are not",
         [] { Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("x\tÅ\r\nö€"), {QStringLiteral("ä\nÖ")}); },
         QStringLiteral("<Description>: xÅö€\r\n<Parameters>:äÖ\r\n")},
        {"contact ids give both lines",
         [] { LogAgent(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("c1"), QString(), QStringLiteral("d")); },
         QStringLiteral("<Description>: d\r\n<ContactId1>: c1\r\n<ContactId2>: \r\n")},
        {"an empty parameter gives no parameter line",
         [] { Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("d"), {QString()}); },
         QStringLiteral("<Description>: d\r\n")},
        {"parameters are joined and lose control characters",
         [] { Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("d"), {QStringLiteral("a\nb"), QStringLiteral("c")}); },
         QStringLiteral("<Description>: d\r\n<Parameters>:ab, c\r\n")},
        {"long parameters are shortened",
         [] { Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("d"), {QString(500, QLatin1Char('x'))}, 200); },
         QStringLiteral("<Description>: d\r\n<Parameters>:") + QString(133, QLatin1Char('x'))
             + QStringLiteral("...300 chars...") + QString(66, QLatin1Char('x')) + QStringLiteral("\r\n")},
    };
    ASSERT_TRUE(Start());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Leaves only this row's entry to be read. The logger has to create the file again for the
        // next entry, without a new header block.
        QFile::remove(LogFile(QStringLiteral("1")));
        r.write();
        const QString text = ReadText(LogFile(QStringLiteral("1")));
        const qsizetype from = text.indexOf(QStringLiteral("<Function>: F\r\n"));
        const qsizetype to = text.indexOf(QStringLiteral("<ThreadId>: "));
        // Both positions are checked with assertions that stop the test, since a -1 from a failed
        // search would make the cut below meaningless.
        ASSERT_GE(from, 0);
        ASSERT_GT(to, from);
        // 15 is the length of the function line that was searched for: 13 visible characters plus
        // carriage return and line feed.
        EXPECT_EQ(text.mid(from + 15, to - from - 15), r.expected);
    }
}

// A shortened text keeps two thirds of the kept length from its front and one third from its end,
// each rounded down. 500 characters with a limit of 200 give 133 + 66, and the note in the middle
// says 500 - 200 = 300. With a keep length of 60 the parts are 40 and 20, and the note says 440. A
// keep length above the limit counts as the limit. Limits of ten or less switch shortening off.
TEST(LogShorten, Rule)
{
    struct Row {
        const char* name;
        int length, maxLength, keepLength;
        QString expected;
    };
    const QString x = QStringLiteral("x");
    const std::vector<Row> rows = {
        {"keep 0 keeps max", 500, 200, 0, x.repeated(133) + QStringLiteral("...300 chars...") + x.repeated(66)},
        {"keep below max", 500, 200, 60, x.repeated(40) + QStringLiteral("...440 chars...") + x.repeated(20)},
        {"keep above max keeps max", 500, 200, 300, x.repeated(133) + QStringLiteral("...300 chars...") + x.repeated(66)},
        {"max of ten or less never shortens", 500, 10, 0, x.repeated(500)},
        {"text within max stays", 200, 200, 0, x.repeated(200)},
        {"no limits", 500, 0, 0, x.repeated(500)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TQxLogger::ShortenText(x.repeated(r.length), r.maxLength, r.keepLength), r.expected);
    }
}

TEST_F(LogFixture, DebugNoteLine)
{
    ASSERT_TRUE(Start());
    FLog->Debug(QStringLiteral("Removing nothing"));
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    // A note is a single line with its own time stamp and the thread id in square brackets, not a
    // block of named fields. The dollar sign makes it the last line of the file.
    const QRegularExpression line(QStringLiteral("\r\n") + Stamp + QStringLiteral(" «DBG» \\[")
                                  + QString::number(TQxMasterLogger::CurrentThreadId())
                                  + QStringLiteral("\\] Removing nothing\r\n$"));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

// Needs no fixture, because the missing log is a null pointer. The message must carry the name and
// value, so that the caller's mistake can be traced. FAIL returns from the test and throws
// nothing, so the handler below can't swallow it.
TEST(LogHeader, SettingOnAMissingLogThrows)
{
    try {
        SetLogHeader(nullptr, QStringLiteral("Vazad"), QStringLiteral("a"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Trying to set header (Name=Vazad, Value=a) in an "
                                              "unassigned TQxLogger object"));
    }
}

// ---------------------------------------------------------------------------------------------
// Levels, trace lines, buffering

TEST_F(LogFixture, DebugEntryAtLevelErrorReturnsAsTraceLineBeforeNextError)
{
    // The level is written in lower case on purpose; the name is matched without regard to case.
    // At this level a debug entry is held back in memory instead of being written.
    ASSERT_TRUE(Start(QStringLiteral("error")));
    EXPECT_EQ(FMaster->Loglevel(), LOG_LVL_ERROR);
    Log(TLogType::Debug, QStringLiteral("TMod"), QStringLiteral("Fn"), QStringLiteral("Ωquiet\r\n€"),
        {QStringLiteral("p1"), QStringLiteral("pΩ2")});
    const QString before = ReadText(LogFile(QStringLiteral("1")));
    EXPECT_FALSE(before.contains(QStringLiteral("TMod")));

    Log(TLogType::Error, QStringLiteral("TMod"), QStringLiteral("Boom"), QStringLiteral("loud"));
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    // The trace line differs from a full entry: it has the time without a date, tabs between its
    // parts, and parameters joined by a comma without a space. The Greek letter is dropped from
    // both the text and the parameter, while the euro sign stays. The error entry must follow on
    // the very next line.
    const QRegularExpression traced(
        QStringLiteral("\r\n \\d\\d:\\d\\d:\\d\\d\\.\\d{3} #")
        + QString::number(TQxMasterLogger::CurrentThreadId())
        + QStringLiteral("\tTMod\tFn\\(p1,p2\\) --> quiet€\r\n<Loglevel>: ERROR\r\n"));
    EXPECT_TRUE(traced.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(CountOf(text, QStringLiteral("quiet")), 1);

    // The history went out with the error entry.
    Log(TLogType::Error, QStringLiteral("TMod"), QStringLiteral("Boom"), QStringLiteral("again"));
    // Still one occurrence after a second error. A history that wasn't emptied would be written
    // again with every error.
    EXPECT_EQ(CountOf(ReadText(LogFile(QStringLiteral("1"))), QStringLiteral("quiet")), 1);
}

// Trace calls wait for the next error even at level Debug, where ordinary debug entries are
// written at once.
TEST_F(LogFixture, TraceWritesArgumentsByKindAndOnlyWithTheNextError)
{
    ASSERT_TRUE(Start(QStringLiteral("Debug")));
    // One argument of each kind: true is written as -1, a character in single quotes, both kinds
    // of string in double quotes, and an object as its class name.
    FLog->Trace(QStringLiteral("TMod"), QStringLiteral("List"), QStringLiteral("plain"),
                {7, true, 'c', 2.5, "s", QStringLiteral("q"), static_cast<const TObject*>(FLog)});
    // The last argument, true, makes the list read as pairs of name and value, so a and 1 become
    // "a"=1. False is written as 0.
    FLog->Trace(QStringLiteral("TMod"), QStringLiteral("Pairs"), QStringLiteral("named"),
                {"a", 1LL, "b", false}, true);
    EXPECT_FALSE(ReadText(LogFile(QStringLiteral("1"))).contains(QStringLiteral("TMod")));
    Log(TLogType::Error, QStringLiteral("TMod"), QStringLiteral("Boom"), QStringLiteral("loud"));
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    EXPECT_TRUE(text.contains(QStringLiteral("\tTMod\tList --> plain(7,-1,'c',2.5,\"s\",\"q\",Class::TQxLogger)\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\tTMod\tPairs --> named(\"a\"=1,\"b\"=0)\r\n<Loglevel>: ERROR")));
}

TEST_F(LogFixture, EntriesBeforeFileLoggingGoToStartupFileThenIntoTheLogFile)
{
    // The start-up file has its name before file logging begins. Only the start and the end of the
    // name are checked; the part between them is left open.
    const QString startup = FLog->CrashDumpFileName();
    const QFileInfo info(startup);
    EXPECT_EQ(info.path(), FTemp.path(QStringLiteral("appdata/Ixo")));
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("Vazad_")));
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral("_AgentGUI.log")));
    // Written to the start-up file at once, so it can already be read back before Start is called.
    Log(TLogType::Debug, QStringLiteral("M"), QStringLiteral("Early"), QStringLiteral("before login"));
    const QString early = ReadText(startup);
    EXPECT_TRUE(early.startsWith(QStringLiteral("++++ <Time>: ")));
    EXPECT_TRUE(early.contains(QStringLiteral("<Function>: Early\r\n")));

    // Opening the real log carries the early entries over. They must come after the header block,
    // which the two positions below compare, and buffering must be off from then on.
    ASSERT_TRUE(Start());
    EXPECT_FALSE(FLog->LogToBuffer());
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    const qsizetype header = text.indexOf(QStringLiteral("##   Startup "));
    const qsizetype entry = text.indexOf(QStringLiteral("<Function>: Early\r\n"));
    EXPECT_GE(header, 0);
    EXPECT_GT(entry, header);

    // The start-up file is closed: later entries stay out of it.
    Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("Late"), QStringLiteral("after"));
    EXPECT_FALSE(ReadText(startup).contains(QStringLiteral("Late")));
}

TEST_F(LogFixture, InitLogToFileLevels)
{
    struct Row {
        const char* name;
        QString level;
        TLogLevel expected;
        bool named;
    };
    // Debug and Error are the names that open a file. INFO and the empty text give level none: the
    // call still succeeds, but the log has no file name.
    const std::vector<Row> rows = {
        {"Debug", QStringLiteral("Debug"), LOG_LVL_DEBUG, true},
        {"ERROR", QStringLiteral("ERROR"), LOG_LVL_ERROR, true},
        {"INFO is none", QStringLiteral("INFO"), LOG_LVL_NONE, false},
        {"empty is none", QString(), LOG_LVL_NONE, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets a master and a log of its own, so no level carries over. The log is
        // declared second and is therefore destroyed before the master it points to.
        TQxMasterLogger master(QStringLiteral("Lv"));
        TQxLogger log(QStringLiteral("M"), &master);
        EXPECT_TRUE(log.InitLogToFile(r.level, 2, 10, FLogDir));
        EXPECT_EQ(master.Loglevel(), r.expected);
        EXPECT_EQ(!log.FileName().isEmpty(), r.named);
    }
}

TEST_F(LogFixture, UnusableFolderFailsAndLogsNothing)
{
    // A plain file can't have a folder below it, so creating the log folder fails whatever rights
    // the test runs with. The second attempt fails for another reason: the path is relative.
    QFile plain(FTemp.path(QStringLiteral("plainfile")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(FLog->InitLogToFile(QStringLiteral("Debug"), 2, 10, plain.fileName() + QStringLiteral("/sub")));
    EXPECT_FALSE(FLog->InitLogToFile(QStringLiteral("Debug"), 2, 10, QStringLiteral("relative/logs")));
    EXPECT_TRUE(FLog->FileName().isEmpty());
    // Nothing is checked afterwards; the call only has to return although there is no file to
    // write to.
    Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("lost"));
}

// ---------------------------------------------------------------------------------------------
// Files: names, side file, rotation, permissions

TEST_F(LogFixture, RotationWithTwoFilesAlternatesAndEmptiesTheOlder)
{
    ASSERT_TRUE(Start(QStringLiteral("Debug"), 2, 1)); // 1000 characters per file
    const QString one = LogFile(QStringLiteral("1"));
    const QString two = LogFile(QStringLiteral("2"));
    const QString pad(300, QLatin1Char('p'));
    int n = 0;
    // Logs numbered entries until the logger has moved on to the given file. Each entry is longer
    // than 300 characters, so a file of 1000 is full after a few; the guard of 20 ends the loop if
    // no rotation comes.
    auto writeUntil = [&](const QString& file) {
        for (int guard = 0; guard < 20 && FLog->FileName() != file; ++guard)
            Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("e%1 ").arg(++n) + pad);
        return FLog->FileName() == file;
    };

    ASSERT_TRUE(writeUntil(two));
    const QString second = ReadText(two);
    EXPECT_TRUE(second.contains(QStringLiteral("##   Previous log file\tVazad_agent1_AgentGUI_1.log\r\n")));
    EXPECT_TRUE(second.contains(QStringLiteral("##   New file\r\n")));
    EXPECT_TRUE(ReadText(SideFile()).contains(QStringLiteral("LogfilenameAgentGUI=Vazad_agent1_AgentGUI_2.log")));
    // Entry n was the one whose call brought the switch, so n - 1 is certain to have gone into the
    // first file. The space after the number keeps e1 from matching e11.
    const int lastInOne = n - 1;
    EXPECT_TRUE(ReadText(one).contains(QStringLiteral("e%1 ").arg(lastInOne)));

    // With two files, the second rotation must return to the first and empty it. The marker from
    // above is the proof, since it was there before.
    ASSERT_TRUE(writeUntil(one));
    const QString reused = ReadText(one);
    EXPECT_FALSE(reused.contains(QStringLiteral("e%1 ").arg(lastInOne))) << "the older file is emptied";
    EXPECT_TRUE(reused.contains(QStringLiteral("Previous log file\tVazad_agent1_AgentGUI_2.log")));

    // A third rotation must reuse the second file rather than create another one. The file sizes
    // may exceed the limit by at most 600 bytes.
    ASSERT_TRUE(writeUntil(two));
    EXPECT_EQ(QDir(FLogDir).entryList({QStringLiteral("*.log")}, QDir::Files).size(), 2);
    for (const QString& f : {one, two})
        EXPECT_LE(QFileInfo(f).size(), 1000 + 600) << f.toStdString();
}

TEST_F(LogFixture, RotationFindsTheOldestEvenWithFileTimesInTheFuture)
{
    ASSERT_TRUE(Start(QStringLiteral("Debug"), 2, 1));
    const QString pad(300, QLatin1Char('p'));
    for (int guard = 0; guard < 20 && !FLog->FileName().endsWith(QStringLiteral("_2.log")); ++guard)
        Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), pad);
    ASSERT_TRUE(FLog->FileName().endsWith(QStringLiteral("_2.log")));

    // File _1 claims to be written tomorrow; it is still the one to give up.
    QFile one(LogFile(QStringLiteral("1")));
    // The file must be open for its time to be set. Opening it for reading and writing keeps its
    // content, which opening it for writing alone would empty.
    ASSERT_TRUE(one.open(QIODevice::ReadWrite));
    ASSERT_TRUE(one.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    one.close();
    // By time alone, the file in use would now look like the older one. The logger must still
    // leave it for file 1.
    for (int guard = 0; guard < 20 && !FLog->FileName().endsWith(QStringLiteral("_1.log")); ++guard)
        Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), pad);
    EXPECT_TRUE(FLog->FileName().endsWith(QStringLiteral("_1.log")));
    // A log that starts fresh has no such line in its header, so finding it shows that file 1 was
    // begun again by a rotation.
    EXPECT_TRUE(ReadText(LogFile(QStringLiteral("1"))).contains(QStringLiteral("Previous log file")));
}

TEST_F(LogFixture, SettingsThatWouldBreakRotationAreClamped)
{
    struct Row {
        const char* name;
        int count, size;
        QString firstFile;
        bool rotatesAtOnce;
    };
    // The digits in a file name follow the count: 3 files give 1, 10 give 01 and 100 give 001. A
    // size of zero or less must fall back to the default; taken literally, it would be exceeded by
    // the first entry.
    const std::vector<Row> rows = {
        {"no files means one", 0, 10, QStringLiteral("1"), false},
        {"negative count means one", -3, 10, QStringLiteral("1"), false},
        {"size zero means the default", 3, 0, QStringLiteral("1"), false},
        {"negative size means the default", 3, -5, QStringLiteral("1"), false},
        {"ten files have two digits", 10, 10, QStringLiteral("01"), false},
        {"a hundred files have three digits", 100, 10, QStringLiteral("001"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Also removes the side file, which would otherwise tell the next row's log where to
        // continue.
        QDir(FLogDir).removeRecursively();
        TQxMasterLogger master(QStringLiteral("Vazad"));
        master.SetVazad(QStringLiteral("agent1"));
        TQxLogger log(QStringLiteral("AgentGUI"), &master);
        ASSERT_TRUE(log.InitLogToFile(QStringLiteral("Debug"), r.count, r.size, FLogDir));
        EXPECT_EQ(log.FileName(), LogFile(r.firstFile));
        for (int i = 0; i < 5; ++i)
            log.Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("entry"));
        EXPECT_EQ(log.FileName(), LogFile(r.firstFile)) << "no rotation for five small entries";
        // The header block has no level line, so this counts entries alone. All five in one file
        // means that none was lost to a rotation.
        EXPECT_EQ(CountOf(ReadText(log.FileName()), QStringLiteral("<Loglevel>")), 5);
    }
}

// A count of zero is raised to one file. Twelve entries of more than 300 characters need over
// 3600, so the single file of 1000 must be emptied and begun again several times: the last entry
// is there and the first is gone.
TEST_F(LogFixture, OneFileRotatesIntoItself)
{
    ASSERT_TRUE(Start(QStringLiteral("Debug"), 0, 1));
    const QString pad(300, QLatin1Char('p'));
    for (int i = 0; i < 12; ++i)
        Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("n%1 ").arg(i) + pad);
    EXPECT_EQ(FLog->FileName(), LogFile(QStringLiteral("1")));
    const QString text = ReadText(FLog->FileName());
    EXPECT_TRUE(text.contains(QStringLiteral("n11 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("n0 ")));
    EXPECT_LE(text.size(), 1600);
}

TEST_F(LogFixture, SideFileDecidesWhereToContinue)
{
    struct Row {
        const char* name;
        QByteArray side;       // side file content before the start
        QStringList existing;  // log files present before the start
        QString expected;      // number of the file continued in
        bool sectionKept;      // another module's key survives
    };
    // The side file's entry is followed only when it names an existing file that fits this
    // program, agent and module. In the second row the name fits but the file is missing, so
    // logging starts at 1 and the whole section goes, with the Telephony key in it. The last three
    // rows have no such key from the start.
    const std::vector<Row> rows = {
        {"continues in the named file", "[DEBUG]\r\nLogfilenameTelephony=Vazad_agent1_Telephony_1.log\r\nLogfilenameAgentGUI=Vazad_agent1_AgentGUI_2.log\r\n",
         {QStringLiteral("Vazad_agent1_AgentGUI_2.log")}, QStringLiteral("2"), true},
        {"a missing file drops the section", "[DEBUG]\r\nLogfilenameTelephony=Vazad_agent1_Telephony_1.log\r\nLogfilenameAgentGUI=Vazad_agent1_AgentGUI_2.log\r\n",
         {}, QStringLiteral("1"), false},
        {"a name outside the pattern is not followed", "[DEBUG]\r\nLogfilenameAgentGUI=../../victim.log\r\n",
         {QStringLiteral("../victim.log")}, QStringLiteral("1"), false},
        {"another module's file is not followed", "[DEBUG]\r\nLogfilenameAgentGUI=Vazad_agent1_Telephony_1.log\r\n",
         {QStringLiteral("Vazad_agent1_Telephony_1.log")}, QStringLiteral("1"), false},
        {"no side file starts at one", "", {}, QStringLiteral("1"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QDir(FLogDir).removeRecursively();
        // One row creates this file beside the log folder, where removing that folder doesn't
        // reach it.
        QFile::remove(FTemp.path(QStringLiteral("victim.log")));
        QDir().mkpath(FLogDir);
        // The file object lives only inside this block. Its end closes the file, so the content is
        // on disk before the logger reads it.
        if (!r.side.isEmpty()) {
            QFile f(SideFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.side);
        }
        for (const QString& e : r.existing) {
            QFile f(FLogDir + QLatin1Char('/') + e);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old\r\n");
        }
        TQxMasterLogger master(QStringLiteral("Vazad"));
        master.SetVazad(QStringLiteral("agent1"));
        TQxLogger log(QStringLiteral("AgentGUI"), &master);
        ASSERT_TRUE(log.InitLogToFile(QStringLiteral("Debug"), 2, 10, FLogDir));
        EXPECT_EQ(log.FileName(), LogFile(r.expected));
        const QString side = ReadText(SideFile());
        // Whatever the side file said before, it must afterwards name the file really in use.
        EXPECT_TRUE(side.contains(QStringLiteral("LogfilenameAgentGUI=Vazad_agent1_AgentGUI_") + r.expected + QStringLiteral(".log")));
        EXPECT_EQ(side.contains(QStringLiteral("LogfilenameTelephony")), r.sectionKept);
    }
}

TEST_F(LogFixture, AgentNameStaysInsideTheLogFolder)
{
    // Replaces the name given in SetUp and must come before Start, where the file names are
    // formed. Slashes and the colon become underscores, while the dots stay. Without separators
    // around them, two dots are just part of a file name and lead to no other folder.
    FMaster->SetVazad(QStringLiteral("../../x/y:z"));
    ASSERT_TRUE(Start());
    Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("d"));
    EXPECT_EQ(FLog->FileName(), FLogDir + QStringLiteral("/Vazad_.._.._x_y_z_AgentGUI_1.log"));
    EXPECT_TRUE(QFileInfo::exists(FLog->FileName()));
    EXPECT_TRUE(QFileInfo::exists(FLogDir + QStringLiteral("/Vazad_.._.._x_y_z_log.ini")));
    EXPECT_FALSE(QFileInfo::exists(FTemp.path(QStringLiteral("x"))));
}

TEST_F(LogFixture, FilesAreReadableByTheOwnerOnly)
{
    ASSERT_TRUE(Start());
    Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("d"));
    // The start-up file is checked as well; it still exists after logging has moved to the real
    // file.
    for (const QString& f : {FLog->FileName(), SideFile(), FLog->CrashDumpFileName()}) {
        // The word struct is needed because the system has a function of the same name, which
        // would otherwise hide the type.
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << f.toStdString();
        // The mask strips the file type and leaves the permission bits: 0600 lets the owner read
        // and write, and gives nothing to group and others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Master logger: threads, levels, shut-down

TEST_F(LogFixture, WorkerWritesIntoItsCreatorsLogUntilRemoved)
{
    ASSERT_TRUE(Start());
    // Taken on the test's thread before the worker starts, because AddThreadToLog names a log by
    // the id of a thread that already uses it.
    const quint32 gui = TQxMasterLogger::CurrentThreadId();
    quint32 workerId = 0;
    std::thread worker([&] {
        workerId = TQxMasterLogger::CurrentThreadId();
        // A new thread has no log until it joins one; it doesn't inherit that of the thread that
        // started it.
        EXPECT_EQ(MyLog(), nullptr);
        MasterLogger()->AddThreadToLog(gui);
        EXPECT_EQ(MyLog(), FLog);
        Log(TLogType::Error, QStringLiteral("W"), QStringLiteral("F"), QStringLiteral("from worker"));
        MasterLogger()->RemoveThreadFromLog();
        // With the thread removed, this entry has no log to go to and must be dropped quietly.
        Log(TLogType::Error, QStringLiteral("W"), QStringLiteral("F"), QStringLiteral("after removal"));
    });
    worker.join();
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    EXPECT_TRUE(text.contains(QStringLiteral("from worker")));
    EXPECT_FALSE(text.contains(QStringLiteral("after removal")));
    EXPECT_TRUE(text.contains(QStringLiteral("Removing thread %1...").arg(workerId)));
    // Only the test's own thread is left. A worker still counted here would hold up the shut-down
    // or be reported as dead.
    EXPECT_EQ(FLog->ThreadCount(), 1);
}

// An object's destructor that logs while its thread ends, or from exit()'s handlers on the main
// thread (the program's end on a lost X connection): by then the thread's objects constructed
// after it, the logger's own per-thread storage among them, are destroyed. The entry is written
// whole, with the thread's id.
TEST_F(LogFixture, AnEntryLoggedWhileItsThreadEndsIsWrittenWhole)
{
    ASSERT_TRUE(Start());
    const quint32 gui = TQxMasterLogger::CurrentThreadId();
    struct TLogsAtTheEnd {
        bool Armed = false;
        // Runs when the worker's thread-local objects are destroyed, after its function has
        // returned. It leaves the log itself, so the thread is no longer counted when the test
        // checks.
        ~TLogsAtTheEnd()
        {
            if (!Armed)
                return;
            Log(TLogType::Error, QStringLiteral("W"), QStringLiteral("F"), QStringLiteral("at the thread's end"));
            MasterLogger()->RemoveThreadFromLog();
        }
    };
    quint32 workerId = 0;
    std::thread worker([&] {
        // Constructed before the first entry, so destroyed after what that entry constructed.
        thread_local TLogsAtTheEnd atTheEnd;
        atTheEnd.Armed = true;
        workerId = TQxMasterLogger::CurrentThreadId();
        MasterLogger()->AddThreadToLog(gui);
        // This first entry makes the logger construct its per-thread storage, after the object
        // above. Destruction runs in reverse, so that storage is gone by the time the object's
        // destructor logs.
        Log(TLogType::Error, QStringLiteral("W"), QStringLiteral("F"), QStringLiteral("while running"));
    });
    worker.join();
    const QString text = ReadText(LogFile(QStringLiteral("1")));
    EXPECT_TRUE(text.contains(QStringLiteral("while running")));
    // The id must still be the worker's own, and the empty line must close the entry, even though
    // the storage normally used for both is already destroyed.
    const QRegularExpression last(QStringLiteral("<Description>: at the thread's end\r\n<ThreadId>: ")
                                  + QString::number(workerId) + QStringLiteral("\r\n\r\n"));
    EXPECT_TRUE(last.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(FLog->ThreadCount(), 1);
}

TEST_F(LogFixture, RemovingTheLastThreadFreesTheLogAndKeepsItsFile)
{
    ASSERT_TRUE(Start());
    QString file;
    std::thread port([&] {
        // A log created on this thread belongs to it, so the Log call below writes to Telephony
        // and not to the fixture's log.
        TQxLogger* tel = MasterLogger()->CreateLog(QStringLiteral("Telephony"));
        ASSERT_TRUE(tel->InitLogToFile(QStringLiteral("Debug"), 2, 10, FLogDir));
        // Copied now, because removing the thread below frees the log and leaves tel pointing at
        // nothing.
        file = tel->FileName();
        Log(TLogType::Error, QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("tel"));
        EXPECT_EQ(MasterLogger()->LogCount(), 2);
        // This thread is the last one using the log, so leaving it frees the log. The master's
        // count drops back to 1, while the file stays and ends with the destructor's note.
        MasterLogger()->RemoveThreadFromLog();
    });
    port.join();
    EXPECT_EQ(FMaster->LogCount(), 1);
    EXPECT_EQ(file, FLogDir + QStringLiteral("/Vazad_agent1_Telephony_1.log"));
    const QString text = ReadText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("tel")));
    EXPECT_TRUE(text.contains(QStringLiteral("Entering inherited destructor for TQxLogger...")));
}

TEST_F(LogFixture, WriteToLogMapping)
{
    struct Row {
        const char* name;
        QString level;
        TLogLevel msgType;
        const char* expected; // "ERROR", "DEBUG" or "" for nothing / a trace line
    };
    // At level Error only errors are written. At level Debug, warnings, traces and infos all come
    // out as DEBUG, while the types debug and none write no entry of their own. An empty
    // expectation means that the message must not be in the file.
    const std::vector<Row> rows = {
        {"error at error", QStringLiteral("Error"), LOG_LVL_ERROR, "ERROR"},
        {"info at error is traced", QStringLiteral("Error"), LOG_LVL_INFO, ""},
        {"warning at error", QStringLiteral("Error"), LOG_LVL_WARNING, ""},
        {"error at debug", QStringLiteral("Debug"), LOG_LVL_ERROR, "ERROR"},
        {"warning at debug", QStringLiteral("Debug"), LOG_LVL_WARNING, "DEBUG"},
        {"trace at debug", QStringLiteral("Debug"), LOG_LVL_TRACE, "DEBUG"},
        {"info at debug", QStringLiteral("Debug"), LOG_LVL_INFO, "DEBUG"},
        {"debug at debug", QStringLiteral("Debug"), LOG_LVL_DEBUG, ""},
        {"none at debug", QStringLiteral("Debug"), LOG_LVL_NONE, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QDir(FLogDir).removeRecursively();
        // Opens files again on the fixture's log, which has already been through earlier rows. The
        // removed folder has to be created anew.
        ASSERT_TRUE(Start(r.level));
        FMaster->WriteToLog(QStringLiteral("TMod"), r.msgType, QStringLiteral("msg"));
        const QString text = ReadText(FLog->FileName());
        // Looks at the first character: for an empty text that is the terminating zero, which
        // counts as false.
        if (*r.expected) {
            EXPECT_TRUE(text.contains(QStringLiteral("<Loglevel>: ") + QLatin1String(r.expected)
                                      + QStringLiteral("\r\n<Time>: ")));
            EXPECT_TRUE(text.contains(QStringLiteral("<Module>: TMod\r\n<Function>: TLog.WriteToLog\r\n<Description>: msg\r\n<ThreadId>: ")));
        } else {
            EXPECT_FALSE(text.contains(QStringLiteral("msg")));
        }
    }
}

TEST_F(LogFixture, ManyThreadsLoggingAtOnceLoseNothing)
{
    // 100000 means a hundred million characters per file, far more than these 2400 entries need,
    // so rotation can't remove any of them.
    ASSERT_TRUE(Start(QStringLiteral("Debug"), 10, 100000));
    const quint32 gui = TQxMasterLogger::CurrentThreadId();
    constexpr int Threads = 8;
    constexpr int Entries = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            MasterLogger()->AddThreadToLog(gui);
            // The parameter's length runs from 0 to 49. At every fiftieth entry it is empty and
            // its line is missing, which is why the pattern below makes that line optional.
            for (int i = 0; i < Entries; ++i)
                Log(TLogType::Error, QStringLiteral("W%1").arg(t), QStringLiteral("F"),
                    QStringLiteral("t%1 i%2").arg(t).arg(i), {QStringLiteral("x").repeated(i % 50)});
            MasterLogger()->RemoveThreadFromLog();
        });
    for (auto& w : workers)
        w.join();

    QString all;
    for (const QString& f : QDir(FLogDir).entryList({QStringLiteral("Vazad_agent1_AgentGUI_*.log")}, QDir::Files))
        all += ReadText(FLogDir + QLatin1Char('/') + f);
    // Matches only a complete entry, so one cut into by another thread isn't counted. The thread
    // number is read from a single digit, which limits Threads to ten.
    const QRegularExpression entry(
        QStringLiteral("<Loglevel>: ERROR\r\n<Time>: ") + Stamp
        + QStringLiteral("\r\n<Module>: W(\\d)\r\n<Function>: F\r\n<Description>: t(\\d) i(\\d+)\r\n"
                         "(?:<Parameters>:x+\r\n)?<ThreadId>: \\d+\r\n\r\n"));
    std::vector<std::vector<bool>> seen(Threads, std::vector<bool>(Entries, false));
    int count = 0;
    for (auto it = entry.globalMatch(all); it.hasNext();) {
        const auto m = it.next();
        // Module and description carry the same thread number. A difference would mean that an
        // entry was put together from two threads.
        ASSERT_EQ(m.captured(1), m.captured(2));
        seen[m.captured(2).toInt()][m.captured(3).toInt()] = true;
        ++count;
    }
    // The three checks work together. 8 * 300 = 2400 complete entries and as many level lines mean
    // that no broken entry exists beside them. With every pair also seen, none can have been
    // written twice.
    EXPECT_EQ(count, Threads * Entries);
    EXPECT_EQ(CountOf(all, QStringLiteral("<Loglevel>")), Threads * Entries);
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < Entries; ++i)
            EXPECT_TRUE(seen[t][i]) << t << " " << i;
}

TEST_F(LogFixture, ManyThreadsWithRotationKeepEveryFileWhole)
{
    // Three files of 5000 characters can't hold 1200 entries, so the workers keep forcing
    // rotations while others are writing.
    ASSERT_TRUE(Start(QStringLiteral("Debug"), 3, 5));
    const quint32 gui = TQxMasterLogger::CurrentThreadId();
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t)
        workers.emplace_back([&] {
            MasterLogger()->AddThreadToLog(gui);
            for (int i = 0; i < 200; ++i)
                Log(TLogType::Debug, QStringLiteral("W"), QStringLiteral("F"), QStringLiteral("entry %1").arg(i));
            MasterLogger()->RemoveThreadFromLog();
        });
    for (auto& w : workers)
        w.join();
    const QStringList files = QDir(FLogDir).entryList({QStringLiteral("*.log")}, QDir::Files);
    EXPECT_EQ(files.size(), 3);
    // Describes a whole file as header blocks, entries and one-line notes in any order, with
    // nothing between them. The five lines after the level are time, module, function, description
    // and thread id; these entries have no parameters. An entry split across two files would fail
    // in both.
    const QRegularExpression whole(QStringLiteral(
        "^(?:\\+\\+\\+\\+ [^\n]*\n(?:##[^\n]*\n)+\r\n\r\n|<Loglevel>: DEBUG\r\n(?:<[A-Za-z]+>:[^\r\n]*\r\n){5}\r\n|[^\r\n]*«DBG»[^\r\n]*\r\n)*$"));
    for (const QString& f : files) {
        const QString text = ReadText(FLogDir + QLatin1Char('/') + f);
        EXPECT_TRUE(whole.match(text).hasMatch()) << f.toStdString();
        EXPECT_LE(text.size(), 5000 + 300) << f.toStdString();
    }
}

TEST_F(LogFixture, ShutdownWaitsTenPassesForALiveThread)
{
    ASSERT_TRUE(Start());
    // Fetched now, since the log is destroyed with the master before the file is read.
    const QString file = FLog->FileName();
    const quint32 gui = TQxMasterLogger::CurrentThreadId();
    std::mutex m;
    std::condition_variable cv;
    bool joined = false, release = false;
    quint32 workerId = 0;
    // Joins the log and then blocks, so it is still alive during the whole shut-down. It never
    // leaves the log and doesn't touch it after waking.
    std::thread worker([&] {
        MasterLogger()->AddThreadToLog(gui);
        workerId = TQxMasterLogger::CurrentThreadId();
        {
            std::unique_lock lock(m);
            joined = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        }
    });
    {
        std::unique_lock lock(m);
        // Shut-down must not begin before the worker has joined, or there would be no thread to
        // wait for. The condition also covers a notification sent before this wait started.
        cv.wait(lock, [&] { return joined; });
    }
    // Returns although the worker is still blocked: after the last pass it is removed from the log
    // by force. Were the wait unlimited, the test would hang here, because the worker is released
    // only further down.
    FMaster.reset();
    EXPECT_EQ(MasterLogger(), nullptr);
    {
        std::lock_guard lock(m);
        release = true;
        cv.notify_all();
    }
    worker.join();

    const QString text = ReadText(file);
    const QString id = QString::number(workerId);
    // The first pass alone lists the threads waited for.
    EXPECT_EQ(CountOf(text, QStringLiteral("«DBG» [%1] 10... (Waiting for threads: %2)\r\n").arg(gui).arg(id)), 1);
    // Numbers are padded to two places, so 9 appears with an extra space in front and lines up
    // with 10.
    for (int n = 9; n >= 1; --n)
        EXPECT_EQ(CountOf(text, QStringLiteral("] %1...\r\n").arg(n, 2)), 1) << n;
    EXPECT_TRUE(text.contains(QStringLiteral("Removing thread %1...").arg(id)));
    EXPECT_TRUE(text.contains(QStringLiteral("Releasing Self from log:")));
    EXPECT_LT(text.indexOf(QStringLiteral(" 1...")), text.indexOf(QStringLiteral("Releasing Self")));
}

TEST_F(LogFixture, ShutdownDropsThreadsThatAreGone)
{
    ASSERT_TRUE(Start());
    const QString file = FLog->FileName();
    const quint32 gui = TQxMasterLogger::CurrentThreadId();
    quint32 workerId = 0;
    std::thread worker([&] {
        MasterLogger()->AddThreadToLog(gui);
        workerId = TQxMasterLogger::CurrentThreadId();
    });
    // After this the thread no longer exists but is still entered in the log. Shut-down must
    // notice that, report it as dead and skip the waiting passes.
    worker.join(); // ended without leaving its log
    FMaster.reset();
    const QString text = ReadText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Thread %1 is dead:").arg(workerId)));
    EXPECT_FALSE(text.contains(QStringLiteral("Waiting for threads")));
}

TEST_F(LogFixture, ReadOldLogFilesPicksByAgeSizeAndExactName)
{
    const QString folder = FTemp.path(QStringLiteral("appdata/Ixo"));
    // Creates a file of a given size and age. The basic content is 3 bytes of byte order mark plus
    // two lines of 10, so a size of 10 leaves it at 23 bytes; only a larger size adds filling.
    auto make = [&](const QString& name, qint64 size, int ageHours) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data = "\xEF\xBB\xBFline one\r\nline two\r\n";
        if (size > data.size())
            data += QByteArray(size - data.size(), 'z');
        f.write(data);
        // Needed before the time is set: data still buffered would be written on closing and give
        // the file the current time again.
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageHours * 3600),
                                  QFileDevice::FileModificationTime));
    };
    // Only this file passes every test. The others fail by age (72 hours against 48), by size, by
    // an ending or beginning that doesn't fit, by the case of the ending, or by an agent name that
    // merely starts with agent1.
    make(QStringLiteral("Vazad_agent1_AgentGUI_01.log"), 10, 1);
    make(QStringLiteral("Vazad_agent1_AgentGUI_02.log"), 10, 72);
    make(QStringLiteral("Vazad_agent1_Telephony_01.log"), 5242880, 1);
    make(QStringLiteral("Vazad_agent1_AgentGUI_01.log.bak"), 10, 1);
    make(QStringLiteral("XVazad_agent1_AgentGUI_01.log"), 10, 1);
    make(QStringLiteral("Vazad_agent1_AgentGUI_01.LOG"), 10, 1);
    make(QStringLiteral("Vazad_agent10_AgentGUI_01.log"), 10, 1);

    QString outFolder;
    std::vector<TOldLogFile> files;
    QStringList tooLarge;
    FMaster->ReadOldLogFiles(48, 1000000, QStringLiteral("agent1"),
                             {QStringLiteral("AgentGUI"), QStringLiteral("Telephony")}, outFolder,
                             files, tooLarge);
    EXPECT_EQ(outFolder, folder + QLatin1Char('/'));
    // Stops the test if the list is empty, before its first element is used.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].FileName, folder + QStringLiteral("/Vazad_agent1_AgentGUI_01.log"));
    // The first line must come without the byte order mark. Only two lines are compared, so what
    // follows the last line break is left open.
    EXPECT_EQ(files[0].Lines.mid(0, 2), (QStringList{QStringLiteral("line one"), QStringLiteral("line two")}));
    // A file that is too large is not dropped silently: it is listed with its name and size,
    // without its folder.
    EXPECT_EQ(tooLarge, QStringList{QStringLiteral("Vazad_agent1_Telephony_01.log (5242880 bytes)")});
}

// ---------------------------------------------------------------------------------------------
// A full disk

namespace {

// Writes past Bytes fail as on a full disk (EFBIG; SIGXFSZ ignored) until the object goes.
class TFullDiskAt {
public:
    // The limit holds for the whole process, so the object should live only around the writes
    // under test. The signal is ignored before the limit is lowered, because its default action
    // would end the process.
    explicit TFullDiskAt(rlim_t Bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = FOld;
        // Only the soft limit is lowered. The hard limit stays, which is what allows the
        // destructor to raise the soft one again without special rights.
        limit.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before the old signal handling returns, the reverse of the constructor's
    // order.
    ~TFullDiskAt()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        ::signal(SIGXFSZ, FOldHandler);
    }
    // A copy would restore the limit a second time, possibly in the middle of another object's
    // life.
    TFullDiskAt(const TFullDiskAt&) = delete;
    TFullDiskAt& operator=(const TFullDiskAt&) = delete;

private:
    struct rlimit FOld {};
    sighandler_t FOldHandler = SIG_DFL;
};

} // namespace

TEST_F(LogFixture, AFullDiskCutsNoEntryAndIsReportedOnceAndAgainWhenItPasses)
{
    QStringList reports;
    // The reporter is set for the class, not for one log, and refers to a local list. It is
    // therefore taken away again once the last write is done.
    TQxLogger::SetWriteProblemReporter([&reports](const QString& Text) { reports << Text; });
    ASSERT_TRUE(Start(QStringLiteral("Debug"), 2, 5000));
    const QString file = LogFile(QStringLiteral("1"));
    FLog->Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("before-full #1"));
    // The size after one complete entry is the mark to which every failed write must return.
    const qint64 size = QFileInfo(file).size();
    {
        // Room for part of the next entry only.
        TFullDiskAt full(rlim_t(size + 40));
        // Each entry is longer than 200 characters, so the first 40 bytes fit and the rest fails.
        // The logger has to cut that beginning off again, or the size check below would find 40
        // bytes too many.
        for (int i = 1; i <= 3; ++i)
            FLog->Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"),
                      QStringLiteral("during-full #%1 ").arg(i) + QString(200, QLatin1Char('p')));
        FLog->Debug(QStringLiteral("a note during-full"));
        EXPECT_EQ(QFileInfo(file).size(), size);
    }
    // The limit is gone, so this entry is written, and its success sets off the second report.
    FLog->Log(TLogType::Error, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("after-free #1"));
    TQxLogger::SetWriteProblemReporter({});

    const QString text = ReadText(file);
    EXPECT_FALSE(text.contains(QStringLiteral("during-full"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Description>: before-full #1\r\n")));
    // Every entry starts on a line of its own after an empty line.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\n<Loglevel>: ERROR\r\n<Time>: ")));
    const qsizetype after = text.indexOf(QStringLiteral("after-free #1"));
    ASSERT_GT(after, 0);
    // Searches backwards from the description to the start of the same entry. The four characters
    // before it must be the previous entry's line end and empty line, which shows that no remains
    // of the failed writes lie between.
    const qsizetype entryStart = text.lastIndexOf(QStringLiteral("<Loglevel>: "), after);
    EXPECT_EQ(text.mid(entryStart - 4, 4), QStringLiteral("\r\n\r\n"));

    // Four writes failed but gave one report, naming the file and the system's error text. The
    // second comes when writing works again and counts the losses: three entries and one note make
    // 4.
    ASSERT_EQ(reports.size(), 2) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reports[0].contains(file)) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QString::fromLocal8Bit(strerror(EFBIG)))) << reports[0].toStdString();
    EXPECT_TRUE(reports[1].contains(QStringLiteral("4 log entries were lost"))) << reports[1].toStdString();
}

} // namespace LogTestFile
