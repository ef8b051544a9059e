#pragma once
// The pull tab: a one-pixel bar along the edge of another control (the buddy) with a small tab
// on it that shows or hides the buddy. The tab lies almost flat and slides out while the mouse
// is over it or it has the focus.

#include "shared-client-components/ControlAlignU.h"

#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>

class QTimer;

enum TTabDirection { tdUp, tdRight, tdDown, tdLeft };

using TPullTabNotifyEvent = std::function<void(QObject* Sender)>;

// The bar: a line of the tab's edge colour, one pixel thick across its alignment.
class TPullTabBar : public QWidget {
    Q_OBJECT
public:
    explicit TPullTabBar(QWidget* Parent = nullptr);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);
    // Sets the geometry with the thickness forced to one pixel when the bar is aligned, then
    // reports the change.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    std::function<void()> FOnSetBounds;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    QColor FColor;
    bool FInSetBounds = false;
};

class TCustomPullTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int FlatExtent = 6; // the tab's depth while at rest
    static constexpr int MaxSlide = 12;  // how far it slides out

    explicit TCustomPullTab(QWidget* Parent = nullptr);
    ~TCustomPullTab() override;

    bool Open() const;
    void SetOpen(bool Value);
    QWidget* Buddy() const { return FBuddy; }
    void SetBuddy(QWidget* Value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);
    QColor EdgeColor() const { return FEdgeColor; }
    void SetEdgeColor(const QColor& Value);
    bool AutoColor() const { return FAutoColor; }
    void SetAutoColor(bool Value);
    QColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(const QColor& Value);
    bool Animated() const { return FAnimator != nullptr; }
    void SetAnimated(bool Value);
    int TabWidth() const { return FWidth; }
    void SetTabWidth(int Value);
    TTabDirection Direction() const { return FDirection; }
    void SetDirection(TTabDirection Value);
    bool FwdOnClose() const { return FFocusNext; }
    void SetFwdOnClose(bool Value) { FFocusNext = Value; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);

    TPullTabBar* Bar() const { return FBar; }
    // How far the tab is slid out (0 .. 12) and how many reasons keep it out.
    int SlideSize() const { return FSize; }
    int ShowLevel() const { return FShowLevel; }
    // The animation timer (nullptr unless animated) and its step: +1 growing, -1 shrinking.
    QTimer* Animator() const { return FAnimator; }
    int AnimatorStep() const { return FStep; }
    // One tick of the animation timer.
    void AnimatorTimer();

    // The tab's position follows the bar; a requested size is never taken.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // Computes the tab's place from the bar, its width, direction and slide.
    void PlaceTab();
    // A reason to show the tab slid out starts (mouse over, focus) or ends.
    void ShowExtended();
    void HideExtended();

    // Toggles the buddy, then reports the click.
    virtual void Click();
    TPullTabNotifyEvent OnClick;

    // The window shape of a tab of this direction and size: a rectangle with its outer end
    // chamfered by 6 pixels.
    static QRegion TabRegion(TTabDirection Direction, int Width, int Height);
    // The outline of that shape, for painting.
    static QPolygon TabOutline(TTabDirection Direction, int Width, int Height);
    // The top-left anchor of the arrow inside a tab of that client size.
    static QPoint ArrowAnchor(TTabDirection Direction, int Width, int Height);
    // The edge colour derived from a face colour: each channel scaled to 204/255, rounded.
    static QColor DarkenedEdge(const QColor& Base);

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    QSize TabSize() const;
    bool BarAligned() const;
    void BuildShape();
    void TakeAutoColor();
    void StartSlide(int Step);
    void MoveFocusOn();

    bool FAutoColor = false;
    QTimer* FAnimator = nullptr;
    int FStep = 0;
    QPointer<TPullTabBar> FBar; // a sibling in the parent, which may free it first
    QPointer<QWidget> FBuddy;
    QColor FColor;
    TTabDirection FDirection = tdDown;
    QColor FEdgeColor;
    int FSize = 0;
    int FWidth = 46;
    int FShowLevel = 0;
    QColor FArrowColor = Qt::black;
    bool FFocusNext = true;
    bool FTabStop = false;
    bool FPlacing = false;
    bool FPressed = false;
};

class TPullTab : public TCustomPullTab {
    Q_OBJECT
public:
    explicit TPullTab(QWidget* Parent = nullptr) : TCustomPullTab(Parent) {}
};
