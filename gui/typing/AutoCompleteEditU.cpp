/*
 * Keeps the text of a line edit split into entries and offers completions for the one under the
 * caret. A typed change runs UserEdited(), which parses the text again, fills the list from the
 * history and starts the timer for the outside look-up; AddToList() takes in further entries. The
 * arrow keys write a row over the current entry while the list stays open, and Escape puts back
 * the text saved when it was typed. A null FParts means a single entry without separator. FPart
 * and FPartIndex describe one text and caret position, so UpdatePart() has to run after either
 * changes.
 */
#include "gui/typing/AutoCompleteEditU.h"

#include "gui/typing/PopupListBox.h"
#include "QxCommon/StringHistoryU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/OSAPIU.h"
#include "platform/sound/SoundPlayer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Holds until UseExternalSource() sets a delay of its own.
constexpr int HintPauseMs = 500;

// Draws an item in three pieces, the occurrence of the entry typed in bold.
class TBoldMatchDelegate : public QStyledItemDelegate {
public:
    TBoldMatchDelegate(TAutoCompleteEdit* Edit, QObject* Parent) : QStyledItemDelegate(Parent), FEdit(Edit) {}

    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const bool Selected = Option.state & QStyle::State_Selected;
        const QPalette& Pal = Option.palette;
        P->save();
        P->fillRect(Option.rect, Selected ? Pal.highlight() : Pal.base());
        P->setPen(Selected ? Pal.highlightedText().color() : Pal.text().color());
        // The current entry is asked for at each paint, so the bold piece follows the typing
        // without any change to the items.
        const TBoldSplit S = SplitAtOccurrence(Index.data().toString(), FEdit->CurrentPart());
        QFont Normal = Option.font;
        QFont Bold = Normal;
        Bold.setBold(true);
        int X = Option.rect.left() + 2;
        const QRect R = Option.rect;
        for (int K = 0; K < 3; ++K) {
            const QString& Piece = K == 0 ? S.Before : K == 1 ? S.Bold : S.After;
            if (Piece.isEmpty())
                continue;
            const QFont& F = K == 1 ? Bold : Normal;
            P->setFont(F);
            P->drawText(QRect(X, R.top(), R.right() - X, R.height()), Qt::AlignVCenter | Qt::AlignLeft, Piece);
            // Measured in the font the piece was drawn in; with the normal font's width the text
            // after a bold piece could run into it.
            X += QFontMetrics(F).horizontalAdvance(Piece);
        }
        P->restore();
    }

private:
    TAutoCompleteEdit* FEdit;
};

} // namespace

TBoldSplit SplitAtOccurrence(const QString& Text, const QString& Part)
{
    const int P = Part.isEmpty() ? -1 : Text.indexOf(Part, 0, Qt::CaseInsensitive);
    if (P < 0)
        return {Text, {}, {}};
    return {Text.left(P), Text.mid(P, Part.size()), Text.mid(P + Part.size())};
}

TAutoCompleteEdit::TAutoCompleteEdit(QWidget* Parent)
    : QLineEdit(Parent), FDropList(new TPopupListBox(this)), FParts(std::make_unique<TStringList>())
{
    FExtTrig.setSingleShot(true);
    FExtTrig.setInterval(HintPauseMs);
    connect(&FExtTrig, &QTimer::timeout, this, [this] { LookupTimer_Timeout(); });
    FParts->SetDelimiter(u';');
    FParts->SetStrictDelimiter(true);
    // A view does not own its delegate, so the list is made the delegate's parent to have it
    // deleted.
    FDropList->setItemDelegate(new TBoldMatchDelegate(this, FDropList));
    FDropList->OnClick = [this] { DropListClick(); };
    // Completion follows what the user types; texts the program sets are local.
    connect(this, &QLineEdit::textEdited, this, [this] { UserEdited(); });
}

TAutoCompleteEdit::~TAutoCompleteEdit()
{
    // Runs whether or not a look-up is pending, so the callback must accept a call with nothing to
    // cancel, and what it refers to must outlive this edit.
    if (FOnEscLookup)
        FOnEscLookup();
}

void TAutoCompleteEdit::Beep()
{
    if (ISoundPlayer* P = SoundPlayer())
        P->WarningBeep();
}

void TAutoCompleteEdit::UseExternalSource(TTextLookupEvent OnLookup, std::function<void()> OnCancel, int DelayMs)
{
    // A pause already running was started for the former source; stopped here, it cannot send its
    // text to the new one.
    FExtTrig.stop();
    FExtTrig.setInterval(DelayMs);
    FOnLookup = std::move(OnLookup);
    FOnEscLookup = std::move(OnCancel);
}

void TAutoCompleteEdit::AddToList(const QString& Item) { AddToList(QStringList{Item}); }

void TAutoCompleteEdit::AddToList(const QStringList& Items)
{
    // A closed list holds entries of an earlier text, so the batch replaces them. An open one is
    // extended: with 7 history matches shown, at most 7 more fit under the limit of 14.
    if (!DroppedDown())
        FDropList->clear();
    FDropList->BeginUpdate();
    for (const QString& Item : Items) {
        // Every batch stops at the limit, whether the list was open or not.
        if (FDropList->count() >= MaxListEntries)
            break;
        // Duplicates are found regardless of letter case, so an address already offered by the
        // history is not listed a second time by the outside source.
        bool Listed = false;
        for (int I = 0; I < FDropList->count() && !Listed; ++I)
            Listed = FDropList->item(I)->text().compare(Item, Qt::CaseInsensitive) == 0;
        if (!Listed && !Item.isEmpty())
            FDropList->addItem(Item);
    }
    FDropList->EndUpdate();
    if (FDropList->count() > 0)
        SetDroppedDown(true);
}

void TAutoCompleteEdit::Snapshot()
{
    if (!FHistory)
        return;
    // setText() called from outside emits no textEdited, so FParts may still describe an older
    // text.
    UpdatePart();
    // Each entry on its own, a single one too: the whole text with its separator would not be
    // the address the history already holds.
    if (FParts) {
        for (int I = 0; I < FParts->Count(); ++I)
            FHistory->Add(FParts->Strings(I));
    } else {
        FHistory->Add(text());
    }
}

void TAutoCompleteEdit::SetText(const QString& Value)
{
    FLocalChange = true;
    setText(Value);
    FLocalChange = false;
    // setText() leaves the caret at the end, which makes the last entry the current one.
    UpdatePart();
}

QChar TAutoCompleteEdit::PartSeparator() const { return FParts ? FParts->Delimiter() : QChar(); }

void TAutoCompleteEdit::SetPartSeparator(QChar Value)
{
    // The null character switches to a single entry: FParts goes away, and the other methods take
    // its absence as the sign for that mode.
    if (Value.isNull()) {
        FParts.reset();
        FPartIndex = 0;
        FPart = text();
        return;
    }
    if (!FParts) {
        FParts = std::make_unique<TStringList>();
        FParts->SetStrictDelimiter(true);
    }
    FParts->SetDelimiter(Value);
    UpdatePart();
}

QString TAutoCompleteEdit::Parts(int Index) const
{
    if (!FParts)
        return Index == 0 ? text() : QString();
    return Index >= 0 && Index < FParts->Count() ? FParts->Strings(Index) : QString();
}

// 0 stands for an edit without separator as well as for an empty list; Segmented() tells them
// apart.
int TAutoCompleteEdit::PartCount() const { return FParts ? FParts->Count() : 0; }

int TAutoCompleteEdit::PartIndex() const
{
    if (!FParts)
        return 0;
    // From the separators' real places: counting entry lengths would drift by every blank the
    // trimmed entries lost, and a suggestion would then replace another address.
    const QString T = text();
    // A chosen entry stays selected with the caret at its end, so the selection's start is what
    // tells the entry.
    const int Caret = hasSelectedText() ? selectionStart() : cursorPosition();
    const QList<int> Starts = QuotedDelimiterPositions(T, FParts->Delimiter(), FParts->QuoteChar());
    int Index = 0;
    for (int K = 0; K + 1 < Starts.size(); ++K) {
        const QString Seg = T.mid(Starts[K], Starts[K + 1] - 1 - Starts[K]).trimmed();
        // A caret right before a separator still belongs to the entry on its left: in "ab;cd"
        // position 2 gives 0 and position 3 gives 1.
        if (Caret < Starts[K + 1])
            return Index;
        // Blank segments do not count. In "a; ;b" the caret in "b" gives 1, not 2.
        if (!Seg.isEmpty())
            ++Index;
    }
    return Index;
}

void TAutoCompleteEdit::UpdatePart()
{
    if (!FParts) {
        FPartIndex = 0;
        FPart = text();
        return;
    }
    SetQuotedDelimitedText(*FParts, text(), true, true);
    FPartIndex = PartIndex();
    FPart = FPartIndex < FParts->Count() ? FParts->Strings(FPartIndex) : QString();
    // The caret in a blank segment between entries: nothing typed there yet.
    const QString T = text();
    const QList<int> Starts = QuotedDelimiterPositions(T, FParts->Delimiter(), FParts->QuoteChar());
    const int Caret = hasSelectedText() ? selectionStart() : cursorPosition();
    for (int K = 0; K + 1 < Starts.size(); ++K)
        if (Caret < Starts[K + 1]) {
            // PartIndex() gives 1 both in the blank of "a; ;b" and in "b", so the segment's own
            // text has to decide that there is no current entry.
            if (T.mid(Starts[K], Starts[K + 1] - 1 - Starts[K]).trimmed().isEmpty())
                FPart.clear();
            break;
        }
}

int TAutoCompleteEdit::ListLength() const { return DroppedDown() ? FDropList->count() : 0; }

bool TAutoCompleteEdit::DroppedDown() const { return FDropList->isVisible(); }

void TAutoCompleteEdit::SaveState()
{
    FEditState.Text = text();
    FEditState.SelStart = hasSelectedText() ? selectionStart() : cursorPosition();
    FEditState.SelLength = selectedText().size();
}

void TAutoCompleteEdit::SetDroppedDown(bool Value)
{
    // Without this check a second opening would save a previewed row as the typed text, and a
    // second closing would run the cancel callback again.
    if (Value == DroppedDown())
        return;
    if (Value) {
        SaveState();
        UpdatePart();
        FDropList->clearSelection();
        FDropList->ShowBeneath(this);
    } else {
        FDropList->CloseUp();
        if (FOnEscLookup)
            FOnEscLookup();
    }
}

void TAutoCompleteEdit::RestoreState()
{
    SetText(FEditState.Text);
    setSelection(FEditState.SelStart, FEditState.SelLength);
    if (FEditState.SelLength == 0)
        setCursorPosition(FEditState.SelStart);
    // SetText() worked out the current entry with the caret at the end; it is needed again for the
    // restored position.
    UpdatePart();
}

void TAutoCompleteEdit::UserEdited()
{
    // Typing on restarts the pause, and an edit that leaves the current entry empty must not let
    // an earlier one run out.
    FExtTrig.stop();
    if (!hasFocus() || FLocalChange)
        return;
    UpdatePart();
    if (FHistory && !FPart.isEmpty()) {
        TStringList Matches;
        FHistory->GetMatchingItems(FPart, Matches, MaxSuggestions);
        FDropList->UpdateWithList(Matches);
        if (Matches.Count() > 0) {
            // SetDroppedDown(true) returns at once for an open list, so its saving and clearing
            // are done here. With no row selected, the next Down starts at the first row.
            if (DroppedDown()) {
                // What Escape brings back is what was typed last, not the text the list opened on.
                SaveState();
                FDropList->clearSelection();
            }
            SetDroppedDown(true);
        } else {
            SetDroppedDown(false);
        }
        if (FOnLookup)
            FExtTrig.start();
    } else {
        // No history or an empty entry: the list closes, and a later answer of the outside source
        // can open it again through AddToList().
        if (FOnLookup && !FPart.isEmpty())
            FExtTrig.start();
        SetDroppedDown(false);
    }
}

void TAutoCompleteEdit::LookupTimer_Timeout()
{
    FExtTrig.stop();
    // Tested again because SetText() may have emptied the entry since the timer was started.
    if (FOnLookup && !FPart.isEmpty())
        FOnLookup(this, FPart);
}

void TAutoCompleteEdit::DropListClick()
{
    const int Row = FDropList->currentRow();
    if (Row < 0 || Row >= FDropList->count())
        return;
    const QString Chosen = FDropList->item(Row)->text();
    if (!FParts) {
        SetText(Chosen);
        selectAll();
        return;
    }
    const int Index = FPartIndex;
    // An index past the last entry means a new one is being started, so the choice is appended:
    // with 2 entries and index 2 there are then 3, and At is 2.
    if (Index >= 0 && Index < FParts->Count())
        FParts->SetStrings(Index, Chosen);
    else
        FParts->Add(Chosen);
    const int At = std::clamp(Index, 0, FParts->Count() - 1);
    const QString Joined = QuotedDelimitedText(*FParts);
    int Start = 0;
    // One more for the separator. Choosing "bob" for the second entry of "ann;bo;cy" gives
    // "ann;bob;cy", Start 4 and Len 3.
    for (int I = 0; I < At; ++I)
        Start += FParts->Strings(I).size() + 1;
    FLocalChange = true;
    setText(Joined);
    FLocalChange = false;
    // The chosen entry as it stands in the text (quoted when it holds the separator).
    QString Rest = Joined.mid(Start);
    const QList<int> Starts = QuotedDelimiterPositions(Rest, FParts->Delimiter(), FParts->QuoteChar());
    const int Len = Starts.size() > 1 ? Starts[1] - 1 : Rest.size();
    setSelection(Start, Len);
    // Parsed back from the joined text, so that FParts holds what UpdatePart() would make of it.
    SetQuotedDelimitedText(*FParts, Joined, true, true);
    FPartIndex = At;
    FPart = Chosen;
}

void TAutoCompleteEdit::DropListExit() { SetDroppedDown(false); }

void TAutoCompleteEdit::focusOutEvent(QFocusEvent* Event)
{
    QLineEdit::focusOutEvent(Event);
    if (DroppedDown())
        SetDroppedDown(false);
}

void TAutoCompleteEdit::keyPressEvent(QKeyEvent* Event)
{
    const bool Open = DroppedDown();
    switch (Event->key()) {
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The caret is about to move, perhaps into another entry, for which the list would be
        // wrong. The base class then handles the key.
        if (Open)
            SetDroppedDown(false);
        break;
    case Qt::Key_Up:
        if (!Open) {
            Beep();
        } else if (FDropList->currentRow() <= 0 || FDropList->SelectedRow() < 0) {
            // Closing runs the cancel callback. Should that add entries, the list would open again
            // and overwrite FEditState, hence the copy.
            const TEditState Saved = FEditState;
            SetDroppedDown(false);
            FEditState = Saved;
            RestoreState();
        } else {
            FDropList->SelectRow(FDropList->currentRow() - 1);
            DropListClick();
        }
        Event->accept();
        return;
    case Qt::Key_Down:
        if (Open) {
            // Without a selection Down takes the first row; on the last one it stays, as with 3
            // rows and row 2, where min(3, 2) is 2.
            const int Row = FDropList->SelectedRow() < 0 ? 0 : std::min(FDropList->currentRow() + 1, FDropList->count() - 1);
            FDropList->SelectRow(Row);
            DropListClick();
        } else if (FDropList->count() == 0) {
            Beep();
        } else {
            // Opening comes first: it saves the typed text before DropListClick() replaces it.
            SetDroppedDown(true);
            FDropList->SelectRow(0);
            DropListClick();
        }
        Event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (Open && FDropList->count() > 0) {
            // One row less than fits, so a row of the old page stays in view: 112 pixels with rows
            // of 16 give 6. The inner max keeps the divisor positive, the outer one makes the key
            // move at least one row.
            const int Page = std::max(1, FDropList->viewport()->height() / std::max(1, FDropList->sizeHintForRow(0)) - 1);
            int Row = FDropList->currentRow() + (Event->key() == Qt::Key_PageDown ? Page : -Page);
            FDropList->SelectRow(std::clamp(Row, 0, FDropList->count() - 1));
            DropListClick();
            Event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (Open) {
            const TEditState Saved = FEditState;
            SetDroppedDown(false);
            if (Event->key() == Qt::Key_Escape) {
                FEditState = Saved;
                RestoreState();
            }
            // Taken here, so that the key closes the list and does not also reach the dialog
            // around it. Enter keeps the previewed text.
            Event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(Event);
}
