#pragma once
// The two translations of the GUI port: a received protocol message becomes the message object
// its data identifier names, and an owner request becomes a protocol message. They need no
// running port; the port thread calls them for every message it receives or sends.
//
// The incoming side is a table of the identifiers the GUI port knows, each with the class that
// is built for it. The units that define those classes install a factory per identifier at
// start-up (RegisterFactory); until one is installed an identifier fares like an unknown one.

#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/QxMessagingU.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Builds the message object of one received message. Port is the sender that the object
// replies through. A type error while reading the fields propagates (the port drops the message).
using TGUIMessageFactory =
    std::function<std::unique_ptr<TQxMessage>(const TVevodavevMsg& Msg, IQxMsgHandler* Port)>;

class TGUIProtocol {
public:
    // The module the GUI port's log entries carry.
    static QString LogModule() { return QStringLiteral("PortU.TGUIPort"); }

    struct TIncoming {
        const char* Identifier;
        const char* ClassName;
    };
    // The identifiers in the order in which they are tested (exact comparison).
    static const std::vector<TIncoming>& IncomingIdentifiers();

    // Installs (or with an empty function removes) the factory of an identifier of the table.
    // False, and nothing installed, for an identifier outside the table. Any thread.
    static bool RegisterFactory(const QString& Identifier, TGUIMessageFactory Factory);

    // The message object for Msg's data identifier, or nullptr after the log entry
    // "unknown identifier" for an identifier without a factory.
    static std::unique_ptr<TQxMessage> APIToOwnerMsg(const TVevodavevMsg& Msg, IQxMsgHandler* Port);

    // The protocol message of an owner request, or nullptr (logged) for nullptr and for classes
    // without a wire form. Lists the request hands over are moved into the result; bare texts
    // that break the grammar raise EVevodavevAPITypeError.
    static std::unique_ptr<TVevodavevMsg> OwnerToAPIMsg(TQxMessage* Msg);

    // The wire identifier of a request class (empty when it has none); for tests and logs.
    static QString WireIdentifier(const TQxMessage& Msg);
};
