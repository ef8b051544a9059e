#include "agent/gui/waitinglists/WaitingListPanelsU.h"

#include "agent/gui/waitinglists/DomainStateFrame.h"
#include "agent/gui/waitinglists/MergedWaitingListFrame.h"
#include "agent/gui/waitinglists/WaitingListFrame.h"

void RegisterWaitingListPanels()
{
    SetMainPanelFactory(TMainPanelKind::mpkWaitingList, PanelClass<TWaitingListFrm>());
    SetMainPanelFactory(TMainPanelKind::mpkMergedWaitingList, PanelClass<TMergedWaitingListFrm>());
    SetMainPanelFactory(TMainPanelKind::mpkDomainState, PanelClass<TDomainStateFrm>());
}
