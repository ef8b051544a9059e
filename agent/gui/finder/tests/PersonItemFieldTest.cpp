// The finder's field table and a row's texts: secret values, the busy status, source names, the
// screen-reader text, web links and match marks.
#include "agent/gui/finder/PersonItemFieldU.h"
#include "agent/gui/finder/tests/FinderPersons.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace PersonItemFieldTestFile {

namespace
{

TEST(PersonItemField, TableRowsAndCustomNames)
{
    EXPECT_EQ(FieldLevel(fiPresence), ivNone);
    EXPECT_EQ(FieldLevel(fiStatus), ivTable);
    EXPECT_EQ(FieldType(fiExtension), ftPhone);
    EXPECT_EQ(FieldLevel(fiExtension), ivSearch);
    EXPECT_EQ(FieldType(fiEmail), ftMail);
    EXPECT_EQ(FieldLevel(fiField4), ivHint);
    EXPECT_EQ(FieldType(fiSource), ftInteger);
    // Stands in for the client configuration: it knows one key and answers an empty string to
    // every other.
    const auto config = [](const QString& Key) {
        return Key == QLatin1StringView("ufCustomField1GuiDesc") ? QStringLiteral("Badge") : QString();
    };
    EXPECT_EQ(FieldColumnName(fiUfCustomField1, config), QStringLiteral("Badge"));
    // The configuration has no text for this custom field, so its column name is empty rather than
    // some default.
    EXPECT_EQ(FieldColumnName(TDirectoryFieldID(fiUfCustomField1 + 3), config), QString());
    // The configuration answers nothing but "Badge", so this name has to come from the field table
    // itself.
    EXPECT_EQ(FieldColumnName(fiPostalAddr, config), QStringLiteral("Town"));
    TPersonItemField f(fiSurName, QStringLiteral("Surname"));
    EXPECT_EQ(f.DBName(), QStringLiteral("sn"));
    EXPECT_EQ(f.GuiName(), QStringLiteral("Surname"));
}

TEST(PersonItemField, SecretMobileAndReaderText)
{
    // secretFields names the mobile field as secret without changing its value: GetPersonStrVal
    // still returns "070 1", and only the screen-reader text puts an X before it.
    auto p = PersonOf("ad", R"(~sn="Berg"~givenName="Anna"~mobile="070 1"~secretFields="mobile")");
    TPersonItemField sn(fiSurName, QStringLiteral("Surname")), mob(fiMobile, QStringLiteral("Mobile")),
        src(fiSource, QStringLiteral("Source"));
    TQxObject reader(QStringLiteral("-16"), QStringLiteral("SR"), nullptr,
                     QStringLiteral("Screen reader column"), true);
    EXPECT_EQ(mob.GetPersonStrVal(p.get()), QStringLiteral("070 1"));
    EXPECT_TRUE(p->SecretFields().Contains(fiMobile));
    // The first part comes ahead of the column texts and is there without a reader column too, as
    // the next test shows. The reader column adds no text of its own, so four columns give three
    // texts after the "9". Anna is absent because no first name column is passed.
    EXPECT_EQ(ScreenReaderText(*p, {&reader, &sn, &mob, &src}),
              QStringLiteral("9 | Berg | X070 1 | Directory"));
    EXPECT_EQ(sn.GetPersonStrVal(nullptr), QString());
}

TEST(PersonItemField, StatusOfABusyLineAndTheComment)
{
    auto busy = PersonOf(
        "marvin", R"(~presenceId=3~presenceGuiDesc="Lunch"~presenceComment="back 2"~lineStatus="busy")");
    TPersonItemField status(fiStatus, QStringLiteral("Status")), sn(fiSurName, QStringLiteral("Surname"));
    // A busy line takes the place of the presence text "Lunch", unless the line is forwarded, as
    // for the second person below.
    EXPECT_EQ(status.GetPersonStrVal(busy.get()), QStringLiteral("In a call"));
    // The comment joins the status only in the reader text. The person has no surname, yet its
    // column keeps its place, so the text ends with a separator and nothing after it.
    EXPECT_EQ(ScreenReaderText(*busy, {&status, &sn}), QStringLiteral("4 | In a call, Comment: back 2 | "));
    auto fwd = PersonOf("marvin", R"(~presenceId=3~presenceGuiDesc="Lunch"~forwarded=1~lineStatus="busy")");
    EXPECT_EQ(status.GetPersonStrVal(fwd.get()), QStringLiteral("Lunch"));
}

TEST(PersonItemField, SourceNames)
{
    auto a = PersonOf("agent", "", "agent1");
    TPersonItemField src(fiSource, QString()), second(fiSecondarySource, QString());
    EXPECT_EQ(src.GetPersonStrVal(a.get()), QStringLiteral("Ixo"));
    EXPECT_EQ(second.GetPersonStrVal(a.get()), QString());
    // The cast is unchecked, so it relies on the person made from the "agent" source being a
    // TQxPerson. Until a mapped source is set, the secondary source is empty.
    static_cast<TQxPerson&>(*a).SetMappedSource(dsCmg);
    EXPECT_EQ(second.GetPersonStrVal(a.get()), QStringLiteral("Directory"));
    EXPECT_EQ(PersonSourceText(dsPhoneBook), QStringLiteral("Address book"));
    EXPECT_EQ(PersonSourceText(dsUnknown), QStringLiteral("Other"));
    TQxDomainPerson q(QStringLiteral("sales"), QStringLiteral("Sales"), QString());
    // A queue's text starts with the word "Queue" where the persons above have a number.
    EXPECT_EQ(ScreenReaderText(q, {&src}), QStringLiteral("Queue | Ixo"));
}

// A link must open the text, after blanks or a quote at most, and "www" needs its dot. The closing
// quote ends it, a final slash is cut off, and the letters keep their case.
TEST(PersonItemField, WebLinks)
{
    EXPECT_EQ(ExtractUrl(QStringLiteral("WWW.x.se/")), QStringLiteral("WWW.x.se"));
    EXPECT_EQ(ExtractUrl(QStringLiteral(" \"https://a.b/c/\" more")), QStringLiteral("https://a.b/c"));
    EXPECT_EQ(ExtractUrl(QStringLiteral("http://x")), QString());
    EXPECT_EQ(ExtractUrl(QStringLiteral("see www.x.se")), QString());
    EXPECT_EQ(ExtractUrl(QStringLiteral("wwwx.se")), QString());
}

// A span is start and length: "ab" in "cAb" gives {1, 2}. Case is ignored, and mtIn gives no mark
// even for equal texts.
TEST(PersonItemField, MatchMarks)
{
    EXPECT_EQ(TermMark(QStringLiteral("abc"), QStringLiteral("ab"), mtBegins), (TMarkSpan{0, 2}));
    EXPECT_FALSE(TermMark(QStringLiteral("cab"), QStringLiteral("ab"), mtBegins));
    EXPECT_EQ(TermMark(QStringLiteral("cAb"), QStringLiteral("ab"), mtContains), (TMarkSpan{1, 2}));
    EXPECT_EQ(TermMark(QStringLiteral("cab"), QStringLiteral("AB"), mtEnds), (TMarkSpan{1, 2}));
    EXPECT_EQ(TermMark(QStringLiteral("Ab"), QStringLiteral("aB"), mtEquals), (TMarkSpan{0, 2}));
    EXPECT_FALSE(TermMark(QStringLiteral("ab"), QStringLiteral("ab"), mtIn));
    // The spans come in text order, not term order: Anna at 0, Berg at 5, Annika at 10, although
    // "be" is the last term.
    EXPECT_EQ(WordMarks(QStringLiteral("Anna Berg Annika"), QStringLiteral("an an be")),
              (QList<TMarkSpan>{{0, 2}, {5, 2}, {10, 2}}));
}

} // namespace

} // namespace PersonItemFieldTestFile
