#pragma once
// Sample messages the contact-centre server sends to the agent while it works: one valid message
// per identifier, and variants the agent must refuse whole (a strict field missing or of another
// kind, a nested item of the wrong kind, an item that is not there). Scenario files send them by
// name ("catalogue NAME"); tests drive the agent's message classes with them.

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace ccsim {

struct TCatalogueMessage {
    const char* Name;        // unique; a valid sample is named after its identifier
    const char* Identifier;  // the data list's identifier
    const char* Text;        // the whole message as sent
    // The start of the type error's or the list-index error's text for a refused variant; null
    // for a valid message.
    const char* Refusal;
};

const std::vector<TCatalogueMessage>& MessageCatalogue();
// Null when there is no such name.
const TCatalogueMessage* FindCatalogueMessage(const QString& Name);

// An "operationFailed" message. Severity empty leaves the key out; Params become the key-value
// list at item 1 (literals), and without any item 1 is an empty value list, which the agent reads
// as "no parameters".
QString OperationFailedText(const QString& Function, const QString& Reason, int ErrorId = 0,
                            const QString& Severity = QString(),
                            const QList<QPair<QString, QString>>& Params = {});

} // namespace ccsim
