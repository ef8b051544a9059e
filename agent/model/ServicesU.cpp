/*
 * Turns service rows into TService objects, each with a readable name worked out from its media,
 * direction and distribution. TServicesList::CreateFromDB opens the dataset, picks the rows and
 * builds each service through TService::CreateFromCDS, whose constructor call runs
 * ServiceTypeName. A combination without a name raises EConvertError, which travels up that chain
 * to the caller.
 */
#include "agent/model/ServicesU.h"

#include "QxCommon/SysUtilsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

// Adds up a code from three parts: media in steps of 15, direction in steps of 5, distribution
// from 0 to 4. The steps keep the sums apart, so each known combination has its own code. For
// example, "call", "outgoing", "pull" gives 0 + 5 + 1 = 6, "Callback, waiting list".
QString ServiceTypeName(const QString& Media, const QString& Direction, const QString& Distribution)
{
    int code;
    if (Media == QLatin1String("call") || Media == QLatin1String("ipcall"))
        code = 0;
    else if (Media == QLatin1String("email"))
        code = 15;
    else if (Media == QLatin1String("chat"))
        code = 30;
    else
        code = -1;
    if (code >= 0) {
        int dir = -1;
        if (Direction == QLatin1String("incoming"))
            dir = 0;
        else if (Direction == QLatin1String("outgoing"))
            dir = 5;
        else if (Direction == QLatin1String("campaign"))
            dir = 10;
        // An unknown direction leaves the code as the media made it.
        if (dir >= 0) {
            // Reached for a known direction only; otherwise the distribution is not looked at
            // either, and "email" with an unknown direction stays 15, "Incoming email, queue".
            code += dir;
            // Any other distribution adds nothing and so counts as a queue.
            if (Distribution == QLatin1String("pull"))
                code += 1;
            else if (Distribution == QLatin1String("inquiry"))
                code += 2;
            else if (Distribution == QLatin1String("dialer"))
                code += 3;
            else if (Distribution == QLatin1String("extension"))
                code += 4;
        }
    }
    // Not every sum has a name: "email", "campaign", "pull" gives 15 + 10 + 1 = 26 and ends in the
    // exception, as does -1 for an unknown media. A new case must use the number its three parts
    // add up to.
    switch (code) {
    case 0: return QStringLiteral("Incoming calls, queue");
    case 1: return QStringLiteral("Incoming calls, waiting list");
    case 2: return QStringLiteral("Incoming calls, enquiry");
    case 4: return QStringLiteral("Incoming calls, extension");
    case 5: return QStringLiteral("Callback, queue");
    case 6: return QStringLiteral("Callback, waiting list");
    case 10: return QStringLiteral("Campaign, queue");
    case 11: return QStringLiteral("Campaign, waiting list");
    case 13: return QStringLiteral("Campaign, dialer");
    case 15: return QStringLiteral("Incoming email, queue");
    case 16: return QStringLiteral("Incoming email, waiting list");
    case 30: return QStringLiteral("Incoming chat, queue");
    case 31: return QStringLiteral("Incoming chat, waiting list");
    default:
        throw EConvertError(QStringLiteral("Unknown service type %1,%2,%3").arg(Media, Direction, Distribution));
    }
}

// The GUI name is worked out while the base class is being built, so an unknown combination throws
// before a service exists.
TService::TService(const QString& DBName, const QString& Media, const QString& Direction,
                   const QString& Distribution)
    : TQxObject(QString(), DBName, nullptr, ServiceTypeName(Media, Direction, Distribution), true)
    , FMedia(Media)
    , FDirection(Direction)
    , FDistribution(Distribution)
{
}

std::unique_ptr<TService> TService::CreateFromCDS(appserver::TClientDataSet& CDS)
{
    return std::make_unique<TService>(CDS.FieldByName(QStringLiteral("service_name")).AsString(),
                                      CDS.FieldByName(QStringLiteral("media")).AsString(),
                                      CDS.FieldByName(QStringLiteral("direction")).AsString(),
                                      CDS.FieldByName(QStringLiteral("distribution")).AsString());
}

void TService::SetMedia(const QString& Value)
{
    ChangeStringField(Value, FMedia);
}

void TService::SetDirection(const QString& Value)
{
    ChangeStringField(Value, FDirection);
}

void TService::SetDistribution(const QString& Value)
{
    ChangeStringField(Value, FDistribution);
}

TServicesList::TServicesList()
{
    // Needed because CreateFromDB releases each service into the list, which then has to free it.
    SetOwnsObjects(true);
}

std::unique_ptr<TServicesList> TServicesList::CreateFromDB(bool IncludeInactive)
{
    // Held by a unique_ptr, so when opening the dataset or building a service throws, the list and
    // the services already in it are freed.
    auto list = std::make_unique<TServicesList>();
    appserver::TClientDataSet& cds = ModelDM().cdsServiceGetAll;
    OpenCDS(cds, list.get(), QStringLiteral("CreateFromDB"), QString(), {});
    for (; !cds.Eof(); cds.Next()) {
        // Tested before the service is built, so an inactive row that is left out cannot raise an
        // error over its service type. Any value but 1 counts as inactive.
        if (!IncludeInactive && cds.FieldByName(QStringLiteral("activated")).AsInteger() != 1)
            continue;
        list->Add(TService::CreateFromCDS(cds).release());
    }
    return list;
}
