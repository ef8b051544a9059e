// The check-box group box at two resolutions: collapsing, restoring, the remembered height and
// its place in a layout.
#include "gui/dialogs/DynGroupBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace DynGroupBoxTestFile {

namespace {

struct DpiCase {
    const char* Name;
    int Dpi;
    int CheckSize;  // the least the check box gets
    int Gap;        // below the check box when collapsed: 2 scaled
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.Name; }

struct AtDpi : ::testing::TestWithParam<DpiCase> {
    void SetUp() override
    {
        TDynGroupBox::SetDpi(GetParam().Dpi);
        Box = std::make_unique<TDynGroupBox>();
        Box->SetCaption(QStringLiteral("Auto answer"));
        Box->resize(300, 200);
        Edit = new QLineEdit(Box.get());
        Edit->move(10, 30);
        Box->show();
    }
    void TearDown() override { TDynGroupBox::SetDpi(96); }
    std::unique_ptr<TDynGroupBox> Box;
    QLineEdit* Edit = nullptr;
};

TEST_P(AtDpi, UncheckingCollapsesToTheCaptionRowAndCheckingRestores)
{
    const DpiCase& c = GetParam();
    QCheckBox* check = Box->CheckBox();
    EXPECT_GE(check->height(), c.CheckSize);
    EXPECT_EQ(check->x(), c.CheckSize / 4);
    EXPECT_GT(check->width(), c.CheckSize) << "spans the caption";
    // Never smaller than the style's indicator and the caption need: nothing of it is cut off.
    EXPECT_GE(check->width(), check->sizeHint().width());
    EXPECT_GE(check->height(), check->sizeHint().height());
    // The controls inside start below it.
    EXPECT_GE(Box->contentsRect().top(), check->geometry().bottom() + 1);
    QSignalSpy clicks(Box.get(), &TDynGroupBox::Click);
    Box->CheckBox()->click();
    EXPECT_EQ(Box->height(), check->y() + check->height() + c.Gap);
    EXPECT_TRUE(Edit->isHidden());
    EXPECT_TRUE(Box->CheckBox()->isVisible());
    EXPECT_EQ(Box->FullSize(), 200);
    Box->SetChecked(true);  // by program: toggles too
    EXPECT_EQ(Box->height(), 200);
    EXPECT_FALSE(Edit->isHidden());
    EXPECT_EQ(clicks.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, AtDpi,
                         ::testing::Values(DpiCase{"Dpi96", 96, 12, 2}, DpiCase{"Dpi144", 144, 18, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct Box96 : ::testing::Test {
    void SetUp() override { TDynGroupBox::SetDpi(96); }
};

TEST_F(Box96, UncheckingTwiceKeepsTheRememberedHeight)
{
    TDynGroupBox box;
    box.resize(300, 200);
    box.SetChecked(false);
    box.SetChecked(false);  // no change: nothing happens
    box.CheckBox()->setChecked(true);
    box.CheckBox()->setChecked(false);
    EXPECT_EQ(box.FullSize(), 200);
    box.SetChecked(true);
    EXPECT_EQ(box.height(), 200);
}

TEST_F(Box96, ABoxNeverUncheckedKeepsItsDesignedHeight)
{
    TDynGroupBox box;
    box.resize(300, 180);
    EXPECT_EQ(box.FullSize(), 0);
    box.SetCaption(QStringLiteral("Queue memory"));
    EXPECT_EQ(box.height(), 180);
}

TEST_F(Box96, DisablingTheBoxDisablesItsCheckBox)
{
    TDynGroupBox box;
    box.setEnabled(false);
    EXPECT_FALSE(box.CheckBox()->isEnabled());
    box.setEnabled(true);
    EXPECT_TRUE(box.CheckBox()->isEnabled());
}

TEST_F(Box96, UnderALayoutCollapseCapsTheHeightAndExpandingLiftsIt)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* box = new TDynGroupBox;
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(8, 20, 8, 8);
    for (int i = 0; i < 4; ++i)
        inner->addWidget(new QLineEdit);
    layout->addWidget(box);
    form.resize(300, 400);
    form.show();
    const int full = box->height();
    box->SetChecked(false);
    layout->activate();
    const int collapsed = box->CheckBox()->y() + box->CheckBox()->height() + 2;
    EXPECT_EQ(box->height(), collapsed);
    EXPECT_EQ(box->maximumHeight(), collapsed);
    box->SetChecked(true);
    layout->activate();
    EXPECT_EQ(box->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(box->height(), full);
}

} // namespace

} // namespace DynGroupBoxTestFile
