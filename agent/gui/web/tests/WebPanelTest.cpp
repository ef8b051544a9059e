// Web panels as the program opens them: the entry's window (the real TMainFrm, offscreen) logged
// in against the simulated contact-centre and application servers, its web panels loading pages
// from the simulated intranet (sim/web), whose record of requests is the oracle.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/web/AnswerPortalFrame.h"
#include "agent/gui/web/HTMLFrame.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/webview/WebBrowserU.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/web/SimWebServer.h"
#include "platform/shell/ShellU.h"

#include "QxCommon/md5.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <optional>

using namespace ixotest;

namespace {

struct TRecordingOpener : IShellOpener {
    QStringList Opened;
    bool Open(const QUrl& Url) override
    {
        Opened << Url.toString(QUrl::FullyEncoded);
        return true;
    }
    bool OpenWith(const QUrl&) override { return false; }
};

class WebPanels : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        // The engine's sandbox cannot run as root (CI runs as root); read when the engine starts.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        ASSERT_TRUE(Web.Start());
        TVazadWindowTest::SetUp();
        // The portals on the simulated intranet.
        Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM answer_portals"));
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO answer_portals(agent_name, portal_id, gui_description, "
                                                 "url) VALUES ('agent1', 7, 'Products', '%1'), "
                                                 "('agent1', 3, 'Billing', '%2')")
                                      .arg(Web.Url(QStringLiteral("/portal")), Web.Url(QStringLiteral("/portal2"))));
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TWebWindow*>(w))
                delete w;
        TVazadWindowTest::TearDown();
    }
    void Start()
    {
        TVazadWindowTest::Start();
        QApplication::setActiveWindow(Frm);
    }
    THTMLPanel* Panel(const QString& Id) const
    {
        return qobject_cast<THTMLPanel*>(Frm->PanelManager()->GetPanel(Id, false));
    }
    // The panel finished loading Path (its bar hidden, or red after a failure).
    static bool Loaded(THTMLPanel* P, const QString& Path)
    {
        return P && P->View() && P->View()->url().path() == Path && !P->View()->page()->isLoading();
    }
    // What the pages asked for: the engine fetches a site's icon on its own, at a time of its
    // choosing (late on a loaded machine), so that request counts for no page.
    QList<simweb::TRequest> PageRequests() const
    {
        QList<simweb::TRequest> out;
        for (const simweb::TRequest& r : Web.Requests())
            if (r.Path != QLatin1String("/favicon.ico"))
                out << r;
        return out;
    }
    QList<TWebWindow*> WebWindows() const
    {
        QList<TWebWindow*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* ww = qobject_cast<TWebWindow*>(w))
                out << ww;
        return out;
    }
    // The result of a script run in P's page.
    static QVariant Eval(THTMLPanel* P, const QString& Script)
    {
        std::optional<QVariant> got;
        P->View()->page()->runJavaScript(Script, [&got](const QVariant& V) { got = V; });
        if (!waitFor([&] { return got.has_value(); }))
            return QVariant();
        return *got;
    }
    // A click by script: no user's gesture.
    static void Click(THTMLPanel* P, const char* Id)
    {
        P->View()->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(Id)));
    }
    // A click of the mouse on the element (the user's gesture); the presses the page saw. Offscreen,
    // the engine may drop a click that comes early: the page counts the presses it gets, and the
    // element is clicked again only while the page has seen none (so a slow click is never doubled).
    static int UserClick(THTMLPanel* P, const char* Id)
    {
        QVariantList box;
        // The page may still be taking the place of the one before.
        waitFor([&] {
            box = Eval(P, QStringLiteral("(function(){var e=document.getElementById('%1');if(!e)return 0;"
                                         "var r=e.getBoundingClientRect();return [r.left, r.top, r.height];})()")
                              .arg(QLatin1String(Id)))
                      .toList();
            return box.size() == 3;
        });
        if (box.size() != 3)
            return 0;
        QWidget* target = P->View()->focusProxy() ? P->View()->focusProxy() : P->View();
        const QPoint at(int(box[0].toDouble()) + 3, int(box[1].toDouble() + box[2].toDouble() / 2));
        Eval(P, QStringLiteral("window.presses=0;if(!window.countsPresses){window.countsPresses=true;"
                               "document.addEventListener('mousedown',function(){window.presses++;},true);}0"));
        // A click that takes the panel to another page has been seen, once at least.
        const QUrl page = P->View()->url();
        int seen = 0;
        const auto look = [&] {
            if (P->View()->url() != page)
                seen = std::max(seen, 1);
            else
                seen = Eval(P, QStringLiteral("window.presses")).toInt();
            return seen > 0;
        };
        for (int i = 0; i < 20 && !look(); ++i) {
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            waitFor(look, std::chrono::milliseconds(3000));
        }
        return seen;
    }

    simweb::TSimWebServer Web;
};

// ShowURL opens the page in panel "URL_" + id with its caption; a failed load leaves the red bar
// with the status's name; a scheme other than http and https loads nothing and answers false.
TEST_F(WebPanels, ShowURLLoadsPagesAndNamesFailures)
{
    Start();
    ASSERT_TRUE(Frm->ShowURL(QStringLiteral(" %1 ").arg(Web.Url(QStringLiteral("/page.html"))),
                             QStringLiteral("Intranet"), QStringLiteral("Intranet"), true, QString(), QString()));
    THTMLPanel* p = Panel(QStringLiteral("URL_Intranet"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("Intranet"));
    EXPECT_TRUE(p->AllowNewWindow());
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/page.html")) && p->ProgressBar()->isHidden(); }));
    EXPECT_EQ(Web.RequestsTo(QStringLiteral("/page.html")).size(), 1);

    const struct {
        const char* Path;
        const char* Name;
    } failures[] = {{"/status/404", "HTTP_STATUS_NOT_FOUND"}, {"/status/418", "Unknown error"}};
    for (const auto& f : failures) {
        // The same id reuses the panel; a blank caption keeps the one it has.
        ASSERT_TRUE(Frm->ShowURL(Web.Url(QLatin1String(f.Path)), QStringLiteral("Intranet"), QStringLiteral(" "),
                                 false, QString(), QString()));
        EXPECT_EQ(Panel(QStringLiteral("URL_Intranet")), p);
        ASSERT_TRUE(waitFor([&] { return !p->ProgressBar()->isHidden() && p->ProgressBar()->toolTip() == QLatin1String(f.Name); }))
            << f.Path << ": " << p->ProgressBar()->toolTip().toStdString();
        EXPECT_EQ(p->ProgressBar()->accessibleDescription(), QLatin1String(f.Name));
        EXPECT_EQ(p->Caption(), QStringLiteral("Intranet"));
    }
    const int before = PageRequests().size();
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@example.com", ""})
        EXPECT_FALSE(Frm->ShowURL(QLatin1String(refused), QStringLiteral("Intranet"), QString(), false, QString(),
                                  QString()))
            << refused;
    EXPECT_EQ(PageRequests().size(), before);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Failed to show URL \"file:///etc/passwd\". Headers:\"\" "
                                                  "PanelId:\"URL_Intranet\", PanelName:\"\", error:")));
    // An empty id opens panel "URL".
    ASSERT_TRUE(Frm->ShowURL(Web.Url(QStringLiteral("/page.html")), QString(), QString(), false, QString(), QString()));
    EXPECT_NE(Panel(QStringLiteral("URL")), nullptr);
}

// A page's new window at the user's click: with AllowNewWindow a window of ours adopts the page;
// without it the panel loads it. A file: link in a page loads nothing.
TEST_F(WebPanels, NewWindowsAndLinks)
{
    Start();
    ASSERT_TRUE(Frm->ShowURL(Web.Url(QStringLiteral("/open.html")), QStringLiteral("Opener"), QStringLiteral("Opener"),
                             true, QString(), QString()));
    THTMLPanel* p = Panel(QStringLiteral("URL_Opener"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/open.html")); }));
    ASSERT_TRUE(p->AllowNewWindow());
    ASSERT_GT(UserClick(p, "open"), 0);
    ASSERT_TRUE(waitFor([&] { return WebWindows().size() == 1 && WebWindows().front()->View()->url().path() == QStringLiteral("/popup.html"); }));
    EXPECT_EQ(p->View()->url().path(), QStringLiteral("/open.html"));

    // The pop-up closed (a window of that name would take the page again).
    WebWindows().front()->close();
    ASSERT_TRUE(waitFor([&] { return WebWindows().isEmpty(); }));
    p->SetAllowNewWindows(false);
    ASSERT_GT(UserClick(p, "open"), 0);
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/popup.html")); }));
    EXPECT_TRUE(WebWindows().isEmpty());

    p->Navigate(Web.Url(QStringLiteral("/links.html")), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/links.html")); }));
    Click(p, "file");
    // The click is refused; a page loaded after it shows nothing else happened in between.
    p->Navigate(Web.Url(QStringLiteral("/page.html")), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/page.html")); }));
    EXPECT_EQ(p->View()->url().scheme(), QStringLiteral("http"));
}

// A page opens a window of ours only at the user's gesture and only for an address a panel loads:
// a script's click, a page opening windows as it loads and a click on a data: window open none;
// the user's click on an ordinary pop-up opens it (the intranet saw only the user's pop-ups).
TEST_F(WebPanels, PagesOpenWindowsOnlyAtAGestureAndForAddressesThatLoad)
{
    Start();
    ASSERT_TRUE(Frm->ShowURL(Web.Url(QStringLiteral("/autoopen.html")), QStringLiteral("Opener"),
                             QStringLiteral("Opener"), true, QString(), QString()));
    THTMLPanel* p = Panel(QStringLiteral("URL_Opener"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->AllowNewWindow());
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/autoopen.html")); }));
    ASSERT_TRUE(waitFor([&] { return Eval(p, QStringLiteral("window.tried === 1")).toBool(); }));
    p->Navigate(Web.Url(QStringLiteral("/open.html")), QString(), QString());
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/open.html")); }));
    Click(p, "open");
    Click(p, "data");
    EXPECT_GT(UserClick(p, "data"), 0);
    // The pop-up has a name: a second press shows the page in the same window.
    const int pressed = UserClick(p, "open");
    ASSERT_GT(pressed, 0);
    ASSERT_TRUE(waitFor([&] { return WebWindows().size() == 1; }));
    EXPECT_TRUE(waitFor([&] { return WebWindows().front()->View()->url().path() == QStringLiteral("/popup.html"); }));
    // Only the user's pop-up was asked for (the page's own would have come first).
    EXPECT_LE(Web.RequestsTo(QStringLiteral("/popup.html")).size(), pressed);
    EXPECT_EQ(WebWindows().size(), 1);
    EXPECT_EQ(p->View()->url().path(), QStringLiteral("/open.html"));
}

// Addresses a browser reads as they are: a query with a blank, "|", quotes, braces or a lone "%"
// loads, the server receiving the characters as typed (encoded); a portal whose address holds "|"
// opens. A scheme a panel does not load stays refused whatever it holds.
TEST_F(WebPanels, OrdinaryAddressesLoadAndTheSchemeStillDecides)
{
    Peers.AppServer.Db().Exec(QStringLiteral("UPDATE answer_portals SET url = '%1' WHERE portal_id = 7")
                                  .arg(Web.Url(QStringLiteral("/portal")) + QStringLiteral("?site=a|b")));
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO answer_portals(agent_name, portal_id, gui_description, "
                                             "url) VALUES ('agent1', 9, 'Files', 'file:///etc/passwd')"));
    Start();
    const char* queries[] = {"q=two words", "a=x|y", "q=\"z\"", "f={id}", "p=100%", "all=a b|\"{}\"%"};
    for (const char* q : queries) {
        SCOPED_TRACE(q);
        const qsizetype before = Web.RequestsTo(QStringLiteral("/page.html")).size();
        ASSERT_TRUE(Frm->ShowURL(Web.Url(QStringLiteral("/page.html")) + QLatin1Char('?') + QString::fromUtf8(q),
                                 QStringLiteral("Odd"), QStringLiteral("Odd"), false, QString(), QString()));
        ASSERT_TRUE(waitFor([&] { return Web.RequestsTo(QStringLiteral("/page.html")).size() == before + 1; }));
        const QString sent = Web.RequestsTo(QStringLiteral("/page.html")).back().Query;
        EXPECT_EQ(QUrl::fromPercentEncoding(sent.toLatin1()), QString::fromUtf8(q)) << sent.toStdString();
    }
    EXPECT_FALSE(LogText().contains(QStringLiteral("Only http and https addresses are shown in a panel")));
    for (const char* refused : {"file:///a b|c", "javascript:alert(\"a b\")"})
        EXPECT_FALSE(Frm->ShowURL(QLatin1String(refused), QStringLiteral("Odd"), QString(), false, QString(), QString()))
            << refused;

    Frm->Action(QStringLiteral("actAnswerPortal"))->trigger();
    ASSERT_TRUE(waitFor([&] { return !Web.RequestsTo(QStringLiteral("/portal")).isEmpty(); }));
    EXPECT_EQ(QUrl::fromPercentEncoding(Web.RequestsTo(QStringLiteral("/portal")).front().Query.toLatin1()),
              QStringLiteral("site=a|b"));

    // A portal whose address a panel does not load answers false, loads nothing and leaves its
    // error entry for whoever configured it.
    auto* portals = qobject_cast<TAnswerPortalPanel*>(Panel(QStringLiteral("URL_AnswerPortalFrame")));
    ASSERT_NE(portals, nullptr);
    const int files = portals->Portals()->findText(QStringLiteral("Files"));
    ASSERT_GE(files, 0);
    const qsizetype requests = PageRequests().size();
    EXPECT_FALSE(portals->ShowPortal(portals->Portals()->itemData(files).toString(), QString(), false));
    EXPECT_EQ(PageRequests().size(), requests);
    bool logged = false;
    for (const QString& entry : LogText().split(QStringLiteral("<Loglevel>: ")))
        logged = logged || (entry.startsWith(QLatin1String("ERROR")) && entry.contains(QLatin1String("Failed to show portal \"Files\"")));
    EXPECT_TRUE(logged);
}

// The survey: the port put after the host, the log-in POSTed with every value encoded and the
// form's header, the pop-up on the page's session in a window of ours; the password in no log.
TEST_F(WebPanels, SurveyEndToEnd)
{
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name, "
                                             "right_gui_description, object_class_gui_description) VALUES ('agent1', "
                                             "'agentEvalSurvey', 'view', 'view', 'agentEvalSurvey')"));
    Config(QStringLiteral("agentEvalSurveyAddress"), QStringLiteral("http://127.0.0.1/survey"));
    Config(QStringLiteral("agentEvalSurveyPort"), QString::number(Web.Port()));
    Config(QStringLiteral("agentEvalSurveyUserName"), QStringLiteral("a b"));
    Config(QStringLiteral("agentEvalSurveyDays"), QStringLiteral("30"));
    Config(QStringLiteral("systemId"), QStringLiteral("7"));
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES "
                                             "('eval_survey_password', 'p&w')"));
    Boxes.DefaultAnswer = false;
    Start();
    QAction* survey = Frm->Action(QStringLiteral("actAgentEvalSurvey"));
    ASSERT_TRUE(survey->isEnabled());
    survey->trigger();
    ASSERT_TRUE(waitFor([&] { return Web.RequestsTo(QStringLiteral("/survey")).size() == 1; }));
    const simweb::TRequest login = Web.RequestsTo(QStringLiteral("/survey")).front();
    EXPECT_EQ(login.Method, QStringLiteral("POST"));
    EXPECT_EQ(login.Body, QByteArray("agent=agent1&systemid=7&daystoshow=30&userid=a%20b&password=p%26w"));
    EXPECT_EQ(login.Headers.value(QStringLiteral("content-type")), QStringLiteral("application/x-www-form-urlencoded"));
    THTMLPanel* p = Panel(QStringLiteral("URL_AgentEvalSurveyFrame"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("Vazad evaluation - survey"));
    EXPECT_TRUE(p->AllowNewWindow());
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/survey")); }));
    ASSERT_GT(UserClick(p, "open"), 0);
    ASSERT_TRUE(waitFor([&] { return !Web.RequestsTo(QStringLiteral("/survey/popup")).isEmpty(); }));
    EXPECT_TRUE(Web.RequestsTo(QStringLiteral("/survey/popup")).front().Headers.value(QStringLiteral("cookie"))
                    .contains(QStringLiteral("survey=open")));
    ASSERT_TRUE(waitFor([&] { return WebWindows().size() == 1; }));
    const QString log = LogText();
    EXPECT_FALSE(log.contains(QStringLiteral("p&w")) || log.contains(QStringLiteral("p%26w")));
}

// The answer portal: the command opens the remembered (else first) portal; a phrase goes into the
// query encoded and is posted as it is; the combo opens another portal without the phrase; a move
// opens the selected portal again with the saved phrase.
TEST_F(WebPanels, AnswerPortal)
{
    Start();
    QAction* portal = Frm->Action(QStringLiteral("actAnswerPortal"));
    ASSERT_TRUE(portal->isEnabled());
    portal->trigger();
    auto* p = qobject_cast<TAnswerPortalPanel*>(Panel(QStringLiteral("URL_AnswerPortalFrame")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("Answer portal"));
    ASSERT_EQ(p->Portals()->count(), 2);
    ASSERT_TRUE(waitFor([&] { return Web.RequestsTo(QStringLiteral("/portal")).size() == 1; }));
    EXPECT_EQ(Frm->OpenedAnswerPortal(), QStringLiteral("7"));

    ASSERT_TRUE(p->ShowPortal(QString(), QStringLiteral("two words&more"), true));
    ASSERT_TRUE(waitFor([&] { return Web.RequestsTo(QStringLiteral("/portal")).size() == 2; }));
    simweb::TRequest r = Web.RequestsTo(QStringLiteral("/portal")).back();
    EXPECT_EQ(r.Method, QStringLiteral("POST"));
    EXPECT_EQ(r.Query, QStringLiteral("phrase=two%20words%26more"));
    EXPECT_EQ(r.Body, QByteArray("two words&more"));

    p->Portals()->setCurrentIndex(1);
    Q_EMIT p->Portals()->activated(1);
    ASSERT_TRUE(waitFor([&] { return Web.RequestsTo(QStringLiteral("/portal2")).size() == 1; }));
    r = Web.RequestsTo(QStringLiteral("/portal2")).back();
    EXPECT_EQ(r.Method, QStringLiteral("GET"));
    EXPECT_TRUE(r.Query.isEmpty());
    EXPECT_TRUE(p->SavedPhrase().isEmpty());
    EXPECT_EQ(Frm->OpenedAnswerPortal(), QStringLiteral("3"));

    ASSERT_TRUE(p->ShowPortal(QString(), QStringLiteral("again"), false));
    ASSERT_TRUE(waitFor([&] { return Web.RequestsTo(QStringLiteral("/portal2")).size() == 2; }));
    p->OnMove();
    ASSERT_TRUE(waitFor([&] { return Web.RequestsTo(QStringLiteral("/portal2")).size() == 3; }));
    EXPECT_EQ(Web.RequestsTo(QStringLiteral("/portal2")).back().Query, QStringLiteral("phrase=again"));

    // An id the user lacks keeps the selection, which opens.
    const int before = PageRequests().size();
    EXPECT_TRUE(p->ShowPortal(QStringLiteral("99"), QString(), false));
    ASSERT_TRUE(waitFor([&] { return PageRequests().size() == before + 1; }));
    EXPECT_EQ(PageRequests().back().Path, QStringLiteral("/portal2"));
}

// Co-browsing with the agent's browser set to the desktop's: the contact's key encoded in the
// query and hashed as it is; stopping sends the key to the contact centre.
TEST_F(WebPanels, CoBrowseOpensTheBrowserAndStops)
{
    Config(QStringLiteral("cobConfigAddress"), Web.Url(QString()));
    Config(QStringLiteral("cobSessionTimeout"), QStringLiteral("60"));
    Config(QStringLiteral("cobMouseFilterRate"), QStringLiteral("5"));
    Config(QStringLiteral("cobHtmlRefreshRate"), QStringLiteral("2"));
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                             "VALUES ('agent1', 'pref_ext_browser', 'default')"));
    Start();
    TRecordingOpener opener;
    SetShellOpener(&opener);
    ccsim::TCcContact c;
    c.ContactId = 12;
    c.Status = QStringLiteral("active");
    c.Type = QStringLiteral("inbound");
    c.Data += {QStringLiteral("coopSessionKey"), QStringLiteral("a&b")};
    Model.SetExtraFunctions({QStringLiteral("coBrowse")});
    Model.SetContacts({c});
    Model.SendState();
    ASSERT_TRUE(waitFor([&] {
        return Frm->GetActiveContact() && Frm->Action(QStringLiteral("actCoBrowse"))->isEnabled();
    }));
    Frm->Action(QStringLiteral("actCoBrowse"))->trigger();
    SetShellOpener(nullptr);
    EXPECT_EQ(opener.Opened, QStringList{Web.Url(QStringLiteral("/agent.html?key=a%26b&hash=")) +
                                         TMD5::CreateKey("12##a&b") + QStringLiteral("&timeout=60&rate=5&refresh=2")});
    Frm->Action(QStringLiteral("actCoBrowseStop"))->trigger();
    ASSERT_TRUE(waitFor([&] { return Peers.Cc.Count(QStringLiteral("stopCobrowsing")) == 1; }));
    for (const ccsim::TCcRecord& r : Peers.Cc.Received())
        if (r.Identifier == QLatin1String("stopCobrowsing")) {
            EXPECT_TRUE(r.Text.contains(QLatin1String("a&b"))) << r.Text.toStdString();
        }
    // The key reaches no log.
    ASSERT_TRUE(waitFor([&] { return LogText().contains(QLatin1String("stopCobrowsing")); }));
    EXPECT_FALSE(LogText().contains(QLatin1String("sessionKey=\"a&b\"")));
    EXPECT_TRUE(LogText().contains(QLatin1String("sessionKey=***")));
}

// A page and the text in its form stay when the panel moves to another column and when it is
// maximised and restored: nothing is asked of the intranet again.
TEST_F(WebPanels, MoveAndMaximiseKeepThePageAndItsText)
{
    Start();
    TPanelManager* mgr = Frm->PanelManager();
    if (mgr->ColumnCount() < 2)
        mgr->SetColumnCount(2);
    ASSERT_GE(mgr->ColumnCount(), 2);
    ASSERT_TRUE(Frm->ShowURL(Web.Url(QStringLiteral("/form.html")), QStringLiteral("Intranet"), QStringLiteral("Form"),
                             true, QString(), QString()));
    THTMLPanel* p = Panel(QStringLiteral("URL_Intranet"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/form.html")); }));
    const QString name = QStringLiteral("document.getElementById('name').value");
    Eval(p, name + QStringLiteral(" = 'Anna'"));
    ASSERT_EQ(Eval(p, name).toString(), QStringLiteral("Anna"));
    const int before = PageRequests().size();

    const int from = p->PanelPosition() - 1;
    const int to = from == 0 ? 1 : 0;
    ASSERT_TRUE(mgr->DropTab(mgr->GetPageControl(to), mgr->GetPageControl(from), QPoint(5, 5)));
    ASSERT_EQ(p->PanelPosition() - 1, to);
    EXPECT_EQ(Eval(p, name).toString(), QStringLiteral("Anna")) << "after the move";

    p->SetGuiMode(gmMaximized);
    ASSERT_EQ(p->GuiMode(), gmMaximized);
    EXPECT_EQ(Eval(p, name).toString(), QStringLiteral("Anna")) << "maximised";
    p->SetGuiMode(gmNormal);
    EXPECT_EQ(Eval(p, name).toString(), QStringLiteral("Anna")) << "restored";
    EXPECT_EQ(p->View()->url().path(), QStringLiteral("/form.html"));
    EXPECT_EQ(PageRequests().size(), before);
}

// A mailto link in a page goes to the desktop's opener; a refused port names no HTTP status.
TEST_F(WebPanels, MailLinksAndRefusedPorts)
{
    Start();
    TRecordingOpener opener;
    SetShellOpener(&opener);
    ASSERT_TRUE(Frm->ShowURL(Web.Url(QStringLiteral("/links.html")), QStringLiteral("Links"), QString(), false,
                             QString(), QString()));
    THTMLPanel* p = Panel(QStringLiteral("URL_Links"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitFor([&] { return Loaded(p, QStringLiteral("/links.html")); }));
    // A click of the mouse: the engine hands another program's link on only at a user's gesture.
    const int pressed = UserClick(p, "mail");
    ASSERT_GT(pressed, 0);
    // Each press the page saw opens the link once.
    const bool opened = waitFor([&] { return opener.Opened.size() >= pressed; });
    SetShellOpener(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opener.Opened, QStringList(QList<QString>(pressed, QStringLiteral("mailto:someone@example.com"))));
    EXPECT_EQ(p->View()->url().path(), QStringLiteral("/links.html"));

    // A port nobody listens on: the server that held it is gone.
    int port = 0;
    {
        simweb::TSimWebServer gone;
        ASSERT_TRUE(gone.Start());
        port = gone.Port();
    }
    ASSERT_TRUE(Frm->ShowURL(QStringLiteral("http://127.0.0.1:%1/page.html").arg(port), QStringLiteral("Links"),
                             QString(), false, QString(), QString()));
    ASSERT_TRUE(waitFor([&] { return !p->ProgressBar()->isHidden() && p->ProgressBar()->toolTip() == QLatin1String("Unknown error"); }))
        << p->ProgressBar()->toolTip().toStdString();
    EXPECT_EQ(p->ProgressBar()->accessibleDescription(), QStringLiteral("Unknown error"));
}

// Run as root without the sandbox's opt-out, a web panel shows a notice instead of a page and the
// program goes on (the engine, which would end the process, is never started).
TEST_F(WebPanels, RootWithTheSandboxGetsANotice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only as root";
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    Start();
    Frm->ShowURL(Web.Url(QStringLiteral("/page.html")), QStringLiteral("Intranet"), QStringLiteral("Intranet"), false,
                 QString(), QString());
    THTMLPanel* p = Panel(QStringLiteral("URL_Intranet"));
    ASSERT_NE(p, nullptr);
    auto* notice = p->findChild<QLabel*>(QStringLiteral("lblNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Web pages cannot be shown to the root user."));
    EXPECT_TRUE(notice->isVisibleTo(p));
    Settle();
    EXPECT_TRUE(Web.RequestsTo(QStringLiteral("/page.html")).isEmpty());
}

// Co-browsing at a contact without a key and without the configured base: the agent is told
// [14067] and nothing is opened.
TEST_F(WebPanels, CoBrowseWithoutBaseTellsTheAgent)
{
    Start();
    TRecordingOpener opener;
    SetShellOpener(&opener);
    ccsim::TCcContact c;
    c.ContactId = 12;
    c.Status = QStringLiteral("active");
    c.Type = QStringLiteral("inbound");
    Model.SetExtraFunctions({QStringLiteral("coBrowse")});
    Model.SetContacts({c});
    Model.SendState();
    ASSERT_TRUE(waitFor([&] {
        return Frm->GetActiveContact() && Frm->Action(QStringLiteral("actCoBrowse"))->isEnabled();
    }));
    Frm->Action(QStringLiteral("actCoBrowse"))->trigger();
    SetShellOpener(nullptr);
    EXPECT_TRUE(opener.Opened.isEmpty());
    // Notices open one after the other (the log-in's message first): each read and closed in turn
    // until the co-browsing one shows.
    const QString missing = QStringLiteral("Configuration to initiate co-browsing without a session key is "
                                           "missing. Please contact your system administrator.[14067]");
    QStringList notices;
    const bool shown = waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(w); f && f->isVisible()) {
                const QString lines = f->Lines();
                if (lines == missing)
                    return true;
                notices << lines;
                f->close();
            }
        return false;
    });
    EXPECT_TRUE(shown) << notices.join(QLatin1Char('|')).toStdString();
}

// A configured browser that is not installed: both entries logged, then the desktop's opener.
TEST_F(WebPanels, AMissingBrowserFallsBackToTheDesktop)
{
    Config(QStringLiteral("cobConfigAddress"), Web.Url(QString()));
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                             "VALUES ('agent1', 'pref_ext_browser', 'nosuchbrowser')"));
    Start();
    TRecordingOpener opener;
    SetShellOpener(&opener);
    ccsim::TCcContact c;
    c.ContactId = 12;
    c.Status = QStringLiteral("active");
    c.Type = QStringLiteral("inbound");
    c.Data += {QStringLiteral("coopSessionKey"), QStringLiteral("k1")};
    Model.SetExtraFunctions({QStringLiteral("coBrowse")});
    Model.SetContacts({c});
    Model.SendState();
    ASSERT_TRUE(waitFor([&] {
        return Frm->GetActiveContact() && Frm->Action(QStringLiteral("actCoBrowse"))->isEnabled();
    }));
    Frm->Action(QStringLiteral("actCoBrowse"))->trigger();
    SetShellOpener(nullptr);
    ASSERT_EQ(opener.Opened.size(), 1);
    EXPECT_TRUE(opener.Opened[0].startsWith(Web.Url(QStringLiteral("/agent.html?key=k1&hash="))))
        << opener.Opened[0].toStdString();
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Browser, nosuchbrowser, configured in client settings does not seem to "
                                            "be installed.")));
    EXPECT_TRUE(log.contains(QStringLiteral(" Trying to open link with the default browser.")));
}

// A Twitter work item opens its page in panel "URL_TwitterFrame", which takes the focus. With the
// page's field clicked, keys go through the window system as a keyboard's do: a letter goes into
// the page, and the window's short-cut Ctrl+L opens the schedule panel (the page gets no "l").
TEST_F(WebPanels, TheWindowsShortcutsWorkWhileAPageHasTheFocus)
{
    Right(QStringLiteral("callOutPush"));
    Config(QStringLiteral("twitterWindowAddress"), Web.Url(QStringLiteral("/form.html")));
    Start();
    ASSERT_TRUE(Frm->Action(QStringLiteral("actScheduleNewContact"))->isEnabled());
    ccsim::TCcContact c;
    c.ContactId = 32;
    c.Type = QStringLiteral("emailserver");
    c.Data = {{QStringLiteral("media"), QStringLiteral("email")},
              {QStringLiteral("contactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("subContactType"), QStringLiteral("workItem")},
              {QStringLiteral("workItemSource"), QStringLiteral("twitter")},
              {QStringLiteral("emailHdrFrom"), QStringLiteral("parcelfan")}};
    Model.SetContacts({c});
    Model.SendState();
    ASSERT_TRUE(waitFor([&] { return Loaded(Panel(QStringLiteral("URL_TwitterFrame")), QStringLiteral("/form.html")); }));
    THTMLPanel* p = Panel(QStringLiteral("URL_TwitterFrame"));
    EXPECT_EQ(p->Caption(), QStringLiteral("@parcelfan - Twitter"));
    EXPECT_TRUE(p->isAncestorOf(QApplication::focusWidget()));

    const QVariantList box = Eval(p, QStringLiteral("(function(){var r=document.getElementById('name')"
                                                    ".getBoundingClientRect();return [r.left, r.top, r.height];})()"))
                                 .toList();
    ASSERT_EQ(box.size(), 3);
    // The field is clicked until the page has the focus, and a letter typed until the page shows
    // it: offscreen, the engine may drop input that comes early (the first key after the click).
    ASSERT_TRUE(waitFor([&] {
        QTest::mouseClick(p->View()->focusProxy() ? p->View()->focusProxy() : p->View(), Qt::LeftButton, {},
                          QPoint(int(box[0].toDouble()) + 3, int(box[1].toDouble() + box[2].toDouble() / 2)));
        return waitFor([&] {
            return Eval(p, QStringLiteral("document.hasFocus() && document.activeElement.id")).toString() == "name";
        }, std::chrono::milliseconds(1000));
    }));
    const QString value = QStringLiteral("document.getElementById('name').value");
    QWindow* window = Frm->windowHandle();
    ASSERT_TRUE(waitFor([&] {
        QTest::keyClick(window, Qt::Key_A);
        return waitFor([&] { return !Eval(p, value).toString().isEmpty(); }, std::chrono::milliseconds(1000));
    }));
    const QString typed = Eval(p, value).toString();
    EXPECT_FALSE(Frm->PanelManager()->GetPanel(QStringLiteral("ScheduleNewContact"), false));
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return Frm->PanelManager()->GetPanel(QStringLiteral("ScheduleNewContact"), false); }));
    EXPECT_EQ(Eval(p, value).toString(), typed);
}

} // namespace
