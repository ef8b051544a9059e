#pragma once
// Instant messages the simulated server passes to the agent: another agent's message, its read
// receipt, and an administrator's message (a forced domain status that only shows its text).

#include "sim/ccserver/CcServer.h"

#include <QString>
#include <QStringList>

namespace ccsim {

class TCcServer;

// "message" from agent From (first and last name), asking for a read receipt with Confirm.
QString InstantMessageText(const QString& From, const QString& First, const QString& Last, const QString& Text,
                           bool Confirm);
// "messageRead": From (first and last name) read the agent's message.
QString MessageReadText(const QString& From, const QString& First, const QString& Last);
// "forcedDomainStatus" with "showMessage": administrator From's message.
QString AdminMessageText(const QString& From, const QString& Text);

// The contact model's unlocking "operationFailed" for a refused request: a refused "message"
// names its "destinationAddress" in the parameter list (where the agent files the system entry);
// other requests carry an empty one.
QString RefusalText(const QString& Identifier, const QString& Reason, const QString& DestinationAddress);

// Scenario actions "im FROM TEXT... [confirm]", "imread FROM FIRST LAST", "admin FROM TEXT...".
bool IsInstantMessageAction(const QString& Verb);
// Words: the action's words after the verb (quotes already taken off).
bool ParseInstantMessageAction(const QString& Verb, const QStringList& Words, TCcAction& Action, QString& Error);

} // namespace ccsim
