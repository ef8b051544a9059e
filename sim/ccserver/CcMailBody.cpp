// The text a mail contact's body download ("emailRecv") gives: the message's first "text/plain"
// part, its transfer encoding undone and its characters read by its charset.
#include "sim/ccserver/CcMail.h"

#include <QStringDecoder>

namespace ccsim
{

namespace
{

// A MIME entity cut at its first blank line. Body is still transfer-encoded, since FindPlain
// decodes it only after checking the type.
struct TPart {
    QByteArray Head;
    QByteArray Body;
};

// The blank line goes to neither half: "A: 1\n\nhi" gives Head "A: 1" and Body "hi". Bare LF line
// ends are tried only when no CRLF blank line exists.
TPart Split(const QByteArray& Entity)
{
    qsizetype end = Entity.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    if (end < 0) {
        end = Entity.indexOf("\n\n");
        skip = 2;
    }
    // Without a blank line everything counts as header and the body is empty.
    if (end < 0)
        return {Entity, QByteArray()};
    return {Entity.left(end), Entity.mid(end + skip)};
}

// A header's value (unfolded) from a header block, empty when missing.
QByteArray Header(const QByteArray& Head, const QByteArray& Name)
{
    QByteArray value;
    bool in = false;
    for (QByteArray line : Head.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line starting with a space or tab continues the header above it. This test must come
        // before the break below, or a folded value would be cut after its first line.
        if (in && (line.startsWith(' ') || line.startsWith('\t'))) {
            value += ' ' + line.trimmed();
            continue;
        }
        // The wanted header ended at this new line, so a second header of the same name is
        // ignored.
        if (in)
            break;
        if (line.toLower().startsWith(Name.toLower() + ':')) {
            value = line.mid(Name.size() + 1).trimmed();
            in = true;
        }
    }
    return value;
}

// A parameter of a header value ("boundary", "charset"), quotes removed.
QByteArray Param(const QByteArray& Value, const QByteArray& Name)
{
    for (const QByteArray& piece : Value.split(';')) {
        const QByteArray p = piece.trimmed();
        if (p.toLower().startsWith(Name.toLower() + '=')) {
            QByteArray v = p.mid(Name.size() + 1).trimmed();
            // The size check keeps a lone quote, which both starts and ends with one, from being
            // treated as a quoted pair.
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

QByteArray QuotedPrintable(const QByteArray& In)
{
    QByteArray out;
    for (qsizetype i = 0; i < In.size(); ++i) {
        if (In[i] != '=') {
            out += In[i];
            continue;
        }
        // A line ending in "=" goes on in the next: in "ab=\r\ncd" i moves from 2 to 4, the loop
        // steps to 5, and the result is "abcd".
        if (i + 1 < In.size() && (In[i + 1] == '\r' || In[i + 1] == '\n')) {
            // A soft line break.
            i += (In[i + 1] == '\r' && i + 2 < In.size() && In[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        bool ok = false;
        // Two hex digits give one byte, so "=E4" becomes 0xE4. If they are not hex, the "=" is
        // kept and the characters after it are read as ordinary text.
        const char c = char(In.mid(i + 1, 2).toInt(&ok, 16));
        if (ok) {
            out += c;
            i += 2;
        } else {
            out += '=';
        }
    }
    return out;
}

// Searches depth first: a multipart entity is cut at its boundary lines and each finished part
// goes through this method again, so nested multiparts work too. Text is written only when true is
// returned.
bool FindPlain(const QByteArray& Entity, QString& Text)
{
    const TPart part = Split(Entity);
    const QByteArray type = Header(part.Head, "Content-Type");
    const QByteArray mediaType = type.split(';').value(0).trimmed().toLower();
    if (mediaType.startsWith("multipart/")) {
        const QByteArray boundary = "--" + Param(type, "boundary");
        // Only the "--" is left when the boundary parameter is missing, and then the parts cannot
        // be told apart.
        if (boundary.size() <= 2)
            return false;
        const QList<QByteArray> pieces = ("\r\n" + part.Body).split('\n');
        QByteArray current;
        bool inPart = false;
        for (QByteArray line : pieces) {
            QByteArray bare = line;
            if (bare.endsWith('\r'))
                bare.chop(1);
            if (bare == boundary || bare == boundary + "--") {
                // The CRLF before a boundary line belongs to the boundary, not to the part, so it
                // is cut off.
                if (inPart && FindPlain(current.endsWith("\r\n") ? current.chopped(2) : current, Text))
                    return true;
                current.clear();
                // The closing boundary, with "--" at its end, leaves inPart false, so text after
                // it is skipped.
                inPart = bare == boundary;
                continue;
            }
            if (inPart)
                current += line + '\n';
        }
        return false;
    }
    // An entity without a Content-Type counts as plain text.
    if (!mediaType.isEmpty() && mediaType != "text/plain")
        return false;
    if (Header(part.Head, "Content-Disposition").trimmed().toLower().startsWith("attachment"))
        return false;
    const QByteArray encoding = Header(part.Head, "Content-Transfer-Encoding").toLower();
    QByteArray body = part.Body;
    if (encoding == "base64")
        body = QByteArray::fromBase64(body);
    else if (encoding == "quoted-printable")
        body = QuotedPrintable(body);
    const QByteArray charset = Param(type, "charset");
    QStringDecoder decode(charset.isEmpty() ? "ISO-8859-1" : charset.constData());
    // An unknown charset name makes the decoder invalid; Latin-1 then gives every byte a
    // character, so some text still comes out.
    Text = decode.isValid() ? QString(decode.decode(body)) : QString::fromLatin1(body);
    return true;
}

} // namespace

QString FirstPlainPart(const QByteArray& Mime)
{
    QString text;
    // When no part fits, text is left untouched and the caller gets an empty string.
    FindPlain(Mime, text);
    return text;
}

} // namespace ccsim
