/*
 * Derives its definition from the Meridian third-party controller and changes the switch text, the
 * alternate refusal and the handling of a failed dial, then takes one conference state from the
 * Meridian first-party machine. The result is built on first use and shared as const.
 */
#include "agent/telephony/StatesFSMCallControllerCS1000U.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMeridian3rdU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony {

namespace {

using namespace ctlrows;

TControllerDef Build()
{
    const TControllerDef& base = *MeridianThirdControllerDefinition();
    TControllerDef def = base;
    // The copy brings along the dispatch and hooks; the machine is derived separately to get its
    // own name.
    def.Machine = base.Machine.Derive(QStringLiteral("TFSMCallControllerCS1000"));
    def.StartedText = QStringLiteral(" Switch: CommunicationServer1000");
    def.Dispatch.Replace(QStringLiteral("alternateCalls"), AlternateRefusal(true));

    def.Machine.ReplaceRow(QStringLiteral("SCall"), QStringLiteral("failed.dial"),
                           Row(Is<TOperationFailedMsg>(),
                               [](C& X) {
                                   const int failed = X.Cid();
                                   // The failed call is dropped first. CompleteAndSend comes last
                                   // because the Active test needs the operation still open: a
                                   // plain inquiry yields drop, MCallDropped, failure; a special
                                   // one yields drop, failure.
                                   HandTo(X, BuildDrop(X, failed), failed);
                                   if (Active<MInitiateInquiry>(X))
                                       Send(X, std::make_unique<MCallDropped>(&X.C, failed));
                                   X.CompleteAndSend();
                               },
                               Same<C>(), G(QStringLiteral("inquiry being set up; MLineDial failed"), [](C& X) {
                                   return (Active<MInitiateInquiry>(X) || InitiateSpecial(X))
                                          && X.As<TOperationFailedMsg>()->TapiFunction() == QLatin1StringView("MLineDial");
                               })));
    // Replaces the state inherited from the third-party machine.
    def.Machine.TakeState(MeridianMCA1stControllerDefinition()->Machine, QStringLiteral("SConferencePartTerminated2"));
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> CS1000ControllerDefinition()
{
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
