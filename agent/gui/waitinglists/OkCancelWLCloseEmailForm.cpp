/*
 * Asks before a contact is closed and holds the prepared request until the answer: OK moves it on
 * to the host, and if the dialog goes without an OK the request is freed with it.
 */
#include "agent/gui/waitinglists/OkCancelWLCloseEmailForm.h"

#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/link/EngineMessagesU.h"

#include <QPushButton>

TOkCancelWLCloseEmailFrm::TOkCancelWLCloseEmailFrm(QWidget* Parent) : TInformationFrm(Parent)
{
    setObjectName(QStringLiteral("OkCancelWLCloseEmailFrm"));
    SetLines(QStringLiteral("Do you want to close the selected contact?\r\nA closed contact will not be routed to any "
                            "agent,\r\nand can only be found in Interaction View."));
    btnCancel->setVisible(true);
    SetConfirmStyle(true);
}

TOkCancelWLCloseEmailFrm::~TOkCancelWLCloseEmailFrm() = default;

void TOkCancelWLCloseEmailFrm::SetCloseEmailMsg(std::unique_ptr<MDeleteEmails> Msg)
{
    closeMsg = std::move(Msg);
}

void TOkCancelWLCloseEmailFrm::OkClicked()
{
    // The move leaves closeMsg empty, so a second OK sends nothing.
    if (IWaitingListsHost* host = WaitingListsHost(); host && closeMsg)
        host->WLCloseEmail(std::move(closeMsg));
    TInformationFrm::OkClicked();
}
