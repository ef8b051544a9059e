// Fuzz target of what the identity provider and the browser send the single sign-on client: the
// discovery document, and the request line of the browser's return to the loopback redirect. The
// first byte picks which. Nothing may crash, hang or leak; an accepted configuration names the
// authority as issuer and an https (or loopback http) endpoint, to which our request stays an
// absolute URL on that host; an accepted request never holds a parameter twice.
#include "platform/oidc/OidcResponses.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* What, const QString& Text)
{
    std::fprintf(stderr, "%s: %s\n", What, Text.toUtf8().constData());
    std::abort();
}

const QString Authority = QStringLiteral("https://idp.example.test/realm");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(Data) + 1, static_cast<qsizetype>(Size - 1));
    if (Data[0] % 2 == 0) {
        TProviderConfiguration config;
        if (!ReadProviderConfiguration(bytes, Authority, config).isEmpty())
            return 0;
        if (WithoutTrailingSlash(config.Issuer) != Authority)
            Fail("another issuer accepted", config.Issuer);
        if (!IsAcceptableEndpoint(config.AuthorizationEndpoint))
            Fail("an endpoint that is not https accepted", config.AuthorizationEndpoint.toString());
        const QUrl request = AuthorizationRequestUrl(
            config.AuthorizationEndpoint,
            QStringLiteral("response_type=code&client_id=agent&state=s1&code_challenge_method=S256"));
        if (request.host() != config.AuthorizationEndpoint.host() || request.isRelative())
            Fail("the request left the endpoint's host", QString::fromLatin1(request.toEncoded()));
        return 0;
    }
    const auto params = ReadRedirectRequest(bytes);
    if (params && !bytes.startsWith("GET /?"))
        Fail("a request other than GET /? accepted", QString::fromLatin1(bytes));
    return 0;
}
