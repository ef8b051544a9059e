#pragma once
// What dialogs and panels of the framework ask of the agent's main window. The main window
// implements it and registers itself; without one (the configuration utility, tests) the accessor
// gives null.

#include "QxCommon/ConstantsU.h"

#include <QString>

#include <memory>

class QObject;
class TAsyncMsg;
class QWidget;
class TContactDataPanelKey;
class TQxContact;
class TValueSet;

class IQxMainFrm {
public:
    virtual ~IQxMainFrm() = default;

    // Panel keys by the contact's source type text ("inbound", "emailserver", ...), found ignoring
    // case; by key the contact-data key is compared exactly.
    virtual TContactDataPanelKey* GetPanelKey(const QString& SourceType, int Position) = 0;
    virtual TContactDataPanelKey* GetPanelKey(const QString& SourceType, const QString& Key) = 0;
    virtual int GetPanelKeyCount(const QString& SourceType) = 0;
    virtual bool GetHasValueSet(const QString& Key) = 0;
    virtual TValueSet* GetValueSet(const QString& Key) = 0;
    virtual TQxContact* GetCurrentContact(int ContactId) = 0;
    virtual TQxContact* GetActiveContact() = 0;
    // The description of a contact-data key for the contact type ("cstGeneral": for all); empty
    // when there is none.
    virtual QString GetGuiDescForContactData(const QString& SourceType, const QString& Key) const
    {
        (void)SourceType;
        (void)Key;
        return QString();
    }

    // The interaction view's deletion, confirmed in its dialog: the main window hands it to the
    // registered view (nothing while no window does).
    virtual void IVEraseInteraction(int InteractionId) { (void)InteractionId; }
    // The interaction view's close request, confirmed (sent by the view) or cancelled (freed) in
    // its dialog: each dialog hands over exactly its own request. Without a window it is freed.
    virtual void IVCloseEmail(std::unique_ptr<TAsyncMsg> Msg);
    virtual void IVCloseEmailAbort(std::unique_ptr<TAsyncMsg> Msg);

    // Whether the address is one of the sender addresses of the agent's mail accounts (the window's
    // list, loaded on first use); none without a window.
    virtual bool IsMailSenderAddress(const QString& Address)
    {
        (void)Address;
        return false;
    }

    // The parent of the program's dialogs, and whether it is on the screen (not in the tray).
    virtual QWidget* Widget() = 0;
    virtual bool IsVisible() = 0;
    // Posts the main window's close request (message 0x404): it closes through its normal path.
    virtual void PostCloseRequest() = 0;
    // Hands a window to the agent, which frees it later on the GUI thread.
    virtual void DestroyObject(QObject* Object) = 0;
};

// The registered main window; null when there is none.
IQxMainFrm* MainFrm();
void SetMainFrm(IQxMainFrm* Value);
