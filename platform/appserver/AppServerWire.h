#pragma once
// The wire of the application-server link (docs/appserver-wire.md): each request and each reply
// is a 4-byte big-endian length followed by that many bytes of one UTF-8 JSON object. Values
// are typed by their JSON form: null is NULL, a string is text, a number without fraction is an
// integer, true/false a Boolean, {"date": "yyyy-MM-ddTHH:mm:ss.zzz"} a date and time,
// {"bytes": "<base64>"} a byte string. Both ends (the client here, sim/appserver) use these
// routines.

#include "platform/appserver/AppServerErrors.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace appserver {

// Field and parameter types as the wire names them.
enum class TFieldType { ftUnknown, ftInteger, ftString, ftBoolean, ftDateTime, ftBlob };
// Parameter directions.
enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

QString FieldTypeName(TFieldType Type);          // "integer", "text", "boolean", "date", "bytes"
TFieldType FieldTypeFromName(const QString& Name); // ftUnknown for anything else
QString ParamTypeName(TParamType Type);          // "input", "output", "inputOutput", "result"
TParamType ParamTypeFromName(const QString& Name);

namespace wire {

// Version of the exchange, sent in "hello".
inline constexpr int ProtocolVersion = 1;
// Larger frames are refused by both ends: a length beyond it is a broken or hostile peer.
inline constexpr quint32 MaxFrameSize = 64u * 1024u * 1024u;

// One frame around the compact form of Doc.
QByteArray EncodeFrame(const QJsonObject& Doc);
// One frame around a JSON object already written as text.
QByteArray EncodeFrame(const QByteArray& JsonText);

// Collects received bytes and cuts them into documents. A length above MaxFrameSize or a frame
// that is not a JSON object raises EAppServerError; the link is unusable after that.
class TFrameReader {
public:
    void Append(const QByteArray& Bytes) { FBuffer.append(Bytes); }
    // The next complete document, if one is there.
    bool Next(QJsonObject& Doc);
    // Bytes of an incomplete frame are waiting.
    bool Pending() const { return !FBuffer.isEmpty(); }
    void Clear() { FBuffer.clear(); }

private:
    QByteArray FBuffer;
};

// QVariant holding QString, an integer type, bool, QDateTime, QDate or QByteArray, or null
// (invalid or null variant). Any other type raises EAppServerError: the wire carries no
// floating-point numbers.
QJsonValue ToJson(const QVariant& Value);
// The value a JSON form stands for: QString, qlonglong, bool, QDateTime, QByteArray or a null
// QVariant. A form outside the list above raises EAppServerError.
QVariant FromJson(const QJsonValue& Value);

QString DateTimeToWire(const QDateTime& Value);
QDateTime DateTimeFromWire(const QString& Text); // invalid on a malformed text

} // namespace wire
} // namespace appserver
