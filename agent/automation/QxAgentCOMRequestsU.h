#pragma once
// What each automation request does on the GUI thread, over the narrow view of the agent object
// and its main window that it needs (IAgentCOMHost; the agent implements it, tests script it).

#include "agent/automation/QxAgentCOMU.h"
#include "QxCommon/AgentConstantsU.h"

#include <QString>

#include <memory>

class TQxMessage;
class TKeyValueList;


enum EMethodID {
    mIdAddCallback, mIdAcceptIncCall, mIdActivate, mIdAlternate, mIdChangeContactData, mIdConference,
    mIdCreateCall, mIdDropCall, mIdInitiateInquiry, mIdMute, mIdPause, mIdRetrieveCall, mIdTransfer,
    mIdUnmute, mIdMainWinVisible, mIdStopRecord, mIdStartRecord, mIdSendDTMF, mIdPark,
    mIdActivateContact, mIdShowURL, mIdDropContact,
};

class IAgentCOMHost {
public:
    virtual ~IAgentCOMHost() = default;
    // The main window (false: none) and its actions by name ("actAnswer").
    virtual bool HasMainWindow() const = 0;
    virtual bool ActionEnabled(const QString& Action) const = 0;
    // Runs the action as if the user chose it; true when it was enabled and ran.
    virtual bool ExecuteAction(const QString& Action) = 0;
    virtual bool MainWindowVisible() const = 0;
    virtual bool PauseAgent() = 0;
    virtual void SaveOnClose() = 0;
    virtual bool ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName) = 0;
    // The agent object (false: none), its functions (may raise), its active contact (0: none).
    virtual bool HasAgent() const = 0;
    virtual bool FunctionActive(int AgentFunction) const = 0;
    virtual int ActiveContactId() const = 0;
    virtual QString AgentUserName() const = 0;
    // Sends a request to the server and waits for the unlocking answer; its success.
    virtual bool SendLockAndWait(std::unique_ptr<TQxMessage> Request) = 0;
};

// "#", "*" and the decimal digits of Digits, in order.
QString FilterDTMFDigits(const QString& Digits);

// The key-value list of a callback from AddCallback's twelve arguments; an empty text on success,
// else the failure text.
QString BuildCallbackList(const QVariantList& Args, const QString& AgentUserName, TKeyValueList& List);

class TCOMExecutor : public ICOMExecutor {
public:
    explicit TCOMExecutor(IAgentCOMHost& Host) : FHost(Host) {}
    TCOMResult ExecuteCOMMsg(const TCOMRequest& Msg) override;
    bool MethodEnabled(int MethodID) const;
    bool MethodStates(quint32& Bits) const override;

private:
    TCOMResult ScheduleCallback(const QVariantList& Args);
    bool RunAction(const QString& Action);

    IAgentCOMHost& FHost;
};
