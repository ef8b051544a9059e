/*
 * Keeps one non-owning pointer to the session; the installed object must outlive its use or be
 * replaced by nullptr first.
 */
#include "agent/model/AgentSessionFactsU.h"

namespace {
IAgentSessionFacts* GFacts = nullptr;
} // namespace

IAgentSessionFacts* AgentSessionFacts()
{
    return GFacts;
}

void SetAgentSessionFacts(IAgentSessionFacts* Facts)
{
    GFacts = Facts;
}

QString SessionUserName()
{
    return GFacts ? GFacts->UserName() : QString();
}

QString SessionOrgAreaName()
{
    return GFacts ? GFacts->OrgAreaName() : QString();
}
