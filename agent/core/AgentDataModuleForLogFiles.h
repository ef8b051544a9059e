#pragma once
// The data module of one log-file upload: a connection of its own to the file-transfer module
// "QxAppSrv.FileTransferRDM", made for each upload and freed at its end.

#include "platform/appserver/SocketConnection.h"

#include <QString>

// The transport-filter class id for the upload connections; empty until the agent core stores the
// one the contact-centre server asked for. Any thread.
void SetLogFilesInterceptGUID(const QString& Value);
QString LogFilesInterceptGUID();

class TAgentDMForLogFiles : public TObject {
public:
    static constexpr const char* ServerName = "QxAppSrv.FileTransferRDM";
    static constexpr const char* ServerGUID = "{B4DD1B77-FB96-494E-9404-013DD2A30845}";
    // The file-transfer module's port: the socket server's default, not the main link's port.
    static constexpr int DefaultPort = 211;

    // DataModuleCreate: a non-empty stored class id becomes the connection's transport filter.
    TAgentDMForLogFiles();
    ~TAgentDMForLogFiles() override = default;

    QString ClassName() const override { return QStringLiteral("TAgentDMForLogFiles"); }

    appserver::TSocketConnection scktConnQxAppSrvLogFiles;
};
