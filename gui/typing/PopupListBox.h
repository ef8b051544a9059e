#pragma once
// A list that opens as a borderless window under another control without taking activation or
// focus: the owner keeps the keyboard and its caret, and a click anywhere else closes the list
// and still acts where it lands. The auto-complete edit, the smart box and the speed box drop
// their suggestions and entries in it.

#include "QxCommon/PopupListBoxText.h"

#include "QxCommon/SystemU.h"

#include <QListWidget>
#include <QPointer>

#include <functional>

class TStringList;

class TPopupListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopupListBox(QWidget* Owner);
    ~TPopupListBox() override;

    // Under AControl's left edge, 4 pixels up into it; above when there is no room below; the
    // height limited to the screen (the list scrolls then). Clears the selection.
    void ShowBeneath(QWidget* AControl);
    void CloseUp();
    // When set, an open list follows the control it opened beneath as that control (or a parent
    // inside its window) moves or resizes; otherwise the owner moving closes it. The owner's
    // window moving closes it either way.
    void SetFollowsOwner(bool Value) { FFollowsOwner = Value; }
    // Client width the list takes at least (0: from the item texts).
    void SetDroppedWidth(int Value) { FDroppedWidth = Value; }

    void AddItem(const QString& Item, TObject* AObject = nullptr);
    // The items become a copy of List's texts.
    void UpdateWithList(const TStringList& List);
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdating > 0; }
    void AdjustListSize(int MinWidth);

    // Selects Row as the keyboard does (the current row, accessibility focus on the item; the
    // focus itself stays with the owner).
    void SelectRow(int Row);
    int SelectedRow() const;
    QWidget* Owner() const { return FOwner; }

    std::function<void()> OnCloseUp;
    // A click on an item (released inside the list); the list closes after it.
    std::function<void()> OnClick;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void Watch(bool On);
    // Puts the list under AControl, resized for its items.
    void Place(QWidget* AControl);

    QPointer<QWidget> FOwner;
    QPointer<QWidget> FAnchor;
    bool FFollowsOwner = false;
    int FDroppedWidth = 0;
    int FUpdating = 0;
    int FMinWidth = 0;
    bool FWatching = false;
};
