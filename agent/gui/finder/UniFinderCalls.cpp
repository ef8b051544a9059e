// The Person tab's call, transfer and queue buttons: what each does for the marked object, dial
// box and active contact (FinderCallPlanU), carried out through the main window's make-call
// family and the agent's place-in-queue and cancel-repeat requests; which of them are usable.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"

#include "gui/typing/SmartBoxFrame.h"

#include "platform/shell/ShellU.h"

#include "QxCommon/ConstantsU.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

namespace
{

// Carries out the operator's choices on the marked person: call, transfer, queue, mail.
// CallPlanInput condenses mark, dial box, rights and active contact into a TCallPlanInput;
// EvaluateFinderButtons derives the button states from it and the Plan functions derive a step or
// queue plan. RunCallStep hands a step to the callbacks in FCallActions, while queue requests
// leave through SendAndWait. Actions that may be reached by menu or key test the enabled state
// again, so UpdateButtons has to run after changes that affect it. Calls and queueing go through
// RunAfterMailReply and may therefore run later than the click.
bool ReadsTrue(const QString& Value)
{
    return Value == QLatin1StringView("1") || Value.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
}

// An extras button opens its menu at the button's centre.
void OpenAtCentre(QToolButton* Button, QMenu* Menu)
{
    Menu->popup(Button->mapToGlobal(QPoint(Button->width() / 2, Button->height() / 2)));
}

} // namespace

// Creates actions, buttons, menus and connections once. UpdateButtons returns early while btnCall2
// is null, so it may be called before this.
void TUniFinderFrm2::CreateCallButtons()
{
    // The form is the parent of the actions, so they live as long as it does and the lambdas
    // connected below can use this.
    const auto action = [this](const QString& Name, const QString& Caption) {
        auto* a = new QAction(Caption, this);
        a->setObjectName(Name);
        return a;
    };
    actCallEnquire = action(QStringLiteral("actCallEnquire"), QStringLiteral("Make call"));
    actCallEnquireWithoutAnalysis =
        action(QStringLiteral("actCallEnquireWithoutAnalysis"), QStringLiteral("Make call without analysis"));
    actCallEnquireThroughTelepo = action(QStringLiteral("actCallEnquireThroughTelepo"), QStringLiteral("Call through"));
    actDirectTransferCall = action(QStringLiteral("actDirectTransferCall"), QStringLiteral("Direct transfer"));
    actDirectTransferCall->setToolTip(QStringLiteral("Direct transfer to ACD group before answer (Alt++)"));
    actDirectTransferCallWithoutAnalysis = action(QStringLiteral("actDirectTransferCallWithoutAnalysis"),
                                                  QStringLiteral("Direct transfer without analysis"));
    actCallToVoiceMail = action(QStringLiteral("actCallToVoiceMail"), QStringLiteral("Make call to voice mail"));
    actDirectTransferToVoiceMail =
        action(QStringLiteral("actDirectTransferToVoiceMail"), QStringLiteral("Direct transfer to &voice mail"));
    // Alt+V reaches it through PreviewKey; the shortcut is shown only.
    actDirectTransferToVoiceMail->setShortcut(QKeySequence(Qt::ALT | Qt::Key_V));
    actToQWithoutRecall = action(QStringLiteral("actToQWithoutRecall"), QStringLiteral("Connect without recall"));
    actMail = action(QStringLiteral("actMail"), QStringLiteral("Email"));

    auto* box = pnlFunctionButtons;
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const auto button = [box](const QString& Name, const QString& Caption) {
        auto* b = new QPushButton(Caption, box);
        b->setObjectName(Name);
        return b;
    };
    const auto extras = [box](const QString& Name) {
        auto* b = new QToolButton(box);
        b->setObjectName(Name);
        b->setArrowType(Qt::DownArrow);
        return b;
    };
    btnCall2 = button(QStringLiteral("btnCall2"), QStringLiteral("Make call"));
    btnCallExtras = extras(QStringLiteral("btnCallExtras"));
    btnCancel2 = button(QStringLiteral("btnCancel2"), QStringLiteral("Cancel enquiry"));
    // Shares grid cell (0, 0) with btnCall2. ShowCallButtons shows one and hides the other, so
    // this one starts hidden.
    btnCancel2->hide();
    pbCancelRepeat2 = new QProgressBar(box);
    pbCancelRepeat2->setObjectName(QStringLiteral("pbCancelRepeat2"));
    // Equal minimum and maximum make QProgressBar show a busy indicator without a percentage, as
    // the waiting time is unknown.
    pbCancelRepeat2->setRange(0, 0);
    pbCancelRepeat2->setTextVisible(false);
    pbCancelRepeat2->setToolTip(QStringLiteral("Awaiting ready agent"));
    pbCancelRepeat2->hide();
    btnDirectTransfer = button(QStringLiteral("btnDirectTransfer"), actDirectTransferCall->text());
    btnDirectTransfer->setToolTip(actDirectTransferCall->toolTip());
    btnDirectTransferExtra = extras(QStringLiteral("btnDirectTransferExtra"));
    btnToQ2 = button(QStringLiteral("btnToQ2"), QStringLiteral("To queue"));
    btnToQ2->setToolTip(QStringLiteral("To queue"));
    btnToQExtras = extras(QStringLiteral("btnToQExtras"));
    imgToQInfo = new QLabel(box);
    imgToQInfo->setObjectName(QStringLiteral("imgToQInfo"));
    imgToQInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    imgToQInfo->hide();
    grid->addWidget(btnCall2, 0, 0);
    grid->addWidget(btnCancel2, 0, 0);
    grid->addWidget(btnCallExtras, 0, 1);
    grid->addWidget(pbCancelRepeat2, 1, 0, 1, 2);
    grid->addWidget(btnDirectTransfer, 2, 0);
    grid->addWidget(btnDirectTransferExtra, 2, 1);
    grid->addWidget(btnToQ2, 3, 0);
    grid->addWidget(btnToQExtras, 3, 1);
    grid->addWidget(imgToQInfo, 4, 0);
    if (auto* v = qobject_cast<QBoxLayout*>(box->layout())) {
        v->addLayout(grid);
        v->addStretch(1);
    }

    pumCallExtras = new QMenu(this);
    pumCallExtras->setObjectName(QStringLiteral("pumCallExtras"));
    pumCallExtras->addAction(actCallEnquireWithoutAnalysis);
    pumCallExtras->addAction(actCallEnquireThroughTelepo);
    // Only the starting state; UpdateButtons decides again and also requires that calling through
    // is possible for the mark.
    actCallEnquireThroughTelepo->setVisible(FCasType == casTelepo);
    pumDirectTransferExtra = new QMenu(this);
    pumDirectTransferExtra->setObjectName(QStringLiteral("pumDirectTransferExtra"));
    pumDirectTransferExtra->addAction(actDirectTransferCallWithoutAnalysis);
    pumToQExtras = new QMenu(this);
    pumToQExtras->setObjectName(QStringLiteral("pumToQExtras"));
    pumToQExtras->addAction(actToQWithoutRecall);

    connect(btnCall2, &QPushButton::clicked, this, [this] { btnCall2Click(); });
    connect(btnToQ2, &QPushButton::clicked, this, [this] { btnToQ2Click(); });
    connect(btnCancel2, &QPushButton::clicked, this, [this] { btnCancel2Click(); });
    // The button triggers the action, so a click and the menu entry take the same path through
    // DirectTransfer.
    connect(btnDirectTransfer, &QPushButton::clicked, actDirectTransferCall, &QAction::trigger);
    connect(btnCallExtras, &QToolButton::clicked, this, [this] { OpenAtCentre(btnCallExtras, pumCallExtras); });
    connect(btnDirectTransferExtra, &QToolButton::clicked, this,
            [this] { OpenAtCentre(btnDirectTransferExtra, pumDirectTransferExtra); });
    connect(btnToQExtras, &QToolButton::clicked, this, [this] { OpenAtCentre(btnToQExtras, pumToQExtras); });
    // Goes the opposite way: the action clicks the button, so it does nothing while btnCall2 is
    // hidden behind the cancel button.
    connect(actCallEnquire, &QAction::triggered, this, [this] { ClickIfUsable(btnCall2); });
    connect(actCallEnquireWithoutAnalysis, &QAction::triggered, this, [this] { CallWithoutAnalysis(); });
    connect(actCallEnquireThroughTelepo, &QAction::triggered, this, [this] { CallThroughTelepo(); });
    connect(actDirectTransferCall, &QAction::triggered, this, [this] { DirectTransfer(false); });
    connect(actDirectTransferCallWithoutAnalysis, &QAction::triggered, this, [this] { DirectTransfer(true); });
    connect(actCallToVoiceMail, &QAction::triggered, this, [this] { ToVoiceMail(btnCall2); });
    connect(actDirectTransferToVoiceMail, &QAction::triggered, this, [this] { ToVoiceMail(btnDirectTransfer); });
    connect(actToQWithoutRecall, &QAction::triggered, this, [this] {
        // Set before the click, because btnToQ2Click reads it during click() and resets it. If the
        // button refuses the click nobody else would clear the flag, and the next ordinary
        // queueing would go without recall.
        FNoRecallRequested = true;
        if (!ClickIfUsable(btnToQ2))
            FNoRecallRequested = false;
    });
    connect(actMail, &QAction::triggered, this, [this] { MailMarked(); });
}

// Presses the button as the user would. The result says whether the click was delivered, not
// whether the operation behind it succeeded.
bool TUniFinderFrm2::ClickIfUsable(QAbstractButton* Button)
{
    // isHidden() is about the button's own state: one on a tab that isn't showing can still be
    // clicked, unlike with a test of isVisible().
    if (!Button || Button->isHidden() || !Button->isEnabled())
        return false;
    Button->click();
    return true;
}

// Finds the queue by its exact DBName among the domains of the area's AllSubArea. Null also covers
// a session without an area. The result belongs to that list and is not to be deleted.
const TDomain* TUniFinderFrm2::FindQueue(const QString& DBName) const
{
    TOrgArea* area = FSession.OrgArea ? FSession.OrgArea() : nullptr;
    TSubArea* all = area ? area->AllSubArea() : nullptr;
    if (!all)
        return nullptr;
    TQxObjectList& domains = all->Domains();
    for (int i = 0; i < domains.Count(); ++i)
        if (const auto* d = dynamic_cast<const TDomain*>(domains.Objects(i)); d && d->DBName() == DBName)
            return d;
    return nullptr;
}

// Needs a contact, a queue and at least one of the three queue functions active; then the media
// have to agree. Mail needs no further right here, chat and call do, and a call only fits an
// inbound queue.
bool TUniFinderFrm2::CanPlaceInQueue(const TQxContact* Contact, const TDomain* Queue) const
{
    // The two missing callbacks are treated in opposite ways: no FuncActive means active, no
    // CanUse means the right is refused.
    const auto active = [this](TAgentFunction F) { return !FSession.FuncActive || FSession.FuncActive(F); };
    const auto can = [this](const char* F) { return FSession.CanUse && FSession.CanUse(QLatin1String(F)); };
    if (!(active(afPlaceInQueue) || active(afPlaceInInqPQ) || active(afPlaceInPQ)) || !Contact || !Queue)
        return false;
    if (Contact->CurrentContactsType() == ctMailServer && Queue->DMedia() == dmEmail)
        return true;
    if (can("placeInQChat") && Contact->CurrentContactsType() == ctChat && Queue->DMedia() == dmChat)
        return true;
    return can("placeInQCall") && Contact->Media() == QLatin1StringView("call") && Queue->DMedia() == dmCall &&
           Queue->DDir() == dirInbound;
}

// Gathers the input for planning in one place, so the button states and the step that is later run
// follow the same facts. It changes nothing and may be called as often as needed; without a mark
// in.Marked keeps its defaults.
TCallPlanInput TUniFinderFrm2::CallPlanInput() const
{
    TCallPlanInput in;
    const TPerson* p = MarkedPerson();
    TMarkedFacts& m = in.Marked;
    if (p) {
        const auto* agent = dynamic_cast<const TQxPerson*>(p);
        const TPerson* cas = agent ? agent->CasPerson() : nullptr;
        // The queue test comes first, so an object that is also an agent still counts as a queue.
        m.Kind = dynamic_cast<const TQxDomainPerson*>(p) ? TMarkedKind::mkQueue
                 : agent                                 ? TMarkedKind::mkAgent
                                                         : TMarkedKind::mkPerson;
        m.RecordID = p->RecordID();
        m.Extension = p->Extension();
        m.ExnComplNum = p->ExnComplNum();
        m.PreferredNumber = p->PreferredNumber();
        m.Uid = p->Uid();
        m.SourceWire = PersonSourceName(p->Source());
        m.Forwarded = p->IsForwarded();
        m.CanReceiveCall = p->CanReceiveCall();
        m.CanReceiveCallThrough = p->CanReceiveCallThrough();
        m.CanReceiveInquiry = p->CanReceiveInquiry();
        m.CanReceiveMail = p->CanReceiveMail();
        m.HasCallServices = p->HasCallServices();
        m.HasChatServices = p->HasChatServices();
        m.HasEmailServices = p->HasEmailServices();
        m.HasExtensionServices = p->HasExtensionServices();
        m.HasInquiryServices = p->HasInquiryServices();
        m.LineBusy = p->LineStatus() == lsBusy;
        // An agent's Telepo state is found on its CasPerson, any other person's on the person
        // itself. The cast accepts null, so an agent without a CasPerson simply isn't Telepo.
        const auto* telepo = dynamic_cast<const TTelepoPerson*>(agent ? cas : p);
        m.Telepo = telepo != nullptr;
        m.TelepoOnThePhone = telepo && telepo->PresenceToken() == ptOnThePhone;
        // AnalyseNumbers has a meaning only together with Phonebook; for other persons it stays at
        // its default.
        if (const auto* book = dynamic_cast<const TPhonebookPerson*>(p)) {
            m.Phonebook = true;
            m.AnalyseNumbers = book->AnalyseNumbers();
        }
        if (agent) {
            m.AgentStatus = agent->AgentStatus();
            m.Registered = agent->IsRegistered();
            m.HasCas = cas != nullptr;
            m.CasExnComplNum = cas ? cas->ExnComplNum() : QString();
        }
    }
    // -1 stands for no dial box as well as for no selection; the number and its field type are
    // then left unset.
    const int item = cbDial ? cbDial->currentIndex() : -1;
    in.SelectedField = SelectedNumberField();
    if (item >= 0) {
        in.SelectedNumber = cbDial->itemData(item, Qt::UserRole + 1).toString();
        in.SelectedIsPhoneField = FieldType(TDirectoryFieldID(in.SelectedField)) == ftPhone;
    }
    in.DialItems = cbDial ? cbDial->count() : 0;
    // Taken separately from the selected item, since the operator may have typed something that is
    // not in the list.
    in.DialText = edtDial ? edtDial->text() : QString();
    in.QuickAction = FQuickAction;
    in.SmartBoxFocused = sbfFind && sbfFind->hasFocus();
    // Present only when an entry was taken from the history; its own analysis setting is passed on
    // with it.
    if (const TSmartBoxItem* taken = TakenHistoryItem()) {
        in.SmartItemTaken = true;
        in.SmartItemAnalyse = taken->FAnalyseNumber;
    }
    // An empty directory name never counts as lacking a local plan, even if the list should
    // contain an empty entry.
    const bool noLocalPlan = !FCurrentUcDir.isEmpty() && FSession.DirectoriesWithoutLocalPlan.contains(FCurrentUcDir);
    in.CompleteExtensionApplies = p && p->Source() == dsMarvin && noLocalPlan;
    in.DirectoryWithoutLocalPlan = noLocalPlan;
    in.OwnUserName = FSession.UserName;
    // Assigned only when there is one, so that otherwise the default of in.Active remains in
    // place.
    if (FSession.FuncActive)
        in.Active = FSession.FuncActive;
    const auto can = [this](const char* F) { return FSession.CanUse && FSession.CanUse(QLatin1String(F)); };
    in.CanCallBreakThrough = can("callBreakThrough");
    in.DirectTransferRight = can("directTransfer");
    in.CanEnQCallP = can("placeInPQCall");
    in.CanEnQCallPInq = can("placeInInqPQCall");
    in.CanEnQChatP = can("placeInPQChat");
    in.CanEnQChatPInq = can("placeInInqPQChat");
    in.CanEnQMailP = can("placeInPQEmail");
    // Needs both the callback and a value of "1" or "true" in any case; "yes" counts as off.
    in.CallToVoiceMail = FSession.Config && ReadsTrue(FSession.Config(QStringLiteral("callToVoiceMail")));
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (c) {
        in.ContactId = c->ContactId();
        in.ContactMedia = c->Media();
        in.ContactIsMailServer = c->CurrentContactsType() == ctMailServer;
        in.ContactIsChat = c->CurrentContactsType() == ctChat;
        in.ContactIsIvr = c->CurrentContactsType() == ctIvr;
    }
    // For a queue mark, RecordID is the name FindQueue looks for. If contact or queue is missing,
    // CanPlaceInQueue answers false.
    if (m.Kind == TMarkedKind::mkQueue)
        in.QueueCanPlace = CanPlaceInQueue(c, FindQueue(m.RecordID));
    in.CanHaveDefaultBtn = FCanHaveDefaultBtn;
    const TPersonItemField* col = CurrentColumnField();
    // False also when there is no current column, so the planner can't take it to mean that the
    // column is mail.
    in.CurrentColumnNotMail = col && col->Type() != ftMail;
    in.NoRecallRequested = FNoRecallRequested;
    return in;
}

// Brings buttons and actions in line with the current mark, dial text and contact. Both get the
// same state, because the methods behind them check the action while ClickIfUsable checks the
// button.
void TUniFinderFrm2::UpdateButtons()
{
    if (!btnCall2 || FDestroyed)
        return;
    const TCallPlanInput in = CallPlanInput();
    UpdateCompetenceButtons();
    const TFinderButtonStates b = EvaluateFinderButtons(in);
    // Has to precede the lines below: it decides whether btnCall2 or btnCancel2 is shown, and two
    // of them ask btnCall2->isHidden().
    ShowCallButtons(b);
    btnCall2->setEnabled(b.Call);
    actCallEnquire->setEnabled(b.Call);
    // While the cancel button stands in for the call button, the extras stay disabled even if
    // calling would be possible.
    btnCallExtras->setEnabled(b.Call && !btnCall2->isHidden());
    actCallEnquireWithoutAnalysis->setEnabled(b.CallWithoutAnalysis);
    actCallEnquireThroughTelepo->setEnabled(b.CallThroughTelepo);
    actCallEnquireThroughTelepo->setVisible(FCasType == casTelepo && b.CallThroughTelepo);
    actCallToVoiceMail->setEnabled(b.CallToVoiceMail);
    // The plain transfer, the one without analysis and the one to voice mail share one state,
    // which lets DirectTransfer test a single action for both of its variants.
    for (QAction* a : {actDirectTransferCall, actDirectTransferCallWithoutAnalysis, actDirectTransferToVoiceMail})
        a->setEnabled(b.DirectTransfer);
    btnDirectTransfer->setEnabled(b.DirectTransfer);
    btnDirectTransferExtra->setEnabled(b.DirectTransfer);
    actMail->setEnabled(b.Mail);
    btnToQ2->setEnabled(b.ToQ);
    btnToQExtras->setEnabled(b.ToQExtras);
    actToQWithoutRecall->setEnabled(b.ToQExtras);
    imgToQInfo->setToolTip(b.ToQInfo);
    // The icon is there only to carry the tooltip; with no text to show it disappears.
    imgToQInfo->setVisible(!b.ToQInfo.isEmpty());
    // Enter must not go to a hidden button; during a repeat btnCancel2 is the default instead.
    btnCall2->setDefault(b.CallDefault && !btnCall2->isHidden());
}

// Switches between calling and cancelling a repeat. Cancelling is shown only if the session
// reports afCancelRepeat as active and btnCancel1 isn't already offering it.
void TUniFinderFrm2::ShowCallButtons(const TFinderButtonStates& States)
{
    const bool active = !FSession.FuncActive || FSession.FuncActive(afCancelRepeat);
    const bool repeating = FSession.FuncActive && active && (!btnCancel1 || btnCancel1->isHidden());
    if (repeating) {
        // Read before btnCancel2 is shown, to recognise the change into the repeat state. Without
        // it each UpdateButtons during the wait would start another refresh.
        const bool wasShown = !btnCancel2->isHidden();
        btnCall2->hide();
        btnCallExtras->hide();
        btnCallExtras->setEnabled(false);
        btnCancel2->show();
        btnCancel2->setDefault(true);
        btnCancel2->setToolTip(btnCancel2->text());
        pbCancelRepeat2->show();
        pbCancelRepeat2->setEnabled(true);
        // The listed persons' state is asked again once, as the refresh button does.
        if (!wasShown)
            pbnRefreshClick();
    } else {
        btnCancel2->hide();
        // The default role is taken back, otherwise the hidden button would keep it from btnCall2.
        btnCancel2->setDefault(false);
        pbCancelRepeat2->hide();
        btnCall2->show();
        btnCallExtras->show();
    }
    actCallEnquire->setText(States.CallCaption);
    btnCall2->setText(States.CallButtonCaption);
    btnCall2->setToolTip(States.CallCaption);
    actCallEnquireThroughTelepo->setText(States.TelepoCaption);
    // Built from the current caption: "Make call" becomes "Make call without analysis", and
    // another caption gets the same ending.
    actCallEnquireWithoutAnalysis->setText(States.CallCaption + QStringLiteral(" without analysis"));
}

// Lets a mail reply in progress be saved before the operation takes the contact away. With
// SaveMailReply set, that callback decides when the operation runs, possibly after this method has
// returned; without it the operation runs at once. Callers should therefore capture values that
// might change by then.
void TUniFinderFrm2::RunAfterMailReply(std::function<void()> Operation)
{
    if (FCallActions.AbortMailDownload)
        FCallActions.AbortMailDownload();
    QPointer<TUniFinderFrm2> self(this);
    auto run = [self, Operation = std::move(Operation)] {
        // Operation usually captures the form, so it is called only while the form exists and
        // isn't being destroyed.
        if (self && !self->FDestroyed)
            Operation();
    };
    if (FCallActions.SaveMailReply)
        FCallActions.SaveMailReply(std::move(run));
    else
        run();
}

// Turns a planned step into one call of the main window. False means that there was nothing to do,
// the callback isn't set or it reported failure; CallMarked and CallThroughTelepo then write no
// history.
bool TUniFinderFrm2::RunCallStep(const TCallStep& Step)
{
    const TPerson* p = MarkedPerson();
    switch (Step.Op) {
    case TCallOp::coToNumber:
        return FCallActions.MakeCallToNumber && FCallActions.MakeCallToNumber(Step.Number, Step.Option);
    case TCallOp::coToAgent:
        return FCallActions.MakeCallToAgent && FCallActions.MakeCallToAgent(Step.AgentName);
    case TCallOp::coThroughToAgent:
        return FCallActions.MakeCallThroughToAgent && FCallActions.MakeCallThroughToAgent(Step.AgentName);
    case TCallOp::coThroughForwardedInCas: {
        const auto* agent = dynamic_cast<const TQxPerson*>(p);
        // Calls through the agent's CasPerson if the plan asks for it and there is one; otherwise
        // the marked person itself is the target.
        const TPerson* target = Step.ThroughCasPerson && agent && agent->CasPerson() ? agent->CasPerson() : p;
        return FCallActions.MakeCallThroughToForwardedInCas &&
               FCallActions.MakeCallThroughToForwardedInCas(target, FCurrentUcDir, FCurrentUcDirId,
                                                            Step.UseCompleteExn, Step.Destination);
    }
    case TCallOp::coByRequirement:
        return FCallActions.MakeCallByRequirement &&
               FCallActions.MakeCallByRequirement(QString(), Step.DomainName, QString(), QString());
    case TCallOp::coDirectTransfer:
        // The callback's result is not used, so a transfer step counts as done as soon as it has
        // been handed over.
        if (FCallActions.DirectTransferCall)
            FCallActions.DirectTransferCall(Step.Number, Step.Option);
        return true;
    case TCallOp::coNone:
        break;
    }
    return false;
}

void TUniFinderFrm2::btnCall2Click()
{
    // The marked object, dial text and contact are read when the operation runs.
    RunAfterMailReply([this] { CallMarked(); });
}

// The body of the call button, run once a mail reply is out of the way. It plans from the state at
// that moment and records the call only if the step was accepted.
void TUniFinderFrm2::CallMarked()
{
    // Comes first, so that the box has taken over its entry before TakenHistoryItem and
    // CallPlanInput read it.
    if (sbfFindBox)
        sbfFindBox->SetAndClose();
    // Fetched before the call is made, because the call may change the box; the history needs the
    // entry the call started from.
    TSmartBoxItem* taken = TakenHistoryItem();
    // Has to be set before the step runs: the call can lead to ShowCallInformation, which passes
    // the flag to its planner and then clears it.
    FCallMadeFromUnifinder = true;
    const TCallStep step = PlanCall(CallPlanInput());
    if (RunCallStep(step))
        RecordCallHistory(step, taken);
}

void TUniFinderFrm2::CallWithoutAnalysis()
{
    // Tests the action instead of a button, as this command exists only in the menu.
    if (actCallEnquireWithoutAnalysis->isEnabled())
        RunCallStep(PlanCallWithoutAnalysis(CallPlanInput()));
}

void TUniFinderFrm2::CallThroughTelepo()
{
    if (!actCallEnquireThroughTelepo->isEnabled())
        return;
    const TCallStep step = PlanCallThroughTelepo(CallPlanInput());
    // Null, because no history entry was taken for this kind of call.
    if (RunCallStep(step))
        RecordCallHistory(step, nullptr);
}

void TUniFinderFrm2::DirectTransfer(bool WithoutAnalysis)
{
    if (!actDirectTransferCall->isEnabled())
        return;
    const TCallPlanInput in = CallPlanInput();
    RunCallStep(WithoutAnalysis ? PlanDirectTransferWithoutAnalysis(in) : PlanDirectTransfer(in));
}

// Serves both voice mail actions; Button decides whether a call or a transfer follows.
void TUniFinderFrm2::ToVoiceMail(QAbstractButton* Button)
{
    // Selects the first voice mail entry of the dial box. If there is none the selection stays as
    // it was, and only the text says voice mail.
    for (int i = 0; cbDial && i < cbDial->count(); ++i)
        if (cbDial->itemData(i, Qt::UserRole).toInt() == fiPersonalVoiceMail) {
            cbDial->setCurrentIndex(i);
            break;
        }
    if (edtDial)
        edtDial->setText(QStringLiteral("Voice mail"));
    // Required before the click: ClickIfUsable looks at the enabled state, which still belongs to
    // the previous number.
    UpdateButtons();
    ClickIfUsable(Button);
}

void TUniFinderFrm2::btnToQ2Click()
{
    // The choice of "Connect without recall" goes with the click: a deferred operation reads it
    // as it was chosen (reset at once, it queued with recall once a mail reply was pending).
    const bool noRecall = FNoRecallRequested;
    // Captures the choice by value, while the mark is read when the operation runs.
    RunAfterMailReply([this, noRecall] {
        // Changed user data is handed over before the contact goes into the queue, so that it
        // travels with the contact.
        if (FCallActions.CommitUdataChanges)
            FCallActions.CommitUdataChanges();
        const TPerson* p = MarkedPerson();
        // A marked queue is the destination itself. Otherwise the contact goes to the marked agent
        // or person.
        if (p && dynamic_cast<const TQxDomainPerson*>(p)) {
            PlaceInChosenQueue(p->RecordID());
        } else {
            const bool keep = FNoRecallRequested;
            // PlaceMarkedInQueue gets the choice through CallPlanInput, which reads this member.
            // It is set just for that call and put back afterwards, so a newer choice made in the
            // meantime isn't lost.
            FNoRecallRequested = noRecall;
            PlaceMarkedInQueue();
            FNoRecallRequested = keep;
        }
    });
    FNoRecallRequested = false;
}

void TUniFinderFrm2::PlaceMarkedInQueue()
{
    const TCallPlanInput in = CallPlanInput();
    // Contact id 0 stands for no contact. The check is repeated here because mark and contact may
    // have changed since the click.
    if (!in.Marked.Marked() || in.ContactId == 0)
        return;
    const TQueuePlan q = PlanQueueMarked(in, FCurrentUcDir);
    std::unique_ptr<TQxMessage> m;
    // The plan's ForUE picks the form of the message: one names the extension, record, source and
    // directory, the other a domain and an agent name. The recall settings go into both.
    if (q.ForUE)
        m = MPlaceInQueue::CreateForUE(in.ContactId, q.UserExtension, q.RecordId, q.Source, q.UcDirName,
                                       q.WithRecall, q.SuppressDirectRecall);
    else
        m = std::make_unique<MPlaceInQueue>(in.ContactId, q.Domain, q.AgentName, q.WithRecall,
                                            q.SuppressDirectRecall);
    SendAndWait(std::move(m));
}

// Takes the queue by its name and needs an active contact, but no mark.
void TUniFinderFrm2::PlaceInChosenQueue(const QString& Domain)
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c)
        return;
    const TQueuePlan q = PlanQueueChosen(false, FSession.UserName, Domain);
    auto m = std::make_unique<MPlaceInQueue>(c->ContactId(), q.Domain, q.AgentName, q.WithRecall,
                                             q.SuppressDirectRecall);
    SendAndWait(std::move(m));
}

// Prefers the sender that locks and waits, and returns its answer. With the plain sender, true
// only means that the message was handed over. Without a sender the message is destroyed and the
// result is false. In each case M is used up.
bool TUniFinderFrm2::SendAndWait(std::unique_ptr<TQxMessage> M)
{
    if (FSession.SendLockAndWait)
        return FSession.SendLockAndWait(std::move(M));
    if (!FSession.Send)
        return false;
    FSession.Send(std::move(M));
    return true;
}

void TUniFinderFrm2::btnCancel2Click()
{
    // Asked again at the click, since the repeat may have ended by itself; then only the buttons
    // are brought up to date.
    if (FSession.FuncActive && FSession.FuncActive(afCancelRepeat)) {
        auto m = std::make_unique<MCancelRepeat>();
        SendAndWait(std::move(m));
    }
    // The wait above may let other events run, in which the form can be closed; its buttons must
    // not be touched after that.
    if (FDestroyed)
        return;
    UpdateButtons();
    // btnCancel2 may just have vanished with the focus on it. The focus moves to btnCall2 only if
    // that is shown and usable again.
    if (!btnCall2->isHidden() && btnCall2->isEnabled())
        btnCall2->setFocus();
}

void TUniFinderFrm2::MailMarked()
{
    if (!actMail->isEnabled())
        return;
    const TPerson* p = MarkedPerson();
    if (!p)
        return;
    const QString address = p->Mail();
    // With a handler the mail is written in the application; without one the address goes to the
    // system's mail program.
    if (OnComposeMail)
        OnComposeMail(address);
    else
        ShellOpenFile(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")), false);
    // Recorded for both ways, so the address can be found again in the dial history.
    AddDialHistory(address, fiEmail, MarkedPerson());
}

// Takes over the main window's callbacks. The connections are made anew with each call, so this
// belongs to the set-up and should run once.
void TUniFinderFrm2::SetCallActions(TFinderCallActions Actions)
{
    FCallActions = std::move(Actions);
    // The button runs the action and is enabled with it; it keeps its own caption and hint (the
    // action is named for the window's lists).
    if (QAction* a = FCallActions.OpenPhonebook) {
        // The state is copied once here, because QAction::changed only reports what happens from
        // now on.
        pbnPhonebook->setEnabled(a->isEnabled());
        connect(a, &QAction::changed, pbnPhonebook, [this, a] { pbnPhonebook->setEnabled(a->isEnabled()); });
        connect(pbnPhonebook, &QToolButton::clicked, a, &QAction::trigger);
        pbnPhonebook->show();
    }
}
