#include "agent/gui/finder/DialStringU.h"

bool IsDialString(const QString& Text, QString* Number)
{
    const bool plus = Text.startsWith(QLatin1Char('+'));
    bool digit = false;
    bool open = false, closed = false, digitInBrackets = false, digitAfterClose = false;
    bool hyphen = false;
    QString number;
    for (int i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digit = true;
            if (open && !closed)
                digitInBrackets = true;
            if (closed)
                digitAfterClose = true;
            number += c;
            continue;
        }
        switch (c.unicode()) {
        case '+':
            if (i != 0)
                return false;
            number += c;
            break;
        case ' ':
            if (i == 0 || (plus && !digit))
                return false;
            break;
        case '#':
        case '*':
            if (i > 0 && plus && !digit)
                return false;
            number += c;
            break;
        case '(':
            if (open)
                return false;
            open = true;
            break;
        case ')':
            if (!open || closed || !digitInBrackets)
                return false;
            closed = true;
            break;
        case '-':
            if (!digit || hyphen)
                return false;
            hyphen = true;
            break;
        default:
            return false;
        }
    }
    if (open && !closed)
        return false;
    if (closed && !digitAfterClose)
        return false;
    if (plus && !digit)
        return false;
    const bool ok = number.size() >= 2 || (number.size() == 1 && number[0].isDigit());
    if (ok && Number)
        *Number = number;
    return ok;
}

TQuickAction QuickActionFor(const QString& ItemData, const QString& Text, QString& EnteredPhone)
{
    EnteredPhone.clear();
    if (ItemData.startsWith(QLatin1Char('M')))
        return qaEmail;
    if (ItemData.startsWith(QLatin1Char('T'))) {
        EnteredPhone = Text.section(QLatin1Char(' '), 0, 0);
        return qaDialNr;
    }
    if (ItemData.startsWith(QLatin1Char('U')))
        return qaDialUser;
    QString number;
    if (IsDialString(Text, &number)) {
        EnteredPhone = number;
        return qaDialNr;
    }
    return qaSearch;
}

QString KeepDialCharacters(const QString& Text)
{
    QString out;
    for (const QChar c : Text)
        if ((c.isDigit() && c.unicode() < 128) || QStringLiteral(" #()*+-").contains(c))
            out += c;
    return out;
}

bool HasDigit(const QString& Text)
{
    for (const QChar c : Text)
        if (c.isDigit() && c.unicode() < 128)
            return true;
    return false;
}
