#pragma once
// The embedded web browser: a QWebEngineView with a page of ours on the program's one profile.
//
// The profile is off the record (nothing on disk: a page's log-in lasts the run) and is made with
// the first browser, which is also when the engine starts. The page loads only http, https and
// about:blank; a clicked mailto link goes to the desktop (platform/shell), every other scheme is
// refused. Certificate errors are refused, permission requests denied, downloads saved only where
// the user picks (never opened), HTTP authentication asked in a dialog. A page asks for a new
// window only at the user's gesture; such a window, of an address a panel loads, is handed to the
// owner of the view (NewWindowRequested), which either adopts it in a TWebWindow or loads it
// itself; any other request makes no window.

#include <QByteArray>
#include <QDialog>
#include <QUrl>
#include <QWebEngineView>

class QAuthenticator;
class QLabel;
class QLineEdit;

class QWebEngineProfile;
class QWebEngineNewWindowRequest;
class QWebEngineLoadingInfo;

// The program's profile, made at the first call.
QWebEngineProfile* WebProfile();

// Whether this process can show pages. As root the engine's sandbox ends the whole process, so
// without QTWEBENGINE_DISABLE_SANDBOX=1 (set by the scripts that run as root) pages are not shown
// and Why gets the notice shown instead.
bool WebPagesAllowed(QString* Why = nullptr);

class TWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TWebPage(QObject* Parent);

protected:
    bool acceptNavigationRequest(const QUrl& Url, NavigationType Type, bool IsMainFrame) override;
    // Script messages and errors stay out of sight (and out of any dialog).
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Asks for the user name and password a site (or a proxy) wants, for HTTP authentication. The
// answer goes to the engine only: the password is never logged or kept (the field is emptied
// once it is handed over).
class TWebAuthDialog : public QDialog {
    Q_OBJECT
public:
    // Host: the site or proxy asking; Realm: what it names the protected part (may be empty).
    TWebAuthDialog(const QString& Host, const QString& Realm, QWidget* Parent);
    QLabel* Prompt() const { return FPrompt; }
    QLineEdit* UserEdit() const { return FUser; }
    QLineEdit* PasswordEdit() const { return FPassword; }
    // Modal: fills Auth with the answer, or makes it null (the engine then cancels the request)
    // when the user cancels.
    static void Ask(const QString& Host, QAuthenticator* Auth, QWidget* Parent);

private:
    QLabel* FPrompt;
    QLineEdit* FUser;
    QLineEdit* FPassword;
};

class TMyWebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit TMyWebBrowser(QWidget* Parent);

    // Loads Url (refused unless IsWebPanelUrl) with PostData (a POST when not empty) and Headers
    // ("Name: value" lines). False, with nothing loaded, for a refused URL.
    bool Navigate(const QUrl& Url, const QByteArray& PostData, const QByteArray& Headers);

Q_SIGNALS:
    // A page asked for a new window at the user's gesture, of an address IsWebPanelUrl accepts;
    // the receiver opens it (TWebWindow::Adopt) or loads its URL.
    void NewWindowRequested(QWebEngineNewWindowRequest& Request);
    // A load failed: Name is the HTTP status name (HttpStatusName) or "Unknown error".
    void LoadFailed(const QString& Name);

private:
    void LoadingChanged(const QWebEngineLoadingInfo& Info);
};

// A small top-level browser window of ours that adopts a page's new window (same profile, the
// page keeps its opener). It deletes itself when closed; its own new windows open the same way.
class TWebWindow : public QWidget {
    Q_OBJECT
public:
    explicit TWebWindow(QWidget* Parent = nullptr);
    TMyWebBrowser* View() const { return FView; }
    // A window of ours showing Request's page.
    static TWebWindow* Adopt(QWebEngineNewWindowRequest& Request);

private:
    TMyWebBrowser* FView;
};
