/*
 * Checks the user-facing texts that GetSPErrorText returns for a procedure name and an error code.
 * A table of rows drives one parameterised test, so a new case is just a new row. A second test
 * registers two names at run time and looks them up through the same function as the built-in
 * ones. Both compare whole strings, so a changed full stop or bracket fails them.
 */
#include "QxCommon/ErrorCodesU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ErrorCodesTestFile {

namespace {

struct Row {
    const char* name;
    QString proc;
    int code;
    QString expected;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const Row& Row, std::ostream* Os) { *Os << Row.name; }

class SPErrorText : public ::testing::TestWithParam<Row> {};

TEST_P(SPErrorText, ReadsAsTheUserText)
{
    const Row& r = GetParam();
    EXPECT_EQ(GetSPErrorText(r.proc, r.code), r.expected);
}

const QString SubArea = QStringLiteral("cdsSubAreaGet");

// Codes count a procedure's texts from 1. For cdsSubAreaGet, code 2 gives a text of its own, while
// 3 lies past the end and so names the procedure. The row with a%2b guards against filling the
// placeholders one after the other, which would turn the name into a5b. The closing lambda puts
// the row names into the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SPErrorText,
    ::testing::Values(
        Row{"TextOfTheTable", SubArea, 2, QStringLiteral("The organisation area does not exist.")},
        Row{"FirstErrorGetsItsNumber", SubArea, 1, QStringLiteral("Unknown error (1).")},
        Row{"BeyondTheTextsNamesTheProcedure", SubArea, 3,
            QStringLiteral("Unknown error for procedure cdsSubAreaGet (3).")},
        Row{"NotAuthorized", SubArea, 1000, QStringLiteral("User is not authorized for this operation.")},
        Row{"Maintenance", SubArea, 2000,
            QStringLiteral("The database is currently blocked due to maintenance.")},
        Row{"HighNumberHasNoText", SubArea, 1500,
            QStringLiteral("Text missing for procedure cdsSubAreaGet and error 1500")},
        Row{"ZeroIsUnknown", SubArea, 0, QStringLiteral("Unknown error (0).")},
        Row{"NegativeIsUnknown", SubArea, -7, QStringLiteral("Unknown error (-7).")},
        Row{"NameIgnoresCase", QStringLiteral("CDSSUBAREAGET"), 2,
            QStringLiteral("The organisation area does not exist.")},
        Row{"EmptyTextOfTheTable", QStringLiteral("PhonebookDel"), 3, QStringLiteral("Unknown error (3).")},
        Row{"TextWithNumberStaysAsItIs", QStringLiteral("cdsDateMenu"), 2,
            QStringLiteral("Entry does not exist in database table (2)")},
        Row{"TextEndingInParenthesisGetsNumber", QStringLiteral("cdsRoutingGetAll"), 2,
            QStringLiteral("Illegal media (2).")},
        Row{"FixedNumberInTextStays", QStringLiteral("PhonebookAdd"), 6, QStringLiteral("Unknown error (6)")},
        Row{"LastTextOfLongRow", QStringLiteral("PhonebookAdd"), 9,
            QStringLiteral("The name of the address book is used in another organisation area.")},
        Row{"ApostropheInText", QStringLiteral("PhonebookDelFolder"), 4,
            QStringLiteral("The address book's main folder must not be deleted.")},
        Row{"RowWithTwoNamesFirst", QStringLiteral("cdsAgentGetBySkillComb"), 3,
            QStringLiteral("One or more skills do not exist.")},
        Row{"RowWithTwoNamesSecond", QStringLiteral("cdsAgentCountGetBySkillComb"), 5,
            QStringLiteral("The organisation area does not exist.")},
        Row{"LastRowOfTheTable", QStringLiteral("UEOperatorMessageChange"), 6,
            QStringLiteral("Given expiration date/time is already passed")},
        Row{"UnregisteredName", QStringLiteral("NoSuchProc"), 5,
            QStringLiteral("Text missing for procedure NoSuchProc and error 5")},
        Row{"PlaceholderInNameIsNotExpanded", QStringLiteral("a%2b"), 5,
            QStringLiteral("Text missing for procedure a%2b and error 5")}),
    [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// The position in the list decides the code. The empty first text answers code 1 as an unknown
// error. The second ends in an open bracket, so code 2 gets the number, a closing bracket and a
// full stop added. Code 3 is past both texts.
TEST(SPErrorTexts, RegisteredLaterAreFoundForEveryName)
{
    RegisterSPErrorTextsForAll({QStringLiteral("TestProcA"), QStringLiteral("TestProcB")},
                               {QString(), QStringLiteral("Broken (")});
    // The lower-case spelling shows that names registered at run time ignore case too.
    EXPECT_EQ(GetSPErrorText(QStringLiteral("testproca"), 2), QStringLiteral("Broken (2)."));
    EXPECT_EQ(GetSPErrorText(QStringLiteral("TestProcB"), 1), QStringLiteral("Unknown error (1)."));
    EXPECT_EQ(GetSPErrorText(QStringLiteral("TestProcB"), 3),
              QStringLiteral("Unknown error for procedure TestProcB (3)."));
}

} // namespace

} // namespace ErrorCodesTestFile
