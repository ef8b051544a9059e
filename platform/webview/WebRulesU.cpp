/*
 * Turns text and numbers into what the embedded browser needs, without touching a page or the
 * engine. A panel address takes two steps: WebPanelUrl builds a QUrl from the typed text without
 * judging it, then IsWebPanelUrl decides by scheme and host whether it loads. The other functions
 * stand alone and keep nothing between calls. Unfit input gives a fallback, a dropped line or a
 * URL that is refused, not an error.
 */
#include "platform/webview/WebRulesU.h"

#include "QxCommon/LogU.h"

namespace {
const QString Module = QStringLiteral("WebRulesU");
} // namespace

QString HttpStatusName(int Code)
{
    switch (Code) {
    case 400: return QStringLiteral("HTTP_STATUS_BAD_REQUEST");
    case 401: return QStringLiteral("HTTP_STATUS_DENIED");
    case 402: return QStringLiteral("HTTP_STATUS_PAYMENT_REQ");
    case 403: return QStringLiteral("HTTP_STATUS_FORBIDDEN");
    case 404: return QStringLiteral("HTTP_STATUS_NOT_FOUND");
    case 405: return QStringLiteral("HTTP_STATUS_BAD_METHOD");
    case 406: return QStringLiteral("HTTP_STATUS_NONE_ACCEPTABLE");
    case 407: return QStringLiteral("HTTP_STATUS_PROXY_AUTH_REQ");
    case 408: return QStringLiteral("HTTP_STATUS_REQUEST_TIMEOUT");
    case 409: return QStringLiteral("HTTP_STATUS_CONFLICT");
    case 410: return QStringLiteral("HTTP_STATUS_GONE");
    case 411: return QStringLiteral("HTTP_STATUS_LENGTH_REQUIRED");
    case 412: return QStringLiteral("HTTP_STATUS_PRECOND_FAILED");
    case 413: return QStringLiteral("HTTP_STATUS_REQUEST_TOO_LARGE");
    case 414: return QStringLiteral("HTTP_STATUS_URI_TOO_LONG");
    case 415: return QStringLiteral("HTTP_STATUS_UNSUPPORTED_MEDIA");
    case 449: return QStringLiteral("HTTP_STATUS_RETRY_WITH");
    case 500: return QStringLiteral("HTTP_STATUS_SERVER_ERROR");
    case 501: return QStringLiteral("HTTP_STATUS_NOT_SUPPORTED");
    case 502: return QStringLiteral("HTTP_STATUS_BAD_GATEWAY");
    case 503: return QStringLiteral("HTTP_STATUS_SERVICE_UNAVAIL");
    case 504: return QStringLiteral("HTTP_STATUS_GATEWAY_TIMEOUT");
    case 505: return QStringLiteral("HTTP_STATUS_VERSION_NOT_SUP");
    default: return QStringLiteral("Unknown error");
    }
}

QByteArray WebBytes(const QString& Text, const QString& Function)
{
    QByteArray out;
    out.reserve(Text.size());
    bool replaced = false;
    for (QChar c : Text) {
        if (c.unicode() > 0xFF) {
            out.append('?');
            replaced = true;
        } else
            out.append(char(c.unicode()));
    }
    // One entry for the whole text, however many characters were replaced.
    if (replaced)
        Log(TLogType::Debug, Module, Function, QStringLiteral("Characters above U+00FF sent as \"?\""));
    return out;
}

QList<QPair<QByteArray, QByteArray>> ParseHeaderText(const QByteArray& Text)
{
    QList<QPair<QByteArray, QByteArray>> out;
    QByteArray normalised = Text;
    // A CR LF pair now leaves an empty line, which has no colon and is dropped below: "A:
    // 1\r\nB:2" splits into "A: 1", "" and "B:2".
    normalised.replace('\r', '\n');
    for (const QByteArray& line : normalised.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // -1 means no colon, 0 a line that starts with one. Only the first colon divides, so a
        // value may hold more of them.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        // A name of blanks only passes the colon test and shows as empty only once trimmed.
        if (name.isEmpty())
            continue;
        out.append({name, line.mid(colon + 1).trimmed()});
    }
    return out;
}

QUrl WebPanelUrl(const QString& Text)
{
    // Read as browsers read a typed address: blanks, "|", quotes, braces and a "%" that starts no
    // escape are taken as the characters they are (encoded when sent), never a reason to refuse.
    // A lone "%" is encoded here, so the escapes beside it stay as they are (the tolerant reading
    // alone would take every "%" of such an address literally).
    const QString t = Text.trimmed();
    const auto hex = [](QChar C) {
        const char16_t c = C.toLower().unicode();
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    };
    QString read;
    read.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // An escape needs two hex digits after the "%". In "100%" the text ends too soon and in
        // "%zz" the digits fail, so both get "%25"; "%26" is copied unchanged.
        if (t.at(i) == QLatin1Char('%') && !(i + 2 < t.size() && hex(t.at(i + 1)) && hex(t.at(i + 2))))
            read += QStringLiteral("%25");
        else
            read += t.at(i);
    }
    return QUrl(read, QUrl::TolerantMode);
}

bool IsWebPanelUrl(const QUrl& Url)
{
    // Empty text ends here, since an empty QUrl is not valid.
    if (!Url.isValid())
        return false;
    const QString scheme = Url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !Url.host().isEmpty();
    // For "about:blank" the path is "blank"; "about:config" has another path and is refused.
    return scheme == QLatin1String("about") && Url.path() == QLatin1String("blank");
}
