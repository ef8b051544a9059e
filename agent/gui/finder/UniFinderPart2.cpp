// Members of the finder's later features (call and queue actions, the Competence tab, call
// information, the dial box, the saved configuration, the details and activities pages, messages
// and call forwarding): not built yet; each records that it ran.
#include "agent/gui/finder/UniFinderFrame.h"

#include <QLineEdit>

void TUniFinderFrm2::RefreshDetails()
{
    NotBuilt(QStringLiteral("RefreshDetails"));
}
void TUniFinderFrm2::ClearFutureActivities()
{
    NotBuilt(QStringLiteral("ClearFutureActivities"));
}
void TUniFinderFrm2::ShowFutureActivities(const TQxObjectList&, bool)
{
    NotBuilt(QStringLiteral("ShowFutureActivities"));
}
void TUniFinderFrm2::UpdatePresenceButtons()
{
    NotBuilt(QStringLiteral("UpdatePresenceButtons"));
}
