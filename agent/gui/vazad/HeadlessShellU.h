#pragma once
// A main window without a window: what the agent object needs of the main window, the splash,
// the information dialog, the message boxes and the application, written as lines of text
// ("state: talk", "box: ...") to an output (stdout in the program). It plays the main window's
// creation handler and its connection-loss shut-down, so Vazad runs whole on a machine without a
// screen, and it is the window the entry gets until the real main window replaces it in the
// program's factory. Questions are answered No.
//
// GUI thread only.

#include "agent/gui/vazad/VazadEntryU.h"

#include "agent/automation/QxAgentCOMHostU.h"
#include "agent/core/QxAgentFacadesU.h"
#include "agent/session/SessionDialogsU.h"

#include "QxCommon/QxDialogsU.h"
#include "platform/winmsg/WinMsg.h"

#include <QString>

#include <functional>
#include <memory>

class ITelephonyStart;
class TQxAgent;
class TVazadTelephony;

// The session's dialogs without a screen: each is written as a line and cancelled, so a start
// that needs an answer (no command-line log-in, several areas to choose from) ends as if the user
// had closed the dialog.
class THeadlessSessionDialogs final : public ISessionDialogs {
public:
    explicit THeadlessSessionDialogs(std::function<void(const QString&)> Out) : FOut(std::move(Out)) {}
    bool ChooseConnection(const QStringList& Names, QString& Name) override;
    void BeginLogin(const TLoginDialogSetup& Setup) override;
    bool GetLoginInfo(TLoginInfo& Info, bool DisplaySuppliedDn, bool UseSSOLogin, const QString& LastDn) override;
    void EndLogin() override {}
    bool GetOrgArea(QString& Area, const QList<TAreaChoice>& Areas) override;
    bool GetDnLocation(bool DnFixed, const QString& Description, const QStringList& Locations, QString& Location,
                       QString& Dn) override;
    bool ChangePassword(IPasswordChangeUser& User) override;
    bool SetPassword(const QString& Message, IPasswordChangeUser& User) override;

private:
    std::function<void(const QString&)> FOut;
    std::function<void()> FOnCancelled;
};

class THeadlessShell final : public IVazadMainWindow,
                             public IMainFrm,
                             public IVazadApplication,
                             public ISplashScreen,
                             public IInformation,
                             public IQxDialogs {
public:
    // What the start uses; each part left empty takes the program's own.
    struct TOptions {
        // Default: the session's agent user over headless session dialogs.
        TAgentUserFactory AgentUserFactory;
        ITelephonyStart* Telephony = nullptr;
        TScreenPopperFactory PopperFactory;
        IPopRegistration* PopRegistration = nullptr;
        IAutomationPort* Automation = nullptr;
        // Each line of the shell's account; default: stdout.
        std::function<void(const QString& Line)> Out;
        // Test seams: change the facades before the agent is made, and the agent before it starts.
        std::function<void(TQxAgentFacades& Facades)> AdjustFacades;
        std::function<void(TQxAgent& Agent)> BeforeStart;
    };

    THeadlessShell();
    explicit THeadlessShell(TOptions Options);
    ~THeadlessShell() override;

    // IVazadMainWindow
    void Create() override;
    void RestoreFromSecondStart() override;
    bool Terminated() const override { return FTerminated; }

    TQxAgent* Agent() const { return FAgent.get(); }

    // IMainWindowFacade
    TPicture GetIcon(const TQxContact*) override { return nullptr; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TPicture GetDomainIcon(const QString&, const QString&, const QString&, const QString&) override { return nullptr; }
    void OpenDomain(const QString& DomainName, const QString& GuiName) override;

    // IMainFrm
    winmsg::HWND Handle() const override { return FWindow.Handle(); }
    bool Initialized() const override { return FInitialized; }
    bool Visible() const override { return true; }
    bool Maximized() const override { return false; }
    void ShowNormal() override {}
    bool LostConnectionIndication() const override { return FLost; }
    QString LogoutStatus() const override { return FLogoutStatus; }
    void SetLogoutStatus(const QString& Value) override { FLogoutStatus = Value; }
    void Close() override;
    void InitiateStopOfExecution() override {}
    void StartPing() override {}
    void SetInitialWorkLevelToPrivate() override {}
    void SetAgentStatusData(const TAgentStatusData*) override {}
    void SetContactData(std::unique_ptr<TContactList> List) override;
    void CheckFunctionData(const TFunctionData*) override {}
    void SetState(const TFunctionList* Functions, const QString& PopEvent) override;
    void SetWorkLevelData(const TWorkLevelData*) override {}
    void AnnounceContact(const QString& Domain, std::unique_ptr<TWaitingListContact> Contact) override;
    void AnnounceVIPContact(const QString&, const QString&, const QString&, bool, int) override {}
    void RemoveContactFromDomain(const QString&, int) override {}
    void ContactDeliveryFailed(int ContactId) override;
    void ServiceDomainStatus(const MServiceDomainStatus&) override {}
    void IVCloseEmailStatus(const MDeleteEmailsStatus&) override {}
    void UpdateUnifinderWithPlaceInQueueStatus(const QString&, int, int, int) override {}
    void ContactDataKeyChanged(const MContactDataKeyChanged&) override {}
    void UpdateCampInfo(const MCampInfo&) override {}
    void UpdateMailDeliveryProgress(const MDeliverMail&) override {}
    void UpdateChatWithNewEntry(int, const TChatEntry&) override {}
    void UpdateChatPenStatus(int, bool) override {}
    void UpdateExtendedUserInfo(const MExtendedUserInfo&) override {}
    void UpdateLineStatus(const MLineStatus&) override {}
    void UpdateSearchResult(const MSearchResult&) override {}
    void UpdateQueueInfo(const MQueueInfo&) override {}
    void UpdateInquiryAgentInfo(const MInquiryAgentInfo&) override {}
    void UpdateUserPresence(const MUserPresence&) override {}
    void UpdateUserFutureActivities(const MFutureActivities&) override {}
    void UpdateUserOperatorMessages(const MOperatorMessages&) override {}
    void AddSpellCheckResult(const QString&, const QStringList&) override {}
    void DialerAgentBorrowed(const QString&, const QString&) override {}
    void DialerAgentReturned(const QString&, const QString&) override {}
    void CloseDomains(const QStringList&) override {}
    void SetAdInvalidCredentials(bool) override {}
    void SetMarvinInvalidUserId() override {}
    void SetCMGInvalidUserId() override {}
    void AskForContactFailed(int) override {}
    void ActivateContactFailed(int) override {}
    bool ActionEnabled(TMainFrmAction) const override { return false; }
    int ActionTag(TMainFrmAction) const override { return 0; }
    void SetActionTag(TMainFrmAction, int) override {}
    void ExecuteAction(TMainFrmAction) override {}
    void ShowPortal(int) override {}
    bool ShowURL(const QString& URL, const QString&, const QString&, bool, const QString&, const QString&) override;

    // IVazadApplication
    void ProcessMessages() override;
    void Minimize() override {}
    void RestoreAndRaise() override;
    void Terminate() override;

    // ISplashScreen
    void SetCancelAvailable(bool) override {}
    bool CancelLogin() const override { return false; }
    void SetInfoText(const QString& Line1, const QString& Line2) override;

    // IInformation
    void ShowInformation(const QString& Caption, const QString& Text, int Flags) override;

    // IQxDialogs
    void ShowInfo(const QString& Text) override;
    bool AskYesNo(const QString& Text) override;
    bool AskOkCancel(const QString& Text) override;

private:
    void WndProc(winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM L);
    void HandleShutDownMsg(int Reason);
    void Say(const QString& Line) const;

    TOptions FOptions;
    winmsg::TMessageWindow FWindow;
    std::unique_ptr<THeadlessSessionDialogs> FSessionDialogs;
    std::unique_ptr<TVazadTelephony> FTelephony;
    std::unique_ptr<IPopRegistration> FPopRegistration;
    std::unique_ptr<TQxAgent> FAgent;
    // ---- automation: the members answered by the agent over this shell (HeadlessShellU.cpp)
    class TCOMWindow;
    std::unique_ptr<TCOMWindow> FCOMWindow;
    std::unique_ptr<TAgentCOMHost> FCOMHost;
    std::unique_ptr<TCOMExecutor> FCOMExecutor;
    TCOMPort* FCOMPort = nullptr;
    bool FInitialized = false;
    bool FTerminated = false;
    bool FLost = false;
    QString FLogoutStatus = QStringLiteral("none");
    QString FLastSplash;
};
