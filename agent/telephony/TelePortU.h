#pragma once
// The telephony module's own server connection: the port thread of the server link with the
// telephony protocol's two translations. Received protocol messages become telephony message
// objects for the call controller (the port's owner), whose reply-to is the port itself; the
// controller's messages become protocol messages to the telephony server.
//
// One telephony port exists in the program (TelePort()); the first call controller creates it,
// a later one takes it over as its new owner.

#include "agent/link/PortU.h"

#include <memory>

class TTelePort : public TQxPort {
public:
    // Created suspended; Start() it.
    explicit TTelePort(IQxMsgHandler* Owner, const IQxClock& Clock = TQxSystemClock::Instance());
    ~TTelePort() override;

    QString ClassName() const override { return QStringLiteral("TTelePort"); }

    // The translations, open for tests: a received message by its data identifier (never
    // nullptr; an unknown identifier gives MUnknownOperation), and a message object by its class
    // (nullptr for a class the server is not told about, logged as "Invalid message").
    std::unique_ptr<TQxMessage> APIToOwnerMsg(const TVevodavevMsg& Msg) override;
    std::unique_ptr<TVevodavevMsg> OwnerToAPIMsg(TQxMessage* Msg) override;

protected:
    // Creates the "Telephony" log for the port thread, publishes the thread's id as
    // TelePortThreadId, then runs the port loop.
    void Execute() override;
};

// The program's telephony port (nullptr when there is none). The module keeps the port from
// SetTelePort until TakeTelePort hands it back (freeing it stops its thread).
TTelePort* TelePort();
void SetTelePort(std::unique_ptr<TTelePort> Port);
std::unique_ptr<TTelePort> TakeTelePort();
