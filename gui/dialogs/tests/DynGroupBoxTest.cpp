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

namespace {

struct DpiCase {
    const char* Name;
    int Dpi;
    int CheckSize;
    int Collapsed;  // check top 1 + check size + 2 scaled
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
    EXPECT_EQ(Box->CheckBox()->height(), c.CheckSize);
    EXPECT_EQ(Box->CheckBox()->x(), c.CheckSize / 4);
    EXPECT_GT(Box->CheckBox()->width(), c.CheckSize) << "spans the caption";
    QSignalSpy clicks(Box.get(), &TDynGroupBox::Click);
    Box->CheckBox()->click();
    EXPECT_EQ(Box->height(), c.Collapsed);
    EXPECT_TRUE(Edit->isHidden());
    EXPECT_TRUE(Box->CheckBox()->isVisible());
    EXPECT_EQ(Box->FullSize(), 200);
    Box->SetChecked(true);  // by program: toggles too
    EXPECT_EQ(Box->height(), 200);
    EXPECT_FALSE(Edit->isHidden());
    EXPECT_EQ(clicks.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, AtDpi,
                         ::testing::Values(DpiCase{"Dpi96", 96, 12, 15}, DpiCase{"Dpi144", 144, 18, 22}),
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
    EXPECT_EQ(box->height(), 15);
    EXPECT_EQ(box->maximumHeight(), 15);
    box->SetChecked(true);
    layout->activate();
    EXPECT_EQ(box->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(box->height(), full);
}

} // namespace
