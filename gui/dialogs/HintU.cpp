/*
 * Shows a word-wrapped hint at a screen position after a short delay and takes it away after a
 * pause. DisplayHint stores the request and starts the show timer. ShowNow then measures the text,
 * has LayoutHintEx compute window, outline and text rectangle, applies them and starts the hide
 * timer. Timeouts, loss of activation and a new request all end a visible hint through HideHint,
 * which reports it with Hidden.
 */
#include "gui/dialogs/HintU.h"

#include "gui/dialogs/StandardFrm.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace
{

// An ellipse through the corners of a rectangle is the square root of 2 times as wide and high, so
// each side grows by this share.
constexpr double Sqrt2Less1 = 0.41421356237309504885;

QRegion Triangle(QPoint A, QPoint B, QPoint C)
{
    return QRegion(QPolygon({A, B, C}), Qt::WindingFill);
}

} // namespace

THintExLayout LayoutHintEx(const QSize& TextSize, THintExShape Shape, const QPoint& HotSpot, const QSize& Screen)
{
    // Rectangles as left, top, right, bottom (right and bottom exclusive as the platform counts).
    int tl = 0, tt = 0, tr = TextSize.width(), tb = TextSize.height();
    // The w values are the window and the t values the text, both still relative to the hot spot.
    // The text moves in by 4 and 2 while the window grows by 8 and 4, which leaves equal margins
    // on opposite sides.
    int wl = tl, wt = tt, wr = tr, wb = tb;
    tl += 4, tr += 4, tt += 2, tb += 2;
    wr += 8, wb += 4;
    switch (Shape) {
    case THintExShape::hsPoint:
        // Text of 100 x 20 gives a window of 108 x 54 with the text 32 below its top: 30 rows for
        // the pointer and 2 of margin.
        wt -= 15, wb += 15;
        tt += 15, tb += 15;
        break;
    case THintExShape::hsRounded: {
        tl += 3, tr += 3, tt += 3, tb += 3;
        wr += 6, wb += 21;
        // Moving up by the full height puts the window's bottom on the hot spot, and the 10 to the
        // left lines up the tail. Text of 100 x 20 gives a window of 114 x 45, whose tail ends at
        // x = (15 + 5) / 2 = 10.
        const int h = wb - wt;
        wl -= 10, wr -= 10, wt -= h, wb -= h;
        break;
    }
    case THintExShape::hsBubble: {
        // Text of 100 x 20 adds 41 and 8, giving a window of 149 x 32. Half of each addition goes
        // before the text to keep it centred.
        const int bx = int(std::nearbyint(TextSize.width() * Sqrt2Less1));
        const int by = int(std::nearbyint(TextSize.height() * Sqrt2Less1));
        tl += bx / 2, tr += bx / 2, tt += by / 2, tb += by / 2;
        wr += bx, wb += by;
        const int h = wb - wt;
        wt -= h, wb -= h;
        break;
    }
    case THintExShape::hsRegular: break;
    }
    // The text rectangle is kept relative to the window's corner.
    tl -= wl, tr -= wl, tt -= wt, tb -= wt;
    // From here the window is in screen coordinates, while the text rectangle stays relative to
    // the window and needs no further shift.
    wl += HotSpot.x(), wr += HotSpot.x(), wt += HotSpot.y(), wb += HotSpot.y();
    // A right edge at 1950 on a 1920 wide screen moves the window 30 to the left. The outline is
    // relative to the window, so its tail moves along.
    if (wr > Screen.width()) {
        const int d = wr - Screen.width();
        wl -= d, wr -= d;
    }
    if (wb > Screen.height()) {
        const int d = wb - Screen.height();
        wt -= d, wb -= d;
    }
    THintExLayout l;
    l.Window = QRect(QPoint(wl, wt), QSize(wr - wl, wb - wt));
    l.TextRect = QRect(QPoint(tl, tt), QSize(tr - tl, tb - tt));
    const int rr = wr - wl, rb = wb - wt;
    // The body around the text with its 4 and 2 margins. QRect takes inclusive corners, hence the
    // - 1, and the polygon below adds it back.
    const QRect t2(QPoint(tl - 4, tt - 2), QPoint(tr + 4 - 1, tb + 2 - 1));
    switch (Shape) {
    case THintExShape::hsPoint:
        // The box corners, with the top edge broken between 5 and 15 from the left to run up to
        // the pointer's end at the window's corner.
        l.Outline = QRegion(QPolygon({QPoint(t2.right() + 1, t2.top()), QPoint(t2.right() + 1, t2.bottom() + 1),
                                      QPoint(t2.left(), t2.bottom() + 1), QPoint(t2.left(), t2.top()),
                                      QPoint(t2.left() + 5, t2.top()), QPoint(0, 0),
                                      QPoint(t2.left() + 15, t2.top())}),
                            Qt::WindingFill);
        break;
    case THintExShape::hsRounded: {
        QPainterPath p;
        p.addRoundedRect(QRectF(0, 0, rr, rb - 12), 5, 5);
        // Keeps the tail's base within a narrow body: a window 18 wide ends it at 13 instead of
        // 15. The base starts 15 above the bottom and the body ends 12 above it, so the two
        // overlap.
        const int m = std::min(15, rr - 5);
        l.Outline = QRegion(p.toFillPolygon().toPolygon(), Qt::WindingFill)
                        .united(Triangle({5, rb - 15}, {m, rb - 15}, {(m + 5) / 2, rb}));
        break;
    }
    case THintExShape::hsBubble: {
        const int cx = rr / 2, cy = rb / 2;
        // The tail runs from the bottom left corner, where the hot spot is unless the window was
        // shifted, to the ellipse's middle row.
        l.Outline = QRegion(0, 0, rr, rb, QRegion::Ellipse).united(Triangle({0, rb}, {cx - rr / 3, cy}, {cx, cy}));
        break;
    }
    case THintExShape::hsRegular: l.Outline = QRegion(t2); break;
    }
    return l;
}

THintEx::THintEx(QWidget* Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FShowTimer(new QTimer(this)), FHideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("HintEx"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    FBackground = palette().color(QPalette::ToolTipBase);
    FShowTimer->setSingleShot(true);
    FHideTimer->setSingleShot(true);
    FShowTimer->setInterval(50);
    FHideTimer->setInterval(TStandardForm::HintHidePause);
    connect(FShowTimer, &QTimer::timeout, this, &THintEx::ShowNow);
    connect(FHideTimer, &QTimer::timeout, this, &THintEx::HideHint);
    // Filtering the application lets the hint see events of its owner's window without tracking
    // which window that is.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState S) {
        if (S != Qt::ApplicationActive && isVisible())
            HideHint();
    });
}

THintEx::~THintEx()
{
    qApp->removeEventFilter(this);
}

int THintEx::Delay() const { return FShowTimer->interval(); }
void THintEx::SetDelay(int Ms) { FShowTimer->setInterval(Ms); }
int THintEx::Pause() const { return FHideTimer->interval(); }
void THintEx::SetPause(int Ms) { FHideTimer->setInterval(Ms); }

void THintEx::DisplayHint(const QString& Text, const QPoint& Point, bool Warn)
{
    // Both timers stop first, so an earlier request can neither show the new text too soon nor cut
    // it short.
    FShowTimer->stop();
    FHideTimer->stop();
    FHotSpot = Point;
    // Hidden is emitted here while FText still holds the old text. An empty new text ends the call
    // afterwards, which makes it a way to dismiss the hint.
    if (isVisible())
        HideHint();
    FText = Text;
    if (Text.isEmpty())
        return;
    FRect = QRect(0, 0, TextWidth, 0);
    FBackground = Warn ? QColor(0xFF, 0xD5, 0xD7) : palette().color(QPalette::ToolTipBase);
    FShowTimer->start();
}

void THintEx::ShowNow()
{
    FShowTimer->stop();
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, TextWidth, 0), Qt::TextWordWrap, FText);
    QScreen* screen = QGuiApplication::screenAt(FHotSpot);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without a screen the limits are so large that the layout does not shift the window.
    const QSize size = screen ? screen->geometry().size() : QSize(1 << 20, 1 << 20);
    const THintExLayout l = LayoutHintEx(text.size(), FShape, FHotSpot, size);
    FRect = l.TextRect;
    // The hot spot now holds the window's corner and no longer the requested point, so another
    // layout needs a fresh DisplayHint first.
    FHotSpot = l.Window.topLeft();
    setGeometry(l.Window);
    setMask(l.Outline);
    show();
    raise();
    FHideTimer->start();
}

void THintEx::HideHint()
{
    FShowTimer->stop();
    FHideTimer->stop();
    // Read before hide() changes it. Calling this while the show timer still runs cancels the
    // request without emitting Hidden.
    const bool was = isVisible();
    hide();
    if (was)
        Q_EMIT Hidden();
}

void THintEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FBackground);
    p.setPen(palette().color(QPalette::ToolTipText));
    // The mask set by ShowNow doubles as the border. A region turns into a path of rectangles, and
    // simplified() merges them so that no inner edges are drawn.
    const QRegion outline = mask();
    if (!outline.isEmpty()) {
        QPainterPath path;
        path.addRegion(outline);
        p.drawPath(path.simplified());
    }
    p.drawText(FRect, Qt::TextWordWrap, FText);
}

bool THintEx::eventFilter(QObject* Watched, QEvent* Event)
{
    // The owner's window losing activation takes the hint away.
    if (isVisible() && Event->type() == QEvent::WindowDeactivate && parentWidget() &&
        Watched == parentWidget()->window())
        HideHint();
    // The event is only observed, and the base class lets it go on to its receiver.
    return QWidget::eventFilter(Watched, Event);
}
