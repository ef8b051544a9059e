#pragma once
// Operating-system services: the description of the system the log header and the user record
// carry, the program's version information, the machine's identifier and application sounds.
//
// The Windows version rules are kept as pure functions of a TOSVersionRecord (servers of the
// same deployment still report them through the user record); on Linux the description comes
// from /etc/os-release and uname.
//
// Windows-only widget helpers (FindWindowLike, SetFormWithinVisibleArea) are in
// QxCommon/gui/OSAPIGuiU.h.

#include <QByteArray>
#include <QString>

#include <cstdint>

class ISoundPlayer;

enum TOSProduct {
    osUnknown,
    osWinServer2003,
    osWinVista,
    osWin7,
    osWinServer2008,
    osWinServer2008R2,
    osWinServer2012,
    osWinServer2012R2,
    osWin8,
    osWin8_1,
    osWinServer2019,
    osWin10,
};

QString OSProductText(TOSProduct Value);

// Product types of the extended version information.
inline constexpr std::uint8_t VER_NT_WORKSTATION = 1;
inline constexpr std::uint8_t VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr std::uint8_t VER_NT_SERVER = 3;

// What a Windows system reports about itself, read once at start.
struct TOSVersionRecord {
    bool NTFamily = true;
    int MajorVersion = 0;
    int MinorVersion = 0;
    QString CSDVersion;              // the service-pack text
    bool ExtendedRead = false;       // the extended information could be read
    int ServicePackMajor = 0;
    int ServicePackMinor = 0;
    std::uint16_t SuiteMask = 0;
    std::uint8_t ProductType = 0;
    bool MediaCenter = false;
    bool TabletPC = false;
    // "SOFTWARE\Microsoft\Windows NT\CurrentVersion": "ProductName" and the current version
    // numbers, where they could be read.
    QString RegistryProductName;
    bool HasRegistryMajor = false;
    int RegistryMajor = 0;
    bool HasRegistryMinor = false;
    int RegistryMinor = 0;
};

TOSProduct OSProductOf(const TOSVersionRecord& Rec);
QString OSEditionOf(const TOSVersionRecord& Rec);
QString OSServicePackOf(const TOSVersionRecord& Rec);
QString WindowsOSDescription(const TOSVersionRecord& Rec);

// "<PRETTY_NAME> - <sysname> <release>, <machine>" from the text of an os-release file and the
// uname fields; NAME and VERSION stand in when PRETTY_NAME is missing, "Linux" when both are.
QString LinuxOSDescription(const QString& OsRelease, const QString& SysName,
                           const QString& Release, const QString& Machine);

// The description of the running system (read once).
QString GetOSDescription();
// The program's version "major.minor.release.build" (from the build's version header).
QString GetExeFileVersion();
// The program's product name: the application's name, "ProductName" when it has none.
QString GetExeProductName();
// The machine's identifier for this application: a GUID-formatted keyed hash of
// /etc/machine-id (the id itself is confidential); empty when it cannot be read.
QString GetMachineGuid();
QString MachineGuidFromMachineId(const QByteArray& MachineId);

// The sound player the helpers below use (not owned; none means nothing plays). Programs set
// the Qt one at start, tests a recording one.
void SetSoundPlayer(ISoundPlayer* Player);
ISoundPlayer* SoundPlayer();

// Plays the program's sound event Alias (the user's sound scheme,
// "AppEvents\Schemes\Apps\Vazad\<Alias>\.Current") asynchronously, never cutting a sound that
// plays. Without DoBeep an alias without a sound plays nothing; with DoBeep the scheme's default
// sound stands in, and a failure sounds the warning beep. True when playing started.
// A stored sound file that no longer exists (the program's tones moved with a new installation)
// plays the installed tone of the same name instead (LocateProgramTone).
bool PlayAppEventSound(const QString& Alias, bool DoBeep);

// The program's own tone file FileName ("BRISKO_Ringing.wav"): beside the program (a build-tree
// run), else under "ixo/" in the data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS: the installed
// ones). Empty when there is none.
QString LocateProgramTone(const QString& FileName);

// "*X" matches captions ending with X, "X*" captions beginning with X (both without regard to
// case); any other X captions containing it (with regard to case).
bool WindowCaptionMatches(const QString& Caption, const QString& WindowText);

// The version resource fields of GetVersionInfo.
struct TExeVersionInfo {
    QString Product;
    QString Version;
    QString Company;
    QString Copyright;
    bool DebugBuild = false;
    bool PreReleaseBuild = false;
    bool DllBuild = false;
    bool SpecialBuild = false;
    bool PrivateBuild = false;
};

// Class operations only; never instantiated for state, the main window merely creates one.
class TOSAPI {
public:
    // The system's folder of shared files (the Windows directory's counterpart): "/usr/share".
    static QString GetWinDirectory();
    static bool PlaySoundImmediate(const QString& Sound);
    static bool PlaySoundAsync(const QString& Sound);
    static bool PlayEventSound(const QString& Event, bool DoBeep);
    // A sound compiled into the program (a Qt resource name, ":/sounds/..." or a bare name
    // looked up there).
    static bool PlayResourceSoundAsync(const QString& Sound);
    static void GetVersionInfo(QString& Product, QString& Version, QString& Company,
                               QString& Copyright, bool& DebugBuild, bool& PreReleaseBuild,
                               bool& DllBuild, bool& SpecialBuild, bool& PrivateBuild);
    static TOSProduct Product();
    static QString ServicePack();
    static QString Edition();
};
