// A look at the typing aids, run by hand (under xvfb-run for a screenshot with --grab FILE): an
// address field with its suggestion list open, a rich mail body with links and a quoted
// paragraph, the smart box with its list open, and a speed box in pink next to one listing the
// matches for typed digits.
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"
#include "gui/typing/PopupListBox.h"
#include "gui/typing/SmartBoxFrame.h"
#include "gui/typing/SpeedBoxFrame.h"
#include "QxCommon/StringHistoryU.h"

#include "QxCommon/SysUtilsU.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    QWidget Form;
    Form.setWindowTitle(QStringLiteral("Typing aids"));
    auto* L = new QFormLayout(&Form);

    TStringHistory History;
    // All addresses get the same frequency and an age of one day, so neither favours one
    // suggestion over another.
    for (const char* A : {"anna.lind@x.se", "johanna@example.com", "Anna Berg <anna.berg@firma.se>", "bo@y.se", "hanna@kund.org"})
        History.Add(QString::fromUtf8(A), nullptr, 2, Now() - 1);
    auto* To = new TAutoCompleteEdit(&Form);
    To->SetHistory(&History);
    L->addRow(QStringLiteral("To:"), To);

    auto* Body = new TExRichEdit(&Form);
    Body->SetRTF(QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                            "{\\colortbl ;\\red192\\green0\\blue0;}"
                            "\\pard\\f0\\fs20 Hello {\\b Anna},\\par"
                            "\\pard see {\\cf1 www.example.com/offer} or mail info@example.com.\\par"
                            "\\pard\\li240\\brdrl\\brdrs\\brdrw48 {\\i quoted: https://x.se/a?b=1}\\par"
                            "\\pard\\qc centred \\u8364? 10\\par}"));
    Body->setMinimumHeight(120);
    L->addRow(QStringLiteral("Body:"), Body);

    auto* Smart = new TSmartBoxFrm(&Form);
    Smart->AddItem(QStringLiteral("Lind, Anna"), true, 3, Now() - 2, -1, QStringLiteral("T:1"), true);
    Smart->AddItem(QStringLiteral("Annika Berg"), false, 1, Now() - 1, -1, QStringLiteral("T:2"), true);
    Smart->AddItem(QStringLiteral("Hanna Nord"), false, 1, Now() - 3, -1, QStringLiteral("T:3"), true);
    L->addRow(QStringLiteral("Find:"), Smart);

    // This box gets no entries; the timer below gives it a name without a number, which turns it
    // pink.
    auto* Pink = new TSpeedBoxFrm(&Form);
    L->addRow(QStringLiteral("Call (no number):"), Pink);
    auto* Speed = new TSpeedBoxFrm(&Form);
    Speed->AddItem(QStringLiteral("08-123 45 67 Anna Lind"), true, 4, Now() - 1);
    Speed->AddItem(QStringLiteral("031-99 88 77 Bo"), false, 2, Now() - 2);
    L->addRow(QStringLiteral("Call:"), Speed);
    Form.resize(520, 360);
    Form.show();

    QString GrabFile;
    // Stopping one short of argc ensures that a value follows the option. A --grab at the very end
    // is ignored, and the window then stays open as in a normal run.
    for (int I = 1; I + 1 < argc; ++I)
        if (QLatin1String(argv[I]) == QLatin1String("--grab"))
            GrabFile = QString::fromLocal8Bit(argv[I + 1]);

    Form.activateWindow();
    if (!QTest::qWaitForWindowActive(&Form))
        qWarning("The window did not become active: the lists open only in a focused field.");
    // The timer fires once the event loop runs. The address field gets the focus last, and the
    // letters after the semicolon begin a second address, for which the list opens.
    QTimer::singleShot(200, [&] {
        Speed->SetText(QString());
        Pink->SetText(QStringLiteral("Anna"));
        To->setFocus();
        QTest::keyClicks(To, QStringLiteral("bo@y.se; an"));
    });
    if (GrabFile.isEmpty())
        return App.exec();
    // This must come later than the 200 ms above, or the first picture would miss the open list.
    QTimer::singleShot(800, [&] {
        // The open lists are windows of their own: the screen holds them all.
        const QPixmap Shot = Form.screen()->grabWindow(0);
        Shot.save(GrabFile);
        Smart->Edit()->setFocus();
        QTest::keyClicks(Smart->Edit(), QStringLiteral("ann"));
        // The focus moves on before the digits are typed, so the second picture shows the speed
        // box with its matches: 0812 fits the first entry but not the one with 031.
        Speed->ComboBox()->lineEdit()->setFocus();
        QTest::keyClicks(Speed->ComboBox()->lineEdit(), QStringLiteral("0812"));
        // The pause gives the list time to open and be painted before the second picture.
        QTimer::singleShot(400, [&] {
            QString Second = GrabFile;
            // FILE needs ".png" in its name for the two pictures to get separate files: look.png
            // gives look-2.png.
            Second.replace(QStringLiteral(".png"), QStringLiteral("-2.png"));
            Form.screen()->grabWindow(0).save(Second);
            App.quit();
        });
    });
    return App.exec();
}
