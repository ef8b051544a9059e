// The interaction view's requests through the main window: its close and delete dialogs' answers
// and the server's answer to a close request go to the registered panel "InteractionView" (nothing
// while none is open; a request then is freed), and the view's mail reader is a read panel of the
// window's own.
#include "agent/gui/main/MainForm.h"

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/link/AgentMessagesU.h"

#include "QxCommon/QxMessagingU.h"

#include <QPointer>

namespace
{

IInteractionViewPanel* InteractionView(const TMainFrm& Frm)
{
    return dynamic_cast<IInteractionViewPanel*>(Frm.FindMainPanel(QStringLiteral("InteractionView")));
}

} // namespace

void TMainFrm::InstallInteractionViewHost()
{
    SetReadPanelProvider([frm = QPointer<TMainFrm>(this)](const QString& PanelId) -> IMailReadPanel* {
        return frm ? frm->GetReadPanel(true, false, PanelId, false) : nullptr;
    });
}

void TMainFrm::IVCloseEmail(std::unique_ptr<TAsyncMsg> Msg)
{
    if (IInteractionViewPanel* view = InteractionView(*this))
        view->PerformCloseEmail(std::move(Msg));
}

void TMainFrm::IVCloseEmailAbort(std::unique_ptr<TAsyncMsg> Msg)
{
    if (IInteractionViewPanel* view = InteractionView(*this))
        view->ClearCloseEmailMsg(std::move(Msg));
}

void TMainFrm::IVCloseEmailStatus(const MDeleteEmailsStatus& Msg)
{
    if (IInteractionViewPanel* view = InteractionView(*this))
        view->UpdateClosedEmailStatus(Msg.ClosedEmails());
}

void TMainFrm::IVEraseInteraction(int InteractionId)
{
    if (IInteractionViewPanel* view = InteractionView(*this))
        view->EraseInteraction(InteractionId);
}
