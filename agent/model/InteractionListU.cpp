/*
 * Reads interactions from a stored procedure's result into a list of TInteraction objects.
 * FillFromDB empties the list, opens the dataset, and for accepted result codes has CreateFromCDS
 * build one object from each row. CreateFromCDS copies the columns and leaves the derived values
 * to free functions: state index and type text, address column and media deletion time. Rows with
 * the same area name share one TOrgArea, which they keep alive together. Timeouts and refused
 * calls come back as an outcome, while other failures while opening are thrown.
 */
#include "agent/model/InteractionListU.h"

#include "agent/model/AreaU.h"
#include "agent/model/DBConstsU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxExceptionU.h"
#include "platform/appserver/AppServerErrors.h"
#include "platform/appserver/ClientDataSet.h"

#include <QMap>
#include <QMutex>

#include <exception>

namespace
{

const QString Module = QStringLiteral("TInteractionList");

// An optional column reads empty when the result has none.
QString Column(appserver::TClientDataSet& DataSet, const QString& Name)
{
    appserver::TField* f = DataSet.FindField(Name);
    return f ? f->AsString() : QString();
}

bool IsOne(appserver::TClientDataSet& DataSet, const QString& Name)
{
    // Only "1", with or without surrounding blanks, counts as set; a missing column or a text such
    // as "true" reads as false.
    return Column(DataSet, Name).trimmed() == QLatin1String("1");
}

int IntColumn(appserver::TClientDataSet& DataSet, const QString& Name)
{
    // A missing, empty or non-numeric column gives 0, so 0 cannot be told apart from a real zero.
    return Column(DataSet, Name).trimmed().toInt();
}

} // namespace

std::shared_ptr<TOrgArea> InteractionOrgArea(const QString& OrgAreaName)
{
    // Weakly held: an area lives while a row or a cached copy uses it.
    static QMutex lock;
    static QMap<QString, std::weak_ptr<TOrgArea>> areas;
    // Held over both lookup and insert; otherwise two threads asking for the same name could each
    // create an area.
    QMutexLocker hold(&lock);
    // An unknown name and an area that has died both give null here, so both lead to a new area
    // that takes the place under that name.
    std::shared_ptr<TOrgArea> area = areas.value(OrgAreaName).lock();
    if (!area) {
        area = std::make_shared<TOrgArea>(OrgAreaName, OrgAreaName);
        areas.insert(OrgAreaName, area);
    }
    return area;
}

TCSourceType InteractionSourceType(const QString& Text)
{
    // The index found becomes the enum value, so CSourceTypeWords must keep the order of
    // TCSourceType. Letter case is ignored, and a word not in the table counts as cstIVR.
    for (int i = 0; i < CSourceTypeCount; ++i)
        if (Text.compare(QLatin1String(CSourceTypeWords[i]), Qt::CaseInsensitive) == 0)
            return TCSourceType(i);
    return cstIVR;
}

TInteraction::TInteraction(const QString& DBName, const QString& GuiName)
    : TQxObject(QString(), DBName, nullptr, GuiName, false)
{
}

// Also the copy constructor that Clone uses, so a new field must be listed here. FArea is a shared
// pointer: the copy refers to the same area and helps keep it alive.
TInteraction::TInteraction(const TInteraction& Template, TQxObject* NewOwner)
    : TQxObject(Template, NewOwner), FIvInteractionTimeStart(Template.FIvInteractionTimeStart),
      FChatHistoryExists(Template.FChatHistoryExists), FDetailsAllowed(Template.FDetailsAllowed),
      FIvInteractionStatus(Template.FIvInteractionStatus), FIvTaskNumber(Template.FIvTaskNumber),
      FEmailId(Template.FEmailId), FIvCid(Template.FIvCid), FIvAgentName(Template.FIvAgentName),
      FInteractionId(Template.FInteractionId), FStateIndex(Template.FStateIndex),
      FContactSourceType(Template.FContactSourceType),
      FContactSourceTypeText(Template.FContactSourceTypeText), FSubContactType(Template.FSubContactType),
      FWorkItemSource(Template.FWorkItemSource), FContentUrl(Template.FContentUrl),
      FAddress(Template.FAddress), FContactId(Template.FContactId), FEmailSubject(Template.FEmailSubject),
      FMediaDeleted(Template.FMediaDeleted), FArea(Template.FArea)
{
}

std::unique_ptr<TQxObject> TInteraction::Clone() const
{
    return std::make_unique<TInteraction>(*this);
}

// Builds an object from the row the dataset stands on and does not move it; the caller does the
// stepping. Columns the result lacks read as empty, so differing result sets can be used.
std::unique_ptr<TInteraction> TInteraction::CreateFromCDS(appserver::TClientDataSet& DataSet,
                                                          const QString& OrgAreaName)
{
    const QString emailId = Column(DataSet, QStringLiteral("email_id"));
    // The object's name joins both ids as text: interaction_id "4711" without an email_id gives
    // "4711", and with email_id "a1" it gives "4711a1".
    auto i =
        std::make_unique<TInteraction>(Column(DataSet, QStringLiteral("interaction_id")) + emailId, emailId);
    // This reference is what keeps the area alive, since the table of areas holds it weakly.
    i->FArea = ::InteractionOrgArea(OrgAreaName);
    i->FIvInteractionTimeStart = Column(DataSet, QStringLiteral("ivInteractionTimeStart"));
    i->FChatHistoryExists = IsOne(DataSet, QStringLiteral("chat_history_exists"));
    i->FDetailsAllowed = IsOne(DataSet, QStringLiteral("details_allowed"));
    i->FIvInteractionStatus = Column(DataSet, QStringLiteral("ivInteractionStatus"));
    i->FIvTaskNumber = Column(DataSet, QStringLiteral("ivTaskNumber"));
    i->FEmailId = emailId;
    i->FIvCid = Column(DataSet, QStringLiteral("ivCid"));
    i->FIvAgentName = Column(DataSet, QStringLiteral("ivAgentName"));
    // The closing agent stands in when the row names no agent.
    if (i->FIvAgentName.isEmpty())
        i->FIvAgentName = Column(DataSet, QStringLiteral("ivClosingAgentName"));
    i->FInteractionId = IntColumn(DataSet, QStringLiteral("interaction_id"));
    i->FContactSourceType = InteractionSourceType(Column(DataSet, QStringLiteral("contactSourceType")));
    i->FSubContactType = Column(DataSet, QStringLiteral("subContactType"));
    i->FWorkItemSource = Column(DataSet, QStringLiteral("workItemSource"));
    i->FContentUrl = Column(DataSet, QStringLiteral("contentUrl"));
    i->FContactId = IntColumn(DataSet, QStringLiteral("contact_id"));
    i->FEmailSubject = Column(DataSet, QStringLiteral("emailHdrSubject"));

    // Must follow the assignments above, because it works on the source type, sub type, work item
    // source and chat flag already stored in the object.
    const TInteractionKind kind =
        InteractionKind(i->FContactSourceType, i->FSubContactType, i->FWorkItemSource, i->FChatHistoryExists,
                        Column(DataSet, QStringLiteral("direction")));
    i->FStateIndex = kind.StateIndex;
    i->FContactSourceTypeText = kind.TypeText;
    // Index 10 comes only from a mail work item whose source is "facebook"; its address gets a
    // language argument.
    if (kind.StateIndex == 10)
        i->FContentUrl += QStringLiteral("&lang=") + QStringLiteral("en");
    const QString address = Column(DataSet, QStringLiteral("ivCustomerAddressSrv"));
    // The server's address wins when present. Otherwise the source type picks the column, for
    // example ivEmailHdrFrom for mail and ivAni for an inbound call.
    i->FAddress =
        address.isEmpty() ? Column(DataSet, InteractionAddressColumn(i->FContactSourceType)) : address;
    i->FMediaDeleted = InteractionMediaDeleted(Column(DataSet, QStringLiteral("mediaDeleted")),
                                               Column(DataSet, QStringLiteral("mediaDeletedTime")));
    return i;
}

// Gives the state index and type text for a row. Mail is the branching case: a work item is judged
// by its source and its direction is ignored, while other mail is judged by direction. So mail
// with "Outbound" gives 3, but a "twitter" work item gives 11 whatever its direction.
TInteractionKind InteractionKind(TCSourceType Type, const QString& SubContactType,
                                 const QString& WorkItemSource, bool ChatHistoryExists,
                                 const QString& Direction)
{
    const QString word = QLatin1String(CSourceTypeWords[Type]);
    switch (Type) {
    case cstIVR:
    case cstInbound:
        return {0, word};
    case cstOutbound:
    case cstConsultOut:
        return {1, word};
    case cstMail:
        // These words must match exactly, unlike the direction below, where letter case is
        // ignored.
        if (SubContactType == QLatin1String("workItem")) {
            if (WorkItemSource == QLatin1String("facebook"))
                return {10, QStringLiteral("facebook")};
            if (WorkItemSource == QLatin1String("twitter"))
                return {11, QStringLiteral("twitter")};
            return {9, QStringLiteral("workitem")};
        }
        if (Direction.compare(QLatin1String("inbound"), Qt::CaseInsensitive) == 0)
            return {2, word};
        if (Direction.compare(QLatin1String("outbound"), Qt::CaseInsensitive) == 0)
            return {3, word};
        // Mail whose direction is empty or neither of the two words.
        return {5, word};
    case cstAgent2Agent:
    case cstConsultAgent:
        return {4, word};
    case cstCampaign:
        return {6, word};
    case cstChat:
        return {ChatHistoryExists ? 7 : 8, word};
    case cstCallback:
        return {12, word};
    case cstSMS:
        return {13, word};
    }
    // A source type without a case above gets index 0 with its own word.
    return {0, word};
}

// An empty result means the type has no address column of its own, so only the server's address
// can fill the address. Types not named here, such as cstOutbound, use ivDnis.
QString InteractionAddressColumn(TCSourceType Type)
{
    switch (Type) {
    case cstIVR:
    case cstInbound:
        return QStringLiteral("ivAni");
    case cstMail:
        return QStringLiteral("ivEmailHdrFrom");
    case cstAgent2Agent:
    case cstConsultAgent:
    case cstChat:
    case cstSMS:
        return QString();
    default:
        return QStringLiteral("ivDnis");
    }
}

TDateTime InteractionMediaDeleted(const QString& MediaDeleted, const QString& MediaDeletedTime)
{
    // The invalid mark stays unless the flag is "1" and the time can be parsed. A flag of "1" with
    // an unreadable time therefore counts as not deleted.
    TDateTime value = TInteraction::InvalidMediaDeleted;
    if (MediaDeleted.trimmed() == QLatin1String("1") && !MediaDeletedTime.trimmed().isEmpty()) {
        TDateTime parsed = 0;
        if (TryDBDateTimeStrToDateTime(MediaDeletedTime.trimmed(), parsed))
            value = parsed;
    }
    return value;
}

TInteractionList::TInteractionList()
{
    // Unsorted, so the rows keep the order in which the dataset delivers them.
    SetSorted(false);
    SetOwnsObjects(true);
}

// The caller sets the dataset's input parameters beforehand; none are set here. Code and Count are
// filled on every normal return, and the outcome's kind tells a timeout or failed connection from
// a completed call.
TInteractionReadOutcome TInteractionList::FillFromDB(appserver::TClientDataSet& DataSet, int& Code,
                                                     int& Count, const QString& OrgArea)
{
    // Dropped before the call, so after a failure the list is empty rather than showing old rows.
    FreeObjects();
    Log(TLogType::Debug, Module, QStringLiteral("FillFromDB"),
        QStringLiteral("Calling database: ") + DataSet.Name() + QStringLiteral(" from procedure: ") +
            QStringLiteral("FillFromDB"));
    TInteractionReadOutcome outcome;
    try {
        DataSet.Open();
        Code = int(DataSet.Params().ParamByName(ReturnValueParamName()).AsInteger());
        // The dataset's row count, taken before the code is judged, so it can differ from the
        // number of objects in the list.
        Count = DataSet.RecordCount();
    } catch (const EOleException& e) {
        Code = -1;
        Count = 0;
        // A timeout is recognised by its message text alone and returns without an error log
        // entry.
        if (e.Message() == appserver::TimeoutExpiredText()) {
            outcome.Kind = TInteractionReadOutcome::TimedOut;
            return outcome;
        }
        // The server refused the call: shown as a failed connection to the database.
        Log(TLogType::Error, Module, QStringLiteral("FillFromDB"),
            QStringLiteral("Connection with the database failed.") + QStringLiteral(" when calling: ") +
                DataSet.Name() + QStringLiteral(". Error: ") + e.Message());
        outcome.Kind = TInteractionReadOutcome::ConnectionFailed;
        outcome.Message = e.Message();
        return outcome;
    } catch (const std::exception& e) {
        Code = -1;
        Count = 0;
        QString params;
        // Only parameters sent to the server are listed, each led by a semicolon, as in
        // ;@a=1;@b=2.
        for (const appserver::TParam& p : DataSet.Params())
            if (p.ParamType() == appserver::TParamType::ptInput ||
                p.ParamType() == appserver::TParamType::ptInputOutput)
                params += QLatin1Char(';') + p.Name() + QLatin1Char('=') + p.AsString();
        throw EQxDatabaseException::CreateFromException(
            e, Module, QStringLiteral("FillFromDB"), QStringLiteral("cdsIVInteractionGet"), params, nullptr);
    }
    // Rows are loaded for 0, 4 and codes from 1001 up; 1000 itself is not accepted. With any other
    // code the list stays empty and the caller has to look at Code.
    if (Code == 0 || Code == 4 || Code > 1000) {
        // release() hands each object over to the list, which was set to own its objects.
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
            Add(TInteraction::CreateFromCDS(DataSet, OrgArea).release());
        DataSet.Close();
    }
    return outcome;
}
