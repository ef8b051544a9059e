#pragma once
// The named methods of the simulated server's two modules, written over the database tables.

#include "sim/appserver/SimAppServerDb.h"

#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>

namespace simappserver {

inline const QString MainModuleName() { return QStringLiteral("QxAppSrv.QxTeleListVevodavevRDM"); }
inline const QString MainModuleGUID() { return QStringLiteral("{14DA82B4-76F4-11D1-A52B-00805F02543C}"); }
inline const QString FileModuleName() { return QStringLiteral("QxAppSrv.FileTransferRDM"); }
inline const QString FileModuleGUID() { return QStringLiteral("{B4DD1B77-FB96-494E-9404-013DD2A30845}"); }

// What the server remembers of one connection.
struct TSimSession {
    QString Module;
    QString TimeStamp;      // handed out by "Connect"; salts the registration digest
    QString RegisteredUser; // after a successful "Register4"
    QString UploadUser;     // after "StartNewFileStream"
    QMap<QString, QJsonArray> LastOutputParams; // per provider
    QMap<QString, int> EmptyPiecesSent;         // per chunked object
};

// An error answer. Remote errors carry an HRESULT, others only a text.
struct TSimError {
    bool Remote = false;
    std::int32_t Code = 0;
    QString Message;
};

struct TSimCall {
    TSimAppServerDb& Db;
    TSimSession& Session;
    QVariantList& Args; // in: what came; out: what goes back (ref and out arguments)
    QString UploadFolder;
    // What the server records of the call beside its name (a refusal); may be empty.
    std::function<void(const QString&)> Record;
};

// Runs Method of the session's module: true with its Result, false when the module has no such
// method. Raises TSimError (wrong argument count or type, ...) and ESimDbError.
bool RunSimMethod(const QString& Method, TSimCall& Call, int& Result);

} // namespace simappserver
