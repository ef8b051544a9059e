#include "agent/gui/phone/SmsTextU.h"

#include <algorithm>

int SmsLength(const QString& Text)
{
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return int(t.size());
}

int SmsPartCount(int Length)
{
    if (Length <= SmsPartLength)
        return 0;
    const int n = std::min(Length, SmsMaxLength);
    return (n + SmsPartLength - 1) / SmsPartLength;
}

QString SmsSendText(const QString& Text)
{
    QString t = Text.trimmed();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (t.size() > SmsMaxLength) {
        qsizetype n = SmsMaxLength;
        if (t.at(n - 1).isHighSurrogate())
            --n;
        t.truncate(n);
    }
    return t;
}

QStringList SmsRecipients(const QString& Field)
{
    QStringList all = Field.split(QLatin1Char(';'));
    all.removeAll(QString());
    all.sort();
    all.removeDuplicates();
    return all;
}

QString FilterPhoneNumber(const QString& Text)
{
    static const QString allowed = QStringLiteral(" #()*+-;");
    QString out;
    for (QChar c : Text)
        if ((c.isDigit() && c.unicode() < 128) || allowed.contains(c))
            out += c;
    return out;
}

QString SmsNumberKey(TCurrentContactsType Type, const QString& OrigContactSourceType)
{
    if (Type == ctConsultAgentIn || Type == ctConference)
        Type = StrToCurrentContactsType(OrigContactSourceType);
    switch (Type) {
    case ctIvr:
    case ctInbound:
    case ctAgentToAgentIn: return QStringLiteral("Ani");
    case ctOutbound:
    case ctCallback:
    case ctCampaign:
    case ctDialer: return QStringLiteral("outgoingAddress");
    case ctAgentToAgentOut:
    case ctConsultAgentOut:
    case ctConsultOutbound: return QStringLiteral("nrCalled");
    default: return QString();
    }
}
