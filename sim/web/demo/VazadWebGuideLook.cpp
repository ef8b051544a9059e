// A look at the web panels and the information guide, run by hand and by scripts/demo (under Xvfb
// with a window manager and a session bus, or offscreen): Vazad's real main window logged in
// against the simulated contact-centre and application servers and the simulated intranet, all in
// this process. A mail is offered and the answer portal opens on its preview (the intranet's record
// shows the query and the POST); the guide is searched with a call's data and a topic shown; an
// intranet page is opened through automation-call's ShowURL (another process on the session bus).
// A failed page's red bar is shown in panel "Bad"; a file: address through automation-call is
// refused. Prints the records and saves the pictures. Usage: vazad-web-guide-look [--stay |
// --root-notice] AUTOMATION-CALL [folder]. With --stay (the X check) it then shows the form in
// panel "Intranet", focused, and prints "ready"; once the text typed through the X server is in
// the form it moves the panel to another column, maximises it and the window, prints what the
// form still holds, focuses the guide and prints "click X Y" (the form's field on the screen);
// the click through the X server activates the page's panel ("tab activated"); Return then
// submits the form ("submitted <query>"); last the evaluation survey is opened and its pop-up
// shown. With --root-notice it opens one page and prints the panel's notice (run as root).
#include "sim/appserver/demo/VazadLook.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "sim/web/SimWebServer.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/Registry.h"

#include "agent/automation/QxAgentCOMStartU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/guide/InfoGuideFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/web/HTMLFrame.h"
#include "agent/session/QxUserU.h"
#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/webview/WebBrowserU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "sim/ccserver/CcContactModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QProcess>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <cstdio>
#include <optional>
#include <functional>

namespace {

using namespace vazadlook;


// The result of a script in Panel's page (invalid when none came).
QVariant Eval(THTMLPanel* Panel, const QString& Script)
{
    std::optional<QVariant> got;
    Panel->View()->page()->runJavaScript(Script, [&got](const QVariant& V) { got = V; });
    WaitFor([&got] { return got.has_value(); });
    return got.value_or(QVariant());
}

// Waits at most Ms for Done, keeping the window alive (the X check's own steps take their time).
bool WaitLong(const std::function<bool()>& Done, int Ms)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

QString RunAutomationCall(const QString& Program, const QStringList& Args)
{
    QProcess caller;
    caller.start(Program, Args);
    WaitFor([&caller] { return caller.state() == QProcess::NotRunning; });
    return (QString::fromUtf8(caller.readAllStandardOutput()).trimmed() + QLatin1Char(' ') +
            QString::fromUtf8(caller.readAllStandardError()).trimmed())
        .trimmed();
}

void PrintRequests(const simweb::TSimWebServer& Web, const QString& Path)
{
    for (const simweb::TRequest& r : Web.RequestsTo(Path))
        Print(QStringLiteral("  %1 %2?%3 body \"%4\"").arg(r.Method, r.Path, r.Query, QString::fromUtf8(r.Body)));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(scratch.filePath(QStringLiteral("HKLM.reg"))));
    qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(scratch.filePath(QStringLiteral("HKCU.reg"))));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool stay = args.removeAll(QStringLiteral("--stay")) > 0;
    const bool rootNotice = args.removeAll(QStringLiteral("--root-notice")) > 0;
    if (args.isEmpty()) {
        Print(QStringLiteral("usage: vazad-web-guide-look [--stay] AUTOMATION-CALL [picture folder]"));
        return 2;
    }
    const QString automationCall = args.at(0);
    const QString folder = args.value(1);
    if (!folder.isEmpty())
        QDir().mkpath(folder);

    TQxMasterLogger master{QStringLiteral("Vazad")};
    simweb::TSimWebServer web;
    simappserver::TSimAppServer appServer;
    ccsim::TCcServer cc;
    ccsim::TCcContactModel model{cc};
    if (!web.Start() || !StartPeers(appServer, cc, scratch)) {
        Print(QStringLiteral("the simulators did not start"));
        return 1;
    }
    appServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    appServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name, "
                                       "right_gui_description, object_class_gui_description) "
                                       "VALUES ('agent1', 'guide', 'view', 'view', 'guide')"));
    appServer.Db().Exec(QStringLiteral("DELETE FROM answer_portals"));
    appServer.Db().Exec(QStringLiteral("INSERT INTO answer_portals(agent_name, portal_id, gui_description, url) "
                                       "VALUES ('agent1', 7, 'Products', '%1')")
                            .arg(web.Url(QStringLiteral("/portal"))));
    // The evaluation survey on the intranet (its port after the host; the seeded systemId "sys7").
    for (const auto& [name, value] : {std::pair{QStringLiteral("agentEvalSurveyAddress"), QStringLiteral("http://127.0.0.1/survey")},
                                      std::pair{QStringLiteral("agentEvalSurveyPort"), QString::number(web.Port())},
                                      std::pair{QStringLiteral("agentEvalSurveyUserName"), QStringLiteral("a b")},
                                      std::pair{QStringLiteral("agentEvalSurveyDays"), QStringLiteral("30")}})
        appServer.Db().Exec(QStringLiteral("INSERT INTO client_params(application, agent_name, param_name, param_value) "
                                           "VALUES ('agent', 'agent1', '%1', '%2')")
                                .arg(name, value));
    appServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name, "
                                       "right_gui_description, object_class_gui_description) "
                                       "VALUES ('agent1', 'agentEvalSurvey', 'view', 'view', 'agentEvalSurvey')"));
    appServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES ('eval_survey_password', 'p&w')"));
    TQxUser::SetProgramParameters(QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
    TQxScriptedDialogs boxes;
    SetQxDialogs(&boxes);

    // The automation objects on the session bus, as the program entry starts them.
    std::unique_ptr<TAgentAutomation> automation = StartAgentAutomation(QDBusConnection::sessionBus(), false);
    TVazadWindow window;
    window.Create();
    TMainFrm* frm = window.Window();
    if (window.Terminated() || !frm || !frm->Initialized()) {
        Print(QStringLiteral("Vazad did not start: ") + boxes.Texts().join(QLatin1Char(' ')));
        return 1;
    }
    frm->show();
    frm->setGeometry(20, 20, 1200, 760);
    WaitFor([frm] { return frm->Agent()->GetFuncIsActive(afSetWorkLevel); });
    Print(QStringLiteral("Vazad logged in as agent1; the intranet at ") + web.Url(QString()));
    if (rootNotice) {
        // As root without the sandbox's opt-out the engine would end the process: the panel says so.
        frm->ShowURL(web.Url(QStringLiteral("/page.html")), QStringLiteral("Intranet"), QStringLiteral("Intranet"),
                     false, QString(), QString());
        auto* p = qobject_cast<THTMLPanel*>(frm->PanelManager()->GetPanel(QStringLiteral("URL_Intranet"), false));
        auto* notice = p ? p->findChild<QLabel*>(QStringLiteral("lblNotice")) : nullptr;
        Settle(500);
        Print(QStringLiteral("notice: ") + (notice && notice->isVisible() ? notice->text() : QStringLiteral("none")));
        Print(QStringLiteral("page requests: ") + QString::number(web.RequestsTo(QStringLiteral("/page.html")).size()));
        Picture(frm, folder, QStringLiteral("vazad-web-root-notice.png"), false, 300);
        Print(QStringLiteral("still running"));
        return 0;
    }

    // A mail is offered; the answer portal opens on its preview.
    ccsim::TCcContact mail;
    mail.ContactId = 21;
    mail.Status = QStringLiteral("active");
    mail.Type = QStringLiteral("emailserver");
    mail.Data = {qMakePair(QStringLiteral("media"), QStringLiteral("email")),
                 qMakePair(QStringLiteral("direction"), QStringLiteral("incoming"))};
    mail.Data << qMakePair(QStringLiteral("contactSourceType"), QStringLiteral("emailserver"))
              << qMakePair(QStringLiteral("emailHdrSubject"), QStringLiteral("Router"))
              << qMakePair(QStringLiteral("emailRecvPreview"), QStringLiteral("router lights"));
    model.SetContacts({mail});
    model.SendState();
    if (!WaitFor([frm] { return frm->GetActiveContact() && frm->Action(QStringLiteral("actAnswerPortal"))->isEnabled(); })) {
        Print(QStringLiteral("the mail did not arrive"));
        return 1;
    }
    Print(QStringLiteral("mail 21 \"router lights\" is active; its pop opens answer portal 7"));
    // What the pop of a mail does when its configuration names a portal.
    frm->ShowPortal(7);
    // The panel opens on the portal, then the pop's phrase is POSTed to it.
    if (!WaitFor([&web] {
            for (const simweb::TRequest& r : web.RequestsTo(QStringLiteral("/portal")))
                if (r.Method == QLatin1String("POST"))
                    return true;
            return false;
        })) {
        Print(QStringLiteral("the portal was not asked for the mail's preview"));
        PrintRequests(web, QStringLiteral("/portal"));
        return 1;
    }
    Print(QStringLiteral("-- the intranet's record of the portal --"));
    PrintRequests(web, QStringLiteral("/portal"));
    Picture(frm, folder, QStringLiteral("vazad-answer-portal.png"), false, 500);

    // A call's pop: the guide searched with its data, the one headline's topic shown.
    appServer.Db().Exec(QStringLiteral("INSERT INTO client_params(application, agent_name, param_name, param_value) "
                                       "VALUES ('agent', 'agent1', 'guide', '4')"));
    ccsim::TCcContact call;
    call.ContactId = 22;
    call.Status = QStringLiteral("active");
    call.Type = QStringLiteral("inbound");
    call.Data << qMakePair(QStringLiteral("contactSourceType"), QStringLiteral("inbound"))
              << qMakePair(QStringLiteral("Ani"), QStringLiteral("+4685550102"))
              << qMakePair(QStringLiteral("Errand"), QStringLiteral("support"))
              << qMakePair(QStringLiteral("Product"), QStringLiteral("router"));
    model.SetContacts({call});
    model.SendState();
    WaitFor([frm] { return frm->GetActiveContact() && frm->GetActiveContact()->ContactId() == 22; });
    Print(QStringLiteral("call 22 (Errand=support, Product=router) is active; the agent opens the guide"));
    frm->Action(QStringLiteral("actInfoGuide"))->trigger();
    auto* guide = qobject_cast<TInfoGuidePanel*>(frm->PanelManager()->GetPanel(QStringLiteral("InfoGuide"), false));
    if (!guide) {
        Print(QStringLiteral("no guide panel"));
        return 1;
    }
    // Without the client setting read yet, the search runs here with the same data.
    if (guide->Headlines()->count() == 0)
        guide->SearchGuide(4, {QStringLiteral("Errand=support"), QStringLiteral("Product=router")});
    // Two headlines wait for a choice: the agent clicks the first.
    if (guide->Headlines()->count() > 0) {
        const QRect first = guide->Headlines()->visualItemRect(guide->Headlines()->item(0));
        QTest::mouseClick(guide->Headlines()->viewport(), Qt::LeftButton, {}, first.center());
    }
    WaitFor([guide] { return !guide->Topic()->toPlainText().isEmpty(); });
    Print(QStringLiteral("guide \"%1\": %2; topic \"%3\"")
              .arg(guide->Guides()->currentText(), guide->Result()->title(), guide->Topic()->toPlainText()));
    Picture(frm, folder, QStringLiteral("vazad-info-guide.png"), false, 500);
    guide->SetGuiMode(gmMaximized);
    Picture(frm, folder, QStringLiteral("vazad-info-guide-maximised.png"), false, 500);
    guide->SetGuiMode(gmNormal);

    // Another program on the session bus asks for an intranet page.
    QProcess caller;
    caller.start(automationCall, {QStringLiteral("--service"), QStringLiteral("QxAgent.TQxAgentCOM"),
                                  QStringLiteral("QxAgent.TQxAgentCOM"), QStringLiteral("ShowURL"),
                                  web.Url(QStringLiteral("/page.html")), QStringLiteral("Intranet"),
                                  QStringLiteral("Intranet")});
    WaitFor([&caller] { return caller.state() == QProcess::NotRunning; });
    Print(QStringLiteral("automation-call ... ShowURL: ") + QString::fromUtf8(caller.readAllStandardOutput()).trimmed() +
          QString::fromUtf8(caller.readAllStandardError()).trimmed());
    auto* page = qobject_cast<THTMLPanel*>(frm->PanelManager()->GetPanel(QStringLiteral("URL_Intranet"), false));
    if (!page || !WaitFor([page] { return page->View() && page->View()->title() == QLatin1String("Intranet"); })) {
        Print(QStringLiteral("the intranet page did not show"));
        return 1;
    }
    Print(QStringLiteral("-- the intranet's record of the page --"));
    PrintRequests(web, QStringLiteral("/page.html"));
    Picture(frm, folder, QStringLiteral("vazad-intranet-page.png"), false, 500);

    // A page the intranet does not have: the panel's bar turns red with the status's name.
    frm->ShowURL(web.Url(QStringLiteral("/status/404")), QStringLiteral("Bad"), QStringLiteral("Bad"), true,
                 QString(), QString());
    auto* bad = qobject_cast<THTMLPanel*>(frm->PanelManager()->GetPanel(QStringLiteral("URL_Bad"), false));
    WaitFor([bad] { return bad && bad->View() && !bad->View()->page()->isLoading() &&
                           bad->View()->url().path() == QLatin1String("/status/404") &&
                           !bad->ProgressBar()->isHidden(); });
    Print(QStringLiteral("panel Bad: /status/404, its bar described \"%1\"")
              .arg(bad ? bad->ProgressBar()->accessibleDescription() : QString()));
    Picture(frm, folder, QStringLiteral("vazad-web-error-bar.png"), false, 500);

    // A file: address from another program is refused: no panel, nothing loaded.
    const int requestsBefore = int(web.Requests().size());
    const QString fileAnswer = RunAutomationCall(
        automationCall, {QStringLiteral("--service"), QStringLiteral("QxAgent.TQxAgentCOM"),
                         QStringLiteral("QxAgent.TQxAgentCOM"), QStringLiteral("ShowURL"),
                         QStringLiteral("file:///etc/passwd"), QStringLiteral("Files"), QStringLiteral("Files")});
    Settle(300);
    // The panel is opened before the address is refused (the window's order): it shows no page.
    auto* files = qobject_cast<THTMLPanel*>(frm->PanelManager()->GetPanel(QStringLiteral("URL_Files"), false));
    const QString filesPage = !files ? QStringLiteral("no panel")
                              : files->View() && !files->View()->url().isEmpty() && files->View()->url() != QUrl(QStringLiteral("about:blank"))
                                  ? files->View()->url().toString()
                                  : QStringLiteral("no page");
    Print(QStringLiteral("automation-call ... ShowURL file:///etc/passwd: %1; panel URL_Files: %2; new requests: %3")
              .arg(fileAnswer, filesPage)
              .arg(int(web.Requests().size()) - requestsBefore));
    if (!stay)
        return 0;

    // For the X check: the form focused for keys from the X server.
    frm->ShowURL(web.Url(QStringLiteral("/form.html")), QStringLiteral("Intranet"), QString(), true, QString(),
                 QString());
    WaitFor([page] { return page->View()->title() == QLatin1String("Form") && !page->View()->page()->isLoading(); });
    frm->activateWindow();
    Settle(300);
    Print(QStringLiteral("ready"));
    {
        QWidget* f = QApplication::focusWidget();
        Print(QStringLiteral("focus: ") + (f ? QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(' ') + f->objectName() : QStringLiteral("none")) +
              QStringLiteral(" active: ") + (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : QStringLiteral("none")));
    }
    const QString nameValue = QStringLiteral("document.getElementById('name').value");
    if (!WaitLong([&] { return Eval(page, nameValue).toString() == QLatin1String("Anna"); }, 80000)) {
        Print(QStringLiteral("no text typed: \"") + Eval(page, nameValue).toString() + QLatin1Char('"'));
        return 1;
    }
    Print(QStringLiteral("typed Anna"));

    // The panel moves to a column where neither it nor the guide is, is maximised and restored;
    // the window is maximised.
    TPanelManager* mgr = frm->PanelManager();
    if (mgr->ColumnCount() < 3)
        mgr->SetColumnCount(3);
    const int formRequests = int(web.RequestsTo(QStringLiteral("/form.html")).size());
    const int from = page->PanelPosition() - 1;
    int to = 0;
    while (to == from || to == guide->PanelPosition() - 1)
        ++to;
    const bool moved = to < mgr->ColumnCount() && mgr->DropTab(mgr->GetPageControl(to), mgr->GetPageControl(from), QPoint(5, 5));
    Settle(300);
    const QString afterMove = Eval(page, nameValue).toString();
    page->SetGuiMode(gmMaximized);
    Settle(300);
    const QString maximised = Eval(page, nameValue).toString();
    page->SetGuiMode(gmNormal);
    frm->showMaximized();
    WaitFor([frm] { return frm->isMaximized(); });
    Settle(500);
    Print(QStringLiteral("moved from column %1 to %2: %3; the form held \"%4\" after the move, \"%5\" maximised, "
                         "\"%6\" with the window maximised; page %7; form requests %8 -> %9")
              .arg(from + 1)
              .arg(to + 1)
              .arg(moved && page->PanelPosition() - 1 == to ? QStringLiteral("yes") : QStringLiteral("no"))
              .arg(afterMove, maximised, Eval(page, nameValue).toString(), page->View()->url().path())
              .arg(formRequests)
              .arg(web.RequestsTo(QStringLiteral("/form.html")).size()));

    // The guide has the focus; the X check clicks into the form's field.
    guide->FreeText()->setFocus();
    WaitFor([mgr, guide] { return mgr->ActivePanel() == guide; });
    const QVariantList box =
        Eval(page, QStringLiteral("(function(){var r=document.getElementById('name').getBoundingClientRect();"
                                  "return [r.left, r.top, r.height];})()"))
            .toList();
    const QPoint field = page->View()->mapToGlobal(
        QPoint(int(box.value(0).toDouble()) + 8, int(box.value(1).toDouble() + box.value(2).toDouble() / 2)));
    Print(QStringLiteral("active panel: ") + (mgr->ActivePanel() ? mgr->ActivePanel()->Name() : QString()));
    Print(QStringLiteral("click %1 %2").arg(field.x()).arg(field.y()));
    if (!WaitLong([&] { return mgr->ActivePanel() == page && page->isAncestorOf(QApplication::focusWidget()); }, 60000)) {
        Print(QStringLiteral("the click did not activate the page's panel"));
        return 1;
    }
    Print(QStringLiteral("tab activated: ") + mgr->ActivePanel()->Name());

    QElapsedTimer t;
    t.start();
    while (web.RequestsTo(QStringLiteral("/submitted")).isEmpty() && t.elapsed() < 80000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    {
        QWidget* f = QApplication::focusWidget();
        Print(QStringLiteral("focus at the end: ") + (f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("none")));
        page->View()->page()->runJavaScript(QStringLiteral("document.getElementById('name').value"),
                                            [](const QVariant& v) { Print(QStringLiteral("typed: ") + v.toString()); });
        Settle(500);
    }
    const QList<simweb::TRequest> sent = web.RequestsTo(QStringLiteral("/submitted"));
    if (sent.isEmpty()) {
        Print(QStringLiteral("the form was not submitted"));
        return 1;
    }
    Print(QStringLiteral("submitted ") + sent.front().Query);

    // The evaluation survey: the log-in POSTed to the configured port, then the page's pop-up on
    // its session in a window of ours.
    frm->Action(QStringLiteral("actAgentEvalSurvey"))->trigger();
    if (!WaitFor([&web] { return !web.RequestsTo(QStringLiteral("/survey")).isEmpty(); })) {
        Print(QStringLiteral("the survey was not asked for"));
        return 1;
    }
    const simweb::TRequest login = web.RequestsTo(QStringLiteral("/survey")).front();
    Print(QStringLiteral("survey %1 port %2 body \"%3\"").arg(login.Method).arg(web.Port()).arg(QString::fromUtf8(login.Body)));
    auto* survey = qobject_cast<THTMLPanel*>(frm->PanelManager()->GetPanel(QStringLiteral("URL_AgentEvalSurveyFrame"), false));
    WaitFor([survey] { return survey && survey->View() && survey->View()->title() == QLatin1String("Survey") &&
                              !survey->View()->page()->isLoading(); });
    // A click of the mouse on the link: a page opens a window only at the user's gesture.
    if (survey) {
        const QVariantList box = Eval(survey, QStringLiteral("(function(){var r=document.getElementById('open')"
                                                             ".getBoundingClientRect();return [r.left, r.top, r.height];})()"))
                                     .toList();
        QWidget* target = survey->View()->focusProxy() ? survey->View()->focusProxy() : survey->View();
        if (box.size() == 3) {
            const QPoint at(int(box[0].toDouble()) + 3, int(box[1].toDouble() + box[2].toDouble() / 2));
            // The engine may drop a click that comes early: clicked again while no pop-up was asked for.
            for (int i = 0; i < 20 && web.RequestsTo(QStringLiteral("/survey/popup")).isEmpty(); ++i) {
                QTest::mouseClick(target, Qt::LeftButton, {}, at);
                WaitLong([&web] { return !web.RequestsTo(QStringLiteral("/survey/popup")).isEmpty(); }, 3000);
            }
        }
    }
    WaitFor([&web] { return !web.RequestsTo(QStringLiteral("/survey/popup")).isEmpty(); });
    const QList<simweb::TRequest> popup = web.RequestsTo(QStringLiteral("/survey/popup"));
    Print(QStringLiteral("survey pop-up cookie \"%1\"")
              .arg(popup.isEmpty() ? QString() : popup.front().Headers.value(QStringLiteral("cookie"))));
    // The pop-up is a window of ours on the screen (exposed under the X server's window manager).
    const bool shown = WaitFor([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TWebWindow*>(w) && w->isVisible() && w->windowTitle() == QLatin1String("Questions") &&
                w->windowHandle() && w->windowHandle()->isExposed())
                return true;
        return false;
    });
    Print(shown ? QStringLiteral("survey pop-up \"Questions\" shown") : QStringLiteral("no survey pop-up shown"));
    Picture(frm, folder, QStringLiteral("vazad-survey.png"), false, 300);
    // The pop-up windows are the program's own top-level windows: closed and freed before the web
    // profile goes with the application (a page outliving its profile is left half torn down).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TWebWindow*>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
