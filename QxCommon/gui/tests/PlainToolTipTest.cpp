#include "QxCommon/gui/PlainToolTipU.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace PlainToolTipTestFile {

// Texts from data shown as tool tips, laid out by the tool tip itself: a long subject wraps within
// the screen, markup and blanks show as typed, every line break is one.
TEST(PlainToolTip, ShowsItsTextAsTypedWithinTheScreen)
{
    QWidget w;
    w.resize(100, 100);
    w.show();
    QString subject;
    while (subject.size() < 456)
        subject += QStringLiteral("Re: the parcel <b>never</b> came & nobody   answered; ");
    subject.truncate(456);
    const struct {
        QString Text, Shown;
    } rows[] = {{subject, subject},
                {QStringLiteral("Line one\r\nLine  two <i>x</i>\n\rthree\rfour"),
                 QStringLiteral("Line one\nLine  two <i>x</i>\nthree\nfour")}};
    const QRect screen = w.screen()->availableGeometry();
    for (const auto& row : rows) {
        QToolTip::showText(w.mapToGlobal(QPoint(5, 5)), PlainToolTipText(row.Text), &w);
        const QLabel* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = qobject_cast<const QLabel*>(top);
        ASSERT_NE(tip, nullptr);
        EXPECT_LE(tip->width(), screen.width()) << row.Text.toStdString();
        QTextDocument shown;
        shown.setHtml(tip->text());
        EXPECT_EQ(shown.toPlainText(), row.Shown);
        QToolTip::hideText();
    }
    EXPECT_TRUE(PlainToolTipText(QString()).isEmpty());
}

} // namespace PlainToolTipTestFile
