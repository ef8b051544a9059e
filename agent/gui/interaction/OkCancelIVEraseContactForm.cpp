/*
 * Turns the information dialog into an OK/Cancel question about the InteractionId its caller has
 * set; Cancel keeps the base class's handling.
 */
#include "agent/gui/interaction/OkCancelIVEraseContactForm.h"

#include "gui/dialogs/QxMainFrmIntf.h"

#include <QPushButton>

TOkCancelIVEraseContactFrm::TOkCancelIVEraseContactFrm(QWidget* Parent) : TInformationFrm(Parent)
{
    setObjectName(QStringLiteral("OkCancelIVEraseContactFrm"));
    btnCancel->show();
    SetConfirmStyle(true);
}

void TOkCancelIVEraseContactFrm::OkClicked()
{
    if (IQxMainFrm* main = MainFrm())
        main->IVEraseInteraction(InteractionId);
    TInformationFrm::OkClicked();
}
