/*
 * Decides what a line of text in a search box means and builds the history entries offered there.
 * DialHistoryItem writes a leading letter into an entry's data, and QuickActionFor later reads
 * that letter back to choose the action; text without such data goes through IsDialString. The two
 * ends must be changed together: the letters "M", "T" and "U", and the suffix and bracketed name
 * that QuickActionFor cuts off again. No state is kept between calls.
 */
#include "agent/gui/finder/DialStringU.h"

#include "QxCommon/ConstantsU.h"

bool IsDialString(const QString& Text, QString* Number)
{
    const bool plus = Text.startsWith(QLatin1Char('+'));
    bool digit = false;
    bool open = false, closed = false, digitInBrackets = false, digitAfterClose = false;
    bool hyphen = false;
    QString number;
    for (int i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // isDigit also accepts digits of other scripts; the bound of 128 limits it to 0 to 9.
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
            // open is never reset, so a second "(" is refused even after the first pair has
            // closed. "+49 (0) 89-123" passes and yields "+49089123".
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
    // These rules can only be judged once the whole text is read: "(0" lacks its bracket, "(0)"
    // lacks a digit after it, and "+" lacks any digit.
    if (open && !closed)
        return false;
    if (closed && !digitAfterClose)
        return false;
    if (plus && !digit)
        return false;
    // "5" is a number and "*" alone is not, while "*5" and "##" pass by length. On failure Number
    // is left untouched.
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
        // The number the entry was made for: its dialling characters up to the suffix or the
        // person's name (up to the first blank, a number written with blanks lost its tail).
        qsizetype end = 0;
        // For "123 [W] (Smith)" the scan stops at "[" and trimming leaves "123". For "123 (Smith)"
        // it also takes the bracket before the name, which is chopped below.
        while (end < Text.size() && ((Text[end].isDigit() && Text[end].unicode() < 128) ||
                                     QStringLiteral(" #()*+-").contains(Text[end])))
            ++end;
        QString number = Text.left(end);
        if (end < Text.size() && number.endsWith(QLatin1Char('(')))
            number.chop(1);
        EnteredPhone = number.trimmed();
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
    // Only filters, keeping the order; the result may still fail IsDialString, as "1+2" does.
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

std::optional<TDialHistoryItem> DialHistoryItem(const QString& Text, int FieldId, bool FieldIsMail,
                                                const THistoryPerson* Person)
{
    TDialHistoryItem item;
    // A plain number keeps empty Data, so QuickActionFor judges it by its text when it is chosen
    // again.
    if (!Person) {
        item.Text = Text;
        return item;
    }
    if (Person->FieldSecret || FieldId == fiPersonalVoiceMail)
        return std::nullopt;
    QString suffix;
    switch (FieldId) {
    case fiPhone:
        suffix = QStringLiteral(" [W]");
        break;
    case fiMobile:
        suffix = QStringLiteral(" [M]");
        break;
    case fiHomePhone:
        suffix = QStringLiteral(" [H]");
        break;
    case fiExchange:
        suffix = QStringLiteral(" [E]");
        break;
    case fiPager:
        suffix = QStringLiteral(" [P]");
        break;
    case fiSecretary:
        suffix = QStringLiteral(" [S]");
        break;
    case fiFax:
        suffix = QStringLiteral(" [F]");
        break;
    default:
        break;
    }
    // The mail test comes first, so an agent's mail field gives "M", not "U".
    item.Data = FieldIsMail                            ? QStringLiteral("M")
                : Person->Agent || FieldId == fiUserID ? QStringLiteral("U")
                                                       : QStringLiteral("T");
    // A phone field of record 17 gives "T:17"; QuickActionFor looks only at the first letter.
    if (!Person->RecordID.isEmpty())
        item.Data += QLatin1Char(':') + Person->RecordID;
    item.AnalyseNumber = Person->Phonebook ? Person->AnalyseNumbers : true;
    // A Source of 0 gives -1, the same value as an entry without a person.
    item.Icon = Person->Source - 1;
    item.Text = Text + suffix + QStringLiteral(" (") + Person->DisplayText + QLatin1Char(')');
    return item;
}
