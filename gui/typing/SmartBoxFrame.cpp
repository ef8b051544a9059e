/*
 * Runs a search edit with a drop-down of earlier entries, which the frame owns in FItems. Typing
 * ranks the entries by recency or match and refills the drop-down, whose rows carry raw pointers
 * to the entries, so the rows must be cleared or refilled when entries are deleted. Browsing the
 * open list writes row texts into the edit with its signals blocked, so the typed text saved in
 * FCBState survives. Closing ends in OnCloseUp, where FItemSelected decides whether the browsed
 * text stays or the saved text and selection return. Saved entries are one semicolon-separated
 * string each and load through the same AddItem as new searches.
 */
#include "gui/typing/SmartBoxFrame.h"

#include "gui/typing/BoxEntryList.h"
#include "gui/typing/PopupListBox.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

using namespace winmsg;

namespace {

using namespace boxentry;

// Maps 0 and up into [0, 1), rising with X: 1 gives 0.5 and 0.5 gives about 0.33. RankByMatch
// feeds it values of at most 1, so its result stays at or below 0.5.
double F(double X) { return X >= 0 ? 1.0 - 1.0 / (X + 1.0) : 0.0; }

bool IsMinusKey(const QKeyEvent* E)
{
    return E->key() == Qt::Key_Minus || (E->modifiers() & Qt::KeypadModifier && E->key() == Qt::Key_Minus);
}

} // namespace

// A last-use time that is not valid counts as used at ANow. FText is not set here; AddItem fills
// it in right after construction.
TSmartBoxItem::TSmartBoxItem(bool AsPinned, int AFreq, TDateTime LastUsed, int AnIcon, const QString& AData,
                             bool AnalyseNumber, TDateTime ANow)
    : FData(AData), FFreq(AFreq), FPinned(AsPinned), FUsed(IsValidDateTime(LastUsed) ? LastUsed : ANow), FIcon(AnIcon),
      FAnalyseNumber(AnalyseNumber)
{
}

void TSmartBoxItem::MarkUsed(TDateTime ANow)
{
    FUsed = ANow;
    ++FFreq;
}

TSmartBoxFrm::TSmartBoxFrm(QWidget* Parent)
    : QWidget(Parent), FedtText(new QLineEdit(this)), FbtnFavourite(new QToolButton(this)), FList(new TPopupListBox(this)),
      FpumSmartBox(new QMenu(this)), FNow([] { return ::Now(); })
{
    auto* L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    L->addWidget(FedtText, 1);
    L->addWidget(FbtnFavourite);
    FbtnFavourite->setCheckable(true);
    FbtnFavourite->setFixedSize(22, 22);
    FbtnFavourite->setIcon(FavouriteIcon());
    FbtnFavourite->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(FedtText);
    resize(451, 22);
    FpumSmartBox->setObjectName(QStringLiteral("pumSmartBox"));
    FmiAutoDropOnMatch = FpumSmartBox->addAction(tr("Expand list of matching items"));
    FmiUseOrSearch = FpumSmartBox->addAction(tr("Free text search (in all visible fields)"));
    for (QAction* A : {FmiAutoDropOnMatch, FmiUseOrSearch}) {
        A->setCheckable(true);
        A->setChecked(true);
    }
    FpumSmartBox->addSeparator();
    // The menu shows the shortcuts; the keys themselves stay the edit's own.
    FmiCut = FpumSmartBox->addAction(tr("Cu&t") + QStringLiteral("\tCtrl+X"), FedtText, &QLineEdit::cut);
    FmiCopy = FpumSmartBox->addAction(tr("&Copy") + QStringLiteral("\tCtrl+C"), FedtText, &QLineEdit::copy);
    FmiPaste = FpumSmartBox->addAction(tr("&Paste") + QStringLiteral("\tCtrl+V"), FedtText, &QLineEdit::paste);
    connect(FpumSmartBox, &QMenu::aboutToShow, this, [this] {
        FmiCut->setEnabled(!FedtText->text().isEmpty());
        FmiCopy->setEnabled(!FedtText->text().isEmpty());
        FmiPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    });
    FedtText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FedtText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { FpumSmartBox->popup(FedtText->mapToGlobal(P)); });
    FList->setItemDelegate(new TEntryDelegate(TPinPlace::AfterText, FList));
    // SetBounds: an open list follows the edit's bottom edge and width.
    FList->SetFollowsOwner(true);
    FList->OnClick = [this] { cbClick(); };
    // Runs when the list closes. With FItemSelected set the edit keeps its text and the list is
    // ranked anew for it; otherwise the text, selection and cursor saved in FCBState are put back.
    FList->OnCloseUp = [this] {
        if (FItemSelected) {
            RefreshList();
        } else {
            FList->clearSelection();
            PutText(FCBState.Text);
            FedtText->setSelection(FCBState.SelStart, FCBState.SelLength);
            if (FCBState.SelLength == 0)
                FedtText->setCursorPosition(FCBState.SelStart);
        }
    };
    // The filter sees the edit's keys before the edit does, so edtTextKeyDown can swallow them,
    // and it also reports the loss of focus.
    FedtText->installEventFilter(this);
    connect(FedtText, &QLineEdit::textChanged, this, [this] { edtTextChange(); });
    connect(FbtnFavourite, &QToolButton::clicked, this, [this] { btnFavouriteClick(); });
    FMsgWin.SetHandler([this](UINT Msg, WPARAM, LPARAM) {
        // Posted on focus loss: by now the focus has moved, and a click on the list has acted.
        if (Msg == WM_QXDEFERRED3 && !FedtText->hasFocus() && DroppedDown())
            CloseList();
    });
}

TSmartBoxFrm::~TSmartBoxFrm()
{
    // The list is a child widget and outlives this body, so its close callback is removed before
    // the entries and members it would use are gone.
    FList->OnCloseUp = nullptr;
    qDeleteAll(FItems);
}

bool TSmartBoxFrm::AutoDropOnMatch() const { return FmiAutoDropOnMatch->isChecked(); }
bool TSmartBoxFrm::UseOrSearch() const { return FmiUseOrSearch->isChecked(); }
void TSmartBoxFrm::SetAutoDropOnMatch(bool Value) { FmiAutoDropOnMatch->setChecked(Value); }
void TSmartBoxFrm::SetUseOrSearch(bool Value) { FmiUseOrSearch->setChecked(Value); }
bool TSmartBoxFrm::DroppedDown() const { return FList->isVisible(); }

void TSmartBoxFrm::SetPinHint(const QString& Value)
{
    if (Value == FPinHint)
        return;
    FPinHint = Value;
    const QString Hint = Value.isEmpty() ? QString() : Value + QStringLiteral(" (Shift+Enter)");
    FbtnFavourite->setToolTip(Hint);
    FbtnFavourite->setAccessibleName(Value);
}

// Sorts FItems itself, so indices held from before the call may point to other entries. The score
// is 1 / (age + 1): age 0 gives 1, age 1 gives 0.5, age 3 gives 0.25. A time in the future counts
// as age 0.
void TSmartBoxFrm::RankByRecency()
{
    const TDateTime N = Now();
    for (TSmartBoxItem* It : FItems) {
        // Position 1 with length 0 makes the entry pass FillList's match filter without any marked
        // characters.
        It->FMatchPos = 1;
        It->FMatchLen = 0;
        It->FScore = 1.0 / (std::max(N - It->FUsed, 0.0) + 1.0);
    }
    std::stable_sort(FItems.begin(), FItems.end(), [](auto* A, auto* B) { return A->FScore > B->FScore; });
}

// Scores a hit with 1 for matching case, 2 for starting a word and at most 0.5 for recency, so
// recency only orders entries whose hits are equally good. An entry used just now that starts with
// S in the same case gets 0.5 + 1 + 2 = 3.5; a fresh hit inside a word in another case gets 0.5.
void TSmartBoxFrm::RankByMatch(const QString& S)
{
    const TDateTime N = Now();
    for (TSmartBoxItem* It : FItems) {
        const double Base = F(1.0 / (std::max(N - It->FUsed, 0.0) + 1.0));
        int Pos = It->FText.indexOf(S, 0, Qt::CaseInsensitive);
        if (Pos < 0 || S.isEmpty()) {
            It->FMatchPos = 0;
            It->FMatchLen = 0;
            It->FScore = 0;
            continue;
        }
        double Score = Base;
        const int Exact = It->FText.indexOf(S, 0, Qt::CaseSensitive);
        if (Exact >= 0) {
            // The hit with matching case replaces the first one found, so the word-start test
            // below and the stored position refer to it.
            Pos = Exact;
            Score += 1;
        }
        if (Pos == 0 || !It->FText[Pos - 1].isLetterOrNumber())
            Score += 2;
        // Stored 1-based, because 0 stands for no match.
        It->FMatchPos = Pos + 1;
        It->FMatchLen = S.size();
        It->FScore = Score;
    }
    // A stable sort leaves entries with equal scores in their previous order.
    std::stable_sort(FItems.begin(), FItems.end(), [](auto* A, auto* B) { return A->FScore > B->FScore; });
}

// Rebuilds the rows in FItems order and leaves none selected, so afterwards GetItem(-2) goes by
// the edit's text until a row is selected again. With MatchesOnly the row numbers no longer equal
// the FItems indices.
void TSmartBoxFrm::FillList(bool MatchesOnly)
{
    FList->BeginUpdate();
    FList->clear();
    for (TSmartBoxItem* It : FItems) {
        if (MatchesOnly && It->FMatchPos <= 0)
            continue;
        auto* LI = new QListWidgetItem;
        // The row keeps the entry's address, which ItemIndex and btnFavouriteClick read back. An
        // icon index outside Images gives an empty icon.
        SetRow(LI, {It->FText, quintptr(It), It->FMatchPos, It->FMatchLen, It->FPinned, It->FEnabled,
                    It->FIcon >= 0 && It->FIcon < Images.size() ? Images[It->FIcon] : QIcon()});
        FList->addItem(LI);
    }
    FList->EndUpdate();
    FList->clearSelection();
    FList->setCurrentRow(-1);
}

void TSmartBoxFrm::RefreshList()
{
    const QString T = FedtText->text();
    if (T.isEmpty())
        RankByRecency();
    else
        RankByMatch(T);
    FillList(!T.isEmpty());
}

int TSmartBoxFrm::MaxLengthFor(const QString& T) const { return boxentry::MaxLengthFor(FMaxItemLen, T); }

void TSmartBoxFrm::SetMaxItemLength(int Value)
{
    // 0 keeps the edit unlimited (Value − 30 would be a negative limit).
    FMaxItemLen = Value <= 0 ? 0 : std::max(Value - 30, 1);
    // A limit of 0 means unlimited, for which the edit gets 32767, QLineEdit's own default.
    const int M = MaxLengthFor(FedtText->text());
    FedtText->setMaxLength(M == 0 ? 32767 : M);
}

TSmartBoxItem* TSmartBoxFrm::GetItem(int Index) const
{
    // Anything below -1 asks for the current entry, which callers here write as -2; -1 itself
    // gives null, as does an index past the end.
    if (Index < -1)
        Index = ItemIndex();
    return Index >= 0 && Index < FItems.size() ? FItems[Index] : nullptr;
}

int TSmartBoxFrm::ItemIndex() const
{
    // A selected row wins over the text. Its pointer is looked up in FItems because a filtered
    // list has other row numbers.
    const int Row = FList->SelectedRow();
    if (Row >= 0) {
        auto* It = reinterpret_cast<TSmartBoxItem*>(FList->item(Row)->data(ItemRole).value<quintptr>());
        const int I = FItems.indexOf(It);
        if (I >= 0)
            return I;
    }
    const QString T = FedtText->text();
    if (T.isEmpty())
        return -1;
    // Without a selected row, an entry is current when its whole text equals the edit's, ignoring
    // case.
    for (int I = 0; I < FItems.size(); ++I)
        if (FItems[I]->FText.compare(T, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

void TSmartBoxFrm::SetItemIndex(int Value)
{
    if (Value < 0 || Value >= FItems.size())
        return;
    // Value counts in the order before the call, so the entry is taken before ranking moves it.
    // The unfiltered fill then makes its new index in FItems also its row.
    TSmartBoxItem* Target = FItems[Value];
    RankByRecency();
    FillList(false);
    FList->SelectRow(FItems.indexOf(Target));
    PutText(Target->FText);
}

// Covers the rows now in the drop-down, so while a match filter is on, Names, Values and
// ValueFromIndex see only the matching entries.
QStringList TSmartBoxFrm::ListStrings() const
{
    QStringList L;
    for (int R = 0; R < FList->count(); ++R)
        L << FList->item(R)->text();
    return L;
}

QString TSmartBoxFrm::Names(int Index) const { return TStringList(ListStrings()).Names(Index); }
QString TSmartBoxFrm::Values(const QString& Name) const { return TStringList(ListStrings()).Values(Name); }
QString TSmartBoxFrm::ValueFromIndex(int Index) const { return TStringList(ListStrings()).ValueFromIndex(Index); }

bool TSmartBoxFrm::Focused() const
{
    if (FedtText->hasFocus() || hasFocus())
        return true;
    // The form's active control: the focus widget of this window.
    QWidget* Active = window()->focusWidget();
    // A window remembers its focus widget even while it is inactive, so this holds when another
    // window has the keyboard.
    return Active && isAncestorOf(Active);
}

void TSmartBoxFrm::SetFocus() { FedtText->setFocus(); }

QString TSmartBoxFrm::Text() const { return FedtText->text(); }

void TSmartBoxFrm::SetText(const QString& Value)
{
    // The limit is set before the text because QLineEdit cuts a text that is longer than its
    // maximum length.
    const int M = MaxLengthFor(Value);
    FedtText->setMaxLength(M == 0 ? 32767 : M);
    for (int R = 0; R < FList->count(); ++R)
        if (FList->item(R)->text() == Value)
            FList->SelectRow(R);
    // Unlike PutText this lets textChanged through, so a different text runs edtTextChange, which
    // ranks and refills the list. An equal text emits nothing.
    FedtText->setText(Value);
}

// Changes the edit without running edtTextChange: the list keeps its rows and selection, and
// FCBState keeps what was typed. OnChange is therefore called by hand, and the handler's answer in
// Accept is not used.
void TSmartBoxFrm::PutText(const QString& T)
{
    {
        QSignalBlocker B(FedtText);
        FedtText->setText(T);
    }
    bool Accept = true;
    if (OnChange)
        OnChange(this, GetItem(-2), FedtText->text(), Accept);
    FollowCurrentItem();
}

void TSmartBoxFrm::FollowCurrentItem()
{
    TSmartBoxItem* Cur = GetItem(-2);
    FbtnFavourite->setEnabled(Cur != nullptr);
    QSignalBlocker B(FbtnFavourite);
    FbtnFavourite->setChecked(Cur && Cur->FPinned);
}

void TSmartBoxFrm::edtTextChange()
{
    // Saved before anything below can close the list, since OnCloseUp writes this state back into
    // the edit; an older state would undo the change just made.
    FCBState.Text = FedtText->text();
    FCBState.SelStart = FedtText->cursorPosition();
    FCBState.SelLength = 0;
    if (!FedtText->text().isEmpty()) {
        RefreshList();
        // The list drops by itself only while the edit has the focus, so a text set by the program
        // does not open it.
        if (AutoDropOnMatch() && FList->count() > 0 && FedtText->hasFocus())
            OpenList();
        else if (DroppedDown())
            FList->CloseUp();
    } else {
        FList->clearSelection();
        if (DroppedDown())
            FList->CloseUp();
        RankByRecency();
        FillList(false);
    }
    TSmartBoxItem* Cur = GetItem(-2);
    // Accept starts as whether the text is an existing entry. The handler may change it, and the
    // result decides whether the pin button is enabled.
    bool Accept = Cur != nullptr;
    if (OnChange)
        OnChange(this, Cur, FedtText->text(), Accept);
    FbtnFavourite->setEnabled(Accept);
    QSignalBlocker B(FbtnFavourite);
    FbtnFavourite->setChecked(Cur && Cur->FPinned);
}

void TSmartBoxFrm::OpenList()
{
    if (DroppedDown())
        return;
    // Takes the state to return to if the list closes without a choice, including a selection the
    // user had made, and clears the mark of any earlier choice.
    FCBState.Text = FedtText->text();
    FCBState.SelStart = FedtText->hasSelectedText() ? FedtText->selectionStart() : FedtText->cursorPosition();
    FCBState.SelLength = FedtText->selectedText().size();
    FItemSelected = false;
    FList->ShowBeneath(FedtText);
}

void TSmartBoxFrm::CloseList()
{
    if (DroppedDown())
        FList->CloseUp();
}

void TSmartBoxFrm::SetAndClose()
{
    if (!DroppedDown())
        return;
    // The mark must be set before closing, as OnCloseUp reads it. With no row selected the close
    // restores the saved text.
    if (FList->SelectedRow() >= 0)
        FItemSelected = true;
    CloseList();
}

void TSmartBoxFrm::MoveInList(int Delta)
{
    const int N = FList->count();
    if (N == 0)
        return;
    int Row = FList->SelectedRow();
    // Going up from the first row, or with none selected, leaves the list, and closing brings back
    // the typed text.
    if (Delta < 0 && Row <= 0) {
        CloseList();
        return;
    }
    // The first step selects row 0 whatever Delta is. After that the ends hold: with 3 rows, one
    // down from row 2 gives clamp(3, 0, 2) = 2.
    Row = Row < 0 ? 0 : std::clamp(Row + Delta, 0, N - 1);
    FList->SelectRow(Row);
    PutText(FList->item(Row)->text());
}

void TSmartBoxFrm::cbClick()
{
    // Marked first so that a close during the click keeps the chosen text. Giving the focus back
    // to the edit also makes the message posted on focus loss do nothing when it arrives.
    FItemSelected = true;
    FedtText->setFocus();
    const int Row = FList->currentRow();
    if (Row >= 0)
        PutText(FList->item(Row)->text());
    bool Accept = true;
    if (OnClick)
        OnClick(this, GetItem(-2), FedtText->text(), Accept);
    RefreshList();
}

void TSmartBoxFrm::btnFavouriteClick()
{
    if (TSmartBoxItem* Cur = GetItem(-2))
        Cur->FPinned = FbtnFavourite->isChecked();
    // Copies the pin state of the entries into the existing rows, so the marks change without a
    // new ranking or a lost selection.
    for (int R = 0; R < FList->count(); ++R) {
        auto* It = reinterpret_cast<TSmartBoxItem*>(FList->item(R)->data(ItemRole).value<quintptr>());
        FList->item(R)->setData(PinnedRole, It && It->FPinned);
    }
    FList->viewport()->update();
}

void TSmartBoxFrm::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    CloseList();
}

bool TSmartBoxFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FedtText) {
        if (Event->type() == QEvent::KeyPress)
            return edtTextKeyDown(static_cast<QKeyEvent*>(Event));
        if (Event->type() == QEvent::FocusOut)
            PostMessage(FMsgWin.Handle(), WM_QXDEFERRED3);
    }
    return QWidget::eventFilter(Watched, Event);
}

// Returns true to swallow the key and false to let the edit have it. Keys handled before the end
// of the switch reach OnKeyDown only in the case of Enter.
bool TSmartBoxFrm::edtTextKeyDown(QKeyEvent* E)
{
    // The keypad flag is dropped so that Enter and the arrows act the same from the keypad.
    const Qt::KeyboardModifiers Mods = E->modifiers() & ~Qt::KeypadModifier;
    switch (E->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Mods == Qt::ShiftModifier) {
            // toggle() does not emit clicked, so the handler is called directly.
            FbtnFavourite->toggle();
            btnFavouriteClick();
            return true;
        }
        // Enter accepts the text as it stands, so closing must not restore the saved one.
        FItemSelected = true;
        CloseList();
        if (OnKeyDown)
            OnKeyDown(this, E);
        return false;
    case Qt::Key_Escape:
        CloseList();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Mods == Qt::AltModifier) {
            if (DroppedDown())
                CloseList();
            else
                OpenList();
        } else if (Mods == Qt::NoModifier) {
            if (E->key() == Qt::Key_Down) {
                if (DroppedDown())
                    MoveInList(1);
                else if (FList->count() > 0)
                    OpenList();
            } else if (DroppedDown()) {
                // With the list closed, Up does nothing but is still swallowed below.
                MoveInList(-1);
            }
        }
        return true;
    case Qt::Key_A:
        // Never reaches OnKeyDown; Ctrl+A selects all, a plain "a" types.
        if (Mods == Qt::ControlModifier) {
            FedtText->selectAll();
            return true;
        }
        return false;
    default:
        break;
    }
    if (IsMinusKey(E)) {
        // The finder takes Ctrl+"-" first; here it neither types nor goes on.
        return Mods == Qt::ControlModifier;
    }
    if (OnKeyDown)
        OnKeyDown(this, E);
    return false;
}

// Texts are compared without case. A known entry gets the new data and time, and its count rises
// by one, whatever AFreq holds above 0; its pin, icon and place in the list stay as they were.
int TSmartBoxFrm::AddItem(const QString& Text, bool AsPinned, quint32 AFreq, TDateTime LastUsed, int AnIcon,
                          const QString& AData, bool AnalyseNumber)
{
    const TDateTime N = Now();
    for (TSmartBoxItem* It : FItems)
        if (It->FText.compare(Text, Qt::CaseInsensitive) == 0) {
            It->FData = AData;
            if (AFreq >= 1)
                ++It->FFreq;
            It->FUsed = IsValidDateTime(LastUsed) ? LastUsed : N;
            return 0;
        }
    int Result = 1;
    if (!AsPinned) {
        // Ranking first puts the most recently used entries in front, so the ones dropped are the
        // oldest. With MaxLatest 10, nine unpinned entries stay and the new one makes ten; pinned
        // ones are not counted.
        RankByRecency();
        int Unpinned = 0;
        for (int I = 0; I < FItems.size();) {
            if (!FItems[I]->FPinned && ++Unpinned > MaxLatest - 1) {
                delete FItems.takeAt(I);
                Result = 2;
                // takeAt moved the next entry to I, so the index must not advance.
                continue;
            }
            ++I;
        }
    }
    auto* It = new TSmartBoxItem(AsPinned, int(std::min<quint32>(AFreq, INT_MAX)), LastUsed, AnIcon, AData, AnalyseNumber, N);
    It->FText = Text;
    FItems.append(It);
    FillList(false);
    return Result;
}

void TSmartBoxFrm::Clear()
{
    // The rows go first, since they hold pointers to the entries deleted next.
    FList->clear();
    qDeleteAll(FItems);
    FItems.clear();
}

void TSmartBoxFrm::UseCurrentItem()
{
    if (TSmartBoxItem* Cur = GetItem(-2)) {
        Cur->MarkUsed(Now());
        return;
    }
    const QString T = FedtText->text().trimmed();
    // The lookup above uses the untrimmed text: " abc " finds no entry "abc" there, but AddItem
    // with the trimmed text does and updates it.
    if (!T.isEmpty())
        AddItem(T, false, 1, Now(), -1, QString(), true);
}

// Writes text;pin;count;time;data;icon;analysis. Only the text is escaped: "a;b", pinned, used 3
// times, with data "x;y" and icon 2, becomes a\;b;!;3;time;x;y;2;true. Assign relies on this
// order.
QStringList TSmartBoxFrm::AssignTo() const
{
    QStringList R;
    for (TSmartBoxItem* It : FItems) {
        QString T;
        for (QChar C : It->FText) {
            if (C == u',' || C == u';' || C == u'"' || C == u'\\')
                T += u'\\';
            T += C;
        }
        R << T + u';' + (It->FPinned ? QStringLiteral("!") : QString()) + u';' + QString::number(It->FFreq) + u';' +
                 (IsValidDateTime(It->FUsed) ? DateTimeToDBDateTimeStr(It->FUsed) : QString()) + u';' + It->FData + u';' +
                 QString::number(It->FIcon) + u';' + (It->FAnalyseNumber ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return R;
}

// Replaces all entries. As each string goes through AddItem, texts differing only in case merge
// and the limit on unpinned entries applies while loading.
void TSmartBoxFrm::Assign(const QStringList& Source)
{
    Clear();
    for (const QString& S : Source) {
        // The text up to the first unescaped ";".
        QString Text;
        int I = 0;
        for (; I < S.size(); ++I) {
            // A backslash takes the next character as it is; one at the very end of the string
            // stays a backslash.
            if (S[I] == u'\\' && I + 1 < S.size()) {
                Text += S[++I];
                continue;
            }
            if (S[I] == u';')
                break;
            Text += S[I];
        }
        // Missing fields read as empty, so a string holding just a text loads unpinned, with count
        // 0 and the current time.
        const QStringList F = S.mid(I + 1).split(u';');
        const bool Pinned = F.value(0) == QLatin1String("!");
        bool Ok = false;
        quint32 Freq = F.value(1).trimmed().toUInt(&Ok);
        if (!Ok)
            Freq = 0;
        TDateTime Used = InvalidDateTime;
        if (!TryDBDateTimeStrToDateTime(F.value(2).trimmed(), Used))
            Used = InvalidDateTime; // a malformed time counts as empty
        // Icon and number analysis are the last two fields: data holding ";" (directory record
        // ids) stays whole.
        QString Data;
        int Icon = -1;
        bool Analyse = true;
        // Fields 0 to 2 are pin, count and time. For !;3;time;x;y;2;true there are 7 fields, so
        // the data is the 7 - 5 = 2 fields from index 3, joined again to "x;y". With fewer than 6
        // the icon stays -1 and analysis stays on.
        if (F.size() >= 6) {
            Data = F.mid(3, F.size() - 5).join(u';');
            Icon = F.value(F.size() - 2).toInt(&Ok);
            if (!Ok)
                Icon = -1;
            const QString B = F.back().trimmed().toLower();
            Analyse = B == QLatin1String("false") ? false : true;
        } else {
            Data = F.value(3);
        }
        if (!Text.isEmpty())
            AddItem(Text, Pinned, Freq, Used, Icon, Data, Analyse);
    }
}
