#pragma once
// Building pop requests as the browser-based agent does, a free loopback port, a rule file, and
// the machine's settings (the hives must point into a scratch folder).

#include "screen-pop/PopStringU.h"

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTcpServer>

namespace poptest {

inline const QString Salt = QStringLiteral("0123456789abcdef");

// Contact data with a digest over createTime and contactId: the four keys first, then Extra.
inline QString ContactData(const QString& ContactId, const QString& PopEvent, const QStringList& Extra = {},
                           const QString& DigestSalt = Salt)
{
    const QString createTime = QStringLiteral("20240101 10:00:00");
    QStringList items{QStringLiteral("vistrelHash=") + PopDigest(createTime, ContactId, DigestSalt),
                      QStringLiteral("createTime=") + createTime, QStringLiteral("contactId=") + ContactId,
                      QStringLiteral("popEvent=") + PopEvent};
    items += Extra;
    return items.join(QLatin1Char(';'));
}

inline QString Base64(const QString& Text) { return QString::fromLatin1(Text.toLatin1().toBase64()); }

inline QString Chunk(const QString& SeqNo, const QString& Complete, const QString& Data)
{
    return QStringLiteral("seqNo=%1;complete=%2;data=%3").arg(SeqNo, Complete, Data);
}

inline int FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

inline void WriteFile(const QString& Path, const QByteArray& Text)
{
    QFile f(Path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(Text);
}

inline void SetValue(HKEY Root, const QString& Name, const QVariant& Value)
{
    TRegistry r;
    r.SetRootKey(Root);
    r.OpenKey(QStringLiteral("Software\\Ixo\\Farlane"), true);
    if (Value.typeId() == QMetaType::Int)
        r.WriteInteger(Name, Value.toInt());
    else
        r.WriteString(Name, Value.toString());
}

// The machine's settings a listening program needs: its port, its rule file, the digest salt.
inline void SetMachineSettings(int Port, const QString& RuleFile, const QString& PopSalt = Salt)
{
    SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("VistrelPort"), Port);
    SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("VistrelConfigFile"), RuleFile);
    SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("VistrelPopSalt"), PopSalt);
}

// Counts pops in the session, keeps the last contact id, and fails when asked to.
inline const char CountingRule[] = R"(
function Vistrel() {
  var n = SessionParams.GetParamByName("pops");
  SessionParams.SetParamByName("pops", (n === "" ? 0 : n) + 1);
  SessionParams.SetParamByName("lastContact", Params.ParamByName("contactId"));
  if (ParamByName("fail") !== "") throw new Error("asked to fail");
}
)";

} // namespace poptest
