#pragma once
// Vistrel's main window: hidden in normal use, shown from the tray icon. It holds the settings
// store, the log view, the tray icon with its notices, the program's script host and session
// variables, the automation server with the pop objects, the local pop listener with the chunk
// buffer of web pops, and the handler of the pop worker.
//
// Log lines and tray notices may be asked for from any thread; they are carried out on the GUI
// thread. Pop requests (ParsePopString) may come from any thread and are handled one at a time.

#include "platform/winmsg/WinMsg.h"
#include "screen-pop/PopListenerU.h"
#include "screen-pop/UnitQxVistrel.h"
#include "screen-pop/VistrelperU.h"

#include <QApplication>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTableWidget;
class TScriptWindow;
class TStringList;
namespace automation {
class TAutomationServer;
}
namespace script {
class IScriptUi;
class TScriptControl;
}
namespace vistrel {
class TQxRegistry;
}

// The user's language decides Vistrel's window texts and notices: Swedish or English.
struct TVistrelTexts {
    bool Swedish = false;
    QString NoticeLead;      // lead text of every tray notice
    QString NoRuleFile;      // added for 18009
    QString RuleFileMissing; // added for 18001
    QString NotLocalhost;    // added for 18011, and its log text
    QString Open;
    QString Exit;
    QString Close;
    QString LogToScreen;

    static TVistrelTexts For(bool Swedish);
    // Swedish when the user's locale has Swedish as its primary language.
    static TVistrelTexts ForUser();
};

// Starts, feeds and stops the pop worker for the main window. Its queue is drained on the GUI
// thread (the worker's failure reports arrive there).
class TWebPopMsgHandler : public TQxMsgHandlerGUI {
public:
    TWebPopMsgHandler(winmsg::HWND Handle, TVistrelper::TContext Context);
    ~TWebPopMsgHandler() override;

    QString ClassName() const override { return QStringLiteral("TWebPopMsgHandler"); }

    // Starts a worker when none runs and asks it to create its pop object.
    void Initialize();
    // Pops that may wait for the worker; more are refused.
    static constexpr int MaxWaitingPops = 32;
    enum class TPopQueued { Queued, Dropped, DroppedFirst };
    // Hands one pop (the contact's key=value items) to the worker; the reason is the items'
    // "popEvent" value. Refused while MaxWaitingPops wait; DroppedFirst for the first refusal
    // since the queue was last empty.
    TPopQueued DoPop(std::unique_ptr<TStringList> ContactData);
    // Stops the worker: asks it to end, waits up to 10 s, frees it (which waits for its end).
    void StopVistrelper();
    // The next pop request starts a new worker, which reads the rule file anew.
    void Reinitialize();
    bool WorkerRunning() const;
    // Pops handed to the worker that it has not taken up yet.
    int WaitingPops() const { return FWaitingPops.load(); }

private:
    void PopTaken();

    TVistrelper::TContext FContext;
    std::atomic<int> FWaitingPops{0};
    std::atomic<bool> FDropNoticed{false};
    mutable std::mutex FLock; // the worker is started and stopped from the GUI and listener threads
    std::unique_ptr<TVistrelper> FVistrelper;
};

class TForm1 : public QMainWindow, public IVistrelHost {
    Q_OBJECT
public:
    // Params: the program's parameters without the program name (a pop request from the
    // command line is handled at the end of the start).
    explicit TForm1(const QStringList& Params = {}, QWidget* Parent = nullptr);
    ~TForm1() override;

    // The window created last (the program has one).
    static TForm1* Instance();

    // --- IVistrelHost ---------------------------------------------------------------------
    void LogStr(const QString& Str) override;
    void SetDefaultScriptFile(const QString& FileName) override;
    void ClearKeyValueListFromCOM() override;
    void AddKeyValueFromCOM(const QString& Key, const QString& Value) override;
    script::TScriptControl& ScriptControl() override;
    TSessionVariables& SessionVariables() override { return *FSessionVariables; }

    // Str, followed by " (" ErrorNum ")" when ErrorNum is not 0; any thread.
    void LogError(const QString& Str, int ErrorNum);
    // An exception that reached the application: logged even while "Log to screen" is off.
    void LogException(const QString& Text);
    // The tray notice of an error code; any thread.
    void DisplayErrorMessage(int Error);
    // Who sent a pop request through the listener.
    struct TRequester {
        QString Address;
        QString Origin; // empty when the request had none
    };
    // Handles one pop request; any thread. Requester: the listener's client, when it came that way.
    void ParsePopString(const QString& Text, const std::optional<TRequester>& Requester = std::nullopt);

    // The script host's error event.
    void OnScriptError(script::TScriptControl& Sender);

    winmsg::HWND Handle() const { return FHandle.Handle(); }
    vistrel::TQxRegistry& Settings() const { return *FQxRegistry; }
    automation::TAutomationServer& AutomationServer() const { return *FAutomationServer; }
    TWebPopMsgHandler& WebPopMsgHandler() const { return *FWebPopMsgHandler; }
    const TVistrelTexts& Texts() const { return FTexts; }
    TScriptWindow& ScriptWindow() const { return *FScriptWindow; }
    bool Listening() const;
    // The log view's lines, newest first (GUI thread).
    QStringList LogLines() const { return FLogLines; }
    bool LogToScreen() const { return FLogToScreen.load(); }
    void SetLogToScreen(bool Value);
    // The pair list of the latest pop (key, value).
    QList<QPair<QString, QString>> KeyValueRows() const;
    QString DefaultScriptFileName() const { return FDefaultScriptFileName; }
    QString DefaultScriptFileDir() const { return FDefaultScriptFileDir; }

    // The chunk buffer holds at most this many characters.
    static constexpr qsizetype MaxPopParams = 8 * 1024 * 1024;

Q_SIGNALS:
    // A tray notice was shown (or would have been, where the desktop has no tray).
    void NoticeShown(const QString& Title, const QString& Text);
    // The program is to end (Exit, or window message 1026).
    void EndRequested();

protected:
    void customEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void FormCreate(const QStringList& Params);
    void LogStrNow(const QString& Line, bool Force);
    void DisplayErrorMessageNow(int Error);
    void DrainWebPopQueue();
    void HandleShutDownMsg();
    void TrayActivated(int Reason);
    void StartListener();
    std::optional<QPair<int, QByteArray>> AdmitHttpRequest(const TPopListener::TRequest& Request);
    bool OriginAllowed(const QString& Origin) const;
    void ParsePopStringLocked(const QString& Text, const std::optional<TRequester>& Requester);

    winmsg::TWindowHandle FHandle{this};
    std::unique_ptr<vistrel::TQxRegistry> FQxRegistry;
    TVistrelTexts FTexts;
    std::unique_ptr<TSessionVariables> FSessionVariables;
    std::unique_ptr<script::TScriptControl> FScriptControl;
    // The same, for a "terminate" from another thread to interrupt the rule that runs.
    std::atomic<script::TScriptControl*> FScriptControlToStop{nullptr};
    std::unique_ptr<script::IScriptUi> FScriptUi;
    std::unique_ptr<automation::TAutomationServer> FAutomationServer;
    std::unique_ptr<TWebPopMsgHandler> FWebPopMsgHandler;
    std::unique_ptr<TPopListener> FListener;
    QStringList FAllowedOrigins; // read when the listener starts

    TScriptWindow* FScriptWindow = nullptr; // a child object
    QPlainTextEdit* MemoLog = nullptr;
    QTableWidget* ValueListEditor = nullptr;
    QAction* ActionLogToScreen = nullptr;
    QAction* ActionClose = nullptr;
    QAction* ActionExit = nullptr;
    QAction* ActionOpen = nullptr;
    QMenu* FTrayMenu = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr;
    QStringList FLogLines;
    std::atomic<bool> FLogToScreen{true};

    std::mutex FPopLock; // one pop request at a time; guards FPopParams
    QString FPopParams;
    QString FDefaultScriptFileDir;
    QString FDefaultScriptFileName;
};

// The application object: exceptions that reach the event loop are written to the main window's
// log instead of ending the program.
class TVistrelApplication : public QApplication {
public:
    TVistrelApplication(int& Argc, char** Argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

// The program's event loop ends when the form asks to end: at once, whatever the form shows (a
// quit would first ask the windows to close, and the form's close only hides it).
void EndProgramWithForm(TForm1& Form);
