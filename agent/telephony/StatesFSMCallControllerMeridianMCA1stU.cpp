#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"

namespace telephony {

namespace {

using C = TCtlCtx;

TCtlRow Row(TNamedTest<C> Matcher, std::function<void(C&)> Action, TNext<C> Next = Same<C>(),
            TNamedTest<C> Guard = {QStringLiteral("-"), {}})
{
    return TCtlRow{std::move(Matcher), std::move(Guard), std::move(Action), std::move(Next)};
}

template <class... T>
TNamedTest<C> Is(const QString& Name)
{
    return Test<C>(Name, [](C& X) { return ((X.As<T>() != nullptr) || ...); });
}
template <class T>
TNamedTest<C> Is()
{
    return Is<T>(T::StaticClassName());
}
TNamedTest<C> G(const QString& Name, std::function<bool(C&)> Fn)
{
    return Test<C>(Name, std::move(Fn));
}
TNext<C> ToS(const QString& Name, std::function<TStateArgs(C&)> Args = {})
{
    return To<C>(Name, std::move(Args));
}

void ToPort(C& X)
{
    X.ToPort();
}
void Forward(C& X)
{
    X.Forward();
}
void Discard(C& X)
{
    X.Discard();
}
void CompleteAndSend(C& X)
{
    X.CompleteAndSend();
}

bool InitiateSpecial(C& X)
{
    return X.C.ActiveOperationIsInitiateSpecial();
}
bool RetrieveSpecial(C& X)
{
    return X.C.ActiveOperationIsRetrieveSpecial();
}
template <class Op>
bool Active(C& X)
{
    return X.C.ActiveOperationIs<Op>();
}

// An operation the row builds itself (origin gui unless telephony is asked for).
std::unique_ptr<TQxMessage> BuildDrop(C& X, int ContactId, TOrigin Origin = TOrigin::gui)
{
    return std::make_unique<MDropCall>(&X.C, ContactId, Origin);
}

// --- SNoCall ---------------------------------------------------------------------------------

void AskForContactId(C& X)
{
    const QString reason = X.As<MRingingDetected>() ? QStringLiteral("ringingDetected") : QStringLiteral("offHook");
    auto request = std::make_unique<MCreateContactId>(reason, X.C.Clock());
    std::unique_ptr<TQxMessage> reply;
    if (TTelePort* port = TelePort())
        reply = X.C.SendSync(std::move(request), port);
    else
        TSyncMsg::FreeUnsent(std::move(request));
    if (auto* created = dynamic_cast<MContactIdCreated*>(reply.get())) {
        if (auto list = X.List())
            list->SetContactId(0, created->ContactId());
    } else if (reply) {
        X.LogState(TLogType::Error, QStringLiteral("No contactId got from VuVev but other message type as reply"),
                   {reply->ClassName()});
    } else {
        X.LogState(TLogType::Error, QStringLiteral("No contactId got from VuVev"), {QString()});
    }
    X.Msg->SetContactId(X.FirstCid());
    X.ToPort();
}

void BuildNoCall(TStateDef<C>& S)
{
    const auto ringingOrOffHook = Is<MRingingDetected, MOffHook>(QStringLiteral("MRingingDetected|MOffHook"));
    S.Rows
        .Add(QStringLiteral("makeCall"),
             Row(Is<MMakeCall>(), Forward, Same<C>(), G(QStringLiteral("CreateFirstCall succeeds"), [](C& X) {
                     auto list = X.List();
                     return list && list->CreateFirstCall(X.Cid());
                 })))
        .Add(QStringLiteral("makeCall.busy"), Row(Is<MMakeCall>(), [](C& X) {
                 X.Failure(11004, TReason::incomingCall);
                 X.Discard();
             }))
        .Add(QStringLiteral("dropCall"), Row(Is<MDropCall>(), Forward))
        .Add(QStringLiteral("acceptIncCall"), Row(Is<MAcceptIncCall>(), Forward))
        .Add(QStringLiteral("operation"), Row(Is<TTelephonyOpMsg>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Operation invalid in state"));
                 X.Discard();
                 X.Failure(11003, TReason::noCall);
             }))
        .Add(QStringLiteral("ringingOffHook.ask"),
             Row(ringingOrOffHook, AskForContactId, Same<C>(),
                 G(QStringLiteral("no contact id anywhere"), [](C& X) { return X.Cid() == 0 && X.FirstCid() == 0; })))
        .Add(QStringLiteral("ringingOffHook.first"),
             Row(ringingOrOffHook,
                 [](C& X) {
                     X.Msg->SetContactId(X.FirstCid());
                     X.ToPort();
                 },
                 Same<C>(), G(QStringLiteral("contact id 0"), [](C& X) { return X.Cid() == 0; })))
        .Add(QStringLiteral("ringingOffHook"), Row(ringingOrOffHook, ToPort))
        .Add(QStringLiteral("connected.first"),
             Row(Is<MCallConnected>(), ToPort, ToS(QStringLiteral("SCall")), G(QStringLiteral("first call's event"), [](C& X) {
                     if (X.Cid() == 0)
                         X.Msg->SetContactId(X.FirstCid());
                     return X.IsFirst(X.Cid());
                 })))
        .Add(QStringLiteral("connected.inquiry"),
             Row(Is<MCallConnected>(), ToPort, ToS(QStringLiteral("SInquiryOriginalPartDropped")),
                 G(QStringLiteral("inquiry call's event"), [](C& X) { return X.IsInquiry(X.Cid()); })))
        .Add(QStringLiteral("connected"), Row(Is<MCallConnected>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("EventMsg for unknown call"));
                 X.ToPort();
             }))
        .Add(QStringLiteral("dropped.valid"),
             Row(Is<MCallDropped>(), ToPort, Same<C>(),
                 G(QStringLiteral("valid contact id"), [](C& X) { return TFSMCallController::IsValidBriskoContactId(X.Cid()); })))
        .Add(QStringLiteral("dropped.repaired"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     X.LogState(TLogType::Debug, QStringLiteral("Invalid contactId of message is set to contactId of FirstCall"),
                                {QStringLiteral("Original message: ") + X.Msg->ToString(),
                                 QStringLiteral("FirstCall contactId: ") + QString::number(X.FirstCid())});
                     X.Msg->SetContactId(X.FirstCid());
                     X.ToPort();
                 },
                 Same<C>(),
                 G(QStringLiteral("first call's contact id valid"),
                   [](C& X) { return TFSMCallController::IsValidBriskoContactId(X.FirstCid()); })))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Invalid contactId of message could not be set to contactId of FirstCall"),
                            {QStringLiteral("Original message: ") + X.Msg->ToString(),
                             QStringLiteral("FirstCall contactId: ") + QString::number(X.FirstCid())});
                 X.Discard();
             }))
        .Add(QStringLiteral("ringbackSpecialBusy"),
             Row(Is<MRingbackDetected, MSpecialInfoDetected, MBusyDetected>(
                     QStringLiteral("MRingbackDetected|MSpecialInfoDetected|MBusyDetected")),
                 ToPort))
        .Add(QStringLiteral("failed.makeCallParked"),
             Row(Is<TOperationFailedMsg>(),
                 [](C& X) {
                     if (auto list = X.List())
                         list->RemoveAllCalls();
                     X.CompleteAndSend();
                 },
                 Same<C>(), G(QStringLiteral("active MMakeCall, call parked"), [](C& X) {
                     return Active<MMakeCall>(X) && X.IsParked(X.Cid());
                 })))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

// --- SCall -----------------------------------------------------------------------------------

// SRetrieveInitiated's fields: how the retrieve started, and the inquiry call it names.
TStateArgs RetrieveArgs(C& X, bool DropCallPerformed)
{
    return TStateArgs{{QStringLiteral("FDropCallPerformed"), DropCallPerformed},
                      {QStringLiteral("FContactIdInquiry"), X.As<MRetrieveCall>()->ContactIdInquiry()}};
}

QString InquiryActiveOrSame(C& X)
{
    return X.IsInquiry(X.Cid()) ? QStringLiteral("SInquiryCallActive") : QStringLiteral("same");
}

void BuildCall(TStateDef<C>& S)
{
    const QString inquiryOrSame = QStringLiteral("SInquiryCallActive|same");
    S.Rows
        .Add(QStringLiteral("sendDtmf"), Row(Is<MSendDtmf>(), [](C& X) {
                 std::unique_ptr<MSendDtmf> dtmf(static_cast<MSendDtmf*>(X.Msg.release()));
                 X.C.HandleDTMFMessage(std::move(dtmf));
             }))
        .Add(QStringLiteral("callOperation"),
             Row(Is<MDirectTransferCall, MMuteCall, MUnMuteCall, MDropCall>(QStringLiteral("MDirectTransferCall|MMuteCall|MUnMuteCall|MDropCall")),
                 Forward))
        .Add(QStringLiteral("initiateInquiry"),
             Row(Is<MInitiateInquiry>(), Forward, Same<C>(), G(QStringLiteral("CreateInquiryCall succeeds"), [](C& X) {
                     auto* op = X.As<MInitiateInquiry>();
                     auto list = X.List();
                     return list && list->CreateInquiryCall(op->ContactIdInquiry(), op->DestAddress());
                 })))
        .Add(QStringLiteral("initiateInquiry.failed"), Row(Is<MInitiateInquiry>(), [](C& X) {
                 X.Discard();
                 X.Failure(11001, TReason::noCall);
             }))
        .Add(QStringLiteral("retrieve.unhold"),
             Row(Is<MRetrieveCall>(),
                 [](C& X) {
                     const int first = X.As<MRetrieveCall>()->ContactIdFirst();
                     X.Discard();
                     X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, first), first);
                 },
                 ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) { return RetrieveArgs(X, false); }),
                 G(QStringLiteral("inquiry call idle"), [](C& X) { return X.IsIdle(X.As<MRetrieveCall>()->ContactIdInquiry()); })))
        .Add(QStringLiteral("retrieve.drop"),
             Row(Is<MRetrieveCall>(),
                 [](C& X) {
                     const int inquiry = X.As<MRetrieveCall>()->ContactIdInquiry();
                     X.Discard();
                     X.ForwardNew(BuildDrop(X, inquiry), inquiry);
                 },
                 ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) { return RetrieveArgs(X, true); })))
        .Add(QStringLiteral("parkContact.dropCall"),
             Row(Is<MParkContact>(),
                 [](C& X) {
                     const int id = X.Cid();
                     X.Discard();
                     X.ForwardNew(BuildDrop(X, id), id);
                 },
                 Same<C>(),
                 G(QStringLiteral("park method dropCall"),
                   [](C& X) { return X.As<MParkContact>()->Method() == QLatin1StringView("dropCall"); })))
        .Add(QStringLiteral("parkContact"), Row(Is<MParkContact>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Unknown park method"));
                 X.Failure(11003, TReason::notSupported);
                 X.Discard();
             }))
        .Add(QStringLiteral("placeInQueue"), Row(Is<MPlaceInQueue>(), Forward))
        .Add(QStringLiteral("twoCallOperation"),
             Row(Is<MAlternateCalls, MMakeConference, MTransferCall>(QStringLiteral("MAlternateCalls|MMakeConference|MTransferCall")),
                 [](C& X) {
                     X.LogState(TLogType::Error, QStringLiteral("Operation invalid in state - Sending OpFailed with reason: noCall"));
                     X.Failure(11003, TReason::noCall);
                     X.Discard();
                 }))
        .Add(QStringLiteral("busySpecial.special"),
             Row(Is<MBusyDetected, MSpecialInfoDetected>(QStringLiteral("MBusyDetected|MSpecialInfoDetected")),
                 [](C& X) {
                     X.Failure(11009, TReason::tapiError);
                     X.Discard();
                     const int inquiry = X.InquiryCid();
                     auto list = X.List();
                     if (list && list->IsValidContactId(inquiry))
                         X.ForwardNew(BuildDrop(X, inquiry, TOrigin::telephony), inquiry);
                 },
                 Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("busySpecial"),
             Row(Is<MBusyDetected, MSpecialInfoDetected>(QStringLiteral("MBusyDetected|MSpecialInfoDetected")), ToPort))
        .Add(QStringLiteral("offHook.special"), Row(Is<MOffHook>(), Discard, Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("offHook"), Row(Is<MOffHook>(), ToPort))
        .Add(QStringLiteral("muted.inquiry"),
             Row(Is<MCallMuted>(), Discard, Same<C>(),
                 G(QStringLiteral("inquiry being set up, inquiry call not idle"), [](C& X) {
                     return (Active<MInitiateInquiry>(X) || InitiateSpecial(X)) && !X.IsIdle(X.InquiryCid());
                 })))
        .Add(QStringLiteral("muted.directTransfer"),
             Row(Is<MCallMuted>(), Discard, Same<C>(), G(QStringLiteral("active MDirectTransferCall"), Active<MDirectTransferCall>)))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), ToPort))
        .Add(QStringLiteral("unmuted.placeInQueue"),
             Row(Is<MCallUnMuted>(), Discard, Same<C>(), G(QStringLiteral("active MPlaceInQueue"), Active<MPlaceInQueue>)))
        .Add(QStringLiteral("unmuted.inquiry"),
             Row(Is<MCallUnMuted>(), Discard, Same<C>(),
                 G(QStringLiteral("inquiry being set up, inquiry call not idle"), [](C& X) {
                     return (Active<MInitiateInquiry>(X) || InitiateSpecial(X)) && !X.IsIdle(X.InquiryCid());
                 })))
        .Add(QStringLiteral("unmuted"), Row(Is<MCallUnMuted>(), ToPort))
        .Add(QStringLiteral("dropped.first.inquiryNone"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     if (auto list = X.List())
                         list->RemoveInquiryCall();
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; active MInitiateInquiry; inquiry call none"), [](C& X) {
                     return X.IsFirst(X.Cid()) && Active<MInitiateInquiry>(X) && X.IsNone(X.InquiryCid());
                 })))
        .Add(QStringLiteral("dropped.first.special"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     const int inquiry = X.InquiryCid();
                     auto drop = BuildDrop(X, inquiry, TOrigin::telephony);
                     X.Failure(11001, TReason::noCall);
                     X.Discard();
                     X.ForwardNew(std::move(drop), inquiry);
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; initiate-special"), [](C& X) { return X.IsFirst(X.Cid()) && InitiateSpecial(X); })))
        .Add(QStringLiteral("dropped.first.park"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     X.C.SendMsgToTelePort(std::make_unique<MContactParked>(&X.C, X.Cid()));
                     X.Discard();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; active MParkContact"), [](C& X) { return X.IsFirst(X.Cid()) && Active<MParkContact>(X); })))
        .Add(QStringLiteral("dropped.first.placeInQueue"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     X.C.SendMsgToTelePort(std::make_unique<MPlacedInQueue>(&X.C, X.Cid()));
                     X.Discard();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; active MPlaceInQueue"), [](C& X) { return X.IsFirst(X.Cid()) && Active<MPlaceInQueue>(X); })))
        .Add(QStringLiteral("dropped.first"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's"), [](C& X) { return X.IsFirst(X.Cid()); })))
        .Add(QStringLiteral("dropped.other.special"), Row(Is<MCallDropped>(), [](C& X) {
                 X.Failure(11001, TReason::tapiError);
                 X.Discard();
             }, Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("dropped.other"), Row(Is<MCallDropped>(), ToPort))
        .Add(QStringLiteral("ringback.special"),
             Row(Is<MRingbackDetected>(), Discard, Choose<C>(QStringLiteral("SInquiryCallActive|same"), InquiryActiveOrSame),
                 G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("ringback"), Row(Is<MRingbackDetected>(), ToPort, Choose<C>(inquiryOrSame, InquiryActiveOrSame)))
        .Add(QStringLiteral("connected.special"),
             Row(Is<MCallConnected>(),
                 [](C& X) {
                     X.C.SendMsgToTelePort(std::make_unique<MSpecialInquiryInitiated>(&X.C, X.FirstCid(), X.InquiryCid()));
                     X.Discard();
                 },
                 Choose<C>(inquiryOrSame, InquiryActiveOrSame), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("connected"), Row(Is<MCallConnected>(), ToPort, Choose<C>(inquiryOrSame, InquiryActiveOrSame)))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), [](C& X) {
                 if (Active<MInitiateInquiry>(X) || InitiateSpecial(X))
                     if (auto list = X.List())
                         list->RemoveInquiryCall();
                 X.CompleteAndSend();
             }));
    AddControllerDefaultRows(S);
}

// --- SRetrieveInitiated ----------------------------------------------------------------------

bool DropPerformed(C& X)
{
    return X.S.Field(QStringLiteral("FDropCallPerformed")).toBool();
}

// The inquiry call's contact id for a retrieve report; without an inquiry call, the one the
// retrieve named (a retrieve after a failed inquiry).
int RetrieveInquiryId(C& X)
{
    const int inquiry = X.InquiryCid();
    return inquiry != 0 ? inquiry : X.S.Field(QStringLiteral("FContactIdInquiry")).toInt();
}

QString FailedFunction(C& X)
{
    return X.As<TOperationFailedMsg>()->TapiFunction();
}

void BuildRetrieveInitiated(TStateDef<C>& S)
{
    S.Rows
        .Add(QStringLiteral("operation"), Row(Is<TTelephonyOpMsg>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Operation invalid in state"));
                 X.Failure(11003, TReason::wrongState);
                 X.Discard();
             }))
        .Add(QStringLiteral("connectedRingback.special"),
             Row(Is<MCallConnected, MRingbackDetected>(QStringLiteral("MCallConnected|MRingbackDetected")), Discard, Same<C>(),
                 G(QStringLiteral("retrieve-special"), RetrieveSpecial)))
        .Add(QStringLiteral("connectedRingback"),
             Row(Is<MCallConnected, MRingbackDetected>(QStringLiteral("MCallConnected|MRingbackDetected")), ToPort))
        .Add(QStringLiteral("muted.special"), Row(Is<MCallMuted>(), Discard, Same<C>(), G(QStringLiteral("retrieve-special"), RetrieveSpecial)))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), ToPort))
        .Add(QStringLiteral("unmuted.first"),
             Row(Is<MCallUnMuted>(),
                 [](C& X) {
                     X.C.SendMsgToTelePort(std::make_unique<MCallRetrieved>(&X.C, X.Cid(), RetrieveInquiryId(X)));
                     X.Discard();
                 },
                 ToS(QStringLiteral("SCall")), G(QStringLiteral("first call's"), [](C& X) { return X.IsFirst(X.Cid()); })))
        .Add(QStringLiteral("unmuted"), Row(Is<MCallUnMuted>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Unexpected message"));
                 X.ToPort();
             }))
        .Add(QStringLiteral("dropped.first.inquiryIdle"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     if (DropPerformed(X) && !RetrieveSpecial(X))
                         X.C.SendMsgToTelePort(std::make_unique<MCallDropped>(&X.C, X.InquiryCid()));
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; inquiry call idle"),
                   [](C& X) { return X.IsFirst(X.Cid()) && X.IsIdle(X.InquiryCid()); })))
        .Add(QStringLiteral("dropped.first"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SInquiryOriginalPartDropped")),
                 G(QStringLiteral("first call's"), [](C& X) { return X.IsFirst(X.Cid()); })))
        .Add(QStringLiteral("dropped.inquiry"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     X.Discard();
                     const int first = X.FirstCid();
                     X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, first), first);
                 },
                 Same<C>(), G(QStringLiteral("inquiry call's"), [](C& X) { return X.IsInquiry(X.Cid()); })))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("EventMsg for unknown call"));
                 X.Discard();
             }))
        .Add(QStringLiteral("failed"),
             Row(Is<TOperationFailedMsg>(), CompleteAndSend, Same<C>(),
                 G(QStringLiteral("not noCall; neither MLineDrop nor MLineUnhold"), [](C& X) {
                     return X.As<TOperationFailedMsg>()->Reason() != TReason::noCall && FailedFunction(X) != QLatin1StringView("MLineDrop")
                            && FailedFunction(X) != QLatin1StringView("MLineUnhold");
                 })))
        .Add(QStringLiteral("failed.unhold"),
             Row(Is<TOperationFailedMsg>(),
                 [](C& X) {
                     const bool report = DropPerformed(X) && !RetrieveSpecial(X);
                     const int inquiry = X.InquiryCid();
                     X.CompleteAndSend();
                     if (report)
                         X.C.SendMsgToTelePort(std::make_unique<MCallDropped>(&X.C, inquiry));
                 },
                 ToS(QStringLiteral("SCall")),
                 G(QStringLiteral("not noCall; MLineUnhold"), [](C& X) {
                     return X.As<TOperationFailedMsg>()->Reason() != TReason::noCall && FailedFunction(X) == QLatin1StringView("MLineUnhold");
                 })))
        .Add(QStringLiteral("failed.inquiryActive"),
             Row(Is<TOperationFailedMsg>(), CompleteAndSend, ToS(QStringLiteral("SInquiryCallActive")),
                 G(QStringLiteral("inquiry call not idle"), [](C& X) { return !X.IsIdle(X.InquiryCid()); })))
        .Add(QStringLiteral("failed.inquiryIdle"), Row(Is<TOperationFailedMsg>(), Discard));
    AddControllerDefaultRows(S);
}

// --- Dispatch --------------------------------------------------------------------------------

template <class T>
std::function<bool(const TQxMessage&)> Takes()
{
    return [](const TQxMessage& M) { return dynamic_cast<const T*>(&M) != nullptr; };
}

template <class T>
std::unique_ptr<T> Cast(std::unique_ptr<TQxMessage> M)
{
    return std::unique_ptr<T>(static_cast<T*>(M.release()));
}

using Ctl = TFSMCallControllerMeridianMCA1st;

void BuildDispatch(TKeyedList<TCtlDispatch>& D)
{
    D.Add(QStringLiteral("unknownOperation"),
          {Takes<MUnknownOperation>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) { C.HandleUnknownOperationMsg(Cast<MUnknownOperation>(std::move(M))); }});
    D.Add(QStringLiteral("agentGUIRegistered"), {Takes<MAgentGUIRegistered>(), [](Ctl&, std::unique_ptr<TQxMessage> M) {
                                                     auto reg = Cast<MAgentGUIRegistered>(std::move(M));
                                                     HandleAgentGUIRegistered(reg->Username(), reg->DN(), reg->LocationName(),
                                                                              reg->LogLevelOverride());
                                                 }});
    D.Add(QStringLiteral("unregister"), {Takes<MUnregister>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                             M.reset();
                                             C.StopTelephony();
                                         }});
    D.Add(QStringLiteral("toPort"), {[](const TQxMessage& M) {
                                         return dynamic_cast<const MUnregisterTelephony*>(&M) || dynamic_cast<const MDtmfSent*>(&M)
                                                || dynamic_cast<const MContactIdUpdated*>(&M);
                                     },
                                     [](Ctl& C, std::unique_ptr<TQxMessage> M) { C.SendMsgToTelePort(std::move(M)); }});
    D.Add(QStringLiteral("devSpecific"), {Takes<MDevSpecific>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                              C.HandleDevSpecificMsg(*Cast<MDevSpecific>(std::move(M)));
                                          }});
    D.Add(QStringLiteral("updateContactId"), {Takes<MUpdateContactId>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                                  Log(TLogType::Debug, C.ClassName(), QStringLiteral("Execute"), QStringLiteral("Got message"),
                                                      {static_cast<MUpdateContactId*>(M.get())->ToString()});
                                                  const int old = static_cast<MUpdateContactId*>(M.get())->ContactIdOld();
                                                  C.SendMsgToCall(M, old);
                                              }});
    D.Add(QStringLiteral("telephony"), {Takes<TTelephonyBaseMsg>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                            C.HandleTelephonyMessage(Cast<TTelephonyBaseMsg>(std::move(M)));
                                        }});
    D.Add(QStringLiteral("connectionBroken"), {Takes<TConnectionBrokenMsg>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                                  Log(TLogType::Debug, C.ClassName(), QStringLiteral("Execute"), QStringLiteral("Got TConnectionBrokenMsg"));
                                                  M.reset();
                                                  C.StopTelephony();
                                              }});
}

TControllerDef BuildReference()
{
    TControllerDef def;
    def.Machine.Name = QStringLiteral("TFSMCallControllerMeridianMCA1st");
    BuildNoCall(def.Machine.AddState(QStringLiteral("SNoCall")));
    BuildCall(def.Machine.AddState(QStringLiteral("SCall")));
    BuildRetrieveInitiated(def.Machine.AddState(QStringLiteral("SRetrieveInitiated")));
    // The states of the two-call controller: they exist with their default rows here, and the
    // rows above lead into them.
    for (const char* name : {"SInquiryOriginalPartDropped", "SInquiryCallActive", "SFirstCallActive", "SMuted",
                             "SAlternatedOrigPartDropped", "SConference", "SConferencePartTerminated1",
                             "SConferencePartTerminated2", "STransferInitiated", "STransferOnePartDropped"})
        AddControllerDefaultRows(def.Machine.AddState(QString::fromLatin1(name)));
    BuildDispatch(def.Dispatch);
    def.OnCreate.Add(QStringLiteral("STransferOnePartDropped"), [](Ctl& C) { C.SetTransferTimeoutTime(); });
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> MeridianMCA1stControllerDefinition()
{
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(BuildReference());
    return def;
}

TControllerDef DeriveMeridianMCA1stControllerDefinition(const QString& VariantName)
{
    const TControllerDef& ref = *MeridianMCA1stControllerDefinition();
    TControllerDef def = ref;
    def.Machine = ref.Machine.Derive(VariantName);
    return def;
}

} // namespace telephony
