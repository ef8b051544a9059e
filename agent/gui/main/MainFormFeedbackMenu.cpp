// The feedback menu under the feedback button and its four short-cut actions: rebuilt from the
// feedback types the server allows for the active contact; an outcome that needs more opens the
// contact's feedback panel, the others go to the server at once. Which items, captions and steps
// is FeedbackMenuU's; the per-contact panel records are the window's feedback cache.
#include "agent/gui/main/MainForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/CampaignDataU.h"
#include "gui/panels/PanelManagerU.h"

#include <QAbstractButton>
#include <QMenu>

// The item carries its entry so that FeedbackSelected can later read status and reason from the
// clicked item alone.
TFeedbackMenuItem::TFeedbackMenuItem(const TFeedbackMenuEntry& Entry, QObject* Owner)
    : QAction(Entry.Caption, Owner), FFeedbackReason(Entry)
{
    setEnabled(Entry.Enabled);
}

namespace {

// Reduces the contact to the three flags the menu rules work on. The source type must match
// exactly, so at most one of CallBack and Campaign is set. Without a contact only Present is
// written, and the other two keep the struct's initial values.
TFeedbackMenuContact MenuContactOf(const TQxContact* Contact)
{
    TFeedbackMenuContact c;
    c.Present = Contact != nullptr;
    if (Contact) {
        const QString source = Contact->GetUdataValue(QStringLiteral("contactSourceType"));
        c.CallBack = source == QLatin1String("callback");
        c.Campaign = source == QLatin1String("campaign");
    }
    return c;
}

// The names returned here serve twice: Action() looks the window's action up by them, and
// actSendFeedbackExecute compares them with the sender's object name. nullptr, the answer for
// None, tells BuildFeedbackMenu that an entry needs a menu item of its own.
const char* ShortCutActionName(TFeedbackShortCut ShortCut)
{
    switch (ShortCut) {
    case TFeedbackShortCut::NoAnswer: return "actFeedbackNoAnswer";
    case TFeedbackShortCut::Busy: return "actFeedbackBusy";
    case TFeedbackShortCut::AnsweringMachine: return "actFeedbackAnsweringMachine";
    case TFeedbackShortCut::ReestablishLater: return "actFeedbackReestablishLater";
    case TFeedbackShortCut::None: break;
    }
    return nullptr;
}

} // namespace

void TMainFrm::CreateFeedbackMenu()
{
    // The window owns the menu. This must have run before BuildFeedbackMenu or actFeedbackExecute,
    // which use the pointer untested.
    mmFeedback = new QMenu(this);
    mmFeedback->setObjectName(QStringLiteral("mmFeedback"));
    Action(QStringLiteral("actFeedback"))->OnExecute = [this] { actFeedbackExecute(); };
    for (TFeedbackShortCut s : {TFeedbackShortCut::NoAnswer, TFeedbackShortCut::Busy,
                                TFeedbackShortCut::AnsweringMachine, TFeedbackShortCut::ReestablishLater}) {
        TFrmAction* a = Action(QLatin1String(ShortCutActionName(s)));
        // The action captures itself, as the one handler shared by the four recognises its caller
        // by object name.
        a->OnExecute = [this, a] { actSendFeedbackExecute(a); };
    }
}

void TMainFrm::BuildFeedbackMenu(const QStringList& Allowed)
{
    TQxContact* active = GetActiveContact();
    if (active) {
        // Only the cached copy is sorted; the menu entries below are made from Allowed in the
        // order it came.
        QStringList sorted = Allowed;
        sorted.sort();
        FFeedbackCache.CacheData(active->ContactId()).SetFeedbackTypes(sorted);
    }
    // A menu open now closes and lets the mouse go: its items are about to change.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (mmFeedback->isVisible())
        mmFeedback->hide();
    // The short-cut actions stay the window's; an item may be the one whose click runs now.
    for (QAction* a : mmFeedback->actions()) {
        // actions() returns a list by value, so taking actions out of the menu does not disturb
        // the loop.
        mmFeedback->removeAction(a);
        if (dynamic_cast<TFeedbackMenuItem*>(a))
            RetireMenuItem(a);
    }
    const TFeedbackMenuContact contact = MenuContactOf(active);
    std::vector<TFeedbackMenuReason> reasons;
    // Campaign can only be true when there is a contact, so active needs no further test in this
    // block.
    if (contact.Campaign) {
        if (!FCampaignDataList)
            FCampaignDataList = std::make_shared<TCampaignDataList>();
        const TQxObjectList& list =
            FCampaignDataList->GetCampaignFeedback(active->GetUdataValue(QStringLiteral("campaignName")));
        // Objects of another type in the list are skipped. Without a campaign contact, reasons
        // stays empty.
        for (int i = 0; i < list.Count(); ++i)
            if (auto* r = dynamic_cast<const TFeedbackReason*>(list.Objects(i)))
                reasons.push_back({r->FeedbackType(), r->DBName(), r->GuiName()});
    }
    for (const TFeedbackMenuEntry& e : FeedbackMenuEntries(Allowed, contact, reasons)) {
        // A short-cut entry reuses the window's own action, so caption and enabled state set here
        // also hold when the action is triggered outside the menu.
        if (const char* name = ShortCutActionName(e.ShortCut)) {
            TFrmAction* a = Action(QLatin1String(name));
            a->setText(e.Caption);
            a->setEnabled(e.Enabled);
            mmFeedback->addAction(a);
            continue;
        }
        auto* item = new TFeedbackMenuItem(e, mmFeedback);
        connect(item, &QAction::triggered, this, [this, item] {
            RunMenuItem(item, [this, item] { Guard(QStringLiteral("FeedbackSelected"), [this, item] { FeedbackSelected(item); }); });
        });
        mmFeedback->addAction(item);
    }
}

void TMainFrm::actFeedbackExecute()
{
    QAbstractButton* eight = MainButton(8);
    // The menu opens at the button's right edge, 25 pixels below its top, in screen coordinates.
    // With the window at (100, 50) and the button at (300, 200), 80 wide, that is (480, 275).
    const QPoint at = geometry().topLeft() + QPoint(eight->x() + eight->width(), eight->y() + 25);
    mmFeedback->popup(at);
}

void TMainFrm::actSendFeedbackExecute(QObject* Sender)
{
    for (TFeedbackShortCut s : {TFeedbackShortCut::NoAnswer, TFeedbackShortCut::Busy,
                                TFeedbackShortCut::AnsweringMachine, TFeedbackShortCut::ReestablishLater})
        if (Sender && Sender->objectName() == QLatin1String(ShortCutActionName(s))) {
            // A short-cut stands for a status alone, so the reason's database name is left empty.
            SendFeedback(ShortCutFeedbackStatus(s), QString());
            return;
        }
    LogError(QStringLiteral("actSendFeedbackExecute"), QStringLiteral("Unknown feedback action"));
}

void TMainFrm::FeedbackSelected(QObject* Item)
{
    // The cast also gives null for a null Item, which is why the log text below tests Item before
    // asking for its class.
    auto* item = dynamic_cast<TFeedbackMenuItem*>(Item);
    if (!item) {
        LogError(QStringLiteral("FeedbackSelected"),
                 QStringLiteral("Not called by menu selection but by ")
                     + (Item ? QString::fromLatin1(Item->metaObject()->className()) : QStringLiteral("nil")));
        return;
    }
    // Read before the send: the state it brings may rebuild the menu and free the item.
    const TFeedbackMenuEntry reason = item->FeedbackReason();
    SendFeedback(reason.Status, reason.ReasonDBName);
}

// Brings the contact's panel to the front or registers a new one. The result is null if no panel
// could be made or if it does not implement IFeedbackPanel, so callers test it.
IFeedbackPanel* TMainFrm::ShowFeedbackPanel(int ContactId)
{
    if (TBasePanel* panel = pmFuncArea->GetPanel(QStringLiteral("Feedback") + QString::number(ContactId), false)) {
        pmFuncArea->ShowPanel(panel);
        return dynamic_cast<IFeedbackPanel*>(panel);
    }
    IFeedbackPanel* feedback = RegisterFeedbackPanel(ContactId);
    if (feedback)
        FFeedbackCache.CacheData(ContactId).SetWindowOpened(true);
    return feedback;
}

void TMainFrm::SendFeedback(TFeedbackStatus Status, const QString& Reason)
{
    TQxContact* active = GetActiveContact();
    const TFeedbackSendStep step = FeedbackSendStepFor(MenuContactOf(active), Status);
    if (step == TFeedbackSendStep::Nothing)
        return;
    // Relies on FeedbackSendStepFor answering Nothing when the contact is not Present; with
    // another answer active would be null here.
    const int id = active->ContactId();
    switch (step) {
    case TFeedbackSendStep::CallBackPanel:
        if (IFeedbackPanel* panel = ShowFeedbackPanel(id))
            panel->ConfigForCallBack(Status);
        break;
    case TFeedbackSendStep::CampaignPanel:
        if (IFeedbackPanel* panel = ShowFeedbackPanel(id)) {
            // The minutes go in first, so the panel already has them when it is configured for the
            // campaign.
            panel->SetReestablishLaterMinutes(FFeedbackCache.CacheData(id).ReestablishLaterMinutes());
            panel->ConfigForCampaign(Status);
        }
        break;
    case TFeedbackSendStep::UnknownOnCampaign:
        // Nothing is sent in this case: the current feedback panel is closed, its name forgotten
        // and the event logged.
        if (!FCurrentFeedbackFrameName.isEmpty())
            pmFuncArea->UnregisterPanel(FCurrentFeedbackFrameName);
        FCurrentFeedbackFrameName.clear();
        LogError(QStringLiteral("FeedbackSelected"), QStringLiteral("Erroneous feedback fsUnknown created from MenuChoice"));
        break;
    case TFeedbackSendStep::SendNow: {
        const QString name = QStringLiteral("Feedback") + QString::number(id);
        if (pmFuncArea->GetPanel(name, false))
            pmFuncArea->UnregisterPanel(name);
        TKeyValueList data;
        data.SetAsIdentifier(QStringLiteral("status"), FeedbackStatusToString(Status));
        data.SetAsInteger(QStringLiteral("contactId"), id);
        data.SetAsLiteral(QStringLiteral("reason"), Reason);
        // A missing agent counts as a failed send. Either way the failure is only logged, and the
        // contact's cache record is dropped afterwards.
        if (!FAgent || !FAgent->SendLockAndWait(std::make_unique<MFeedback>(data)))
            LogDebug(QStringLiteral("btnOkClick"), QStringLiteral("Failed to send feedback"));
        FFeedbackCache.DelContactId(id);
        break;
    }
    // Already handled by the early return; listed to keep the switch complete.
    case TFeedbackSendStep::Nothing: break;
    }
}

IFeedbackPanel* TMainFrm::RegisterFeedbackPanel(int ContactId)
{
    // The name is remembered for ApplyFeedbackStep, which finds the panel to enable or close by
    // it. Contact 42 gives "Feedback42". It is set even when no panel results.
    FCurrentFeedbackFrameName = QStringLiteral("Feedback") + QString::number(ContactId);
    TBasePanel* panel = nullptr;
    if (TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkFeedback))
        panel = pmFuncArea->RegisterPanel(factory, FCurrentFeedbackFrameName, nullptr, ppRRBal, isVisible());
    if (panel)
        panel->SetCaption(QStringLiteral("Feedback"));
    return dynamic_cast<IFeedbackPanel*>(panel);
}

void TMainFrm::ApplyFeedbackStep(TFeedbackStep Step)
{
    switch (Step) {
    case TFeedbackStep::None: break;
    case TFeedbackStep::EnableSending:
        if (auto* feedback = dynamic_cast<IFeedbackPanel*>(FindMainPanel(FCurrentFeedbackFrameName)))
            feedback->EnableSendFeedback();
        break;
    case TFeedbackStep::OpenFromCache: {
        TQxContact* active = GetActiveContact();
        if (!active)
            break;
        const TQxFeedbackWinData& cached = FFeedbackCache.CacheData(active->ContactId());
        // The types are copied out because BuildFeedbackMenu below writes to this same cache
        // record. If none were cached, the menu is rebuilt from an empty list.
        const QStringList types = cached.FeedbackTypes().value_or(QStringList());
        if (IFeedbackPanel* feedback = RegisterFeedbackPanel(active->ContactId())) {
            feedback->SetReestablishLaterMinutes(cached.ReestablishLaterMinutes());
            feedback->RestoreFromCache();
        }
        BuildFeedbackMenu(types);
        break;
    }
    case TFeedbackStep::Close: {
        auto* feedback = dynamic_cast<IFeedbackPanel*>(FindMainPanel(FCurrentFeedbackFrameName));
        if (!feedback) {
            LogDebug(QStringLiteral("SetState"), QStringLiteral("FeedbackFrame no longer assigned"));
            break;
        }
        // Saving has to come before UnregisterPanel, while the panel is still there to be asked.
        feedback->SaveFeedbackData();
        pmFuncArea->UnregisterPanel(FCurrentFeedbackFrameName);
        FCurrentFeedbackFrameName.clear();
        break;
    }
    }
}

void TMainFrm::ApplyFeedbackTypes(const TFunctionData& Data)
{
    // No type list means no change, and the menu stays as it is. A list that is present but empty
    // still rebuilds it.
    if (!Data.FeedbackTypes)
        return;
    const QStringList types = *Data.FeedbackTypes;
    BuildFeedbackMenu(types);
    TQxContact* active = GetActiveContact();
    if (!active)
        return;
    const int id = active->ContactId();
    // A negative value means no minutes were given and keeps the cached ones; 0 is stored like any
    // other.
    if (Data.ReestablishLaterMinutes >= 0)
        FFeedbackCache.CacheData(id).SetReestablishLaterMinutes(Data.ReestablishLaterMinutes);
    // Only a call-back contact gets its panel at once; for others it waits until an outcome that
    // needs it is chosen.
    if (active->GetUdataValue(QStringLiteral("contactSourceType")) != QLatin1String("callback"))
        return;
    const QString name = QStringLiteral("Feedback") + QString::number(id);
    if (TBasePanel* panel = pmFuncArea->GetPanel(name, false)) {
        pmFuncArea->ShowPanel(panel);
        if (auto* feedback = dynamic_cast<IFeedbackPanel*>(panel))
            feedback->SetAvailableFeedbackTypes(types);
    } else if (IFeedbackPanel* feedback = RegisterFeedbackPanel(id)) {
        // A panel opened before for this contact gets its saved input back, then the new types. A
        // first one is configured with fsUnknown, as no outcome has been chosen yet.
        if (FFeedbackCache.CacheData(id).WindowOpened()) {
            feedback->RestoreFromCache();
            feedback->SetAvailableFeedbackTypes(types);
        } else {
            feedback->SetAvailableFeedbackTypes(types);
            feedback->ConfigForCallBack(fsUnknown);
        }
    }
    // Must stay after the WindowOpened() test above: set earlier, it would make a first panel take
    // the restore branch.
    FFeedbackCache.CacheData(id).SetWindowOpened(true);
}
