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
// when it goes. Every action it makes runs its own handler; the panels of other rooms come
// through MainPanelsU's factories.
//
// Everything runs on the GUI thread.

#include "agent/model/AccessFuncU.h"
#include "gui/dialogs/LogFilesGuiU.h"
#include "agent/core/QxAgentFacadesU.h"
#include "gui/panels/PanelManagerU.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "agent/gui/main/ActionStatesU.h"
#include "agent/gui/main/MainButtonsU.h"
#include "agent/gui/logout/AttendantMsgHostU.h"
#include "agent/gui/sessionpanels/SessionPanelsHostU.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/chat/ChatMainFrmIntf.h"
#include "agent/gui/writing/WritingHostU.h"
#include "agent/gui/maincores/OperatorKeysU.h"
#include "agent/core/SaveLogFileThreadU.h"

#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/CSTCurrentContactsU.h"
#include "agent/model/ContactDataGuiNameListU.h"
#include "agent/model/ContactU.h"
#include "agent/model/ValueSetU.h"
#include "agent/gui/maincores/CurrentContactsCoreU.h"
#include "agent/gui/maincores/ContactIconsU.h"
#include "agent/gui/maincores/FeedbackCacheU.h"
#include "agent/gui/maincores/FeedbackMenuU.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"
#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/gui/maincores/MailPanelRulesU.h"
#include "agent/gui/PictureHandleU.h"

#include "agent/gui/maincores/ContactOperationsU.h"
#include "agent/gui/maincores/MakeCallBuilderU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxClockU.h"
#include "platform/winmsg/WinMsg.h"

#include <QAction>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class QFrame;
class QKeyEvent;
class TKeyPreviewFilter;
class QLineEdit;
class TStatusField;
class TAnnouncer;
class QMenu;
class QMouseEvent;
class QPushButton;
class QSystemTrayIcon;
class QResizeEvent;
class QMoveEvent;
class TAttendantMsgFrm;
class TCampaignDataList;
class TAttendantMessage;
class TAttendantMessageList;
class TTrayIcon;
class QTimer;
class QToolButton;
class TClock;
class TQxAgent;
class TStringGrid;
class IChatWindow;
class TBasePanel;
class TCustomWorkLevel;
class TCustomWorkLevelList;
class TWorkLevelFrm;
class TQueueFrm;
class TVipContactAnnounceFrm;
class TAgentUser;
class TAttendantMessageConfig;
class TPresenceData;
class TMailAccountAddressList;

class IUniFinderPanel;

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

// An item of the feedback menu: the outcome it reports (status, and the campaign's reason).
class TFeedbackMenuItem : public QAction {
public:
    TFeedbackMenuItem(const TFeedbackMenuEntry& Entry, QObject* Owner);
    const TFeedbackMenuEntry& FeedbackReason() const { return FFeedbackReason; }

private:
    TFeedbackMenuEntry FFeedbackReason;
};

class TAgentMappingList;
class TMainFrm : public QWidget, public IMainFrm, public IQxMainFrm, public ILogFilesGui, public IChatMainFrm,
                 public IWritingHost {
    Q_OBJECT
    friend class TLightReminderFrm; // runs the pause and drop handlers as the window's keys do
public:
    // The program's title in boxes, tray and sound scheme (the caption is built apart).
    static const QString AppTitle;

    // Clock: the status clock's time source.
    explicit TMainFrm(QWidget* Parent = nullptr, const IQxClock& Clock = TQxSystemClock::Instance());
    ~TMainFrm() override;

    // The second phase of construction, which the entry calls: installs the facades, creates the
    // agent (into AgentOwner, which the entry frees after the window) and runs its start-up.
    // Facades' MainFrm is this window. A shutdown message (1026) handled meanwhile (a box of the
    // start runs the loop) waits: a start that gets through handles it after the creation, a
    // failed one drops it (it has told the user why already).
    void FormCreate(TQxAgentFacades Facades, std::unique_ptr<TQxAgent>& AgentOwner);
    TQxAgent* Agent() const { return FAgent; }

    // ---- IMainWindowFacade
    TPicture GetIcon(const TQxContact* Contact) override;
    // The icon of a waiting-list contact, by its domain among the agent's area's domains.
    TPicture GetIcon(const TWaitingListContact* Contact);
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
    // The finder's calls go through the make-call family (MainFormFinder.cpp).
    void ConnectFinderCalls(IUniFinderPanel& Finder);
    // The finder's close query (it saves its configuration) before the session's cache is written.
    void SaveFinderOnClose();
    void AddSpellCheckResult(const QString& Word, const QStringList& Suggestions) override;
    void DialerAgentBorrowed(const QString& ServiceName, const QString& ServiceGuiName) override;
    void DialerAgentReturned(const QString& DomainName, const QString& DomainGuiName) override;
    void CloseDomains(const QStringList& DomainNames) override;
    void SetAdInvalidCredentials(bool Value) override;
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
    bool IsMailSenderAddress(const QString& Address) override;
    QWidget* Widget() override { return this; }
    bool IsVisible() override { return isVisible(); }
    void PostCloseRequest() override;
    void DestroyObject(QObject* Object) override;

    // ---- ILogFilesGui
    void ShowTrayBalloon(const QString& Text) override;
    void ShowInformation(const QString& Caption, const QString& Text) override;

    // The work-level box lists the levels the agent's rights allow (after the session loaded them).
    void FillWorkLevelCombo() override;
    // The work level in force (a custom level of the session, or the dialer's placeholder).
    TCustomWorkLevel* CurrentWorkLevel() const { return FCurrentWorkLevel; }
    // The open "WorkLevel" panel, if any.
    TWorkLevelFrm* WorkLevelPanel() const;
    // The level the next work-level data means when it names none.
    void SetRequestedWorkLevel(TCustomWorkLevel* Level) { FRequestedWorkLevel = Level; }
    bool ServiceOn(const QString& Service) const { return FServiceOn.value(Service); }
    // The queue-status window, made on first use (a top-level of its own that this window frees).
    TQueueFrm* EnsureQueueStatusForm();
    // True while the queue-status window exists.
    bool QStatusOn() const { return !FQueueStatusFrm.isNull(); }
    // The window's close: frees it and resets the tray icon.
    void QueueFormClose();
    // The chat window's panels follow the number of chats to display.
    void RefreshChatPanelManagerPanels();
    // The finder's searched phone books follow the agent's choice (the finder brings it).
    virtual void UpdateSearchedPhonebooks();
    // Shows the queue-status window's hidden domains again.
    void QueueFormResetHiddenDomains();
    QString TrayHint() const;

    // ---- what tests and the program read
    QString StatusText() const;
    // The action or timer of a name the code gives: one the window does not make is a fault in the
    // code, which throws std::logic_error naming it (where it is used, not later as a null).
    TFrmAction* Action(const QString& Name) const;
    // An action by a name from outside (automation) or a small button's, empty while it has no
    // function: null when there is none.
    TFrmAction* FindAction(const QString& Name) const { return FActions.value(Name); }
    const std::vector<TFrmAction*>& ActionList() const { return FActionList; }
    QTimer* Timer(const QString& Name) const;
    // One tick of a timer's handler (tests tick instead of waiting).
    void RunTimer(const QString& Name);
    QAbstractButton* MainButton(int Index) const; // 1..8
    QAbstractButton* SmallButton(int Index) const; // 1..6
    TStatusField* StatusField() const { return edtAgentStatus; }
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
    // The desktop session ends: the close without the log-out question and its activity (the
    // settings saved, the agent unregistered), then the program ends.
    void CloseWithoutQuestions();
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
    void CreationEnded();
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

    // ---- start-up steps and the state's effects on the window's parts (virtual: the main
    // window's test harness replaces some)
    virtual void LoadContactIcons();
    virtual void LoadContactDataDefinitions();
    virtual void SetUpSoundEvents();
    virtual void ReopenSupportFunctions();
    virtual void IncomingContact();
    virtual void UpdateMailPanels(const TFunctionList& Functions);
    // The work-item reader by state (MainFormWorkItem.cpp).
    virtual void UpdateWorkItemPanel(const TFunctionList& Functions, const QString& PopEvent);
    virtual void UpdateDialerCampaignState(const TFunctionList& Functions);
    // The feedback menu from the allowed wire codes (MainFormFeedbackMenu.cpp).
    virtual void BuildFeedbackMenu(const QStringList& Allowed);
    virtual void UpdateAssociateAction();
    virtual void UpdateCallAndInquiryButtons();
    virtual void UpdateContactGrid();

    // ---- logging (module "TMainFrm")
    void LogError(const QString& Function, const QString& Description, const QStringList& Params = {}) const;
    void LogDebug(const QString& Function, const QString& Description, const QStringList& Params = {}) const;
    // One guard per handler: a failure goes to the application's exception handler.
    void Guard(const QString& Function, const std::function<void()>& Body);
    virtual void ApplicationEvents1Exception(const QString& Function, const QString& Message);

    // ---- status (MainFormStatus.cpp)
    void UpdateStatusField();
    void ApplyStatusFieldColours();
    void AgentStatusTimerTimer();
    void WrapupTimerTimer();
    void PauseTimerTimer();
    void AutomaticLogoutTimerTimer();
    bool PauseAgent();
    void btnWrapupExtendClick();
    void edtAgentStatusEnter();
    void AddMuteMenuItem(QMenu* Menu);
    void NameByHint(QToolButton* Button);
    // What a screen reader says of a newly offered contact: its type and grid data.
    // The announcement of the contact just offered; empty when none came since the last one.
    QString IncomingContactAnnouncement();
    // What the announcement of C says: the way it goes, its type and what names it.
    QString ContactAnnouncement(const TQxContact& C) const;
    void ShowStartNotice(const QString& Notice);
    void EndLogoutStatusWait();
    void LogoutStatusTimerTimer();
    // ---- the way out (MainForm.cpp): from the close asked for (or the desktop session's end, or
    // a lost connection) to the program's end, each wait on a server lasts WayOutWaitMs at most.
    static constexpr int WayOutWaitMs = 3000;
    // The agent's request time-out and the application server's reply wait are cut to
    // WayOutWaitMs, and the window's own application-server timers rest, until the agent keeps
    // the program (EndWayOut gives them back).
    void BeginWayOut();
    void EndWayOut();
    // Exit's pause, without blocking the window: false when there is no agent to pause.
    bool StartPauseOnClose();
    enum class TPauseOnClose { None, Answered, Refused, Silent };
    void PauseOnCloseEnded(TPauseOnClose Answer);
    void PauseOnCloseTimerTimer();
    void EndPauseOnCloseWait();
    // The close's wait shown in the title, told to a screen reader and logged.
    void ShowCloseWait(const QString& Note);
    QString CurrentContactsColumnHeader(int ACol) const;
    QString CurrentContactStateText(const TQxContact* Contact) const;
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

    // ---- work level, layout and tray (MainFormWorkLevel.cpp, MainFormLayout.cpp, MainFormTray.cpp)
public:
    void actWorkLevelExecute();
    void actWorkLevelChangeExecute();
    void actSettingsExecute();
    void actChangePMGuiModeExecute();
    void actMaxMinSupFuncExecute();
    void actCloseSupFuncExecute();
    void actShowHideMainFormExecute();
    void actMainMenuExecute();
    void actAboutExecute();
    void actShowHelpExecute();
    // The address-book administration window: made on first use, shown, brought to the front.
    void actPhonebookAdminExecute();
    // Where AForm sits against this window; for gpNone XPos, YPos are its own left and top,
    // otherwise this window's left and top minus AForm's.
    TGluePos GetGluePos(const QWidget* AForm, int& XPos, int& YPos) const;
    // AForm next to this window at Glue; off its monitor it stays, or with ForceOnscreen goes
    // to the best spot.
    void MoveGluedFormToPos(QWidget* AForm, TGluePos Glue, int X, int Y, bool ForceOnscreen);
    // Left of this window, else right, above, below, else over its top (AMonitor: the monitor
    // nearest to the left-hand spot when absent).
    void MoveFormToBestSpot(QWidget* AForm, std::optional<QRect> AMonitor = std::nullopt);
    TTrayIcon* TrayIcon() const { return tiMainFrm; }
    // The queue status window's colour on the tray icon ("tray_q_info").
    void UpdateTrayIconDomainStatus(const QString& Col);
    void ResetTrayIcon();
    void ShowBalloonHint(const QString& AHint);
    // A chat or conversation entry as a balloon titled with its alias, removed after a while.
    void ShowBalloonNewEntry(const QString& Alias, const QString& Msg) override;
    QMenu* AttendantMsgMenu() const { return mmAttendantMsg; }
    QWidget* ChatMainForm() const { return FChatMainFrm; }
    // The drop-down list's width as the box opens it.
    int WorkLevelDropDownWidth() const;
    // Where a work-level item's picture and text go in its rectangle.
    struct TWorkLevelItemLayout {
        QPoint Image;
        int TextLeft = 0;
    };
    static TWorkLevelItemLayout WorkLevelItemLayout(const QRect& Item, const QSize& Image);

protected:
    void BindWorkLevelAndLayout();
    void CreateTrayIcon();
    void tiMainFrmClick();
    void tiMainFrmMouseMove();
    void BalloonHintTimerTimer();
    void DomainStatusDelayTimerTimer();
    void BuildAttendantMsgMenu();
    // A menu item's click runs Body; a menu rebuilt meanwhile frees its other items at once and
    // that one once the event loop has it (RetireMenuItem).
    void RunMenuItem(QAction* Item, const std::function<void()>& Body);
    void RetireMenuItem(QAction* Item);
    QPointer<QAction> FMenuItemRunning;
    void UpdateServicePanels();
    void UpdateChatWindow();
    void cbWorkLevelDropDown();
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void FormResize();
    // The end of a resize the program did not make (quiet for a moment).
    void WMExitSizeMove();
    void WMMove();
    // The monitors' rectangles, the task bar's and the caption's height.
    virtual QList<QRect> MonitorRects() const;
    virtual int TaskBarHeight() const;
    virtual int CaptionHeight() const;
    // ---- the activity panel, the campaign records' overview, the chat window and the session
    // panels as the window reaches them
    virtual TAttendantMessageList* AttendantMessages() const;
    virtual void SelectAttendantMsg(TAttendantMessage* Msg);
    virtual void RefreshAttendantMsgPanel();
    virtual void RefreshPCROverview();
    // The chat window, made with its number of visible panels.
    virtual QWidget* CreateChatMainForm(int VisiblePanels);
    virtual TBasePanelClass WorkLevelPanelClass() const;
    virtual TBasePanelClass SettingsPanelClass() const;
    std::unique_ptr<ISessionPanelsHost> CreateSessionPanelsHost();
    virtual QWidget* QueueStatusForm() const;
    virtual void QueueStatusSetPosition();
    virtual void QueueStatusUpdateGlue();
    virtual void QueueStatusRefresh();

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

    // ---- alert, automatic answer, operator keys (MainFormAlert.cpp); application events, sound
    // events, restore, key preview, log-out dialog (MainFormEvents.cpp)
public:
    // A second start of the program asked for the window ("QxAgentMutex"): un-minimised and
    // brought to the front; a window hidden to the tray stays hidden.
    void RestoreFromSecondStart();
    // A mail contact was answered automatically: its reply opens once the mail is loaded.
    bool AcceptEmailInitiated() const { return FAcceptEmailInitiated; }
    void SetAcceptEmailInitiated(bool Value) { FAcceptEmailInitiated = Value; }
    // Opens (or shows) the activity panel "AttendantMsg" and lets it refresh itself.
    void actOpenAttendantMsgExecute();
protected:
    // The constructor's step: the key preview and the exception handler's terminate test.
    void CreateEventHandlers();
    // The form's key handler (it previews every key of its widgets): operator keys and the panel
    // manager's PreviewKey. True when the key was used (it goes no further).
    bool FormKeyDown(QKeyEvent* Key);
    // What the server grants now, as the operator keys read it.
    virtual TOperatorFunctions GrantedOperatorFunctions() const;
    virtual bool FuncIsActive(TAgentFunction Func) const;
    // Runs an action's handler directly (the keys decide by the function list, not by the
    // action's state).
    void RunActionHandler(const QString& Name);
    void FlashAnswerButtonTimerTimer();
    void IncomingCallSoundTimerTimer();
    void FlashMinimizedTimerTimer();
    void AutoAnswerTimerTimer();
    void NeverArrivedTimerTimer();
    void ReminderDialogTimerTimer();
    // SetState's alert steps: neither answer nor accept stops the alert; the flashing fonts reset.
    void AlertStateChanged(const TSetStateEffects& Effects);
    // The window became active (Qt's WindowActivate).
    void FormActivate();
    // A new light-mode call reminder (LightReminderForm), freed by itself.
    virtual ILightReminder* LightReminder();
    // An open universal finder panel, null when none.
    virtual IUniFinderPanel* OpenUniFinder() const;
    // Minimises the application (after an automatic answer with "deact_on_accept").
    virtual void MinimizeApplication();
    // The application server's time as "yyyymmdd hh:nn:ss" (the activity views' minimum and
    // stop times); raises when it cannot be had.
    virtual QString DatabaseTime();
public:
    // The application server's time read from DatabaseTime (its database form): the one reader for
    // the panels that reckon with the server's clock. Invalid when it cannot be had.
    QDateTime ServerDateTime();
protected:
    // The folder the program's default sounds lie in.
    virtual QString ProgramDir() const;

    // ---- contact operations and the make-call family (MainFormOperations.cpp, MainFormMakeCall.cpp)
public:
    // The contact actions' handlers: each takes its contacts when it builds the request, sends it
    // locked and logs a refusal (one shape, driven by the operations' table).
    void RunContactOperation(TContactOp Op);
    void actAnswerExecute();
    void actDropExecute();
    void actDropContactExecute();
    void actParkExecute();
    void actTransferContactExecute();
    void actConferenceExecute();
    void actRetrieveContactExecute();
    void actAlternateExecute();
    void actMuteExecute();
    void actUnmuteExecute();
    void actCancelInquiryExecute();
    void actCancelOutCallExecute();
    void actAcceptContactExecute();
    void actAcceptIncCallUnknownExecute();
    void actNeverArrivedExecute();
    void actStartRecordExecute();
    void actStopRecordExecute();
    void actCreateCallToAAPExecute();
    void actAssociateExecute();
    void actRescheduleContactExecute();
    void actTwitterExecute();
    void actMakeCallExecute();
    void actInquiryPlaceInQExecute();
    void actActivateContactExecute();
    void actAskForContactExecute();
    // The make-call family, as the finder and the phone-book dialogs call it: a new call while
    // actMakeCall is enabled, an inquiry from the active contact while only actInquiryPlaceInQ is.
    bool MakeCallToNumber(const QString& PhoneNumber, const QString& Option);
    bool MakeCallByRequirement(const QString& SubAreaName, const QString& DomainName, const QString& Group,
                               const QString& Skill);
    bool MakeCallToAgent(const QString& AgentName);
    bool MakeCallThroughToAgent(const QString& AgentName);
    bool MakeCallThroughToForwardedInCas(const TPerson* Person, const QString& UcDirName, const QString& UcDirAccessId,
                                         bool UseCompleteExn, const QString& DestAddr);
    // The same for a person given as what the request needs (its presence included).
    bool MakeCallThroughToForwardedInCas(const std::optional<TCasCallTarget>& Person, const QString& UcDirName,
                                         const QString& UcDirAccessId, bool UseCompleteExn, const QString& DestAddr);
    void DirectTransferCall(const QString& PhoneNumber, const QString& Option);
    // The agent whose mapping holds UserId for the source (empty when none).
    QString GetMappedAgent(TPersonDataSource Source, const QString& UserId) const;

protected:
    // Pending contact-data edits committed before a transfer (the contact grid's CommitUdataChanges,
    // which waits for the server).
    virtual void CommitContactDataEdits();
    // A pending mail reply of the active contact saved, then Then (at once when none is pending).
    virtual void SaveMailReply(std::function<void()> Then);
    // The voice-mail access point of the registration reply.
    virtual TAAPData AAPData() const;
    // The contact of the grid's focused row and the grid's contacts in row order (the association
    // candidate); none until the grid exists.
    virtual int FocusedGridContactId() const;
    virtual std::vector<int> GridContactIds() const;
    // Applies the handler's steps after a successful request.
    void ContactOperationSucceeded(TContactOp Op);
    // Sends a make-call operation's request and logs its failure; the operation's result.
    bool RunMakeCall(TMakeCallOp Op, const TMakeCallArgs& Args);
    IUniFinderPanel* UniFinder() const;
    TBasePanel* UniFinderPanel() const;
    void InitContactOperations();

    // ---- current contacts and contact data (MainFormContacts.cpp, MainFormGrid.cpp)
public:
    // The contact-data definitions of the session: grid columns per source type, panel keys,
    // value sets, GUI names. The window owns them; LoadContactDataDefinitions reads them.
    void SetContactDataDefinitions(std::unique_ptr<TCSTCurrentKeysList> CurrentKeys,
                                   std::unique_ptr<TCSTContactDataPanelKeysList> PanelKeys,
                                   std::unique_ptr<TValueSetList> ValueSets,
                                   std::unique_ptr<TContactDataGuiNameList> GuiNames);
    TStringGrid* CurrentContactsGrid() const { return sgCurrentContacts; }
    TMyContactsList* MyContactsList() const { return FMyContactsList.get(); }
    // The picture of a contact in the image list of current contacts; -1 for none.
    static int GetContactImageIndex(const TQxContact& Contact);
    QString GetGuiDescForContactData(const QString& SourceType, const QString& Key) const override;
    // Ends the contact-data panel's editing, so pending changes are sent (and waited for).
    void CommitUdataChanges();
    void UpdateCurrentContactGrid(bool Relayout);
    // A panel of the function area by name; null when absent or closing.
    TBasePanel* FindMainPanel(const QString& Name) const;
    // The grid's hint of a cell (what a pointer over it shows), as plain text.
    QString CurrentContactsCellHint(int ACol, int ARow) const;

protected:
    void UpdateCurrentContacts(std::unique_ptr<TCurrentContactList> List);
    void CreateCurrentContactsGrid();
    // Steps of a new contact list for the panels around the contacts.
    void UpdateContactPanels(const TActiveContactKey& OldActive, const TActiveContactKey& NewActive);
    void RegisterContactDataPanel(bool Focus);
    void sgCurrentContactsDrawCell(int ACol, int ARow, const QRect& Rect);
    void sgCurrentContactsMouseMove(int X, int Y);
    void sgCurrentContactsKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void HandleSelectionInCurrentContactsGrid(const QString& Function);
    void ActivateContactGrayedOutTimerTimer();
    void FinderFocusChanged(QWidget* Old, QWidget* Now);
    // The rows' contacts in row order (what the grid shows).
    std::vector<TQxContact*> CurrentContactRows() const;
    // The chat window whose panels follow chat contacts; none while the work level takes no chats.
    virtual IChatWindow* ChatWindow() const;

    // ---- chat (MainFormChat.cpp)
    void ActivateChatContact(int ContactId) override;
    void DropContactFromChat() override;
    void CoBrowseFromChat() override;
    TQxContact* ChatWrapupContact() const override;
    TQxContact* ChatCurrentContact(int ContactId) override;
    bool ActivateContactEnabled() const override;
    bool QuickTextEnabled() const override;
    void ChatFormActivate() override;
    bool MainMinimized() const override;
    QRect MainFrameRect() const override;
    bool HasUseRight(const QString& Name) const override;
    int ChatEntryMaxLength() const override;
    QString ChatCacheValue(const QString& Section, const QString& Name) const override;
    void PutChatCacheValue(const QString& Section, const QString& Name, const QString& Value) override;
    QStringList ChatLanguages() const override;
    QString ChatClientConfig(const QString& Name) const override { return GetClientConfig(Name); }
    TSpellCheckForm* SpellChecker() override;
    // ---- writing aids (MainFormChat.cpp)
    QString AgentGivenName() const override;
    QString AgentSurName() const override;
    QString ActiveContactValue(const QString& Key) const override;
    TQuickTextList* QuickTexts() override;
    QString WritingCacheValue(const QString& Section, const QString& Name) const override;
    void PutWritingCacheValue(const QString& Section, const QString& Name, const QString& Value) override;
    void DelWritingCache(const QString& Section) override;
    // The quick-text window for copying.
    void actQuickTextExecute();
    void actSwitchToChatFormExecute();
    void actSwitchToMainFormExecute();
    void actSwitchWindowExecute();
    // The chat window's panels after a new function list (the active chat's panel, every panel's
    // buttons).
    void UpdateChatPanelsForState(bool ActivateChatPanels);
    // Lets the chat window go (a level without chats, the program's end), its size, glue and
    // offsets saved first.
    void ReleaseChatWindow();
    void SaveChatFormPlace(QWidget* Chat);
    void SyncChatPanels(const TCurrentContactList& Received);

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

    // ---- state path (MainFormState.cpp, MainFormButtons.cpp)
    // The focus after a state: back to the control that had it, else the main menu button.
    void RestoreFocusAfterState(QWidget* Remembered, bool HadFocus);
    TFrmAction* MainActionObject(TMainAction A);
    TButtonContext SmallButtonContext();
    void ApplyButtonFunction(int Position, bool Rebind, const TButtonContext& Ctx);

    // ---- activity panel refresh (MainFormEvents.cpp)
public:
    // Whether the agent has activities for the current work level (what the activity actions need).
    virtual bool AttendantMessagesAvailable() const;
    // SetState's step: an open activity panel's OK follows whether an activity may be set now.
    void SetAttendantMsgEnabled(bool Value);
protected:
    TAttendantMsgFrm* OpenAttendantMsgPanel() const;

    // ---- campaign data and the end of a contact (MainFormContacts.cpp)
protected:
    // The campaign's data window Index (1, 2): its title and data keys; false when it has none.
    // Read from the campaigns met so far (each loaded from the database on first use).
    virtual bool CampaignDataWindow(const QString& Campaign, int Index, QStringList& PanelDataInfo,
                                    QString& PanelName);
    // A new active campaign contact: its campaign's data panels opened (or kept) and bound to it.
    void OpenCampaignDataPanels(const QString& Campaign, int ContactId);
    // The campaign-record overview window while it exists (MainFormCampaigns.cpp).
    virtual IPCROverview* PCROverview() const;
    // The window, made on first use by its room's factory; null without a factory.
    IPCROverview* OpenPCROverview();
    // Frees the window (before the agent goes).
    void ReleasePCROverview();

    // ---- widgets
    QFrame* pnlMain = nullptr;
    TStatusField* edtAgentStatus = nullptr;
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
    // What SyncSmallButton last put on each small button.
    struct TSmallButtonSync {
        TSmallButtonState State;
        const TFrmAction* Action = nullptr;
        bool Enabled = false;
        bool WidgetEnabled = false; // with its parents, which choose the hint shown
        bool IconSet = false;
        bool Valid = false;
    };
    TSmallButtonSync FSmallSynced[6];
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
    TAnnouncer* FAnnouncer = nullptr;
    // The contacts already announced as offered: the next announcement is of one not among them.
    QSet<int> FAnnouncedContacts;
    QToolButton* btnQueueStat = nullptr;
    QToolButton* btnPMGuiMode = nullptr;
    QFrame* pnlContactList = nullptr;
    QFrame* pnlFuncArea = nullptr;
    TPanelManager* pmFuncArea = nullptr;
    QMenu* mmAgent = nullptr;
    TTrayIcon* tiMainFrm = nullptr;

    // ---- state
    TQxAgent* FAgent = nullptr;
    std::unique_ptr<winmsg::TMessageWindow> FWindow;
    bool FInitialized = false;
    bool FShowLoginMessage = false;
    bool FLostConnectionIndication = false;
    bool FAdInvalidCredentials = false;
    // The open dialer notices (borrowed, returned); none when closed.
    QPointer<QWidget> dialerAgentBorrowedForm, dialerAgentReturnedForm;
    void ShowDialerNotice(bool Borrowed, const QString& DBName, const QString& GuiName);
public:
    // Either notice closed: both fields cleared.
    void DialerAgentBorrowedFormClosed();
    // The "DialerCampaign" panel's selection button off and the panel connected to the campaign.
    void CampaignConnect(const QString& DBName, const QString& GuiName);
    class TInformationFrm* DialerAgentBorrowedForm() const;
    class TInformationFrm* DialerAgentReturnedForm() const;
protected:
    bool FInCloseQuery = false;
    // Exit's log-out question: out and not yet answered in time; the title to give back.
    bool FLogoutAnswerOverdue = false;
    // The first start's sound-events notice, shown after the log-in message.
    QString FStartNotice;
    QString FTitleBeforeLogoutWait;
    // How the pause of the close under way ended (None: not yet, or no close under way).
    TPauseOnClose FPauseOnClose = TPauseOnClose::None;
    // The agent's request time-out while the way out runs (0: it does not run), and the timers
    // that rest meanwhile.
    int FOwnRequestTimeOut = 0;
    std::vector<QPointer<QTimer>> FRestingTimers;
    bool FInWayOut = false;
    // A shutdown message (1026) that came while the agent was asked whether to exit.
    std::optional<int> FShutDownInWayOut;
    bool FClosing = false;
    bool FTerminatedInCreate = false;
    // FormCreate is running; a shutdown message that arrives meanwhile waits for its end.
    bool FCreating = false;
    std::optional<int> FShutDownInCreate;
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
    // The action each linked button shows and runs now; the (button, action) pairs wired so far
    // and their connections, let go with the window.
    QMap<QAbstractButton*, TFrmAction*> FButtonLinks;
    std::vector<std::pair<QAbstractButton*, TFrmAction*>> FButtonWired;
    std::vector<QMetaObject::Connection> FButtonLinkExtras;
    TQxAgentFacades FFacades;
    TActionState FActionState = TActionState::Initial();
    QMap<QAbstractButton*, TFrmAction*> FButtonActions;

    // ---- work level, layout and tray
    QMenu* mmAttendantMsg = nullptr;
    // ---- feedback menu (MainFormFeedbackMenu.cpp)
    QMenu* mmFeedback = nullptr;
    TCachedFeedbacks FFeedbackCache;
    void CreateFeedbackMenu();
    void actFeedbackExecute();
    void actSendFeedbackExecute(QObject* Sender);
    void FeedbackSelected(QObject* Item);
    void SendFeedback(TFeedbackStatus Status, const QString& Reason);
    // The contact's feedback panel, shown, or registered and remembered as the current one.
    IFeedbackPanel* ShowFeedbackPanel(int ContactId);
    // Registers "Feedback" + id as the current feedback panel, captioned (focused while shown).
    IFeedbackPanel* RegisterFeedbackPanel(int ContactId);
    void ApplyFeedbackStep(TFeedbackStep Step);
    // The feedback types of function data: the menu, the cache and a call-back's panel.
    void ApplyFeedbackTypes(const TFunctionData& Data);

public:
    TCachedFeedbacks& FeedbackCache() { return FFeedbackCache; }
    QMenu* FeedbackMenu() const { return mmFeedback; }

    // ---- panel commands (MainFormPanelCommands.cpp)
public:
    // The panel Id when it exists (shown when Show), else a new one of Kind's factory (or Class)
    // registered under Id, shown when Show, captioned when Caption is not empty; null when the
    // kind has no factory. Near: a panel the new one is placed next to.
    TBasePanel* ShowOrRegisterPanel(TMainPanelKind Kind, const QString& Id, const QString& Caption, bool Show,
                                    TBasePanel* Near = nullptr);
    TBasePanel* ShowOrRegisterPanel(const TBasePanelClass& Class, const QString& Id, const QString& Caption,
                                    bool Show, TBasePanel* Near = nullptr);
    void actContactDataExecute();
    void actMyContactsExecute();
    void actDTMFExecute();
    void actStatisticsExecute();
    void actDomainStateExecute();
    void actAgentStatusOverviewExecute();
    void actConversationsExecute();
    void actInteractionViewExecute();
    // Sender: what ran the command; inside a panel (the feedback panel's button), the new panel
    // goes next to that panel.
    void actScheduleNewContactExecute(QObject* Sender = nullptr);
    void actUnifinderExecute();
    void actSendMessageExecute();
    void actWriteSmsExecute();
    void actOpenPhonebookExecute();
    void actOpenPCROverviewExecute();
    void actInfoGuideExecute();
    void actAnswerPortalExecute();
    void actOpenAttendantMsgMenuExecute();
    void actChangePasswordExecute();
    void actLogAgentCommentExecute();
    // The log files' transfer window over the window's upload (made on first use).
    void actSaveLogFilesExecute();
    // A new SMS panel ("NewSMS" + the first free number), with the number when one is given.
    void NewSms(const QString& PhoneNumber);
    // A new instant message: to the "Conversations" panel, registered unshown when absent.
    void IMMessageAdded(TConversation& Conversation, TConversationEntry& Entry);
    // An activity item chosen: the activity of its caption set. Sender must be the menu's item.
    void AttendantMessageMenuItemSelected(QObject* Sender);
    QAbstractButton* AttendantMsgButton() const;
    QComboBox* InfoGuidesBox() const { return cbInfoGuides; }
    // The answer portal last opened (selected again in the next portal panel).
    const QString& OpenedAnswerPortal() const { return FOpenedAnswerPortal; }

protected:
    // Binds the commands' handlers (the constructor's step).
    void BindPanelCommands();
    // ---- web panels, the answer portal, co-browsing and the survey (MainFormWeb.cpp)
    void BindWebCommands();
    // Opens URL in the browser the agent chose (client setting "pref_ext_browser"), else with the
    // desktop's default.
    void OpenUrlWithSetBrowser(const QString& URL);
    // The portal with the active contact's search text; false when it failed.
    bool ShowPortalResult(int PortalId);
    void actCoBrowseExecute();
    void actCobConfigExecute();
    void actCoBrowseStopExecute();
    void actAgentEvalSurveyExecute();
    // Initialize's steps for the commands: the conversation list's messages come here.
    void HookConversations();
    // Offers a key to the finder panel first (Focused: only while it holds the focus); whether
    // the finder took it.
    bool OfferKeyToFinder(int Key, Qt::KeyboardModifiers Shift, bool Focused);
    // The phone-book call dialog, made when absent with Create; none until the finder's room
    // makes it.
    virtual IPhonebookCallWindow* PhonebookCallWindow(bool Create);
    // SetState's effects on the commands' panels and windows (the DTMF pad, the phone-book call
    // dialog).
    void ApplyPanelCommandEffects(const TSetStateEffects& Effects);
    // The guides of the database into cbInfoGuides; whether there is one.
    virtual bool LoadInfoGuides();
    // The agent user's session data of that name (null without the agent user).
    TObjectRef* SessionData(const QString& Name) const;
    QComboBox* cbInfoGuides = nullptr;
    QToolButton* btnAttendantMsg = nullptr;
    QPointer<QWidget> FQuickTextFrm;
    std::unique_ptr<TSaveLogFileThread> FLogFileUpload;

protected:
    QPointer<QWidget> FChatMainFrm;
    QPointer<QWidget> FPCROverviewFrm;
    QPointer<TSpellCheckForm> FSpellChecker; // made on first use
    QPointer<QWidget> FAboutFrm; // made on first use
    // A resize the program did not make ends when no other follows within this timer.
    QTimer* FSizeMoveTimer = nullptr;
    // The size ApplyGuiMode asked for: its late resize event from the window system is the
    // program's, not the user's.
    std::optional<QSize> FRequestedSize;

    // ---- session (MainFormSession.cpp)
    std::unique_ptr<ISplashScreen> FOwnSplash;
    // Every agent's attendance-system ids; GetAgentMapping and the published view answer from it.
    std::unique_ptr<TAgentMappingList> FAgentMappings;

    // ---- alert and events (MainFormAlert.cpp, MainFormEvents.cpp)
    bool FAcceptEmailInitiated = false;
    TKeyPreviewFilter* FKeyPreview = nullptr;
    std::unique_ptr<IAttendantMsgHost> FAttendantHost;
    std::unique_ptr<ISessionPanelsHost> FSessionPanelsHost;
    // The feedback panel's view of this window (MainFormPanels.cpp).
    std::unique_ptr<IMainPanelHost> FMainPanelHost;
    void InstallMainPanelHost();
    void RemoveMainPanelHost();
    // The waiting lists' and phone panels' view of this window (MainFormWaitingLists.cpp).
    std::unique_ptr<IWaitingListsHost> FWaitingListsHost;
    friend class TMainFrmWaitingListsHost;
    void InstallWaitingListsHost();
    void RemoveWaitingListsHost();
    // The interaction view's pass-throughs and its mail reader (MainFormInteractionView.cpp).
    void InstallInteractionViewHost();
public:
    void IVCloseEmail(std::unique_ptr<TAsyncMsg> Msg) override;
    void IVCloseEmailAbort(std::unique_ptr<TAsyncMsg> Msg) override;
    void IVEraseInteraction(int InteractionId) override;
    QString PanelHostUserName() const;
    const TAgentUser* SessionAgentUserForPanels() const;
private:
    QPointer<TQueueFrm> FQueueStatusFrm;


    // ---- waiting lists, VIP announcements and the queue-status window (MainFormWaitingLists.cpp)
public:
    void actShowQStatusExecute();
    void actHideQStatusExecute();
    // Refreshes the queue-status window now (its timer stopped and started again).
    void actUpdateQStatusExecute();
    void actMergedWaitingListExecute();
    // Opens the first domain with an announced VIP contact while the queue-status window shows.
    void OpenAnnouncedDomain();
    // The VIP dialog is gone (answered or cancelled).
    void AnnounceVIPFormClosed();
    TVipContactAnnounceFrm* VipAnnounceForm() const;
    // Why the next pause is to start the automatic pause ("noAnswer", "contactDeliveryFailed"),
    // empty for none.
    void HandleDeliverContactFailed(const QString& Reason);
    QString EngagePauseTimer() const { return FEngagePauseTimer; }
    TQueueFrm* QueueStatusFrm() const;
protected:
    void BindWaitingListActions();
    // btnQueueStat shows and runs A (its picture and name are A's).
    void SetQueueButtonAction(TFrmAction* A);
    // FormShow's step: the queue-status window as it was at the last end (or hidden for the tray).
    void RestoreQueueStatusWindow();
    virtual bool StoredQueueStatusOpen() const;
    // SetState's effects on the waiting lists and the login-specific queues panel.
    void ApplyWaitingListEffects(const TSetStateEffects& Effects);
    // Asking for contacts is allowed or not: the action and every waiting-list panel.
    void SetAskForContactEnabled(bool Value);
    QPointer<TVipContactAnnounceFrm> vipAnnounceForm;
    QString FEngagePauseTimer;

    // ---- current contacts and contact data (members)
    TStringGrid* sgCurrentContacts = nullptr;
    std::unique_ptr<TCSTCurrentKeysList> FCSTCurrentKeysList;
    std::unique_ptr<TCSTContactDataPanelKeysList> FCSTContactDataPanelKeysList;
    std::unique_ptr<TValueSetList> FValueSetList;
    std::unique_ptr<TContactDataGuiNameList> FContactDataGuiNameList;
    std::unique_ptr<TMyContactsList> FMyContactsList = std::make_unique<TMyContactsList>();
    bool FAllowAssociation = false;
    QString FCurrentFeedbackFrameName;
    // The contact and domain icons, made once by LoadContactIcons (MainFormIcons.cpp).
    std::array<TPictureHandle, size_t(TContactIcon::Count)> FContactIcons;
    bool FContactIconsLoaded = false;
    TPicture ContactIconPicture(TContactIcon Icon) const;

    // ---- automation (MainFormAutomation.cpp)
    std::unique_ptr<TCOMLink, TCOMLinkDeleter> FCOMLink;

    // ---- state path (MainFormState.cpp)
    // The main actions by number: every state walks all of them.
    std::array<TFrmAction*, MainActionCount> FMainActionObjects{};

    // ---- campaign data (MainFormContacts.cpp); shared so the header needs no complete type
    std::shared_ptr<TCampaignDataList> FCampaignDataList;

    // ---- function area width (MainFormLayout.cpp)
    // The window's own minimum width, its top panel's; while the function area shows, the area's
    // minimum bounds the window too.
    int FTopPanelMinWidth = 0;

    TFrmAction* AddAction(const QString& Name, const QString& Caption, const QKeySequence& Key,
                           std::function<void()> Handler);
    QTimer* AddTimer(const QString& Name, int Interval, std::function<void()> Handler);
    // Gives a button its action's caption, hint, enabled and visible state; a click runs it.
    void LinkButton(QAbstractButton* Button, TFrmAction* Action);
    static void SyncLinkedButton(QAbstractButton* Button, const TFrmAction* Action);
    void CreateWidgets();
    void CreateActions();
    void CreateTimers();

    // ---- mail and dialer panels by state (MainFormMailPanels.cpp)
public:
    // The read panel: without ForceNew the one named PanelId ("MailReader" when empty), else a new
    // one (an External one numbered "MailReader" + the first free number).
    IMailReadPanel* GetReadPanel(bool ForceNew, bool External, const QString& PanelId, bool Reuse);
    // The reply panel of Reader ("MailWriter" + its contact id), made with Create.
    IMailWritePanel* GetReplyPanel(IMailReadPanel* Reader, bool Create, bool Reuse);
    // A mail write panel other than ExceptPanel shows ContactId (and, with OnlySending, can send).
    bool HasOtherWritePanel(int ContactId, const IMailWritePanel* ExceptPanel, bool OnlySending) const;
    // The agent's sender account Account (any account for an empty one).
    bool HasMailSenderAccount(const QString& Account) const;
    // The dialer-calling icon shows frame Frame (0-5) of its animation; the grid's first cell is
    // drawn again.
    void SetDialerCallingFrame(int Frame);
    int DialerCallingFrame() const { return FDialerCallingTag; }
    // The work-item reader: without ForceNew the one named PanelId ("WorkItemReader" when empty),
    // else a new one registered under that name (MainFormWorkItem.cpp).
    IWorkItemPanel* GetWorkItemPanel(bool ForceNew, const QString& PanelId, bool Reuse);
    // Turns to a parked mail or work-item contact: nothing for the active contact or a call that
    // is not in wrap-up; the locked wait may close the asking panel.
    void ActivateEmailContact(int ContactId);

protected:
    TMailPanelsFacts MailPanelsFacts(const TFunctionList& Functions, IMailReadPanel* Reader, IMailWritePanel* Writer) const;
    void OpenMailPanels(const TFunctionList& Functions);
    void UpdateOpenMailPanels(IMailReadPanel* Reader, IMailWritePanel* Writer, const TFunctionList& Functions);
    void CloseMailPanels(IMailReadPanel* Reader, IMailWritePanel* Writer);
    void OpenWorkItemPanel(const TFunctionList& Functions, const QString& Url);
    // The panel manager's page change (with "writeDuringCall"): a work item's read panel focused.
    void FuncAreaPageControlChange();
    void imgDialerCallingTimerTimer();
    // The mail panels' steps: the body's chunked download into Reader (completed by
    // LoadReadPanelMail), the reader's reply, a sent reply, the abandoned download, a new mail.
    virtual void StartMailBodyDownload(IMailReadPanel* Reader);
    // The body's download done: the message itself, a cached copy, else the server's pieces.
    void LoadReadPanelMail(IMailReadPanel* Reader);
    virtual void ReadPanelReply(IMailReadPanel* Reader, TReplyTargetType Target);
    virtual void ReplySent(IMailWritePanel* Panel);
    virtual void AbortMailDownload();
    virtual void WriteNewMail(const QString& Recipient);
    // The agent composes in plain text ("email_comp_fmt" "plain_text", or "text").
    bool ComposesPlainText() const;
    // A write panel: Kind 0 a new mail ("NewMail" + n), 1 a forward ("Forward" + n), 2 a reply.
    IMailWritePanel* OpenWritePanel(const QString& Recipient, const QString& Subject, int Kind, int ContactId);
    // A write panel closed: the contact's close and the reader's reply come back.
    void WritePanelClosed(int ContactId, const QString& MailUID);
    void ForwardMail(IMailReadPanel* Reader, bool Attached);
    bool CopyMailTo(IMailReadPanel* Reader, const QString& Recipient);
    bool OpenMailFile(const QString& FileName, int ContactId);
    // The mail panels reach ActivateEmailContact through the seam of MainPanelsU.
    void WireMailPanels();
public:
    TMailAddrHistory* GetMailAddressHistory();
protected:
    std::unique_ptr<TMailAddrHistory> FMailAddressHistory;
    std::unique_ptr<TMailAccountAddressList> FMailSenderAddresses;
    bool FAbortMailDownload = false;
    int FDialerCallingTag = 0;
    // ---- the schedule and my-contacts panels (ScheduleNewContactFrame.cpp, MyContactsFrame.cpp)
    friend class TScheduleNewContactFrm;
    friend class TMyContactsFrm;
    // Their factories, set at construction unless one is set already.
    static void RegisterContactViewPanels();
};

// Puts a top-level window's frame's top left corner at Pos (the client area of a framed window is
// placed, which every window manager reads alike).
void MoveFrameTo(QWidget* W, const QPoint& Pos);
// Runs Then once the window manager has framed the window W (never where none frames windows, as
// offscreen).
void WhenFramed(QWidget* W, std::function<void()> Then);
