// The telephony module against the simulated telephony server and the simulated Meridian PBX: an
// incoming call answered and hung up by the caller, then an outgoing call answered and dropped by
// the agent. Prints what the server received. Settings come from the registry hives the
// environment names (the demo script points them at a scratch folder).

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"
#include "sim/ccserver/programs/SimMeridianStart.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

bool Step(const char* What, bool Ok)
{
    std::printf("%-58s %s\n", What, Ok ? "ok" : "FAILED");
    return Ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TQxMasterLogger master;
    ccsim::TCcServer server;
    if (!server.Listen())
        return 1;
    ccsim::TCcTelephony telephonyServer(server);
    const ccsim::TSimMeridianLine line = ccsim::StartSimMeridianLine(server, telephonyServer, QStringLiteral("Demo"),
                                                       QStringLiteral("wp-demo"), 500);
    const std::shared_ptr<tapi::TSimPbxProvider>& pbx = line.Pbx;
    bool ok = Step("StartTelephony", line.Result == QLatin1StringView("ok"));
    ok = Step("line opened and registered (encrypted from here on)", line.Ready) && ok;

    // Incoming: the caller's number arrives with the call; answered; the caller hangs up.
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("046-123456");
    const tapi::HCALL incoming = pbx->OfferCall(offer);
    ok = Step("incoming call: ringingDetected with a new contact id", server.WaitForCount(QStringLiteral("ringingDetected"), 1)) && ok;
    telephonyServer.AcceptIncCall(1000);
    ok = Step("acceptIncCall: lineAnswer, callConnected", server.WaitForCount(QStringLiteral("callConnected"), 1)) && ok;
    pbx->FarEndHangsUp(incoming);
    ok = Step("the caller hangs up: callDropped", server.WaitForCount(QStringLiteral("callDropped"), 1)) && ok;

    // Outgoing: dialled, answered at the far end, put on hold and back, dropped by the agent.
    telephonyServer.MakeCall(2000, QStringLiteral("+46 (8) 555-12 34"));
    ok = Step("makeCall: offHook, ringbackDetected", server.WaitForCount(QStringLiteral("ringbackDetected"), 1)) && ok;
    pbx->FarEndAnswers(pbx->LastCall());
    ok = Step("far end answers: callConnected", server.WaitForCount(QStringLiteral("callConnected"), 2)) && ok;
    telephonyServer.SendOperation(QStringLiteral("muteCall"), QStringLiteral("contactId=2000"));
    ok = Step("muteCall: callMuted", server.WaitForCount(QStringLiteral("callMuted"), 1)) && ok;
    telephonyServer.SendOperation(QStringLiteral("unmuteCall"), QStringLiteral("contactId=2000"));
    ok = Step("unmuteCall: callUnmuted", server.WaitForCount(QStringLiteral("callUnmuted"), 1)) && ok;
    telephonyServer.DropCall(2000);
    ok = Step("dropCall: callDropped", server.WaitForCount(QStringLiteral("callDropped"), 2)) && ok;

    telephonyServer.Unregister(QStringLiteral("demo end"));
    for (int i = 0; i < 400 && (FSMCallController() || pbx->IsInitialized()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ok = Step("unregister: telephony stopped, line closed", !FSMCallController() && !pbx->IsLineOpen()) && ok;
    ReapTelephony();

    std::printf("\n-- what the telephony server received (keep-alives left out, the key masked) --\n");
    static const QRegularExpression key(QStringLiteral("encryptionKey=\"[^\"]*\""));
    for (const auto& r : server.Received()) {
        if (r.Identifier == QLatin1StringView("keepAlive"))
            continue;
        QString text = r.Text;
        text.replace(key, QStringLiteral("encryptionKey=\"***\""));
        std::printf("%s %s\n", r.Encrypted ? "enc:" : "    ", qPrintable(text));
    }
    tapi::InstallProvider(nullptr);
    return ok ? 0 : 1;
}
