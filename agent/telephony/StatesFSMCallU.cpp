/*
 * Builds the transition table of a per-call machine that is driven mainly by the TAPI machine's
 * reply, X.R, and less by the incoming message. In the live states a row tests the reply, usually
 * passes it on with PostR and names the next state; SIdle, where ended calls stay, tests the
 * incoming message first and the reply second. Small helpers make the rows and add the groups that
 * several states share. Rows run from the specific to the catch-all, and guarded rows and defaults
 * depend on that order. The finished table is const and shared, so whatever differs between calls
 * is reached through the context passed to the lambdas.
 */
#include "agent/telephony/StatesFSMCallU.h"

#include "QxCommon/LogU.h"

namespace telephony {

namespace {

using C = TCallCtx;

// The arguments are ordered for reading, with the rarely used guard last, while TCallRow takes the
// guard second. The default guard, named "-", has an empty function, which stands for no
// condition, and a row without a target stays in its state.
TCallRow Row(TNamedTest<C> Matcher, std::function<void(C&)> Action, TNext<C> Next = Same<C>(),
             TNamedTest<C> Guard = {QStringLiteral("-"), {}})
{
    return TCallRow{std::move(Matcher), std::move(Guard), std::move(Action), std::move(Next)};
}

// R, the TAPI machine's reply, is of one of the classes (descendants too).
template <class... T>
TNamedTest<C> R(const QString& Name)
{
    // With no reply the casts yield null, so the test fails and the empty reply falls through to
    // the state's default row.
    return Test<C>(Name, [](C& X) {
        TQxMessage* r = X.Reply();
        return ((dynamic_cast<T*>(r) != nullptr) || ...);
    });
}
template <class T>
TNamedTest<C> R()
{
    return R<T>(T::StaticClassName());
}

void Post(C& X)
{
    X.PostR();
}

void RecordAndPost(C& X)
{
    X.Record();
    X.PostR();
}

// An event of contact id 0 takes the call's.
void FixContactId(C& X)
{
    // A reply that already has an id keeps it. A missing reply, or one of another class, gives a
    // null cast and is left alone.
    if (auto* event = dynamic_cast<TTelephonyBaseMsg*>(X.R.get()); event && event->ContactId() == 0)
        event->SetContactId(X.Machine.ContactId());
}

// Reads the flag that the "notifyOfDrop" row sets on the same state.
TNamedTest<C> NotifyOfDrop()
{
    return Test<C>(QStringLiteral("FNotifyOfDrop"), [](C& X) { return X.S.Field(QStringLiteral("FNotifyOfDrop")).toBool(); });
}

// The rows every state but SIdle starts and ends with.
void AddFailed(TStateDef<C>& S, TNext<C> Next)
{
    // The caller picks the target: SInitialNormal gives the call up and goes to SIdle, the other
    // callers stay where they are.
    S.Rows.Add(QStringLiteral("failed"), Row(R<TOperationFailedMsg>(), RecordAndPost, std::move(Next)));
}

// Must be called last for a state, as its "default" row matches anything. Neither row posts the
// reply: an MAck is only marked as handled, the rest is logged. NilAsUnexpected changes nothing
// but the log text for a missing reply.
void AddDefaults(TStateDef<C>& S, bool NilAsUnexpected = false)
{
    S.Rows.Add(QStringLiteral("ack"), Row(R<MAck>(), [](C& X) { X.Machine.SetHandled(QStringLiteral("MAck"), QStringLiteral("-")); }));
    S.Rows.Add(QStringLiteral("default"),
               Row(Test<C>(QStringLiteral("any"), {}), [NilAsUnexpected](C& X) {
                   TQxMessage* r = X.Reply();
                   if (r)
                       Log(TLogType::Error, X.S.ClassName(), QStringLiteral("HandleMessage"), QStringLiteral("Unexpected message"),
                           {r->ClassName()});
                   else if (NilAsUnexpected)
                       Log(TLogType::Error, X.S.ClassName(), QStringLiteral("HandleMessage"), QStringLiteral("Unexpected message"),
                           {QStringLiteral("NIL")});
                   else
                       Log(TLogType::Error, X.S.ClassName(), QStringLiteral("HandleMessage"), QStringLiteral("Reply message NIL"));
               }));
}

// States are referred to by name, so a row may point to one that is added further down, as
// SInitialNormal does with SIdle. The compiler does not check the spelling.
TNext<C> ToS(const QString& Name)
{
    return To<C>(Name);
}

// A drop in the states using these rows is silent unless notice was asked for. MNotifyOfDrop
// followed by MCallDropped posts the drop and goes to SIdle; MCallDropped alone goes to SIdle with
// nothing posted. The guarded row has to stand before the plain one, which would otherwise take
// both cases.
void AddDropRows(TStateDef<C>& S)
{
    S.Rows.Add(QStringLiteral("dropped.notify"), Row(R<MCallDropped>(), Post, ToS(QStringLiteral("SIdle")), NotifyOfDrop()));
    S.Rows.Add(QStringLiteral("dropped"), Row(R<MCallDropped>(), [](C&) {}, ToS(QStringLiteral("SIdle"))));
    S.Rows.Add(QStringLiteral("notifyOfDrop"),
               Row(R<MNotifyOfDrop>(), [](C& X) { X.S.SetField(QStringLiteral("FNotifyOfDrop"), true); }));
}

TMachineDef<C> Build()
{
    TMachineDef<C> M;
    M.Name = QStringLiteral("TFSMCall");
    const QString idle = QStringLiteral("SIdle");
    const QString established = QStringLiteral("SCallEstablished");

    auto& normal = M.AddState(QStringLiteral("SInitialNormal"));
    AddFailed(normal, ToS(idle));
    normal.Rows.Add(QStringLiteral("ringing"), Row(R<MRingingDetected>(), Post, ToS(QStringLiteral("SIncomingCall"))))
        .Add(QStringLiteral("offHook"), Row(R<MOffHook>(), Post, ToS(QStringLiteral("SOffHook"))))
        .Add(QStringLiteral("ringback"), Row(R<MRingbackDetected>(), Post, ToS(QStringLiteral("SOnePart"))));
    AddDropRows(normal);
    AddDefaults(normal);

    // An inquiry can connect straight from here without passing SOffHook, and a failed operation
    // does not end it.
    auto& inquiry = M.AddState(QStringLiteral("SInitialInquiry"));
    AddFailed(inquiry, Same<C>());
    inquiry.Rows.Add(QStringLiteral("offHook"), Row(R<MOffHook>(), Post, ToS(QStringLiteral("SOffHook"))))
        .Add(QStringLiteral("connected"), Row(R<MCallConnected>(), Post, ToS(established)));
    AddDropRows(inquiry);
    AddDefaults(inquiry, true);

    auto& conference = M.AddState(QStringLiteral("SInitialConference"));
    AddFailed(conference, Same<C>());
    // Unlike the two initial states above, this one posts a drop without being asked for notice.
    conference.Rows
        .Add(QStringLiteral("connected"), Row(R<MCallConnected>(), [](C& X) { FixContactId(X); X.PostR(); }, ToS(established)))
        .Add(QStringLiteral("dropped"), Row(R<MCallDropped>(), Post, ToS(idle)));
    AddDefaults(conference);

    auto& offHook = M.AddState(QStringLiteral("SOffHook"));
    AddFailed(offHook, Same<C>());
    offHook.Rows.Add(QStringLiteral("ringback"), Row(R<MRingbackDetected>(), Post, ToS(QStringLiteral("SOnePart"))))
        .Add(QStringLiteral("connected"),
             Row(R<MCallConnected>(),
                 [](C& X) {
                     // The server hears of the ringback the switch did not report before the answer.
                     X.Machine.PostToController(std::make_unique<MRingbackDetected>(&X.Machine, static_cast<TTelephonyBaseMsg*>(X.R.get())->ContactId()));
                     // The id is filled in before PostR so that the connect goes out under the
                     // call's own contact id.
                     FixContactId(X);
                     X.PostR();
                 },
                 ToS(established)))
        .Add(QStringLiteral("dropped"), Row(R<MCallDropped>(), Post, ToS(idle)))
        .Add(QStringLiteral("busySpecialInfo"), Row(R<MBusyDetected, MSpecialInfoDetected>(QStringLiteral("MBusyDetected|MSpecialInfoDetected")), Post));
    AddDefaults(offHook);

    // The outgoing call that is ringing and the incoming one share the same rows, since both can
    // only connect, fail or be dropped from here.
    for (const QString& name : {QStringLiteral("SOnePart"), QStringLiteral("SIncomingCall")}) {
        auto& s = M.AddState(name);
        AddFailed(s, Same<C>());
        s.Rows.Add(QStringLiteral("dropped"), Row(R<MCallDropped>(), Post, ToS(idle)))
            .Add(QStringLiteral("connected"), Row(R<MCallConnected>(), [](C& X) { FixContactId(X); X.PostR(); }, ToS(established)));
        AddDefaults(s);
    }

    auto& est = M.AddState(established);
    AddFailed(est, Same<C>());
    // Muting is what parks a call: MCallMuted leads to SParked, and MCallUnMuted there leads back.
    // An MCallUnMuted that arrives here is still posted but changes no state.
    est.Rows.Add(QStringLiteral("dropped"), Row(R<MCallDropped>(), Post, ToS(idle)))
        .Add(QStringLiteral("muted"), Row(R<MCallMuted>(), Post, ToS(QStringLiteral("SParked"))))
        .Add(QStringLiteral("unmutedDtmfSent"), Row(R<MCallUnMuted, MDtmfSent>(QStringLiteral("MCallUnMuted|MDtmfSent")), Post));
    AddDefaults(est);

    auto& parked = M.AddState(QStringLiteral("SParked"));
    AddFailed(parked, Same<C>());
    parked.Rows.Add(QStringLiteral("unmuted"), Row(R<MCallUnMuted>(), Post, ToS(established)))
        .Add(QStringLiteral("mutedRinging"), Row(R<MCallMuted, MRingingDetected>(QStringLiteral("MCallMuted|MRingingDetected")), Post))
        .Add(QStringLiteral("dropped"), Row(R<MCallDropped>(), Post, ToS(idle)));
    AddDefaults(parked);

    // The call has ended: operations are refused without asking; TAPI events are asked, and the
    // late ones of an ended call are swallowed.
    auto& sIdle = M.AddState(idle);
    // No row here names another state, so the machine does not leave SIdle by itself. For events
    // the matcher looks only at the incoming message and the guard at the reply. The three guarded
    // rows clear X.R so that nothing is passed on, and they must precede the plain "event" row,
    // which takes every TAPI event.
    sIdle.Rows
        .Add(QStringLiteral("operation"),
             Row(Test<C>(QStringLiteral("M is TTelephonyOpMsg"), [](C& X) { return X.MIsOperation; }),
                 [](C& X) { X.Machine.PostToController(X.Machine.CreateOpFailedMsg(X.MContactId, 11001, TReason::noCall)); }))
        .Add(QStringLiteral("event.swallowed"),
             Row(Test<C>(QStringLiteral("M is TTAPIEventMsg"), [](C& X) { return X.MIsTapiEvent; }), [](C& X) { X.R.reset(); },
                 Same<C>(), R<MCallDropped, MRingingDetected>(QStringLiteral("R is MCallDropped|MRingingDetected"))))
        // A TAPI machine's acknowledgement is not the controller's (a machine that drops a call
        // connecting while idle answers MAck).
        .Add(QStringLiteral("event.ack"),
             Row(Test<C>(QStringLiteral("M is TTAPIEventMsg"), [](C& X) { return X.MIsTapiEvent; }), [](C& X) { X.R.reset(); },
                 Same<C>(), R<MAck>()))
        .Add(QStringLiteral("event.failedDrop"),
             Row(Test<C>(QStringLiteral("M is TTAPIEventMsg"), [](C& X) { return X.MIsTapiEvent; }), [](C& X) { X.R.reset(); },
                 Same<C>(), Test<C>(QStringLiteral("R is a failed MLineDrop"), [](C& X) {
                     // Only a failed MLineDrop is swallowed, as the call it was to end is already
                     // over. A failure of another function goes on to the "event" row and is
                     // recorded and posted.
                     auto* f = X.As<TOperationFailedMsg>();
                     return f && f->TapiFunction() == QLatin1StringView("MLineDrop");
                 })))
        .Add(QStringLiteral("event"),
             Row(Test<C>(QStringLiteral("M is TTAPIEventMsg"), [](C& X) { return X.MIsTapiEvent; }), [](C& X) {
                 // An event that produced no reply ends here quietly, whereas the other states log
                 // a missing reply as an error.
                 if (X.Reply()) {
                     if (dynamic_cast<TOperationFailedMsg*>(X.R.get()))
                         X.Record();
                     X.PostR();
                 }
             }))
        .Add(QStringLiteral("default"), Row(Test<C>(QStringLiteral("any"), {}), [](C& X) {
                 // Logs the class of the incoming message, not of the reply as in the other
                 // states, because the rows here are chosen by the message.
                 Log(TLogType::Error, X.S.ClassName(), QStringLiteral("HandleMessage"), QStringLiteral("Invalid message"), {X.MClass});
             }));
    return M;
}

} // namespace

std::shared_ptr<const TCallMachineDef> CallMachineDefinition()
{
    // Built on the first call and shared by all later ones; initialization of a local static is
    // thread-safe in C++.
    static const std::shared_ptr<const TCallMachineDef> def = std::make_shared<const TCallMachineDef>(TCallMachineDef{Build()});
    return def;
}

} // namespace telephony
