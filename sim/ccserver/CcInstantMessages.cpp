/*
 * Builds the wire texts of messages to the agent and turns scenario words into actions that send
 * them. The three text builders each fill a key-value list and hand it to Event, which adds what
 * the events share and wraps the result between the common head and its closing brace.
 * ParseInstantMessageAction picks the builder by verb and stores the finished text in a TCcAction,
 * so nothing is sent until that action is run with a session. RefusalText stands apart: it answers
 * a request that was turned down.
 */
#include "sim/ccserver/CcInstantMessages.h"

#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <memory>

namespace ccsim {

namespace {

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");

// Takes ownership of the fields, adds "unLock" as false and makes the list parameter 0 of the
// event. The appended brace closes the one that Head opens.
QString Event(const QString& Identifier, std::unique_ptr<TKeyValueList> Fields)
{
    Fields->SetAsBool(QStringLiteral("unLock"), false);
    auto msg = std::make_unique<TMetaList>(Identifier);
    msg->SetAsKeyValueList(0, std::move(Fields));
    return Head + msg->APIText() + QLatin1Char('}');
}

} // namespace

QString InstantMessageText(const QString& From, const QString& First, const QString& Last, const QString& Text,
                           bool Confirm)
{
    auto f = std::make_unique<TKeyValueList>();
    f->SetAsLiteral(QStringLiteral("sourceAgentName"), From);
    f->SetAsLiteral(QStringLiteral("firstName"), First);
    f->SetAsLiteral(QStringLiteral("lastName"), Last);
    f->SetAsLiteral(QStringLiteral("text"), Text);
    f->SetAsBool(QStringLiteral("confirmWhenRead"), Confirm);
    f->SetAsIdentifier(QStringLiteral("sourceType"), QStringLiteral("agent"));
    return Event(QStringLiteral("message"), std::move(f));
}

QString MessageReadText(const QString& From, const QString& First, const QString& Last)
{
    auto f = std::make_unique<TKeyValueList>();
    f->SetAsLiteral(QStringLiteral("readByAgentName"), From);
    f->SetAsLiteral(QStringLiteral("firstName"), First);
    f->SetAsLiteral(QStringLiteral("lastName"), Last);
    return Event(QStringLiteral("messageRead"), std::move(f));
}

// An administrator has one name here, so From serves as both first name and agent name, and the
// last name stays empty.
QString AdminMessageText(const QString& From, const QString& Text)
{
    auto f = std::make_unique<TKeyValueList>();
    f->SetAsLiteral(QStringLiteral("firstName"), From);
    f->SetAsLiteral(QStringLiteral("lastName"), QString());
    f->SetAsLiteral(QStringLiteral("sourceAgentName"), From);
    f->SetAsBool(QStringLiteral("showMessage"), true);
    f->SetAsIdentifier(QStringLiteral("action"), QStringLiteral("none"));
    f->SetAsLiteral(QStringLiteral("text"), Text);
    return Event(QStringLiteral("forcedDomainStatus"), std::move(f));
}

bool IsInstantMessageAction(const QString& Verb)
{
    return Verb == QLatin1String("im") || Verb == QLatin1String("imread") || Verb == QLatin1String("admin");
}

// On success Action is set and Error is left alone; on failure it is the other way round. "imread"
// needs exactly three words, the other two verbs at least two, and a wrong count ends in the same
// usage text as an unknown verb.
bool ParseInstantMessageAction(const QString& Verb, const QStringList& Words, TCcAction& Action, QString& Error)
{
    QString text;
    if (Verb == QLatin1String("imread") && Words.size() == 3) {
        text = MessageReadText(Words[0], Words[1], Words[2]);
    } else if (Verb == QLatin1String("im") && Words.size() >= 2) {
        // A trailing "confirm" counts as the flag only from three words on, so FROM followed by
        // "confirm" alone sends the text "confirm".
        const bool confirm = Words.size() > 2 && Words.last() == QLatin1String("confirm");
        // The flag counts as 1 in the length, which drops the last word: for A, hi, there, confirm
        // it takes 4 - 1 - 1 = 2 words from index 1, "hi there". Words are joined by single
        // spaces.
        text = InstantMessageText(Words[0], Words[0], QString(), QStringList(Words.mid(1, Words.size() - 1 - confirm)).join(QLatin1Char(' ')),
                                  confirm);
    } else if (Verb == QLatin1String("admin") && Words.size() >= 2) {
        text = AdminMessageText(Words[0], QStringList(Words.mid(1)).join(QLatin1Char(' ')));
    } else {
        Error = QStringLiteral("im FROM TEXT [confirm], imread FROM FIRST LAST or admin FROM TEXT");
        return false;
    }
    // The text is captured by value, so the action stays valid after Words is gone and sends the
    // same text on each run.
    Action = [text](TCcSession& S) { S.Send(text); };
    return true;
}

QString RefusalText(const QString& Identifier, const QString& Reason, const QString& DestinationAddress)
{
    if (Identifier != QLatin1String("message"))
        return OperationFailedText(Identifier, Reason);
    auto failed = std::make_unique<TMetaList>(QStringLiteral("operationFailed"));
    auto h = std::make_unique<TKeyValueList>();
    h->SetAsBool(QStringLiteral("unLock"), true);
    h->SetAsLiteral(QStringLiteral("function"), Identifier);
    h->SetAsLiteral(QStringLiteral("reason"), Reason);
    // The address goes into a second list at index 1, apart from the header list at index 0.
    auto params = std::make_unique<TKeyValueList>();
    params->SetAsLiteral(QStringLiteral("destinationAddress"), DestinationAddress);
    failed->SetAsKeyValueList(0, std::move(h));
    failed->SetAsKeyValueList(1, std::move(params));
    return QStringLiteral(R"({[event~ok~"F"]~)") + failed->APIText() + QLatin1Char('}');
}

} // namespace ccsim
