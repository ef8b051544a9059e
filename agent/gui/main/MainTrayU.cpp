/*
 * Turns the queue colour and the two tray settings into a still icon or a running animation, and
 * builds the hint text from the status and work level.
 */
#include "agent/gui/main/MainTrayU.h"

#include "platform/tray/TrayIcon.h"

namespace {
constexpr int AnimateMs = 1000;

void SetIcon(TTrayIcon& Tray, int Index)
{
    // The animation goes off first, so that the still picture replaces a flashing one.
    Tray.SetAnimate(false);
    Tray.SetIconIndex(Index);
}
} // namespace

void UpdateTrayIconDomainStatus(TTrayIcon& Tray, const QString& Col, bool TrayQInfo, bool Flash)
{
    if (!TrayQInfo)
        return;
    if (Col == QLatin1String("none"))
        SetIcon(Tray, 0);
    else if (Col == QLatin1String("yellow"))
        SetIcon(Tray, 1);
    else if (Flash) {
        // A further red update leaves a running animation alone.
        if (!Tray.Animate()) {
            Tray.SetAnimateInterval(AnimateMs);
            Tray.SetAnimate(true);
        }
    } else
        SetIcon(Tray, 2);
}

void ResetTrayIcon(TTrayIcon& Tray) { SetIcon(Tray, 0); }

QString TrayHintText(const QString& StatusText, const QString& WorkLevelName)
{
    if (WorkLevelName.isEmpty())
        return QString();
    return QLatin1String(ProgramTitle) + QLatin1Char('\r') + QStringLiteral("Status") + QStringLiteral(": ")
        + StatusText + QLatin1Char('\r') + QStringLiteral("Work level") + QStringLiteral(": ") + WorkLevelName;
}
