#pragma once
// A small non-modal notice: an icon, a read-only text and OK (Cancel for the question dialogs
// built on it). ShowInformation is how the agent shows server notices and results without
// blocking; the dialog frees itself through the main window.

#include "QxCommon/SysUtilsU.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TInformationFrm : public QDialog {
    Q_OBJECT
public:
    // How long after being exposed the dialog must have become active not to ring.
    static constexpr int NotifyDelayMs = 250;

    explicit TInformationFrm(QWidget* Parent = nullptr);

    QLabel* imgInfo;
    QPlainTextEdit* memInformation;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    QString Lines() const;
    void SetLines(const QString& Text);
    void SetConfirmStyle(bool Confirm);
    // OK posts the main window's close request before closing.
    void SetOkClosesMainWindow(bool Value) { FPostCloseOnOk = Value; }
    bool OkClosesMainWindow() const { return FPostCloseOnOk; }
    // Hides at once and hands the dialog to the main window to be freed.
    void SelfClose();
    // Rings "IxoDialogueNotification" when the dialog is not active NotifyDelayMs after it was
    // exposed (X11 activates asynchronously).
    void SetNotifyWhenInactive(bool Value) { FNotify = Value; }

    // The lines Text fills when wrapped at Width in Font, a trailing empty line not counted.
    static int DisplayLineCount(const QString& Text, const QFont& Font, int Width);

Q_SIGNALS:
    // The notification check ran; Played tells whether it rang.
    void NotifyChecked(bool Played);

protected:
    virtual void OkClicked();
    virtual void CancelClicked();
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FitToText();
    void PlaceButtons();
    void StartNotifyCheck();

    bool FPostCloseOnOk = false;
    bool FNotify = false;
    bool FExposedOnce = false;
    bool FClosing = false;
};

// Flags of ShowInformation.
enum : unsigned {
    ifCloseMainWindowOnOk = 1,  // OK also closes the main window
    ifShowWithoutMainWindow = 2,  // show even when the main window is absent or hidden
};

// Nothing (null) when the main window is absent or hidden, unless ifShowWithoutMainWindow.
TInformationFrm* ShowInformation(const QString& Caption, const QString& Text, unsigned Flags = 0);
TInformationFrm* ShowInformationFmt(const QString& Caption, const QString& Fmt, const TFormatArgs& Args,
                                    unsigned Flags = 0);
