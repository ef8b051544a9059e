#pragma once
// The mail reader as the window holds it: a panel of a manager of 800 x 600, shown.
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "gui/panels/PanelManagerU.h"

namespace mailbench {

// The reader registered in Mgr and shown; null when the manager gives none.
inline TMailReadPanel* ShownReader(TPanelManager& Mgr)
{
    Mgr.Initialize(1);
    auto* reader = qobject_cast<TMailReadPanel*>(
        Mgr.RegisterPanel(PanelClass<TMailReadPanel>(), QStringLiteral("MailReader"), nullptr, ppRRBal, false));
    if (reader) {
        Mgr.resize(800, 600);
        Mgr.show();
    }
    return reader;
}

} // namespace mailbench
