#pragma once
// Our page set-up for printing a mail: paper (A4), orientation and margins, with a preview of the
// print copy's first page. The margins are kept in twips; the dialog shows them in thousandths of
// an inch where the locale measures in inches, else in hundredths of a millimetre.

#include <QDialog>
#include <QMargins>
#include <QPageLayout>

#include <functional>

class QPainter;
class QPrinter;
class QRadioButton;
class QSpinBox;
class QComboBox;

class TPageSetupForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPageSetupForm(QWidget* Parent = nullptr);

    // Whether the dialog's units are thousandths of an inch (the locale's imperial measure).
    static bool Inches();
    // Twips to the dialog's units and back, rounded to the nearest (multiply, then divide).
    static int TwipsToUnits(int Twips, bool Inches);
    static int UnitsToTwips(int Units, bool Inches);

    void SetMarginsTwips(const QMargins& Twips);
    QMargins MarginsTwips() const;
    QPageLayout::Orientation Orientation() const;
    // Paints the first page of the print copy for a printer of the dialog's paper and margins.
    void SetPreview(std::function<void(QPainter&, QPrinter&)> Paint) { FPaint = std::move(Paint); }
    // Renders the preview at its size (the tests look at it).
    QImage PreviewImage(const QSize& Size);

    QComboBox* cbPaper = nullptr;
    QRadioButton* rbPortrait = nullptr;
    QRadioButton* rbLandscape = nullptr;
    QSpinBox* edtLeft = nullptr;
    QSpinBox* edtTop = nullptr;
    QSpinBox* edtRight = nullptr;
    QSpinBox* edtBottom = nullptr;
    QWidget* pbxPreview = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::function<void(QPainter&, QPrinter&)> FPaint;
    bool FInches = false;
};
