/*
 * Builds the matchers, guards and actions of TAPI state machine rows as small closures over a
 * TTapiCtx. Actions that post a request do so before they reply, and those that cast the payload
 * rely on the row's matcher having accepted that type.
 */
#pragma once
// Shorthands for writing the TAPI machines' rows: the reference definition and its variants
// build their rows with these.

#include "agent/telephony/FSMTAPIU.h"

#include "QxCommon/LogU.h"

namespace telephony::taprows {

using C = TTapiCtx;

// Takes the guard last so that rows without one can leave it out; TTapiRow itself takes it second.
inline TTapiRow Row(TNamedTest<C> Matcher, std::function<void(C&)> Action, TNext<C> Next = Same<C>(),
             TNamedTest<C> Guard = {QStringLiteral("-"), {}})
{
    return TTapiRow{std::move(Matcher), std::move(Guard), std::move(Action), std::move(Next)};
}

inline TNamedTest<C> AnyOf(const QString& Name, std::function<bool(const TQxMessage*)> Is)
{
    return Test<C>(Name, [Is](C& X) { return Is(X.P); });
}

// The fold is true if at least one cast succeeds, so derived types match too and a null payload
// doesn't.
template <class... T>
TNamedTest<C> IsAny(const QString& Name)
{
    return AnyOf(Name, [](const TQxMessage* M) { return ((dynamic_cast<const T*>(M) != nullptr) || ...); });
}

inline void Translate(C& X)
{
    X.ReplyWith(X.Translate());
}

inline void Ack(C& X)
{
    X.ReplyAck();
}

// Post the request made from the payload, then acknowledge.
template <class Op>
std::function<void(C&)> PostAck(std::function<std::unique_ptr<TTAPIOpMsg>(C&, Op&)> Make)
{
    // Make runs first, so no acknowledgement is sent if it throws.
    return [Make](C& X) {
        X.Post(Make(X, *X.As<Op>()));
        X.ReplyAck();
    };
}

template <class Req>
std::function<void(C&)> PostSimple()
{
    return [](C& X) {
        X.Post(std::make_unique<Req>(&X.M, X.P->ContactId()));
        X.ReplyAck();
    };
}

inline std::function<void(C&)> UnknownPlaceInQueue()
{
    return [](C& X) {
        Log(TLogType::Error, X.S.ClassName(), QStringLiteral("HandleMessage"), QStringLiteral("Unknown placeInQueue method"),
            {X.P->ToString()});
        X.ReplyFailure(11003, TReason::notSupported);
    };
}

inline TNamedTest<C> MethodIsDropCall()
{
    return Test<C>(QStringLiteral("Method is dropCall"),
                   [](C& X) { return X.As<MPlaceInQueue>()->Method() == QLatin1StringView("dropCall"); });
}

} // namespace telephony::taprows
