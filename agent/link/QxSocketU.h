#pragma once
// The blocking TCP client socket under every server connection (IPv4). The port thread that owns
// it is its only user; it knows nothing of messages.
//
// Every operation returns an error code: 0 for success, otherwise the system's error number of
// the failing step (errno, or the resolver's code for an unknown host). Nothing is raised.

#include "QxCommon/SystemU.h"

#include <QByteArray>
#include <QString>

class TQxSocket : public TObject {
public:
    // What one receive reads when the caller does not say (GetCount -1).
    static constexpr int DefaultReadSize = 4096;

    TQxSocket() = default;
    // Closes the socket when connected.
    ~TQxSocket() override;
    TQxSocket(const TQxSocket&) = delete;
    TQxSocket& operator=(const TQxSocket&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxSocket"); }

    // Connects to HostAddr:Port (a name or a dotted address), blocking. Each call makes a new
    // socket; a connection still open is closed first.
    int DoStartCom(const QString& HostAddr, int Port);
    // Waits up to Timeout ms until the socket is readable (data, or an orderly close by the peer).
    bool DoDataToRead(int Timeout);
    // One receive of at most GetCount bytes (DefaultReadSize for -1; 0 reads nothing and leaves
    // MsgCount). Success: Msg holds the bytes, MsgCount their number, 0 meaning the peer closed.
    // Error: Msg empty, MsgCount 0, the code returned.
    int DoReceiveData(int& MsgCount, QByteArray& Msg, int GetCount = -1);
    // Sends Msg, with UseHeader first its length as 4 bytes big-endian. Blocks until the bytes
    // are handed to the system. 1 without sending when not connected.
    int DoSendData(const QByteArray& Msg, bool UseHeader);
    // Closes; not connected afterwards even when the close fails.
    int DoCloseSocket();

    bool IsConnected() const { return FConnected; }
    // The descriptor of the current connection (-1 when none), for a caller that waits on it
    // together with descriptors of its own.
    int Handle() const { return FConnected ? FSocket : -1; }
    int Port() const { return FPort; }
    const QByteArray& HostAddr() const { return FHostAddr; }

private:
    static QString LogModule() { return QStringLiteral("QxSocketU.TQxSocket"); }
    int SendAll(const char* Data, qsizetype Size);

    int FPort = 0;
    int FSocket = -1;
    QByteArray FHostAddr;
    bool FConnected = false;
};
