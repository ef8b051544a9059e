/*
 * Exercises the message box dialogs in two ways. The first test opens real modal boxes: a
 * zero-delay timer set by TBoxAnswer before the blocking call fires inside the box's own event
 * loop, reads the box and closes it. The second puts a recorder in place of Exec, so that requests
 * made on a worker thread can be followed to the thread on which they would be shown. Both rely on
 * the event loop of a running QApplication.
 */
#include "QxCommon/gui/QxMessageBoxDialogsU.h"
#include "testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace QxMessageBoxDialogsTestFile {

namespace {

// Answers the next modal box: records its text and buttons, then presses Button (or Escape).
struct TBoxAnswer {
    QString Text;
    QStringList Buttons;
    bool Seen = false;

    // Has to run before the box is asked for, because that call blocks until the box closes. The
    // lambda keeps this, so the TBoxAnswer must outlive the timer.
    void Arm(QMessageBox::StandardButton Button)
    {
        QTimer::singleShot(0, [this, Button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a message box on top nothing is pressed and Seen stays false, which the
            // tests check.
            if (!box)
                return;
            Seen = true;
            Text = box->text();
            // Qt marks a button's shortcut letter with "&", so "&Yes" is recorded as "Yes".
            for (QAbstractButton* b : box->buttons())
                Buttons << b->text().remove(QLatin1Char('&'));
            // NoButton never names a real button here; it selects the Escape key.
            if (Button == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(Button)->click();
        });
    }
};

TEST(QxMessageBoxDialogsTest, QuestionsAreTrueOnlyForTheAffirmativeButton)
{
    TQxMessageBoxDialogs dialogs(QStringLiteral("Ixo Vazad"));
    struct Row {
        const char* name;
        bool yesNo;
        QMessageBox::StandardButton press;
        bool result;
    };
    for (const Row& r : {Row{"yes", true, QMessageBox::Yes, true}, Row{"no", true, QMessageBox::No, false},
                         Row{"escape on yes/no", true, QMessageBox::NoButton, false},
                         Row{"ok", false, QMessageBox::Ok, true}, Row{"cancel", false, QMessageBox::Cancel, false},
                         Row{"escape on ok/cancel", false, QMessageBox::NoButton, false}}) {
        SCOPED_TRACE(r.name);
        TBoxAnswer answer;
        answer.Arm(r.press);
        const bool result = r.yesNo ? dialogs.AskYesNo(QStringLiteral("Log out?")) : dialogs.AskOkCancel(QStringLiteral("Log out?"));
        EXPECT_TRUE(answer.Seen);
        EXPECT_EQ(answer.Text, QStringLiteral("Log out?"));
        EXPECT_EQ(answer.Buttons.size(), 2);
        EXPECT_EQ(result, r.result);
    }
    TBoxAnswer info;
    info.Arm(QMessageBox::Ok);
    dialogs.ShowInfo(QStringLiteral("Current language is reset. Please restart Ixo Vazad"));
    EXPECT_TRUE(info.Seen);
    EXPECT_EQ(info.Buttons.size(), 1);
}

class TRecordingBoxes : public TQxMessageBoxDialogs {
public:
    std::vector<std::pair<QString, bool>> Shown; // text, on the GUI thread

protected:
    QMessageBox::StandardButton Exec(QMessageBox::Icon, const QString& Text, QMessageBox::StandardButtons,
                                     QMessageBox::StandardButton Negative) override
    {
        Shown.push_back({Text, QThread::currentThread() == qApp->thread()});
        return Negative;
    }
};

TEST(QxMessageBoxDialogsTest, BoxesAskedForOnOtherThreadsAreNeverShownThere)
{
    TRecordingBoxes dialogs;
    // Starts as true, so that the false checked below can only come from AskYesNo.
    bool answer = true;
    std::thread worker([&] {
        dialogs.ShowInfo(QStringLiteral("Failed to set data"));
        answer = dialogs.AskYesNo(QStringLiteral("Continue?"));
    });
    // This thread handles no events while it waits, so a worker that waited for the GUI thread
    // would hang here.
    worker.join();
    EXPECT_FALSE(answer);
    EXPECT_TRUE(dialogs.Shown.empty());
    ASSERT_TRUE(ixotest::waitFor([&] { return !dialogs.Shown.empty(); }));
    // Only the information text arrives later; the question was answered with false and is not
    // shown afterwards.
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].first, QStringLiteral("Failed to set data"));
    EXPECT_TRUE(dialogs.Shown[0].second);
}

} // namespace

} // namespace QxMessageBoxDialogsTestFile
