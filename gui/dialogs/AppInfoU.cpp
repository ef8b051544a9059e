/*
 * Holds one set of version values for the whole program. The first call of AppVersionInfo fills it
 * from the generated block, unless SetAppVersionInfo has put a set there; the text functions build
 * on these values.
 */
#include "gui/dialogs/AppInfoU.h"

#include "AppVersionBlock.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// Empty means not read yet. Being local to the function, it is created on first use, whatever the
// order of static initialisation.
std::optional<TAppVersionInfo>& Installed()
{
    static std::optional<TAppVersionInfo> info;
    return info;
}

} // namespace

TAppVersionInfo ReadAppVersionInfo()
{
    TAppVersionInfo v;
    v.Major = IXO_VB_MAJOR;
    v.Minor = IXO_VB_MINOR;
    v.Release = IXO_VB_RELEASE;
    v.Build = IXO_VB_BUILD;
#ifdef NDEBUG
    v.Debug = false;
#else
    v.Debug = true;
#endif
    v.PrivateBuild = IXO_VB_PRIVATE_BUILD;
    v.PreRelease = IXO_VB_PRE_RELEASE;
    v.Patched = IXO_VB_PATCHED;
    v.SpecialBuild = IXO_VB_SPECIAL_BUILD;
    // The application name has to be set before the first read, since the result is kept.
    v.ProductName = QCoreApplication::applicationName();
    v.FileDescription = v.ProductName;
    // Needs the four numbers above to be filled in already.
    v.FileVersion = FormatAppVersion(v, 4);
    v.CompanyName = QString::fromUtf8(IXO_VB_COMPANY_NAME);
    v.LegalCopyRight = QString::fromUtf8(IXO_VB_LEGAL_COPYRIGHT);
    v.LegalTrademarks = QString::fromUtf8(IXO_VB_LEGAL_TRADEMARKS);
    v.Comments = QString::fromUtf8(IXO_VB_COMMENTS);
    return v;
}

const TAppVersionInfo& AppVersionInfo()
{
    auto& info = Installed();
    if (!info)
        info = ReadAppVersionInfo();
    return *info;
}

// Also replaces values already read; references handed out earlier then show the new ones.
void SetAppVersionInfo(const TAppVersionInfo& Info) { Installed() = Info; }

QString FormatAppVersion(const TAppVersionInfo& Info, int Parts)
{
    const int numbers[] = {Info.Major, Info.Minor, Info.Release, Info.Build};
    // Parts of 0 gives just the major number, 9 gives all four.
    const int n = std::clamp(Parts, 1, 4);
    QString text = QString::number(numbers[0]);
    for (int i = 1; i < n; ++i)
        text += QLatin1Char('.') + QString::number(numbers[i]);
    return text;
}

QString GetAppVersion(int Parts) { return FormatAppVersion(AppVersionInfo(), Parts); }

QString AppBuildText(const TAppVersionInfo& Info)
{
    QStringList set;
    if (Info.Debug)
        set << QStringLiteral("Debug");
    if (Info.PrivateBuild)
        set << QStringLiteral("Private");
    if (Info.PreRelease)
        set << QStringLiteral("Pre-release");
    if (Info.Patched)
        set << QStringLiteral("Patched");
    if (Info.SpecialBuild)
        set << QStringLiteral("Special");
    return set.isEmpty() ? QStringLiteral("\u2014") : set.join(QStringLiteral(", "));
}
