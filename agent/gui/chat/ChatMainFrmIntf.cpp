/*
 * Holds the single main-window pointer for the chat code; it is never deleted here.
 */
#include "agent/gui/chat/ChatMainFrmIntf.h"

namespace {

IChatMainFrm* GChatMainFrm = nullptr;

} // namespace

void SetChatMainFrm(IChatMainFrm* Frm) { GChatMainFrm = Frm; }

IChatMainFrm* ChatMainFrm() { return GChatMainFrm; }
