// The main window's construction, start-up (FormCreate, Initialize, FormShow), shut-down (close
// query, FormClose, SaveOnClose, FormDestroy) and the lost-connection message.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "agent/model/PersonU.h"
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/gui/phonebook/PhonebookCallForm.h"
#include "agent/gui/main/AnnouncerU.h"
#include "agent/gui/main/StatusFieldU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/model/AnswerPortalU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/ClockU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/session/QxUserU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/model/CampaignDataU.h"
#include "agent/gui/main/MainImagesU.h"
#include "agent/mail/MailAccountAddressListU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/gui/ApplicationEventsU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

const QString TMainFrm::AppTitle = QStringLiteral("Ixo Vazad");

namespace {

const QString Module = QStringLiteral("TMainFrm");

// The custom window messages of the main window.
constexpr winmsg::UINT WM_SHUTDOWN_NOFLASH = winmsg::WM_USER + 4; // 1028

QString ExceptionText(std::exception_ptr E)
{
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& Ex) {
        return QString::fromLocal8Bit(Ex.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

// ---- TFrmAction --------------------------------------------------------------------------------

TFrmAction::TFrmAction(const QString& Name, QObject* Parent) : QAction(Parent)
{
    setObjectName(Name);
}

bool TFrmAction::Execute()
{
    if (!isEnabled())
        return false;
    if (OnExecute)
        OnExecute();
    return true;
}

// ---- construction -------------------------------------------------------------------------------

TMainFrm::TMainFrm(QWidget* Parent, const IQxClock& Clock) : QWidget(Parent), FTimeSource(Clock)
{
    setObjectName(QStringLiteral("MainFrm"));
    ReadWindowAsFrame("TMainFrm");
    setMinimumSize(662, 92);
    setWindowIcon(ApplicationIcon());
    FWindow = std::make_unique<winmsg::TMessageWindow>(
        [this](winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM L) { WndProc(Msg, W, L); }, this);
    CreateActions();
    CreateWidgets();
    CreateSmallButtons();
    CreateTimers();
    BindWorkLevelAndLayout();
    InitContactOperations();
    RegisterContactViewPanels();
    BindWaitingListActions();
    BindPanelCommands();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationInactive)
            Guard(QStringLiteral("ApplicationDeactivate"), [this] { ApplicationDeactivate(); });
    });
    // The window previews keys: every key pressed in one of its widgets reaches the action list.
    CreateEventHandlers();
    qApp->installEventFilter(this);
}

TMainFrm::~TMainFrm()
{
    qApp->removeEventFilter(this);
    // The application's signals (focus and state changes) still come while QWidget's destructor
    // hides and closes the window, when this class is gone already.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    // The buttons' links read this window's members: nothing reaches them once it is gone.
    for (const QMetaObject::Connection& c : FButtonLinkExtras)
        QObject::disconnect(c);
    FormDestroy();
    delete FQueueStatusFrm.data();
}

TFrmAction* TMainFrm::AddAction(const QString& Name, const QString& Caption, const QKeySequence& Key,
                                 std::function<void()> Handler)
{
    auto* a = new TFrmAction(Name, this);
    a->setText(Caption);
    a->setShortcut(Key);
    a->OnExecute = std::move(Handler);
    // A menu item runs its action as a key or a button does.
    connect(a, &QAction::triggered, this,
            [this, a] { Guard(a->objectName() + QStringLiteral("Execute"), [a] { a->Execute(); }); });
    FActions.insert(Name, a);
    FActionList.push_back(a);
    return a;
}

QTimer* TMainFrm::AddTimer(const QString& Name, int Interval, std::function<void()> Handler)
{
    auto* t = new QTimer(this);
    t->setObjectName(Name);
    t->setInterval(Interval);
    connect(t, &QTimer::timeout, this, [this, Name, Handler] { Guard(Name, Handler); });
    FTimers.insert(Name, t);
    FTimerHandlers.insert(Name, Handler);
    return t;
}

TFrmAction* TMainFrm::Action(const QString& Name) const
{
    if (TFrmAction* a = FActions.value(Name))
        return a;
    throw std::logic_error("the main window has no action \"" + Name.toStdString() + '"');
}

QTimer* TMainFrm::Timer(const QString& Name) const
{
    if (QTimer* t = FTimers.value(Name))
        return t;
    throw std::logic_error("the main window has no timer \"" + Name.toStdString() + '"');
}

void TMainFrm::RunTimer(const QString& Name)
{
    if (auto h = FTimerHandlers.value(Name))
        Guard(Name, h);
}

void TMainFrm::CreateActions()
{
    // The design state: captions are placeholders until InitTexts; short-cuts as designed.
    struct Row {
        const char* Name;
        QKeySequence Key;
    };
    const Row rows[] = {
        {"actAbout", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"actExit", {}},
        {"actLogAgentComment", {}},
        {"actSaveLogFiles", {}},
        {"actChangePassword", {}},
        {"actSettings", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O)},
        {"actAnswer", QKeySequence(Qt::Key_F2)},
        {"actAcceptIncCallUnknown", QKeySequence(Qt::Key_F13)},
        {"actActivate", QKeySequence(Qt::Key_F7)},
        {"actDrop", QKeySequence(Qt::Key_F3)},
        {"actPause", QKeySequence(Qt::Key_F6)},
        {"actMakeCall", QKeySequence(Qt::Key_F4)},
        {"actMute", QKeySequence(Qt::Key_F8)},
        {"actUnmute", QKeySequence(Qt::Key_F14)},
        {"actDTMF", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"actNeverArrived", QKeySequence(Qt::Key_F12)},
        {"actAnswerPortal", {}},
        {"actConference", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"actAlternate", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"actPark", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_P)},
        {"actShowQStatus", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"actHideQStatus", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Q)},
        {"actOpenPhonebook", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)},
        {"actPhonebookAdmin", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"actUnifinder", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        {"actContactData", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D)},
        {"actMyContacts", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"actStatistics", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_U)},
        {"actAgentStatusOverview", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K)},
        {"actSendMessage", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"actWriteMail", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M)},
        {"actWriteSms", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_T)},
        {"actWorkLevel", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"actWorkLevelChange", QKeySequence(Qt::ALT | Qt::Key_W)},
        {"actDomainState", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W)},
        {"actAskForContact", {}},
        {"actCancelOutCall", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"actActivateContact", {}},
        {"actInquiryPlaceInQ", QKeySequence(Qt::Key_F5)},
        {"actCancelInquiry", {}},
        {"actMainMenu", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"actScheduleNewContact", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"actFeedback", QKeySequence(Qt::Key_F11)},
        {"actFeedbackNoAnswer", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N)},
        {"actFeedbackBusy", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_B)},
        {"actFeedbackAnsweringMachine", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A)},
        {"actFeedbackReestablishLater", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_L)},
        {"actShowHideMainForm", {}},
        {"actInfoGuide", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G)},
        {"actStartRecord", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R)},
        {"actStopRecord", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S)},
        {"actRescheduleContact", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E)},
        {"actCreateCallToAAP", {}},
        {"actInteractionView", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_V)},
        {"actOpenAttendantMsg", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_H)},
        {"actOpenAttendantMsgMenu", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I)},
        {"actAssociate", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W)},
        {"actAcceptContact", QKeySequence(Qt::Key_F10)},
        {"actDropContact", QKeySequence(Qt::Key_F11)},
        {"actRetrieveContact", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"actTransferContact", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F)},
        {"actSwitchWindow", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_J)},
        {"actTerminateWrapup", {}},
        {"actChangePMGuiMode", {}},
        {"actOpenPCROverview", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Y)},
        {"actSwitchToMainForm", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)},
        {"actSwitchToChatForm", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {"actConversations", {}},
        {"actTwitter", {}},
        {"actAgentEvalSurvey", {}},
        {"actCoBrowse", {}},
        {"actCoBrowseStop", {}},
        {"actCobConfig", {}},
        {"actQuickText", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q)},
        {"actCloseSupFunc", QKeySequence(Qt::CTRL | Qt::Key_F4)},
        {"actMaxMinSupFunc", QKeySequence(Qt::CTRL | Qt::Key_F11)},
        {"actShowHelp", QKeySequence(Qt::Key_F1)},
        {"actMergedWaitingList", {}},
        {"actShowHints", {}},
    };
    // Each gets its handler where its topic binds it (the constructor's steps below); an action
    // with no handler of its own is not made.
    for (const Row& r : rows) {
        const QString name = QLatin1String(r.Name);
        AddAction(name, name, r.Key, nullptr);
    }
    FActions[QStringLiteral("actExit")]->OnExecute = [this] { actExitExecute(); };
    FActions[QStringLiteral("actPause")]->OnExecute = [this] { actPauseExecute(); };
    FActions[QStringLiteral("actActivate")]->OnExecute = [this] { actActivateExecute(); };
    FActions[QStringLiteral("actTerminateWrapup")]->OnExecute = [this] { actTerminateWrapupExecute(); };
    FActions[QStringLiteral("actSwitchToChatForm")]->OnExecute = [this] { actSwitchToChatFormExecute(); };
    FActions[QStringLiteral("actSwitchToMainForm")]->OnExecute = [this] { actSwitchToMainFormExecute(); };
    FActions[QStringLiteral("actSwitchWindow")]->OnExecute = [this] { actSwitchWindowExecute(); };
    FActions[QStringLiteral("actQuickText")]->OnExecute = [this] { actQuickTextExecute(); };
    // Compose email: Shift+Ctrl+M goes to a focused finder first (its mail to the marked person).
    FActions[QStringLiteral("actWriteMail")]->OnExecute = [this] {
        if (!OfferKeyToFinder(Qt::Key_M, Qt::ShiftModifier | Qt::ControlModifier, true))
            WriteNewMail(QString());
    };
    FActions[QStringLiteral("actShowHints")]->setCheckable(true);
    FActions[QStringLiteral("actShowHints")]->setChecked(true);
    FActions[QStringLiteral("actShowHints")]->OnExecute = [this] { actShowHintsExecute(); };
    CreateFeedbackMenu();
    // Design state: these start disabled (InitActionStates does the rest).
    for (const char* n : {"actWriteMail", "actChangePassword", "actShowHideMainForm", "actShowHelp"})
        FActions[QLatin1String(n)]->setEnabled(false);
}

void TMainFrm::CreateTimers()
{
    // The design timers: disabled, with their design intervals.
    AddTimer(QStringLiteral("AgentStatusTimer"), 1000, [this] { AgentStatusTimerTimer(); });
    // How long Exit waits for the server's answer to the log-out question before asking plainly.
    AddTimer(QStringLiteral("LogoutStatusTimer"), 10000, [this] { LogoutStatusTimerTimer(); });
    // How long Exit waits for the server to pause the agent before it goes on.
    AddTimer(QStringLiteral("PauseOnCloseTimer"), 10000, [this] { PauseOnCloseTimerTimer(); });
    AddTimer(QStringLiteral("WrapupTimer"), 1000, [this] { WrapupTimerTimer(); });
    AddTimer(QStringLiteral("PauseTimer"), 1000, [this] { PauseTimerTimer(); });
    AddTimer(QStringLiteral("AutoAnswerTimer"), 1000, [this] { AutoAnswerTimerTimer(); });
    AddTimer(QStringLiteral("FlashAnswerButtonTimer"), 500,
             [this] { FlashAnswerButtonTimerTimer(); });
    AddTimer(QStringLiteral("IncomingCallSoundTimer"), 5000,
             [this] { IncomingCallSoundTimerTimer(); });
    AddTimer(QStringLiteral("flashMinimizedTimer"), 1000, [this] { FlashMinimizedTimerTimer(); });
    AddTimer(QStringLiteral("NeverArrivedTimer"), 1000, [this] { NeverArrivedTimerTimer(); });
    AddTimer(QStringLiteral("ReminderDialogTimer"), 180000,
             [this] { ReminderDialogTimerTimer(); });
    AddTimer(QStringLiteral("imgDialerCallingTimer"), 300, [this] { imgDialerCallingTimerTimer(); });
    AddTimer(QStringLiteral("DomainStatusDelayTimer"), 7000, [this] { DomainStatusDelayTimerTimer(); });
    AddTimer(QStringLiteral("ActivateContactGrayedOutTimer"), 1000,
             [this] { ActivateContactGrayedOutTimerTimer(); });
    AddTimer(QStringLiteral("PingTimer"), 1000, [] {
        if (TAppSrvConn* conn = ::AppSrvConn())
            conn->Ping();
    });
    AddTimer(QStringLiteral("BalloonHintTimer"), 7000, [this] { BalloonHintTimerTimer(); });
}

void TMainFrm::CreateWidgets()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFixedHeight(65);
    auto* rows = new QVBoxLayout(pnlMain);
    rows->setContentsMargins(3, 3, 3, 3);
    rows->setSpacing(2);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    row1->setSpacing(2);
    row2->setSpacing(2);
    rows->addLayout(row1);
    rows->addLayout(row2);

    edtAgentStatus = new TStatusField(pnlMain);
    edtAgentStatus->setObjectName(QStringLiteral("edtAgentStatus"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(13);
    f.setBold(true);
    edtAgentStatus->setFont(f);
    edtAgentStatus->setFixedWidth(150);
    cbWorkLevel = new QComboBox(pnlMain);
    cbWorkLevel->setObjectName(QStringLiteral("cbWorkLevel"));
    cbWorkLevel->setFixedWidth(150);
    // Programmatic changes block the box's signals: this is the agent's choice only.
    connect(cbWorkLevel, &QComboBox::currentIndexChanged, this,
            [this] { Guard(QStringLiteral("cbWorkLevelChange"), [this] { cbWorkLevelChange(); }); });
    // The field never keeps the focus: the window's first focus (after log-in) lands on it and
    // moves on to the main menu button, away from the work-level box.
    connect(edtAgentStatus, &TStatusField::Entered, this,
            [this] { Guard(QStringLiteral("edtAgentStatusEnter"), [this] { edtAgentStatusEnter(); }); });
    row1->addWidget(edtAgentStatus);
    row2->addWidget(cbWorkLevel);

    auto makeButton = [this](const char* Name) {
        auto* b = new QPushButton(pnlMain);
        b->setObjectName(QLatin1String(Name));
        b->setFocusPolicy(Qt::TabFocus);
        b->setFixedWidth(90);
        return b;
    };
    btnOne = makeButton("btnOne");
    btnTwo = makeButton("btnTwo");
    btnThree = makeButton("btnThree");
    btnFour = makeButton("btnFour");
    btnFive = makeButton("btnFive");
    btnSix = makeButton("btnSix");
    btnSeven = makeButton("btnSeven");
    btnEight = makeButton("btnEight");
    for (QPushButton* b : {btnOne, btnTwo, btnThree, btnFour})
        row1->addWidget(b);
    for (QPushButton* b : {btnFive, btnSix, btnSeven, btnEight})
        row2->addWidget(b);

    // Six configurable picture buttons in two rows of three, each in a panel that carries its hint.
    auto* grid1 = new QHBoxLayout;
    auto* grid2 = new QHBoxLayout;
    grid1->setSpacing(1);
    grid2->setSpacing(1);
    for (int i = 0; i < 6; ++i) {
        auto* p = new QFrame(pnlMain);
        p->setObjectName(QStringLiteral("pnl%1ForHint").arg(i + 1));
        p->setFixedSize(26, 26);
        auto* b = new QToolButton(p);
        b->setObjectName(QStringLiteral("btn%1Small").arg(i + 1));
        b->setGeometry(1, 1, 24, 24);
        b->setAutoRaise(true);
        FSmallPanels[i] = p;
        FSmall[i] = b;
        (i < 3 ? grid1 : grid2)->addWidget(p);
    }
    row1->addLayout(grid1);
    row2->addLayout(grid2);

    btnMainMenu = new QToolButton(pnlMain);
    btnMainMenu->setObjectName(QStringLiteral("btnMainMenu"));
    btnMainMenu->setText(QStringLiteral("≡"));
    btnQueueStat = new QToolButton(pnlMain);
    btnQueueStat->setObjectName(QStringLiteral("btnQueueStat"));
    btnQueueStat->setAutoRaise(true);
    btnPMGuiMode = new QToolButton(pnlMain);
    btnPMGuiMode->setObjectName(QStringLiteral("btnPMGuiMode"));
    btnPMGuiMode->setAutoRaise(true);
    btnWrapupExtend = new QPushButton(QStringLiteral("+"), pnlMain);
    btnWrapupExtend->setObjectName(QStringLiteral("btnWrapupExtend"));
    btnWrapupExtend->setFixedWidth(24);
    btnWrapupExtend->hide();
    btnWrapupExtend->setAccessibleName(QStringLiteral("Extend wrap-up"));
    btnWrapupExtend->setToolTip(QStringLiteral("Extend wrap-up"));
    connect(btnWrapupExtend, &QPushButton::clicked, this,
            [this] { Guard(QStringLiteral("btnWrapupExtendClick"), [this] { btnWrapupExtendClick(); }); });
    row1->addWidget(btnWrapupExtend);
    row1->addWidget(btnMainMenu);
    row1->addStretch(1);
    row2->addWidget(btnQueueStat);
    row2->addWidget(btnPMGuiMode);
    row2->addStretch(1);
    outer->addWidget(pnlMain);
    // The picture buttons read by what they do: a screen reader would say "≡" or the action's name.
    btnMainMenu->setAccessibleName(QStringLiteral("Main menu"));
    FAnnouncer = new TAnnouncer(this);

    mmAgent = new QMenu(this);
    connect(btnMainMenu, &QToolButton::clicked, this,
            [this] { Guard(QStringLiteral("btnMainMenuClick"), [this] { mmAgent->popup(QCursor::pos() + QPoint(10, 0)); }); });

    pnlContactList = new QFrame(this);
    pnlContactList->setObjectName(QStringLiteral("pnlContactList"));
    pnlContactList->setFixedHeight(0);
    pnlContactList->hide();
    outer->addWidget(pnlContactList);
    CreateCurrentContactsGrid();

    pnlFuncArea = new QFrame(this);
    pnlFuncArea->setObjectName(QStringLiteral("pnlFuncArea"));
    auto* fa = new QVBoxLayout(pnlFuncArea);
    fa->setContentsMargins(0, 0, 0, 0);
    pmFuncArea = new TPanelManager(pnlFuncArea);
    pmFuncArea->setObjectName(QStringLiteral("pmFuncArea"));
    fa->addWidget(pmFuncArea);
    outer->addWidget(pnlFuncArea, 1);

    // Design bindings of the main buttons.
    LinkButton(btnOne, Action(QStringLiteral("actPause")));
    LinkButton(btnTwo, Action(QStringLiteral("actAnswer")));
    LinkButton(btnThree, Action(QStringLiteral("actMakeCall")));
    LinkButton(btnFour, Action(QStringLiteral("actDrop")));
    LinkButton(btnFive, Action(QStringLiteral("actActivate")));
    LinkButton(btnSix, Action(QStringLiteral("actAcceptContact")));
    LinkButton(btnSeven, Action(QStringLiteral("actInquiryPlaceInQ")));
    LinkButton(btnEight, Action(QStringLiteral("actDropContact")));
}

void TMainFrm::LinkButton(QAbstractButton* Button, TFrmAction* Action)
{
    // States move a button between the same few actions over and over: a button is wired once
    // for its clicks and once for each action it has shown, and a link only says which action
    // counts now. A click runs the button's current action; a change reaches it only from there.
    const bool wired = FButtonLinks.contains(Button);
    FButtonLinks.insert(Button, Action);
    if (!wired)
        FButtonLinkExtras.push_back(connect(Button, &QAbstractButton::clicked, this, [this, Button] {
            if (TFrmAction* current = FButtonLinks.value(Button))
                Guard(current->objectName() + QStringLiteral("Execute"), [current] { current->Execute(); });
        }));
    if (!Action)
        return;
    if (std::find(FButtonWired.begin(), FButtonWired.end(), std::make_pair(Button, Action)) == FButtonWired.end()) {
        FButtonWired.emplace_back(Button, Action);
        FButtonLinkExtras.push_back(connect(Action, &QAction::changed, Button, [this, Button, Action] {
            if (FButtonLinks.value(Button) == Action)
                SyncLinkedButton(Button, Action);
        }));
    }
    SyncLinkedButton(Button, Action);
}

void TMainFrm::SyncLinkedButton(QAbstractButton* Button, const TFrmAction* Action)
{
    const QString text = Action->text();
    Button->setText(text);
    QString tip = Action->toolTip();
    if (tip == text)
        tip.clear();
    if (Button->toolTip() != tip)
        Button->setToolTip(tip);
    Button->setEnabled(Action->isEnabled());
    Button->setVisible(Action->isVisible());
    if (Button->isCheckable())
        Button->setChecked(Action->isChecked());
}

QAbstractButton* TMainFrm::MainButton(int Index) const
{
    QPushButton* b[] = {btnOne, btnTwo, btnThree, btnFour, btnFive, btnSix, btnSeven, btnEight};
    return Index >= 1 && Index <= 8 ? b[Index - 1] : nullptr;
}

QAbstractButton* TMainFrm::SmallButton(int Index) const
{
    return Index >= 1 && Index <= 6 ? FSmall[Index - 1] : nullptr;
}

winmsg::HWND TMainFrm::Handle() const
{
    return FWindow ? FWindow->Handle() : 0;
}

// ---- logging and guards -------------------------------------------------------------------------

void TMainFrm::LogError(const QString& Function, const QString& Description, const QStringList& Params) const
{
    ::Log(TLogType::Error, Module, Function, Description, Params);
}

void TMainFrm::LogDebug(const QString& Function, const QString& Description, const QStringList& Params) const
{
    ::Log(TLogType::Debug, Module, Function, Description, Params);
}

void TMainFrm::Guard(const QString& Function, const std::function<void()>& Body)
{
    Q_UNUSED(Function);
    // Nothing unwinds through Qt: a failure goes to the program's exception handler. Only the
    // start's abort passes on, to the entry that ends the program.
    std::exception_ptr abort;
    CallGuarded(this, [&] {
        try {
            Body();
        } catch (const EStartupAbort&) {
            abort = std::current_exception();
        }
    });
    if (abort)
        std::rethrow_exception(abort);
}

void TMainFrm::ApplicationEvents1Exception(const QString& Function, const QString& Message)
{
    Q_UNUSED(Function);
    // Called from a handler's catch: the exception itself goes to the program's handler.
    TApplicationEvents& events = TApplicationEvents::Instance();
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& E) {
            events.ApplicationEvents1Exception(this, &E);
        } catch (...) {
            events.ApplicationEvents1Exception(this, nullptr);
        }
        return;
    }
    const Exception e(Message);
    events.ApplicationEvents1Exception(this, &e);
}

// ---- start-up -----------------------------------------------------------------------------------

QString TMainFrm::BuildCaption(bool LightMode, const QString& Company, const QString& User, const QString& Dn,
                               const QString& EMail)
{
    QString c = LightMode ? QStringLiteral("Ixo Vazad Light Mode") : QStringLiteral("Ixo Vazad");
    c += QStringLiteral(" [");
    if (!Company.isEmpty())
        c += Company + QStringLiteral(": ");
    c += User + QStringLiteral(", ") + Dn;
    if (!EMail.isEmpty())
        c += QStringLiteral(", ") + EMail;
    return c + QLatin1Char(']');
}

int TMainFrm::VisibleColumnsFor(int ScreenWidth, const QString& Setting)
{
    bool ok = false;
    int n = Setting.trimmed().toInt(&ok);
    if (!ok)
        n = 2;
    return std::min(ScreenWidth / 325, n);
}

QString TMainFrm::MaskedStartupParameters(const QStringList& Arguments)
{
    // The command line carries the password ("-p") and a token ("-t"): their values are masked.
    QString out;
    bool maskNext = false;
    for (const QString& a : Arguments) {
        if (maskNext) {
            out += QStringLiteral("*** ");
            maskNext = false;
            continue;
        }
        const QString l = a.toLower();
        if (l == QLatin1String("-p") || l == QLatin1String("/p") || l == QLatin1String("-t") || l == QLatin1String("/t"))
            maskNext = true;
        out += a + QLatin1Char(' ');
    }
    return out;
}

void TMainFrm::FormCreate(TQxAgentFacades Facades, std::unique_ptr<TQxAgent>& AgentOwner)
{
    const QString fn = QStringLiteral("FormCreate");
    // A box of the start runs the event loop while the window is still being made: a shutdown
    // message waits for the creation's end (CreationEnded).
    FCreating = true;
    const auto created = qScopeGuard([this] { CreationEnded(); });
    // Step 1: the task-bar flash is always available here.
    FShowLoginMessage = true;
    // Step 3: the automatic log-out timer.
    AddTimer(QStringLiteral("AutomaticLogoutTimer"), 60000, [this] { AutomaticLogoutTimerTimer(); });
    // Step 4: the tray icon.
    CreateTrayIcon();
    // Step 5.
    FLogoutStatus = QStringLiteral("none");
    // Step 6: the splash shows the agent object's progress until the window is initialised.
    CreateSplash(Facades);
    // Step 8.
    FInitialized = false;
    FWrapupExtensions = 0;
    FExtensionTime = 0;
    FAdInvalidCredentials = false;
    // Step 9: the log of the GUI thread.
    if (MasterLogger() && !MyLog())
        MasterLogger()->CreateLog(QStringLiteral("AgentGUI"));
    // Step 10: a reset language setting needs a restart.
    if (LanguageWasReset()) {
        FreeSplash();
        ShowAgentInfoBox(QStringLiteral("Current language is reset. Please restart Ixo Vazad"));
        FTerminatedInCreate = true;
        if (Facades.Application)
            Facades.Application->Terminate();
        return;
    }
    // Step 11.
    LogDebug(fn, QStringLiteral("Startup parameters"), {MaskedStartupParameters(ProgramArguments())});
    // Step 12.
    ApplyStatusFieldColours();
    FClock = std::make_unique<TClock>(FTimeSource);
    // Step 13: the agent binds to this window.
    Facades.MainFrm = this;
    FFacades = Facades;
    SetMainFrm(this);
    SetChatMainFrm(this);
    SetWritingHost(this);
    AgentOwner = std::make_unique<TQxAgent>(Facades);
    FAgent = AgentOwner.get();
    SetQxAgent(FAgent);
    // Step 14.
    LogDebug(fn, QStringLiteral("Main form created, version number:"),
             {FAgent->AgentUser() ? FAgent->AgentUser()->VersionNumber() : QString()});
    // Step 15.
    InitActionStates();
    // Step 16.
    bool ok = false;
    try {
        ok = FAgent->Initialize();
    } catch (const EStartupAbort&) {
        ok = false;
    }
    if (ok) {
        LogDebug(fn, QStringLiteral("Client settings at startup"), {ClientSettingsText()});
        try {
            Initialize();
        } catch (...) {
            ApplicationEvents1Exception(QStringLiteral("Initialize"), ExceptionText(std::current_exception()));
            FreeSplash();
        }
    } else {
        FreeSplash();
        LogDebug(fn, QStringLiteral("QxAgent.Initialize failed!"));
        // The abort path has already told the automation clients.
        if (Facades.Automation && !(Facades.Application && Facades.Application->Terminated()))
            Facades.Automation->DoUnregister(QStringLiteral("initializeFailed"));
        FTerminatedInCreate = true;
        if (Facades.Application && !Facades.Application->Terminated())
            Facades.Application->Terminate();
    }
}

void TMainFrm::CreationEnded()
{
    FCreating = false;
    const std::optional<int> held = std::exchange(FShutDownInCreate, std::nullopt);
    if (!held)
        return;
    // A start that got through handles it now, from the loop; a failed start has shown its own
    // message and ends the program (a lost application server found by the start's ping is the
    // registration's failure told again, naming the wrong server).
    if (FInitialized && !FTerminatedInCreate) {
        winmsg::PostMessage(Handle(), winmsg::WM_QXSHUTDOWN, winmsg::WPARAM(*held), 0);
        return;
    }
    LogDebug(QStringLiteral("FormCreate"), QStringLiteral("Shutdown message during a failed start dropped"),
             {QString::number(*held)});
}

void TMainFrm::InitActionStates()
{
    for (const char* n : {"actMakeCall", "actContactData", "actAbout", "actExit", "actWorkLevel", "actWorkLevelChange",
                          "actShowQStatus", "actStatistics", "actAgentStatusOverview", "actMyContacts",
                          "actPhonebookAdmin"})
        Action(QLatin1String(n))->setEnabled(true);
    Action(QStringLiteral("actWorkLevelChange"))->setVisible(true);
    // Picture buttons: the action gives the picture and the hint, never its name as a text.
    Action(QStringLiteral("actShowQStatus"))->setIcon(MainIcon(TMainImageList::ilMainFrm, 0));
    Action(QStringLiteral("actHideQStatus"))->setIcon(MainIcon(TMainImageList::ilMainFrm, 1));
    Action(QStringLiteral("actChangePMGuiMode"))->setIcon(MainIcon(TMainImageList::ilMainFrm, 2));
    btnQueueStat->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnPMGuiMode->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnQueueStat->setDefaultAction(Action(QStringLiteral("actShowQStatus")));
    NameByHint(btnQueueStat);
    for (const char* n :
         {"actAnswer", "actActivate", "actCancelInquiry", "actDrop", "actDropContact", "actPause", "actAcceptContact",
          "actInquiryPlaceInQ", "actMute", "actUnmute", "actDTMF", "actNeverArrived",
          "actRetrieveContact", "actConference", "actTerminateWrapup", "actTransferContact", "actAlternate", "actPark",
          "actSendMessage", "actStartRecord", "actStopRecord", "actDomainState", "actInfoGuide", "actAnswerPortal",
          "actScheduleNewContact", "actInteractionView", "actQuickText", "actChangePMGuiMode"})
        Action(QLatin1String(n))->setEnabled(false);
}

void TMainFrm::InitTexts()
{
    struct Row {
        const char* Name;
        const char* Caption;
        bool Dots;
    };
    const Row rows[] = {
        {"actAbout", "About", true},
        {"actExit", "Exit", false},
        {"actLogAgentComment", "Log file - add a comment", true},
        {"actSaveLogFiles", "Log files - transfer to server", true},
        {"actChangePassword", "Change password", true},
        {"actSettings", "Client settings", true},
        {"actAnswer", "Answer", false},
        {"actAcceptIncCallUnknown", "Answer", false},
        {"actActivate", "Activate", false},
        {"actDrop", "End call", false},
        {"actPause", "Pause", false},
        {"actMakeCall", "Make call", true},
        {"actNeverArrived", "Never arrived", false},
        {"actAnswerPortal", "Answer portal", true},
        {"actConference", "Conference", false},
        {"actAlternate", "Alternate", false},
        {"actPark", "Park", false},
        {"actPhonebookAdmin", "Administrate address book", true},
        {"actUnifinder", "Unifinder", false},
        {"actContactData", "Contact data", true},
        {"actMyContacts", "My contacts", true},
        {"actStatistics", "Statistics today", true},
        {"actAgentStatusOverview", "Vazad status overview", true},
        {"actSendMessage", "", false},
        {"actWriteMail", "Compose email", true},
        {"actWriteSms", "Write sms", false},
        {"actWorkLevel", "Work level", true},
        {"actDomainState", "Login specific queues", true},
        {"actCancelOutCall", "Refuse call", false},
        {"actInquiryPlaceInQ", "Enquiry", true},
        {"actCancelInquiry", "Cancel", false},
        {"actScheduleNewContact", "Schedule new contact", true},
        {"actFeedback", "Feedback", false},
        {"actInfoGuide", "Information Guide", true},
        {"actRescheduleContact", "Call later...", false},
        {"actInteractionView", "Interaction View", true},
        {"actOpenAttendantMsg", "Activity", true},
        {"actAssociate", "Associate", false},
        {"actAcceptContact", "Accept", false},
        {"actDropContact", "Close", false},
        {"actRetrieveContact", "Retrieve", false},
        {"actTransferContact", "Transfer", false},
        {"actTerminateWrapup", "Terminate", false},
        {"actOpenPCROverview", "Overview personal campaign records", true},
        {"actConversations", "Conversations", true},
        {"actTwitter", "Twitter", true},
        {"actAgentEvalSurvey", "Vazad evaluation - survey", true},
        {"actCoBrowse", "", false},
        {"actCoBrowseStop", "Stop co-browsing", false},
        {"actCobConfig", "Ixo link menu", false},
        {"actQuickText", "Quick texts", false},
        {"actShowHelp", "Help", true},
        {"actMergedWaitingList", "Merged waiting list", true},
        {"actShowHints", "Show hints", false},
        {"actMute", "", false},
        {"actUnmute", "", false},
    };
    for (const Row& r : rows)
        Action(QLatin1String(r.Name))->setText(QLatin1String(r.Caption) + (r.Dots ? QStringLiteral("...") : QString()));
    Action(QStringLiteral("actShowQStatus"))->setToolTip(QStringLiteral("View queue status"));
    Action(QStringLiteral("actHideQStatus"))->setToolTip(QStringLiteral("Hide queue status"));
    Action(QStringLiteral("actCancelInquiry"))->setToolTip(QStringLiteral("Cancel enquiry"));
    Action(QStringLiteral("actMainMenu"))->setToolTip(QStringLiteral(" "));
    Action(QStringLiteral("actChangePMGuiMode"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));

    // The main menu: the commands by group.
    mmAgent->clear();
    // Commands whose menu item has a text of its own (the action's caption is empty or another):
    // the item follows its action and runs it, and shows the action's key as menus do.
    static const QHash<QString, QString> itemTexts = {
        {QStringLiteral("actCancelInquiry"), QStringLiteral("Cancel enquiry")},
        {QStringLiteral("actDTMF"), QStringLiteral("DTMF")},
        {QStringLiteral("actStartRecord"), QStringLiteral("Start recording")},
        {QStringLiteral("actStopRecord"), QStringLiteral("Stop recording")},
        {QStringLiteral("actSendMessage"), QStringLiteral("Send message...")},
        {QStringLiteral("actShowQStatus"), QStringLiteral("View/Update queue status")},
        {QStringLiteral("actHideQStatus"), QStringLiteral("Hide queue status")},
    };
    auto group = [this](const QString& Title, std::initializer_list<const char*> Names) {
        QMenu* m = mmAgent->addMenu(Title);
        for (const char* n : Names) {
            if (!*n) {
                m->addSeparator();
                continue;
            }
            if (QLatin1String(n) == QLatin1String("mmiMuteUnMute")) {
                AddMuteMenuItem(m);
                continue;
            }
            TFrmAction* action = Action(QLatin1String(n));
            const auto text = itemTexts.constFind(QLatin1String(n));
            if (text == itemTexts.constEnd()) {
                m->addAction(action);
                continue;
            }
            QAction* item = m->addAction(*text);
            item->setObjectName(QLatin1String(n) + QStringLiteral("Item"));
            const auto follow = [item, action, caption = *text] {
                const QString key = action->shortcut().toString(QKeySequence::NativeText);
                item->setText(key.isEmpty() ? caption : caption + QLatin1Char('\t') + key);
                item->setEnabled(action->isEnabled());
                item->setVisible(action->isVisible());
            };
            follow();
            connect(action, &QAction::changed, item, follow);
            connect(item, &QAction::triggered, action, [action] { action->Execute(); });
        }
    };
    group(QStringLiteral("File"), {"actChangePassword", "actLogAgentComment", "actSaveLogFiles", "", "actExit"});
    group(QStringLiteral("Contact handling"),
          {"actAnswer", "actDrop", "actCancelInquiry", "actMakeCall", "actInquiryPlaceInQ", "actPause", "actActivate",
           "actAcceptContact", "actDropContact", "actNeverArrived", "actDTMF", "mmiMuteUnMute", "actRetrieveContact", "actAlternate",
           "actTransferContact", "actConference", "actCancelOutCall", "actStartRecord", "actStopRecord", "actPark",
           "actRescheduleContact", "actAssociate"});
    group(QStringLiteral("Functions"),
          {"actMergedWaitingList", "actUnifinder", "actContactData", "actMyContacts", "actStatistics",
           "actAgentStatusOverview", "actSendMessage", "actWriteMail", "actWriteSms", "actWorkLevel", "actDomainState",
           "actScheduleNewContact", "actChangePMGuiMode", "actInfoGuide", "actAnswerPortal", "actInteractionView",
           "actOpenAttendantMsg", "actOpenPCROverview", "actConversations", "actQuickText"});
    group(QStringLiteral("Queue status"), {"actShowQStatus", "actHideQStatus"});
    mmAgent->addAction(Action(QStringLiteral("actSettings")));
    group(QStringLiteral("Help"), {"actShowHelp", "actShowHints", "actAbout"});
}

void TMainFrm::NameByHint(QToolButton* Button)
{
    // A picture button is named by its action's hint, else its menu text; it follows the action.
    QAction* action = Button->defaultAction();
    if (!action)
        return;
    const auto follow = [Button, action] {
        QString name = action->toolTip().trimmed();
        if (name.isEmpty() || name == action->objectName())
            name = action->text();
        name.remove(QLatin1Char('&'));
        name.remove(QStringLiteral("..."));
        Button->setAccessibleName(name);
    };
    follow();
    connect(action, &QAction::changed, Button, follow);
}

void TMainFrm::AddMuteMenuItem(QMenu* Menu)
{
    // One item for muting and unmuting: it runs and reads as the action the state put on it.
    QAction* item = Menu->addAction(QStringLiteral("Mute on"));
    item->setObjectName(QStringLiteral("mmiMuteUnMute"));
    TFrmAction* mute = Action(QStringLiteral("actMute"));
    TFrmAction* unmute = Action(QStringLiteral("actUnmute"));
    const auto current = [this, mute, unmute] {
        return FActionState.MenuMute == TMainAction::actUnmute ? unmute : mute;
    };
    const auto follow = [this, item, current] {
        TFrmAction* action = current();
        const QString caption = FActionState.MenuMuteCaption.isEmpty() ? QStringLiteral("Mute on")
                                                                       : FActionState.MenuMuteCaption;
        const QString key = action->shortcut().toString(QKeySequence::NativeText);
        item->setText(key.isEmpty() ? caption : caption + QLatin1Char('\t') + key);
        item->setEnabled(action->isEnabled());
    };
    follow();
    connect(mute, &QAction::changed, item, follow);
    connect(unmute, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, this, [current] { current()->Execute(); });
}

void TMainFrm::InitPanelManager()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1280;
    FVisibleColumns = VisibleColumnsFor(screenWidth, GetClientConfig(QStringLiteral("max_vis_sup_func")));
    btnPMGuiMode->setDefaultAction(Action(QStringLiteral("actChangePMGuiMode")));
    NameByHint(btnPMGuiMode);
    pmFuncArea->Initialize(std::max(1, FVisibleColumns));
    pmFuncArea->OnGuiModeChange = [this](TGuiMode Mode, int Width, int Height) { GuiModeChange(Mode, Width, Height); };
    pmFuncArea->SetAutoMaximizePanels(IsSettingOn(QStringLiteral("auto_max_supfun")));
    pmFuncArea->SetPanelMinWidth(325);
    if (HasAccess(alUse, QStringLiteral("writeDuringCall")))
        pmFuncArea->OnPageControlChange = [this](TPageControlEx*) { FuncAreaPageControlChange(); };
    const QString widths = GetCacheValue(QStringLiteral("panelManager"), QStringLiteral("pageWidths"));
    if (!widths.isEmpty())
        pmFuncArea->SetPageWidthStr(widths);
    // The remembered columns: the agent user keeps them as a name=value string list, the panel
    // manager works on its own list of the same lines, handed back at the end (SaveOnClose).
    if (TAgentUser* user = SessionAgentUser()) {
        QStringList positions;
        for (int i = 0; i < user->FSupFuncPositions.Count(); ++i)
            positions << user->FSupFuncPositions[i];
        pmFuncArea->SetSupFuncPositions(nullptr);
        *pmFuncArea->SupFuncPositions() = positions;
    }
}

void TMainFrm::Initialize()
{
    const QString fn = QStringLiteral("Initialize");
    // 1-2.
    InitTexts();
    InitPanelManager();
    // 3.
    FPMBorderHeight = pnlFuncArea->frameWidth() * 2;
    // 4. Actions that follow the agent's rights and the configuration.
    Action(QStringLiteral("actSendMessage"))->setEnabled(HasAccess(alUse, QStringLiteral("message")));
    Action(QStringLiteral("actInfoGuide"))->setEnabled(HasAccess(alView, QStringLiteral("guide")));
    TAgentUser* agentUser = SessionAgentUser();
    Action(QStringLiteral("actAnswerPortal"))->setEnabled(agentUser && agentUser->AnswerPortalList().Count() > 0);
    FOpenedAnswerPortal = GetCacheValue(QStringLiteral("answer"), QStringLiteral("portal"));
    Action(QStringLiteral("actInteractionView"))->setEnabled(true);
    Action(QStringLiteral("actQuickText"))->setEnabled(true);
    Action(QStringLiteral("actChangePassword"))->setEnabled(agentUser && agentUser->FPasswordEnabled);
    Action(QStringLiteral("actScheduleNewContact"))
        ->setEnabled(HasAccess(alUse, QStringLiteral("callOutPush")) || HasAccess(alUse, QStringLiteral("callOutPull")));
    const bool logFiles = LogLevelSetting().toUpper() != QLatin1String("NONE");
    Action(QStringLiteral("actSaveLogFiles"))->setEnabled(logFiles);
    Action(QStringLiteral("actLogAgentComment"))->setEnabled(logFiles);
    Action(QStringLiteral("actTwitter"))->setEnabled(UserConfig(QStringLiteral("twitterEnabled")) == QLatin1String("1"));
    bool survey = HasAccess(alView, QStringLiteral("agentEvalSurvey"));
    for (const char* n : {"agentEvalSurveyAddress", "agentEvalSurveyPort", "agentEvalSurveyUserName",
                          "agentEvalSurveyDays", "systemId"})
        survey = survey && !UserConfig(QLatin1String(n)).isEmpty();
    // The survey's password is the agent user's, fetched from the application server at log-in.
    survey = survey && agentUser && !agentUser->FAgentEvalSurveyPassword.isEmpty();
    Action(QStringLiteral("actAgentEvalSurvey"))->setEnabled(survey);
    Action(QStringLiteral("actShowHideMainForm"))->setEnabled(true);
    // 5. The function area starts hidden; the window is as wide as the top panel's content.
    pmFuncArea->SetGuiMode(gmHide);
    ApplyGuiMode(gmHide); // the manager starts hidden, so its setter reports no change
    pnlMain->layout()->activate();
    const int w = FSmallPanels[2]->geometry().right() + 1 + 3 + 60;
    resize(std::max(w, minimumWidth()), height());
    setMinimumWidth(width());
    FTopPanelMinWidth = width();
    // 6. Caption.
    IQxAgentUser* user = FAgent->AgentUser();
    setWindowTitle(BuildCaption(FAgent->LightMode(), UserConfig(QStringLiteral("companyName")),
                                user ? user->UserName() : QString(), user ? user->Dn() : QString(), EmailAddress()));
    // 7-10.
    pnlContactList->setFixedHeight(0);
    pnlContactList->hide();
    LoadContactIcons();
    LoadContactDataDefinitions();
    // 11.
    SetUpSoundEvents();
    // 12.
    Timer(QStringLiteral("PauseTimer"))->stop();
    Timer(QStringLiteral("BalloonHintTimer"))->setInterval(5000);
    if (!FCampaignDataList)
        FCampaignDataList = std::make_shared<TCampaignDataList>();
    // 13.
    SetDefaultButtonFunctions();
    SpeedButtonFunctionsSetFromDBCache();
    ApplyButtonFunctions(true);
    // 14.
    if (!GetCacheValue(QStringLiteral("main"), QStringLiteral("noHint")).isEmpty()) {
        Action(QStringLiteral("actShowHints"))->setChecked(false);
        actShowHintsExecute();
    }
    // 15.
    LogDebug(fn, QStringLiteral("mainFrm initialized"));
    FInitialized = true;
    // 16.
    LoadAgentMappings();
    // 17. The conversation list's messages (the application's deactivation is bound at creation).
    HookConversations();
    // 18.
    if (TAgentUser* u = SessionAgentUser(); u && !u->FOnlineHelpBaseURL.isEmpty())
        FHelpURL = u->FOnlineHelpBaseURL + QStringLiteral("c203-ixo-agent");
    Action(QStringLiteral("actShowHelp"))->setEnabled(!FHelpURL.isEmpty());
    // 19.
    FreeSplash();
    // 21. The agent user's mail sender accounts (read on first use; a session without its agent
    // user has none).
    if (SessionAgentUser())
        FMailSenderAddresses = std::make_unique<TMailAccountAddressList>();
    // 22. The states that came before the window was ready.
    LogDebug(fn, QStringLiteral("mainFrm created"));
    AttachAutomation();
    FAgent->HandleInitialStateMessages();
}

void TMainFrm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // OnShow: the window becomes visible (not a restore from minimised, which is spontaneous).
    if (!Event->spontaneous())
        Guard(QStringLiteral("FormShow"), [this] { FormShow(); });
}

void TMainFrm::FormShow()
{
    const QString fn = QStringLiteral("FormShow");
    ++FFormShowCount;
    if (!FInitialized) {
        LogError(fn, QStringLiteral("mainFrm not initialized, terminating"));
        if (FFacades.Automation && !FTerminatedInCreate)
            FFacades.Automation->DoUnregister(QStringLiteral("initializeFailed"));
        if (FFacades.Application && !FFacades.Application->Terminated())
            FFacades.Application->Terminate();
        return;
    }
    if (FShowLoginMessage) {
        FShowLoginMessage = false;
        PostShowLoginMessage();
    }
    // The first start's notice follows the log-in message (posted after it, so shown after it).
    if (!FStartNotice.isEmpty())
        QMetaObject::invokeMethod(this, [this] {
            const QString notice = std::exchange(FStartNotice, QString());
            if (!notice.isEmpty())
                ShowStartNotice(notice);
        }, Qt::QueuedConnection);
    LogDebug(fn, QStringLiteral("mainFrm visible"));
    if (FFormShowCount == 1) {
        // The stored position, moved into the nearest monitor; the frame (caption, borders)
        // belongs to the window's size there.
        QRect r(StoredPosition(), frameGeometry().size());
        const QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* best = nullptr;
        qint64 bestArea = -1;
        for (QScreen* s : screens) {
            const QRect i = s->geometry().intersected(r);
            const qint64 a = i.isEmpty() ? 0 : qint64(i.width()) * i.height();
            if (a > bestArea) {
                bestArea = a;
                best = s;
            }
        }
        if (best) {
            const QRect m = best->geometry();
            if (r.right() > m.right())
                r.moveLeft(r.left() - (r.right() - m.right()));
            else if (r.left() < m.left())
                r.moveLeft(m.left());
            if (r.bottom() > m.bottom())
                r.moveTop(r.top() - (r.bottom() - m.bottom()));
            else if (r.top() < m.top())
                r.moveTop(m.top());
        }
        MoveFrameTo(this, r.topLeft());
        // Not framed yet: placed again once the window manager has framed it.
        if (frameGeometry() == geometry() && !StoredMaximized())
            WhenFramed(this, [this, p = r.topLeft()] { MoveFrameTo(this, p); });
        if (StoredMaximized())
            showMaximized();
        ReopenSupportFunctions();
        RestoreQueueStatusWindow();
    }
}

void TMainFrm::PostShowLoginMessage()
{
    // The agent shows the server's log-in message once the window is visible.
    if (FAgent)
        FAgent->Post(std::make_unique<MShowLoginMsg>());
}

// ---- the window's messages ----------------------------------------------------------------------

void TMainFrm::WndProc(winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM)
{
    if (Msg == winmsg::WM_QXINCOMINGMAIL) {
        // One message per wake-up: the queue posts one per message, so none is left behind, and
        // what else the loop holds (a key, a repaint) waits behind the messages queued before it
        // only. Draining to the end would keep the loop here for as long as a server floods (the
        // link refills the queue as fast as it empties), with a wake-up piling up per message.
        Guard(QStringLiteral("WMIncomingMail"), [this] {
            if (FAgent)
                FAgent->WMIncomingMail(1);
        });
    } else if (Msg == winmsg::WM_QXSHUTDOWN) {
        Guard(QStringLiteral("HandleShutDownMsg"), [this, W] { HandleShutDownMsg(int(W)); });
    } else if (Msg == WM_SHUTDOWN_NOFLASH) {
        Guard(QStringLiteral("HandleShutDownMsgNoFlash"), [this] { HandleShutDownMsgNoFlash(); });
    }
}

bool TMainFrm::event(QEvent* Event)
{
    if (Event->type() == QEvent::WindowActivate)
        Guard(QStringLiteral("FormActivate"), [this] { FormActivate(); });
    return QWidget::event(Event);
}

void TMainFrm::actShowHintsExecute()
{
    // Hints off holds for every form, also those made later: the application's filter drops the
    // hint events.
    FHintsOff = !Action(QStringLiteral("actShowHints"))->isChecked();
    if (FHintsOff)
        QToolTip::hideText();
    PutCache(QStringLiteral("main"), QStringLiteral("noHint"), FHintsOff ? QStringLiteral("T") : QString());
}

bool TMainFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FHintsOff && Event->type() == QEvent::ToolTip)
        return true;
    // A disabled small button never takes its right click: it is the top panel's, wherever Qt
    // delivers it (a send to the disabled button does not always travel up).
    if (Event->type() == QEvent::MouseButtonRelease && Watched->isWidgetType() &&
        (Watched == pnlMain || (SmallButtonPosition(static_cast<QWidget*>(Watched)) > 0 &&
                                !static_cast<QWidget*>(Watched)->isEnabled()))) {
        auto* w = static_cast<QWidget*>(Watched);
        auto* m = static_cast<QMouseEvent*>(Event);
        const QPointF at = w == pnlMain ? m->position() : QPointF(w->mapTo(pnlMain, m->position().toPoint()));
        bool handled = false;
        Guard(QStringLiteral("pnlMainMouseUp"), [&] { handled = pnlMainMouseUp(m->button(), at.toPoint()); });
        if (handled)
            return true;
    }
    if (Event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(Watched);
        if (w && w->window() == this && w->isWindow() == (w == this)) {
            auto* k = static_cast<QKeyEvent*>(Event);
            if (k->key() != Qt::Key_unknown && !k->isAutoRepeat() &&
                (k->key() < Qt::Key_Shift || k->key() > Qt::Key_ScrollLock)) {
                const QKeySequence pressed(k->modifiers() | Qt::Key(k->key()));
                for (TFrmAction* a : FActionList) {
                    if (a->shortcut().isEmpty() || a->shortcut() != pressed || !a->isEnabled())
                        continue;
                    Guard(a->objectName() + QStringLiteral("Execute"), [a] { a->Execute(); });
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TMainFrm::ShowNormal()
{
    if (isMinimized())
        showNormal();
    if (FFacades.Application)
        FFacades.Application->RestoreAndRaise();
    raise();
    activateWindow();
}

void TMainFrm::PostCloseRequest()
{
    winmsg::PostMessage(Handle(), WM_SHUTDOWN_NOFLASH, 0, 0);
}

void TMainFrm::Close()
{
    // The close of the log-out answer runs after the close query that asked for it has returned.
    QPointer<TMainFrm> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->close();
    });
}

void TMainFrm::DestroyObject(QObject* Object)
{
    if (Object)
        Object->deleteLater();
}

// ---- shut-down ----------------------------------------------------------------------------------

QString TMainFrm::LogoutWarning(const QString& Status)
{
    QString w;
    if (Status == QLatin1String("parkedContacts"))
        w = QStringLiteral("You have parked contacts that will be terminated if you log out.");
    else if (Status == QLatin1String("lastAgent"))
        w = QStringLiteral("There are contacts in queue or waiting list and you are the only agent left serving them.");
    else if (Status == QLatin1String("lastAgentNoQ"))
        w = QStringLiteral("One or more queues will be left unattended if you log out.");
    else if (Status == QLatin1String("activeContacts"))
        w = QStringLiteral("You have an active contact that will be terminated if you log out.");
    return w.isEmpty() ? w : w + QStringLiteral("\r\n\r\n");
}

void TMainFrm::closeEvent(QCloseEvent* Event)
{
    if (FClosing) {
        Event->accept();
        return;
    }
    // A close arriving while a query waits is ignored.
    if (FInCloseQuery) {
        Event->ignore();
        return;
    }
    bool canClose = false;
    FInCloseQuery = true;
    try {
        canClose = FormCloseQuery();
    } catch (...) {
        ApplicationEvents1Exception(QStringLiteral("FormCloseQuery"), ExceptionText(std::current_exception()));
        canClose = FLostConnectionIndication;
    }
    FInCloseQuery = false;
    // The desktop session ended while the question was open: that close has run already.
    if (FClosing) {
        Event->accept();
        return;
    }
    if (!canClose) {
        Event->ignore();
        return;
    }
    FClosing = true;
    Event->accept();
    FormClose();
}

bool TMainFrm::FormCloseQuery()
{
    const QString fn = QStringLiteral("FormCloseQuery");
    bool canClose = false;
    // The pause of this close is out: the close goes on once the server has answered it, or
    // after the wait; another close meanwhile changes nothing.
    if (Timer(QStringLiteral("PauseOnCloseTimer"))->isActive() && !FLostConnectionIndication)
        return false;
    QTimer* waiting = Timer(QStringLiteral("LogoutStatusTimer"));
    // A close that comes while the log-out question is out (the server's answer closes again, as
    // does the time-out) goes on from there: the agent is paused once.
    const bool asked = (waiting && waiting->isActive()) || FLogoutAnswerOverdue;
    if (asked)
        EndLogoutStatusWait();
    // How the pause of this close ended; the server did not answer it in time: it is not waited
    // for again on this way out.
    const TPauseOnClose pause = std::exchange(FPauseOnClose, TPauseOnClose::None);
    const bool silent = pause == TPauseOnClose::Silent;
    bool refused = false;
    if (FLostConnectionIndication) {
        EndPauseOnCloseWait();
        canClose = true;
    } else {
        if (!asked && pause == TPauseOnClose::None) {
            BeginWayOut();
            if (StartPauseOnClose())
                return false;
        }
        if (FLogoutStatus == QLatin1String("none") && FAgent && FAgent->ActiveContact())
            FLogoutStatus = QStringLiteral("activeContacts");
        const QString question = QStringLiteral("Exit %1?").arg(AppTitle);
        if (FLogoutStatus != QLatin1String("none")) {
            const QString warning = LogoutWarning(FLogoutStatus);
            FLogoutStatus = QStringLiteral("none");
            canClose = ShowLogoutDialog(warning + question);
            refused = !canClose;
        } else if (LogFileUploadRunning()) {
            if (AskYesNoBox(QStringLiteral("Log file transfer is in progress - would you like to abort?"))) {
                canClose = ShowLogoutDialog(question);
                refused = !canClose;
            } else {
                LogError(fn, QStringLiteral("User chose to finish log file saving before finishing"));
                canClose = false;
                refused = true;
            }
        } else if (asked || silent) {
            // The server's answer was "none", or none came in time: asked plainly.
            canClose = ShowLogoutDialog(question);
            refused = !canClose;
        } else if (FAgent && waiting) {
            // The question goes out without blocking the window: it paints, takes the keys and
            // says what it waits for; the answer closes the window again (with its status), and
            // without one in time the question is asked plainly.
            FAgent->Send(std::make_unique<MLogoutStatusRequest>());
            waiting->setInterval(FAgent->TimeOut() > 0 ? FAgent->TimeOut() : 10000);
            waiting->start();
            ShowCloseWait(QStringLiteral("Waiting for the server's answer to the log-out question"));
            return false;
        } else {
            canClose = ShowLogoutDialog(question);
            refused = !canClose;
        }
    }
    if (FFacades.Automation && canClose)
        FFacades.Automation->DoUnregister(QStringLiteral("normal"));
    AutomationCloseDecision(canClose);
    // The agent keeps the program: the server is waited for as long as ever again.
    if (refused)
        EndWayOut();
    return canClose;
}

void TMainFrm::ShowCloseWait(const QString& Note)
{
    if (FTitleBeforeLogoutWait.isEmpty())
        FTitleBeforeLogoutWait = windowTitle();
    setWindowTitle(FTitleBeforeLogoutWait + QStringLiteral(" - ") + Note);
    if (FAnnouncer)
        FAnnouncer->Announce(Note);
    LogDebug(QStringLiteral("FormCloseQuery"), Note);
}

void TMainFrm::BeginWayOut()
{
    FInWayOut = true;
    // From here to the end every wait on a server is short: the agent's requests (the pause, the
    // log-out question, the activity of the log-out dialog) and each application-server call. A
    // server that stays silent holds the end up for that long, not for its full time-out at every
    // step (an application-server call that gets no reply closes the link: later ones fail at
    // once).
    if (FAgent && FOwnRequestTimeOut == 0) {
        FOwnRequestTimeOut = FAgent->TimeOut() > 0 ? FAgent->TimeOut() : 10000;
        FAgent->SetTimeOut(std::min(FOwnRequestTimeOut, WayOutWaitMs));
    }
    if (TAppSrvConn* conn = ::AppSrvConn())
        conn->LimitReplyWait(WayOutWaitMs);
    // The window's own calls to the application server (its ping, the queue-status window's
    // refresh) rest meanwhile: one that found the server silent would hold the window up while
    // it waits for the server or asks the agent.
    for (QTimer* t : {Timer(QStringLiteral("PingTimer")), Timer(QStringLiteral("DomainStatusDelayTimer")),
                      FQueueStatusFrm ? FQueueStatusFrm->RefreshDomainStatusTimer : nullptr})
        if (t && t->isActive()) {
            t->stop();
            FRestingTimers.push_back(t);
        }
}

void TMainFrm::EndWayOut()
{
    FInWayOut = false;
    // A loss held while the agent was asked ends the program now.
    if (const std::optional<int> held = std::exchange(FShutDownInWayOut, std::nullopt))
        winmsg::PostMessage(Handle(), winmsg::WM_QXSHUTDOWN, winmsg::WPARAM(*held), 0);
    if (FAgent && FOwnRequestTimeOut > 0)
        FAgent->SetTimeOut(std::exchange(FOwnRequestTimeOut, 0));
    if (TAppSrvConn* conn = ::AppSrvConn())
        conn->LimitReplyWait(0);
    for (const QPointer<QTimer>& t : std::exchange(FRestingTimers, {}))
        if (t)
            t->start();
}

bool TMainFrm::StartPauseOnClose()
{
    if (!FAgent)
        return false;
    // The pause goes out as a locked request does, but the window does not block on it: it
    // paints and answers a screen reader, and says what it waits for. The close goes on once
    // the server's unlocking answer has been handled, or after the way out's wait.
    QPointer<TMainFrm> self(this);
    FAgent->SendWatchingUnlock(std::make_unique<MPauseAgent>(), [self](bool Unlocked) {
        if (self)
            self->PauseOnCloseEnded(Unlocked ? TPauseOnClose::Answered : TPauseOnClose::Refused);
    });
    QTimer* t = Timer(QStringLiteral("PauseOnCloseTimer"));
    t->setInterval(FAgent->TimeOut() > 0 ? FAgent->TimeOut() : 10000);
    t->start();
    ShowCloseWait(QStringLiteral("Waiting for the server to pause the agent"));
    return true;
}

void TMainFrm::PauseOnCloseTimerTimer()
{
    LogError(QStringLiteral("PauseOnCloseTimerTimer"), QStringLiteral("No answer to the pause"));
    PauseOnCloseEnded(TPauseOnClose::Silent);
}

void TMainFrm::PauseOnCloseEnded(TPauseOnClose Answer)
{
    if (!Timer(QStringLiteral("PauseOnCloseTimer"))->isActive())
        return;
    EndPauseOnCloseWait();
    if (Answer != TPauseOnClose::Answered)
        LogDebug(QStringLiteral("PauseAgent"), QStringLiteral("Failed to pause Vazad"));
    // A silent server is not waited for again on this way out (the log-out dialog's activity).
    if (Answer == TPauseOnClose::Silent && FAgent && FInWayOut)
        FAgent->SetTimeOut(1);
    if (FClosing)
        return;
    FPauseOnClose = Answer;
    // The close goes on from the loop (this may run inside the drain of the server's messages).
    Close();
}

void TMainFrm::EndPauseOnCloseWait()
{
    Timer(QStringLiteral("PauseOnCloseTimer"))->stop();
    if (FAgent)
        FAgent->CancelUnlockWatch();
    if (!FTitleBeforeLogoutWait.isEmpty()) {
        setWindowTitle(FTitleBeforeLogoutWait);
        FTitleBeforeLogoutWait.clear();
    }
}

void TMainFrm::EndLogoutStatusWait()
{
    if (QTimer* waiting = Timer(QStringLiteral("LogoutStatusTimer")))
        waiting->stop();
    FLogoutAnswerOverdue = false;
    if (!FTitleBeforeLogoutWait.isEmpty()) {
        setWindowTitle(FTitleBeforeLogoutWait);
        FTitleBeforeLogoutWait.clear();
    }
}

void TMainFrm::LogoutStatusTimerTimer()
{
    Timer(QStringLiteral("LogoutStatusTimer"))->stop();
    LogError(QStringLiteral("LogoutStatusTimerTimer"), QStringLiteral("No answer to the log-out question"));
    FLogoutAnswerOverdue = true;
    close();
}

void TMainFrm::HandleShutDownMsg(int WParam)
{
    const QString fn = QStringLiteral("HandleShutDownMsg");
    if (FLostConnectionIndication)
        return;
    if (FCreating) {
        // The window's close is not run from inside its creation: the first reason waits.
        if (!FShutDownInCreate)
            FShutDownInCreate = WParam;
        LogDebug(fn, QStringLiteral("Held until the window is made"), {QString::number(WParam)});
        return;
    }
    if (FTerminatedInCreate) {
        LogDebug(fn, QStringLiteral("The start has failed already"), {QString::number(WParam)});
        return;
    }
    if (FClosing) {
        // The window's close runs already (the desktop session's end, or an exit the agent has
        // confirmed): it unregisters and ends the program, and no one may be there to answer a
        // box. The reason is logged.
        FLostConnectionIndication = true;
        LogError(fn, QStringLiteral("Connection lost while the program ends"), {QString::number(WParam)});
        return;
    }
    if (FInWayOut) {
        // The agent has asked to exit and is being asked, or the server waited for: the exit ends
        // the program as the loss would; one the agent refuses lets the loss end it then.
        if (!FShutDownInWayOut)
            FShutDownInWayOut = WParam;
        LogDebug(fn, QStringLiteral("Held until the exit is answered"), {QString::number(WParam)});
        return;
    }
    FLostConnectionIndication = true;
    BeginWayOut();
    LogDebug(fn, QStringLiteral("Starting timer"));
    Timer(QStringLiteral("flashMinimizedTimer"))->start();
    LogDebug(fn, QStringLiteral("Calling Application.ProcessMessages"));
    if (FFacades.Application)
        FFacades.Application->ProcessMessages();
    if (FAgent)
        FAgent->UnregisterAgent();
    QString text;
    if (WParam == 1) {
        if (FFacades.Automation)
            FFacades.Automation->DoUnregister(QStringLiteral("protocolError"));
        text = QStringLiteral("%1 is terminated due to protocol error.[14021]").arg(AppTitle);
    } else if (WParam == 2) {
        if (FFacades.Automation)
            FFacades.Automation->DoUnregister(QStringLiteral("maxPauseTimeReached"));
        text = QStringLiteral("You have been logged out due to inactivity. %1 will be terminated. [14038]").arg(AppTitle);
    } else {
        if (FFacades.Automation)
            FFacades.Automation->DoUnregister(QStringLiteral("serverShutdown"));
        text = QStringLiteral("Connection to Ixo Server has been lost. %1 is terminated.").arg(AppTitle);
    }
    FlashTaskbar(true);
    ShowAgentInfoBox(text);
    close();
}

void TMainFrm::HandleShutDownMsgNoFlash()
{
    close();
}

void TMainFrm::CloseWithoutQuestions()
{
    if (FClosing)
        return;
    LogDebug(QStringLiteral("CloseWithoutQuestions"), QStringLiteral("the desktop session ends"));
    // An exit that waited for the server (the pause, the log-out question) waits no more.
    EndPauseOnCloseWait();
    EndLogoutStatusWait();
    BeginWayOut();
    if (FFacades.Automation)
        FFacades.Automation->DoUnregister(QStringLiteral("normal"));
    AutomationCloseDecision(true);
    FClosing = true;
    FormClose();
    close();
}

void TMainFrm::actExitExecute()
{
    close();
}

void TMainFrm::FormClose()
{
    const QString fn = QStringLiteral("FormClose");
    LogDebug(fn, QStringLiteral("closing MainFrm"));
    BeginWayOut();
    LogDebug(fn, QStringLiteral("Calling Application.ProcessMessages"));
    if (FFacades.Application)
        FFacades.Application->ProcessMessages();
    SaveOnClose();
    LogDebug(fn, QStringLiteral("Calling Application.ProcessMessages after SaveOnClose"));
    // The chat window refuses every close but this window's release, and a quit that a window
    // refuses to close for does not happen: it goes now, saving its place against this window
    // (the program stayed after a SIGTERM with the chat window open).
    ReleaseChatWindow();
    if (FFacades.Application) {
        FFacades.Application->ProcessMessages();
        FFacades.Application->Terminate();
    }
}

void TMainFrm::SaveOnClose()
{
    // Every step runs on its own: one that fails (the application server gone after a lost
    // connection) must not keep the others, or the program's end, from happening.
    auto step = [this](const char* Name, const std::function<void()>& Body) {
        try {
            Body();
        } catch (...) {
            LogError(QStringLiteral("SaveOnClose"), QStringLiteral("Failed to save on close"),
                     {QLatin1String(Name), ExceptionText(std::current_exception())});
        }
    };
    step("panels", [this] {
        SaveFinderOnClose();
        for (int i = pmFuncArea->Count() - 1; i >= 0; --i)
            if (TBasePanel* p = pmFuncArea->GetPanel(i))
                p->SelfClose();
    });
    step("width", [this] {
        if (pmFuncArea->GuiMode() != gmHide && !isMaximized())
            PutCache(QStringLiteral("main"), QStringLiteral("width"), QString::number(width()));
    });
    step("portal", [this] { PutCache(QStringLiteral("answer"), QStringLiteral("portal"), FOpenedAnswerPortal); });
    step("stop", [this] { InitiateStopOfExecution(); });
    step("position", [this] { StorePosition(pos(), isMaximized()); });
    step("timers", [this] {
        Timer(QStringLiteral("AgentStatusTimer"))->stop();
        Timer(QStringLiteral("WrapupTimer"))->stop();
    });
    step("queueStatus", [this] { StoreQueueStatusOpen(FQueueStatusFrm && FQueueStatusFrm->isVisible()); });
    step("domainStatus", [this] {
        if (TQueueFrm* frm = FQueueStatusFrm) {
            FQueueStatusFrm = nullptr;
            delete frm;
        }
        Timer(QStringLiteral("DomainStatusDelayTimer"))->stop();
    });
    step("pageWidths", [this] {
        if (TAgentUser* user = SessionAgentUser()) {
            user->FSupFuncPositions.Clear();
            user->FSupFuncPositions.AddStrings(*pmFuncArea->SupFuncPositions());
        }
        PutCache(QStringLiteral("panelManager"), QStringLiteral("pageWidths"), pmFuncArea->PageWidthStr());
    });
    step("buttons", [this] { SaveButtonFunctions(); });
    step("workLevel", [this] { RestoreWorkLevelBeforeBorrowing(); });
    step("session", [this] { SaveSessionSettingsToDBCache(); });
    step("unregister", [this] {
        if (FAgent)
            FAgent->UnregisterAgent();
    });
    step("disconnect", [this] {
        if (FAgent)
            FAgent->DisconnectFromAppSrv();
    });
}

void TMainFrm::InitiateStopOfExecution()
{
    if (FQueueStatusFrm)
        FQueueStatusFrm->RefreshDomainStatusTimer->stop();
    Timer(QStringLiteral("PingTimer"))->stop();
    raise();
    activateWindow();
}

void TMainFrm::FormDestroy()
{
    if (FAgent)
        FAgent->CancelUnlockWatch();
    RemoveMainPanelHost();
    RemoveWaitingListsHost();
    DetachAutomation();
    // The chat window saves its place against this window as it goes: before this one ends.
    ReleaseChatWindow();
    ReleasePCROverview();
    if (ChatMainFrm() == this)
        SetChatMainFrm(nullptr);
    if (WritingHost() == this)
        SetWritingHost(nullptr);
    // The address-book window works for this session's agent user: it goes with the window.
    delete PhonebookAdminWindow();
    FreePhonebookCallWindow();
    if (!FWindow)
        return;
    // The facades go first: a late post or call finds no window.
    if (MainFrm() == this)
        SetMainFrm(nullptr);
    if (MainWindowFacade() == this)
        SetMainWindowFacade(nullptr);
    LogDebug(QStringLiteral("FormDestroy"), QStringLiteral("destroying MainFrm"));
    for (QTimer* t : FTimers)
        t->stop();
    FWindow.reset();
}
