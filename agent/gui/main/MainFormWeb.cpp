// The main window's web commands: pages in web panels (ShowURL), the answer portal with the
// active contact's search text, co-browsing in the agent's browser and the evaluation survey.
#include "agent/gui/main/MainForm.h"

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/maincores/WebLinksU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/shell/ShellU.h"

#include "QxCommon/SystemU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QProcess>

namespace {
const QString PortalPanelId = QStringLiteral("AnswerPortalFrame");
const QString SurveyPanelId = QStringLiteral("AgentEvalSurveyFrame");
// Shown by both co-browsing commands when they find no base address to build their link from.
const QString NoCoBrowseConfig =
    QStringLiteral("Configuration to initiate co-browsing without a session key is missing. Please contact your "
                   "system administrator.[14067]");

// Tries the application's own Exception first because its Message() is used as it stands. Other
// exceptions give only what(), whose bytes are read as UTF-8.
QString ExceptionMessage(const std::exception& E)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&E))
        return ours->Message();
    return QString::fromUtf8(E.what());
}
} // namespace

void TMainFrm::BindWebCommands()
{
    // A name without an action is skipped, so a window lacking one of these commands still binds
    // the others.
    const auto bind = [this](const char* Name, void (TMainFrm::*Handler)()) {
        if (TFrmAction* a = Action(QLatin1String(Name)))
            a->OnExecute = [this, Handler] { (this->*Handler)(); };
    };
    bind("actCoBrowse", &TMainFrm::actCoBrowseExecute);
    bind("actCobConfig", &TMainFrm::actCobConfigExecute);
    bind("actCoBrowseStop", &TMainFrm::actCoBrowseStopExecute);
    bind("actAgentEvalSurvey", &TMainFrm::actAgentEvalSurveyExecute);
}

// True means that a web panel was there and Navigate returned without throwing, not that the page
// has loaded. A std::exception thrown on the way ends here as a log entry and false, so callers
// need no handler of their own for it.
bool TMainFrm::ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName, bool PanelFocus,
                       const QString& PostData, const QString& Headers)
{
    const QString fn = QStringLiteral("ShowURL");
    // The panel is registered under the converted name. A later lookup has to pass its id through
    // WebPanelName too, as actAgentEvalSurveyExecute does.
    const QString id = WebPanelName(PanelId);
    try {
        TBasePanel* panel = ShowOrRegisterPanel(TMainPanelKind::mpkWeb, id, PanelName, true);
        // The cast yields null both for a missing panel and for a panel that is no web panel, so
        // one test covers the two.
        auto* web = dynamic_cast<IWebPanel*>(panel);
        if (!web)
            throw Exception(QStringLiteral("No web panel"));
        if (!PanelName.trimmed().isEmpty())
            panel->SetCaption(PanelName);
        web->Navigate(URL, PostData, Headers);
        if (PanelFocus)
            TrySetFocus(panel);
        LogDebug(fn, QStringLiteral("Opening URL:"), {URL});
        return true;
    } catch (const std::exception& e) {
        LogError(fn, QStringLiteral("Failed to show URL \"%1\". Headers:\"%2\" PanelId:\"%3\", PanelName:\"%4\", "
                                    "error:\"%5\"")
                         .arg(URL, Headers, id, PanelName, ExceptionMessage(e)));
        return false;
    }
}

// For callers that don't need the outcome; a failure has already been logged by ShowPortalResult.
void TMainFrm::ShowPortal(int PortalId) { ShowPortalResult(PortalId); }

bool TMainFrm::ShowPortalResult(int PortalId)
{
    try {
        bool focus = true;
        const QString phrase = PortalPhrase(GetActiveContact(), focus);
        TBasePanel* panel = ShowOrRegisterPanel(TMainPanelKind::mpkAnswerPortal, WebPanelName(PortalPanelId),
                                                QStringLiteral("Answer portal"), true);
        auto* portal = dynamic_cast<IAnswerPortalPanel*>(panel);
        if (!portal)
            throw Exception(QStringLiteral("No answer-portal panel"));
        // Set before ShowPortal is called, so that a portal reported as opened during that call is
        // recorded as well.
        portal->SetOnPortalOpened([this](int Id) { FOpenedAnswerPortal = QString::number(Id); });
        return portal->ShowPortal(QString::number(PortalId), phrase, focus);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("ShowPortal"), ExceptionMessage(e));
        return false;
    }
}

// The setting "default" goes straight to the system's browser. Another setting is tried first, and
// its failure is logged before the same fallback. Without a session user the setting and the path
// are both empty, so the missing browser is logged and the default one opens the link.
void TMainFrm::OpenUrlWithSetBrowser(const QString& URL)
{
    const QString fn = QStringLiteral("OpenUrlWithSetBrowser");
    TAgentUser* user = SessionAgentUser();
    const QString setting = user ? user->GetSetting(QStringLiteral("pref_ext_browser")) : QString();
    if (setting != QLatin1String("default")) {
        const QString path = user ? user->GetBrowserPath(setting) : QString();
        QString failure;
        if (path.isEmpty())
            failure = QStringLiteral("Browser, ") + setting +
                      QStringLiteral(", configured in client settings does not seem to be installed.");
        else {
            // Program and arguments, never a shell: the URL stays one argument, the last.
            QStringList argv = BrowserArgv(path, URL);
            // takeFirst needs a non-empty list. An empty one means there is nothing to start and
            // is treated like a failed start.
            if (!argv.isEmpty()) {
                const QString program = argv.takeFirst();
                // Returning here keeps the link from being opened a second time by the fallback
                // below. The result tells only that the process started, not that the page was
                // shown.
                if (QProcess::startDetached(program, argv))
                    return;
            }
            failure = QStringLiteral("Failed to open link in browser: ") + setting + QStringLiteral(" at path: ") + path;
        }
        LogError(fn, failure + QStringLiteral("\r\n Trying to open link with the default browser."));
    }
    ShellOpenFile(URL, false);
}

namespace {
TCoBrowseSettings CoBrowseSettings(const std::function<QString(const QString&)>& Config)
{
    // The values are matched to the members of TCoBrowseSettings by position, so their order here
    // must follow the order of the declaration.
    return {Config(QStringLiteral("cobConfigAddress")), Config(QStringLiteral("cobSessionTimeout")),
            Config(QStringLiteral("cobMouseFilterRate")), Config(QStringLiteral("cobHtmlRefreshRate"))};
}
} // namespace

void TMainFrm::actCoBrowseExecute()
{
    TQxContact* c = GetActiveContact();
    if (!c)
        return;
    const TCurrentContactsType type = c->CurrentContactsType();
    // In an outgoing consultation the co-browsing belongs to the contact the consultation was
    // started from. If consultation 12 is paired with contact 7, the link is made for 7; for other
    // contact types the contact's own id is used.
    const int id = type == ctConsultAgentOut || type == ctConsultOutbound ? c->PairedContactId() : c->ContactId();
    QString url;
    // The result decides whether url may be used: it is opened only for Open. A missing base
    // address is shown to the agent, while a missing contact id is only logged.
    switch (CoBrowseUrl(id, c->GetUdataValue(QStringLiteral("coopSessionKey")),
                        CoBrowseSettings([this](const QString& N) { return UserConfig(N); }), url)) {
    case TCoBrowseLink::Open:
        OpenUrlWithSetBrowser(url);
        break;
    case TCoBrowseLink::NoBase:
        ShowInformation(QString(), NoCoBrowseConfig);
        break;
    case TCoBrowseLink::None:
        LogDebug(QStringLiteral("actCoBrowseExecute"), QStringLiteral("No contact id to co-browse with"));
        break;
    }
}

void TMainFrm::actCobConfigExecute()
{
    const QString base = UserConfig(QStringLiteral("cobConfigAddress"));
    // The page name is appended as it stands, so the configured address is expected without a
    // slash at its end: "base" gives "base/agent.html".
    if (base.isEmpty())
        ShowInformation(QString(), NoCoBrowseConfig);
    else
        OpenUrlWithSetBrowser(base + QStringLiteral("/agent.html"));
}

void TMainFrm::actCoBrowseStopExecute()
{
    TQxContact* c = GetActiveContact();
    if (!c || !FAgent)
        return;
    const QString key = c->GetUdataValue(QStringLiteral("coopSessionKey"));
    // An empty session key means the contact has no co-browsing session to stop, so no message
    // goes out.
    if (!key.isEmpty())
        FAgent->Send(std::make_unique<MStopCobrowsing>(key));
}

void TMainFrm::actAgentEvalSurveyExecute()
{
    const QString url = SurveyUrl(UserConfig(QStringLiteral("agentEvalSurveyAddress")),
                                  UserConfig(QStringLiteral("agentEvalSurveyPort")));
    // Without a usable survey address the command ends silently, before any user data is
    // collected.
    if (url.isEmpty())
        return;
    TAgentUser* user = SessionAgentUser();
    // The password travels in the post data. ShowURL logs the address, and on failure the headers
    // too, but not the post data.
    const QString post = SurveyPostData(user ? user->UserName() : QString(), UserConfig(QStringLiteral("systemId")),
                                        UserConfig(QStringLiteral("agentEvalSurveyDays")),
                                        UserConfig(QStringLiteral("agentEvalSurveyUserName")),
                                        user ? user->FAgentEvalSurveyPassword : QString());
    ShowURL(url, SurveyPanelId, QStringLiteral("Vazad evaluation - survey"), false, post, SurveyHeaders());
    // ShowURL returns only a bool, so the panel is looked up again by its converted name. If it
    // could not be opened, the cast gives null and the step is skipped.
    if (auto* web = dynamic_cast<IWebPanel*>(pmFuncArea->GetPanel(WebPanelName(SurveyPanelId), false)))
        web->SetAllowNewWindows(true);
}
