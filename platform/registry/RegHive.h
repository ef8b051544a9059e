#pragma once
// The hive behind one registry root: a tree of keys and typed values and the file that holds it,
// kept in the registry export format (its reading and writing: RegText.h).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>
#include <mutex>
#include <vector>

struct TRegValue {
    QString Name;                // empty for the default value
    std::uint32_t Type = 1;      // REG_SZ
    QString Text;                // REG_SZ and REG_EXPAND_SZ
    std::uint32_t Dword = 0;     // REG_DWORD
    QByteArray Data;             // every other type, as the registry keeps it
    // The bytes came from a file in a form their type does not have (a DWORD that is not four
    // bytes, a text without its terminating NUL or of odd length): Data keeps them as they
    // came, so they are written back unchanged. Such a DWORD does not read as an integer; such
    // a text reads as far as its bytes go.
    bool KeepRaw = false;

    // The value's bytes as the registry keeps them (UTF-16LE with terminator for texts).
    QByteArray RawData() const;
    static TRegValue FromRaw(const QString& Name, std::uint32_t Type, const QByteArray& Raw);
};

struct TRegKeyNode {
    QString Name;
    QString Folded;              // FoldName(Name): the order and the lookup key
    std::vector<TRegValue> Values;
    std::vector<TRegKeyNode> SubKeys; // sorted by Folded

    const TRegKeyNode* Find(const QStringList& Path) const;
    TRegKeyNode* Find(const QStringList& Path);
    // Find with every name of Path already case-folded (as Folded holds them): no folding
    // comparisons on the way.
    const TRegKeyNode* FindFolded(const QStringList& FoldedPath) const;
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

// A callable borrowed for one call, without the allocation a std::function may make (a read
// is a lookup that costs less than that allocation).
template <class Sig> class TFunctionRef;
template <class R, class... A> class TFunctionRef<R(A...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TFunctionRef>>>
    TFunctionRef(F&& Fn) // NOLINT: converts like std::function
        : FObj(const_cast<void*>(static_cast<const void*>(&Fn)))
        , FCall([](void* Obj, A... Args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(Obj))(std::forward<A>(Args)...);
          })
    {
    }
    R operator()(A... Args) const { return FCall(FObj, std::forward<A>(Args)...); }

private:
    void* FObj;
    R (*FCall)(void*, A...);
};

// A key or value name case-folded, as QString::toCaseFolded folds it: the name itself (shared,
// not copied) when it holds no capital ASCII letter and nothing beyond ASCII, which is nearly
// every name; a hive's re-read folds each of its names.
QString FoldName(const QString& Name);

// Text as the registry keeps it: UTF-16LE code units, with a terminating NUL when Terminate.
QByteArray ToUtf16Le(const QString& Text, bool Terminate);

class THiveWatch;

// One hive file, shared by every user in the process (THive::ForPath). Reads re-read the file
// only when the stat signature of its path changed. Where the kernel can tell at once of every
// change to the path (inotify on a local file system, no symbolic links on the way), a read
// asks it instead of taking the stat, which costs a third less; a full stat is still taken at
// least once a second. A write first tries its change on a copy
// of the current tree and, when nothing changes, stops there: no lock, no file. Otherwise it
// writes the new tree to a file without a name in the hive's folder (O_TMPFILE) and syncs it,
// then takes an exclusive kernel lock (flock) on "<hive>.lock", which the kernel drops the
// moment its holder dies, and, when the hive is still the file the tree came from, links the
// new file as "<hive>.tmp" and renames it over the hive. When another program replaced the
// hive meanwhile the write starts again from the new file; a writer that loses that race a few
// times in a row (or a file system without unnamed files) reads, writes "<hive>.tmp", syncs and
// renames all under the lock. So a failed or killed write leaves the old file whole (a killed
// writer's "<hive>.tmp" is reused by the next write), and writers hold the lock only for a
// stat and a rename, not for a sync. A malformed file is reported (once per change) and never
// overwritten.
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
    bool Read(TFunctionRef<void(const TRegKeyNode&)> Reader);
    // Runs Change on a copy of the current tree; when it returns true the copy is written and
    // becomes current. False when the hive cannot be written (Error tells why, with the
    // system's reason). Change may run more than once: on scratch copies without the lock, to
    // see whether anything changes, then again under the lock; it must not depend on running
    // once.
    bool Write(const std::function<bool(TRegKeyNode&)>& Change, QString* Error = nullptr);

    // One change per hive, applied to all of them or to none: every hive is locked (in the
    // order of their paths) and its new file written before any replaces its hive. Each hive
    // appears once.
    struct TChange {
        THive* Hive;
        std::function<bool(TRegKeyNode&)> Change;
    };
    static bool WriteAll(const std::vector<TChange>& Changes, QString* Error = nullptr);

    // A write batch: takes the kernel lock and brings the tree up to date once; until it ends,
    // every Read in this process sees, and every Write changes, a copy held in memory, and no
    // file is written. CommitBatch writes that copy with one atomic replace; EndBatch (or a
    // commit, whatever its outcome) drops the copy and the lock. One batch per hive at a time.
    bool BeginBatch(QString& Error);
    bool CommitBatch(QString& Error);
    void EndBatch();
    bool InBatch();
    // Runs just before a batch replaces the hive; a non-empty answer refuses the commit with
    // that text. Empty outside tests.
    static std::function<QString()> BeforeBatchCommitHook;

    // Whether a write takes the kernel lock; off only to measure what the lock costs.
    static bool UseLock;
    // Whether reads ask the change watch before they stat; off only to test the stat alone
    // (as on file systems the watch cannot see fully) and to measure what the watch saves.
    static bool UseWatch;
    // Whether this process may write the file (its folder, or the nearest existing one above,
    // and the file itself).
    bool Writable() const;
    // Why the process may not write the file: "<file>: <system's reason>", or why its last
    // write failed (a full disk); empty when it may and the last write went well.
    QString WriteRefusal() const;
    // "file:line: reason" of a malformed file; empty when the file reads well.
    QString LoadError();
    // The version of what reads see now, after the same look at the file a read takes: it
    // changes with every load, write and batch (a batch's writes included), and no two trees
    // of any hive in the process share one. A reader may keep what it derived from a read
    // together with the version taken before that read, and use it while the version stays.
    std::uint64_t Generation();

    // How long a writer waits for the lock.
    static int LockTimeoutMs;
    // Runs in every load between opening the file and taking its signature, so a test can
    // land another program's write in that gap. Empty outside tests.
    static std::function<void()> AfterOpenHook;

private:
    struct TSignature {
        bool Exists = false;
        std::uint64_t Dev = 0, Ino = 0, Nlink = 0;
        std::int64_t Size = 0, MtimeNs = 0, CtimeNs = 0;
        bool operator==(const TSignature&) const = default;
    };
    // Whether the file at the path is still the one loaded: a stat of the path against the
    // signature of the loaded file (a replaced file has another inode, an edited one other
    // times or size), spared while the watch reports nothing since the last one.
    bool Unchanged();
    // Empties the watch's queue (or starts it) before a signature is taken, so any change
    // after that shows in the watch.
    void PrepareWatch();
    // Notes that the signature holds as of now for the watch.
    void MarkVerified();
    static constexpr std::int64_t kWatchRecheckNs = 1000000000;
    // Brings the tree up to date with the file; callers hold FLock.
    bool Refresh();
    // Loads the file at the path (or the empty tree when there is none).
    void Load();
    // Creates the hive's folder when it is missing.
    bool MakeFolder(QString& Error);
    // Creates the folder and takes the kernel lock; callers hold FLock.
    bool TakeLock(int& LockFd, QString& Error);
    // Writes Tree to "<hive>.tmp" and syncs it; callers hold both locks.
    bool WriteTemp(const TRegKeyNode& Tree, QString& Error);
    // Writes Tree into the open file Fd and syncs it. With Stale, a file whose hive another
    // program replaced meanwhile is not synced and *Stale is set.
    bool FillAndSync(int Fd, const TRegKeyNode& Tree, QString& Error, bool* Stale = nullptr);
    // Writes Tree to a synced file without a name in the hive's folder, which a killed writer
    // leaves nowhere: its descriptor, -1 on failure (Error tells why), -2 when the file
    // system has no such files, -3 when the hive was replaced meanwhile. Callers hold FLock only.
    int WriteUnnamed(const TRegKeyNode& Tree, QString& Error);
    // Puts the unnamed file Fd (holding Tree) in place of the hive; callers hold both locks.
    bool CommitUnnamed(int Fd, TRegKeyNode&& Tree, QString& Error);
    // Renames "<hive>.tmp" over the hive and takes Tree as current.
    bool Commit(TRegKeyNode&& Tree, QString& Error);
    void TakeSignature();
    // Lets go of the descriptor on the loaded file. The last descriptor on a file another
    // program replaced frees the file, which some file systems write back at once (ext4
    // without a journal syncs the inode): while a write holds the kernel lock, descriptors are
    // kept until this process next waits for the lock or has kept kMaxDropped of them, so the
    // other writers do not wait for that as well.
    void DropFd();
    void ReleaseDropped();
    static constexpr std::size_t kMaxDropped = 16;

    const QString FPath;
    const QByteArray FNativePath;
    const QString FRootName;
    const bool FPrivate;
    std::mutex FLock;
    TRegKeyNode FRoot;
    std::unique_ptr<TRegKeyNode> FBatch;
    int FBatchLockFd = -1;
    // Set while a batch holds the lock: its writes need no look at the file's rights each
    // (the commit reports a hive it cannot replace).
    std::atomic<bool> FInBatch{false};
    bool FLoaded = false;
    std::uint64_t FGeneration = NextGeneration();
    static std::uint64_t NextGeneration();
    TSignature FSignature;
    int FFd = -1;
    // Set while this process holds the hive's kernel lock for a write.
    bool FDeferDrops = false;
    std::vector<int> FDroppedFds;
    QString FError;
    mutable std::mutex FLastWriteLock;
    QString FLastWriteError;
    bool FNoUnnamed = false;
    // Writes left that go straight to the lock: another program was found writing this hive
    // at the same time, and while it goes on, a file made before the lock is nearly always
    // out of date by the time it would be put in place.
    int FLockedWrites = 0;
    std::unique_ptr<THiveWatch> FWatch;
    // The signature was taken, or found equal, after the watch's queue was last emptied.
    bool FWatchVerified = false;
    std::int64_t FVerifiedAtNs = 0;
    std::int64_t FNextArmNs = 0;
};
