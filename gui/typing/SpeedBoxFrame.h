#pragma once
// The number box of the phone-book call dialog: a combo box for a telephone number, maybe with a
// name, remembering earlier entries with use counts, ranking them by age, frequency or match
// (also by the digits of a number written with separators), with pinned favourites; an entry
// without a dialable number shows pink. Stored as one comma text.

#include "gui/typing/SpeedBoxNumbers.h"

#include "QxCommon/SystemU.h"
#include "platform/winmsg/WinMsg.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;
class QToolButton;
class TPopupListBox;
class TSpeedBoxFrm;

enum TSortMode { sortByAge, sortByFreq };

class TSpeedBoxItem : public TObject {
public:
    TSpeedBoxItem(bool AsPinned, int AFreq, TDateTime LastUsed, TObject* AData, TDateTime ANow);
    QString ClassName() const override { return QStringLiteral("TSpeedBoxItem"); }
    void MarkUsed(TDateTime ANow);

    QString FText;
    TObject* FData = nullptr; // not owned
    int FFreq = 0;
    bool FPinned = false;
    TDateTime FUsed = 0;
    int FMatchPos = 0; // 1-based, 0: no match
    int FMatchLen = 0;
    double FScore = 0;
};

struct TCBState {
    int SelStart = 0;
    int SelLength = 0;
    QString Text;
};

using TSpeedItemEvent = std::function<void(QObject* Sender, TSpeedBoxItem* Item, const QString& Text, bool& Accept)>;
// Sender, Item, Canvas: draws a hint for an entry's data.
using TSpeedItemDataHintEvent = std::function<void(QObject* Sender, TSpeedBoxItem* Item, QPainter* Canvas)>;

// An editable combo box whose drop-down is the popup list: no keyboard grab, so it also works on
// a box that is never shown. Open, Up/Down/Page move in the list; Escape or a click outside
// cancel it.
class TComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBoxEx(QWidget* Parent = nullptr);
    void showPopup() override;
    void hidePopup() override;
    bool PopupVisible() const;
    TPopupListBox* List() const { return FList; }
    // Client width of the open list at least (set by the drop-down handler).
    int DroppedWidth = 0;

    std::function<void()> OnDropDown;
    // Aborted: the list was left without choosing.
    std::function<void(bool Aborted)> OnCloseUp;
    std::function<void(int Index)> OnSelect;
    std::function<bool(QKeyEvent* Event)> OnKeyDown; // true: handled

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void Choose(int Row);
    TPopupListBox* FList;
    bool FChosen = false;
};

class TSpeedBoxFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSpeedBoxFrm(QWidget* Parent = nullptr);
    ~TSpeedBoxFrm() override;

    void SetNowSource(std::function<TDateTime()> Source) { FNow = std::move(Source); }

    // 0: existing entry selected; 1: added; 2: added after freeing older unpinned entries.
    int AddItem(const QString& Text, bool AsPinned, int AFreq, TDateTime LastUsed, TObject* AData = nullptr);
    void Clear();
    void UseCurrentItem();
    TSpeedBoxItem* GetItem(int Index) const;
    int ItemIndex() const;
    void SetItemIndex(int Value);
    QString Text() const;
    void SetText(const QString& Value);
    QString CommaText() const;
    void SetCommaText(const QString& Value);
    int MaxItemLength() const { return FMaxItemLen == 0 ? 0 : FMaxItemLen + 30; }
    void SetMaxItemLength(int Value);
    // The edit's limit for a text (0: unlimited).
    int MaxLengthFor(const QString& T) const;
    QString PinHint() const;
    void SetPinHint(const QString& Value);
    int Count() const { return FItems.size(); }
    TSpeedBoxItem* Items(int Index) const { return FItems.at(Index); }
    int MaxLatest = 10;
    TSortMode SortMode = sortByFreq;
    QString NumberPart() const { return FNumberPart; }
    QString NamePart() const { return FNamePart; }
    bool NumberIsOK() const;

    TComboBoxEx* ComboBox() const { return FcbItem; }
    QToolButton* FavouriteButton() const { return FbtnFavourite; }

    TSpeedItemEvent OnChange;
    TSpeedItemEvent OnPin;

    // Ranks the entries (score kept in each) and sorts them, best first.
    void RankByMode();
    void RankByMatch(const QString& S);

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TDateTime Now() const { return FNow(); }
    double AgeTerm(TDateTime Used) const;
    void SortItems();
    void ShowEntries(bool MatchesOnly);
    void cbItemChange();
    void cbItemSelect(int Index);
    void cbItemCloseUp(bool Aborted);
    void cbItemDropDown();
    bool cbItemKeyDown(QKeyEvent* Event);
    void btnFavouriteClick();
    void SplitParts();
    void SaveState();
    void RestoreState();
    void PostChange();
    void ChangeNotification();
    void RefreshButton();
    void SetTextSilently(const QString& T);

    TComboBoxEx* FcbItem;
    QToolButton* FbtnFavourite;
    QList<TSpeedBoxItem*> FItems;
    QString FNumberPart, FNamePart;
    TCBState FCBState;
    int FMaxItemLen = 0;
    bool FChanging = false;
    std::function<TDateTime()> FNow;
    winmsg::TMessageWindow FMsgWin;
};
