/*
 * Fetches the data module from the current connection on each call, and logs caught database
 * errors without raising them again.
 */
#include "agent/model/ModelDBU.h"

#include "QxCommon/LogU.h"
#include "agent/model/AppSrvConnU.h"

TAgentDM& ModelDM()
{
    TAppSrvConn* conn = AppSrvConn();
    // The result is a reference, so a null connection must end here.
    if (!conn)
        throw EQxException(QStringLiteral("ModelDBU"), QStringLiteral("ModelDM"),
                           QStringLiteral("No application-server connection"));
    return conn->DM();
}

void LogDatabaseError(const QString& Module, const QString& Function, const QString& Description,
                      const EQxDatabaseException& E)
{
    Log(TLogType::Error, Module, Function, Description, {QString::number(E.ErrorCode()), E.ErrorMsg()});
}
