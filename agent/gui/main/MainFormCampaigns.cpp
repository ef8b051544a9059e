// The campaign-record overview window: made on first use by its room's factory, owned by this
// window and freed before the agent goes.
#include "agent/gui/main/MainForm.h"

#include "agent/gui/maincores/MainPanelsU.h"

IPCROverview* TMainFrm::PCROverview() const
{
    return dynamic_cast<IPCROverview*>(FPCROverviewFrm.data());
}

IPCROverview* TMainFrm::OpenPCROverview()
{
    if (!FPCROverviewFrm)
        if (const TMainWindowClass factory = MainWindowFactory(TMainPanelKind::mpkPCROverview))
            FPCROverviewFrm = factory(this);
    return PCROverview();
}

void TMainFrm::ReleasePCROverview()
{
    QWidget* w = FPCROverviewFrm;
    if (!w)
        return;
    FPCROverviewFrm.clear();
    w->hide();
    delete w;
}
