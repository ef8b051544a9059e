/*
 * Works out, from plain strings and person objects, the captions, links and yes/no answers for
 * operator messages, sms and instant messages. The functions share no state, and an empty string
 * means there is nothing to show or use. CanMessageOne and CanMessageInSelection judge a person,
 * ReachLabel names one, and UnreachableHint turns such labels into a hint. InstantMessageTarget
 * repeats none of those checks: it goes by the person's source, so reachability has to be asked
 * separately.
 */
#include "agent/gui/finder/FinderMessagesU.h"

#include "agent/gui/finder/PersonItemFieldU.h"

#include "QxCommon/MailClassesU.h"

#include <cmath>

namespace
{

// The first spelling stays in its place; a later one that differs only in case is dropped.
void AddDistinct(QStringList& L, const QString& V)
{
    for (const QString& e : L)
        if (e.compare(V, Qt::CaseInsensitive) == 0)
            return;
    L << V;
}

} // namespace

QString OpMsgFailureCaption(const QString& Name)
{
    if (Name == QLatin1StringView("AgentOperatorMessageAdd") ||
        Name == QLatin1StringView("UEOperatorMessageAdd2"))
        return QStringLiteral("Could not add operator information message for user because:");
    if (Name == QLatin1StringView("AgentOperatorMessageDel") ||
        Name == QLatin1StringView("UEOperatorMessageDel"))
        return QStringLiteral("Could not delete operator information message for user because:");
    // Every other name, an empty one included, gets the neutral "change" caption.
    return QStringLiteral("Could not change operator information message for user because:");
}

QString ExtractTelNumber(const QString& Word)
{
    QString w = Word.trimmed();
    w.remove(QLatin1Char('-'));
    if (!w.startsWith(QLatin1StringView("tel:")))
        return QString();
    QString n;
    // Index 4 is the first character after "tel:". The scan stops at the first foreign character
    // and keeps what it has: "tel:08-12x" has become "tel:0812x" and gives "0812".
    for (qsizetype i = 4; i < w.size(); ++i) {
        const QChar c = w[i];
        if (c.isDigit() || (c == QLatin1Char('+') && i > 4))
            n += c;
        else
            break;
    }
    // A trailing "+" voids the whole number instead of being cut off: "tel:12+" gives an empty
    // string.
    return !n.isEmpty() && n.back().isDigit() ? n : QString();
}

TOpMsgLinks OpMsgLinks(const QString& Text)
{
    TOpMsgLinks out;
    for (const QString& word : Text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const QString url = ExtractUrl(word); !url.isEmpty())
            AddDistinct(out.Urls, url.toLower());
        if (const QString n = ExtractTelNumber(word); !n.isEmpty())
            AddDistinct(out.Numbers, n);
        if (IsValidAddrSpec(word))
            AddDistinct(out.Addresses, word);
    }
    return out;
}

QString SmsHint(int TextLength)
{
    if (TextLength <= SmsPartLength)
        return QString();
    // Parts are counted on the truncated length and rounded up: 161 gives (161 + 159) / 160 = 2,
    // while 1200 is first held to 1000 and gives 7.
    const int n = std::min(TextLength, SmsMaxLength);
    QString hint = QStringLiteral("The message will be sent as %1 separate sms.")
                       .arg((n + SmsPartLength - 1) / SmsPartLength);
    if (TextLength > SmsMaxLength)
        hint =
            QStringLiteral("The message was too long and is truncated to %1 characters.").arg(SmsMaxLength) +
            QStringLiteral("\n\r") + hint;
    return hint;
}

QString SmsTextToSend(const QString& Text)
{
    // Trimming first keeps leading blanks from using up the limit.
    return SmsCutToLimit(Text.trimmed());
}

bool MobileReachable(const QString& Mobile)
{
    const QString m = Mobile.trimmed();
    if (m.isEmpty())
        return false;
    if (!m.contains(QLatin1Char(';')))
        return true;
    for (const QString& part : m.split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            return true;
    return false;
}

bool CanMessageOne(const TPerson& P, const QString& OwnUserName, bool OcsEnabled)
{
    if (P.Source() == dsAgent && P.RecordID() == OwnUserName)
        return false;
    if (!P.CanReceiveMessage())
        return false;
    // Without OCS a TMarvinPerson passes whatever the second half says. CanMessageInSelection has
    // no such exception, nor does it exclude the agent's own record.
    if (!OcsEnabled)
        return dynamic_cast<const TMarvinPerson*>(&P) ||
               (!dynamic_cast<const TOCSPerson*>(&P) && !dynamic_cast<const TADPerson*>(&P));
    return true;
}

bool CanMessageInSelection(const TPerson& P, bool OcsEnabled)
{
    if (!P.CanReceiveMessage())
        return false;
    return OcsEnabled || (!dynamic_cast<const TOCSPerson*>(&P) && !dynamic_cast<const TADPerson*>(&P));
}

QString ReachLabel(const TPerson& P)
{
    QString label = P.GivenName() + QLatin1Char(' ') + P.SurName();
    if (!P.Uid().isEmpty())
        label += QStringLiteral(" (") + P.Uid() + QLatin1Char(')');
    return label;
}

QString UnreachableHint(const QString& Medium, const QStringList& Labels, bool AllSelected)
{
    // Tested before AllSelected, so an empty list gives no hint even when that flag is set.
    if (Labels.isEmpty())
        return QString();
    if (AllSelected)
        return QStringLiteral("None of the selected persons can receive ") + Medium;
    QString head = Medium == QLatin1StringView("sms")        ? QStringLiteral("Sms cannot be sent to:")
                   : Medium == QLatin1StringView("messages") ? QStringLiteral("Messages cannot be sent to:")
                                                             : QStringLiteral("Emails cannot be sent to:");
    for (const QString& l : Labels)
        head += QStringLiteral("\n\r") + l;
    return head;
}

TImTarget InstantMessageTarget(const TPerson& P, const QString& CurrentUcDir, const QString& CurrentUcDirId)
{
    TImTarget t;
    switch (P.Source()) {
    case dsAgent: {
        // The unchecked cast relies on dsAgent being reported by TQxPerson objects alone.
        const auto& a = static_cast<const TQxPerson&>(P);
        const bool mobile = a.GuiType() == QLatin1StringView("mobileLogin") ||
                            a.GuiType() == QLatin1StringView("mobileAgent");
        // An agent registered at a non-mobile client, or one without a CasPerson, is addressed by
        // record id, and an unregistered one without a CasPerson leaves Send false. The others go
        // to the CasPerson's message address, with an empty destination type when the mapped
        // source is not among the five below.
        if (!a.CasPerson() || (a.IsRegistered() && !mobile)) {
            if (a.IsRegistered())
                t = {true, QStringLiteral("agent"), a.RecordID(), QString(), QString(), true};
        } else {
            const TPersonDataSource m = a.MappedSource();
            const bool cas = m == dsAD || m == dsOCS || m == dsMarvin || m == dsCmg || m == dsTelepo;
            t = {true,
                 cas ? PersonSourceName(m) : QString(),
                 a.CasPerson()->MessageAddress(),
                 QString(),
                 QString(),
                 false};
        }
        break;
    }
    case dsOCS:
        t = {true, QStringLiteral("ocs"), P.SipUri(), QString(), QString(), false};
        break;
    case dsMarvin:
        t = {true, QStringLiteral("marvin"), P.MessageAddress(), CurrentUcDir, CurrentUcDirId, false};
        break;
    default:
        break;
    }
    return t;
}
