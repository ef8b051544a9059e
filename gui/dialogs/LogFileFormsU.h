#pragma once
// The two log-file dialogs of the main window: a comment written into the log, and the problem
// report that asks when and what happened, writes it into the log and starts the upload of the
// log files. Non-modal, on top, centred on the main window; at most one of each is open.

#include "gui/dialogs/LogFilesGuiU.h"

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class TLogAgentCommentFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLogAgentCommentFrm(QWidget* MainWindow = nullptr);

    QPlainTextEdit* memComment() const { return FMemo; }
    QPushButton* btnOK() const { return FOK; }
    QPushButton* btnCancel() const { return FCancel; }

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void OKClick();
    void UpdateOK();

    QPlainTextEdit* FMemo;
    QPushButton* FOK;
    QPushButton* FCancel;
};

class TSaveLogFilesFrm : public QDialog {
    Q_OBJECT
public:
    TSaveLogFilesFrm(ILogFileUpload& Upload, QWidget* MainWindow = nullptr);

    // The marking colour of what still wants an answer (TColor 14145023).
    static QColor MarkColor() { return QColor(255, 213, 215); }

    QDateEdit* dtpDate() const { return FDate; }
    QTimeEdit* dtpTime() const { return FTime; }
    QPlainTextEdit* memBefore() const { return FBefore; }
    QPlainTextEdit* memDescription() const { return FDescription; }
    QLabel* lblLowLogLevel() const { return FLowLevel; }
    QPushButton* btnOK() const { return FOK; }
    QPushButton* btnCancel() const { return FCancel; }
    // The agent changed the date or the time.
    bool DateTimeChosen() const { return FDateTimeChosen; }
    QDateTime ChosenDateTime() const;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void OKClick();
    void UpdateMarks();

    ILogFileUpload& FUpload;
    QDateEdit* FDate;
    QTimeEdit* FTime;
    QPlainTextEdit* FBefore;
    QPlainTextEdit* FDescription;
    QLabel* FLowLevel;
    QPushButton* FOK;
    QPushButton* FCancel;
    bool FDateTimeChosen = false;
    bool FResetting = false;
};

// Shows the comment dialog, or brings the open one to the front.
TLogAgentCommentFrm* ShowLogAgentCommentForm(QWidget* MainWindow);
// While an upload runs, tells so through the information dialog and shows nothing else;
// otherwise shows the upload dialog, or brings the open one to the front.
TSaveLogFilesFrm* ShowSaveLogFilesForm(ILogFileUpload& Upload, ILogFilesGui& Gui, QWidget* MainWindow);
