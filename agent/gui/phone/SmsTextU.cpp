/*
 * Works out how a text message is measured, cut and sent and which numbers it goes to, with plain
 * strings and no stored state. SmsWireText is the common base: SmsLength measures its result and
 * SmsSendText cuts it, so both see the same line breaks and trimmed ends. SmsExcessBefore calls
 * SmsLength again after each round of removal, until the text fits or nothing is left before the
 * position.
 */
#include "agent/gui/phone/SmsTextU.h"

#include <algorithm>

QString SmsWireText(const QString& Text)
{
    QString t = Text.trimmed();
    // CR LF is folded first; replacing a lone CR before it would turn one break into two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

int SmsLength(const QString& Text)
{
    return int(SmsWireText(Text).size());
}

int SmsExcessBefore(const QString& Text, int At)
{
    At = std::clamp(At, 0, int(Text.size()));
    int removed = 0;
    int length = SmsLength(Text);
    while (length > SmsMaxLength && removed < At) {
        // Each character weighs what it is sent as (a line break two, CR LF counted twice over,
        // blanks at the ends nothing): the length is measured again after each round.
        int excess = length - SmsMaxLength;
        while (excess > 0 && removed < At) {
            const int at = At - removed - 1;
            const QChar c = Text.at(at);
            const int n = at > 0 && c.isLowSurrogate() && Text.at(at - 1).isHighSurrogate() ? 2 : 1;
            // With 999 characters, an LF and "y", At being 1000, the length is 1002; dropping the
            // LF clears the excess of 2 with one character removed.
            excess -= c == QLatin1Char('\n') || c == QLatin1Char('\r') ? 2 : n;
            removed += n;
        }
        length = SmsLength(Text.left(At - removed) + Text.mid(At));
    }
    return removed;
}

int SmsPartCount(int Length)
{
    if (Length <= SmsPartLength)
        return 0;
    const int n = std::min(Length, SmsMaxLength);
    // Rounds up: 161 gives 320 / 160 = 2, and 1000 gives 1159 / 160 = 7.
    return (n + SmsPartLength - 1) / SmsPartLength;
}

QString SmsCutToLimit(QString Text)
{
    if (Text.size() > SmsMaxLength) {
        qsizetype n = SmsMaxLength;
        if (Text.at(n - 1).isHighSurrogate())
            --n;
        Text.truncate(n);
    }
    return Text;
}

QString SmsSendText(const QString& Text) { return SmsCutToLimit(SmsWireText(Text)); }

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
