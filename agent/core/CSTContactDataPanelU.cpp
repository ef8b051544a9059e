/*
 * Stores a key's settings and fixes its entry principle at construction; epMandatory never results
 * from this constructor.
 */
#include "agent/core/CSTContactDataPanelU.h"

TContactDataPanelKey::TContactDataPanelKey(const QString& UdataKey, int Rows, bool Edit,
                                           const QString& GuiDescription)
    : FEdit(Edit)
    , FGuiDescription(GuiDescription)
    , FRows(Rows)
    , FUdataKey(UdataKey)
    , FEntryPrinciple(Edit ? epOptional : epLocked)
{
}
