/*
 * Holds one process-wide host pointer, set and read without locking.
 */
#include "agent/gui/writing/WritingHostU.h"

namespace {
IWritingHost* TheHost = nullptr;
}

// Not owned: pass nullptr before Host is destroyed.
void SetWritingHost(IWritingHost* Host) { TheHost = Host; }

IWritingHost* WritingHost() { return TheHost; }
