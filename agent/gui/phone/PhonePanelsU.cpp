#include "agent/gui/phone/PhonePanelsU.h"

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/phone/DTMFFrame.h"
#include "agent/gui/phone/SmsFrame.h"

void RegisterPhonePanels()
{
    SetMainPanelFactory(TMainPanelKind::mpkDTMF, PanelClass<TDTMFFrm>());
    SetMainPanelFactory(TMainPanelKind::mpkSms, PanelClass<TSmsFrm>());
}
