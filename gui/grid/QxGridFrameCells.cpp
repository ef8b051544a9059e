// Working on the cells of a grid frame: activation by click and Enter (check boxes, editors,
// cell and link clicks), hints for cut-off texts and super captions, and the in-place editors
// the owner lends to columns.
#include "gui/grid/QxGridFrameU.h"

#include "gui/dialogs/DateTimePickerU.h"

#include "QxCommon/QxObjectU.h"
#include "QxCommon/ScanDateTimeU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>

// ---- activation ---------------------------------------------------------------------------

bool TQxGridFrame::CanEditCell(int ACol, int ARow)
{
    // NoEdit on the column is a veto that comes before the row is asked; a column without
    // properties has no veto, so CanEditRow alone decides.
    const TColumnProp* P = ColumnProp(ACol);
    if (P && P->NoEdit())
        return false;
    return CanEditRow(ACol, ARow);
}

// Only the drawn text counts as the link, not the whole cell. The two pixel offsets shift the hit
// area: with a cell starting at 100 and a text 50 wide, X from 102 to 149 is accepted.
bool TQxGridFrame::IsOverLinkText(int X, int Y) const
{
    const TGridCoord C = Grid->MouseCoord(X, Y);
    if (C.X < 0 || C.Y < Grid->FixedRows() || !const_cast<TQxGridFrame*>(this)->Link(C.X) || IsDeadLink(C.X, C.Y))
        return false;
    const QRect R = Grid->CellRect(C.X, C.Y);
    const QFontMetrics M(Grid->font());
    const QRect Text(R.topLeft(), QSize(M.horizontalAdvance(Grid->Cells(C.X, C.Y)) - 2, M.height() - 2));
    return Text.contains(QPoint(X - 2, Y - 2));
}

// Works on the grid's current cell, so the selection has to be moved there beforehand; X and Y
// only decide whether the box or the link text was hit. The order is fixed: editor or check box
// first, then OnCellClick, then the link.
void TQxGridFrame::ActivateCell(bool Keyboard, bool Open, int X, int Y)
{
    if (FUpdate > 0)
        return;
    // A call that asks for an editor does not follow the link at first; the Enter case further
    // down can still turn this on.
    bool LinkPending = !Open && OnLinkClick;
    const int Col = Grid->Col(), Row = Grid->Row();
    bool Opened = false;
    if (!FReadOnly && !IsPlaceholderRow(Row) && CanEditCell(Col, Row)) {
        if (!IsCheckBoxCell(Col, Row)) {
            QWidget* Editor = nullptr;
            // Opened stays false when neither the column nor the event supplies an editor, and
            // that is what lets Enter fall through to the link.
            if (Open && QueryCellEditor(Col, Row, Editor)) {
                Edit(Col, Row, Editor);
                Opened = true;
            }
        } else {
            QRect Box;
            CalcCheckBoxRect(Grid->CellRect(Col, Row), Alignment(Col), Box);
            if (Keyboard || Box.contains(X, Y)) {
                ToggleCheckBox(Col, Row, ColumnProp(Col)->CheckBox());
                // A toggled box uses up the click, so a column that is both check box and link
                // does not also jump.
                LinkPending = false;
            }
        }
    }
    // Enter on a link that opens no editor follows the link.
    if (Keyboard && Open && !Opened && !IsCheckBoxCell(Col, Row) && OnLinkClick)
        LinkPending = true;
    if (OnCellClick)
        OnCellClick(this, Col, Row);
    // Col and Row were read at the start, so the link goes to the activated cell even if the
    // OnCellClick handler moved the selection.
    if (LinkPending && Link(Col) && (Keyboard || IsOverLinkText(X, Y)))
        OnLinkClick(this, Col, Row, Keyboard);
}

// Returns false only for a position outside the cells; otherwise Info is filled in, possibly with
// just the grid's general tool tip.
bool TQxGridFrame::CellHintShow(const QPoint& Pos, THintInfo& Info)
{
    const TGridCoord C = Grid->MouseCoord(Pos.x(), Pos.y());
    if (C.X < 0 || C.Y < 0)
        return false;
    QRect R = Grid->CellRect(C.X, C.Y);
    const int O = ScaleFrom96Dpi(3);
    QString Text = Grid->Cells(C.X, C.Y);
    QFont Font = Grid->font();
    QString SupCaption;
    int First = 0, Last = 0;
    // A header cell under a super caption is split at half height: the upper half hints for the
    // whole span, the lower half for the column's own caption.
    if (C.Y < Grid->FixedRows() && HasSuperCaption(C.X, SupCaption, First, Last)) {
        const int Mid = R.top() + R.height() / 2;
        if (Pos.y() < Mid) {
            // SetColCount leaves the stored spans alone, so Last can lie beyond the last column
            // and is clamped before its rectangle is asked for.
            R = QRect(QPoint(Grid->CellRect(First, C.Y).left(), R.top()),
                      QPoint(Grid->CellRect(std::min(Last, Grid->ColCount() - 1), C.Y).right(), Mid));
            Text = SupCaption;
            Font.setBold(true);
        } else {
            R.setTop(Mid - O);
        }
    }
    const QFontMetrics M(Font);
    Info.CursorRect = R;
    // The cell text is offered only when it does not fit. If the extra space scales to 4, a text
    // 60 wide in a cell from 100 needs a right edge of 164; at 163 the hint shows it.
    Info.HintStr = R.right() < R.left() + M.horizontalAdvance(Text) + ScaleFrom96Dpi(4) ? Text : Grid->toolTip();
    // A handler here takes over completely: it gets the prepared rectangle and text, while
    // OnInfoTip and the positioning below are skipped.
    if (OnCellHint) {
        OnCellHint(this, C.X, C.Y, Info);
        return true;
    }
    if (OnInfoTip)
        OnInfoTip(this, C.X, C.Y, Info.HintStr);
    Info.HintPos = Grid->viewport()->mapToGlobal(Pos);
    // A hint that shows the cell's own text lies over the cell.
    if (!Info.HintStr.contains(QLatin1Char('\n')) && !Text.isEmpty() && Info.HintStr.startsWith(Text))
        Info.HintPos = Grid->viewport()->mapToGlobal(R.topLeft()) + QPoint(0, (R.height() - M.height()) / 2 - O);
    return true;
}

// ---- in-place editors ---------------------------------------------------------------------

bool TQxGridFrame::QueryCellEditor(int ACol, int ARow, QWidget*& Editor)
{
    // The column's own editor is the proposal that OnEditCell receives; a null editor after that
    // call means the cell is not edited.
    Editor = Control(ACol);
    if (OnEditCell)
        OnEditCell(this, ACol, ARow, Editor);
    return Editor != nullptr;
}

// Starting a sizing hides the open editor. Ending it opens the last editor that Edit had to put
// off meanwhile; an earlier request was overwritten by the later one.
void TQxGridFrame::SetSizing(bool Value)
{
    FSizing = Value;
    if (Value) {
        HideEditor();
    } else if (FDeferredCell.x() >= 0) {
        const QPoint Cell = FDeferredCell;
        // Reset before the call is queued, so that the same request is not replayed at the end of
        // the next sizing.
        FDeferredCell = QPoint(-1, -1);
        // Queued, so the editor opens from the event loop after the current mouse handling is
        // done. If the widget was destroyed by then, E is null and Edit asks QueryCellEditor for
        // one.
        QMetaObject::invokeMethod(
            this, [this, Cell, E = FDeferredEditor] { Edit(Cell.x(), Cell.y(), E); }, Qt::QueuedConnection);
    }
}

void TQxGridFrame::Edit(int ACol, int ARow, QWidget* Editor)
{
    if (FReadOnly)
        return;
    // A fixed row or column cannot be edited; its index stands for the current row or column
    // instead.
    if (ARow < Grid->FixedRows())
        ARow = Grid->Row();
    if (ACol < Grid->FixedCols())
        ACol = Grid->Col();
    if (FSizing) {
        // Opened once the sizing has ended; the editor is held weakly, it stays the owner's.
        FDeferredEditor = Editor;
        FDeferredCell = QPoint(ACol, ARow);
        return;
    }
    const bool Box = IsCheckBoxCell(ACol, ARow);
    // WinControlExit stores through SetSelectedCell, so the edited cell has to be the selected one
    // before the editor opens.
    GoToCell(ACol, ARow);
    // For a check box cell even a passed editor is not taken as given; the column and OnEditCell
    // decide again.
    if (Box || !Editor)
        if (!QueryCellEditor(ACol, ARow, Editor))
            return;
    QWidget* Parent = Editor->parentWidget();
    QRect R = Grid->CellRect(ACol, ARow);
    // CellRect is in viewport coordinates, but setGeometry expects those of the editor's parent.
    // mapTo works only towards an ancestor, so an unrelated parent is reached by way of global
    // coordinates, and an editor without a parent uses the global ones directly.
    if (Parent && Parent->isAncestorOf(Grid->viewport()))
        R.moveTopLeft(Grid->viewport()->mapTo(Parent, R.topLeft()));
    else if (Parent)
        R.moveTopLeft(Parent->mapFromGlobal(Grid->viewport()->mapToGlobal(R.topLeft())));
    else
        R.moveTopLeft(Grid->viewport()->mapToGlobal(R.topLeft()));
    const QString Text = Grid->Cells(ACol, ARow);
    if (auto* Cb = qobject_cast<QComboBox*>(Editor)) {
        // A text that is not in the list gives index -1, so nothing is selected; an editable combo
        // is then emptied as well, so no earlier text remains.
        Cb->setCurrentIndex(Cb->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        if (Cb->isEditable() && Cb->currentIndex() < 0)
            Cb->setEditText(QString());
        cbDropDown(Cb);
        const int H = Cb->sizeHint().height();
        // The combo keeps its natural height and is centred on the cell: 24 in a row of 20 starts
        // 2 pixels above it.
        R = QRect(R.left() - 1, R.top() + (R.height() - H) / 2, R.width() + 2, H);
    } else if (auto* Sp = qobject_cast<QSpinBox*>(Editor)) {
        // A text that is not a number becomes 0, which the spin box then forces into its own
        // range.
        Sp->setValue(Text.toInt());
        R.adjust(0, -1, 1, 1);
    } else if (auto* Ed = qobject_cast<QLineEdit*>(Editor)) {
        Ed->setText(Text);
        R.adjust(0, -1, 1, 1);
    } else if (auto* Dt = qobject_cast<TDateTimePicker*>(Editor)) {
        // An empty cell means no date: the picker's check is cleared and its date is left alone,
        // the counterpart of the empty value in WinControlExit.
        if (Dt->ShowCheckbox())
            Dt->SetChecked(!Text.trimmed().isEmpty());
        if (!Dt->ShowCheckbox() || Dt->Checked()) {
            bool Ok = true;
            try {
                if (!Dt->Format().isEmpty())
                    Dt->SetDateTime(ScanDateTime(Dt->Format(), Text));
                else if (Dt->Kind() == dtkDate)
                    Dt->SetDateTime(StrToDate(Text));
                else
                    Dt->SetDateTime(StrToTime(Text));
            } catch (const std::exception&) {
                Ok = false;
            }
            if (!Ok) {
                // An unreadable cell opens on now, within the picker's limits.
                double V = Now();
                // A limit of 0 means there is none. The lower limit is applied last and so wins if
                // the two contradict each other.
                if (Dt->MaxDate() != 0 && V > Dt->MaxDate())
                    V = Dt->MaxDate();
                if (Dt->MinDate() != 0 && V < Dt->MinDate())
                    V = Dt->MinDate();
                Dt->SetDateTime(V);
            }
        }
        R.adjust(0, -1, 1, 1);
    } else {
        // Other widget classes are not opened; by now the selection has already moved to the cell.
        return;
    }
    if (Parent == this)
        Editor->raise();
    if (FEditor == Editor)
        FEditor = nullptr;
    // SetControl and WinControlExit leave editors disabled, and a disabled widget takes no focus,
    // so this has to come before setFocus.
    Editor->setEnabled(true);
    Editor->setGeometry(R);
    Editor->show();
    Editor->setFocus();
    // Recorded only after setFocus, because the focus change can run exit handlers that clear
    // FEditor through WinControlExit or HideEditor.
    FEditor = Editor;
}

// Closes the editor, writes its text to the selected cell and returns the real value. For null or
// an unsupported widget it returns an empty string and leaves the cell untouched.
QString TQxGridFrame::WinControlExit(QWidget* Ctrl)
{
    QString Value;
    bool Password = false;
    if (auto* Cb = qobject_cast<QComboBox*>(Ctrl))
        Value = Cb->currentText();
    else if (auto* Sp = qobject_cast<QSpinBox*>(Ctrl))
        Value = Sp->text();
    else if (auto* Ed = qobject_cast<QLineEdit*>(Ctrl)) {
        Value = Ed->text();
        Password = Ed->echoMode() == QLineEdit::Password;
    } else if (auto* Dt = qobject_cast<TDateTimePicker*>(Ctrl)) {
        // An unchecked picker yields an empty value, which clears the cell.
        if (!Dt->ShowCheckbox() || Dt->Checked()) {
            if (!Dt->Format().isEmpty())
                Value = Dt->FormatValue(Dt->Format());
            else if (Dt->Kind() == dtkTime)
                Value = FormatDateTime(QStringLiteral("hh:nn"), Dt->DateTime());
            else
                Value = DateToStr(Dt->DateTime());
        }
    } else {
        return QString();
    }
    Ctrl->hide();
    Ctrl->setEnabled(false);
    if (FEditor == Ctrl)
        FEditor = nullptr;
    // A password shows as seven of the style's password characters, never as itself.
    QString Shown = Value;
    if (Password && !Value.isEmpty())
        Shown = QString(7, QChar(Ctrl->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Ctrl)));
    SetSelectedCell(Shown);
    InvalidateRow(Grid->Row());
    return Value;
}

bool TQxGridFrame::EndEdit(QWidget* Editor, QString& OldVal, QString& NewVal, bool DoTrim)
{
    // Must be read first, since WinControlExit overwrites the selected cell.
    OldVal = SelectedCell();
    auto* Dt = qobject_cast<TDateTimePicker*>(Editor);
    NewVal = WinControlExit(Editor);
    // The mark comes from Escape in EditorKeyPress. It is reset so that the next edit counts
    // again, and the old text goes back into the cell, so the result is "unchanged".
    if (Dt && Dt->Tag == 27) {
        Dt->Tag = 0;
        NewVal = OldVal;
        SetSelectedCell(OldVal);
    } else if (DoTrim) {
        NewVal = NewVal.trimmed();
    }
    return NewVal != OldVal;
}

bool TQxGridFrame::EndEdit(QString& OldVal, QString& NewVal, bool DoTrim)
{
    return EndEdit(FEditor, OldVal, NewVal, DoTrim);
}

void TQxGridFrame::PrepareCellWithWinControl(QWidget* Ctrl, const QString& Value)
{
    // Edit loads the editor from the cell's text, so Value stands in the cell just for that call
    // and the old text returns afterwards.
    const QString Old = SelectedCell();
    SetSelectedCell(Value);
    Edit(Grid->Col(), Grid->Row(), Ctrl);
    SetSelectedCell(Old);
}

void TQxGridFrame::HideEditor()
{
    // Hides without going through WinControlExit, so nothing is written to the cell here.
    if (FEditor)
        FEditor->hide();
    FEditor = nullptr;
}

void TQxGridFrame::EditNextCell()
{
    const int Row = Grid->Row();
    int Col = Grid->Col();
    TQxObject* O = QxObjects(Row);
    // The search starts right of the current column, wraps round and ends with the current column
    // itself: with 4 columns and column 2 current, the order is 3, 0, 1, 2.
    for (int Step = 0; Step < Grid->ColCount(); ++Step) {
        Col = (Col + 1) % Grid->ColCount();
        if (IsCheckBox(Col))
            continue;
        TValueState State = vsNormal;
        // In a new object's row an empty cell counts as missing without asking OnValueCheck;
        // filled cells and older rows are left to the event.
        if (O && O->IsNew() && Grid->Cells(Col, Row).isEmpty())
            State = vsMissing;
        else if (OnValueCheck)
            OnValueCheck(this, Col, Row, State);
        if (State != vsNormal) {
            Edit(Col, Row, nullptr);
            return;
        }
    }
}

bool TQxGridFrame::MoveEditTo(int ACol, int ARow)
{
    // Taking the focus from the editor is what triggers storing, so it comes before any move;
    // afterwards the value would land in the wrong cell.
    Grid->setFocus();
    // The owner's exit handling runs now and stores the editor's value (it may re-enter).
    QCoreApplication::processEvents();
    // Checked only after the events have run, because the exit handling may have changed the row
    // count or moved the focus, for example to a message.
    if (!Grid->hasFocus() || ACol < Grid->FixedCols() || ACol >= Grid->ColCount() || ARow < Grid->FixedRows()
        || ARow >= DataRowEnd())
        return false;
    GoToCell(ACol, ARow);
    return Grid->Col() == ACol && Grid->Row() == ARow;
}

void TQxGridFrame::cbDropDown(QComboBox* Sender) { SetComboDropDownWidth(Sender, 0); }

bool TQxGridFrame::ComboDropsDown(QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonPress)
        return static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
    if (Event->type() != QEvent::KeyPress)
        return false;
    const auto* K = static_cast<QKeyEvent*>(Event);
    const bool Alt = K->modifiers() & Qt::AltModifier;
    // Up and Down without Alt only change the combo's current item; the list opens for them just
    // together with Alt.
    return K->key() == Qt::Key_F4 || K->key() == Qt::Key_Space || (Alt && (K->key() == Qt::Key_Down || K->key() == Qt::Key_Up));
}

bool TQxGridFrame::EditorKeyPress(QWidget* Editor, QKeyEvent* Event)
{
    const int Key = Event->key();
    const bool Enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
    // Until the exit handling runs, the cell still holds the text from before the edit; Escape
    // restores from it.
    const QString Cell = SelectedCell();
    if (auto* Cb = qobject_cast<QComboBox*>(Editor)) {
        if (Enter) {
            Grid->setFocus();
            return true;
        }
        if (Key == Qt::Key_Escape) {
            // The old entry is selected again before the focus leaves, so the exit handling reads
            // the unchanged value.
            Cb->setCurrentIndex(Cb->findText(Cell, Qt::MatchFixedString));
            Grid->setFocus();
            return true;
        }
        // An editable combo needs Left and Right for its text cursor; a plain one gives them up to
        // move to the neighbouring column.
        if (!Cb->isEditable() && (Key == Qt::Key_Left || Key == Qt::Key_Right)) {
            MoveEditTo(Grid->Col() + (Key == Qt::Key_Left ? -1 : 1), Grid->Row());
            return true;
        }
        return false;
    }
    if (qobject_cast<QSpinBox*>(Editor) || qobject_cast<QLineEdit*>(Editor)) {
        if (Enter) {
            Grid->setFocus();
            return true;
        }
        if (Key == Qt::Key_Escape) {
            if (auto* Ed = qobject_cast<QLineEdit*>(Editor)) {
                // Restoring the text is not an input, so handlers of the line edit's signals are
                // not run for it. setText also resets the modified flag, which is why it is raised
                // again.
                const QSignalBlocker Quiet(Ed);
                Ed->setText(Cell);
                Ed->setModified(true);
            } else if (auto* Sp = qobject_cast<QSpinBox*>(Editor)) {
                Sp->setValue(Cell.toInt());
            }
            Grid->setFocus();
            return true;
        }
        // Only a line edit gives up Up and Down to change the row; a spin box needs them to step
        // its value.
        if (qobject_cast<QLineEdit*>(Editor) && (Key == Qt::Key_Up || Key == Qt::Key_Down)) {
            MoveEditTo(Grid->Col(), Grid->Row() + (Key == Qt::Key_Up ? -1 : 1));
            return true;
        }
        return false;
    }
    if (auto* Dt = qobject_cast<TDateTimePicker*>(Editor)) {
        if (Enter) {
            Grid->setFocus();
            return true;
        }
        if (Key == Qt::Key_Escape) {
            // The owner's exit handling sees a cancelled edit through EndEdit.
            Dt->Tag = 27;
            Grid->setFocus();
            // The exit handling run by the focus change may have written the picker's value, so
            // the old text is put back once more.
            SetSelectedCell(Cell);
            return true;
        }
    }
    return false;
}
