#pragma once
// What the writing aids ask of the main window: the agent's names, the active contact's data, the
// agent's quick texts and user cache. The main window implements it and hands itself over at
// start (SetWritingHost).

#include <QString>

class TQuickTextList;

class IWritingHost {
public:
    virtual ~IWritingHost() = default;
    virtual QString AgentGivenName() const = 0;
    virtual QString AgentSurName() const = 0;
    // The active contact's contact-data value under Key; empty without an active contact.
    virtual QString ActiveContactValue(const QString& Key) const = 0;
    // The agent's quick texts, loaded on first use (nullptr when there is no agent user).
    virtual TQuickTextList* QuickTexts() = 0;
    virtual QString WritingCacheValue(const QString& Section, const QString& Name) const = 0;
    virtual void PutWritingCacheValue(const QString& Section, const QString& Name, const QString& Value) = 0;
    virtual void DelWritingCache(const QString& Section) = 0;
};

void SetWritingHost(IWritingHost* Host);
// nullptr while no main window is there.
IWritingHost* WritingHost();
