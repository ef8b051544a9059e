// The activity row: the stripe's colours and forwarded mark as painted, the lock and recurring
// marks, the hint as accessible name, the deferred click and the double click that edits.
#include "agent/gui/people/FutureActivityFrame.h"

#include "testsupport/TestSupport.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace FutureActivityFrameTestFile {

namespace {

std::unique_ptr<TUcFutureActivity> Activity(bool Forwarded, bool Modifiable, bool Recurring, TOnlineState State)
{
    auto a = std::make_unique<TUcFutureActivity>(QStringLiteral("a1"), QStringLiteral("Out"), QStringLiteral("Dentist"),
                                                 QStringLiteral("20260304 10:30:00"), QStringLiteral("20260304 12:00:00"),
                                                 Forwarded, Modifiable, Recurring, QStringLiteral("cmg"));
    a->SetOnlineState(State);
    return a;
}

} // namespace

TEST(FutureActivityRow, StripeAndForwardedMark)
{
    struct Row {
        TOnlineState State;
        bool Forwarded;
        QColor Bottom;
        bool Mark;
    };
    const Row rows[] = {
        {osAvailable, true, QColor(0, 200, 0), true},
        {osAway, false, QColor(232, 232, 0), false},
        {osBusy, true, QColor(232, 128, 0), true},
        {osNoDisturb, true, QColor(232, 0, 0), false},
        {osOffline, true, QColor(160, 160, 160), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(OnlineStateText(r.State).toStdString());
        TFutureActFrm f;
        f.SetUcFutureActivity(Activity(r.Forwarded, true, false, r.State));
        const QImage img = f.StripeImage().toImage();
        const QColor top = ColorToQColor(GetHighLightColor(OnlineStateColor(r.State), 19));
        EXPECT_NEAR(img.pixelColor(7, 0).green(), top.green(), 2);
        EXPECT_NEAR(img.pixelColor(7, 0).red(), top.red(), 2);
        EXPECT_NEAR(img.pixelColor(7, img.height() - 1).green(), r.Bottom.green(), 8);
        EXPECT_EQ(f.ShowsForwardedMark(), r.Mark);
        // The mark's black arrow at the left, 2 pixels above the bottom.
        EXPECT_EQ(img.pixelColor(1, img.height() - 6) == QColor(Qt::black), r.Mark);
    }
}

TEST(FutureActivityRow, MarksHintAndClicks)
{
    QWidget parent;
    parent.resize(400, 100);
    auto* f = new TFutureActFrm(&parent);
    f->SetActivity(QStringLiteral("10:30 - 12:00 <Out>"));
    int edits = 0;
    f->SetOnDblClick([&](TFutureActFrm* Sender) {
        EXPECT_EQ(Sender, f);
        ++edits;
    });
    // Setting the activity replaces note, marks and state at once.
    f->SetUcFutureActivity(Activity(false, false, true, osBusy));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Dentist"));
    EXPECT_EQ(f->accessibleName(), QStringLiteral("10:30 - 12:00 <Out>\r\nDentist"));
    EXPECT_EQ(f->Label1->textFormat(), Qt::PlainText);
    EXPECT_FALSE(f->ImgLocked->isHidden());
    EXPECT_FALSE(f->ImgRecurring->isHidden());
    EXPECT_EQ(f->OnlineState(), osBusy);
    EXPECT_EQ(f->Label1->geometry().right() + 1, f->ImgLocked->x() - 2);
    EXPECT_EQ(f->Label2->geometry().right() + 1, f->ImgRecurring->x() - 2);
    // Locked: a double click does nothing.
    EXPECT_FALSE(f->EditActivity());
    EXPECT_EQ(edits, 0);
    f->SetModifiable(true);
    EXPECT_TRUE(f->ImgLocked->isHidden());
    EXPECT_TRUE(f->EditActivity());
    EXPECT_EQ(edits, 1);
    QTest::mouseDClick(f->Label1, Qt::LeftButton);
    EXPECT_EQ(edits, 2);
    // A single click takes the focus only once the double-click time has passed.
    parent.show();
    QTest::mouseClick(f->Label2, Qt::LeftButton);
    EXPECT_TRUE(f->ClickTimer->isActive());
    EXPECT_GT(f->ClickTimer->interval(), 10);
    EXPECT_TRUE(ixotest::waitFor([&] { return !f->ClickTimer->isActive(); }));
    // Refresh fits the row to its parent.
    f->Refresh();
    EXPECT_EQ(f->width(), parent.contentsRect().width());
}

} // namespace FutureActivityFrameTestFile
