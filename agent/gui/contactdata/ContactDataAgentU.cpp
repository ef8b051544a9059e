/*
 * Answers the contact-data panels by looking up the agent object anew on each call that needs it,
 * so one instance can outlive a change of agent. Without an agent, saves fail, rights are denied,
 * settings are empty and pops return 18008. Both pops build the same message and either hand it to
 * the screen-pop thread or run it in place; only the pop of a live contact is announced to
 * automation clients first.
 */
#include "agent/gui/contactdata/ContactDataAgentU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/ClassesU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentFacadesU.h"
#include "agent/core/QxAgentU.h"

#include <memory>

TQxAgent* TContactDataAgent::Agent() const
{
    return FAgent ? FAgent : QxAgent();
}

bool TContactDataAgent::SendLockAndWait(MChangeContactDataKey& Msg)
{
    TQxAgent* agent = Agent();
    if (!agent)
        return false;
    // The port frees what it sends; the caller keeps its own message.
    const bool unlocked = agent->SendLockAndWait(
        std::make_unique<MChangeContactDataKey>(Msg.FContactId, Msg.FKeyName, Msg.FNewValue));
    // Being unlocked only means that the wait ended; a refusal ends it as well, so both are
    // checked.
    return unlocked && !agent->LastWaitRefused();
}

bool TContactDataAgent::CanChangeContactData()
{
    TQxAgent* agent = Agent();
    return agent && agent->GetFuncIsActive(afChangeContactData);
}

QString TContactDataAgent::Setting(const QString& Name)
{
    TQxAgent* agent = Agent();
    IQxAgentUser* user = agent ? agent->AgentUser() : nullptr;
    // No agent, no user and an unset value all give the same empty string.
    return user ? user->ClientConfiguration(Name).value_or(QString()) : QString();
}

int TContactDataAgent::GetSupportFunctionDesiredHeight(const QString& PanelName)
{
    TAgentRegistry store;
    return store.GetSupportFunctionDesiredHeight(PanelName);
}

void TContactDataAgent::SetSupportFunctionDesiredHeight(const QString& PanelName, int Value)
{
    TAgentRegistry store;
    store.SetSupportFunctionDesiredHeight(PanelName, Value);
}

int TContactDataAgent::ManualPop(TQxContact& Contact)
{
    TQxAgent* agent = Agent();
    if (!agent)
        return 18008;
    auto pop = std::make_unique<MDoVistrel>(agent, QStringLiteral("Treat"));
    TStringList data;
    Contact.GetContactData(data);
    // The automation clients hear of the pop first, by the contact's id (the port finds the
    // contact by its "contactId" line).
    if (IAutomationPort* automation = agent->Facades().Automation)
        automation->DoVistrel({QStringLiteral("contactId=%1").arg(Contact.ContactId())}, QStringLiteral("Manual"));
    // Set after the contact's own data has been read, so that the pop carries this value.
    data.SetValues(QStringLiteral("popEvent"), QStringLiteral("manual"));
    for (int i = 0; i < data.Count(); ++i)
        pop->ContactData << data.Strings(i);
    if (agent->PopAsThread()) {
        // The message now belongs to the receiver and pop is null, hence the immediate return. The
        // 0 says only that it was handed over, not that the pop succeeded.
        agent->SendVistrelper(std::move(pop));
        return 0;
    }
    return agent->DoPop(pop->ContactData, pop->Reason);
}

int TContactDataAgent::ManualPopData(const QStringList& NameValues)
{
    TQxAgent* agent = Agent();
    if (!agent)
        return 18008;
    auto pop = std::make_unique<MDoVistrel>(agent, QStringLiteral("Treat"));
    TStringList data;
    for (const QString& line : NameValues) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" separates: "a=b=c" gives name "a" and value "b=c". A line without "="
        // or with an empty name is skipped.
        if (eq > 0)
            data.SetValues(line.left(eq), line.mid(eq + 1));
    }
    data.SetValues(QStringLiteral("popEvent"), QStringLiteral("manual"));
    for (int i = 0; i < data.Count(); ++i)
        pop->ContactData << data.Strings(i);
    if (agent->PopAsThread()) {
        agent->SendVistrelper(std::move(pop));
        return 0;
    }
    return agent->DoPop(pop->ContactData, pop->Reason);
}
