/*
 * Turns the rows of the domain-status dataset into TAgentDomain objects and passes icon and open
 * requests on to the main window. FillFromDB opens the dataset for the session's user with three
 * filters, then builds one object per row while it moves the cursor. Status values are a snapshot
 * taken at construction. The announcement flags come from no column and start false in a new
 * object, so they survive a refresh only if CopyFlagsFrom carries them over.
 */
#include "agent/model/AgentDomainsU.h"

#include "QxCommon/QxUtilsU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

namespace {

// Only the value 1 reads as true; 0, 2 or -1 give false.
bool IsOne(appserver::TClientDataSet& CDS, const char* Column)
{
    return CDS.FieldByName(QLatin1String(Column)).AsInteger() == 1;
}

int IntOf(appserver::TClientDataSet& CDS, const char* Column)
{
    return int(CDS.FieldByName(QLatin1String(Column)).AsInteger());
}

QString TextOf(appserver::TClientDataSet& CDS, const char* Column)
{
    return CDS.FieldByName(QLatin1String(Column)).AsString();
}

} // namespace

// Reads the cursor's current row, so the dataset must be open and standing on a record. For
// "ag_callcampdial" with contacts_in_domain 0 and camp_records_pcr_dialer_total 7 the count
// becomes 7; with contacts_in_domain 3 it stays 3.
TAgentDomain::TAgentDomain(appserver::TClientDataSet& CDS)
    : TQxObject(QString(), TextOf(CDS, "domain_name"), nullptr, TextOf(CDS, "domain_desc"), true)
    , FAgentLoggedIn(IsOne(CDS, "agent_logged_in"))
    , FAgentsNonPaused(IntOf(CDS, "agents_nonpaused"))
    , FAgentsReady(IntOf(CDS, "agents_ready"))
    , FContactsInDomain(IntOf(CDS, "contacts_in_domain"))
    , FDirection(TextOf(CDS, "direction"))
    , FDistribution(TextOf(CDS, "distribution"))
    , FMedia(TextOf(CDS, "media"))
    , FSLev1Fulfilled(IsOne(CDS, "s_lev1_fulfilled"))
    , FSLev2Fulfilled(IsOne(CDS, "s_lev2_fulfilled"))
    , FEstimatedQTime(IntOf(CDS, "eqt"))
    , FLongestQTime(IntOf(CDS, "longest_q_time"))
    , FCampaignStatus(TextOf(CDS, "campaign_status"))
{
    // The campaign dialer's domain counts its records waiting to be dialled instead.
    if (DBName() == QLatin1String("ag_callcampdial") && FContactsInDomain == 0)
        FContactsInDomain = IntOf(CDS, "camp_records_pcr_dialer_total");
}

void TAgentDomain::SetIsAnnounced(bool Value)
{
    FAnnounced = Value;
    if (Value) {
        FWantsAttention = true;
    } else {
        FSLev1Fulfilled = true;
        FSLev2Fulfilled = true;
        FWantsAttention = false;
    }
}

// Leaves the service levels alone: they keep what this object's own row said, even if clearing the
// announcement had set them to met in Source.
void TAgentDomain::CopyFlagsFrom(const TAgentDomain& Source)
{
    FAnnounced = Source.FAnnounced;
    FWantsAttention = Source.FWantsAttention;
}

// Without a main window the result is a null picture, which callers must expect.
TPicture TAgentDomain::Icon() const
{
    IMainWindowFacade* mw = MainWindowFacade();
    return mw ? mw->GetDomainIcon(FMedia, FDirection, FDistribution, FCampaignStatus) : nullptr;
}

void TAgentDomain::OpenDomain() const
{
    if (IMainWindowFacade* mw = MainWindowFacade())
        mw->OpenDomain(DBName(), GuiName());
}

TAgentDomainList::TAgentDomainList()
{
    SetSorted(false);
    SetOwnsObjects(true);
}

// The success flag is dropped here: after a database error the caller still gets a list, empty or
// partly filled.
std::unique_ptr<TAgentDomainList> TAgentDomainList::CreateFromDb(const QString& Media, const QString& Direction,
                                                                 const QString& Distribution)
{
    auto list = std::make_unique<TAgentDomainList>();
    list->FillFromDB(Media, Direction, Distribution);
    return list;
}

bool TAgentDomainList::FillFromDB(const QString& Media, const QString& Direction, const QString& Distribution)
{
    // Done before the dataset is opened, so pointers to old rows are invalid even when the load
    // then fails.
    FreeObjects();
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsRealGetDomainStatusByAgent;
        OpenCDS(cds, this, QStringLiteral("FillFromDB"), QString(),
                {QStringLiteral("@agent_name"), SessionUserName(), QStringLiteral("@media"), Media,
                 QStringLiteral("@distribution"), Distribution, QStringLiteral("@direction"), Direction});
        for (; !cds.Eof(); cds.Next())
            Add(new TAgentDomain(cds));
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), QStringLiteral("FillFromDB"), QStringLiteral("Failed to get domains"), e);
        return false;
    }
    return true;
}
