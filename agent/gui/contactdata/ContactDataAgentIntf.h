#pragma once
// What the contact-data panels ask of the agent object. The agent object implements it through
// TContactDataAgent (ContactDataAgentU.h), reached as soon as the agent object is registered
// (SetQxAgent); tests install a stand-in, which takes precedence.

#include <QString>
#include <QStringList>

#include <memory>

class MChangeContactDataKey;
class TQxContact;

class IContactDataAgent {
public:
    virtual ~IContactDataAgent() = default;

    // Sends the change and waits for the server's answer in a nested event loop that keeps
    // handling server messages, timers and focus changes; true when the server accepted it.
    virtual bool SendLockAndWait(MChangeContactDataKey& Msg) = 0;
    // The agent may change contact data (access function afChangeContactData).
    virtual bool CanChangeContactData() = 0;
    // An agent setting ("pop_manual", "auto_min_supfunc"); empty when unset.
    virtual QString Setting(const QString& Name) = 0;
    virtual int GetSupportFunctionDesiredHeight(const QString& PanelName) = 0;
    virtual void SetSupportFunctionDesiredHeight(const QString& PanelName, int Value) = 0;
    // The manual screen pop of the contact ("Treat", "popEvent" "manual"): the pop's result code
    // when it ran here, 0 when it went to the screen-pop thread. May throw.
    virtual int ManualPop(TQxContact& Contact) = 0;
    // The same pop of data given as name=value lines (the interaction history's data); without
    // an agent object the screen pop counts as not installed (18008).
    virtual int ManualPopData(const QStringList& NameValues)
    {
        (void)NameValues;
        return 18008;
    }
};

// The stand-in set, else the registered agent object; null when there is neither.
IContactDataAgent* ContactDataAgent();
void SetContactDataAgent(IContactDataAgent* Value);
