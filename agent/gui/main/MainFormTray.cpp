// The window's tray icon: its pictures (the queue colour, animated when red), the hint with
// status and work level, the click that brings the window back, and balloons.
#include "agent/gui/main/MainForm.h"

#include "agent/model/WorkLevelU.h"
#include "agent/gui/main/MainImagesU.h"
#include "agent/gui/main/MainTrayU.h"

#include "platform/tray/TrayIcon.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTimer>

// Puts the window's state on the tray icon and turns clicks on it into a visible window.
// CreateTrayIcon makes tiMainFrm, and the other methods that use it test the pointer first, so a
// call before that leaves the tray alone. Balloons share one timer: ShowBalloonNewEntry restarts
// it and BalloonHintTimerTimer empties the text when it fires.
void TMainFrm::CreateTrayIcon()
{
    tiMainFrm = new TTrayIcon(this);
    tiMainFrm->AppName = AppTitle;
    tiMainFrm->BalloonTitle = AppTitle;
    tiMainFrm->SetIcons(MainIconList(TMainImageList::ilTrayIcons));
    tiMainFrm->SetAnimateIcons(MainIconList(TMainImageList::ilTrayIconsAnimate));
    tiMainFrm->SetIconIndex(0);
    tiMainFrm->SetHint(AppTitle);
    auto click = [this] { Guard(QStringLiteral("tiMainFrmClick"), [this] { tiMainFrmClick(); }); };
    tiMainFrm->OnClick = click;
    tiMainFrm->OnDblClick = click;
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tiMainFrm->SetVisible(true);
}

void TMainFrm::tiMainFrmClick()
{
    // The action is tried only while the window is hidden, and its success ends the click. A
    // visible window, or an action that returns false, falls through to the direct calls below.
    if (!isVisible() && Action(QStringLiteral("actShowHideMainForm"))->Execute())
        return;
    ShowNormal();
    raise();
    activateWindow();
}

void TMainFrm::tiMainFrmMouseMove()
{
    if (!tiMainFrm)
        return;
    // Before the server's first work level the box shows the private level the start chose.
    const QString level = FCurrentWorkLevel ? FCurrentWorkLevel->GuiName() : cbWorkLevel->currentText();
    const QString hint = TrayHintText(edtAgentStatus->text(), level);
    // An empty result keeps the previous hint.
    if (!hint.isEmpty())
        tiMainFrm->SetHint(hint);
}

QString TMainFrm::TrayHint() const
{
    return tiMainFrm ? tiMainFrm->ToolTip() : QString();
}

void TMainFrm::UpdateTrayIconDomainStatus(const QString& Col)
{
    if (tiMainFrm)
        ::UpdateTrayIconDomainStatus(*tiMainFrm, Col, IsSettingOn(QStringLiteral("tray_q_info")),
                                     IsSettingOn(QStringLiteral("tray_q_info_flsh")));
}

void TMainFrm::ResetTrayIcon()
{
    if (tiMainFrm)
        ::ResetTrayIcon(*tiMainFrm);
}

void TMainFrm::ShowBalloonHint(const QString& AHint)
{
    if (!tiMainFrm)
        return;
    tiMainFrm->BalloonHint = AHint;
    tiMainFrm->ShowBalloonHint();
}

void TMainFrm::ShowBalloonNewEntry(const QString& Alias, const QString& Msg)
{
    QTimer* t = Timer(QStringLiteral("BalloonHintTimer"));
    t->stop();
    // The old text is emptied before the title changes, so Alias does not head the previous
    // message.
    ShowBalloonHint(QString());
    if (tiMainFrm) {
        tiMainFrm->BalloonTitle = Alias;
        tiMainFrm->BalloonFlags = TBalloonFlags::bfInfo;
    }
    // Stopped above and started here, the timer gives each new balloon its full interval.
    t->start();
    ShowBalloonHint(Msg);
}

void TMainFrm::BalloonHintTimerTimer()
{
    Timer(QStringLiteral("BalloonHintTimer"))->stop();
    ShowBalloonHint(QString());
}
