/*
 * Turns domain on/off states into a three-way summary and into two name lists, keeping nothing
 * between calls.
 */
#include "agent/gui/waitinglists/DomainStateCoreU.h"

TAllDomainsState AllDomainsState(const std::vector<bool>& States)
{
    int on = 0;
    for (bool s : States)
        on += s ? 1 : 0;
    // Must precede the size comparison: an empty list has 0 on of 0, which would otherwise give
    // adsOn.
    if (on == 0)
        return adsOff;
    return on == int(States.size()) ? adsOn : adsMixed;
}

TDomainStateRequest DomainStateRequest(const std::vector<TDomainStateBlock>& Blocks, const QString& LogoutMemory)
{
    TDomainStateRequest r;
    const bool remember = LogoutMemory != QLatin1String("never");
    for (const TDomainStateBlock& b : Blocks) {
        if (!b.Changed)
            continue;
        // Names keep block order, and repeats are not removed.
        for (const auto& [name, state] : b.Domains)
            if (remember)
                (state ? r.Included : r.Excluded) << name;
    }
    return r;
}
