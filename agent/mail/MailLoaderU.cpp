#include "agent/mail/MailLoaderU.h"

#include "agent/core/LargeDataU.h"
#include "agent/mail/HtmlU.h"
#include "agent/mail/MailMimeU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <gmime/gmime.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum { ctPlain = 0, ctHtml = 1, ctRtf = 2 };

struct TGRef {
    explicit TGRef(gpointer O = nullptr) : P(O) {}
    ~TGRef()
    {
        if (P)
            g_object_unref(P);
    }
    TGRef(const TGRef&) = delete;
    TGRef& operator=(const TGRef&) = delete;
    gpointer P;
};

QString Utf8(const char* S) { return S ? QString::fromUtf8(S) : QString(); }

QString MediaType(GMimeObject* Obj)
{
    GMimeContentType* ct = g_mime_object_get_content_type(Obj);
    if (!ct)
        return QStringLiteral("text/plain");
    return (Utf8(g_mime_content_type_get_media_type(ct)) + QLatin1Char('/') +
            Utf8(g_mime_content_type_get_media_subtype(ct)))
        .toLower();
}

bool IsAttachmentDisposition(GMimeObject* Obj)
{
    const char* d = g_mime_object_get_disposition(Obj);
    return d && QString::fromUtf8(d).trimmed().compare(QLatin1String("attachment"), Qt::CaseInsensitive) == 0;
}

// Text parts: type text or multipart and not marked as an attachment.
bool IsTextPart(GMimeObject* Obj)
{
    const QString type = MediaType(Obj);
    return (type.startsWith(QLatin1String("text/")) || type.startsWith(QLatin1String("multipart/"))) &&
           !IsAttachmentDisposition(Obj);
}

QString RawHeader(GMimeObject* Obj, const char* Name)
{
    GMimeHeaderList* list = g_mime_object_get_header_list(Obj);
    GMimeHeader* h = list ? g_mime_header_list_get_header(list, Name) : nullptr;
    if (!h)
        return QString();
    QString raw = QString::fromUtf8(g_mime_header_get_raw_value(h));
    raw.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return raw.trimmed();
}

bool HasHeader(GMimeObject* Obj, const char* Name)
{
    GMimeHeaderList* list = g_mime_object_get_header_list(Obj);
    return list && g_mime_header_list_contains(list, Name);
}

QString DecodedHeader(GMimeObject* Obj, const char* Name)
{
    const QByteArray raw = RawHeader(Obj, Name).toUtf8();
    if (raw.isEmpty())
        return QString();
    char* decoded = g_mime_utils_header_decode_text(nullptr, raw.constData());
    const QString out = Utf8(decoded);
    g_free(decoded);
    return out;
}

// A stream holding the decoded content of a leaf part (an attached message as it is written);
// null for anything else.
GMimeStream* DecodedStream(GMimeObject* Obj)
{
    if (GMIME_IS_PART(Obj)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(Obj));
        if (!content)
            return nullptr;
        // The decoded bytes are at most the encoded ones: room for them at once, not by doubling.
        const gint64 encoded = g_mime_stream_length(g_mime_data_wrapper_get_stream(content));
        GMimeStream* stream = encoded > 0 && encoded <= kMaxMailSize
                                  ? g_mime_stream_mem_new_with_byte_array(g_byte_array_sized_new(static_cast<guint>(encoded)))
                                  : g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, stream);
        return stream;
    }
    if (GMIME_IS_MESSAGE_PART(Obj)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(Obj));
        if (!inner)
            return nullptr;
        GMimeStream* stream = g_mime_stream_mem_new();
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream);
        return stream;
    }
    return nullptr;
}

// The stream's bytes where they are (valid while the stream lives).
QByteArray StreamBytes(const TGRef& Stream)
{
    if (!Stream.P)
        return QByteArray();
    GByteArray* a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(Stream.P));
    return QByteArray::fromRawData(reinterpret_cast<const char*>(a->data), static_cast<qsizetype>(a->len));
}

// The decoded content of a leaf part; an attached message as it is written.
QByteArray PartBytes(GMimeObject* Obj)
{
    const TGRef stream(DecodedStream(Obj));
    QByteArray bytes = StreamBytes(stream);
    bytes.detach(); // a copy of its own, made before the stream goes
    return bytes;
}

// A part's text: its decoded bytes in its charset (never cut at a NUL), read from the library's
// buffer (a large body is not copied once more before it is decoded).
QString PartText(GMimeObject* Obj)
{
    const TGRef stream(DecodedStream(Obj));
    return DecodeCharset(StreamBytes(stream), Utf8(g_mime_object_get_content_type_parameter(Obj, "charset")));
}

QString PartFileName(GMimeObject* Obj)
{
    if (GMIME_IS_PART(Obj))
        return Utf8(g_mime_part_get_filename(GMIME_PART(Obj)));
    QString name = Utf8(g_mime_object_get_content_disposition_parameter(Obj, "filename"));
    if (name.isEmpty())
        name = Utf8(g_mime_object_get_content_type_parameter(Obj, "name"));
    return name;
}

// The parts below a container in pre-order, each with its parent, its position among all objects
// below the top part (containers counted) and the boundaries of the containers it lies in (with
// how many of them use each). An attached message is not entered.
using TPartVisit = std::function<void(GMimeObject* Part, GMimeObject* Parent, int Index,
                                      const TBoundaries& Boundaries)>;
void WalkParts(GMimeObject* Container, int& Index, TBoundaries& Boundaries, const TPartVisit& Visit)
{
    if (!GMIME_IS_MULTIPART(Container))
        return;
    GMimeMultipart* mp = GMIME_MULTIPART(Container);
    const QByteArray boundary(g_mime_multipart_get_boundary(mp));
    ++Boundaries[boundary];
    const int n = g_mime_multipart_get_count(mp);
    for (int i = 0; i < n; ++i) {
        GMimeObject* child = g_mime_multipart_get_part(mp, i);
        Visit(child, Container, Index++, Boundaries);
        WalkParts(child, Index, Boundaries, Visit);
    }
    if (--Boundaries[boundary] == 0)
        Boundaries.remove(boundary);
}

// The mailboxes of a header's list as the library parsed them (group members in place): their
// names as read, never printed and parsed again.
TMailAddressList Mailboxes(InternetAddressList* List)
{
    TMailAddressList out;
    if (!List)
        return out;
    const int n = internet_address_list_length(List);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(List, i);
        if (INTERNET_ADDRESS_IS_GROUP(a)) {
            out += Mailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)));
        } else if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const QString address = Utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
            const QString name = Utf8(internet_address_get_name(a));
            if (!address.isEmpty() || !name.trimmed().isEmpty())
                out.append(MailAddressItem(name, address));
        }
    }
    return out;
}

QString CharsetName(int CodePage)
{
    switch (CodePage) {
    case CP_UTF8: return QStringLiteral("utf-8");
    case CP_LATIN1: return QStringLiteral("iso-8859-1");
    case 28600: return QStringLiteral("iso-8859-10");
    case 28601: return QStringLiteral("iso-8859-11");
    case 28603: return QStringLiteral("iso-8859-13");
    case 28604: return QStringLiteral("iso-8859-14");
    case 28605: return QStringLiteral("iso-8859-15");
    default:
        if (CodePage >= 28592 && CodePage <= 28599)
            return QStringLiteral("iso-8859-%1").arg(CodePage - 28590);
        return QStringLiteral("windows-%1").arg(CodePage);
    }
}

// The text in the code page; characters it lacks as numeric references.
QByteArray EncodeHtml(const QString& Html, int CodePage)
{
    if (CodePage == CP_UTF8) {
        QString clean;
        clean.reserve(Html.size());
        for (qsizetype i = 0; i < Html.size(); ++i) {
            if (Html[i].isHighSurrogate() && i + 1 < Html.size() && Html[i + 1].isLowSurrogate()) {
                clean += Html[i];
                clean += Html[++i];
            } else {
                clean += Html[i].isSurrogate() ? QChar(0xFFFD) : Html[i];
            }
        }
        return clean.toUtf8();
    }
    QByteArray out;
    out.reserve(Html.size());
    for (qsizetype i = 0; i < Html.size(); ++i) {
        const QChar c = Html[i];
        if (c.unicode() < 0x80) {
            // Every single-byte code page we write holds ASCII as itself: most of any HTML.
            out += char(c.unicode());
        } else if (c.isHighSurrogate() && i + 1 < Html.size() && Html[i + 1].isLowSurrogate()) {
            out += "&#" + QByteArray::number(QChar::surrogateToUcs4(c, Html[i + 1])) + ';';
            ++i;
        } else if (!c.isSurrogate() && CharInCodePage(c, CodePage)) {
            out += StringToCodePage(QString(c), CodePage);
        } else {
            out += "&#" + QByteArray::number(c.isSurrogate() ? 0xFFFD : c.unicode()) + ';';
        }
    }
    return out;
}

const char* const kHtmlPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src 'self' file: data:; "
    "style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'\">\r\n"
    "<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">\r\n";

void WarnParser(gint64 Offset, GMimeParserWarning Code, const gchar* /*Item*/, gpointer /*Data*/)
{
    // The item is mail text: only the code and the place are logged.
    Log(TLogType::Debug, QStringLiteral("TMailPanelCore"), QStringLiteral("LoadFromStream"),
        QStringLiteral("MIME parser warning %1 at %2").arg(int(Code)).arg(Offset));
}

// Colons an address header of a received mail may hold. GMime reads each colon after a word as
// a group opened one level deeper and recurses per level while it builds the message (for the
// mails inside it too): a To of some 40,000 nested groups, 80 KB, overflowed the stack. Groups do
// not nest in mail, and no real address header holds this many colons.
constexpr qsizetype kMaxAddressColons = 256;

bool IsAddressHeaderName(QByteArrayView Name)
{
    Name = Name.trimmed();
    if (Name.size() > 7 && Name.first(7).compare("resent-", Qt::CaseInsensitive) == 0)
        Name = Name.sliced(7);
    for (const char* n : {"from", "sender", "reply-to", "to", "cc", "bcc"})
        if (Name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Bytes with the value of every address header holding more than kMaxAddressColons colons
// emptied (the name stays); Bytes itself, uncopied, when none does. A field is a line and the
// lines after it that begin with a blank.
QByteArray WithoutDeepAddressGroups(const QByteArray& Bytes)
{
    if (Bytes.count(':') <= kMaxAddressColons)
        return Bytes;
    const QByteArrayView all(Bytes);
    const qsizetype n = all.size();
    QByteArray out;
    bool changed = false;
    auto lineEnd = [&](qsizetype from) {
        const qsizetype e = all.indexOf('\n', from);
        return e < 0 ? n : e + 1;
    };
    for (qsizetype pos = 0; pos < n;) {
        const qsizetype end = lineEnd(pos);
        qsizetype fieldEnd = end;
        while (fieldEnd < n && (all[fieldEnd] == ' ' || all[fieldEnd] == '\t'))
            fieldEnd = lineEnd(fieldEnd);
        const qsizetype colon = all.sliced(pos, end - pos).indexOf(':');
        const QByteArrayView value = colon > 0 ? all.sliced(pos + colon + 1, fieldEnd - pos - colon - 1) : QByteArrayView();
        if (colon > 0 && value.count(':') > kMaxAddressColons && IsAddressHeaderName(all.sliced(pos, colon))) {
            if (!changed)
                out = Bytes.left(pos);
            changed = true;
            out += all.sliced(pos, colon + 1);
            out += value.endsWith("\r\n") ? "\r\n" : "\n";
        } else if (changed) {
            out += all.sliced(pos, fieldEnd - pos);
        }
        pos = fieldEnd;
    }
    return changed ? out : Bytes;
}

} // namespace

TMailPanelCore::TMailPanelCore(IMailPanelView& View, QString ClassName)
    : FView(View), FClassName(std::move(ClassName))
{
    EnsureGMime();
}

TMailPanelCore::~TMailPanelCore()
{
    if (!FTempFolder.isEmpty())
        QDir(FTempFolder).removeRecursively();
}

QString TMailPanelCore::TempFolder()
{
    if (!FTempFolder.isEmpty() && QFileInfo(FTempFolder).isDir())
        return FTempFolder;
    FTempFolder.clear();
    FNextFree.clear();
    QString root = LargeDataCacheRoot();
    if (!root.isEmpty()) {
        // The root is made private when missing, and used only when it is still ours then.
        ::mkdir(QFile::encodeName(root).constData(), 0700);
        root = LargeDataCacheRoot();
    }
    if (!root.isEmpty()) {
        for (int tries = 0; tries < 64; ++tries) {
            QString name;
            for (int i = 0; i < 4; ++i)
                name += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
            const QString path = root + QLatin1Char('/') + name;
            if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
                FTempFolder = path;
                return FTempFolder;
            }
            if (errno != EEXIST)
                break;
        }
    }
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/IxoMail-XXXXXX"));
    if (::mkdtemp(templ.data()))
        FTempFolder = QFile::decodeName(templ);
    return FTempFolder;
}

void TMailPanelCore::ClearMail()
{
    if (!FOrigHTML.isEmpty())
        QFile::remove(FOrigHTML);
    FOrigHTML.clear();
    FView.ClearEditor();
    FView.ClearAttachments();
    FAttachments.clear();
    FListedParts.clear();
    FCIDMap.Clear();
    FReplyTo.clear();
    FMimeLoaded = false;
    if (!FTempFolder.isEmpty())
        QDir(FTempFolder).removeRecursively(); // removes links, never what they point to
    FTempFolder.clear();
    FNextFree.clear();
}

bool TMailPanelCore::WriteExclusiveFile(const QString& Path, const QByteArray& Bytes, bool ReadOnly)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* p = Bytes.constData();
    qsizetype left = Bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    if (ok && ReadOnly)
        ::fchmod(fd, 0400);
    ::close(fd);
    if (!ok)
        ::unlink(QFile::encodeName(Path).constData());
    return ok;
}

namespace
{

// Base + Suffix + Ext within a file name's 255 bytes: the base loses characters first, then the
// extension, never half a surrogate pair.
QString FittingName(QString Base, const QString& Suffix, QString Ext)
{
    const auto fits = [&] { return (Base + Suffix + Ext).toUtf8().size() <= 255; };
    const auto chop = [](QString& S) {
        S.chop(1);
        if (!S.isEmpty() && S.back().isHighSurrogate())
            S.chop(1);
    };
    while (!fits() && !Base.isEmpty())
        chop(Base);
    while (!fits() && !Ext.isEmpty())
        chop(Ext);
    return Base + Suffix + Ext;
}

} // namespace

QString TMailPanelCore::WriteFreeFile(const QString& Name, const QByteArray& Bytes)
{
    const QString folder = TempFolder();
    if (folder.isEmpty())
        return QString();
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? Name.left(dot) : Name;
    const QString ext = dot > 0 ? Name.mid(dot) : QString();
    const QString key = Name.toLower();
    // The search goes on from where the last one of this name ended.
    int n = FNextFree.value(key, 0);
    for (;; ++n) {
        const QString candidate = n == 0 ? Name : FittingName(base, QStringLiteral(" (%1)").arg(n), ext);
        const QString lower = candidate.toLower();
        // The panel's own files keep their names.
        if (lower == QLatin1String("original.html") || lower == QLatin1String("mime.eml"))
            continue;
        const QString path = folder + QLatin1Char('/') + candidate;
        if (WriteExclusiveFile(path, Bytes)) {
            FNextFree.insert(key, n + 1);
            return path;
        }
        if (errno != EEXIST)
            return QString();
    }
}

void TMailPanelCore::SetFormat(TMailFormat Format)
{
    FFormat = Format;
    FView.SetMailFormat(Format);
}

void TMailPanelCore::SetMimeText(const QString& Value)
{
    SetMimeBytes(Value.toLatin1());
}

void TMailPanelCore::SetMimeBytes(const QByteArray& Bytes)
{
    ClearMail();
    FView.SetWaitCursor(true);
    struct TRestore {
        IMailPanelView& V;
        ~TRestore() { V.SetWaitCursor(false); }
    } restore{FView};
    // The library reads lines ending in LF and in CR LF alike: the text goes as it came.
    LoadFromStream(Bytes);
}

void TMailPanelCore::LoadFromFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the mail file %1").arg(FileName));
    if (file.size() > kMaxMailSize)
        throw Exception(QStringLiteral("The mail is larger than %1 MiB and is not read").arg(kMaxMailSize >> 20));
    LoadFromStream(file.readAll());
}

bool TMailPanelCore::LoadFromCache(const QByteArray& Bytes)
{
    try {
        LoadFromStream(Bytes);
        return true;
    } catch (const Exception& e) {
        Log(TLogType::Error, FClassName, QStringLiteral("LoadFromCache"), e.Message());
        return false;
    }
}

void TMailPanelCore::LoadFromStream(const QByteArray& Bytes)
{
    if (Bytes.size() > kMaxMailSize)
        throw Exception(QStringLiteral("The mail is larger than %1 MiB and is not read").arg(kMaxMailSize >> 20));
    TempFolder();
    GMimeParserOptions* options = g_mime_parser_options_new();
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    const char* fallback[] = {"utf-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);
    g_mime_parser_options_set_warning_callback(options, WarnParser, nullptr);
    const QByteArray mail = WithoutDeepAddressGroups(Bytes);
    // The library reads the bytes where they are (a stream that does not own them; they outlive
    // it and every object read from it, all freed in this function), not a copy of its own.
    struct TBorrowed {
        GByteArray* A;
        ~TBorrowed() { g_byte_array_steal(A, nullptr); }
    } borrowed{g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(mail.constData())),
                                     static_cast<gsize>(mail.size()))};
    TGRef stream(g_mime_stream_mem_new_with_byte_array(borrowed.A));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.P), FALSE);
    TGRef parser(g_mime_parser_new_with_stream(GMIME_STREAM(stream.P)));
    TGRef message(g_mime_parser_construct_message(GMIME_PARSER(parser.P), options));
    g_mime_parser_options_free(options);
    if (!message.P)
        throw Exception(QStringLiteral("The mail could not be read"));
    GMimeMessage* msg = GMIME_MESSAGE(message.P);
    FReading = QByteArrayView(mail);
    struct TForget {
        QByteArrayView& R;
        ~TForget() { R = QByteArrayView(); }
    } forget{FReading};
    ReadHeaders(msg);
    ResolveAttachments(msg);
    ShowMessageBody(msg);
    FMimeLoaded = true;
}

void TMailPanelCore::ReadHeaders(GMimeMessage* Msg)
{
    GMimeObject* obj = GMIME_OBJECT(Msg);
    const auto listOf = [](InternetAddressList* L) { return Mailboxes(L); };
    FSubject = Utf8(g_mime_message_get_subject(Msg));
    const TMailAddressList to = listOf(g_mime_message_get_addresses(Msg, GMIME_ADDRESS_TYPE_TO));
    const TMailAddressList cc = listOf(g_mime_message_get_addresses(Msg, GMIME_ADDRESS_TYPE_CC));
    const TMailAddressList bcc = listOf(g_mime_message_get_addresses(Msg, GMIME_ADDRESS_TYPE_BCC));
    const TMailAddressList replyTo = listOf(g_mime_message_get_reply_to(Msg));
    const TMailAddressList from = listOf(g_mime_message_get_from(Msg));
    FTo = MailAddressListToStr(to);
    FCc = MailAddressListToStr(cc);
    FBcc = MailAddressListToStr(bcc);
    FView.SetSubject(FSubject);
    FView.SetTo(FTo);
    FView.SetCc(FCc);
    FView.SetBcc(FBcc);

    if (FView.HasAddressHistory()) {
        QStringList known;
        for (const QString& text : FView.AddressHistory())
            for (const TMailAddressItem& item : ParseMailAddressList(text))
                known.append(item.Address);
        for (const TMailAddressList* list : {&to, &replyTo, &cc, &from})
            for (const TMailAddressItem& item : *list) {
                if (item.Address.isEmpty() || known.contains(item.Address))
                    continue;
                known.append(item.Address);
                FView.AddToAddressHistory(item.Text);
            }
    }

    FFromAddress = from.isEmpty() ? QString() : from.front().Address;
    if (from.isEmpty())
        FFrom.clear();
    else if (from.front().Name.isEmpty() || from.front().Name.compare(from.front().Address, Qt::CaseInsensitive) == 0)
        FFrom = from.front().Address;
    else
        FFrom = from.front().Text;
    FView.SetFrom(FFrom);
    FReplyTo = HasHeader(obj, "Reply-To") ? MailAddressListToStr(replyTo) : FFrom;
    FInReplyTo = RawHeader(obj, "In-Reply-To");
    FReferences = RawHeader(obj, "References");
    FXMailUID = DecodedHeader(obj, "X-Qx-Orig-Email-UID");
    FXReplyTo = DecodedHeader(obj, "X-Qx-Customer-Address");
    FXQxAgent = DecodedHeader(obj, "X-Qx-Sender-Vazad");
    FMessageID = Utf8(g_mime_message_get_message_id(Msg));
    FDate = QDateTime();
    if (GDateTime* date = g_mime_message_get_date(Msg))
        FDate = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
    QString hint = FFrom;
    if (FDate.isValid())
        hint += QStringLiteral("\r\nDate:") + QLocale().toString(FDate.toLocalTime(), QLocale::ShortFormat);
    FView.SetFromHint(hint);
}

void TMailPanelCore::ResolveAttachments(GMimeMessage* Msg)
{
    FView.ClearAttachments();
    FAttachments.clear();
    FListedParts.clear();
    GMimeObject* top = g_mime_message_get_mime_part(Msg);
    if (!top)
        return;
    auto visit = [this](GMimeObject* Part, GMimeObject* Parent, int Index, const TBoundaries& Boundaries) {
        if (IsTextPart(Part) || GMIME_IS_MULTIPART(Part))
            return;
        if (Parent && MediaType(Parent) == QLatin1String("multipart/alternative"))
            return;
        if (!GMIME_IS_PART(Part) && !GMIME_IS_MESSAGE_PART(Part))
            return;
        TPartNaming naming;
        naming.LibraryName = PartFileName(Part);
        naming.Disposition = RawHeader(Part, "Content-Disposition");
        naming.ContentType = RawHeader(Part, "Content-Type");
        naming.MediaType = MediaType(Part);
        const QString name = AttachmentFileName(naming, Index);
        const QByteArray bytes = GMIME_IS_MESSAGE_PART(Part) ? AttachedMailBytes(Part, Boundaries) : PartBytes(Part);
        const QString path = WriteFreeFile(name, bytes);
        const int item = FView.AddAttachment(path);
        TAttachmentFile file;
        file.Path = path;
        file.Caption = path.isEmpty() ? name : QFileInfo(path).fileName();
        file.Size = bytes.size();
        if (naming.MediaType == QLatin1String("message/rfc822")) {
            file.Flag = QStringLiteral("M");
            file.Caption = name;
            FView.SetAttachmentFlag(item, file.Flag);
            FView.SetAttachmentCaption(item, name);
            FView.SetAttachmentMailPicture(item);
        }
        FView.SetAttachmentPath(item, path);
        if (const char* cid = g_mime_object_get_content_id(Part); cid && *cid && !path.isEmpty())
            FCIDMap.Add(Utf8(cid), QFileInfo(path).fileName());
        FView.SetAttachmentSize(item, file.Size);
        FListedParts.insert(Part, static_cast<int>(FAttachments.size()));
        FAttachments.append(file);
    };
    if (GMIME_IS_MULTIPART(top)) {
        int index = 0;
        TBoundaries boundaries;
        WalkParts(top, index, boundaries, visit);
    } else {
        visit(top, nullptr, 0, {});
    }
    FView.UpdateAttachmentView();
}

namespace {

struct TTexts {
    QString Plain, Html;
    QByteArray Rtf;
    bool Full() const { return !Plain.isEmpty() && !Html.isEmpty() && !Rtf.isEmpty(); }
};

int KindOf(GMimeObject* Part) { return StrToContentType(MediaType(Part)); }

void GatherFirstFound(GMimeObject* Container, TTexts& T);

// A mixed container: every text part of each kind, in order.
void GatherWhole(GMimeObject* Container, TTexts& T)
{
    GMimeMultipart* mp = GMIME_MULTIPART(Container);
    const int n = g_mime_multipart_get_count(mp);
    for (int i = 0; i < n; ++i) {
        GMimeObject* part = g_mime_multipart_get_part(mp, i);
        if (!IsTextPart(part))
            continue;
        const QString type = MediaType(part);
        if (GMIME_IS_MULTIPART(part)) {
            if (type == QLatin1String("multipart/mixed")) {
                TTexts inner;
                GatherWhole(part, inner);
                T.Plain += inner.Plain;
                T.Html += inner.Html;
                T.Rtf += inner.Rtf;
            } else if (type == QLatin1String("multipart/alternative") ||
                       type == QLatin1String("multipart/related")) {
                // A plain text of its own, appended; HTML and RTF only where none was found yet.
                TTexts inner{QString(), T.Html, T.Rtf};
                GatherFirstFound(part, inner);
                T.Plain += inner.Plain;
                T.Html = inner.Html;
                T.Rtf = inner.Rtf;
            }
            continue;
        }
        switch (KindOf(part)) {
        case ctPlain: T.Plain += PartText(part); break;
        case ctHtml: T.Html += PartText(part); break;
        case ctRtf: T.Rtf += PartBytes(part); break;
        default: break;
        }
    }
}

// An alternative or related container: the first text of each kind.
void GatherFirstFound(GMimeObject* Container, TTexts& T)
{
    GMimeMultipart* mp = GMIME_MULTIPART(Container);
    const int n = g_mime_multipart_get_count(mp);
    for (int i = 0; i < n && !T.Full(); ++i) {
        GMimeObject* part = g_mime_multipart_get_part(mp, i);
        if (!IsTextPart(part))
            continue;
        const QString type = MediaType(part);
        if (GMIME_IS_MULTIPART(part)) {
            if (type == QLatin1String("multipart/alternative") || type == QLatin1String("multipart/related")) {
                GatherFirstFound(part, T);
            } else if (type == QLatin1String("multipart/mixed")) {
                TTexts inner;
                GatherWhole(part, inner);
                T.Plain = inner.Plain;
                T.Html += inner.Html;
                T.Rtf += inner.Rtf;
            }
            continue;
        }
        switch (KindOf(part)) {
        case ctPlain:
            if (T.Plain.isEmpty())
                T.Plain = PartText(part);
            break;
        case ctHtml:
            if (T.Html.isEmpty())
                T.Html = PartText(part);
            break;
        case ctRtf:
            if (T.Rtf.isEmpty())
                T.Rtf = PartBytes(part);
            break;
        default: break;
        }
    }
}

// The RTF part of our own mails: exactly "application/rtf", named "rarudi.rtf" or nameless.
GMimeObject* FindOwnRtf(GMimeObject* Container)
{
    if (!GMIME_IS_MULTIPART(Container))
        return nullptr;
    GMimeMultipart* mp = GMIME_MULTIPART(Container);
    const int n = g_mime_multipart_get_count(mp);
    for (int i = 0; i < n; ++i) {
        GMimeObject* part = g_mime_multipart_get_part(mp, i);
        if (MediaType(part) == QLatin1String("application/rtf")) {
            const QString name = PartFileName(part);
            if (name.isEmpty() || name.compare(QLatin1String("rarudi.rtf"), Qt::CaseInsensitive) == 0)
                return part;
        }
        if (GMimeObject* found = FindOwnRtf(part))
            return found;
    }
    return nullptr;
}

} // namespace

void TMailPanelCore::ShowMessageBody(GMimeMessage* Msg)
{
    if (!FOrigHTML.isEmpty())
        QFile::remove(FOrigHTML);
    FView.ClearEditor();
    FView.SuspendUpdates();
    // Then, also when showing fails: the caret to the start before the editor lays the text out
    // again (from the end it would lay out all of it at once), and the editor back.
    struct TResume {
        IMailPanelView& V;
        ~TResume()
        {
            V.CaretToStart();
            V.ResumeUpdates();
        }
    } resume{FView};
    GMimeObject* top = g_mime_message_get_mime_part(Msg);
    const QString type = top ? MediaType(top) : QStringLiteral("text/plain");
    const int kind = StrToContentType(type);
    if (top && !GMIME_IS_MULTIPART(top)) {
        // A single part: its own body, unless it is an attachment.
        if (IsTextPart(top) || kind == ctRtf) {
            if (kind == ctRtf)
                ShowRtfText(PartBytes(top));
            else
                ShowBodyText(PartText(top), kind);
        }
    } else if (top && (type == QLatin1String("multipart/mixed") || type == QLatin1String("multipart/alternative") ||
                       type == QLatin1String("multipart/related"))) {
        TTexts texts;
        if (type == QLatin1String("multipart/mixed")) {
            GatherWhole(top, texts);
        } else if (GMimeObject* own = FindOwnRtf(top)) {
            texts.Rtf = PartBytes(own);
            // The body, not a file of the mail: where it was listed (its container is no
            // alternative one), its file and its item go.
            DropListedPart(own);
        } else {
            GatherFirstFound(top, texts);
        }
        if (!texts.Rtf.isEmpty()) {
            ShowRtfText(texts.Rtf);
        } else if (!texts.Html.isEmpty()) {
            ShowBodyText(std::move(texts.Html), ctHtml);
            if (!texts.Plain.isEmpty()) {
                FView.ClearEditor();
                ShowBodyText(std::move(texts.Plain), ctPlain);
            }
        } else if (!texts.Plain.isEmpty()) {
            ShowBodyText(std::move(texts.Plain), ctPlain);
        }
    }
}

void TMailPanelCore::DropListedPart(GMimeObject* Part)
{
    const auto it = FListedParts.constFind(Part);
    if (it == FListedParts.constEnd())
        return;
    const int item = it.value();
    FListedParts.erase(it);
    for (int& later : FListedParts)
        if (later > item)
            --later;
    const QString path = FAttachments[item].Path;
    if (!path.isEmpty()) {
        QFile::remove(path); // a file this panel made in its own folder
        FCIDMap.RemoveFile(QFileInfo(path).fileName());
    }
    FAttachments.removeAt(item);
    FView.RemoveAttachment(item);
    FView.UpdateAttachmentView();
}

void TMailPanelCore::ShowRtfText(const QByteArray& Rtf)
{
    FView.InsertRtf(Rtf);
    if (FFormat == mfMime)
        SetFormat(mfRTF);
}

void TMailPanelCore::ShowBodyText(QString Text, int ContentType)
{
    if (ContentType == ctHtml) {
        if (FFormat == mfMime)
            SetFormat(mfHTML);
        SaveOriginalHTML(Text);
        return;
    }
    if (ContentType == ctRtf) {
        ShowRtfText(Text.toLatin1());
        return;
    }
    if (ContentType != ctPlain)
        FView.InsertPlainText(QStringLiteral("Unknown content type\r\n"));
    // Trimmed in place where the text is ours alone (a part's text: no copy of a large body).
    FView.InsertPlainText(std::move(Text).trimmed());
    if (FFormat == mfMime)
        SetFormat(mfPlainText);
}

void TMailPanelCore::SaveOriginalHTML(const QString& Html)
{
    // One pass over the HTML gives both forms: the file's (references as URLs) and the text's.
    QString asText;
    const QString html = ReplaceCidReferences(Html, FCIDMap, &asText);
    if (FOrigHTML.isEmpty() || !QFileInfo::exists(FOrigHTML)) {
        const QString folder = TempFolder();
        FOrigHTML = folder.isEmpty() ? QString() : folder + QStringLiteral("/original.html");
    }
    if (!FOrigHTML.isEmpty()) {
        int cp = GetHtmlCodePage(Html);
        if (cp == 0 || !IsSupportedCodePage(cp))
            cp = cp == 0 ? AnsiCodePage() : CP_UTF8;
        // Opened in a browser, the page follows no refresh, prefetch or base of its own.
        const QByteArray body = EncodeHtml(WithoutNavigation(html), cp);
        const QByteArray path = QFile::encodeName(FOrigHTML);
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            qsizetype done = 0;
            while (done < body.size()) {
                const ssize_t n = ::write(fd, body.constData() + done, static_cast<size_t>(body.size() - done));
                if (n <= 0 && errno != EINTR)
                    break;
                if (n > 0)
                    done += n;
            }
            ::close(fd);
        } else {
            // Opened unasked in the browser: the page says its code page and may load nothing.
            const QByteArray head = "<meta charset=\"" + CharsetName(cp).toLatin1() + "\">\r\n" + kHtmlPolicy;
            WriteExclusiveFile(FOrigHTML, head + body, false);
        }
    }
    // The text names the files in place of their "cid:" references, as the marking finds them.
    FView.InsertPlainText(HtmlToText(asText));
    if (!FCIDMap.IsEmpty() && FView.IsRichText())
        FView.MarkReferences(TReferenceFinder(FCIDMap.Files()));
}

QByteArray TMailPanelCore::AttachedMailBytes(GMimeObject* Part, const TBoundaries& Boundaries) const
{
    // Where the reader's bytes hold the mail: from its first header to the line that ends the
    // part (a boundary of a container it lies in), without the line end that belongs to that
    // line; to the end when it is the last thing read.
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(Part));
    GMimeHeaderList* headers = inner ? g_mime_object_get_header_list(GMIME_OBJECT(inner)) : nullptr;
    GMimeHeader* first = headers && g_mime_header_list_get_count(headers) > 0
                             ? g_mime_header_list_get_header_at(headers, 0)
                             : nullptr;
    const gint64 start = first ? g_mime_header_get_offset(first) : -1;
    const QByteArray name = first ? QByteArray(g_mime_header_get_name(first)) : QByteArray();
    if (start >= 0 && start < FReading.size() && !name.isEmpty() &&
        FReading.sliced(start).startsWith(name)) {
        qsizetype end = FReading.size();
        for (qsizetype line = FReading.indexOf('\n', start); line >= 0 && line + 1 < FReading.size();
             line = FReading.indexOf('\n', line + 1)) {
            const QByteArrayView next = FReading.sliced(line + 1);
            if (!next.startsWith("--"))
                continue;
            // "--" boundary, "--" at the end of the last one, blanks after it.
            const qsizetype eol = next.indexOf('\n');
            QByteArrayView token = (eol < 0 ? next : next.first(eol)).sliced(2).trimmed();
            if (!Boundaries.contains(token.toByteArray()) && token.endsWith("--"))
                token.chop(2);
            if (Boundaries.contains(token.toByteArray())) {
                end = line > start && FReading[line - 1] == '\r' ? line - 1 : line;
                break;
            }
        }
        return FReading.sliced(start, end - start).toByteArray();
    }
    // Not found as it came (an encoded part): as the library writes it, in the form of mail.
    TGRef stream(g_mime_stream_mem_new());
    if (inner) {
        GMimeFormatOptions* options = g_mime_format_options_new();
        g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), options, GMIME_STREAM(stream.P));
        g_mime_format_options_free(options);
    }
    GByteArray* a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.P));
    return QByteArray(reinterpret_cast<const char*>(a->data), static_cast<qsizetype>(a->len));
}
