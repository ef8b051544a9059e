// The agent's current contacts as the server sends them: the list taken over with what carries
// over from the list before, the panels that follow the active contact (contact data, finder,
// campaign data, interaction view, feedback), a changed contact-data key, and the contact-data
// look-ups that panels call on the main window.
#include "agent/gui/main/MainForm.h"

#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/model/AgentDataModule.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/CampaignDataU.h"
#include "agent/core/LargeDataU.h"
#include "agent/core/QxAgentU.h"
#include "gui/grid/Grids.h"
#include "gui/panels/PanelManagerU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/SysUtilsU.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QPushButton>

#include <exception>

namespace {

// Takes over the contact list the server sends and brings the window in line with it.
// SetContactData notes the active contact of the old and the new list, adjusts the chat panels,
// swaps the lists and then lets UpdateContactPanels open, rebind or remove panels by comparing the
// two keys. The old contacts must outlive the grid's update, because its rows still point at them.
// A single changed key takes a shorter way, from the list to the grid and on to the panels.
// Look-ups give null, zero or empty text while the data behind them is absent.
TActiveContactKey KeyOf(const TQxContact* Contact)
{
    TActiveContactKey k;
    if (Contact) {
        k.Id = Contact->ContactId();
        k.Type = Contact->CurrentContactsType();
        k.PairedId = Contact->PairedContactId();
    }
    return k;
}

QString ExceptionText(const std::exception_ptr& E)
{
    // Rethrowing is how the object behind the pointer is reached. The pointer must not be null;
    // both callers pass std::current_exception() from inside a catch block.
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& X) {
        return QString::fromLocal8Bit(X.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

// ---- definitions -----------------------------------------------------------------------------

void TMainFrm::SetContactDataDefinitions(std::unique_ptr<TCSTCurrentKeysList> CurrentKeys,
                                         std::unique_ptr<TCSTContactDataPanelKeysList> PanelKeys,
                                         std::unique_ptr<TValueSetList> ValueSets,
                                         std::unique_ptr<TContactDataGuiNameList> GuiNames)
{
    // All four are replaced together, null included: a list that could not be read displaces the
    // one held before, and its look-ups then answer as if nothing were defined.
    FCSTCurrentKeysList = std::move(CurrentKeys);
    FCSTContactDataPanelKeysList = std::move(PanelKeys);
    FValueSetList = std::move(ValueSets);
    FContactDataGuiNameList = std::move(GuiNames);
    if (sgCurrentContacts && FCSTCurrentKeysList) {
        const std::vector<int>& widths = FCSTCurrentKeysList->CurrentContactsPosWidth();
        // Columns 0 to 2 keep their widths and the defined keys follow. Widths of 80 and 120 give
        // five columns, with 80 for column 3 and 120 for column 4.
        sgCurrentContacts->SetColCount(3 + int(widths.size()));
        for (size_t p = 0; p < widths.size(); ++p)
            sgCurrentContacts->SetColWidths(3 + int(p), widths[p]);
    }
}

void TMainFrm::LoadContactDataDefinitions()
{
    // Each list on its own: a list the database cannot give leaves the others usable.
    const QString fn = QStringLiteral("LoadContactDataDefinitions");
    // A read over a closed link would report the link lost and end the program.
    TAppSrvConn* conn = ::AppSrvConn();
    // Leaving here keeps the definitions already held, whereas a single failed read further down
    // replaces its list with null.
    if (!conn || !conn->DM().scktConnQxAppSrv.Connected()) {
        LogDebug(fn, QStringLiteral("No connection to the application server: contact-data definitions not read"));
        return;
    }
    // The return type is taken from Make, so the null of the failure path becomes an empty pointer
    // of the right list type.
    auto read = [&](const char* What, auto Make) -> decltype(Make()) {
        try {
            return Make();
        } catch (...) {
            LogError(fn, QLatin1String(What) + QStringLiteral(" could not be read: ")
                             + ExceptionText(std::current_exception()));
            return nullptr;
        }
    };
    auto current = read("current contacts keys", [] { return TCSTCurrentKeysList::CreateFromDB(QString()); });
    auto panel = read("contact-data panel keys", [] { return TCSTContactDataPanelKeysList::CreateFromDB(); });
    auto sets = read("value sets", [] { return TValueSetList::CreateFromDB(); });
    auto names = read("contact-data names", [] { return TContactDataGuiNameList::CreateFromDB(); });
    SetContactDataDefinitions(std::move(current), std::move(panel), std::move(sets), std::move(names));
}

// ---- the contact list ------------------------------------------------------------------------

void TMainFrm::SetContactData(std::unique_ptr<TContactList> List)
{
    const QString fn = QStringLiteral("SetContactData");
    LogDebug(fn, QStringLiteral("ContactList received"));
    // A missing list changes nothing. An empty one is a real state and goes through, which moves
    // the agent's contacts out.
    if (!List)
        return;
    TCurrentContactList* oldList = FAgent ? FAgent->CurrentContactList() : nullptr;
    // The keys are copies, because the contacts they describe may be freed by the time the panels
    // are compared.
    const TActiveContactKey oldActive = KeyOf(oldList ? oldList->ActiveContact() : nullptr);
    const TActiveContactKey newActive = KeyOf(List->ActiveContact());
    // Has to come before the swap: it compares the received list with the one the agent still
    // holds, and the next step moves List away.
    SyncChatPanels(*List);
    UpdateCurrentContacts(std::move(List));
    UpdateContactPanels(oldActive, newActive);
}

void TMainFrm::SyncChatPanels(const TCurrentContactList& Received)
{
    IChatWindow* chat = ChatWindow();
    if (!chat)
        return;
    // A chat that is missing from the received list loses its panel altogether.
    if (TCurrentContactList* old = FAgent ? FAgent->CurrentContactList() : nullptr)
        for (int i = 0; i < old->Count(); ++i)
            if (TQxContact* c = old->Contact(i);
                c->CurrentContactsType() == ctChat && !Received.GetByContactId(c->ContactId()))
                chat->ClosePanel(c->ContactId());
    for (int i = 0; i < Received.Count(); ++i) {
        const TQxContact* c = Received.Contact(i);
        // A chat that is still listed but parked or dropped keeps its panel, which is only
        // deactivated.
        const TContactStatus s = c->ContactStatus();
        if (c->CurrentContactsType() == ctChat && (s == csParked || s == csDropped || s == csParkedDropped))
            chat->DeactivatePanel(c->ContactId());
    }
}

// Moves the old contacts into a local list, files those that have gone, carries over what the
// server did not send again and gives the agent the finished list. Until the last line both
// generations of a contact exist side by side.
void TMainFrm::UpdateCurrentContacts(std::unique_ptr<TCurrentContactList> List)
{
    const QString fn = QStringLiteral("UpdateCurrentContacts");
    std::unique_ptr<TCurrentContactList> old;
    if (FAgent && FAgent->CurrentContactList()) {
        // The agent lets go of its list only by taking another: an empty one stands in until the
        // received list is complete, and the old one is freed after the grid has left it.
        auto placeholder = std::make_unique<TCurrentContactList>();
        TCurrentContactList* current = FAgent->CurrentContactList();
        old = std::make_unique<TCurrentContactList>();
        old->SetSorted(false);
        // Each extraction shortens the list, so index 0 is the next contact every time. The
        // contacts themselves are moved, which keeps pointers from the grid valid for now.
        while (current->Count() > 0)
            old->Add(current->ExtractByIndex(0));
        // From here until the received list is installed the agent has no contacts. Code in
        // between must ask old and List, since GetCurrentContact and GetActiveContact would find
        // nothing.
        FAgent->SetCurrentContactList(std::move(placeholder));
    }
    QList<int> newChats;
    bool myContactsChanged = false;
    if (old) {
        for (int i = 0; i < old->Count(); ++i) {
            TQxContact* c = old->Contact(i);
            // Only a contact of known type that the server no longer lists has left the agent; the
            // rest are not filed.
            if (c->CurrentContactsType() == ctUnknown || List->GetByContactId(c->ContactId()))
                continue;
            // The dialer's placeholder moves on into a list without an active contact.
            if (c == old->DialerCallingContact() && !List->ActiveContact())
                continue;
            // Reset before the copy is taken, so the filed contact does not carry the mark along.
            c->SetAskedForTimestamp(0);
            FMyContactsList->AddCopy(*c);
            myContactsChanged = true;
            // Done only for contacts that have left; one that is still listed keeps its cached
            // large data.
            DeleteContactLargeDataCache(c->ContactId());
        }
    }
    // One refresh after the loop serves all the contacts filed in it.
    if (myContactsChanged)
        if (auto* my = dynamic_cast<IMyContactsPanel*>(FindMainPanel(QStringLiteral("MyContacts"))))
            my->RefreshGrid();
    QString arrivedAt;
    for (int i = 0; i < List->Count(); ++i) {
        TQxContact* c = List->Contact(i);
        TQxContact* before = old ? old->GetByContactId(c->ContactId()) : nullptr;
        // A contact without changed data came without them, so they are taken from its
        // predecessor. One that is new to the agent has no predecessor and stays as received.
        if (!c->UdataChanged()) {
            if (before)
                c->UpdateContactData(*before);
            else
                LogDebug(fn, QStringLiteral("No contact data received for ") + QString::number(c->ContactId()));
        }
        if (before) {
            // The mark survives only while the contact stays parked; once it has another status,
            // the new object starts without it.
            if (before->AskedForTimestamp() > 0
                && (c->ContactStatus() == csParked || c->ContactStatus() == csParkedDropped))
                c->SetAskedForTimestamp(before->AskedForTimestamp());
            // The time of first arrival stays the same through all later states of the contact.
            c->SetDetectedInAgentTime(before->DetectedInAgentTime());
        } else {
            // One reading of the local clock for all that came with this state (each costs a
            // look at the time zone).
            if (arrivedAt.isNull())
                arrivedAt = DateTimeToStr(Now());
            c->SetDetectedInAgentTime(arrivedAt);
        }
        // A known chat inherits its history. A new one is only noted here, because its panel can
        // be activated only after the agent has the list.
        if (c->CurrentContactsType() == ctChat) {
            if (before)
                c->UpdateChatHistory(*before);
            else
                newChats << c->ContactId();
        }
        if (before && before->AutoSearchIV())
            c->UpdateAutoSearchResult(*before);
    }
    // The same condition kept this contact from being filed above. The two tests must stay alike,
    // or the placeholder would be lost or end up in both lists.
    if (old && !List->ActiveContact()) {
        // The placeholder of a dialer call being placed moves on: neither copied nor freed.
        if (TQxContact* dialing = old->DialerCallingContact()) {
            // The index is needed for the extraction, and the loop must stop after it because the
            // remaining contacts have moved up.
            for (int i = 0; i < old->Count(); ++i)
                if (old->Contact(i) == dialing) {
                    List->Add(old->ExtractByIndex(i));
                    break;
                }
        }
    }
    // Without an agent the received list stays here and is freed when this method ends.
    if (FAgent)
        FAgent->SetCurrentContactList(std::move(List));
    // Runs after the swap, so a panel that looks its contact up through the main window finds it.
    if (IChatWindow* chat = ChatWindow())
        for (int id : newChats)
            chat->ActivatePanel(id);
    Guard(QStringLiteral("UpdateCurrentContactGrid"), [this] { UpdateCurrentContactGrid(true); });
    // Only now that no row, hint or timer points at the old contacts.
    old.reset();
}

// Three cases follow: another contact has become active, the same one still is, or there is none.
// The agent already holds the new list, so the old state is known only from OldActive.
void TMainFrm::UpdateContactPanels(const TActiveContactKey& OldActive, const TActiveContactKey& NewActive)
{
    auto* contactData = qobject_cast<TContactDataFrm*>(FindMainPanel(QStringLiteral("ContactData")));
    TQxContact* active = FAgent ? FAgent->ActiveContact() : nullptr;
    auto* feedback = active ? dynamic_cast<IFeedbackPanel*>(
                                  FindMainPanel(QStringLiteral("Feedback") + QString::number(active->ContactId())))
                            : nullptr;
    auto* campaign1 = dynamic_cast<ICampaignDataPanel*>(FindMainPanel(QStringLiteral("CampaignData1")));
    auto* campaign2 = dynamic_cast<ICampaignDataPanel*>(FindMainPanel(QStringLiteral("CampaignData2")));
    auto* interactionView = dynamic_cast<IInteractionViewPanel*>(FindMainPanel(QStringLiteral("InteractionView")));
    if (auto* finder = dynamic_cast<IUniFinderPanel*>(FindMainPanel(QStringLiteral("UniFinder"))))
        if (FinderNeedsRefresh(OldActive, NewActive))
            finder->RefreshData(true);
    const bool mandatory = active && FCSTContactDataPanelKeysList && FCSTContactDataPanelKeysList->HasMandatory(*active);
    const bool autoContactData = IsSettingOn(QStringLiteral("auto_contactdata"));
    const bool writeDuringCall = HasAccess(alUse, QStringLiteral("writeDuringCall"));
    // Removes a result that came from an automatic search for another contact. With contact 17
    // active, a result for 12 goes and one for 17 stays; a result the agent searched for is not
    // touched.
    auto clearAutoSearchResult = [&](int ExceptFor) {
        if (interactionView && interactionView->ResultIsFromAutoSearch()
            && interactionView->AutoSearchContactId() != ExceptFor)
            interactionView->ClearSearchResult();
    };
    // A tweet, or an inquiry on one, opens the page for its query. For any other contact, or none,
    // a page already open goes back to the plain address, and no page is opened.
    auto twitter = [&] {
        QString query;
        if (active && (active->IsTweet(query) || active->IsInquiryOnTweet(query))) {
            const QString address = UserConfig(QStringLiteral("twitterWindowAddress"));
            ShowURL(address + query, QStringLiteral("TwitterFrame"),
                    QStringLiteral("@%1 - Twitter").arg(active->GetUdataValue(QStringLiteral("emailHdrFrom"))), true,
                    QString(), QString());
            // Possible only after ShowURL has made the panel, which is found under the given id
            // with "URL_" in front.
            if (auto* web = dynamic_cast<IWebPanel*>(FindMainPanel(QStringLiteral("URL_TwitterFrame"))))
                web->SetAllowNewWindows(true);
        } else if (FindMainPanel(QStringLiteral("URL_TwitterFrame"))) {
            ShowURL(UserConfig(QStringLiteral("twitterWindowAddress")), QStringLiteral("TwitterFrame"),
                    QStringLiteral("@%1 - Twitter").arg(QString()), false, QString(), QString());
        }
    };
    // Only the ids decide. A contact that merely changes its type or pairing counts as the same
    // one and takes the next branch.
    if (active && NewActive.Id != OldActive.Id) {
        // The rule gives only the steps to take. They are carried out in a fixed order, so the
        // fields hold the new contact's data before the first of them gets the focus.
        const TContactDataPanelStep step = ContactDataPanelForNewActive(contactData != nullptr, autoContactData,
                                                                        mandatory, writeDuringCall, isVisible());
        if (contactData) {
            if (step.Bind)
                contactData->Bind();
            if (step.Show)
                contactData->ShowPanel();
            if (step.Focus)
                contactData->SetFocusOnFirstField();
        } else if (step.Register) {
            RegisterContactDataPanel(step.Focus);
        }
        clearAutoSearchResult(active->ContactId());
        QString campaign;
        TQxContact* main = FAgent->CurrentContactList() ? FAgent->CurrentContactList()->MainContact() : nullptr;
        // A subcontact of a campaign or dialer contact leaves the main contact's campaign panels
        // bound as they are; only their buttons follow the new state.
        if (active->ContactAssocType() == catSub && main
            && (main->CurrentContactsType() == ctCampaign || main->CurrentContactsType() == ctDialer)) {
            for (ICampaignDataPanel* p : {campaign1, campaign2})
                if (p)
                    p->UpdateButtons();
        } else if (active->IsCampaign(campaign)) {
            OpenCampaignDataPanels(campaign, active->ContactId());
        } else {
            pmFuncArea->UnregisterPanel(QStringLiteral("CampaignData1"));
            pmFuncArea->UnregisterPanel(QStringLiteral("CampaignData2"));
        }
        twitter();
    } else if (active) {
        // For the same contact the panels are bound again only when data came with this state, so
        // a mere change of status does not disturb fields being edited. A missing panel is opened
        // only for mandatory keys.
        if (active->UdataChanged()) {
            if (contactData)
                contactData->Bind();
            else if (mandatory)
                RegisterContactDataPanel(isVisible());
            for (ICampaignDataPanel* p : {campaign1, campaign2})
                if (p)
                    p->UpdateData();
            twitter();
        }
        // Outside the test for changed data, as the feedback panel is told of each new state.
        if (feedback)
            feedback->EnableSendFeedback();
    } else {
        if (IPCROverview* overview = PCROverview(); overview && overview->IsVisible())
            overview->RefreshEndOfContact();
        clearAutoSearchResult(0);
        if (contactData) {
            // With auto_contactdata the panel goes with the contact. Otherwise it stays open, is
            // bound again without an active contact and stops flashing.
            if (autoContactData) {
                pmFuncArea->UnregisterPanel(QStringLiteral("ContactData"));
            } else {
                contactData->Bind();
                contactData->FlashPanel(false);
            }
        }
        pmFuncArea->UnregisterPanel(QStringLiteral("CampaignData1"));
        pmFuncArea->UnregisterPanel(QStringLiteral("CampaignData2"));
        twitter();
    }
}

namespace {
// The key objects of the window the last CampaignDataWindow found (owned by the campaign data;
// GUI thread only).
TStringList* LastCampaignDataKeys = nullptr;
} // namespace

// Gives the key names as text and leaves the key objects in LastCampaignDataKeys for
// OpenCampaignDataPanels. On false PanelDataInfo is untouched, though PanelName may already have
// been written.
bool TMainFrm::CampaignDataWindow(const QString& Campaign, int Index, QStringList& PanelDataInfo, QString& PanelName)
{
    if (!FCampaignDataList)
        FCampaignDataList = std::make_shared<TCampaignDataList>();
    TStringList* info = nullptr;
    if (!FCampaignDataList->HasCampaignDataWindow(Campaign, Index, info, PanelName) || !info)
        return false;
    LastCampaignDataKeys = info;
    PanelDataInfo.clear();
    for (int i = 0; i < info->Count(); ++i)
        PanelDataInfo << info->Strings(i);
    return true;
}

void TMainFrm::OpenCampaignDataPanels(const QString& Campaign, int ContactId)
{
    for (int n = 1; n <= 2; ++n) {
        const QString name = QStringLiteral("CampaignData%1").arg(n);
        QStringList info;
        QString title;
        // A campaign whose data cannot be read opens no panel; the contact goes on without it.
        bool has = false;
        // Cleared for each window, so a read that fails for window 2 cannot leave the keys of
        // window 1 behind.
        LastCampaignDataKeys = nullptr;
        Guard(QStringLiteral("SetContactData"), [&] { has = CampaignDataWindow(Campaign, n, info, title); });
        // Each window that has keys, with its title as it is (a window may have none).
        if (!has)
            continue;
        // A panel that is already open is used again and only gets a new title and new keys.
        TBasePanel* panel = pmFuncArea->GetPanel(name, false);
        if (!panel)
            if (TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkCampaignData))
                panel = pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, false);
        // The cast of a null panel is null too, so this test also covers a missing factory or a
        // failed registration.
        auto* campaign = dynamic_cast<ICampaignDataPanel*>(panel);
        if (!campaign)
            continue;
        panel->SetCaption(title);
        // The key objects when the campaign data holds the window (its list outlives the panel).
        TStringList* keys = LastCampaignDataKeys;
        if (keys)
            campaign->BindKeys(ContactId, title, keys);
        else
            campaign->Bind(ContactId, title, info);
    }
}

void TMainFrm::RegisterContactDataPanel(bool Focus)
{
    // The panel binds itself to the active contact when it is made.
    TBasePanel* p = pmFuncArea->RegisterPanel(PanelClass<TContactDataFrm>(), QStringLiteral("ContactData"), nullptr,
                                              ppRRBal, true);
    if (auto* frame = qobject_cast<TContactDataFrm*>(p)) {
        frame->SetCaption(QStringLiteral("Contact data"));
        // Focus is a request only: a hidden window does not take it, and an agent with the
        // writeDuringCall right keeps the cursor where it is, for instance in a chat entry.
        if (Focus && isVisible() && !HasAccess(alUse, QStringLiteral("writeDuringCall"))) {
            frame->SetFocus();
            frame->SetFocusOnFirstField();
        }
    }
}

// Null while the panel manager does not exist as well as when no such panel is open. Callers cast
// the result directly, which is sound for null.
TBasePanel* TMainFrm::FindMainPanel(const QString& Name) const
{
    return pmFuncArea ? pmFuncArea->GetPanel(Name, false) : nullptr;
}

// ---- a changed key ---------------------------------------------------------------------------

void TMainFrm::ContactDataKeyChanged(const MContactDataKeyChanged& Msg)
{
    const QString fn = QStringLiteral("ContactDataKeyChanged");
    // The common end of the log lines; put together, one reads "Failure when updating Unifinder
    // for: name with value: x for contact: 17".
    const QString tail = Msg.KeyName() + QStringLiteral(" with value: ") + Msg.NewValue()
        + QStringLiteral(" for contact: ") + QString::number(Msg.ContactId());
    // Each step on its own: one failing panel neither stops the others nor reaches the agent.
    auto step = [&](const char* Prefix, const std::function<void()>& Body) {
        try {
            Body();
        } catch (...) {
            LogError(fn, QLatin1String(Prefix) + tail, {ExceptionText(std::current_exception())});
        }
    };
    // Comes first, so the grid and the panels that read the contact afterwards find the new value
    // in it.
    step("Failure when updating CurrentContactList for: ", [&] {
        if (TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr)
            for (int i = 0; i < list->Count(); ++i)
                if (TQxContact* c = list->Contact(i); c->ContactId() == Msg.ContactId())
                    c->SetUdataValue(Msg.KeyName(), Msg.NewValue());
    });
    step("Failure in call to UpdateCurrentContactGrid for: ", [&] { UpdateCurrentContactGrid(false); });
    step("Failure when updating Unifinder for: ", [&] {
        if (auto* finder = dynamic_cast<IUniFinderPanel*>(FindMainPanel(QStringLiteral("UniFinder"))))
            finder->UpdateContactKey(Msg.ContactId(), Msg.KeyName(), Msg.NewValue());
    });
    step("Failure when updating contactDataFrame(s) for: ", [&] {
        if (auto* frame = qobject_cast<TContactDataFrm*>(FindMainPanel(QStringLiteral("ContactData")))) {
            frame->UpdateContactKey(Msg.ContactId(), Msg.KeyName(), Msg.NewValue());
            frame->SetButtonStates();
        }
        for (const char* name : {"CampaignData1", "CampaignData2"})
            if (auto* p = dynamic_cast<ICampaignDataPanel*>(FindMainPanel(QLatin1String(name))))
                p->UpdateContactKey(Msg.ContactId(), Msg.KeyName(), Msg.NewValue());
    });
    step("Failure when updating FeedbackFrame(s) for: ", [&] {
        TQxContact* active = FAgent ? FAgent->ActiveContact() : nullptr;
        if (!active)
            return;
        // The panel is found by the active contact, but it is told the id of the changed one,
        // which may be another contact.
        if (auto* p = dynamic_cast<IFeedbackPanel*>(
                FindMainPanel(QStringLiteral("Feedback") + QString::number(active->ContactId()))))
            p->UpdateContactKeys(Msg.ContactId());
    });
}

// ---- what panels ask ---------------------------------------------------------------------------

void TMainFrm::CommitUdataChanges()
{
    // Waits in the panel's save until the server answered.
    if (auto* frame = qobject_cast<TContactDataFrm*>(FindMainPanel(QStringLiteral("ContactData"))))
        frame->EditDone();
}

// Keys can be found by position within a source type, here, or by their data key, in the overload
// below.
TContactDataPanelKey* TMainFrm::GetPanelKey(const QString& SourceType, int Position)
{
    return FCSTContactDataPanelKeysList ? FCSTContactDataPanelKeysList->GetPanelKey(SourceType, Position) : nullptr;
}

TContactDataPanelKey* TMainFrm::GetPanelKey(const QString& SourceType, const QString& Key)
{
    return FCSTContactDataPanelKeysList ? FCSTContactDataPanelKeysList->GetPanelKeyByUdataKey(SourceType, Key)
                                        : nullptr;
}

int TMainFrm::GetPanelKeyCount(const QString& SourceType)
{
    return FCSTContactDataPanelKeysList ? FCSTContactDataPanelKeysList->GetPanelKeyCount(SourceType) : 0;
}

bool TMainFrm::GetHasValueSet(const QString& Key)
{
    return GetValueSet(Key) != nullptr;
}

TValueSet* TMainFrm::GetValueSet(const QString& Key)
{
    return FValueSetList ? FValueSetList->Set(Key) : nullptr;
}

QString TMainFrm::GetGuiDescForContactData(const QString& SourceType, const QString& Key) const
{
    return FContactDataGuiNameList ? FContactDataGuiNameList->GetGuiDescByDBName(SourceType, Key) : QString();
}

// The pointer holds only until the next list arrives, as UpdateCurrentContacts frees the old
// contacts. Code that waits or lets messages in must look the contact up again by its id.
TQxContact* TMainFrm::GetCurrentContact(int ContactId)
{
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    return list ? list->GetByContactId(ContactId) : nullptr;
}

TQxContact* TMainFrm::GetActiveContact()
{
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    return list ? list->ActiveContact() : nullptr;
}

// ---- make-call and inquiry buttons while the finder has the focus ------------------------------

void TMainFrm::UpdateCallAndInquiryButtons()
{
    TBasePanel* finder = FindMainPanel(QStringLiteral("UniFinder"));
    if (!finder)
        return;
    QWidget* focus = QApplication::focusWidget();
    // The focus usually lies on a field inside the finder and not on the panel itself, so both
    // count.
    const bool finderFocused = focus && (focus == finder || finder->isAncestorOf(focus));
    auto apply = [&](QAbstractButton* Button, const QString& ActionName) {
        TFrmAction* bound = FButtonActions.value(Button);
        if (finderFocused) {
            // The button is switched off only while it carries this very action. If btnThree is
            // bound to something other than actMakeCall, it stays usable with the finder focused.
            if (bound && bound == Action(ActionName) && bound->isEnabled())
                Button->setEnabled(false);
        } else {
            // Away from the finder the button follows its bound action again; a button without one
            // is disabled.
            Button->setEnabled(bound && bound->isEnabled());
        }
    };
    apply(btnThree, QStringLiteral("actMakeCall"));
    apply(btnSeven, QStringLiteral("actInquiryPlaceInQ"));
}

void TMainFrm::FinderFocusChanged(QWidget* Old, QWidget* Now)
{
    TBasePanel* finder = FindMainPanel(QStringLiteral("UniFinder"));
    if (!finder)
        return;
    auto inside = [finder](QWidget* W) { return W && (W == finder || finder->isAncestorOf(W)); };
    // Only a move across the finder's edge matters; going from one of its fields to another
    // changes nothing. A null widget, as when the program loses the focus, counts as outside.
    if (inside(Old) != inside(Now))
        UpdateCallAndInquiryButtons();
}
