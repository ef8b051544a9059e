#pragma once
// The MIME texts of mail: charset decoding of received text, the RFC 2231 parameters and file
// names of received parts, the bounded name of an attached mail, and the composition of the
// message an agent sends. GMime does the wire forms; what the mail decides is here.

#include <QByteArray>
#include <QString>

#include "QxCommon/MailClassesU.h" // EnsureGMime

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

#include "QxCommon/MailClassesU.h"

#include <QDateTime>
#include <QList>

// One item of the writer's attachment list.
struct TOutgoingAttachment {
    QString Path;
    QString Flags; // "M": an attached mail
    QString Caption;
};

// What the writer's message is made of, taken at the moment of composing.
struct TOutgoingMail {
    QString From; // the sender text: display name and address
    QString To, Cc, Bcc;
    QString Subject;
    QString InReplyTo, References;
    QString CustomerAddress;   // "X-Qx-Customer-Address"
    QString OrigEmailUID;      // "X-Qx-Orig-Email-UID"
    QString PredefTargetAgent; // "X-Qx-Predef-Target-Vazad"
    QString SenderAgent;       // "X-Qx-Sender-Vazad"
    QString XMailer;           // "product, major.minor.release.build"
    QString PlainText;
    QByteArray Rtf;
    TMailFormat Format = mfPlainText;
    QList<TOutgoingAttachment> Attachments;
    QString ForwardedMailFile; // sent as "application/octet-stream" unless flagged "M"
    QDateTime Date;            // local, with its offset
};

// The complete message, CR LF throughout: a single "text/plain" part for plain text without
// attachments, else "multipart/alternative" of plain, HTML and RTF, inside "multipart/mixed"
// with the attachments. Header inputs lose their line breaks and other control characters. A
// missing attachment file is left out after the warning "Cannot find attachment %s".
QByteArray ComposeMimeText(const TOutgoingMail& Mail);
// An unstructured header's value (Subject, the X- values) as written after "Name:": printable
// ASCII folded at its blanks; anything else, and a text that would read as an encoded word, as
// RFC 2047 "Q" words of UTF-8 of at most 75 characters on lines of at most 76 (the name's line
// too), a character never split between words. Control characters are blanks first.
QByteArray EncodeHeaderText(const char* Name, const QString& Value);
// Line breaks and other control characters as blanks: a header input cannot add a header.
QString HeaderSafe(const QString& Value);
