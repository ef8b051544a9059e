#pragma once
// The SMS panel ("NewSMS" + n): recipients separated by ";", the text with its part count, Send
// sends one request per distinct recipient and closes the panel.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/panels/BasePanelU.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRichEdit;

class TSmsFrm : public TBasePanel, public ISmsPanel {
    Q_OBJECT
public:
    explicit TSmsFrm(TPanelManager* Owner);
    ~TSmsFrm() override;

    void OnCreate() override;
    void AfterHidePanel() override;
    void AddPhoneNumber(const QString& Phone) override;

    void edtPhoneNumberChange();
    void reSmsTextChange();
    void actPasteExecute();
    void pbnGetNumberClick();
    void btnSendClick();
    // Beeps and the truncation notice shown (tests read them).
    int Beeps() const { return FBeeps; }

    QWidget* pnlTop;
    QLabel* lblRecipient;
    QLineEdit* edtPhoneNumber;
    QToolButton* pbnGetNumber;
    TRichEdit* reSmsText;
    QWidget* pnlBottom;
    QLabel* lblInfo;
    QPushButton* btnSend;
    QAction* actPaste;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void UpdateSendButton();
    bool FIgnoreSmsTextChange = false;
    int FBeeps = 0;
};
