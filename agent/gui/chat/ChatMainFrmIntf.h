#pragma once
// What the chat window and its panels ask of the main window. The main window implements it and
// hands itself over at start (SetChatMainFrm); the chat room never sees the main window's class.

#include <QRect>
#include <QString>
#include <QStringList>

class TQxContact;
class TSpellCheckForm;

class IChatMainFrm {
public:
    virtual ~IChatMainFrm() = default;
    // Makes the chat contact the agent's working contact (parked: activated on the server).
    virtual void ActivateChatContact(int ContactId) = 0;
    // The main window's drop and co-browse actions.
    virtual void DropContactFromChat() = 0;
    virtual void CoBrowseFromChat() = 0;
    // The contact in wrap-up, the current contact of an id (nullptr when none).
    virtual TQxContact* ChatWrapupContact() const = 0;
    virtual TQxContact* ChatCurrentContact(int ContactId) = 0;
    // The main window's balloon for a chat entry nobody looks at.
    virtual void ShowBalloonNewEntry(const QString& Alias, const QString& Msg) = 0;
    virtual bool ActivateContactEnabled() const = 0;
    virtual bool QuickTextEnabled() const = 0;
    // The chat window was activated.
    virtual void ChatFormActivate() = 0;
    virtual bool MainMinimized() const = 0;
    // The main window's frame in screen coordinates.
    virtual QRect MainFrameRect() const = 0;
    // The agent's access right at level "use" ("writeDuringCall").
    virtual bool HasUseRight(const QString& Name) const = 0;
    // The longest chat entry the server takes (0: no limit).
    virtual int ChatEntryMaxLength() const = 0;
    // The agent user's cache (section "chat": "FontSize", "InputHeight").
    virtual QString ChatCacheValue(const QString& Section, const QString& Name) const = 0;
    virtual void PutChatCacheValue(const QString& Section, const QString& Name, const QString& Value) = 0;
    // A client setting of the agent ("max_vis_chat_pan"); empty when missing.
    virtual QString ChatClientConfig(const QString& Name) const = 0;
    // The agent's spelling languages, "name=display" in the server's order.
    virtual QStringList ChatLanguages() const = 0;
    // The one spelling dialog, made on first use (nullptr when there can be none).
    virtual TSpellCheckForm* SpellChecker() = 0;
};

void SetChatMainFrm(IChatMainFrm* Frm);
// nullptr while no main window is there.
IChatMainFrm* ChatMainFrm();
