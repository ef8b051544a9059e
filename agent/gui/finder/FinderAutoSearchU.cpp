/*
 * Works out what an automatic search for a contact looks for and which source it asks.
 * ChooseAutoSearchKeys reads the contact's data through the Udata callback and settles on one
 * kind: a record, an agent, a number or none. AutoSearchSourceText and ForwardNumberSearchRuns
 * judge the source of a number search from the facts in TAutoSourceContext. No state is kept
 * between calls, so results depend on the arguments and on what Udata returns.
 */
#include "agent/gui/finder/FinderAutoSearchU.h"

QString NormaliseCalledNumber(const QString& Number)
{
    if (!Number.startsWith(QLatin1Char('+')))
        return Number;
    const QString rest = Number.mid(1);
    const bool twoDigitCode =
        rest.size() >= 2 && rest[0] == QLatin1Char('4') &&
        (rest[1] == QLatin1Char('5') || rest[1] == QLatin1Char('6') || rest[1] == QLatin1Char('7'));
    // "+4512345678" loses "45" and becomes "12345678"; "+358401234" loses "358" and becomes
    // "401234". If there is less text than the cut, mid() gives an empty string.
    return rest.mid(twoDigitCode ? 2 : 3);
}

TAutoSearchKeys ChooseAutoSearchKeys(const std::function<QString(const QString&)>& Udata,
                                     const QString& OwnUserName, bool ConsultAgentIn)
{
    TAutoSearchKeys k;
    const QString recallType = Udata(QStringLiteral("recallType"));
    const QString calling = Udata(QStringLiteral("ufSearchKeyCallingPart"));
    const QString called = Udata(QStringLiteral("ufSearchKeyCalledPart"));
    QString agent, number, recordId, recordSource;
    // The three branches exclude each other: a recall beats the calling key, which beats the
    // called key. A calling key with an unknown value still blocks the called one, and Kind then
    // stays akNone.
    if (!recallType.isEmpty()) {
        agent = Udata(QStringLiteral("inquiryTo"));
        recordId = Udata(QStringLiteral("ueRecordId"));
        recordSource = Udata(QStringLiteral("ueRecordSource"));
        k.MarksContact = true;
    } else if (!calling.isEmpty()) {
        if (calling == QLatin1StringView("Ani"))
            number = Udata(QStringLiteral("Ani"));
        else if (calling == QLatin1StringView("inquiryFrom"))
            agent = Udata(QStringLiteral("inquiryFrom"));
    } else if (!called.isEmpty()) {
        if (called == QLatin1StringView("Ani")) {
            number = Udata(QStringLiteral("Ani"));
            k.MarksContact = true;
        } else if (called == QLatin1StringView("redirectedNumber")) {
            number = Udata(QStringLiteral("redirectedNumber"));
            k.MarksContact = true;
        } else if (called == QLatin1StringView("didAgentName")) {
            const QString did = Udata(QStringLiteral("didAgentName"));
            // The agent's own name gives no search and leaves the contact unmarked.
            if (did != OwnUserName) {
                agent = did;
                k.MarksContact = true;
            }
        }
    }
    // A recall needs both record fields; if one is empty it falls back to the agent in inquiryTo.
    // MarksContact can be true while Kind is akNone, when the chosen keys held no value.
    if (!recordId.isEmpty() && !recordSource.isEmpty()) {
        k.Kind = akRecord;
        k.RecordId = recordId;
        k.RecordSource = recordSource;
    } else if (!agent.isEmpty()) {
        k.Kind = akAgent;
        k.Agent = agent;
        k.AsksQueueStatus = !ConsultAgentIn && (!called.isEmpty() || !recallType.isEmpty());
    } else if (!number.isEmpty()) {
        k.Kind = akNumber;
        k.Number = number;
        const QString callSource = Udata(QStringLiteral("CallSource"));
        const QString subType = Udata(QStringLiteral("subContactType"));
        const bool forwardedToOwn =
            callSource == QLatin1StringView("forwarded") && subType == QLatin1StringView("fwdDn") &&
            (called == QLatin1StringView("Ani") || called == QLatin1StringView("redirectedNumber"));
        const bool operatorInternal =
            subType == QLatin1StringView("operatorInternal") && calling == QLatin1StringView("Ani");
        k.ForwardNumberSearch = forwardedToOwn || operatorInternal;
    }
    return k;
}

const QStringList& AutoSearchPhoneFields()
{
    static const QStringList fields = {QStringLiteral("telephoneNumber"), QStringLiteral("extension"),
                                       QStringLiteral("mobile"),          QStringLiteral("homePhone"),
                                       QStringLiteral("exchange"),        QStringLiteral("pager")};
    return fields;
}

QString AutoSearchSourceText(const TAutoSourceContext& C)
{
    if (!C.CanSearchUCSystem)
        return QStringLiteral("IXO");
    // Tested after the search right, so choosing a directory does not override a missing right.
    if (C.DirectoryChosen)
        return C.AttendanceSystem;
    if (C.AttendanceSystem == QLatin1StringView("marvin") && !C.MarvinEnabled)
        return QStringLiteral("IXO");
    if (C.AttendanceSystem != QLatin1StringView("telepo") || C.HasMainDirectory || !C.HasExternalDirectories)
        return QString();
    // What is left is telepo with external directories but no main one.
    return QStringLiteral("IXO");
}

bool ForwardNumberSearchRuns(const TAutoSourceContext& C)
{
    // False in just one case: telepo with external directories, no main directory and no directory
    // chosen.
    return C.AttendanceSystem != QLatin1StringView("telepo") || C.HasMainDirectory ||
           !C.HasExternalDirectories || C.DirectoryChosen;
}
