// The telephony module against the simulated telephony server and the simulated Meridian PBX: an
// incoming call answered and hung up by the caller, then an outgoing call answered and dropped by
// the agent; then on each line of the Meridian family, Alcatel, dApc and Cisco IP an inquiry, an
// alternate (or its refusal), a conference and a transfer; on MD110 first party and Centrex an
// inquiry and its retrieve as each switch needs them. Prints what the server received. Settings come from the registry hives the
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
    TTelephonyModule telephonyModule;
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

    // Two calls on each line of the Meridian family: an inquiry, an alternate (or its refusal), a
    // conference the agent drops, then a second inquiry transferred.
    struct TLineKind {
        const char* Provider;
        const char* Profile;
        bool Alternates;
        bool Recalls = false; // the switch rings a held call back when its inquiry ends
        bool Reconnects = false; // the switch takes a held call off hold itself when its inquiry ends
        // The inquiry is a new call (lineMakeCall); the first call's connect lists a placeholder
        // inquiry call (42) and the conference call (56) the server never hears of.
        bool Placeholder = false;
    };
    int next = 3000;
    for (const TLineKind& kind : {TLineKind{"Meridian 1:st party", "Meridian 1:st party", true},
                                  TLineKind{"Meridian 1:st party CTIA", "Meridian 1:st party CTIA", true},
                                  TLineKind{"Meridian 3:rd party", "Meridian 3:rd party", false},
                                  TLineKind{"Communication Server 1000", "Communication Server 1000", false},
                                  TLineKind{"Alcatel 3:rd party", "Alcatel 3:rd party", true, true},
                                  TLineKind{"dApc", "dApc", true, false, true},
                                  TLineKind{"Cisco IP", "Cisco IP", true, false, false, true}}) {
        std::printf("\n-- %s --\n", kind.Provider);
        ccsim::TSimLineSetup setup;
        setup.Provider = QString::fromLatin1(kind.Provider);
        setup.Profile = QString::fromLatin1(kind.Profile);
        const ccsim::TSimMeridianLine two =
            ccsim::StartSimMeridianLine(server, telephonyServer, QStringLiteral("Demo"), QStringLiteral("wp-demo"), 500, setup);
        ok = Step("line opened and registered", two.Ready) && ok;
        if (!two.Ready)
            continue;
        auto wait = [&](const char* Identifier, int Before) {
            return server.WaitForCount(QString::fromLatin1(Identifier), Before + 1, std::chrono::seconds(10));
        };
        auto count = [&](const char* Identifier) { return server.Count(QString::fromLatin1(Identifier)); };
        bool placeholderListed = false;
        // A connected call and an answered inquiry; the first call's and the inquiry's ids.
        auto inquiry = [&](int& First, int& Inquiry) {
            First = next++;
            Inquiry = next++;
            int connected = count("callConnected");
            const int made = two.Pbx->CountRequests(QStringLiteral("lineMakeCall"));
            telephonyServer.MakeCall(First, QStringLiteral("555"));
            bool done = two.Pbx->WaitForRequests(QStringLiteral("lineMakeCall"), made + 1, 10000);
            two.Pbx->FarEndAnswers(two.Pbx->LastCall());
            done = done && wait("callConnected", connected);
            if (auto list = telephony::GlobalCallList())
                placeholderListed = list->InquiryCallContactId() == 42 && list->ConferenceCallContactId() == 56;
            connected = count("callConnected");
            const QString dial = kind.Placeholder ? QStringLiteral("lineMakeCall") : QStringLiteral("lineDial");
            const int dials = two.Pbx->CountRequests(dial);
            telephonyServer.InitiateInquiry(First, Inquiry, QStringLiteral("2002"));
            done = done && two.Pbx->WaitForRequests(dial, dials + 1, 10000);
            two.Pbx->FarEndAnswers(two.Pbx->LastCall());
            return done && wait("callConnected", connected);
        };
        int a = 0, b = 0;
        ok = Step("initiateInquiry \"2002\", answered: callConnected", inquiry(a, b)) && ok;
        if (kind.Placeholder)
            ok = Step("the call list held the placeholder 42 and the conference call 56", placeholderListed) && ok;
        if (kind.Alternates) {
            const int before = count("callsAlternated");
            telephonyServer.AlternateCalls(b, a);
            ok = Step("alternateCalls: callsAlternated", wait("callsAlternated", before)) && ok;
        } else {
            const int before = count("operationFailed");
            telephonyServer.AlternateCalls(b, a);
            ok = Step("alternateCalls: refused, operationFailed notSupported", wait("operationFailed", before)) && ok;
        }
        int before = count("conferenceCompleted");
        telephonyServer.MakeConference(a, b);
        ok = Step("makeConference: conferenceCompleted", wait("conferenceCompleted", before)) && ok;
        before = count("callDropped");
        telephonyServer.DropCall(b);
        ok = Step("dropCall of the conference: one callDropped", wait("callDropped", before)) && ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ok = Step("second inquiry answered", inquiry(a, b)) && ok;
        before = count("callTransferred");
        telephonyServer.TransferCall(a, b);
        ok = Step("transferCall: callTransferred, far ends joined", wait("callTransferred", before)) && ok;
        std::printf("   far ends joined: %s\n", qPrintable(two.Pbx->JoinedFarEnds().join(QStringLiteral(", "))));
        if (kind.Recalls) {
            // The inquiry's far end hangs up; the switch rings the held call back, and the
            // retrieve answers it (the ringing is not the server's).
            ok = Step("third inquiry answered", inquiry(a, b)) && ok;
            before = count("callDropped");
            two.Pbx->FarEndHangsUp(two.Pbx->LastCall());
            ok = Step("the inquiry's far end hangs up: callDropped", wait("callDropped", before)) && ok;
            const int ringing = count("ringingDetected");
            before = count("callRetrieved");
            telephonyServer.RetrieveCall(a, b);
            ok = Step("retrieveCall: the recall answered (lineAnswer), callRetrieved", wait("callRetrieved", before)) && ok;
            ok = Step("the recall's ringing not sent, no lineUnhold",
                      count("ringingDetected") == ringing && two.Pbx->CountRequests(QStringLiteral("lineUnhold")) == 0) && ok;
        }
        if (kind.Reconnects) {
            // The retrieve drops the inquiry only; the switch reconnects the held call.
            ok = Step("third inquiry answered", inquiry(a, b)) && ok;
            before = count("callRetrieved");
            telephonyServer.RetrieveCall(a, b);
            ok = Step("retrieveCall: the inquiry dropped, the switch reconnects: callRetrieved",
                      wait("callRetrieved", before)) && ok;
            ok = Step("no lineUnhold", two.Pbx->CountRequests(QStringLiteral("lineUnhold")) == 0) && ok;
        }
        if (kind.Placeholder) {
            bool kept = true;
            for (const auto& r : server.Received())
                kept = kept && !r.Text.contains(QStringLiteral("contactId=42")) && !r.Text.contains(QStringLiteral("contactId=56"));
            ok = Step("neither 42 nor 56 reached the server; no lineSetupTransfer",
                      kept && two.Pbx->CountRequests(QStringLiteral("lineSetupTransfer")) == 0) && ok;
        }
        telephonyServer.Unregister(QStringLiteral("demo end"));
        for (int i = 0; i < 400 && (FSMCallController() || two.Pbx->IsInitialized()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok = Step("unregister: telephony stopped", !FSMCallController()) && ok;
        ReapTelephony();
    }

    // An inquiry and its retrieve on the MD110 first-party line (the hold, then the call; the
    // retrieve drops the inquiry and unholds) and on the Centrex line (the call alone, the switch
    // holds the first call itself; the retrieve only drops the inquiry, the switch reconnects).
    struct TInquiryKind {
        const char* Provider;
        QStringList Inquiry;  // the requests of the inquiry, in order
        QStringList Retrieve; // the requests of the retrieve, in order
    };
    for (const TInquiryKind& kind :
         {TInquiryKind{"MD110 1:st party", {QStringLiteral("lineHold"), QStringLiteral("lineMakeCall")},
                       {QStringLiteral("lineDrop"), QStringLiteral("lineUnhold")}},
          TInquiryKind{"Centrex 1:st party", {QStringLiteral("lineMakeCall")}, {QStringLiteral("lineDrop")}}}) {
        std::printf("\n-- %s --\n", kind.Provider);
        ccsim::TSimLineSetup setup;
        setup.Provider = QString::fromLatin1(kind.Provider);
        setup.Profile = setup.Provider;
        // Centrex: start-up waits 2000 ms for the device before it asks whether it is in service.
        const ccsim::TSimMeridianLine two =
            ccsim::StartSimMeridianLine(server, telephonyServer, QStringLiteral("Demo"), QStringLiteral("wp-demo"), 500, setup);
        ok = Step("line opened and registered", two.Ready) && ok;
        if (!two.Ready)
            continue;
        auto wait = [&](const char* Identifier, int Before) {
            return server.WaitForCount(QString::fromLatin1(Identifier), Before + 1, std::chrono::seconds(10));
        };
        auto count = [&](const char* Identifier) { return server.Count(QString::fromLatin1(Identifier)); };
        // Only the requests that carry the story (the call information asked for is left out).
        auto requests = [&] {
            QStringList names;
            for (const QString& n : two.Pbx->RequestNames())
                if (n != QLatin1StringView("lineGetCallInfo") && n != QLatin1StringView("lineDeallocateCall"))
                    names << n;
            return names;
        };
        const int a = next++;
        const int b = next++;
        int connected = count("callConnected");
        telephonyServer.MakeCall(a, QStringLiteral("555"));
        bool done = two.Pbx->WaitForRequests(QStringLiteral("lineMakeCall"), 1, 10000);
        two.Pbx->FarEndAnswers(two.Pbx->LastCall());
        ok = Step("makeCall, answered: callConnected", done && wait("callConnected", connected)) && ok;
        const tapi::HCALL first = two.Pbx->LastCall();
        two.Pbx->ClearRequests();
        connected = count("callConnected");
        telephonyServer.InitiateInquiry(a, b, QStringLiteral("2002"));
        done = two.Pbx->WaitForRequests(QStringLiteral("lineMakeCall"), 1, 10000);
        two.Pbx->FarEndAnswers(two.Pbx->LastCall());
        ok = Step("initiateInquiry \"2002\", answered: callConnected", done && wait("callConnected", connected)) && ok;
        std::printf("   requests: %s; the first call %s\n", qPrintable(requests().join(QStringLiteral(", "))),
                    two.Pbx->CallState(first) == tapi::LINECALLSTATE_ONHOLD ? "held" : "not held");
        ok = Step("the inquiry's requests as this switch needs them", requests() == kind.Inquiry) && ok;
        two.Pbx->ClearRequests();
        const int before = count("callRetrieved");
        telephonyServer.RetrieveCall(a, b);
        ok = Step("retrieveCall: callRetrieved", wait("callRetrieved", before)) && ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("   requests: %s; the first call %s\n", qPrintable(requests().join(QStringLiteral(", "))),
                    two.Pbx->CallState(first) == tapi::LINECALLSTATE_CONNECTED ? "connected again" : "not connected");
        ok = Step("the retrieve's requests as this switch needs them, the first call back",
                  requests() == kind.Retrieve && two.Pbx->CallState(first) == tapi::LINECALLSTATE_CONNECTED) && ok;
        telephonyServer.Unregister(QStringLiteral("demo end"));
        for (int i = 0; i < 400 && (FSMCallController() || two.Pbx->IsInitialized()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok = Step("unregister: telephony stopped", !FSMCallController()) && ok;
        ReapTelephony();
    }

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
