#pragma once
// English display texts of server codes (agent states, call results and origins, co-browsing
// errors).

#include <QString>

// "ready" → "Ready", "paused" → "Paused", "onCall" → "Call", "chat" → "Chat", "email" → "Email",
// "wrapup"/"wrapupOutgoing" → "Wrap-up"; any other code is returned unchanged.
QString AgentStateToText(const QString& Code);

// The text of a call result; empty for a code it does not know.
QString CallResultToText(const QString& Code);

// "queue" gives "From queue", or "Internal" for the queue kind "operatorInternal"; the other
// known origins their text; an unknown origin the empty text.
QString CallOriginToText(const QString& Origin, const QString& QueueKind);

// The text of a co-browsing error; any other code is returned unchanged.
QString CoBrowseErrorToText(const QString& Code);
