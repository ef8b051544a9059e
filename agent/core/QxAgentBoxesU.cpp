/*
 * Hands the agent's text to the shared ShowInfo dialog.
 */
#include "agent/core/QxAgentFacadesU.h"

#include "QxCommon/QxDialogsU.h"

void ShowAgentInfoBox(const QString& Text)
{
    ShowInfo(Text);
}
