#pragma once
// The live status of the agent's domains, one row of the queue-status window each, read from the
// application server.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "agent/model/MainWindowFacadeU.h"
#include "platform/appserver/ClientDataSet.h"

#include <cstdint>

class TAgentDomain : public TQxObject {
public:
    // From the current row of the domain-status dataset.
    explicit TAgentDomain(appserver::TClientDataSet& CDS);

    QString ClassName() const override { return QStringLiteral("TAgentDomain"); }

    bool AgentLoggedIn() const { return FAgentLoggedIn; }
    int AgentsNonPaused() const { return FAgentsNonPaused; }
    int AgentsReady() const { return FAgentsReady; }
    int ContactsInDomain() const { return FContactsInDomain; }
    void SetContactsInDomain(int Value) { FContactsInDomain = Value; }
    const QString& Direction() const { return FDirection; }
    const QString& Distribution() const { return FDistribution; }
    const QString& Media() const { return FMedia; }
    bool SLev1Fulfilled() const { return FSLev1Fulfilled; }
    bool SLev2Fulfilled() const { return FSLev2Fulfilled; }
    int EstimatedQTime() const { return FEstimatedQTime; }
    int LongestQTime() const { return FLongestQTime; }
    const QString& CampaignStatus() const { return FCampaignStatus; }
    bool IsAnnounced() const { return FAnnounced; }
    // Announcing asks for attention; clearing it counts both service levels as met until the
    // next refresh, so the row stops showing as failing.
    void SetIsAnnounced(bool Value);
    bool WantsAttention() const { return FWantsAttention; }
    void SetWantsAttention(bool Value) { FWantsAttention = Value; }
    void CopyFlagsFrom(const TAgentDomain& Source);

    TPicture Icon() const;
    void OpenDomain() const;

private:
    bool FAgentLoggedIn;
    std::int32_t FAgentsNonPaused;
    std::int32_t FAgentsReady;
    bool FAnnounced = false;
    bool FWantsAttention = false;
    std::int32_t FContactsInDomain;
    QString FDirection;
    QString FDistribution;
    QString FMedia;
    bool FSLev1Fulfilled;
    bool FSLev2Fulfilled;
    std::int32_t FEstimatedQTime;
    std::int32_t FLongestQTime;
    QString FCampaignStatus;
};

// Owns its rows, in the order the server sent them.
class TAgentDomainList : public TQxObjectList {
public:
    TAgentDomainList();
    QString ClassName() const override { return QStringLiteral("TAgentDomainList"); }

    static std::unique_ptr<TAgentDomainList> CreateFromDb(const QString& Media, const QString& Direction,
                                                         const QString& Distribution);
    // Frees the rows, then reads them afresh; an empty text asks for every domain. A database
    // error is logged and the rows read so far are kept; the result is then false.
    bool FillFromDB(const QString& Media, const QString& Direction, const QString& Distribution);

    TAgentDomain* Domain(int Index) const { return static_cast<TAgentDomain*>(Objects(Index)); }
};
