// Bringing a form to the front: a minimised maximised form comes back maximised, a hidden one
// stays hidden; the installed recording stand-in takes the calls instead.
#include "QxCommon/gui/ForegroundWindowU.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ForegroundWindowTestFile {

namespace {

TEST(ForegroundWindow, UnminimisesKeepingTheMaximisedState)
{
    QWidget form;
    form.showMaximized();
    form.setWindowState(form.windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(form.isMinimized());
    ForceForegroundWindow(&form);
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(form.isVisible());
}

TEST(ForegroundWindow, AFormHiddenToTheTrayStaysHidden)
{
    QWidget form;
    auto* child = new QWidget(&form);
    EXPECT_FALSE(ForceForegroundWindow(child));
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
}

// A contact offered while the agent types in a modal dialog of the form (the log-out question, say)
// brings the form up, but the keyboard stays with the dialog: activating the blocked form would send
// every later key to a window that cannot take it.
TEST(ForegroundWindow, AModalDialogOverTheFormKeepsTheKeyboard)
{
    QWidget form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QDialog dialog(&form);
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();

    ForceForegroundWindow(&form);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("42"));
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
}

TEST(ForegroundWindow, TheRecordingStandInTakesTheCalls)
{
    TRecordingForegroundWindow rec;
    rec.Answer = false;
    SetForegroundWindowImpl(&rec);
    QWidget form;
    EXPECT_FALSE(ForceForegroundWindow(&form));
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0], &form);
    SetForegroundWindowImpl(nullptr);
    EXPECT_NE(ForegroundWindowImpl(), &rec);
}

} // namespace

} // namespace ForegroundWindowTestFile
