/*
 * Translates enum members to words and back through four constant record tables. Going from word
 * to member scans a table and falls back to its closing member when nothing matches. Going from
 * member to word either uses the member as the row index, which ties the row order to the enum, or
 * scans for the record and gives an empty QString when there is none. Feedback statuses also have
 * display texts, which are translated at each call and matched back against the translation then
 * in force.
 */
#include "QxCommon/AgentConstantsU.h"

#include <QCoreApplication>

// Rows must follow the order of TAgentFunction, because AgentFunctionToString uses the member as
// the row index: afDTMF is 18, and row 18, counted from 0, holds "sendDtmf". A forgotten row still
// compiles, but it shifts the later ones and leaves a null Str at the end.
const TStrAgentFunction StrAgentFunctions[AgentFunctionCount] = {
    {"acceptIncCall", afAcceptIncCall},
    {"acceptIncCallUnknown", afAcceptIncCallUnknown},
    {"activateAgent", afActivateAgent},
    {"activateContact", afActivateContact},
    {"activateContactAndPark", afActivateContactAndPark},
    {"alternateCalls", afAlternateCalls},
    {"askForContact", afAskForContact},
    {"askForContactAndPark", afAskForContactAndPark},
    {"askForContactNotReady", afAskForContactNotReady},
    {"askForVIPContact", afAskForVIPContact},
    {"assocCalls", afAssocCalls},
    {"directTransferCall", afDirectTransferCall},
    {"cancelInquiry", afCancelInquiry},
    {"cancelOutCall", afCancelOutCall},
    {"cancelRepeat", afCancelRepeat},
    {"changeContactData", afChangeContactData},
    {"createCall", afCreateCall},
    {"dropCall", afDropCall},
    {"sendDtmf", afDTMF},
    {"feedback", afFeedback},
    {"initiateInquiry", afInitiateInquiry},
    {"initiateInquiryByRequirement", afInitiateInquiryByRequirement},
    {"logoutDomain", afLogoutDomain},
    {"makeConference", afMakeConference},
    {"muteCall", afMuteCall},
    {"neverArrived", afNeverArrived},
    {"parkContact", afParkContact},
    {"pauseAgent", afPauseAgent},
    {"placeInQueue", afPlaceInQueue},
    {"placeInInqPQ", afPlaceInInqPQ},
    {"placeInPQ", afPlaceInPQ},
    {"rescheduleContact", afRescheduleContact},
    {"retrieveCall", afRetrieveCall},
    {"setWorkLevel", afSetWorkLevel},
    {"terminateWrapup", afTerminateWrapup},
    {"transferCall", afTransferCall},
    {"unmuteCall", afUnMuteCall},
    {"startRecordCall", afStartRecord},
    {"stopRecordCall", afStopRecord},
    {"createCallToAAP", afCreateCallToAAP},
    {"announceAAPMessage", afAnnounceAAPMessage},
    {"connectDialer", afConnectDialer},
    {"dialerConnecting", afDialerConnecting},
    {"verifyDialerConnection", afVerifyDialerConnection},
    {"verifyDialerDisconnected", afVerifyDialerDisconnected},
    {"showCampStat", afShowCampStat},
    {"dialerCalling", afDialerCalling},
    {"showDomainStatus", afShowDomainStatus},
    {"acceptContact", afAcceptContact},
    {"dropContact", afDropContact},
    {"retrieveContact", afRetrieveContact},
    {"transferContact", afTransferContact},
    {"sendChatEntry", afSendChatEntry},
    {"sendMail", afSendMail},
    {"sendReplyMail", afSendReplyMail},
    {"showMail", afShowMail},
    {"getMail", afGetMail},
    {"showMailReply", afShowMailReply},
    {"sendSms", afSendSms},
    {"cobConfig", afCobConfig},
    {"coBrowse", afCoBrowse},
    {"", afUnknown},
};

// Searched by value in both directions, so the row order does not matter as long as each level
// appears once.
const TStrWorkLevel StrWorkLevels[wlUnknown + 1] = {
    {"queue", wlQueue},
    {"inquiry", wlInquiry},
    {"private", wlPrivate},
    {"", wlUnknown},
};

const TStrFeedbackStatus StrFeedbackStatuses[FeedbackStatusCount] = {
    {"busy", fsBusy},
    {"wrongNumber", fsWrongNumber},
    {"numberChanged", fsNumberChanged},
    {"faxOrModemTone", fsFaxOrModemTone},
    {"noAnswer", fsNoAnswer},
    {"answeringMachine", fsAnsweringMachine},
    {"reestablishLater", fsReestablishLater},
    {"endContact", fsEndContact},
    {"customerNotReached", fsCustomerNotReached},
    {"callRefusal", fsCallRefusal},
    {"telephonyError", fsTelephonyError},
    {"close", fsClose},
    {"declined", fsDeclined},
    {"inapplicable", fsInapplicable},
    {"", fsUnknown},
};

// The rows do not follow the enum: gpLeft is 0, but row 0 is "Above", whose member is 2. That is
// why GluePosToString scans and does not index.
const TStrGluePos StrGluePositions[gpNone + 1] = {
    {"Above", gpAbove},
    {"Below", gpBelow},
    {"Left", gpLeft},
    {"Right", gpRight},
    {"None", gpNone},
};

namespace {

// User texts, indexed by status.
const char* const FeedbackDisplayTexts[FeedbackStatusCount] = {
    QT_TRANSLATE_NOOP("AgentConstants", "Busy"),
    QT_TRANSLATE_NOOP("AgentConstants", "End contact - Wrong number"),
    QT_TRANSLATE_NOOP("AgentConstants", "Number changed"),
    QT_TRANSLATE_NOOP("AgentConstants", "Fax or modem tone"),
    QT_TRANSLATE_NOOP("AgentConstants", "No answer"),
    QT_TRANSLATE_NOOP("AgentConstants", "Answering machine"),
    QT_TRANSLATE_NOOP("AgentConstants", "Reestablish later"),
    QT_TRANSLATE_NOOP("AgentConstants", "End contact"),
    QT_TRANSLATE_NOOP("AgentConstants", "End contact - Customer not reached"),
    QT_TRANSLATE_NOOP("AgentConstants", "Call refusal"),
    QT_TRANSLATE_NOOP("AgentConstants", "Telephony error"),
    QT_TRANSLATE_NOOP("AgentConstants", "Close"),
    QT_TRANSLATE_NOOP("AgentConstants", "Declined"),
    QT_TRANSLATE_NOOP("AgentConstants", "Inapplicable"),
    QT_TRANSLATE_NOOP("AgentConstants", "unknown"),
};

// The order in which a display text is matched back to a status: the frequent outcomes first.
const TFeedbackStatus DisplayTextSearchOrder[] = {
    fsEndContact,       fsBusy,          fsWrongNumber,  fsNoAnswer,       fsAnsweringMachine,
    fsCustomerNotReached, fsNumberChanged, fsFaxOrModemTone, fsReestablishLater, fsCallRefusal,
    fsTelephonyError,   fsClose,         fsDeclined,     fsInapplicable,
};

} // namespace

TAgentFunction StringToAgentFunction(const QString& Word)
{
    for (const auto& r : StrAgentFunctions)
        if (r.Func != afUnknown && Word == QLatin1String(r.Str))
            return r.Func;
    return afUnknown;
}

QString AgentFunctionToString(TAgentFunction Func)
{
    // The enum's underlying type is unsigned, so a value can only be too large, and one upper
    // check covers the array access.
    if (int(Func) >= AgentFunctionCount)
        return QString();
    return QLatin1String(StrAgentFunctions[Func].Str);
}

// The comparison is exact: "inquiry" gives wlInquiry, while "Inquiry" passes the three named
// levels and ends in wlUnknown.
TWorkLevel StringToWorkLevel(const QString& Word)
{
    for (const auto& r : StrWorkLevels)
        if (r.Level != wlUnknown && Word == QLatin1String(r.Str))
            return r.Level;
    return wlUnknown;
}

QString WorkLevelToString(TWorkLevel Level)
{
    // Scanning needs no range check: a value without a record, say 9, runs off the loop to the
    // empty result.
    for (const auto& r : StrWorkLevels)
        if (r.Level == Level)
            return QLatin1String(r.Str);
    return QString();
}

TFeedbackStatus StringToFeedbackStatus(const QString& Word)
{
    for (const auto& r : StrFeedbackStatuses)
        if (r.Status != fsUnknown && Word == QLatin1String(r.Str))
            return r.Status;
    return fsUnknown;
}

QString FeedbackStatusToString(TFeedbackStatus Status)
{
    for (const auto& r : StrFeedbackStatuses)
        if (r.Status == Status)
            return QLatin1String(r.Str);
    return QString();
}

QString FeedbackStatusDisplayText(TFeedbackStatus Status)
{
    if (int(Status) >= FeedbackStatusCount)
        return QString();
    // QT_TRANSLATE_NOOP only marks the texts for extraction; they are translated here. The context
    // "AgentConstants" must be the same in both places or no entry is found. With no translation
    // installed, the English source text comes back.
    return QCoreApplication::translate("AgentConstants", FeedbackDisplayTexts[Status]);
}

TFeedbackStatus DisplayTextToFeedbackStatus(const QString& Text)
{
    // Each candidate is translated anew, so Text must be in the language now installed. If two
    // statuses share a translation, the earlier one in DisplayTextSearchOrder wins. fsUnknown is
    // not in that order and is reached through the final return.
    for (TFeedbackStatus s : DisplayTextSearchOrder)
        if (Text == FeedbackStatusDisplayText(s))
            return s;
    return fsUnknown;
}

TGluePos StringToGluePos(const QString& Word)
{
    // "None" matches its own record and an unrecognised word gives the same result, so a caller
    // cannot tell the two apart.
    for (const auto& r : StrGluePositions)
        if (Word == QLatin1String(r.Str))
            return r.Pos;
    return gpNone;
}

QString GluePosToString(TGluePos Pos)
{
    for (const auto& r : StrGluePositions)
        if (r.Pos == Pos)
            return QLatin1String(r.Str);
    return QString();
}
