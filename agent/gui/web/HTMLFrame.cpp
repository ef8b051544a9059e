/*
 * Builds a panel with a hidden strip on top, a web view below it and a progress bar at the bottom;
 * where web pages are not allowed, a label with the reason replaces the view. Navigate checks an
 * address and hands it to the view, whose signals then drive the bar. A failure flag ties the load
 * handlers together: it is set when a load fails and cleared when the next one begins.
 */
#include "agent/gui/web/HTMLFrame.h"

#include "platform/webview/WebBrowserU.h"
#include "platform/webview/WebRulesU.h"

#include "QxCommon/SystemU.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>

namespace {
const char* const ErrorBarStyle = "QProgressBar::chunk { background-color: #d00000; }";
} // namespace

THTMLPanel::THTMLPanel(TPanelManager* Owner) : TBasePanel(Owner) {}

void THTMLPanel::OnCreate()
{
    TBasePanel::OnCreate();
    resize(315, 359);
    setMinimumWidth(315);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTop = new QWidget(this);
    FTop->setObjectName(QStringLiteral("topPanel"));
    FTop->hide();
    layout->addWidget(FTop);
    QString why;
    if (WebPagesAllowed(&why)) {
        FView = new TMyWebBrowser(this);
        FView->setObjectName(QStringLiteral("FView"));
        layout->addWidget(FView, 1);
        // Focusing the panel (ShowURL with focus) focuses its page, which then gets the keys.
        setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(FView);
        connect(FView, &QWebEngineView::loadStarted, this, &THTMLPanel::DownloadBegin);
        connect(FView, &QWebEngineView::loadProgress, this, &THTMLPanel::ProgressChange);
        connect(FView, &QWebEngineView::loadFinished, this, &THTMLPanel::DownloadComplete);
        connect(FView, &TMyWebBrowser::LoadFailed, this, &THTMLPanel::NavigateError);
        connect(FView, &TMyWebBrowser::NewWindowRequested, this, &THTMLPanel::NewWindow);
    } else {
        // No view is created on this path, which is why Navigate and NewWindow test FView before
        // using it.
        FNotice = new QLabel(why, this);
        FNotice->setObjectName(QStringLiteral("lblNotice"));
        FNotice->setAlignment(Qt::AlignCenter);
        FNotice->setWordWrap(true);
        layout->addWidget(FNotice, 1);
    }
    prbProgress = new QProgressBar(this);
    prbProgress->setObjectName(QStringLiteral("prbProgress"));
    prbProgress->setFixedHeight(17);
    prbProgress->setTextVisible(false);
    prbProgress->setAccessibleName(QStringLiteral("Page load"));
    prbProgress->hide();
    layout->addWidget(prbProgress);
    // Set during creation, so a derived class that wants another value must set it after calling
    // this method.
    FAllowNewWindow = true;
    SetCloseBtnVisible(true);
}

void THTMLPanel::Navigate(const QString& URL, const QString& PostData, const QString& Headers)
{
    // Data and headers are replaced before the address is checked, so a refused address still
    // overwrites the previous ones.
    FOleData = WebBytes(PostData, QStringLiteral("Navigate"));
    FOleHdrs = WebBytes(Headers, QStringLiteral("Navigate"));
    const QUrl url = WebPanelUrl(URL);
    // Both address checks throw, even when there is no view, so callers need a handler. With a
    // good address but no view the call simply ends.
    if (!url.isValid())
        throw Exception(QStringLiteral("The address cannot be read: ") + url.errorString());
    if (!IsWebPanelUrl(url))
        throw Exception(QStringLiteral("Only http and https addresses are shown in a panel"));
    if (FView)
        FView->Navigate(url, FOleData, FOleHdrs);
}

// Undoes all that NavigateError put on the bar, so that an old error's colour and text do not show
// during a new load.
void THTMLPanel::DownloadBegin()
{
    FFailed = false;
    prbProgress->setStyleSheet(QString());
    prbProgress->setRange(0, 100);
    prbProgress->setValue(0);
    prbProgress->setToolTip(QString());
    prbProgress->setAccessibleDescription(QString());
    prbProgress->show();
}

// Progress that arrives after a failure is ignored, as it would pull the full red bar back.
void THTMLPanel::ProgressChange(int Percent)
{
    if (!FFailed)
        prbProgress->setValue(Percent);
}

// A load that ends without success and without a reported error also hides the bar, because the
// flag is then still false.
void THTMLPanel::DownloadComplete(bool Ok)
{
    // A failed load keeps the red bar until the next load begins.
    if (Ok || !FFailed)
        prbProgress->hide();
}

void THTMLPanel::NavigateError(const QString& Name)
{
    FFailed = true;
    prbProgress->setRange(0, 100);
    prbProgress->setValue(100);
    prbProgress->setStyleSheet(QLatin1String(ErrorBarStyle));
    prbProgress->setToolTip(Name);
    prbProgress->setAccessibleDescription(Name);
    // Shown again here in case the load's end was signalled first and has already hidden the bar.
    prbProgress->show();
}

// With new windows switched off, the requested address opens in this panel's own view, with empty
// data and headers; without a view the request is left alone.
void THTMLPanel::NewWindow(QWebEngineNewWindowRequest& Request)
{
    if (FAllowNewWindow)
        TWebWindow::Adopt(Request);
    else if (FView)
        FView->Navigate(Request.requestedUrl(), QByteArray(), QByteArray());
}
