/*
 * Shows information and questions in modal boxes, on the GUI thread only. The public methods first
 * ask OnGuiThread; on that thread they run Exec, or an input dialog, and map the chosen button to
 * their answer. On another thread ShowInfo queues its text and returns at once, while a question
 * returns its negative answer without a box. The object has to live on the GUI thread, since the
 * queued call runs on the object's own thread.
 */
#include "QxCommon/gui/QxMessageBoxDialogsU.h"

#include <QInputDialog>
#include <QLineEdit>

#include "QxCommon/LogU.h"

#include <QApplication>
#include <QThread>

TQxMessageBoxDialogs::TQxMessageBoxDialogs(const QString& Title, QObject* Parent)
    : QObject(Parent), FTitle(Title)
{
}

bool TQxMessageBoxDialogs::OnGuiThread() const
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QMessageBox::StandardButton TQxMessageBoxDialogs::Exec(QMessageBox::Icon Icon, const QString& Text,
                                                       QMessageBox::StandardButtons Buttons,
                                                       QMessageBox::StandardButton Negative)
{
    // Texts written for Windows break lines with a lone "\r", which a label does not.
    QString shown = Text;
    // The pairs go first: replacing the lone "\r" first would turn each "\r\n" into two line
    // breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A dialog of the window the user works in: it opens above it (without a parent the window
    // manager may stack it beneath).
    QMessageBox box(Icon, FTitle.isEmpty() ? QGuiApplication::applicationDisplayName() : FTitle, shown, Buttons,
                    QApplication::activeWindow());
    // Texts carry server fault texts and contact data: shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Escape and the close button need this: with both No and NoToAll present Qt finds no single
    // negative button by itself.
    box.setEscapeButton(Negative);
    // exec runs an event loop of its own, so a queued ShowInfo can open a second box while this
    // one is up.
    const int result = box.exec();
    return result == QMessageBox::NoButton ? Negative : QMessageBox::StandardButton(result);
}

void TQxMessageBoxDialogs::ShowInfo(const QString& Text)
{
    if (OnGuiThread()) {
        Exec(QMessageBox::Information, Text, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // Text is captured by value because the caller does not wait; with this as the context the
    // call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(this, [this, Text] {
        Exec(QMessageBox::Information, Text, QMessageBox::Ok, QMessageBox::Ok);
    }, Qt::QueuedConnection);
}

bool TQxMessageBoxDialogs::AskYesNo(const QString& Text)
{
    if (!OnGuiThread()) {
        Log(TLogType::Error, QStringLiteral("TQxMessageBoxDialogs"), QStringLiteral("AskYesNo"),
            QStringLiteral("Question from a thread other than the GUI thread answered No"), {Text});
        return false;
    }
    return Exec(QMessageBox::Question, Text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool TQxMessageBoxDialogs::AskOkCancel(const QString& Text)
{
    if (!OnGuiThread()) {
        Log(TLogType::Error, QStringLiteral("TQxMessageBoxDialogs"), QStringLiteral("AskOkCancel"),
            QStringLiteral("Question from a thread other than the GUI thread answered Cancel"), {Text});
        return false;
    }
    return Exec(QMessageBox::Question, Text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

IQxDialogs::TAnswer TQxMessageBoxDialogs::AskYesNoAll(const QString& Text)
{
    if (!OnGuiThread())
        return anNo;
    switch (Exec(QMessageBox::Question, Text,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll, QMessageBox::No)) {
    case QMessageBox::Yes:
        return anYes;
    case QMessageBox::YesToAll:
        return anYesToAll;
    case QMessageBox::NoToAll:
        return anNoToAll;
    default:
        return anNo;
    }
}

IQxDialogs::TAnswer TQxMessageBoxDialogs::AskYesNoCancel(const QString& Text)
{
    // Off the GUI thread the answer is Cancel rather than No, the same as Escape gives.
    if (!OnGuiThread())
        return anCancel;
    switch (Exec(QMessageBox::Question, Text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                 QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return anYes;
    case QMessageBox::No:
        return anNo;
    default:
        return anCancel;
    }
}

bool TQxMessageBoxDialogs::InputQuery(const QString& Caption, const QString& Prompt, QString& Value)
{
    if (!OnGuiThread())
        return false;
    bool ok = false;
    const QString typed = QInputDialog::getText(QApplication::activeWindow(), Caption, Prompt, QLineEdit::Normal, Value, &ok);
    // Cancelling yields an empty string, so ok decides: Value then stays as it was, while an empty
    // text confirmed with OK is taken over.
    if (ok)
        Value = typed;
    return ok;
}
