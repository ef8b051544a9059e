// The main window's view of the session: the agent user's configurations, rights, caches, work
// levels, presence and attendance-system mappings, the start-up splash, and the window's place in
// the registry. Tests replace these readers with scripted ones.
#include "agent/gui/main/MainForm.h"

#include "agent/model/AgentUserViewU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "gui/dialogs/SplashBaseForm.h"
#include "agent/gui/sessionpanels/ClientSettingsFrame.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/LogU.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>

// From the dialogs unit, whose header clashes with the model's constants.
bool EnsureUserLocaleOverride();

namespace {

// The start-up splash as the agent object reports its progress to it. While a dialog of the start
// is up (a refused password, the password's expiry question, a missing end point) the splash
// steps aside, so the dialog is seen and the keys typed go where the user sees them; it comes
// back when the last such dialog has gone.
class TMainSplash final : public QObject, public ISplashScreen {
public:
    TMainSplash() : FForm(std::make_unique<TSplashScreenFrm>())
    {
        qApp->installEventFilter(this);
        // Its top is half the screen's height less its whole height, centred across.
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect g = s->geometry();
            FForm->move(g.left() + g.width() / 2 - FForm->width() / 2, g.top() + g.height() / 2 - FForm->height());
        }
        FForm->show();
        FForm->repaint();
    }
    void SetCancelAvailable(bool Value) override
    {
        if (FForm)
            FForm->CancelAvailable(Value);
    }
    bool CancelLogin() const override { return FCancelled || (FForm && FForm->CancelLogin()); }
    void SetInfoText(const QString& Line1, const QString& Line2) override
    {
        if (FForm)
            FForm->SetInfoText(Line1, Line2);
    }
    bool Showing() const { return FForm && FForm->isVisible(); }
    // The window goes; the agent object may still ask (it finds no cancel and shows nothing).
    void Free()
    {
        qApp->removeEventFilter(this);
        FDialogs.clear();
        if (FForm)
            FCancelled = FForm->CancelLogin();
        FForm.reset();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (!FForm || !Watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(Watched);
        if (w == FForm.get() || !w->isWindow())
            return false;
        const bool dialog = w->isModal() || qobject_cast<QDialog*>(w);
        if (Event->type() == QEvent::Show && dialog && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
            if (!FDialogs.contains(w))
                FDialogs.append(w);
            if (FForm->isVisible())
                FForm->hide();
        } else if ((Event->type() == QEvent::Hide || Event->type() == QEvent::Destroy) && FDialogs.contains(w)) {
            FDialogs.removeAll(w);
            FDialogs.removeAll(nullptr);
            if (FDialogs.isEmpty())
                QTimer::singleShot(0, this, [this] {
                    if (FForm && FDialogs.isEmpty() && !FForm->isVisible()) {
                        FForm->show();
                        FForm->repaint();
                    }
                });
        }
        return false;
    }

private:
    std::unique_ptr<TSplashScreenFrm> FForm;
    QList<QPointer<QWidget>> FDialogs;
    bool FCancelled = false;
};

TQxUser* SessionUser(TQxAgent* Agent)
{
    return Agent ? dynamic_cast<TQxUser*>(Agent->AgentUser()) : nullptr;
}

} // namespace

TAgentUser* TMainFrm::SessionAgentUser() const
{
    return FAgent ? dynamic_cast<TAgentUser*>(FAgent->AgentUser()) : nullptr;
}

// ---- configurations and rights ------------------------------------------------------------------

QString TMainFrm::GetClientConfig(const QString& Name) const
{
    if (!FAgent || !FAgent->AgentUser())
        return QString();
    return FAgent->AgentUser()->ClientConfiguration(Name).value_or(QString());
}

QString TMainFrm::UserConfig(const QString& Name) const
{
    if (TQxUser* u = SessionUser(FAgent))
        return u->GetConfig(Name);
    return QString();
}

bool TMainFrm::HasAccess(TAccessLevel Level, const QString& Name) const
{
    if (TQxUser* u = SessionUser(FAgent))
        return u->HasFunction(Level, Name);
    if (FAgent && FAgent->AgentUser()) {
        static const QString rights[] = {QStringLiteral("execute"), QStringLiteral("view"), QStringLiteral("modify"),
                                         QStringLiteral("own"), QStringLiteral("")};
        return FAgent->AgentUser()->HasFunction(Name, rights[Level]);
    }
    return false;
}

bool TMainFrm::IsSettingOn(const QString& Name) const
{
    if (TAgentUser* u = SessionAgentUser())
        return u->IsSettingOn(Name);
    return GetClientConfig(Name).compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
}

QString TMainFrm::EmailAddress() const
{
    if (TQxUser* u = SessionUser(FAgent))
        return u->FEmailAddress;
    return QString();
}

QString TMainFrm::LogLevelSetting() const
{
    return FAgent && FAgent->AgentUser() ? FAgent->AgentUser()->LogLevelOverride() : QString();
}

int TMainFrm::AppSrvPingTime() const
{
    if (TQxUser* u = SessionUser(FAgent))
        return u->FAppSrvPingTime;
    return 0;
}

QString TMainFrm::ClientSettingsText() const
{
    if (!FAgent || !FAgent->AgentUser())
        return QString();
    return TClientSettingsFrm::GetAllSettingsAsString(*FAgent->AgentUser());
}

// ---- caches -------------------------------------------------------------------------------------
// The agent user's named caches, which the session writes back to the database on close; a window
// without the agent user (tests) keeps them itself.

QString TMainFrm::GetCacheValue(const QString& Section, const QString& Name) const
{
    if (TAgentUser* u = SessionAgentUser())
        return u->GetCacheValue(Section, Name);
    return FCache.value(Section + QLatin1Char('/') + Name);
}

void TMainFrm::PutCache(const QString& Section, const QString& Name, const QString& Value)
{
    if (TAgentUser* u = SessionAgentUser()) {
        u->PutCache(Section, Name, Value, false);
        return;
    }
    FCache.insert(Section + QLatin1Char('/') + Name, Value);
}

void TMainFrm::DelCache(const QString& Section)
{
    if (TAgentUser* u = SessionAgentUser()) {
        u->DelCache(Section);
        return;
    }
    const QString prefix = Section + QLatin1Char('/');
    for (auto it = FCache.begin(); it != FCache.end();)
        it = it.key().startsWith(prefix) ? FCache.erase(it) : std::next(it);
}

void TMainFrm::SaveSessionSettingsToDBCache()
{
    if (TAgentUser* u = SessionAgentUser())
        u->SaveSessionSettingsToDBCache();
}

// ---- work levels and presence -------------------------------------------------------------------

TCustomWorkLevelList* TMainFrm::CustomWorkLevels() const
{
    TAgentUser* u = SessionAgentUser();
    return u ? u->FCustomWorkLevels.get() : nullptr;
}

void TMainFrm::SessionTakesStatus(const TAgentStatusData* Data)
{
    if (TAgentUser* u = SessionAgentUser()) {
        u->FAgentStatus = Data->AgentStatus;
        u->SetCurrentPresenceData(Data);
    }
}

int TMainFrm::LogoutDelayMinutes(const TPresenceData* Presence, const TAttendantMessageConfig* Config,
                                 const QString& Reason)
{
    // A presence decides alone (below 1: no log-out); else the configured delay by reason.
    if (Presence)
        return std::max(Presence->AutomaticLogoutTimeMinutes(), 0);
    if (!Config)
        return 0;
    if (Reason == QLatin1String("noAnswer"))
        return Config->AutomaticLogoutTimeNoAnswerMinutes;
    if (Reason == QLatin1String("contactDeliveryFailed"))
        return Config->AutomaticLogoutTimeDelFailedMinutes;
    return Config->AutomaticLogoutTimeManualMinutes;
}

int TMainFrm::AutomaticLogoutMinutes(const QString& Reason) const
{
    if (TAgentUser* u = SessionAgentUser())
        return LogoutDelayMinutes(u->CurrentPresenceData(), u->FAttendantMsgConfig.get(), Reason);
    // Without the agent user (a scripted session) the delays are client configurations.
    QString name = QStringLiteral("automaticLogoutTimeManual");
    if (Reason == QLatin1String("noAnswer"))
        name = QStringLiteral("automaticLogoutTimeNoAnswer");
    else if (Reason == QLatin1String("contactDeliveryFailed"))
        name = QStringLiteral("automaticLogoutTimeDelFailed");
    return GetClientConfig(name).toInt();
}

// ---- attendance-system mappings -----------------------------------------------------------------

void TMainFrm::LoadAgentMappings()
{
    TAgentUser* u = SessionAgentUser();
    if (!u)
        return;
    FAgentMappings = TAgentMappingList::CreateFromDb(u->UserName());
    // The make-call family and the message constructors read the mappings from the published view.
    auto view = std::make_shared<TAgentUserView>(*CurrentAgentUserView());
    view->UserName = u->UserName();
    view->AttendanceSystem = u->CustomerAttendanceSystem();
    view->CallToVoiceMail = GetClientConfig(QStringLiteral("callToVoiceMail")) == QLatin1StringView("true");
    // The user's presence types give "cmg" persons their mapped presence names.
    view->AttendantMessages = u->FAvailableAttendantMessages
                                  ? std::shared_ptr<const TAttendantMessageList>(
                                        CopyAttendantMessages(*u->FAvailableAttendantMessages))
                                  : nullptr;
    view->AgentMappings.clear();
    for (int i = 0; i < FAgentMappings->Count(); ++i)
        view->AgentMappings.emplace_back(FAgentMappings->Mapping(i)->DBName(), FAgentMappings->Mapping(i)->Ids());
    PublishAgentUserView(std::move(view));
    u->EnableAgentCasMapping();
}

std::optional<QStringList> TMainFrm::GetAgentMapping(const QString& AgentName)
{
    if (const TAgentMapping* m = FAgentMappings ? FAgentMappings->Mapping(AgentName) : nullptr)
        return m->MappingList();
    return std::nullopt;
}

// ---- splash -------------------------------------------------------------------------------------

void TMainFrm::CreateSplash(TQxAgentFacades& Facades)
{
    if (Facades.Splash)
        return;
    FOwnSplash = std::make_unique<TMainSplash>();
    Facades.Splash = FOwnSplash.get();
}

void TMainFrm::FreeSplash()
{
    if (auto* s = dynamic_cast<TMainSplash*>(FOwnSplash.get()))
        s->Free();
}

bool TMainFrm::SplashShowing() const
{
    auto* s = dynamic_cast<TMainSplash*>(FOwnSplash.get());
    return s && s->Showing();
}

// ---- the program around the window --------------------------------------------------------------

bool TMainFrm::LanguageWasReset() const
{
    return !::EnsureUserLocaleOverride();
}

QStringList TMainFrm::ProgramArguments() const
{
    return QCoreApplication::arguments();
}

bool TMainFrm::LogFileUploadRunning() const
{
    return FLogFileUpload && FLogFileUpload->IsRunning();
}

QPoint TMainFrm::StoredPosition() const
{
    TAgentRegistry r;
    return QPoint(r.GetAgentXPos(), r.GetAgentYPos());
}

bool TMainFrm::StoredMaximized() const
{
    TAgentRegistry r;
    return r.GetAgentMaximized();
}

void TMainFrm::StorePosition(const QPoint& Pos, bool Maximized)
{
    TAgentRegistry r;
    r.SetAgentXPos(Pos.x());
    r.SetAgentYPos(Pos.y());
    r.SetAgentMaximized(Maximized);
}

void TMainFrm::StoreQueueStatusOpen(bool Open)
{
    TAgentRegistry r;
    r.SetQueueStatusOpen(Open);
}
