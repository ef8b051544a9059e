#pragma once
// Asks before the queue-status window's hidden domains are shown again; OK asks the main window
// to reset them. Non-modal; frees itself.

#include "gui/dialogs/InformationForm.h"

class TOkCancelResetHideQFrm : public TInformationFrm
{
    Q_OBJECT
public:
    explicit TOkCancelResetHideQFrm(QWidget* Parent = nullptr);

protected:
    void OkClicked() override;
};
