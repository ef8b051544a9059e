#include "platform/script/HostError.h"

namespace script {

namespace {
thread_local std::optional<THostError> GPending;
}

void RaiseHostError(int Number, const QString& Description, const QString& Source)
{
    // The first error of a call is the one that counts.
    if (!GPending)
        GPending = THostError{Number, Description, Source};
}

std::optional<THostError> TakeHostError()
{
    std::optional<THostError> e;
    e.swap(GPending);
    return e;
}

} // namespace script
