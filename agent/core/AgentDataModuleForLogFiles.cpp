/*
 * Keeps one process-wide filter class id behind a mutex and sets up each upload connection from
 * it. The id is read once, in the constructor, so a later change reaches only connections made
 * afterwards.
 */
#include "agent/core/AgentDataModuleForLogFiles.h"

#include <mutex>

namespace {

std::mutex& GuidLock()
{
    static std::mutex m;
    return m;
}

// Built on first use; touch it only with GuidLock held.
QString& Guid()
{
    static QString g;
    return g;
}

} // namespace

void SetLogFilesInterceptGUID(const QString& Value)
{
    std::lock_guard<std::mutex> g(GuidLock());
    Guid() = Value;
}

QString LogFilesInterceptGUID()
{
    std::lock_guard<std::mutex> g(GuidLock());
    return Guid();
}

TAgentDMForLogFiles::TAgentDMForLogFiles()
{
    scktConnQxAppSrvLogFiles.SetServerName(QLatin1String(ServerName));
    scktConnQxAppSrvLogFiles.SetServerGUID(QLatin1String(ServerGUID));
    scktConnQxAppSrvLogFiles.SetSupportCallbacks(false);
    scktConnQxAppSrvLogFiles.SetPort(DefaultPort);
    const QString guid = LogFilesInterceptGUID();
    if (!guid.isEmpty())
        scktConnQxAppSrvLogFiles.SetInterceptGUID(guid);
}
