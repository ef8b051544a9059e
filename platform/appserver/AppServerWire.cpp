/*
 * Turns messages and values into the bytes exchanged with the application server and back. A
 * message is a JSON object sent as a frame: a four-byte big-endian length, then the compact JSON
 * text. EncodeFrame builds such frames, and TFrameReader::Next takes them one at a time from the
 * front of its buffer. Inside a message, ToJson and FromJson convert single values, with dates and
 * bytes wrapped in one-member objects so that they cannot be mistaken for text. Whatever does not
 * fit this form raises EAppServerError. The two name tables serve both directions, so a type needs
 * only one entry.
 */
#include "platform/appserver/AppServerWire.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaType>
#include <QtEndian>

#include <cstddef>
#include <limits>

namespace appserver {

namespace {

// The value is held as a plain int so that the same two lookup templates work for both
// enumerations.
struct TNamed {
    const char* Name;
    int Value;
};

constexpr TNamed FieldTypes[] = {
    {"integer", int(TFieldType::ftInteger)}, {"text", int(TFieldType::ftString)},
    {"boolean", int(TFieldType::ftBoolean)}, {"date", int(TFieldType::ftDateTime)},
    {"bytes", int(TFieldType::ftBlob)},
};

constexpr TNamed ParamTypes[] = {
    {"input", int(TParamType::ptInput)},
    {"output", int(TParamType::ptOutput)},
    {"inputOutput", int(TParamType::ptInputOutput)},
    {"result", int(TParamType::ptResult)},
};

// The wire name of Value in Table, or "unknown".
template <std::size_t N>
QString NameOf(const TNamed (&Table)[N], int Value)
{
    for (const auto& t : Table)
        if (t.Value == Value)
            return QLatin1String(t.Name);
    return QStringLiteral("unknown");
}

// The value named Name in Table, or Unknown.
template <class T, std::size_t N>
T ValueOf(const TNamed (&Table)[N], const QString& Name, T Unknown)
{
    for (const auto& t : Table)
        if (Name == QLatin1String(t.Name))
            return T(t.Value);
    return Unknown;
}

} // namespace

QString FieldTypeName(TFieldType Type) { return NameOf(FieldTypes, int(Type)); }

// "unknown" is in neither table, so a type written under that name reads back as the unknown type.
// The comparison is case-sensitive.
TFieldType FieldTypeFromName(const QString& Name) { return ValueOf(FieldTypes, Name, TFieldType::ftUnknown); }

QString ParamTypeName(TParamType Type) { return NameOf(ParamTypes, int(Type)); }

TParamType ParamTypeFromName(const QString& Name) { return ValueOf(ParamTypes, Name, TParamType::ptUnknown); }

namespace wire {

QByteArray EncodeFrame(const QJsonObject& Doc)
{
    return EncodeFrame(QJsonDocument(Doc).toJson(QJsonDocument::Compact));
}

QByteArray EncodeFrame(const QByteArray& body)
{
    // The size is checked in 64 bits before it is narrowed to the 32-bit length field below.
    if (quint64(body.size()) > MaxFrameSize)
        throw EAppServerError(QStringLiteral("Message too large (%1 bytes)").arg(body.size()));
    QByteArray frame(4, Qt::Uninitialized);
    // A body of 300 bytes gets the header 00 00 01 2C.
    qToBigEndian(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

// Returns false and leaves the buffer as it is while a frame is incomplete, so the caller can call
// again when more bytes have come. Several frames may be waiting, and each call delivers one.
bool TFrameReader::Next(QJsonObject& Doc)
{
    if (FBuffer.size() < 4)
        return false;
    const quint32 len = qFromBigEndian<quint32>(FBuffer.constData());
    // An excessive length is refused as soon as the header is there, before anything waits for
    // that many bytes.
    if (len > MaxFrameSize)
        throw EAppServerError(QStringLiteral("Frame length %1 beyond the limit").arg(len));
    if (quint64(FBuffer.size()) < 4ull + len)
        return false;
    QJsonParseError err{};
    // fromRawData does not copy: the parser reads straight from FBuffer, so the frame may only be
    // removed after parsing.
    const QJsonDocument d = QJsonDocument::fromJson(
        QByteArray::fromRawData(FBuffer.constData() + 4, qsizetype(len)), &err);
    // Removing the frame before checking the result means a malformed message is used up, and the
    // next call starts at the frame after it.
    FBuffer.remove(0, qsizetype(4 + len));
    if (err.error != QJsonParseError::NoError || !d.isObject())
        throw EAppServerError(QStringLiteral("Malformed message: ") + err.errorString());
    Doc = d.object();
    return true;
}

QString DateTimeToWire(const QDateTime& Value)
{
    // The text carries milliseconds but no time zone.
    return Value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime DateTimeFromWire(const QString& Text)
{
    QDateTime d = QDateTime::fromString(Text, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!d.isValid())
        d = QDateTime::fromString(Text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!d.isValid())
        d = QDateTime::fromString(Text, Qt::ISODate);
    // The result is still invalid if none of the three forms fits; FromJson checks for that.
    return d;
}

QJsonValue ToJson(const QVariant& Value)
{
    // A null loses its type here: a null string and a null date both become a plain JSON null.
    if (!Value.isValid() || Value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (Value.typeId()) {
    case QMetaType::QString:
        return Value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(Value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = Value.toULongLong();
        // The number is sent as a signed 64-bit integer, so larger unsigned values are refused
        // rather than turned negative.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            throw EAppServerError(QStringLiteral("Integer out of range"));
        return QJsonValue(qint64(u));
    }
    case QMetaType::Bool:
        return Value.toBool();
    case QMetaType::QDateTime:
        return QJsonObject{{QStringLiteral("date"), DateTimeToWire(Value.toDateTime())}};
    case QMetaType::QDate:
        // A date without a time travels as the start of that day and comes back as a date with
        // time.
        return QJsonObject{
            {QStringLiteral("date"), DateTimeToWire(Value.toDate().startOfDay())}};
    case QMetaType::QByteArray:
        return QJsonObject{
            {QStringLiteral("bytes"), QString::fromLatin1(Value.toByteArray().toBase64())}};
    case QMetaType::QChar:
        return QString(Value.toChar());
    default:
        throw EAppServerError(QStringLiteral("A value of type %1 cannot be sent")
                                  .arg(QString::fromLatin1(Value.typeName())));
    }
}

QVariant FromJson(const QJsonValue& Value)
{
    switch (Value.type()) {
    case QJsonValue::Null:
        return QVariant();
    case QJsonValue::String:
        return Value.toString();
    case QJsonValue::Bool:
        return Value.toBool();
    case QJsonValue::Double: {
        // Qt reports every JSON number as Double; only the variant tells whole numbers from
        // fractions. ToJson does not send floating-point values either.
        const QVariant v = Value.toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return v.toLongLong();
        throw EAppServerError(QStringLiteral("A number with a fraction is no wire value"));
    }
    case QJsonValue::Object: {
        const QJsonObject o = Value.toObject();
        // Exactly one member is accepted. An unknown key, an invalid date or bad base64 falls
        // through to the exception at the end.
        if (o.size() == 1) {
            auto it = o.constBegin();
            if (it.key() == QLatin1String("date") && it.value().isString()) {
                const QDateTime d = DateTimeFromWire(it.value().toString());
                if (d.isValid())
                    return d;
            } else if (it.key() == QLatin1String("bytes") && it.value().isString()) {
                auto r = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
                if (r)
                    return *r;
            }
        }
        break;
    }
    default:
        break;
    }
    throw EAppServerError(QStringLiteral("Malformed wire value"));
}

} // namespace wire
} // namespace appserver
