// The date-time frame: the day count split over its two pickers and back, the minimum date, and
// the date picker's check box.
#include "gui/dialogs/DateTimeFrameU.h"

#include "QxCommon/SysUtilsU.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimeEdit>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace DateTimeFrameTestFile {

namespace {

TEST(DateTimeFrame, GivesBackAValueWithItsSecondsAndShowsItToTheMinute)
{
    TDateTimeFrame f;
    const TDateTime v = EncodeDateTime(2026, 3, 14, 15, 9, 26, 0);
    f.SetDateTime(v);
    EXPECT_NEAR(f.DateTime(), v, 1e-9);
    EXPECT_EQ(f.dtpDate->text(), QStringLiteral("20260314"));
    EXPECT_EQ(f.dtpTime->text(), QStringLiteral("15:09"));
}

TEST(DateTimeFrame, ChangingTheTimePickerChangesOnlyTheFraction)
{
    TDateTimeFrame f;
    f.SetDateTime(EncodeDateTime(2026, 3, 14, 15, 9, 0, 0));
    f.dtpTime->setTime(QTime(6, 30));
    EXPECT_NEAR(f.DateTime(), EncodeDateTime(2026, 3, 14, 6, 30, 0, 0), 1e-9);
    f.dtpDate->setDate(QDate(2026, 3, 15));
    EXPECT_NEAR(f.DateTime(), EncodeDateTime(2026, 3, 15, 6, 30, 0, 0), 1e-9);
}

TEST(DateTimeFrame, MinDateDropsTheTimePart)
{
    TDateTimeFrame f;
    f.SetMinDate(EncodeDateTime(2026, 1, 2, 23, 59, 0, 0));
    EXPECT_EQ(f.dtpDate->minimumDate(), QDate(2026, 1, 2));
    EXPECT_NEAR(f.MinDate(), EncodeDate(2026, 1, 2), 1e-9);
    f.SetDateTime(EncodeDateTime(2025, 12, 31, 10, 0, 0, 0));
    EXPECT_EQ(f.dtpDate->date(), QDate(2026, 1, 2)) << "an earlier date is held at the minimum";
}

TEST(DateTimeFrame, TheDateIsTheProgramsPickerWithItsCheckBoxOnlyWhenAsked)
{
    TDateTimeFrame f;
    EXPECT_EQ(f.dtpDate->Kind(), dtkDate);
    EXPECT_FALSE(f.dtpDate->ShowCheckbox());
    EXPECT_TRUE(f.dtpDate->Checked());
    f.dtpDate->SetShowCheckbox(true);
    QSignalSpy spy(f.dtpDate, &TDateTimePicker::CheckedChanged);
    f.dtpDate->SetChecked(false);
    EXPECT_FALSE(f.dtpDate->Checked());
    EXPECT_EQ(spy.count(), 1);
}

// A shown, active form holding a line edit and the frame below it.
class DateTimeFrameInAForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        f->move(0, 40);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(ixotest::waitFor([&] { return form.isActiveWindow(); }));
    }

    QWidget form;
    QLineEdit* other = new QLineEdit(&form);
    TDateTimeFrame* f = new TDateTimeFrame(&form);
};

TEST_F(DateTimeFrameInAForm, ReportsTheFocusEnteringAndLeavingTheFrameOnce)
{
    other->setFocus();
    QSignalSpy enter(f, &TDateTimeFrame::Enter);
    QSignalSpy exit(f, &TDateTimeFrame::Exit);
    f->dtpDate->setFocus();
    f->dtpTime->setFocus();  // inside the frame: neither signal
    other->setFocus();
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(exit.count(), 1);
}

// Deleting a frame whose picker holds the focus moves the focus while QWidget's destructor runs,
// when the frame is no frame any more: it must not answer that change (nor report leaving).
TEST_F(DateTimeFrameInAForm, DestroyedWhileItHoldsTheFocusItReportsNothing)
{
    f->dtpTime->setFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return QApplication::focusWidget() == f->dtpTime; }));
    int exits = 0;
    QObject::connect(f, &TDateTimeFrame::Exit, &form, [&] { ++exits; });
    delete f;
    EXPECT_EQ(exits, 0);
    other->setFocus();
    EXPECT_EQ(exits, 0);
}

} // namespace

} // namespace DateTimeFrameTestFile
