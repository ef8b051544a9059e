#pragma once
// The MIME texts of mail: charset decoding of received text, the RFC 2231 parameters and file
// names of received parts, the bounded name of an attached mail, and the composition of the
// message an agent sends. GMime does the wire forms; what the mail decides is here.

#include <QByteArray>
#include <QString>

// Initialises GMime once; every GMime user calls it first.
void EnsureGMime();

// Received text in its declared charset: a named one through iconv (its aliases as GMime knows
// them) with U+FFFD for bytes it does not define; none or an unknown name: UTF-8 when valid,
// else Windows-1252. Never fails.
QString DecodeCharset(const QByteArray& Bytes, const QString& Charset);

// The value of the parameter Name of a Content-Type or Content-Disposition value, with RFC 2231
// continuations ("name*0", "name*1*", ...) joined and "charset'language'%XX" values decoded;
// empty when absent.
QString GetExtendedParam(const QString& HeaderValue, const QString& Name);

// What a part's file name is made from.
struct TPartNaming {
    QString LibraryName;  // the file name GMime reads from the part's headers
    QString Disposition;  // the raw Content-Disposition value
    QString ContentType;  // the raw Content-Type value
    QString MediaType;    // "type/subtype", lower case
};

// The name an attachment is stored under: a single path component, never empty, "." or "..",
// without control characters or the characters file systems refuse, at most 255 UTF-8 bytes
// with its extension kept. Index is the part's position ("att%.3d" when it has no name).
QString AttachmentFileName(const TPartNaming& Part, int Index);
// The extension for a media type without a name: ".eml", ".rtf", the registered one, or ".dat".
QString DefaultExtension(const QString& MediaType);

// The file name of an attached mail, from its caption (a subject and ".eml"), short enough that
// its RFC 2047 "B" form is at most 60 characters: "Email.eml" when even the extension is longer.
QString BoundedMailAttachmentName(const QString& Caption);
// The length of a text's RFC 2047 "B" header form: plain words by their length, each run of
// adjacent words holding non-ASCII characters one "=?UTF-8?B?...?=".
int EncodedHeaderLength(const QString& Text);
