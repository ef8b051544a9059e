#pragma once
// THTMLPanel: a web page in a panel of the main window ("URL_" + id), with a progress bar under
// the page that turns red with the name of the HTTP status when a load fails.

#include "agent/gui/maincores/MainPanelsU.h"
#include "gui/panels/BasePanelU.h"

#include <QByteArray>

class QLabel;
class QProgressBar;
class QWebEngineNewWindowRequest;
class TMyWebBrowser;

class THTMLPanel : public TBasePanel, public IWebPanel {
    Q_OBJECT
public:
    explicit THTMLPanel(TPanelManager* Owner);

    void OnCreate() override;

    // IWebPanel
    void SetAllowNewWindows(bool Value) override { FAllowNewWindow = Value; }
    void Navigate(const QString& URL, const QString& PostData, const QString& Headers) override;

    bool AllowNewWindow() const { return FAllowNewWindow; }
    TMyWebBrowser* View() const { return FView; }
    QProgressBar* ProgressBar() const { return prbProgress; }
    // The bytes of the last navigation's post data and headers.
    const QByteArray& PostData() const { return FOleData; }
    const QByteArray& Headers() const { return FOleHdrs; }

protected:
    // The area above the page, for panels that add controls there.
    QWidget* TopArea() const { return FTop; }

private:
    void DownloadBegin();
    void ProgressChange(int Percent);
    void DownloadComplete(bool Ok);
    void NavigateError(const QString& Name);
    void NewWindow(QWebEngineNewWindowRequest& Request);

    TMyWebBrowser* FView = nullptr;
    QLabel* FNotice = nullptr;
    QWidget* FTop = nullptr;
    QProgressBar* prbProgress = nullptr;
    QByteArray FOleData;
    QByteArray FOleHdrs;
    bool FAllowNewWindow = true;
    bool FFailed = false;
};
