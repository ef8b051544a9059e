/*
 * Builds the state table that drives a call's TAPI machine on Centrex. Build starts from a derived
 * copy of the Meridian first-party definition, borrows whole states and single rows from the MD110
 * first-party one, and edits the rest row by row under string keys. A row with a test stands
 * before the untested row for the same message, so order is part of the behaviour. Two state
 * fields carry decisions forward: FAcceptInitiated records that an offered call was answered, and
 * FDropMsgSent tells SDropInitiated whether the line drop has already been posted.
 */
#include "agent/telephony/StatesFSMTAPICentrexU.h"

#include "agent/telephony/StatesFSMTAPIMD1101stU.h"
#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony
{

namespace
{

using namespace taprows;

// Reads the message as MDropCall, so use this test only in a row that matches IsP<MDropCall>().
TNamedTest<C> OriginIs(TOrigin Origin, const QString& Name)
{
    return Test<C>(Name, [Origin](C& X) { return X.As<MDropCall>()->Origin() == Origin; });
}

// Asked of the running machine for each message: one definition serves every machine, so Build
// cannot settle it.
TNamedTest<C> InquiryCall()
{
    return Test<C>(QStringLiteral("IsInquiryCall"), [](C& X) { return X.M.IsInquiryCall(); });
}

// Arguments for entering SDropInitiated. Pass true only in a row that itself posts MLineDrop, as
// dropCall.server does; rows that merely reply pass false.
std::function<TStateArgs(C&)> DropSent(bool Sent)
{
    return [Sent](C&) { return TStateArgs{{QStringLiteral("FDropMsgSent"), Sent}}; };
}

TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPICentrex"),
                                                             QStringLiteral("StatesFSMTAPICentrexU"));
    TMachineDef<C>& M = def.Machine;
    // The function's static pointer keeps this definition alive, so the reference stays valid
    // after the returned copy is gone.
    const TMachineDef<C>& md110 = MD1101stTapiDefinition()->Machine;
    const QString dropInitiated = QStringLiteral("SDropInitiated");
    const QString incoming = QStringLiteral("SIncomingCall");
    const QString parked = QStringLiteral("SParked");
    const QString direct = QStringLiteral("SDirectTransferPlaceInQInitiated");

    // SInitialInquiry refuses the drop, and direct transfer and place in queue finish in their
    // own state, as on MD110 first party.
    M.TakeState(md110, QStringLiteral("SInitialInquiry"));
    M.DropState(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    M.TakeState(md110, direct);

    // SInitialNormal: a drop before any progress, an offered call with its answer flag cleared.
    const QString initialNormal = QStringLiteral("SInitialNormal");
    M.InsertRowBefore(initialNormal, QStringLiteral("makeCall"), QStringLiteral("dropCall.telephony"),
                      Row(IsP<MDropCall>(), Ack, To<C>(dropInitiated, DropSent(false)),
                          OriginIs(TOrigin::telephony, QStringLiteral("Origin is telephony"))));
    // Without a test, this row takes the drops of every other origin, so it has to follow
    // dropCall.telephony, which is also its anchor key.
    M.InsertRowAfter(initialNormal, QStringLiteral("dropCall.telephony"), QStringLiteral("dropCall"),
                     Row(
                         IsP<MDropCall>(),
                         [](C& X) { X.ReplyWith(std::make_unique<MNotifyOfDrop>(&X.M, X.P->ContactId())); },
                         To<C>(dropInitiated, DropSent(false))));
    // Entering with false gives the two server drop tests of SIncomingCall a defined value to
    // compare.
    M.ReplaceRow(initialNormal, QStringLiteral("offering"),
                 Row(IsP<MOffering>(), Translate, To<C>(incoming, [](C&) {
                         return TStateArgs{{QStringLiteral("FAcceptInitiated"), false}};
                     })));
    M.RemoveRow(initialNormal, QStringLiteral("onHold"));

    // SOffHook: an inquiry call is not dropped here, and moves on at busy or special information.
    const QString offHook = QStringLiteral("SOffHook");
    M.InsertRowBefore(offHook, QStringLiteral("dropCall"), QStringLiteral("dropCall.inquiry"),
                      Row(
                          IsP<MDropCall>(),
                          [](C& X) {
                              Log(TLogType::Debug, X.S.ClassName(), QStringLiteral("HandleSyncMsg"),
                                  QStringLiteral("Operation invalid in state since this is an inquiryCall"),
                                  {X.P->ToString()});
                              // Nothing is posted and the state stays the same, so the refusal
                              // leaves the line untouched.
                              X.ReplyFailure(11003, TReason::wrongState);
                          },
                          Same<C>(), InquiryCall()));
    const auto busySpecial = IsAny<MBusy, MSpecialInfo>(QStringLiteral("MBusy|MSpecialInfo"));
    // The refusal above belongs to SOffHook alone; moving to SOnePart takes the inquiry call out
    // of its reach.
    M.InsertRowBefore(offHook, QStringLiteral("busySpecialInfo"), QStringLiteral("busySpecialInfo.inquiry"),
                      Row(busySpecial, Translate, To<C>(QStringLiteral("SOnePart")), InquiryCall()));

    // SOnePart: a further ringback is only acknowledged.
    M.InsertRowBefore(QStringLiteral("SOnePart"), QStringLiteral("idle"), QStringLiteral("ringback"),
                      Row(IsP<MRingback>(), Ack));

    // SIncomingCall: the answer is remembered; the server's drop goes out at once before it.
    M.ReplaceRow(incoming, QStringLiteral("acceptIncCall"), Row(IsP<MAcceptIncCall>(), [](C& X) {
                     // The row names no target state, so the flag stays on SIncomingCall for a
                     // later drop to read.
                     X.S.SetField(QStringLiteral("FAcceptInitiated"), true);
                     X.Post(std::make_unique<MLineAnswer>(&X.M, X.P->ContactId()));
                     X.ReplyAck();
                 }));
    // The two tests exclude each other. A server drop with the flag false posts MLineDrop and
    // enters SDropInitiated with FDropMsgSent true; after acceptIncCall the flag is true, so the
    // drop is only acknowledged and FDropMsgSent is false. Drops of other origins pass on to
    // dropCall.
    const auto fromServer = [](bool Accepted) {
        return Test<C>(Accepted ? QStringLiteral("Origin is server; FAcceptInitiated set")
                                : QStringLiteral("Origin is server; FAcceptInitiated not set"),
                       [Accepted](C& X) {
                           return X.As<MDropCall>()->Origin() == TOrigin::server &&
                                  X.S.Field(QStringLiteral("FAcceptInitiated")).toBool() == Accepted;
                       });
    };
    M.InsertRowBefore(incoming, QStringLiteral("dropCall"), QStringLiteral("dropCall.server.accepted"),
                      Row(IsP<MDropCall>(), Ack, To<C>(dropInitiated, DropSent(false)), fromServer(true)));
    M.InsertRowBefore(incoming, QStringLiteral("dropCall"), QStringLiteral("dropCall.server"),
                      Row(IsP<MDropCall>(), PostSimple<MLineDrop>(), To<C>(dropInitiated, DropSent(true)),
                          fromServer(false)));

    // SParked: no inquiry; direct transfer and place in queue as on MD110 first party.
    M.RemoveRow(parked, QStringLiteral("initiateInquiry"));
    // These rows lead to the direct transfer state taken from MD110 above, so the rows and that
    // state belong together.
    for (const char* key : {"directTransferCall", "placeInQueue.dropCall"})
        M.ReplaceRow(parked, QString::fromLatin1(key), md110.State(parked).Rows.At(QString::fromLatin1(key)));

    // SDropInitiated: a late answer finds no call.
    M.InsertRowBefore(dropInitiated, QStringLiteral("progress.first"), QStringLiteral("acceptIncCall"),
                      Row(IsP<MAcceptIncCall>(), [](C& X) { X.ReplyFailure(11001, TReason::noCall); }));

    // Clearing the derived table also removes any entry for the state dropped above. A request
    // that fails during direct transfer or place in queue returns the call to SParked.
    def.ReplyErrorFallback = {};
    def.ReplyErrorFallback.Add(direct, parked);
    def.InquiryFlag = [](TCallKind Kind) { return Kind == TCallKind::Inquiry || Kind == TCallKind::InquiryDial; };
    def.IdlePauseMs = KCentrexIdlePauseMs;
    return def;
}

} // namespace

// Built on the first call and shared from then on; C++ runs the static's initialisation once even
// when threads call together.
std::shared_ptr<const TTapiMachineDef> CentrexTapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def =
        std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
