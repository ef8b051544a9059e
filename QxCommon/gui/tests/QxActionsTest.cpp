#include "QxCommon/gui/QxActionsU.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

// This file's own names, apart from those of the test files compiled with it.
namespace QxActionsTestFile {

namespace {

TEST(QxActionsTest, ExecuteRunsOnlyWhileEnabledAndSaysSo)
{
    TAction act(nullptr, QStringLiteral("actPause"));
    int runs = 0;
    act.OnExecute = [&](TAction* a) {
        EXPECT_EQ(a, &act);
        ++runs;
    };
    EXPECT_TRUE(act.Execute());
    act.setEnabled(false);
    EXPECT_FALSE(act.Execute());
    EXPECT_EQ(runs, 1);
    act.setEnabled(true);
    act.OnExecute = nullptr;
    EXPECT_TRUE(act.Execute()) << "an enabled action without handler still counts as run";
}

// Feedback, close and both mute functions granted put F14 on two enabled actions; the key must
// run the first in list order rather than go dead.
TEST(QxActionsTest, AKeyOnTwoEnabledActionsRunsTheFirstInListOrder)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    TActionList list;
    TAction feedback(&window, QStringLiteral("actFeedback"));
    TAction mute(&window, QStringLiteral("actMute"));
    TAction drop(&window, QStringLiteral("actDropContact"));
    QStringList ran;
    for (TAction* a : {&feedback, &mute, &drop}) {
        a->OnExecute = [&ran](TAction* x) { ran << x->objectName(); };
        list.Add(a);
    }
    feedback.SetShortCut(QKeySequence(Qt::Key_F14));
    mute.SetShortCut(QKeySequence(Qt::Key_F14));
    drop.SetShortCut(QKeySequence(Qt::Key_F11));
    list.Attach(&window);
    window.show();
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_F14);
    feedback.setEnabled(false);
    QTest::keyClick(edit, Qt::Key_F14);
    mute.setEnabled(false);
    QTest::keyClick(edit, Qt::Key_F14); // nobody enabled holds it: nothing runs
    QTest::keyClick(&window, Qt::Key_F11);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("actFeedback"), QStringLiteral("actMute"),
                                QStringLiteral("actDropContact")}));

    // A key that runs nothing still reaches the focused control; one that runs is consumed.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    drop.SetShortCut(QKeySequence(Qt::Key_B));
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), QStringLiteral("a"));

    // A window that is not attached is left alone.
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    QTest::keyClick(otherEdit, Qt::Key_B);
    EXPECT_EQ(otherEdit->text(), QStringLiteral("b"));
    EXPECT_EQ(ran.size(), 4);
    list.Attach(nullptr);
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(ran.size(), 4);
}

TEST(QxActionsTest, ALinkedButtonFollowsItsActionButKeepsItsPictureAndFont)
{
    QWidget window;
    auto* btn = new QToolButton(&window);
    QPixmap arrow(8, 8);
    arrow.fill(Qt::red);
    const QIcon glyph(arrow);
    btn->setIcon(glyph);
    QFont bold = btn->font();
    bold.setBold(true);
    btn->setFont(bold);

    TAction answer(&window, QStringLiteral("actAnswer"));
    answer.SetCaption(QStringLiteral("Answer"));
    answer.SetHint(QStringLiteral("Answer the call"));
    QPixmap other(8, 8);
    other.fill(Qt::blue);
    answer.setIcon(QIcon(other));
    int runs = 0;
    answer.OnExecute = [&](TAction*) { ++runs; };

    TActionLink::Bind(btn, &answer);
    EXPECT_EQ(TActionLink::ActionOf(btn), &answer);
    EXPECT_EQ(btn->text(), QStringLiteral("Answer"));
    EXPECT_EQ(btn->toolTip(), QStringLiteral("Answer the call"));
    EXPECT_EQ(btn->icon().cacheKey(), glyph.cacheKey());
    EXPECT_TRUE(btn->font().bold());

    answer.setEnabled(false);
    EXPECT_FALSE(btn->isEnabled());
    answer.setEnabled(true);
    answer.setVisible(false);
    EXPECT_TRUE(btn->isHidden());
    answer.setVisible(true);
    EXPECT_FALSE(btn->isHidden());
    btn->click();
    EXPECT_EQ(runs, 1);

    // Rebinding moves the button to another action; the first one no longer drives it.
    TAction drop(&window, QStringLiteral("actDrop"));
    drop.SetCaption(QStringLiteral("End call"));
    drop.setEnabled(false);
    TActionLink::Bind(btn, &drop);
    EXPECT_EQ(btn->findChildren<TActionLink*>().size(), 1);
    EXPECT_EQ(btn->text(), QStringLiteral("End call"));
    EXPECT_FALSE(btn->isEnabled());
    answer.SetCaption(QStringLiteral("Changed"));
    EXPECT_EQ(btn->text(), QStringLiteral("End call"));
    btn->click();
    EXPECT_EQ(runs, 1);

    // Down follows a checkable action (the mute button stays pressed while muted).
    TAction unmute(&window, QStringLiteral("actUnmute"));
    unmute.setCheckable(true);
    unmute.setChecked(true);
    TActionLink::Bind(btn, &unmute);
    EXPECT_TRUE(btn->isChecked());
    unmute.setChecked(false);
    EXPECT_FALSE(btn->isChecked());
    btn->click(); // the click toggles the button, the action's state wins again
    EXPECT_FALSE(btn->isChecked());
    unmute.setChecked(true);
    EXPECT_TRUE(btn->isChecked());
    TAction mute(&window, QStringLiteral("actMute"));
    TActionLink::Bind(btn, &mute); // back on a plain action: released
    EXPECT_FALSE(btn->isChecked());
    EXPECT_FALSE(btn->isCheckable());
}

TEST(QxActionsTest, AMenuItemShowsTheKeyAsTextAndRunsTheAction)
{
    QWidget window;
    QMenu menu(&window);
    QAction* item = menu.addAction(QStringLiteral("placeholder"));
    TAction mute(&window, QStringLiteral("actMute"));
    mute.SetCaption(QStringLiteral("Mute on"));
    mute.SetShortCut(QKeySequence(Qt::Key_F8));
    int runs = 0;
    mute.OnExecute = [&](TAction*) { ++runs; };
    TActionLink::Bind(item, &mute);
    EXPECT_EQ(item->text(), QStringLiteral("Mute on\tF8"));
    EXPECT_TRUE(item->shortcut().isEmpty()) << "the menu must not own the key";
    mute.SetShortCut(QKeySequence(Qt::Key_F14));
    EXPECT_EQ(item->text(), QStringLiteral("Mute on\tF14"));
    mute.SetCaption(QStringLiteral("Mute off"));
    mute.SetShortCut(QKeySequence());
    EXPECT_EQ(item->text(), QStringLiteral("Mute off"));
    item->trigger();
    mute.setEnabled(false);
    EXPECT_FALSE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(runs, 1);

    // A freed action leaves the item as it was.
    auto* temp = new TAction(&window);
    temp->SetCaption(QStringLiteral("Temp"));
    TActionLink::Bind(item, temp);
    delete temp;
    EXPECT_EQ(TActionLink::ActionOf(item), nullptr);
    item->trigger();
    EXPECT_EQ(item->text(), QStringLiteral("Temp"));
}

} // namespace

} // namespace QxActionsTestFile
