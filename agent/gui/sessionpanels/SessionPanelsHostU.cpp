/*
 * Holds one process-wide host pointer; the atomic makes storing and reading it race-free between
 * threads.
 */
#include "agent/gui/sessionpanels/SessionPanelsHostU.h"

#include <atomic>

namespace {

std::atomic<ISessionPanelsHost*> gHost{nullptr};

} // namespace

void SetSessionPanelsHost(ISessionPanelsHost* Host) { gHost.store(Host); }

ISessionPanelsHost* SessionPanelsHost() { return gHost.load(); }
