#pragma once
// The finder's search box: an edit with a drop-down of earlier entries ranked by how well they
// match what is typed and how recently they were used, pinned favourites that are never pushed
// out, keyboard navigation, and a menu with two options and cut, copy and paste.

#include "QxCommon/SystemU.h"
#include "platform/winmsg/WinMsg.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPainter;
class QToolButton;
class TPopupListBox;
class TSmartBoxFrm;

class TSmartBoxItem : public TObject {
public:
    TSmartBoxItem(bool AsPinned, int AFreq, TDateTime LastUsed, int AnIcon, const QString& AData, bool AnalyseNumber,
                  TDateTime ANow);
    QString ClassName() const override { return QStringLiteral("TSmartBoxItem"); }
    void MarkUsed(TDateTime ANow);

    QString FText;
    QString FData;
    int FFreq = 0;
    bool FPinned = false;
    TDateTime FUsed = 0;
    bool FEnabled = true;
    int FIcon = -1;
    bool FAnalyseNumber = false;
    int FMatchPos = 0; // 1-based; 0: no match
    int FMatchLen = 0;
    double FScore = 0;
};

// Sender, Item, Text, var Accept.
using TSmartItemEvent = std::function<void(QObject* Sender, TSmartBoxItem* Item, const QString& Text, bool& Accept)>;
// Sender, Item, Canvas: draws a hint for an entry's data.
using TSmartItemDataHintEvent = std::function<void(QObject* Sender, TSmartBoxItem* Item, QPainter* Canvas)>;

class TSmartBoxFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSmartBoxFrm(QWidget* Parent = nullptr);
    ~TSmartBoxFrm() override;

    void SetNowSource(std::function<TDateTime()> Source) { FNow = std::move(Source); }

    // 0: existing entry updated; 1: added; 2: added after freeing older unpinned entries.
    int AddItem(const QString& Text, bool AsPinned, quint32 AFreq, TDateTime LastUsed, int AnIcon, const QString& AData,
                bool AnalyseNumber);
    void Clear();
    // One string per entry in list order.
    void Assign(const QStringList& Source);
    QStringList AssignTo() const;
    TSmartBoxItem* GetItem(int Index) const;
    int ItemIndex() const;
    void SetItemIndex(int Value);
    QString Text() const;
    void SetText(const QString& Value);
    void UseCurrentItem();
    void SetAndClose();
    int MaxItemLength() const { return FMaxItemLen == 0 ? 0 : FMaxItemLen + 30; }
    void SetMaxItemLength(int Value);
    int MaxLengthFor(const QString& T) const;
    QString PinHint() const { return FPinHint; }
    void SetPinHint(const QString& Value);
    bool AutoDropOnMatch() const;
    void SetAutoDropOnMatch(bool Value);
    bool UseOrSearch() const;
    void SetUseOrSearch(bool Value);
    int Count() const { return FItems.size(); }
    TSmartBoxItem* Items(int Index) const { return FItems.at(Index); }
    bool DroppedDown() const;
    // The name and value parts ("name=value") of the drop-down list's strings.
    QString Names(int Index) const;
    QString Values(const QString& Name) const;
    QString GetName(int Index) const { return Names(Index); }
    QString GetValue(const QString& Name) const { return Values(Name); }
    QString ValueFromIndex(int Index) const;
    // The edit or the frame has the focus, or the form's active control sits in the frame.
    bool Focused() const;
    void SetFocus();
    int MaxLatest = 10;
    // Icons by index (the items' Icon).
    QList<QIcon> Images;

    QLineEdit* Edit() const { return FedtText; }
    QToolButton* FavouriteButton() const { return FbtnFavourite; }
    TPopupListBox* List() const { return FList; }
    QMenu* Menu() const { return FpumSmartBox; }
    // The menu's OR-search item (the owner hides it where a search takes the text whole).
    QAction* miUseOrSearch() const { return FmiUseOrSearch; }

    TSmartItemEvent OnChange;
    TSmartItemEvent OnClick;
    std::function<void(QObject* Sender, QKeyEvent* Event)> OnKeyDown;

    void RankByRecency();
    void RankByMatch(const QString& S);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    TDateTime Now() const { return FNow(); }
    void RefreshList();
    QStringList ListStrings() const;
    void FillList(bool MatchesOnly);
    void edtTextChange();
    bool edtTextKeyDown(QKeyEvent* Event);
    void OpenList();
    void CloseList();
    void cbClick();
    void btnFavouriteClick();
    void PutText(const QString& T);
    void FollowCurrentItem();
    void MoveInList(int Delta);

    QLineEdit* FedtText;
    QToolButton* FbtnFavourite;
    TPopupListBox* FList;
    QMenu* FpumSmartBox;
    QAction* FmiAutoDropOnMatch;
    QAction* FmiUseOrSearch;
    QAction *FmiCut, *FmiCopy, *FmiPaste;
    QList<TSmartBoxItem*> FItems;
    bool FItemSelected = false;
    struct {
        int SelStart = 0, SelLength = 0;
        QString Text;
    } FCBState;
    int FMaxItemLen = 0;
    QString FPinHint;
    std::function<TDateTime()> FNow;
    winmsg::TMessageWindow FMsgWin;
};
