/*
 * Turns the information dialog into a question with a Cancel button and, on OK, calls the host
 * before the inherited OK handling runs.
 */
#include "agent/gui/sessionpanels/OkCancelResetHideQForm.h"

#include "agent/gui/sessionpanels/SessionPanelsHostU.h"

#include <QPushButton>

TOkCancelResetHideQFrm::TOkCancelResetHideQFrm(QWidget* Parent) : TInformationFrm(Parent)
{
    btnCancel->setVisible(true);
    SetConfirmStyle(true);
}

void TOkCancelResetHideQFrm::OkClicked()
{
    if (ISessionPanelsHost* host = SessionPanelsHost())
        host->QueueFormResetHiddenDomains();
    TInformationFrm::OkClicked();
}
