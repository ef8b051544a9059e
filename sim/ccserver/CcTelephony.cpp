/*
 * Plays the server's side of the telephony link: it answers the module's connect, register and
 * contact id messages and sends it call operations. HandleConnect gives the link the role
 * "telephony" and hands out the public key; HandleRegister unwraps the session key sent back and
 * may switch the link to encryption. Operations are addressed to that role, so they need a connect
 * first. What the handlers record lives in a shared TState under its Lock, where the accessors
 * read it.
 */
#include "sim/ccserver/CcTelephony.h"

#include "agent/link/Des3EncryptU.h"

#include "QxCommon/CodePagesU.h"

namespace ccsim {

namespace {

// Null when the message has no data, no items, or a first item of another type. The count is
// tested before the type, so item 0 is not asked for in an empty list.
const TKeyValueList* Keys(const TVevodavevMsg& Msg)
{
    const TMetaList* data = Msg.Data();
    if (!data || data->Count() == 0 || data->GetItemType(0) != itKeyValueList)
        return nullptr;
    return data->GetAsKeyValueList(0);
}

// A message without a key list reads as empty text, so the handlers need no check of their own.
QString Text(const TVevodavevMsg& Msg, const char* Key)
{
    const TKeyValueList* keys = Keys(Msg);
    return keys ? keys->GetAsString(QString::fromLatin1(Key)) : QString();
}

} // namespace

// The key pair is made before the handlers are installed, because they read it without the lock;
// it must not change afterwards. The lambdas capture the shared state and not this, so TState
// lives as long as any copy of a handler.
TCcTelephony::TCcTelephony(TCcServer& Server) : FServer(Server), FState(std::make_shared<TState>())
{
    TRSACrypto::GenerateKeyPair(512, FState->PublicKey, FState->SecretKey);
    const std::shared_ptr<TState> st = FState;
    FServer.SetHandler(QStringLiteral("connectTelephony"),
                       [st](TCcSession& S, const TVevodavevMsg& M) { HandleConnect(*st, S, M); });
    FServer.SetHandler(QStringLiteral("registerTelephony"),
                       [st](TCcSession& S, const TVevodavevMsg& M) { HandleRegister(*st, S, M); });
    FServer.SetHandler(QStringLiteral("createContactId"),
                       [st](TCcSession& S, const TVevodavevMsg&) { HandleCreateContactId(*st, S); });
}

// Empty handlers replace the three installed by the constructor; an identifier added there must be
// added here too.
TCcTelephony::~TCcTelephony()
{
    for (const char* id : {"connectTelephony", "registerTelephony", "createContactId"})
        FServer.SetHandler(QString::fromLatin1(id), {});
}

// Replaces all settings at once, and each handler reads them when its message arrives: a new
// Encryption value has no effect on a registration already handled. The count of created contact
// ids is not reset.
void TCcTelephony::SetSettings(const TCcTelephonySettings& Settings)
{
    std::lock_guard lock(FState->Lock);
    FState->Settings = Settings;
}

TCcTelephonySettings TCcTelephony::Settings() const
{
    std::lock_guard lock(FState->Lock);
    return FState->Settings;
}

QString TCcTelephony::Dn() const
{
    std::lock_guard lock(FState->Lock);
    return FState->Dn;
}

QString TCcTelephony::TelephonyResult() const
{
    std::lock_guard lock(FState->Lock);
    return FState->TelephonyResult;
}

int TCcTelephony::ErrorId() const
{
    std::lock_guard lock(FState->Lock);
    return FState->ErrorId;
}

// Written together with the session key in HandleRegister, but each accessor locks on its own, so
// two calls in a row may see different registrations.
QString TCcTelephony::DnStatus() const
{
    std::lock_guard lock(FState->Lock);
    return FState->DnStatus;
}

// Holds the unwrapped key even if the link was not switched to encryption; empty if none came or
// unwrapping failed.
QByteArray TCcTelephony::SessionKey() const
{
    std::lock_guard lock(FState->Lock);
    return FState->SessionKey;
}

int TCcTelephony::ContactIdsCreated() const
{
    std::lock_guard lock(FState->Lock);
    return FState->Created;
}

// ---------------------------------------------------------------------------------------------
// Handlers (server thread)

void TCcTelephony::HandleConnect(TState& St, TCcSession& S, const TVevodavevMsg& Msg)
{
    // The module's link: operations go there even when the agent's GUI link is the newer one.
    S.SetRole(QStringLiteral("telephony"));
    // Copied under the lock so that the reply is built from one consistent set and sent after the
    // lock is released.
    TCcTelephonySettings settings;
    {
        std::lock_guard lock(St.Lock);
        St.Dn = Text(Msg, "dn");
        St.TelephonyResult = Text(Msg, "telephonyResult");
        const TKeyValueList* keys = Keys(Msg);
        St.ErrorId = keys ? keys->AsIntDef(QStringLiteral("errorId"), 0) : 0;
        settings = St.Settings;
    }
    // The three texts go into one arg() call, so a "%1" inside a value is not taken for a
    // placeholder.
    S.Send(QStringLiteral("{[reply~ok~\"F\"]~connectTelephony=[(result=%1~errorId=%2~publicKey=%3)]}")
               .arg(settings.ConnectResult, QString::number(settings.ConnectErrorId),
                    LiteralAPIText(St.PublicKey)));
}

// Records the status and key whatever they are and sends no reply. Encryption starts only if the
// settings ask for it, the status is "ok" and the key has exactly 8 bytes.
void TCcTelephony::HandleRegister(TState& St, TCcSession& S, const TVevodavevMsg& Msg)
{
    const QString status = Text(Msg, "dnStatus");
    const QString wrapped = Text(Msg, "encryptionKey");
    // A key that comes back with 6 bytes gets two zero bytes in front; one longer than 8 is
    // recorded as it is but fails the size test below.
    QByteArray key;
    if (!wrapped.isEmpty()) {
        try {
            // The module writes the wrapped bytes through its ANSI code page (Windows-1252).
            key = TRSACrypto(St.PublicKey, St.SecretKey).Decrypt(StringToAnsi(wrapped));
        } catch (const std::exception&) {
            // A failed unwrapping counts as no key: the status is still recorded, but encryption
            // is not switched on.
            key.clear();
        }
        // The key comes back as the fewest big-endian bytes: leading zero bytes are restored.
        if (!key.isEmpty() && key.size() <= 8)
            key.prepend(QByteArray(8 - key.size(), '\0'));
    }
    bool encrypt;
    {
        std::lock_guard lock(St.Lock);
        St.DnStatus = status;
        St.SessionKey = key;
        encrypt = St.Settings.Encryption;
    }
    if (encrypt && key.size() == 8 && status == QLatin1StringView("ok")) {
        // The key is set first, so that it is in place when encryption begins.
        S.SetSessionKey(key);
        S.SwitchToEncryption();
    }
}

// Ids count up from FirstContactId: with 100 the first two are 100 and 101. If it is then set to
// 500, the next is 502, as Created runs on. A withheld request gets no reply and uses up no
// number.
void TCcTelephony::HandleCreateContactId(TState& St, TCcSession& S)
{
    int id;
    {
        std::lock_guard lock(St.Lock);
        if (St.Settings.WithholdContactIds)
            return;
        id = St.Settings.FirstContactId + St.Created++;
    }
    S.Send(QStringLiteral("{[reply~ok~\"F\"]~createContactId=[(contactId=%1)]}").arg(id));
}

// ---------------------------------------------------------------------------------------------
// Operations

void TCcTelephony::SendOperation(const QString& Identifier, const QString& Keys)
{
    const QString data = Keys.isEmpty() ? QString() : QStringLiteral("(") + Keys + QStringLiteral(")");
    FServer.SendToRole(QStringLiteral("telephony"), QStringLiteral("{[request~ok~\"F\"]~%1=[%2]}").arg(Identifier, data));
}

// The number is filled in before the text, so a "%" sequence in the phone number is not scanned by
// a later arg(). Other operations that mix ids and text keep this order.
void TCcTelephony::MakeCall(int ContactId, const QString& PhoneNumber)
{
    SendOperation(QStringLiteral("makeCall"),
                  QStringLiteral("contactId=%1~phoneNumber=%2").arg(ContactId).arg(LiteralAPIText(PhoneNumber)));
}

void TCcTelephony::AcceptIncCall(int ContactId)
{
    SendOperation(QStringLiteral("acceptIncCall"), QStringLiteral("contactId=%1").arg(ContactId));
}

// FromServer changes only the origin reported to the module, "server" or "gui".
void TCcTelephony::DropCall(int ContactId, bool FromServer)
{
    SendOperation(QStringLiteral("dropCall"),
                  QStringLiteral("contactId=%1~origin=%2")
                      .arg(ContactId)
                      .arg(FromServer ? QStringLiteral("server") : QStringLiteral("gui")));
}

void TCcTelephony::MuteCall(int ContactId)
{
    SendOperation(QStringLiteral("muteCall"), QStringLiteral("contactId=%1").arg(ContactId));
}

void TCcTelephony::UnmuteCall(int ContactId)
{
    SendOperation(QStringLiteral("unmuteCall"), QStringLiteral("contactId=%1").arg(ContactId));
}

void TCcTelephony::DirectTransferCall(int ContactId, const QString& PhoneNumber)
{
    SendOperation(QStringLiteral("directTransferCall"),
                  QStringLiteral("contactId=%1~phoneNumber=%2").arg(ContactId).arg(LiteralAPIText(PhoneNumber)));
}

namespace {

// The key pair shared by the inquiry, conference, transfer and retrieve operations; renaming a key
// here changes all four.
QString FirstInquiry(int ContactIdFirst, int ContactIdInquiry)
{
    return QStringLiteral("contactIdFirst=%1~contactIdInquiry=%2").arg(ContactIdFirst).arg(ContactIdInquiry);
}

} // namespace

void TCcTelephony::InitiateInquiry(int ContactIdFirst, int ContactIdInquiry, const QString& PhoneNumber)
{
    SendOperation(QStringLiteral("initiateInquiry"),
                  FirstInquiry(ContactIdFirst, ContactIdInquiry) + QStringLiteral("~phoneNumber=") + LiteralAPIText(PhoneNumber));
}

void TCcTelephony::AlternateCalls(int ContactIdToPark, int ContactIdToActivate)
{
    SendOperation(QStringLiteral("alternateCalls"),
                  QStringLiteral("contactIdToPark=%1~contactIdToActivate=%2").arg(ContactIdToPark).arg(ContactIdToActivate));
}

void TCcTelephony::MakeConference(int ContactIdFirst, int ContactIdInquiry)
{
    SendOperation(QStringLiteral("makeConference"), FirstInquiry(ContactIdFirst, ContactIdInquiry));
}

void TCcTelephony::TransferCall(int ContactIdFirst, int ContactIdInquiry)
{
    SendOperation(QStringLiteral("transferCall"), FirstInquiry(ContactIdFirst, ContactIdInquiry));
}

void TCcTelephony::RetrieveCall(int ContactIdFirst, int ContactIdInquiry)
{
    SendOperation(QStringLiteral("retrieveCall"), FirstInquiry(ContactIdFirst, ContactIdInquiry));
}

// The first id goes out as "contactId" here and in PlaceInQueue, not "contactIdFirst", so
// FirstInquiry does not fit.
void TCcTelephony::ParkContact(int ContactIdFirst, int ContactIdInquiry, const QString& ParkMethod)
{
    SendOperation(QStringLiteral("parkContact"), QStringLiteral("contactId=%1~contactIdInquiry=%2~parkMethod=%3")
                                                     .arg(ContactIdFirst)
                                                     .arg(ContactIdInquiry)
                                                     .arg(LiteralAPIText(ParkMethod)));
}

void TCcTelephony::PlaceInQueue(int ContactIdFirst, int ContactIdInquiry, const QString& Method)
{
    SendOperation(QStringLiteral("placeInQueue"), QStringLiteral("contactId=%1~contactIdInquiry=%2~method=%3")
                                                      .arg(ContactIdFirst)
                                                      .arg(ContactIdInquiry)
                                                      .arg(LiteralAPIText(Method)));
}

// A negative XorValue sends the digits as they are. Otherwise each character's code is XORed and
// written in decimal, separated by commas: "12" with 5 gives 49^5=52 and 50^5=55, so "52,55". Zero
// still takes the xor form and gives "49,50".
void TCcTelephony::SendDtmf(int ContactId, const QString& Digits, int XorValue)
{
    if (XorValue < 0) {
        SendOperation(QStringLiteral("sendDtmf"), QStringLiteral("contactId=%1~cryptMethod=none~digits=%2")
                                                      .arg(ContactId)
                                                      .arg(LiteralAPIText(Digits)));
        return;
    }
    QStringList codes;
    for (QChar c : Digits)
        codes << QString::number(c.unicode() ^ XorValue);
    SendOperation(QStringLiteral("sendDtmf"), QStringLiteral("contactId=%1~cryptMethod=xor~digits=%2")
                                                  .arg(ContactId)
                                                  .arg(LiteralAPIText(codes.join(QLatin1Char(',')))));
}

// Sent as an event, not a request, so it bypasses SendOperation. One arg() call fills all four
// texts, which keeps a "%" sequence in a name from being replaced.
void TCcTelephony::AgentGUIRegistered(const QString& UserName, const QString& Dn,
                                      const QString& LocationName, const QString& LogLevelOverride)
{
    FServer.SendToRole(QStringLiteral("telephony"), QStringLiteral("{[event~ok~\"F\"]~agentGUIRegistered=[(userName=%1~dn=%2~locationName=%3"
                                "~logLevelOverride=%4)]}")
                     .arg(LiteralAPIText(UserName), LiteralAPIText(Dn), LiteralAPIText(LocationName),
                          LiteralAPIText(LogLevelOverride)));
}

void TCcTelephony::UpdateContactId(int ContactIdOld, int ContactIdNew)
{
    SendOperation(QStringLiteral("updateContactId"),
                  QStringLiteral("contactIdOld=%1~contactIdNew=%2").arg(ContactIdOld).arg(ContactIdNew));
}

// Also an event; it only notifies the module and leaves the recorded state and the handlers in
// place.
void TCcTelephony::Unregister(const QString& Reason)
{
    FServer.SendToRole(QStringLiteral("telephony"), QStringLiteral("{[event~ok~\"F\"]~unregister=[(reason=%1)]}").arg(LiteralAPIText(Reason)));
}

} // namespace ccsim
