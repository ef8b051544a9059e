#pragma once
// The program's own version values, read once and served to the splash, the About window and the
// rest of the program. On Linux the values come from the version block CMake generates from the
// project's version and build settings; a program may install its own block before first use.

#include <QString>

struct TAppVersionInfo {
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    bool Debug = false;
    bool PrivateBuild = false;
    bool PreRelease = false;
    bool Patched = false;
    bool SpecialBuild = false;
    QString ProductName;
    QString FileVersion;
    QString LegalCopyRight;
    QString CompanyName;
    QString Comments;
    QString FileDescription;
    QString LegalTrademarks;
};

// The block generated at build time; the product name and description are the application's.
TAppVersionInfo ReadAppVersionInfo();

// The values every caller sees: read on first use unless a program installed its own.
const TAppVersionInfo& AppVersionInfo();
void SetAppVersionInfo(const TAppVersionInfo& Info);

// "major[.minor[.release[.build]]]" with Parts numbers (kept within 1 .. 4).
QString FormatAppVersion(const TAppVersionInfo& Info, int Parts);
QString GetAppVersion(int Parts);

// The set flags as "Debug, Private, Pre-release, Patched, Special" (in that order), "—" for none.
QString AppBuildText(const TAppVersionInfo& Info);
