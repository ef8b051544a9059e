/*
 * Runs an editable combo box for phone numbers that remembers earlier entries, ranks them while
 * the user types and lets them be pinned. FItems owns the entries and its order changes with each
 * ranking; the combo rows are a rebuilt copy, perhaps only of the matches, that points back to the
 * entries through ItemRole. Typing goes through cbItemChange, which ranks, refills the rows and
 * shows the list; choosing or leaving the list ends in cbItemCloseUp, which keeps the new text or
 * brings back the one in FCBState. Both then post a message, and ChangeNotification later asks the
 * owner's handler and updates the pin button and colour.
 */
#include "gui/typing/SpeedBoxFrame.h"

#include "gui/typing/BoxEntryList.h"
#include "gui/typing/PopupListBox.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

using namespace winmsg;

namespace {

using namespace boxentry;

// Squeezes a use score into the range from 0 up to but not including 1: 1 gives 0.5, 4 gives 0.8.
// RankByMatch relies on that bound, so that its bonuses of 1 and 2 outweigh however many uses an
// entry has.
double F(double X) { return X >= 0 ? 1.0 - 1.0 / (X + 1.0) : 0.0; }

bool IsWordChar(QChar C) { return C.isLetterOrNumber(); }

} // namespace

// ---------------------------------------------------------------------------------------------

TSpeedBoxItem::TSpeedBoxItem(bool AsPinned, int AFreq, TDateTime LastUsed, TObject* AData, TDateTime ANow)
    : FData(AData), FFreq(AFreq), FPinned(AsPinned), FUsed(IsValidDateTime(LastUsed) ? LastUsed : ANow)
{
}

// Leaves the order of the entries alone; the new count and time take effect at the next ranking.
void TSpeedBoxItem::MarkUsed(TDateTime ANow)
{
    FUsed = ANow;
    ++FFreq;
}

// ---------------------------------------------------------------------------------------------

TComboBoxEx::TComboBoxEx(QWidget* Parent) : QComboBox(Parent), FList(new TPopupListBox(this))
{
    setEditable(true);
    // Needs the line edit made by setEditable. Qt's own completion would change the typed text
    // while the popup list is already offering matches.
    setCompleter(nullptr);
    // Otherwise Enter would add a combo row that has no TSpeedBoxItem behind it.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // The box keeps the width it is given; long entries widen the open list instead.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
    FList->setItemDelegate(new TEntryDelegate(TPinPlace::RightEdge, FList));
    FList->OnClick = [this] { Choose(FList->currentRow()); };
    // The list closes as aborted unless Choose ran since it was opened. FChosen is reset before
    // the handler runs, so one choice can't count for a later closing.
    FList->OnCloseUp = [this] {
        const bool Aborted = !FChosen;
        FChosen = false;
        if (OnCloseUp)
            OnCloseUp(Aborted);
    };
}

bool TComboBoxEx::PopupVisible() const { return FList->isVisible(); }

void TComboBoxEx::showPopup()
{
    // Must come before the copying: the handler may refill the combo rows, and it sets
    // DroppedWidth.
    if (OnDropDown)
        OnDropDown();
    FList->BeginUpdate();
    FList->clear();
    for (int I = 0; I < count(); ++I) {
        auto* It = new QListWidgetItem(itemText(I));
        for (int Role : {ItemRole, MatchPosRole, MatchLenRole, PinnedRole})
            It->setData(Role, itemData(I, Role));
        FList->addItem(It);
    }
    FList->EndUpdate();
    FList->SetDroppedWidth(DroppedWidth);
    FChosen = false;
    // An open list has just received its new rows, so it only adjusts its size and stays where it
    // is.
    if (FList->isVisible()) {
        FList->AdjustListSize(width());
        return;
    }
    FList->ShowBeneath(this);
    // Row height 16, at most 8 rows; taller lists scroll.
    const int Rows = std::min(count(), maxVisibleItems());
    FList->resize(FList->width(), std::max(Rows, 1) * FList->sizeHintForRow(0) + 2 * FList->frameWidth());
}

void TComboBoxEx::hidePopup()
{
    if (FList->isVisible())
        FList->CloseUp();
}

void TComboBoxEx::Choose(int Row)
{
    if (Row < 0 || Row >= count())
        return;
    // Set before the list closes, so that the closing is reported as a choice. OnSelect may run
    // while the list is still open, which cbItemSelect allows for.
    FChosen = true;
    setCurrentIndex(Row);
    if (OnSelect)
        OnSelect(Row);
}

// OnKeyDown gets the key first. With the list open, the movement keys, Escape and Enter are used
// up here and other keys go on to the combo box, so typing continues while the list shows.
void TComboBoxEx::keyPressEvent(QKeyEvent* Event)
{
    if (OnKeyDown && OnKeyDown(Event))
        return;
    if (PopupVisible()) {
        const int N = FList->count();
        int Row = FList->currentRow();
        switch (Event->key()) {
        case Qt::Key_Down:
            Row = Row < 0 ? 0 : std::min(Row + 1, N - 1);
            break;
        case Qt::Key_Up:
            Row = std::max(Row - 1, 0);
            break;
        case Qt::Key_PageDown:
            // Moves one row less than a page, so one row stays in view: with 8 visible rows, row 0
            // goes to row 7, or to the last row of a shorter list.
            Row = std::min(std::max(Row, 0) + maxVisibleItems() - 1, N - 1);
            break;
        case Qt::Key_PageUp:
            Row = std::max(Row - (maxVisibleItems() - 1), 0);
            break;
        case Qt::Key_Escape:
            hidePopup();
            Event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no current row, Enter closes the list without a choice, which counts as aborted
            // and keeps the typed text.
            if (Row >= 0)
                Choose(Row);
            hidePopup();
            Event->accept();
            return;
        default:
            QComboBox::keyPressEvent(Event);
            return;
        }
        // An empty list leaves Row without an item to show. Moving changes only the edit's text,
        // not the combo's current index; that waits for Choose, so leaving the list can still undo
        // the move.
        if (N > 0) {
            FList->SelectRow(Row);
            // The entry shows in the edit as the list moves.
            QSignalBlocker B(lineEdit());
            lineEdit()->setText(FList->item(Row)->text());
        }
        Event->accept();
        return;
    }
    if ((Event->key() == Qt::Key_Down || Event->key() == Qt::Key_Up) && Event->modifiers() == Qt::AltModifier) {
        showPopup();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Down && Event->modifiers() == Qt::NoModifier) {
        // Plain Down is used up even with no rows, so the combo box doesn't handle it itself.
        // Alt+Down and Alt+Up open the list without this check.
        if (count() > 0)
            showPopup();
        Event->accept();
        return;
    }
    QComboBox::keyPressEvent(Event);
}

// ---------------------------------------------------------------------------------------------

TSpeedBoxFrm::TSpeedBoxFrm(QWidget* Parent)
    : QWidget(Parent), FcbItem(new TComboBoxEx(this)), FbtnFavourite(new QToolButton(this)),
      FNow([] { return ::Now(); })
{
    auto* L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    L->addWidget(FcbItem, 1);
    L->addWidget(FbtnFavourite);
    FbtnFavourite->setCheckable(true);
    FbtnFavourite->setFixedSize(22, 22);
    FbtnFavourite->setIcon(FavouriteIcon());
    FbtnFavourite->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(FcbItem);
    resize(243, 22);
    // Receives the message sent by PostChange.
    FMsgWin.SetHandler([this](UINT Msg, WPARAM, LPARAM) {
        if (Msg == WM_QXDEFERRED2)
            ChangeNotification();
    });
    // textEdited reports only the user's edits, so the setText calls made while the rows are
    // rebuilt don't lead back into cbItemChange.
    connect(FcbItem->lineEdit(), &QLineEdit::textEdited, this, [this] { cbItemChange(); });
    connect(FbtnFavourite, &QToolButton::clicked, this, [this] { btnFavouriteClick(); });
    FcbItem->OnSelect = [this](int I) { cbItemSelect(I); };
    FcbItem->OnCloseUp = [this](bool Aborted) { cbItemCloseUp(Aborted); };
    FcbItem->OnDropDown = [this] { cbItemDropDown(); };
    FcbItem->OnKeyDown = [this](QKeyEvent* E) { return cbItemKeyDown(E); };
}

TSpeedBoxFrm::~TSpeedBoxFrm()
{
    // The combo box is a child and is destroyed by the QWidget base, after this object's members
    // are gone. A list closing then must not call cbItemCloseUp.
    FcbItem->OnCloseUp = nullptr;
    qDeleteAll(FItems);
}

// Gives 1 for an entry used just now and falls towards 0 with age: an age of 1 gives 0.5, an age
// of 3 gives 0.25.
double TSpeedBoxFrm::AgeTerm(TDateTime Used) const
{
    // A future last use counts as now; the term never divides by zero or turns negative.
    const double Age = std::max(Now() - Used, 0.0);
    return 1.0 / (Age + 1.0);
}

// Entries with equal scores keep their earlier order. An index into FItems may name another entry
// afterwards, so callers hold on to the pointer instead.
void TSpeedBoxFrm::SortItems()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](auto* A, auto* B) { return A->FScore > B->FScore; });
}

void TSpeedBoxFrm::RankByMode()
{
    for (TSpeedBoxItem* It : FItems) {
        It->FMatchPos = 0;
        It->FMatchLen = 0;
        // By frequency, one more use adds 1 and the age term is at most 1, so age mainly settles
        // ties: 2 uses at age 3 score 3.25, 1 use just now scores 3. By age, the term stands
        // alone.
        It->FScore = AgeTerm(It->FUsed) + (SortMode == sortByFreq ? It->FFreq + 1 : 0);
    }
    SortItems();
}

void TSpeedBoxFrm::RankByMatch(const QString& S)
{
    QString TypedName, TypedNumber;
    SplitNameAndNumber(S, TypedName, TypedNumber);
    const QString TypedDigits = DialableChars(TypedNumber);
    bool NameBlank = true;
    for (QChar C : TypedName)
        NameBlank = NameBlank && (C.unicode() <= 32 || C == u'-');
    // Digits are compared across separators only if the typed text has no name beside the number;
    // blanks and dashes don't count as a name.
    const bool PureNumber = !TypedDigits.isEmpty() && NameBlank;
    for (TSpeedBoxItem* It : FItems) {
        // Uses and age give less than 1, the same letter case adds 1 and the start of a word adds
        // 2. For "Anna 08" with 3 uses, used just now, typing "anna" gives 0.8 + 2 = 2.8 and
        // "Anna" gives 3.8.
        double Score = F(AgeTerm(It->FUsed) + It->FFreq);
        int Pos = It->FText.indexOf(S, 0, Qt::CaseInsensitive);
        if (Pos >= 0) {
            const int Exact = It->FText.indexOf(S, 0, Qt::CaseSensitive);
            if (Exact >= 0) {
                // The exact spelling may stand later than the first match: "Bo" in "bob Bo" moves
                // from 0 to 4, and the word-start test and the highlight then use that place.
                Pos = Exact;
                Score += 1;
            }
            if (Pos == 0 || !IsWordChar(It->FText[Pos - 1]))
                Score += 2;
            It->FMatchPos = Pos + 1;
            It->FMatchLen = S.size();
        } else {
            int Len = 0;
            int At = 0;
            if (PureNumber) {
                QString Name, Number;
                SplitNameAndNumber(It->FText, Name, Number);
                // For "Anna 08-123 45" and typed "8123", the number part gives position 2 and
                // length 5; the number starts at index 5, so the match is at 7 in the whole entry.
                // Such a match gets no bonus.
                At = FindDigitsInNumber(TypedDigits, Number, Len);
                if (At > 0)
                    At += It->FText.indexOf(Number); // the position in the whole entry
            }
            It->FMatchPos = At;
            It->FMatchLen = At > 0 ? Len : 0;
            if (At <= 0)
                Score = 0;
        }
        It->FScore = Score;
    }
    SortItems();
}

// Rebuilds the rows in the present order of FItems, so a ranking has to come first if the order
// matters. The rows hold raw entry pointers and must be rebuilt or cleared once an entry is
// deleted.
void TSpeedBoxFrm::ShowEntries(bool MatchesOnly)
{
    QSignalBlocker B(FcbItem);
    // Clearing and filling an editable combo box overwrites its edit, so the text is put back at
    // the end. The cursor and selection are not; callers that need them use SaveState and
    // RestoreState.
    const QString Keep = FcbItem->lineEdit()->text();
    FcbItem->clear();
    for (TSpeedBoxItem* It : FItems) {
        if (MatchesOnly && It->FMatchPos <= 0)
            continue;
        FcbItem->addItem(It->FText);
        const int I = FcbItem->count() - 1;
        FcbItem->setItemData(I, QVariant::fromValue<quintptr>(quintptr(It)), ItemRole);
        FcbItem->setItemData(I, It->FMatchPos, MatchPosRole);
        FcbItem->setItemData(I, It->FMatchLen, MatchLenRole);
        FcbItem->setItemData(I, It->FPinned, PinnedRole);
    }
    FcbItem->setCurrentIndex(-1);
    FcbItem->lineEdit()->setText(Keep);
}

int TSpeedBoxFrm::MaxLengthFor(const QString& T) const { return boxentry::MaxLengthFor(FMaxItemLen, T); }

void TSpeedBoxFrm::SetMaxItemLength(int Value)
{
    // 0 keeps the box unlimited (Value − 30 would be a negative limit).
    FMaxItemLen = Value <= 0 ? 0 : std::max(Value - 30, 1);
    const int M = MaxLengthFor(Text());
    // 32767 is QLineEdit's default limit and stands for unlimited here. A lower limit cuts text
    // that is already in the edit.
    FcbItem->lineEdit()->setMaxLength(M == 0 ? 32767 : M);
}

QString TSpeedBoxFrm::PinHint() const { return FbtnFavourite->toolTip(); }

void TSpeedBoxFrm::SetPinHint(const QString& Value)
{
    FbtnFavourite->setToolTip(Value);
    FbtnFavourite->setAccessibleName(Value);
}

// Signs alone, such as "+" or "#", are not enough; one digit is.
bool TSpeedBoxFrm::NumberIsOK() const
{
    for (QChar C : FNumberPart)
        if (C.isDigit())
            return true;
    return false;
}

// An index below -1 means the current entry, which is why callers pass -2; -1 and indexes past the
// end give null.
TSpeedBoxItem* TSpeedBoxFrm::GetItem(int Index) const
{
    if (Index < -1)
        Index = ItemIndex();
    return Index >= 0 && Index < FItems.size() ? FItems[Index] : nullptr;
}

// Returns an index into FItems, not a combo row, as the rows may show only the matches. The
// current row counts only while its text still equals the edit; otherwise the text is looked up
// without regard to case.
int TSpeedBoxFrm::ItemIndex() const
{
    const int Ci = FcbItem->currentIndex();
    if (Ci >= 0) {
        auto* It = reinterpret_cast<TSpeedBoxItem*>(FcbItem->itemData(Ci, ItemRole).value<quintptr>());
        const int I = FItems.indexOf(It);
        // The pointer is followed only after it was found in FItems.
        if (I >= 0 && It->FText == Text())
            return I;
    }
    const QString T = Text();
    if (T.isEmpty())
        return -1;
    for (int I = 0; I < FItems.size(); ++I)
        if (FItems[I]->FText.compare(T, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

void TSpeedBoxFrm::SetItemIndex(int Value)
{
    if (Value < 0 || Value >= FItems.size())
        return;
    // Taken before the ranking, which may put another entry at this index.
    TSpeedBoxItem* Target = FItems[Value];
    RankByMode();
    ShowEntries(false);
    const int Row = FcbItem->findText(Target->FText, Qt::MatchFixedString);
    FcbItem->setCurrentIndex(Row);
    cbItemSelect(Row);
}

QString TSpeedBoxFrm::Text() const { return FcbItem->lineEdit()->text(); }

void TSpeedBoxFrm::SetTextSilently(const QString& T)
{
    QSignalBlocker B(FcbItem->lineEdit());
    FcbItem->lineEdit()->setText(T);
}

void TSpeedBoxFrm::SetText(const QString& Value)
{
    // The limit is set first, or the edit would cut the new text at the old limit.
    const int M = MaxLengthFor(Value);
    FcbItem->lineEdit()->setMaxLength(M == 0 ? 32767 : M);
    const int Row = FcbItem->findText(Value, Qt::MatchFixedString);
    {
        QSignalBlocker B(FcbItem);
        FcbItem->setCurrentIndex(Row);
    }
    // Comes after setCurrentIndex, which puts the row's own spelling in the edit; this keeps the
    // letter case of Value.
    SetTextSilently(Value);
    SplitParts();
    SaveState();
    PostChange();
}

void TSpeedBoxFrm::SplitParts() { SplitNameAndNumber(Text(), FNamePart, FNumberPart); }

void TSpeedBoxFrm::SaveState()
{
    QLineEdit* E = FcbItem->lineEdit();
    FCBState.Text = E->text();
    // selectionStart is -1 without a selection, so the cursor position is kept instead.
    FCBState.SelStart = E->hasSelectedText() ? E->selectionStart() : E->cursorPosition();
    FCBState.SelLength = E->selectedText().size();
}

void TSpeedBoxFrm::RestoreState()
{
    SetTextSilently(FCBState.Text);
    FcbItem->lineEdit()->setSelection(FCBState.SelStart, FCBState.SelLength);
    if (FCBState.SelLength == 0)
        FcbItem->lineEdit()->setCursorPosition(FCBState.SelStart);
}

// The change is reported later, when the message arrives, so ChangeNotification sees the text as
// it stands after the current key or list handling.
void TSpeedBoxFrm::PostChange() { PostMessage(FMsgWin.Handle(), WM_QXDEFERRED2); }

void TSpeedBoxFrm::ChangeNotification()
{
    TSpeedBoxItem* Cur = GetItem(-2);
    bool Accept = Cur != nullptr || NumberIsOK();
    if (OnChange)
        OnChange(this, Cur, Text(), Accept);
    FbtnFavourite->setEnabled(Accept);
    {
        QSignalBlocker B(FbtnFavourite);
        FbtnFavourite->setChecked(Cur && Cur->FPinned);
    }
    SetValidationColor(FcbItem, !Accept);
}

// Updates the button and colour as ChangeNotification does, but without asking OnChange.
void TSpeedBoxFrm::RefreshButton()
{
    TSpeedBoxItem* Cur = GetItem(-2);
    FbtnFavourite->setEnabled(Cur != nullptr || NumberIsOK());
    {
        QSignalBlocker B(FbtnFavourite);
        FbtnFavourite->setChecked(Cur && Cur->FPinned);
    }
    SetValidationColor(FcbItem, !FbtnFavourite->isEnabled());
}

void TSpeedBoxFrm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    RefreshButton();
}

void TSpeedBoxFrm::cbItemChange()
{
    // Tells cbItemDropDown, reached through showPopup, to keep the filtered rows instead of
    // listing all entries again.
    FChanging = true;
    const QString T = Text();
    const int M = MaxLengthFor(T);
    FcbItem->lineEdit()->setMaxLength(M == 0 ? 32767 : M);
    if (!T.trimmed().isEmpty()) {
        // Must come before hidePopup below: closing counts as aborted and writes FCBState back to
        // the edit.
        SaveState();
        FCBState.Text = QString(T).remove(QRegularExpression(QStringLiteral("^\\s+")));
        const int Before = FcbItem->count();
        RankByMatch(FCBState.Text);
        ShowEntries(true);
        if (FcbItem->count() > 0) {
            // A list that grows is closed and opened again to be placed and sized afresh; one that
            // shrinks is refreshed in place.
            if (FcbItem->count() > Before)
                FcbItem->hidePopup();
            FcbItem->showPopup();
        } else {
            FcbItem->hidePopup();
        }
        RestoreState();
    } else {
        RankByMode();
        ShowEntries(false);
        if (FcbItem->PopupVisible())
            FcbItem->showPopup();
        FbtnFavourite->setEnabled(false);
    }
    SplitParts();
    FChanging = false;
    PostChange();
}

void TSpeedBoxFrm::cbItemSelect(int)
{
    // With the list open, the closing that follows splits, saves and posts in cbItemCloseUp. With
    // it closed, as from SetItemIndex, that has to happen here.
    if (FcbItem->PopupVisible()) {
        RefreshButton();
        SetValidationColor(FcbItem, false);
        return;
    }
    SplitParts();
    PostChange();
    SaveState();
}

void TSpeedBoxFrm::cbItemCloseUp(bool Aborted)
{
    if (Aborted)
        RestoreState();
    else
        SaveState();
    SplitParts();
    PostChange();
}

void TSpeedBoxFrm::cbItemDropDown()
{
    // When the user opens the list, all entries are shown, and the saved state is what leaving the
    // list brings back.
    if (!FChanging) {
        SaveState();
        RankByMode();
        ShowEntries(false);
        RestoreState();
    }
    // Every entry whole: the widest text (with the favourite picture when pinned), the scroll bar
    // when there are more entries than rows.
    FcbItem->DroppedWidth = boxentry::DroppedWidth(FcbItem->model(), FcbItem->List(), FcbItem->maxVisibleItems());
}

bool TSpeedBoxFrm::cbItemKeyDown(QKeyEvent* Event)
{
    const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (Enter && Event->modifiers() == Qt::ShiftModifier) {
        if (FbtnFavourite->isEnabled()) {
            FbtnFavourite->toggle();
            // toggle does not emit clicked, so the handler is called directly.
            btnFavouriteClick();
        }
        Event->accept();
        return true;
    }
    return false;
}

void TSpeedBoxFrm::btnFavouriteClick()
{
    // The button already shows the wanted state. Pinning a text that is no entry yet adds it with
    // 0 uses; unpinning such a text changes no entry.
    TSpeedBoxItem* Cur = GetItem(-2);
    if (Cur) {
        Cur->FPinned = FbtnFavourite->isChecked();
    } else if (FbtnFavourite->isChecked() && !Text().trimmed().isEmpty()) {
        AddItem(Text().trimmed(), true, 0, Now(), nullptr);
        Cur = GetItem(-2);
    }
    for (int I = 0; I < FcbItem->count(); ++I) {
        auto* It = reinterpret_cast<TSpeedBoxItem*>(FcbItem->itemData(I, ItemRole).value<quintptr>());
        FcbItem->setItemData(I, It && It->FPinned, PinnedRole);
    }
    FcbItem->List()->viewport()->update();
    bool Accept = true;
    if (OnPin)
        OnPin(this, Cur, Cur ? Cur->FText : QString(), Accept);
}

int TSpeedBoxFrm::AddItem(const QString& AText, bool AsPinned, int AFreq, TDateTime LastUsed, TObject* AData)
{
    const int M = MaxLengthFor(AText);
    const QString T = M > 0 ? AText.left(M) : AText;
    int Result = 1;
    TSpeedBoxItem* Target = nullptr;
    for (TSpeedBoxItem* It : FItems)
        if (It->FText.compare(T, Qt::CaseInsensitive) == 0)
            Target = It;
    // A known entry is only selected: its uses, time and pin stay as they are.
    if (Target) {
        Result = 0;
    } else {
        if (!AsPinned) {
            RankByMode();
            int Unpinned = 0;
            for (int I = 0; I < FItems.size();) {
                if (!FItems[I]->FPinned && ++Unpinned > MaxLatest - 1) {
                    delete FItems.takeAt(I);
                    Result = 2;
                    continue;
                }
                ++I;
            }
        }
        Target = new TSpeedBoxItem(AsPinned, AFreq, LastUsed, AData, Now());
        Target->FText = T;
        FItems.append(Target);
        ShowEntries(false);
    }
    const int Row = FcbItem->findText(Target->FText, Qt::MatchFixedString);
    {
        QSignalBlocker B(FcbItem);
        FcbItem->setCurrentIndex(Row);
    }
    SetTextSilently(Target->FText);
    SplitParts();
    return Result;
}

// Posts no change itself; in SetCommaText the closing SetText does that.
void TSpeedBoxFrm::Clear()
{
    qDeleteAll(FItems);
    FItems.clear();
    QSignalBlocker B(FcbItem);
    FcbItem->clear();
    SetTextSilently(QString());
    FNamePart.clear();
    FNumberPart.clear();
}

void TSpeedBoxFrm::UseCurrentItem()
{
    if (TSpeedBoxItem* Cur = GetItem(-2)) {
        Cur->MarkUsed(Now());
        return;
    }
    // A new text becomes an unpinned entry with 1 use, which may push out an older one in AddItem.
    if (!Text().trimmed().isEmpty())
        AddItem(Text().trimmed(), false, 1, Now(), nullptr);
}

// Writes the box text, then for each entry a comma and its text, pin mark, uses and time, parted
// by semicolons: a pinned "08" with 3 uses gives "08;!;3;" and the time. Commas and semicolons
// inside texts are escaped, so SetCommaText can cut at the bare ones.
QString TSpeedBoxFrm::CommaText() const
{
    const TCharSet Esc{u',', u';'};
    QString R = EscapeChars(Text(), Esc, u'\\');
    for (TSpeedBoxItem* It : FItems) {
        R += u',' + EscapeChars(It->FText, Esc, u'\\') + u';' + (It->FPinned ? QStringLiteral("!") : QString()) + u';' +
             QString::number(It->FFreq) + u';' + (IsValidDateTime(It->FUsed) ? DateTimeToDBDateTimeStr(It->FUsed) : QString());
    }
    return R;
}

void TSpeedBoxFrm::SetCommaText(const QString& Value)
{
    Clear();
    QString Rest = Value;
    // Kept until the end, because each AddItem puts its own text in the box.
    const QString BoxText = UnescapeText(CutAtUnescaped(Rest, u',', u'\\'), u'\\');
    while (!Rest.isEmpty()) {
        QString Piece = CutAtUnescaped(Rest, u',', u'\\');
        const QString Entry = UnescapeText(CutAtUnescaped(Piece, u';', u'\\'), u'\\');
        const bool Pinned = CutAtSeparator(Piece, QStringLiteral(";")) == QLatin1String("!");
        bool Ok = false;
        int Freq = CutAtSeparator(Piece, QStringLiteral(";")).trimmed().toInt(&Ok);
        if (!Ok)
            Freq = 0;
        TDateTime Used = InvalidDateTime;
        const QString UsedText = CutAtSeparator(Piece, QStringLiteral(";")).trimmed();
        // A malformed time counts as empty; the entry is kept.
        if (!TryDBDateTimeStrToDateTime(UsedText, Used))
            Used = InvalidDateTime;
        if (!Entry.isEmpty())
            AddItem(Entry, Pinned, Freq, Used, nullptr);
    }
    SetText(BoxText);
}
