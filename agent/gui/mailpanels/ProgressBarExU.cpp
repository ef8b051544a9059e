/*
 * Lays a bold, centred label over a percent bar whose own text is switched off, so the caption and
 * the position change independently.
 */
#include "agent/gui/mailpanels/ProgressBarExU.h"

#include <QHBoxLayout>
#include <QLabel>

TProgressBarEx::TProgressBarEx(QWidget* Parent) : QProgressBar(Parent), FCaption(new QLabel(this))
{
    setRange(0, 100);
    setTextVisible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FCaption);
    FCaption->setAlignment(Qt::AlignCenter);
    // Plain text keeps markup characters in a caption, such as "<b>", visible as typed.
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->setAttribute(Qt::WA_TranslucentBackground);
    QFont f = FCaption->font();
    f.setBold(true);
    FCaption->setFont(f);
}

QString TProgressBarEx::Caption() const
{
    return FCaption->text();
}

void TProgressBarEx::SetCaption(const QString& Value)
{
    FCaption->setText(Value);
}

void TProgressBarEx::SetPosition(int Value)
{
    setValue(Value);
    repaint();
}
