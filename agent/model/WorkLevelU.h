#pragma once
// The custom work levels configured for the agent: a base work level (queue, enquiry, private)
// and the services it logs the agent in to.

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "platform/appserver/ClientDataSet.h"

#include <memory>

class TCustomWorkLevelService : public TQxObject {
public:
    TCustomWorkLevelService(const QString& ServiceName, int AllDomainsUsed);
    QString ClassName() const override { return QStringLiteral("TCustomWorkLevelService"); }
    int AllDomainsUsed() const { return FAllDomainsUsed; }

private:
    std::int32_t FAllDomainsUsed;
};

class TCustomWorkLevel : public TQxObject {
public:
    // WorkLevel is the word; any other word gives wlUnknown.
    TCustomWorkLevel(const QString& DbName, const QString& GuiDesc, const QString& WorkLevel);
    static std::unique_ptr<TCustomWorkLevel> CreateFromCDS(appserver::TClientDataSet& CDS);
    ~TCustomWorkLevel() override;

    QString ClassName() const override { return QStringLiteral("TCustomWorkLevel"); }

    TWorkLevel WorkLevel() const { return FWorkLevel; }
    // The personal level is rebuilt in place: its base level follows its new services.
    void SetWorkLevel(TWorkLevel Value) { FWorkLevel = Value; }
    // Owned, in the order they were added.
    TQxObjectList& AssociatedServices() { return *FAssociatedServices; }
    const TQxObjectList& AssociatedServices() const { return *FAssociatedServices; }
    void AddService(const QString& ServiceName, int AllDomainsUsed);
    void ClearServices();
    bool HasService(const QString& ServiceName) const;
    // What the set-work-level request sends for the service: "false" when not associated,
    // "personal" for the campaign dialer, "true" when all its domains are used, else "personal".
    QString GetServiceLoginLevel(const QString& ServiceName) const;

private:
    TWorkLevel FWorkLevel;
    std::unique_ptr<TQxObjectList> FAssociatedServices;
};

// Unsorted, keyed by GUI name; owns its work levels. Queue levels come first, then enquiry, then
// private levels, each group by GUI name ignoring case.
class TCustomWorkLevelList : public TQxObjectList {
public:
    TCustomWorkLevelList();
    QString ClassName() const override { return QStringLiteral("TCustomWorkLevelList"); }

    // The agent's custom work levels; database errors reach the caller.
    static std::unique_ptr<TCustomWorkLevelList> CreateFromDb();
    // Builds the list from the rows of the custom-work-level query, from its current row on.
    void FillFromCDS(appserver::TClientDataSet& CDS);

    TCustomWorkLevel* WorkLevel(int Index) const { return static_cast<TCustomWorkLevel*>(Objects(Index)); }
    TWorkLevel GetWorkLevelForCustomWorkLevel(const QString& CustomWorkLevelName) const;
};
