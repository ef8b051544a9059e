#pragma once
// A page control whose tab row the owner draws: tab sheets on a stacked widget below a row of tab
// shapes drawn with the style. Every tab has a caption, an image index, a Tag and a visible flag;
// a change of the active tab asks OnChanging (which may refuse) and then reports OnChange, for
// clicks, Left and Right on the focused control and ChangePage alike. All tabs have one width.
// Mouse hooks run after the tab change a press caused; hints come from Hint through tool-tip
// events; the popup menu is replaceable. A screen reader reads the control by the caption of the
// page it shows.

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;
class QStackedWidget;
class TPageControlEx;

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget* Parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int Tag = 0;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    TPageControlEx* PageControl() const { return FPageControl; }
    int PageIndex() const;
    // The sheet's first child widget, which fills it.
    QWidget* Content() const;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void childEvent(QChildEvent* Event) override;

private:
    friend class TPageControlEx;
    QString FCaption;
    int FImageIndex = -1;
    bool FTabVisible = true;
    TPageControlEx* FPageControl = nullptr;
};

class TPageControlEx : public QWidget {
    Q_OBJECT
public:
    using TDrawTabEvent =
        std::function<void(TPageControlEx* Control, QPainter& P, int TabIndex, const QRect& Rect, bool Active)>;
    using TMouseEvent =
        std::function<void(TPageControlEx* Control, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& Pos)>;
    using TChangingEvent = std::function<void(TPageControlEx* Control, bool& AllowChange)>;
    using TNotify = std::function<void(TPageControlEx* Control)>;

    explicit TPageControlEx(QWidget* Parent = nullptr);
    ~TPageControlEx() override;

    int PageCount() const { return FPages.size(); }
    TTabSheet* Pages(int Index) const;
    int IndexOf(const TTabSheet* Sheet) const { return FPages.indexOf(const_cast<TTabSheet*>(Sheet)); }
    TTabSheet* ActivePage() const { return Pages(FActive); }
    int ActivePageIndex() const { return FActive; }
    // Sets the active page without asking or reporting (as the page control's own property).
    void SetActivePageIndex(int Index);
    // Asks OnChanging; when it allows, activates the page and reports OnChange.
    bool ChangePage(int Index);

    // Appends a sheet (taking it from any other page control) as the last tab.
    void AddPage(TTabSheet* Sheet);
    // Takes a sheet out without deleting it.
    void RemovePage(TTabSheet* Sheet);

    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    // Height of the tab row; the bottom edge of the active tab.
    int TabRowHeight() const { return FRowHeight; }
    QRect TabRect(int Index) const;
    int IndexOfTabAt(const QPoint& Pos) const;
    // Repaints a tab's rectangle.
    void InvalidateTab(int Index);
    void InvalidateRect(const QRect& Rect);

    QList<QPixmap> Images;
    QString Hint;
    QPointer<QMenu> PopupMenu;

    TDrawTabEvent OnDrawTab;
    TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;
    TNotify OnMouseLeave, OnChange, OnResize, OnPopup;
    TChangingEvent OnChanging;
    // Where the last popup was asked for (control coordinates).
    QPoint PopupPoint;
    int Tag = 0;
    bool Changing() const { return FChanging; }
    // Where the press being handled landed, while the control handles it (a tab change that a
    // press causes runs inside it).
    bool InMousePress() const { return FInPress; }
    QPoint PressPos() const { return FPressPos; }
    // Height of the control minus the height of its sheets.
    int ClientHeightDiff() const;
    // The buttons held during the mouse event being reported.
    Qt::MouseButtons MouseButtons() const { return FButtons; }

    // The tab's caption and icon as drawn without an owner hook.
    void DrawTabDefault(QPainter& P, int TabIndex, const QRect& Rect, bool Active);

Q_SIGNALS:
    void Painted();

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    friend class TTabSheet;
    void UpdateRowHeight();
    void PageChanged(TTabSheet* Sheet);
    void UpdateAccessibleName();
    void Relayout();

    QList<TTabSheet*> FPages;
    QStackedWidget* FStack;
    int FActive = -1;
    int FTabWidth = 80;
    int FRowHeight = 24;
    bool FChanging = false;
    Qt::MouseButtons FButtons;
    bool FInPress = false;
    QPoint FPressPos;
};
