#pragma once
// What the main window's commands look like after a state message, computed without a window:
// from the granted functions and what the window knows of its contacts, rights, timers and
// panels, which action each of the eight main buttons carries, which actions are enabled, which
// keys they hold and what the menu items say; and what the function data of a state message
// starts (wrap-up, automatic answer, delayed "never arrived").
//
// Every state message recomputes the whole picture from the function list. Only three things
// come from before: the running state of the window's timers, the button bindings that
// "alternateCalls" leaves alone, and the short-cuts a list does not reassign. The window applies
// the result and carries out the effects (panels, timers, dialogs) in the order the result
// lists them.

#include "QxCommon/AgentConstantsU.h"
#include "agent/model/ContactU.h"

#include <QKeySequence>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>

class TFunctionList;
class TFunctionData;

// The granted functions of one state message.
class TFunctionSet {
public:
    TFunctionSet() = default;
    TFunctionSet(std::initializer_list<TAgentFunction> Functions);
    static TFunctionSet FromList(const TFunctionList* List);
    bool Has(TAgentFunction F) const { return F < 64 && (FBits >> F) & 1u; }
    void Add(TAgentFunction F);
    bool operator==(const TFunctionSet&) const = default;

private:
    std::uint64_t FBits = 0;
};

// The actions whose state the function list decides, named as the window's components.
enum class TMainAction {
    None,
    actPause,
    actOpenAttendantMsg,
    actOpenAttendantMsgMenu,
    actAnswer,
    actAcceptIncCallUnknown,
    actMakeCall,
    actNeverArrived,
    actRetrieveContact,
    actAssociate,
    actDrop,
    actCancelInquiry,
    actAlternate,
    actTerminateWrapup,
    actCancelOutCall,
    actActivate,
    actAcceptContact,
    actPark,
    actRescheduleContact,
    actInquiryPlaceInQ,
    actTransferContact,
    actDropContact,
    actFeedback,
    actConference,
    actDTMF,
    actMute,
    actUnmute,
    actStartRecord,
    actStopRecord,
    actActivateContact,
    actAskForContact,
    actCreateCallToAAP,
    actCobConfig,
    actCoBrowse,
    actCoBrowseStop,
    actWriteSms,
    actDomainState,
};
inline constexpr int MainActionCount = int(TMainAction::actDomainState) + 1;
QString MainActionName(TMainAction A);
void PrintTo(TMainAction A, std::ostream* os);

// btnOne .. btnEight as 0 .. 7.
enum TMainButton { btnOne, btnTwo, btnThree, btnFour, btnFive, btnSix, btnSeven, btnEight };
inline constexpr int MainButtonCount = 8;
QString MainButtonName(int Button);

// The visible state of the commands that the window keeps between state messages.
struct TActionState {
    std::array<TMainAction, MainButtonCount> Buttons{};
    // Indexed by TMainAction: a state message reads and sets every entry.
    std::array<bool, MainActionCount> Enabled{};
    QMap<TMainAction, QKeySequence> ShortCuts;
    QString DropContactCaption;     // "Close" or "Drop"
    TMainAction MenuAnswer = TMainAction::actAnswer;       // mmiAnswer
    TMainAction MenuAccept = TMainAction::actAcceptContact; // mmiAccept
    TMainAction MenuMute = TMainAction::actMute;           // mmiMuteUnMute
    QString MenuMuteCaption;        // "Mute on" or "Mute off"
    bool EightMenuArrow = false;    // btnEight shows imgMenuArrow (feedback menu)
    bool WorkLevelEnabled = false;  // cbWorkLevel

    // The state of a window that has had no state message: everything disabled, the design's
    // bindings and keys.
    static TActionState Initial();
    bool IsEnabled(TMainAction A) const { return std::size_t(A) < Enabled.size() && Enabled[std::size_t(A)]; }
    // The enabled action holding Key, in the order of TMainAction (the window's list order).
    TMainAction ActionForKey(const QKeySequence& Key) const;
    bool operator==(const TActionState&) const = default;
};

// What the window knows when a function list arrives.
struct TSetStateInput {
    TFunctionSet Functions;
    // The active contact of the current-contact list (absent: HasActiveContact false).
    bool HasActiveContact = false;
    TCurrentContactsType ActiveType = ctUnknown;
    QString ActiveMedia;  // "call", "email", "chat"
    int ActiveContactId = 0;
    bool ActiveIsWorkItem = false;
    // For an active mail contact: no mail read panel is open, or the read panel has no reply
    // panel and no other write panel that can send exists for the contact.
    bool MailMayClose = true;
    // Access functions at level "use", and those with the right "execute".
    QSet<QString> UseRights;
    QSet<QString> ExecuteRights;
    // An attendant message (activity) is available for the current work level.
    bool AttendantMessagesAvailable = false;
    bool PauseTimerActive = false;
    bool NeverArrivedTimerActive = false;
    bool ReminderTimerActive = false;
    bool LightMode = false;
    bool DialerServiceOn = false;
    QString ReminderDialogInterval; // configuration "reminderDialogInterval" (seconds)
    QString EmailNotReceivedDelay;  // configuration "emailNotReceivedDelay" (seconds)
    // The feedback panel FCurrentFeedbackFrameName exists; the feedback cache says a feedback
    // window was opened for the active contact.
    bool FeedbackPanelOpen = false;
    bool FeedbackCachedForActive = false;
};

enum class TFeedbackStep {
    None,
    EnableSending, // the open feedback panel may send
    OpenFromCache, // register "Feedback" + contact id and restore it from the cache
    Close,         // save and close the open feedback panel
};
enum class TTimerStep { Keep, Start, Stop };

// What the window does besides applying the state, in the order of the list's steps.
struct TSetStateEffects {
    QStringList DebugLog;           // entries of SetState at debug level, in order
    TFeedbackStep Feedback = TFeedbackStep::None;
    bool CallIncomingContact = false;
    // Neither answer nor accept: the alert timers (flash answer button, incoming call sound,
    // flash minimised, automatic answer) stop and the task-bar button stops flashing.
    bool StopAlert = false;
    bool ResetAnswerFont = false;   // btnTwo: size 8, no style, black
    bool ResetAcceptFont = false;   // btnSix
    TTimerStep ReminderTimer = TTimerStep::Keep;
    int ReminderInterval = 0;       // ms, with Start
    bool StopNeverArrivedTimer = false;
    bool HidePhonebookCallDialog = false;
    bool RemoveDtmfPanel = false;
    bool ActivateChatPanels = false;
    bool AskForContactEnabled = false;   // SetAskForContactEnabled
    bool AttendantMsgEnabled = false;    // SetAttendantMsgEnabled's argument
    bool SixFontWindowText = false;      // btnSix carries park or reschedule
    bool FeedbackEnableSendingNoReschedule = false;
    bool AnnounceAAPMessage = false;
    bool AllowAssociation = false;
    bool CloseDomainStatePanel = false;
};

struct TSetStateResult {
    TActionState State;
    TSetStateEffects Effects;
};

// SetState's steps over Previous (the window's state before this list).
TSetStateResult ComputeSetState(const TSetStateInput& In, const TActionState& Previous);

// The medium of a contact may be parked: "email" with "parkEmail", "call" with "parkCall",
// "chat" with "parkChat" in Rights.
bool MediumParkable(const QString& Media, const QSet<QString>& Rights);
// CanParkActiveContact: an active contact whose medium the agent may park (right "execute").
bool CanParkActiveContact(const TSetStateInput& In);

// ---- function data --------------------------------------------------------------------------

struct TFunctionDataInput {
    int WrapupTime = -2147483647;       // seconds; absent or not a number: -2147483647
    int WrapupExtensions = -2147483647;
    int ExtensionTime = -2147483647;    // seconds
    bool StartAutoAnswer = false;
    bool DelayNeverArrived = false;
    static TFunctionDataInput From(const TFunctionData& Data);
};

struct TFunctionDataContext {
    bool WrapupTimerActive = false;
    bool HasWrapupTimeRight = false;    // "wrapupTime" at level "use"
    bool ActiveAutoAccept = false;      // the active contact is to be accepted automatically
    int ActiveAutoAcceptDelay = 0;      // seconds
    QString EmailNotReceivedDelay;      // configuration, seconds
};

struct TFunctionDataResult {
    bool StartWrapup = false;       // stop the status clock, set it, start WrapupTimer
    int WrapupSeconds = 0;
    int ExtensionTime = 0;          // FExtensionTime, with StartWrapup
    int WrapupExtensions = 0;       // FWrapupExtensions, -1 unlimited, with StartWrapup
    bool ShowExtendButton = false;  // btnWrapupExtend shown and enabled
    bool StopAutoAnswer = false;
    std::optional<int> AutoAnswerInterval;  // ms: restart AutoAnswerTimer
    bool DelayNeverArrived = false; // actNeverArrived disabled, NeverArrivedTimer started
    int NeverArrivedInterval = 0;   // ms
    QStringList DebugLog;
};

TFunctionDataResult ComputeFunctionData(const TFunctionDataInput& Data, const TFunctionDataContext& Ctx);

// ---- intervals ------------------------------------------------------------------------------

// The largest interval a QTimer takes.
inline constexpr int MaxTimerInterval = 2147483647;
// Value × UnitMs, computed in 64 bits and clamped to MaxTimerInterval; DefaultMs when Value is
// empty, 0, negative or not a decimal number.
int ConfigIntervalMs(const QString& Value, qint64 UnitMs, int DefaultMs);
// Count × UnitMs in 64 bits, clamped to 0 .. MaxTimerInterval.
int ClampedIntervalMs(qint64 Count, qint64 UnitMs);
