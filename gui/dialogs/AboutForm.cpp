#include "gui/dialogs/AboutForm.h"

#include "gui/dialogs/SplashCore.h"

#include <QBitmap>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWindow>

namespace {

// Marks the labels that move up when comment lines are added. A widget without the property reads
// as 0, so the mark must not be 0.
constexpr int MarkedTag = 1;
const char* const TagProperty = "aboutTag";

// The size is in pixels, not points, so the text keeps its place in fixed label rectangles at any
// screen resolution.
void MakeWhite(QLabel* Label, int PixelHeight)
{
    QPalette pal = Label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    Label->setPalette(pal);
    QFont f = Label->font();
    f.setPixelSize(PixelHeight);
    Label->setFont(f);
}

} // namespace

TAboutFrm::TAboutFrm(QWidget* Parent, const TAppVersionInfo& Info)
    : TSplashBaseFrm(Parent)
    , lblVersion(new TSplashLabel(QString(), this))
    , lblCopyright(new TSplashLabel(QString(), this))
    , lblBuildInfo(new TSplashLabel(QString(), this))
    , FInfo(Info)
{
    setWindowTitle(QStringLiteral("About"));
    setMouseTracking(true);
    lblVersion->setGeometry(20, 310, 350, 16);
    lblCopyright->setGeometry(20, 332, 350, 16);
    lblBuildInfo->setGeometry(20, 354, 350, 16);
    for (QLabel* l : {lblVersion, lblCopyright, lblBuildInfo})
        MakeWhite(l, 13);
    // The button: the caption-button size less 4 each way, 8 pixels in from the top right.
    int side = style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
    // A style may report a tiny size or none; 20 stands in for it, which leaves a 16 pixel button
    // after the next step.
    if (side < 16)
        side = 20;
    side -= 4;
    FXRect = QRect(width() - 8 - side, 8, side, side);
    // The labels need their final texts and places before the picture is rendered, and FXRect must
    // be set for the button to be drawn with it.
    InitTexts();
    RenderSplash();
}

void TAboutFrm::InitTexts()
{
    lblVersion->setText(FInfo.ProductName + QLatin1Char(' ') + FInfo.FileVersion);
    lblCopyright->setText(FInfo.LegalCopyRight);
    lblBuildInfo->setText(QStringLiteral("Build Info: ") + AppBuildText(FInfo));
    // Without comment lines the three labels stay where the constructor put them.
    const QStringList lines = splash::SplitCommentLines(FInfo.Comments);
    if (lines.isEmpty())
        return;
    lblVersion->setProperty(TagProperty, MarkedTag);
    lblCopyright->setProperty(TagProperty, MarkedTag);
    QFont small = lblCopyright->font();
    small.setPixelSize(lblCopyright->font().pixelSize() - 2);
    const int gap = lblCopyright->y() - lblVersion->y() - lblCopyright->height();
    const int width = this->width() - 2 * lblVersion->x();
    int offset = 0;
    for (const QString& line : lines) {
        auto* label = new TSplashLabel(line, this);
        MakeWhite(label, small.pixelSize());
        label->setFont(small);
        label->setProperty(TagProperty, MarkedTag);
        const int height = label->heightForWidth(width);
        label->setGeometry(lblCopyright->x(), lblBuildInfo->y() + offset, width, height);
        FComments.append(label);
        offset += height + gap;
    }
    // The block grows upwards: the comment lines end up between the notice and the build line.
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property(TagProperty).toInt() == MarkedTag)
            w->move(w->x(), w->y() - offset);
    }
}

QImage TAboutFrm::ButtonImage(TBtnState State) const
{
    QImage img(FXRect.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&img);
        // Starts from FPicture, not FBM, so the new state is not painted over the old one.
        p.drawImage(QPoint(0, 0), FPicture.convertToFormat(QImage::Format_RGB32), FXRect);
        p.setRenderHint(QPainter::Antialiasing);
        QColor face, cross;
        switch (State) {
        case TBtnState::bsGray: face = QColor(0x60, 0x60, 0x68); cross = QColor(0xb0, 0xb0, 0xb0); break;
        case TBtnState::bsNormal: face = QColor(0x2a, 0x5a, 0x8a); cross = Qt::white; break;
        case TBtnState::bsHot: face = QColor(0xe8, 0x11, 0x23); cross = Qt::white; break;
        case TBtnState::bsDown: face = QColor(0x9b, 0x0b, 0x17); cross = QColor(0xe0, 0xe0, 0xe0); break;
        }
        // Half a pixel in on each side, so the one-pixel outline falls on whole pixels and is not
        // cut off.
        const QRectF r = QRectF(img.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(face.darker(130), 1));
        p.setBrush(face);
        p.drawRoundedRect(r, 3, 3);
        p.setPen(QPen(cross, 2));
        const qreal m = img.width() * 0.3;
        p.drawLine(QPointF(m, m), QPointF(img.width() - m, img.height() - m));
        p.drawLine(QPointF(img.width() - m, m), QPointF(m, img.height() - m));
    }
    // Every pixel takes the alpha of the window's picture under it, premultiplied.
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(FBM.constScanLine(FXRect.top() + y)) + FXRect.left();
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(under[x]);
            const QRgb c = line[x];
            // Scales with rounding: 200 at alpha 128 becomes 100, and at alpha 255 a value stays
            // as it is.
            auto mul = [a](int v) { return (v * a + 127) / 255; };
            line[x] = qRgba(mul(qRed(c)), mul(qGreen(c)), mul(qBlue(c)), a);
        }
    }
    return img;
}

void TAboutFrm::RenderSplash()
{
    // The base class renders the picture anew, so the button has to be painted again even though
    // its state is the same; hence the forced call.
    TSplashBaseFrm::RenderSplash();
    if (FXRect.isValid())
        ShowState(FXState, true);
}

void TAboutFrm::ShowState(TBtnState State, bool Force)
{
    if (State == FXState && !Force)
        return;
    FXState = State;
    const QImage img = ButtonImage(State);
    QPainter p(&FBM);
    // Source mode replaces the pixels with their alpha. Blending would let the former state show
    // through where the picture is translucent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(FXRect.topLeft(), img);
    p.end();
    update(FXRect);
}

// A pressed button stays down while the mouse is on it. Sliding off drops the press, and coming
// back gives bsHot, so letting go then does not close the window.
void TAboutFrm::FollowMouse(const QPoint& Pos)
{
    if (FXRect.contains(Pos)) {
        if (FXState != TBtnState::bsHot && FXState != TBtnState::bsDown)
            ShowState(TBtnState::bsHot);
    } else {
        ShowState(isActiveWindow() ? TBtnState::bsNormal : TBtnState::bsGray);
    }
}

void TAboutFrm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TSplashBaseFrm::keyPressEvent(Event);
}

void TAboutFrm::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const QPoint pos = Event->position().toPoint();
    if (FXRect.contains(pos)) {
        // A press that did not come by way of a move still finds the button under the mouse.
        if (FXState != TBtnState::bsDown)
            ShowState(TBtnState::bsDown);
        return;
    }
    // The whole window is its caption: a press elsewhere drags it.
    if (QWindow* w = windowHandle())
        w->startSystemMove();
}

void TAboutFrm::mouseMoveEvent(QMouseEvent* Event) { FollowMouse(Event->position().toPoint()); }

void TAboutFrm::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // Closes only when the press is still held and the release is on the button too.
    if (FXState == TBtnState::bsDown && FXRect.contains(Event->position().toPoint())) {
        close();
        return;
    }
    FollowMouse(Event->position().toPoint());
}

void TAboutFrm::leaveEvent(QEvent*)
{
    ShowState(isActiveWindow() ? TBtnState::bsNormal : TBtnState::bsGray);
}

void TAboutFrm::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::ActivationChange) {
        if (!isActiveWindow())
            ShowState(TBtnState::bsGray);
        else if (FXState == TBtnState::bsGray)
            ShowState(TBtnState::bsNormal);
    }
    TSplashBaseFrm::changeEvent(Event);
}

void TAboutFrm::ShowModal()
{
    // Modality takes effect when a window is shown, so it is set before show().
    setWindowModality(Qt::ApplicationModal);
    // The window must outlive its closing: the caller still owns it and may show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<TAboutFrm> self(this);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    activateWindow();
    // Events handled here may delete the window, so self is checked before each use.
    while (self && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (self)
        setWindowModality(Qt::NonModal);
}
