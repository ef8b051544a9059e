// The standard dialog base: who Escape reaches, what OK and Cancel give, the F1 balloon's time and
// the per-class memory of place and size.
#include "gui/dialogs/StandardFrm.h"

#include "gui/grid/Grids.h"
#include "testsupport/TestSupport.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace StandardFrmTestFile {

// Adds nothing to the base except its own Q_OBJECT, and so its own meta-object class name. That
// name is the key under which the form's place and size are kept.
class TPhoneBookDlg : public TStandardForm {
    Q_OBJECT
public:
    using TStandardForm::TStandardForm;
};

// A second class name on the same base, to show that what one class has stored does not reach
// another.
class TOtherDlg : public TStandardForm {
    Q_OBJECT
public:
    using TStandardForm::TStandardForm;
};

namespace {

// A shown form with one widget of each kind that may want Escape for itself. The widgets are
// children of the form's panel, so the raw pointers are good only as long as Form lives.
struct Dialog {
    Dialog()
    {
        Form = std::make_unique<TPhoneBookDlg>();
        Edit = new QLineEdit(Form->pnlMain);
        Edit->setGeometry(10, 10, 200, 24);
        Combo = new QComboBox(Form->pnlMain);
        Combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        Combo->setGeometry(10, 50, 200, 24);
        Grid = new QTableWidget(3, 3, Form->pnlMain);
        Grid->setGeometry(10, 100, 300, 200);
        // A search box floating over the grid, not inside it.
        OverGrid = new QLineEdit(Form->pnlMain);
        // This rectangle lies wholly within the grid's (x 10 to 310, y 100 to 300), but the parent
        // is the panel. Looking for a grid among the parents would therefore not find one.
        OverGrid->setGeometry(20, 150, 100, 24);
        OverGrid->raise();
        Form->show();
        // Activation arrives later through the event loop, so a test that needs the focus first
        // waits for isActiveWindow.
        Form->activateWindow();
    }
    std::unique_ptr<TPhoneBookDlg> Form;
    QLineEdit* Edit;
    QComboBox* Combo;
    QTableWidget* Grid;
    QLineEdit* OverGrid;
};

// Modifiers go both to EscapeCloses and to the real key press, and Closes is the answer expected
// from both.
struct EscapeCase {
    const char* Name;
    // Runs once the form is active and before the focus is set, so a case can first hide a button
    // or open an editor.
    std::function<QWidget*(Dialog&)> Prepare;  // gives the widget that gets the key
    Qt::KeyboardModifiers Modifiers;
    bool Closes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EscapeCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.Name; }

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
const EscapeCase EscapeCases[] = {
    {"InAnEditEndsWithAbort", [](Dialog& d) { return d.Edit; }, {}, true},
    {"OnTheGridItselfEndsWithAbort", [](Dialog& d) { return d.Grid; }, {}, true},
    {"WithShiftDoesNothing", [](Dialog& d) { return d.Edit; }, Qt::ShiftModifier, false},
    {"WithCancelHiddenDoesNothing", [](Dialog& d) { d.Form->btnCancel->hide(); return d.Edit; }, {}, false},
    {"WithCancelDisabledDoesNothing", [](Dialog& d) { d.Form->btnCancel->setEnabled(false); return d.Edit; }, {}, false},
    {"OverAGridDoesNothing", [](Dialog& d) { return d.OverGrid; }, {}, false},
    {"InAGridsCellEditorDoesNothing",
     [](Dialog& d) {
         d.Grid->setCurrentCell(1, 1);
         // A new QTableWidget has no items, and editItem needs one. The comma expression puts an
         // item into the cell, which the table then owns, and yields it.
         d.Grid->editItem(d.Grid->item(1, 1) ? d.Grid->item(1, 1) : (d.Grid->setItem(1, 1, new QTableWidgetItem), d.Grid->item(1, 1)));
         // The table creates the editor itself, so the application's focus widget is the way to
         // get hold of it.
         return QApplication::focusWidget();
     },
     {}, false},
};

struct Escape : ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, EndsTheDialogOnlyWhereNothingElseNeedsTheKey)
{
    const EscapeCase& c = GetParam();
    Dialog d;
    ASSERT_TRUE(ixotest::waitFor([&] { return d.Form->isActiveWindow(); }));
    QWidget* target = c.Prepare(d);
    ASSERT_NE(target, nullptr);
    target->setFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return d.Form->focusWidget() == target; }));
    QSignalSpy finished(d.Form.get(), &QDialog::finished);
    // Asked before the key is sent, because closing the form would change the state on which the
    // answer rests.
    EXPECT_EQ(d.Form->EscapeCloses(c.Modifiers), c.Closes);
    QTest::keyClick(target, Qt::Key_Escape, c.Modifiers);
    EXPECT_EQ(d.Form->isVisible(), !c.Closes);
    if (c.Closes) {
        ASSERT_EQ(finished.count(), 1);
        // Escape has a result of its own, so a caller can tell it from the Cancel button's
        // mrCancel.
        EXPECT_EQ(finished.at(0).at(0).toInt(), TStandardForm::mrAbort);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Escape, ::testing::ValuesIn(EscapeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StandardForm, EscapeWithAnOpenComboListIsLeftToTheList)
{
    Dialog d;
    ASSERT_TRUE(ixotest::waitFor([&] { return d.Form->isActiveWindow(); }));
    d.Combo->setFocus();
    d.Combo->showPopup();
    ASSERT_TRUE(ixotest::waitFor([&] { return d.Combo->view()->isVisible(); }));
    EXPECT_FALSE(d.Form->EscapeCloses({}));
    d.Combo->hidePopup();
    // Form and focus are the same as before; only the closed list turns the answer round.
    EXPECT_TRUE(d.Form->EscapeCloses({}));
}

TEST(StandardForm, OkGivesOneAndCancelTwoShownEitherWay)
{
    Dialog d;
    QSignalSpy finished(d.Form.get(), &QDialog::finished);
    d.Form->btnCancel->click();
    EXPECT_FALSE(d.Form->isVisible());
    // Cancel has only hidden the form, so the same object can be shown again and gives a second
    // finished signal.
    d.Form->show();
    d.Form->btnOK->click();
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(0).at(0).toInt(), TStandardForm::mrCancel);
    EXPECT_EQ(finished.at(1).at(0).toInt(), TStandardForm::mrOk);
    EXPECT_EQ(d.Form->btnOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(d.Form->btnCancel->text(), QStringLiteral("&Cancel"));
}

TEST(StandardForm, TheF1BalloonStaysLongerForLongHints)
{
    // The values fit a floor of 2500 that lasts up to length 64, after which the time grows with
    // the length and is cut to a whole number: 2500 x 130 / 64 is 5078.125.
    EXPECT_EQ(TStandardForm::BalloonHideAfter(10), 2500);
    EXPECT_EQ(TStandardForm::BalloonHideAfter(64), 2500);
    EXPECT_EQ(TStandardForm::BalloonHideAfter(130), 5078) << "2500 x 130 / 64";
    EXPECT_EQ(TStandardForm::BalloonHideAfter(0), 2500);
}

TEST(StandardForm, EachDialogClassRemembersItsPlaceForTheRun)
{
    // The class's own name, with the namespace it is declared in.
    const QString dialogClass = QString::fromLatin1(TPhoneBookDlg::staticMetaObject.className());
    ASSERT_TRUE(dialogClass.endsWith(QStringLiteral("::TPhoneBookDlg")));
    // The store is static and outlives each form, so entries left by earlier tests of this class
    // must go before the check that nothing is stored.
    TStandardForm::ForgetFormData();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TPhoneBookDlg first;
        EXPECT_FALSE(TStandardForm::StoredFormData(dialogClass));
        first.show();
        // Counted from the available area rather than from 0, 0, so that a panel at the screen's
        // edge does not displace the form.
        first.move(screen.topLeft() + QPoint(40, 30));
        first.resize(500, 400);
        first.btnOK->click();
    }
    const auto stored = TStandardForm::StoredFormData(dialogClass);
    ASSERT_TRUE(stored) << "kept under the most-derived class, not the base";
    EXPECT_FALSE(TStandardForm::StoredFormData(QStringLiteral("TStandardForm")));
    {
        TPhoneBookDlg again;
        again.show();
        EXPECT_EQ(again.size(), QSize(500, 400));
        EXPECT_EQ(again.pos(), screen.topLeft() + QPoint(40, 30));
        again.showMaximized();
        // Destroyed while shown: still remembered, maximised.
    }
    EXPECT_TRUE(TStandardForm::StoredFormData(dialogClass)->Maxed);
    {
        TPhoneBookDlg third;
        third.show();
        EXPECT_TRUE(third.windowState() & Qt::WindowMaximized);
        TOtherDlg other;
        other.show();
        EXPECT_EQ(other.size(), QSize(792, 571)) << "another class starts from its design";
        EXPECT_FALSE(other.windowState() & Qt::WindowMaximized);
    }
    // Leaves nothing behind that would change the start size of forms in later tests of the same
    // process.
    TStandardForm::ForgetFormData();
}

} // namespace

} // namespace StandardFrmTestFile

#include "StandardFrmTest.moc"
