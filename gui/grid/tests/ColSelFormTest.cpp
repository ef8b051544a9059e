// The column chooser: which columns can be hidden, what the width box shows and writes, the order,
// and how OK, Cancel and losing the activation end it.
#include "gui/grid/ColSelFormU.h"

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "testsupport/TestSupport.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace ColSelFormTestFile {

namespace {

// Each test starts with the form already open on four column objects. A test acts on the form's
// widgets, then reads the effect from the objects' values, the form's result and Reported.
struct Chooser : ::testing::Test {
    // The set sorts by name: "Agent" -40, "Name" 80, "Phone" empty, "Queue" not a number.
    void SetUp() override
    {
        for (const auto& [name, width] : std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("Name"), QStringLiteral("80")},
                 {QStringLiteral("Phone"), QString()},
                 {QStringLiteral("Queue"), QStringLiteral("wide")},
                 {QStringLiteral("Agent"), QStringLiteral("-40")}}) {
            // Objects keeps ownership and Set gets the bare pointer. The width text becomes the
            // object's Value, which the tests read back through Obj().
            Objects.push_back(std::make_unique<TQxObject>(width, name, nullptr, name, false));
            Set.AddObject(name, Objects.back().get());
        }
        Form = new TColSelForm;
        Form->EditColumnSet(Set, [this](TColSelForm* Sender) { Reported = Sender; });
    }
    // The form can free itself during a test. Form is then null and the delete does nothing.
    void TearDown() override { delete Form.data(); }

    // The row changes as columns are moved, so it is searched for on each call. An unknown name
    // gives -1, for which the list has no item, so callers of Item() must use a name from SetUp.
    int Row(const QString& Name) const
    {
        for (int i = 0; i < Form->clbColumns->count(); ++i)
            if (Form->clbColumns->item(i)->text() == Name)
                return i;
        return -1;
    }
    QListWidgetItem* Item(const QString& Name) const { return Form->clbColumns->item(Row(Name)); }
    TQxObject* Obj(const QString& Name) const
    {
        for (const auto& o : Objects)
            if (o->DBName() == Name)
                return o.get();
        return nullptr;
    }
    void Select(const QString& Name) { Form->clbColumns->setCurrentRow(Row(Name)); }

    // Declared before Set, so that it is destroyed after it and the pointers in Set stay valid to
    // the end.
    std::vector<std::unique_ptr<TQxObject>> Objects;
    TQxObjectList Set;
    QPointer<TColSelForm> Form;
    // Stays null until the form calls back, so null after a test's action means that nothing was
    // reported.
    TColSelForm* Reported = nullptr;
};

TEST_F(Chooser, TheOnlyShownColumnCannotBeHidden)
{
    EXPECT_EQ(Item(QStringLiteral("Name"))->checkState(), Qt::Checked);
    EXPECT_EQ(Item(QStringLiteral("Queue"))->checkState(), Qt::Unchecked) << "not a number";
    EXPECT_EQ(Item(QStringLiteral("Agent"))->checkState(), Qt::Unchecked) << "not above 0";
    // Of the four widths only 80 counts as shown, so Name is the last checked item and is locked.
    EXPECT_FALSE(Item(QStringLiteral("Name"))->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(Item(QStringLiteral("Phone"))->flags() & Qt::ItemIsEnabled);
    Item(QStringLiteral("Phone"))->setCheckState(Qt::Checked);
    EXPECT_TRUE(Item(QStringLiteral("Name"))->flags() & Qt::ItemIsEnabled) << "two shown: either may go";
    Item(QStringLiteral("Name"))->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Item(QStringLiteral("Phone"))->flags() & Qt::ItemIsEnabled);
}

TEST_F(Chooser, TheWidthBoxShowsTheSelectionWithoutWritingIt)
{
    EXPECT_EQ(Form->clbColumns->currentItem()->text(), QStringLiteral("Agent")) << "the first selected";
    EXPECT_EQ(Form->sedWidth->value(), 40) << "absolute value";
    Select(QStringLiteral("Name"));
    EXPECT_EQ(Form->sedWidth->value(), 80);
    EXPECT_TRUE(Form->sedWidth->isEnabled());
    Select(QStringLiteral("Phone"));
    // A width that is empty or not a number shows as 120.
    EXPECT_EQ(Form->sedWidth->value(), 120) << "empty width";
    EXPECT_FALSE(Form->sedWidth->isEnabled()) << "hidden column";
    Select(QStringLiteral("Queue"));
    EXPECT_EQ(Form->sedWidth->value(), 120);
    // Each selection above changed the box's value, which must not be taken for a user's edit and
    // stored.
    EXPECT_EQ(Obj(QStringLiteral("Phone"))->Value(), QString()) << "filling the box wrote nothing";
    EXPECT_EQ(Obj(QStringLiteral("Queue"))->Value(), QStringLiteral("wide"));
    EXPECT_EQ(Obj(QStringLiteral("Agent"))->Value(), QStringLiteral("-40"));
}

TEST_F(Chooser, AWidthTheUserSpinsReachesTheColumnAtOnceAndOutlivesCancel)
{
    Select(QStringLiteral("Name"));
    Form->sedWidth->stepUp();
    EXPECT_EQ(Obj(QStringLiteral("Name"))->Value(), QStringLiteral("81"));
    Form->btnCancel->click();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Reported, nullptr) << "no report on Cancel";
    EXPECT_EQ(Form->result(), TColSelForm::mrCancel);
    // The step from 80 to 81 was written before Cancel, and Cancel does not take it back.
    EXPECT_EQ(Obj(QStringLiteral("Name"))->Value(), QStringLiteral("81"));
    ASSERT_TRUE(ixotest::waitFor([&] {
        // Qt holds a deferred delete back until control returns to an event loop, so the wait
        // sends these events itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Form.isNull();
    })) << "freed";
}

TEST_F(Chooser, OkAppliesChecksAndOrderThenReports)
{
    // Phone is checked before Name is unchecked, so that one column is shown at every step.
    Item(QStringLiteral("Phone"))->setCheckState(Qt::Checked);
    Item(QStringLiteral("Name"))->setCheckState(Qt::Unchecked);
    Select(QStringLiteral("Queue"));
    EXPECT_FALSE(Form->pngBtnDown->isEnabled()) << "at the bottom";
    // Clicking a disabled button does nothing, so Queue keeps row 3.
    Form->pngBtnDown->click();
    EXPECT_EQ(Row(QStringLiteral("Queue")), 3);
    Select(QStringLiteral("Phone"));
    // From Agent, Name, Phone, Queue the first click gives Agent, Phone, Name, Queue and the
    // second puts Phone at row 0.
    Form->pngBtnUp->click();
    Form->pngBtnUp->click();
    EXPECT_EQ(Row(QStringLiteral("Phone")), 0);
    EXPECT_EQ(Form->clbColumns->currentRow(), 0) << "stays selected";
    EXPECT_FALSE(Form->pngBtnUp->isEnabled());
    Form->pngBtnUp->click();  // at the top: nothing
    EXPECT_EQ(Row(QStringLiteral("Phone")), 0);
    Form->btnOK->click();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Reported, Form.data());
    // Phone had no width and gets the 120 of the box, while the unchecked Name and Queue lose
    // their texts.
    EXPECT_EQ(Obj(QStringLiteral("Phone"))->Value(), QStringLiteral("120"));
    EXPECT_EQ(Obj(QStringLiteral("Name"))->Value(), QString());
    EXPECT_EQ(Obj(QStringLiteral("Queue"))->Value(), QString());
    // The result lists hidden columns too, in the order of the list, each name paired with its
    // object.
    const auto columns = Form->Columns();
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].first, QStringLiteral("Phone"));
    EXPECT_EQ(columns[0].second, Obj(QStringLiteral("Phone")));
    EXPECT_EQ(columns[1].first, QStringLiteral("Agent"));
    EXPECT_EQ(columns[2].first, QStringLiteral("Name"));
}

TEST_F(Chooser, ActivatingAnotherWindowCancels)
{
    Form->activateWindow();
    // The form must be active first, or there would be no activation to lose.
    ASSERT_TRUE(ixotest::waitFor([&] { return Form->isActiveWindow(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(ixotest::waitFor([&] { return Form.isNull() || !Form->isVisible(); }));
    // The form may already be freed by now, so its result is read only while it exists. Losing the
    // activation gives mrAbort, where the Cancel button gives mrCancel.
    if (Form) {
        EXPECT_EQ(Form->result(), TColSelForm::mrAbort);
    }
    EXPECT_EQ(Reported, nullptr);
}

} // namespace

} // namespace ColSelFormTestFile
