/*
 * Decides with plain string functions what a key types, which characters count and which part of
 * the field is new.
 */
#include "agent/gui/phone/DtmfKeysU.h"

QString DtmfKeyChar(int Key, const QString& Text)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        return QStringLiteral("#");
    if (Text.size() == 1 && Text.at(0).isPrint())
        return Text;
    return QString();
}

QString FilterDtmf(const QString& Text, bool AllowComma)
{
    QString out;
    // The limit of 128 keeps out digits of other scripts, which isDigit accepts.
    for (QChar c : Text)
        if (c.isDigit() && c.unicode() < 128)
            out += c;
        else if (c == QLatin1Char('#') || c == QLatin1Char('*') || (AllowComma && c == QLatin1Char(',')))
            out += c;
    return out;
}

QString DtmfDigitsToSend(const QString& FieldText, const QString& SentDigits)
{
    // Only the length of SentDigits is used.
    return FilterDtmf(FieldText.mid(SentDigits.size()), true);
}
