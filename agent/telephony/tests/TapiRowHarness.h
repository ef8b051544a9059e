#pragma once
// A row harness for the TAPI machines: (state, fields, payload) -> (requests to the driver, reply,
// next state), run through a machine's own thread as the generic call machine hands payloads to
// it. A variant's test lists its rows and names the machine.

#include "agent/telephony/FSMTAPIU.h"
#include "agent/telephony/tests/TelephonyRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace tapirows {

using TPayload = std::function<std::unique_ptr<telephony::TTelephonyBaseMsg>()>;

struct TTapiCase {
    const char* Name;
    const char* State;
    telephony::TStateArgs Fields;
    TPayload Payload;
    QStringList Requests;
    const char* Reply;
    const char* Next;
    // Further checks of the reply and the requests.
    std::function<void(TQxMessage* Reply, TRecorder& Driver, TState* Next)> Check = {};
};

inline void PrintTo(const TTapiCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

template <class T, class... A>
TPayload P(A... Args)
{
    return [=] { return std::unique_ptr<telephony::TTelephonyBaseMsg>(new T(nullptr, Args...)); };
}

inline QString S(const char* Text)
{
    return QString::fromLatin1(Text);
}

inline telephony::TStateArgs Fields(std::initializer_list<std::pair<const char*, QVariant>> List)
{
    telephony::TStateArgs args;
    for (const auto& [k, v] : List)
        args.insert(QString::fromLatin1(k), v);
    return args;
}
// The case in the machine: the payload in a sync envelope, the reply, the driver's requests, then
// (the thread stopped) the next state.
inline void RunTapiCase(const TTapiCase& C, std::unique_ptr<telephony::TFSMTAPI> Machine, TRecorder& Driver)
{
    Machine->ChangeState(Machine->MakeState(S(C.State), C.Fields));
    Machine->Start();
    TQxMsgHandler generic;
    std::unique_ptr<TQxMessage> reply = generic.SendSync(std::make_unique<telephony::TTelephonySyncMsg>(C.Payload()), Machine.get());
    ASSERT_NE(reply, nullptr) << "every payload is answered";
    EXPECT_EQ(reply->ClassName(), S(C.Reply));
    EXPECT_EQ(Driver.Names(), C.Requests);
    // The reply was sent before the state changed: stop the thread before looking at it.
    Machine->Shutdown();
    EXPECT_EQ(Machine->State()->ClassName(), S(C.Next));
    if (C.Check)
        C.Check(reply.get(), Driver, Machine->State());
}

} // namespace tapirows
