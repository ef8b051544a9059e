/*
 * Provides two non-modal dialogs that write the agent's words into the log; the second then asks
 * for an upload of the log files. The two Show functions keep each dialog in a static QPointer and
 * bring an existing one forward instead of making another. On showing, a dialog resets its fields,
 * and the fields' change signals keep the OK button and the colour marks current. OK and Cancel
 * close the dialog and schedule its deletion, after which the QPointer reads null and the next
 * request builds a new one.
 */
#include "gui/dialogs/LogFileFormsU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Does not own the dialog. It turns null by itself when the dialog is deleted, through
// CloseAndFree or along with its parent window.
QPointer<TLogAgentCommentFrm>& OpenComment()
{
    static QPointer<TLogAgentCommentFrm> f;
    return f;
}

QPointer<TSaveLogFilesFrm>& OpenUpload()
{
    static QPointer<TSaveLogFilesFrm> f;
    return f;
}

// adjustSize comes first because a dialog not yet shown has no laid-out size. With the main window
// centred at (500, 400), a 420 by 200 dialog goes to (290, 300). Without a main window the
// position is left alone.
void CentreOn(QWidget* Dialog, QWidget* MainWindow)
{
    if (!MainWindow)
        return;
    Dialog->adjustSize();
    const QPoint centre = MainWindow->frameGeometry().center();
    Dialog->move(centre - QPoint(Dialog->width() / 2, Dialog->height() / 2));
}

// Changes only the Base colour. Unmarking takes the application's colour for this kind of widget,
// since the widget's own palette may still hold the mark.
void SetBase(QWidget* W, bool Marked)
{
    QPalette p = W->palette();
    p.setColor(QPalette::Base, Marked ? TSaveLogFilesFrm::MarkColor()
                                      : QApplication::palette(W).color(QPalette::Base));
    W->setPalette(p);
}

// Escape in a memo cancels the dialog instead of doing nothing.
bool IsEscape(QEvent* Event)
{
    return Event->type() == QEvent::KeyPress
           && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape;
}

// Dialogs are freed on the GUI thread once their event is over.
void CloseAndFree(QDialog* Dialog)
{
    Dialog->close();
    Dialog->deleteLater();
}

} // namespace

// -- Comment

TLogAgentCommentFrm::TLogAgentCommentFrm(QWidget* MainWindow) : QDialog(MainWindow)
{
    setWindowTitle(QStringLiteral("Log file - add a comment"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(419, 181);
    setModal(false);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("memComment"));
    FMemo->installEventFilter(this);
    auto* hint = new QLabel(QStringLiteral("Press OK to save the comment to the log file"), this);
    FOK = new QPushButton(QStringLiteral("&OK"), this);
    FOK->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FMemo, 1);
    layout->addLayout(buttons);
    connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { UpdateOK(); });
    connect(FOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseAndFree(this); });
    // No textChanged has come yet, so this gives OK its initial disabled state.
    UpdateOK();
    CentreOn(this, MainWindow);
}

// The title bar's close box only hides the dialog, so the same object can be shown again; clearing
// here keeps the old text from coming back.
void TLogAgentCommentFrm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FMemo->clear();
    FMemo->setFocus();
}

bool TLogAgentCommentFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The focused memo would get the key first, so it is caught here and kept from the memo.
    // Clicking Cancel takes the same path as the mouse.
    if (Watched == FMemo && IsEscape(Event)) {
        FCancel->click();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TLogAgentCommentFrm::UpdateOK()
{
    // Blanks count as text; only a completely empty memo disables OK.
    FOK->setEnabled(!FMemo->toPlainText().isEmpty());
}

void TLogAgentCommentFrm::OKClick()
{
    // An error entry, so the comment reaches the file at every log level.
    Log(TLogType::Error, QStringLiteral("TLogAgentCommentFrm"), QStringLiteral("LogComment"), FMemo->toPlainText());
    CloseAndFree(this);
}

// -- Problem report and upload

TSaveLogFilesFrm::TSaveLogFilesFrm(ILogFileUpload& Upload, QWidget* MainWindow)
    : QDialog(MainWindow), FUpload(Upload)
{
    setWindowTitle(QStringLiteral("Log files - transfer to server"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);

    auto* when = new QGroupBox(QStringLiteral("When did the problem occur?"), this);
    FDate = new QDateEdit(when);
    FDate->setObjectName(QStringLiteral("dtpDate"));
    FDate->setCalendarPopup(true);
    FTime = new QTimeEdit(when);
    FTime->setObjectName(QStringLiteral("dtpTime"));
    FTime->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* note = new QLabel(QStringLiteral("IMPORTANT NOTE: This is not an error report!"), when);
    FLowLevel = new QLabel(QStringLiteral("Your log setting is low. The log files may not be useful."), when);
    FLowLevel->setToolTip(QStringLiteral("Use Ixo Tessaly to change the log level. Please use Debug log level "
                                         "if you have recurring problems."));
    FLowLevel->setWordWrap(true);
    // Case is ignored: "debug" hides the warning, "INFO" shows it. The level is read once, when
    // the dialog is built.
    FLowLevel->setVisible(TQxRegistry().GetLogLevel().compare(QLatin1String("DEBUG"), Qt::CaseInsensitive) != 0);
    auto* notes = new QVBoxLayout;
    notes->addWidget(note);
    notes->addWidget(FLowLevel);
    auto* whenLayout = new QHBoxLayout(when);
    whenLayout->addWidget(FDate);
    whenLayout->addWidget(FTime);
    whenLayout->addLayout(notes, 1);

    auto* before = new QGroupBox(
        QStringLiteral("What happened before the problem occurred? Any information may be valuable!"), this);
    FBefore = new QPlainTextEdit(before);
    FBefore->setObjectName(QStringLiteral("memBefore"));
    (new QVBoxLayout(before))->addWidget(FBefore);
    auto* describe = new QGroupBox(QStringLiteral("Describe the problem, in as much detail as possible!"), this);
    FDescription = new QPlainTextEdit(describe);
    FDescription->setObjectName(QStringLiteral("memDescription"));
    (new QVBoxLayout(describe))->addWidget(FDescription);

    auto* info = new QLabel(QStringLiteral("The information provided will be added to the log file"), this);
    FOK = new QPushButton(QStringLiteral("&OK"), this);
    FOK->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(info, 1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(when);
    layout->addWidget(before, 1);
    layout->addWidget(describe, 1);
    layout->addLayout(buttons);
    // Holds the dialog at its layout's size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QPlainTextEdit* m : {FBefore, FDescription}) {
        m->installEventFilter(this);
        connect(m, &QPlainTextEdit::textChanged, this, [this] { UpdateMarks(); });
    }
    // showEvent changes the date and time too; FResetting keeps that from counting as the agent's
    // choice.
    auto chosen = [this] {
        if (!FResetting) {
            FDateTimeChosen = true;
            UpdateMarks();
        }
    };
    connect(FDate, &QDateEdit::dateChanged, this, chosen);
    connect(FTime, &QTimeEdit::timeChanged, this, chosen);
    connect(FOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseAndFree(this); });
    UpdateMarks();
    // Comes last because the size to centre depends on the finished layout.
    CentreOn(this, MainWindow);
}

QDateTime TSaveLogFilesFrm::ChosenDateTime() const
{
    return QDateTime(FDate->date(), FTime->time());
}

void TSaveLogFilesFrm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FResetting = true;
    FBefore->clear();
    FDescription->clear();
    const QDateTime now = QDateTime::currentDateTime();
    // The limit moves before the date: a dialog reused after midnight still has yesterday as its
    // maximum, which would hold back today's date.
    FDate->setMaximumDate(now.date());
    FDate->setDate(now.date());
    FTime->setTime(now.time());
    FDateTimeChosen = false;
    FResetting = false;
    // While resetting, the date and time handlers were ignored and the memos' handlers saw
    // half-reset fields, so the marks are worked out again from the final state.
    UpdateMarks();
    FDate->setFocus();
}

bool TSaveLogFilesFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if ((Watched == FBefore || Watched == FDescription) && IsEscape(Event)) {
        FCancel->click();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Derives the marks and the OK state afresh from the fields. With FBefore filled and FDescription
// empty, only the latter of the two is marked and OK stays disabled. An untouched date and time is
// marked but does not hold OK back, so the preset moment can be submitted as it is.
void TSaveLogFilesFrm::UpdateMarks()
{
    SetBase(FDate, !FDateTimeChosen);
    SetBase(FTime, !FDateTimeChosen);
    const bool before = !FBefore->toPlainText().isEmpty();
    const bool description = !FDescription->toPlainText().isEmpty();
    SetBase(FBefore, !before);
    SetBase(FDescription, !description);
    FOK->setEnabled(before && description);
}

void TSaveLogFilesFrm::OKClick()
{
    const QString text = QStringLiteral("Problem details:\n") + QStringLiteral("When the error occurred")
                         + QStringLiteral(": ") + ChosenDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"))
                         + QLatin1Char('\n') + QStringLiteral("What happened before the error occurred")
                         + QStringLiteral(": ") + FBefore->toPlainText() + QLatin1Char('\n')
                         + QStringLiteral("Description of the problem") + QStringLiteral(": ")
                         + FDescription->toPlainText();
    // Logged as an error, like the comment, and before the upload is requested, so that the report
    // can go along with the files.
    Log(TLogType::Error, QStringLiteral("TSaveLogFilesFrm"), QStringLiteral("btnOKClick"), text);
    FUpload.SaveLogFiles();
    CloseAndFree(this);
}

// -- Showing

TLogAgentCommentFrm* ShowLogAgentCommentForm(QWidget* MainWindow)
{
    QPointer<TLogAgentCommentFrm>& open = OpenComment();
    // MainWindow matters only when a new dialog is built. For one already on screen show changes
    // nothing, so text typed so far stays.
    if (!open)
        open = new TLogAgentCommentFrm(MainWindow);
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

TSaveLogFilesFrm* ShowSaveLogFilesForm(ILogFileUpload& Upload, ILogFilesGui& Gui, QWidget* MainWindow)
{
    // Tested before the open dialog is looked at, so during an upload even an existing one is not
    // brought forward.
    if (Upload.IsRunning()) {
        Gui.ShowInformation(QString(), QStringLiteral("Log file transfer is already in progress"));
        return nullptr;
    }
    QPointer<TSaveLogFilesFrm>& open = OpenUpload();
    // An existing dialog keeps the Upload it was built with. The dialog stores a reference, so
    // that object must outlive it.
    if (!open)
        open = new TSaveLogFilesFrm(Upload, MainWindow);
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}
