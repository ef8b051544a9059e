/*
 * Shows web pages under tight limits and passes on what a page asks for. Views, pages and adopted
 * windows share one profile; the page class filters navigation and answers certificate, log-in and
 * permission requests, while the view starts loads and reports failures. A new-window request
 * travels from the page through the view's check to a signal, whose receiver may adopt it in a
 * window that wires its own view the same way. IsWebPanelUrl is the common gate: explicit loads,
 * navigation and new windows are all tested against it.
 */
#include "platform/webview/WebBrowserU.h"

#include "platform/shell/ShellU.h"
#include "platform/webview/WebRulesU.h"

#include "QxCommon/LogU.h"

#include <QApplication>
#include <QAuthenticator>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QFileDialog>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The web engine's own code (not built with the sanitizer) frees some objects through a base of
// another size; the address checker would stop every program that shows a page for it. Only that
// one check is turned off, and only in programs that link the browser.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime looks this function up by name at start-up, which is why it needs C
    // linkage. Options in the ASAN_OPTIONS variable are read later and can override it.
    return "new_delete_type_mismatch=0";
}
#endif

namespace {
const QString Module = QStringLiteral("WebBrowserU");

// A download is saved only where the user picks; nothing is opened afterwards.
void AskWhereToSave(QWebEngineDownloadRequest* Download)
{
    // The name proposed by the site is only the dialog's suggestion. An empty result means the
    // user cancelled.
    const QString file = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                      Download->downloadFileName());
    if (file.isEmpty()) {
        Download->cancel();
        return;
    }
    const QFileInfo info(file);
    // Folder and name must be set before accept, since they can no longer be changed once the
    // download has started.
    Download->setDownloadDirectory(info.absolutePath());
    Download->setDownloadFileName(info.fileName());
    Download->accept();
}
} // namespace

QWebEngineProfile* WebProfile()
{
    // Made on first use, so a program that never shows a page does not pay for the engine. The
    // application object must exist by then, as it becomes the owner; pages using the profile must
    // be gone before it is destroyed.
    static QWebEngineProfile* profile = nullptr;
    if (!profile) {
        // No storage name: off the record, nothing kept on disk.
        profile = new QWebEngineProfile(qApp);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        QWebEngineSettings* s = profile->settings();
        // With the engine's own error page off, a failed load shows no built-in text; the view's
        // LoadFailed signal is what tells the owner about it.
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        // A page opens a window only at the user's gesture (a click), never by itself.
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        // No window of ours shows a page's icon: the engine fetches none (a "/favicon.ico" request
        // per site would otherwise follow the first page, at a time of the engine's choosing).
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &AskWhereToSave);
    }
    return profile;
}

bool WebPagesAllowed(QString* Why)
{
    // The effective user counts, so a program started by an ordinary user but running with root's
    // rights is refused too. The variable must be exactly "1"; a value such as "true" does not
    // lift the refusal. Why is written only on refusal and may be null.
    if (::geteuid() == 0 && qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") != QLatin1String("1")) {
        if (Why)
            *Why = QStringLiteral("Web pages cannot be shown to the root user.");
        return false;
    }
    return true;
}

// ---- TWebPage ---------------------------------------------------------------------------------

TWebPage::TWebPage(QObject* Parent) : QWebEnginePage(WebProfile(), Parent)
{
    connect(this, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError Error) {
        Log(TLogType::Debug, Module, QStringLiteral("certificateError"),
            QStringLiteral("Refused: ") + Error.url().toDisplayString() + QStringLiteral(" ") + Error.description());
        Error.rejectCertificate();
    });
    // HTTP authentication: the user answers in a dialog; the engine cancels when they do not.
    connect(this, &QWebEnginePage::authenticationRequired, this, [this](const QUrl& Url, QAuthenticator* Auth) {
        TWebAuthDialog::Ask(Url.host(), Auth, QWebEngineView::forPage(this));
    });
    // The dialog must name the proxy here, not the site being loaded, or the user would enter the
    // log-in of the wrong party.
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* Auth, const QString& ProxyHost) {
                TWebAuthDialog::Ask(ProxyHost, Auth, QWebEngineView::forPage(this));
            });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& Origin, QWebEnginePage::Feature Feature) {
                setFeaturePermission(Origin, Feature, QWebEnginePage::PermissionDeniedByUser);
            });
}

// Returning true lets the engine load the address; false drops the navigation. A mailto address
// returns false even when it is handled, because the desktop opens it and the page must stay where
// it is. It has to come from a link clicked in the main frame: a redirect to mailto, or such a
// link inside a frame, ends in the refusal below.
bool TWebPage::acceptNavigationRequest(const QUrl& Url, NavigationType Type, bool IsMainFrame)
{
    if (IsWebPanelUrl(Url))
        return true;
    const QString scheme = Url.scheme().toLower();
    if (scheme == QLatin1String("mailto") && Type == NavigationTypeLinkClicked && IsMainFrame) {
        ShellOpenFile(Url.toString(QUrl::FullyEncoded), false);
        return false;
    }
    // User name, password and query are cut from the address, as they can carry log-in data that
    // should not reach the log.
    Log(TLogType::Debug, Module, QStringLiteral("acceptNavigationRequest"),
        QStringLiteral("Not loaded: ") + Url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    return false;
}

// ---- TWebAuthDialog ------------------------------------------------------------------------------

TWebAuthDialog::TWebAuthDialog(const QString& Host, const QString& Realm, QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("WebAuthDialog"));
    setWindowTitle(QStringLiteral("Log in"));
    auto* form = new QFormLayout(this);
    QString prompt = QStringLiteral("%1 asks for a user name and password.").arg(Host);
    if (!Realm.isEmpty())
        prompt += QStringLiteral("\n") + QStringLiteral("The site says: \"%1\"").arg(Realm);
    FPrompt = new QLabel(prompt, this);
    FPrompt->setWordWrap(true);
    FUser = new QLineEdit(this);
    FUser->setObjectName(QStringLiteral("edUser"));
    FPassword = new QLineEdit(this);
    FPassword->setObjectName(QStringLiteral("edPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(FPrompt);
    form->addRow(QStringLiteral("User name"), FUser);
    form->addRow(QStringLiteral("Password"), FPassword);
    form->addRow(buttons);
    // The buttons only end the dialog with a result; Ask reads the fields after exec returns,
    // while the dialog object still exists.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TWebAuthDialog::Ask(const QString& Host, QAuthenticator* Auth, QWidget* Parent)
{
    // The dialog is attached to the top-level window around the view, so that it blocks that whole
    // window and not just the inner widget.
    TWebAuthDialog dialog(Host, Auth->realm(), Parent ? Parent->window() : QApplication::activeWindow());
    Log(TLogType::Debug, Module, QStringLiteral("authenticationRequired"),
        QStringLiteral("Asked for a log-in: ") + Host);
    // exec runs its own event loop and returns only when the user has decided, so Auth is filled
    // or reset before the caller goes on.
    if (dialog.exec() == QDialog::Accepted) {
        Auth->setUser(dialog.FUser->text());
        Auth->setPassword(dialog.FPassword->text());
    } else {
        *Auth = QAuthenticator();
    }
    dialog.FPassword->clear();
}

// ---- TMyWebBrowser ------------------------------------------------------------------------------

TMyWebBrowser::TMyWebBrowser(QWidget* Parent) : QWebEngineView(Parent)
{
    // The view owns its page. The limits live in TWebPage and the connections below are made to
    // this object, so putting another page into the view would lose both.
    auto* page = new TWebPage(this);
    setPage(page);
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& Request) {
        // Only a window the user asked for, of an address a panel loads: a request left unanswered
        // makes no window (a data: window would be an empty one of ours).
        if (!Request.isUserInitiated() || !IsWebPanelUrl(Request.requestedUrl())) {
            Log(TLogType::Debug, Module, QStringLiteral("newWindowRequested"),
                QStringLiteral("Not opened: ") + Request.requestedUrl().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
            return;
        }
        // The request is passed by reference and lives only while the signal is handled. A
        // receiver must deal with it directly, not through a queued connection or a stored
        // pointer.
        Q_EMIT NewWindowRequested(Request);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, &TMyWebBrowser::LoadingChanged);
}

// True means only that a load was started. Whether it succeeds is known later, and a failure then
// arrives through LoadFailed.
bool TMyWebBrowser::Navigate(const QUrl& Url, const QByteArray& PostData, const QByteArray& Headers)
{
    if (!IsWebPanelUrl(Url))
        return false;
    // The body alone decides the method, so a POST with an empty body cannot be sent this way:
    // empty PostData gives a GET.
    QWebEngineHttpRequest request(Url, PostData.isEmpty() ? QWebEngineHttpRequest::Get : QWebEngineHttpRequest::Post);
    if (!PostData.isEmpty())
        request.setPostData(PostData);
    // setHeader replaces an earlier value of the same name, so of a header given twice the last
    // one is sent.
    for (const auto& [name, value] : ParseHeaderText(Headers))
        request.setHeader(name, value);
    load(request);
    return true;
}

void TMyWebBrowser::LoadingChanged(const QWebEngineLoadingInfo& Info)
{
    // Loads that start, succeed or are stopped are also reported here and are ignored.
    if (Info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    // Error codes are numbered separately in each domain, so a code counts as an HTTP status only
    // in the HTTP domain. A 404 answer passes 404 on; a failed host lookup passes 0, so that its
    // network error number is not mistaken for a status.
    const int code = Info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? Info.errorCode() : 0;
    Q_EMIT LoadFailed(HttpStatusName(code));
}

// ---- TWebWindow ---------------------------------------------------------------------------------

TWebWindow::TWebWindow(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    // Closing the window destroys it together with its view and page, so a pointer to it must not
    // be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FView = new TMyWebBrowser(this);
    layout->addWidget(FView);
    resize(800, 600);
    // Adopt is static and the new window has no parent, so it lives on when the window that asked
    // for it is closed.
    connect(FView, &TMyWebBrowser::NewWindowRequested, this, [](QWebEngineNewWindowRequest& R) { Adopt(R); });
    connect(FView, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    // When the page's script closes its window, the widget closes as well and is then deleted by
    // the attribute set above.
    connect(FView->page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

TWebWindow* TWebWindow::Adopt(QWebEngineNewWindowRequest& Request)
{
    auto* w = new TWebWindow();
    w->setObjectName(QStringLiteral("WebWindow"));
    // The new view's page uses the shared profile, as the requesting page does, which the engine
    // needs in order to keep the two connected.
    Request.openIn(w->View()->page());
    const QRect g = Request.requestedGeometry();
    // A page that names no size gives an empty rectangle, and the window keeps its 800 by 600. A
    // request for 400 by 300 resizes it; the requested position is not used.
    if (g.width() > 0 && g.height() > 0)
        w->resize(g.size());
    w->show();
    return w;
}
