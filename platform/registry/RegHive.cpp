#include "platform/registry/RegHive.h"

#include "platform/registry/RegText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <map>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <pthread.h>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;

QString FromUtf16Le(const QByteArray& Raw)
{
    QString s;
    s.reserve(Raw.size() / 2);
    for (qsizetype i = 0; i + 1 < Raw.size(); i += 2)
        s.append(QChar(char16_t(uchar(Raw[i]) | (uchar(Raw[i + 1]) << 8))));
    // A text value keeps its one terminating NUL out of the text.
    if (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

bool IsTextType(std::uint32_t Type) { return Type == kRegSz || Type == kRegExpandSz; }

// Code unit by code unit, as QString::compare orders, inline: a lookup makes a dozen of these.
int CompareFolded(const QString& A, const QString& B)
{
    const QChar* a = A.constData();
    const QChar* b = B.constData();
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

} // namespace

QByteArray ToUtf16Le(const QString& Text, bool Terminate)
{
    QByteArray out;
    out.reserve((Text.size() + 1) * 2);
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xff));
        out.append(char(u >> 8));
    }
    if (Terminate)
        out.append(2, '\0');
    return out;
}

QString FoldName(const QString& Name)
{
    const QChar* p = Name.constData();
    const qsizetype n = Name.size();
    bool capital = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return Name.toCaseFolded();
        capital = capital || (c >= u'A' && c <= u'Z');
    }
    if (!capital)
        return Name;
    QString folded(n, Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return folded;
}

namespace {

// Case-insensitive equality (simple case folding keeps the length, so a length that differs
// answers at once).
bool SameNameIgnoringCase(const QString& A, const QString& B)
{
    return A.size() == B.size() && (A == B || A.compare(B, Qt::CaseInsensitive) == 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Values and keys

QByteArray TRegValue::RawData() const
{
    if (KeepRaw)
        return Data;
    if (IsTextType(Type))
        return ToUtf16Le(Text, true);
    if (Type == kRegDword) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = char((Dword >> (8 * i)) & 0xff);
        return out;
    }
    return Data;
}

TRegValue TRegValue::FromRaw(const QString& Name, std::uint32_t Type, const QByteArray& Raw)
{
    TRegValue v;
    v.Name = Name;
    v.Type = Type;
    if (IsTextType(Type)) {
        v.Text = FromUtf16Le(Raw);
        // Only a text of whole UTF-16 units that ends in its NUL comes out of RawData() as it
        // went in; any other keeps its bytes.
        const bool terminated = Raw.size() >= 2 && Raw.size() % 2 == 0
            && Raw.endsWith(QByteArray(2, '\0'));
        if (!terminated) {
            v.KeepRaw = true;
            v.Data = Raw;
        }
    } else if (Type == kRegDword && Raw.size() == 4) {
        v.Dword = std::uint32_t(uchar(Raw[0])) | (std::uint32_t(uchar(Raw[1])) << 8)
            | (std::uint32_t(uchar(Raw[2])) << 16) | (std::uint32_t(uchar(Raw[3])) << 24);
    } else {
        v.Data = Raw;
        v.KeepRaw = Type == kRegDword;
    }
    return v;
}

const TRegKeyNode* TRegKeyNode::Child(const QString& Name) const
{
    // A case-insensitive comparison folds both sides, so it orders like the folded names and
    // spares folding Name into a new string.
    auto it = std::lower_bound(SubKeys.begin(), SubKeys.end(), Name,
                               [](const TRegKeyNode& n, const QString& name) {
                                   return n.Folded.compare(name, Qt::CaseInsensitive) < 0;
                               });
    if (it != SubKeys.end() && it->Folded.compare(Name, Qt::CaseInsensitive) == 0)
        return &*it;
    return nullptr;
}

TRegKeyNode* TRegKeyNode::Child(const QString& Name)
{
    return const_cast<TRegKeyNode*>(std::as_const(*this).Child(Name));
}

const TRegKeyNode* TRegKeyNode::Find(const QStringList& Path) const
{
    const TRegKeyNode* n = this;
    for (const QString& part : Path) {
        n = n->Child(part);
        if (!n)
            return nullptr;
    }
    return n;
}

const TRegKeyNode* TRegKeyNode::FindFolded(const QStringList& FoldedPath) const
{
    const TRegKeyNode* n = this;
    for (const QString& folded : FoldedPath) {
        auto it = std::lower_bound(n->SubKeys.begin(), n->SubKeys.end(), folded,
                                   [](const TRegKeyNode& k, const QString& f) {
                                       return CompareFolded(k.Folded, f) < 0;
                                   });
        if (it == n->SubKeys.end() || CompareFolded(it->Folded, folded) != 0)
            return nullptr;
        n = &*it;
    }
    return n;
}

TRegKeyNode* TRegKeyNode::Find(const QStringList& Path)
{
    return const_cast<TRegKeyNode*>(std::as_const(*this).Find(Path));
}

TRegKeyNode& TRegKeyNode::Ensure(const QStringList& Path, bool* Created)
{
    TRegKeyNode* n = this;
    for (const QString& part : Path) {
        const QString folded = FoldName(part);
        auto it = std::lower_bound(n->SubKeys.begin(), n->SubKeys.end(), folded,
                                   [](const TRegKeyNode& k, const QString& f) {
                                       return CompareFolded(k.Folded, f) < 0;
                                   });
        if (it == n->SubKeys.end() || it->Folded != folded) {
            TRegKeyNode child;
            child.Name = part;
            child.Folded = folded;
            it = n->SubKeys.insert(it, std::move(child));
            if (Created)
                *Created = true;
        }
        n = &*it;
    }
    return *n;
}

bool TRegKeyNode::RemoveChild(const QString& Name)
{
    const QString folded = FoldName(Name);
    auto it = std::find_if(SubKeys.begin(), SubKeys.end(),
                           [&](const TRegKeyNode& k) { return k.Folded == folded; });
    if (it == SubKeys.end())
        return false;
    SubKeys.erase(it);
    return true;
}

bool TRegKeyNode::Remove(const QStringList& Path)
{
    if (Path.isEmpty())
        return false;
    TRegKeyNode* parent = Find(Path.mid(0, Path.size() - 1));
    return parent && parent->RemoveChild(Path.last());
}

const TRegValue* TRegKeyNode::Value(const QString& Name) const
{
    for (const TRegValue& v : Values)
        if (SameNameIgnoringCase(v.Name, Name))
            return &v;
    return nullptr;
}

void TRegKeyNode::SetValue(const TRegValue& Value)
{
    for (TRegValue& v : Values) {
        if (v.Name.compare(Value.Name, Qt::CaseInsensitive) == 0) {
            const QString keep = v.Name;
            v = Value;
            v.Name = keep;
            return;
        }
    }
    Values.push_back(Value);
}

bool TRegKeyNode::RemoveValue(const QString& Name)
{
    auto it = std::find_if(Values.begin(), Values.end(), [&](const TRegValue& v) {
        return v.Name.compare(Name, Qt::CaseInsensitive) == 0;
    });
    if (it == Values.end())
        return false;
    Values.erase(it);
    return true;
}

void TRegKeyNode::Merge(const TRegKeyNode& Source)
{
    for (const TRegValue& v : Source.Values)
        SetValue(v);
    for (const TRegKeyNode& sub : Source.SubKeys)
        Ensure({sub.Name}).Merge(sub);
}

// ---------------------------------------------------------------------------------------------
// The hive file

// ---------------------------------------------------------------------------------------------
// Change watch

namespace {

// Counts forks: a child shares its parent's inotify queue, so it must never read from it
// (each event would reach only one of them) but start its own.
std::atomic<unsigned> gForkGeneration{0};

void CountFork() { gForkGeneration.fetch_add(1, std::memory_order_relaxed); }

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// File systems whose every change passes through this kernel, so inotify reports it.
bool LocalFileSystem(const char* Folder)
{
    struct statfs fs {};
    if (::statfs(Folder, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
        return true;
    default:
        return false;
    }
}

constexpr std::uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr std::uint32_t kFolderMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kPathMask = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

// One inotify queue for the whole process (the kernel allows a user few queues, shared by all
// the user's programs, so a hive must not keep one of its own). Each watched folder has the
// watches that care about it and the name each cares about; events are handed to them as flags
// whoever reads the queue. Guarded by its own mutex, taken inside a hive's.
class TWatchHub {
public:
    struct TInterest {
        THiveWatch* Watch;
        QByteArray Name;  // the entry on the path in that folder
        bool Folder;      // the hive's own folder: any change to Name counts, else only a replace
    };
    struct TFlags {
        bool Relevant = false;
        bool Broken = false;
    };

    static TWatchHub& Instance()
    {
        static TWatchHub* hub = new TWatchHub; // outlives every hive
        return *hub;
    }

    std::mutex Lock;

    // In a forked child, lets go of the parent's queue: its copy is closed unread (removing a
    // watch from it would remove the parent's) and its interests are dropped.
    void Sync()
    {
        const unsigned generation = gForkGeneration.load(std::memory_order_relaxed);
        if (FGeneration == generation)
            return;
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
        FInterests.clear();
        FFlags.clear();
        FGeneration = generation;
    }

    // The queue, started when needed; -1 when none can be had.
    int Queue()
    {
        Sync();
        if (FFd < 0)
            FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return FFd;
    }
    unsigned Generation() const { return FGeneration; }

    int Add(THiveWatch* Watch, const QByteArray& Dir, const QByteArray& Name, bool Folder)
    {
        const int wd = ::inotify_add_watch(FFd, Dir.constData(), (Folder ? kFolderMask : kPathMask) | IN_MASK_ADD);
        if (wd >= 0)
            FInterests[wd].push_back(TInterest{Watch, Name, Folder});
        return wd;
    }

    void Remove(THiveWatch* Watch)
    {
        FFlags.erase(Watch);
        for (auto it = FInterests.begin(); it != FInterests.end();) {
            auto& list = it->second;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const TInterest& i) { return i.Watch == Watch; }),
                       list.end());
            if (list.empty()) {
                ::inotify_rm_watch(FFd, it->first);
                it = FInterests.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Empties the queue into the watches' flags; returns and clears Watch's.
    TFlags Take(THiveWatch* Watch)
    {
        alignas(inotify_event) char buf[4096];
        // Asking for the queue's length costs less than a read that finds nothing.
        int pending = 0;
        const bool empty = ::ioctl(FFd, FIONREAD, &pending) == 0 && pending == 0;
        for (; !empty;) {
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                BreakAll();
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                Dispatch(*e);
            }
        }
        TFlags flags;
        auto it = FFlags.find(Watch);
        if (it != FFlags.end()) {
            flags = it->second;
            FFlags.erase(it);
        }
        return flags;
    }

private:
    void Dispatch(const inotify_event& E)
    {
        if (E.mask & IN_Q_OVERFLOW) {
            BreakAll();
            return;
        }
        auto it = FInterests.find(E.wd);
        if (it == FInterests.end())
            return;
        const QByteArray name = E.len ? QByteArray(E.name) : QByteArray();
        for (const TInterest& i : it->second) {
            if (E.mask & kSelfGone)
                FFlags[i.Watch].Broken = true;
            else if (name == i.Name)
                (i.Folder ? FFlags[i.Watch].Relevant : FFlags[i.Watch].Broken) = true;
        }
        // The kernel dropped the watch (its folder is gone): so do we.
        if (E.mask & IN_IGNORED)
            FInterests.erase(it);
    }

    void BreakAll()
    {
        for (const auto& [wd, list] : FInterests)
            for (const TInterest& i : list)
                FFlags[i.Watch].Broken = true;
    }

    int FFd = -1;
    unsigned FGeneration = 0;
    std::map<int, std::vector<TInterest>> FInterests;
    std::map<THiveWatch*, TFlags> FFlags;
};

// The watch of one hive: its folder (any change to the entry of the hive's name: written,
// truncated, replaced, created, removed) and every folder above it (an entry on the path
// replaced). The kernel queues an event before the call that made the change returns, so no
// event since the queue was last read proves the path still names the file whose signature
// was taken after that read. Not used where a change could bypass this kernel or the path's
// folders (network file systems, symbolic links on the path): the stat alone decides there.
class THiveWatch {
public:
    explicit THiveWatch(const QByteArray& Path) : FPath(Path) {}
    ~THiveWatch() { Close(); }
    THiveWatch(const THiveWatch&) = delete;
    THiveWatch& operator=(const THiveWatch&) = delete;

    bool Armed() const
    {
        return FArmed && FGeneration == gForkGeneration.load(std::memory_order_relaxed);
    }

    // Starts watching; false when the path cannot be watched so that every change shows.
    bool Arm()
    {
        static std::once_flag forkHook;
        std::call_once(forkHook, [] { ::pthread_atfork(nullptr, nullptr, CountFork); });
        Close();
        const qsizetype slash = FPath.lastIndexOf('/');
        if (!FPath.startsWith('/') || slash < 0 || slash + 1 >= FPath.size())
            return false;
        const QByteArray folder = slash == 0 ? QByteArray("/") : FPath.left(slash);
        TWatchHub& hub = TWatchHub::Instance();
        std::lock_guard<std::mutex> lock(hub.Lock);
        if (hub.Queue() < 0)
            return false;
        FGeneration = hub.Generation();
        FArmed = true;
        bool ok = hub.Add(this, folder, FPath.mid(slash + 1), true) >= 0;
        // Each folder above, with the name of the next step on the path.
        QByteArray below = folder;
        while (ok && below != "/") {
            const qsizetype cut = below.lastIndexOf('/');
            const QByteArray above = cut == 0 ? QByteArray("/") : below.left(cut);
            ok = hub.Add(this, above, below.mid(cut + 1), false) >= 0;
            below = above;
        }
        // Looked at only once the watches stand, so a link put in place meanwhile shows too.
        if (ok) {
            char real[PATH_MAX];
            ok = ::realpath(folder.constData(), real) && folder == real && LocalFileSystem(folder.constData());
        }
        if (ok) {
            struct stat st {};
            ok = ::lstat(FPath.constData(), &st) == 0 ? !S_ISLNK(st.st_mode) : errno == ENOENT;
        }
        // Whatever happened before this point is seen by the caller's own look at the file.
        if (ok)
            hub.Take(this);
        else
            CloseLocked(hub);
        return ok;
    }

    // Reads the queue: true when nothing in it concerned the hive's path since the last read.
    // A watch that no longer covers the path (a folder on it moved, the queue overflowed)
    // closes.
    bool Quiet()
    {
        TWatchHub& hub = TWatchHub::Instance();
        std::lock_guard<std::mutex> lock(hub.Lock);
        if (hub.Queue() < 0 || hub.Generation() != FGeneration) {
            FArmed = false;
            return false;
        }
        const TWatchHub::TFlags flags = hub.Take(this);
        if (flags.Broken)
            CloseLocked(hub);
        return !flags.Relevant && !flags.Broken;
    }

    void Close()
    {
        if (!FArmed)
            return;
        TWatchHub& hub = TWatchHub::Instance();
        std::lock_guard<std::mutex> lock(hub.Lock);
        CloseLocked(hub);
    }

private:
    void CloseLocked(TWatchHub& Hub)
    {
        // A watch made before a fork belongs to the parent's queue, which the child's hub drops.
        Hub.Sync();
        if (FArmed && FGeneration == Hub.Generation())
            Hub.Remove(this);
        FArmed = false;
    }

    const QByteArray FPath;
    bool FArmed = false;
    unsigned FGeneration = 0;
};

int THive::LockTimeoutMs = 20000;
bool THive::UseLock = true;
bool THive::UseWatch = true;
std::function<void()> THive::AfterOpenHook;
std::function<QString()> THive::BeforeBatchCommitHook;

namespace {

std::mutex gHivesLock;
// Hives stay for the life of the process: a store created for one read must not parse again.
std::map<QString, std::shared_ptr<THive>> gHives;
std::mutex gReporterLock;
std::function<void(const QString&)> gReporter;

void Report(const QString& Text)
{
    std::function<void(const QString&)> r;
    {
        std::lock_guard<std::mutex> lock(gReporterLock);
        r = gReporter;
    }
    if (r)
        r(Text);
    else
        qWarning().noquote() << "registry:" << Text;
}

// The nearest folder at or above Path that exists; empty when none does.
QString ExistingAncestor(const QString& Path)
{
    QString p = Path;
    while (!p.isEmpty()) {
        QFileInfo fi(p);
        if (fi.exists())
            return fi.isDir() ? p : QString();
        const QString up = fi.path();
        if (up == p)
            break;
        p = up;
    }
    return {};
}

} // namespace

namespace {

// A writer that shares its hive with other programs reads their file again for each write:
// the old tree and the text buffers go back to the heap and new ones are taken from it. glibc
// hands the free top of its heap back to the kernel whenever it passes 128 KiB, until a large
// block (one it took from the kernel by itself) is freed, which raises the bound to twice
// that block; each hand-back flushes the TLB, in a virtual machine more than the re-read
// costs (three writers reached two thirds of one writer's throughput, half of it lost there).
// Freeing one such 1 MiB block raises the bound to 2 MiB, as a GUI program's own large blocks
// soon do; the heap keeps adjusting itself as before.
void RaiseHeapTrimBound()
{
#ifdef __GLIBC__
    static const bool raised = [] {
        void* volatile block = std::malloc(size_t(1) << 20);
        std::free(block);
        return true;
    }();
    (void)raised;
#endif
}

} // namespace

THive::THive(const QString& Path, const QString& RootName, bool Private)
    : FPath(Path), FNativePath(QFile::encodeName(Path)), FRootName(RootName), FPrivate(Private)
    , FWatch(std::make_unique<THiveWatch>(FNativePath))
{
    RaiseHeapTrimBound();
}

std::shared_ptr<THive> THive::ForPath(const QString& Path, const QString& RootName, bool Private)
{
    std::lock_guard<std::mutex> lock(gHivesLock);
    auto& slot = gHives[Path];
    if (!slot)
        slot = std::make_shared<THive>(Path, RootName, Private);
    return slot;
}

void THive::SetErrorReporter(std::function<void(const QString&)> Reporter)
{
    std::lock_guard<std::mutex> lock(gReporterLock);
    gReporter = std::move(Reporter);
}

namespace {

void FillSignature(const struct stat& St, bool& Exists, std::uint64_t& Dev, std::uint64_t& Ino,
                   std::uint64_t& Nlink, std::int64_t& Size, std::int64_t& Mtime, std::int64_t& Ctime)
{
    Exists = true;
    Dev = St.st_dev;
    Ino = St.st_ino;
    Nlink = St.st_nlink;
    Size = St.st_size;
    Mtime = std::int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    Ctime = std::int64_t(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
}

} // namespace

THive::~THive()
{
    ReleaseDropped();
    if (FFd >= 0)
        ::close(FFd);
    if (FBatchLockFd >= 0)
        ::close(FBatchLockFd);
}

void THive::PrepareWatch()
{
    FWatchVerified = false;
    if (FWatch->Armed())
        FWatch->Quiet();
    if (!FWatch->Armed()) {
        // A path that cannot be watched is tried again now and then, not at every read.
        const std::int64_t now = NowNs();
        if (now < FNextArmNs || !UseWatch)
            return;
        if (!FWatch->Arm())
            FNextArmNs = now + kWatchRecheckNs;
    }
}

bool THive::Unchanged()
{
    if (FWatchVerified && FWatch->Armed() && UseWatch) {
        if (FWatch->Quiet()) {
            // Changes the watch cannot see (a file system mounted over a folder on the path,
            // writes through a shared mapping) still show within a second.
            if (NowNs() - FVerifiedAtNs < kWatchRecheckNs)
                return true;
        } else if (FWatch->Armed()) {
            // Something wrote to the hive's name: read it again even when the stat would not
            // tell (the same size written in place within one tick of the file system's clock),
            // whoever looks next.
            FWatchVerified = false;
            FLoaded = false;
            return false;
        }
    }
    PrepareWatch();
    // The path, not the descriptor: a file that was replaced between our open and our fstat
    // is already unlinked when its signature is taken, and an unlinked file never changes
    // again, so only the path tells that another file is there now (NFS, which keeps a
    // replaced open file linked under another name, likewise). The descriptor kept open on
    // the loaded file stops its inode number from being reused, so an inode that matches is
    // the loaded file itself.
    struct stat st {};
    bool same = false;
    if (::stat(FNativePath.constData(), &st) != 0) {
        same = !FSignature.Exists;
    } else {
        TSignature now;
        FillSignature(st, now.Exists, now.Dev, now.Ino, now.Nlink, now.Size, now.MtimeNs, now.CtimeNs);
        same = now == FSignature;
    }
    if (same)
        MarkVerified();
    return same;
}

void THive::MarkVerified()
{
    FWatchVerified = FWatch->Armed();
    FVerifiedAtNs = NowNs();
}

namespace {

// The whole file from its start, without moving the descriptor's offset: Size bytes and
// whatever a writer appended since. False (Errno says why) when a read fails: a part of the
// file is not the hive.
bool ReadWhole(int Fd, off_t Size, QByteArray& Bytes, int& Errno)
{
    Bytes.resize(qsizetype(std::max<off_t>(Size, 0)) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == Bytes.size())
            Bytes.resize(Bytes.size() * 2);
        const ssize_t n = ::pread(Fd, Bytes.data() + got, size_t(Bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Errno = errno;
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    Bytes.truncate(got);
    return true;
}

} // namespace

void THive::Load()
{
    FLoaded = true;
    FGeneration = NextGeneration();
    FError.clear();
    FRoot = TRegKeyNode{};
    FSignature = TSignature{};
    DropFd();
    PrepareWatch();
    FFd = ::open(FNativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            MarkVerified();
            return;
        }
        FError = QStringLiteral("%1: cannot be read: %2").arg(FPath, QString::fromLocal8Bit(strerror(errno)));
        // Something is there: remember what, so it is looked at (and reported) again only when
        // it changes.
        struct stat st {};
        if (::stat(FNativePath.constData(), &st) == 0)
            FillSignature(st, FSignature.Exists, FSignature.Dev, FSignature.Ino, FSignature.Nlink,
                          FSignature.Size, FSignature.MtimeNs, FSignature.CtimeNs);
        MarkVerified();
        Report(FError);
        return;
    }
    if (AfterOpenHook)
        AfterOpenHook();
    struct stat st {};
    ::fstat(FFd, &st);
    FillSignature(st, FSignature.Exists, FSignature.Dev, FSignature.Ino, FSignature.Nlink,
                  FSignature.Size, FSignature.MtimeNs, FSignature.CtimeNs);
    MarkVerified();
    // Read through the descriptor: the text is the one whose signature was taken.
    QByteArray bytes;
    int err = 0;
    if (!ReadWhole(FFd, st.st_size, bytes, err)) {
        FError = QStringLiteral("%1: cannot be read: %2").arg(FPath, QString::fromLocal8Bit(strerror(err)));
        Report(FError);
        return;
    }
    int line = 0;
    QString why;
    if (!ReadHive(bytes, FRootName, FRoot, line, why)) {
        FRoot = TRegKeyNode{};
        FError = QStringLiteral("%1:%2: %3").arg(FPath).arg(line).arg(why);
        Report(FError);
    }
}

bool THive::Refresh()
{
    if (!FLoaded || !Unchanged())
        Load();
    return FError.isEmpty();
}

bool THive::Read(TFunctionRef<void(const TRegKeyNode&)> Reader)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FBatch) {
        Reader(*FBatch);
        return true;
    }
    if (!Refresh())
        return false;
    Reader(FRoot);
    return true;
}

std::uint64_t THive::NextGeneration()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

std::uint64_t THive::Generation()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (!FBatch)
        Refresh();
    return FGeneration;
}

QString THive::LoadError()
{
    std::lock_guard<std::mutex> lock(FLock);
    Refresh();
    return FError;
}

bool THive::Writable() const
{
    if (FInBatch)
        return true;
    const QFileInfo fi(FPath);
    const QString folder = ExistingAncestor(fi.absolutePath());
    if (folder.isEmpty() || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return false;
    if (fi.exists() && ::access(FNativePath.constData(), W_OK) != 0)
        return false;
    return true;
}

namespace {

QString SystemError(int Errno) { return QString::fromLocal8Bit(strerror(Errno)); }

} // namespace

QString THive::WriteRefusal() const
{
    if (FInBatch)
        return {};
    const QFileInfo fi(FPath);
    const QString folder = ExistingAncestor(fi.absolutePath());
    if (folder.isEmpty()) // a file where a folder should be, or nothing at all
        return QStringLiteral("%1: %2").arg(
            FPath, SystemError(::access(FNativePath.constData(), F_OK) != 0 ? errno : ENOENT));
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("%1: %2").arg(FPath, SystemError(errno));
    if (fi.exists() && ::access(FNativePath.constData(), W_OK) != 0)
        return QStringLiteral("%1: %2").arg(FPath, SystemError(errno));
    std::lock_guard guard(FLastWriteLock);
    return FLastWriteError;
}

namespace {

// Waits for an exclusive flock on Fd (the lock file at LockPath) in the calling thread: one
// non-blocking try without contention; otherwise the thread sleeps on an inotify watch of the
// lock file and tries again each time a program closes it (a holder lets go of the lock before
// it closes the file, and the kernel closes the files of a holder that dies). The close of a
// dying holder comes just before the kernel drops its lock, and a try can fall between the
// lock's release and the watch, so a short timeout tries again in any case.
bool WaitForFlock(int Fd, const QByteArray& LockPath, int TimeoutMs, int& Errno, TFunctionRef<void()> OnWait)
{
    auto tryLock = [&]() {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            return 1;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            Errno = errno;
            return -1;
        }
        return 0;
    };
    int got = tryLock();
    if (got != 0)
        return got > 0;
    OnWait();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    // Without inotify (no instances left) the short timeout alone paces the tries.
    int watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd >= 0 && ::inotify_add_watch(watchFd, LockPath.constData(), IN_CLOSE_WRITE) < 0) {
        ::close(watchFd);
        watchFd = -1;
    }
    constexpr int kRetryMs = 10;
    for (;;) {
        got = tryLock();
        if (got != 0)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            Errno = EWOULDBLOCK;
            break;
        }
        const int waitMs = int(std::min<long long>(left, kRetryMs));
        if (watchFd < 0) {
            ::usleep(useconds_t(waitMs) * 1000);
            continue;
        }
        pollfd p{watchFd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) > 0) {
            char events[4096];
            while (::read(watchFd, events, sizeof events) > 0) {
            }
        }
    }
    if (watchFd >= 0)
        ::close(watchFd);
    return got > 0;
}

bool WriteAllBytes(int Fd, const QByteArray& Bytes, int& Errno)
{
    const char* p = Bytes.constData();
    qsizetype left = Bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(Fd, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            Errno = errno;
            return false;
        }
        p += w;
        left -= w;
    }
    return true;
}

// Releases the kernel locks a write took, however it ends: unlocked before closed, so a waiter
// woken by the close finds the lock free.
struct TLockSet {
    std::vector<int> Fds;
    ~TLockSet()
    {
        for (int fd : Fds) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    }
};

} // namespace

void THive::DropFd()
{
    if (FFd >= 0) {
        if (FDeferDrops)
            FDroppedFds.push_back(FFd);
        else
            ::close(FFd);
    }
    FFd = -1;
}

void THive::ReleaseDropped()
{
    for (int fd : FDroppedFds)
        ::close(fd);
    FDroppedFds.clear();
}

void THive::TakeSignature()
{
    DropFd();
    PrepareWatch();
    FFd = ::open(FNativePath.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (FFd < 0 || ::fstat(FFd, &st) != 0) {
        FLoaded = false; // look again at the next access
        FWatchVerified = false;
        return;
    }
    FSignature = TSignature{};
    FillSignature(st, FSignature.Exists, FSignature.Dev, FSignature.Ino, FSignature.Nlink,
                  FSignature.Size, FSignature.MtimeNs, FSignature.CtimeNs);
    MarkVerified();
}

bool THive::MakeFolder(QString& Error)
{
    const QFileInfo fi(FPath);
    const bool newFolder = !QFileInfo::exists(fi.absolutePath());
    if (!QDir().mkpath(fi.absolutePath())) {
        Error = QStringLiteral("%1: cannot create the folder").arg(FPath);
        return false;
    }
    // A folder made for the user's hive is the user's alone; one that was there is left as is.
    if (FPrivate && newFolder)
        QFile::setPermissions(fi.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

bool THive::TakeLock(int& LockFd, QString& Error)
{
    if (!UseLock)
        return MakeFolder(Error);
    // The lock file stays: removing it would let two writers lock two different files.
    const QByteArray lockPath = FNativePath + ".lock";
    auto openLock = [&] { return ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, FPrivate ? 0600 : 0644); };
    // The folder is made only when it is missing: most writes find it there.
    LockFd = openLock();
    if (LockFd < 0 && errno == ENOENT) {
        if (!MakeFolder(Error))
            return false;
        LockFd = openLock();
    }
    if (LockFd < 0) {
        Error = QStringLiteral("%1: cannot create the lock file: %2").arg(FPath, SystemError(errno));
        return false;
    }
    int err = 0;
    if (!WaitForFlock(LockFd, lockPath, LockTimeoutMs, err, [this] { ReleaseDropped(); })) {
        Error = err == EWOULDBLOCK
            ? QStringLiteral("%1: the hive stays locked by another program").arg(FPath)
            : QStringLiteral("%1: cannot lock the hive: %2").arg(FPath, SystemError(err));
        return false;
    }
    return true;
}

bool THive::WriteTemp(const TRegKeyNode& Tree, QString& Error)
{
    const QString unwritable = UnwritableKeyName(Tree);
    if (!unwritable.isEmpty()) {
        Error = QStringLiteral("%1: %2").arg(FPath, unwritable);
        return false;
    }
    const QByteArray temp = FNativePath + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          FPrivate ? 0600 : 0644);
    if (fd < 0) {
        Error = QStringLiteral("%1: %2").arg(FPath, SystemError(errno));
        return false;
    }
    const bool ok = FillAndSync(fd, Tree, Error);
    if (::close(fd) != 0 && ok) {
        Error = QStringLiteral("%1: %2").arg(FPath, SystemError(errno));
        ::unlink(temp.constData());
        return false;
    }
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

bool THive::FillAndSync(int Fd, const TRegKeyNode& Tree, QString& Error, bool* Stale)
{
    const QByteArray bytes = SerializeHive(Tree, FRootName);
    const mode_t mode = FPrivate ? 0600 : 0644;
    int err = 0;
    bool ok = ::fchmod(Fd, mode) == 0 || (err = errno, false);
    ok = ok && WriteAllBytes(Fd, bytes, err);
    // The sync is most of a write's time: spared when the file is already out of date.
    if (ok && Stale && !Unchanged()) {
        *Stale = true;
        return false;
    }
    ok = ok && (::fsync(Fd) == 0 || (err = errno, false));
    if (!ok)
        Error = QStringLiteral("%1: %2").arg(FPath, SystemError(err));
    return ok;
}

int THive::WriteUnnamed(const TRegKeyNode& Tree, QString& Error)
{
    const QString unwritable = UnwritableKeyName(Tree);
    if (!unwritable.isEmpty()) {
        Error = QStringLiteral("%1: %2").arg(FPath, unwritable);
        return -1;
    }
    if (!MakeFolder(Error))
        return -1;
    const int fd = ::open(QFile::encodeName(QFileInfo(FPath).absolutePath()).constData(),
                          O_TMPFILE | O_WRONLY | O_CLOEXEC, FPrivate ? 0600 : 0644);
    if (fd < 0) {
        // A file system without unnamed files: this hive is written under the lock from now on.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            FNoUnnamed = true;
            return -2;
        }
        Error = QStringLiteral("%1: %2").arg(FPath, SystemError(errno));
        return -1;
    }
    bool stale = false;
    if (!FillAndSync(fd, Tree, Error, &stale)) {
        ::close(fd);
        return stale ? -3 : -1;
    }
    return fd;
}

bool THive::CommitUnnamed(int Fd, TRegKeyNode&& Tree, QString& Error)
{
    // The unnamed file gets the temporary name first, as no link can replace a name; under
    // the lock a "<hive>.tmp" is only ever a killed writer's.
    const QByteArray temp = FNativePath + ".tmp";
    ::unlink(temp.constData());
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(Fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) != 0
        && ::linkat(Fd, "", AT_FDCWD, temp.constData(), AT_EMPTY_PATH) != 0) {
        // Neither /proc nor the right to link by descriptor: write it again under the lock.
        FNoUnnamed = true;
        if (!WriteTemp(Tree, Error))
            return false;
    }
    return Commit(std::move(Tree), Error);
}

bool THive::Commit(TRegKeyNode&& Tree, QString& Error)
{
    const QByteArray temp = FNativePath + ".tmp";
    if (::rename(temp.constData(), FNativePath.constData()) != 0) {
        Error = QStringLiteral("%1: %2").arg(FPath, SystemError(errno));
        ::unlink(temp.constData());
        return false;
    }
    // We still hold the lock, so the file at the path is the one just written: keep the
    // tree we wrote and take the signature from that file.
    TakeSignature();
    FRoot = std::move(Tree);
    FGeneration = NextGeneration();
    FError.clear();
    return true;
}

bool THive::Write(const std::function<bool(TRegKeyNode&)>& Change, QString* Error)
{
    QString why;
    const bool ok = WriteAll({TChange{this, Change}}, &why);
    {
        std::lock_guard guard(FLastWriteLock);
        FLastWriteError = ok ? QString() : why;
    }
    if (Error && !ok)
        *Error = why;
    return ok;
}

bool THive::WriteAll(const std::vector<TChange>& Changes, QString* Error)
{
    QString error;
    auto fail = [&](const QString& Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    std::vector<const TChange*> order;
    for (const TChange& c : Changes)
        order.push_back(&c);
    std::sort(order.begin(), order.end(),
              [](const TChange* A, const TChange* B) { return A->Hive->FPath < B->Hive->FPath; });
    std::vector<std::unique_lock<std::mutex>> held;
    for (const TChange* c : order)
        held.emplace_back(c->Hive->FLock);
    // Declared before any kernel lock is taken, so it ends after they are released.
    struct TDeferDrops {
        const std::vector<const TChange*>& Order;
        explicit TDeferDrops(const std::vector<const TChange*>& O) : Order(O)
        {
            for (const TChange* c : Order)
                c->Hive->FDeferDrops = true;
        }
        ~TDeferDrops()
        {
            for (const TChange* c : Order) {
                THive& h = *c->Hive;
                h.FDeferDrops = false;
                if (h.FDroppedFds.size() >= kMaxDropped)
                    h.ReleaseDropped();
            }
        }
    } deferDrops(order);

    // A batched hive takes its writes in memory; the file changes only with the batch's
    // commit. Mixing it with other hives in one all-or-nothing write cannot keep that promise.
    for (const TChange* c : order) {
        if (!c->Hive->FBatch)
            continue;
        if (order.size() != 1)
            return fail(QStringLiteral("%1: the hive is held by a write batch").arg(c->Hive->FPath));
        c->Change(*c->Hive->FBatch);
        c->Hive->FGeneration = NextGeneration();
        return true;
    }

    auto refreshed = [&](THive& Hive) {
        if (Hive.Refresh())
            return true;
        error = Hive.FError.isEmpty() ? QStringLiteral("%1: cannot be read").arg(Hive.FPath) : Hive.FError;
        return false;
    };

    // First without the lock: each new file is made from the tree as loaded and synced, and
    // the lock is held only to see that no other program replaced the hive meanwhile and to
    // put the file in place. A lone writer then holds the lock only that long. A change that
    // changes nothing (a store refreshing settings that are up to date) takes no lock and
    // writes nothing. Once another program is seen writing the same hive (the file changed
    // under a new file being made), the writes of all of them land one after the other
    // anyway, and a file made before the lock only costs a sync that is thrown away: this
    // write and the next 64 of this hive take the lock first and write under it, as on a file
    // system without unnamed files; the write after them tries without the lock again. A try
    // without the lock while the others go on writing lets them take the lock in between, and
    // each change of hands makes the next holder read the hive again: tried seldom, since a
    // lone writer loses nothing by writing under the lock.
    struct TNext {
        THive* Hive;
        TRegKeyNode Tree;
        int Fd = -1;
    };
    std::vector<TNext> next;
    auto closeAll = [&] {
        for (TNext& n : next)
            if (n.Fd >= 0)
                ::close(n.Fd);
        next.clear();
    };
    constexpr int kLockedWrites = 64;
    const bool contended = std::any_of(order.begin(), order.end(),
                                       [](const TChange* c) { return c->Hive->FLockedWrites > 0; });
    for (const TChange* c : order)
        if (c->Hive->FLockedWrites > 0)
            --c->Hive->FLockedWrites;
    // 1: written; 0: to be written under the lock; -1: failed (error says why).
    auto writeFirst = [&]() -> int {
        bool unnamed = true;
        for (const TChange* c : order) {
            if (!refreshed(*c->Hive))
                return -1;
            TRegKeyNode tree = c->Hive->FRoot;
            if (!c->Change(tree))
                continue;
            int fd = -2;
            if (!c->Hive->FNoUnnamed && UseLock)
                fd = c->Hive->WriteUnnamed(tree, error);
            if (fd == -1)
                return -1;
            if (fd == -3) {
                c->Hive->FLockedWrites = kLockedWrites;
                return 0;
            }
            unnamed = unnamed && fd >= 0;
            next.push_back(TNext{c->Hive, std::move(tree), fd});
        }
        if (next.empty())
            return 1;
        if (!unnamed)
            return 0;
        TLockSet locks;
        for (TNext& n : next) {
            int fd = -1;
            const bool locked = n.Hive->TakeLock(fd, error);
            if (fd >= 0)
                locks.Fds.push_back(fd);
            if (!locked)
                return -1;
        }
        for (TNext& n : next)
            if (!n.Hive->Unchanged()) {
                n.Hive->FLockedWrites = kLockedWrites;
                return 0;
            }
        for (TNext& n : next)
            if (!n.Hive->CommitUnnamed(n.Fd, std::move(n.Tree), error))
                return -1;
        return 1;
    };
    if (!contended) {
        const int done = writeFirst();
        closeAll();
        if (done != 0)
            return done > 0 || fail(error);
    }
    TLockSet locks;
    for (const TChange* c : order) {
        int fd = -1;
        const bool locked = c->Hive->TakeLock(fd, error);
        if (fd >= 0)
            locks.Fds.push_back(fd);
        if (!locked)
            return fail(error);
    }
    std::vector<std::pair<THive*, TRegKeyNode>> written;
    auto dropTemps = [&] {
        for (auto& [hive, tree] : written)
            ::unlink((hive->FNativePath + ".tmp").constData());
    };
    for (const TChange* c : order) {
        if (!refreshed(*c->Hive)) {
            dropTemps();
            return fail(error);
        }
        TRegKeyNode tree = c->Hive->FRoot;
        if (!c->Change(tree))
            continue;
        if (!c->Hive->WriteTemp(tree, error)) {
            dropTemps();
            return fail(error);
        }
        written.emplace_back(c->Hive, std::move(tree));
    }
    for (auto& [hive, tree] : written)
        if (!hive->Commit(std::move(tree), error))
            return fail(error);
    return true;
}

bool THive::BeginBatch(QString& Error)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FBatch) {
        Error = QStringLiteral("%1: a write batch is already open").arg(FPath);
        return false;
    }
    int fd = -1;
    if (!TakeLock(fd, Error)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!Refresh()) {
        Error = FError.isEmpty() ? QStringLiteral("%1: cannot be read").arg(FPath) : FError;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    FBatchLockFd = fd;
    FBatch = std::make_unique<TRegKeyNode>(FRoot);
    FGeneration = NextGeneration();
    FInBatch = true;
    return true;
}

bool THive::CommitBatch(QString& Error)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (!FBatch) {
        Error = QStringLiteral("%1: no write batch is open").arg(FPath);
        return false;
    }
    std::unique_ptr<TRegKeyNode> tree = std::move(FBatch);
    // Reads see the tree again, which holds the batch's writes only once they are committed.
    FGeneration = NextGeneration();
    FInBatch = false;
    struct TRelease {
        THive& Hive;
        ~TRelease()
        {
            if (Hive.FBatchLockFd >= 0) {
                ::flock(Hive.FBatchLockFd, LOCK_UN);  // before the close, which wakes the waiters
                ::close(Hive.FBatchLockFd);
            }
            Hive.FBatchLockFd = -1;
            Hive.FDeferDrops = false;
            Hive.ReleaseDropped();
        }
    } release{*this};
    FDeferDrops = true;
    if (BeforeBatchCommitHook) {
        const QString why = BeforeBatchCommitHook();
        if (!why.isEmpty()) {
            Error = QStringLiteral("%1: %2").arg(FPath, why);
            return false;
        }
    }
    if (!WriteTemp(*tree, Error))
        return false;
    return Commit(std::move(*tree), Error);
}

void THive::EndBatch()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FBatch)
        FGeneration = NextGeneration();
    FBatch.reset();
    FInBatch = false;
    if (FBatchLockFd >= 0) {
        ::flock(FBatchLockFd, LOCK_UN);
        ::close(FBatchLockFd);
    }
    FBatchLockFd = -1;
}

bool THive::InBatch()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FBatch != nullptr;
}
