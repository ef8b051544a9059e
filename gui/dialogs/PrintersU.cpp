/*
 * Keeps one printer in a function-local static and builds it when a call finds none.
 */
#include "gui/dialogs/PrintersU.h"

#include <QPrinter>

#include <memory>

namespace {

std::unique_ptr<QPrinter>& Held()
{
    static std::unique_ptr<QPrinter> P;
    return P;
}

} // namespace

QPrinter* Printer()
{
    std::unique_ptr<QPrinter>& P = Held();
    if (!P)
        P = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return P.get();
}

QPrinter* SetPrinter(QPrinter* NewPrinter)
{
    std::unique_ptr<QPrinter>& P = Held();
    // Released first, because reset would otherwise delete the printer being returned.
    QPrinter* Old = P.release();
    P.reset(NewPrinter);
    return Old;
}
