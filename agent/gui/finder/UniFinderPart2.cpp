// Members of the finder's later features (call and queue actions, the Competence tab, call
// information, the dial box, the saved configuration, messages and call forwarding): not built
// yet; each records that it ran.
#include "agent/gui/finder/UniFinderFrame.h"

#include <QLineEdit>

void TUniFinderFrm2::RequestQueueFigures(const QString&)
{
    NotBuilt(QStringLiteral("RequestQueueFigures"));
}
void TUniFinderFrm2::UpdateButtonHints()
{
    NotBuilt(QStringLiteral("UpdateButtonHints"));
}
void TUniFinderFrm2::RequestMarkedQueuePosition()
{
    NotBuilt(QStringLiteral("RequestMarkedQueuePosition"));
}
void TUniFinderFrm2::UpdateCallPersonState(const TPerson&)
{
    NotBuilt(QStringLiteral("UpdateCallPersonState"));
}
void TUniFinderFrm2::RefreshMarkedPresenceLine()
{
    NotBuilt(QStringLiteral("RefreshMarkedPresenceLine"));
}
void TUniFinderFrm2::RefreshCallInformation()
{
    NotBuilt(QStringLiteral("RefreshCallInformation"));
}
