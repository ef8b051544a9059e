/*
 * Ties two panel kinds to the classes built for them; each kind is checked by itself, so one may
 * be preset without the other.
 */
#include "agent/gui/phone/PhonePanelsU.h"

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/phone/DTMFFrame.h"
#include "agent/gui/phone/SmsFrame.h"

// Kinds a test has filled already keep their factory.
void RegisterPhonePanels()
{
    if (!HasMainPanelFactory(TMainPanelKind::mpkDTMF))
        SetMainPanelFactory(TMainPanelKind::mpkDTMF, PanelClass<TDTMFFrm>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkSms))
        SetMainPanelFactory(TMainPanelKind::mpkSms, PanelClass<TSmsFrm>());
}
