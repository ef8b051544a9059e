/*
 * Serves registry keys and values out of hive trees backed by files, with one hive each for
 * HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE. A key string passes through ResolvePath, which yields
 * its components as written and in folded form, and HiveOf supplies the hive for the root. Lookups
 * and changes then run as callbacks inside the hive's Read and Write. An open key is held as a
 * path and not as a node, so it is looked up again on each access and may have vanished since it
 * was opened. A Write callback returns whether it changed the tree, which is separate from whether
 * Write itself succeeded. TRegWriteBatch brackets a series of writes to one hive and abandons them
 * unless Commit is called.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/RegHive.h"
#include "platform/registry/RegText.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Either bit alone is enough. OpenKey uses this to refuse a writing open early when the hive
// cannot be written.
bool WantsWrite(REGSAM Access) { return (Access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }

// "\Software\\Ixo\" gives the two parts Software and Ixo. The leading backslash is lost here, so
// ResolvePath has to look for it in the original string.
QStringList SplitKey(const QString& Key) { return Key.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// The name comparison is case-sensitive, so a caller that wants to ignore case has to align the
// names first, as PutValue does.
bool SameValue(const TRegValue& A, const TRegValue& B)
{
    return A.Name == B.Name && A.Type == B.Type && A.KeepRaw == B.KeepRaw && A.Text == B.Text
        && A.Dword == B.Dword && A.Data == B.Data;
}

// Why helps whoever reads the message: the hive and the system's reason.
[[noreturn]] void RaiseSetFailed(const QString& Name, const QString& Why = {})
{
    if (Why.isEmpty())
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(Name));
    throw ERegistryException(QStringLiteral("Failed to set data for '%1': %2").arg(Name, Why));
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(REGSAM AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry() = default;

// An environment override wins for either root. A root without a hive, such as HKEY_CLASSES_ROOT,
// gives an empty path, which HiveError takes as nothing to report.
QString TRegistry::HivePath(HKEY Root)
{
    if (Root == HKEY_LOCAL_MACHINE) {
        const QByteArray env = qgetenv("IXO_REGISTRY_HKLM");
        return env.isEmpty() ? QStringLiteral("/etc/ixo/HKLM.reg") : QFile::decodeName(env);
    }
    if (Root == HKEY_CURRENT_USER) {
        const QByteArray env = qgetenv("IXO_REGISTRY_HKCU");
        if (!env.isEmpty())
            return QFile::decodeName(env);
        QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
        // An unset or relative XDG_CONFIG_HOME falls back to .config in the home directory, so the
        // hive never depends on the working directory through this variable.
        if (!config.startsWith(QLatin1Char('/')))
            config = QDir::homePath() + QStringLiteral("/.config");
        return config + QStringLiteral("/ixo/HKCU.reg");
    }
    return {};
}

QString TRegistry::RootKeyName(HKEY Root)
{
    switch (Root) {
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    default: return {};
    }
}

QString TRegistry::HiveError(HKEY Root)
{
    const QString path = HivePath(Root);
    if (path.isEmpty())
        return {};
    return THive::ForPath(path, RootKeyName(Root), Root == HKEY_CURRENT_USER)->LoadError();
}

// 0 is also the answer for a root that has no hive.
std::uint64_t TRegistry::HiveGeneration(HKEY Root)
{
    const TRegistry reg;
    const std::shared_ptr<THive> hive = reg.HiveOf(Root);
    return hive ? hive->Generation() : 0;
}

ERegistryException TRegistry::InvalidDataType(const QString& Name)
{
    return ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(Name));
}

void TRegistry::SetErrorReporter(std::function<void(const QString&)> Reporter)
{
    THive::SetErrorReporter(std::move(Reporter));
}

// The cache is shared by all TRegistry objects in the process, one slot per root, each under its
// own lock. Roots other than the two with hives give null, so callers must test the result.
std::shared_ptr<THive> TRegistry::HiveOf(HKEY Root) const
{
    if (Root != HKEY_CURRENT_USER && Root != HKEY_LOCAL_MACHINE)
        return nullptr;
    // Every access finds its hive again (tests and administrators move them through the
    // environment), so remember the last answer per root and its inputs as they stand. The
    // inputs are compared where they stand: an open of a key costs less than copying them.
    struct TCache {
        std::mutex Lock;
        std::string Inputs[3];
        // Tells an unset variable from one set to the empty string, since both are stored as "" in
        // Inputs.
        bool Set[3] = {false, false, false};
        std::shared_ptr<THive> Hive;
    };
    static TCache caches[2];
    TCache& cache = caches[Root == HKEY_CURRENT_USER ? 1 : 0];
    // These must be the variables HivePath depends on; HOME is among them because QDir::homePath()
    // reads it. A variable missing here would leave the old hive in use after it changed.
    static const char* const userInputs[] = {"IXO_REGISTRY_HKCU", "XDG_CONFIG_HOME", "HOME"};
    static const char* const machineInputs[] = {"IXO_REGISTRY_HKLM"};
    const char* const* names = Root == HKEY_CURRENT_USER ? userInputs : machineInputs;
    const int count = Root == HKEY_CURRENT_USER ? 3 : 1;
    const char* values[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < count; ++i)
        values[i] = ::getenv(names[i]);
    std::lock_guard<std::mutex> lock(cache.Lock);
    // An empty Hive means the slot has not been filled yet, which forces the first lookup.
    bool same = bool(cache.Hive);
    for (int i = 0; same && i < count; ++i)
        same = cache.Set[i] == (values[i] != nullptr) && (!values[i] || cache.Inputs[i] == values[i]);
    if (!same) {
        cache.Hive = THive::ForPath(HivePath(Root), RootKeyName(Root), Root == HKEY_CURRENT_USER);
        for (int i = 0; i < count; ++i) {
            cache.Set[i] = values[i] != nullptr;
            cache.Inputs[i] = values[i] ? values[i] : "";
        }
    }
    return cache.Hive;
}

// For callers that need only the names as written, as Ensure and Remove do. The result is true for
// any key.
bool TRegistry::ResolvePath(const QString& Key, QStringList& Parts) const
{
    QStringList folded;
    ResolvePath(Key, Parts, folded);
    return true;
}

// Keeps the split of the last key string, so repeated calls with the same key skip splitting and
// folding. The method is const but writes these members, so threads sharing one object need a lock
// of their own. With Software\Ixo open, "Window" resolves to Software, Ixo, Window, while
// "\Window" resolves to Window alone.
void TRegistry::ResolvePath(const QString& Key, QStringList& Parts, QStringList& Folded) const
{
    // A null and an empty QString compare equal, so the isNull test is what tells a cache that was
    // never filled from one holding the empty key.
    if (Key != FSplitKey || FSplitKey.isNull()) {
        FSplitParts = SplitKey(Key);
        FSplitFolded.clear();
        FSplitFolded.reserve(FSplitParts.size());
        for (const QString& part : std::as_const(FSplitParts))
            FSplitFolded.append(FoldName(part));
        // A null key is stored as an empty but non-null string; otherwise the cache would look
        // unfilled on the next call.
        FSplitKey = Key.isNull() ? QString(QLatin1String("")) : Key;
    }
    if (FKeyOpen && !Key.startsWith(QLatin1Char('\\'))) {
        Parts = FCurrentParts + FSplitParts;
        Folded = FCurrentFolded + FSplitFolded;
    } else {
        Parts = FSplitParts;
        Folded = FSplitFolded;
    }
}

// The open path belongs to the old root, so a change of root closes the key. Setting the same root
// again leaves it open.
void TRegistry::SetRootKey(HKEY Value)
{
    if (Value == FRootKey)
        return;
    CloseKey();
    FRootKey = Value;
}

// A relative key is taken from the key already open. Each failure returns before the members are
// touched, so the previously open key stays open.
bool TRegistry::OpenKey(const QString& Key, bool CanCreate)
{
    auto hive = HiveOf(FRootKey);
    if (!hive)
        return false;
    QStringList parts;
    QStringList folded;
    ResolvePath(Key, parts, folded);
    if (parts.size() > kRegMaxKeyDepth)
        return false;
    if (WantsWrite(FAccess) && !hive->Writable())
        return false;
    bool exists = false;
    if (!hive->Read([&](const TRegKeyNode& Root) { exists = Root.FindFolded(folded) != nullptr; }))
        return false;
    if (!exists) {
        if (!CanCreate || !hive->Writable())
            return false;
        // The key may have been made by someone else since the read above. Ensure then creates
        // nothing and the callback reports no change, but the open still succeeds.
        const bool ok = hive->Write([&](TRegKeyNode& Root) {
            bool created = false;
            Root.Ensure(parts, &created);
            return created;
        });
        if (!ok)
            return false;
    }
    FHive = hive;
    FKeyOpen = true;
    // The access is fixed at the moment of opening; RequireWritable and CanWrite test this copy,
    // so a later change of FAccess affects only the next open.
    FKeyAccess = FAccess;
    FCurrentParts = std::move(parts);
    FCurrentFolded = std::move(folded);
    return true;
}

// On success FAccess stays read-only, so later OpenKey calls on this object open for reading too.
// Only a failed open restores the former access. The two WOW64 bits are carried over in either
// case.
bool TRegistry::OpenKeyReadOnly(const QString& Key)
{
    const REGSAM keep = FAccess;
    FAccess = KEY_READ | (keep & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    const bool ok = OpenKey(Key, false);
    if (!ok)
        FAccess = keep;
    return ok;
}

// FHive is left set, so FKeyOpen and not FHive tells whether a key is open. With the path cleared,
// relative keys start at the root again.
void TRegistry::CloseKey()
{
    FKeyOpen = false;
    FKeyAccess = 0;
    FCurrentParts.clear();
    FCurrentFolded.clear();
}

// A key that already exists counts as success, and the open key does not change. Failure raises
// and never returns false.
bool TRegistry::CreateKey(const QString& Key)
{
    auto hive = HiveOf(FRootKey);
    QStringList parts;
    ResolvePath(Key, parts);
    bool ok = hive && hive->Writable() && parts.size() <= kRegMaxKeyDepth;
    if (ok)
        ok = hive->Write([&](TRegKeyNode& Root) {
            bool created = false;
            Root.Ensure(parts, &created);
            return created;
        });
    if (!ok)
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(Key));
    return true;
}

// A path without components is refused, so the root of the hive cannot be removed. With a key
// open, an empty Key resolves to that open key and removes it; the object still counts as open,
// but lookups in it then find nothing.
bool TRegistry::DeleteKey(const QString& Key)
{
    auto hive = HiveOf(FRootKey);
    QStringList parts;
    ResolvePath(Key, parts);
    if (!hive || parts.isEmpty() || !hive->Writable())
        return false;
    bool removed = false;
    const bool ok = hive->Write([&](TRegKeyNode& Root) {
        removed = Root.Remove(parts);
        return removed;
    });
    return ok && removed;
}

bool TRegistry::KeyExists(const QString& Key)
{
    auto hive = HiveOf(FRootKey);
    QStringList parts;
    QStringList folded;
    ResolvePath(Key, parts, folded);
    bool exists = false;
    if (hive)
        hive->Read([&](const TRegKeyNode& Root) { exists = Root.FindFolded(folded) != nullptr; });
    return exists;
}

bool TRegistry::HasSubKeys()
{
    bool has = false;
    if (FKeyOpen)
        FHive->Read([&](const TRegKeyNode& Root) {
            const TRegKeyNode* n = Root.FindFolded(FCurrentFolded);
            has = n && !n->SubKeys.empty();
        });
    return has;
}

// The list is emptied first, so a closed key and one that has vanished since opening both give an
// empty list.
void TRegistry::GetKeyNames(QStringList& Strings)
{
    Strings.clear();
    if (!FKeyOpen)
        return;
    FHive->Read([&](const TRegKeyNode& Root) {
        if (const TRegKeyNode* n = Root.FindFolded(FCurrentFolded))
            for (const TRegKeyNode& sub : n->SubKeys)
                Strings.append(sub.Name);
    });
}

void TRegistry::GetValueNames(QStringList& Strings)
{
    Strings.clear();
    if (!FKeyOpen)
        return;
    FHive->Read([&](const TRegKeyNode& Root) {
        if (const TRegKeyNode* n = Root.FindFolded(FCurrentFolded))
            for (const TRegValue& v : n->Values)
                Strings.append(v.Name);
    });
}

namespace {

// Returns a copy, because a pointer into the tree must not be used once Read has returned. An
// empty result covers a missing key as well as a missing value.
std::optional<TRegValue> FindValue(THive& Hive, const QStringList& Folded, const QString& Name)
{
    std::optional<TRegValue> out;
    Hive.Read([&](const TRegKeyNode& Root) {
        if (const TRegKeyNode* n = Root.FindFolded(Folded))
            if (const TRegValue* v = n->Value(Name))
                out = *v;
    });
    return out;
}

// Types without a counterpart, such as REG_MULTI_SZ, come back as rdUnknown.
TRegDataType DataTypeOf(std::uint32_t Type)
{
    switch (Type) {
    case REG_SZ: return TRegDataType::rdString;
    case REG_EXPAND_SZ: return TRegDataType::rdExpandString;
    case REG_DWORD: return TRegDataType::rdInteger;
    case REG_BINARY: return TRegDataType::rdBinary;
    default: return TRegDataType::rdUnknown;
    }
}

} // namespace

// The result tells whether the key exists and ValueFound whether the value does. Value is left
// untouched when nothing is found. No key needs to be open, though an open one still serves as the
// base for a relative Key.
bool TRegistry::ReadKeyValue(const QString& Key, const QString& Name, TRegValue& Value,
                             bool& ValueFound)
{
    ValueFound = false;
    auto hive = HiveOf(FRootKey);
    if (!hive)
        return false;
    QStringList parts;
    QStringList folded;
    ResolvePath(Key, parts, folded);
    bool keyFound = false;
    hive->Read([&](const TRegKeyNode& Root) {
        const TRegKeyNode* n = Root.FindFolded(folded);
        keyFound = n != nullptr;
        if (const TRegValue* v = n ? n->Value(Name) : nullptr) {
            Value = *v;
            ValueFound = true;
        }
    });
    return keyFound;
}

// True with an empty list means a key without subkeys; false means there is no such key or no
// hive.
bool TRegistry::ReadKeyNames(const QString& Key, QStringList& Strings)
{
    Strings.clear();
    auto hive = HiveOf(FRootKey);
    if (!hive)
        return false;
    QStringList parts;
    ResolvePath(Key, parts);
    bool keyFound = false;
    hive->Read([&](const TRegKeyNode& Root) {
        const TRegKeyNode* n = Root.Find(parts);
        keyFound = n != nullptr;
        if (n)
            for (const TRegKeyNode& sub : n->SubKeys)
                Strings.append(sub.Name);
    });
    return keyFound;
}

bool TRegistry::ValueExists(const QString& Name)
{
    return FKeyOpen && FindValue(*FHive, FCurrentFolded, Name).has_value();
}

// Value is reset first, so after a failure it holds defaults and nothing from an earlier call.
// GetDataType relies on this and ignores the result.
bool TRegistry::GetDataInfo(const QString& Name, TRegDataInfo& Value)
{
    Value = TRegDataInfo{};
    if (!FKeyOpen)
        return false;
    const auto v = FindValue(*FHive, FCurrentFolded, Name);
    if (!v)
        return false;
    Value.RegType = v->Type;
    Value.RegData = DataTypeOf(v->Type);
    // The size is that of the raw byte form, not the number of characters in a text.
    Value.DataSize = int(v->RawData().size());
    return true;
}

TRegDataType TRegistry::GetDataType(const QString& Name)
{
    TRegDataInfo info;
    GetDataInfo(Name, info);
    return info.RegData;
}

// -1 marks a missing value, which keeps it apart from a value whose data is empty.
int TRegistry::GetDataSize(const QString& Name)
{
    TRegDataInfo info;
    return GetDataInfo(Name, info) ? info.DataSize : -1;
}

// A missing value gives an empty string, where ReadInteger and ReadBinaryData raise. Text of type
// REG_EXPAND_SZ is returned as stored, with its variables not expanded.
QString TRegistry::ReadString(const QString& Name)
{
    if (!FKeyOpen)
        return {};
    const auto v = FindValue(*FHive, FCurrentFolded, Name);
    if (!v)
        return {};
    if (v->Type != REG_SZ && v->Type != REG_EXPAND_SZ)
        throw InvalidDataType(Name);
    return v->Text;
}

int TRegistry::ReadInteger(const QString& Name)
{
    // The value is looked at where it is: copying it would cost more than the lookup.
    enum { missing, wrongType, found } outcome = missing;
    std::uint32_t dword = 0;
    if (FKeyOpen)
        FHive->Read([&](const TRegKeyNode& Root) {
            const TRegKeyNode* n = Root.FindFolded(FCurrentFolded);
            const TRegValue* v = n ? n->Value(Name) : nullptr;
            if (!v)
                return;
            // A value typed REG_DWORD but marked KeepRaw is treated as the wrong type, so its
            // Dword is never handed out.
            outcome = v->Type != REG_DWORD || v->KeepRaw ? wrongType : found;
            dword = v->Dword;
        });
    if (outcome == missing)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(Name));
    if (outcome == wrongType)
        throw InvalidDataType(Name);
    // Undoes the cast in WriteInteger: -1 is stored as 0xffffffff and comes back as -1.
    return int(dword);
}

bool TRegistry::ReadBool(const QString& Name) { return ReadInteger(Name) != 0; }

QByteArray TRegistry::ReadBinaryData(const QString& Name)
{
    const auto v = FKeyOpen ? FindValue(*FHive, FCurrentFolded, Name) : std::nullopt;
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(Name));
    if (v->Type != REG_BINARY)
        throw InvalidDataType(Name);
    return v->Data;
}

// Every write method calls this before using FHive. The open test has to come first, since FHive
// may not be set while no key is open.
void TRegistry::RequireWritable(const QString& Name) const
{
    if (!FKeyOpen || !(FKeyAccess & KEY_SET_VALUE) || !FHive->Writable())
        RaiseSetFailed(Name);
}

bool TRegistry::CanWrite() const { return FKeyOpen && (FKeyAccess & KEY_SET_VALUE) && FHive->Writable(); }

namespace {

// Writes the value only if it differs from the stored one, so repeating a write reports no change
// to the hive. Raises when the write fails or when the key has vanished since it was opened; it
// does not create the key again.
void PutValue(THive& Hive, const QStringList& Parts, const TRegValue& Value)
{
    bool keyGone = false;
    QString why;
    const bool ok = Hive.Write([&](TRegKeyNode& Root) {
        TRegKeyNode* n = Root.Find(Parts);
        keyGone = !n;
        if (!n)
            return false;
        const TRegValue* old = n->Value(Value.Name);
        if (old && old->Name.compare(Value.Name, Qt::CaseInsensitive) == 0) {
            TRegValue same = Value;
            // Takes the stored spelling before comparing, so a difference in case alone is no
            // change: writing "path" over "Path" with equal data leaves the tree as it is.
            same.Name = old->Name;
            if (SameValue(*old, same))
                return false;
        }
        n->SetValue(Value);
        return true;
    }, &why);
    if (!ok || keyGone)
        RaiseSetFailed(Value.Name, why);
}

} // namespace

void TRegistry::WriteString(const QString& Name, const QString& Value)
{
    RequireWritable(Name);
    TRegValue v;
    v.Name = Name;
    v.Type = REG_SZ;
    v.Text = Value;
    PutValue(*FHive, FCurrentParts, v);
}

void TRegistry::WriteExpandString(const QString& Name, const QString& Value)
{
    RequireWritable(Name);
    TRegValue v;
    v.Name = Name;
    v.Type = REG_EXPAND_SZ;
    v.Text = Value;
    PutValue(*FHive, FCurrentParts, v);
}

void TRegistry::WriteInteger(const QString& Name, int Value)
{
    RequireWritable(Name);
    TRegValue v;
    v.Name = Name;
    v.Type = REG_DWORD;
    v.Dword = std::uint32_t(Value);
    PutValue(*FHive, FCurrentParts, v);
}

void TRegistry::WriteBool(const QString& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteBinaryData(const QString& Name, const QByteArray& Value)
{
    RequireWritable(Name);
    TRegValue v;
    v.Name = Name;
    v.Type = REG_BINARY;
    v.Data = Value;
    PutValue(*FHive, FCurrentParts, v);
}

// Reports a closed key, missing write access or a missing value as false, where the write methods
// raise.
bool TRegistry::DeleteValue(const QString& Name)
{
    if (!CanWrite())
        return false;
    bool removed = false;
    const bool ok = FHive->Write([&](TRegKeyNode& Root) {
        TRegKeyNode* n = Root.Find(FCurrentParts);
        removed = n && n->RemoveValue(Name);
        return removed;
    });
    return ok && removed;
}

// Copies the key with everything below it and removes the source only if Delete is set. A missing
// source or an existing target ends the call silently; only a failed write raises.
void TRegistry::MoveKey(const QString& OldName, const QString& NewName, bool Delete)
{
    auto hive = HiveOf(FRootKey);
    if (!hive)
        return;
    QStringList from;
    QStringList to;
    ResolvePath(OldName, from);
    ResolvePath(NewName, to);
    bool applicable = false;
    hive->Read([&](const TRegKeyNode& Root) {
        applicable = Root.Find(from) && !Root.Find(to);
    });
    if (!applicable)
        return;
    const bool ok = hive->Writable() && hive->Write([&](TRegKeyNode& Root) {
        // Checked again because the tree may have changed between the Read above and this Write.
        const TRegKeyNode* src = Root.Find(from);
        if (!src || Root.Find(to))
            return false;
        // A copy is needed because Ensure may add nodes to the tree and move the one src points
        // at.
        const TRegKeyNode copy = *src;
        Root.Ensure(to).Merge(copy);
        if (Delete)
            Root.Remove(from);
        return true;
    });
    if (!ok)
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(NewName));
}

// Answers without changing anything. The key need not exist, but its path must be one that a hive
// file can hold.
bool TRegistry::KeyWritable(const QString& Key)
{
    auto hive = HiveOf(FRootKey);
    if (!hive || !hive->Writable())
        return false;
    QStringList parts;
    ResolvePath(Key, parts);
    // A name the writer refuses could not be created either.
    for (const QString& part : parts)
        if (part.contains(QLatin1Char('\n')) || part.contains(QLatin1Char('\r')) || part.contains(QChar(0)))
            return false;
    // The empty callback only tests whether the hive can be read at all.
    bool readable = hive->Read([](const TRegKeyNode&) {});
    return readable;
}

QString TRegistry::HiveWriteRefusal(HKEY Root)
{
    TRegistry reg;
    auto hive = reg.HiveOf(Root);
    return hive ? hive->WriteRefusal() : QStringLiteral("%1: no hive").arg(RootKeyName(Root));
}

bool TRegistry::HiveWritable(HKEY Root)
{
    TRegistry reg;
    auto hive = reg.HiveOf(Root);
    return hive && hive->Writable();
}

// A failed start does not raise: the reason goes to FError and the batch stays inactive, after
// which Commit returns false and the destructor does nothing.
TRegWriteBatch::TRegWriteBatch(HKEY Root)
{
    TRegistry reg;
    FHive = reg.HiveOf(Root);
    if (!FHive) {
        FError = QStringLiteral("%1: no hive").arg(TRegistry::RootKeyName(Root));
        return;
    }
    FActive = FHive->BeginBatch(FError);
}

// Leaving the scope without Commit, for instance through an exception, ends the batch.
TRegWriteBatch::~TRegWriteBatch() { Abort(); }

bool TRegWriteBatch::Commit()
{
    if (!FActive)
        return false;
    // Cleared before the commit, so the destructor does not end the batch a second time even if
    // CommitBatch fails. A second Commit therefore returns false.
    FActive = false;
    return FHive->CommitBatch(FError);
}

void TRegWriteBatch::Abort()
{
    if (!FActive)
        return;
    FActive = false;
    FHive->EndBatch();
}
