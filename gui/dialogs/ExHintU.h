#pragma once
// A balloon-shaped hint with a pointed tip aimed at a screen position (the hot spot). It floats on
// top without taking the focus, lets clicks through and hides itself after a delay.
//
// The geometry is a plain computation (TExHintLayout) that the tests drive without a window.

#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QPropertyAnimation;
class QTimer;

enum class THintShape { hsRect, hsOval };

// A 3 x 3 grid of tip positions, row by row from the top left.
enum class T2DDirection {
    dirUpLeft, dirUp, dirUpRight, dirLeft, dirNone, dirRight, dirDownLeft, dirDown, dirDownRight
};

// x and y each -1, 0 or 1.
QPoint DirectionToPoint(T2DDirection Value);
T2DDirection PointToDirection(const QPoint& Dir);

struct TExHintLayout {
    QRect TextRect;     // where the text goes, window coordinates
    QSize WindowSize;
    QPoint RealTipDir;  // the wished direction after keeping the balloon on the screen
    QPoint Offset;      // the tip inside the window
    QPainterPath Body;
    QPainterPath Tip;   // empty without a vertical tip component
    QPainterPath Shape() const { return Body.united(Tip); }
};

// TextBounds: the text's extent word-wrapped at 100 pixels, from (0, 0). Screen: the screen that
// holds the hot spot.
TExHintLayout LayoutExHint(const QRect& TextBounds, THintShape Shape, const QPoint& TipDir,
                           const QPoint& HotSpot, const QRect& Screen);

class TExHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxTextWidth = 100;

    explicit TExHint(QWidget* Owner = nullptr);
    ~TExHint() override;

    void ShowHint(const QString& Hint);
    void Hide();
    void FadeOut();

    bool Audible() const { return FSound; }
    void SetAudible(bool Value) { FSound = Value; }
    int Delay() const;
    void SetDelay(int Ms);
    THintShape Shape() const { return FShape; }
    void SetShape(THintShape Value);
    QPoint HotSpot() const { return FHotSpot; }
    void SetHotSpot(const QPoint& Value);
    T2DDirection Direction() const { return PointToDirection(FTipDir); }
    void SetDirection(T2DDirection Value) { FTipDir = DirectionToPoint(Value); }

    QString Text() const { return FText; }
    const TExHintLayout& Layout() const { return FLayout; }
    // The hide timer, for tests that look at whether the delay runs.
    QTimer* HideTimer() const { return FTimer; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Relayout();

    QString FText;
    QPoint FHotSpot;
    THintShape FShape = THintShape::hsRect;
    QPoint FTipDir{-1, 1};
    bool FSound = false;
    QTimer* FTimer;
    QPropertyAnimation* FFade = nullptr;
    TExHintLayout FLayout;
};
