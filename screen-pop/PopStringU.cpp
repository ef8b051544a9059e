/*
 * Cuts pop requests and contact data into items, finds values in them, and computes and compares
 * digests. The two texts have different rules: a request splits at every ";", while contact data
 * lets "*" quotes protect a ";". DecodePopData turns Base64 into the text that SplitContactData
 * takes, and FindContactValue then reads its list. The functions share no state.
 */
#include "screen-pop/PopStringU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/md5.h"

#include <QByteArray>

QList<TPopItem> SplitPopItems(const QString& Text)
{
    QList<TPopItem> items;
    // Splitting an empty text would give one empty item; here it gives none. "a;" still gives two,
    // the second empty and unnamed.
    if (Text.isEmpty())
        return items;
    // Views first: each item's text is copied once.
    for (const QStringView part : QStringView(Text).split(QLatin1Char(';'))) {
        TPopItem item;
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            item.Name = part.left(eq).toString();
            item.Value = part.mid(eq + 1).toString();
            item.HasName = true;
        } else
            item.Value = part.toString();
        items << item;
    }
    return items;
}

QString PopLogText(const QString& Text)
{
    if (Text.size() <= PopLogTextMax)
        return Text;
    // The number is the full length: 600 characters become the first 500 and "... (600
    // characters)".
    return Text.left(PopLogTextMax) + QStringLiteral("... (%1 characters)").arg(Text.size());
}

bool HasPopItem(QStringView Text, QStringView Name)
{
    for (const QStringView part : Text.tokenize(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq >= 0 && part.left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The pointer goes into Items, so it holds only while that list lives unchanged.
const TPopItem* FindPopItem(const QList<TPopItem>& Items, const QString& Name)
{
    for (const TPopItem& item : Items)
        if (item.HasName && item.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

QString DecodePopData(const QString& Base64)
{
    // A character outside ISO-8859-1 becomes "?", which is no Base64 character either: skipped.
    return QString::fromLatin1(QByteArray::fromBase64(Base64.toLatin1()));
}

QStringList SplitContactData(const QString& Text)
{
    const QChar quote = QLatin1Char('*');
    const QChar delimiter = QLatin1Char(';');
    QStringList items;
    qsizetype p = 0;
    const qsizetype n = Text.size();
    while (p < n) {
        QString item;
        if (Text.at(p) == quote) {
            // Up to the matching closing quote; a doubled quote is one quote character.
            ++p;
            while (p < n) {
                if (Text.at(p) == quote) {
                    // Checked before the closing quote, or "**" would end the item: "*a**b;c*;d"
                    // gives "a*b;c" and "d". Without a closing quote the item runs to the end of
                    // the text.
                    if (p + 1 < n && Text.at(p + 1) == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += Text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && Text.at(p) != delimiter)
                ++p;
            item = Text.mid(start, p - start);
        }
        items << item;
        if (p < n && Text.at(p) == delimiter) {
            ++p;
            // The loop ends here, so the empty item after a final ";" is added by hand: "a;" gives
            // "a" and "".
            if (p == n)
                items << QString();
        }
    }
    return items;
}

bool FindContactValue(const QStringList& Items, const QString& Key, QString& Value)
{
    for (const QString& item : Items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(item).left(eq).compare(Key, Qt::CaseInsensitive) == 0) {
            Value = item.mid(eq + 1);
            return true;
        }
    }
    // No old value of the caller's survives a failed search.
    Value.clear();
    return false;
}

QString PopDigest(const QString& CreateTime, const QString& ContactId, const QString& Salt)
{
    return TMD5::CreateKey(StringToLatin1(CreateTime + QStringLiteral("::") + ContactId + QStringLiteral("::") + Salt));
}

bool SameDigest(const QString& A, const QString& B)
{
    const QByteArray a = A.toUtf8();
    const QByteArray b = B.toUtf8();
    // Differences are only ever added to diff, and the loop has no early exit. The length counts
    // by itself because missing bytes are read as 0: a text and the same text with a trailing zero
    // character would otherwise match.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}
