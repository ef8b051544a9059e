// The queue-status window as the main window keeps it: made once, freed by its close, stored
// open when visible at the end of the session and freed there.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/gui/sessionpanels/QueueStatusForm.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormQueueStatusTestFile {

using namespace mainformtest;

namespace
{

TEST_F(MainFormHarness, TheQueueStatusWindowIsMadeOnceAndFreedByItsClose)
{
    Start();
    EXPECT_FALSE(Frm->QStatusOn());
    QPointer<TQueueFrm> q = Frm->EnsureQueueStatusForm();
    ASSERT_TRUE(q);
    EXPECT_EQ(Frm->EnsureQueueStatusForm(), q.data());
    EXPECT_TRUE(Frm->QStatusOn());
    EXPECT_FALSE(q->parent());
    q->show();
    // Moving the main window carries the window along; the close goes through the main window.
    q->close();
    EXPECT_FALSE(Frm->QStatusOn());
    EXPECT_TRUE(waitFor([&] { return q.isNull(); }));
}

TEST_F(MainFormHarness, SaveOnCloseStoresTheQueueStatusWindowOpenAndFreesIt)
{
    Start();
    QPointer<TQueueFrm> q = Frm->EnsureQueueStatusForm();
    q->show();
    Frm->SaveOnClose();
    EXPECT_EQ(Frm->QueueStatusOpen, QList<bool>{true});
    EXPECT_TRUE(q.isNull());
    EXPECT_FALSE(Frm->QStatusOn());
}

} // namespace

} // namespace MainFormQueueStatusTestFile
