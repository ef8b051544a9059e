// The X keyboard layout's key look-ups on a real X server (Xvfb) switched between the US and the
// Swedish layout with setxkbmap: the keys typing "#" and "*" and whether they need Shift, what a
// key types with no modifier, the keypad's digits with NumLock, and a renewal after a change.
#include "QxCommon/gui/KeyLayoutU.h"

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace KeyLayoutTestFile {

namespace {

class KeyLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            GTEST_SKIP() << "needs Xvfb and setxkbmap";
        // The server writes its display number on the descriptor given (here its stdout).
        Server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp")});
        ASSERT_TRUE(Server.waitForStarted());
        QByteArray number;
        while (!number.contains('\n') && Server.waitForReadyRead(30000))
            number += Server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n'));
        Display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        Connection = xcb_connect(Display.toLatin1().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(Connection));
    }
    void TearDown() override
    {
        if (Connection)
            xcb_disconnect(Connection);
        if (Server.state() != QProcess::NotRunning) {
            Server.terminate();
            Server.waitForFinished(10000);
        }
    }
    void SetLayout(const QString& Name)
    {
        QProcess p;
        p.start(QStringLiteral("setxkbmap"), {QStringLiteral("-display"), Display, Name});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    QProcess Server;
    QString Display;
    xcb_connection_t* Connection = nullptr;
};

TEST_F(KeyLayout, TheKeysTypingPoundAndStarFollowTheLayout)
{
    // X key codes of the evdev keymap: 12 "3", 17 "8", 51 backslash / apostrophe, 87 keypad 1.
    const struct {
        const char* Layout;
        unsigned PoundKey;
        bool PoundShift;
        unsigned StarKey;
        bool StarShift;
        const char* Key51;
    } rows[] = {{"us", 12, true, 17, true, "\\"}, {"se", 12, true, 51, true, "'"}};
    SetLayout(QStringLiteral("us"));
    TKeyLayout layout(Connection);
    ASSERT_TRUE(layout.Valid());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Layout);
        SetLayout(QLatin1String(r.Layout));
        layout.Invalidate();
        unsigned key = 0;
        bool shift = false;
        ASSERT_TRUE(layout.KeyScan(QLatin1Char('#'), key, shift));
        EXPECT_EQ(key, r.PoundKey);
        EXPECT_EQ(shift, r.PoundShift);
        ASSERT_TRUE(layout.KeyScan(QLatin1Char('*'), key, shift));
        // The keypad's "*" comes later in the key codes: the main block's key is found first.
        EXPECT_EQ(key, r.StarKey);
        EXPECT_EQ(shift, r.StarShift);
        ASSERT_TRUE(layout.KeyScan(QLatin1Char('5'), key, shift));
        EXPECT_FALSE(shift);
        // No modifier held: the key's own character, whatever Shift would make of it.
        EXPECT_EQ(layout.PlainText(12, false), QStringLiteral("3"));
        EXPECT_EQ(layout.PlainText(51, false), QLatin1String(r.Key51));
        EXPECT_EQ(layout.PlainText(87, true), QStringLiteral("1"));
        EXPECT_EQ(layout.PlainText(87, false), QString());
        EXPECT_EQ(layout.PlainText(50, false), QString()); // Shift itself
    }
    // A character no key types.
    unsigned key = 0;
    bool shift = false;
    EXPECT_FALSE(layout.KeyScan(QChar(0x263A), key, shift));
}

TEST(KeyLayoutWithoutX, IsInvalid)
{
    TKeyLayout layout(nullptr);
    EXPECT_FALSE(layout.Valid());
    unsigned key = 0;
    bool shift = false;
    EXPECT_FALSE(layout.KeyScan(QLatin1Char('#'), key, shift));
    EXPECT_EQ(layout.PlainText(12, false), QString());
}

} // namespace

} // namespace KeyLayoutTestFile
