/*
 * Turns a failed operation reported by the server into what the user sees, what the log records
 * and which environment flags change. HandleOpFailedMsg drives it: it first asks
 * OpFailedSpecialText for wording tied to the operation and reason, then updates the environment,
 * then shows that wording or, if there is none, a general text built from OpFailedOperationName
 * and OpFailedReasonText. An empty string means "no special wording" throughout, while
 * OpFailedShowNoMsg means "say nothing to the user", so the two must stay distinct. A second,
 * masked copy of the text travels alongside for the log. Contact requests that failed are handed
 * back through the environment at the end.
 */
#include "agent/link/QxAgentOpFailedU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/SysUtilsU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include <initializer_list>

namespace {

const QString Module = QStringLiteral("TQxAgent");
// Fills the first placeholder of the unanswered-contact text; the other texts spell the program
// name out inside their literals, so changing this constant alone does not rename the program
// everywhere.
const QString Program = QStringLiteral("Ixo Vazad");

// Exact, case-sensitive match against a short list of names. An empty list gives false, and the
// names are read as Latin-1, so they should stay plain ASCII.
bool In(const QString& Value, std::initializer_list<const char*> Names)
{
    for (const char* name : Names)
        if (Value == QLatin1String(name))
            return true;
    return false;
}

// "[id]" appended directly, and the same after a line break.
QString WithId(const QString& Text, int ErrorId)
{
    // No blank is put before the bracket, so a text that needs one must end with it: "report error
    // code " and 42 give "report error code [42]", while "was not sent." and 42 give "was not
    // sent.[42]".
    return Text + QLatin1Char('[') + QString::number(ErrorId) + QLatin1Char(']');
}

QString WithIdOnNewLine(const QString& Text, int ErrorId)
{
    // The line break is joined to the text before WithId runs, so the id stands alone on the last
    // line: "Please try again" and 42 give "Please try again", a line break, then "[42]".
    return WithId(Text + QStringLiteral("\r\n"), ErrorId);
}

// The trailing blank is part of the sentence: WithId puts the bracketed id straight after it.
const QString ReportErrorCode = QStringLiteral(
    "If the problem remains please contact your system administrator and report error code ");
const QString PresenceNotResponding = QStringLiteral(
    "The presence system is not responding.\r\nPlease check your status in your presence system.");
// This text and the next say only that the presence system missed the activity. The "Changed"
// variants further down add that Ixo itself did take the change, so the two groups are not
// interchangeable.
const QString PresenceBrokenNotReceived = QStringLiteral(
    "The connection to the presence system is broken.\r\nThe activity has not been received by your presence system.");
const QString NotReceivedInvalidConfig = QStringLiteral(
    "The activity has not been received by your presence system \r\ndue to invalid configuration.");
const QString ReceivingAgentLoggedIn = QStringLiteral(
    "The activity could not be changed because the receiving agent is logged in.");
// Used where the change took effect in Ixo and only the presence system missed it, which is the
// case for the set and clear presence operations, single and multi-user.
const QString PresenceBrokenChanged = QStringLiteral(
    "The connection to the presence system is broken.\r\nThe activity has been changed in Ixo \r\nbut was not received by your presence system.");
const QString PresenceNotRespondingChanged = QStringLiteral(
    "The presence system is not responding.\r\nThe activity has been changed in Ixo \r\nbut was not received by your presence system.");
const QString ChangedInvalidConfig = QStringLiteral(
    "The activity has been changed in Ixo \r\nbut was not received by your presence system \r\ndue to invalid configuration.");
// Has no leading separator, so each caller ends its own first sentence with a blank or a line
// break before appending it.
const QString LyncNotUpdated = QStringLiteral(
    "You will not be able to see presence for other users or to send Instant Messages, and your presence in Lync will not be automatically updated from Ixo Vazad.");
// Left without a full stop on purpose of use: most branches of ActivationText add one, but the
// invalid-configuration branch carries the sentence on with " and" and a request to contact the
// administrator.
const QString ClearedCheckBeforeActivation = QStringLiteral(
    "The activity has been cleared in Ixo, but you must check your status in your presence system before activation");

// Wording for a failed log-in to the presence system, chosen by reason alone except where the
// environment decides between two variants. An unlisted reason gives an empty string, which sends
// HandleOpFailedMsg on to its general text. The environment is only read here; the flags that
// follow from a failed log-in are set in HandleOpFailedMsg.
QString CasLoginText(const TOpFailure& F, const IOpFailedEnv& Env)
{
    const QString& r = F.Reason;
    const int id = F.ErrorId;
    if (In(r, {"adInvalidCredentialsSync", "adInvalidCredentials"}))
        return WithId(QStringLiteral("Login to Lync failed due to invalid credentials.\r\n") + LyncNotUpdated
                          + QStringLiteral("\r\nIf you want to try again you must restart Ixo Vazad."),
                      id);
    // These reasons do not say which presence system is in use, so the configured one decides.
    // With "ocs", adConfigMissing and id 5 give "Login to Lync failed due to technical
    // problems.[5]"; with another system the neutral presence text is used.
    if (In(r, {"adConfigMissing", "adConfigWrong", "adUnknownError", "attMsgNoConnection", "attMsgNoClient"}))
        return WithId(Env.CustomerAttendanceSystem() == QLatin1String("ocs")
                          ? QStringLiteral("Login to Lync failed due to technical problems.")
                          : PresenceNotResponding,
                      id);
    if (r == QLatin1String("ocsAgentNotEnabled"))
        return WithId(QStringLiteral("You are not enabled for Lync. ") + LyncNotUpdated, id);
    if (r == QLatin1String("ocsUserAlreadyLoggedIn"))
        return WithId(QStringLiteral("Login to Lync failed because another agent is already logged in with that user name.\r\n")
                          + LyncNotUpdated
                          + QStringLiteral("\r\nIf you want to try again you must check your credentials and restart Ixo Vazad."),
                      id);
    if (In(r, {"ocsTimeoutToOcsSrv", "ocsConfigMissing"}))
        return WithId(QStringLiteral("Login to Lync failed since Lync is not responding. ") + LyncNotUpdated, id);
    if (r == QLatin1String("marvinInvalidUserId")) {
        // With external directories the user can still search elsewhere, so the text is milder. It
        // carries its own fixed id, 14066, and ignores F.ErrorId; the variant below appends the
        // reported id instead.
        if (Env.HasExternalDirectories())
            return QStringLiteral(
                "Your Marvin id is not correctly configured. Your presence in Marvin will not be automatically updated from Ixo Vazad. You will not be able to see users in your own directory. You might still be able to search for users in other directories. [14066]");
        return WithId(QStringLiteral(
                          "Your Marvin id is not correctly configured. You will not be able to see presence for other users or to send messages, and your presence in Marvin will not be automatically updated from Ixo Vazad."),
                      id);
    }
    if (r == QLatin1String("cmgInvalidUserId"))
        // Two blanks before "automatically": the system's wording.
        return WithId(QStringLiteral(
                          "Your CMG id is not correctly configured. You will not be able to see presence for other users, and your presence in CMG will not be  automatically updated from Ixo Vazad."),
                      id);
    if (r == QLatin1String("telepoInvalidUserId"))
        return WithId(QStringLiteral(
                          "Your Diduriroro id is not correctly configured. Your presence in Diduriroro will not be automatically updated from Ixo Vazad."),
                      id);
    // The same wording as the non-Lync case above, but without asking which system is configured.
    if (r == QLatin1String("attMsgInitialCasFailed"))
        return WithId(PresenceNotResponding, id);
    return QString();
}

// Wording for setting one's own activity when Ixo has it but the presence system may not. Reasons
// are tested one by one because each text states a different cause; an unlisted reason gives an
// empty string.
QString SetAttendantMsgText(const QString& r, int id)
{
    // Begins with a line break, so it can follow a finished sentence directly. It is added only
    // where setting the status by hand is the plain next step; the parked-contact, invalid-user
    // and Do Not Disturb texts have their own endings.
    const QString manually = QStringLiteral("\r\nTry to set the presence information manually.");
    if (r == QLatin1String("attMsgBusy"))
        return WithId(QStringLiteral("The activity has been set in Ixo, but was not received by your presence system since the telephone line is busy.")
                          + manually,
                      id);
    if (r == QLatin1String("attMsgNoClient"))
        return WithId(QStringLiteral("The connection to the presence system is broken.\r\nThe activity has been set in Ixo, but was not received by your presence system.")
                          + manually,
                      id);
    if (r == QLatin1String("attMsgNoConnection"))
        return WithId(QStringLiteral("The connection to the presence system is broken.\r\nThe activity has been set in Ixo but was not received by your presence system.")
                          + manually,
                      id);
    if (In(r, {"attMsgTimeOut", "attMsgFailedNoCti"}))
        return WithId(QStringLiteral("The presence system is not responding.\r\nThe activity has been set in Ixo, but was not received by your presence system.")
                          + manually,
                      id);
    if (r == QLatin1String("attMsgFailed"))
        return WithId(QStringLiteral("The activity has been set in Ixo but was not received by your presence system.") + manually, id);
    // Here the activity was refused outright, so the text does not claim that Ixo set it and does
    // not suggest a manual update.
    if (r == QLatin1String("autoParkedContact"))
        return WithId(QStringLiteral("Set activity is not allowed when an automatically parked contact exists."), id);
    if (r == QLatin1String("attMsgInvalidUserId"))
        return WithId(QStringLiteral("The activity has been set in Ixo, but was not received by your presence system due to invalid configuration.\r\nTry to set the presence information manually and\r\nplease contact your system administrator."),
                      id);
    if (r == QLatin1String("ocsDndFailed"))
        return WithId(QStringLiteral("Your status in Ixo was not transferred to Lync,\r\nsince Lync status is set to Do Not Disturb.\r\nTo be able to receive Ixo calls in Lync you need to remove the Do Not Disturb setting in Lync"),
                      id);
    return QString();
}

// Shared by activateAgent, askForContact and activateContact. Each text states first why the
// presence system kept the old activity, then warns the user to check it before activation.
// Unlisted reasons give an empty string.
QString ActivationText(const QString& r, int id)
{
    if (r == QLatin1String("attMsgBusy"))
        return WithId(QStringLiteral("The activity could not be cleared in your presence system since the telephone line is busy.\r\n")
                          + ClearedCheckBeforeActivation + QLatin1Char('.'),
                      id);
    if (In(r, {"attMsgNoClient", "attMsgNoConnection"}))
        return WithId(QStringLiteral("The connection to the presence system is broken.\r\n") + ClearedCheckBeforeActivation + QLatin1Char('.'), id);
    if (r == QLatin1String("attMsgTimeOut"))
        return WithId(QStringLiteral("The presence system is not responding.\r\n") + ClearedCheckBeforeActivation + QLatin1Char('.'), id);
    if (r == QLatin1String("attMsgFailed"))
        return WithId(QStringLiteral("The activity could not be cleared in your presence system.\r\n") + ClearedCheckBeforeActivation
                          + QLatin1Char('.'),
                      id);
    // Continues the shared warning instead of closing it, so the result reads "... before
    // activation and", a line break, "please contact your system administrator.[id]".
    if (r == QLatin1String("attMsgInvalidUserId"))
        return WithId(QStringLiteral("The activity could not be cleared in your presence system due to invalid configuration.\r\n")
                          + ClearedCheckBeforeActivation + QStringLiteral(" and\r\nplease contact your system administrator."),
                      id);
    return QString();
}

// A literal parameter, or empty: the server's list may lack it or carry another kind.
QString LenientLiteral(const TKeyValueList* List, const QString& Name)
{
    // The null test has to come first, since the type is asked of the list itself. Checking the
    // type before reading means a number or nested value under this name counts as absent, and
    // callers need only test for an empty string.
    if (!List || List->GetItemType(Name) != itLiteral)
        return QString();
    return List->GetAsString(Name);
}

// Writes a text with the operation, reason and id as separate fields. It does no masking itself,
// so callers must pass the masked form and never the text meant for the user. The parameter list
// is not logged.
void DebugEntry(const QString& Text, const TOpFailure& F)
{
    Log(TLogType::Debug, Module, QStringLiteral("HandleOpFailedMsg"), Text,
        {QStringLiteral("Operation=") + F.Funct, QStringLiteral("Reason=") + F.Reason,
         QStringLiteral("ErrorId=") + QString::number(F.ErrorId)});
}

// Hands the failed contact back to the main window. A list without a usable "contactId" is the
// server's fault: logged, and the callback skipped.
template <typename Callback>
void ContactCallback(const TOpFailure& F, Callback&& Call)
{
    // A missing or empty list is taken as "no contact involved" and ends quietly. Only a list that
    // has entries but no usable id gets as far as the error entry below.
    const TKeyValueList* list = F.ParameterList;
    if (!list || list->Count() == 0)
        return;
    const QString name = QStringLiteral("contactId");
    // The type is checked before the value is read as an integer, so a literal "17" is not
    // accepted as contact 17.
    if (list->GetItemType(name) == itNum) {
        const int id = list->GetAsInteger(name);
        // A numeric entry can still yield the bad-integer marker; passing that on would hand the
        // main window a contact id that means nothing.
        if (id != VevodavevBadInteger) {
            Call(id);
            return;
        }
    }
    // The raw form is logged because the entry failed the checks for a number, so neither the
    // integer nor the literal accessor would fit it.
    Log(TLogType::Error, Module, QStringLiteral("HandleOpFailedMsg"),
        QStringLiteral("Failed contact without a valid contact id"),
        {QStringLiteral("Operation=") + F.Funct, QStringLiteral("contactId=") + list->GetAsRaw(name)});
}

} // namespace

// Picks wording for a known pair of operation and reason. Results come in three kinds: a text to
// show, OpFailedShowNoMsg to keep quiet, or empty for "nothing special". Once an operation
// matches, its branch returns, even if the reason is unknown, so a later branch for the same
// operation would never be reached. MaskSecrets changes only the Light Mode text of
// createCallToAAP.
QString OpFailedSpecialText(const TOpFailure& F, const IOpFailedEnv& Env, bool MaskSecrets)
{
    const QString& op = F.Funct;
    const QString& r = F.Reason;
    const int id = F.ErrorId;

    // These two switch-wide reasons are tested before the operation, so they win over any
    // operation's own wording: createCall with ctcTimeout gets this text and not the createCall
    // branch. Moving them below the operation tests would lose them, because those branches return
    // early.
    if (r == QLatin1String("ctcTimeout"))
        return WithId(QStringLiteral("There has been a timeout in the communication with the switch. This may result in some instability and error messages.\r\nIf an operation fails, please try again.\r\nIf the problem remains, you must restart Ixo Vazad."),
                      id);
    // The id is left out here, and F.ErrorId does not appear in what the user reads.
    if (r == QLatin1String("tgwShuttingDown"))
        return QStringLiteral("The switch is rebooting. You will be logged out.\r\nPlease wait a while before trying to log in again.");

    if (In(op, {"initiateInquiry", "initiateInquiryByRequirement"})) {
        // The bracketed number is part of the literal, so F.ErrorId is not shown for these
        // reasons. The conference and transfer branches below work the same way with 14023 and
        // 14024, and createCall with 14025.
        if (In(r, {"wrongState", "receivedInWrongState", "noCall"}))
            return QStringLiteral("Enquiry could not be initiated because the original call has been dropped.\r\n[14022]");
        if (r == QLatin1String("resourceUnavailable"))
            return WithId(QStringLiteral("Enquiry call could not be initiated. This is possibly due to: \r\n1. No phone line is available to create an enquiry call\r\n2. The active call is part of a conference\r\nPlease verify the state of your telephone and try again.\r\n")
                              + ReportErrorCode,
                          id);
        return QString();
    }
    if (op == QLatin1String("conference"))
        return In(r, {"wrongState", "receivedInWrongState", "noCall"})
                   ? QStringLiteral("Conference could not be initiated because one party has dropped the call.\r\n[14023]")
                   : QString();
    if (op == QLatin1String("transferContact"))
        return In(r, {"wrongState", "receivedInWrongState", "noCall"})
                   ? QStringLiteral("Transfer could not be initiated because one party has dropped the call.\r\n[14024]")
                   : QString();
    // Alternating when one call has already gone is not worth a dialog. The marker makes
    // HandleOpFailedMsg write to the log only; returning an empty string instead would bring up
    // the general text.
    if (op == QLatin1String("alternateCalls"))
        return r == QLatin1String("noCall") ? OpFailedShowNoMsg : QString();
    if (op == QLatin1String("createCall")) {
        if (r == QLatin1String("incomingCall"))
            return QStringLiteral("Make call could not be performed since an incoming call has arrived.\r\n[14025]");
        // ReportErrorCode comes last so that the id lands right after its closing words: with id
        // 31 the text ends "report error code [31]".
        if (r == QLatin1String("resourceUnavailable"))
            return WithId(QStringLiteral("Make call could not be performed because telephone line is not accessible\r\nPlease verify that your telephone is available for outbound calls and try again.\r\n")
                              + ReportErrorCode,
                          id);
        return QString();
    }
    if (op == QLatin1String("acceptIncCall"))
        return r == QLatin1String("resourceUnavailable")
                   ? WithId(QStringLiteral("The call could not be answered because telephone line is not accessible\r\nPlease verify the state of your telephone and try again.\r\n")
                                + ReportErrorCode,
                            id)
                   : QString();
    // Any reason other than tapiError returns empty, so the user gets the general text with the
    // operation name "Direct transfer".
    if (op == QLatin1String("directTransferCall"))
        return r == QLatin1String("tapiError")
                   ? WithIdOnNewLine(QStringLiteral("Direct transfer could not be completed.\r\nThe chosen phone number might be busy or invalid."), id)
                   : QString();
    if (In(op, {"getServiceDomainStatus", "setServiceDomainStatus"}))
        return r == QLatin1String("agentNotLoggedIntoService")
                   ? WithIdOnNewLine(QStringLiteral("Login/out could not be performed since you are not logged in to the corresponding service."), id)
                   : QString();
    if (op == QLatin1String("retrieveContact"))
        return r == QLatin1String("wrongState")
                   ? WithIdOnNewLine(QStringLiteral("Call could not be retrieved in this state.\r\nPlease try again"), id)
                   : QString();
    // The cause lies in the parameter list and not in the reason, so F.Reason plays no part here.
    // If the list shows no missing address the result is empty and the general text is used.
    if (op == QLatin1String("setWorkLevel"))
        return OpFailedServiceLoginText(F.ParameterList);
    if (op == QLatin1String("createCallToAAP")) {
        if (r == QLatin1String("noNumber"))
            return WithIdOnNewLine(QStringLiteral("No number is defined to call voice mail.\r\nPlease contact your system administrator."), id);
        // The two placeholders are filled in order: the number to dial, then the log-in code.
        // Masking replaces the code with "***" but keeps the number, so the log still shows which
        // number was given. No id is added.
        if (r == QLatin1String("lightMode"))
            return Format(QStringLiteral("Call cannot be completed since you are logged in in Light Mode.\r\n\r\nOn telephone dial: %s and enter code: %s\r\n\r\nCommas in the code mean that a pause is needed between the numbers when entering the code\r\nIf no telephone number is defined to call voice mail, please contact your system administrator."),
                          {Env.AAPPollNumber(), MaskSecrets ? QStringLiteral("***") : Env.AAPLoginDTMF()});
        return QString();
    }
    if (op == QLatin1String("addCallback")) {
        if (r == QLatin1String("badValue"))
            return WithId(QStringLiteral("Failed to schedule a new contact because one of the entered values is not valid.\r\nPlease verify data and try again.\r\n")
                              + ReportErrorCode,
                          id);
        if (r == QLatin1String("duplicate"))
            return WithId(QStringLiteral("Failed to schedule a new contact because the phone number is already used in another callback record.\r\nPlease verify data and try again.\r\n")
                              + ReportErrorCode,
                          id);
        return QString();
    }
    if (op == QLatin1String("deliverContact")) {
        if (r == QLatin1String("contactDeliveryFailed"))
            return WithId(QStringLiteral("A contact that was routed to you could not be delivered because: \r\n1. The customer dropped the call\r\n2. An external call was received or initiated\r\n3. Your telephone set is not working properly\r\n4. Your email address is incorrect\r\nIf this a recurrent problem please contact your system administrator and report error code "),
                          id);
        // Placeholders are filled in order with the program name, the status and the id: id 7
        // gives "Ixo Vazad will be set in status Paused", a line break, then "Error code [7]". The
        // last one is a number, so its place in the list must match the %d.
        if (r == QLatin1String("noAnswer"))
            return Format(QStringLiteral("A contact that was routed to you was not answered.\r\n%s will be set in status %s\r\nError code [%d]"),
                          {Program, QStringLiteral("Paused"), id});
        return QString();
    }
    if (op == QLatin1String("casLogin"))
        return CasLoginText(F, Env);
    // This text can end up in the conversation instead of a dialog: HandleOpFailedMsg moves it
    // there when the failure names a destination.
    if (op == QLatin1String("sendMessage")) {
        if (In(r, {"ocsSendMsgFailed", "ocsUndefinedError", "attMsgNoConnection", "attMsgNoClient", "marvinInvalidUserId",
                   "ocsTimeoutToOcsSrv", "marvinSendMsgFailed"}))
            return WithId(QStringLiteral("The presence system is not responding.\r\nThe message was not sent."), id);
        if (r == QLatin1String("ocsIMDisabled"))
            return WithId(QStringLiteral("The message was not delivered because capability to send Lync-messages has been disabled by the administrator."), id);
        if (r == QLatin1String("ocsUserNotAvailable"))
            return WithId(QStringLiteral("The message was not delivered because the recipient is unavailable."), id);
        return QString();
    }
    if (op == QLatin1String("callForward")) {
        if (In(r, {"attMsgNoConnection", "attMsgNoClient", "attMsgTimeOut", "marvinInvalidUserId", "marvinCallForwardFailed"}))
            return WithId(QStringLiteral("The presence system is not responding.\r\nThe forwarding of the extension was not performed."), id);
        if (In(r, {"ctiInitFailed", "callForwardingFailed"}))
            return WithId(QStringLiteral("The forwarding of the extension was not performed."), id);
        return QString();
    }
    if (op == QLatin1String("message"))
        return r == QLatin1String("agentNotLoggedIn")
                   ? WithId(QStringLiteral("The receiving agent is not logged in") + QStringLiteral(". ")
                                + QStringLiteral("The message was not sent."),
                            id)
                   : QString();
    if (op == QLatin1String("setAttendantMsgCas")) {
        // A timeout is reported as a broken connection for this operation. The presence branch
        // below keeps the two apart, so the reason lists are not meant to be merged.
        if (In(r, {"attMsgNoClient", "attMsgNoConnection", "attMsgTimeOut", "attMsgFailedNoCti"}))
            return WithId(PresenceBrokenNotReceived, id);
        if (In(r, {"attMsgFailed", "attMsgInvalidUserId", "marvinInvalidTargetUserId"}))
            return WithId(NotReceivedInvalidConfig, id);
        if (r == QLatin1String("agentLoggedIn"))
            return WithId(ReceivingAgentLoggedIn, id);
        return QString();
    }
    if (In(op, {"handleFutureActivity", "addFutureActivity", "changeFutureActivity", "deleteFutureActivity"})) {
        // Overlaps the list for setAttendantMsgCas but is not equal to it: cmgParameterError
        // belongs here, and attMsgFailedNoCti does not.
        if (In(r, {"attMsgNoClient", "attMsgNoConnection", "attMsgTimeOut", "cmgParameterError"}))
            return WithId(PresenceBrokenNotReceived, id);
        if (In(r, {"attMsgWrongConfig", "cmgInvalidTargetUserId", "telepoInvalidTargetUserId"}))
            return WithId(NotReceivedInvalidConfig, id);
        if (r == QLatin1String("cmgNoActivity"))
            return WithId(QStringLiteral("The activity no longer exists in your presence system"), id);
        if (r == QLatin1String("telepoFunctionalityOff"))
            return WithId(QStringLiteral("The functionality is not yet enabled in your presence system "), id);
        return QString();
    }
    if (In(op, {"setPresenceMsg", "clearPresenceMsg"})) {
        // Lost connection and timeout have separate texts here, and both say that Ixo took the
        // change. OpFailedMultiUserActivityText repeats this mapping for the multi-user
        // operations, so a reason added in one place is likely to be needed in the other.
        if (In(r, {"attMsgNoClient", "attMsgNoConnection"}))
            return WithId(PresenceBrokenChanged, id);
        if (In(r, {"attMsgTimeOut", "attMsgFailedNoCti"}))
            return WithId(PresenceNotRespondingChanged, id);
        if (In(r, {"attMsgFailed", "attMsgInvalidUserId", "marvinInvalidTargetUserId"}))
            return WithId(ChangedInvalidConfig, id);
        if (r == QLatin1String("agentLoggedIn"))
            return WithId(ReceivingAgentLoggedIn, id);
        return QString();
    }
    // This helper does not return an empty string, so for these operations the general text is
    // never used, whatever the reason.
    if (In(op, {"setPresenceMsgMulti", "clearPresenceMsgMulti", "setAttendantMsgCasMulti"}))
        return OpFailedMultiUserActivityText(op, r, id);
    if (op == QLatin1String("setAttendantMsg"))
        return SetAttendantMsgText(r, id);
    if (In(op, {"activateAgent", "askForContact", "activateContact"}))
        return ActivationText(r, id);
    // Unlike ActivationText, all four reasons share one text, because the advice is the same:
    // check the status before connecting to the dialer.
    if (op == QLatin1String("connectDialer"))
        return In(r, {"attMsgNoClient", "attMsgNoConnection", "attMsgTimeOut", "attMsgFailed"})
                   ? WithId(QStringLiteral("The presence system is not responding.\r\nThe activity has been cleared in Ixo, but you must check your status in your presence system before connecting to the dialer."),
                            id)
                   : QString();
    // The two reasons stand for opposite ends of the call. With cbtAttMsgClear the call did not go
    // through; with cbtAttMsgSet it did, and only the activity was not restored.
    if (op == QLatin1String("createCallBreakThrough")) {
        if (r == QLatin1String("cbtAttMsgClear"))
            return WithId(QStringLiteral("Failed to call through because activity could not be removed."), id);
        if (r == QLatin1String("cbtAttMsgSet"))
            return WithId(QStringLiteral("Failed to reset activity after call through was completed.\r\nPlease try to reset the users activity manually."), id);
        return QString();
    }
    if (op == QLatin1String("userAgentCall"))
        return r == QLatin1String("outOfService")
                   ? WithId(QStringLiteral("The Ixo connection to your Microsoft Lync client has been lost.\r\nMake sure you are signed in to Microsoft Lync and\r\nbe prepared to answer a call in the Microsoft Lync client."),
                            id)
                   : QString();
    // An operation without a branch of its own ends here, which leads HandleOpFailedMsg to the
    // general text.
    return QString();
}

// Reads the outcome of a service log-in from the parameters. One of the two email entries marked
// as missing is enough, and when both are, the service is still named once. Any other content, or
// no list, gives an empty string.
QString OpFailedServiceLoginText(const TKeyValueList* ParameterList)
{
    if (!ParameterList || ParameterList->Count() == 0)
        return QString();
    const QString missing = QStringLiteral("emailAddressMissing");
    if (ParameterList->GetAsString(QStringLiteral("emailIncPush")) == missing
        || ParameterList->GetAsString(QStringLiteral("emailIncPull")) == missing)
        return Format(QStringLiteral("You do not have a valid email address.\r\nFailed to log on to the following services: %s"),
                      {QStringLiteral("Incoming email")});
    return QString();
}

// Builds the text for activity changes on several users: a fixed first line, then the cause if the
// reason is known. The cause follows the same mapping as the single-user operations in
// OpFailedSpecialText. Funct matters because the CAS operation uses the "not received" texts and
// the presence operations the "changed in Ixo" ones.
QString OpFailedMultiUserActivityText(const QString& Funct, const QString& Reason, int ErrorId)
{
    const QString& r = Reason;
    QString detail;
    if (Funct == QLatin1String("setAttendantMsgCasMulti")) {
        if (In(r, {"attMsgNoClient", "attMsgNoConnection", "attMsgTimeOut", "attMsgFailedNoCti"}))
            detail = PresenceBrokenNotReceived;
        else if (In(r, {"attMsgFailed", "attMsgInvalidUserId", "marvinInvalidTargetUserId"}))
            detail = NotReceivedInvalidConfig;
        else if (r == QLatin1String("agentLoggedIn"))
            detail = ReceivingAgentLoggedIn;
    } else if (In(Funct, {"setPresenceMsgMulti", "clearPresenceMsgMulti"})) {
        if (In(r, {"attMsgNoClient", "attMsgNoConnection"}))
            detail = PresenceBrokenChanged;
        else if (In(r, {"attMsgTimeOut", "attMsgFailedNoCti"}))
            detail = PresenceNotRespondingChanged;
        else if (In(r, {"attMsgFailed", "attMsgInvalidUserId", "marvinInvalidTargetUserId"}))
            detail = ChangedInvalidConfig;
        else if (r == QLatin1String("agentLoggedIn"))
            detail = ReceivingAgentLoggedIn;
    }
    // Without a known cause the first line stands alone and the id is dropped. With
    // setPresenceMsgMulti, agentLoggedIn and id 9 the result is this line, a line break, then "The
    // activity could not be changed because the receiving agent is logged in.[9]".
    const QString head = QStringLiteral("Failed to set/clear activity for one or more users.");
    return detail.isEmpty() ? head : WithId(head + QStringLiteral("\r\n") + detail, ErrorId);
}

// Gives the readable name used as the first line of the general text. An operation missing from
// the table comes back unchanged, so the user sees its raw name and not a blank.
QString OpFailedOperationName(const QString& Funct)
{
    // Must stay a plain aggregate. An initializer_list does not own its names; aggregate
    // initialization of the static table keeps the arrays behind the lists alive as long as the
    // table. A constructor taking the list would leave it pointing at arrays that are already
    // gone.
    struct Name {
        std::initializer_list<const char*> Ops;
        const char* Text;
    };
    static const Name names[] = {
        {{"acceptIncCall", "acceptIncCallUnknown"}, "Answer incoming call"},
        {{"activateAgent"}, "Activate agent"},
        {{"activateContact"}, "Activate contact"},
        {{"addCallback"}, "Schedule new contact"},
        {{"alternateCalls"}, "Alternate"},
        {{"askForContact"}, "Ask for contact"},
        {{"assocCalls"}, "Associate calls"},
        {{"directTransferCall"}, "Direct transfer"},
        {{"cancelInquiry"}, "Cancel enquiry"},
        {{"cancelOutCall"}, "Cancel outgoing call"},
        {{"cancelRepeat"}, "Cancel repeat enquiry"},
        {{"changeContactData", "changeContactDataKey"}, "Change contact data"},
        {{"connectDialer"}, "Connect to dialer"},
        {{"createCall"}, "Make call"},
        {{"createCallByRequirement"}, "Make call by requirement"},
        {{"createCallBreakThrough"}, "Call through"},
        {{"createContact"}, "Dialer call"},
        {{"contactDelivered"}, "Contact delivered"},
        {{"dialerConnectionVerified"}, "Verification of dialer connection"},
        {{"dropCall"}, "Drop call"},
        {{"sendDtmf"}, "Send DTMF"},
        {{"feedback"}, "Give feedback"},
        {{"initiateInquiry"}, "Initiate enquiry"},
        {{"initiateInquiryByRequirement"}, "Initiate enquiry by requirement"},
        {{"initiatePark", "parkContact"}, "Park contact"},
        {{"initiatePlaceInQueue", "placeInQueue"}, "Place in queue"},
        {{"makeConference"}, "Make conference"},
        {{"muteCall"}, "Mute call"},
        {{"neverArrived"}, "Never arrived"},
        {{"pauseAgent"}, "Pause agent"},
        {{"retrieveContact", "retrieveCall"}, "Retrieve contact"},
        {{"setWorkLevel"}, "Set work level"},
        {{"terminateWrapup"}, "Terminate wrap-up"},
        {{"transferContact", "transferCall"}, "Transfer contact"},
        {{"unmuteCall"}, "Unmute call"},
        {{"interactionView"}, "Interaction View"},
        {{"operator"}, "Operator functions"},
        {{"recording"}, "Recording"},
        {{"recordingOD"}, "Recording on demand"},
        {{"sendSms"}, "Send sms"},
        {{"quickText"}, "Quick text"},
        {{"bargeIn"}, "Barge in"},
    };
    // The first row that contains the name wins, so a name listed twice would be answered by the
    // upper row. The texts are read as Latin-1, so letters outside that set would not come
    // through.
    for (const Name& n : names)
        if (In(Funct, n.Ops))
            return QString::fromLatin1(n.Text);
    return Funct;
}

// Gives the cause used in the general text. Reasons whose answer depends on the operation or is
// deliberately blank are handled before the table; a reason not found in the table is returned as
// it is.
QString OpFailedReasonText(const QString& Reason, const QString& Funct)
{
    const QString& r = Reason;
    // An empty result here leaves the operation name without a cause under it; it does not
    // suppress the dialog.
    if (r == QLatin1String("unexpectedEvent"))
        return QString();
    // For the four operations that place a call, the busy line is taken to be the other party's;
    // for the rest it is reported as a line in use. This depends on Funct, so it cannot be a row
    // in the table below.
    if (r == QLatin1String("phoneLineUsed"))
        return In(Funct, {"initiateInquiry", "initiateInquiryByRequirement", "createCall", "createCallByRequirement"})
                   ? QStringLiteral("The receiving agent is busy")
                   : QStringLiteral("The phone line is already in use.");
    // The same aggregate rule applies as for the operation names. In addition, the member shares
    // the name of the struct, which C++ permits only while the struct declares no constructor.
    struct Text {
        std::initializer_list<const char*> Reasons;
        const char* Text;
    };
    // Reached only when OpFailedSpecialText had nothing for the operation. So wrongState gives
    // "Not allowed in this state" for dropCall, while retrieveContact with the same reason has its
    // own text and does not come this far.
    static const Text texts[] = {
        {{"wrongType"}, "Wrong contact data key type"},
        {{"reasonUnknown"}, "Unknown"},
        {{"alreadyPrepared", "agentPrepared"}, "The receiving agent is booked for another contact."},
        {{"receivedInWrongState", "wrongState"}, "Not allowed in this state"},
        {{"noAgent"}, "There is no agent available with the required profile"},
        {{"agentNotReady"}, "The receiving agent is busy"},
        {{"previousEventNotFinished"}, "Previous operation not finished in Ixo server"},
        {{"tapiError", "ctcError", "ctiError", "ivrBusy", "wrongTone"}, "Telephony error"},
        {{"notSupported"}, "Not supported by switch and/or by current version of Ixo Vazad"},
        {{"serviceLoginFailed"}, "Failed to log on to service"},
        {{"incomingCall"}, "Incoming call"},
        {{"noCall", "callDropped"}, "Call is disconnected"},
        {{"sourceAgentBusy"}, "Outbound call can not be made. You are in contact."},
        {{"agentNotLoggedIn", "agentUnknown"}, "The receiving agent is not logged in"},
        {{"agentNotLoggedIntoService"}, "The agent is not available for this type of contact."},
        {{"agentNotLoggedInOnDomain"}, "You are not logged in on queue/waitinglist."},
        {{"contactNotInDomain"}, "The contact no longer exist in queue/waitinglist"},
        {{"emailMediaUsed"}, "The agent is busy working with an email."},
        {{"noFreePhoneLines"}, "All phone lines are busy."},
        {{"sourceAgentPrepared"}, "You are booked for an incoming contact"},
        {{"alreadyBooked"}, "The contact is booked by another agent"},
        {{"noContact"}, "The contact does not exist"},
        {{"contactDeliveryFailed", "notBooked"}, "Routing of contact failed"},
        {{"recStartFailed"}, "Failed to start recording the call."},
        {{"recStopFailed"}, "Failed to stop recording the call."},
        {{"recAborted"}, "Requested recording operation was unexpectedly aborted - recording of the call is no longer possible."},
        {{"recTimeout"}, "The requested recording operation was never acknowledged."},
        {{"maxParkedReached"}, "You do not have authorization to park more contacts of this type."},
        {{"contactParked"}, "Contact is already parked"},
        {{"parkingNotAllowed"}, "Park failed, probably because the contact has been dropped"},
        {{"parkingInProgress"}, "Parking of the contact is in progress"},
        {{"rerouteNotAllowed"}, "Reroute to queue/waitinglist failed"},
        {{"invalidDomainName"}, "Reroute of contact can not be performed to given queue/waiting list"},
        {{"noAgentsLoggedIn"}, "No agents are logged in on the queue/waiting list"},
        {{"noIvrLines"}, "There are no IVR lines available.\r\nIf this a recurrent problem please contact your system administrator and report error code "},
        {{"noGroupNumber"}, "There are no group numbers available.\r\nIf this a recurrent problem please contact your system administrator and report error code "},
        {{"parkFailed", "placeInQueueFailed"}, "Call never arrived in IVR"},
        {{"parkedMaxTimes"}, "The maximum number of times this contact can be parked is reached"},
        {{"badValue"}, "Entered values is invalid"},
        {{"assocFailed"}, "Association of calls failed"},
        {{"assocNotAllowed"}, "Association of calls not allowed"},
        {{"noFreeGroupNumber"}, "No free group numbers in IVR"},
        {{"readonly"}, "The contact data key that was to be changed is read only"},
        {{"recording"}, "Recording of a call is in progress"},
        {{"noAnswer"}, "No answer"},
        {{"busy"}, "Busy or wrong number"},
        {{"noChannels"}, "No IVR channels are available"},
        {{"error"}, "Unknown error"},
        {{"dialerIvrLost"}, "Connection to dialer IVR was lost"},
        {{"dialing"}, "The dialer is making a call on your behalf"},
        {{"terminated"}, "The campaign is terminated"},
        {{"dialerCallFailed"}, "Call could not be connected, eg. due to no answer"},
        {{"connect_failed"}, "Mail delivery failed"},
        {{"noConnection"}, "Mail delivery failed (unable to connect to the SMTP-server)"},
        {{"noFromAddress"}, "Mail delivery failed (the Sender address was not approved by the SMTP-server)"},
        {{"noDialerConnected"}, "Connection to dialer IVR is missing"},
        {{"smsUnAuthorized", "smsUnknownError"}, "Failed to send sms."},
        {{"smsErrouneousNumber"}, "Failed to send sms. Wrong number, operator not found."},
        {{"smsMissingRecipient"}, "Failed to send sms. Number for recipient not provided."},
        {{"smsCapacityExceeded"}, "Failed to send sms. Capacity exceeded."},
        {{"smsTooLarge"}, "Failed to send sms because it is too large."},
        {{"smsTimeout"}, "Timeout occurred when sending sms, but the sms might still be delivered"},
        {{"smsInvalidMessageContent"}, "Failed to send sms. The message has content that is not supported."},
        {{"orgAreaMismatch"}, "For the moment it is not possible to queue calls on this number."},
        {{"invalidUserExtension"}, "It is not possible to queue a call on the specified number."},
        {{"noDeviceAnswer"}, "Unable to make call, your current telephony device requires that you pick up manually when placing a call."},
        {{"callMuted"}, "Call is muted"},
        {{"notAllowed"}, "You do not have authorization to do this."},
    };
    for (const Text& t : texts)
        if (In(r, t.Reasons))
            return QString::fromLatin1(t.Text);
    return Reason;
}

// Handles one failure from start to end, and the order matters. The texts are made first, because
// the conversation entries need them; then flags are set, message failures are diverted to the
// conversation, the remaining text is shown or suppressed, and a failed contact is handed back.
// There is no early return, so a silent failure still updates the flags and runs the contact
// callbacks.
void HandleOpFailedMsg(const TOpFailure& F, IOpFailedEnv& Env)
{
    const QString& op = F.Funct;
    const QString& r = F.Reason;
    const bool casLogin = op == QLatin1String("casLogin");

    // The text the user sees, and its form for the log: the voice-mail log-in code never reaches
    // the log.
    QString text = OpFailedSpecialText(F, Env);
    // Made in the same way from the same input, before the environment is changed below, so the
    // two texts differ in nothing but the masked code. From here on, a change to one must be
    // matched in the other.
    QString logText = OpFailedSpecialText(F, Env, true);

    if (casLogin) {
        // Both a rejected password and a user name already in use mark the credentials as invalid,
        // and Lync is switched off as well. An account not enabled for Lync only switches it off,
        // since the credentials themselves were not refused.
        if (In(r, {"adInvalidCredentials", "adInvalidCredentialsSync", "ocsUserAlreadyLoggedIn"})) {
            Env.SetAdInvalidCredentials(true);
            Env.SetOcsEnabled(false);
        } else if (r == QLatin1String("ocsAgentNotEnabled")) {
            Env.SetOcsEnabled(false);
        }
    }

    // Applies the lasting effects of a user id the presence system does not know. The multi-user
    // presence operations and setPresenceMsg are not in this list, so their failures leave these
    // flags alone.
    if (In(op, {"setAttendantMsg", "setAttendantMsgCas", "setAttendantMsgCasMulti", "activateAgent", "askForContact",
                "activateContact", "casLogin"})) {
        if (In(r, {"attMsgInvalidUserId", "marvinInvalidUserId", "cmgInvalidUserId"})) {
            // The configured system decides which flag is set, not the prefix of the reason:
            // marvinInvalidUserId while "cmg" is configured marks the CMG id. With a system other
            // than these two, neither flag is set.
            const QString system = Env.CustomerAttendanceSystem();
            if (system == QLatin1String("marvin"))
                Env.SetMarvinInvalidUserId();
            else if (system == QLatin1String("cmg"))
                Env.SetCMGInvalidUserId();
        } else if (r == QLatin1String("ocsAgentNotEnabled")) {
            // For casLogin this repeats the value set above; for the other operations in the list
            // it is the only place where Lync is switched off.
            Env.SetOcsEnabled(false);
        }
    }

    if (op == QLatin1String("message")) {
        // Without a usable destination there is no conversation to write to, so the text is kept
        // and takes the normal route to the dialog.
        const QString destination = LenientLiteral(F.ParameterList, QStringLiteral("destinationAddress"));
        if (!destination.isEmpty()) {
            // The entry must be added before the text is replaced below, since it carries the
            // wording made at the top. With a destination and another reason, nothing is added and
            // the failure is only logged.
            if (r == QLatin1String("agentNotLoggedIn"))
                Env.AddConversationEntry(QStringLiteral("system"), destination, QString(), QStringLiteral("agent"), text,
                                         false, false);
            // Both copies are set to the marker, so the dialog is skipped and the failure text
            // itself does not appear in the log entries; operation, reason and id still do.
            text = logText = OpFailedShowNoMsg;
        }
    }

    if (op == QLatin1String("sendMessage")) {
        // The server spells this key with one d.
        const QString destination = LenientLiteral(F.ParameterList, QStringLiteral("destinationAdress"));
        if (!destination.isEmpty()) {
            // Decides the channel label of the entry. The five listed reasons count as "ocs";
            // everything else is filed under "marvin", including the attMsg reasons that name no
            // system.
            const bool ocs = In(r, {"ocsTimeoutToOcsSrv", "ocsSendMsgFailed", "ocsUserNotAvailable", "ocsUndefinedError",
                                    "ocsIMDisabled"});
            Env.AddConversationEntry(QStringLiteral("system"), destination, QString(),
                                     ocs ? QStringLiteral("ocs") : QStringLiteral("marvin"), text, false, false);
            // The text now stands in the conversation, so the marker keeps it from appearing a
            // second time in a dialog.
            text = logText = OpFailedShowNoMsg;
        }
    }

    // Passed on to ShowInformation by both the special and the general path, so a log-in failure
    // is treated alike whichever text it gets.
    const int flags = casLogin ? 2 : 0;
    // A minor failure suppresses dialogs only. The flags and conversation entries above have
    // already been handled, and the contact callbacks below still run.
    const bool minor = F.Severity == TOpFailedSeverity::Minor;
    if (!text.isEmpty()) {
        // The marker is not empty, so it enters this branch and has to be caught here; otherwise
        // it would be shown to the user as if it were a message.
        if (text == OpFailedShowNoMsg || minor) {
            DebugEntry(QStringLiteral("No op failed msg shown to user"), F);
        } else {
            Env.ShowInformation(text, flags);
            // The masked copy goes to the log. Passing text here would write the voice-mail code
            // for a Light Mode failure.
            DebugEntry(logText, F);
        }
    } else if (!minor) {
        // General text for a failure without special wording. For dropCall with wrongState and id
        // 12 it becomes "Drop call", a blank line, then "Not allowed in this state [12]".
        text = OpFailedOperationName(op) + QStringLiteral("\r\n\r\n") + OpFailedReasonText(r, op);
        // An id of 0 is taken as "none given" and left out. This text adds its own blank before
        // the bracket, which WithId does not.
        if (F.ErrorId != 0)
            text += QStringLiteral(" [") + QString::number(F.ErrorId) + QLatin1Char(']');
        // The log copy is still empty on this path and has to be filled. The text holds only the
        // operation, reason and id, so it needs no masked form.
        logText = text;
        Env.ShowInformation(QStringLiteral("The following operation could not be carried out: \r\n") + text, flags);
    }

    // Only these two operations leave the main window waiting for a contact. The callback runs
    // before ContactCallback returns, so capturing Env by reference is enough.
    if (op == QLatin1String("askForContact"))
        ContactCallback(F, [&Env](int Id) { Env.AskForContactFailed(Id); });
    else if (op == QLatin1String("activateContact"))
        ContactCallback(F, [&Env](int Id) { Env.ActivateContactFailed(Id); });

    // Reached on every path. For a minor failure without special wording this is the only entry,
    // and its text is empty, so operation, reason and id are all that identify the failure.
    DebugEntry(logText, F);
}
