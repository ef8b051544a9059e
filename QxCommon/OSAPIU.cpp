/*
 * Turns system facts into text and GUIDs, and plays sounds through whichever player is registered.
 * Version records go through one classifier, whose product decides both the description and the
 * edition; on Linux the description comes from os-release and uname instead. A sound request loads
 * the shared player pointer, finds a file through the registry's sound scheme, and hands that file
 * over; without a player it returns false at once. Shared state is the atomic player pointer, a
 * mutex-guarded cache of scheme texts, and the description built once per process.
 */
#include "QxCommon/OSAPIU.h"

#include "IxoVersion.h"
#include "platform/registry/Registry.h"
#include "platform/registry/WinPath.h"
#include "platform/sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QMessageAuthenticationCode>

#include <atomic>
#include <mutex>

#include <sys/utsname.h>

QString OSProductText(TOSProduct Value)
{
    switch (Value) {
    case osUnknown: return QStringLiteral("Unknown OS");
    case osWinServer2003: return QStringLiteral("Microsoft Windows Server 2003");
    case osWinVista: return QStringLiteral("Microsoft Windows Vista");
    case osWin7: return QStringLiteral("Microsoft Windows 7");
    case osWinServer2008: return QStringLiteral("Microsoft Windows Server 2008");
    case osWinServer2008R2: return QStringLiteral("Microsoft Windows Server 2008 R2");
    case osWinServer2012: return QStringLiteral("Microsoft Windows Server 2012");
    case osWinServer2012R2: return QStringLiteral("Microsoft Windows Server 2012 R2");
    case osWin8: return QStringLiteral("Microsoft Windows 8");
    case osWin8_1: return QStringLiteral("Microsoft Windows 8.1");
    case osWinServer2019: return QStringLiteral("Microsoft Windows Server 2019");
    case osWin10: return QStringLiteral("Microsoft Windows 10");
    }
    // A value that no case names reads the same as osUnknown.
    return QStringLiteral("Unknown OS");
}

// Order matters here: family first, then 5.2, then the accepted version range, and only then the
// product type. Version 6.1 with VER_NT_SERVER gives osWinServer2008R2, with a workstation type
// osWin7.
TOSProduct OSProductOf(const TOSVersionRecord& Rec)
{
    if (!Rec.NTFamily)
        return osUnknown;
    const int M = Rec.MajorVersion;
    const int m = Rec.MinorVersion;
    // Decided before the extended fields are looked at, so 5.2 is osWinServer2003 for each product
    // type, domain controllers included.
    if (M == 5 && m == 2)
        return osWinServer2003;
    // Lets through 6.0 to 6.4 and 10.0 only. The switch below relies on it: its default can then
    // mean nothing but 6.4.
    if (!(M == 6 && m >= 0 && m <= 4) && !(M == 10 && m == 0))
        return osUnknown;
    // The server or client choice needs ProductType, which counts only when the extended part was
    // read. A domain controller past 5.2 has no product of its own, and WindowsOSDescription
    // spells out its numbers instead.
    if (!Rec.ExtendedRead || Rec.ProductType == VER_NT_DOMAIN_CONTROLLER)
        return osUnknown;
    const bool server = Rec.ProductType == VER_NT_SERVER;
    if (M == 10)
        return server ? osWinServer2019 : osWin10;
    switch (m) {
    case 0: return server ? osWinServer2008 : osWinVista;
    case 1: return server ? osWinServer2008R2 : osWin7;
    case 2: return server ? osWinServer2012 : osWin8;
    case 3: return server ? osWinServer2012R2 : osWin8_1;
    // 6.4 is treated as 10.0 is above.
    default: return server ? osWinServer2019 : osWin10;
    }
}

// Servers take their edition from the suite bits, clients from the flags and one suite bit. An
// empty result means that no edition is known for the product.
QString OSEditionOf(const TOSVersionRecord& Rec)
{
    if (!Rec.NTFamily || !Rec.ExtendedRead)
        return {};
    const TOSProduct product = OSProductOf(Rec);
    if (Rec.ProductType == VER_NT_SERVER || Rec.ProductType == VER_NT_DOMAIN_CONTROLLER) {
        switch (product) {
        case osWinServer2003:
        case osWinServer2008:
        case osWinServer2008R2:
        case osWinServer2012:
        case osWinServer2012R2:
            // The first bit that matches wins, so the order is a ranking: a mask of 0x82 holds
            // both 0x80 and 0x2 and gives "Datacenter Edition".
            if (Rec.SuiteMask & 0x80)
                return QStringLiteral("Datacenter Edition");
            if (Rec.SuiteMask & 0x2)
                return QStringLiteral("Enterprise Edition");
            if (Rec.SuiteMask & 0x400)
                return QStringLiteral("Web Edition");
            return QStringLiteral("Standard Edition");
        default:
            return {};
        }
    }
    // Later clients and unknown products stop here, whatever their flags say.
    if (product != osWinVista && product != osWin7)
        return {};
    // Again a ranking: a record with both MediaCenter and TabletPC set is named after the first.
    if (Rec.MediaCenter)
        return QStringLiteral("Media Center Edition");
    if (Rec.TabletPC)
        return QStringLiteral("Tablet PC Edition");
    if (Rec.SuiteMask & 0x200)
        return QStringLiteral("Home Edition");
    return QStringLiteral("Professional");
}

QString OSServicePackOf(const TOSVersionRecord& Rec)
{
    if (!Rec.CSDVersion.isEmpty())
        return Rec.CSDVersion;
    // Used only when the record has no text of its own: major 1 and minor 0 give "1.0". A major of
    // 0 means no service pack, whatever the minor says.
    if (Rec.ServicePackMajor > 0)
        return QStringLiteral("%1.%2").arg(Rec.ServicePackMajor).arg(Rec.ServicePackMinor);
    return {};
}

QString WindowsOSDescription(const TOSVersionRecord& Rec)
{
    const TOSProduct product = OSProductOf(Rec);
    QString text = OSProductText(product);
    // An unknown product keeps its raw numbers so that the text can still be told apart: 6.1 on a
    // domain controller with service pack 1.0 starts "Unknown OS (6.1 DC sp1.0)".
    if (product == osUnknown) {
        text += QStringLiteral(" (%1.%2 ").arg(Rec.MajorVersion).arg(Rec.MinorVersion);
        switch (Rec.ProductType) {
        case VER_NT_WORKSTATION: text += QStringLiteral("WS"); break;
        case VER_NT_DOMAIN_CONTROLLER: text += QStringLiteral("DC"); break;
        case VER_NT_SERVER: text += QStringLiteral("Svr"); break;
        default: text += QStringLiteral("P%1").arg(Rec.ProductType); break;
        }
        if (Rec.ServicePackMajor > 0)
            text += QStringLiteral(" sp%1.%2").arg(Rec.ServicePackMajor).arg(Rec.ServicePackMinor);
        text += QLatin1Char(')');
    } else if (product == osWin8) {
        // Systems after Windows 8 report 6.2 to programs that do not declare them; the
        // registry knows the real name.
        text = Rec.RegistryProductName;
    }
    // Both values go into one arg call, which fills the places in a single pass; a "%1" inside a
    // service pack text is therefore not replaced again.
    return text + QStringLiteral(" - %1, %2").arg(OSEditionOf(Rec), OSServicePackOf(Rec));
}

// Reads KEY=value lines, prefers PRETTY_NAME, then NAME with VERSION, then plain "Linux". If a key
// occurs twice, the later line wins.
QString LinuxOSDescription(const QString& OsRelease, const QString& SysName, const QString& Release,
                           const QString& Machine)
{
    QString pretty;
    QString name;
    QString version;
    for (const QString& raw : OsRelease.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Besides comments this drops lines without "=" and lines with nothing before it.
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // Strips one pair of equal quotes. The size check keeps a lone quote character from
        // counting as both its own start and end.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value[0]))
            value = value.mid(1, value.size() - 2);
        value.replace(QLatin1String("\\\""), QLatin1String("\""));
        const QString key = line.left(eq);
        if (key == QLatin1String("PRETTY_NAME"))
            pretty = value;
        else if (key == QLatin1String("NAME"))
            name = value;
        else if (key == QLatin1String("VERSION"))
            version = value;
    }
    // Trimming removes the joining blank when either part is missing, and leaves an empty string
    // when both are.
    if (pretty.isEmpty())
        pretty = (name + QLatin1Char(' ') + version).trimmed();
    if (pretty.isEmpty())
        pretty = QStringLiteral("Linux");
    return QStringLiteral("%1 - %2 %3, %4").arg(pretty, SysName, Release, Machine);
}

QString GetOSDescription()
{
    // Built on the first call, once even with several threads, and kept until the process ends;
    // later changes to the files are not seen.
    static const QString description = [] {
        QByteArray osRelease;
        // The first file that opens is taken even if it is empty; the second is tried only when
        // the first can't be opened.
        for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
            QFile f{QString::fromLatin1(path)};
            if (f.open(QIODevice::ReadOnly)) {
                osRelease = f.readAll();
                break;
            }
        }
        struct utsname u {};
        if (::uname(&u) != 0)
            return LinuxOSDescription(QString::fromUtf8(osRelease), QString(), QString(), QString());
        return LinuxOSDescription(QString::fromUtf8(osRelease), QString::fromLocal8Bit(u.sysname),
                                  QString::fromLocal8Bit(u.release), QString::fromLocal8Bit(u.machine));
    }();
    return description;
}

QString GetExeFileVersion() { return QStringLiteral(IXO_VERSION_STRING); }

QString GetExeProductName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("ProductName") : name;
}

QString MachineGuidFromMachineId(const QByteArray& MachineId)
{
    // The id file usually ends in a newline; without trimming, the same id with and without it
    // would give two GUIDs.
    const QByteArray id = MachineId.trimmed();
    // A blank id must not be hashed, or all machines without an id would share one GUID.
    if (id.isEmpty())
        return {};
    // Keyed by the machine's id, over a constant of this application: the same machine always
    // gives the same GUID, and the GUID tells nothing about the id.
    static const QByteArray appId = QByteArrayLiteral("Ixo desktop work place 7c1b2f4e");
    // The first argument is the message, the second the key. Changing the constant, the hash or
    // the cut to 16 bytes changes the GUID of every machine.
    QByteArray h = QMessageAuthenticationCode::hash(appId, id, QCryptographicHash::Sha256).left(16);
    // Puts the version 4 mark in the high half of byte 6 (0xAB becomes 0x4B); the next line sets
    // the variant bits of byte 8 (0xFF becomes 0xBF).
    h[6] = char((uchar(h[6]) & 0x0F) | 0x40);
    h[8] = char((uchar(h[8]) & 0x3F) | 0x80);
    const QByteArray hex = h.toHex();
    // The 32 hex digits are cut 8-4-4-4-12, in lower case and without braces.
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-'
                               + hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

QString GetMachineGuid()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f{QString::fromLatin1(path)};
        if (f.open(QIODevice::ReadOnly)) {
            const QString guid = MachineGuidFromMachineId(f.read(256));
            // A file that opens but holds only blanks doesn't end the search; the next path still
            // gets its turn.
            if (!guid.isEmpty())
                return guid;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Sounds

namespace {

// Not owned: nothing here deletes the player. The atomic covers the pointer alone, so whoever
// registers a player keeps it alive while calls may still use it.
std::atomic<ISoundPlayer*> gSoundPlayer{nullptr};

// The text of a sound in the user's scheme: the default value of "<Key>\.Current". A ring every
// few seconds asks for the same key again and again; the hive's version tells when the answer
// may have changed (the user chose another sound), and only then is it read again.
QString SchemeSoundText(const QString& Key)
{
    struct TEntry {
        std::uint64_t Generation = 0;
        QString Text;
    };
    static std::mutex lock;
    static QHash<QString, TEntry> cache;
    // Taken before the read: a change in between only makes the next call read again.
    const std::uint64_t generation = TRegistry::HiveGeneration(HKEY_CURRENT_USER);
    // Generation 0 switches the cache off, for reading here and for storing below.
    if (generation != 0) {
        std::lock_guard<std::mutex> hold(lock);
        if (auto it = cache.constFind(Key); it != cache.constEnd() && it->Generation == generation)
            return it->Text;
    }
    QString text;
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CURRENT_USER);
    // The lock is not held during the registry read. Two threads may read the same key at once;
    // the later insert simply replaces the earlier one.
    if (reg.OpenKeyReadOnly(Key + QStringLiteral("\\.Current"))) {
        try {
            text = reg.ReadString(QString());
        } catch (const ERegistryException&) {
            // A value that can't be read as a string counts as no sound. Like a missing key, that
            // empty answer is cached too, until the generation changes.
            text.clear();
        }
    }
    if (generation != 0) {
        std::lock_guard<std::mutex> hold(lock);
        // Callers name a handful of events; anything else must not grow it without end.
        if (cache.size() >= 64)
            cache.clear();
        cache.insert(Key, TEntry{generation, text});
    }
    return text;
}

// The file of a sound in the user's scheme.
QString SchemeSoundFile(const QString& Key)
{
    const QString file = SchemeSoundText(Key);
    return file.isEmpty() ? QString() : WinPathToLocal(file);
}

// A sound given as a file or as a system sound alias.
QString SoundFileOf(const QString& Sound)
{
    const QString local = WinPathToLocal(Sound);
    // Only a name without any slash can be an alias, and the alias wins over a file of that name.
    // If the scheme has no entry, the name is used as a file after all.
    if (!Sound.contains(QLatin1Char('\\')) && !Sound.contains(QLatin1Char('/')))
        if (const QString file = SchemeSoundFile(QStringLiteral("AppEvents\\Schemes\\Apps\\.Default\\") + Sound);
            !file.isEmpty())
            return file;
    return local;
}

} // namespace

// Null is allowed and turns sound off: the play calls then return false.
void SetSoundPlayer(ISoundPlayer* Player) { gSoundPlayer.store(Player); }

ISoundPlayer* SoundPlayer() { return gSoundPlayer.load(); }

// Tries the program's own event, then with DoBeep the default sound, then the warning beep. The
// result tells whether a sound file started; a beep alone still returns false.
bool PlayAppEventSound(const QString& Alias, bool DoBeep)
{
    // Loaded once, so the sound and the beep go to the same player even if another is set
    // meanwhile.
    ISoundPlayer* player = SoundPlayer();
    if (!player)
        return false;
    // The program's events live under "Vazad" since the sound events are registered there (an old
    // "QxAgent" key is moved on start).
    QString file = SchemeSoundFile(QStringLiteral("AppEvents\\Schemes\\Apps\\Vazad\\") + Alias);
    if (file.isEmpty() && DoBeep)
        file = SchemeSoundFile(QStringLiteral("AppEvents\\Schemes\\Apps\\.Default\\.Default"));
    // The scheme may name a path that doesn't exist here; a tone of the same file name shipped
    // with the program then stands in. If there is none, the path stays as it was and the player
    // decides.
    if (!file.isEmpty() && !QFileInfo::exists(file))
        if (const QString installed = LocateProgramTone(QFileInfo(file).fileName()); !installed.isEmpty())
            file = installed;
    const bool started = !file.isEmpty() && player->PlayAsync(file);
    if (!started && DoBeep)
        player->WarningBeep();
    return started;
}

QString LocateProgramTone(const QString& FileName)
{
    // Takes bare file names only, which keeps the lookup inside the two places below.
    if (FileName.isEmpty() || FileName.contains(QLatin1Char('/')))
        return QString();
    // Qt knows the program's directory only once an application object exists; before that, only
    // the data directories are searched.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(FileName);
        if (QFileInfo::exists(beside))
            return beside;
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("ixo/") + FileName);
}

// A star at the start asks for an ending, one at the end for a beginning, both ignoring case;
// without a star the text may stand anywhere but its case must match. "*" alone and an empty text
// match every caption.
bool WindowCaptionMatches(const QString& Caption, const QString& WindowText)
{
    if (WindowText.startsWith(QLatin1Char('*')))
        return Caption.endsWith(WindowText.mid(1), Qt::CaseInsensitive);
    if (WindowText.endsWith(QLatin1Char('*')))
        return Caption.startsWith(WindowText.left(WindowText.size() - 1), Qt::CaseInsensitive);
    return Caption.contains(WindowText, Qt::CaseSensitive);
}

// ---------------------------------------------------------------------------------------------

QString TOSAPI::GetWinDirectory() { return QStringLiteral("/usr/share"); }

bool TOSAPI::PlaySoundImmediate(const QString& Sound)
{
    ISoundPlayer* player = SoundPlayer();
    // The null test comes first, so without a player no registry lookup is made.
    return player && player->PlaySync(SoundFileOf(Sound));
}

bool TOSAPI::PlaySoundAsync(const QString& Sound)
{
    ISoundPlayer* player = SoundPlayer();
    return player && player->PlayAsync(SoundFileOf(Sound));
}

bool TOSAPI::PlayEventSound(const QString& Event, bool DoBeep) { return PlayAppEventSound(Event, DoBeep); }

bool TOSAPI::PlayResourceSoundAsync(const QString& Sound)
{
    ISoundPlayer* player = SoundPlayer();
    // A name starting with ":" is taken as a full resource path; "ding.wav" becomes
    // ":/sounds/ding.wav".
    const QString name = Sound.startsWith(QLatin1Char(':')) ? Sound : QStringLiteral(":/sounds/") + Sound;
    return player && QFile::exists(name) && player->PlayAsync(name);
}

void TOSAPI::GetVersionInfo(QString& Product, QString& Version, QString& Company, QString& Copyright,
                            bool& DebugBuild, bool& PreReleaseBuild, bool& DllBuild,
                            bool& SpecialBuild, bool& PrivateBuild)
{
    Product = GetExeProductName();
    Version = GetExeFileVersion();
    const QString organisation = QCoreApplication::organizationName();
    if (!organisation.isEmpty()) {
        Company = organisation;
        Copyright = QStringLiteral("Copyright ") + organisation;
    }
#ifdef NDEBUG
    DebugBuild = false;
#else
    DebugBuild = true;
#endif
    PreReleaseBuild = false;
    DllBuild = false;
    SpecialBuild = false;
    PrivateBuild = false;
}

// There is no Windows version record on this system.
TOSProduct TOSAPI::Product() { return osUnknown; }

QString TOSAPI::ServicePack() { return {}; }

QString TOSAPI::Edition() { return {}; }
