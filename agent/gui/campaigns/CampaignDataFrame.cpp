/*
 * Fills a contact-data panel with one editor for each key object in the bound key list and keeps
 * the editors in step with the bound contact. Binding stores the contact id and list, then
 * UpdateData rebuilds the items and editors from scratch, and UpdateButtons decides what may be
 * used. A rebuild asked for during a save is only noted and is carried out by AfterSave. OnCreate
 * must run before the first binding, since without the item list no editors are built.
 */
#include "agent/gui/campaigns/CampaignDataFrame.h"

#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/ContactU.h"
#include "gui/dialogs/QxMainFrmIntf.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxObjectListU.h"

#include <QPushButton>

TCampaignDataFrm::TCampaignDataFrm(TPanelManager* Owner) : TUdataFrm(Owner)
{
    setObjectName(QStringLiteral("CampaignDataFrm"));
}

TCampaignDataFrm::~TCampaignDataFrm() = default;

void TCampaignDataFrm::OnCreate()
{
    TUdataFrm::OnCreate();
    FCampaignDataList = std::make_unique<TQxObjectList>();
    FCampaignDataList->SetSorted(false);
    // Unsorted and open to duplicates, so the items stay in the order of the key list and similar
    // keys each keep their own item.
    FCampaignDataList->SetDuplicates(dupAccept);
    FCampaignDataList->SetOwnsObjects(true);
    if (IContactDataAgent* agent = ContactDataAgent())
        SetDesiredHeight(agent->GetSupportFunctionDesiredHeight(Name()));
}

void TCampaignDataFrm::OnDestroy()
{
    TUdataFrm::OnDestroy();
    // UpdateData tests this pointer, so a call after this point builds no items.
    FCampaignDataList.reset();
    IContactDataAgent* agent = ContactDataAgent();
    if (agent && DesiredHeight() != 0 && agent->Setting(QStringLiteral("auto_min_supfunc")) == QLatin1String("on"))
        agent->SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
}

void TCampaignDataFrm::Bind(int ContactId, const QString& PanelName, const QStringList&)
{
    // Names alone tell no description, lines or editability: only the key objects bind.
    BindKeys(ContactId, PanelName, FCampaignPanelList);
}

void TCampaignDataFrm::BindKeys(int ContactId, const QString& PanelName, const TStringList* Keys)
{
    // Stopped before the contact id changes: a timer left from the previous binding would
    // otherwise fire with the new contact in place.
    tmrEditDone->stop();
    FContactId = ContactId;
    SetCaption(PanelName);
    FCampaignPanelList = Keys;
    FNumMandatory = 0;
    UpdateData();
    update();
}

void TCampaignDataFrm::UpdateData()
{
    // A waiting save would find its editor gone: the rebuild follows its end.
    if (Saving()) {
        FRebuildPending = true;
        return;
    }
    FRebuildPending = false;
    // Hidden until the rebuild is done, so the half-built set of editors is not shown.
    FContent->hide();
    // The editors go before the list is cleared: they were built with its items, which the list
    // owns and deletes.
    DestroyEditors();
    if (FCampaignDataList)
        FCampaignDataList->Clear();
    FCurrentTopPos = 0;
    IQxMainFrm* mf = MainFrm();
    // A bound contact that is gone reads as empty values.
    TQxContact* contact = mf ? mf->GetCurrentContact(FContactId) : nullptr;
    const QString errand = contact ? contact->GetUdataValue(QStringLiteral("Errand")) : QString();
    QList<TQxContactData*> items;
    for (int i = 0; FCampaignPanelList && FCampaignDataList && i < FCampaignPanelList->Count(); ++i) {
        auto* key = dynamic_cast<TContactDataPanelKey*>(FCampaignPanelList->Objects(i));
        // The null entry keeps both lists on the same index. With a key, a foreign object and a
        // key, the items are [first, null, third], and the last editor still gets index 2.
        if (!key) {
            items << nullptr;
            continue;
        }
        auto* item = new TQxContactData(contact ? contact->GetUdataValueGUIName(key->UdataKey()) : QString(),
                                        key->UdataKey(), key->Edit(), key->GuiDescription(), nullptr);
        FCampaignDataList->Add(item);
        items << item;
    }
    // A non-null item proves that the dynamic_cast above succeeded for this index, which is what
    // makes the static_cast valid. The position returned for one editor is the top of the next.
    for (int i = 0; i < items.size(); ++i)
        if (TQxContactData* item = items[i])
            FCurrentTopPos = AddKeyEditor(static_cast<TContactDataPanelKey*>(FCampaignPanelList->Objects(i)), item,
                                          errand, FCurrentTopPos, i);
    FContent->show();
    UpdateButtons();
}

void TCampaignDataFrm::UpdateButtons()
{
    IQxMainFrm* mf = MainFrm();
    TQxContact* active = mf ? mf->GetActiveContact() : nullptr;
    // The bound contact must be the active one and must still be known to the main window.
    const bool bound = active && active->ContactId() == FContactId && mf->GetCurrentContact(FContactId);
    IContactDataAgent* agent = ContactDataAgent();
    btnVistrel->setEnabled(bound);
    // The button needs only the bound contact; the editors also need the agent's right to change
    // contact data.
    SetEditorsEnabled(bound && agent && agent->CanChangeContactData());
}

void TCampaignDataFrm::AfterSave()
{
    if (FRebuildPending)
        UpdateData();
}
