#pragma once
// How a host object fails the script call that reached it: it records the error and returns; the
// engine that made the call raises it in the script (as Err in VBScript, as a thrown Error with
// number and description in JScript). No C++ exception ever crosses an engine.

#include <QString>

#include <optional>

namespace script {

struct THostError {
    int Number = 0;       // the language's number (5, 53 …) or a full HRESULT (-2147024894)
    QString Description;
    QString Source;       // empty: the engine's runtime error source
};

// Records an error for the call in progress on this thread.
void RaiseHostError(int Number, const QString& Description, const QString& Source = QString());
// The error recorded on this thread since the last call, which it clears.
std::optional<THostError> TakeHostError();

} // namespace script
