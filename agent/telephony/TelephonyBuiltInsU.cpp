// The PBX variants this program carries, one list per registry (a unit of the static library that
// only registered itself would be left out by the linker).

#include "agent/telephony/FSMCallControllerAlcatel3rdU.h"
#include "agent/telephony/FSMCallControllerCS1000U.h"
#include "agent/telephony/FSMCallControllerCentrexU.h"
#include "agent/telephony/FSMCallControllerCiscoIPU.h"
#include "agent/telephony/FSMCallControllerMD1101stU.h"
#include "agent/telephony/FSMCallControllerMD1103rdU.h"
#include "agent/telephony/FSMCallControllerMD1103rdMobXU.h"
#include "agent/telephony/FSMCallControllerMeridian3rdU.h"
#include "agent/telephony/FSMCallControllerMeridianCTIA1stU.h"
#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/FSMCallControllerdApcU.h"
#include "agent/telephony/FSMTAPIAlcatel3rdU.h"
#include "agent/telephony/FSMTAPICS1000U.h"
#include "agent/telephony/FSMTAPICentrexU.h"
#include "agent/telephony/FSMTAPIMD1101stU.h"
#include "agent/telephony/FSMTAPIMD1103rdU.h"
#include "agent/telephony/FSMTAPIMD1103rdMobXU.h"
#include "agent/telephony/FSMTAPICiscoIPU.h"
#include "agent/telephony/FSMTAPIMeridian3rdU.h"
#include "agent/telephony/FSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/FSMTAPIdApcU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony {

// Registers one TAPI machine factory per PBX name. Only the address of each Create is passed, so
// no machine is built here. The twelve names are the same, letter for letter, as in
// RegisterBuiltInCallControllers; a new variant needs a row in both lists, or it has a controller
// without a machine or the reverse.
void RegisterBuiltInTapiMachines()
{
    RegisterTapiMachine(QStringLiteral("Meridian 1:st party MCA"), &TFSMTAPIMeridianMCA1st::Create);
    // The plain first-party name shares the MCA machine, while the CTIA name below has its own.
    // The controllers are paired in the same way, so a change to one of these rows calls for a
    // look at its partner in the other list.
    RegisterTapiMachine(QStringLiteral("Meridian 1:st party"), &TFSMTAPIMeridianMCA1st::Create);
    RegisterTapiMachine(QStringLiteral("Meridian 1:st party CTIA"), &TFSMTAPIMeridianCTIA1st::Create);
    RegisterTapiMachine(QStringLiteral("Meridian 3:rd party"), &TFSMTAPIMeridian3rd::Create);
    RegisterTapiMachine(QStringLiteral("Communication Server 1000"), &TFSMTAPICS1000::Create);
    RegisterTapiMachine(QStringLiteral("MD110 1:st party"), &TFSMTAPIMD1101st::Create);
    RegisterTapiMachine(QStringLiteral("MD110 3:rd party"), &TFSMTAPIMD1103rd::Create);
    RegisterTapiMachine(QStringLiteral("MD110 Mobile Extension"), &TFSMTAPIMD1103rdMobX::Create);
    RegisterTapiMachine(QStringLiteral("Centrex 1:st party"), &TFSMTAPICentrex::Create);
    RegisterTapiMachine(QStringLiteral("Alcatel 3:rd party"), &TFSMTAPIAlcatel3rd::Create);
    RegisterTapiMachine(QStringLiteral("dApc"), &TFSMTAPIdApc::Create);
    RegisterTapiMachine(QStringLiteral("Cisco IP"), &TFSMTAPICiscoIP::Create);
}

// The controller side of the same twelve names. Spelling counts, including forms such as "1:st"
// and "3:rd", because the name is the key under which a factory is registered.
void RegisterBuiltInCallControllers()
{
    // This controller comes from a definition and a class name handed to CallControllerFactory,
    // whereas the other rows pass a class's own Create. The factory is kept in a constant because
    // two names use it: both registrations get an equal factory, and the first cannot empty it for
    // the second.
    const TCallControllerFactory meridian =
        CallControllerFactory(MeridianMCA1stControllerDefinition(), QStringLiteral("TFSMCallControllerMeridianMCA1st"));
    RegisterCallController(QStringLiteral("Meridian 1:st party MCA"), meridian);
    RegisterCallController(QStringLiteral("Meridian 1:st party"), meridian);
    RegisterCallController(QStringLiteral("Meridian 1:st party CTIA"), &TFSMCallControllerMeridianCTIA1st::Create);
    RegisterCallController(QStringLiteral("Meridian 3:rd party"), &TFSMCallControllerMeridian3rd::Create);
    RegisterCallController(QStringLiteral("Communication Server 1000"), &TFSMCallControllerCS1000::Create);
    RegisterCallController(QStringLiteral("MD110 1:st party"), &TFSMCallControllerMD1101st::Create);
    RegisterCallController(QStringLiteral("MD110 3:rd party"), &TFSMCallControllerMD1103rd::Create);
    RegisterCallController(QStringLiteral("MD110 Mobile Extension"), &TFSMCallControllerMD1103rdMobX::Create);
    RegisterCallController(QStringLiteral("Centrex 1:st party"), &TFSMCallControllerCentrex::Create);
    RegisterCallController(QStringLiteral("Alcatel 3:rd party"), &TFSMCallControllerAlcatel3rd::Create);
    RegisterCallController(QStringLiteral("dApc"), &TFSMCallControllerdApc::Create);
    RegisterCallController(QStringLiteral("Cisco IP"), &TFSMCallControllerCiscoIP::Create);
}

} // namespace telephony
