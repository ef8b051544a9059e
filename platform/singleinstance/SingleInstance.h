#pragma once
// One running instance of a program per user. The first start holds a lock file and listens on a
// local socket; a later start finds the lock held, sends the restore word to the holder and ends.
//
// Both live in $XDG_RUNTIME_DIR/ixo (created 0700; the runtime location Qt reports when the
// variable is unset), never in the shared /tmp where a bare local-server name would put the
// socket. The lock is never taken over by age (stale time 0): only a holder that has died loses
// it, so a later start cannot steal a lock held all day. Only the holder removes a left-over socket
// and listens; it answers nothing and ignores any input but the restore word.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace singleinstance {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // Name: the program's key ("QxAgentMutex"), also the restore word.
    explicit TSingleInstance(const QString& Name, QObject* Parent = nullptr);
    ~TSingleInstance() override;

    // The private folder, created when missing; empty when it cannot be made private.
    static QString Folder();

    // True: this process is the first and now listens (with Listen false it only holds the lock: a
    // program that takes no restore word, or has no event loop yet). False: another holds the lock.
    bool Acquire(bool Listen = true);
    // The second start: sends the restore word to the holder; true when it was delivered.
    bool NotifyHolder(int TimeoutMs = 2000);
    QString SocketPath() const;

Q_SIGNALS:
    // The holder received the restore word.
    void RestoreRequested();

private:
    void OnConnection();

    QString FName;
    std::unique_ptr<QLockFile> FLock;
    std::unique_ptr<QLocalServer> FServer;
};

} // namespace singleinstance
