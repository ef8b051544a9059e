#include "agent/telephony/StatesFSMTAPICS1000U.h"

#include "agent/telephony/StatesFSMTAPIMeridian3rdU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony {

namespace {

using namespace taprows;

// The time the switch takes to play one character of a DTMF string.
constexpr int DigitMs = 200;

TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveTapiDefinition(*MeridianThirdTapiDefinition(), QStringLiteral("TFSMTAPICS1000"),
                                               QStringLiteral("StatesFSMTAPICS1000U"));
    TMachineDef<C>& M = def.Machine;
    M.InsertRowAfter(QStringLiteral("SInitialConference"), QStringLiteral("makeConference"), QStringLiteral("unMuteCall"),
                     Row(IsP<MUnMuteCall>(), PostSimple<MLineUnhold>()));
    // The reply waits until the digits have been played (a wait on the machine's clock that
    // telephony's stop ends). A call whose end is on its way (the agent's drop, the far end's
    // hang-up) ends the wait at once, so the drop is not held up by the digits, and gets no
    // "dtmfSent": the call is gone.
    M.ReplaceRow(QStringLiteral("SCallEstablished"), QStringLiteral("sendDtmf"),
                 Row(IsP<MSendDtmf>(), [](C& X) {
                     auto* op = X.As<MSendDtmf>();
                     const int contactId = op->ContactId();
                     const int length = int(op->Digits().size());
                     X.Post(std::make_unique<MLineGenerateDigits>(&X.M, contactId, op->Digits()));
                     const auto list = GlobalCallList();
                     const std::shared_ptr<TQxCall> call = list ? list->CallOf(contactId) : nullptr;
                     if (X.M.Pause(DigitMs * length, [call] { return call && call->Ending(); }) || !call || !call->Ending())
                         X.ReplyWith(std::make_unique<MDtmfSent>(&X.M, contactId));
                     else
                         X.ReplyWith(std::make_unique<MAck>(&X.M, contactId));
                 }));
    // The switch's end of the digits for a call that is being dropped or is gone tells nobody.
    for (const char* state : {"SDropInitiated", "SIdle"}) {
        const QString name = QString::fromLatin1(state);
        const QString first = M.State(name).Rows.Keys().value(0);
        M.InsertRowBefore(name, first, QStringLiteral("done.gone"), Row(IsP<MDone>(), Ack));
    }
    def.IdleStates = {QStringLiteral("SIdle"), QStringLiteral("SOffHook")};
    return def;
}

} // namespace

std::shared_ptr<const TTapiMachineDef> CS1000TapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def = std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
