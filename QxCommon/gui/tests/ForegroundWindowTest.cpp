// Bringing a form to the front: a minimised maximised form comes back maximised, a hidden one
// stays hidden; the installed recording stand-in takes the calls instead.
#include "QxCommon/gui/ForegroundWindowU.h"

#include <QWidget>

#include <gtest/gtest.h>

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
