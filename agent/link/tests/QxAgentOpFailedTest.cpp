// The handling of operation failures: from the failure and the agent's facts to the dialog, the
// main-window and agent-user calls, the conversation entries and the log, as a table whose texts
// are the system's own wording.
#include "agent/link/QxAgentOpFailedU.h"

#include "QxCommon/tests/LogCapture.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/core/testsupport/FakeAgentFacades.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace QxAgentOpFailedTestFile {

namespace {

// A parameter of the failure: L literal, I identifier, N number text.
struct Param {
    // The spelling is part of the case: the sendMessage rows give the destination as
    // "destinationAdress" and expect a conversation entry, while the sendMessage row that spells
    // it with two d's expects the dialog instead.
    const char* Name;
    char Kind;
    // Numbers are kept as text too, so that a row can hold 99999999999, which does not fit 32
    // bits, and check that no contact callback follows from it.
    const char* Value;
};

// One failure with the agent's facts, and what must come of it. Calls and log entries are both
// checked for completeness, so an extra one fails the row just as a missing one does.
struct Row {
    const char* name;
    // The wire name. A generic text shows it through its wording, as "Make call" for createCall,
    // or just as it stands where the row expects no wording, as with frobnicate.
    const char* op;
    // Worded in the generic text like the operation: busy reads "Busy or wrong number" and
    // gremlins stays gremlins. The exception is unexpectedEvent, after which the text ends with
    // nothing in the reason's place.
    const char* reason;
    // Minor keeps the dialog away but not the rest: the askForContact row with attMsgBusy still
    // expects its callback, and the text still goes to the log.
    TOpFailedSeverity severity;
    // The generic text appends 17 as " [17]" and leaves 0 out. Special texts follow their own
    // pattern, so the expected constants below carry the number, a different one, or none.
    int id;
    std::vector<Param> params; // empty: no parameter list at all
    // Takes part in choosing the flag calls: for attMsgInvalidUserId, "marvin" expects
    // SetMarvinInvalidUserId ahead of the dialog, while "ocs" expects the dialog alone.
    const char* attendance;
    // Decides between the two Marvin texts when casLogin fails with marvinInvalidUserId: true
    // expects MarvinExternal, false MarvinOwn.
    bool externalDirectories;
    // Where a row expects both, flag calls stand before the dialog and contact callbacks after it.
    QStringList calls;          // main-window and agent-user calls, in order
    // A special text that is shown is expected twice, a generic one once. A Minor failure leaves
    // NotShown and then the special text, or one entry with an empty description when only the
    // generic text would apply.
    QStringList logs;           // descriptions of the entries written, in order; "!" marks an error entry
};

// GoogleTest finds this overload through the namespace of Row and names the row in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const Row& R, std::ostream* Os) { *Os << R.name; }

const auto Major = TOpFailedSeverity::Major;
const auto Minor = TOpFailedSeverity::Minor;
// Includes the recorded call and its flags, so it can only head rows whose dialog has flags 0. The
// casLogin row with an unknown reason spells out its own string with flags 2.
const QString Generic = QStringLiteral("ShowInformation 0 The following operation could not be carried out: \r\n");
// Expected as the first of two entries when a special message is withheld from the dialog; the
// second holds the text itself or the *ShowNoMsg* marker.
const QString NotShown = QStringLiteral("No op failed msg shown to user");

// The caller owns the list, and the failure is later given only a bare pointer to it.
std::unique_ptr<TKeyValueList> MakeParams(const std::vector<Param>& Params)
{
    // Null and a list that lacks the wanted parameter are different cases: askForContact without a
    // list expects no error entry, while activateContact with only "other" in its list does expect
    // one.
    if (Params.empty())
        return nullptr;
    auto list = std::make_unique<TKeyValueList>();
    for (const Param& p : Params) {
        const QString name = QString::fromLatin1(p.Name);
        const QString value = QString::fromLatin1(p.Value);
        if (p.Kind == 'L')
            list->SetAsLiteral(name, value);
        else if (p.Kind == 'I')
            list->SetAsIdentifier(name, value);
        else
            list->SetAPIAsNum(name, value);
    }
    return list;
}

// The log is searched for descriptions without line breaks, so an expected text must lose its own
// first: "a\r\n\r\nb" becomes "ab". Text is taken by value because remove changes the string it is
// called on.
QString Stripped(QString Text)
{
    return Text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

class OpFailedTable : public testing::TestWithParam<Row> {};

// Runs one row: sets up the agent's facts, passes the failure to HandleOpFailedMsg once, then
// compares the recorded calls and walks through the captured log from front to back.
TEST_P(OpFailedTable, HandlesFailure)
{
    const Row& row = GetParam();
    // Has to be running before the failure is handled, because the entries are checked in the text
    // it captured.
    TLogCapture log;
    ASSERT_TRUE(log.Started());
    ixotest::FakeOpFailedEnv env;
    env.AttendanceSystem = QString::fromLatin1(row.attendance);
    env.ExternalDirectories = row.externalDirectories;
    // This number and the code below appear literally in LightModeShown, and the number in
    // LightModeLogged too, so a change here must be made there as well.
    env.PollNumber = QStringLiteral("0800123");
    env.LoginDTMF = QStringLiteral("4711,,9#");

    // Must stay alive until HandleOpFailedMsg has returned, since the failure holds only the
    // pointer.
    const auto params = MakeParams(row.params);
    TOpFailure failure;
    failure.ErrorId = row.id;
    failure.Funct = QString::fromLatin1(row.op);
    failure.Reason = QString::fromLatin1(row.reason);
    failure.Severity = row.severity;
    failure.ParameterList = params.get();
    HandleOpFailedMsg(failure, env);

    // The comparison covers order, flags and full texts. A row with {} demands that no call was
    // recorded at all.
    EXPECT_EQ(env.Calls, row.calls);

    const QString text = log.Text();
    // The block that follows the description in a debug entry. The first arg fills %1 and %2
    // together and the second fills %3, so createCall, busy and 17 give "Operation=createCall,
    // Reason=busy, ErrorId=17".
    const QString standard = QStringLiteral("\r\n<Parameters>:Operation=%1, Reason=%2, ErrorId=%3\r\n")
                                 .arg(failure.Funct, failure.Reason)
                                 .arg(row.id);
    // Start of the search for the next entry. It only moves forward, which is what enforces the
    // order of the row's list.
    qsizetype from = 0;
    for (const QString& entry : row.logs) {
        const bool error = entry.startsWith(QLatin1Char('!'));
        const QString wanted = QStringLiteral("<Loglevel>: ") + (error ? QStringLiteral("ERROR") : QStringLiteral("DEBUG"))
            + QStringLiteral("\r\n");
        // What follows the description makes the match exact: for the entry "" the parameter block
        // must come right after the heading, so a description with text in it does not match. An
        // error entry must end in a line break there instead.
        const qsizetype at = text.indexOf(QStringLiteral("<Description>: ") + Stripped(error ? entry.mid(1) : entry)
                                              + (error ? QStringLiteral("\r\n") : standard),
                                          from);
        // Fatal, because the position is used in the checks below and -1 would make them
        // meaningless.
        ASSERT_GE(at, 0) << "missing log entry: " << entry.toStdString() << "\nlog:\n" << text.toStdString();
        // Searches backwards from the description for the nearest line with the wanted level. If
        // the previous entry matched at 200, from is 201, and a level line found at 150 belongs to
        // an earlier entry, which means this one was written at another level.
        EXPECT_GT(text.lastIndexOf(wanted, at), from - 1) << entry.toStdString();
        // One past the start of this match, so a text listed twice needs two entries in the log
        // and cannot match the same one again.
        from = at + 1;
    }
    // Catches entries the row does not list, which the search above would pass over.
    EXPECT_EQ(text.count(QStringLiteral("<Description>: ")), row.logs.size()) << text.toStdString();
    // The voice-mail log-in code is shown, never logged.
    EXPECT_FALSE(text.contains(env.LoginDTMF));
}

const QString LightModeShown = QStringLiteral(
    "Call cannot be completed since you are logged in in Light Mode.\r\n\r\nOn telephone dial: 0800123 and enter code: 4711,,9#\r\n\r\nCommas in the code mean that a pause is needed between the numbers when entering the code\r\nIf no telephone number is defined to call voice mail, please contact your system administrator.");
// Differs from LightModeShown only in the *** that replaces the code; the telephone number stays
// readable in the log.
const QString LightModeLogged = QStringLiteral(
    "Call cannot be completed since you are logged in in Light Mode.\r\n\r\nOn telephone dial: 0800123 and enter code: ***\r\n\r\nCommas in the code mean that a pause is needed between the numbers when entering the code\r\nIf no telephone number is defined to call voice mail, please contact your system administrator.");
// The number in brackets is the ErrorId of the row using the text, here 5, joined on without a
// blank. That row is Minor, so the text is expected in the log only.
const QString ActivationBusy = QStringLiteral(
    "The activity could not be cleared in your presence system since the telephone line is busy.\r\nThe activity has been cleared in Ixo, but you must check your status in your presence system before activation.[5]");
// Serves two outcomes: with a destination it is the text of the conversation entry, and without a
// readable one it is shown in the dialog.
const QString NotLoggedIn = QStringLiteral("The receiving agent is not logged in. The message was not sent.[3]");
const QString ImDisabled = QStringLiteral(
    "The message was not delivered because capability to send Lync-messages has been disabled by the administrator.[9]");
const QString InvalidCredentials = QStringLiteral(
    "Login to Lync failed due to invalid credentials.\r\nYou will not be able to see presence for other users or to send Instant Messages, and your presence in Lync will not be automatically updated from Ixo Vazad.\r\nIf you want to try again you must restart Ixo Vazad.[2]");
// The two blanks before "automatically" belong to the expected wording; the comparison is exact,
// so tidying them here breaks the row.
const QString CmgInvalid = QStringLiteral(
    "Your CMG id is not correctly configured. You will not be able to see presence for other users, and your presence in CMG will not be  automatically updated from Ixo Vazad.[6]");
// Ends in the fixed number 14066 after a blank, although its row passes ErrorId 6. The variant for
// the own directory below does carry the 6.
const QString MarvinExternal = QStringLiteral(
    "Your Marvin id is not correctly configured. Your presence in Marvin will not be automatically updated from Ixo Vazad. You will not be able to see users in your own directory. You might still be able to search for users in other directories. [14066]");
const QString MarvinOwn = QStringLiteral(
    "Your Marvin id is not correctly configured. You will not be able to see presence for other users or to send messages, and your presence in Marvin will not be automatically updated from Ixo Vazad.[6]");
// The row with this text also expects SetOcsEnabled 0 twice before the dialog, and a single call
// would fail it.
const QString NotEnabledForLync = QStringLiteral(
    "You are not enabled for Lync. You will not be able to see presence for other users or to send Instant Messages, and your presence in Lync will not be automatically updated from Ixo Vazad.[1]");
const QString PresenceNotResponding = QStringLiteral(
    "The presence system is not responding.\r\nPlease check your status in your presence system.[1]");
// Used by two rows that differ in the attendance system; the text must stay the same while the
// flag call comes and goes.
const QString SetAttendantInvalid = QStringLiteral(
    "The activity has been set in Ixo, but was not received by your presence system due to invalid configuration.\r\nTry to set the presence information manually and\r\nplease contact your system administrator.[8]");
const QString NoAnswer = QStringLiteral(
    "A contact that was routed to you was not answered.\r\nIxo Vazad will be set in status Paused\r\nError code [12]");
// Unlike the generic text, this one shows the id even when it is 0.
const QString CtcTimeout = QStringLiteral(
    "There has been a timeout in the communication with the switch. This may result in some instability and error messages.\r\nIf an operation fails, please try again.\r\nIf the problem remains, you must restart Ixo Vazad.[0]");
// Carries no number, although its row passes ErrorId 3.
const QString Rebooting = QStringLiteral(
    "The switch is rebooting. You will be logged out.\r\nPlease wait a while before trying to log in again.");
// The 14022 is fixed text: the row passes ErrorId 9, which must not appear.
const QString EnquiryDropped = QStringLiteral(
    "Enquiry could not be initiated because the original call has been dropped.\r\n[14022]");
// MultiHead followed by the detail for attMsgTimeOut. The blank before the second-last line break
// is part of the wording.
const QString MultiTimeOut = QStringLiteral(
    "Failed to set/clear activity for one or more users.\r\nThe presence system is not responding.\r\nThe activity has been changed in Ixo \r\nbut was not received by your presence system.[8]");
// What remains of the multi-user text when the reason has no detail of its own; the ErrorId 8 of
// that row is then left out as well.
const QString MultiHead = QStringLiteral("Failed to set/clear activity for one or more users.");
// Here a blank stands before the bracket, in contrast to most texts in this group.
const QString FunctionalityOff = QStringLiteral("The functionality is not yet enabled in your presence system [7]");
const QString PresenceBroken = QStringLiteral(
    "The connection to the presence system is broken.\r\nThe activity has been changed in Ixo \r\nbut was not received by your presence system.[7]");
const QString DirectTransfer = QStringLiteral(
    "Direct transfer could not be completed.\r\nThe chosen phone number might be busy or invalid.\r\n[4]");
const QString BadValue = QStringLiteral(
    "Failed to schedule a new contact because one of the entered values is not valid.\r\nPlease verify data and try again.\r\nIf the problem remains please contact your system administrator and report error code [6]");
// Expected when the parameter emailIncPull has the value emailAddressMissing. The row with
// emailIncPush set to ok falls back to the generic text instead.
const QString NoEmail = QStringLiteral(
    "You do not have a valid email address.\r\nFailed to log on to the following services: Incoming email");

// Builds the string recorded for a dialog: Shown("x", 2) gives "ShowInformation 2 x". The casLogin
// rows expect flags 2, the other rows 0.
QString Shown(const QString& Text, int Flags = 0)
{
    return QStringLiteral("ShowInformation %1 ").arg(Flags) + Text;
}

// Must stay below the constants it uses: objects at namespace scope in one file are initialised in
// the order of their definition, so a row placed above its text would copy a string not yet built.
const Row Rows[] = {
    // Showing, severity and the generic text.
    {"MinorSpecialShowsNothingButCallsBack", "askForContact", "attMsgBusy", Minor, 5, {{"contactId", 'N', "7"}}, "", false,
     {"AskForContactFailed 7"}, {NotShown, ActivationBusy}},
    {"GenericWithoutId", "createCall", "busy", Major, 0, {}, "", false,
     {Generic + "Make call\r\n\r\nBusy or wrong number"}, {"Make call\r\n\r\nBusy or wrong number"}},
    {"GenericWithId", "createCall", "busy", Major, 17, {}, "", false,
     {Generic + "Make call\r\n\r\nBusy or wrong number [17]"}, {"Make call\r\n\r\nBusy or wrong number [17]"}},
    {"GenericMinorShowsNothing", "createCall", "busy", Minor, 17, {}, "", false, {}, {""}},
    {"ShowNoMsgRow", "alternateCalls", "noCall", Major, 1, {}, "", false, {}, {NotShown, "*ShowNoMsg*"}},
    {"UnmatchedGroupFallsToGeneric", "getServiceDomainStatus", "wrongState", Major, 0, {}, "", false,
     {Generic + "getServiceDomainStatus\r\n\r\nNot allowed in this state"},
     {"getServiceDomainStatus\r\n\r\nNot allowed in this state"}},
    {"UnexpectedEventHasNoReasonText", "frobnicate", "unexpectedEvent", Major, 0, {}, "", false,
     {Generic + "frobnicate\r\n\r\n"}, {"frobnicate\r\n\r\n"}},
    {"UnknownReasonShownByWireName", "dropCall", "gremlins", Major, 2, {}, "", false,
     {Generic + "Drop call\r\n\r\ngremlins [2]"}, {"Drop call\r\n\r\ngremlins [2]"}},
    {"PhoneLineUsedOnEnquiry", "initiateInquiryByRequirement", "phoneLineUsed", Major, 0, {}, "", false,
     {Generic + "Initiate enquiry by requirement\r\n\r\nThe receiving agent is busy"},
     {"Initiate enquiry by requirement\r\n\r\nThe receiving agent is busy"}},
    {"PhoneLineUsedElsewhere", "transferCall", "phoneLineUsed", Major, 0, {}, "", false,
     {Generic + "Transfer contact\r\n\r\nThe phone line is already in use."},
     {"Transfer contact\r\n\r\nThe phone line is already in use."}},
    {"ReasonTextWordingKept", "changeContactDataKey", "badValue", Major, 0, {}, "", false,
     {Generic + "Change contact data\r\n\r\nEntered values is invalid"}, {"Change contact data\r\n\r\nEntered values is invalid"}},
    {"ReasonTextTrailingBlank", "placeInQueue", "noIvrLines", Major, 0, {}, "", false,
     {Generic + "Place in queue\r\n\r\nThere are no IVR lines available.\r\nIf this a recurrent problem please contact your system administrator and report error code "},
     {"Place in queue\r\n\r\nThere are no IVR lines available.\r\nIf this a recurrent problem please contact your system administrator and report error code "}},
    // Rows for any operation and the first matching group.
    {"CtcTimeoutAppendsIdZero", "createCall", "ctcTimeout", Major, 0, {}, "", false, {Shown(CtcTimeout)}, {CtcTimeout, CtcTimeout}},
    {"SwitchRebootingHasNoId", "setWorkLevel", "tgwShuttingDown", Major, 3, {}, "", false, {Shown(Rebooting)}, {Rebooting, Rebooting}},
    {"EnquiryDropped", "initiateInquiry", "noCall", Major, 9, {}, "", false, {Shown(EnquiryDropped)}, {EnquiryDropped, EnquiryDropped}},
    {"EnquiryOtherReasonIsGeneric", "initiateInquiry", "busy", Major, 0, {}, "", false,
     {Generic + "Initiate enquiry\r\n\r\nBusy or wrong number"}, {"Initiate enquiry\r\n\r\nBusy or wrong number"}},
    {"IdOnNewLine", "directTransferCall", "tapiError", Major, 4, {}, "", false, {Shown(DirectTransfer)}, {DirectTransfer, DirectTransfer}},
    {"ErrorCodeSuffix", "addCallback", "badValue", Major, 6, {}, "", false, {Shown(BadValue)}, {BadValue, BadValue}},
    {"NoAnswerFormatted", "deliverContact", "noAnswer", Major, 12, {}, "", false, {Shown(NoAnswer)}, {NoAnswer, NoAnswer}},
    {"MultiUserWithDetail", "setPresenceMsgMulti", "attMsgTimeOut", Major, 8, {}, "", false, {Shown(MultiTimeOut)}, {MultiTimeOut, MultiTimeOut}},
    {"MultiUserWithoutDetail", "setAttendantMsgCasMulti", "gremlins", Major, 8, {}, "", false, {Shown(MultiHead)}, {MultiHead, MultiHead}},
    {"FutureActivityTrailingBlank", "deleteFutureActivity", "telepoFunctionalityOff", Major, 7, {}, "", false,
     {Shown(FunctionalityOff)}, {FunctionalityOff, FunctionalityOff}},
    {"PresenceTrailingBlank", "clearPresenceMsg", "attMsgNoConnection", Major, 7, {}, "", false, {Shown(PresenceBroken)}, {PresenceBroken, PresenceBroken}},
    // Service log-in.
    {"ServiceLoginEmailMissing", "setWorkLevel", "serviceLoginFailed", Major, 2, {{"emailIncPull", 'I', "emailAddressMissing"}}, "", false,
     {Shown(NoEmail)}, {NoEmail, NoEmail}},
    {"ServiceLoginOtherwiseGeneric", "setWorkLevel", "serviceLoginFailed", Major, 2, {{"emailIncPush", 'I', "ok"}}, "", false,
     {Generic + "Set work level\r\n\r\nFailed to log on to service [2]"}, {"Set work level\r\n\r\nFailed to log on to service [2]"}},
    // The voice-mail code is shown and masked in the log.
    {"LightModeCodeMaskedInLog", "createCallToAAP", "lightMode", Major, 1, {}, "", false, {Shown(LightModeShown)},
     {LightModeLogged, LightModeLogged}},
    {"LightModeMinorLogsMasked", "createCallToAAP", "lightMode", Minor, 1, {}, "", false, {}, {NotShown, LightModeLogged}},
    // Instant messages.
    {"MessageToAbsentAgent", "message", "agentNotLoggedIn", Major, 3, {{"destinationAddress", 'L', "bob@ixo"}}, "", false,
     {"AddConversationEntry system|bob@ixo||agent|" + NotLoggedIn + "|0|0"}, {NotShown, "*ShowNoMsg*"}},
    {"MessageOtherReasonNoEntry", "message", "gremlins", Major, 3, {{"destinationAddress", 'L', "bob@ixo"}}, "", false,
     {}, {NotShown, "*ShowNoMsg*"}},
    {"MessageWithoutDestinationShown", "message", "agentNotLoggedIn", Major, 3, {}, "", false, {Shown(NotLoggedIn)},
     {NotLoggedIn, NotLoggedIn}},
    {"MessageDestinationOfOtherKindReadsEmpty", "message", "agentNotLoggedIn", Major, 3,
     {{"destinationAddress", 'I', "bob"}}, "", false, {Shown(NotLoggedIn)}, {NotLoggedIn, NotLoggedIn}},
    {"SendMessageOcsSource", "sendMessage", "ocsIMDisabled", Major, 9, {{"destinationAdress", 'L', "sip:eve"}}, "", false,
     {"AddConversationEntry system|sip:eve||ocs|" + ImDisabled + "|0|0"}, {NotShown, "*ShowNoMsg*"}},
    {"SendMessageMarvinSource", "sendMessage", "marvinSendMsgFailed", Major, 4, {{"destinationAdress", 'L', "eve"}}, "", false,
     {"AddConversationEntry system|eve||marvin|The presence system is not responding.\r\nThe message was not sent.[4]|0|0"},
     {NotShown, "*ShowNoMsg*"}},
    {"SendMessageReadsOneD", "sendMessage", "ocsIMDisabled", Major, 9, {{"destinationAddress", 'L', "sip:eve"}}, "", false,
     {Shown(ImDisabled)}, {ImDisabled, ImDisabled}},
    // Attendance-system log-in: flags, hidden-window dialog.
    {"CasInvalidCredentials", "casLogin", "adInvalidCredentials", Major, 2, {}, "ocs", false,
     {"SetAdInvalidCredentials 1", "SetOcsEnabled 0", Shown(InvalidCredentials, 2)}, {InvalidCredentials, InvalidCredentials}},
    {"CasCmgTwoBlanks", "casLogin", "cmgInvalidUserId", Major, 6, {}, "cmg", false,
     {"SetCMGInvalidUserId", Shown(CmgInvalid, 2)}, {CmgInvalid, CmgInvalid}},
    {"CasMarvinExternalDirectories", "casLogin", "marvinInvalidUserId", Major, 6, {}, "marvin", true,
     {"SetMarvinInvalidUserId", Shown(MarvinExternal, 2)}, {MarvinExternal, MarvinExternal}},
    {"CasMarvinOwnDirectory", "casLogin", "marvinInvalidUserId", Major, 6, {}, "marvin", false,
     {"SetMarvinInvalidUserId", Shown(MarvinOwn, 2)}, {MarvinOwn, MarvinOwn}},
    {"CasNotEnabled", "casLogin", "ocsAgentNotEnabled", Major, 1, {}, "ocs", false,
     {"SetOcsEnabled 0", "SetOcsEnabled 0", Shown(NotEnabledForLync, 2)}, {NotEnabledForLync, NotEnabledForLync}},
    {"CasTechnicalOnOcs", "casLogin", "adConfigMissing", Major, 1, {}, "ocs", false,
     {Shown("Login to Lync failed due to technical problems.[1]", 2)},
     {"Login to Lync failed due to technical problems.[1]", "Login to Lync failed due to technical problems.[1]"}},
    {"CasTechnicalElsewhere", "casLogin", "attMsgNoClient", Major, 1, {}, "marvin", false,
     {Shown(PresenceNotResponding, 2)}, {PresenceNotResponding, PresenceNotResponding}},
    {"CasUnknownReasonGenericStillFlag2", "casLogin", "gremlins", Major, 0, {}, "ocs", false,
     {"ShowInformation 2 The following operation could not be carried out: \r\ncasLogin\r\n\r\ngremlins"},
     {"casLogin\r\n\r\ngremlins"}},
    {"InvalidUserIdOtherSystemNoFlag", "setAttendantMsg", "attMsgInvalidUserId", Major, 8, {}, "ocs", false,
     {Shown(SetAttendantInvalid)}, {SetAttendantInvalid, SetAttendantInvalid}},
    {"InvalidUserIdMarvin", "setAttendantMsg", "attMsgInvalidUserId", Major, 8, {}, "marvin", false,
     {"SetMarvinInvalidUserId", Shown(SetAttendantInvalid)}, {SetAttendantInvalid, SetAttendantInvalid}},
    // Contact callbacks read leniently.
    {"ActivateContactCallback", "activateContact", "noContact", Major, 0, {{"contactId", 'N', "12"}}, "", false,
     {Generic + "Activate contact\r\n\r\nThe contact does not exist", "ActivateContactFailed 12"},
     {"Activate contact\r\n\r\nThe contact does not exist"}},
    {"ContactIdNotANumberSkipsCallback", "askForContact", "noContact", Minor, 0, {{"contactId", 'L', "12"}}, "", false, {},
     {"!Failed contact without a valid contact id", ""}},
    {"ContactIdMissingSkipsCallback", "activateContact", "noContact", Minor, 0, {{"other", 'N', "12"}}, "", false, {},
     {"!Failed contact without a valid contact id", ""}},
    {"ContactIdTooLargeSkipsCallback", "activateContact", "noContact", Minor, 0, {{"contactId", 'N', "99999999999"}}, "", false, {},
     {"!Failed contact without a valid contact id", ""}},
    {"NoParameterListNoCallback", "askForContact", "noContact", Minor, 0, {}, "", false, {}, {""}},
};

// The row's name becomes part of the test name, so GoogleTest needs it to be unique in the table
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, OpFailedTable, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& Info) { return std::string(Info.param.name); });

} // namespace

} // namespace QxAgentOpFailedTestFile
