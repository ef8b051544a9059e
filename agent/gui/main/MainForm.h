#pragma once
// Vazad's main window: the program's first form. It creates the central agent object, shows the
// agent's status, work level and the commands the server grants on its buttons and keys, hosts
// the panel manager, and ends the program (close request with log-out confirmation, lost
// connection). One class in files by topic: MainForm.cpp (start and stop), MainFormStatus.cpp
// (status, pause, wrap-up, work level), MainFormState.cpp (function list to actions),
// MainFormButtons.cpp (configurable small buttons), MainFormLayout.cpp (GUI modes, timers).
//
// The window implements the core's IMainFrm, the framework's IQxMainFrm and the log-file
// upload's ILogFilesGui; it installs them before the agent exists and clears them first thing
// when it goes. What later work fills in (contact grid, panels, alerts, chat, ...) are protected
// virtuals that keep the core's contract and log "not built".
//
// Everything runs on the GUI thread.

#include "agent/core/AccessFuncU.h"
#include "agent/core/LogFilesGuiU.h"
#include "agent/core/QxAgentFacadesU.h"
#include "agent/gui/PanelManagerU.h"
#include "agent/gui/QxMainFrmIntf.h"
#include "agent/gui/main/ActionStatesU.h"
#include "agent/gui/main/MainButtonsU.h"

#include "QxCommon/QxClockU.h"
#include "platform/winmsg/WinMsg.h"

#include <QAction>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPushButton;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class TClock;
class TQxAgent;
class TCustomWorkLevel;
class TCustomWorkLevelList;
class TAgentUser;
class TAttendantMessageConfig;
class TPresenceData;

// One command of the window: a QAction with a tag and a handler that runs only while enabled.
// The window dispatches its short-cuts itself, in list order, the first enabled action winning.
class TFrmAction : public QAction {
    Q_OBJECT
public:
    TFrmAction(const QString& Name, QObject* Parent);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    std::function<void()> OnExecute;
    // Runs the handler when enabled; whether it ran.
    bool Execute();

private:
    int FTag = 0;
};

class TMainFrm : public QWidget, public IMainFrm, public IQxMainFrm, public ILogFilesGui {
    Q_OBJECT
public:
    // The program's title in boxes, tray and sound scheme (the caption is built apart).
    static const QString AppTitle;

    // Clock: the status clock's time source.
    explicit TMainFrm(QWidget* Parent = nullptr, const IQxClock& Clock = TQxSystemClock::Instance());
    ~TMainFrm() override;

    // The second phase of construction, which the entry calls: installs the facades, creates the
    // agent (into AgentOwner, which the entry frees after the window) and runs its start-up.
    // Facades' MainFrm is this window.
    void FormCreate(TQxAgentFacades Facades, std::unique_ptr<TQxAgent>& AgentOwner);
    TQxAgent* Agent() const { return FAgent; }

    // ---- IMainWindowFacade
    TPicture GetIcon(const TQxContact* Contact) override;
    bool GetHasValueSet(const QString& Key) override;
    TValueSet* GetValueSet(const QString& Key) override;
    TPicture GetDomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                           const QString& Status) override;
    void OpenDomain(const QString& DomainName, const QString& GuiName) override;

    // ---- IMainFrm
    winmsg::HWND Handle() const override;
    bool Initialized() const override { return FInitialized; }
    bool Visible() const override { return isVisible(); }
    bool Maximized() const override { return isMaximized(); }
    void ShowNormal() override;
    bool LostConnectionIndication() const override { return FLostConnectionIndication; }
    QString LogoutStatus() const override { return FLogoutStatus; }
    void SetLogoutStatus(const QString& Value) override { FLogoutStatus = Value; }
    void Close() override;
    void InitiateStopOfExecution() override;
    void StartPing() override;
    void SetInitialWorkLevelToPrivate() override;
    void SetAgentStatusData(const TAgentStatusData* Data) override;
    void SetContactData(std::unique_ptr<TContactList> List) override;
    void CheckFunctionData(const TFunctionData* Data) override;
    void SetState(const TFunctionList* Functions, const QString& PopEvent) override;
    void SetWorkLevelData(const TWorkLevelData* Data) override;
    void AnnounceContact(const QString& Domain, std::unique_ptr<TWaitingListContact> Contact) override;
    void AnnounceVIPContact(const QString& DomainName, const QString& Distribution, const QString& AnnounceType,
                            bool Announce, int Count) override;
    void RemoveContactFromDomain(const QString& Domain, int ContactId) override;
    void ContactDeliveryFailed(int ContactId) override;
    void ServiceDomainStatus(const MServiceDomainStatus& Msg) override;
    void IVCloseEmailStatus(const MDeleteEmailsStatus& Msg) override;
    void UpdateUnifinderWithPlaceInQueueStatus(const QString& AgentName, int AgentsNonPaused, int EstimatedQPos,
                                               int TrendValueQTime) override;
    void ContactDataKeyChanged(const MContactDataKeyChanged& Msg) override;
    void UpdateCampInfo(const MCampInfo& Msg) override;
    void UpdateMailDeliveryProgress(const MDeliverMail& Msg) override;
    void UpdateChatWithNewEntry(int ContactId, const TChatEntry& Entry) override;
    void UpdateChatPenStatus(int ContactId, bool IsTyping) override;
    void UpdateExtendedUserInfo(const MExtendedUserInfo& Msg) override;
    void UpdateLineStatus(const MLineStatus& Msg) override;
    void UpdateSearchResult(const MSearchResult& Msg) override;
    void UpdateQueueInfo(const MQueueInfo& Msg) override;
    void UpdateInquiryAgentInfo(const MInquiryAgentInfo& Msg) override;
    void UpdateUserPresence(const MUserPresence& Msg) override;
    void UpdateUserFutureActivities(const MFutureActivities& Msg) override;
    void UpdateUserOperatorMessages(const MOperatorMessages& Msg) override;
    void AddSpellCheckResult(const QString& Word, const QStringList& Suggestions) override;
    void DialerAgentBorrowed(const QString& ServiceName, const QString& ServiceGuiName) override;
    void DialerAgentReturned(const QString& DomainName, const QString& DomainGuiName) override;
    void CloseDomains(const QStringList& DomainNames) override;
    void SetAdInvalidCredentials(bool Value) override { FAdInvalidCredentials = Value; }
    void SetMarvinInvalidUserId() override;
    void SetCMGInvalidUserId() override;
    void AskForContactFailed(int ContactId) override;
    void ActivateContactFailed(int ContactId) override;
    bool ActionEnabled(TMainFrmAction Action) const override;
    int ActionTag(TMainFrmAction Action) const override;
    void SetActionTag(TMainFrmAction Action, int Tag) override;
    void ExecuteAction(TMainFrmAction Action) override;
    void ShowPortal(int PortalId) override;
    bool ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName, bool PanelFocus,
                 const QString& PostData, const QString& Headers) override;

    // ---- IQxMainFrm
    TContactDataPanelKey* GetPanelKey(const QString& SourceType, int Position) override;
    TContactDataPanelKey* GetPanelKey(const QString& SourceType, const QString& Key) override;
    int GetPanelKeyCount(const QString& SourceType) override;
    TQxContact* GetCurrentContact(int ContactId) override;
    TQxContact* GetActiveContact() override;
    QWidget* Widget() override { return this; }
    bool IsVisible() override { return isVisible(); }
    void PostCloseRequest() override;
    void DestroyObject(QObject* Object) override;

    // ---- ILogFilesGui
    void ShowTrayBalloon(const QString& Text) override;
    void ShowInformation(const QString& Caption, const QString& Text) override;

    // The work-level box lists the levels the agent's rights allow (after the session loaded them).
    void FillWorkLevelCombo();
    // The work level in force (a custom level of the session, or the dialer's placeholder).
    TCustomWorkLevel* CurrentWorkLevel() const { return FCurrentWorkLevel; }
    bool ServiceOn(const QString& Service) const { return FServiceOn.value(Service); }
    QString TrayHint() const;

    // ---- what tests and the program read
    QString StatusText() const;
    TFrmAction* Action(const QString& Name) const { return FActions.value(Name); }
    const std::vector<TFrmAction*>& ActionList() const { return FActionList; }
    QTimer* Timer(const QString& Name) const { return FTimers.value(Name); }
    // One tick of a timer's handler (tests tick instead of waiting).
    void RunTimer(const QString& Name);
    QAbstractButton* MainButton(int Index) const; // 1..8
    QAbstractButton* SmallButton(int Index) const; // 1..6
    QLineEdit* StatusField() const { return edtAgentStatus; }
    QComboBox* WorkLevelBox() const { return cbWorkLevel; }
    TPanelManager* PanelManager() const { return pmFuncArea; }
    QFrame* TopPanel() const { return pnlMain; }
    int VisibleColumns() const { return FVisibleColumns; }
    // The small buttons' function numbers (position 1..6), the function menu and the button it
    // was opened for.
    int ButtonFunction(int Position) const { return FButtonNumbers[size_t(Position - 1)]; }
    QMenu* ButtonFunctionMenu() const { return pmSelectBtnFunction; }
    QToolButton* ButtonMenuTarget() const;
    QFrame* SmallButtonPanel(int Position) const { return FSmallPanels[Position - 1]; }
    bool FormShowRan() const { return FFormShowCount > 0; }
    int FormShowCount() const { return FFormShowCount; }

    // The start-up's caption.
    static QString BuildCaption(bool LightMode, const QString& Company, const QString& User, const QString& Dn,
                                const QString& EMail);
    // Visible panel-manager columns: min(screen width div 325, the setting or 2).
    static int VisibleColumnsFor(int ScreenWidth, const QString& Setting);
    // The command line as logged, with the password and token values masked.
    static QString MaskedStartupParameters(const QStringList& Arguments);
    // The log-out warning for a status word (CR LF CR LF after it), empty for none.
    static QString LogoutWarning(const QString& Status);

    // ---- commands (the actions' handlers)
    void actExitExecute();
    void actPauseExecute();
    void actActivateExecute();
    void actTerminateWrapupExecute();
    void actShowHintsExecute();

protected:
    // Qt's handlers standing for the form's events.
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool event(QEvent* Event) override;

    // ---- start-up steps
    void Initialize();
    void InitTexts();
    void InitActionStates();
    void InitPanelManager();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void SaveOnClose();
    void FormDestroy();
    void HandleShutDownMsg(int WParam);
    void HandleShutDownMsgNoFlash();
    void WndProc(winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM L);

    // ---- the session as the window reads it (the agent user's; tests script them)
    virtual QString GetClientConfig(const QString& Name) const;
    virtual QString UserConfig(const QString& Name) const;
    virtual bool HasAccess(TAccessLevel Level, const QString& Name) const;
    virtual bool IsSettingOn(const QString& Name) const;
    virtual QString EmailAddress() const;
    virtual QString LogLevelSetting() const;
    virtual QString GetCacheValue(const QString& Section, const QString& Name) const;
    virtual void PutCache(const QString& Section, const QString& Name, const QString& Value);
    virtual void DelCache(const QString& Section);
    virtual void SaveSessionSettingsToDBCache();
    virtual int AppSrvPingTime() const;
    virtual bool LanguageWasReset() const;
    virtual QStringList ProgramArguments() const;
    // The log-out confirmation (modal); its result: true for OK.
    virtual bool ShowLogoutDialog(const QString& Text);
    virtual bool LogFileUploadRunning() const;
    virtual void PostShowLoginMessage();
    // Window position from the registry.
    virtual QPoint StoredPosition() const;
    virtual bool StoredMaximized() const;
    virtual void StorePosition(const QPoint& Pos, bool Maximized);
    virtual void StoreQueueStatusOpen(bool Open);

    // ---- seams of later work: each logs "not built" and keeps the core's contract
    virtual void LoadContactIcons();
    virtual void LoadContactDataDefinitions();
    virtual void SetUpSoundEvents();
    virtual void ReopenSupportFunctions();
    virtual void IncomingContact();
    virtual void UpdateMailPanels();
    virtual void UpdateWorkItemPanel();
    virtual void UpdateDialerCampaignState();
    virtual void BuildFeedbackMenu();
    virtual void UpdateAssociateAction();
    virtual void UpdateCallAndInquiryButtons();
    virtual void UpdateContactGrid();
    // Every call of a seam, in order ("SetUpSoundEvents", ...).
    void NotBuilt(const QString& Function);
    QStringList FSeamCalls;

    // ---- logging (module "TMainFrm")
    void LogError(const QString& Function, const QString& Description, const QStringList& Params = {}) const;
    void LogDebug(const QString& Function, const QString& Description, const QStringList& Params = {}) const;
    // One guard per handler: a failure goes to the application's exception handler.
    void Guard(const QString& Function, const std::function<void()>& Body);
    virtual void ApplicationEvents1Exception(const QString& Function, const QString& Message);

    // ---- status (MainFormStatus.cpp)
    void UpdateStatusField();
    void AgentStatusTimerTimer();
    void WrapupTimerTimer();
    void PauseTimerTimer();
    void AutomaticLogoutTimerTimer();
    bool PauseAgent();
    void btnWrapupExtendClick();
    TQxContact* WrapupContact() const;
    // The automatic log-out delay of a pause, in minutes, by its reason.
    virtual int AutomaticLogoutMinutes(const QString& Reason) const;

    // ---- configurable small buttons (MainFormButtons.cpp)
    void CreateSmallButtons();
    void SetDefaultButtonFunctions();
    void SpeedButtonFunctionsSetFromDBCache();
    void ApplyButtonFunctions(bool Rebind);
    void ApplyButtonFunction(int Position, bool Rebind);
    void ConfigureButtonFunctionByMenuChoise(QAction* Item);
    void pmiRestoreDefaultsClick();
    // A right click on the top panel over a small button (a disabled one passes it up).
    bool pnlMainMouseUp(Qt::MouseButton Button, const QPoint& At);
    void SaveButtonFunctions();
    void PopupButtonMenu(QToolButton* Button);
    void SyncSmallButton(int Index);
    int SmallButtonPosition(const QWidget* Widget) const;

    // ---- work level (MainFormStatus.cpp)
    // The session's custom work levels (none until the session offers them).
    virtual TCustomWorkLevelList* CustomWorkLevels() const;
    TCustomWorkLevel* FindWorkLevel(const QString& Name, bool ByGuiName) const;
    void UpdateWorkLevelCombo();
    void cbWorkLevelChange();
    void SetCurrentWorkLevel(TCustomWorkLevel* Level);
    // On close: the level from before the dialer borrowed the agent becomes current again.
    void RestoreWorkLevelBeforeBorrowing();

    // ---- layout (MainFormLayout.cpp)
    void ApplyGuiMode(TGuiMode Mode);
    void GuiModeChange(TGuiMode Mode, int Width, int Height);
    void FlashTaskbar(bool On);
public:
    // The application lost the focus: "always_on_top" keeps its forms above the others.
    void ApplicationDeactivate();
protected:

    // ---- session (MainFormSession.cpp)
public:
    // The agent's attendance-system mapping (name=value lines), loaded once at start.
    std::optional<QStringList> GetAgentMapping(const QString& AgentName) override;
    // The splash shown while the agent object starts; freed once the window is initialised.
    ISplashScreen* Splash() const { return FFacades.Splash; }
    bool SplashShowing() const;
    // A pause's automatic log-out delay in minutes: the presence's, else the configured one by
    // the pause's reason; 0 for none.
    static int LogoutDelayMinutes(const TPresenceData* Presence, const TAttendantMessageConfig* Config,
                                  const QString& Reason);
protected:
    // The agent user's class, when the session has one (tests run without).
    TAgentUser* SessionAgentUser() const;
    // The agent user takes the new status and presence.
    void SessionTakesStatus(const TAgentStatusData* Data);
    void CreateSplash(TQxAgentFacades& Facades);
    void FreeSplash();
    // Loads the mappings of every agent of the organisation, then switches the user's mapping on.
    virtual void LoadAgentMappings();
    // The client settings as one text, for the log.
    virtual QString ClientSettingsText() const;

    // ---- automation (MainFormAutomation.cpp)
    // The window as the automation members reach it, handed to the program's automation port
    // once the agent is initialised and taken back before the window goes.
    void AttachAutomation();
    void DetachAutomation();
    // The port's Terminating follows the close decision (a refused close lets requests in again).
    void AutomationCloseDecision(bool CanClose);
    class TCOMLink;
    struct TCOMLinkDeleter {
        void operator()(TCOMLink* Link) const;
    };

    // ---- widgets
    QFrame* pnlMain = nullptr;
    QLineEdit* edtAgentStatus = nullptr;
    QComboBox* cbWorkLevel = nullptr;
    QPushButton* btnOne = nullptr;
    QPushButton* btnTwo = nullptr;
    QPushButton* btnThree = nullptr;
    QPushButton* btnFour = nullptr;
    QPushButton* btnFive = nullptr;
    QPushButton* btnSix = nullptr;
    QPushButton* btnSeven = nullptr;
    QPushButton* btnEight = nullptr;
    QToolButton* FSmall[6] = {};
    QFrame* FSmallPanels[6] = {};
    QMenu* pmSelectBtnFunction = nullptr;
    QPointer<QToolButton> FPopupComponent;
    TButtonNumbers FButtonNumbers = DefaultButtonFunctions;
    TSmallButtonState FSmallStates[6];
    const TFrmAction* FSmallLinked[6] = {};
    QMetaObject::Connection FSmallLinks[6];
    bool FAnnounceAAPMessage = false;
    bool FHintsOff = false;
    TCustomWorkLevel* FCurrentWorkLevel = nullptr;
    TCustomWorkLevel* FRequestedWorkLevel = nullptr;
    TCustomWorkLevel* builtinBorrowedPreviousWorklevel = nullptr;
    std::unique_ptr<TCustomWorkLevel> FBorrowedPlaceholder;
    QMap<QString, bool> FServiceOn;
    int FWorkLevelComboDropDownWidth = 0;
    QPushButton* btnWrapupExtend = nullptr;
    QToolButton* btnMainMenu = nullptr;
    QToolButton* btnQueueStat = nullptr;
    QToolButton* btnPMGuiMode = nullptr;
    QFrame* pnlContactList = nullptr;
    QFrame* pnlFuncArea = nullptr;
    TPanelManager* pmFuncArea = nullptr;
    QMenu* mmAgent = nullptr;
    QSystemTrayIcon* tiMainFrm = nullptr;

    // ---- state
    TQxAgent* FAgent = nullptr;
    std::unique_ptr<winmsg::TMessageWindow> FWindow;
    bool FInitialized = false;
    bool FShowLoginMessage = false;
    bool FLostConnectionIndication = false;
    bool FAdInvalidCredentials = false;
    bool FInCloseQuery = false;
    bool FClosing = false;
    bool FTerminatedInCreate = false;
    QString FLogoutStatus = QStringLiteral("none");
    int FWrapupExtensions = 0;
    int FExtensionTime = 0;
    int FVisibleColumns = 0;
    int FPMBorderHeight = 0;
    int FFormShowCount = 0;
    bool FInApplyGuiMode = false;
    const IQxClock& FTimeSource;
    std::unique_ptr<TClock> FClock;
    QString FStatusText;
    bool FPausedLook = false;
    QString FOpenedAnswerPortal;
    QString FHelpURL;
    QMap<QString, QString> FCache; // section + "/" + name
    QMap<QString, TFrmAction*> FActions;
    std::vector<TFrmAction*> FActionList;
    QMap<QString, QTimer*> FTimers;
    QMap<QString, std::function<void()>> FTimerHandlers;
    QMap<QAbstractButton*, QMetaObject::Connection> FButtonLinks;
    std::vector<QMetaObject::Connection> FButtonLinkExtras;
    TQxAgentFacades FFacades;
    TActionState FActionState = TActionState::Initial();
    QMap<QAbstractButton*, TFrmAction*> FButtonActions;

    // ---- session (MainFormSession.cpp)
    std::unique_ptr<ISplashScreen> FOwnSplash;
    std::vector<std::pair<QString, QStringList>> FAgentCasMappingList;

    // ---- automation (MainFormAutomation.cpp)
    std::unique_ptr<TCOMLink, TCOMLinkDeleter> FCOMLink;

    TFrmAction* AddAction(const QString& Name, const QString& Caption, const QKeySequence& Key,
                           std::function<void()> Handler);
    QTimer* AddTimer(const QString& Name, int Interval, std::function<void()> Handler);
    // Gives a button its action's caption, hint, enabled and visible state; a click runs it.
    void LinkButton(QAbstractButton* Button, TFrmAction* Action);
    void CreateWidgets();
    void CreateActions();
    void CreateTimers();
};
