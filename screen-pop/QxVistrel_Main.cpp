/*
 * Runs Vistrel's main window, which takes pop requests from the HTTP listener and the command
 * line, checks them and queues them for a worker that runs the rules. ParsePopString gathers a
 * request's chunks under one lock, verifies the digest and hands the contact data to
 * TWebPopMsgHandler; the worker's messages come back through the window's event queue. The form
 * also owns the script control and the automation objects. Log lines and notices from other
 * threads are queued to the GUI thread. FormCreate builds the parts before the listener that uses
 * them, and the destructor stops the listener first.
 */
#include "screen-pop/QxVistrel_Main.h"

#include "IxoVersion.h"
#include "QxCommon/ClassesU.h"
#include "platform/automation/Automation.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/ScriptObjects.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "screen-pop/PopListenerU.h"
#include "screen-pop/PopStringU.h"
#include "screen-pop/PopupTimeoutU.h"
#include "screen-pop/QxCommandLineParamsU.h"
#include "screen-pop/QxRegistryU.h"
#include "screen-pop/ScriptWindowU.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QThread>

#include <chrono>
#include <thread>

namespace {

// The form whose log TVistrelApplication::notify writes to; null before a form is made and after
// it is destroyed.
TForm1* GInstance = nullptr;

// The program's own icon: the tray needs one.
QIcon VistrelIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x6f, 0xb2));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 28, 28);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(10, 10, 16, 23);
    p.drawLine(16, 23, 22, 10);
    return QIcon(pm);
}

// The application's title as the platform makes it when a program sets none: the program file's
// name up to its first ".", every character after the first in lower case.
QString DefaultApplicationTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // A name without a dot is kept whole. "VisTrel.x64.exe" is cut to "VisTrel" here and becomes
    // "Vistrel" on the next line.
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

// What rule scripts show the user: the program's boxes (scripted in tests), the input box as a
// modal dialog of its own.
class TVistrelScriptUi : public script::IScriptUi {
public:
    // Server: its calls are held while a box is open, so no pop object is entered again from
    // the box's event loop.
    explicit TVistrelScriptUi(automation::TAutomationServer* Server) : FServer(Server) {}

    int MsgBox(const QString& Prompt, int Buttons, const QString& Title) override
    {
        THold hold(FServer);
        return Box(Prompt, Buttons, Title);
    }
    // Cancel gives no value, which keeps it apart from OK on an empty field.
    std::optional<QString> InputBox(const QString& Prompt, const QString& Title, const QString& Default) override
    {
        THold hold(FServer);
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, Title, Prompt, QLineEdit::Normal, Default, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    }
    int Popup(const QString& Text, int Seconds, const QString& Title, int Buttons) override
    {
        THold hold(FServer);
        return AnswerWithin(Seconds, [&] { return Box(Text, Buttons, Title); });
    }

private:
    // Pairs HoldCalls with ReleaseCalls by scope, so the calls are released however the box is
    // left, an exception included. A null server makes it do nothing.
    struct THold {
        explicit THold(automation::TAutomationServer* S) : Server(S)
        {
            if (Server)
                Server->HoldCalls();
        }
        ~THold()
        {
            if (Server)
                Server->ReleaseCalls();
        }
        automation::TAutomationServer* Server;
    };

    // Shows the box that fits the script's button set and answers with the script's own button
    // numbers: 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No. Title is not shown.
    static int Box(const QString& Prompt, int Buttons, const QString& Title)
    {
        Q_UNUSED(Title);
        // The low three bits choose the button set; icon and default-button bits are dropped.
        // Buttons 36 (32 + 4) gives 4, a Yes/No question answered with 6 or 7.
        switch (Buttons & 7) {
        case 1: // OK, Cancel
            return AskOkCancel(Prompt) ? 1 : 2;
        case 3: case 4: // Yes, No (Cancel taken as No)
            return AskYesNo(Prompt) ? 6 : 7;
        case 5: // Retry, Cancel
            return AskOkCancel(Prompt) ? 4 : 2;
        default:
            ShowInfo(Prompt);
            return 1;
        }
    }

    automation::TAutomationServer* FServer;
};

} // namespace

// --- Texts --------------------------------------------------------------------------------------

TVistrelTexts TVistrelTexts::For(bool Swedish)
{
    TVistrelTexts t;
    t.Swedish = Swedish;
    if (Swedish) {
        t.NoticeLead = QStringLiteral("Vistrel misslyckades.");
        t.NoRuleFile = QStringLiteral("Regelfil att använda saknas i konfigurationen.");
        t.RuleFileMissing = QStringLiteral("Regelfil kan inte hittas.");
        t.NotLocalhost = QStringLiteral("Försök att utföra pop initierades från annan än den lokala datorn.");
        t.Open = QStringLiteral("Öppna");
        t.Exit = QStringLiteral("Avsluta");
        t.Close = QStringLiteral("Stäng");
        t.LogToScreen = QStringLiteral("Logga till skärm");
    } else {
        t.NoticeLead = QStringLiteral("Vistrel failed.");
        t.NoRuleFile = QStringLiteral("No rulefile has been configured.");
        t.RuleFileMissing = QStringLiteral("The configured rulefile could not be found.");
        t.NotLocalhost = QStringLiteral("Pop was initiaded from other than localhost");
        t.Open = QStringLiteral("Open");
        t.Exit = QStringLiteral("Exit");
        t.Close = QStringLiteral("Close");
        t.LogToScreen = QStringLiteral("Log to screen");
    }
    return t;
}

// Every user language other than Swedish gets the English texts.
TVistrelTexts TVistrelTexts::ForUser() { return For(QLocale().language() == QLocale::Swedish); }

// --- Pop worker handler ---------------------------------------------------------------------------

TWebPopMsgHandler::TWebPopMsgHandler(winmsg::HWND Handle, TVistrelper::TContext Context)
    : TQxMsgHandlerGUI(Handle), FContext(std::move(Context))
{
    // The callback holds a bare pointer to this handler, so the worker must be gone before the
    // handler is; the destructor sees to that by calling StopVistrelper.
    FContext.PopTaken = [this] { PopTaken(); };
    // Drained by the GUI thread, which must never wait on it.
    SetTimeOut(0);
}

TWebPopMsgHandler::~TWebPopMsgHandler() { StopVistrelper(); }

// Does nothing while a worker exists, so it can be called for each request. After a stop it makes
// a new worker, whose first message is the initialisation, ahead of any pop.
void TWebPopMsgHandler::Initialize()
{
    std::lock_guard<std::mutex> l(FLock);
    if (FVistrelper)
        return;
    FVistrelper = std::make_unique<TVistrelper>(true, FContext);
    FVistrelper->Post(std::make_unique<MInitVistrelModule>(this));
}

// Takes over the contact data and queues it for the worker. When MaxWaitingPops are waiting the
// pop is dropped: the first drop returns DroppedFirst and later ones Dropped, until PopTaken has
// seen the queue empty.
TWebPopMsgHandler::TPopQueued TWebPopMsgHandler::DoPop(std::unique_ptr<TStringList> ContactData)
{
    auto msg = std::make_unique<MDoVistrel>(this);
    // Must be read before the next line moves the list away.
    msg->FReason = ContactData->Values(QStringLiteral("popEvent"));
    msg->FContactData = std::move(ContactData);
    std::lock_guard<std::mutex> l(FLock);
    if (!FVistrelper)
        return TPopQueued::Queued;
    // The listener takes requests far faster than rules run: an unbounded queue would hold pops
    // that are long out of date by the time they run, and memory without end.
    if (FWaitingPops.load() >= MaxWaitingPops)
        return FDropNoticed.exchange(true) ? TPopQueued::Dropped : TPopQueued::DroppedFirst;
    // Counted before posting, since the worker may take the message and call PopTaken at once.
    // FLock makes the limit check and this step one, so callers on several threads cannot exceed
    // the limit together.
    ++FWaitingPops;
    FVistrelper->Post(std::move(msg));
    return TPopQueued::Queued;
}

// Works on the atomics without FLock, because StopVistrelper holds that lock while it waits for
// the worker; a worker blocked on it here could not exit. A count below zero, possible when a stop
// has already reset it, is put back to 0. The drop notice is armed again only when nothing waits,
// not as soon as one place is free.
void TWebPopMsgHandler::PopTaken()
{
    if (--FWaitingPops <= 0) {
        FWaitingPops = 0;
        FDropNoticed = false;
    }
}

// Ends the worker and forgets the pops that still waited. FLock is held during the wait, so
// Initialize, DoPop and WorkerRunning block until the worker has exited or 10 seconds have passed.
void TWebPopMsgHandler::StopVistrelper()
{
    std::unique_ptr<TVistrelper> worker;
    {
        std::lock_guard<std::mutex> l(FLock);
        if (!FVistrelper)
            return;
        // A pop call of the worker may be waiting for the GUI thread, which may be this one:
        // the stop request ends that wait, so the wait below never waits for itself.
        FVistrelper->RequestStop();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!FVistrelper->HasExited() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Leaves FVistrelper null, so the next Initialize makes a fresh worker.
        worker = std::move(FVistrelper);
        // Whatever still waited goes with the worker.
        FWaitingPops = 0;
        FDropNoticed = false;
    }
    // The worker is destroyed outside FLock, so its destructor does not hold up other callers.
    worker.reset();
}

// Only stops the worker; the next pop request starts a new one through Initialize.
void TWebPopMsgHandler::Reinitialize() { StopVistrelper(); }

bool TWebPopMsgHandler::WorkerRunning() const
{
    std::lock_guard<std::mutex> l(FLock);
    return FVistrelper != nullptr;
}

// --- Main window ----------------------------------------------------------------------------------

TForm1::TForm1(const QStringList& Params, QWidget* Parent) : QMainWindow(Parent)
{
    GInstance = this;
    FormCreate(Params);
}

TForm1::~TForm1()
{
    // No new requests, then no worker, then no pop objects; the host they use goes last.
    if (FListener)
        FListener->Stop();
    // Destroying the handler also stops the worker.
    FWebPopMsgHandler.reset();
    FAutomationServer.reset();
    // Cleared before the control is destroyed, because ParsePopString loads this pointer, without
    // a lock, to interrupt a running rule.
    FScriptControlToStop.store(nullptr);
    FScriptControl.reset();
    if (FTrayIcon)
        FTrayIcon->hide();
    // A form made later may have taken the place already; that one stays registered.
    if (GInstance == this)
        GInstance = nullptr;
}

TForm1* TForm1::Instance() { return GInstance; }

// The order counts: the log view comes first because LogStr writes to it, the settings store
// before the listener that asks it for the port, and the command line's pop last because it needs
// the worker handler.
void TForm1::FormCreate(const QStringList& Params)
{
    // The design's size, within the screen (its frame allowed for): the log and lists scroll.
    QSize size(887, 773);
    // Each dimension is limited on its own: with 800 x 600 available, the limit is 784 x 552 and
    // the window takes exactly that.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    resize(size);
    MemoLog = new QPlainTextEdit();
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    // A log view keeps no undo history: it would hold every line ever shown.
    MemoLog->setUndoRedoEnabled(false);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    ValueListEditor = new QTableWidget(0, 2);
    ValueListEditor->setObjectName(QStringLiteral("ValueListEditor"));
    ValueListEditor->setHorizontalHeaderLabels({QStringLiteral("Nyckel"), QStringLiteral("Värde")});
    ValueListEditor->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor->setFixedWidth(277);
    ValueListEditor->hide();
    // Runs before FScriptWindow is made, which is why AddKeyValueFromCOM tests that pointer first.
    AddKeyValueFromCOM(QStringLiteral("contactID"), QStringLiteral("1234567890"));

    FQxRegistry = std::make_unique<vistrel::TQxRegistry>();
    FTexts = TVistrelTexts::ForUser();

    ActionLogToScreen = new QAction(FTexts.LogToScreen, this);
    ActionLogToScreen->setCheckable(true);
    // Set before the handler is connected, so this first check does not pass through it.
    ActionLogToScreen->setChecked(true);
    connect(ActionLogToScreen, &QAction::toggled, this, [this](bool On) { FLogToScreen = On; });
    ActionClose = new QAction(FTexts.Close, this);
    // Closing only hides the window and the program goes on; Exit is what ends it.
    connect(ActionClose, &QAction::triggered, this, &QWidget::hide);
    ActionExit = new QAction(FTexts.Exit, this);
    ActionExit->setObjectName(QStringLiteral("ActionExit"));
    ActionExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Adding the action to the window itself makes its shortcut work wherever the focus is in that
    // window.
    addAction(ActionExit);
    // FScriptWindow is looked up when the action fires, so connecting before it exists a few lines
    // below is fine.
    connect(ActionExit, &QAction::triggered, this, [this] { FScriptWindow->Exit(); });
    ActionOpen = new QAction(FTexts.Open, this);
    connect(ActionOpen, &QAction::triggered, this, [this] {
        show();
        raise();
        activateWindow();
    });
    ActionLogToScreen->setObjectName(QStringLiteral("ActionLogToScreen"));
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    FScriptWindow = new TScriptWindow(*this, TScriptWindowTexts::For(FTexts.Swedish));
    setCentralWidget(FScriptWindow->Build(MemoLog, ValueListEditor, ActionClose, ActionExit, ActionLogToScreen));

    // The working folder stays the one the program was started in: rule files and the programs
    // they run find relative paths where the user's session put them.
    LogStr(QStringLiteral("Current folder: ") + QDir::currentPath());

    setWindowTitle(DefaultApplicationTitle() + QStringLiteral(" ") + QStringLiteral(IXO_VERSION_STRING));
    setWindowIcon(VistrelIcon());

    // The end asked for while a rule runs (Exit, from the window's menu or the tray) stops the
    // rule, so the program ends now rather than at the rule's time-out.
    connect(this, &TForm1::EndRequested, this, [] {
        if (script::TScriptControl* running = script::TScriptControl::Current())
            running->Interrupt();
    });

    FTrayMenu = new QMenu(this);
    FTrayMenu->addAction(ActionOpen);
    FTrayMenu->addAction(ActionExit);
    FTrayIcon = new QSystemTrayIcon(VistrelIcon(), this);
    FTrayIcon->setToolTip(windowTitle().left(127));
    FTrayIcon->setContextMenu(FTrayMenu);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason R) { TrayActivated(R); });
    // Without a system tray the program runs on without its icon.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        FTrayIcon->show();

    LogStr(QStringLiteral("Form created!!"));
    // Must exist before a client can create a session object, since the factory registered below
    // dereferences it.
    FSessionVariables = std::make_unique<TSessionVariables>();

    FAutomationServer = std::make_unique<automation::TAutomationServer>(QString::fromLatin1(VistrelProgId));
    FAutomationServer->RegisterClass(QString::fromLatin1(VistrelProgId),
                                     [this] { return std::unique_ptr<QObject>(new TTQxVistrel(*this)); });
    FAutomationServer->RegisterClass(QString::fromLatin1(ScriptParamsProgId),
                                     [] { return std::unique_ptr<QObject>(new TScriptParams()); });
    FAutomationServer->RegisterClass(QString::fromLatin1(SessionParamsProgId), [this] {
        return std::unique_ptr<QObject>(new TSessionParams(*FSessionVariables));
    });

    TVistrelper::TContext context;
    // Asks the settings store at each call instead of keeping a copy, so a changed rule file needs
    // no new context.
    context.RuleFile = [this] { return FQxRegistry->VistrelConfigFile(); };
    context.Log = [this](const QString& Text) { LogStr(Text); };
    FWebPopMsgHandler = std::make_unique<TWebPopMsgHandler>(Handle(), std::move(context));

    // A request can arrive as soon as the port is open, and handling it uses FWebPopMsgHandler
    // without a null test; hence the listener starts after the handler is made.
    StartListener();

    // Passed on without a requester, which is how ParsePopStringLocked tells the command line from
    // an HTTP request.
    const QString payload = GetPopPayload(Params, [this](const QString& Text, int Code) { LogError(Text, Code); });
    if (!payload.isEmpty())
        ParsePopString(payload);
}

// Opens the HTTP listener on the configured port. A missing or invalid port, or a failed Listen,
// is only logged, and the program goes on without a listener.
void TForm1::StartListener()
{
    const int port = FQxRegistry->VistrelPort();
    if (port == 0) {
        LogError(QStringLiteral("Http server could not be started - No VistrelPort configured in the settings"), 18014);
        return;
    }
    // Filled before Listen, because the admission callback reads the list without a lock from then
    // on. A changed setting therefore takes effect at the next start.
    FAllowedOrigins = FQxRegistry->VistrelAllowedOrigins();
    FListener = std::make_unique<TPopListener>(
        [this](const TPopListener::TRequest& R) -> std::optional<TPopListener::TResponse> {
            // A refusal becomes the response; no value lets the request go on to the next
            // callback.
            if (auto refusal = AdmitHttpRequest(R))
                return TPopListener::TResponse{refusal->first, refusal->second};
            return std::nullopt;
        },
        [this](const TPopListener::TRequest& R) {
            if (R.Params.isEmpty()) {
                LogStr(QStringLiteral("Received HttpRequest without parameters"));
                return TPopListener::TResponse{};
            }
            // The first popString decides, whatever the case of its name; further ones are
            // ignored, as is an empty one. The sender gets the same plain response whether or not
            // the pop is accepted, since failures go to the log and the notices.
            for (const auto& [name, value] : R.Params)
                if (name.compare(QStringLiteral("popString"), Qt::CaseInsensitive) == 0) {
                    if (!value.isEmpty())
                        ParsePopString(value, TRequester{R.RemoteAddress, R.HasOrigin ? R.Origin : QString()});
                    break;
                }
            return TPopListener::TResponse{};
        },
        [this](const QString& Text) { LogStr(Text); });
    QString error;
    // The range test comes first, so Listen never sees a bad port. Port 70000 leaves error empty
    // and is logged as "invalid port 70000".
    if (port < 0 || port > 65535 || !FListener->Listen(port, &error)) {
        if (error.isEmpty())
            error = QStringLiteral("invalid port %1").arg(port);
        LogStr(QStringLiteral("Http server could not be started [") + error + QStringLiteral("]"));
        // Dropped so that Listening() answers false.
        FListener.reset();
        return;
    }
    LogStr(QStringLiteral("Http server started. listening on port: ") + QString::number(port));
}

// Decides whether a request may go on: no value admits it, otherwise the pair is the HTTP status
// and body. The checks run from the sender's address through Host to Origin, and only without an
// Origin to Sec-Fetch-Site and Referer. Refusals are logged with the detail that caused them,
// while the sender sees just 400 and "18011".
std::optional<QPair<int, QByteArray>> TForm1::AdmitHttpRequest(const TPopListener::TRequest& Request)
{
    const QString& address = Request.RemoteAddress;
    const auto refuse = [&](const QString& Detail) {
        LogError(FTexts.NotLocalhost + QStringLiteral(": ") + address + QStringLiteral(" (") + Detail + QStringLiteral(")"),
                 18011);
        return QPair<int, QByteArray>(400, QByteArrayLiteral("18011"));
    };
    if (!TPopListener::IsLoopbackAddress(address)) {
        LogError(FTexts.NotLocalhost + QStringLiteral(": ") + address, 18011);
        return QPair<int, QByteArray>(400, QByteArrayLiteral("18011"));
    }
    // A page of another site can reach a loopback listener through a name that it points at
    // 127.0.0.1; its requests still carry that name.
    if (Request.HasHost && !TPopListener::IsLoopbackHost(Request.Host))
        return refuse(QStringLiteral("Host: ") + Request.Host);
    // Any web page can send a form or load an image from the loopback address, so a browser's
    // request must come from a page of the local machine or of an origin the machine allows.
    // Clients that are not browsers (the forwarding instance, the agent) send neither header.
    if (Request.HasOrigin) {
        if (!OriginAllowed(Request.Origin))
            return refuse(QStringLiteral("Origin: ") + Request.Origin);
        // An allowed Origin settles the matter; Sec-Fetch-Site and Referer are not looked at.
        return std::nullopt;
    }
    // Some browser requests, such as plain image loads, carry no Origin. If the browser marks one
    // as coming from another site, the Referer has to name an allowed origin instead. Other
    // values, or no such header, are admitted.
    const QString site = Request.SecFetchSite.trimmed().toLower();
    if (site == QStringLiteral("cross-site") || site == QStringLiteral("same-site")) {
        const QString origin = TPopListener::OriginOf(Request.Referer);
        if (origin.isEmpty())
            return refuse(QStringLiteral("Sec-Fetch-Site: ") + Request.SecFetchSite + QStringLiteral(", no Referer"));
        if (!OriginAllowed(origin))
            return refuse(QStringLiteral("Referer origin: ") + origin);
    }
    return std::nullopt;
}

bool TForm1::OriginAllowed(const QString& Origin) const
{
    // Lower case matches the form in which the settings store delivers the allowed origins. The
    // list comparison is exact, so an entry without a port does not cover the same host with one.
    const QString o = Origin.trimmed().toLower();
    // Browsers send "null" for pages without a usable origin, such as sandboxed ones, so it names
    // nobody.
    if (o.isEmpty() || o == QStringLiteral("null"))
        return false;
    return TPopListener::IsLoopbackOrigin(o) || FAllowedOrigins.contains(o);
}

bool TForm1::Listening() const { return FListener && FListener->Listening(); }

void TForm1::SetLogToScreen(bool Value)
{
    // Only the GUI thread may touch the action. From another thread just the flag changes, and the
    // menu's check mark stays as it was.
    if (QThread::currentThread() == thread())
        ActionLogToScreen->setChecked(Value);
    // Needed on the GUI thread too: if the action already has this state, no toggled signal comes,
    // although the flag may differ after a change from another thread.
    FLogToScreen = Value;
}

// Can be called from any thread. The time is taken here, so a line that waits in the GUI thread's
// queue still shows when it was logged.
void TForm1::LogStr(const QString& Str)
{
    if (!FLogToScreen)
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz ")) + Str;
    if (QThread::currentThread() == thread())
        LogStrNow(line, false);
    else
        QMetaObject::invokeMethod(this, [this, line] { LogStrNow(line, false); }, Qt::QueuedConnection);
}

// Logs even when logging to the screen is switched off, so failures stay visible.
void TForm1::LogException(const QString& Text)
{
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz ")) + Text;
    if (QThread::currentThread() == thread())
        LogStrNow(line, true);
    else
        QMetaObject::invokeMethod(this, [this, line] { LogStrNow(line, true); }, Qt::QueuedConnection);
}

void TForm1::LogStrNow(const QString& Line, bool Force)
{
    // Tested again because the switch may have been turned off while the line was queued.
    if (!Force && !FLogToScreen)
        return;
    // Newest lines stand first, so the oldest are cut from the end. Cutting from above 800 down to
    // 400 in one go means the costly rebuild of the view comes once in some hundreds of lines, not
    // with each one.
    if (FLogLines.size() > 800) {
        while (FLogLines.size() > 400)
            FLogLines.removeLast();
        MemoLog->setPlainText(FLogLines.join(QLatin1Char('\n')));
    }
    QString text = Line;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Prepending from the last line backwards keeps a multi-line text in reading order: for "a"
    // and "b", "b" goes in first and then "a" above it.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        FLogLines.prepend(lines.at(i));
    QTextCursor c(MemoLog->document());
    c.movePosition(QTextCursor::Start);
    // Equal sizes mean the log was empty before, so no line break is added and the view does not
    // end in a blank line.
    c.insertText(FLogLines.size() == lines.size() ? text : text + QLatin1Char('\n'));
}

// Code 0 means no code; otherwise it follows the text, as in "... (18010)".
void TForm1::LogError(const QString& Str, int ErrorNum)
{
    LogStr(ErrorNum != 0 ? Str + QStringLiteral(" (") + QString::number(ErrorNum) + QStringLiteral(")") : Str);
}

void TForm1::DisplayErrorMessage(int Error)
{
    if (QThread::currentThread() == thread())
        DisplayErrorMessageNow(Error);
    else
        QMetaObject::invokeMethod(this, [this, Error] { DisplayErrorMessageNow(Error); }, Qt::QueuedConnection);
}

// Codes without a text of their own give just the lead and the number, such as "Vistrel failed.
// (18010)".
void TForm1::DisplayErrorMessageNow(int Error)
{
    QString text = FTexts.NoticeLead;
    if (Error == 18001)
        text += QLatin1Char(' ') + FTexts.RuleFileMissing;
    else if (Error == 18009)
        text += QLatin1Char(' ') + FTexts.NoRuleFile;
    else if (Error == 18011)
        text += QLatin1Char(' ') + FTexts.NotLocalhost;
    if (Error != 0)
        text += QStringLiteral(" (") + QString::number(Error) + QStringLiteral(")");
    text = text.left(255);
    const QString title = QStringLiteral("Ixo Vistrel").left(63);
    if (FTrayIcon && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        FTrayIcon->showMessage(title, text, QSystemTrayIcon::Information, 6000);
    // Emitted even when no tray message can be shown, so receivers of the signal learn of every
    // notice.
    Q_EMIT NoticeShown(title, text);
}

void TForm1::SetDefaultScriptFile(const QString& FileName)
{
    // An empty name keeps the earlier default.
    if (FileName.isEmpty())
        return;
    const QFileInfo info(FileName);
    FDefaultScriptFileDir = info.absolutePath() + QLatin1Char('/');
    FDefaultScriptFileName = info.fileName();
}

void TForm1::ClearKeyValueListFromCOM()
{
    // A test run from the script window shows the keys the user typed, not the run's.
    if (FScriptWindow && FScriptWindow->SimulatingPop())
        return;
    // Removing from the end leaves the numbers of the rows still to come unchanged.
    for (int row = ValueListEditor->rowCount() - 1; row >= 0; --row)
        ValueListEditor->removeRow(row);
}

// Fills the current row if both its cells are blank, and otherwise appends a row.
void TForm1::AddKeyValueFromCOM(const QString& Key, const QString& Value)
{
    if (FScriptWindow && FScriptWindow->SimulatingPop())
        return;
    const auto text = [this](int Row, int Column) {
        const QTableWidgetItem* item = ValueListEditor->item(Row, Column);
        return item ? item->text() : QString();
    };
    int row = ValueListEditor->currentRow();
    // A key that is already listed is listed again: the view must never fail a pop.
    if (row < 0 || !text(row, 0).isEmpty() || !text(row, 1).isEmpty()) {
        row = ValueListEditor->rowCount();
        ValueListEditor->insertRow(row);
    }
    // The table owns its items and deletes the ones replaced here.
    ValueListEditor->setItem(row, 0, new QTableWidgetItem(Key));
    ValueListEditor->setItem(row, 1, new QTableWidgetItem(Value));
}

QList<QPair<QString, QString>> TForm1::KeyValueRows() const
{
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < ValueListEditor->rowCount(); ++row) {
        const QTableWidgetItem* key = ValueListEditor->item(row, 0);
        const QTableWidgetItem* value = ValueListEditor->item(row, 1);
        rows.append({key ? key->text() : QString(), value ? value->text() : QString()});
    }
    return rows;
}

// Makes the script control at the first call and returns the same one afterwards. The automation
// server must exist by then, because the user interface object made here keeps a pointer to it.
script::TScriptControl& TForm1::ScriptControl()
{
    if (!FScriptControl) {
        FScriptControl = std::make_unique<script::TScriptControl>();
        FScriptControl->SetOnError([this](script::TScriptControl& Sender) { OnScriptError(Sender); });
        FScriptControl->SetObjectFactory(&script::CreateScriptObject);
        FScriptControl->SetLog([this](const QString& Text) { LogStr(QStringLiteral("Script: ") + Text); });
        if (!FScriptUi)
            FScriptUi = std::make_unique<TVistrelScriptUi>(FAutomationServer.get());
        FScriptControl->SetUi(FScriptUi.get());
        // A rule that loops leaves the window alive: it paints, its timers run and it takes the
        // user's input (VBScript yields between statements, JScript while its own thread runs
        // the rule). Calls from the bus wait meanwhile, as while a script's box is open: one
        // could otherwise start another pop on the control whose rule is running, or reach the
        // rule's objects while the script thread uses them.
        FScriptControl->SetYield([this] {
            // Fetched at each yield and tested, because the destructor releases the server before
            // the control.
            automation::TAutomationServer* server = FAutomationServer.get();
            if (server)
                server->HoldCalls();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (server)
                server->ReleaseCalls();
        });
        // Published last, so another thread that loads the pointer to interrupt a rule finds a
        // fully set up control.
        FScriptControlToStop.store(FScriptControl.get());
    }
    return *FScriptControl;
}

void TForm1::OnScriptError(script::TScriptControl& Sender)
{
    const script::TScriptError& e = Sender.Error();
    // Logged as one text; LogStrNow breaks it into lines and keeps them together.
    LogStr(QStringLiteral("Script error :\r\n") + QStringLiteral("Source : ") + e.Source + QStringLiteral("\r\n")
           + QStringLiteral("At line : ") + QString::number(e.Line) + QStringLiteral("\r\n")
           + QStringLiteral("Description : ") + e.Description);
}

void TForm1::ParsePopString(const QString& Text, const std::optional<TRequester>& Requester)
{
    // A pop whose rule is running holds the lock until the rule ends: "terminate" interrupts
    // the rule first, so the program ends at once rather than after the rule's time-out.
    if (HasPopItem(Text, u"terminate"))
        if (script::TScriptControl* running = FScriptControlToStop.load())
            running->Interrupt();
    // FPopParams is built up over several calls, which can come from different listener threads
    // and the command line, so one request is handled at a time.
    std::lock_guard<std::mutex> l(FPopLock);
    ParsePopStringLocked(Text, Requester);
}

void TForm1::ParsePopStringLocked(const QString& Text, const std::optional<TRequester>& Requester)
{
    const QList<TPopItem> items = SplitPopItems(Text);
    // Tested before Initialize, so a terminate request starts no worker only to stop it, and it
    // wins over other items in the same text.
    if (FindPopItem(items, QStringLiteral("terminate"))) {
        LogStr(QStringLiteral("Vistrel recieved terminate message:") + PopLogText(Text));
        if (Requester)
            LogStr(QStringLiteral("Terminate request from ") + Requester->Address + QStringLiteral(", origin ")
                   + (Requester->Origin.isEmpty() ? QStringLiteral("none") : Requester->Origin));
        else
            LogStr(QStringLiteral("Terminate request from the command line, origin none"));
        FWebPopMsgHandler->StopVistrelper();
        // Posted rather than called, since this may be a listener thread; customEvent then handles
        // it on the GUI thread and emits EndRequested.
        winmsg::PostMessage(Handle(), winmsg::WM_QXSHUTDOWN, 1, 0);
        return;
    }
    FWebPopMsgHandler->Initialize();

    // These pointers lead into items, which must stay unchanged for as long as they are used.
    const TPopItem* seqNo = FindPopItem(items, QStringLiteral("seqNo"));
    const TPopItem* complete = FindPopItem(items, QStringLiteral("complete"));
    const TPopItem* data = FindPopItem(items, QStringLiteral("data"));
    if (!seqNo || !complete || !data) {
        DisplayErrorMessage(18010);
        LogError(QStringLiteral("Vistrel message lack parameters! Message:") + PopLogText(Text), 18010);
        return;
    }
    // Chunk 0 starts a new message and discards the rest of an unfinished one. Chunk 0 with "ab"
    // followed by a completing chunk 1 with "cd" gives "abcd"; chunks are joined in the order of
    // arrival.
    if (seqNo->Value == QStringLiteral("0"))
        FPopParams.clear();
    if (FPopParams.size() + data->Value.size() > MaxPopParams) {
        // A message that never completes must not grow the buffer without end.
        FPopParams.clear();
        DisplayErrorMessage(18010);
        LogError(QStringLiteral("Vistrel message too long, gathered chunks dropped! Chunk number: ") + seqNo->Value,
                 18010);
        return;
    }
    FPopParams += data->Value;
    // Only the exact text "true" completes a message; anything else counts as one more part.
    if (complete->Value != QStringLiteral("true")) {
        LogStr(QStringLiteral("Recived part of message. Chunk number: ") + seqNo->Value);
        return;
    }
    if (seqNo->Value != QStringLiteral("0"))
        LogStr(QStringLiteral("Recived last part of message. Chunk number: ") + seqNo->Value);

    // Decoded only once joined, so an encoded character that was cut at a chunk border is whole
    // again.
    const QString decoded = DecodePopData(FPopParams);
    // Emptied before the checks, so a refused message leaves nothing behind for the next one.
    FPopParams.clear();
    const QStringList contact = SplitContactData(decoded);
    // Filled in the order of PopRequiredKeys. The fourth value has to be present but is not used
    // here.
    QString values[4];
    for (int i = 0; i < 4; ++i)
        if (!FindContactValue(contact, QString::fromLatin1(PopRequiredKeys[i]), values[i])) {
            DisplayErrorMessage(18015);
            LogStr(QStringLiteral("Parameters received: ") + PopLogText(decoded));
            LogError(QStringLiteral("Vistrel contact data lack parameters!"), 18015);
            return;
        }
    const QString& hash = values[0];
    const QString& createTime = values[1];
    const QString& contactId = values[2];
    const QString salt = FQxRegistry->VistrelPopSalt();
    // Without a salt the digest cannot be checked, and the pop is refused rather than let through.
    // The salt is read for each pop, so a changed setting works without a restart.
    if (salt.isEmpty()) {
        DisplayErrorMessage(18016);
        LogStr(QStringLiteral("Parameters received: ") + PopLogText(decoded));
        LogError(QStringLiteral("Vistrel contact data cannot be checked: no VistrelPopSalt in the machine's settings!"),
                 18016);
        return;
    }
    // A mismatch shares code 18016 with the missing salt; the log text tells them apart.
    if (!SameDigest(PopDigest(createTime, contactId, salt), hash)) {
        DisplayErrorMessage(18016);
        LogStr(QStringLiteral("Parameters received: ") + PopLogText(decoded));
        LogError(QStringLiteral("Vistrel contact data is incorrect!"), 18016);
        return;
    }
    auto list = std::make_unique<TStringList>();
    for (const QString& item : contact)
        list->Add(item);
    const TWebPopMsgHandler::TPopQueued queued = FWebPopMsgHandler->DoPop(std::move(list));
    if (queued != TWebPopMsgHandler::TPopQueued::Queued) {
        // Every dropped pop is logged with its contact id, but the user is notified only of the
        // first in a row, so a flood of requests does not become a flood of notices. contactId
        // refers to values, so it outlives the list given away above.
        LogError(QStringLiteral("Vistrel pop dropped: %1 pops are waiting. Contact id: ").arg(TWebPopMsgHandler::MaxWaitingPops)
                     + contactId,
                 18017);
        if (queued == TWebPopMsgHandler::TPopQueued::DroppedFirst)
            DisplayErrorMessage(18017);
    }
}

// Runs on the GUI thread when WM_QXINCOMINGMAIL arrives. It takes all waiting messages, not one
// per event, and the time-out of 0 set in the handler's constructor keeps it from waiting on an
// empty queue.
void TForm1::DrainWebPopQueue()
{
    while (std::unique_ptr<TQxMessage> msg = FWebPopMsgHandler->WaitForMsg()) {
        if (auto* failure = dynamic_cast<MVistrelFailure*>(msg.get())) {
            LogError(failure->FText, failure->FCode);
            DisplayErrorMessage(failure->FCode);
        }
        // Nothing here answers a request: Free reports it (the exception logs itself) and it is
        // answered with nothing, so its sender stops waiting.
        try {
            TQxMessage::Free(msg);
        } catch (const EQxException&) {
            // The message is still held here after Free has thrown, so it can be answered before
            // it is released.
            msg->SendReply(nullptr);
            msg.reset();
        }
    }
}

// The signal has two kinds of receiver: FormCreate's interrupts a running rule, and the one from
// EndProgramWithForm leaves the event loop.
void TForm1::HandleShutDownMsg() { Q_EMIT EndRequested(); }

void TForm1::TrayActivated(int Reason)
{
    // A visible window comes to the front on any activation; a hidden one appears only on a double
    // click, so a right click for the menu does not open it.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    if (Reason == QSystemTrayIcon::DoubleClick) {
        show();
        raise();
        activateWindow();
    }
}

void TForm1::customEvent(QEvent* Event)
{
    const winmsg::TWindowMessageEvent* m = winmsg::TWindowMessageEvent::From(Event);
    if (!m) {
        QMainWindow::customEvent(Event);
        return;
    }
    // The handler is tested because DrainWebPopQueue uses it without a check of its own.
    if (m->Msg() == winmsg::WM_QXINCOMINGMAIL && FWebPopMsgHandler)
        DrainWebPopQueue();
    else if (m->Msg() == winmsg::WM_QXSHUTDOWN)
        HandleShutDownMsg();
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    // Keeps the window and its listener alive when the user closes it; it can be opened again from
    // the tray.
    Event->ignore();
    hide();
}

// --- Application ----------------------------------------------------------------------------------

TVistrelApplication::TVistrelApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

// Qt does not support exceptions passing through its event loop, so those from event handlers are
// caught here and logged. The event then counts as not handled and the program runs on.
bool TVistrelApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const Exception& e) {
        if (TForm1* form = TForm1::Instance())
            form->LogException(e.Message());
    } catch (const std::exception& e) {
        if (TForm1* form = TForm1::Instance())
            form->LogException(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// The connection is queued, so the slots and handlers active when the end is requested finish
// before the event loop is told to exit.
void EndProgramWithForm(TForm1& Form)
{
    QObject::connect(&Form, &TForm1::EndRequested, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
