#pragma once
// Shorthands for writing the call controllers' rows: the reference definition and its variants
// build their rows with these.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/QxCallListU.h"

#include "QxCommon/LogU.h"

namespace telephony::ctlrows {

using C = TCtlCtx;

inline TCtlRow Row(TNamedTest<C> Matcher, std::function<void(C&)> Action, TNext<C> Next = Same<C>(),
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
inline TNamedTest<C> G(const QString& Name, std::function<bool(C&)> Fn)
{
    return Test<C>(Name, std::move(Fn));
}
inline TNext<C> ToS(const QString& Name, std::function<TStateArgs(C&)> Args = {})
{
    return To<C>(Name, std::move(Args));
}

inline void ToPort(C& X)
{
    X.ToPort();
}
inline void Forward(C& X)
{
    X.Forward();
}
inline void Discard(C& X)
{
    X.Discard();
}
inline void CompleteAndSend(C& X)
{
    X.CompleteAndSend();
}

inline bool InitiateSpecial(C& X)
{
    return X.C.ActiveOperationIsInitiateSpecial();
}
inline bool RetrieveSpecial(C& X)
{
    return X.C.ActiveOperationIsRetrieveSpecial();
}
template <class Op>
bool Active(C& X)
{
    return X.C.ActiveOperationIs<Op>();
}

// An operation the row builds itself (origin gui unless telephony is asked for; the controller
// as reply-to).
inline std::unique_ptr<TQxMessage> BuildDrop(C& X, int ContactId, TOrigin Origin = TOrigin::gui)
{
    return std::make_unique<MDropCall>(&X.C, ContactId, Origin);
}
// A message the row built to the server.
inline void Send(C& X, std::unique_ptr<TQxMessage> Msg)
{
    X.C.SendMsgToTelePort(std::move(Msg));
}
// A built operation handed to a call; let go without a failure when no call has the id.
inline void HandTo(C& X, std::unique_ptr<TQxMessage> Msg, int ContactId)
{
    if (!X.C.SendMsgToCall(Msg, ContactId))
        Msg.reset();
}
inline int ConferenceCid(C& X)
{
    auto list = X.List();
    return list ? list->ConferenceCallContactId() : 0;
}
inline bool IsConnected(C& X, int ContactId)
{
    auto list = X.List();
    return list && list->IsInConnectedCallState(ContactId);
}
inline bool CreateConference(C& X)
{
    auto list = X.List();
    return list && list->CreateConferenceCall();
}
// Refusals.
inline void Refuse(C& X, const QString& Description, int ErrorNum, TReason Reason)
{
    if (!Description.isEmpty())
        X.LogState(TLogType::Error, Description);
    X.Failure(ErrorNum, Reason);
    X.Discard();
}
inline void RefuseNoCall(C& X)
{
    Refuse(X, QStringLiteral("Operation invalid in state - Sending OpFailed with reason: noCall"), 11003, TReason::noCall);
}
inline void HandleDtmf(C& X)
{
    std::unique_ptr<MSendDtmf> dtmf(static_cast<MSendDtmf*>(X.Msg.release()));
    X.C.HandleDTMFMessage(std::move(dtmf));
}
// The first call's drop while a held call's placement in queue waits for the switch to take it
// off hold: the caller hung up, nothing was placed.
inline bool PlacementNotUnheld(C& X)
{
    return X.IsFirst(X.Cid()) && Active<MPlaceInQueue>(X) && X.S.Field(QStringLiteral("FPlaceFromHold")).toBool() &&
           !X.S.Field(QStringLiteral("FPlaceUnheld")).toBool();
}
// The conference call takes the inquiry call's contact id; MConferenceCompleted goes to the
// server (ContactIdInquiry the returned id, ContactIdFirst the first call's).
void ConferenceConnected(C& X);

} // namespace telephony::ctlrows

namespace telephony {

// The builders of the reference's states, for variants that rebuild a state the same way.
void BuildConferencePartTerminated(TStateDef<TCtlCtx>& S, bool Second);
void BuildTransferOnePartDropped(TStateDef<TCtlCtx>& S);
// A transfer's failure with a call already gone: complete and send it, report each call of the two
// that is idle as dropped, and follow the calls left (SNoCall, SInquiryOriginalPartDropped, SCall).
TCtlRow TransferFailedCallGoneRow();

} // namespace telephony
