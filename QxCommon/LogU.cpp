/*
 * Formats log entries and trace lines and decides where they go: into a memory buffer, the log
 * file, or a short history that the next error takes with it. While FLogToBuffer is on, entries
 * collect in the buffer and the start-up file; InitLogToFile then picks the numbered file, writes
 * the buffer out and ends buffering. FLogCS guards the file, its size, the header and the history,
 * and must be a lock that one thread can take repeatedly, since locked methods call one another.
 * The running size counts characters for entries, until Debug sets it to the file's real size in
 * bytes.
 */
#include "QxCommon/LogU.h"
#include "QxCommon/LogPartsU.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/WinPath.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <syslog.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// What the log's units share (LogPartsU.h).

namespace qxlog {

QString CurrentUserLogFolder()
{
    TQxRegistry reg;
    reg.SetRootKeyRead(HKEY_CURRENT_USER);
    return WinPathToLocal(reg.GetLogFilePath());
}

// Only the last extension is cut, so "/opt/x/my.tool.bin" gives "my.tool". The result is empty
// when the link cannot be read.
QString ExecutableBaseName()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return QString();
    // readlink adds no terminating zero, so the length has to be passed along.
    return QFileInfo(QString::fromLocal8Bit(buf, n)).completeBaseName();
}

// Nothing in the name may leave the log folder or be unusable in a file name.
QString SafeNamePart(const QString& Name)
{
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    QString r = Name;
    for (QChar& c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || bad.contains(c))
            c = QLatin1Char('_');
    return r;
}

} // namespace qxlog

namespace {

// ---------------------------------------------------------------------------------------------
// What logging takes from the settings store and the operating-system helpers.

QString LocalPath(const QString& Path) { return WinPathToLocal(Path); }

// A folder the logging settings may name: the Windows form "X:\..." or an absolute local path.
bool ValidLogFolder(const QString& Path) { return TQxRegistry::ValidFileName(Path); }

// ---------------------------------------------------------------------------------------------

QString UserName()
{
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[1024];
    // A return of 0 with a null result means that the user has no entry, hence both checks. The
    // name points into buf and is converted before buf goes away.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof(buf), &result) == 0 && result)
        return QString::fromLocal8Bit(result->pw_name);
    return qEnvironmentVariable("USER");
}

// Puts exactly one slash between the two when the folder ends in one or none: "/a/" and "/a" both
// give "/a/x.log" for "x.log".
QString JoinPath(const QString& Folder, const QString& Name)
{
    if (Folder.endsWith(QLatin1Char('/')))
        return Folder + Name;
    return Folder + QLatin1Char('/') + Name;
}

// Appends to the log file kept open. A write that fails part way (a full disk) is cut back to
// where it began: no partial entry stays for the next one to be glued to. Errno tells why it
// failed.
bool AppendAll(int Fd, const char* Data, qsizetype Size, int* Errno)
{
    int err = 0;
    qsizetype done = 0;
    // write may take fewer bytes than asked for, so the loop goes on behind the last byte taken. A
    // call interrupted by a signal is simply repeated.
    while (done < Size) {
        const ssize_t w = ::write(Fd, Data + done, size_t(Size - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += w;
    }
    // The file is only looked at when a write failed: the bytes that did go are taken off its end.
    // Nothing more can be done when even cutting back fails; the write's own reason is told.
    if (err && done > 0) {
        // No seek is needed after the cut: the descriptor is opened with O_APPEND, so the next
        // write goes to the new end. The size check keeps the new length from going below zero
        // when the file was shortened meanwhile.
        struct stat st;
        if (::fstat(Fd, &st) == 0 && st.st_size >= done && ::ftruncate(Fd, st.st_size - done) != 0) {
        }
    }
    if (Errno)
        *Errno = err;
    return err == 0;
}

// An existing file loses its content. The caller owns the returned descriptor and has to close it;
// -1 means failure. Only the owner may read or write a file made here.
int CreateEmptyFile(const QString& FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// Writes to the open start-up file; a write that fails part way is cut back like an append.
bool WriteAll(int Fd, const QByteArray& Bytes)
{
    // The start-up file is not opened for appending, so its write position matters. It is noted
    // here for the cut-back below.
    const off_t before = ::lseek(Fd, 0, SEEK_CUR);
    const char* p = Bytes.constData();
    qint64 left = Bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(Fd, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            // ftruncate leaves the write position where it was. Without the seek back, the next
            // write would leave a gap of zero bytes between the cut and its own text.
            if (before >= 0 && ::ftruncate(Fd, before) == 0)
                ::lseek(Fd, before, SEEK_SET);
            return false;
        }
        p += w;
        left -= w;
    }
    return true;
}

// Guards the reporter below, which all loggers of the process share.
std::mutex gWriteProblemLock;
std::function<void(const QString&)> gWriteProblemReporter;

// Where a log file that cannot be written is told about: syslog and standard error, the only
// places left when the log itself fails.
void ReportWriteProblem(const QString& Text)
{
    std::function<void(const QString&)> reporter;
    {
        // The reporter is copied under the lock and called outside it, so it may itself call
        // SetWriteProblemReporter without blocking on this lock.
        std::lock_guard lock(gWriteProblemLock);
        reporter = gWriteProblemReporter;
    }
    if (reporter) {
        reporter(Text);
        return;
    }
    const QByteArray text = Text.toUtf8();
    ::syslog(LOG_USER | LOG_WARNING, "%s", text.constData());
    std::fprintf(stderr, "%s\n", text.constData());
}

// Plain storage without a destructor: it stays valid while the thread ends and while exit() runs
// its handlers, after the thread's objects with destructors are gone, and both may still log.
QStringView ThreadIdText()
{
    thread_local char16_t text[12];
    thread_local qsizetype length = 0;
    // The id is turned into text once per thread; a length of 0 means that this has not happened
    // yet. The returned view points at the thread's own storage and must not be handed to
    // something that outlives the thread.
    if (length == 0) {
        const QString id = QString::number(TQxMasterLogger::CurrentThreadId());
        length = std::min(id.size(), qsizetype(std::size(text)));
        std::copy_n(id.utf16(), length, text);
    }
    return QStringView(text, length);
}

// ---------------------------------------------------------------------------------------------
// Time stamps

struct TStamp {
    // Local time, with the full year and months counted from 1, unlike the fields of tm.
    int Year, Month, Day, Hour, Min, Sec, MSec;
};

TStamp StampNow()
{
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // The calendar fields change once a second; localtime_r takes a process-wide lock.
    thread_local time_t lastSecond = -1;
    thread_local tm t;
    // Within one second the thread's stored fields are used again, and only the milliseconds are
    // taken fresh from ts. A change of the local time rules therefore shows from the next second
    // on.
    if (ts.tv_sec != lastSecond) {
        ::localtime_r(&ts.tv_sec, &t);
        lastSecond = ts.tv_sec;
    }
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
            int(ts.tv_nsec / 1000000)};
}

// Fills the digits from the right and pads with zeros: 7 in width 2 gives "07". Digits that do not
// fit are dropped at the left, so 123 in width 2 gives "23". Value must not be negative and Width
// must not exceed the 8 places of buf.
void AppendDigits(QString& S, int Value, int Width)
{
    QChar buf[8];
    for (int i = Width - 1; i >= 0; --i) {
        buf[i] = QChar(u'0' + Value % 10);
        Value /= 10;
    }
    S.append(buf, Width);
}

// "yyyymmdd hh:nn:ss.zzz"
void AppendStamp(QString& S, const TStamp& T)
{
    AppendDigits(S, T.Year, 4);
    AppendDigits(S, T.Month, 2);
    AppendDigits(S, T.Day, 2);
    S.append(QLatin1Char(' '));
    AppendDigits(S, T.Hour, 2);
    S.append(QLatin1Char(':'));
    AppendDigits(S, T.Min, 2);
    S.append(QLatin1Char(':'));
    AppendDigits(S, T.Sec, 2);
    S.append(QLatin1Char('.'));
    AppendDigits(S, T.MSec, 3);
}

QString StampText(const TStamp& T)
{
    QString s;
    // 21 is the exact length of a stamp: 8 for the date, 1 blank and 12 for the time.
    s.reserve(21);
    AppendStamp(s, T);
    return s;
}

// Days since 30 December 1899, with the time of day as the fraction: 1 January 1900 at 12:00 gives
// 2.5. AddTraceLine subtracts and compares these values, so an age in days is a plain difference.
TDateTime StampToDateTime(const TStamp& T)
{
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const qint64 days = QDate(T.Year, T.Month, T.Day).toJulianDay() - epoch;
    const double ms = ((T.Hour * 60.0 + T.Min) * 60.0 + T.Sec) * 1000.0 + T.MSec;
    return double(days) + ms / 86400000.0;
}

// ---------------------------------------------------------------------------------------------
// Entries are built straight into UTF-8, counting characters (UTF-16 units) as they go.

struct TUtf8Builder {
    // The builder only refers to the string and appends to it; the string has to outlive the
    // builder. Length starts at 0 whatever the string already holds.
    std::string& Bytes;
    qsizetype Length = 0;

    // N counts the terminating zero of the literal, which is left out. Bytes are counted as
    // characters here, so a literal has to be plain ASCII.
    template <qsizetype N>
    void Literal(const char (&Text)[N])
    {
        Bytes.append(Text, N - 1);
        Length += N - 1;
    }
    // The counterpart of AppendDigits for bytes, with the same limits: no negative value and at
    // most 8 digits.
    void Digits(int Value, int Width)
    {
        char buf[8];
        for (int i = Width - 1; i >= 0; --i) {
            buf[i] = char('0' + Value % 10);
            Value /= 10;
        }
        Bytes.append(buf, Width);
        Length += Width;
    }
    void Stamp(const TStamp& T)
    {
        Digits(T.Year, 4);
        Digits(T.Month, 2);
        Digits(T.Day, 2);
        Literal(" ");
        Digits(T.Hour, 2);
        Literal(":");
        Digits(T.Min, 2);
        Literal(":");
        Digits(T.Sec, 2);
        Literal(".");
        Digits(T.MSec, 3);
    }
    // Text, without the control characters (codes 0 to 31) when DropControls.
    void Text(QStringView S, bool DropControls = false)
    {
        const std::size_t start = Bytes.size();
        // Plain ASCII is copied straight into the string, which is first made large enough for all
        // of S and then cut to what was kept. The first character from 0x80 up ends this path, and
        // the rest goes through QString. For "aé" one byte is copied here and two are appended
        // below, so Bytes grows by 3 and Length by 2.
        Bytes.resize(start + std::size_t(S.size()));
        char* d = Bytes.data() + start;
        qsizetype kept = 0;
        qsizetype i = 0;
        for (; i < S.size(); ++i) {
            const char16_t c = S[i].unicode();
            if (c >= 0x80)
                break;
            if (DropControls && c < 0x20)
                continue;
            d[kept++] = char(c);
        }
        Bytes.resize(start + std::size_t(kept));
        Length += kept;
        if (i == S.size())
            return;
        // Converting the whole rest at once keeps surrogate pairs together; one half alone could
        // not be turned into valid UTF-8.
        const QString rest = DropControls ? RemoveControlCharsOf(S.mid(i)) : S.mid(i).toString();
        const QByteArray utf8 = rest.toUtf8();
        Bytes.append(utf8.constData(), size_t(utf8.size()));
        Length += rest.size();
    }
    static QString RemoveControlCharsOf(QStringView S)
    {
        QString r;
        r.reserve(S.size());
        for (QChar c : S)
            if (c.unicode() >= 0x20)
                r.append(c);
        return r;
    }
};

// ---------------------------------------------------------------------------------------------
// Character filters

// Entries lose the control characters (codes 0 to 31) and keep everything else.
QString RemoveControlChars(const QString& S)
{
    // Looks for the first control character. A text without one is returned as it is, sharing its
    // data instead of being built anew.
    qsizetype i = 0;
    while (i < S.size() && S.at(i).unicode() >= 0x20)
        ++i;
    if (i == S.size())
        return S;
    QString r;
    r.reserve(S.size());
    r.append(S.constData(), i);
    for (; i < S.size(); ++i)
        if (S.at(i).unicode() >= 0x20)
            r.append(S.at(i));
    return r;
}

// The characters of the system's ANSI code page (Windows-1252) from the blank up to code 255.
bool IsAnsiPrintable(char16_t C)
{
    // Code 0x7F passes as well; the control characters below the blank, such as tab and line
    // break, do not.
    if (C >= 0x20 && C <= 0x7F)
        return true;
    if (C >= 0xA0 && C <= 0xFF)
        return true;
    switch (C) {
    // The five codes the page leaves undefined map to themselves.
    case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D:
    // The characters that the page keeps between 0x80 and 0x9F, listed by their Unicode values:
    // 0x20AC, for instance, is the euro sign.
    case 0x20AC: case 0x201A: case 0x0192: case 0x201E: case 0x2026: case 0x2020: case 0x2021:
    case 0x02C6: case 0x2030: case 0x0160: case 0x2039: case 0x0152: case 0x017D: case 0x2018:
    case 0x2019: case 0x201C: case 0x201D: case 0x2022: case 0x2013: case 0x2014: case 0x02DC:
    case 0x2122: case 0x0161: case 0x203A: case 0x0153: case 0x017E: case 0x0178:
        return true;
    default:
        return false;
    }
}

// Drops what the code page lacks without a replacement mark. Characters outside the basic plane
// vanish completely, as neither half of a surrogate pair passes the test.
QString KeepAnsiPrintable(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S)
        if (IsAnsiPrintable(c.unicode()))
            r.append(c);
    return r;
}

const QString CRLF = QStringLiteral("\r\n");
const QString HashLine = QString(61, QLatin1Char('#'));
// Counts the line being added, so at most nine older ones stay beside it.
constexpr std::size_t MaxHistoryLines = 10;
// A share of a day, the unit of StampToDateTime: 5 / 1440, about 0.00347.
constexpr double FiveMinutes = 5.0 / (24 * 60);

} // namespace

// =============================================================================================
// TTraceArg

TTraceArg::TTraceArg(int V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(unsigned V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(long V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(unsigned long V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(long long V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(unsigned long long V) : FText(QString::number(V)) {}
// True is written as -1, not 1; anyone searching a log for a set flag has to look for that.
TTraceArg::TTraceArg(bool V) : FText(V ? QStringLiteral("-1") : QStringLiteral("0")) {}
TTraceArg::TTraceArg(char V)
    : FText(QLatin1Char('\'') + QString(QLatin1Char(V)) + QLatin1Char('\''))
{
}
// Up to 15 significant digits, so 0.1 appears as 0.1 and not with the rounding tail of its binary
// form.
TTraceArg::TTraceArg(double V) : FText(QString::number(V, 'g', 15)) {}
TTraceArg::TTraceArg(const QString& V) : FText(QLatin1Char('"') + V + QLatin1Char('"')) {}
// A null pointer is written like an empty text, as a pair of quotes. A null object in the
// constructor below leaves no text at all.
TTraceArg::TTraceArg(const char* V)
    : FText(QLatin1Char('"') + QString::fromUtf8(V ? V : "") + QLatin1Char('"'))
{
}
TTraceArg::TTraceArg(const TObject* V)
    : FText(V ? QStringLiteral("Class::") + V->ClassName() : QString())
{
}

// =============================================================================================
// TQxLogger

TQxLogger::TQxLogger(const QString& ModuleName, TQxMasterLogger* Master)
    : FModule(ModuleName)
    , FMaster(Master)
{
    // The constructing thread is the first user of the logger, so ThreadCount starts at 1.
    FThreads.push_back(TQxMasterLogger::CurrentThreadId());
    // The entry with the empty name is the title line of the header block. WriteToFile later
    // replaces "Startup " by "New file" through the same empty name.
    FHeader.emplace_back(QString(), QStringLiteral("Startup "));
    FHeader.emplace_back(QStringLiteral("System"), GetOSDescription());
    FHeader.emplace_back(QStringLiteral("Product"), GetExeProductName());
    FHeader.emplace_back(QStringLiteral("Version"), GetExeFileVersion());
    FMaxFileCount = 10;
    FFileNumFormat = QStringLiteral("%0.2d");

    try {
        const QString app = FMaster ? FMaster->ApplicationName() : qxlog::ExecutableBaseName();
        const QString user = qxlog::SafeNamePart(UserName());
        const QString name = FModule.isEmpty()
            ? app + QStringLiteral("Ixo_") + user + QStringLiteral(".log")
            : app + QLatin1Char('_') + user + QLatin1Char('_') + FModule + QStringLiteral(".log");
        FCrashDumpFileName = JoinPath(qxlog::CurrentUserLogFolder(), name);
        // The start-up file takes the entries that LogAgent buffers, so they are on disk even if
        // the program ends before InitLogToFile. A file of the same name from an earlier start is
        // emptied. When it cannot be made, the descriptor stays negative and the later writes are
        // skipped.
        FCrashDumpFile = CreateEmptyFile(FCrashDumpFileName);
        if (FCrashDumpFile >= 0)
            WriteAll(FCrashDumpFile, (HeaderBlock() + CRLF).toUtf8());
    } catch (...) {
        // The logger works without its start-up file.
    }
}

TQxLogger::~TQxLogger()
{
    const QString cls = ClassName();
    Debug(QStringLiteral("Destroying %1 object...").arg(cls));
    Debug(QStringLiteral("Freeing FThreads..."));
    // Held to the end of the destructor. The Debug calls below take the same lock again on this
    // thread.
    std::lock_guard lock(FLogCS);
    std::vector<quint32> lingering;
    {
        // The ids are moved out first, so that FThreadsCS is not held while Debug writes to the
        // file.
        std::lock_guard tl(FThreadsCS);
        lingering.swap(FThreads);
    }
    for (quint32 id : lingering)
        Debug(QStringLiteral(" Releasing lingering thread %1 by force...").arg(id));
    FHeader.clear();
    FHistory.clear();
    if (FCrashDumpFile >= 0) {
        const int rc = ::close(FCrashDumpFile);
        // Saved at once, because the Debug calls below make system calls that may change errno.
        const int err = errno;
        FCrashDumpFile = -1;
        if (rc == 0)
            Debug(QStringLiteral("Closed FCrashDumpFile."));
        else if (err == ENOSPC || err == EIO || err == EDQUOT)
            Debug(QStringLiteral("Failed to close FCrashDumpFile - \"Disk write error\". Disk full?"));
    }
    Debug(QStringLiteral("Entering inherited destructor for ") + cls + QStringLiteral("..."));
    // Comes last, as the Debug lines above still need the file and would open it again after a
    // close.
    CloseLogFile();
}

// Keeps two thirds of KeepLength from the start and one third from the end. With MaxLength 100 and
// KeepLength 30, a text of 250 characters becomes its first 20, "...220 chars..." and its last 10.
// A KeepLength below 10 or above MaxLength counts as MaxLength, and a MaxLength of 10 or less
// switches shortening off.
QString TQxLogger::ShortenText(const QString& Text, int MaxLength, int KeepLength)
{
    if (KeepLength < 10 || KeepLength > MaxLength)
        KeepLength = MaxLength;
    if (MaxLength > 10 && Text.size() > MaxLength) {
        const int head = KeepLength * 2 / 3;
        const int tail = KeepLength / 3;
        return Text.left(head) + QStringLiteral("...") + QString::number(Text.size() - KeepLength)
            + QStringLiteral(" chars...") + Text.right(tail);
    }
    return Text;
}

// Builds the entry in FEntry and returns a reference to it, so that the memory is used again from
// entry to entry. The result holds only until the next call, and the caller has to keep FLogCS
// while using it. Length receives the characters without the closing line break.
const std::string& TQxLogger::FormatEntry(TLogType Level, const QString& Module,
                                         const QString& FunctionName, const QString& ContactId1,
                                         const QString& ContactId2, const QString& Description,
                                         const QStringList& Params, int MaxLength, int KeepLength,
                                         qsizetype& Length) const
{
    std::string& bytes = FEntry;
    bytes.clear();
    // One UTF-16 unit takes at most three bytes in UTF-8, so these texts fit without growing the
    // string; 256 leaves room for the labels.
    bytes.reserve(std::size_t(256 + 3 * (Module.size() + FunctionName.size() + Description.size())));
    TUtf8Builder e{bytes};
    e.Literal("<Loglevel>: ");
    if (Level == TLogType::Error)
        e.Literal("ERROR");
    else
        e.Literal("DEBUG");
    e.Literal("\r\n<Time>: ");
    e.Stamp(StampNow());
    e.Literal("\r\n<Module>: ");
    e.Text(Module);
    e.Literal("\r\n<Function>: ");
    e.Text(FunctionName);
    e.Literal("\r\n<Description>: ");
    e.Text(Description, true);
    e.Literal("\r\n");
    // Both lines appear as soon as one id is given, the other with an empty value. Log passes two
    // empty ids and so gets neither line.
    if (!ContactId1.isEmpty() || !ContactId2.isEmpty()) {
        e.Literal("<ContactId1>: ");
        e.Text(ContactId1);
        e.Literal("\r\n<ContactId2>: ");
        e.Text(ContactId2);
        e.Literal("\r\n");
    }
    if (!Params.isEmpty()) {
        // Only a text that may be shortened needs to be put together first.
        const bool mayShorten = MaxLength > 10;
        QString joined;
        // A single parameter that is not to be shortened skips the join and is filtered directly
        // below.
        if (mayShorten || Params.size() > 1)
            joined = RemoveControlChars(Params.join(QStringLiteral(", ")));
        const QString paramText = mayShorten ? ShortenText(joined, MaxLength, KeepLength)
            : Params.size() > 1           ? joined
                                          : RemoveControlChars(Params.first());
        // Parameters made up only of control characters leave nothing, and then the label is left
        // out as well.
        if (!paramText.isEmpty()) {
            e.Literal("<Parameters>:");
            e.Text(paramText);
            e.Literal("\r\n");
        }
    }
    e.Literal("<ThreadId>: ");
    e.Text(ThreadIdText());
    e.Literal("\r\n");
    Length = e.Length;
    // The line break the entry is written with.
    bytes.append("\r\n", 2);
    return bytes;
}

// One line for the history, with the time but no date. Parameters and description pass
// KeepAnsiPrintable, which also removes the line break that Trace puts before its argument list,
// so these two cannot split the line.
QString TQxLogger::FormatTraceLine(const QString& Module, const QString& FunctionName,
                                   const QString& Description, const QStringList& Params,
                                   int MaxLength, int KeepLength) const
{
    const TStamp now = StampNow();
    QString t;
    t.reserve(64 + Module.size() + FunctionName.size() + Description.size());
    t += QLatin1Char(' ');
    AppendDigits(t, now.Hour, 2);
    t += QLatin1Char(':');
    AppendDigits(t, now.Min, 2);
    t += QLatin1Char(':');
    AppendDigits(t, now.Sec, 2);
    t += QLatin1Char('.');
    AppendDigits(t, now.MSec, 3);
    t += QLatin1StringView(" #");
    t += ThreadIdText();
    t += QLatin1Char('\t');
    t += Module;
    t += QLatin1Char('\t');
    t += FunctionName;
    if (!Params.isEmpty()) {
        QString joined;
        for (qsizetype i = 0; i < Params.size(); ++i) {
            if (i > 0)
                joined += QLatin1Char(',');
            joined += KeepAnsiPrintable(Params.at(i));
        }
        t += QLatin1Char('(');
        // Filtering comes before shortening, so the number of characters left out refers to the
        // filtered text.
        t += ShortenText(joined, MaxLength, KeepLength);
        t += QLatin1Char(')');
    }
    t += QLatin1StringView(" --> ");
    t += KeepAnsiPrintable(Description);
    return t;
}

// Reads FHeader without locking: callers hold FLogCS, except the constructor, where no other
// thread knows the object yet. The time is taken at each call, so a block made at a rotation
// carries the time of that rotation.
QString TQxLogger::HeaderBlock() const
{
    QString b;
    b += QLatin1StringView("++++ <Time>: ");
    AppendStamp(b, StampNow());
    b += QLatin1StringView("<Description>:\r\n");
    b += HashLine + CRLF;
    for (const auto& [name, value] : FHeader) {
        b += QLatin1StringView("##   ");
        b += name;
        // Names shorter than 12 characters get a second tab to line the values up. The title entry
        // has no name and gets no tab.
        if (!name.isEmpty())
            b += name.size() < 12 ? QLatin1StringView("\t\t") : QLatin1StringView("\t");
        b += value;
        b += CRLF;
    }
    b += HashLine + CRLF;
    b += CRLF;
    return b;
}

// Needs FLogCS held by the caller. The lines stay in memory until an error entry takes them along
// or they are pushed out.
void TQxLogger::AddTraceLine(const QString& Text)
{
    TLogLine line;
    line.Time = StampToDateTime(StampNow());
    line.Text = Text;
    // A short, recent tail: lines older than five minutes go, and at most the newest few stay.
    const auto stale = std::remove_if(FHistory.begin(), FHistory.end(), [&](const TLogLine& l) {
        return l.Time < line.Time - FiveMinutes;
    });
    FHistory.erase(stale, FHistory.end());
    // With ten lines present this removes the oldest one, leaving nine and room for the new line.
    if (FHistory.size() >= MaxHistoryLines)
        FHistory.erase(FHistory.begin(), FHistory.end() - (MaxHistoryLines - 1));
    FHistory.push_back(std::move(line));
}

void TQxLogger::Log(TLogType Level, const QString& Module, const QString& FunctionName,
                    const QString& Description, const QStringList& Params, int MaxLength,
                    int KeepLength)
{
    LogAgent(Level, Module, FunctionName, QString(), QString(), Description, Params, MaxLength,
             KeepLength);
}

// An entry may go to the buffer, to the file, or to both. An entry that the level holds back, or
// that has no file yet, becomes a trace line, and a later error brings it into the log after all.
void TQxLogger::LogAgent(TLogType Level, const QString& Module, const QString& FunctionName,
                         const QString& ContactId1, const QString& ContactId2,
                         const QString& Description, const QStringList& Params, int MaxLength,
                         int KeepLength)
{
    try {
        const bool isError = Level == TLogType::Error;
        std::lock_guard lock(FLogCS);
        const std::string* entry = nullptr;
        qsizetype length = 0;
        // The entry is built on first need and at most once per call, so the buffer and the file
        // get the same time stamp. Entries that end up as trace lines do not pay for it unless
        // buffering is on.
        auto ensureEntry = [&] {
            if (!entry)
                entry = &FormatEntry(Level, Module, FunctionName, ContactId1, ContactId2,
                                     Description, Params, MaxLength, KeepLength, length);
        };

        // The level is not looked at here: while buffering, errors and debug entries are both
        // kept, since InitLogToFile sets the level only later.
        if (FLogToBuffer) {
            ensureEntry();
            QByteArray result(entry->data(), qsizetype(entry->size()));
            // Unlike the file path, the buffer counts the closing line break too, hence the 2.
            qsizetype resultLength = length + 2;
            if (isError && !FHistory.empty()) {
                // The closing line break is taken off, each trace line is added with a break in
                // front, and one break closes the whole. For an entry of 100 characters and one
                // trace line of 20, the length is 102 + 22 = 124.
                result.chop(2);
                for (const TLogLine& l : FHistory) {
                    result += "\r\n";
                    result += l.Text.toUtf8();
                    resultLength += 2 + l.Text.size();
                }
                FHistory.clear();
                result += "\r\n";
            }
            FLogBuffer += result;
            FLogBufferLength += resultLength;
            if (FCrashDumpFile >= 0)
                WriteAll(FCrashDumpFile, result);
        }

        // Without a master, or with its writing switched off, the entry ends here and is not kept
        // as a trace line either.
        if (!FMaster || !FMaster->WriteLog())
            return;
        const TLogLevel level = FMaster->Loglevel();
        if (level == LOG_LVL_NONE || FFileName.isEmpty() || (level == LOG_LVL_ERROR && !isError)) {
            AddTraceLine(FormatTraceLine(Module, FunctionName, Description, Params, MaxLength,
                                         KeepLength));
            return;
        }
        ensureEntry();
        WriteToFile(Level, *entry, length);
    } catch (...) {
        // Logging never fails its caller; the entry is lost.
    }
}

// Entry ends with the line break it is written with, which Length leaves out.
void TQxLogger::WriteToFile(TLogType Level, const std::string& Entry, qsizetype Length)
{
    // An entry that exactly fills the limit still fits: with a limit of 500000 and 499900 used,
    // 100 more characters stay in this file and 101 start the next one.
    const bool rotate = FMaxFileSize < FFileSize + Length;
    const bool history = Level == TLogType::Error && !FHistory.empty();
    if (!rotate && !history) {
        if (Append(Entry.data(), qsizetype(Entry.size())))
            FFileSize += Length;
        return;
    }
    QByteArray out;
    // Rotate sets FFileSize to 0 when it changes the file, so the header block has to be counted
    // after it, not before. The block describes the file just begun and names the previous one.
    if (rotate) {
        Rotate();
        SetHeaderLocked(QString(), QStringLiteral("New file"));
        const QString block = HeaderBlock();
        out += block.toUtf8();
        out += "\r\n";
        FFileSize += block.size();
    }
    if (history) {
        // Counted like entries, or a level that traces much would outgrow the size limit.
        for (const TLogLine& l : FHistory) {
            out += l.Text.toUtf8();
            out += "\r\n";
            FFileSize += l.Text.size();
        }
        FHistory.clear();
    }
    out.append(Entry.data(), qsizetype(Entry.size()));
    FFileSize += Length;
    // Header, trace lines and entry go out in one call. If writing fails part way, AppendAll takes
    // all of them back together.
    Append(out.constData(), out.size());
}

// May be called with no file open. The name in FFileName stays, so the next Append opens the same
// file again.
void TQxLogger::CloseLogFile()
{
    if (FFile >= 0)
        ::close(FFile);
    FFile = -1;
}

// The callers hold FLogCS. SizeAfter is set only after a successful write and otherwise keeps what
// the caller put there.
bool TQxLogger::Append(const char* Data, qsizetype Size, qint64* SizeAfter)
{
    // The file stays open from one entry to the next (appending, so a reader sees every entry at
    // once); a new file name opens the new file.
    if (!FFileName.isSharedWith(FEncodedFileNameOf)) {
        CloseLogFile();
        FEncodedFileNameOf = FFileName;
        FEncodedFileName = QFile::encodeName(FFileName);
    }
    // A file removed meanwhile (by the user, or a clean-up) is made again, as an entry that opens
    // its file by name would: the open file is let go once it has no name left.
    if (FFile >= 0) {
        struct stat st;
        if (::fstat(FFile, &st) != 0 || st.st_nlink == 0)
            CloseLogFile();
    }
    int err = 0;
    if (FFile < 0) {
        // O_CREAT makes a missing file, O_APPEND puts each write at the current end, and O_CLOEXEC
        // keeps the descriptor from programs started by this process.
        FFile = ::open(FEncodedFileName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (FFile < 0)
            err = errno;
    }
    // When opening failed, AppendAll is not called, so err still holds the reason from open for
    // the message below.
    bool ok = FFile >= 0 && AppendAll(FFile, Data, Size, &err);
    if (ok && SizeAfter) {
        struct stat st;
        if (::fstat(FFile, &st) == 0)
            *SizeAfter = st.st_size;
    }
    // After a failure the next entry opens the file again (it may have gone, or its disk changed).
    if (!ok)
        CloseLogFile();
    if (!ok) {
        // Told once when it starts and once when it ends, however many entries it takes.
        if (FLostEntries++ == 0)
            ReportWriteProblem(QStringLiteral("Cannot write the log file %1: %2. Log entries are lost "
                                              "until it can be written again.")
                                   .arg(FFileName, QString::fromLocal8Bit(strerror(err))));
    } else if (FLostEntries > 0) {
        // The reporter runs while the callers hold FLogCS, so it must not wait for another thread
        // that wants to use this logger.
        ReportWriteProblem(QStringLiteral("The log file %1 can be written again; %2 log entries were lost.")
                               .arg(FFileName)
                               .arg(FLostEntries));
        FLostEntries = 0;
    }
    return ok;
}

// Replaces the reporter for all loggers. An empty function brings back syslog and standard error.
void TQxLogger::SetWriteProblemReporter(std::function<void(const QString&)> Reporter)
{
    std::lock_guard lock(gWriteProblemLock);
    gWriteProblemReporter = std::move(Reporter);
}

// Writes the logger's own notes straight to the file, whatever the level, and never rotates.
// Before a file name is set, the note is dropped.
void TQxLogger::Debug(const QString& Text)
{
    try {
        std::lock_guard lock(FLogCS);
        if (FFileName.isEmpty())
            return;
        QString line = StampText(StampNow());
        line += QStringLiteral(" «DBG» [");
        line += QString::number(TQxMasterLogger::CurrentThreadId());
        line += QStringLiteral("] ");
        line += Text;
        line += CRLF;
        // Append replaces this by the file's real size in bytes. If the write fails, the old count
        // stays.
        qint64 size = FFileSize;
        const QByteArray bytes = line.toUtf8();
        Append(bytes.constData(), bytes.size(), &size);
        FFileSize = size;
    } catch (...) {
    }
}

// Puts a line into the history only; it reaches the log when an error entry is written. The
// arguments are put together before the lock is taken, which keeps the time under FLogCS short.
void TQxLogger::Trace(const QString& Module, const QString& FunctionName,
                      const QString& Description, std::initializer_list<TTraceArg> Args,
                      bool Pairs)
{
    try {
        QString desc = Description;
        if (Args.size() > 0) {
            QStringList items;
            const TTraceArg* a = Args.begin();
            if (Pairs) {
                // Names and values alternate, so "a", 1, "b", 2 gives "a"=1,"b"=2 with the names
                // in quotes. A last name without a value is left out.
                for (std::size_t i = 0; i + 1 < Args.size(); i += 2)
                    items << a[i].Text() + QLatin1Char('=') + a[i + 1].Text();
            } else {
                for (std::size_t i = 0; i < Args.size(); ++i)
                    items << a[i].Text();
            }
            desc += CRLF + QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        std::lock_guard lock(FLogCS);
        AddTraceLine(FormatTraceLine(Module, FunctionName, desc, {}, 0, 0));
    } catch (...) {
    }
}

// The start of the side file's name and of the numbered log files' names. Both have to come from
// here, or IsOwnLogFileName would reject the names that NameOfLogFile makes.
QString TQxLogger::AgentFilePrefix() const
{
    const QString app = FMaster ? FMaster->ApplicationName() : qxlog::ExecutableBaseName();
    const QString agent = qxlog::SafeNamePart(FMaster ? FMaster->Vazad() : QString());
    return app + QLatin1Char('_') + agent + QLatin1Char('_');
}

QString TQxLogger::SideFileName() const
{
    return AgentFilePrefix() + QStringLiteral("log.ini");
}

// Only files of this log's own pattern may be continued in: App_Agent_Module_<digits>.log.
bool TQxLogger::IsOwnLogFileName(const QString& Name) const
{
    QString prefix = AgentFilePrefix();
    if (!FModule.isEmpty())
        prefix += FModule + QLatin1Char('_');
    const QLatin1StringView suffix(".log");
    if (!Name.startsWith(prefix) || !Name.endsWith(suffix))
        return false;
    // The prefix ends in "_" and the suffix starts with ".", so the two cannot overlap and the
    // length here is never negative.
    const QStringView digits = QStringView(Name).mid(prefix.size(),
                                                     Name.size() - prefix.size() - suffix.size());
    // isDigit also accepts digits of other scripts, hence the limit to ASCII. With digits alone in
    // this place, no folder separator can hide there.
    return !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

// Moves on to the first free number from 1 to FMaxFileCount, or else to the file changed longest
// ago, which is emptied. The caller holds FLogCS and writes the new header block.
void TQxLogger::Rotate()
{
    // A file that is not there has nothing to be rotated, so its name is kept and Append creates
    // it.
    QFileInfo current(FFileName);
    if (!current.exists())
        return;
    QString base = FFileName;
    if (base.endsWith(QLatin1StringView(".log"), Qt::CaseInsensitive))
        base.chop(4);
    // Takes the number off again: "App_Ann_Mod_03.log" becomes "App_Ann_Mod". Digits without "_"
    // before them belong to the name and stay.
    qsizetype cut = base.size();
    while (cut > 0 && base.at(cut - 1).isDigit() && base.at(cut - 1).unicode() < 0x80)
        --cut;
    if (cut < base.size() && cut > 0 && base.at(cut - 1) == QLatin1Char('_'))
        base.truncate(cut - 1);

    // Numbers are padded to the width of the highest one: a count of 10 gives "_01" to "_10", a
    // count of 5 gives "_1" to "_5".
    const int width = int(QString::number(FMaxFileCount).size());
    QString taken;
    QString oldest;
    QDateTime oldestTime;
    for (int n = 1; n <= FMaxFileCount; ++n) {
        const QString candidate = base + QLatin1Char('_')
            + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) + QStringLiteral(".log");
        const QFileInfo fi(candidate);
        if (!fi.exists()) {
            taken = candidate;
            break;
        }
        // The file just left is never the oldest while another one exists, and a file time in
        // the future still takes part.
        if (candidate == FFileName)
            continue;
        const QDateTime t = fi.lastModified();
        if (oldest.isEmpty() || t < oldestTime) {
            oldest = candidate;
            oldestTime = t;
        }
    }
    // With a count of 1 the current file can be the only candidate; it is then taken again and
    // emptied.
    if (taken.isEmpty())
        taken = oldest.isEmpty() ? FFileName : oldest;

    // The current info still holds the old name, which the header of the new file is to show.
    SetHeaderLocked(QStringLiteral("Previous log file"), current.fileName());
    CloseLogFile();
    FFileName = taken;
    const int fd = CreateEmptyFile(FFileName);
    if (fd >= 0)
        ::close(fd);
    const QFileInfo next(FFileName);
    // The side file names the new file, so that the next start goes on in it instead of the one
    // just left.
    qxlog::IniWrite(JoinPath(next.path(), SideFileName()), QStringLiteral("DEBUG"),
                    QStringLiteral("Logfilename") + FModule, next.fileName());
    FFileSize = 0;
}

// Finds the file to continue in through the side file, or makes the name with number 1, and
// records the choice. FMaxFileCount has to be set before, as it gives the width of the number. An
// exception leads to an empty name, which InitLogToFile and LogAgent treat as having no file.
QString TQxLogger::NameOfLogFile(int FileCount, int FileSize, const QString& Path)
{
    Q_UNUSED(FileCount);
    Q_UNUSED(FileSize);
    try {
        std::lock_guard lock(FLogCS);
        const QString folder = LocalPath(Path);
        const QString sideName = SideFileName();
        const QString sideFile = JoinPath(folder, sideName);
        // The marker's name is the side file's name with its first two characters replaced:
        // "App_Ann_log.ini" gives "~$p_Ann_log.ini".
        const QString markerFile = JoinPath(folder, QStringLiteral("~$") + sideName.mid(2));
        // Without a master, or when InitIniFile returns false, buffering ends and the entries
        // collected so far are dropped. InitLogToFile then finds an empty buffer and writes only
        // the header block.
        if (!FMaster || !FMaster->InitIniFile(markerFile)) {
            FLogToBuffer = false;
            FLogBuffer.clear();
            FLogBufferLength = 0;
        }
        const QString key = QStringLiteral("Logfilename") + FModule;
        const QString section = QStringLiteral("DEBUG");
        QString name = qxlog::IniRead(sideFile, section, key, QStringLiteral("NONE"));
        // A name from the side file is used only if it fits this logger's pattern and the file
        // still exists. Otherwise the section is erased and the search starts afresh with number
        // 1.
        if (name != QLatin1StringView("NONE")
            && (!IsOwnLogFileName(name) || !QFileInfo::exists(JoinPath(folder, name)))) {
            qxlog::IniEraseSection(sideFile, section);
            name = QStringLiteral("NONE");
        }
        if (name == QLatin1StringView("NONE")) {
            name = AgentFilePrefix();
            if (!FModule.isEmpty())
                name += FModule + QLatin1Char('_');
            name += QStringLiteral("%1").arg(1, int(QString::number(FMaxFileCount).size()), 10,
                                             QLatin1Char('0'))
                + QStringLiteral(".log");
        }
        qxlog::IniWrite(sideFile, section, key, name);
        return JoinPath(folder, name);
    } catch (...) {
        return QString();
    }
}

// Sets the level, opens the log and hands over what was buffered. Returns false when the folder is
// unusable or an exception came up; a level of NONE counts as success.
bool TQxLogger::InitLogToFile(const QString& Loglevel, int FileCount, int FileSize,
                              const QString& Path)
{
    // Any text other than ERROR or DEBUG, in whatever letter case, switches file logging off.
    TLogLevel level = LOG_LVL_NONE;
    if (Loglevel.compare(QLatin1StringView("ERROR"), Qt::CaseInsensitive) == 0)
        level = LOG_LVL_ERROR;
    else if (Loglevel.compare(QLatin1StringView("DEBUG"), Qt::CaseInsensitive) == 0)
        level = LOG_LVL_DEBUG;
    if (FMaster)
        FMaster->SetLoglevel(level);

    bool result = true;
    try {
        std::lock_guard lock(FLogCS);
        if (level != LOG_LVL_NONE) {
            const QString folder = LocalPath(Path);
            // An existing folder is accepted as it is. A missing one is created only if its name
            // has a valid form.
            const bool usable = QFileInfo(folder).isDir()
                || (ValidLogFolder(Path) && QDir().mkpath(folder));
            if (usable) {
                // Settings that would make every entry rotate, or leave no file at all.
                if (FileCount < 1)
                    FileCount = 1;
                if (FileSize <= 0)
                    FileSize = 500;
                FMaxFileCount = FileCount;
                FFileNumFormat = QStringLiteral("%0.") + QString::number(QString::number(FileCount).size())
                    + QLatin1Char('d');
                // A new start of the file's logging opens the file afresh.
                CloseLogFile();
                FFileName = NameOfLogFile(FileCount, FileSize, Path);
                if (FMaster && FMaster->WriteLog() && !FFileName.isEmpty()) {
                    const QFileInfo fi(FFileName);
                    FFileSize = fi.exists() ? fi.size() : 0;
                    // FileSize counts thousands, so the default of 500 gives a limit of 500000.
                    // The product is formed in 64 bits and cannot overflow.
                    FMaxFileSize = qint64(FileSize) * 1000;
                    // Rotates beforehand if the buffered entries would fill the file, because they
                    // are written below in one piece without a further check.
                    if (FLogBufferLength + FFileSize >= FMaxFileSize)
                        Rotate();
                    const QString block = HeaderBlock();
                    QByteArray out = block.toUtf8() + "\r\n";
                    FFileSize += block.size();
                    if (!FLogBuffer.isEmpty()) {
                        out += FLogBuffer;
                        out += "\r\n";
                        FFileSize += FLogBufferLength;
                        FLogBuffer.clear();
                        FLogBufferLength = 0;
                    }
                    Append(out.constData(), out.size());
                }
            } else {
                result = false;
            }
        }
        // Buffering ends here for a level of NONE and for an unusable folder too, and the start-up
        // file is closed, as it takes only buffered entries.
        FLogToBuffer = false;
        if (FCrashDumpFile >= 0) {
            ::close(FCrashDumpFile);
            FCrashDumpFile = -1;
        }
    } catch (...) {
        // FLogCS is already released here, since the lock belongs to the try block. Setting the
        // level to NONE keeps later entries from a log that was only half set up.
        if (FMaster)
            FMaster->SetLoglevel(LOG_LVL_NONE);
        TQxMasterLogger::WriteToEventLog(FMaster ? FMaster->ApplicationName() : qxlog::ExecutableBaseName(),
                                         TQxMasterLogger::EventLogFailed,
                                         TQxMasterLogger::EVENTLOG_ERROR_TYPE, {FFileName, Path});
        result = false;
    }
    return result;
}

// Letter case does not matter. A missing name gives an empty string, which cannot be confused with
// a stored value, as SetHeader stores no empty ones.
QString TQxLogger::Header(const QString& Name) const
{
    std::lock_guard lock(FLogCS);
    for (const auto& [name, value] : FHeader)
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

void TQxLogger::SetHeader(const QString& Name, const QString& Value)
{
    std::lock_guard lock(FLogCS);
    SetHeaderLocked(Name, Value);
}

// The caller holds FLogCS. An empty value removes the entry; a known name keeps its place in the
// block and a new one goes to the end.
void TQxLogger::SetHeaderLocked(const QString& Name, const QString& Value)
{
    const auto it = std::find_if(FHeader.begin(), FHeader.end(), [&](const auto& p) {
        return p.first.compare(Name, Qt::CaseInsensitive) == 0;
    });
    if (Value.isEmpty()) {
        if (it != FHeader.end())
            FHeader.erase(it);
    } else if (it != FHeader.end()) {
        it->second = Value;
    } else {
        FHeader.emplace_back(Name, Value);
    }
}

void TQxLogger::AddThreadToLog(quint32 ThreadId)
{
    std::lock_guard lock(FThreadsCS);
    if (std::find(FThreads.begin(), FThreads.end(), ThreadId) == FThreads.end())
        FThreads.push_back(TQxMasterLogger::CurrentThreadId());
}

void TQxLogger::RemoveThreadFromLog(quint32 ThreadId)
{
    bool found = false;
    {
        std::lock_guard lock(FThreadsCS);
        // Searches from the newest entry back and removes a single one.
        const auto it = std::find(FThreads.rbegin(), FThreads.rend(), ThreadId);
        if (it != FThreads.rend()) {
            // A reverse iterator's base() points one element further on, so it is advanced first
            // to reach the element that was found.
            FThreads.erase(std::next(it).base());
            found = true;
        }
    }
    // Debug takes FLogCS, so it is called only after FThreadsCS is released. The destructor takes
    // the two in the order FLogCS, FThreadsCS; the opposite order here could lock two threads
    // against each other.
    if (found)
        Debug(QStringLiteral("Removing thread %1...").arg(ThreadId));
    else
        Debug(QStringLiteral("Thread %1 not found.").arg(ThreadId));
}

bool TQxLogger::IsUsedByThread(quint32 ThreadId) const
{
    std::lock_guard lock(FThreadsCS);
    return std::find(FThreads.rbegin(), FThreads.rend(), ThreadId) != FThreads.rend();
}

int TQxLogger::ThreadCount() const
{
    std::lock_guard lock(FThreadsCS);
    return int(FThreads.size());
}

bool TQxLogger::LogToBuffer() const
{
    std::lock_guard lock(FLogCS);
    return FLogToBuffer;
}

// Only flips the switch: what is already in the buffer stays there until InitLogToFile or
// NameOfLogFile deals with it.
void TQxLogger::SetLogToBuffer(bool Value)
{
    std::lock_guard lock(FLogCS);
    FLogToBuffer = Value;
}

// Empty until InitLogToFile has chosen a file, and changed by each rotation to another number, so
// callers should not hold on to it.
QString TQxLogger::FileName() const
{
    std::lock_guard lock(FLogCS);
    return FFileName;
}

// Tells the name even after the start-up file was closed, or when it could not be created.
QString TQxLogger::CrashDumpFileName() const
{
    std::lock_guard lock(FLogCS);
    return FCrashDumpFileName;
}
