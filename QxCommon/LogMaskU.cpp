#include "QxCommon/LogMaskU.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace {

enum class TMaskMode {
    ToListEnd,      // what follows the field (after its value) up to the end of its list
    NextField,      // the field after the named one
    EveryNextField, // the same for every occurrence of the named field
    FieldValue,     // the named field's own value, wherever it occurs
    ValueLists,     // the contents of every value list
};

struct TMaskRule {
    std::initializer_list<const char*> MessageTexts; // any of them (letter case ignored); none: always
    std::initializer_list<const char*> AlsoNeeded;   // and, when given, any of these
    const char* Field;
    TMaskMode Mode;
};

// Customer data: hidden unless sensitive logging is on.
const TMaskRule CustomerDataRules[] = {
    {{"agentGUIState=["}, {}, "udataDistributed=", TMaskMode::ToListEnd},
    {{"announceContact=["}, {}, "domainName=", TMaskMode::ToListEnd},
    {{"contactDataKeyChanged=["}, {}, "keyName=", TMaskMode::ToListEnd},
    {{"addPersonalWord=["}, {}, "wordToAdd", TMaskMode::FieldValue},
    {{"deliverChatEntry=["}, {}, "alias=", TMaskMode::EveryNextField},
    {{"deliverData=[", "deliverMail=["}, {}, "soFar=", TMaskMode::ToListEnd},
    {{"message=["}, {}, "lastName=", TMaskMode::NextField},
    {{"sendChatEntry=["}, {}, "contactId=", TMaskMode::ToListEnd},
    {{"sendMail=["}, {"~mail=", "~id="}, "from=", TMaskMode::ToListEnd},
    {{"sendSms=["}, {}, "destAddress=", TMaskMode::NextField},
    {{"spellCheck=["}, {}, "", TMaskMode::ValueLists},
    {{"spellCheckResult=["}, {}, "word", TMaskMode::FieldValue},
    {{"spellCheckResult=["}, {}, "", TMaskMode::ValueLists},
};

// Credentials, keys and phone codes: hidden always, in whatever message they turn up (a reply
// of the server, a message we do not know, a broken buffer quoted in an error).
const TMaskRule CredentialRules[] = {
    {{}, {}, "password", TMaskMode::FieldValue},
    {{}, {}, "ssoCode", TMaskMode::FieldValue},
    {{}, {}, "attendanceSystemPassword", TMaskMode::FieldValue},
    {{}, {}, "encryptionKey", TMaskMode::FieldValue},
    {{}, {}, "aapLoginDTMF", TMaskMode::FieldValue},
    {{}, {}, "digits", TMaskMode::FieldValue},
    // The co-browse session's key, with which a page of the customer's session can be joined.
    {{"stopCobrowsing=["}, {}, "sessionKey", TMaskMode::FieldValue},
    // Mail text is never logged, even when a refused mail chunk is quoted whole.
    {{"deliverMail=["}, {}, "text", TMaskMode::FieldValue},
};

const QString Stars = QStringLiteral("***");

bool ContainsAny(const QString& P, std::initializer_list<const char*> Texts)
{
    for (const char* t : Texts) {
        if (P.contains(QLatin1StringView(t), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The part that follows one occurrence of the field (the text after the field name starts at
// From): from after the first '~' (or right after the name when none follows) to before the
// first ")]" (to list end) or the next '~' (next field).
QString PartAfter(const QString& P, qsizetype From, bool ToListEnd)
{
    const QStringView after = QStringView(P).mid(From);
    const qsizetype tilde = after.indexOf(QLatin1Char('~'));
    const QStringView rest = tilde < 0 ? after : after.mid(tilde + 1);
    qsizetype end = -1;
    if (!ToListEnd)
        end = rest.indexOf(QLatin1Char('~'));
    if (end < 0)
        end = rest.indexOf(QLatin1StringView(")]"));
    return (end < 0 ? rest : rest.left(end)).toString();
}

// The end of a plain value starting at Pos: a literal to its closing quote, anything else to the
// next separator.
qsizetype ValueEnd(const QString& P, qsizetype Pos)
{
    const qsizetype n = P.size();
    if (Pos < n && P[Pos] == QLatin1Char('"')) {
        for (qsizetype i = Pos + 1; i < n; ++i) {
            if (P[i] == QLatin1Char('\\'))
                ++i;
            else if (P[i] == QLatin1Char('"'))
                return i + 1;
        }
        return n;
    }
    qsizetype i = Pos;
    while (i < n && P[i] != QLatin1Char('~') && P[i] != QLatin1Char(')') && P[i] != QLatin1Char(']')
           && P[i] != QLatin1Char('>'))
        ++i;
    return i;
}

bool IsBlank(QChar C)
{
    return C == QLatin1Char(' ');
}

// The value of every key named Key: the key starts a key-value entry (after '(' or '~') and is
// followed by '='; blanks may stand around either, since the codec drops them.
QString MaskFieldValues(const QString& P, const QString& Key)
{
    QString out;
    qsizetype copied = 0;
    qsizetype at = 0;
    const qsizetype n = P.size();
    while ((at = P.indexOf(Key, at)) >= 0) {
        qsizetype before = at - 1;
        while (before >= 0 && IsBlank(P[before]))
            --before;
        qsizetype eq = at + Key.size();
        while (eq < n && IsBlank(P[eq]))
            ++eq;
        const bool isKey = before >= 0 && (P[before] == QLatin1Char('(') || P[before] == QLatin1Char('~'))
                           && eq < n && P[eq] == QLatin1Char('=');
        if (!isKey) {
            at += Key.size();
            continue;
        }
        qsizetype value = eq + 1;
        while (value < n && IsBlank(P[value]))
            ++value;
        const qsizetype end = ValueEnd(P, value);
        out += QStringView(P).mid(copied, value - copied);
        out += Stars;
        copied = end;
        at = std::max(end, value);
    }
    if (copied == 0)
        return P;
    out += QStringView(P).mid(copied);
    return out;
}

QString MaskValueLists(const QString& P)
{
    QString out;
    qsizetype copied = 0;
    bool inLiteral = false;
    for (qsizetype i = 0; i < P.size(); ++i) {
        const QChar c = P[i];
        if (inLiteral) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inLiteral = false;
        } else if (c == QLatin1Char('"')) {
            inLiteral = true;
        } else if (c == QLatin1Char('<')) {
            // The list's end is the first '>' outside literals.
            qsizetype j = i + 1;
            bool lit = false;
            for (; j < P.size(); ++j) {
                if (lit) {
                    if (P[j] == QLatin1Char('\\'))
                        ++j;
                    else if (P[j] == QLatin1Char('"'))
                        lit = false;
                } else if (P[j] == QLatin1Char('"')) {
                    lit = true;
                } else if (P[j] == QLatin1Char('>')) {
                    break;
                }
            }
            if (j > i + 1) {
                out += QStringView(P).mid(copied, i + 1 - copied);
                out += Stars;
                copied = std::min(j, P.size());
            }
            i = j;
        }
    }
    if (copied == 0)
        return P;
    out += QStringView(P).mid(copied);
    return out;
}

template <size_t N>
QString ApplyRules(const QString& Param, const TMaskRule (&Rules)[N])
{
    QString p = Param;
    for (const TMaskRule& rule : Rules) {
        if (rule.MessageTexts.size() > 0 && !ContainsAny(p, rule.MessageTexts))
            continue;
        if (rule.AlsoNeeded.size() > 0 && !ContainsAny(p, rule.AlsoNeeded))
            continue;
        const QString field = QLatin1StringView(rule.Field);
        switch (rule.Mode) {
        case TMaskMode::FieldValue:
            p = MaskFieldValues(p, field);
            continue;
        case TMaskMode::ValueLists:
            p = MaskValueLists(p);
            continue;
        default:
            break;
        }
        QStringList parts;
        qsizetype at = p.indexOf(field);
        while (at >= 0) {
            const QString part = PartAfter(p, at + field.size(), rule.Mode == TMaskMode::ToListEnd);
            if (!part.isEmpty() && part != Stars)
                parts << part;
            if (rule.Mode != TMaskMode::EveryNextField)
                break;
            at = p.indexOf(field, at + field.size());
        }
        for (const QString& part : std::as_const(parts))
            p.replace(part, Stars);
    }
    return p;
}

} // namespace

QString MaskCredentials(const QString& Param)
{
    return ApplyRules(Param, CredentialRules);
}

QString MaskSensitive(const QString& Param)
{
    return ApplyRules(MaskCredentials(Param), CustomerDataRules);
}

QString MaskForLog(const QString& Param, bool SensitiveLogging)
{
    return SensitiveLogging ? MaskCredentials(Param) : MaskSensitive(Param);
}
