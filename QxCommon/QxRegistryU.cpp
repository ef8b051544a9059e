/*
 * Reads and writes the program's settings under Software\Ixo, using one registry root for reading
 * and another for writing. A read selects the read root and looks the value up in one step; a
 * write opens its key under the write root, runs a callback that stores the values and closes the
 * key again. The selected root, the access mode and the open key are state shared by these
 * routines, so they hold the recursive lock FCS from selection to result and may call one another
 * while holding it. Construction first brings the user's settings up to date from the machine's,
 * comparing two time stamps to choose between a full copy and filling in what is missing.
 */
#include "QxCommon/QxRegistryU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/RegHive.h"
#include "platform/registry/WinPath.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>

namespace {

const QString kIxoKey = QStringLiteral("Software\\Ixo");
// The trailing backslash lets ConnectionKey append a name directly: "Main" gives
// "Software\Ixo\Connections\Main".
const QString kConnectionsKey = QStringLiteral("Software\\Ixo\\Connections\\");
const QString kLoggingKey = QStringLiteral("Software\\Ixo\\Logging\\");
const QString kDefaultConnection = QStringLiteral("DefaultConnection");
const QString kLatestUpdate = QStringLiteral("LatestUpdate");
// Kept in the user's hive as a copy of the machine's LatestUpdate text, so the two can be compared
// at the next start.
const QString kLatestSync = QStringLiteral("LatestSyncToLocalMachine");

const QString kErrorOpening = QStringLiteral("Error opening key: %1");
const QString kErrorCreating = QStringLiteral("Error creating key: %1");
const QString kErrorDeleting = QStringLiteral("Error deleting key: %1");
// Takes the connection's name, where the three texts above take the whole key.
const QString kErrorDnStorage = QStringLiteral("Error opening key. Does connection %1 exist?");

// The application's name is part of the path, so applications sharing this store keep separate
// last sessions.
QString LastSessionKey(const QString& AppName)
{
    return QStringLiteral("Software\\Ixo\\%1\\GUI\\LastSession\\").arg(AppName);
}

// The database form of a date-time, "yyyymmdd hh:nn:ss".
bool ParseDBDateTime(const QString& Text, QDateTime& Out)
{
    // Eight digits, a space and eight characters of time make 17, as in "20240131 09:05:00". An
    // empty or shortened stamp is refused before parsing, and Out is then left untouched.
    if (Text.size() != 17)
        return false;
    Out = QDateTime::fromString(Text, QStringLiteral("yyyyMMdd HH:mm:ss"));
    return Out.isValid();
}

// Expandable text counts as text too, but it is handed on as stored; variables in it are not
// replaced here.
bool IsText(const TRegValue& V) { return V.Type == REG_SZ || V.Type == REG_EXPAND_SZ; }
bool IsDword(const TRegValue& V) { return V.Type == REG_DWORD && !V.KeepRaw; }

// Closes the open key whatever way the accessor leaves.
class TKeyCloser {
public:
    // Create it after taking the lock: locals are destroyed in reverse order, so the key is closed
    // while FCS is still held.
    explicit TKeyCloser(TRegistry& Reg) : FReg(Reg) {}
    ~TKeyCloser() { FReg.CloseKey(); }
    TKeyCloser(const TKeyCloser&) = delete;
    TKeyCloser& operator=(const TKeyCloser&) = delete;

private:
    TRegistry& FReg;
};

// A file system's refusal that says it is full (no room, or none left of the user's quota).
bool DiskFullRefusal(const QString& Refusal)
{
    // The refusal arrives as text without an error number, so it is matched against the system's
    // own wording for the two codes. This works only while both texts are in the same language and
    // encoding.
    for (const int code : {ENOSPC, EDQUOT})
        if (Refusal.contains(QString::fromLocal8Bit(strerror(code))))
            return true;
    return false;
}

} // namespace

TQxRegistry::TQxRegistry()
{
    // A user's hive that cannot be written (a read-only folder, a full disk) leaves the settings
    // as they read: the failure is reported and the program goes on with them.
    try {
        // Refreshing may raise when a key cannot be opened, created or deleted. Failures to store
        // a single value are already dealt with in the checked writers and do not arrive here.
        RefreshFromLocalMachine();
    } catch (const Exception& E) {
        ReportWriteFailure(QStringLiteral("%1:%2").arg(E.ClassName(), E.Message()), E.Message());
    }
}

TQxRegistry::~TQxRegistry() = default;

HKEY TQxRegistry::RootKeyRead() const
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    return FRootKeyRead;
}

// Only remembers the root. The registry itself is pointed at it by the next SelectRead, so an
// operation under way in another thread, which holds FCS, is not disturbed.
void TQxRegistry::SetRootKeyRead(HKEY Value)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    FRootKeyRead = Value;
}

HKEY TQxRegistry::RootKeyWrite() const
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    return FRootKeyWrite;
}

void TQxRegistry::SetRootKeyWrite(HKEY Value)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    FRootKeyWrite = Value;
}

// Accepts only paths that map to an absolute local path. "C:\Logs\a.txt" passes the drive test
// because a separator follows the colon, while "C:" and "C:x" are refused at once; the characters
// are then tested on the mapped form.
bool TQxRegistry::ValidFileName(const QString& FilePath)
{
    // Judged as the file access will see it: a drive dropped, a leading variable expanded,
    // "\" read as "/". Two leading slashes are a Windows share, which has no local form.
    // A bare drive ("C:", "C:x") names no folder from the root.
    if (FilePath.size() >= 2 && FilePath[1] == QLatin1Char(':') && FilePath[0].isLetter()
        && (FilePath.size() == 2 || (FilePath[2] != QLatin1Char('\\') && FilePath[2] != QLatin1Char('/'))))
        return false;
    const QString mapped = WinPathToLocal(FilePath);
    // A relative path is refused as well, since its meaning would depend on the current directory.
    if (!mapped.startsWith(QLatin1Char('/')) || mapped.startsWith(QLatin1String("//")))
        return false;
    // The colon can be forbidden outright because the mapping has already dropped the drive's own;
    // one that is still there belongs to a file or folder name.
    static const QString forbidden = QStringLiteral(":*?\"<>|");
    // Starts at 1 because position 0 is already known to be the root slash.
    for (qsizetype i = 1; i < mapped.size(); ++i) {
        const QChar c = mapped[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            return false;
    }
    return ValidLocalFileName(mapped);
}

// ---------------------------------------------------------------------------------------------
// Shared routines

void TQxRegistry::SelectRead()
{
    CloseKey();
    SetRootKey(FRootKeyRead);
    SetAccess(KEY_READ);
}

// The counterpart for FRootKeyWrite, with the same need for FCS. Selecting the root opens nothing;
// OpenForWrite or DeleteKey does the rest.
void TQxRegistry::SelectWrite()
{
    CloseKey();
    SetRootKey(FRootKeyWrite);
    SetAccess(KEY_WRITE);
}

// The read routines look at the hive once per value (one stat of the file when it did not
// change), rather than opening the key and reading from it, which would look twice.

QString TQxRegistry::ReadStringValue(const QString& Key, const QString& Name,
                                     const QString& Default)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    TRegValue v;
    bool found = false;
    if (!ReadKeyValue(Key, Name, v, found) || !found || !IsText(v))
        return Default;
    return v.Text;
}

int TQxRegistry::ReadIntegerValue(const QString& Key, const QString& Name, int Default)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    TRegValue v;
    bool found = false;
    if (!ReadKeyValue(Key, Name, v, found) || !found || !IsDword(v))
        return Default;
    // The stored number is unsigned, so one above 2147483647 turns negative: 4294967295 comes back
    // as -1.
    return int(v.Dword);
}

bool TQxRegistry::ReadBoolValue(const QString& Key, const QString& Name, bool Default)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    TRegValue v;
    bool found = false;
    if (!ReadKeyValue(Key, Name, v, found) || !found || !IsDword(v))
        return Default;
    // Any number but 0 is true, so a stored 2 reads as true.
    return v.Dword != 0;
}

// Text is the full wording for the log and for the general box; Message is the bare failure,
// searched for the settings file's path. Every failure is logged, but only the first for each file
// in the process reaches the user.
void TQxRegistry::ReportWriteFailure(const QString& Text, const QString& Message)
{
    Log(TLogType::Error, ClassName(), QStringLiteral("Write"), Text);
    // One box per settings file in the life of the process: a hive that cannot be written fails
    // every write of a start-up the same way. A full disk is said in plain words with the file and
    // the system's reason (no class name), as is a file that may not be written at all; any other
    // failure is shown as the writer gives it.
    const QString path = HivePath(FRootKeyWrite);
    {
        // Static, so all stores in the process share the list and its lock. The block ends before
        // a box is shown, so this mutex is not held while the user reads it.
        static std::mutex lock;
        static QStringList reported;
        std::lock_guard guard(lock);
        if (reported.contains(path))
            return;
        reported.append(path);
    }
    // The file's own refusal: the failure's words from the file's name on when it names the file,
    // else the hive's refusal (a file that may not be written at all).
    const QString message = Message.isEmpty() ? Text : Message;
    // With no path there is nothing to search for, and 0 makes the whole message the refusal,
    // which leads to the general box. Otherwise -1 means the message does not name the file. For a
    // message "Cannot write /h/x: No space left" and the path "/h/x", the refusal becomes "/h/x:
    // No space left".
    const qsizetype named = path.isEmpty() ? 0 : message.indexOf(path);
    const QString refusal = named >= 0 ? message.mid(named) : HiveWriteRefusal(FRootKeyWrite);
    // Through the dialog interface: the installed one shows it on the GUI thread whatever
    // thread wrote.
    if (!path.isEmpty() && !refusal.isEmpty() && DiskFullRefusal(refusal))
        ShowInfo(QStringLiteral("The settings cannot be saved because the disk is full: %1. The program goes on "
                                "with the settings it has read.")
                     .arg(refusal));
    else if (named < 0 && !refusal.isEmpty())
        ShowInfo(QStringLiteral("The settings cannot be saved: %1. The program goes on with the settings it has "
                                "read.")
                     .arg(refusal));
    else
        ShowInfo(Text);
}

// Needs a key already open for writing. A failed write is reported and swallowed, so the caller
// carries on with its next value; callers learn of a failure only when the key itself cannot be
// opened.
void TQxRegistry::WriteStringChecked(const QString& Name, const QString& Value)
{
    try {
        WriteString(Name, Value);
    } catch (const Exception& E) {
        // All four texts are filled in by one arg call, so a stored value that itself contains
        // "%1" is not mistaken for a placeholder.
        ReportWriteFailure(QStringLiteral("%1:%2. (%3=\"%4\")").arg(E.ClassName(), E.Message(), Name, Value),
                           E.Message());
    }
}

void TQxRegistry::WriteIntegerChecked(const QString& Name, int Value)
{
    try {
        WriteInteger(Name, Value);
    } catch (const Exception& E) {
        ReportWriteFailure(QStringLiteral("%1:%2. (%3=%4)").arg(E.ClassName(), E.Message(), Name).arg(Value),
                           E.Message());
    }
}

void TQxRegistry::WriteBoolChecked(const QString& Name, bool Value)
{
    try {
        WriteBool(Name, Value);
    } catch (const Exception& E) {
        ReportWriteFailure(QStringLiteral("%1:%2. (%3=%4)").arg(E.ClassName(), E.Message(), Name,
                                                               Value ? QStringLiteral("True")
                                                                     : QStringLiteral("False")),
                           E.Message());
    }
}

// Leaves the key open on return, so the caller must close it, either directly or through a
// TKeyCloser. Without CanCreate a missing key raises EOpenKeyFailure instead of coming into being.
void TQxRegistry::OpenForWrite(const QString& Key, bool CanCreate, const QString& FailureText,
                               const QString& FailureArg)
{
    SelectWrite();
    if (!OpenKey(Key, CanCreate))
        throw EOpenKeyFailure(FailureText.arg(FailureArg));
}

// Write runs with the key open and FCS held. It must not call a reading method of this store:
// those go through SelectRead, which closes the key and changes the root, and the values that
// follow would miss their place.
void TQxRegistry::WriteToKey(const QString& Key, bool CanCreate, const QString& FailureText,
                             const QString& FailureArg, const std::function<void()>& Write)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    OpenForWrite(Key, CanCreate, FailureText, FailureArg);
    TKeyCloser closer(*this);
    Write();
}

// Used by the setters of a connection's values, so that setting a value of an unknown connection
// raises an error instead of creating a half-filled connection.
void TQxRegistry::WriteToExistingKey(const QString& Key, const std::function<void()>& Write)
{
    WriteToKey(Key, false, kErrorOpening, Key, Write);
}

// Creates the key when it is missing. Unlike WriteToKey it does not raise when the key cannot be
// opened: Write is then skipped and the stored value stays as it was.
void TQxRegistry::WriteInKey(HKEY Root, const QString& Key, const std::function<void()>& Write)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    CloseKey();
    SetRootKey(Root);
    SetAccess(KEY_WRITE);
    TKeyCloser closer(*this);
    if (OpenKey(Key, true))
        Write();
}

void TQxRegistry::WriteInKey(const QString& Key, const std::function<void()>& Write)
{
    // Taken here as well, although the other overload locks too, because FRootKeyWrite is read
    // before that call begins.
    std::lock_guard<std::recursive_mutex> lock(FCS);
    WriteInKey(FRootKeyWrite, Key, Write);
}

QString TQxRegistry::ConnectionKey(const QString& Connection) const
{
    return kConnectionsKey + Connection;
}

// ---------------------------------------------------------------------------------------------
// Connections

const QStringList& TQxRegistry::ConnectionNames()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    ReadKeyNames(kConnectionsKey, FConnections);
    return FConnections;
}

bool TQxRegistry::ConnectionExists(const QString& Connection)
{
    return !Connection.isEmpty() && KeyExists(ConnectionKey(Connection));
}

void TQxRegistry::AddConnection(const QString& Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    const QString key = ConnectionKey(Connection);
    // An existing connection is simply opened, and its values are kept. Opening is all that is
    // needed to create the key, so it is closed again without writing anything.
    OpenForWrite(key, true, kErrorCreating, key);
    CloseKey();
}

// A connection that cannot be deleted raises EOpenKeyFailure, which also ends ClearConnections at
// that name and leaves the later ones in place.
void TQxRegistry::RemoveConnection(const QString& Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectWrite();
    const QString key = ConnectionKey(Connection);
    if (!DeleteKey(key))
        throw EOpenKeyFailure(kErrorDeleting.arg(key));
}

void TQxRegistry::ClearConnections()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    // The names come from the read root while the deletions go to the write root, so both roots
    // must hold the same connections when this is called.
    const QStringList names = ConnectionNames();
    for (const QString& name : names)
        RemoveConnection(name);
}

// The default is stored as a plain name and can outlive its connection, so it is returned only
// while a connection of that name exists. Case is ignored in the comparison and the stored
// spelling is returned: "main" matches the connection "Main" and comes back as "main".
QString TQxRegistry::GetDefaultConnection()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    const QString name = ReadStringValue(kConnectionsKey, kDefaultConnection, QString());
    if (name.isEmpty() || !ConnectionNames().contains(name, Qt::CaseInsensitive))
        return {};
    return name;
}

void TQxRegistry::SetDefaultConnection(const QString& Value)
{
    WriteToKey(kConnectionsKey, true, kErrorOpening, kConnectionsKey,
               [&] { WriteStringChecked(kDefaultConnection, Value); });
}

// Required concerns only the key: when the connection cannot be read, true raises EOpenKeyFailure
// and false gives the empty text. A missing value is empty in both cases.
QString TQxRegistry::ReadConnectionString(const QString& Connection, const QString& Name,
                                          bool Required)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    const QString key = ConnectionKey(Connection);
    TRegValue v;
    bool found = false;
    if (!ReadKeyValue(key, Name, v, found)) {
        if (Required)
            throw EOpenKeyFailure(kErrorOpening.arg(key));
        return {};
    }
    // A missing value is the empty text; a value of another type raises the registry's error.
    if (!found)
        return {};
    if (!IsText(v))
        throw TRegistry::InvalidDataType(Name);
    return v.Text;
}

void TQxRegistry::WriteConnectionString(const QString& Connection, const QString& Name,
                                        const QString& Value)
{
    WriteToExistingKey(ConnectionKey(Connection), [&] { WriteStringChecked(Name, Value); });
}

QString TQxRegistry::GetLocationName(const QString& Connection)
{
    // Not required: an unknown connection has an empty location name, whereas the text getters
    // that follow raise an error for it.
    return ReadConnectionString(Connection, QStringLiteral("LocationName"), false);
}

void TQxRegistry::SetLocationName(const QString& Connection, const QString& Value)
{
    WriteConnectionString(Connection, QStringLiteral("LocationName"), Value);
}

QString TQxRegistry::GetTAPIDriver(const QString& Connection)
{
    return ReadConnectionString(Connection, QStringLiteral("TAPIDriver"), true);
}

void TQxRegistry::SetTAPIDriver(const QString& Connection, const QString& Value)
{
    WriteConnectionString(Connection, QStringLiteral("TAPIDriver"), Value);
}

QString TQxRegistry::GetTAPIProvider(const QString& Connection)
{
    return ReadConnectionString(Connection, QStringLiteral("TAPIProvider"), true);
}

void TQxRegistry::SetTAPIProvider(const QString& Connection, const QString& Value)
{
    WriteConnectionString(Connection, QStringLiteral("TAPIProvider"), Value);
}

QString TQxRegistry::GetVistrelConfigFile(const QString& Connection)
{
    return ReadConnectionString(Connection, QStringLiteral("VistrelConfigFile"), true);
}

void TQxRegistry::SetVistrelConfigFile(const QString& Connection, const QString& Value)
{
    WriteConnectionString(Connection, QStringLiteral("VistrelConfigFile"), Value);
}

QString TQxRegistry::GetCompanyName(const QString& Connection)
{
    return ReadConnectionString(Connection, QStringLiteral("farlaneUrlCompanyName"), true);
}

void TQxRegistry::SetCompanyName(const QString& Connection, const QString& Value)
{
    WriteConnectionString(Connection, QStringLiteral("farlaneUrlCompanyName"), Value);
}

// A missing connection or value means false, but a value of another type raises an error rather
// than being taken for a setting.
bool TQxRegistry::GetBypassProxy(const QString& Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    const QString name = QStringLiteral("BypassProxy");
    TRegValue v;
    bool found = false;
    if (!ReadKeyValue(ConnectionKey(Connection), name, v, found) || !found)
        return false;
    if (!IsDword(v))
        throw TRegistry::InvalidDataType(name);
    return v.Dword != 0;
}

void TQxRegistry::SetBypassProxy(const QString& Connection, bool Value)
{
    WriteToExistingKey(ConnectionKey(Connection),
                       [&] { WriteBoolChecked(QStringLiteral("BypassProxy"), Value); });
}

// Defaults to true, even for a value of the wrong type; only a connection that cannot be read
// raises an error. The updating is thus on unless a stored 0 turns it off.
bool TQxRegistry::GetUpdateConnectionEndpoints(const QString& Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    const QString key = ConnectionKey(Connection);
    TRegValue v;
    bool found = false;
    if (!ReadKeyValue(key, QStringLiteral("AutoUpdateEndpoints"), v, found))
        throw EOpenKeyFailure(kErrorOpening.arg(key));
    return found && IsDword(v) ? v.Dword != 0 : true;
}

void TQxRegistry::SetUpdateConnectionEndpoints(const QString& Connection, bool Value)
{
    WriteToExistingKey(ConnectionKey(Connection),
                       [&] { WriteBoolChecked(QStringLiteral("AutoUpdateEndpoints"), Value); });
}

QString TQxRegistry::GetDnStorage(const QString& Connection)
{
    return ReadStringValue(ConnectionKey(Connection), QStringLiteral("DnStorage"),
                           QStringLiteral("current_user"));
}

void TQxRegistry::SetDnStorage(const QString& Connection, const QString& Value)
{
    // Creates the connection's key when it is missing, unlike the other setters of a connection's
    // values.
    WriteToKey(ConnectionKey(Connection), true, kErrorDnStorage, Connection,
               [&] { WriteStringChecked(QStringLiteral("DnStorage"), Value); });
}

// ---------------------------------------------------------------------------------------------
// End points

const QStringList& TQxRegistry::GetConnectionEndPoints(const QString& Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectRead();
    // One look: the names come from the file in which the connection was found, so a save
    // by another program in between gives its old or its new end points, never none.
    const QString key = ConnectionKey(Connection);
    if (!ReadKeyNames(key, FEndPoints))
        throw EOpenKeyFailure(kErrorOpening.arg(key));
    return FEndPoints;
}

void TQxRegistry::AddConnectionEndPoint(const QString& Connection, const QString& EndPointName,
                                        int EndPointPort)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    const QString key = ConnectionKey(Connection);
    // Opened without leave to create, purely as a test: an unknown connection raises its error
    // here, before any key is made for the end point. An end point that already exists gets the
    // new port.
    OpenForWrite(key, false, kErrorOpening, key);
    CloseKey();
    const QString endPoint = key + QLatin1Char('\\') + EndPointName;
    WriteToKey(endPoint, true, kErrorCreating, endPoint,
               [&] { WriteIntegerChecked(QStringLiteral("Port"), EndPointPort); });
}

void TQxRegistry::RemoveConnectionEndPoint(const QString& Connection, const QString& EndPointName)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    SelectWrite();
    const QString key = ConnectionKey(Connection) + QLatin1Char('\\') + EndPointName;
    if (!DeleteKey(key))
        throw EOpenKeyFailure(kErrorDeleting.arg(key));
}

void TQxRegistry::ClearConnectionEndPoints(const QString& Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    // A copy, because FEndPoints is refilled by each later call of GetConnectionEndPoints.
    const QStringList endPoints = GetConnectionEndPoints(Connection);
    for (const QString& endPoint : endPoints)
        RemoveConnectionEndPoint(Connection, endPoint);
}

// 0 stands for no usable port: the end point or its value is missing, or the value is not a
// number.
int TQxRegistry::GetConnectionEndPointPort(const QString& Connection, const QString& EndPointName)
{
    return ReadIntegerValue(ConnectionKey(Connection) + QLatin1Char('\\') + EndPointName,
                            QStringLiteral("Port"), 0);
}

void TQxRegistry::SetConnectionEndPointPort(const QString& Connection, const QString& EndPointName,
                                            int Value)
{
    WriteToExistingKey(ConnectionKey(Connection) + QLatin1Char('\\') + EndPointName,
                       [&] { WriteIntegerChecked(QStringLiteral("Port"), Value); });
}

// The comparison is exact, including case, and everything not recognised falls back to
// current_user: "Local_Machine" and the empty text both give current_user.
TDNStorage TQxRegistry::StringToDNStorage(const QString& Text)
{
    if (Text == QLatin1String("local_machine"))
        return TDNStorage::local_machine;
    if (Text == QLatin1String("none"))
        return TDNStorage::none;
    return TDNStorage::current_user;
}

QString TQxRegistry::DNStorageToString(TDNStorage Value)
{
    switch (Value) {
    case TDNStorage::local_machine: return QStringLiteral("local_machine");
    case TDNStorage::current_user: return QStringLiteral("current_user");
    case TDNStorage::none: return QStringLiteral("none");
    }
    // Reached only by a number cast to the enumeration that matches none of its members.
    return {};
}

// 0 means that there is no root to store under; callers must test for it before using the result
// as a key.
HKEY TQxRegistry::DnStorageToRootKey(TDNStorage Value)
{
    switch (Value) {
    case TDNStorage::local_machine: return HKEY_LOCAL_MACHINE;
    case TDNStorage::current_user: return HKEY_CURRENT_USER;
    case TDNStorage::none: return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Logging

QString TQxRegistry::StoredLogFilePath()
{
    return ReadStringValue(kLoggingKey, QStringLiteral("LogFilePath"), QString());
}

// Finds the variable's name in a stored path of the form "%NAME%tail". For "%APPDATA%\Ixo" the
// last percent sign is at 8, so the 7 characters from position 1 give "APPDATA". An empty result
// means a plain path, or nothing stored and no APPDATA set.
QString TQxRegistry::GetLogFilePathVariable()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    const QString stored = StoredLogFilePath();
    if (stored.contains(QLatin1Char('%'))) {
        const qsizetype last = stored.lastIndexOf(QLatin1Char('%'));
        return last > 1 ? stored.mid(1, last - 1) : QString();
    }
    // A stored path without a percent sign is complete in itself. Only when nothing is stored does
    // APPDATA serve as the default.
    if (!stored.isEmpty())
        return {};
    return WinGetEnvironmentVariable(QStringLiteral("APPDATA")).isEmpty() ? QString()
                                                                           : QStringLiteral("APPDATA");
}

// The part after the last percent sign, separator included: "%APPDATA%\Ixo" gives "\Ixo". The same
// tail is supplied when nothing is stored, so that the default folder lies under APPDATA.
QString TQxRegistry::GetLogFilePathTail()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    if (!GetUseEnvVariable())
        return {};
    const QString stored = StoredLogFilePath();
    if (stored.isEmpty())
        return QStringLiteral("\\Ixo");
    return stored.mid(stored.lastIndexOf(QLatin1Char('%')) + 1);
}

bool TQxRegistry::GetUseEnvVariable() { return !GetLogFilePathVariable().isEmpty(); }

// Puts the variable's present value before the tail, so the path follows the environment and not
// the moment of saving. With APPDATA as "C:\Data" and nothing stored, the result is "C:\Data\Ixo".
// FCS is held throughout so that name and tail come from the same stored text, as far as this
// object's own writers go.
QString TQxRegistry::GetLogFilePath()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    if (GetUseEnvVariable())
        return WinGetEnvironmentVariable(GetLogFilePathVariable()) + GetLogFilePathTail();
    return StoredLogFilePath();
}

void TQxRegistry::WriteLoggingString(const QString& Name, const QString& Value)
{
    WriteInKey(kLoggingKey, [&] { WriteStringChecked(Name, Value); });
}

void TQxRegistry::WriteLoggingInteger(const QString& Name, int Value)
{
    WriteInKey(kLoggingKey, [&] { WriteIntegerChecked(Name, Value); });
}

// Stores the text as given, with any "%NAME%" unexpanded; GetLogFilePath replaces it at each read.
void TQxRegistry::SetLogFilePath(const QString& Value)
{
    WriteLoggingString(QStringLiteral("LogFilePath"), Value);
}

int TQxRegistry::GetLogSize() { return ReadIntegerValue(kLoggingKey, QStringLiteral("LogSize"), 0); }

void TQxRegistry::SetLogSize(int Value) { WriteLoggingInteger(QStringLiteral("LogSize"), Value); }

int TQxRegistry::GetNoOfLogFiles()
{
    return ReadIntegerValue(kLoggingKey, QStringLiteral("NoOfLogFiles"), 0);
}

void TQxRegistry::SetNoOfLogFiles(int Value)
{
    WriteLoggingInteger(QStringLiteral("NoOfLogFiles"), Value);
}

QString TQxRegistry::GetLogLevel()
{
    return ReadStringValue(kLoggingKey, QStringLiteral("LogLevel"), QString());
}

void TQxRegistry::SetLogLevel(const QString& Value)
{
    WriteLoggingString(QStringLiteral("LogLevel"), Value);
}

QString TQxRegistry::GetLogSensitiveEndTime()
{
    return ReadStringValue(kLoggingKey, QStringLiteral("LogSensitive"), QString());
}

void TQxRegistry::SetLogSensitiveEndTime(const QString& Value)
{
    WriteLoggingString(QStringLiteral("LogSensitive"), Value);
}

// The full form is tried first, then the date alone: "2024-05-01" becomes midnight at the start of
// that day. Text in neither form gives an invalid date-time, which the caller must test for.
QDateTime TQxRegistry::ParseLogSensitiveEndTime(const QString& Text)
{
    QDateTime end = QDateTime::fromString(Text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The writer leaves the time out at exactly midnight.
    if (!end.isValid()) {
        const QDate day = QDate::fromString(Text, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            end = QDateTime(day, QTime(0, 0));
    }
    return end;
}

bool TQxRegistry::GetLogSensitive()
{
    const QString text = GetLogSensitiveEndTime();
    if (text.isEmpty())
        return false;
    const QDateTime end = ParseLogSensitiveEndTime(text);
    if (!end.isValid()) {
        // A mistyped end time must not stop every store (and so the program) from starting,
        // nor turn masking off: it counts as off.
        Log(TLogType::Debug, ClassName(), QStringLiteral("GetLogSensitive"),
            QStringLiteral("LogSensitive is not a date and time; sensitive logging stays off"),
            {text});
        return false;
    }
    // The end itself is excluded, so sensitive logging stops at the stored second. Both times are
    // local.
    return QDateTime::currentDateTime() < end;
}

// ---------------------------------------------------------------------------------------------
// Last log-in

QString TQxRegistry::GetLatestUserId(const QString& AppName)
{
    return ReadStringValue(LastSessionKey(AppName), QStringLiteral("UserId"), QString());
}

void TQxRegistry::SetLatestUserId(const QString& AppName, const QString& Value)
{
    WriteInKey(LastSessionKey(AppName), [&] { WriteStringChecked(QStringLiteral("UserId"), Value); });
}

QString TQxRegistry::GetLastLoginStr(const QString& AppName)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    const QString login = ReadStringValue(LastSessionKey(AppName), QStringLiteral("LoginStr"), QString());
    // A missing log-in text means that it equals the user id, which is how SetLastLoginStr stores
    // that case.
    return login.isEmpty() ? GetLatestUserId(AppName) : login;
}

// Keeps the log-in text only when it differs from the user id: with the id "anna", saving "anna"
// deletes LoginStr and the getter falls back to "anna". The comparison uses the id stored at this
// moment, so a new user id has to be saved first.
void TQxRegistry::SetLastLoginStr(const QString& AppName, const QString& Value)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    // Read before WriteInKey opens the key; reading inside the callback would close that key under
    // the write.
    const QString userId = GetLatestUserId(AppName);
    WriteInKey(LastSessionKey(AppName), [&] {
        if (!Value.isEmpty() && Value != userId)
            WriteStringChecked(QStringLiteral("LoginStr"), Value);
        else
            DeleteValue(QStringLiteral("LoginStr"));
    });
}

// ---------------------------------------------------------------------------------------------
// Machine-to-user synchronisation

QString TQxRegistry::ReadStampAt(HKEY Root, const QString& Name)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    const HKEY previous = RootKey();
    CloseKey();
    SetRootKey(Root);
    SetAccess(KEY_READ);
    TRegValue v;
    bool found = false;
    const bool read = ReadKeyValue(kIxoKey, Name, v, found) && found && IsText(v);
    SetRootKey(previous);
    return read ? v.Text : QString();
}

void TQxRegistry::WriteStampAt(HKEY Root, const QString& Name, const QString& Value)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    const HKEY previous = RootKey();
    CloseKey();
    SetRootKey(Root);
    SetAccess(KEY_WRITE);
    // Raises when the key cannot be opened, after putting the previous root back. A failure to
    // store the value itself is only reported, by WriteStringChecked.
    if (!OpenKey(kIxoKey, true)) {
        SetRootKey(previous);
        throw EOpenKeyFailure(kIxoKey);
    }
    WriteStringChecked(Name, Value);
    CloseKey();
    SetRootKey(previous);
}

QString TQxRegistry::GetHkeyLocalMachineUpdated() { return ReadStampAt(HKEY_LOCAL_MACHINE, kLatestUpdate); }

void TQxRegistry::SetHkeyLocalMachineUpdated(const QString& Value)
{
    WriteStampAt(HKEY_LOCAL_MACHINE, kLatestUpdate, Value);
}

QString TQxRegistry::GetCurrentUserLatestSyncToLocalMachine()
{
    return ReadStampAt(HKEY_CURRENT_USER, kLatestSync);
}

void TQxRegistry::SetCurrentUserLatestSyncToLocalMachine(const QString& Value)
{
    WriteStampAt(HKEY_CURRENT_USER, kLatestSync, Value);
}

// Decides whether the machine's settings replace the user's. Without a readable machine stamp
// there is nothing to follow, so the answer is false; without a readable user stamp the user has
// never been brought in step, so it is true. Equal stamps give false, which is the state StampSync
// leaves behind.
bool TQxRegistry::LocalMachineNewerThanCurrentUserSettings()
{
    QDateTime machine;
    QDateTime user;
    if (!ParseDBDateTime(GetHkeyLocalMachineUpdated(), machine))
        return false;
    if (!ParseDBDateTime(GetCurrentUserLatestSyncToLocalMachine(), user))
        return true;
    return machine > user;
}

namespace {

// Puts the store's roots back however the copy ends.
class TRootSwitch {
public:
    // Holds references to the store's two roots, so FCS must stay locked for its whole life. While
    // it lives, each getter reads the machine's hive and each setter writes the user's, which
    // turns a plain "set what you get" into a copy. The old roots are saved in the initialisers,
    // before the body overwrites them.
    TRootSwitch(HKEY& Read, HKEY& Write) : FRead(Read), FWrite(Write), FOldRead(Read), FOldWrite(Write)
    {
        FRead = HKEY_LOCAL_MACHINE;
        FWrite = HKEY_CURRENT_USER;
    }
    ~TRootSwitch()
    {
        FRead = FOldRead;
        FWrite = FOldWrite;
    }
    TRootSwitch(const TRootSwitch&) = delete;
    TRootSwitch& operator=(const TRootSwitch&) = delete;

private:
    HKEY& FRead;
    HKEY& FWrite;
    HKEY FOldRead;
    HKEY FOldWrite;
};

// Several connection getters raise on a missing key or a value of the wrong type. Turning that
// into a default keeps one bad value from stopping the copy of the others.
template <typename T, typename F>
T ReadOr(T Default, F&& Read)
{
    // Settings the machine's copy cannot give count as their defaults.
    try {
        return Read();
    } catch (const Exception&) {
        return Default;
    }
}

} // namespace

void TQxRegistry::CopyConnectionsFromLocalMachine()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    // Declared after the lock, so the roots are restored before another thread can enter.
    TRootSwitch roots(FRootKeyRead, FRootKeyWrite);
    // A copy, since GetDefaultConnection below refills FConnections.
    const QStringList names = ConnectionNames();
    // With no connections on the machine, the user's default connection is left alone too.
    if (names.isEmpty())
        return;
    for (const QString& name : names) {
        // Must come first: most of the setters below write only to an existing key and would raise
        // for a connection not yet created.
        AddConnection(name);
        SetTAPIDriver(name, ReadOr<QString>({}, [&] { return GetTAPIDriver(name); }));
        SetTAPIProvider(name, ReadOr<QString>({}, [&] { return GetTAPIProvider(name); }));
        SetLocationName(name, ReadOr<QString>({}, [&] { return GetLocationName(name); }));
        // Needs no ReadOr, because GetDnStorage falls back to its own default by itself.
        SetDnStorage(name, GetDnStorage(name));
        SetUpdateConnectionEndpoints(name,
                                     ReadOr(true, [&] { return GetUpdateConnectionEndpoints(name); }));
        SetVistrelConfigFile(name, ReadOr<QString>({}, [&] { return GetVistrelConfigFile(name); }));
        SetCompanyName(name, ReadOr<QString>({}, [&] { return GetCompanyName(name); }));
        const QStringList endPoints = ReadOr<QStringList>({}, [&] { return GetConnectionEndPoints(name); });
        for (const QString& endPoint : endPoints)
            AddConnectionEndPoint(name, endPoint, GetConnectionEndPointPort(name, endPoint));
    }
    // Still under the switched roots, so the default is checked against the machine's connections.
    // One that names none of them is stored as empty.
    SetDefaultConnection(GetDefaultConnection());
}

// Name chooses the setting; an unknown name changes nothing. Where the machine has no value a
// fixed default is stored, since RefreshFromLocalMachine takes 0 or an empty text as missing and
// would copy again at every start.
void TQxRegistry::CopyLoggingValueFromLocalMachine(const QString& Name)
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    TRootSwitch roots(FRootKeyRead, FRootKeyWrite);
    if (Name == QLatin1String("LogFilePath")) {
        // The stored text is copied rather than the result of GetLogFilePath, so a variable in it
        // stays a variable in the user's settings. With nothing stored and APPDATA set, the text
        // built is "%APPDATA%\Ixo".
        QString path = StoredLogFilePath();
        if (path.isEmpty())
            path = QLatin1Char('%') + GetLogFilePathVariable() + QLatin1Char('%') + GetLogFilePathTail();
        SetLogFilePath(path);
    } else if (Name == QLatin1String("LogSize")) {
        const int size = GetLogSize();
        SetLogSize(size == 0 ? 500 : size);
    } else if (Name == QLatin1String("NoOfLogFiles")) {
        const int count = GetNoOfLogFiles();
        SetNoOfLogFiles(count == 0 ? 2 : count);
    } else if (Name == QLatin1String("LogLevel")) {
        const QString level = GetLogLevel();
        SetLogLevel(level.isEmpty() ? QStringLiteral("Debug") : level);
    } else if (Name == QLatin1String("LogSensitive")) {
        // Copied as text without parsing or a default, so an empty end time on the machine also
        // clears the user's.
        SetLogSensitiveEndTime(GetLogSensitiveEndTime());
    }
}

// Copies the machine's stamp rather than taking the current time, so that the comparison at the
// next start finds the two equal. Call it after the copying: if a copy raises, the old stamp stays
// and the next start tries again.
void TQxRegistry::StampSync()
{
    SetCurrentUserLatestSyncToLocalMachine(GetHkeyLocalMachineUpdated());
}

// Either replaces everything, when the machine's stamp is newer, or fills in one by one what the
// user lacks. The second way leaves the user's existing connections and usable log settings as
// they are.
void TQxRegistry::RefreshFromLocalMachine()
{
    std::lock_guard<std::recursive_mutex> lock(FCS);
    if (LocalMachineNewerThanCurrentUserSettings()) {
        // Done before the copy so that connections no longer on the machine disappear. It has to
        // stay outside the switched roots, under which the names would come from the machine's
        // hive and not from the store's own read root.
        ClearConnections();
        CopyConnectionsFromLocalMachine();
        for (const char* name : {"LogFilePath", "LogSize", "LogLevel", "LogSensitive", "NoOfLogFiles"})
            CopyLoggingValueFromLocalMachine(QLatin1String(name));
        StampSync();
        // All the settings tested below have just been copied, so the piecemeal checks are not
        // needed.
        return;
    }
    // When the machine has no connections either, the list stays empty and the copy is tried again
    // at the next construction.
    if (ConnectionNames().isEmpty()) {
        CopyConnectionsFromLocalMachine();
        StampSync();
    }
    if (GetLogFilePath().isEmpty()) {
        CopyLoggingValueFromLocalMachine(QStringLiteral("LogFilePath"));
        StampSync();
    }
    if (GetLogSize() == 0) {
        CopyLoggingValueFromLocalMachine(QStringLiteral("LogSize"));
        StampSync();
    }
    if (GetNoOfLogFiles() == 0) {
        CopyLoggingValueFromLocalMachine(QStringLiteral("NoOfLogFiles"));
        StampSync();
    }
    if (GetLogLevel().isEmpty()) {
        CopyLoggingValueFromLocalMachine(QStringLiteral("LogLevel"));
        StampSync();
    }
    // True for an end time that is missing, unreadable or past, so any of these is replaced by the
    // machine's text; an end time still ahead is kept.
    if (!GetLogSensitive()) {
        CopyLoggingValueFromLocalMachine(QStringLiteral("LogSensitive"));
        StampSync();
    }
}

// ---------------------------------------------------------------------------------------------
// Earlier product key

void CopyLegacySettings()
{
    const QString legacy = QStringLiteral("\\Software\\Brisko");
    const QString current = QStringLiteral("\\Software\\Ixo");
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        // Inside the loop, so a refusal on the machine's root does not keep the user's settings
        // from being copied.
        try {
            TRegistry reg(KEY_READ);
            reg.SetRootKey(root);
            if (!reg.KeyExists(legacy))
                continue;
            // With no present key, the whole tree is taken over in one go. The last argument false
            // keeps the earlier key in place.
            if (!reg.KeyExists(current)) {
                reg.MoveKey(legacy, current, false);
                continue;
            }
            // Otherwise only the direct subkeys that are missing are taken over. A subkey present
            // in both places is not merged, and values directly under the earlier key are not
            // copied. The list stays empty if the key cannot be opened, and the loop then does
            // nothing.
            QStringList names;
            if (reg.OpenKeyReadOnly(legacy))
                reg.GetKeyNames(names);
            reg.CloseKey();
            for (const QString& name : names)
                if (!reg.KeyExists(current + QLatin1Char('\\') + name))
                    reg.MoveKey(legacy + QLatin1Char('\\') + name, current + QLatin1Char('\\') + name,
                                false);
        } catch (const Exception&) {
            // Missing rights on the machine's settings and the like: start as if nothing
            // was there to copy.
        }
    }
}
