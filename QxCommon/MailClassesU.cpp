#include "QxCommon/MailClassesU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxUtilsU.h"

#include <gmime/gmime.h>

#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define IXO_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define IXO_LSAN 1
#endif
#endif
#ifdef IXO_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Colons one ";"-separated piece of an address list may hold (a group opener, a route, an
// IPv6 literal and colons in quoted names are far fewer).
constexpr qsizetype MaxColonsPerPiece = 256;

const char* const FormatNames[] = {"mime", "text", "html", "rtf"};
const char* const ContentTypes[] = {"text/plain", "text/html", "application/rtf", "message/rfc822",
                                    "multipart/mixed", "multipart/alternative", "multipart/related"};


bool IsAtext(QChar C)
{
    const char16_t U = C.unicode();
    if ((U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') || (U >= u'0' && U <= u'9'))
        return true;
    return U < 128 && QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(C);
}

bool IsDotAtom(const QString& Text)
{
    if (Text.isEmpty() || Text.front() == u'.' || Text.back() == u'.' || Text.contains(QStringLiteral("..")))
        return false;
    for (QChar C : Text)
        if (C != u'.' && !IsAtext(C))
            return false;
    return true;
}

bool IsQuotedString(const QString& Text)
{
    if (Text.size() < 2 || Text.front() != u'"')
        return false;
    for (int I = 1; I < Text.size(); ++I) {
        if (Text[I] == u'\\') {
            ++I;
            continue;
        }
        if (Text[I] == u'"')
            return I == Text.size() - 1;
    }
    return false;
}

bool IsBlank(QChar C) { return C == u'\t' || C == u'\n' || C == u'\r' || C == u' '; }

bool IsDomainLiteral(const QString& Text)
{
    if (Text.size() <= 1)
        return false;
    int I = 0;
    while (I < Text.size() && IsBlank(Text[I]))
        ++I;
    if (I >= Text.size() || Text[I] != u'[')
        return false;
    for (++I; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (C == u'\\') {
            ++I;
            continue;
        }
        if (C == u']')
            break;
        if (C == u'[' || C.unicode() >= 127)
            return false;
    }
    if (I >= Text.size())
        return false;
    for (++I; I < Text.size(); ++I)
        if (!IsBlank(Text[I]))
            return false;
    return true;
}

bool IsValidLocalPart(const QString& Text)
{
    return !Text.isEmpty() && Text.size() <= 64 && Text.front() != u'.' && (IsQuotedString(Text) || IsDotAtom(Text));
}

bool IsValidDomain(const QString& Text) { return Text.size() <= 255 && (IsDotAtom(Text) || IsDomainLiteral(Text)); }

void Collect(InternetAddressList* List, TMailAddressList& Out)
{
    const int N = internet_address_list_length(List);
    for (int I = 0; I < N; ++I) {
        InternetAddress* A = internet_address_list_get_address(List, I);
        if (INTERNET_ADDRESS_IS_GROUP(A)) {
            Collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(A)), Out);
            continue;
        }
        if (!INTERNET_ADDRESS_IS_MAILBOX(A))
            continue;
        Out.append(MailAddressItem(QString::fromUtf8(internet_address_get_name(A)),
                                   QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(A)))));
    }
}

// Pieces of Value between ";" outside double quotes, domain literals and angle brackets: the
// address library reads "; "-joined lists (our own output) as one group-less mailbox otherwise.
QStringList SplitAtSemicolons(const QString& Value)
{
    QStringList Pieces;
    QString Cur;
    bool InQuote = false;
    bool InLiteral = false; // a domain literal "[…]" may hold "<", ">" and ";"
    int Angle = 0;
    for (int I = 0; I < Value.size(); ++I) {
        const QChar C = Value[I];
        if (InQuote && C == u'\\' && I + 1 < Value.size()) {
            Cur += C;
            Cur += Value[++I];
            continue;
        }
        if (InLiteral) {
            InLiteral = C != u']';
        } else if (C == u'"')
            InQuote = !InQuote;
        else if (!InQuote && C == u'[')
            InLiteral = true;
        else if (!InQuote && C == u'<')
            ++Angle;
        else if (!InQuote && C == u'>' && Angle > 0)
            --Angle;
        else if (!InQuote && Angle == 0 && C == u';') {
            Pieces << Cur;
            Cur.clear();
            continue;
        }
        Cur += C;
    }
    Pieces << Cur;
    return Pieces;
}

// The address library's parse. GMime 3.2.13 loses a 128-byte buffer inside it on some broken
// addresses (e.g. "M@[\"…\"](…utf…"); Debian's GLib and GMime are built without frame pointers,
// so ASan's fast unwinder stops at g_realloc and no suppression can name the caller. Under the
// leak checker, what the library allocates during this one call is therefore not reported; the
// list it returns is ours to free, and everything else stays checked.
InternetAddressList* GMimeAddressListParse(const char* Text)
{
#ifdef IXO_LSAN
    __lsan::ScopedDisabler LibraryAllocations;
#endif
    return internet_address_list_parse(nullptr, Text);
}

} // namespace

// A display name as a phrase the address library reads back to the same name: as it is when it
// holds only atoms (non-ASCII letters included) with single blanks between them, else quoted with
// "\\" and "\"" escaped (or encoded, see below). The library's own formatting escapes a
// backslash without quoting the name, and the next parse dropped that mailbox. Control
// characters become blanks (no header carries them), and blanks at either end go.
QString MailboxPhrase(const QString& Name)
{
    QString Clean = Name;
    for (QChar& C : Clean)
        if (C.unicode() < 32 || C.unicode() == 127)
            C = u' ';
    // The library drops blanks around a name, quoted or not.
    Clean = Clean.trimmed();
    // The library decodes whatever looks like an encoded word, quoted or not ("=?utf-8?q?a?="
    // read back as "a"): such a name goes as one encoded word of its own.
    if (Clean.contains(QStringLiteral("=?")))
        return QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(Clean.toUtf8().toBase64()) + QStringLiteral("?=");
    bool Plain = !Clean.contains(QStringLiteral("  "));
    for (QChar C : Clean)
        if (!(IsAtext(C) || C == u' ' || C.unicode() >= 128))
            Plain = false;
    if (Plain)
        return Clean;
    QString Quoted = QStringLiteral("\"");
    for (QChar C : Clean) {
        if (C == u'\\' || C == u'"')
            Quoted += u'\\';
        Quoted += C;
    }
    return Quoted + u'"';
}

TMailAddressItem MailAddressItem(const QString& Name, const QString& Address)
{
    TMailAddressItem Item;
    Item.Name = Name;
    Item.Address = Address;
    // A name of control characters and blanks only is no name.
    const QString Phrase = Name.isEmpty() ? QString() : MailboxPhrase(Name);
    Item.Text = Phrase.isEmpty() ? Address : Phrase + QStringLiteral(" <") + Address + u'>';
    return Item;
}

void EnsureGMime()
{
    static std::once_flag Once;
    std::call_once(Once, [] { g_mime_init(); });
}

TMailFormat StrToMailFormat(const QString& Text)
{
    for (int I = 0; I < 4; ++I)
        if (Text == QLatin1String(FormatNames[I]))
            return TMailFormat(I);
    return mfPlainText;
}

QString MailFormatToStr(TMailFormat Format)
{
    return Format >= mfMime && Format <= mfRTF ? QString::fromLatin1(FormatNames[Format]) : QString();
}

int StrToContentType(const QString& Text)
{
    const QString L = Text.toLower();
    for (int I = 6; I >= 0; --I)
        if (L.startsWith(QLatin1String(ContentTypes[I])))
            return I;
    if (L.startsWith(QLatin1String("multipart/")))
        return 4;
    if (L.startsWith(QLatin1String("text/rtf")) || L.startsWith(QLatin1String("application/rtf")))
        return 2;
    return ContentTypeNone;
}

QString ContentTypeToStr(int Index)
{
    return Index >= 0 && Index <= 6 ? QString::fromLatin1(ContentTypes[Index]) : QString();
}

bool IsValidAddrSpec(const QString& Text)
{
    QString Rest = Text;
    const QString Local = CutAtCharOutsideQuotes(Rest, u'@', u'\\', QStringLiteral("\""), QStringLiteral("\""));
    if (Local.size() == Text.size())
        return false; // no "@" at all
    return IsValidLocalPart(Local) && IsValidDomain(Rest);
}

bool IsValidMailAddress(const QString& Text)
{
    QString Rest = Text;
    const QString Before = CutAtCharOutsideQuotes(Rest, u'<', u'\\', QStringLiteral("\""), QStringLiteral("\""));
    if (Before.size() != Text.size() && !Rest.isEmpty()) {
        if (Rest.endsWith(u'>'))
            return IsValidAddrSpec(Rest.chopped(1));
    }
    return IsValidAddrSpec(Text);
}

TMailAddressList ParseMailAddressList(const QString& Value)
{
    EnsureGMime();
    TMailAddressList Out;
    for (const QString& Piece : SplitAtSemicolons(Value)) {
        if (Piece.trimmed().isEmpty())
            continue;
        // The address library reads "a: b: c: …" as groups nested one in another and recurses
        // per level: a hostile header of a few hundred kilobytes overflows the stack. Groups do
        // not nest in a mail address list, so a piece with more colons than any real one is
        // not handed to it (and reads as no address).
        if (Piece.count(u':') > MaxColonsPerPiece)
            continue;
        const QByteArray Utf8 = Piece.toUtf8();
        InternetAddressList* L = GMimeAddressListParse(Utf8.constData());
        if (!L)
            continue;
        Collect(L, Out);
        g_object_unref(L);
    }
    return Out;
}

bool SameMailAddress(const QString& Text1, const QString& Text2)
{
    if (Text1.compare(Text2, Qt::CaseInsensitive) == 0)
        return true;
    const TMailAddressList A = ParseMailAddressList(Text1);
    const TMailAddressList B = ParseMailAddressList(Text2);
    const QString AA = A.isEmpty() ? QString() : A.front().Address;
    const QString BA = B.isEmpty() ? QString() : B.front().Address;
    return AA.compare(BA, Qt::CaseInsensitive) == 0;
}

void AddMailAddressesToList(const QString& Value, TStringList& List)
{
    for (const TMailAddressItem& Item : ParseMailAddressList(Value))
        if (!Item.Address.isEmpty() && List.IndexOf(Item.Address) < 0)
            List.Add(Item.Address);
}

QString MailAddressListToStr(const TMailAddressList& AddressList)
{
    QStringList Parts;
    for (const TMailAddressItem& Item : AddressList)
        Parts << (!Item.Name.isEmpty() && Item.Name != Item.Address ? Item.Text : Item.Address);
    return Parts.join(QStringLiteral("; "));
}

int TMailAddrHistory::IndexOfText(const QString& Text) const
{
    for (int I = 0; I < Count(); ++I)
        if (SameMailAddress(GetItemText(I), Text))
            return I;
    return -1;
}
