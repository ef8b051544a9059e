#pragma once
// The confirmation of closing waiting mails from the interaction view. The dialog holds its own
// close request: OK hands exactly that one to the main window (which has the view send it), Cancel
// hands it over to be freed; a dialog closed otherwise, or outliving the view, frees it itself.

#include "gui/dialogs/InformationForm.h"

#include <memory>

class TAsyncMsg;

class TOkCancelIVCloseEmailFrm : public TInformationFrm
{
    Q_OBJECT
public:
    explicit TOkCancelIVCloseEmailFrm(QWidget* Parent = nullptr);
    ~TOkCancelIVCloseEmailFrm() override;

    void SetCloseEmailMsg(std::unique_ptr<TAsyncMsg> Msg);
    TAsyncMsg* CloseEmailMsg() const { return FCloseEmailMsg.get(); }

protected:
    void OkClicked() override;
    void CancelClicked() override;

private:
    std::unique_ptr<TAsyncMsg> FCloseEmailMsg;
};
