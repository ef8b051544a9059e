#pragma once
// The contact-centre services (media + direction + distribution) as the application server lists
// them.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "platform/appserver/ClientDataSet.h"

#include <memory>

// The display name of a service type; raises EConvertError "Unknown service type %s,%s,%s" for a
// combination that is none.
QString ServiceTypeName(const QString& Media, const QString& Direction, const QString& Distribution);

class TService : public TQxObject {
public:
    TService(const QString& DBName, const QString& Media, const QString& Direction, const QString& Distribution);
    // From the current row of the services dataset.
    static std::unique_ptr<TService> CreateFromCDS(appserver::TClientDataSet& CDS);

    QString ClassName() const override { return QStringLiteral("TService"); }

    const QString& Media() const { return FMedia; }
    void SetMedia(const QString& Value);
    const QString& Direction() const { return FDirection; }
    void SetDirection(const QString& Value);
    const QString& Distribution() const { return FDistribution; }
    void SetDistribution(const QString& Value);

private:
    QString FMedia;
    QString FDirection;
    QString FDistribution;
};

// Owns its services (sorted by display text, as object lists are).
class TServicesList : public TQxObjectList {
public:
    TServicesList();
    QString ClassName() const override { return QStringLiteral("TServicesList"); }

    // Every service the server lists; inactive ones only with IncludeInactive. Database errors
    // and unknown service types reach the caller.
    static std::unique_ptr<TServicesList> CreateFromDB(bool IncludeInactive);

    TService* Service(int Index) const { return static_cast<TService*>(Objects(Index)); }
};
