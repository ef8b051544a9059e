/*
 * Keeps the one host pointer that the panels read through MainPanelHost() and fills the factories
 * for the feedback, work-item and conversation panels; the pointer starts null, so callers must
 * test it.
 */
#include "agent/gui/mainpanels/MainPanelHostU.h"

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/mainpanels/ConversationFrame.h"
#include "agent/gui/mainpanels/FeedbackFrame.h"
#include "agent/gui/mainpanels/WorkItemFrame.h"

namespace
{
IMainPanelHost* gHost = nullptr;
}

void SetMainPanelHost(IMainPanelHost* Host)
{
    gHost = Host;
}
IMainPanelHost* MainPanelHost()
{
    return gHost;
}

void RegisterMainPanels()
{
    SetMainPanelFactory(TMainPanelKind::mpkFeedback, PanelClass<TFeedbackFrm>());
    SetMainPanelFactory(TMainPanelKind::mpkWorkItem, PanelClass<TWorkItemFrm>());
    SetMainPanelFactory(TMainPanelKind::mpkConversations, PanelClass<TConversationFrm>());
}
