#pragma once
// The agent's port to the server's GUI engine: the port thread with the GUI connection's two
// translations (GuiProtocolU). Creating one also installs the session replies' factories.

#include "agent/link/PortU.h"

class TGUIPort : public TQxPort {
public:
    explicit TGUIPort(IQxMsgHandler* Owner, const IQxClock& Clock = TQxSystemClock::Instance());
    ~TGUIPort() override;

    QString ClassName() const override { return QStringLiteral("TGUIPort"); }

protected:
    std::unique_ptr<TQxMessage> APIToOwnerMsg(const TVevodavevMsg& Msg) override;
    std::unique_ptr<TVevodavevMsg> OwnerToAPIMsg(TQxMessage* Msg) override;
};
