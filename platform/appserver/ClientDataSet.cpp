/*
 * Turns a provider's JSON replies into rows held in memory and walks them with a cursor.
 * FetchParams() brings the parameter list, the caller fills it in, and Open() sends it, rebuilds
 * columns and rows from the reply, merges the returned parameters and sorts. Fields hold no data:
 * a read goes through the dataset to the current row, so moving the cursor changes what an
 * existing TField returns. The remote server must be set before either request, and Close() or a
 * successful reopening destroys the TField objects handed out before.
 */
#include "platform/appserver/ClientDataSet.h"

#include "platform/appserver/SocketConnection.h"

#include <QJsonArray>

#include <algorithm>

namespace appserver {

namespace {

// A Boolean gives 0 or 1 and text is parsed, so "12" gives 12 while "abc" raises. Name only serves
// the message.
qint64 VariantToInteger(const QVariant& V, const QString& Name)
{
    if (V.isNull())
        return 0;
    bool ok = false;
    const qint64 r = V.typeId() == QMetaType::Bool ? qint64(V.toBool()) : V.toLongLong(&ok);
    // ok stays false for a Boolean, since toLongLong() is not called for it; hence the second test
    // of the type.
    if (V.typeId() != QMetaType::Bool && !ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for '%2'")
                                 .arg(V.toString(), Name));
    return r;
}

// NULL first; numbers by value; texts by code units (as the dataset's default index does).
int CompareValues(const QVariant& A, const QVariant& B)
{
    // The difference of the two flags is the order: NULL against 5 gives 0 - 1 = -1, 5 against
    // NULL gives 1, two NULLs give 0.
    if (A.isNull() || B.isNull())
        return int(!A.isNull()) - int(!B.isNull());
    const int ta = A.typeId();
    const int tb = B.typeId();
    // wire::FromJson() delivers integers as qlonglong, so no narrower integer type is listed.
    auto isNumber = [](int t) { return t == QMetaType::LongLong || t == QMetaType::Bool; };
    if (isNumber(ta) && isNumber(tb)) {
        const qint64 a = A.toLongLong();
        const qint64 b = B.toLongLong();
        // Compared rather than subtracted, because the difference of two 64-bit values can
        // overflow.
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
        const QDateTime a = A.toDateTime();
        const QDateTime b = B.toDateTime();
        return a < b ? -1 : b < a ? 1 : 0;
    }
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray)
        return A.toByteArray().compare(B.toByteArray());
    // Values of unlike types also end here and compare as text: the integer 10 comes before the
    // text "9", because "1" sorts below "9".
    return A.toString().compare(B.toString(), Qt::CaseSensitive);
}

} // namespace

// -- Parameters

void TParam::SetAsString(const QString& Value)
{
    // SetValue() also marks the parameter as bound, which Clear() does not do.
    SetValue(Value);
}

qint64 TParam::AsInteger() const
{
    return VariantToInteger(FValue, FName);
}

void TParam::SetAsInteger(qint64 Value)
{
    SetValue(QVariant(qlonglong(Value)));
}

void TParam::SetAsBoolean(bool Value)
{
    SetValue(Value);
}

TParam* TParams::FindParam(const QString& Name)
{
    // With duplicate names the first match wins. The pointer leads into the vector, so a later
    // Add() or Clear(), and with it FetchParams(), can leave it dangling.
    for (TParam& p : FItems)
        if (p.Name().compare(Name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam* TParams::FindParam(const QString& Name) const
{
    // The other overload changes nothing itself, so casting const away merely shares its search.
    return const_cast<TParams*>(this)->FindParam(Name);
}

TParam& TParams::ParamByName(const QString& Name)
{
    if (TParam* p = FindParam(Name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(Name));
}

// -- Fields

QVariant TField::Value() const
{
    return FDataSet.CurrentValue(FIndex);
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    // Each byte becomes one character: byte 0xE9 reads as é, whatever encoding the bytes were
    // written in.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

qint64 TField::AsInteger() const
{
    return VariantToInteger(Value(), FName);
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    // Text is true only as "true" in any case or as "1"; "yes" reads as false. Integers fall
    // through to toBool(), where any non-zero value is true.
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
               || v.toString() == QLatin1String("1");
    return v.toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    // Text has to be in the wire's date form. Malformed text gives an invalid QDateTime, and so
    // does NULL through toDateTime().
    if (v.typeId() == QMetaType::QString)
        return wire::DateTimeFromWire(v.toString());
    return v.toDateTime();
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    // Text yields its UTF-8 bytes, so é gives two of them.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

// -- Dataset

TClientDataSet::TClientDataSet(const QString& Name, const QString& ProviderName)
    : FName(Name), FProviderName(ProviderName)
{
}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::FetchParams()
{
    if (!FRemoteServer)
        throw EDatabaseError(FName + QStringLiteral(": Missing remote server"));
    const QJsonObject reply = FRemoteServer->Request(
        QStringLiteral("params"), QJsonObject{{QStringLiteral("provider"), FProviderName}});
    // Cleared only once the reply is here, so a failed request leaves the old parameters in place.
    // The new ones start unbound, as the constructor does not set FBound.
    FParams.Clear();
    for (const QJsonValue& v : reply.value(QLatin1String("params")).toArray()) {
        const QJsonObject p = v.toObject();
        FParams.Add(TParam(p.value(QLatin1String("name")).toString(),
                           FieldTypeFromName(p.value(QLatin1String("type")).toString()),
                           ParamTypeFromName(p.value(QLatin1String("dir")).toString()),
                           wire::FromJson(p.value(QLatin1String("value")))));
    }
}

void TClientDataSet::SetIndexFieldNames(const QString& Value)
{
    FIndexFieldNames = Value;
    if (FActive) {
        // An unknown field name raises here, before any row has moved but with the new list
        // already stored.
        SortRows();
        // Sorting moves rows under the cursor, so the old FRecNo may now denote another record.
        First();
    }
}

void TClientDataSet::Open()
{
    if (FActive)
        return;
    if (!FRemoteServer)
        throw EDatabaseError(FName + QStringLiteral(": Missing remote server"));
    QJsonArray params;
    for (const TParam& p : FParams) {
        // Parameters of unknown direction are sent along with the inputs; only pure outputs and
        // the result stay behind.
        if (p.ParamType() == TParamType::ptOutput || p.ParamType() == TParamType::ptResult)
            continue;
        params.append(QJsonObject{{QStringLiteral("name"), p.Name()},
                                  {QStringLiteral("value"), wire::ToJson(p.Value())}});
    }
    // Request() fills this only when the server answers with an error. After a broken link it
    // stays empty, and ReadOutputParams() then finds no array and changes nothing.
    QJsonObject errorReply;
    QJsonObject reply;
    try {
        reply = FRemoteServer->Request(
            QStringLiteral("open"),
            QJsonObject{{QStringLiteral("provider"), FProviderName},
                        {QStringLiteral("params"), params}},
            &errorReply);
    } catch (const ERemoteError&) {
        ReadOutputParams(errorReply);
        throw;
    } catch (const EAppServerError&) {
        ReadOutputParams(errorReply);
        throw;
    }

    // The old columns go only after a good reply, and every TField pointer taken from an earlier
    // opening ends here.
    FFields.clear();
    FRows.clear();
    const QJsonArray fields = reply.value(QLatin1String("fields")).toArray();
    for (const QJsonValue& v : fields) {
        const QJsonObject f = v.toObject();
        FFields.push_back(std::make_unique<TField>(
            *this, int(FFields.size()), f.value(QLatin1String("name")).toString(),
            FieldTypeFromName(f.value(QLatin1String("type")).toString())));
    }
    const QJsonArray rows = reply.value(QLatin1String("rows")).toArray();
    FRows.reserve(size_t(rows.size()));
    const qsizetype width = fields.size();
    for (const QJsonValue& r : rows) {
        const QJsonArray cells = r.toArray();
        // The row starts with one NULL per column, so a short row is padded and surplus cells are
        // dropped: 3 fields and 2 cells leave the third value NULL.
        QVector<QVariant> row(width);
        for (qsizetype i = 0; i < width && i < cells.size(); ++i)
            row[i] = wire::FromJson(cells[i]);
        FRows.push_back(std::move(row));
    }
    ReadOutputParams(reply);
    FActive = true;
    try {
        SortRows();
    } catch (...) {
        // A sort field missing from the result closes the dataset again, yet the output parameters
        // read above remain in FParams.
        Close();
        throw;
    }
    // Needs FActive already set; otherwise Eof() would be true at once despite the rows.
    First();
}

void TClientDataSet::Close()
{
    FActive = false;
    FFields.clear();
    FRows.clear();
    FRecNo = 0;
    // With both flags set, a loop that runs until Eof() or Bof() ends at once on a closed dataset.
    FEof = FBof = true;
}

void TClientDataSet::ReadOutputParams(const QJsonObject& Reply)
{
    const QJsonValue v = Reply.value(QLatin1String("params"));
    if (!v.isArray())
        return;
    // Values are matched by name, not position, and a name not yet in the list is added, so
    // outputs are readable even without an earlier FetchParams().
    for (const QJsonValue& e : v.toArray()) {
        const QJsonObject o = e.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        const QVariant value = wire::FromJson(o.value(QLatin1String("value")));
        if (TParam* p = FParams.FindParam(name)) {
            // SetValue() would mark the parameter as bound; restoring the flag keeps a server's
            // value distinct from one the caller has set.
            const bool bound = p->Bound();
            p->SetValue(value);
            p->SetBound(bound);
        } else {
            FParams.Add(TParam(name, FieldTypeFromName(o.value(QLatin1String("type")).toString()),
                               ParamTypeFromName(o.value(QLatin1String("dir")).toString()),
                               value));
        }
    }
}

void TClientDataSet::SortRows()
{
    // An empty list moves nothing: the rows stay in the order they have at this moment.
    if (FIndexFieldNames.trimmed().isEmpty())
        return;
    // Names become column indexes before sorting, so an unknown one raises with the rows
    // untouched. "Name; Id" gives two keys, the blank being trimmed.
    std::vector<int> keys;
    for (const QString& name : FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys.push_back(FieldByName(name.trimmed()).Index());
    std::stable_sort(FRows.begin(), FRows.end(),
                     [&keys](const QVector<QVariant>& a, const QVector<QVariant>& b) {
                         for (int k : keys) {
                             const int c = CompareValues(a[k], b[k]);
                             if (c != 0)
                                 return c < 0;
                         }
                         // Rows equal in all keys must compare as not less, as the sort requires;
                         // the stable sort then keeps their present order.
                         return false;
                     });
}

void TClientDataSet::First()
{
    FRecNo = 0;
    FBof = true;
    FEof = !FActive || FRows.empty();
}

void TClientDataSet::Next()
{
    if (!FActive || FRows.empty()) {
        FEof = true;
        return;
    }
    if (size_t(FRecNo) + 1 < FRows.size()) {
        ++FRecNo;
        FBof = false;
    } else {
        // Eof() turns true on the attempt to leave the last row, not on reaching it. With 2 rows,
        // the first call moves FRecNo from 0 to 1 and the second leaves it at 1 and sets FEof, so
        // a loop until Eof() sees both.
        FEof = true;
    }
}

void TClientDataSet::Prior()
{
    if (!FActive || FRows.empty()) {
        FBof = true;
        return;
    }
    if (FRecNo > 0) {
        --FRecNo;
        // Stepping back from the last row clears the end mark, so Next() can be used again.
        FEof = false;
    } else {
        FBof = true;
    }
}

void TClientDataSet::Last()
{
    FRecNo = FRows.empty() ? 0 : int(FRows.size()) - 1;
    // Set at once, unlike in Next(), so a loop from here goes backwards with Prior() until Bof().
    FEof = true;
    FBof = !FActive || FRows.empty();
}

TField* TClientDataSet::FindField(const QString& Name)
{
    // The result stays valid while the dataset remains open; cursor moves and re-sorting do not
    // affect it.
    for (auto& f : FFields)
        if (f->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField& TClientDataSet::FieldByName(const QString& Name)
{
    if (TField* f = FindField(Name))
        return *f;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(FName, Name));
}

QVariant TClientDataSet::CurrentValue(int Index) const
{
    // The cursor methods keep FRecNo within the rows, so only the empty or closed dataset needs a
    // test before indexing.
    if (!FActive || FRows.empty() || Index < 0)
        return QVariant();
    const QVector<QVariant>& row = FRows[size_t(FRecNo)];
    return Index < row.size() ? row[Index] : QVariant();
}

} // namespace appserver
