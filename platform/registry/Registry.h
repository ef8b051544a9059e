#pragma once
// The registry as the programs use it: two roots (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE), keys
// opened read-only or for writing, typed values (REG_SZ, REG_DWORD and opaque others).
//
// Each root is one text file in the registry export format ("Windows Registry Editor Version
// 5.00"), found through HivePath(). Names compare without regard to case and keep their case.
// Several processes may use one hive at once: writes are locked and replace the file atomically,
// reads re-read the file only when it changed on disk.
//
// A TRegistry object is not thread-safe (one open key, one root); the hives behind it are.

#include "QxCommon/SystemU.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class THive;
struct TRegValue;

using HKEY = std::uintptr_t;
using REGSAM = std::uint32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types as the export format numbers them.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = TRegDataType::rdUnknown;
    std::uint32_t RegType = REG_NONE;
    int DataSize = 0;
};

// Raised by the value readers and writers: a missing value read as an integer, a value of
// another type, a write that the hive refused.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERegistryException"); }
};

class TRegistry : public TObject {
public:
    TRegistry();
    explicit TRegistry(REGSAM AAccess);
    ~TRegistry() override;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    QString ClassName() const override { return QStringLiteral("TRegistry"); }

    // Changing the root closes the open key.
    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY Value);
    // The access mask used by the next OpenKey.
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM Value) { FAccess = Value; }

    // Non-zero while a key is open.
    HKEY CurrentKey() const { return FKeyOpen ? FRootKey : 0; }
    // The open key's path below the root, without a leading backslash.
    QString CurrentPath() const { return FCurrentParts.join(QLatin1Char('\\')); }

    // A path that begins with "\" is taken from the root, any other from the open key (or the
    // root when none is open). False when the key does not exist and CanCreate is not set, or
    // when the access asks for writing and the hive cannot be written.
    bool OpenKey(const QString& Key, bool CanCreate);
    // Opens with read access only, whatever Access says; Access then holds KEY_READ.
    bool OpenKeyReadOnly(const QString& Key);
    void CloseKey();
    bool CreateKey(const QString& Key);
    // Deletes the key with all its subkeys and values.
    bool DeleteKey(const QString& Key);
    bool KeyExists(const QString& Key);
    bool HasSubKeys();

    // Names of the open key's subkeys (in case-insensitive order) and values.
    void GetKeyNames(QStringList& Strings);
    void GetValueNames(QStringList& Strings);

    bool ValueExists(const QString& Name);
    TRegDataType GetDataType(const QString& Name);
    bool GetDataInfo(const QString& Name, TRegDataInfo& Value);
    // The size in bytes the value has in the registry; -1 when it does not exist.
    int GetDataSize(const QString& Name);

    // A missing value reads as the empty text; another type raises.
    QString ReadString(const QString& Name);
    void WriteString(const QString& Name, const QString& Value);
    void WriteExpandString(const QString& Name, const QString& Value);
    // A missing value or another type raises.
    int ReadInteger(const QString& Name);
    void WriteInteger(const QString& Name, int Value);
    bool ReadBool(const QString& Name);
    void WriteBool(const QString& Name, bool Value);
    QByteArray ReadBinaryData(const QString& Name);
    void WriteBinaryData(const QString& Name, const QByteArray& Value);
    bool DeleteValue(const QString& Name);

    // Key's value Name in one look at the hive (Key as for OpenKey; the open key stays as it
    // is): False when the key does not exist; ValueFound tells whether the value does
    // (TRegValue is in RegHive.h). One stat of the hive file, where OpenKey and a read take two.
    bool ReadKeyValue(const QString& Key, const QString& Name, TRegValue& Value, bool& ValueFound);
    // Key's subkey names in one look at the hive (Key as for OpenKey; the open key stays as it
    // is): False, and no names, when the key does not exist. Opening a key and then listing it
    // looks twice, and a hive replaced in between lists the key as empty when it is gone.
    bool ReadKeyNames(const QString& Key, QStringList& Strings);

    // Whether Key (as for OpenKey) could be opened for writing, created when missing, under
    // the current root. Looks only: nothing is created or written.
    bool KeyWritable(const QString& Key);
    // Whether this process may replace a root's hive (its folder, and the file when present).
    static bool HiveWritable(HKEY Root);
    // Why this process may not write a root's hive, or why its last write failed: "<file>:
    // <system's reason>"; empty when it may and the last write went well.
    static QString HiveWriteRefusal(HKEY Root);

    // Copies OldName with all values (types kept) and subkeys to NewName, both relative to the
    // open key or absolute; with Delete the old key is removed afterwards.
    void MoveKey(const QString& OldName, const QString& NewName, bool Delete);

    // The file that holds a root's hive: IXO_REGISTRY_HKLM / IXO_REGISTRY_HKCU when set, else
    // /etc/ixo/HKLM.reg and $XDG_CONFIG_HOME/ixo/HKCU.reg. Empty for any other root.
    static QString HivePath(HKEY Root);
    // The section name of a root in the export format ("HKEY_CURRENT_USER").
    static QString RootKeyName(HKEY Root);
    // The last load failure of a root's hive ("file:line: reason"); empty when it reads well.
    static QString HiveError(HKEY Root);
    // The version of what a read of a root's hive sees now (THive::Generation): while it stays,
    // every read gives what it gave before. 0 for a root without a hive.
    static std::uint64_t HiveGeneration(HKEY Root);
    // The error of reading a value of another type.
    static ERegistryException InvalidDataType(const QString& Name);
    // Where a malformed hive is reported (once per change of the file); qWarning by default.
    static void SetErrorReporter(std::function<void(const QString&)> Reporter);

private:
    friend class TRegWriteBatch;
    std::shared_ptr<THive> HiveOf(HKEY Root) const;
    bool ResolvePath(const QString& Key, QStringList& Parts) const;
    // The same with every name case-folded too, for lookups.
    void ResolvePath(const QString& Key, QStringList& Parts, QStringList& Folded) const;
    bool CanWrite() const;
    void RequireWritable(const QString& Name) const;

    HKEY FRootKey = HKEY_CURRENT_USER;
    REGSAM FAccess = KEY_ALL_ACCESS;
    REGSAM FKeyAccess = 0;
    bool FKeyOpen = false;
    QStringList FCurrentParts;
    QStringList FCurrentFolded;
    // The last key name split and folded: programs open the same few keys again and again.
    mutable QString FSplitKey;
    mutable QStringList FSplitParts;
    mutable QStringList FSplitFolded;
    std::shared_ptr<THive> FHive;
};

// Every write to one root's hive made in this process while the batch is open (through any
// TRegistry) is held in memory and seen by reads; Commit replaces the hive once, atomically,
// so another program reads either the old settings or all of the new ones. Without Commit
// nothing is written. The hive is locked against other writers from creation to the end.
class TRegWriteBatch {
public:
    explicit TRegWriteBatch(HKEY Root);
    ~TRegWriteBatch();
    TRegWriteBatch(const TRegWriteBatch&) = delete;
    TRegWriteBatch& operator=(const TRegWriteBatch&) = delete;

    // False when the hive could not be locked or read; Error tells why.
    bool Active() const { return FActive; }
    // Writes everything as one replace of the hive; ends the batch whatever the outcome.
    bool Commit();
    // Drops the writes.
    void Abort();
    // The reason of the last failure, with the hive's path.
    QString Error() const { return FError; }

private:
    std::shared_ptr<THive> FHive;
    bool FActive = false;
    QString FError;
};
