/*
 * Serves a fixed set of test pages over loopback HTTP and keeps a log of the requests it received.
 * Start registers the logger and the page handlers, binds the port and then runs the server on a
 * thread of its own, returning once it accepts connections. The handlers build their answers from
 * the request alone, so the request log is the state shared between the server's threads and the
 * caller, guarded by a mutex. Stop, also run by the destructor, ends the server and joins its
 * thread.
 */
#include "sim/web/SimWebServer.h"

#include <httplib.h>

#include <thread>

namespace simweb {

// Keeps httplib out of the header. Lock guards Requests, which the server's threads append to
// while the test's thread reads; it is mutable so that const readers can take it.
struct TSimWebServer::TImpl {
    httplib::Server Server;
    std::thread Thread;
    mutable std::mutex Lock;
    QList<TRequest> Requests;
};

namespace {
// Title and Body go in as they are, so a handler that shows text from a request has to pass it
// through Escaped first.
std::string Page(const std::string& Title, const std::string& Body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Title + "</title></head><body>" + Body +
           "</body></html>";
}

// Goes character by character, so an ampersand it has produced is not escaped again: "<b>&"
// becomes "&lt;b&gt;&amp;".
std::string Escaped(const std::string& Text)
{
    std::string out;
    for (char c : Text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}
} // namespace

TSimWebServer::TSimWebServer() : FImpl(std::make_unique<TImpl>()) {}

// Destroying a std::thread that is still joinable terminates the program, so the server has to be
// stopped and joined first.
TSimWebServer::~TSimWebServer() { Stop(); }

bool TSimWebServer::Start(int Port)
{
    httplib::Server& s = FImpl->Server;
    // The logger sees requests whichever handler took them, including those for an unknown path,
    // so recording needs no code in the handlers.
    s.set_logger([this](const httplib::Request& Req, const httplib::Response&) {
        TRequest r;
        r.Method = QString::fromStdString(Req.method);
        r.Path = QString::fromStdString(Req.path);
        // Path is already decoded and has no query, so the query is cut from the raw target:
        // "/portal?phrase=a%20b" is recorded as Path "/portal" and Query "phrase=a%20b".
        const auto q = Req.target.find('?');
        if (q != std::string::npos)
            r.Query = QString::fromStdString(Req.target.substr(q + 1));
        // Names are lowered so that tests can look them up whatever case the client used. The map
        // holds one value per name, so of a repeated header the one inserted last stays.
        for (const auto& [name, value] : Req.headers)
            r.Headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        r.Body = QByteArray::fromStdString(Req.body);
        // The entry is built before the lock is taken, which is then held only for the append.
        std::lock_guard<std::mutex> g(FImpl->Lock);
        FImpl->Requests.append(r);
    });
    // The browser keeps idle connections open; the server's stop waits for each to time out, so
    // they time out after one second (not five).
    s.set_keep_alive_timeout(1);
    const char* html = "text/html; charset=utf-8";
    s.Get("/page.html", [html](const httplib::Request&, httplib::Response& Res) {
        Res.set_content(Page("Intranet", "<h1>Intranet</h1><p>Opening hours: 8-17</p>"), html);
    });
    s.Get("/form.html", [html](const httplib::Request&, httplib::Response& Res) {
        Res.set_content(Page("Form", "<form action=\"/submitted\" method=\"get\"><input type=\"text\" id=\"name\" "
                                     "name=\"name\" autofocus><textarea id=\"note\" name=\"note\"></textarea></form>"),
                        html);
    });
    s.Get("/submitted", [html](const httplib::Request& Req, httplib::Response& Res) {
        Res.set_content(Page("Submitted", "<p id=\"got\">" + Escaped(Req.get_param_value("name")) + "</p>"), html);
    });
    s.Get("/open.html", [html](const httplib::Request&, httplib::Response& Res) {
        Res.set_content(Page("Opener", "<a id=\"open\" href=\"#\" onclick=\"window.open('/popup.html', 'pop', "
                                       "'width=400,height=300'); return false;\">Open</a> "
                                       "<a id=\"data\" href=\"#\" onclick=\"window.open('data:text/html,<p>hi</p>', "
                                       "'data'); return false;\">Data</a>"),
                        html);
    });
    // A page that opens a window by itself as it loads, and again a moment later (no gesture).
    s.Get("/autoopen.html", [html](const httplib::Request&, httplib::Response& Res) {
        // window.tried is set after the second window.open has returned, so a test can tell from
        // the page that the attempt was made, even when no window appeared.
        Res.set_content(Page("Auto", "<p>Auto</p><script>window.open('/popup.html', 'auto1');"
                                     "setTimeout(function(){window.open('/popup.html', 'auto2');window.tried=1;}, 50);</script>"),
                        html);
    });
    s.Get("/popup.html", [html](const httplib::Request&, httplib::Response& Res) {
        Res.set_content(Page("Pop-up", "<p>Pop-up</p>"), html);
    });
    // The digits captured from the path become the status of the answer: "/status/404" answers 404
    // with a body saying so.
    s.Get(R"(/status/(\d+))", [html](const httplib::Request& Req, httplib::Response& Res) {
        Res.status = std::stoi(Req.matches[1]);
        Res.set_content(Page("Status", "<p>Status " + std::string(Req.matches[1]) + "</p>"), html);
    });
    s.Get("/links.html", [html](const httplib::Request&, httplib::Response& Res) {
        Res.set_content(Page("Links", "<a id=\"file\" href=\"file:///etc/passwd\">file</a> "
                                      "<a id=\"mail\" href=\"mailto:someone@example.com\">mail</a> "
                                      "<a id=\"tel\" href=\"tel:+4612345\">tel</a>"),
                        html);
    });
    // One handler for both methods and both paths. httplib takes parameters from the query and
    // from a URL-encoded form body, so "phrase" is found either way; the "body" paragraph shows
    // the raw body and is empty for a plain GET.
    const auto portal = [html](const httplib::Request& Req, httplib::Response& Res) {
        Res.set_content(Page("Portal", "<p id=\"phrase\">" + Escaped(Req.get_param_value("phrase")) +
                                           "</p><p id=\"body\">" + Escaped(Req.body) + "</p>"),
                        html);
    };
    s.Get("/portal", portal);
    s.Post("/portal", portal);
    s.Get("/portal2", portal);
    s.Post("/portal2", portal);
    s.Post("/survey", [html](const httplib::Request& Req, httplib::Response& Res) {
        // The log-in succeeds when a "userid" parameter is present, whatever its value. Without
        // one the page looks the same, but the cookie says "none" and the pop-up will refuse it.
        Res.set_header("Set-Cookie", "survey=" + std::string(Req.has_param("userid") ? "open" : "none") + "; Path=/");
        Res.set_content(Page("Survey", "<a id=\"open\" href=\"#\" onclick=\"window.open('/survey/popup', 'q', "
                                       "'width=400,height=300'); return false;\">Questions</a>"),
                        html);
    });
    s.Get("/survey/popup", [html](const httplib::Request& Req, httplib::Response& Res) {
        // Searches the whole Cookie header, so other cookies may stand beside this one. A missing
        // cookie or "survey=none" gives 403.
        const bool session = Req.get_header_value("Cookie").find("survey=open") != std::string::npos;
        Res.status = session ? 200 : 403;
        Res.set_content(Page("Questions", session ? "<p>Questions</p>" : "<p>No session</p>"), html);
    });
    // A page of about 50 KB (the benchmark's), any query accepted.
    s.Get("/big.html", [html](const httplib::Request&, httplib::Response& Res) {
        std::string body;
        // Adds paragraphs until the body reaches 51,200 bytes, so it ends with a whole paragraph
        // and slightly above that size. The text is the same for each load.
        for (int i = 0; body.size() < 50 * 1024; ++i)
            body += "<p>Paragraph " + std::to_string(i) + " of the intranet's long page, for the loads.</p>";
        Res.set_content(Page("Big", body), html);
    });
    // HTTP (Basic) authentication: user "agent1", password "p&w:1", realm "Intranet".
    s.Get("/private.html", [html](const httplib::Request& Req, httplib::Response& Res) {
        // The helper returns a header name and value; the value is compared whole with what the
        // client sent. A request without the header yields an empty string and falls through to
        // the 401.
        if (Req.get_header_value("Authorization") == httplib::make_basic_authentication_header("agent1", "p&w:1").second) {
            Res.set_content(Page("Private", "<p id=\"welcome\">Welcome</p>"), html);
            return;
        }
        Res.status = 401;
        // This header is what makes a browser ask for a user and password and repeat the request;
        // a 401 without it would just show the page.
        Res.set_header("WWW-Authenticate", "Basic realm=\"Intranet\"");
        Res.set_content(Page("Denied", "<p>Log in first</p>"), html);
    });
    s.Get("/agent.html", [html](const httplib::Request&, httplib::Response& Res) {
        Res.set_content(Page("Co-browsing", "<p>Co-browsing</p>"), html);
    });
    // Binding is separate from listening so that the port is known, and a port already taken is
    // reported, before a thread exists. The check below covers both failure values, 0 and a
    // negative number.
    if (Port > 0)
        FPort = s.bind_to_port("127.0.0.1", Port) ? Port : 0;
    else
        FPort = s.bind_to_any_port("127.0.0.1");
    if (FPort <= 0)
        return false;
    // listen_after_bind blocks until the server is stopped, hence its own thread.
    FImpl->Thread = std::thread([this] { FImpl->Server.listen_after_bind(); });
    // Waits until the server really runs: httplib's stop() has no effect on one that is not
    // running yet, so a Stop right after Start could otherwise wait in join for good.
    while (!FImpl->Server.is_running())
        std::this_thread::yield();
    return true;
}

// Does nothing when Start was not called or failed, and may be called twice, since a joined thread
// is no longer joinable. stop() has to come before join(), which would otherwise not return. The
// recorded requests stay readable afterwards.
void TSimWebServer::Stop()
{
    if (FImpl->Thread.joinable()) {
        FImpl->Server.stop();
        FImpl->Thread.join();
    }
}

// Path needs its leading slash and is put in last, so a "%20" in it is not taken for a
// placeholder. The port is 0 until Start has succeeded.
QString TSimWebServer::Url(const QString& Path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(Path);
}

// Returns a copy made under the lock, so the caller can go through it while further requests
// arrive.
QList<TRequest> TSimWebServer::Requests() const
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    return FImpl->Requests;
}

// Filters a copy, without holding the lock. The comparison is exact and Path has no query:
// "/portal" finds "/portal?phrase=x" but not "/portal2".
QList<TRequest> TSimWebServer::RequestsTo(const QString& Path) const
{
    QList<TRequest> out;
    for (const TRequest& r : Requests())
        if (r.Path == Path)
            out << r;
    return out;
}

} // namespace simweb
