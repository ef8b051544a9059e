/*
 * Moves large texts between the agent and the server in chunks and keeps finished ones as files in
 * a per-user cache. A sender announces its text and then gives out one chunk per GetNext. A
 * receiver takes the text from a matching sender or the cache when it can; otherwise it requests
 * it and asks for the next chunk after each delivery. Handlers enter the agent's sender or
 * receiver list when built and leave it when deleted, so a list must outlive its handlers. Texts
 * sent under a free id, without a contact, are not cached.
 */
#include "agent/core/LargeDataU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentU.h"

#include "QxCommon/CodePagesU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>
#include <sys/stat.h>

// ---------------------------------------------------------------------------------------------
// Cache

namespace {

// The base folder the cache lives under, or empty when none is safe to use.
// The user's cache folder: a mail body may be far larger than the runtime folder (a small tmpfs)
// holds. Made when missing, so that the private folder under it can be.
QString CacheBase()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(base);
    return base;
}

// The root is ours: not a link, owned by this user (or not there yet).
bool RootUsable(const QString& Root)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(Root).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Accepts an existing folder only if it is a real one owned by this user, else makes it with
// access for the owner alone. Only the last level is made, so the parent must exist.
bool EnsurePrivateDir(const QString& Path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    return ::mkdir(QFile::encodeName(Path).constData(), 0700) == 0;
}

// Removes a folder and its content without following links (a link is removed, not entered).
void RemoveTree(const QString& Path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(QFile::encodeName(Path).constData());
        return;
    }
    const QDir dir(Path);
    // Hidden and System bring in dot files, sockets and broken links; any entry left out here
    // would make the rmdir below fail on a folder that is not empty.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        RemoveTree(dir.filePath(name));
    ::rmdir(QFile::encodeName(Path).constData());
}

} // namespace

QString LargeDataCacheRoot()
{
    const QString root = CacheBase() + QStringLiteral("/IxoMail");
    return RootUsable(root) ? root : QString();
}

// Contact 42 with data name "body" gives <root>/42/body.txt. An empty data name gives the
// contact's folder <root>/42 itself, which DeleteContactLargeDataCache relies on. On false, Path
// is empty.
bool GetLargeDataCachePath(int ContactId, const QString& DataName, QString& Path)
{
    Path.clear();
    if (ContactId <= 0)
        return false;
    const QString root = LargeDataCacheRoot();
    if (root.isEmpty())
        return false;
    // A data name is an identifier on the wire; anything that could leave the folder is refused.
    if (DataName.contains(QLatin1Char('/')) || DataName == QLatin1String("..") || DataName == QLatin1String("."))
        return false;
    Path = root + QLatin1Char('/') + QString::number(ContactId);
    if (!DataName.isEmpty())
        Path += QLatin1Char('/') + DataName + QStringLiteral(".txt");
    return true;
}

void DeleteLargeDataCache()
{
    const QString root = CacheBase() + QStringLiteral("/IxoMail");
    if (RootUsable(root))
        RemoveTree(root);
}

void DeleteContactLargeDataCache(int ContactId)
{
    QString path;
    if (GetLargeDataCachePath(ContactId, QString(), path))
        RemoveTree(path);
}

void DeleteLargeDataCacheFile(int ContactId, const QString& DataName)
{
    QString path;
    if (GetLargeDataCachePath(ContactId, DataName, path))
        ::unlink(QFile::encodeName(path).constData());
}

bool LargeDataCacheFileExists(int ContactId, const QString& DataName)
{
    QString path;
    if (!GetLargeDataCachePath(ContactId, DataName, path))
        return false;
    struct stat st {};
    // A link or a folder of that name does not count as a cached text, since lstat looks at the
    // entry itself.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SaveLargeDataCacheFile(int ContactId, const QString& DataName, const QString& Text)
{
    QString path;
    if (!GetLargeDataCachePath(ContactId, DataName, path))
        return false;
    const QString root = LargeDataCacheRoot();
    // The root comes first: EnsurePrivateDir makes one level only, so the contact's folder cannot
    // be made before it.
    if (!EnsurePrivateDir(root) || !EnsurePrivateDir(QFileInfo(path).path()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an earlier cache file as it was and a reader never meets half a text.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A UTF-8 byte order mark; LoadLargeDataCacheFile strips it again, so it never becomes part of
    // the text.
    f.write("\xEF\xBB\xBF");
    f.write(Text.toUtf8());
    return f.commit();
}

QString LoadLargeDataCacheFile(int ContactId, const QString& DataName)
{
    if (!LargeDataCacheFileExists(ContactId, DataName))
        return QString();
    QString path;
    GetLargeDataCachePath(ContactId, DataName, path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

int LargeDataProgressPosition(int Maximum, int SoFar, int Size)
{
    if (Size <= 0)
        return 0;
    // Widened before multiplying, as the product of two ints can exceed an int for a long text.
    const long long num = static_cast<long long>(Maximum) * SoFar;
    long long q = num / Size;
    const long long r2 = 2 * (num % Size);
    if (r2 > Size || (r2 == Size && (q & 1)))
        ++q;
    return static_cast<int>(q);
}

// ---------------------------------------------------------------------------------------------
// Lists

TLargeDataHandlerList::~TLargeDataHandlerList() = default;

void TLargeDataHandlerList::Add(TLargeDataHandler* Handler)
{
    FItems.push_back(Handler);
}

void TLargeDataHandlerList::Delete(TLargeDataHandler* Handler)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (*it == Handler) {
            FItems.erase(it);
            return;
        }
}

TLargeDataHandler* TLargeDataHandlerList::Get(const QString& Id, const QString& DataName) const
{
    for (TLargeDataHandler* h : FItems)
        if (h->Id() == Id && h->DataName() == DataName)
            return h;
    return nullptr;
}

// Each deleted handler takes itself out of FItems, so the walk goes backwards and checks the index
// again in case one deletion removed several. Handlers with SelfDest set are left alone.
void TLargeDataHandlerList::FreeAllByPanel(const void* Panel)
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (i >= Count())
            continue;
        TLargeDataHandler* h = Item(i);
        if (h->Panel() == Panel && !h->SelfDest())
            delete h;
    }
}

void TLargeDataHandlerList::FreeHandlers()
{
    // The loop ends only because the handler's destructor calls Delete on this list; a handler
    // that did not remove itself would be deleted twice.
    while (!FItems.empty())
        delete FItems.back(); // removes itself
}

// The base destructor frees no handlers, so the derived list does it here, while the list they
// remove themselves from still exists.
TLargeDataSenderList::~TLargeDataSenderList()
{
    FreeHandlers();
}

TLargeDataSender* TLargeDataSenderList::Get(const QString& Id, const QString& DataName) const
{
    // The cast holds because both TLargeDataSender constructors register in the sender list; no
    // other kind of handler may be added to it.
    return static_cast<TLargeDataSender*>(TLargeDataHandlerList::Get(Id, DataName));
}

void TLargeDataSenderList::FreeAll(std::unique_ptr<TLargeDataSenderList>& List)
{
    List.reset();
}

TLargeDataReceiverList::~TLargeDataReceiverList()
{
    FreeHandlers();
}

TLargeDataReceiver* TLargeDataReceiverList::Get(const QString& Id, const QString& DataName) const
{
    return static_cast<TLargeDataReceiver*>(TLargeDataHandlerList::Get(Id, DataName));
}

void TLargeDataReceiverList::FreeAll(std::unique_ptr<TLargeDataReceiverList>& List)
{
    List.reset();
}

// ---------------------------------------------------------------------------------------------
// Handlers

TLargeDataHandler::TLargeDataHandler(TQxAgent& Agent, TLargeDataHandlerList& Owner, int ContactId,
                                     const QString& FreeId, const QString& DataName, bool NoCP, const void* Panel)
    : FAgent(Agent), FDataName(DataName), FPanel(Panel), FOwner(Owner), FNoCP(NoCP)
{
    // A positive contact id serves as the decimal FId and gives a cache file. Otherwise FFile
    // stays empty, which WhenDone takes as the sign not to save.
    if (ContactId > 0) {
        FContactId = ContactId;
        FId = QString::number(ContactId);
        GetLargeDataCachePath(ContactId, DataName, FFile);
    } else {
        FId = FreeId;
    }
    FOwner.Add(this);
}

TLargeDataHandler::~TLargeDataHandler()
{
    FOwner.Delete(this);
}

// A bar may be attached in the middle of a transfer: it is moved to the current position at once
// and shown only while something is outstanding. Null detaches it.
void TLargeDataHandler::SetProgressBar(ILargeDataProgress* Value)
{
    FProgress = Value;
    MoveProgress();
    if (FProgress)
        FProgress->SetVisible(FSoFar < FSize);
}

void TLargeDataHandler::MoveProgress()
{
    if (FProgress && FSize > 0)
        FProgress->SetPosition(LargeDataProgressPosition(FProgress->Maximum(), FSoFar, FSize));
}

void TLargeDataHandler::WhenDone()
{
    if (!FFile.isEmpty() && FSize > 0)
        SaveLargeDataCacheFile(FContactId, FDataName, FValue);
}

TLargeDataSender::TLargeDataSender(TQxAgent& Agent, int ContactId, const QString& DataName, const QString& Value,
                                   bool NoCP, const void* Panel)
    : TLargeDataHandler(Agent, *Agent.LargeDataSenderList(), ContactId, QString(), DataName, NoCP, Panel)
{
    Announce(Value);
}

TLargeDataSender::TLargeDataSender(TQxAgent& Agent, const QString& FreeId, const QString& DataName,
                                   const QString& Value, bool NoCP, const void* Panel)
    : TLargeDataHandler(Agent, *Agent.LargeDataSenderList(), 0, FreeId, DataName, NoCP, Panel)
{
    Announce(Value);
}

void TLargeDataSender::Announce(const QString& Value)
{
    // The size is the text's own length, before any reduction.
    FSize = static_cast<int>(Value.size());
    FValue = FNoCP ? Latin1ToString(StringToLatin1(Value)) : Value;
    FAgent.Post(std::make_unique<MGetDataSrv>(&FAgent, FDataName, FId));
}

// Sends one chunk per call. dmCancel ends the transfer without sending, dmClear starts again from
// the beginning, and other modes go on from FSoFar. An empty text still sends one empty chunk, so
// the other side learns that it is complete.
TldhState TLargeDataSender::GetNext(TDataMode Mode)
{
    if (Mode == dmCancel)
        return hsDone;
    if (Mode == dmClear)
        FSoFar = 0;
    int length = std::min(ChunkSize, std::max(0, static_cast<int>(FValue.size()) - FSoFar));
    // Never split a surrogate pair: half of one is lost in UTF-8. The chunk ends a unit early.
    if (length == ChunkSize && FSoFar + length < FValue.size() && FValue.at(FSoFar + length - 1).isHighSurrogate())
        --length;
    const QString chunk = FValue.mid(FSoFar, length);
    // FSize is the original length, while FValue may be shorter after the reduction. If 10
    // characters shrink to 8 and fit one chunk, the first call reaches 8 of 10 and returns
    // hsContinue; the next finds nothing left, sets 10 and finishes with an empty chunk.
    FSoFar = std::min(FSoFar + length, FSize);
    if (length == 0)
        FSoFar = FSize; // nothing left of the (reduced) text
    FAgent.Send(std::make_unique<MDeliverData>(FId, FSize, FSoFar, FDataName, chunk));
    MoveProgress();
    if (FSoFar >= FSize) {
        WhenDone();
        return hsDone;
    }
    return hsContinue;
}

TLargeDataReceiver::TLargeDataReceiver(TQxAgent& Agent, int ContactId, const QString& DataName, bool NoCP,
                                       const void* Panel)
    : TLargeDataHandler(Agent, *Agent.LargeDataReceiverList(), ContactId, QString(), DataName, NoCP, Panel)
{
    // A live sender is preferred to the cache file, and the server is asked only when neither has
    // the text.
    TLargeDataSender* sender = Agent.LargeDataSenderList()->Get(FId, FDataName);
    if (sender || (!FFile.isEmpty() && LargeDataCacheFileExists(FContactId, FDataName))) {
        // LocalDataFound is called when the posted completion is handled: a call from here would
        // not reach a descendant's override, whose part of the object is not built yet.
        FLocal = true;
        Agent.Post(std::make_unique<MDeliverDataSrv>(&Agent, QString(), FDataName, FId));
        FValue = sender ? sender->Value() : LoadLargeDataCacheFile(FContactId, FDataName);
    } else if (FContactId != 0) {
        Agent.Send(std::make_unique<MGetData>(FContactId, FDataName, dmClear));
    } else {
        Agent.Send(std::make_unique<MGetData>(FId, FDataName, dmClear));
    }
}

// A local receiver requested nothing, so it has nothing to cancel. FDone is checked as well
// because sizes that are still equal before the first delivery would look like a finished
// transfer.
TLargeDataReceiver::~TLargeDataReceiver()
{
    // Incomplete (also before the first chunk): the server stops sending.
    if (!FLocal && (FSoFar < FSize || !FDone)) {
        if (FContactId != 0)
            FAgent.Send(std::make_unique<MGetData>(FContactId, FDataName, dmCancel));
        else
            FAgent.Send(std::make_unique<MGetData>(FId, FDataName, dmCancel));
    }
}

void TLargeDataReceiver::LocalDataFound(TLargeDataSender*)
{
}

void TLargeDataReceiver::WhenDone()
{
    FDone = true;
    TLargeDataHandler::WhenDone();
}

// Text of the no-code-page mode, one character per byte: the sender puts each byte as the
// character of that code (Latin-1), so a character up to 255 is its own byte. A character
// above, as a peer that decoded the bytes as the system code page sends, is its byte there.
static QString NoCodePageText(const QString& Text)
{
    QString out(Text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // Where the system code page is Windows-1252, the euro sign (U+20AC) becomes the character
        // with code 0x80.
        out[i] = c.unicode() <= 0xFF ? c : QChar(static_cast<uchar>(StringToAnsi(QString(c)).at(0)));
    }
    return out;
}

// Takes one delivery, which may also be the completion the constructor posted for local data. Text
// is appended as it comes, so chunks must arrive in order; asking for the next one only after the
// last was added keeps that order.
TldhState TLargeDataReceiver::DataDelivered(int Size, int SoFar, const QString& Text)
{
    if (FLocal && !FLocalReported) {
        FLocalReported = true;
        // Looked up again, not kept from the constructor, since the sender may be gone by now; a
        // text from the cache may have no sender either, so an override must expect null.
        LocalDataFound(FAgent.LargeDataSenderList()->Get(FId, FDataName));
    }
    FSize = Size;
    // The sender's own count is used, not the length received, because a reduced text can be
    // shorter than Size.
    FSoFar = SoFar;
    FValue += FNoCP ? NoCodePageText(Text) : Text;
    MoveProgress();
    if (FSoFar < FSize) {
        if (FContactId != 0)
            FAgent.Send(std::make_unique<MGetData>(FContactId, FDataName, dmContinue));
        else
            FAgent.Send(std::make_unique<MGetData>(FId, FDataName, dmContinue));
        return hsContinue;
    }
    WhenDone();
    return hsDone;
}
