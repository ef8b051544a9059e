// The exception handler by exception class and program state (entries, box), and the guard that
// keeps exceptions out of Qt's event loop.
#include "QxCommon/gui/ApplicationEventsU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SystemU.h"
#include "QxCommon/tests/LogCapture.h"
#include "platform/appserver/AppServerErrors.h"
#include "platform/automation/Automation.h"

#include <QTimer>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <stdexcept>

namespace {

// Collects the box texts instead of showing them; the two questions overridden here are answered
// with false.
class RecordingDialogs : public IQxDialogs {
public:
    QStringList Shown;
    void ShowInfo(const QString& Text) override { Shown << Text; }
    bool AskYesNo(const QString&) override { return false; }
    bool AskOkCancel(const QString&) override { return false; }
};

struct Row {
    const char* name;
    std::function<void()> raise;
    bool terminating;
    QStringList entries;  // texts of the entries, in the log's form
    QString box;
};
// gtest finds this through the namespace of Row; a failing case then prints its name instead of
// raw bytes.
void PrintTo(const Row& R, std::ostream* Os) { *Os << R.name; }

class ExceptionHandler : public testing::TestWithParam<Row> {
protected:
    ExceptionHandler() { SetQxDialogs(&Dialogs); }
    // Both settings belong to the whole process and would reach later tests. The destructor body
    // runs before Dialogs is destroyed, so no dangling pointer stays installed.
    ~ExceptionHandler() override
    {
        SetQxDialogs(nullptr);
        TApplicationEvents::Instance().SetTerminating({});
    }
    RecordingDialogs Dialogs;
};

TEST_P(ExceptionHandler, EntriesAndBox)
{
    const Row& r = GetParam();
    TLogCapture log;
    ASSERT_TRUE(log.Started());
    TApplicationEvents::Instance().SetTerminating([&r] { return r.terminating; });
    // The handler's texts name the sender's class, hence the QTimer in the expected rows.
    QTimer sender;
    EXPECT_FALSE(CallGuarded(&sender, r.raise));
    const QString text = log.Text();
    for (const QString& e : r.entries)
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
    // contains is satisfied by one match even when a row lists the same text twice, as the plain
    // OLE error does; the count proves that there are two entries, and none beyond those listed.
    EXPECT_EQ(int(text.count(QStringLiteral("TMainFrm.ApplicationEvents1Exception"))), int(r.entries.size()));
    EXPECT_EQ(Dialogs.Shown, r.box.isEmpty() ? QStringList() : QStringList{r.box});
}

// The outcome depends on the class: the remote, OLE and automation errors give two entries and no
// box, the socket error one entry and no box, the other classes one entry and a box. While
// terminating, nothing is logged or shown. E_FAIL is 0x80004005, which prints as -2147467259 when
// read as a signed 32-bit number.
const Row Rows[] = {
    {"remote error with its code", [] { throw appserver::ERemoteError(QStringLiteral("denied"), appserver::E_FAIL); },
     false, {QStringLiteral("EXCEPTION Error code: -2147467259"), QStringLiteral("EXCEPTION Error code: 0")}, {}},
    {"plain OLE error", [] { throw EOleSysError(QStringLiteral("x")); }, false,
     {QStringLiteral("EXCEPTION Error code: 0"), QStringLiteral("EXCEPTION Error code: 0")}, {}},
    {"automation error", [] { throw automation::EAutomationError(QStringLiteral("bus gone")); }, false,
     {QStringLiteral("EXCEPTION Error code: 0"), QStringLiteral("<Parameters>:EAutomationError")}, {}},
    {"socket error", [] { throw ESocketError(QStringLiteral("reset")); }, false,
     {QStringLiteral("ESocketError EXCEPTION, Sender = QTimer")}, {}},
    {"conversion error", [] { throw EConvertError(QStringLiteral("'' is not a valid integer value")); }, false,
     {QStringLiteral("EXCEPTION! Ixo Vazad event: '' is not a valid integer value, Sender = QTimer")},
     QStringLiteral("Ixo Vazad event: '' is not a valid integer value, Sender = QTimer \rNB! This is recorded in the log")},
    {"standard library error", [] { throw std::runtime_error("vector too long"); }, false,
     {QStringLiteral("EXCEPTION! Ixo Vazad event: vector too long, Sender = QTimer")},
     QStringLiteral("Ixo Vazad event: vector too long, Sender = QTimer \rNB! This is recorded in the log")},
    {"a thrown number", [] { throw 42; }, false,
     {QStringLiteral("EXCEPTION! Ixo Vazad event: Unknown exception, Sender = QTimer")},
     QStringLiteral("Ixo Vazad event: Unknown exception, Sender = QTimer \rNB! This is recorded in the log")},
    {"terminating", [] { throw EConvertError(QStringLiteral("late")); }, true, {}, {}},
    {"terminating with an OLE error", [] { throw EOleSysError(QStringLiteral("late")); }, true, {}, {}},
};

// gtest allows only letters, digits and underscores in these names, so "a thrown number" becomes
// a_thrown_number; two rows must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Classes, ExceptionHandler, testing::ValuesIn(Rows), [](const testing::TestParamInfo<Row>& I) {
    std::string n = I.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

// Calls the classification directly, so neither a log nor dialogs are needed. Only the first entry
// carries the error's code 7; the second has 0.
TEST(ExceptionClassification, OleErrorsLogTwiceWithTheirClass)
{
    const appserver::ERemoteError remote(QStringLiteral("denied"), 7);
    const TExceptionHandling h = ClassifyException(&remote, QStringLiteral("TMainFrm"));
    ASSERT_EQ(h.Entries.size(), 2u);
    EXPECT_EQ(h.Entries[0].Description, QStringLiteral("EXCEPTION Error code: 7"));
    EXPECT_EQ(h.Entries[0].Params, QStringList{QStringLiteral("EOleException")});
    EXPECT_EQ(h.Entries[1].Description, QStringLiteral("EXCEPTION Error code: 0"));
    EXPECT_TRUE(h.BoxText.isEmpty());

    const ESocketError socket(QStringLiteral("reset"));
    const TExceptionHandling s = ClassifyException(&socket, QStringLiteral("TMainFrm"));
    ASSERT_EQ(s.Entries.size(), 1u);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(s.Entries[0].Params, (QStringList{QStringLiteral("ESocketError"), QStringLiteral("reset")}));
}

TEST(CallGuarded, AnExceptionInATimerSlotDoesNotReachTheLoop)
{
    RecordingDialogs dialogs;
    SetQxDialogs(&dialogs);
    QTimer timer;
    timer.setSingleShot(true);
    bool after = false;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer] {
        CallGuarded(&timer, [] { throw EConvertError(QStringLiteral("bad")); });
    });
    // Slots run in the order of connection, so this one sets the flag only once the throwing slot
    // is through, and shows that the remaining slots still run.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&after] { after = true; });
    timer.start(0);
    while (!after)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(CallGuarded(&timer, [] {}));
    // dialogs is local and must be uninstalled before it goes out of scope.
    SetQxDialogs(nullptr);
}

} // namespace
