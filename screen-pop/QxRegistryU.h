#pragma once
// Vistrel's settings store: the listener port, the rule file of web pops and the pop salt, under
// "Software\Ixo\Farlane". Reads go to RootKeyRead, writes to RootKeyWrite (both
// HKEY_CURRENT_USER after creation). Every accessor holds the store's lock, so one store serves
// the GUI thread, the listener's threads and the pop worker at once.
//
// Creating a store first brings the user's values up to date from the machine's.
//
// The class has the name of the foundation's store and lives in its own namespace: Vistrel keeps
// other values than the agent program does.

#include "platform/registry/Registry.h"

#include <QString>

#include <mutex>

namespace vistrel {

inline constexpr char FarlaneKey[] = "Software\\Ixo\\Farlane";

class TQxRegistry : public TRegistry {
public:
    TQxRegistry();
    ~TQxRegistry() override;

    QString ClassName() const override { return QStringLiteral("TQxRegistry"); }

    HKEY RootKeyRead() const;
    void SetRootKeyRead(HKEY Value);
    HKEY RootKeyWrite() const;
    void SetRootKeyWrite(HKEY Value);

    // "VistrelPort": 0 when absent (no listener).
    int VistrelPort();
    void SetVistrelPort(int Value);
    // "VistrelConfigFile": the rule file of web pops; empty when absent.
    QString VistrelConfigFile();
    void SetVistrelConfigFile(const QString& Value);
    // "VistrelPopSalt", read from the machine's settings only: the secret that the browser-based
    // agent and Vistrel share for the pop digest. Empty when absent.
    QString VistrelPopSalt();
    // "VistrelAllowedOrigins", from the machine's settings only: the web origins besides the
    // local machine's whose pages may send requests to the listener, ";"-separated
    // "scheme://host[:port]", in lower case. Empty when absent.
    QStringList VistrelAllowedOrigins();

    // "LatestUpdate" under HKEY_LOCAL_MACHINE, "LatestSyncToLocalMachine" under
    // HKEY_CURRENT_USER, both "yyyymmdd hh:nn:ss". The writers raise EOpenKeyFailure when the key
    // cannot be opened.
    QString HkeyLocalMachineUpdated();
    void SetHkeyLocalMachineUpdated(const QString& Value);
    QString CurrentUserLatestSyncToLocalMachine();
    void SetCurrentUserLatestSyncToLocalMachine(const QString& Value);
    bool LocalMachineNewerThanCurrentUserSettings();

protected:
    // How a refused write reaches the user (an information box).
    virtual void ReportWriteFailure(const QString& Text);

private:
    QString ReadString(HKEY Root, const QString& Name);
    int ReadInteger(HKEY Root, const QString& Name);
    void WriteStringValue(const QString& Name, const QString& Value);
    void WriteIntegerValue(const QString& Name, int Value);
    void WriteStamp(HKEY Root, const QString& Name, const QString& Value);
    void CopyLocalMachineSettings();

    HKEY FRootKeyRead = HKEY_CURRENT_USER;
    HKEY FRootKeyWrite = HKEY_CURRENT_USER;
    mutable std::recursive_mutex FCS;
};

} // namespace vistrel
