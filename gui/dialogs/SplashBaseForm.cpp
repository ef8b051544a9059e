/*
 * Draws shaped splash windows from a cached image. RenderSplash combines FPicture, the text of the
 * labels that are not hidden and FMask into FBM, and paintEvent only copies FBM to the screen. A
 * changed label therefore shows nothing new until RenderSplash has run and the window has
 * repainted. The base constructor does not render; TSplashScreenFrm does so at the end of its own,
 * once its labels, picture and texts are set.
 */
#include "gui/dialogs/SplashBaseForm.h"

#include "gui/dialogs/AppInfoU.h"
#include "gui/dialogs/SplashCore.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TSplashLabel::TSplashLabel(const QString& Text, QWidget* Parent)
    : QLabel(Text, Parent)
{
    // Mouse events pass through to the window, which compares positions with the label's geometry
    // itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(true);
}

TSplashBaseFrm::TSplashBaseFrm(QWidget* Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FPicture(DefaultPicture())
    , FMask(DefaultMask())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(splash::PictureSize, splash::PictureSize);
}

QImage TSplashBaseFrm::DefaultPicture()
{
    QImage img(splash::PictureSize, splash::PictureSize, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, splash::PictureSize);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x0b, 0x1d, 0x33));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(0xd7, 0xd5, 0xff), 3));
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this
    // one starts at 30 degrees and spans 120, across the top.
    p.drawArc(QRect(40, 40, 310, 310), 30 * 16, 120 * 16);
    return img;
}

QImage TSplashBaseFrm::DefaultMask()
{
    QImage mask(splash::PictureSize, splash::PictureSize, QImage::Format_Grayscale8);
    // A new QImage has undefined contents, so the area outside the rounded rectangle must be
    // cleared to transparent first.
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(5, 5, 380, 380), 12, 12);
    p.fillPath(path, Qt::white);
    return mask;
}

void TSplashBaseFrm::SetPicture(const QImage& Value)
{
    FPicture = Value;
    RenderSplash();
}

void TSplashBaseFrm::RenderSplash()
{
    // Painting goes to a separate image, so FPicture stays free of text and can be rendered again
    // with other labels.
    QImage image = FPicture.convertToFormat(QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is read for masking.
        QPainter p(&image);
        for (QObject* child : children()) {
            auto* label = qobject_cast<QLabel*>(child);
            // isHidden rather than !isVisible: before the window is shown no child counts as
            // visible, yet the constructor already renders.
            if (!label || label->isHidden())
                continue;
            p.setFont(label->font());
            p.setPen(label->palette().color(QPalette::WindowText));
            // Plain text only: the labels carry server and version texts.
            p.drawText(label->geometry(), int(label->alignment()) | Qt::TextWordWrap, label->text());
        }
    }
    FBM = splash::PremultiplyWithMask(image, FMask);
    // The shape without a compositor: every pixel the mask does not make fully transparent.
    setMask(QBitmap::fromImage(FBM.createAlphaMask(Qt::ThresholdAlphaDither)));
}

void TSplashBaseFrm::paintEvent(QPaintEvent*)
{
    try {
        QPainter p(this);
        // Source mode replaces the window's pixels, alpha included, instead of blending over what
        // was there.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, FBM);
    } catch (...) {
    }
}

TSplashScreenFrm::TSplashScreenFrm(QWidget* Parent)
    : TSplashBaseFrm(Parent)
    , lblVersion(new TSplashLabel(QString(), this))
    , lblCopyright(new TSplashLabel(QString(), this))
    , lblInfo1(new TSplashLabel(QString(), this))
    , lblInfo2(new TSplashLabel(QString(), this))
    , lblCancel(new TSplashLabel(QStringLiteral("Cancel"), this))
{
    setMouseTracking(true);
    lblVersion->setGeometry(30, 250, 330, 20);
    lblCopyright->setGeometry(30, 272, 330, 20);
    lblInfo1->setGeometry(30, 310, 330, 18);
    lblInfo2->setGeometry(30, 330, 330, 18);
    lblCancel->setGeometry(30, 352, 80, 18);
    for (QLabel* l : {lblVersion, lblCopyright, lblInfo1, lblInfo2, lblCancel}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
    }
    QFont link = lblCancel->font();
    link.setUnderline(true);
    lblCancel->setFont(link);
    // An explicit hide makes isHidden true, which keeps the link out of both the picture and the
    // mouse checks until CancelAvailable(true).
    lblCancel->hide();
    const QImage branding = splash::LoadBranding(splash::BrandingCandidates(
        QCoreApplication::applicationDirPath(), qEnvironmentVariable("CommonProgramFiles")));
    // Without a usable branding file the built-in picture stays. The field is set directly because
    // one render follows below.
    if (!branding.isNull())
        FPicture = branding;
    InitTexts();
    RenderSplash();
}

void TSplashScreenFrm::InitTexts()
{
    const TAppVersionInfo& info = AppVersionInfo();
    lblVersion->setText(QStringLiteral("Version %1.%2").arg(info.Major).arg(info.Minor));
    lblCopyright->setText(info.LegalCopyRight);
}

void TSplashScreenFrm::SetInfoText(const QString& Line1, const QString& Line2)
{
    lblInfo1->setText(Line1);
    lblInfo2->setText(Line2);
    RenderSplash();
    repaint();
}

void TSplashScreenFrm::CancelAvailable(bool Value)
{
    lblCancel->setVisible(Value);
    RenderSplash();
    repaint();
}

void TSplashScreenFrm::mousePressEvent(QMouseEvent* Event)
{
    // A press on the visible link records the cancel and leaves the window up; a press elsewhere
    // just hides the splash.
    if (!lblCancel->isHidden() && lblCancel->geometry().contains(Event->position().toPoint())) {
        FCancelLogin = true;
        Q_EMIT CancelRequested();
        return;
    }
    hide();
}

void TSplashScreenFrm::mouseMoveEvent(QMouseEvent* Event)
{
    const bool onLink = !lblCancel->isHidden() && lblCancel->geometry().contains(Event->position().toPoint());
    setCursor(onLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
