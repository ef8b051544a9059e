#pragma once
// "Shell.Application" (ShellExecute, Open) and "InternetExplorer.Application" for rule scripts.
// Links, documents and folders open with the desktop's opener; programs start as
// WScript.Shell's Run starts them. The browser object has no window of its own here: the
// desktop's browser opens its address once the script has made it visible.

#include <QObject>
#include <QString>
#include <QVariant>

namespace script {

class TScriptControl;

class TShellApplication : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "IShellDispatch6")
public:
    explicit TShellApplication(TScriptControl& Control) : FControl(Control) {}

    // Verb "" or "open" opens, "openas" offers the choice of program, "explore" opens a
    // folder; other verbs, and arguments for a link or document, are 5. Show is accepted, not
    // applied.
    Q_INVOKABLE void ShellExecute(const QString& File, const QVariant& Arguments = QVariant(),
                                  const QVariant& Directory = QVariant(), const QVariant& Operation = QVariant(),
                                  const QVariant& Show = QVariant());
    // Opens a folder.
    Q_INVOKABLE void Open(const QVariant& Folder);

private:
    TScriptControl& FControl;
};

class TInternetExplorer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "IWebBrowser2")
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Busy READ Busy)
    Q_PROPERTY(int ReadyState READ ReadyState)
    Q_PROPERTY(QString LocationURL READ LocationURL)
public:
    explicit TInternetExplorer(TScriptControl& Control) : FControl(Control) {}
    ~TInternetExplorer() override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Busy() const { return false; }
    int ReadyState() const { return 4; }
    QString LocationURL() const { return FUrl; }

    // Post data and headers cannot reach the desktop's browser: 5.
    Q_INVOKABLE void Navigate(const QString& Url, const QVariant& Flags = QVariant(),
                              const QVariant& TargetFrameName = QVariant(), const QVariant& PostData = QVariant(),
                              const QVariant& Headers = QVariant());
    Q_INVOKABLE void Navigate2(const QString& Url, const QVariant& Flags = QVariant(),
                               const QVariant& TargetFrameName = QVariant(), const QVariant& PostData = QVariant(),
                               const QVariant& Headers = QVariant());
    Q_INVOKABLE void Quit();

private:
    void OpenPending();
    void LogUnopened();

    TScriptControl& FControl;
    QString FUrl;
    QString FPending; // navigated to, not opened yet
    bool FVisible = false;
};

} // namespace script
