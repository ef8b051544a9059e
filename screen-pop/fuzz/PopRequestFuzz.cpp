// Fuzz target of the pop request: a web page sends it, so any text may arrive. Each line of the
// input is one request; the data chunks are gathered, Base64-decoded and split into the contact
// data as the form does, and every required key is looked up and its digest checked. Nothing may
// crash or hang. Besides: the look for "terminate" without copies finds what the items show;
// contact items quoted as the web agent quotes them split back to the same items, and Base64 of
// any bytes decodes to those bytes.
#include "screen-pop/PopStringU.h"

#include "QxCommon/CodePagesU.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    std::abort();
}

void Pop(const QString& Gathered)
{
    const QString decoded = DecodePopData(Gathered);
    const QStringList contact = SplitContactData(decoded);
    QString values[4];
    for (int i = 0; i < 4; ++i)
        FindContactValue(contact, QString::fromLatin1(PopRequiredKeys[i]), values[i]);
    SameDigest(PopDigest(values[1], values[2], QStringLiteral("salt")), values[0]);
}

QString Quoted(const QString& Item)
{
    QString q = Item;
    q.replace(QLatin1Char('*'), QStringLiteral("**"));
    return QLatin1Char('*') + q + QLatin1Char('*');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const QString text = QString::fromUtf8(bytes);

    QString gathered;
    for (const QString& request : text.split(QLatin1Char('\n'))) {
        const QList<TPopItem> items = SplitPopItems(request);
        const bool terminate = FindPopItem(items, QStringLiteral("terminate")) != nullptr;
        if (HasPopItem(request, u"terminate") != terminate)
            Fail("the look without copies differs", request);
        if (terminate)
            continue;
        const TPopItem* seqNo = FindPopItem(items, QStringLiteral("seqNo"));
        const TPopItem* complete = FindPopItem(items, QStringLiteral("complete"));
        const TPopItem* data = FindPopItem(items, QStringLiteral("data"));
        if (!seqNo || !complete || !data)
            continue;
        if (seqNo->Value == QStringLiteral("0"))
            gathered.clear();
        gathered += data->Value;
        if (complete->Value == QStringLiteral("true")) {
            Pop(gathered);
            gathered.clear();
        }
    }
    // The whole input as one data text too, so the decoder and the splitter see every byte.
    Pop(text);
    SplitContactData(text);

    // Quoting round trip: the items are the input's lines, one character per byte.
    const QString latin = Latin1ToString(bytes);
    const QStringList items = latin.split(QLatin1Char('\n'));
    QStringList quoted;
    for (const QString& item : items)
        quoted << Quoted(item);
    const QStringList back = SplitContactData(quoted.join(QLatin1Char(';')));
    if (back != items)
        Fail("quoted items split differently", quoted.join(QLatin1Char(';')));

    // Base64 of any bytes decodes to them, one character per byte.
    if (DecodePopData(QString::fromLatin1(bytes.toBase64())) != latin)
        Fail("Base64 does not decode to its bytes", latin);
    return 0;
}
