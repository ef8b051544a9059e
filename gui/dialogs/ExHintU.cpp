/*
 * Shows a balloon whose tip touches a screen position, and runs its sounds, timeout and fade.
 * LayoutExHint works out size, tip direction and outline from plain values. Relayout feeds it the
 * measured text and applies the result as window size and mask, and ShowHint then moves the window
 * so that the tip lies on the hot spot. Moving and painting both read the stored layout, so a new
 * direction shows from the next Relayout on.
 */
#include "gui/dialogs/ExHintU.h"

#include "QxCommon/OSAPIU.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

constexpr int RectTipHeight = 15;
// Longer than the 15 pixel strip reserved for the tip, so its base reaches into the body and the
// united outline has no gap.
constexpr int TipLength = 17;
constexpr int TipHalfBase = 5;
constexpr int TipShift = 10;

QRect ScreenAt(const QPoint& P)
{
    // A point on no screen uses the primary one, and without any screen a fixed size stands in.
    QScreen* s = QGuiApplication::screenAt(P);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QPoint DirectionToPoint(T2DDirection Value)
{
    const int v = static_cast<int>(Value);
    // Columns give x and rows give y: dirUpRight is 2, so x is 2 % 3 - 1 = 1 and y is 2 / 3 - 1 =
    // -1.
    return QPoint(v % 3 - 1, v / 3 - 1);
}

T2DDirection PointToDirection(const QPoint& Dir)
{
    // The inverse of DirectionToPoint. Both coordinates must be within -1 to 1, as nothing checks
    // them here.
    return static_cast<T2DDirection>((Dir.y() + 1) * 3 + Dir.x() + 1);
}

TExHintLayout LayoutExHint(const QRect& TextBounds, THintShape Shape, const QPoint& TipDir,
                           const QPoint& HotSpot, const QRect& Screen)
{
    TExHintLayout L;
    L.TextRect = TextBounds;
    int w = TextBounds.left() + TextBounds.width() + 3;
    int h = TextBounds.top() + TextBounds.height() + 2;
    if (Shape == THintShape::hsOval) {
        // The ellipse adds 2.83 times the size to the size itself: a width of 50 becomes 50 + 141
        // = 191.
        const double grow = 2.828427124746190;
        w += static_cast<int>(std::lround(w * grow));
        h += static_cast<int>(std::lround(h * grow));
        // The text sits in the middle of the ellipse.
        L.TextRect.moveCenter(QPoint(w / 2, h / 2));
    } else if (TipDir.y() != 0) {
        h += RectTipHeight;
    }
    L.WindowSize = QSize(w, h);

    // Flip a direction that would carry the balloon off the screen holding the hot spot.
    const QPoint hs = HotSpot - Screen.topLeft();
    // The direction names the window edge that holds the tip, so x = -1 puts the balloon to the
    // right of the hot spot. With the hot spot at 1000 on a 1024 wide screen and a width of 100,
    // 1100 is too far and x becomes 1. A zero component is not flipped.
    QPoint d = TipDir;
    if ((d.x() == -1 && hs.x() + w > Screen.width()) || (d.x() == 1 && hs.x() - w < 0))
        d.setX(-d.x());
    if ((d.y() == -1 && hs.y() + h > Screen.height()) || (d.y() == 1 && hs.y() - h < 0))
        d.setY(-d.y());
    L.RealTipDir = d;
    if (Shape == THintShape::hsRect && d.y() == -1)
        L.TextRect.translate(0, RectTipHeight);

    // Turns -1, 0 and 1 into the near edge, the middle and the far edge: for a width of 100 that
    // is 0, 50 and 100.
    L.Offset = QPoint((d.x() + 1) * w / 2, (d.y() + 1) * h / 2);

    if (Shape == THintShape::hsRect)
        L.Body.addRoundedRect(QRectF(0, L.TextRect.top(), w, L.TextRect.bottom() + 1 + 3 - L.TextRect.top()), 2, 2);
    else
        L.Body.addEllipse(QRectF(0, 0, w, h));

    if (d.y() != 0) {
        const QPointF p(L.Offset);
        QPolygonF tri;
        tri << p;
        if (Shape == THintShape::hsRect) {
            // The base lies 17 pixels from the point towards the body and, for a corner tip, 10
            // pixels towards the middle, which slants the tip.
            const double by = p.y() - d.y() * TipLength;
            const double bx = p.x() - d.x() * TipShift;
            tri << QPointF(bx + TipHalfBase, by) << QPointF(bx - TipHalfBase, by);
        } else {
            // The oval's tip is a triangle based on the ellipse's middle row, half the window
            // wide. Uniting the two paths hides the part inside.
            tri << QPointF(w / 2.0 + w / 4.0, h / 2.0) << QPointF(w / 2.0 - w / 4.0, h / 2.0);
        }
        tri << p;
        L.Tip.addPolygon(tri);
    }
    return L;
}

TExHint::TExHint(QWidget* Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FTimer(new QTimer(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    FTimer->setSingleShot(true);
    FTimer->setInterval(4000);
    // A timeout goes through Hide and so plays the closing sound. The end of a fade calls hide
    // directly and is silent.
    connect(FTimer, &QTimer::timeout, this, [this] { Hide(); });
}

TExHint::~TExHint() = default;

int TExHint::Delay() const { return FTimer->interval(); }

void TExHint::SetDelay(int Ms) { FTimer->setInterval(Ms); }

void TExHint::SetShape(THintShape Value)
{
    if (Value == FShape)
        return;
    FShape = Value;
    Relayout();
    update();
}

void TExHint::Relayout()
{
    const QFontMetrics fm(font());
    QRect text = fm.boundingRect(QRect(0, 0, MaxTextWidth, 0), Qt::TextWordWrap, FText);
    // The platform's hint rectangle: room for the margins drawn below.
    text = QRect(0, 0, text.width() + 6, text.height() + 2);
    FLayout = LayoutExHint(text, FShape, FTipDir, FHotSpot, ScreenAt(FHotSpot));
    resize(FLayout.WindowSize);
    // The mask cuts the window to the balloon, so the corners around it do not appear.
    setMask(QRegion(FLayout.Shape().toFillPolygon().toPolygon()));
}

void TExHint::ShowHint(const QString& Hint)
{
    // A fade still running from the last hint would go on lowering the opacity and finally hide
    // the new text. Stopping it does not emit finished.
    FTimer->stop();
    if (FFade)
        FFade->stop();
    if (FSound)
        TOSAPI::PlayResourceSoundAsync(QStringLiteral("MB_Pop"));
    FText = Hint;
    Relayout();
    // An interrupted or completed fade leaves the window partly or wholly transparent.
    setWindowOpacity(1.0);
    // The offset depends on text and direction, so the move has to follow Relayout.
    move(FHotSpot - FLayout.Offset);
    show();
    raise();
    update();
    FTimer->start();
}

void TExHint::Hide()
{
    FTimer->stop();
    if (FSound)
        TOSAPI::PlayResourceSoundAsync(QStringLiteral("MB_Fizz"));
    hide();
}

void TExHint::FadeOut()
{
    if (!isVisible())
        return;
    FTimer->stop();
    // Made once and reused, so the finished signal is connected a single time. This widget owns
    // the animation as its parent.
    if (!FFade) {
        FFade = new QPropertyAnimation(this, "windowOpacity", this);
        FFade->setDuration(3000);
        FFade->setEndValue(0.0);
        connect(FFade, &QPropertyAnimation::finished, this, [this] { hide(); });
    }
    FFade->setStartValue(windowOpacity());
    FFade->start();
}

void TExHint::SetHotSpot(const QPoint& Value)
{
    if (Value == FHotSpot)
        return;
    FHotSpot = Value;
    // A visible balloon moves with its present layout, without choosing the tip direction again. A
    // hidden one is placed by ShowHint.
    if (isVisible())
        move(FHotSpot - FLayout.Offset);
}

void TExHint::paintEvent(QPaintEvent*)
{
    // An exception may not leave a paint handler, as Qt does not support throwing through its
    // event loop.
    try {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor back = palette().color(QPalette::ToolTipBase);
        const QColor fore = palette().color(QPalette::ToolTipText);
        const QColor frame((back.red() + fore.red()) / 2, (back.green() + fore.green()) / 2,
                           (back.blue() + fore.blue()) / 2);
        const QPainterPath shape = FLayout.Shape();
        p.fillPath(shape, back);
        p.setPen(QPen(frame, 1));
        p.drawPath(shape);
        p.setPen(fore);
        // Plain text only: chat text reaches the balloon.
        p.drawText(FLayout.TextRect.adjusted(3, 2, -3, -2),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, FText);
    } catch (...) {
    }
}
