#include "sim/ccserver/CcTelephony.h"

#include "agent/link/Des3EncryptU.h"

#include "QxCommon/CodePagesU.h"

namespace ccsim {

namespace {

const TKeyValueList* Keys(const TVevodavevMsg& Msg)
{
    const TMetaList* data = Msg.Data();
    if (!data || data->Count() == 0 || data->GetItemType(0) != itKeyValueList)
        return nullptr;
    return data->GetAsKeyValueList(0);
}

QString Text(const TVevodavevMsg& Msg, const char* Key)
{
    const TKeyValueList* keys = Keys(Msg);
    return keys ? keys->GetAsString(QString::fromLatin1(Key)) : QString();
}

} // namespace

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

TCcTelephony::~TCcTelephony()
{
    for (const char* id : {"connectTelephony", "registerTelephony", "createContactId"})
        FServer.SetHandler(QString::fromLatin1(id), {});
}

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

QString TCcTelephony::DnStatus() const
{
    std::lock_guard lock(FState->Lock);
    return FState->DnStatus;
}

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
    TCcTelephonySettings settings;
    {
        std::lock_guard lock(St.Lock);
        St.Dn = Text(Msg, "dn");
        St.TelephonyResult = Text(Msg, "telephonyResult");
        const TKeyValueList* keys = Keys(Msg);
        St.ErrorId = keys ? keys->AsIntDef(QStringLiteral("errorId"), 0) : 0;
        settings = St.Settings;
    }
    S.Send(QStringLiteral("{[reply~ok~\"F\"]~connectTelephony=[(result=%1~errorId=%2~publicKey=%3)]}")
               .arg(settings.ConnectResult, QString::number(settings.ConnectErrorId),
                    LiteralAPIText(St.PublicKey)));
}

void TCcTelephony::HandleRegister(TState& St, TCcSession& S, const TVevodavevMsg& Msg)
{
    const QString status = Text(Msg, "dnStatus");
    const QString wrapped = Text(Msg, "encryptionKey");
    QByteArray key;
    if (!wrapped.isEmpty()) {
        try {
            // The module writes the wrapped bytes through its ANSI code page (Windows-1252).
            key = TRSACrypto(St.PublicKey, St.SecretKey).Decrypt(StringToAnsi(wrapped));
        } catch (const std::exception&) {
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
        S.SetSessionKey(key);
        S.SwitchToEncryption();
    }
}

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
    FServer.Send(QStringLiteral("{[request~ok~\"F\"]~%1=[%2]}").arg(Identifier, data));
}

void TCcTelephony::MakeCall(int ContactId, const QString& PhoneNumber)
{
    SendOperation(QStringLiteral("makeCall"),
                  QStringLiteral("contactId=%1~phoneNumber=%2").arg(ContactId).arg(LiteralAPIText(PhoneNumber)));
}

void TCcTelephony::AcceptIncCall(int ContactId)
{
    SendOperation(QStringLiteral("acceptIncCall"), QStringLiteral("contactId=%1").arg(ContactId));
}

void TCcTelephony::DropCall(int ContactId, bool FromServer)
{
    SendOperation(QStringLiteral("dropCall"),
                  QStringLiteral("contactId=%1~origin=%2")
                      .arg(ContactId)
                      .arg(FromServer ? QStringLiteral("server") : QStringLiteral("gui")));
}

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

void TCcTelephony::AgentGUIRegistered(const QString& UserName, const QString& Dn,
                                      const QString& LocationName, const QString& LogLevelOverride)
{
    FServer.Send(QStringLiteral("{[event~ok~\"F\"]~agentGUIRegistered=[(userName=%1~dn=%2~locationName=%3"
                                "~logLevelOverride=%4)]}")
                     .arg(LiteralAPIText(UserName), LiteralAPIText(Dn), LiteralAPIText(LocationName),
                          LiteralAPIText(LogLevelOverride)));
}

void TCcTelephony::UpdateContactId(int ContactIdOld, int ContactIdNew)
{
    SendOperation(QStringLiteral("updateContactId"),
                  QStringLiteral("contactIdOld=%1~contactIdNew=%2").arg(ContactIdOld).arg(ContactIdNew));
}

void TCcTelephony::Unregister(const QString& Reason)
{
    FServer.Send(QStringLiteral("{[event~ok~\"F\"]~unregister=[(reason=%1)]}").arg(LiteralAPIText(Reason)));
}

} // namespace ccsim
