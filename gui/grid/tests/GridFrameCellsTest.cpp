// Working on cells: activation by Enter, clicks and double clicks (check boxes, links, cell
// clicks), and the in-place editors: value in, Escape, value out, moving on, sizing.
#include "GridFrameFixture.h"

#include "gui/dialogs/DateTimePickerU.h"

#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QSignalSpy>
#include <QStyle>

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameCellsTestFile {

namespace {

// The fixture for the cell tests. Rows count from 1 below the header row, so Fill puts Anna, Bert
// and Carl on rows 1 to 3, and column 1 leaves row 2 empty. Clicks and Links collect what the
// frame reports and keep growing through a test unless the test clears them, so an expected count
// covers the whole test so far.
class GridFrameCells : public GridFrameFixture {
protected:
    void SetUp() override
    {
        GridFrameFixture::SetUp();
        Frame->SetColCount(3);
        Fill({"Anna", "Bert", "Carl"}, {"x", "", "x"});
        Frame->SetColWidth(1, 90);
        // The pair is kept as a point: x is the column, y the row.
        Frame->OnCellClick = [this](QObject*, int C, int R) { Clicks << QPoint(C, R); };
        // The flag ends up as 1 for a key and 0 for the mouse, so "0,2,1" is Enter on column 0,
        // row 2.
        Frame->OnLinkClick = [this](QObject*, int C, int R, bool Key) { Links << QString("%1,%2,%3").arg(C).arg(R).arg(Key); };
        Frame->Grid->setFocus();
    }
    // The rectangle is in viewport coordinates, which is what Click needs, as it sends its events
    // to the viewport and not to the grid.
    QRect Cell(int C, int R) { return Frame->Grid->CellRect(C, R); }
    void Click(const QPoint& P) { QTest::mouseClick(Frame->Grid->viewport(), Qt::LeftButton, {}, P); }
    QList<QPoint> Clicks;
    QStringList Links;
};

TEST_F(GridFrameCells, CheckBoxesToggleByEnterAndInsideTheBoxOnly)
{
    Frame->AddCheckBox(1, false);
    // Row 2 starts empty, which for this kind of check box means unchecked, so a single Enter must
    // leave it checked.
    Frame->GoToCell(1, 2);
    QTest::keyClick(Frame->Grid, Qt::Key_Return);
    EXPECT_TRUE(Frame->IsChecked(1, 2));
    EXPECT_EQ(Clicks.size(), 1);
    struct Case {
        const char* Name;
        TAlignment Align;
    };
    // The state is not reset between the rounds: every round flips the cell once, so Before has to
    // be read anew at the start of each.
    for (const Case& C : {Case{"left", taLeftJustify}, Case{"centre", taCenter}, Case{"right", taRightJustify}}) {
        SCOPED_TRACE(C.Name);
        Frame->SetAlignment(1, C.Align);
        QRect Box;
        CalcCheckBoxRect(Cell(1, 2), C.Align, Box);
        const bool Before = Frame->IsChecked(1, 2);
        Click(Box.center());
        EXPECT_NE(Frame->IsChecked(1, 2), Before) << "inside the box";
        // The point must lie in the cell but away from the box. A right-justified box sits at the
        // right edge, so the left edge is used for it and the right edge for the other two.
        const QPoint Beside = C.Align == taRightJustify ? QPoint(Cell(1, 2).left() + 3, Box.center().y())
                                                        : QPoint(Cell(1, 2).right() - 3, Box.center().y());
        Click(Beside);
        // Before is still the state from ahead of the first click. Being different from it here
        // means that the second click did not flip the cell back.
        EXPECT_NE(Frame->IsChecked(1, 2), Before) << "beside the box nothing changes";
    }
    // A double click in the box toggles twice, once per release.
    Frame->SetAlignment(1, taLeftJustify);
    QRect Box;
    CalcCheckBoxRect(Cell(1, 2), taLeftJustify, Box);
    const bool Before = Frame->IsChecked(1, 2);
    // The handler leaves its bool alone, so toggles still take effect while they are counted. It
    // reuses Links as its log.
    Frame->OnCheckToggle = [&](QObject*, int, int, bool&) { Links << "toggle"; };
    // As Qt delivers it: press, release, the second press as a double-click event, release.
    QWidget* V = Frame->Grid->viewport();
    QTest::mouseClick(V, Qt::LeftButton, {}, Box.center());
    // Built by hand so that exactly one event stands for the second press. The left button is
    // given both as the button that caused the event and as one still held, since the release
    // follows separately.
    QMouseEvent Second(QEvent::MouseButtonDblClick, Box.center(), V->mapToGlobal(Box.center()), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(V, &Second);
    QTest::mouseRelease(V, Qt::LeftButton, {}, Box.center());
    EXPECT_EQ(Links.count("toggle"), 2);
    // Two toggles cancel each other, so the state alone could not tell them from none at all;
    // hence the count above.
    EXPECT_EQ(Frame->IsChecked(1, 2), Before);
}

TEST_F(GridFrameCells, LinksFireByKeyAndOverTheirTextOnly)
{
    Frame->SetLink(0, true);
    Frame->GoToCell(0, 2);
    QTest::keyClick(Frame->Grid, Qt::Key_Return);
    EXPECT_EQ(Links, QStringList{"0,2,1"});
    const QRect R = Cell(0, 2);
    // Six pixels from the left edge falls on the text "Bert"; the last part of the entry is now 0,
    // as the mouse did it.
    Click(QPoint(R.left() + 6, R.center().y()));
    EXPECT_EQ(Links.last(), "0,2,0");
    Links.clear();
    Click(QPoint(R.right() - 2, R.center().y()));
    EXPECT_TRUE(Links.isEmpty()) << "past the end of the text";
    // Enter, the click on the text and the click past it: a cell click is reported even where no
    // link fires. Links.clear() left this list untouched.
    EXPECT_EQ(Clicks.size(), 3);
}

TEST_F(GridFrameCells, CtrlEnterClicksButOpensNoEditor)
{
    auto* Ed = new QLineEdit(Frame.get());
    Frame->SetControl(2, Ed);
    Frame->GoToCell(2, 1);
    // The modifier is the one difference from the Enter further down, which does open the editor
    // in the same cell.
    QTest::keyClick(Frame->Grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Clicks.size(), 1);
    EXPECT_EQ(Frame->CurrentEditor(), nullptr);
    QTest::keyClick(Frame->Grid, Qt::Key_Return);
    EXPECT_EQ(Frame->CurrentEditor(), Ed);
    EXPECT_TRUE(Ed->isVisible());
}

TEST_F(GridFrameCells, EditorsTakeTheCellGiveItBackAndHonourEscape)
{
    // The editors are children of the frame, so Qt deletes them along with it and the test must
    // not.
    auto* Cb = new QComboBox(Frame.get());
    Cb->addItems({"Sales", "Support"});
    Frame->SetControl(2, Cb);
    Frame->SetCell(2, 1, QStringLiteral("Support"));
    Frame->Edit(2, 1, nullptr);
    EXPECT_EQ(Cb->currentText(), "Support");
    Cb->setCurrentIndex(0);
    // Escape puts the cell's value back into the editor and the focus on the grid, but does not
    // end the edit: the next change to the box is still taken by EndEdit.
    QTest::keyClick(Cb, Qt::Key_Escape);
    EXPECT_EQ(Cb->currentText(), "Support") << "Escape selects the cell's item again";
    EXPECT_TRUE(Frame->Grid->hasFocus());
    Cb->setCurrentIndex(0);
    QString Old, New;
    // True means that the value changed. Old and New are filled in, and the new text is already in
    // the cell when the call returns.
    EXPECT_TRUE(Frame->EndEdit(Old, New, true));
    EXPECT_EQ(Old, "Support");
    EXPECT_EQ(New, "Sales");
    EXPECT_EQ(Frame->Cells(2, 1), "Sales");
    EXPECT_FALSE(Cb->isVisible());

    // A password edit shows seven password characters and hands back the real text.
    auto* Pw = new QLineEdit(Frame.get());
    Pw->setEchoMode(QLineEdit::Password);
    Frame->SetControl(2, Pw);
    Frame->Edit(2, 2, nullptr);
    Pw->setText(QStringLiteral("secret"));
    // The real text comes back as the result, while the cell gets the mask. "secret" has six
    // letters and the mask seven characters, so the cell does not give away the length.
    EXPECT_EQ(Frame->WinControlExit(Pw), "secret");
    // The character depends on the widget style, so it is asked for rather than written out.
    const QChar Mask(Pw->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Pw));
    EXPECT_EQ(Frame->Cells(2, 2), QString(7, Mask));

    // A date picker with a check box opens unchecked on an empty cell and stays empty.
    auto* Dt = new TDateTimePicker(Frame.get());
    Dt->SetShowCheckbox(true);
    Dt->SetFormat(QStringLiteral("yyyy-MM-dd"));
    Frame->SetControl(2, Dt);
    Frame->SetCell(2, 3, QString());
    Frame->Edit(2, 3, nullptr);
    EXPECT_FALSE(Dt->Checked());
    // An unchecked picker stands for no value, whatever date it holds, so the empty cell does not
    // turn into a date by being opened.
    EXPECT_EQ(Frame->WinControlExit(Dt), QString());
    // Filled, and Escape: the edit reports no change.
    Frame->SetCell(2, 3, QStringLiteral("2024-01-05"));
    Frame->Edit(2, 3, nullptr);
    EXPECT_TRUE(Dt->Checked());
    EXPECT_EQ(Dt->date(), QDate(2024, 1, 5));
    Dt->setDate(QDate(2025, 2, 6));
    QTest::keyClick(Dt, Qt::Key_Escape);
    // Escape has restored 5 January 2024, so old and new text agree and the result is false.
    EXPECT_FALSE(Frame->EndEdit(Dt, Old, New, false));
    EXPECT_EQ(Frame->Cells(2, 3), "2024-01-05");
    // The same change once more without Escape, to show that it was the key that undid it.
    Frame->Edit(2, 3, nullptr);
    Dt->setDate(QDate(2025, 2, 6));
    EXPECT_TRUE(Frame->EndEdit(Dt, Old, New, false));
    EXPECT_EQ(New, "2025-02-06");
}

TEST_F(GridFrameCells, EditNextCellFindsTheFirstEmptyColumnOfANewObject)
{
    auto* Ed = new QLineEdit(Frame.get());
    Frame->SetControl(0, Ed);
    Frame->AddCheckBox(1, false);
    // Obj counts from 0 and rows from 1, so this is the object of row 2.
    Obj(1)->SetNew();
    Frame->SetCell(0, 2, QString());
    Frame->GoToCell(2, 2);
    // The cursor's own column must not be empty, or the search could end there. Column 1 is empty
    // in this row too but holds a check box, which leaves column 0 as the answer.
    Frame->SetCell(2, 2, QStringLiteral("filled"));
    Frame->EditNextCell();
    EXPECT_EQ(Frame->Grid->Col(), 0) << "wrapped past the check-box column to column 0";
    EXPECT_EQ(Frame->CurrentEditor(), Ed);
}

TEST_F(GridFrameCells, EditWaitsForSizingAndBadColumnsRaise)
{
    auto* Ed = new QLineEdit(Frame.get());
    Frame->SetControl(2, Ed);
    Frame->SetSizing(true);
    // The request is not lost: the editor opens after sizing ends, with no second call to Edit.
    Frame->Edit(2, 1, nullptr);
    EXPECT_EQ(Frame->CurrentEditor(), nullptr);
    Frame->SetSizing(false);
    EXPECT_TRUE(ixotest::waitFor([&] { return Frame->CurrentEditor() == Ed; }));
    // The frame has columns 0 to 2, so 7 names none.
    EXPECT_THROW(Frame->SetControl(7, Ed), EQxException);
}

// Runs a function when a watched object sees an event of a type.
class TEventHook : public QObject {
public:
    // Watched must not be null. The hook has to stay alive as long as its function is wanted; Qt
    // drops the filter when the hook is destroyed.
    TEventHook(QObject* Watched, QEvent::Type Type, std::function<void()> Fn) : FType(Type), FFn(std::move(Fn))
    {
        Watched->installEventFilter(this);
    }
    // A filter runs before the watched object handles the event. Returning false lets the event go
    // on to it, so hooking changes nothing in the delivery.
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == FType && FFn)
            FFn();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FFn;
};

TEST_F(GridFrameCells, ResizingTheFrameClosesTheEditorAndDefersEditing)
{
    auto* Ed = new QLineEdit(Frame.get());
    Frame->SetControl(2, Ed);
    Frame->Edit(2, 1, nullptr);
    ASSERT_EQ(Frame->CurrentEditor(), Ed);
    // The editor is expected to be gone when resize returns, so nothing is waited for here.
    Frame->resize(420, 300);
    EXPECT_EQ(Frame->CurrentEditor(), nullptr);
    EXPECT_FALSE(Ed->isVisible());
    EXPECT_FALSE(Frame->Sizing());

    // An edit asked for while the frame takes its size opens once the size has settled.
    bool Asked = false;
    TEventHook Hook(Frame->Grid, QEvent::Resize, [&] {
        // The grid may get more than one resize event for one change of the frame; the flag keeps
        // the request to the first.
        if (!Asked) {
            Asked = true;
            EXPECT_TRUE(Frame->Sizing());
            Frame->Edit(2, 2, nullptr);
        }
    });
    Frame->resize(380, 280);
    ASSERT_TRUE(Asked);
    EXPECT_EQ(Frame->CurrentEditor(), nullptr) << "not inside the sizing";
    ASSERT_TRUE(ixotest::waitFor([&] { return Frame->CurrentEditor() == Ed; }));
    EXPECT_EQ(Frame->Grid->Row(), 2);
    const QRect C = Cell(2, 2);
    // The editor is a child of the frame and the cell rectangle belongs to the viewport, so the
    // corner is mapped before comparing. The editor starts one pixel above the cell.
    EXPECT_EQ(Ed->geometry().topLeft(), Frame->Grid->viewport()->mapTo(Frame.get(), C.topLeft()) + QPoint(0, -1));
}

TEST_F(GridFrameCells, AComboListWidensToItsItemsAsItDropsDown)
{
    for (bool OwnKeys : {false, true}) {
        SCOPED_TRACE(OwnKeys ? "the owner handles the keys" : "the frame handles the keys");
        auto* Cb = new QComboBox(Frame.get());
        Cb->addItems({"a", "b"});
        // Narrower than the entries added below, so a list that merely took the column's width
        // would fail.
        Frame->SetColWidth(2, 40);
        Frame->SetControl(2, Cb, OwnKeys);
        Frame->Edit(2, 1, nullptr);
        ASSERT_EQ(Frame->CurrentEditor(), Cb);
        EXPECT_EQ(Cb->view()->minimumWidth(), ComboItemsWidth(Cb));
        // Items added after opening: the list fits them when it drops down.
        Cb->addItem(QStringLiteral("A much longer entry than the column is wide"));
        // Adding an item does not widen the list by itself. This makes sure that the width found
        // after F4 was set by the dropping down.
        EXPECT_LT(Cb->view()->minimumWidth(), ComboItemsWidth(Cb));
        QTest::keyClick(Cb, Qt::Key_F4);
        ASSERT_TRUE(ixotest::waitFor([&] { return Cb->view()->isVisible(); }));
        EXPECT_EQ(Cb->view()->minimumWidth(), ComboItemsWidth(Cb));
        EXPECT_GE(Cb->view()->window()->width(), ComboItemsWidth(Cb));
        Cb->hidePopup();
        // Longer than the entry before, so the width left over from the F4 round cannot satisfy
        // the mouse round.
        Cb->addItem(QStringLiteral("And an even longer entry than that one, for the mouse"));
        QTest::mouseClick(Cb, Qt::LeftButton, {}, Cb->rect().center());
        ASSERT_TRUE(ixotest::waitFor([&] { return Cb->view()->isVisible(); }));
        EXPECT_EQ(Cb->view()->minimumWidth(), ComboItemsWidth(Cb));
        Cb->hidePopup();
        // Ends the edit before the next round gives the column another combo box.
        Frame->WinControlExit(Cb);
    }
}

TEST_F(GridFrameCells, ThePickersCheckBoxIsOnScreenAndSaysWhetherThereIsAValue)
{
    auto* Dt = new TDateTimePicker(Frame.get());
    Dt->SetFormat(QStringLiteral("yyyy-MM-dd"));
    // The picker is not shown yet, so plain isVisible would be false in either case; isVisibleTo
    // tells whether the box would show along with it.
    EXPECT_FALSE(Dt->CheckBox()->isVisibleTo(Dt));
    Dt->SetShowCheckbox(true);
    Frame->SetControl(2, Dt);
    Frame->SetCell(2, 3, QString());
    Frame->Edit(2, 3, nullptr);
    ASSERT_TRUE(Dt->isVisible());
    // Inside the field, at its left, beside the value.
    QCheckBox* Box = Dt->CheckBox();
    EXPECT_TRUE(Box->isVisible());
    EXPECT_TRUE(Dt->rect().contains(Box->geometry()));
    EXPECT_LT(Box->x(), 8);
    auto* Field = Dt->findChild<QLineEdit*>();
    ASSERT_NE(Field, nullptr);
    // The margin keeps the text from running under the box, which lies inside the field.
    EXPECT_GE(Field->textMargins().left(), Box->width());
    // Unchecked: greyed, and the cell stays empty.
    EXPECT_FALSE(Box->isChecked());
    // The picker itself stays enabled; just the text takes the colour of the disabled palette
    // group.
    EXPECT_EQ(Field->palette().color(QPalette::Text), Dt->palette().color(QPalette::Disabled, QPalette::Text));
    QSignalSpy Changed(Dt, &TDateTimePicker::CheckedChanged);
    QTest::mouseClick(Box, Qt::LeftButton, {}, Box->rect().center());
    EXPECT_TRUE(Dt->Checked());
    EXPECT_EQ(Changed.size(), 1);
    EXPECT_EQ(Field->palette().color(QPalette::Text), Dt->palette().color(QPalette::Text));
    Dt->setDate(QDate(2024, 3, 1));
    EXPECT_EQ(Frame->WinControlExit(Dt), "2024-03-01");

    // Space takes the value away again.
    Frame->Edit(2, 3, nullptr);
    EXPECT_TRUE(Dt->Checked());
    QTest::keyClick(Dt, Qt::Key_Space);
    EXPECT_FALSE(Dt->Checked());
    EXPECT_FALSE(Box->isChecked());
    EXPECT_EQ(Frame->WinControlExit(Dt), QString());

    // Stepping the value of an unchecked picker gives it a value.
    Frame->Edit(2, 3, nullptr);
    // Edit may hand over the focus after it returns, so the test waits before it sends the key.
    ASSERT_TRUE(ixotest::waitFor([&] { return Dt->hasFocus(); }));
    EXPECT_FALSE(Dt->Checked());
    QTest::keyClick(Dt, Qt::Key_Up);
    EXPECT_TRUE(Dt->Checked());
    // Which date the step arrives at is left open; it matters that there is one.
    EXPECT_FALSE(Frame->WinControlExit(Dt).isEmpty());
}

} // namespace

} // namespace GridFrameCellsTestFile
