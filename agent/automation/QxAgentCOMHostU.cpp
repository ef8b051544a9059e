/*
 * Answers the agent's half of the host interface by asking QxAgent() anew on each call, so no
 * agent pointer is kept here and having no agent gives false, 0 or an empty name.
 */
#include "agent/automation/QxAgentCOMHostU.h"

#include "agent/model/ContactU.h"
#include "agent/core/QxAgentU.h"

bool TAgentCOMHost::HasAgent() const { return QxAgent() != nullptr; }

bool TAgentCOMHost::FunctionActive(int AgentFunction) const
{
    TQxAgent* agent = QxAgent();
    return agent && agent->GetFuncIsActive(static_cast<TAgentFunction>(AgentFunction));
}

int TAgentCOMHost::ActiveContactId() const
{
    TQxAgent* agent = QxAgent();
    return agent && agent->ActiveContact() ? agent->ActiveContact()->ContactId() : 0;
}

QString TAgentCOMHost::AgentUserName() const
{
    TQxAgent* agent = QxAgent();
    return agent && agent->AgentUser() ? agent->AgentUser()->UserName() : QString();
}

bool TAgentCOMHost::SendLockAndWait(std::unique_ptr<TQxMessage> Request)
{
    TQxAgent* agent = QxAgent();
    if (!agent)
        return false;
    // The refusal flag is read only after the wait has succeeded, so it speaks of this request.
    return agent->SendLockAndWait(std::move(Request)) && !agent->LastWaitRefused();
}
