#pragma once
// Tessaly's model of the settings it edits: named connections with their end points and agent
// settings, and the list of connections with its default.

#include "config-utility/connectionDetailU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SystemU.h"

#include <memory>

// A refusal of the model; the message is the text to show.
class TQxConnectionException : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("TQxConnectionException"); }
};

// Refuses a connection or end-point name that the settings cannot hold as one key: a backslash
// nests keys and a control character breaks the hive's line structure.
void CheckConnectionName(const QString& Name);

class TQxConnection : public TQxObject {
public:
    explicit TQxConnection(const QString& AName);
    QString ClassName() const override { return QStringLiteral("TQxConnection"); }

    QString Name() const { return GuiName(); }
    TQxConnectionDetails& Details() { return FDetails; }
    const TQxConnectionDetails& Details() const { return FDetails; }

    // Refused when an end point of that name exists (letter case ignored: the settings' keys
    // ignore it and would merge the two).
    void AddDetails(const QString& AComputerName, int APort);
    // OldPort plays no part; the own name with a new port is fine.
    void UpdateDetails(const QString& OldComputerName, int OldPort, int NewPort,
                       const QString& NewComputerName);

    // The driver patterns of a provider (exact name); empty for an unknown one.
    static QStringList GetTAPIDrivers(const QString& ProviderName);

    QString LocationName;
    QString TAPIProvider;
    QString TAPIDriver;
    // "TAPIServiceAddress": the telephony service the line is reached through (empty: none).
    QString TAPIServiceAddress;
    QString DnStorage;
    bool UpdateConnectionEndpoints = false;
    QString VistrelConfigFile;
    QString StartupDtmfSequence;
    bool ClientBasedCTI = false;
    // Client-based CTI chosen, or a connection type other than light mode stored.
    bool IsClientBased() const
    {
        return ClientBasedCTI || (!TAPIProvider.isEmpty() && TAPIProvider != QLatin1String("Light Mode"));
    }
    QString CompanyName;
    bool BypassProxy = false;

private:
    TQxConnectionDetails FDetails;
};

// Unsorted, in the order added; owns its connections. The default only points into it.
class TQxConnections : public TQxObjectList {
public:
    TQxConnections();
    QString ClassName() const override { return QStringLiteral("TQxConnections"); }

    // Takes the connection; refused (and not taken) when the name is present ignoring case.
    void Add(std::unique_ptr<TQxConnection> Connection);
    TQxConnection* GetItem(int Index) const { return static_cast<TQxConnection*>(Objects(Index)); }
    // The connection of that name, letter case ignored; nullptr when none.
    TQxConnection* FindByName(const QString& Name) const;

    TQxConnection* DefaultConnection() const { return FDefaultConn; }
    void SetDefaultConnection(TQxConnection* Value) { FDefaultConn = Value; }

    // Removes and frees.
    void DeleteConnection(TQxConnection* Connection) { Delete(Connection); }

protected:
    // A connection that leaves the list, by whatever way, is no longer the default.
    void ObjectLeaving(TQxObject* Object) override;

private:
    TQxConnection* FDefaultConn = nullptr;
};
