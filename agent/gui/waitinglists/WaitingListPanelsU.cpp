/*
 * Gives three kinds of main panel their default factory, each only if it has none yet.
 */
#include "agent/gui/waitinglists/WaitingListPanelsU.h"

#include "agent/gui/waitinglists/DomainStateFrame.h"
#include "agent/gui/waitinglists/MergedWaitingListFrame.h"
#include "agent/gui/waitinglists/WaitingListFrame.h"

// Kinds a test has filled already keep their factory.
void RegisterWaitingListPanels()
{
    if (!HasMainPanelFactory(TMainPanelKind::mpkWaitingList))
        SetMainPanelFactory(TMainPanelKind::mpkWaitingList, PanelClass<TWaitingListFrm>());
    // Each kind is tested on its own, so a factory set beforehand for one kind does not stop the
    // others from getting theirs.
    if (!HasMainPanelFactory(TMainPanelKind::mpkMergedWaitingList))
        SetMainPanelFactory(TMainPanelKind::mpkMergedWaitingList, PanelClass<TMergedWaitingListFrm>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkDomainState))
        SetMainPanelFactory(TMainPanelKind::mpkDomainState, PanelClass<TDomainStateFrm>());
}
