/*
 * Ties three parts together: the simulated switch, the agent's telephony module and the contact
 * model. Ring makes the switch offer a call, the module reports it as ringing, and the model then
 * offers it to the agent's GUI under the same contact id. Once the model has taken a request on
 * such a call, Mirror passes it to the module. FState holds the switch connection, the known call
 * ids and the registration flags under one lock, which is released before the model or the module
 * is called.
 */
#include "sim/ccserver/CcClientBased.h"


namespace ccsim {

namespace {

// Reads from the first item only. A message without data, or whose first item is no key-value
// list, gives an empty string, which toInt turns into 0.
QString Field(const TVevodavevMsg& Msg, const char* Key)
{
    const TMetaList* data = Msg.Data();
    if (!data || data->Count() == 0 || data->GetItemType(0) != itKeyValueList)
        return {};
    return data->GetAsKeyValueList(0)->GetAsString(QString::fromLatin1(Key));
}

// Goes together with the branches in Mirror: a request needs both an entry here and a branch there
// to reach the module.
const char* const Mirrored[] = {"acceptIncCall", "acceptContact", "muteCall", "parkContact", "unmuteCall",
                                "activateContact", "dropCall", "dropContact", "initiateInquiry", "transferContact",
                                "retrieveContact", "makeConference"};

} // namespace

TCcClientBased::TCcClientBased(TCcServer& Server, TCcTelephony& Telephony, TCcContactModel& Model,
                               const QString& PbxSocket, const QString& AgentName)
    : FServer(Server), FTelephony(Telephony), FModel(Model), FAgent(AgentName), FState(std::make_shared<TState>())
{
    FState->Socket = PbxSocket;
    FModel.SetPushUser(AgentName);
    // The module's ringing: the call the contact model offers the agent.
    FServer.SetHandler(QStringLiteral("ringingDetected"), [this](TCcSession&, const TVevodavevMsg& M) {
        const int id = Field(M, "contactId").toInt();
        // A missing or unreadable id comes out as 0 and is ignored.
        if (id <= 0)
            return;
        {
            std::lock_guard lock(FState->Lock);
            // Noted before the offer goes out, since the agent may accept at once and Mirror
            // passes on only ids it finds here.
            FState->Calls.insert(id);
        }
        TCcOffer offer;
        offer.ContactId = id;
        offer.Data = {{QStringLiteral("Ani"), Field(M, "ani")}, {QStringLiteral("contactSourceType"), QStringLiteral("inbound")}};
        FModel.OfferCall(offer);
    });
    // The inquiry's far end answers at its ringback.
    FServer.SetHandler(QStringLiteral("ringbackDetected"), [this](TCcSession&, const TVevodavevMsg&) {
        // The first three characters are cut off, so an answer "ok 17" leads to the command
        // "answer 17".
        const QString last = Pbx(QStringLiteral("last")).mid(3);
        Pbx(QStringLiteral("answer ") + last);
    });
    FServer.On(QStringLiteral("registerAgentGUI"), [this](TCcSession&) {
        const auto registers = FServer.RegisterRequests();
        {
            std::lock_guard lock(FState->Lock);
            FState->GuiRegistered = true;
            if (!registers.empty()) {
                const auto& r = registers.back();
                for (const char* key : {"extension", "dn", "preferredTerminal"})
                    if (auto it = r.find(QString::fromLatin1(key)); it != r.end() && !it->second.isEmpty()) {
                        // The first filled key wins: with an empty "extension" and a "dn" of
                        // "4711" the number is "4711", and "preferredTerminal" is not looked at.
                        // The newest register request is the one used.
                        FState->Dn = it->second;
                        break;
                    }
            }
        }
        // Called outside the block because TellRegistered takes the same lock.
        TellRegistered();
    });
    FServer.On(QStringLiteral("connectTelephony"), [this](TCcSession&) {
        {
            std::lock_guard lock(FState->Lock);
            FState->TelephonyConnected = true;
        }
        TellRegistered();
    });
    // The lambda keeps the bare pointer, which stays valid because the names are string literals.
    for (const char* id : Mirrored)
        FServer.On(QString::fromLatin1(id), [this, id](TCcSession&) { Mirror(QString::fromLatin1(id)); });
}

TCcClientBased::~TCcClientBased()
{
    for (const char* id : {"ringingDetected", "ringbackDetected"})
        FServer.SetHandler(QString::fromLatin1(id), {});
}

// Called after either link comes up, in whichever order, and goes on only when both are there.
// Told is set under the lock, so two threads arriving together announce once, and a later
// reconnect does not announce again.
void TCcClientBased::TellRegistered()
{
    QString dn;
    {
        std::lock_guard lock(FState->Lock);
        if (!FState->GuiRegistered || !FState->TelephonyConnected || FState->Told)
            return;
        FState->Told = true;
        dn = FState->Dn;
    }
    FTelephony.AgentGUIRegistered(FAgent, dn, QStringLiteral("Lund"));
}

QString TCcClientBased::Pbx(const QString& Command)
{
    // Held for the whole exchange, so commands from different threads take turns on the one
    // connection. Callers must not hold the lock already. The connection is made at the first
    // command and again if it has been lost.
    std::lock_guard lock(FState->Lock);
    QString error;
    if (!FState->Control.Connected() && !FState->Control.Connect(FState->Socket, error))
        return QStringLiteral("error ") + error;
    const QString answer = FState->Control.Command(Command, error);
    // An empty answer counts as a failure and is returned as "error " with the reason.
    return answer.isEmpty() ? QStringLiteral("error ") + error : answer;
}

QString TCcClientBased::Ring(const QString& Caller, const QString& Name)
{
    // With a name the command reads "offer 1001 Anna"; without one the trailing space is left out
    // too.
    return Pbx(QStringLiteral("offer ") + Caller + (Name.isEmpty() ? QString() : QLatin1Char(' ') + Name));
}

// The agent's request just answered by the contact model, passed on to the module.
void TCcClientBased::Mirror(const QString& Identifier)
{
    const std::vector<TCcRequest> received = FModel.Received();
    // Goes on only if the model's newest request is the one being mirrored; its fields are read
    // from there.
    if (received.empty() || received.back().Identifier != Identifier)
        return;
    const TCcRequest& r = received.back();
    const int id = r.Field(QStringLiteral("contactId")).toInt();
    const int c1 = r.Field(QStringLiteral("contactId1")).toInt();
    const int c2 = r.Field(QStringLiteral("contactId2")).toInt();
    // Calls the model offered without the module are unknown here and stay with the model alone.
    auto known = [this](int Id) {
        std::lock_guard lock(FState->Lock);
        return FState->Calls.count(Id) > 0;
    };
    if (Identifier == QLatin1String("acceptIncCall") || Identifier == QLatin1String("acceptContact")) {
        if (known(id))
            FTelephony.AcceptIncCall(id);
    } else if (Identifier == QLatin1String("muteCall") || Identifier == QLatin1String("parkContact")) {
        if (known(id))
            FTelephony.MuteCall(id);
    } else if (Identifier == QLatin1String("unmuteCall") || Identifier == QLatin1String("activateContact")) {
        if (known(id))
            FTelephony.UnmuteCall(id);
    } else if (Identifier == QLatin1String("dropCall") || Identifier == QLatin1String("dropContact")) {
        if (known(id))
            FTelephony.DropCall(id);
    } else if (Identifier == QLatin1String("initiateInquiry")) {
        if (!known(id))
            return;
        // The model has already created the inquiry and paired it with the main call, so its id is
        // read from there. With contact 7 paired to 101, 101 goes to the module; 0 means no
        // inquiry came about.
        int inquiry = 0;
        for (const TCcContact& c : FModel.Contacts())
            if (c.ContactId == id)
                inquiry = c.PairedContactId;
        if (inquiry == 0)
            return;
        {
            std::lock_guard lock(FState->Lock);
            // From now on requests on the inquiry call itself are mirrored as well.
            FState->Calls.insert(inquiry);
        }
        // A request normally fills one of the two fields, so joining them yields the one given.
        const QString to = r.Field(QStringLiteral("destinationAddress")) + r.Field(QStringLiteral("agentName"));
        FTelephony.InitiateInquiry(id, inquiry, to.isEmpty() ? QStringLiteral("2002") : to);
    } else if (Identifier == QLatin1String("transferContact")) {
        if (known(c1))
            FTelephony.TransferCall(c1, c2);
    } else if (Identifier == QLatin1String("retrieveContact")) {
        if (known(c1))
            FTelephony.RetrieveCall(c1, c2);
    } else if (Identifier == QLatin1String("makeConference")) {
        if (known(c1))
            FTelephony.MakeConference(c1, c2);
    }
}

} // namespace ccsim
