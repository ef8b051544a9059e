#pragma once
// The agent object's side of the contact-data panels: IContactDataAgent over the central agent
// object. Saves wait in the agent's SendLockAndWait, the right to change data is the agent's
// function list, settings are the agent user's client settings, desired heights live in the
// agent's part of the settings store, and the manual pop goes to the agent's screen popper.
//
// GUI thread only, as the agent object itself.

#include "agent/gui/contactdata/ContactDataAgentIntf.h"

class TQxAgent;

class TContactDataAgent : public IContactDataAgent {
public:
    // Agent: the agent object served; nullptr serves whichever agent object is registered at the
    // time of each call (QxAgent()), which is how the panels reach the running agent.
    explicit TContactDataAgent(TQxAgent* Agent = nullptr) : FAgent(Agent) {}

    // A refusal by the server ends the wait in time too; it counts as not saved here, so the
    // panel keeps the text pending instead of marking a refused value saved.
    bool SendLockAndWait(MChangeContactDataKey& Msg) override;
    bool CanChangeContactData() override;
    QString Setting(const QString& Name) override;
    int GetSupportFunctionDesiredHeight(const QString& PanelName) override;
    void SetSupportFunctionDesiredHeight(const QString& PanelName, int Value) override;
    int ManualPop(TQxContact& Contact) override;
    int ManualPopData(const QStringList& NameValues) override;

private:
    TQxAgent* Agent() const;
    TQxAgent* FAgent;
};
