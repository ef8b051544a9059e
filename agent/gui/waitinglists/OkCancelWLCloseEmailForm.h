#pragma once
// Confirms closing an e-mail contact from a waiting list; OK hands the prepared request to the
// main window, which sends it and waits.

#include "gui/dialogs/InformationForm.h"

#include <memory>

class MDeleteEmails;

class TOkCancelWLCloseEmailFrm : public TInformationFrm {
    Q_OBJECT
public:
    explicit TOkCancelWLCloseEmailFrm(QWidget* Parent = nullptr);
    ~TOkCancelWLCloseEmailFrm() override;
    void SetCloseEmailMsg(std::unique_ptr<MDeleteEmails> Msg);
    MDeleteEmails* CloseEmailMsg() const { return closeMsg.get(); }

protected:
    void OkClicked() override;

private:
    std::unique_ptr<MDeleteEmails> closeMsg;
};
