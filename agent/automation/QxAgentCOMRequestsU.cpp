/*
 * Carries out an automation request, chosen by its class name, and turns the outcome into a
 * success flag and a failure text. ExecuteCOMMsg tries the table of plain window actions first,
 * then the requests with steps of their own, such as checking arguments and sending a message to
 * the server through FHost. Only the callback request fills the failure text; the others report a
 * bare false. MethodEnabled and MethodStates tell which methods are available now, without running
 * them. Nothing is remembered between requests: window, agent and contact are asked of FHost again
 * each time.
 */
#include "agent/automation/QxAgentCOMRequestsU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/SysUtilsU.h"

#include <map>

namespace {

const QString Module = QStringLiteral("TCOMPort");

void LogDebug(const QString& Function, const QString& Text, const QStringList& Params = {})
{
    Log(TLogType::Debug, Module, Function, Text, Params);
}

// The requests that only run an action of the main window.
const std::map<QString, QString>& ActionRequests()
{
    static const std::map<QString, QString> m{
        {QStringLiteral("TAcceptIncCall"), QStringLiteral("actAnswer")},
        {QStringLiteral("TActivateAgent"), QStringLiteral("actActivate")},
        {QStringLiteral("TAlternateCalls"), QStringLiteral("actAlternate")},
        {QStringLiteral("TDropContact"), QStringLiteral("actDropContact")},
        {QStringLiteral("TMakeConference"), QStringLiteral("actConference")},
        {QStringLiteral("TDropCall"), QStringLiteral("actDrop")},
        {QStringLiteral("TMuteCall"), QStringLiteral("actMute")},
        {QStringLiteral("TRetrieveCall"), QStringLiteral("actRetrieveContact")},
        {QStringLiteral("TStartRecord"), QStringLiteral("actStartRecord")},
        {QStringLiteral("TStopRecord"), QStringLiteral("actStopRecord")},
        {QStringLiteral("TTransferCall"), QStringLiteral("actTransferContact")},
        {QStringLiteral("TUnmuteCall"), QStringLiteral("actUnmute")},
        {QStringLiteral("TParkCall"), QStringLiteral("actPark")},
    };
    // Returned by reference because ExecuteCOMMsg calls this twice and compares an iterator from
    // one call with end() from the other; both must belong to the same map.
    return m;
}

// MethodEnabled's action per method id; "" for mIdChangeContactData and mIdShowURL.
const char* const MethodActions[] = {
    "actScheduleNewContact", "actAnswer", "actActivate", "actAlternate", "", "actConference", "actMakeCall",
    "actDrop", "actInquiryPlaceInQ", "actMute", "actPause", "actRetrieveContact", "actTransferContact",
    "actUnmute", "actShowHideMainForm", "actStopRecord", "actStartRecord", "actDTMF", "actPark",
    "actActivateContact", "", "actDropContact",
};

QString CallbackDate(double Value) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Value); }

} // namespace

QString FilterDTMFDigits(const QString& Digits)
{
    QString out;
    // The range is compared by character, so only ASCII digits pass, not those of other scripts.
    // "1-800 #5" becomes "1800#5"; text without a usable character becomes empty, which TSendDTMF
    // refuses.
    for (const QChar c : Digits)
        if (c == QLatin1Char('#') || c == QLatin1Char('*') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
    return out;
}

// Checks and fills in one pass, stopping at the first failure, so List may be partly filled when a
// text comes back and must then be dropped. Arguments are taken by position with value(), which
// gives 0 or an empty text for a missing one; a short list therefore fails the checks below
// instead of reading out of range.
QString BuildCallbackList(const QVariantList& Args, const QString& AgentUserName, TKeyValueList& List)
{
    const double start = Args.value(0).toDouble();
    const double stop = Args.value(1).toDouble();
    const QString domain = Args.value(2).toString();
    const QString target = Args.value(3).toString();
    const QString address = Args.value(4).toString();
    // Sent only from 100 to 999. With 99 or 1000 the key is left out and the callback still goes
    // ahead, unlike a priority out of range, which fails it.
    const int errand = Args.value(5).toInt();
    const int prio = Args.value(8).toInt();
    const QString fn = QStringLiteral("addCallback");
    if (address.isEmpty()) {
        const QString text = QStringLiteral("No phone number is entered for the contact to be scheduled");
        LogDebug(fn, QStringLiteral("Failed: "), {text});
        return text;
    }
    // Equal times are refused too, which also catches a list where both are missing and read as 0.
    if (start >= stop) {
        const QString text = QStringLiteral("Start time must be before stop time.");
        LogDebug(fn, QStringLiteral("Failed: "), {text});
        return text;
    }
    // A named agent wins and the domain is then ignored. Without one, the personal queue entry
    // means the agent's own user name, and other text is taken as a domain, which has to be a
    // valid identifier on the wire; the exception for a bad one is turned into a failure text
    // here.
    if (!target.isEmpty())
        List.SetAsLiteral(QStringLiteral("predefTargetAgentName"), target);
    else if (domain != QStringLiteral("- Personal queue -")) {
        try {
            List.SetAsIdentifier(QStringLiteral("predefTargetDomain"), domain);
        } catch (const EVevodavevAPITypeError&) {
            const QString text = QStringLiteral("Invalid domain: ") + domain;
            LogDebug(fn, QStringLiteral("Failed: "), {text});
            return text;
        }
    } else
        List.SetAsLiteral(QStringLiteral("predefTargetAgentName"), AgentUserName);
    List.SetAsLiteral(QStringLiteral("outgoingAddress"), address);
    List.SetAsLiteral(QStringLiteral("dateTimeStart"), CallbackDate(start));
    List.SetAsLiteral(QStringLiteral("dateTimeStop"), CallbackDate(stop));
    // Written bare: the wire's identifiers cannot start with a digit, its numbers can.
    if (errand > 99 && errand <= 999)
        List.SetAsInteger(QStringLiteral("Errand"), errand);
    List.SetAsLiteral(QStringLiteral("comment"), Args.value(6).toString());
    List.SetAsLiteral(QStringLiteral("taskNumber"), Args.value(7).toString());
    // A missing or non-numeric priority reads as 0 and fails here, after the earlier keys have
    // already been put into List.
    if (prio < 1 || prio > 9)
        return QStringLiteral("Priority value out of range [1..9]");
    List.SetAsInteger(QStringLiteral("prio"), prio);
    List.SetAsLiteral(QStringLiteral("Entrance"), Args.value(9).toString());
    List.SetAsLiteral(QStringLiteral("Menuchoice"), Args.value(10).toString());
    List.SetAsLiteral(QStringLiteral("Cid"), Args.value(11).toString());
    return QString();
}

// The window is asked for first and the action's state second, so a disabled action is never
// started; the result is that of the handler itself.
bool TCOMExecutor::RunAction(const QString& Action)
{
    return FHost.HasMainWindow() && FHost.ActionEnabled(Action) && FHost.ExecuteAction(Action);
}

bool TCOMExecutor::MethodEnabled(int MethodID) const
{
    // This range check also guards the index into MethodActions below. mIdDropContact has to
    // remain the last id, here and in the loop of MethodStates.
    if (!FHost.HasMainWindow() || MethodID < 0 || MethodID > mIdDropContact)
        return false;
    // Tied to no action, so a main window is enough for this answer; the TShowURL request itself
    // also wants the window visible.
    if (MethodID == mIdShowURL)
        return true;
    if (MethodID == mIdChangeContactData) {
        if (!FHost.HasAgent())
            return false;
        // FunctionActive may raise. Caught here, it costs only this one method its state, and
        // MethodStates can go on with the remaining ids.
        try {
            return FHost.FunctionActive(afChangeContactData);
        } catch (const std::exception& e) {
            LogDebug(QStringLiteral("do_MethodEnabled"), QStringLiteral("Exception occured: ") + QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    // The id is the index, so EMethodID and MethodActions must keep the same order and length:
    // mIdMute is 9 and entry 9 is "actMute".
    return FHost.ActionEnabled(QLatin1String(MethodActions[MethodID]));
}

// Packs the answers into one number, with the method id as bit position. If only mIdAcceptIncCall
// (1) and mIdShowURL (20) are enabled, Bits is 2 + 1048576 = 1048578. The ids run from 0 to 21 and
// so fit in 32 bits; an id above 31 would not. Without a main window Bits is 0, and the call still
// returns true.
bool TCOMExecutor::MethodStates(quint32& Bits) const
{
    Bits = 0;
    for (int id = 0; id <= mIdDropContact; ++id)
        if (MethodEnabled(id))
            Bits |= quint32(1) << id;
    return true;
}

TCOMResult TCOMExecutor::ScheduleCallback(const QVariantList& Args)
{
    QStringList texts;
    // The first two arguments are date numbers and are logged as readable times; the rest go into
    // the log as plain text.
    texts << DateTimeToStr(Args.value(0).toDouble()) << DateTimeToStr(Args.value(1).toDouble());
    for (int i = 2; i < Args.size(); ++i)
        texts << Args.at(i).toString();
    LogDebug(QStringLiteral("addCallback"), QStringLiteral("Enter method: "), texts);
    TKeyValueList list;
    const QString error = BuildCallbackList(Args, FHost.AgentUserName(), list);
    // An empty text means success here, so any new check in BuildCallbackList must return a
    // non-empty one or the request would be sent anyway.
    if (!error.isEmpty())
        return {false, error};
    if (!FHost.SendLockAndWait(std::make_unique<MScheduleNewContact>(list))) {
        const QString text = QStringLiteral("Failed to schedule new contact");
        LogDebug(QStringLiteral("addCallback"), text);
        return {false, text};
    }
    return {true, QString()};
}

TCOMResult TCOMExecutor::ExecuteCOMMsg(const TCOMRequest& Msg)
{
    const QString request = Msg.ClassName();
    const QVariantList& args = Msg.Args();
    // The table is searched before the comparisons below, so a name added to it would take
    // precedence over a branch of the same name.
    auto action = ActionRequests().find(request);
    if (action != ActionRequests().end())
        return {RunAction(action->second), QString()};
    if (request == QStringLiteral("TAddCallback"))
        return ScheduleCallback(args);
    if (request == QStringLiteral("TPauseAgent"))
        return {FHost.HasMainWindow() && FHost.PauseAgent(), QString()};
    if (request == QStringLiteral("TMethodEnabled"))
        return {MethodEnabled(args.value(0).toInt()), QString()};
    if (request == QStringLiteral("TGetMainWinVisible"))
        return {FHost.HasMainWindow() && FHost.MainWindowVisible(), QString()};
    if (request == QStringLiteral("TSetMainWinVisible")) {
        if (!FHost.HasMainWindow())
            return {false, QString()};
        // The action switches between shown and hidden, so it may run only when the present state
        // differs from the wanted one; otherwise asking to show a visible window would hide it.
        if (FHost.MainWindowVisible() != args.value(0).toBool())
            RunAction(QStringLiteral("actShowHideMainForm"));
        // The flag is the visibility afterwards, not success: hiding a visible window gives false
        // when it worked.
        return {FHost.MainWindowVisible(), QString()};
    }
    if (request == QStringLiteral("TSaveOnClose")) {
        if (FHost.HasMainWindow())
            FHost.SaveOnClose();
        // The flag is false even after saving, so it tells the caller nothing about the outcome.
        return {false, QString()};
    }
    if (request == QStringLiteral("TShowURL")) {
        if (!FHost.HasMainWindow() || !FHost.MainWindowVisible())
            return {false, QString()};
        return {FHost.ShowURL(args.value(0).toString(), args.value(1).toString(), args.value(2).toString()), QString()};
    }
    if (request == QStringLiteral("TChangeContactData")) {
        const QString key = args.value(0).toString();
        const QString value = args.value(1).toString();
        // A key outside the wire's grammar is refused before anything is sent.
        TKeyValueList probe;
        try {
            // The probe is used only for its key check and then dropped; the message further down
            // is built from key and value again.
            probe.SetAsLiteral(key, value);
        } catch (const EVevodavevAPITypeError&) {
            return {false, QString()};
        }
        // The order matters: the agent's presence is settled before its function and contact are
        // asked for. A contact id of 0 means there is no active contact to change.
        if (!FHost.HasAgent() || !FHost.FunctionActive(afChangeContactData) || FHost.ActiveContactId() == 0) {
            LogDebug(QStringLiteral("ChangeContactData"), QStringLiteral("QxAgent.ActiveContact was not assigned"));
            return {false, QString()};
        }
        if (FHost.SendLockAndWait(std::make_unique<MChangeContactDataKey>(FHost.ActiveContactId(), key, value)))
            return {true, QString()};
        LogDebug(QStringLiteral("ChangeContactData"), QStringLiteral("Failed to change contact data"));
        return {false, QString()};
    }
    if (request == QStringLiteral("TCreateCall")) {
        // The action serves only as the permission check. The call is then requested from the
        // server directly, since the number comes from the client's argument and RunAction has no
        // way to pass one.
        if (!FHost.HasMainWindow() || !FHost.ActionEnabled(QStringLiteral("actMakeCall")))
            return {false, QString()};
        if (FHost.SendLockAndWait(std::make_unique<MCreateCall>(QStringLiteral("outbound"), QString(), args.value(0).toString(), QString())))
            return {true, QString()};
        LogDebug(QStringLiteral("CreateCall"), QStringLiteral("Failed to create call"));
        return {false, QString()};
    }
    if (request == QStringLiteral("TInitiateInquiry")) {
        if (!FHost.HasMainWindow() || !FHost.ActionEnabled(QStringLiteral("actInquiryPlaceInQ")))
            return {false, QString()};
        // The inquiry is tied to the contact that is active at this moment, while the client
        // supplies only the number to consult.
        if (FHost.SendLockAndWait(std::make_unique<MInitiateInquiry>(FHost.ActiveContactId(), QStringLiteral("consultOutbound"),
                                                                     QString(), args.value(0).toString(), QString())))
            return {true, QString()};
        LogDebug(QStringLiteral("InitiateInquiry"), QStringLiteral("Failed to initiate Inquiry"));
        return {false, QString()};
    }
    if (request == QStringLiteral("TSendDTMF")) {
        if (!FHost.HasMainWindow() || !FHost.ActionEnabled(QStringLiteral("actDTMF")))
            return {false, QString()};
        const QString digits = FilterDTMFDigits(args.value(0).toString());
        // Checked after filtering, so text such as "abc" ends here and no empty message goes to
        // the server.
        if (digits.isEmpty())
            return {false, QString()};
        if (FHost.SendLockAndWait(std::make_unique<MSendDtmf>(digits)))
            return {true, QString()};
        LogDebug(QStringLiteral("SendDTMF"), QStringLiteral("Failed to send DTMF"));
        return {false, QString()};
    }
    if (request == QStringLiteral("TActivateContact")) {
        if (!FHost.HasMainWindow() || !FHost.ActionEnabled(QStringLiteral("actActivateContact"))) {
            LogDebug(QStringLiteral("ActivateContact"), QStringLiteral("MainFrm.actActivateContact was not enabled"));
            return {false, QString()};
        }
        if (FHost.SendLockAndWait(std::make_unique<MActivateContact>(args.value(0).toInt())))
            return {true, QString()};
        LogDebug(QStringLiteral("ActivateContact"), QStringLiteral("Failed to activate contact"));
        return {false, QString()};
    }
    // An unknown request name ends here as a plain failure, with no text and no log entry.
    return {false, QString()};
}
