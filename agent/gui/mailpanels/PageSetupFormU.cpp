/*
 * Dialog that collects paper size, orientation and margins, and previews the resulting page.
 * Callers exchange margins in twips; the spin boxes hold whole local units, so values are
 * converted on the way in and again on the way out. A change in a control repaints the preview
 * widget, whose paint event is caught by the form and answered with a freshly built image. The
 * page content in that image comes from the FPaint callback, drawn over a white sheet.
 */
#include "agent/gui/mailpanels/PageSetupFormU.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

bool TPageSetupForm::Inches()
{
    // Metric locales get millimetres; the others, US and UK imperial alike, get inches. The
    // constructor keeps the answer in FInches, so the caption and both conversions agree for the
    // life of the form.
    return QLocale().measurementSystem() != QLocale::MetricSystem;
}

int TPageSetupForm::TwipsToUnits(int Twips, bool Inches)
{
    // 1440 twips an inch: thousandths of an inch or hundredths of a millimetre.
    const qint64 mul = Inches ? 1000 : 2540;
    // Adding 720, half the divisor, rounds to nearest for values from zero up: 567 twips give
    // 1000, which is 10 mm. The 64-bit product avoids overflow.
    return int((qint64(Twips) * mul + 720) / 1440);
}

int TPageSetupForm::UnitsToTwips(int Units, bool Inches)
{
    const qint64 div = Inches ? 1000 : 2540;
    // Metric units are finer than a twip, so 567 comes back from 1000 unchanged. Thousandths of an
    // inch are coarser: 2 twips become 1 unit, which returns as 1 twip.
    return int((qint64(Units) * 1440 + div / 2) / div);
}

TPageSetupForm::TPageSetupForm(QWidget* Parent) : QDialog(Parent), FInches(Inches())
{
    setWindowTitle(QStringLiteral("Page Setup"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left);
    auto* paper = new QGroupBox(QStringLiteral("Paper"), this);
    auto* paperLayout = new QFormLayout(paper);
    cbPaper = new QComboBox(paper);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    // The order matters: PreviewImage takes index 1 as Letter and anything else as A4.
    cbPaper->addItem(QPageSize(QPageSize::A4).name());
    cbPaper->addItem(QPageSize(QPageSize::Letter).name());
    paperLayout->addRow(QStringLiteral("Size"), cbPaper);
    left->addWidget(paper);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* oLayout = new QVBoxLayout(orientation);
    rbPortrait = new QRadioButton(QStringLiteral("Portrait"), orientation);
    rbLandscape = new QRadioButton(QStringLiteral("Landscape"), orientation);
    rbPortrait->setChecked(true);
    oLayout->addWidget(rbPortrait);
    oLayout->addWidget(rbLandscape);
    left->addWidget(orientation);
    auto* margins = new QGroupBox(
        FInches ? QStringLiteral("Margins (inches / 1000)") : QStringLiteral("Margins (millimetres / 100)"), this);
    auto* mLayout = new QFormLayout(margins);
    const auto spin = [margins](const char* Name) {
        auto* s = new QSpinBox(margins);
        s->setObjectName(QLatin1String(Name));
        // setValue clamps to this range, so a margin set from code also ends between 0 and 20
        // inches or 200 mm.
        s->setRange(0, 20000);
        return s;
    };
    edtLeft = spin("edtLeft");
    edtTop = spin("edtTop");
    edtRight = spin("edtRight");
    edtBottom = spin("edtBottom");
    mLayout->addRow(QStringLiteral("Left"), edtLeft);
    mLayout->addRow(QStringLiteral("Top"), edtTop);
    mLayout->addRow(QStringLiteral("Right"), edtRight);
    mLayout->addRow(QStringLiteral("Bottom"), edtBottom);
    left->addWidget(margins);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    left->addWidget(buttons);

    pbxPreview = new QWidget(this);
    pbxPreview->setObjectName(QStringLiteral("pbxPreview"));
    pbxPreview->setMinimumSize(210, 297);
    // The preview is a plain QWidget without a paint handler of its own; eventFilter does its
    // drawing.
    pbxPreview->installEventFilter(this);
    main->addWidget(pbxPreview, 1);
    for (QSpinBox* s : {edtLeft, edtTop, edtRight, edtBottom})
        connect(s, &QSpinBox::valueChanged, pbxPreview, qOverload<>(&QWidget::update));
    // Watching one button is enough, as radio buttons with the same parent exclude each other.
    connect(rbLandscape, &QRadioButton::toggled, pbxPreview, qOverload<>(&QWidget::update));
    connect(cbPaper, &QComboBox::currentIndexChanged, pbxPreview, qOverload<>(&QWidget::update));
}

void TPageSetupForm::SetMarginsTwips(const QMargins& Twips)
{
    edtLeft->setValue(TwipsToUnits(Twips.left(), FInches));
    edtTop->setValue(TwipsToUnits(Twips.top(), FInches));
    edtRight->setValue(TwipsToUnits(Twips.right(), FInches));
    edtBottom->setValue(TwipsToUnits(Twips.bottom(), FInches));
}

QMargins TPageSetupForm::MarginsTwips() const
{
    return QMargins(UnitsToTwips(edtLeft->value(), FInches), UnitsToTwips(edtTop->value(), FInches),
                    UnitsToTwips(edtRight->value(), FInches), UnitsToTwips(edtBottom->value(), FInches));
}

QPageLayout::Orientation TPageSetupForm::Orientation() const
{
    return rbLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QImage TPageSetupForm::PreviewImage(const QSize& Size)
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(cbPaper->currentIndex() == 1 ? QPageSize::Letter : QPageSize::A4));
    printer.setPageOrientation(Orientation());
    printer.setFullPage(true);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The smaller ratio fits the whole sheet with at least 4 pixels free on each side, so Size
    // must exceed 8 both ways. At 96 dpi, portrait A4 is about 794 by 1123; in 210 by 297 the
    // width decides, 202 / 794 = 0.254.
    const double scale = std::min((Size.width() - 8) / paper.width(), (Size.height() - 8) / paper.height());
    QPainter painter(&image);
    const QSizeF sheet = paper.size() * scale;
    painter.translate((Size.width() - sheet.width()) / 2, (Size.height() - sheet.height()) / 2);
    painter.fillRect(QRectF(QPointF(0, 0), sheet), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(QRectF(QPointF(0, 0), sheet));
    // Scaling comes after the outline, which keeps its one-pixel pen, and before FPaint, which can
    // then draw in the printer's own pixels. Without a callback the sheet stays blank.
    painter.scale(scale, scale);
    if (FPaint)
        FPaint(painter, printer);
    return image;
}

bool TPageSetupForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == pbxPreview && Event->type() == QEvent::Paint) {
        QPainter p(pbxPreview);
        p.drawImage(0, 0, PreviewImage(pbxPreview->size()));
        // Returning true ends the event here, so the widget's own paint handling does not run.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}
