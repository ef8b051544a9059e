/*
 * Builds the event texts about waiting contacts, VIP contacts and service domains, and turns
 * scenario actions into those texts. WaitingListActionText parses a verb and its words into one of
 * the data structures and passes that to the matching text function; ParseWaitingListAction wraps
 * the finished text in an action that sends it. No list is kept here, so an announced contact is
 * not recorded as waiting by these actions. The waiting-list model uses the same text functions
 * for its own events.
 */
#include "sim/ccserver/CcWaitingLists.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <QStringList>

namespace ccsim {

namespace {

// Leaves the outer brace open; each text function below closes it with its last "}".
const QString Head = QStringLiteral(R"({[event~ok~"F"]~)");

// Applied to values such as domain names and contact data. Data keys, service names and the domain
// names in the service status go into the text as they are.
QString Lit(const QString& S)
{
    return LiteralAPIText(S);
}

bool ParseVip(const QStringList& Words, TCcVipContacts& Vip, QString& Error)
{
    // Omitted trailing words leave the structure's defaults in place. On a bad count the structure
    // is already partly filled, so the caller must not use it after a false return.
    if (Words.isEmpty() || Words.size() > 4) {
        Error = QStringLiteral("vip takes DOMAIN [DISTRIBUTION [COUNT [TYPE]]]");
        return false;
    }
    Vip.Domain = Words.at(0);
    if (Words.size() > 1)
        Vip.Distribution = Words.at(1);
    if (Words.size() > 2) {
        bool ok = false;
        Vip.Count = Words.at(2).toInt(&ok);
        if (!ok) {
            Error = QStringLiteral("vip's count is a number");
            return false;
        }
    }
    if (Words.size() > 3)
        Vip.AnnounceType = Words.at(3);
    return true;
}

} // namespace

QString AnnounceContactText(const TCcWaitingContact& Contact)
{
    QString t = Head + QStringLiteral("announceContact=[(unLock=false~contactId=%1~domainName=%2")
                           .arg(Contact.ContactId)
                           .arg(Lit(Contact.Domain));
    // Joined by concatenation and not through arg, so a percent sign followed by a digit in a
    // value is not taken for a placeholder. The pairs keep the contact's order.
    for (const auto& [name, value] : Contact.Data)
        t += QLatin1Char('~') + name + QLatin1Char('=') + Lit(value);
    return t + QStringLiteral(")]}");
}

QString RemoveContactFromDomainText(const QString& Domain, int ContactId)
{
    return Head + QStringLiteral("removeContactFromDomain=[(unLock=false~contactId=%1~domainName=%2)]}")
                      .arg(ContactId)
                      .arg(Lit(Domain));
}

QString VipContactsText(const TCcVipContacts& Vip, bool Announce)
{
    // Announcing and removing differ in the identifier alone. The first arg call fills %1 to %3 in
    // one pass; the count and the type then take %4 and %5, so the order of the calls matters.
    return Head + QStringLiteral("%1=[(unLock=false~domainName=%2~domainDistribution=%3~contactsInDomain=%4~announceType=%5)]}")
                      .arg(Announce ? QStringLiteral("announceVIPContact") : QStringLiteral("removeVIPContact"),
                           Lit(Vip.Domain), Lit(Vip.Distribution))
                      .arg(Vip.Count)
                      .arg(Lit(Vip.AnnounceType));
}

QString ServiceDomainStatusText(const std::vector<TCcServiceDomains>& Services, bool Unlock)
{
    // Each service becomes a nested list after the unlock flag. Support with Gold on and Silver
    // off gives serviceDomainStatus=[(unLock=true)~Support=[(Gold=true~Silver=false)]] when
    // unlocking.
    QString t = Head + QStringLiteral("serviceDomainStatus=[(unLock=%1)").arg(Unlock ? "true" : "false");
    for (const TCcServiceDomains& s : Services) {
        QStringList domains;
        for (const auto& [name, on] : s.Domains)
            domains << name + (on ? QStringLiteral("=true") : QStringLiteral("=false"));
        t += QStringLiteral("~%1=[(%2)]").arg(s.Service, domains.join(QLatin1Char('~')));
    }
    return t + QStringLiteral("]}");
}

bool IsWaitingListAction(const QString& Verb)
{
    // Keep in step with the branches of WaitingListActionText, which reports a verb it does not
    // know as an error.
    return Verb == QLatin1String("announce") || Verb == QLatin1String("unannounce") || Verb == QLatin1String("vip")
           || Verb == QLatin1String("unvip") || Verb == QLatin1String("domains");
}

bool WaitingListActionText(const QString& Verb, const QString& Rest, QString& Text, QString& Error)
{
    // Splits at blanks without regard to quotes, so a value here cannot contain a blank.
    const QStringList words = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString& text = Text;
    if (Verb == QLatin1String("announce") || Verb == QLatin1String("unannounce")) {
        bool ok = words.size() >= 2;
        const int id = ok ? words.at(1).toInt(&ok) : 0;
        // Extra words are an error for "unannounce", while "announce" reads them as data.
        if (!ok || (Verb == QLatin1String("unannounce") && words.size() != 2)) {
            Error = QStringLiteral("%1 takes DOMAIN ID").arg(Verb) +
                    (Verb == QLatin1String("announce") ? QStringLiteral(" [KEY=VALUE ...]") : QString());
            return false;
        }
        if (Verb == QLatin1String("unannounce")) {
            text = RemoveContactFromDomainText(words.at(0), id);
        } else {
            TCcWaitingContact c;
            c.ContactId = id;
            c.Domain = words.at(0);
            for (qsizetype i = 2; i < words.size(); ++i) {
                const qsizetype eq = words.at(i).indexOf(QLatin1Char('='));
                // Rejects a word without "=" as well as one with an empty key; an empty value is
                // accepted.
                if (eq <= 0) {
                    Error = QStringLiteral("announce's data is KEY=VALUE: \"%1\"").arg(words.at(i));
                    return false;
                }
                const QString key = words.at(i).left(eq);
                const QString value = words.at(i).mid(eq + 1);
                // A repeated key keeps its first place and takes the last value: a=1 b=2 a=3 is
                // announced as a=3, b=2.
                bool replaced = false;
                for (auto& d : c.Data)
                    if (d.first == key) {
                        d.second = value;
                        replaced = true;
                    }
                if (!replaced)
                    c.Data.append({key, value});
            }
            text = AnnounceContactText(c);
        }
    } else if (Verb == QLatin1String("vip") || Verb == QLatin1String("unvip")) {
        TCcVipContacts vip;
        if (!ParseVip(words, vip, Error))
            return false;
        text = VipContactsText(vip, Verb == QLatin1String("vip"));
    } else if (Verb == QLatin1String("domains")) {
        std::vector<TCcServiceDomains> services;
        // With no words the loop does not run, and the status is sent without any service.
        for (const QString& w : words) {
            const qsizetype colon = w.indexOf(QLatin1Char(':'));
            if (colon <= 0) {
                Error = QStringLiteral("domains takes SERVICE:DOMAIN=on,DOMAIN=off ...");
                return false;
            }
            TCcServiceDomains s{w.left(colon), {}};
            for (const QString& d : w.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // A second "=" gives three parts, so both flags below stay false and the domain is
                // rejected.
                const QStringList nv = d.split(QLatin1Char('='));
                const bool on = nv.size() == 2 && (nv.at(1) == QLatin1String("on") || nv.at(1) == QLatin1String("true"));
                const bool off = nv.size() == 2 && (nv.at(1) == QLatin1String("off") || nv.at(1) == QLatin1String("false"));
                if (!on && !off) {
                    Error = QStringLiteral("a domain is DOMAIN=on or DOMAIN=off: \"%1\"").arg(d);
                    return false;
                }
                s.Domains.append({nv.at(0), on});
            }
            services.push_back(std::move(s));
        }
        text = ServiceDomainStatusText(services);
    } else {
        Error = QStringLiteral("unknown action \"%1\"").arg(Verb);
        return false;
    }
    return true;
}

bool ParseWaitingListAction(const QString& Verb, const QString& Rest, TCcAction& Action, QString& Error)
{
    QString text;
    // Parsing and building happen now, so a mistake is reported when the action is read and not
    // when it runs. The action holds its own copy of the text and sends the same one each time.
    if (!WaitingListActionText(Verb, Rest, text, Error))
        return false;
    Action = [text](TCcSession& S) { S.Send(text); };
    return true;
}

} // namespace ccsim
