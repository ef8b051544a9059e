#pragma once
// The hive behind one registry root: a tree of keys and typed values, its text form (the
// registry export format) and the file that holds it.
//
// Text form: "Windows Registry Editor Version 5.00" (or "REGEDIT4"), then one "[ROOT\path]"
// section per key with its values: "name"="text", "name"=dword:0000000a, @= for the default
// value, any other type as hex(N): bytes. Read as UTF-8 or as UTF-16LE with a byte-order mark;
// written as UTF-8. "[-ROOT\path]" and "name"=- delete (import files only).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct TRegValue {
    QString Name;                // empty for the default value
    std::uint32_t Type = 1;      // REG_SZ
    QString Text;                // REG_SZ and REG_EXPAND_SZ
    std::uint32_t Dword = 0;     // REG_DWORD
    QByteArray Data;             // every other type, as the registry keeps it

    // The value's bytes as the registry keeps them (UTF-16LE with terminator for texts).
    QByteArray RawData() const;
    static TRegValue FromRaw(const QString& Name, std::uint32_t Type, const QByteArray& Raw);
};

struct TRegKeyNode {
    QString Name;
    QString Folded;              // Name.toCaseFolded(): the order and the lookup key
    std::vector<TRegValue> Values;
    std::vector<TRegKeyNode> SubKeys; // sorted by Folded

    const TRegKeyNode* Find(const QStringList& Path) const;
    TRegKeyNode* Find(const QStringList& Path);
    TRegKeyNode* Child(const QString& Name);
    const TRegKeyNode* Child(const QString& Name) const;
    // Finds or creates every key of Path; *Created tells whether one was missing.
    TRegKeyNode& Ensure(const QStringList& Path, bool* Created = nullptr);
    bool RemoveChild(const QString& Name);
    bool Remove(const QStringList& Path);

    const TRegValue* Value(const QString& Name) const;
    // Sets (adding or replacing, keeping the stored name's case) a value.
    void SetValue(const TRegValue& Value);
    bool RemoveValue(const QString& Name);

    // Copies values and subkeys of Source into this key (names and types kept; existing values
    // of the same name are replaced).
    void Merge(const TRegKeyNode& Source);
};

// One line of an import file, in file order.
struct TRegOp {
    enum TKind { okKey, okDeleteKey, okValue, okDeleteValue };
    TKind Kind = okKey;
    QString Root;                // "HKEY_CURRENT_USER"
    QStringList Path;            // below the root
    TRegValue Value;
    int Line = 0;
};

struct TRegParseResult {
    bool Ok = true;
    int ErrorLine = 0;
    QString Error;               // the reason, without file and line
    std::vector<TRegOp> Ops;
};

TRegParseResult ParseRegText(const QByteArray& Bytes);

// The root names the format knows ("HKEY_CURRENT_USER"; "HKCU" and "HKLM" are accepted as
// shorthands); empty for an unknown name.
QString CanonicalRootName(const QString& Name);
// Splits "HKEY_CURRENT_USER\Software\Ixo" into root and path (empty components dropped).
bool SplitRegPath(const QString& Full, QString& Root, QStringList& Path);

// The text form of Node (named by RootName + Path) with all its subkeys. WithHeader writes the
// "Windows Registry Editor Version 5.00" line first.
QByteArray SerializeRegKey(const TRegKeyNode& Node, const QString& RootName,
                           const QStringList& Path, bool WithHeader);

// The text form of a whole hive.
QByteArray SerializeHive(const TRegKeyNode& Root, const QString& RootName);

// Applies one parsed operation to a hive tree (the operation's root is not looked at).
void ApplyRegOp(TRegKeyNode& Root, const TRegOp& Op);

// Builds a hive tree from parsed operations; every section must be of RootName.
bool BuildHive(const TRegParseResult& Parsed, const QString& RootName, TRegKeyNode& Root,
               int& ErrorLine, QString& Error);

// One hive file, shared by every user in the process (THive::ForPath). Reads re-read the file
// only when its stat signature changed; writes take the lock file, re-read when needed, apply
// the change to a copy and replace the file atomically, so a failed write leaves the old file
// whole. A malformed file is reported (once per change) and never overwritten.
class THive {
public:
    THive(const QString& Path, const QString& RootName, bool Private);
    ~THive();
    THive(const THive&) = delete;
    THive& operator=(const THive&) = delete;

    static std::shared_ptr<THive> ForPath(const QString& Path, const QString& RootName,
                                          bool Private);
    static void SetErrorReporter(std::function<void(const QString&)> Reporter);

    const QString& Path() const { return FPath; }
    const QString& RootName() const { return FRootName; }

    // Runs Reader on the current tree under the hive's lock. False (Reader not run) when the
    // file is malformed or unreadable.
    bool Read(const std::function<void(const TRegKeyNode&)>& Reader);
    // Runs Change on a copy of the current tree; when it returns true the copy is written and
    // becomes current. False when the hive cannot be written (Error tells why).
    bool Write(const std::function<bool(TRegKeyNode&)>& Change, QString* Error = nullptr);
    // Whether this process may write the file (its folder, or the nearest existing one above,
    // and the file itself).
    bool Writable() const;
    // "file:line: reason" of a malformed file; empty when the file reads well.
    QString LoadError();

    // How long a writer waits for the lock file.
    static int LockTimeoutMs;

private:
    struct TSignature {
        bool Exists = false;
        std::uint64_t Dev = 0, Ino = 0, Nlink = 0;
        std::int64_t Size = 0, MtimeNs = 0, CtimeNs = 0;
        bool operator==(const TSignature&) const = default;
    };
    // Whether the file is still the one loaded: an fstat of the descriptor kept open on it
    // (a replaced file has lost its link, an edited one its times), a stat of the path while
    // there is no file.
    bool Unchanged() const;
    // Brings the tree up to date with the file; callers hold FLock.
    bool Refresh();
    // Loads the file at the path (or the empty tree when there is none).
    void Load();

    const QString FPath;
    const QByteArray FNativePath;
    const QString FRootName;
    const bool FPrivate;
    std::mutex FLock;
    TRegKeyNode FRoot;
    bool FLoaded = false;
    TSignature FSignature;
    int FFd = -1;
    QString FError;
};
