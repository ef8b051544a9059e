#pragma once
// The settings store of the programs: named server connections with their end points and
// telephony settings, the logging settings and each program's last log-in, all under
// "Software\Ixo". Reads go to RootKeyRead, writes to RootKeyWrite (both HKEY_CURRENT_USER after
// creation; the configuration utility points them at HKEY_LOCAL_MACHINE in global mode).
//
// Every accessor holds the store's lock for its whole run, because the root, the access mask and
// the open key of the underlying registry object are shared by all of them; one store may
// therefore be used from several threads. The two name lists (ConnectionNames,
// GetConnectionEndPoints) are refilled by the next call: copy what you need.
//
// Creating a store first brings the user's settings up to date from the machine's.

#include "platform/registry/Registry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

// Where the agent's extension is remembered.
enum class TDNStorage { local_machine, current_user, none };

// A key could not be opened, created or deleted.
class EOpenKeyFailure : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EOpenKeyFailure"); }
};

class TQxRegistry : public TRegistry {
public:
    TQxRegistry();
    ~TQxRegistry() override;

    QString ClassName() const override { return QStringLiteral("TQxRegistry"); }

    HKEY RootKeyRead() const;
    void SetRootKeyRead(HKEY Value);
    HKEY RootKeyWrite() const;
    void SetRootKeyWrite(HKEY Value);

    // A folder or file name the logging settings accept: the Windows form "X:\..." without
    // / : * ? " < > | after the drive, or an absolute Linux path (see README, "Windows paths in
    // settings").
    static bool ValidFileName(const QString& FilePath);

    // --- Connections -----------------------------------------------------------------------
    const QStringList& ConnectionNames();
    const QStringList& GetConnectionNames() { return ConnectionNames(); }
    // Tests the root selected last; takes no lock.
    bool ConnectionExists(const QString& Connection);
    void AddConnection(const QString& Connection);
    void RemoveConnection(const QString& Connection);
    void ClearConnections();
    QString GetDefaultConnection();
    void SetDefaultConnection(const QString& Value);

    QString GetLocationName(const QString& Connection);
    void SetLocationName(const QString& Connection, const QString& Value);
    QString GetTAPIDriver(const QString& Connection);
    void SetTAPIDriver(const QString& Connection, const QString& Value);
    QString GetTAPIProvider(const QString& Connection);
    void SetTAPIProvider(const QString& Connection, const QString& Value);
    QString GetVistrelConfigFile(const QString& Connection);
    void SetVistrelConfigFile(const QString& Connection, const QString& Value);
    // "farlaneUrlCompanyName"
    QString GetCompanyName(const QString& Connection);
    void SetCompanyName(const QString& Connection, const QString& Value);
    bool GetBypassProxy(const QString& Connection);
    void SetBypassProxy(const QString& Connection, bool Value);
    // "AutoUpdateEndpoints"
    bool GetUpdateConnectionEndpoints(const QString& Connection);
    void SetUpdateConnectionEndpoints(const QString& Connection, bool Value);
    // "local_machine", "current_user" or "none"; "current_user" when not stored.
    QString GetDnStorage(const QString& Connection);
    void SetDnStorage(const QString& Connection, const QString& Value);

    // --- End points ------------------------------------------------------------------------
    const QStringList& GetConnectionEndPoints(const QString& Connection);
    void AddConnectionEndPoint(const QString& Connection, const QString& EndPointName,
                               int EndPointPort);
    void RemoveConnectionEndPoint(const QString& Connection, const QString& EndPointName);
    void ClearConnectionEndPoints(const QString& Connection);
    int GetConnectionEndPointPort(const QString& Connection, const QString& EndPointName);
    void SetConnectionEndPointPort(const QString& Connection, const QString& EndPointName,
                                   int Value);

    // How a failed write reaches the user: Text logged always, shown once per settings file in
    // the life of the process. A full disk (Message, the failure's own words, else Text, names the
    // file and says so), and a file that may not be written at all, are said in plain words with
    // the file and the system's reason; anything else is shown as Text.
    virtual void ReportWriteFailure(const QString& Text, const QString& Message = QString());

    static TDNStorage StringToDNStorage(const QString& Text);
    static QString DNStorageToString(TDNStorage Value);
    // 0 for none.
    static HKEY DnStorageToRootKey(TDNStorage Value);

    // --- Logging ---------------------------------------------------------------------------
    // The folder with its "%VAR%" prefix expanded; still in the stored (Windows) form, turn it
    // into a local path with WinPathToLocal (platform/registry/WinPath.h) at file access.
    QString GetLogFilePath();
    void SetLogFilePath(const QString& Value);
    QString GetLogFilePathVariable();
    QString GetLogFilePathTail();
    bool GetUseEnvVariable();
    int GetLogSize();
    void SetLogSize(int Value);
    int GetNoOfLogFiles();
    void SetNoOfLogFiles(int Value);
    QString GetLogLevel();
    void SetLogLevel(const QString& Value);
    // The "LogSensitive" text, "yyyy-mm-dd hh:nn:ss".
    QString GetLogSensitiveEndTime();
    void SetLogSensitiveEndTime(const QString& Value);
    // True while now is before the stored end time. An end time that does not read as a date
    // and time counts as off.
    bool GetLogSensitive();
    // The end time of a "LogSensitive" text: "yyyy-mm-dd hh:nn:ss", or the date alone for
    // midnight; invalid when it reads as neither.
    static QDateTime ParseLogSensitiveEndTime(const QString& Text);

    // --- Last log-in of a program ("Software\Ixo\<AppName>\GUI\LastSession\") --------------
    QString GetLatestUserId(const QString& AppName);
    void SetLatestUserId(const QString& AppName, const QString& Value);
    QString GetLastLoginStr(const QString& AppName);
    void SetLastLoginStr(const QString& AppName, const QString& Value);

    // --- Machine-to-user synchronisation ---------------------------------------------------
    // "LatestUpdate" under HKEY_LOCAL_MACHINE "Software\Ixo", "yyyymmdd hh:nn:ss".
    QString GetHkeyLocalMachineUpdated();
    void SetHkeyLocalMachineUpdated(const QString& Value);
    // "LatestSyncToLocalMachine" under HKEY_CURRENT_USER "Software\Ixo".
    QString GetCurrentUserLatestSyncToLocalMachine();
    void SetCurrentUserLatestSyncToLocalMachine(const QString& Value);
    bool LocalMachineNewerThanCurrentUserSettings();
    void CopyConnectionsFromLocalMachine();
    void CopyLoggingValueFromLocalMachine(const QString& Name);

protected:
    // The lock every accessor holds (re-entrant).
    std::recursive_mutex& CS() const { return FCS; }

    // Select root and access for a read or a write; callers hold CS().
    void SelectRead();
    void SelectWrite();

    // Shared read routines: the default when the key cannot be opened or the value cannot be
    // read (missing, another type). Each opens Key under the read root and closes it again.
    QString ReadStringValue(const QString& Key, const QString& Name, const QString& Default);
    int ReadIntegerValue(const QString& Key, const QString& Name, int Default);
    bool ReadBoolValue(const QString& Key, const QString& Name, bool Default);

    // Writers into the open key that report a failure instead of raising (the caller goes on):
    // "%s:%s. (%s=\"%s\")", "%s:%s. (%s=%d)", "%s:%s. (%s=%s)".
    void WriteStringChecked(const QString& Name, const QString& Value);
    void WriteIntegerChecked(const QString& Name, int Value);
    void WriteBoolChecked(const QString& Name, bool Value);

    // Opens Key for writing under Root (the write root when not given), creating it when
    // missing, runs Write on the open key and closes it again; writes nothing when the key
    // cannot be opened. Takes CS().
    void WriteInKey(HKEY Root, const QString& Key, const std::function<void()>& Write);
    void WriteInKey(const QString& Key, const std::function<void()>& Write);

private:
    QString ConnectionKey(const QString& Connection) const;
    void RefreshFromLocalMachine();
    void StampSync();
    QString ReadStampAt(HKEY Root, const QString& Name);
    void WriteStampAt(HKEY Root, const QString& Name, const QString& Value);
    // Opens Key for writing under the write root; raises EOpenKeyFailure Format(Text, [Key]).
    void OpenForWrite(const QString& Key, bool CanCreate, const QString& FailureText,
                      const QString& FailureArg);
    // OpenForWrite, then Write on the open key, which is closed again however Write ends.
    void WriteToKey(const QString& Key, bool CanCreate, const QString& FailureText,
                    const QString& FailureArg, const std::function<void()>& Write);
    // The same for a key that must exist already ("Error opening key: <Key>").
    void WriteToExistingKey(const QString& Key, const std::function<void()>& Write);
    QString ReadConnectionString(const QString& Connection, const QString& Name, bool Required);
    void WriteConnectionString(const QString& Connection, const QString& Name,
                               const QString& Value);
    void WriteLoggingString(const QString& Name, const QString& Value);
    void WriteLoggingInteger(const QString& Name, int Value);
    QString StoredLogFilePath();

    HKEY FRootKeyRead = HKEY_CURRENT_USER;
    HKEY FRootKeyWrite = HKEY_CURRENT_USER;
    QStringList FConnections;
    QStringList FEndPoints;
    mutable std::recursive_mutex FCS;
};

// At program start, before anything else reads the settings: copies what is kept under the
// earlier product key "Software\Brisko" to "Software\Ixo" where the counterpart is missing, for
// HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER. Never fails.
void CopyLegacySettings();
