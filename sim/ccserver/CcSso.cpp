// Single sign-on in the simulated contact-centre server: what the init reply offers, and the
// redemption of the code a registration carries.
#include "sim/ccserver/CcServer.h"

namespace ccsim {

void TCcServer::SetSso(const TCcSso& Sso)
{
    std::lock_guard lock(FLock);
    FSso = Sso;
}

TCcSso TCcServer::Sso() const
{
    std::lock_guard lock(FLock);
    return FSso;
}

QString TCcServer::SsoCodeChallenge() const
{
    return simoidc::CodeChallenge(FSsoVerifier);
}

std::vector<TCcSsoRedemption> TCcServer::SsoRedemptions() const
{
    std::lock_guard lock(FLock);
    return FRedemptions;
}

QString TCcServer::RedeemSsoCode(const QString& Code, const QString& LandingPage, QString& UserName)
{
    const TCcSso sso = Sso();
    const simoidc::TSsoRedemption r =
        simoidc::RedeemCode({sso.Authority, sso.ClientId, FSsoVerifier}, Code, LandingPage);
    std::lock_guard lock(FLock);
    FRedemptions.push_back({r.Ok, r.Subject, r.Error, LandingPage});
    if (!r.Ok)
        return QStringLiteral("samlValidateFailed");
    UserName = r.Subject;
    for (const TCcUser& u : FUsers)
        if (u.UserName == r.Subject)
            return u.Result;
    return QStringLiteral("agentDoesNotExist");
}

} // namespace ccsim
