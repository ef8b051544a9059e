// Fuzz target of the server's message fields: any text the codec accepts goes on, as the port
// passes it, through the GUI protocol's table into the message class its identifier names. A
// message whose fields break the class's grammar is refused with an exception (the port logs and
// drops it); nothing may crash, hang, leak or read out of bounds, and a built message must give
// its log text and free cleanly.
#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/QxMessagingU.h"

#include <cstdint>
#include <exception>

namespace {

class TNullPort : public IQxMsgHandler {
public:
    void Post(std::unique_ptr<TQxMessage>) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    RegisterAgentMessages();
    // The connect reply sets the code page the later texts are read in; each input starts from
    // the same one.
    static const int StartCodePage = AnsiCodePage();
    SetAnsiCodePage(StartCodePage);

    const TParser parser;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    auto parsed = parser.ParseMessage(text);
    if (!parsed)
        return 0;
    TNullPort port;
    try {
        std::unique_ptr<TQxMessage> msg = TGUIProtocol::APIToOwnerMsg(*parsed, &port);
        // Everything read afterwards is the object's own: the parsed message goes first.
        parsed.reset();
        if (msg) {
            (void)msg->ClassName();
            (void)msg->LogString();
        }
    } catch (const std::exception&) {
        // Refused as the port refuses it.
    }
    return 0;
}
