/*
 * Reads and writes Vistrel's registry values and, on construction, copies the machine's settings
 * to the user when they are newer or the user's are incomplete. The object is itself the registry
 * handle, so its root, access and open key are state that the calls share; reads and writes set
 * their root, open the key and close it again under one recursive lock. Failed reads turn into
 * empty values, failed value writes into a text for the user, and failed stamp writes into
 * exceptions.
 */
#include "screen-pop/QxRegistryU.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/SysUtilsU.h"

#include <optional>

namespace vistrel {

namespace {

const QString Key = QString::fromLatin1(FarlaneKey);
const QString PortName = QStringLiteral("VistrelPort");
const QString ConfigFileName = QStringLiteral("VistrelConfigFile");
const QString SaltName = QStringLiteral("VistrelPopSalt");
const QString LatestUpdateName = QStringLiteral("LatestUpdate");
const QString LatestSyncName = QStringLiteral("LatestSyncToLocalMachine");

// Name's value under the key in Root as Read gives it, or Empty when the key or the value is
// missing or cannot be read.
template <class T, class F>
T ReadValue(TRegistry& Reg, HKEY Root, const QString& Name, const T& Empty, F Read)
{
    // Stays as it is when the key or the value is missing, so a caller cannot tell a missing value
    // from a stored one that equals Empty.
    T value = Empty;
    try {
        Reg.SetRootKey(Root);
        if (Reg.OpenKeyReadOnly(Key)) {
            if (Reg.ValueExists(Name))
                value = Read(Name);
            Reg.CloseKey();
        }
    } catch (const Exception&) {
        // The next call uses the same handle, so a key opened before the throw must not stay open.
        Reg.CloseKey();
        value = Empty;
    }
    return value;
}

// Writes Name's value with Write under the key in Root, creating the key. A failure comes back
// as the text the user is shown, with Shown standing for the value.
template <class F>
std::optional<QString> WriteValue(TRegistry& Reg, HKEY Root, const QString& Name, const QString& Shown, F Write)
{
    Reg.SetRootKey(Root);
    Reg.SetAccess(KEY_ALL_ACCESS);
    try {
        // A refused open becomes an exception so that both kinds of failure leave through the one
        // handler below. For port 8080 the resulting text ends in "(VistrelPort=8080)".
        if (!Reg.OpenKey(Key, true))
            throw ERegistryException(QStringLiteral("Failed to open key %1").arg(Key));
        Write(Name);
        Reg.CloseKey();
    } catch (const Exception& e) {
        Reg.CloseKey();
        return Format(QStringLiteral("%s:%s. (%s=%s)"), {e.ClassName(), e.Message(), Name, Shown});
    }
    return std::nullopt;
}

} // namespace

TQxRegistry::TQxRegistry()
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    FRootKeyRead = HKEY_CURRENT_USER;
    FRootKeyWrite = HKEY_CURRENT_USER;
    // Equal stamps alone do not prevent the copy: a user without a port or a rule file gets the
    // machine's values too. Both are looked up in HKEY_CURRENT_USER, set just above.
    if (LocalMachineNewerThanCurrentUserSettings() || VistrelPort() == 0 || VistrelConfigFile().isEmpty()) {
        CopyLocalMachineSettings();
        // A user hive that cannot be written is reported like every refused write; the program
        // runs on with the values it can read.
        try {
            // Stores the machine's own stamp rather than the current time, so the next start finds
            // the two equal, which does not count as newer.
            SetCurrentUserLatestSyncToLocalMachine(HkeyLocalMachineUpdated());
        } catch (const Exception& e) {
            // During construction this virtual call reaches this class's version, even if a
            // derived class overrides it.
            ReportWriteFailure(e.Message());
        }
    }
}

TQxRegistry::~TQxRegistry() = default;

HKEY TQxRegistry::RootKeyRead() const
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    return FRootKeyRead;
}

void TQxRegistry::SetRootKeyRead(HKEY Value)
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    FRootKeyRead = Value;
}

HKEY TQxRegistry::RootKeyWrite() const
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    return FRootKeyWrite;
}

void TQxRegistry::SetRootKeyWrite(HKEY Value)
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    FRootKeyWrite = Value;
}

QString TQxRegistry::ReadString(HKEY Root, const QString& Name)
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    return ReadValue(*this, Root, Name, QString(), [this](const QString& N) { return TRegistry::ReadString(N); });
}

int TQxRegistry::ReadInteger(HKEY Root, const QString& Name)
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    return ReadValue(*this, Root, Name, 0, [this](const QString& N) { return TRegistry::ReadInteger(N); });
}

void TQxRegistry::WriteStringValue(const QString& Name, const QString& Value)
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    // The quotes are only for the failure text, where they make an empty value visible; the lambda
    // stores Value without them.
    if (const auto failure = WriteValue(*this, FRootKeyWrite, Name, QLatin1Char('"') + Value + QLatin1Char('"'),
                                        [&](const QString& N) { WriteString(N, Value); }))
        ReportWriteFailure(*failure);
}

void TQxRegistry::WriteIntegerValue(const QString& Name, int Value)
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    if (const auto failure = WriteValue(*this, FRootKeyWrite, Name, QString::number(Value),
                                        [&](const QString& N) { WriteInteger(N, Value); }))
        ReportWriteFailure(*failure);
}

// Lets failures out to the caller instead of reporting them, and closes the key before the same
// exception travels on.
void TQxRegistry::WriteStamp(HKEY Root, const QString& Name, const QString& Value)
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    SetRootKey(Root);
    SetAccess(KEY_ALL_ACCESS);
    if (!OpenKey(Key, true))
        throw EOpenKeyFailure(QStringLiteral("Error opening key: %1").arg(Key));
    try {
        WriteString(Name, Value);
    } catch (...) {
        CloseKey();
        throw;
    }
    CloseKey();
}

void TQxRegistry::ReportWriteFailure(const QString& Text) { ShowInfo(Text); }

int TQxRegistry::VistrelPort()
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    return ReadInteger(FRootKeyRead, PortName);
}

void TQxRegistry::SetVistrelPort(int Value) { WriteIntegerValue(PortName, Value); }

QString TQxRegistry::VistrelConfigFile()
{
    std::lock_guard<std::recursive_mutex> l(FCS);
    return ReadString(FRootKeyRead, ConfigFileName);
}

void TQxRegistry::SetVistrelConfigFile(const QString& Value) { WriteStringValue(ConfigFileName, Value); }

// The root is fixed, so neither SetRootKeyRead nor a value in the user's hive changes the salt.
QString TQxRegistry::VistrelPopSalt() { return ReadString(HKEY_LOCAL_MACHINE, SaltName); }

QStringList TQxRegistry::VistrelAllowedOrigins()
{
    QStringList origins;
    // Blank pieces are skipped: "A; ;B" gives "a" and "b", and an absent value, which splits into
    // one empty piece, gives an empty list.
    for (const QString& o : ReadString(HKEY_LOCAL_MACHINE, QStringLiteral("VistrelAllowedOrigins")).split(QLatin1Char(';')))
        if (!o.trimmed().isEmpty())
            origins << o.trimmed().toLower();
    return origins;
}

QString TQxRegistry::HkeyLocalMachineUpdated() { return ReadString(HKEY_LOCAL_MACHINE, LatestUpdateName); }

void TQxRegistry::SetHkeyLocalMachineUpdated(const QString& Value) { WriteStamp(HKEY_LOCAL_MACHINE, LatestUpdateName, Value); }

QString TQxRegistry::CurrentUserLatestSyncToLocalMachine() { return ReadString(HKEY_CURRENT_USER, LatestSyncName); }

void TQxRegistry::SetCurrentUserLatestSyncToLocalMachine(const QString& Value)
{
    WriteStamp(HKEY_CURRENT_USER, LatestSyncName, Value);
}

bool TQxRegistry::LocalMachineNewerThanCurrentUserSettings()
{
    // An empty text reads as the "no date" value, which counts as not reading at all.
    auto read = [](const QString& Text, TDateTime& Value) {
        return TryDBDateTimeStrToDateTime(Text, Value) && !(Value > -1 && Value < 0);
    };
    TDateTime machine = 0;
    TDateTime user = 0;
    // Without a machine stamp there is nothing to be newer than the user's settings.
    if (!read(HkeyLocalMachineUpdated(), machine))
        return false;
    // A machine stamp without a user stamp means that this user has never been synchronised.
    if (!read(CurrentUserLatestSyncToLocalMachine(), user))
        return true;
    return machine > user;
}

void TQxRegistry::CopyLocalMachineSettings()
{
    // Held from the switch of the roots until they are put back, so no other thread reads or
    // writes through the borrowed ones. The accessors called below take the lock again, which
    // needs a recursive mutex.
    std::lock_guard<std::recursive_mutex> l(FCS);
    const HKEY oldRead = FRootKeyRead;
    const HKEY oldWrite = FRootKeyWrite;
    FRootKeyRead = HKEY_LOCAL_MACHINE;
    FRootKeyWrite = HKEY_CURRENT_USER;
    const QString file = VistrelConfigFile();
    // Values that the machine lacks are not copied, so they cannot wipe out what the user already
    // has.
    if (!file.isEmpty())
        SetVistrelConfigFile(file);
    const int port = VistrelPort();
    if (port != 0)
        SetVistrelPort(port);
    FRootKeyRead = oldRead;
    FRootKeyWrite = oldWrite;
}

} // namespace vistrel
