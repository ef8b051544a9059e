#pragma once
// The confirmation of deleting a finished contact from the interaction history: OK hands the
// interaction's id to the main window, which passes it to the interaction view.

#include "gui/dialogs/InformationForm.h"

class TOkCancelIVEraseContactFrm : public TInformationFrm
{
    Q_OBJECT
public:
    explicit TOkCancelIVEraseContactFrm(QWidget* Parent = nullptr);

    // The interaction to delete.
    int InteractionId = 0;

protected:
    void OkClicked() override;
};
