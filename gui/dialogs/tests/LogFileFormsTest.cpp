// The two log-file dialogs, offscreen: what they enable and mark, what they log, the upload they
// start, and that at most one of each is open.
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/tests/LogCapture.h"
#include "gui/dialogs/LogFileFormsU.h"
#include "platform/registry/tests/TempHives.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace LogFileFormsTestFile {

namespace {

// Drives both log dialogs with typed keys and clicks, while fakes take the place of the upload and
// the messages to the user. A dialog is opened by its Show function, filled in and ended by OK or
// Escape; Settle then runs the deferred deletion, and a QPointer shows that the dialog is gone.
// Its effects are read from the captured log and the request counter. Settle has to run before a
// fresh dialog is asked for, since the Show functions return the one that is open.
class TFakeUpload : public ILogFileUpload {
public:
    void SaveLogFiles() override { ++Requests; }
    bool IsRunning() const override { return Running; }
    int Requests = 0;
    bool Running = false;
};

class TFakeGui : public ILogFilesGui {
public:
    void ShowTrayBalloon(const QString& Text) override { Shown << Text; }
    // The bar separates caption and text. An empty caption leaves a leading bar, which also tells
    // this message from a tray balloon, stored as bare text.
    void ShowInformation(const QString& Caption, const QString& Text) override { Shown << Caption + QLatin1Char('|') + Text; }
    QStringList Shown;
};

class LogFileForms : public ::testing::Test {
protected:
    // Runs the deferred deletions of closed dialogs.
    static void Settle()
    {
        // Deferred deletions are sent by type because processEvents() alone would leave them
        // waiting when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    TTempHives Hives;
    TLogCapture Log;
    QWidget MainWindow;
    TFakeUpload Upload;
    TFakeGui Gui;
};

TEST_F(LogFileForms, CommentGoesIntoTheLogOnlyWithText)
{
    QPointer<TLogAgentCommentFrm> f = ShowLogAgentCommentForm(&MainWindow);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Log file - add a comment"));
    EXPECT_EQ(ShowLogAgentCommentForm(&MainWindow), f.data()) << "one at a time";
    EXPECT_FALSE(f->btnOK()->isEnabled());
    QTest::keyClicks(f->memComment(), QStringLiteral("Caller heard an echo"));
    EXPECT_TRUE(f->btnOK()->isEnabled());
    f->btnOK()->click();
    Settle();
    EXPECT_FALSE(f) << "freed after OK";
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("Caller heard an echo")));

    QPointer<TLogAgentCommentFrm> again = ShowLogAgentCommentForm(&MainWindow);
    // The empty memo shows that this is a new dialog and that the logged comment was not carried
    // over.
    EXPECT_TRUE(again->memComment()->toPlainText().isEmpty());
    QTest::keyClicks(again->memComment(), QStringLiteral("never written"));
    QTest::keyClick(again->memComment(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(again) << "escape in the memo cancels";
    EXPECT_FALSE(Log.Text().contains(QStringLiteral("never written")));
}

TEST_F(LogFileForms, UploadDialogAsksForBothAnswersThenStartsTheUpload)
{
    QPointer<TSaveLogFilesFrm> f = ShowSaveLogFilesForm(Upload, Gui, &MainWindow);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Log files - transfer to server"));
    EXPECT_EQ(f->dtpDate()->date(), QDate::currentDate());
    EXPECT_EQ(f->dtpDate()->maximumDate(), QDate::currentDate());
    // The picker already shows today, but a preset value does not count as chosen.
    EXPECT_FALSE(f->DateTimeChosen());
    auto base = [](QWidget* W) { return W->palette().color(QPalette::Base); };
    EXPECT_EQ(base(f->dtpDate()), TSaveLogFilesFrm::MarkColor());
    EXPECT_EQ(base(f->memBefore()), TSaveLogFilesFrm::MarkColor());
    EXPECT_FALSE(f->btnOK()->isEnabled());

    QTest::keyClicks(f->memBefore(), QStringLiteral("Transferred a call"));
    EXPECT_NE(base(f->memBefore()), TSaveLogFilesFrm::MarkColor());
    EXPECT_FALSE(f->btnOK()->isEnabled()) << "both answers are needed";
    QTest::keyClicks(f->memDescription(), QStringLiteral("The line went silent"));
    EXPECT_TRUE(f->btnOK()->isEnabled()) << "the date and time are not required";

    // Today is both the preset and the latest date allowed, so the test picks yesterday to make a
    // real change.
    f->dtpDate()->setDate(QDate::currentDate().addDays(-1));
    f->dtpTime()->setTime(QTime(9, 41));
    EXPECT_TRUE(f->DateTimeChosen());
    EXPECT_NE(base(f->dtpTime()), TSaveLogFilesFrm::MarkColor());
    // QTime(9, 41) has zero seconds, so the expected text ends in :00, as in 20260314 09:41:00.
    const QString when = QDateTime(QDate::currentDate().addDays(-1), QTime(9, 41)).toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
    f->btnOK()->click();
    Settle();
    EXPECT_FALSE(f);
    EXPECT_EQ(Upload.Requests, 1);
    const QString log = Log.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Problem details:")));
    EXPECT_TRUE(log.contains(QStringLiteral("When the error occurred: ") + when));
    EXPECT_TRUE(log.contains(QStringLiteral("What happened before the error occurred: Transferred a call")));
    EXPECT_TRUE(log.contains(QStringLiteral("Description of the problem: The line went silent")));
}

// While the upload runs, the caller gets null and the user one message. With Running cleared, the
// same call opens the dialog, and a repeated call returns that dialog.
TEST_F(LogFileForms, UploadDialogRefusesWhileAnUploadRunsAndCancelsOnEscape)
{
    Upload.Running = true;
    EXPECT_EQ(ShowSaveLogFilesForm(Upload, Gui, &MainWindow), nullptr);
    EXPECT_EQ(Gui.Shown, QStringList{QStringLiteral("|Log file transfer is already in progress")});

    Upload.Running = false;
    QPointer<TSaveLogFilesFrm> f = ShowSaveLogFilesForm(Upload, Gui, &MainWindow);
    EXPECT_EQ(ShowSaveLogFilesForm(Upload, Gui, &MainWindow), f.data());
    QTest::keyClicks(f->memBefore(), QStringLiteral("x"));
    // Escape is pressed in the memo that was left empty, after text was typed in the other, and
    // still cancels without a request.
    QTest::keyClick(f->memDescription(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(f);
    EXPECT_EQ(Upload.Requests, 0);
}

// Of these levels only debug goes without the notice, in small or capital letters alike.
TEST_F(LogFileForms, LowLogLevelIsPointedOut)
{
    struct Row {
        const char* level;
        bool warned;
    };
    for (const Row& r : {Row{"Error", true}, Row{"None", true}, Row{"debug", false}, Row{"DEBUG", false}}) {
        SCOPED_TRACE(r.level);
        TQxRegistry().SetLogLevel(QString::fromLatin1(r.level));
        // The dialog is built after the level is written, so that it meets the new value, and it
        // is destroyed at the end of each row.
        TSaveLogFilesFrm f(Upload, &MainWindow);
        // The dialog is never shown, so isVisible() would be false in every row; isHidden() still
        // tells whether the label itself was hidden.
        EXPECT_EQ(!f.lblLowLogLevel()->isHidden(), r.warned);
    }
}

} // namespace

} // namespace LogFileFormsTestFile
