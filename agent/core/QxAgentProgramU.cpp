#include "agent/core/QxAgentProgramU.h"

#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxDialogsU.h"

void LoadProgramStartTables()
{
    (void)GetOSDescription();
    (void)DirectoryFieldLabels();
    // The first look-up fills the error-text table.
    (void)GetSPErrorText(QString(), 1);
}
