// Typed text as a phone number, the search box's quick action, and the dial edit's characters.
#include "agent/gui/finder/DialStringU.h"

#include <gtest/gtest.h>

namespace
{

TEST(DialString, Grammar)
{
    struct Case {
        const char* Text;
        bool Number;
        const char* Digits;
    };
    for (const Case& c : {Case{"+46 70 123", true, "+4670123"},
                          Case{"+ 46", false, ""},
                          Case{"1", true, "1"},
                          Case{"#", false, ""},
                          Case{"12-3-4", false, ""},
                          Case{"12-34", true, "1234"},
                          Case{"-12", false, ""},
                          Case{"(08)123", true, "08123"},
                          Case{"(08", false, ""},
                          Case{"08)1", false, ""},
                          Case{"(08)", false, ""},
                          Case{"()1", false, ""},
                          Case{"(0)(1)2", false, ""},
                          Case{"+#1", false, ""},
                          Case{"#1", true, "#1"},
                          Case{"12a3", false, ""},
                          Case{"+", false, ""},
                          Case{" 12", false, ""},
                          Case{"12 *5#", true, "12*5#"},
                          Case{"+4*", true, "+4*"},
                          Case{"**", true, "**"},
                          Case{"", false, ""}}) {
        QString number = QStringLiteral("unchanged");
        EXPECT_EQ(IsDialString(QString::fromLatin1(c.Text), &number), c.Number) << c.Text;
        if (c.Number) {
            EXPECT_EQ(number, QString::fromLatin1(c.Digits)) << c.Text;
        }
    }
}

TEST(DialString, QuickActionFromTheChosenEntryOrTheText)
{
    QString phone = QStringLiteral("old");
    EXPECT_EQ(QuickActionFor(QStringLiteral("M:7"), QStringLiteral("a@b.se (Ann)"), phone), qaEmail);
    EXPECT_TRUE(phone.isEmpty());
    EXPECT_EQ(QuickActionFor(QStringLiteral("T:3"), QStringLiteral("0812 [W] (Ann)"), phone), qaDialNr);
    EXPECT_EQ(phone, QStringLiteral("0812"));
    EXPECT_EQ(QuickActionFor(QStringLiteral("U"), QStringLiteral("agent2 (Bo)"), phone), qaDialUser);
    EXPECT_TRUE(phone.isEmpty());
    EXPECT_EQ(QuickActionFor(QString(), QStringLiteral("+46 70 123"), phone), qaDialNr);
    EXPECT_EQ(phone, QStringLiteral("+4670123"));
    EXPECT_EQ(QuickActionFor(QString(), QStringLiteral("Andersson"), phone), qaSearch);
    EXPECT_TRUE(phone.isEmpty());
}

TEST(DialString, DialEditCharacters)
{
    EXPECT_EQ(KeepDialCharacters(QStringLiteral("12a3")), QStringLiteral("123"));
    EXPECT_EQ(KeepDialCharacters(QStringLiteral("+46 (8) 1-2*#x")), QStringLiteral("+46 (8) 1-2*#"));
    EXPECT_FALSE(HasDigit(QStringLiteral("+ ()")));
    EXPECT_TRUE(HasDigit(QStringLiteral("+1")));
}

} // namespace
