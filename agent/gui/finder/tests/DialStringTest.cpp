// Typed text as a phone number, the search box's quick action, and the dial edit's characters.
#include "agent/gui/finder/DialStringU.h"

#include "agent/model/PersonU.h"

#include "QxCommon/ConstantsU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace DialStringTestFile {

namespace
{

// A blank or a single hyphen inside the number is accepted and left out of the result, so "12-34"
// gives "1234"; a leading blank, a leading hyphen or a second hyphen refuses the whole text. One
// bracket pair passes when it holds digits and more follow, as in "(08)123", while "(08)", "()1"
// and "(0)(1)2" do not.
TEST(DialString, Grammar)
{
    struct Case {
        const char* Text;
        bool Number;
        const char* Digits;
    };
    // A lone "#" is refused though "#1" and "**" count as numbers, and the plus wants a digit
    // straight after it: "+4*" passes, "+#1" and "+ 46" fail.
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
        // Starts as a marker that equals no expected result, so an accepted row passes only if the
        // function really wrote its output.
        QString number = QStringLiteral("unchanged");
        EXPECT_EQ(IsDialString(QString::fromLatin1(c.Text), &number), c.Number) << c.Text;
        // After a refusal the output is left unchecked, so callers should go by the return value.
        if (c.Number) {
            EXPECT_EQ(number, QString::fromLatin1(c.Digits)) << c.Text;
        }
    }
}

// The first argument is the chosen entry's key, and its letter picks the action; with an empty key
// the typed text itself is judged. The calls share one phone variable, so each check on it also
// shows what became of the previous call's value.
TEST(DialString, QuickActionFromTheChosenEntryOrTheText)
{
    // Not empty at first, so the mail case shows that the output is cleared.
    QString phone = QStringLiteral("old");
    EXPECT_EQ(QuickActionFor(QStringLiteral("M:7"), QStringLiteral("a@b.se (Ann)"), phone), qaEmail);
    EXPECT_TRUE(phone.isEmpty());
    EXPECT_EQ(QuickActionFor(QStringLiteral("T:3"), QStringLiteral("0812 [W] (Ann)"), phone), qaDialNr);
    EXPECT_EQ(phone, QStringLiteral("0812"));
    // A number written with blanks and brackets stays whole; a name after it is no part of it.
    for (const auto& [text, number] :
         {std::pair{"+46 8 555 1001 [W] (Ann)", "+46 8 555 1001"},
          std::pair{"+46 (0)8 12 (Ann (Sales))", "+46 (0)8 12"}, std::pair{"08 123", "08 123"}}) {
        // The key "T" without an id is what DialHistoryItem gives for a person without a record
        // id, and it must still lead to dialling.
        EXPECT_EQ(QuickActionFor(QStringLiteral("T"), QString::fromLatin1(text), phone), qaDialNr) << text;
        EXPECT_EQ(phone, QString::fromLatin1(number)) << text;
    }
    EXPECT_EQ(QuickActionFor(QStringLiteral("U"), QStringLiteral("agent2 (Bo)"), phone), qaDialUser);
    EXPECT_TRUE(phone.isEmpty());
    // Typed text comes back with its blanks removed, unlike the entry texts above, which keep
    // theirs.
    EXPECT_EQ(QuickActionFor(QString(), QStringLiteral("+46 70 123"), phone), qaDialNr);
    EXPECT_EQ(phone, QStringLiteral("+4670123"));
    EXPECT_EQ(QuickActionFor(QString(), QStringLiteral("Andersson"), phone), qaSearch);
    EXPECT_TRUE(phone.isEmpty());
}

// The key's letter comes from the field, the mail flag and the person, and QuickActionFor reads
// that same letter back, so the two must change together.
TEST(DialString, HistoryEntries)
{
    const THistoryPerson marvin{QStringLiteral("m1001"), QStringLiteral("Alice Andersson"), dsMarvin};
    // The variants copy the first person and change just what their rows need, which is why the
    // name in brackets stays the same outside the phone book row.
    THistoryPerson agent = marvin;
    agent.RecordID = QStringLiteral("agent1");
    agent.Source = dsAgent;
    agent.Agent = true;
    THistoryPerson book{QStringLiteral("5"), QStringLiteral("Ann Ek"), dsPhoneBook};
    book.Phonebook = true;
    book.AnalyseNumbers = false;
    THistoryPerson noId = marvin;
    noId.RecordID.clear();
    THistoryPerson secret = marvin;
    secret.FieldSecret = true;
    using Item = TDialHistoryItem;
    struct Case {
        const char* Name;
        const char* Text;
        int Field;
        bool Mail;
        const THistoryPerson* Person;
        // No value means that no entry is made, as for a secret field or the personal voice mail.
        std::optional<Item> Want;
    };
    const QString alice = QStringLiteral(" (Alice Andersson)");
    for (const Case& c : {
             // Where two rules meet, mail wins over agent, and an agent wins over the field: his
             // extension 2001 gets the key "U:agent1", not a "T:" key.
             Case{"plain number", "0812", fiPhone, false, nullptr, Item{"0812", "", -1, true}},
             Case{"work", "0812", fiPhone, false, &marvin, Item{"0812 [W]" + alice, "T:m1001", 4, true}},
             Case{"mobile", "070", fiMobile, false, &marvin, Item{"070 [M]" + alice, "T:m1001", 4, true}},
             Case{"home", "1", fiHomePhone, false, &marvin, Item{"1 [H]" + alice, "T:m1001", 4, true}},
             Case{"exchange", "1", fiExchange, false, &marvin, Item{"1 [E]" + alice, "T:m1001", 4, true}},
             Case{"pager", "1", fiPager, false, &marvin, Item{"1 [P]" + alice, "T:m1001", 4, true}},
             Case{"secretary", "1", fiSecretary, false, &marvin, Item{"1 [S]" + alice, "T:m1001", 4, true}},
             Case{"fax", "1", fiFax, false, &marvin, Item{"1 [F]" + alice, "T:m1001", 4, true}},
             Case{"extension: no suffix", "2001", fiExtension, false, &marvin,
                  Item{"2001" + alice, "T:m1001", 4, true}},
             Case{"agent by user id", "agent1", fiUserID, false, &agent,
                  Item{"agent1" + alice, "U:agent1", 0, true}},
             Case{"agent's number", "2001", fiExtension, false, &agent,
                  Item{"2001" + alice, "U:agent1", 0, true}},
             Case{"user id of a directory person", "m1001", fiUserID, false, &marvin,
                  Item{"m1001" + alice, "U:m1001", 4, true}},
             Case{"mail beats agent", "a@b.se", fiEmail, true, &agent,
                  Item{"a@b.se" + alice, "M:agent1", 0, true}},
             Case{"book without analysis", "0812", fiPhone, false, &book,
                  Item{"0812 [W] (Ann Ek)", "T:5", 1, false}},
             Case{"no record id", "0812", fiPhone, false, &noId, Item{"0812 [W]" + alice, "T", 4, true}},
             Case{"secret", "070", fiMobile, false, &secret, std::nullopt},
             Case{"voice mail", "7999", fiPersonalVoiceMail, false, &marvin, std::nullopt},
         }) {
        EXPECT_EQ(DialHistoryItem(QString::fromUtf8(c.Text), c.Field, c.Mail, c.Person), c.Want) << c.Name;
    }
}

// The filter is looser than the grammar: "12a3", which IsDialString refuses, is cut down to "123",
// and blanks, brackets and hyphens stay where they were typed.
TEST(DialString, DialEditCharacters)
{
    EXPECT_EQ(KeepDialCharacters(QStringLiteral("12a3")), QStringLiteral("123"));
    EXPECT_EQ(KeepDialCharacters(QStringLiteral("+46 (8) 1-2*#x")), QStringLiteral("+46 (8) 1-2*#"));
    // These characters all pass the filter, yet together they hold no digit.
    EXPECT_FALSE(HasDigit(QStringLiteral("+ ()")));
    EXPECT_TRUE(HasDigit(QStringLiteral("+1")));
}

} // namespace

} // namespace DialStringTestFile
