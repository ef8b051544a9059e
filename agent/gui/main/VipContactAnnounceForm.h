#pragma once
// The dialog that tells the agent of VIP contacts waiting in priority queues or waiting lists. For
// queues, while the agent may park the current contact, it asks whether to park it and help: Yes
// asks the server for the VIP contact. A window of the main window's; it frees itself through the
// main window, which it tells when it goes.

#include "gui/dialogs/InformationForm.h"

class QPushButton;
class TMainFrm;

class TVipContactAnnounceFrm : public TInformationFrm {
    Q_OBJECT
public:
    explicit TVipContactAnnounceFrm(TMainFrm& Main);

    // Takes the focus first, so no answer is given by a key meant for another window.
    QPushButton* btnTabStopStealer;
    // The announced contacts wait in queues (not in waiting lists).
    bool IsQueue() const { return bIsQueue; }

    // "pull" for waiting lists, anything else for queues: the dialog's text.
    void SetDomainDistribution(const QString& Value);
    // Whether the agent can park the current contact now: with queues the dialog asks.
    void SetCanAccept(bool Value);
    // Closes as its Cancel button does (nothing is sent).
    void Cancel() { CancelClicked(); }

protected:
    void OkClicked() override;
    void CancelClicked() override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void Gone();

    TMainFrm& FMain;
    bool bIsQueue = false;
    bool FGone = false;
};
