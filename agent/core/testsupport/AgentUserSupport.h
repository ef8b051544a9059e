#pragma once
// The agent object with the real agent user, as the session tests and benchmarks make it.
#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/core/QxAgentFacadesU.h"

#include <QByteArray>
#include <QSslCertificate>

#include <memory>

namespace ixotest {

// The agent's user factory: a TAgentUser over Dialogs, kept in User for the test.
inline TAgentUserFactory AgentUserInto(ISessionDialogs* Dialogs, TAgentUser*& User)
{
    return [Dialogs, &User] {
        auto u = std::make_unique<TAgentUser>(Dialogs);
        User = u.get();
        return std::unique_ptr<IQxAgentUser>(std::move(u));
    };
}

// The application-server connection trusts the simulated server's certificate (PEM).
inline void TrustAppServerCertificate(const QByteArray& Pem)
{
    appserver::TTransportSettings s;
    s.CaCertificates = QSslCertificate::fromData(Pem);
    AppSrvConn()->DM().scktConnQxAppSrv.SetTransportSettings(s);
}

} // namespace ixotest
