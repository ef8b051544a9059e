/*
 * Keeps one unowned host pointer, null until set, for callers to fetch.
 */
#include "agent/gui/maincores/WaitingListsHostU.h"

namespace {
IWaitingListsHost* Installed = nullptr;
}

void SetWaitingListsHost(IWaitingListsHost* Host)
{
    Installed = Host;
}

IWaitingListsHost* WaitingListsHost()
{
    return Installed;
}
