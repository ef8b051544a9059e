/*
 * Enforces the naming rules of connections and their end points. Names are checked for forbidden
 * characters and for duplicates regardless of case before anything is changed, and a breach throws
 * TQxConnectionException. Connections stay in the order added and belong to their list.
 */
#include "config-utility/connectionU.h"

#include "config-utility/ConfigConstantsU.h"

using namespace tessaly;

void CheckConnectionName(const QString& Name)
{
    // A backslash separates keys in a registry path. An empty name passes.
    for (const QChar c : Name)
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw TQxConnectionException(sBadName);
}

TQxConnection::TQxConnection(const QString& AName)
    : TQxObject(QString(), AName, nullptr, AName, true)
{
}

void TQxConnection::AddDetails(const QString& AComputerName, int APort)
{
    CheckConnectionName(AComputerName);
    if (FDetails.GetIndexByNameIgnoringCase(AComputerName) >= 0)
        throw TQxConnectionException(sEndpointExists);
    FDetails.Add(std::make_unique<TQxConnectionDetail>(AComputerName, APort));
}

void TQxConnection::UpdateDetails(const QString& OldComputerName, int /*OldPort*/, int NewPort,
                                  const QString& NewComputerName)
{
    const int index = FDetails.GetIndexByName(OldComputerName);
    if (index < 0)
        throw TQxConnectionException(sEndpointMissing);
    CheckConnectionName(NewComputerName);
    const int other = FDetails.GetIndexByNameIgnoringCase(NewComputerName);
    // A change of case alone is allowed: renaming "SRV" to "srv" finds the end point itself, so
    // other equals index.
    if (NewComputerName != OldComputerName && other >= 0 && other != index)
        throw TQxConnectionException(sEndpointExists);
    FDetails.GetItem(index)->Update(NewComputerName, NewPort);
}

QStringList TQxConnection::GetTAPIDrivers(const QString& ProviderName)
{
    QStringList out;
    // An unknown provider gives an empty list.
    for (const TTapiProviderRow& row : TapiProviders)
        if (ProviderName == QLatin1String(row.Provider))
            out += QString::fromLatin1(row.Drivers).split(QLatin1Char('|'));
    return out;
}

TQxConnections::TQxConnections()
{
    SetSorted(false);
    SetOwnsObjects(true);
}

TQxConnection* TQxConnections::FindByName(const QString& Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return GetItem(i);
    return nullptr;
}

void TQxConnections::Add(std::unique_ptr<TQxConnection> Connection)
{
    CheckConnectionName(Connection->Name());
    if (FindByName(Connection->Name()))
        throw TQxConnectionException(sConnectionExists);
    const QString name = Connection->Name();
    // Ownership passes to the list only after the checks; when they throw, the unique_ptr still
    // frees the connection.
    AddObject(name, Connection.release());
}

void TQxConnections::ObjectLeaving(TQxObject* Object)
{
    // Keeps the default from pointing to a connection that has left the list.
    if (Object == FDefaultConn)
        FDefaultConn = nullptr;
}
