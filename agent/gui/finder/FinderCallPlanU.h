#pragma once
// What the finder's call, transfer and queue buttons do for what is marked, and which of them are
// usable: the facts of the marked object, the dial box, the access functions, rights and the
// active contact in; the operation with its arguments (and the history entry of a call), the
// queue request's fields, and the buttons' states and texts out. Widget-free.

#include "agent/gui/finder/DialStringU.h"

#include "QxCommon/AgentConstantsU.h"

#include <QString>

#include <functional>

// What the grid's current row holds.
enum class TMarkedKind { mkNone, mkAgent, mkQueue, mkPerson };

// The marked object as the actions read it (an agent's own facts; its attendance-system person's
// where named so).
struct TMarkedFacts {
    TMarkedKind Kind = TMarkedKind::mkNone;
    QString RecordID, Extension, ExnComplNum, PreferredNumber, Uid, SourceWire;
    bool Forwarded = false;
    bool CanReceiveCall = false, CanReceiveCallThrough = false, CanReceiveInquiry = false, CanReceiveMail = false;
    bool HasCallServices = false, HasChatServices = false, HasEmailServices = false, HasExtensionServices = false,
         HasInquiryServices = false;
    bool LineBusy = false;
    // A Telepo person itself; for an agent: its attendance-system person is one.
    bool Telepo = false;
    bool TelepoOnThePhone = false;
    // A phone-book person and whether its book analyses numbers.
    bool Phonebook = false;
    bool AnalyseNumbers = true;
    // Agent only.
    QString AgentStatus;
    bool Registered = false;
    bool HasCas = false;
    QString CasExnComplNum;
    bool IsAgent() const { return Kind == TMarkedKind::mkAgent; }
    bool Marked() const { return Kind != TMarkedKind::mkNone; }
};

struct TCallPlanInput {
    TMarkedFacts Marked;
    // The dial box: the selected item's field id (-1: none), its number, whether its field is a
    // phone field; the item count; the dial edit's text.
    int SelectedField = -1;
    QString SelectedNumber;
    bool SelectedIsPhoneField = false;
    int DialItems = 0;
    QString DialText;
    // The search box: what its text means, whether it has the focus, and a taken entry of its list
    // (none while the box keeps no entries) with its analysis flag.
    TQuickAction QuickAction = qaSearch;
    bool SmartBoxFocused = false;
    bool SmartItemTaken = false;
    bool SmartItemAnalyse = true;
    // The marked person is a "marvin" one of the current directory that has no local number plan.
    bool CompleteExtensionApplies = false;
    // The current directory has no local number plan (direct transfer's complete extension).
    bool DirectoryWithoutLocalPlan = false;
    QString OwnUserName;
    std::function<bool(TAgentFunction)> Active;
    bool CanCallBreakThrough = false;
    bool DirectTransferRight = false;
    bool CanEnQCallP = false, CanEnQCallPInq = false, CanEnQChatP = false, CanEnQChatPInq = false,
         CanEnQMailP = false;
    bool CallToVoiceMail = false;
    // The active contact (none: ContactId 0).
    int ContactId = 0;
    QString ContactMedia;
    bool ContactIsMailServer = false, ContactIsChat = false, ContactIsIvr = false;
    // For a marked queue: the Competence tab's queue-placement test for it.
    bool QueueCanPlace = false;
    bool CanHaveDefaultBtn = true;
    // The grid's current column is a person field that is not a mail field.
    bool CurrentColumnNotMail = false;
    bool NoRecallRequested = false;

    bool IsActive(TAgentFunction F) const { return !Active || Active(F); }
    bool VoiceMailSelected() const;
};

enum class TCallOp {
    coNone,
    coToNumber,
    coToAgent,
    coThroughToAgent,
    coThroughForwardedInCas,
    coByRequirement,
    coDirectTransfer,
};

// One operation of the main window's make-call family with its arguments.
struct TCallStep {
    TCallOp Op = TCallOp::coNone;
    QString Number, Option, AgentName, DomainName, Destination;
    // Through a forwarded directory person: the agent's attendance-system person, else the marked
    // person; and whether the complete extension is asked.
    bool ThroughCasPerson = false;
    bool UseCompleteExn = false;
    // The history entry after success: none, a number for a field (attributed to the agent's
    // attendance person when OnCas), or the taken search-box entry marked used.
    bool Record = false;
    int HistoryField = -1;
    QString HistoryNumber;
    bool HistoryOnCas = false;
    bool MarkItemUsed = false;
};

// The call button of the Person tab (a marked queue: by requirement with it as domain).
TCallStep PlanCall(const TCallPlanInput& In);
TCallStep PlanCallWithoutAnalysis(const TCallPlanInput& In);
// None when nothing Telepo is marked.
TCallStep PlanCallThroughTelepo(const TCallPlanInput& In);
TCallStep PlanDirectTransfer(const TCallPlanInput& In);
TCallStep PlanDirectTransferWithoutAnalysis(const TCallPlanInput& In);

// The place-in-queue request of the marked person: towards a predefined agent or domain, or
// towards a user extension (ForUE).
struct TQueuePlan {
    bool ForUE = false;
    QString AgentName, Domain, UserExtension, RecordId, Source, UcDirName;
    bool WithRecall = false;
    bool SuppressDirectRecall = false;
};
TQueuePlan PlanQueueMarked(const TCallPlanInput& In, const QString& CurrentUcDir);
// A chosen queue: the personal queue names the agent user, any other its domain.
TQueuePlan PlanQueueChosen(bool PersonalQueue, const QString& OwnUserName, const QString& Domain);

// The Person tab's buttons and actions.
struct TFinderButtonStates {
    bool Call = false; // btnCall2, actCallEnquire, btnCallExtras
    bool CallWithoutAnalysis = false;
    bool CallThroughTelepo = false;
    bool CallToVoiceMail = false;
    bool DirectTransfer = false; // and its extras, without analysis, to voice mail
    bool Mail = false;
    bool ToQ = false;
    bool ToQExtras = false;
    bool CallDefault = false;
    // The call action's caption, btnCall2's, and the Telepo action's.
    QString CallCaption, CallButtonCaption, TelepoCaption;
    bool CallThroughGlyph = false;
    QString ToQInfo;
};
TFinderButtonStates EvaluateFinderButtons(const TCallPlanInput& In);

// imgToQInfo's texts.
QString ToQInfoPersonalQueueText();
QString ToQInfoForwardedText();
QString ToQInfoNoAnalysisText();
QString ToQInfoModifiedText();
