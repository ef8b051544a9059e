/*
 * Answers the agent's queue queries from figures set beforehand. Install sends three request
 * identifiers to Handle, which records the request, picks the asked names out of its data and
 * sends the text that the matching method builds. The setters, the text methods and the record
 * share FLock. Since it is not recursive, no method may call another locking one while holding it.
 */
#include "sim/ccserver/CcQueueQueries.h"

#include "agent/link/protocol/VevodavevAPIU.h"

namespace ccsim {

namespace
{

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");

// Inner quotes are doubled, so a "b" becomes "a ""b""" when written.
QString Quoted(const QString& Text)
{
    QString t = Text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// An index past the end or an item of another type gives an empty list, so a request without
// figures or queues is still answered.
QStringList Values(const TMetaList& D, int Index)
{
    QStringList out;
    if (D.Count() > Index && D.GetItemType(Index) == itValueList)
        for (int i = 0; i < D.GetAsValueList(Index)->Count(); ++i)
            out << D.GetAsValueList(Index)->GetAsString(i);
    return out;
}

} // namespace

void TCcQueueQueries::Install(TCcServer& Server)
{
    // The handlers keep a pointer to this object, so it must outlive the server's use of them.
    for (const char* id : {"getQueueInfo", "getInquiryAgentInfo", "getPlaceInQueueStatus"})
        Server.SetHandler(QLatin1String(id), [this](TCcSession& S, const TVevodavevMsg& M) { Handle(S, M); });
}

void TCcQueueQueries::SetQueueFigure(const QString& Domain, const QString& Figure, int Value)
{
    std::lock_guard lock(FLock);
    FFigures[Domain][Figure] = Value;
}

void TCcQueueQueries::SetFigureLookup(TFigureLookup Lookup)
{
    std::lock_guard lock(FLock);
    // An empty function switches the lookup off again.
    FLookup = std::move(Lookup);
}

void TCcQueueQueries::SetInquiryAgents(int NonPaused, int Ready)
{
    std::lock_guard lock(FLock);
    FNonPaused = NonPaused;
    FReady = Ready;
}

void TCcQueueQueries::SetPlaceInQueueStatus(int NonPaused, int Position, int Trend)
{
    std::lock_guard lock(FLock);
    FQueueNonPaused = NonPaused;
    FPosition = Position;
    FTrend = Trend;
}

std::vector<std::pair<QString, QString>> TCcQueueQueries::Received() const
{
    std::lock_guard lock(FLock);
    // Returns a copy made under the lock, so the caller can read it while new requests arrive.
    return FReceived;
}

// One record per queue, with the figures in the order asked: queue "sales" with estQueueTime set
// to 40 gives "(domainName=sales~estQueueTime=40)".
QString TCcQueueQueries::QueueInfoText(const QStringList& Domains, const QStringList& Figures) const
{
    std::lock_guard lock(FLock);
    QString t = Head + QStringLiteral("queueInfo=[(unLock=true)");
    for (const QString& d : Domains) {
        t += QStringLiteral("~(domainName=") + d;
        const auto it = FFigures.find(d);
        for (const QString& f : Figures) {
            int v = UnknownQueueFigure;
            // A set figure wins over the lookup, figure by figure, so one queue can mix both
            // sources. The lookup runs with FLock held and must not call back into a member that
            // takes it.
            if (it != FFigures.end() && it->second.count(f))
                v = it->second.at(f);
            else if (FLookup)
                v = FLookup(d, f).value_or(UnknownQueueFigure);
            t += QLatin1Char('~') + f + QLatin1Char('=') + QString::number(v);
        }
        t += QLatin1Char(')');
    }
    return t + QStringLiteral("]}");
}

QString TCcQueueQueries::InquiryAgentInfoText(const QString& SubArea, const QString& Domain,
                                              const QString& Skill) const
{
    std::lock_guard lock(FLock);
    QString t = Head + QStringLiteral("inquiryAgentInfo=[(unLock=false~subAreaName=") + Quoted(SubArea);
    // An empty queue or skill is left out, while the sub-area is written even when empty, as a
    // pair of quotes.
    if (!Domain.isEmpty())
        t += QStringLiteral("~domainName=") + Domain;
    if (!Skill.isEmpty())
        t += QStringLiteral("~skill=") + Skill;
    // The arg calls apply to this literal alone and not to t, so a "%1" in an echoed name is not
    // replaced.
    return t + QStringLiteral("~agentsNonPaused=%1~readyAgents=%2)]}").arg(FNonPaused).arg(FReady);
}

QString TCcQueueQueries::PlaceInQueueStatusText(const QString& AgentName, const QString& Domain) const
{
    std::lock_guard lock(FLock);
    QString t = Head + QStringLiteral("placeInQueueStatus=[(unLock=false");
    // The queue takes precedence: the agent's name is echoed only when no queue was asked for.
    if (!Domain.isEmpty())
        t += QStringLiteral("~domainName=") + Domain;
    else
        t += QStringLiteral("~agentName=") + Quoted(AgentName);
    // The trend is written before the position, the reverse of the setter's order:
    // SetPlaceInQueueStatus(4, 2, -1) gives
    // "agentsNonPaused=4~trendValueQTime=-1~estimatedQPos=2".
    return t + QStringLiteral("~agentsNonPaused=%1~trendValueQTime=%2~estimatedQPos=%3)]}")
                   .arg(FQueueNonPaused)
                   .arg(FTrend)
                   .arg(FPosition);
}

void TCcQueueQueries::Handle(TCcSession& S, const TVevodavevMsg& Msg)
{
    const TMetaList& d = *Msg.Data();
    const QString id = d.Identifier();
    {
        // The lock has to end with this block, because the text methods called below take it
        // again.
        std::lock_guard lock(FLock);
        FReceived.emplace_back(id, d.APIText());
    }
    // The names are read from the first item, and only if it is a key-value list. Otherwise each
    // field is empty and is treated as not asked for.
    const auto field = [&d](const QString& Name) {
        return d.Count() > 0 && d.GetItemType(0) == itKeyValueList ? d.GetAsKeyValueList(0)->GetAsString(Name)
                                                                   : QString();
    };
    if (id == QLatin1StringView("getQueueInfo"))
        S.Send(QueueInfoText(Values(d, 0), Values(d, 1)));
    else if (id == QLatin1StringView("getInquiryAgentInfo"))
        S.Send(InquiryAgentInfoText(field(QStringLiteral("subAreaName")), field(QStringLiteral("domainName")),
                                    field(QStringLiteral("skill"))));
    else
        S.Send(PlaceInQueueStatusText(field(QStringLiteral("agentName")), field(QStringLiteral("domainName"))));
}

} // namespace ccsim
