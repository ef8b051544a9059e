/*
 * Moves the held close request to the main window on OK or Cancel, before the base dialog handles
 * the click.
 */
#include "agent/gui/interaction/OkCancelIVCloseEmailForm.h"

#include "gui/dialogs/QxMainFrmIntf.h"

#include "QxCommon/QxMessagingU.h"

#include <QPushButton>

TOkCancelIVCloseEmailFrm::TOkCancelIVCloseEmailFrm(QWidget* Parent) : TInformationFrm(Parent)
{
    setObjectName(QStringLiteral("OkCancelIVCloseEmailFrm"));
    btnCancel->show();
    SetConfirmStyle(true);
}

// Defined here because the unique_ptr can delete only a complete TAsyncMsg, which the header
// merely forward-declares.
TOkCancelIVCloseEmailFrm::~TOkCancelIVCloseEmailFrm() = default;

void TOkCancelIVCloseEmailFrm::SetCloseEmailMsg(std::unique_ptr<TAsyncMsg> Msg)
{
    FCloseEmailMsg = std::move(Msg);
}

void TOkCancelIVCloseEmailFrm::OkClicked()
{
    // Without a main window the request stays in the dialog and is freed with it.
    if (FCloseEmailMsg)
        if (IQxMainFrm* main = MainFrm())
            main->IVCloseEmail(std::move(FCloseEmailMsg));
    TInformationFrm::OkClicked();
}

void TOkCancelIVCloseEmailFrm::CancelClicked()
{
    if (FCloseEmailMsg)
        if (IQxMainFrm* main = MainFrm())
            main->IVCloseEmailAbort(std::move(FCloseEmailMsg));
    TInformationFrm::CancelClicked();
}
