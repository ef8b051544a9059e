/*
 * Builds the reference table of the Meridian call machine: states made of keyed rows, the
 * translation of switch events into telephony events, the fallback after a failed request, and the
 * choice of the first state. Requests mostly just post a TAPI operation; the state then changes
 * when the switch's event arrives, and Translate reports that event to the server. Where a state
 * has several rows for one message, the guarded or narrower row stands first. Variants copy the
 * table and patch it by state name and row key, so renaming or reordering rows here also affects
 * them.
 */
#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"

#include "agent/telephony/TapiRowsU.h"

#include "QxCommon/LogU.h"

namespace telephony {

namespace {

using namespace taprows;

// Makes the callable that fills the fields of the inquiry state from the message that causes the
// transition. For an MInitiateInquiry with inquiry contact 7 and destination "200" it gives
// FContactIdInquiry 7, FDestAddress "200" and the class name of MInitiateInquiry as FOperation.
// All four fields are set for each operation; those an operation has no value for come from NoId
// or NoText.
std::function<TStateArgs(C&)> InquiryArgs(int (*Inquiry)(C&), QString (*Dest)(C&), const QString& Operation,
                                          QString (*Method)(C&))
{
    // Captures by value, because the callable is stored in the table and runs long after this
    // function has returned.
    return [=](C& X) {
        return TStateArgs{{QStringLiteral("FContactIdInquiry"), Inquiry(X)},
                          {QStringLiteral("FDestAddress"), Dest(X)},
                          {QStringLiteral("FOperation"), Operation},
                          {QStringLiteral("FPlaceInQueueMethod"), Method(X)}};
    };
}

QString NoText(C&)
{
    return QString();
}
// Stands in for an inquiry contact where the operation has none. The row that reads
// FContactIdInquiry is guarded by FOperation, so this 0 is not used as a contact id.
int NoId(C&)
{
    return 0;
}

void BuildStates(TMachineDef<C>& M)
{
    // Passed explicitly where a row has a test but stays in its state, since the test comes after
    // the next state in the argument list.
    const TNext<C> same = Same<C>();

    // Start of an ordinary call, outgoing or incoming. makeCall leaves the state alone: the dial
    // tone moves an outgoing call to SOffHook, and an offering moves an incoming one to
    // SIncomingCall. A hold at this point is answered with a failure and ends in SIdle.
    auto& initialNormal = M.AddState(QStringLiteral("SInitialNormal"));
    initialNormal.Rows
        .Add(QStringLiteral("makeCall"),
             Row(IsP<MMakeCall>(), PostAck<MMakeCall>([](C& X, MMakeCall& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineMakeCall>(&X.M, Op.ContactId(), Op.DestAddress());
                 })))
        .Add(QStringLiteral("sendDtmf"),
             Row(IsP<MSendDtmf>(),
                 PostAck<MSendDtmf>([](C& X, MSendDtmf& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     // No call exists yet to send digits on, so the digits are dialled as the
                     // destination of a new call. SetSecret has to be called before the operation
                     // is handed over for posting.
                     auto call = std::make_unique<MLineMakeCall>(&X.M, Op.ContactId(), Op.Digits());
                     call->SetSecret();
                     return call;
                 }),
                 To<C>(QStringLiteral("SDtmfCode"))))
        .Add(QStringLiteral("offering"), Row(IsP<MOffering>(), Translate, To<C>(QStringLiteral("SIncomingCall"))))
        .Add(QStringLiteral("dialtone"), Row(IsP<MDialtone>(), Translate, To<C>(QStringLiteral("SOffHook"))))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))))
        .Add(QStringLiteral("onHold"),
             Row(IsP<MOnHold>(), [](C& X) { X.ReplyFailure(11008, TReason::tapiError); }, To<C>(QStringLiteral("SIdle"))));
    // The default rows go in after the state's own rows, here and in each state below. A message
    // whose own row a variant removes is then left to them.
    AddTapiDefaultRows(initialNormal);

    // Start of a consultation call, whose destination was put into FDestAddress when the initial
    // state was chosen. Neither dropCall row posts MLineDrop: they only answer, with an
    // acknowledgement if the drop came from telephony and MNotifyOfDrop otherwise, and leave the
    // actual drop to SDropInitiated.
    auto& initialInquiry = M.AddState(QStringLiteral("SInitialInquiry"));
    initialInquiry.Rows
        .Add(QStringLiteral("dropCall.telephony"),
             Row(IsP<MDropCall>(), Ack, To<C>(QStringLiteral("SDropInitiated")),
                 Test<C>(QStringLiteral("Origin is telephony"),
                         [](C& X) { return X.As<MDropCall>()->Origin() == TOrigin::telephony; })))
        .Add(QStringLiteral("dropCall"),
             Row(IsP<MDropCall>(), [](C& X) { X.ReplyWith(std::make_unique<MNotifyOfDrop>(&X.M, X.P->ContactId())); },
                 To<C>(QStringLiteral("SDropInitiated"))))
        .Add(QStringLiteral("dialtone"),
             Row(IsP<MDialtone>(),
                 [](C& X) {
                     // The dial tone is reported as MOffHook first, then the stored destination is
                     // dialled on the contact that reported it.
                     X.ReplyWith(X.Translate());
                     X.Post(std::make_unique<MLineDial>(&X.M, X.P->ContactId(), X.S.Field(QStringLiteral("FDestAddress")).toString()));
                 },
                 To<C>(QStringLiteral("SOffHook"))));
    AddTapiDefaultRows(initialInquiry);

    auto& initialConference = M.AddState(QStringLiteral("SInitialConference"));
    initialConference.Rows
        .Add(QStringLiteral("makeConference"),
             Row(IsP<MMakeConference>(), PostAck<MMakeConference>([](C& X, MMakeConference& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     // The same operation that completes a transfer; only the mode makes it join
                     // the two calls in a conference instead.
                     return std::make_unique<MLineCompleteTransfer>(&X.M, Op.ContactIdFirst(), Op.ContactIdInquiry(),
                                                                    TTransferMode::conference);
                 })))
        .Add(QStringLiteral("onHoldPendTransfer"), Row(IsP<MOnHoldPendTransfer>(), Ack))
        .Add(QStringLiteral("connected"), Row(IsP<MConnected>(), Translate, To<C>(QStringLiteral("SCallEstablished"))));
    AddTapiDefaultRows(initialConference);

    // Reached from SInitialInquiry before any drop has been posted. The first sign of progress
    // from the switch triggers MLineDrop, and FDropMsgSent keeps later ones from posting it again.
    // With MDialtone, MDialing, MIdle in that order, the first posts the drop, the second is only
    // acknowledged, and the third reports MCallDropped and goes to SIdle.
    auto& dropInitiated = M.AddState(QStringLiteral("SDropInitiated"));
    const auto progress =
        IsAny<MDialtone, MDialing, MProceeding, MRingback, MSpecialInfo, MBusy, MConnected>(QStringLiteral("progress event"));
    dropInitiated.Rows
        .Add(QStringLiteral("progress.first"),
             Row(progress,
                 [](C& X) {
                     X.Post(std::make_unique<MLineDrop>(&X.M, X.P->ContactId()));
                     // Must be set in the same step as the post, otherwise the next progress event
                     // would pass the test and drop the call a second time.
                     X.S.SetField(QStringLiteral("FDropMsgSent"), true);
                     X.ReplyAck();
                 },
                 same,
                 Test<C>(QStringLiteral("FDropMsgSent is false"),
                         [](C& X) { return !X.S.Field(QStringLiteral("FDropMsgSent")).toBool(); })))
        .Add(QStringLiteral("progress.again"), Row(progress, Ack))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))));
    AddTapiDefaultRows(dropInitiated);

    // A call made just to dial digits. It is dropped as soon as a dial tone is seen, and MIdle
    // then ends it. The "event" row matches the common base of TAPI events, so it has to stay
    // behind the dialtone and idle rows.
    auto& dtmfCode = M.AddState(QStringLiteral("SDtmfCode"));
    dtmfCode.Rows.Add(QStringLiteral("dropCall"), Row(IsP<MDropCall>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("dialtone"), Row(IsP<MDialtone>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))))
        .Add(QStringLiteral("event"), Row(IsP<TTAPIEventMsg>(), [](C& X) {
                 X.LogError(QStringLiteral("Unexpected event"), X.P->ToString());
                 X.ReplyAck();
             }));
    AddTapiDefaultRows(dtmfCode);

    // Dialling progress is acknowledged without a report. Busy and special information are
    // reported but leave the state unchanged, so the call stays here until it is dropped or goes
    // idle. A call can also connect straight from here, without passing through SOnePart.
    auto& offHook = M.AddState(QStringLiteral("SOffHook"));
    offHook.Rows.Add(QStringLiteral("dropCall"), Row(IsP<MDropCall>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("dialingProceeding"), Row(IsAny<MDialing, MProceeding>(QStringLiteral("MDialing|MProceeding")), Ack))
        .Add(QStringLiteral("ringback"), Row(IsP<MRingback>(), Translate, To<C>(QStringLiteral("SOnePart"))))
        .Add(QStringLiteral("connected"), Row(IsP<MConnected>(), Translate, To<C>(QStringLiteral("SCallEstablished"))))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))))
        .Add(QStringLiteral("busySpecialInfo"), Row(IsAny<MBusy, MSpecialInfo>(QStringLiteral("MBusy|MSpecialInfo")), Translate));
    AddTapiDefaultRows(offHook);

    auto& onePart = M.AddState(QStringLiteral("SOnePart"));
    onePart.Rows.Add(QStringLiteral("dropCall"), Row(IsP<MDropCall>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("connected"), Row(IsP<MConnected>(), Translate, To<C>(QStringLiteral("SCallEstablished"))))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))));
    AddTapiDefaultRows(onePart);

    // Accepting only posts MLineAnswer. The state holds until MConnected confirms the answer, or
    // until MIdle shows that the call has gone.
    auto& incoming = M.AddState(QStringLiteral("SIncomingCall"));
    incoming.Rows.Add(QStringLiteral("acceptIncCall"), Row(IsP<MAcceptIncCall>(), PostSimple<MLineAnswer>()))
        .Add(QStringLiteral("dropCall"), Row(IsP<MDropCall>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("connected"), Row(IsP<MConnected>(), Translate, To<C>(QStringLiteral("SCallEstablished"))))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))));
    AddTapiDefaultRows(incoming);

    // Muting posts MLineHold and nothing more; the hold event that follows reports MCallMuted and
    // moves the call to SParked. A place in queue is served only for the method that
    // MethodIsDropCall accepts, by dropping the call, and other methods go to UnknownPlaceInQueue.
    auto& established = M.AddState(QStringLiteral("SCallEstablished"));
    established.Rows.Add(QStringLiteral("muteCall"), Row(IsP<MMuteCall>(), PostSimple<MLineHold>()))
        .Add(QStringLiteral("dropCall"), Row(IsP<MDropCall>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("sendDtmf"),
             Row(IsP<MSendDtmf>(), PostAck<MSendDtmf>([](C& X, MSendDtmf& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     // Posting the digits is only acknowledged; MDtmfSent is reported later, when
                     // the "done" row translates MDone.
                     return std::make_unique<MLineGenerateDigits>(&X.M, Op.ContactId(), Op.Digits());
                 })))
        .Add(QStringLiteral("directTransferCall"),
             Row(IsP<MDirectTransferCall>(),
                 PostAck<MDirectTransferCall>([](C& X, MDirectTransferCall& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineBlindTransfer>(&X.M, Op.ContactId(), Op.DestAddress());
                 })))
        .Add(QStringLiteral("placeInQueue.dropCall"), Row(IsP<MPlaceInQueue>(), PostSimple<MLineDrop>(), same, MethodIsDropCall()))
        .Add(QStringLiteral("placeInQueue"), Row(IsP<MPlaceInQueue>(), UnknownPlaceInQueue()))
        .Add(QStringLiteral("alternateCalls"),
             Row(IsP<MAlternateCalls>(), PostAck<MAlternateCalls>([](C& X, MAlternateCalls& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineSwapHold>(&X.M, Op.ContactIdToPark(), Op.ContactIdToActivate());
                 })))
        .Add(QStringLiteral("initiateInquiry"),
             Row(IsP<MInitiateInquiry>(), PostAck<MInitiateInquiry>([](C& X, MInitiateInquiry& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     // Takes the existing call first and the contact of the new consultation call
                     // second; the row in the inquiry state builds the same operation from a
                     // stored id.
                     return std::make_unique<MLineSetUpTransfer>(&X.M, Op.ContactIdFirst(), Op.ContactIdInquiry());
                 })))
        .Add(QStringLiteral("transferCall"),
             Row(IsP<MTransferCall>(), PostAck<MTransferCall>([](C& X, MTransferCall& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineCompleteTransfer>(&X.M, Op.ContactIdFirst(), Op.ContactIdInquiry(),
                                                                    TTransferMode::transfer);
                 })))
        .Add(QStringLiteral("connected"), Row(IsP<MConnected>(), Ack))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))))
        .Add(QStringLiteral("onHold"),
             Row(IsAny<MOnHold, MOnHoldPendTransfer>(QStringLiteral("MOnHold|MOnHoldPendTransfer")), Translate,
                 To<C>(QStringLiteral("SParked"))))
        .Add(QStringLiteral("done"), Row(IsP<MDone>(), Translate));
    AddTapiDefaultRows(established);

    // One name shared by the three transitions below and the AddState that defines the state; the
    // fallback in BuildReference spells it out again and must match.
    const QString inquiryState = QStringLiteral("SInquiryDirectTransferPlaceInQInitiated");
    // An inquiry, a direct transfer or a place in queue cannot go ahead on a held call here. Each
    // of these rows posts MLineUnhold, stores the wanted operation in the fields of the inquiry
    // state and waits there for the call to come back. transferCall is the exception and is posted
    // directly. A plain return is reported as MCallUnMuted, built by hand because MConnected would
    // translate to MCallConnected.
    auto& parked = M.AddState(QStringLiteral("SParked"));
    parked.Rows
        .Add(QStringLiteral("initiateInquiry"),
             Row(IsP<MInitiateInquiry>(), PostSimple<MLineUnhold>(),
                 To<C>(inquiryState,
                       InquiryArgs([](C& X) { return X.As<MInitiateInquiry>()->ContactIdInquiry(); },
                                   [](C& X) { return X.As<MInitiateInquiry>()->DestAddress(); },
                                   MInitiateInquiry::StaticClassName(), NoText))))
        .Add(QStringLiteral("directTransferCall"),
             Row(IsP<MDirectTransferCall>(), PostSimple<MLineUnhold>(),
                 To<C>(inquiryState, InquiryArgs(NoId, [](C& X) { return X.As<MDirectTransferCall>()->DestAddress(); },
                                                 MDirectTransferCall::StaticClassName(), NoText))))
        .Add(QStringLiteral("placeInQueue.dropCall"),
             Row(IsP<MPlaceInQueue>(), PostSimple<MLineUnhold>(),
                 To<C>(inquiryState, InquiryArgs(NoId, NoText, MPlaceInQueue::StaticClassName(),
                                                 [](C& X) { return X.As<MPlaceInQueue>()->Method(); })),
                 MethodIsDropCall()))
        .Add(QStringLiteral("placeInQueue"), Row(IsP<MPlaceInQueue>(), UnknownPlaceInQueue()))
        .Add(QStringLiteral("unMuteCall"), Row(IsP<MUnMuteCall>(), PostSimple<MLineUnhold>()))
        .Add(QStringLiteral("transferCall"),
             Row(IsP<MTransferCall>(), PostAck<MTransferCall>([](C& X, MTransferCall& Op) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineCompleteTransfer>(&X.M, Op.ContactIdFirst(), Op.ContactIdInquiry(),
                                                                    TTransferMode::transfer);
                 })))
        .Add(QStringLiteral("dropCall"), Row(IsP<MDropCall>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("onHold"), Row(IsAny<MOnHold, MOnHoldPendTransfer>(QStringLiteral("MOnHold|MOnHoldPendTransfer")), Ack))
        .Add(QStringLiteral("retrieved"),
             Row(IsAny<MConferenced, MConnected>(QStringLiteral("MConferenced|MConnected")),
                 [](C& X) { X.ReplyWith(std::make_unique<MCallUnMuted>(&X.M, X.P->ContactId())); },
                 To<C>(QStringLiteral("SCallEstablished"))))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))));
    AddTapiDefaultRows(parked);

    // Waits for the unhold to take effect, then carries out the stored operation. For contact 5
    // parked and an inquiry with contact 7, MConnected posts MLineSetUpTransfer(5, 7), reports
    // contact 5 unmuted and goes to SCallEstablished. MIdle instead means the call ended while
    // waiting, and the operation is given up.
    auto& inquiry = M.AddState(inquiryState);
    // Compares with the class name that InquiryArgs stored, so both sides must use StaticClassName
    // of the same message. Name is captured by value because the test outlives this call.
    auto operationIs = [](const QString& Name) {
        return Test<C>(QStringLiteral("FOperation is ") + Name,
                       [Name](C& X) { return X.S.Field(QStringLiteral("FOperation")).toString() == Name; });
    };
    // Wraps a factory into an action that posts its operation and then reports the call unmuted.
    // The factory runs anew for each event, so contact and fields are read when the call connects,
    // not when the table is built.
    auto unmutedAfter = [](std::function<std::unique_ptr<TTAPIOpMsg>(C&)> Make) {
        return [Make](C& X) {
            X.Post(Make(X));
            X.ReplyWith(std::make_unique<MCallUnMuted>(&X.M, X.P->ContactId()));
        };
    };
    inquiry.Rows.Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))))
        .Add(QStringLiteral("connected.inquiry"),
             Row(IsP<MConnected>(), unmutedAfter([](C& X) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineSetUpTransfer>(&X.M, X.P->ContactId(),
                                                                 X.S.Field(QStringLiteral("FContactIdInquiry")).toInt());
                 }),
                 To<C>(QStringLiteral("SCallEstablished")), operationIs(MInitiateInquiry::StaticClassName())))
        .Add(QStringLiteral("connected.directTransfer"),
             Row(IsP<MConnected>(), unmutedAfter([](C& X) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineBlindTransfer>(&X.M, X.P->ContactId(),
                                                                 X.S.Field(QStringLiteral("FDestAddress")).toString());
                 }),
                 To<C>(QStringLiteral("SCallEstablished")), operationIs(MDirectTransferCall::StaticClassName())))
        .Add(QStringLiteral("connected"),
             Row(IsP<MConnected>(), unmutedAfter([](C& X) -> std::unique_ptr<TTAPIOpMsg> {
                     // Unguarded and therefore last. Only three rows of SParked lead into this
                     // state, so what reaches this point is the place in queue, which is completed
                     // by dropping the call.
                     return std::make_unique<MLineDrop>(&X.M, X.P->ContactId());
                 }),
                 To<C>(QStringLiteral("SCallEstablished"))));
    AddTapiDefaultRows(inquiry);

    // The "done" row has to stand before "event", which would translate MDone into MDtmfSent.
    auto& idle = M.AddState(QStringLiteral("SIdle"));
    // The switch's end of the digits of a call that has ended: its end went to the server before,
    // so no "dtmfSent" follows it.
    idle.Rows.Add(QStringLiteral("done"), Row(IsP<MDone>(), [](C& X) {
                      Log(TLogType::Debug, X.S.ClassName(), QStringLiteral("HandleMessage"),
                          QStringLiteral("Digits done for a call that has ended"), {X.P->ToString()});
                      X.ReplyAck();
                  }))
        .Add(QStringLiteral("event"), Row(IsP<TTAPIEventMsg>(), Translate));
    AddTapiDefaultRows(idle);
}

// Translation for events that carry over nothing but the contact id. Matching is by dynamic_cast,
// so a class derived from From would match as well.
template <class From, class To>
TTapiTranslation Simple()
{
    return TTapiTranslation{[](const TQxMessage& M) { return dynamic_cast<const From*>(&M) != nullptr; },
                            [](IQxMsgHandler* R, const TTelephonyBaseMsg& E) -> std::unique_ptr<TTelephonyEventMsg> {
                                return std::make_unique<To>(R, E.ContactId());
                            },
                            To::StaticClassName()};
}

void BuildTranslations(TKeyedList<TTapiTranslation>& T)
{
    T.Add(QStringLiteral("MOffering"),
          TTapiTranslation{[](const TQxMessage& M) { return dynamic_cast<const MOffering*>(&M) != nullptr; },
                           [](IQxMsgHandler* R, const TTelephonyBaseMsg& E) -> std::unique_ptr<TTelephonyEventMsg> {
                               // Not a Simple translation, because the caller's number has to be
                               // carried over too. The static_cast relies on the predicate above
                               // having matched the message first.
                               return std::make_unique<MRingingDetected>(R, E.ContactId(),
                                                                         static_cast<const MOffering&>(E).ANumber());
                           },
                           MRingingDetected::StaticClassName()});
    T.Add(QStringLiteral("MDialtone"), Simple<MDialtone, MOffHook>());
    T.Add(QStringLiteral("MRingback"), Simple<MRingback, MRingbackDetected>());
    T.Add(QStringLiteral("MBusy"), Simple<MBusy, MBusyDetected>());
    T.Add(QStringLiteral("MSpecialInfo"), Simple<MSpecialInfo, MSpecialInfoDetected>());
    T.Add(QStringLiteral("MConnected"), Simple<MConnected, MCallConnected>());
    // The three kinds of hold all become MCallMuted, so the server is not told why a call was
    // held. MDialing and MProceeding have no entry here; the rows that expect them acknowledge
    // them without translating.
    T.Add(QStringLiteral("MOnHold"), Simple<MOnHold, MCallMuted>());
    T.Add(QStringLiteral("MOnHoldPendConf"), Simple<MOnHoldPendConf, MCallMuted>());
    T.Add(QStringLiteral("MOnHoldPendTransfer"), Simple<MOnHoldPendTransfer, MCallMuted>());
    T.Add(QStringLiteral("MConferenced"), Simple<MConferenced, MCallUnMuted>());
    T.Add(QStringLiteral("MIdle"), Simple<MIdle, MCallDropped>());
    T.Add(QStringLiteral("MDone"), Simple<MDone, MDtmfSent>());
}

TTapiMachineDef BuildReference()
{
    TTapiMachineDef def;
    def.Machine.Name = QStringLiteral("TFSMTAPIMeridianMCA1st");
    def.Module = QStringLiteral("StatesFSMTAPIMeridianMCA1stU");
    BuildStates(def.Machine);
    BuildTranslations(def.Translations);
    // If the request fails while the machine waits for a parked call to come back, the call is
    // taken to be still on hold, so the machine returns to SParked.
    def.ReplyErrorFallback.Add(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"), QStringLiteral("SParked"));
    // Picks the first state by the kind of call. Only InquiryDial keeps the destination, since its
    // state dials by itself on the dial tone; a normal call gets its destination later with
    // MMakeCall. Any other kind starts in SInitialNormal.
    def.Initial = [](TCallKind Kind, const QString& DestAddress) -> std::pair<QString, TStateArgs> {
        switch (Kind) {
        case TCallKind::Conference:
            return {QStringLiteral("SInitialConference"), {}};
        case TCallKind::InquiryDial:
            return {QStringLiteral("SInitialInquiry"), {{QStringLiteral("FDestAddress"), DestAddress}}};
        default:
            return {QStringLiteral("SInitialNormal"), {}};
        }
    };
    return def;
}

} // namespace

std::shared_ptr<const TTapiMachineDef> MeridianMCA1stTapiDefinition()
{
    // Built on the first call and kept for the life of the program; the language guarantees a
    // single initialisation even if several threads arrive together.
    static const std::shared_ptr<const TTapiMachineDef> def = std::make_shared<const TTapiMachineDef>(BuildReference());
    return def;
}

TTapiMachineDef DeriveMeridianMCA1stTapiDefinition(const QString& VariantName, const QString& Module)
{
    const TTapiMachineDef& ref = *MeridianMCA1stTapiDefinition();
    // Brings over the translations, the fallback and the choice of initial state. The machine is
    // then replaced by a derived one under the variant's name, so patches to it leave the shared
    // reference untouched.
    TTapiMachineDef def = ref;
    def.Machine = ref.Machine.Derive(VariantName);
    def.Module = Module;
    return def;
}

} // namespace telephony
