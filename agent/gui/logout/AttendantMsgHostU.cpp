/*
 * Holds the installed host and implements the parts of it that go to the agent object, the
 * application server connection, the registry and the information dialog. Connection and agent are
 * looked up on each call and not stored. A missing one therefore shows at that call: the time read
 * throws, the locked send returns false.
 */
#include "agent/gui/logout/AttendantMsgHostU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/core/QxAgentU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"

#include <atomic>

namespace {

// Only swapping the pointer is atomic; it does not keep the host alive, so the installer must
// clear or replace it before destroying the host.
std::atomic<IAttendantMsgHost*> gHost{nullptr};

} // namespace

void SetAttendantMsgHost(IAttendantMsgHost* Host) { gHost.store(Host); }

IAttendantMsgHost* AttendantMsgHost() { return gHost.load(); }

QString TAgentAttendantMsgHostBase::DateTimeGetNow()
{
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        throw EQxException(QStringLiteral("TAttendantMsgDurationFrm"), QStringLiteral("Initialize"),
                           QStringLiteral("No application server connection"));
    QString now;
    conn->DateTimeGetNow(now);
    return now;
}

TDateTime TAgentAttendantMsgHostBase::LocalNow() const { return Now(); }

bool TAgentAttendantMsgHostBase::SendLockAndWait(std::unique_ptr<TQxMessage> Msg)
{
    TQxAgent* agent = QxAgent();
    return agent && agent->SendLockAndWait(std::move(Msg));
}

void TAgentAttendantMsgHostBase::ShowInformation(const QString& Caption, const QString& Text)
{
    ::ShowInformation(Caption, Text);
}

int TAgentAttendantMsgHostBase::GetSupportFunctionDesiredHeight(const QString& Name)
{
    TAgentRegistry reg;
    return reg.GetSupportFunctionDesiredHeight(Name);
}

void TAgentAttendantMsgHostBase::SetSupportFunctionDesiredHeight(const QString& Name, int Value)
{
    TAgentRegistry reg;
    reg.SetSupportFunctionDesiredHeight(Name, Value);
}
