#pragma once
// A hint window its owner shows at a point of its choosing, after a delay and for a limited time,
// in one of four outlines: a plain rectangle, a box pointing at its top-left corner, a rounded box
// with a tail below, or an oval bubble with a tail. A warning hint is pink. It never takes the
// focus and hides when its owner's window or the application is deactivated.
//
// The geometry (window and text rectangles, outline) is a plain computation, LayoutHintEx.

#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QWidget>

class QTimer;

enum class THintExShape { hsRegular, hsPoint, hsRounded, hsBubble };

struct THintExLayout {
    QRect Window;    // screen coordinates
    QRect TextRect;  // window coordinates
    QRegion Outline; // window coordinates
};

// TextSize: the text's extent word-wrapped at 400 pixels. HotSpot: the point the hint refers to.
// Screen: the screen's size (the window is kept within its right and bottom edges).
THintExLayout LayoutHintEx(const QSize& TextSize, THintExShape Shape, const QPoint& HotSpot, const QSize& Screen);

class THintEx : public QWidget
{
    Q_OBJECT
public:
    static constexpr int TextWidth = 400;

    explicit THintEx(QWidget* Owner = nullptr);
    ~THintEx() override;

    // Stops both timers, hides a shown hint and, with a text, shows it at Point after the delay.
    void DisplayHint(const QString& Text, const QPoint& Point, bool Warn);
    void HideHint();

    int Delay() const;
    void SetDelay(int Ms);
    int Pause() const;
    void SetPause(int Ms);
    THintExShape Shape() const { return FShape; }
    void SetShape(THintExShape Value) { FShape = Value; }
    QString Text() const { return FText; }
    QRect TextRect() const { return FRect; }

    // Shows at once (the show timer's work).
    void ShowNow();

Q_SIGNALS:
    void Hidden();

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QTimer* FShowTimer;
    QTimer* FHideTimer;
    QPoint FHotSpot;
    QRect FRect;
    QString FText;
    QColor FBackground;
    THintExShape FShape = THintExShape::hsBubble;
};
