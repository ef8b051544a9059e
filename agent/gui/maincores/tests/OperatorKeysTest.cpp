// Keypad keys against the granted functions, and the key preview that eats a used key before the
// focused field sees it while leaving other forms' keys alone.
#include "agent/gui/maincores/OperatorKeysU.h"

#include "QxCommon/gui/ApplicationEventsU.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace OperatorKeysTestFile {

namespace {

using A = TOperatorKeyAction;

struct Row {
    const char* name;
    int key;
    bool keypad;
    // Some rows fill this by position, so they depend on the member order of TOperatorFunctions; a
    // reordering there would grant other functions without a compile error.
    TOperatorFunctions granted;
    A action;
};
void PrintTo(const Row& R, std::ostream* Os) { *Os << R.name; }

// Grants a single function through a member pointer and leaves the rest at their defaults, so a
// row shows that this one grant is enough for its action.
TOperatorFunctions Only(bool TOperatorFunctions::*Member)
{
    TOperatorFunctions f;
    f.*Member = true;
    return f;
}

class OperatorKey : public testing::TestWithParam<Row> {};

TEST_P(OperatorKey, Action)
{
    const Row& r = GetParam();
    EXPECT_EQ(OperatorKeyAction(r.key, r.keypad ? Qt::KeypadModifier : Qt::NoModifier, r.granted), r.action);
}

// Plus has several meanings, so its rows also fix the precedence: with answer and transfer both
// granted, it answers. Period and comma are both listed because the decimal key gives one or the
// other depending on the keyboard layout. The digit yields nothing even with all functions
// granted, so numbers can still be typed.
INSTANTIATE_TEST_SUITE_P(
    Keypad, OperatorKey,
    testing::Values(
        Row{"plus answers", Qt::Key_Plus, true, Only(&TOperatorFunctions::AcceptIncCall), A::okaAnswer},
        Row{"plus answers a light call", Qt::Key_Plus, true, Only(&TOperatorFunctions::AcceptIncCallUnknown),
            A::okaAnswerUnknown},
        Row{"plus transfers", Qt::Key_Plus, true, Only(&TOperatorFunctions::TransferContact), A::okaTransfer},
        Row{"plus answer wins over transfer", Qt::Key_Plus, true, {true, false, true, false, false, false, false},
            A::okaAnswer},
        Row{"plus with nothing granted", Qt::Key_Plus, true, {}, A::okaNone},
        Row{"main keyboard plus", Qt::Key_Plus, false, Only(&TOperatorFunctions::AcceptIncCall), A::okaNone},
        Row{"minus drops", Qt::Key_Minus, true, Only(&TOperatorFunctions::DropCall), A::okaDropCall},
        Row{"minus cancels the inquiry", Qt::Key_Minus, true, Only(&TOperatorFunctions::CancelInquiry),
            A::okaCancelInquiry},
        Row{"decimal period retrieves", Qt::Key_Period, true, Only(&TOperatorFunctions::RetrieveContact), A::okaRetrieve},
        Row{"decimal comma retrieves", Qt::Key_Comma, true, Only(&TOperatorFunctions::RetrieveContact), A::okaRetrieve},
        Row{"divide alternates", Qt::Key_Slash, true, Only(&TOperatorFunctions::AlternateCalls), A::okaAlternate},
        Row{"keypad digit", Qt::Key_5, true, {true, true, true, true, true, true, true}, A::okaNone}),
    [](const testing::TestParamInfo<Row>& I) {
        std::string n = I.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(KeyPreview, AUsedKeyNeverReachesTheFieldAndOtherFormsAreLeftAlone)
{
    QWidget main;
    auto* layout = new QVBoxLayout(&main);
    // Adding it to the layout makes it a child of main, which deletes it.
    auto* edit = new QLineEdit;
    layout->addWidget(edit);
    TOperatorFunctions granted;
    int answered = 0;
    // The grants are captured by reference, so setting one later takes effect without a new
    // filter. Returning true eats the key; false lets it go on to the field.
    TKeyPreviewFilter filter(&main, [&](QKeyEvent* K) {
        if (OperatorKeyAction(K->key(), K->modifiers(), granted) != A::okaAnswer)
            return false;
        ++answered;
        return true;
    });
    // On the application the filter sees keys before the focused widget does, but also those of
    // other windows, so it has to tell by itself which belong to main.
    qApp->installEventFilter(&filter);
    main.show();

    QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("+"));  // nothing granted: the field gets it
    granted.AcceptIncCall = true;
    QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(answered, 1);
    // Still the one plus from before the grant: the key was counted and never typed.
    EXPECT_EQ(edit->text(), QStringLiteral("+"));
    QTest::keyClick(edit, Qt::Key_Plus);  // main keyboard
    EXPECT_EQ(edit->text(), QStringLiteral("++"));
    EXPECT_EQ(answered, 1);

    // A dialog of the program is a form of its own.
    QDialog dialog(&main);
    // The dialog is a child of main but a window of its own. Answering is still granted here, so
    // only the form can be the reason why the key is typed and not counted.
    auto* dialogEdit = new QLineEdit(&dialog);
    dialog.show();
    QTest::keyClick(dialogEdit, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(dialogEdit->text(), QStringLiteral("+"));

    // A key the field does not take goes up the parents, and is offered once.
    int offered = 0;
    // The line edit ignores F9, so Qt passes it on to main and the application filter meets it a
    // second time. The count of 1 shows that the repeat is not offered again.
    TKeyPreviewFilter counting(&main, [&](QKeyEvent*) {
        ++offered;
        return false;
    });
    qApp->removeEventFilter(&filter);
    qApp->installEventFilter(&counting);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F9);
    EXPECT_EQ(offered, 1);
    // The application outlives this test, while the filter and the counter it refers to do not.
    qApp->removeEventFilter(&counting);
}

} // namespace

} // namespace OperatorKeysTestFile
