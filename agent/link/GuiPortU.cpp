#include "agent/link/GuiPortU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"

TGUIPort::TGUIPort(IQxMsgHandler* Owner, const IQxClock& Clock) : TQxPort(Owner, Clock)
{
    // The session start cannot work without its three replies.
    RegisterAgentMessages();
}

TGUIPort::~TGUIPort()
{
    // The body calls this class's translations: it must end before this part goes.
    Shutdown();
}

std::unique_ptr<TQxMessage> TGUIPort::APIToOwnerMsg(const TVevodavevMsg& Msg)
{
    return TGUIProtocol::APIToOwnerMsg(Msg, this);
}

std::unique_ptr<TVevodavevMsg> TGUIPort::OwnerToAPIMsg(TQxMessage* Msg)
{
    return TGUIProtocol::OwnerToAPIMsg(Msg);
}
