// The commands that open the support panels and windows: one panel per id (only SMS numbers its
// panels), each shown or registered under its fixed name and, while the window is visible,
// focused; the finder with its sources; the information guide; the conversation messages; the
// activity menu and its items; the panels reopened at start; what a state takes away from them.
#include "agent/gui/main/MainForm.h"

#include "agent/core/ObjectRefU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/phonebook/PhonebookCallForm.h"
#include "agent/gui/sessionpanels/InfoGuideU.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AgentDomainsU.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/model/ContactU.h"
#include "agent/model/ConversationU.h"
#include "agent/model/PersonU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/LogFileFormsU.h"

#include "QxCommon/gui/ForegroundWindowU.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <QToolButton>

namespace {
// These ids are also the names ReopenSupportFunctions compares with the saved list. If an id
// changes, a panel saved under the old one is no longer recognized there.
const QString InteractionViewName = QStringLiteral("InteractionView");
const QString ConversationsName = QStringLiteral("Conversations");
const QString InfoGuideName = QStringLiteral("InfoGuide");
const QString SmsPrefix = QStringLiteral("NewSMS");

// The panel of the function area that holds Object, if any.
TBasePanel* EnclosingPanel(QObject* Object)
{
    // The walk starts with Object itself, so a panel passed in is its own answer. A null Object
    // skips the loop and gives null.
    for (QObject* o = Object; o; o = o->parent())
        if (auto* p = qobject_cast<TBasePanel*>(o))
            return p;
    return nullptr;
}
} // namespace

// ---- binding ------------------------------------------------------------------------------------

void TMainFrm::BindPanelCommands()
{
    // The action is used without a test, so a name bound here must belong to an existing action.
    const auto bind = [this](const char* Name, std::function<void()> Handler) {
        Action(QLatin1String(Name))->OnExecute = std::move(Handler);
    };
    bind("actContactData", [this] { actContactDataExecute(); });
    bind("actMyContacts", [this] { actMyContactsExecute(); });
    bind("actDTMF", [this] { actDTMFExecute(); });
    bind("actStatistics", [this] { actStatisticsExecute(); });
    bind("actDomainState", [this] { actDomainStateExecute(); });
    bind("actAgentStatusOverview", [this] { actAgentStatusOverviewExecute(); });
    bind("actConversations", [this] { actConversationsExecute(); });
    bind("actInteractionView", [this] { actInteractionViewExecute(); });
    // A null sender stands for a start from outside a panel: the new panel then gets its default
    // place instead of one beside its caller.
    bind("actScheduleNewContact", [this] { actScheduleNewContactExecute(nullptr); });
    bind("actUnifinder", [this] { actUnifinderExecute(); });
    bind("actSendMessage", [this] { actSendMessageExecute(); });
    bind("actWriteSms", [this] { actWriteSmsExecute(); });
    bind("actOpenPhonebook", [this] { actOpenPhonebookExecute(); });
    bind("actOpenPCROverview", [this] { actOpenPCROverviewExecute(); });
    bind("actInfoGuide", [this] { actInfoGuideExecute(); });
    bind("actAnswerPortal", [this] { actAnswerPortalExecute(); });
    BindWebCommands();
    bind("actOpenAttendantMsgMenu", [this] { actOpenAttendantMsgMenuExecute(); });
    bind("actChangePassword", [this] { actChangePasswordExecute(); });
    bind("actLogAgentComment", [this] { actLogAgentCommentExecute(); });
    bind("actSaveLogFiles", [this] { actSaveLogFilesExecute(); });
    // The quick-text window: Ctrl+Alt+Q goes to a focused finder first.
    bind("actQuickText", [this] {
        // The last argument demands that the finder has the keyboard focus. The window opens when
        // the finder does not take the key, and also when it is closed, hidden or unfocused.
        if (!OfferKeyToFinder(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, true))
            actQuickTextExecute();
    });

    // The guides' box, hidden: the guides of the database as the guide command reads them.
    cbInfoGuides = new QComboBox(this);
    cbInfoGuides->setObjectName(QStringLiteral("cbInfoGuides"));
    cbInfoGuides->hide();

    // The activity button beside the main menu's: opens the activity menu.
    btnAttendantMsg = new QToolButton(pnlMain);
    btnAttendantMsg->setObjectName(QStringLiteral("btnAttendantMsg"));
    btnAttendantMsg->setText(QStringLiteral("▾"));
    btnAttendantMsg->setAccessibleName(QStringLiteral("Activity"));
    TFrmAction* menu = Action(QStringLiteral("actOpenAttendantMsgMenu"));
    // Keeps the button in step with its action. It runs once now for the starting state and then
    // on QAction::changed, which Qt emits for a change of the enabled state among others.
    const auto follow = [this, menu] { btnAttendantMsg->setEnabled(menu->isEnabled()); };
    follow();
    connect(menu, &QAction::changed, btnAttendantMsg, follow);
    connect(btnAttendantMsg, &QToolButton::clicked, this, [this, menu] {
        Guard(QStringLiteral("actOpenAttendantMsgMenuExecute"), [menu] { menu->Execute(); });
    });
    // The button goes right after btnMainMenu in the first row. If that button is not in the row,
    // indexOf gives -1, and -1 + 1 = 0 puts the new button first. If the layouts are not box
    // layouts, the button is not inserted.
    if (auto* rows = qobject_cast<QBoxLayout*>(pnlMain->layout()))
        if (auto* row1 = rows->count() > 0 ? qobject_cast<QBoxLayout*>(rows->itemAt(0)->layout()) : nullptr)
            row1->insertWidget(row1->indexOf(btnMainMenu) + 1, btnAttendantMsg);
}

QAbstractButton* TMainFrm::AttendantMsgButton() const
{
    return btnAttendantMsg;
}

// Does nothing without a session user who has a conversation list, so it has to be called once
// both exist. The assignment replaces a handler set earlier.
void TMainFrm::HookConversations()
{
    TAgentUser* user = SessionAgentUser();
    if (!user || !user->FIMConversations)
        return;
    // The list is the agent user's and may outlive the window: a message after it went is dropped.
    user->FIMConversations->OnMessageAdded = [w = QPointer<TMainFrm>(this)](TConversationsList&,
                                                                             TConversation& Conversation,
                                                                             TConversationEntry& Entry) {
        // Guard is called through the tested pointer, and the references to the conversation and
        // its entry are used within this call and not kept.
        if (w)
            w->Guard(QStringLiteral("IMMessageAdded"), [&] { w->IMMessageAdded(Conversation, Entry); });
    };
}

// ---- one panel per id ---------------------------------------------------------------------------

TBasePanel* TMainFrm::ShowOrRegisterPanel(TMainPanelKind Kind, const QString& Id, const QString& Caption, bool Show,
                                          TBasePanel* Near)
{
    // An open panel is looked for before the factory, so it is still found and shown when its kind
    // has no factory.
    if (TBasePanel* panel = pmFuncArea->GetPanel(Id, true)) {
        if (Show)
            pmFuncArea->ShowPanel(panel);
        return panel;
    }
    // No factory for the kind gives null and registers nothing. Otherwise the overload below does
    // the registering, after the same lookup.
    const TBasePanelClass factory = MainPanelFactory(Kind);
    return factory ? ShowOrRegisterPanel(factory, Id, Caption, Show, Near) : nullptr;
}

TBasePanel* TMainFrm::ShowOrRegisterPanel(const TBasePanelClass& Class, const QString& Id, const QString& Caption,
                                          bool Show, TBasePanel* Near)
{
    // Finds the panel or creates it. An existing one is returned with its caption unchanged,
    // whatever Caption says, and comes forward when Show is set. Null means there was no class to
    // create from or the registration gave nothing, so callers have to test the result.
    TBasePanel* panel = pmFuncArea->GetPanel(Id, true);
    if (panel) {
        if (Show)
            pmFuncArea->ShowPanel(panel);
        return panel;
    }
    if (!Class)
        return nullptr;
    // A neighbour decides the place: with Near the panel is registered as ppNeighbour, without it
    // as ppRRBal. Show goes along, so a panel registered with false is not brought forward by this
    // call.
    panel = pmFuncArea->RegisterPanel(Class, Id, Near, Near ? ppNeighbour : ppRRBal, Show);
    if (panel && !Caption.isEmpty())
        panel->SetCaption(Caption);
    return panel;
}

namespace {
// Accepts null, so the result of ShowOrRegisterPanel can be passed straight in. While the window
// is hidden, as it can be when panels are reopened, no focus is moved.
void FocusWhileVisible(const TMainFrm& Frm, TBasePanel* Panel)
{
    if (Panel && Frm.isVisible())
        Panel->SetFocus();
}
} // namespace

void TMainFrm::actContactDataExecute()
{
    TBasePanel* panel = ShowOrRegisterPanel(PanelClass<TContactDataFrm>(), QStringLiteral("ContactData"),
                                            QStringLiteral("Contact data"), true);
    if (!panel || !isVisible())
        return;
    // The panel takes the focus first and its first field after it; the other way round, the panel
    // would take the focus away from the field.
    panel->SetFocus();
    if (auto* frame = qobject_cast<TContactDataFrm*>(panel))
        frame->SetFocusOnFirstField();
}

void TMainFrm::actMyContactsExecute()
{
    FocusWhileVisible(*this, ShowOrRegisterPanel(TMainPanelKind::mpkMyContacts, QStringLiteral("MyContacts"),
                                                 QStringLiteral("My contacts"), true));
}

void TMainFrm::actDTMFExecute()
{
    FocusWhileVisible(*this, ShowOrRegisterPanel(TMainPanelKind::mpkDTMF, QStringLiteral("DTMF"),
                                                 QStringLiteral("DTMF"), true));
}

void TMainFrm::actDomainStateExecute()
{
    // A new panel asks the server for the services and domains; an open one is only shown.
    const bool existed = FindMainPanel(QStringLiteral("DomainState")) != nullptr;
    TBasePanel* panel = ShowOrRegisterPanel(TMainPanelKind::mpkDomainState, QStringLiteral("DomainState"),
                                            QStringLiteral("Login specific queues"), true);
    // Relies on existed having been read before the panel was registered; asked afterwards, the
    // lookup would find the new panel and Init would not run.
    if (!existed)
        if (auto* state = dynamic_cast<IDomainStatePanel*>(panel))
            state->Init();
    FocusWhileVisible(*this, panel);
}

void TMainFrm::actStatisticsExecute()
{
    FocusWhileVisible(*this, ShowOrRegisterPanel(TMainPanelKind::mpkStatistics, QStringLiteral("Statistics"),
                                                 QStringLiteral("Statistics today"), true));
}

void TMainFrm::actAgentStatusOverviewExecute()
{
    FocusWhileVisible(*this, ShowOrRegisterPanel(TMainPanelKind::mpkAgentStatusOverview,
                                                 QStringLiteral("AgentStatusOverview"),
                                                 QStringLiteral("Vazad status overview"), true));
}

void TMainFrm::actConversationsExecute()
{
    // Shown, the focus left where it is.
    ShowOrRegisterPanel(TMainPanelKind::mpkConversations, ConversationsName, QStringLiteral("Conversations"), true);
}

// Show is false here, so an incoming message creates the panel when needed but does not push it in
// front of what the agent is working on. The panel itself is then told of the new entry.
void TMainFrm::IMMessageAdded(TConversation& Conversation, TConversationEntry& Entry)
{
    TBasePanel* panel =
        ShowOrRegisterPanel(TMainPanelKind::mpkConversations, ConversationsName, QStringLiteral("Conversations"), false);
    if (auto* conversations = dynamic_cast<IConversationsPanel*>(panel))
        conversations->NewIMReceived(Conversation, Entry);
}

void TMainFrm::actInteractionViewExecute()
{
    TFrmAction* action = Action(QStringLiteral("actInteractionView"));
    TBasePanel* panel = ShowOrRegisterPanel(TMainPanelKind::mpkInteractionView, InteractionViewName,
                                            QStringLiteral("Interaction View"), true);
    // A tag of 1 marks a start that should search by itself. This path returns before
    // FocusWhileVisible, so the keyboard focus is not moved by an automatic start.
    if (action->Tag() == 1) {
        // The automatic search is due once, for the active contact's search key and value.
        action->SetTag(0);
        // The tag is already 0 at this point, so a search that cannot run, for want of an active
        // contact or a view, is dropped and not made up for later.
        TQxContact* active = GetActiveContact();
        auto* view = dynamic_cast<IInteractionViewPanel*>(panel);
        if (active && view)
            view->AutoSearch(active->AutoSearchKeys().Values(QStringLiteral("SearchKey1")),
                             active->AutoSearchKeys().Values(QStringLiteral("SearchValue1")));
        return;
    }
    FocusWhileVisible(*this, panel);
}

void TMainFrm::actScheduleNewContactExecute(QObject* Sender)
{
    // Run from a panel (the feedback panel's button), the new panel goes next to it.
    TBasePanel* caller = EnclosingPanel(Sender);
    // A panel without a tab sheet in the function area gives no place to sit beside. It is dropped
    // as neighbour, and ShowOrRegisterPanel falls back to ppRRBal.
    if (caller && pmFuncArea->TabSheetOf(caller) == nullptr)
        caller = nullptr;
    FocusWhileVisible(*this, ShowOrRegisterPanel(TMainPanelKind::mpkScheduleNewContact,
                                                 QStringLiteral("ScheduleNewContact"),
                                                 QStringLiteral("Schedule new contact"), true, caller));
}

// ---- the finder ---------------------------------------------------------------------------------

void TMainFrm::actUnifinderExecute()
{
    TBasePanel* panel = UniFinderPanel();
    // The set-up in this branch runs when the finder panel is created: callbacks first, then
    // sources and phone books, and Initialize last, so that it starts with all of them in place.
    // An open finder skips straight to being shown.
    if (!panel) {
        panel = ShowOrRegisterPanel(TMainPanelKind::mpkUniFinder, QStringLiteral("UniFinder"),
                                    QStringLiteral("Unifinder"), true);
        auto* finder = dynamic_cast<IUniFinderPanel*>(panel);
        if (!finder)
            return;
        // The callbacks hold a QPointer, so a command from the finder after the window is gone is
        // dropped. WriteNewMail and NewSms run inside Guard, under a name of their own.
        finder->SetOnComposeMail([w = QPointer<TMainFrm>(this)](const QString& Address) {
            if (w)
                w->Guard(QStringLiteral("WriteNewMail"), [&] { w->WriteNewMail(Address); });
        });
        finder->SetOnWriteSms([w = QPointer<TMainFrm>(this)](const QString& PhoneNumber) {
            if (w)
                w->Guard(QStringLiteral("NewSms"), [&] { w->NewSms(PhoneNumber); });
        });
        ConnectFinderCalls(*finder);
        // Directories beyond agents and phone books only with the right and an attendance system
        // that can be reached.
        TAgentUser* user = SessionAgentUser();
        const QString cas = user ? user->CustomerAttendanceSystem() : QString();
        // The right is needed in every case; each further test binds for its own system and passes
        // at once for the others. With "cmg", for example, the "ocs" and "marvin" lines are true
        // and FCMGEnabled decides.
        const bool all = HasAccess(alUse, QStringLiteral("ucSearch"))
                         && (cas != QLatin1String("ocs") || !FAdInvalidCredentials)
                         && (cas != QLatin1String("marvin")
                             || (user && (user->HasExternalDirectories() || user->FMarvinEnabled)))
                         && (cas != QLatin1String("cmg") || (user && user->FCMGEnabled));
        if (!all) {
            // Builds an intersection, not a fixed set: a source the finder did not have is not
            // added. If it had dsPhoneBook and a directory but not dsAgent, dsPhoneBook alone
            // remains.
            const TPersonDataSources current = finder->GetSources();
            TPersonDataSources restricted;
            for (TPersonDataSource s : {dsAgent, dsPhoneBook})
                if (current.Contains(s))
                    restricted.Include(s);
            finder->SetSources(restricted);
        }
        UpdateSearchedPhonebooks();
        finder->Initialize();
    }
    pmFuncArea->ShowPanel(panel);
    FocusWhileVisible(*this, panel);
    TQxContact* active = GetActiveContact();
    // For a contact whose media is "call" the finder is refreshed each time it is opened, new or
    // not. It is looked up again because the pointer above belongs to the creation branch.
    if (active && active->GetUdataValue(QStringLiteral("media")) == QLatin1String("call"))
        if (IUniFinderPanel* finder = UniFinder())
            finder->RefreshData(true);
}

// Returns whether the finder took the key; callers run their own command on false. A finder that
// is closed or not visible is not asked.
bool TMainFrm::OfferKeyToFinder(int Key, Qt::KeyboardModifiers Shift, bool Focused)
{
    TBasePanel* panel = UniFinderPanel();
    IUniFinderPanel* finder = UniFinder();
    if (!panel || !finder || !panel->isVisible())
        return false;
    // The focus may be on the panel itself or on a widget inside it. isAncestorOf is false for the
    // widget itself, so the panel needs its own comparison.
    if (Focused) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (focus != panel && !panel->isAncestorOf(focus)))
            return false;
    }
    int key = Key;
    return finder->PreviewKey(key, Shift);
}

void TMainFrm::actSendMessageExecute()
{
    // Focused is false: a visible finder gets Ctrl+E wherever the focus is. If it does not take
    // the key, the finder is opened or brought forward instead.
    if (OfferKeyToFinder(Qt::Key_E, Qt::ControlModifier, false))
        return;
    actUnifinderExecute();
}

void TMainFrm::actWriteSmsExecute()
{
    // Here the finder must have the focus to get the key; otherwise an empty SMS panel is opened.
    if (OfferKeyToFinder(Qt::Key_T, Qt::ShiftModifier | Qt::ControlModifier, true))
        return;
    NewSms(QString());
}

void TMainFrm::NewSms(const QString& PhoneNumber)
{
    // A number is used while a panel holds it, a closing one too (its name goes with it).
    QSet<QString> used;
    for (int i = 0; i < pmFuncArea->Count(); ++i)
        if (TBasePanel* p = pmFuncArea->GetPanel(i))
            used.insert(p->Name());
    // Takes the lowest free number, filling gaps. With NewSMS0 and NewSMS2 open, n becomes 1 and
    // the panel is NewSMS1. The caption counts from one, so this panel reads "New sms 2", while
    // number 0 is plain "New sms".
    int n = 0;
    while (used.contains(SmsPrefix + QString::number(n)))
        ++n;
    const QString caption = n >= 1 ? QStringLiteral("New sms %1").arg(n + 1) : QStringLiteral("New sms");
    TBasePanel* panel = ShowOrRegisterPanel(TMainPanelKind::mpkSms, SmsPrefix + QString::number(n), caption, true);
    if (!panel)
        return;
    // Trimming serves the test alone: a number of nothing but spaces is not added, and any other
    // is passed on as it came.
    if (auto* sms = dynamic_cast<ISmsPanel*>(panel); sms && !PhoneNumber.trimmed().isEmpty())
        sms->AddPhoneNumber(PhoneNumber);
    pmFuncArea->ShowPanel(panel);
    FocusWhileVisible(*this, panel);
}

// ---- windows of their own -----------------------------------------------------------------------

IPhonebookCallWindow* TMainFrm::PhonebookCallWindow(bool Create)
{
    // An existing window is returned whatever Create says. A new one needs Create and a session
    // user; without either the result is null, which callers have to expect.
    if (TPhonebookCallFrm* window = PhonebookCallFrm())
        return window;
    TAgentUser* user = Create ? SessionAgentUser() : nullptr;
    if (!user)
        return nullptr;
    TPhonebookCallFrm::TMainWindowCalls calls;
    // The window places its calls through these callbacks, so they run the same RunMakeCall path
    // as calls from the finder and take the mode at the moment of the call.
    calls.MakeCallToNumber = [this](const QString& Number, const QString& Option) { return MakeCallToNumber(Number, Option); };
    calls.DirectTransferCall = [this](const QString& Number, const QString& Option) { DirectTransferCall(Number, Option); };
    return &MakePhonebookCallFrm(*user, std::move(calls));
}

void TMainFrm::actOpenPhonebookExecute()
{
    IPhonebookCallWindow* window = PhonebookCallWindow(true);
    if (!window)
        return;
    // One button serves both kinds of call, so either action is enough to enable it. Both buttons
    // are set on each opening, as the states may have changed since the last one.
    window->SetEnableMakeCall(Action(QStringLiteral("actMakeCall"))->isEnabled()
                              || Action(QStringLiteral("actInquiryPlaceInQ"))->isEnabled());
    // Takes the right and the function together: the agent must be allowed to transfer directly,
    // and it must be possible at this moment.
    window->SetEnableDirectTransferCall(HasAccess(alUse, QStringLiteral("directTransfer"))
                                        && FuncIsActive(afDirectTransferCall));
    if (TBasePanel* finder = UniFinderPanel())
        window->Open(finder);
    else
        window->Open(this);
    // Open does not guarantee a visible window. If it stayed hidden there is nothing to bring to
    // the front, and the always-on-top handling is skipped as well.
    if (!window->IsVisible())
        return;
    // Has to come before the phone book is brought forward, so that the later call decides which
    // window ends up in front.
    if (IsSettingOn(QStringLiteral("always_on_top")))
        ApplicationDeactivate();
    ForceForegroundWindow(window->Window());
}

void TMainFrm::actOpenPCROverviewExecute()
{
    IPCROverview* overview = OpenPCROverview();
    QWidget* window = overview ? overview->Window() : nullptr;
    // Without the window's factory (a program that registers none) there is nothing to show.
    if (!window)
        return;
    if (IsSettingOn(QStringLiteral("always_on_top")))
        ApplicationDeactivate();
    window->show();
    window->raise();
}

void TMainFrm::actAnswerPortalExecute()
{
    // toInt gives 0 for a value that is not a number, so ShowPortal receives 0 then.
    ShowPortal(FOpenedAnswerPortal.toInt());
}

void TMainFrm::actChangePasswordExecute()
{
    if (FAgent && FAgent->AgentUser())
        FAgent->AgentUser()->ChangePassword();
}

void TMainFrm::actLogAgentCommentExecute()
{
    ShowLogAgentCommentForm(this);
}

void TMainFrm::actSaveLogFilesExecute()
{
    // The uploader is made on the first call and kept by the window; later calls just open the
    // form on it. Address and user name are therefore those of the first call, empty if there was
    // no agent then.
    if (!FLogFileUpload) {
        // Uploads as the logged-in agent to the application server's file transfer.
        FLogFileUpload = std::make_unique<TSaveLogFileThread>(this);
        FLogFileUpload->SetAppSrvAddress(FAgent ? FAgent->AppSrvAddress() : QString());
        const IQxAgentUser* user = FAgent ? FAgent->AgentUser() : nullptr;
        FLogFileUpload->SetUserName(user ? user->UserName() : QString());
        // Started after the address and the user name are set, so the thread finds both from its
        // beginning.
        FLogFileUpload->Start();
    }
    ShowSaveLogFilesForm(*FLogFileUpload, *this, this);
}

// ---- the information guide ----------------------------------------------------------------------

bool TMainFrm::LoadInfoGuides()
{
    return TInfoGuideLoader::LoadFromDB(cbInfoGuides);
}

// Null without a session user. Callers hand the result on, so the receiver has to cope with null.
TObjectRef* TMainFrm::SessionData(const QString& Name) const
{
    TAgentUser* user = SessionAgentUser();
    return user ? user->GetSessionData(Name) : nullptr;
}

void TMainFrm::actInfoGuideExecute()
{
    // The box is emptied and loaded anew on each run. If the load fails or brings no guide, the
    // command ends before it looks at a panel, so an open guide panel is not brought forward
    // either.
    cbInfoGuides->clear();
    if (!LoadInfoGuides() || cbInfoGuides->count() == 0)
        return;
    TBasePanel* panel = pmFuncArea->GetPanel(InfoGuideName, true);
    if (panel) {
        pmFuncArea->ShowPanel(panel);
    } else {
        // The empty caption makes ShowOrRegisterPanel leave the new panel's own caption alone. The
        // session data is handed over on creation; a panel already open keeps what it has.
        panel = ShowOrRegisterPanel(TMainPanelKind::mpkInfoGuide, InfoGuideName, QString(), true);
        if (auto* guide = dynamic_cast<IInfoGuidePanel*>(panel))
            guide->SetSessionData(SessionData(InfoGuideName));
    }
    if (!panel)
        return;
    FocusWhileVisible(*this, panel);
    bool ok = false;
    // A missing or non-numeric setting becomes -1, which turns the search below off; 0 still
    // counts as a guide id.
    int guideId = GetClientConfig(QStringLiteral("guide")).toInt(&ok);
    if (!ok)
        guideId = -1;
    TQxContact* active = GetActiveContact();
    auto* guide = dynamic_cast<IInfoGuidePanel*>(panel);
    if (active && guide && guideId >= 0) {
        // The search works on a copy of the contact's data, taken line by line into a QStringList
        // in the same order.
        TStringList data;
        active->GetContactData(data);
        QStringList copy;
        for (int i = 0; i < data.Count(); ++i)
            copy << data.Strings(i);
        guide->SearchGuide(guideId, copy);
    }
}

// ---- the activity menu --------------------------------------------------------------------------

void TMainFrm::actOpenAttendantMsgMenuExecute()
{
    // Below the activity button, at its right edge.
    const QPoint at = btnAttendantMsg->mapToGlobal(QPoint(btnAttendantMsg->width(), 25));
    // popup returns at once instead of waiting for a choice; the choice arrives later in
    // AttendantMessageMenuItemSelected.
    mmAttendantMsg->popup(at);
}

void TMainFrm::AttendantMessageMenuItemSelected(QObject* Sender)
{
    // An item of the activity menu (the window's commands sit in menus too).
    auto* item = qobject_cast<QAction*>(Sender);
    // A null sender, an object that is not a QAction and an action of another menu all end here,
    // with the sender's class name, or "nil", in the log.
    if (!item || !mmAttendantMsg->actions().contains(item)) {
        LogError(QStringLiteral("AttendantMessageMenuItemSelected"),
                 QStringLiteral("Not called by menu selection but by ")
                     + QLatin1String(Sender ? Sender->metaObject()->className() : "nil"));
        return;
    }
    // The item's caption ("left$right") is kept in its data; its text shows it with a tab.
    const QString caption = item->data().isValid() ? item->data().toString() : item->text();
    TAttendantMessageList* list = AttendantMessages();
    // The item carries no id, so the message is found by its display text; of two messages with
    // the same text the first in the list is taken. A missing list skips the loop and ends in the
    // log entry below.
    for (int i = 0; list && i < list->Count(); ++i)
        if (TAttendantMessage* m = list->Message(i); m && m->GetDisplayText() == caption) {
            SelectAttendantMsg(m);
            return;
        }
    LogDebug(QStringLiteral("AttendantMessageMenuItemSelected"),
             QStringLiteral("No attendant message corresponding to selected menuItem"), {caption});
}

void TMainFrm::SelectAttendantMsg(TAttendantMessage* Msg)
{
    if (!Msg)
        return;
    // An unlimited presence is sent with duration 0 and its unit unchanged. For other types the
    // stored number goes out as it is: a duration of 30 is sent as 30 with its own unit.
    const bool unlimited = Msg->PresenceDurationType == QLatin1String("unlimited");
    auto request = std::make_unique<MSetAttendantMessage>(Msg->PresenceTypeId(), QString(), QString(),
                                                          unlimited ? 0 : Msg->PresenceDuration,
                                                          Msg->PresenceDurationUnit);
    if (!FAgent || !FAgent->SendLockAndWait(std::move(request)))
        LogDebug(QStringLiteral("AttendantMessageSelected"), QStringLiteral("Failed to set Attendant message"));
}

// ---- the panels of the last session -------------------------------------------------------------

void TMainFrm::ReopenSupportFunctions()
{
    TAgentUser* user = SessionAgentUser();
    if (!user)
        return;
    // Copied first: a command may wait for the server, whose messages may touch the list.
    QStringList names;
    for (int i = 0; i < user->FSupFuncsOpen.Count(); ++i)
        names << user->FSupFuncsOpen.Names(i);
    // Skips an action that is missing or has no handler, but does not look at whether it is
    // enabled. That is why the interaction view is tested by hand below.
    const auto run = [this](const char* Name) {
        if (TFrmAction* a = Action(QLatin1String(Name)); a && a->OnExecute)
            a->OnExecute();
    };
    // A name that matches none of the fixed ids is taken for a domain's name and looked up in the
    // queue status form; without that form, or without such a domain, it is passed over.
    for (const QString& name : names) {
        if (name == QLatin1String("ContactData"))
            run("actContactData");
        else if (name == InteractionViewName) {
            if (Action(QStringLiteral("actInteractionView"))->isEnabled())
                run("actInteractionView");
        } else if (name == InfoGuideName)
            run("actInfoGuide");
        else if (name == QLatin1String("MyContacts"))
            run("actMyContacts");
        else if (name == QLatin1String("UniFinder"))
            run("actUnifinder");
        else if (name == QLatin1String("Statistics"))
            run("actStatistics");
        else if (name == QLatin1String("AgentStatusOverview"))
            run("actAgentStatusOverview");
        else if (name == QLatin1String("MergedWaitingList"))
            run("actMergedWaitingList");
        else if (FQueueStatusFrm)
            if (TAgentDomain* domain = FQueueStatusFrm->GetAgentDomain(name))
                domain->OpenDomain();
    }
    // The saved list is used up here, so a second run reopens nothing unless new names have been
    // added.
    user->FSupFuncsOpen.Clear();
}

// ---- what a state takes away --------------------------------------------------------------------

void TMainFrm::ApplyPanelCommandEffects(const TSetStateEffects& Effects)
{
    // Closed as a panel closes itself: the pad may be the one waiting for this very state.
    if (Effects.RemoveDtmfPanel)
        if (TBasePanel* dtmf = pmFuncArea->GetPanel(QStringLiteral("DTMF"), false))
            pmFuncArea->ClosePanel(dtmf);
    // Asked with Create false, so hiding the dialog cannot bring one into being. The window is
    // hidden and not destroyed.
    if (Effects.HidePhonebookCallDialog)
        if (IPhonebookCallWindow* window = PhonebookCallWindow(false); window && window->IsVisible())
            window->Hide();
}
