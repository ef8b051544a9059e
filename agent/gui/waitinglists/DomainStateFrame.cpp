/*
 * Shows per service which queues the agent is logged in on and sends the ticked state back. A
 * status message reaches NewState, which replaces the blocks; each block owns one TQxObject per
 * domain, whose value is the text "true" or "false" and whose change mark is set by clicks. OK
 * copies the blocks into plain values, lets DomainStateRequest work out the changes to the user's
 * exclusion list and sends the changed services. Init and OK wait for the server in a call during
 * which messages are handled, so the panel may be gone when it returns and both hold a QPointer to
 * it.
 */
#include "agent/gui/waitinglists/DomainStateFrame.h"

#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/gui/waitinglists/DomainStateCoreU.h"
#include "agent/gui/waitinglists/WaitingListFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/DomainU.h"
#include "agent/model/ServicesU.h"
#include "agent/session/CurrentUserU.h"

#include "QxCommon/LogU.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pixels per domain row. SetDomains uses it for the rows' size hint as well as for the list's
// fixed height, so both must follow the same value or rows would be cut off.
constexpr int ItemHeight = 17;

// A registered host decides, even when its agent is null; QxAgent() serves only when there is no
// host.
TQxAgent* Agent()
{
    if (IWaitingListsHost* host = WaitingListsHost())
        return host->Agent();
    return QxAgent();
}

// Null without an agent and also when the agent's user is of another class, so callers test the
// result.
TAgentUser* AgentUser()
{
    TQxAgent* agent = Agent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

// With a host its client configuration answers alone and the user's own setting is not consulted.
// Without a host and without a user the result is an empty text, which callers treat as "not set".
QString ClientSetting(const QString& Name)
{
    if (IWaitingListsHost* host = WaitingListsHost())
        return host->ClientConfig(Name);
    TAgentUser* u = AgentUser();
    return u ? u->GetSetting(Name) : QString();
}

const QString Module = QStringLiteral("TDomainStateFrm");

} // namespace

// ---- a service's block --------------------------------------------------------------------------

TDomainStateServiceFrm::TDomainStateServiceFrm(QWidget* Parent)
    : QFrame(Parent), chAllDomains(new QCheckBox(this)), lblService(new QLabel(this)), chlDomains(new QListWidget(this))
{
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(chAllDomains);
    top->addWidget(lblService, 1);
    QFont f = lblService->font();
    f.setBold(true);
    lblService->setFont(f);
    chAllDomains->setObjectName(QStringLiteral("chAllDomains"));
    // Three states are needed so that UpdateAllDomains can show a mixed selection. They also
    // change the order a user's click steps through, which chAllDomainsClick evens out.
    chAllDomains->setTristate(true);
    chlDomains->setObjectName(QStringLiteral("chlDomains"));
    chlDomains->setFrameShape(QFrame::NoFrame);
    // A selected item is never shown highlighted.
    chlDomains->setSelectionMode(QAbstractItemView::NoSelection);
    // The list needs no scroll bar of its own: SetDomains makes it tall enough for its rows, and
    // the panel's scroll box moves the blocks as a whole.
    chlDomains->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(chlDomains);
    // A click on the grayed box turns all on (a plain tristate box would go to unchecked).
    connect(chAllDomains, &QCheckBox::clicked, this, [this] { chAllDomainsClick(); });
    // itemChanged is raised by changes made in code too, not just by the user's clicks; FUpdating
    // tells the two apart.
    connect(chlDomains, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { chlDomainsClickCheck(i); });
}

TDomainStateServiceFrm::~TDomainStateServiceFrm() = default;

void TDomainStateServiceFrm::SetService(const QString& DBName, const QString& GuiName)
{
    FServiceDBName = DBName;
    lblService->setText(GuiName);
}

// Takes over the objects and fills the list from them in the locale's order of GUI names. Their
// values must be set beforehand, because each one is marked as saved here.
void TDomainStateServiceFrm::SetDomains(std::vector<std::unique_ptr<TQxObject>> Domains)
{
    FDomains = std::move(Domains);
    // Stable, so domains with equal GUI names keep the order in which the message gave them.
    std::stable_sort(FDomains.begin(), FDomains.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a->GuiName(), b->GuiName()) < 0;
    });
    // The item is in the list from its construction on, so flags, check state and data each raise
    // itemChanged. Without the guard chlDomainsClickCheck would run before the item carries its
    // object and would use a null pointer.
    FUpdating = true;
    chlDomains->clear();
    for (const auto& d : FDomains) {
        // The reported state is the starting point: from here on a change mark comes from a click.
        d->SetSaved();
        auto* item = new QListWidgetItem(d->GuiName(), chlDomains);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(d->Value() == QLatin1String("true") ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, ItemHeight));
        // The item carries its object: two domains of one name stay apart.
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(d.get()));
    }
    FUpdating = false;
    UpdateAllDomains();
    // One row more than there are domains is reserved. Three domains give a list of (3 + 1) * 17 =
    // 68 pixels, and the block adds the height of the "all" box to that. NewState reads this fixed
    // height right afterwards.
    const int h = int(FDomains.size() + 1) * ItemHeight + chAllDomains->sizeHint().height();
    chlDomains->setFixedHeight(int(FDomains.size() + 1) * ItemHeight);
    setFixedHeight(h);
}

// Answers whether a domain was touched, not whether it differs: a click sets the mark without
// comparing, so a box ticked and unticked again still counts. A service without domains is
// unchanged.
bool TDomainStateServiceFrm::IsChanged() const
{
    return std::any_of(FDomains.begin(), FDomains.end(), [](const auto& d) { return d->IsChanged(); });
}

// Derives the "all" box from the rows' check marks. Its signals are blocked because this is a
// display of the rows and not a command to them.
void TDomainStateServiceFrm::UpdateAllDomains()
{
    std::vector<bool> states;
    for (int i = 0; i < chlDomains->count(); ++i)
        states.push_back(chlDomains->item(i)->checkState() == Qt::Checked);
    const QSignalBlocker block(chAllDomains);
    switch (AllDomainsState(states)) {
    case adsOff: chAllDomains->setCheckState(Qt::Unchecked); break;
    case adsOn: chAllDomains->setCheckState(Qt::Checked); break;
    case adsMixed: chAllDomains->setCheckState(Qt::PartiallyChecked); break;
    }
}

// Runs after Qt has already moved the box one step on, and Qt's own order is unchecked, grayed,
// checked, unchecked. So a click on the unchecked box arrives here as grayed, counts as "on" and
// is then set to checked; a click on the checked box arrives as unchecked and means "off".
void TDomainStateServiceFrm::chAllDomainsClick()
{
    // The box's click order: unchecked → checked, checked → unchecked, grayed → checked.
    const bool on = chAllDomains->checkState() != Qt::Unchecked;
    {
        const QSignalBlocker block(chAllDomains);
        chAllDomains->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The rows are set in bulk under the guard. Otherwise each row that flips would run
    // chlDomainsClickCheck, and its UpdateAllDomains would turn the "all" box gray halfway
    // through.
    FUpdating = true;
    for (int i = 0; i < chlDomains->count(); ++i) {
        QListWidgetItem* item = chlDomains->item(i);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        auto* d = static_cast<TQxObject*>(item->data(Qt::UserRole).value<void*>());
        // The objects are written here because the guarded row handler does not do it. Each one is
        // marked as changed, including those that had this value before.
        d->SetValue(on ? QStringLiteral("true") : QStringLiteral("false"));
        d->SetChanged();
    }
    FUpdating = false;
}

// Carries one row's check mark over to its object, which is what OK reads, and then brings the
// "all" box into line.
void TDomainStateServiceFrm::chlDomainsClickCheck(QListWidgetItem* Item)
{
    if (FUpdating || !Item)
        return;
    auto* d = static_cast<TQxObject*>(Item->data(Qt::UserRole).value<void*>());
    d->SetValue(Item->checkState() == Qt::Checked ? QStringLiteral("true") : QStringLiteral("false"));
    d->SetChanged();
    UpdateAllDomains();
}

// ---- the panel ----------------------------------------------------------------------------------

TDomainStateFrm::TDomainStateFrm(TPanelManager* Owner)
    : TBasePanel(Owner)
    , pnlCenter(new QFrame(this))
    , ScrollBox1(new TDomainStateScrollBox(pnlCenter))
    , btnOK(new QPushButton(this))
    , btnCancel(new QPushButton(this))
    , FContent(new QWidget)
    , FContentLayout(new QVBoxLayout(FContent))
{
    setObjectName(QStringLiteral("DomainStateFrm"));
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    FContentLayout->setContentsMargins(0, 0, 0, 0);
    FContentLayout->setSpacing(0);
    // The stretch keeps the blocks at the top. It must stay the layout's last item, since NewState
    // inserts each block just before it.
    FContentLayout->addStretch(1);
    // FContent was made without a parent; the scroll area takes ownership of it here.
    ScrollBox1->setWidget(FContent);
    auto* center = new QVBoxLayout(pnlCenter);
    center->setContentsMargins(0, 0, 0, 0);
    center->addWidget(ScrollBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlCenter, 1);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TDomainStateFrm::~TDomainStateFrm() = default;

void TDomainStateFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(QStringLiteral("Login specific queues"));
    setToolTip(QStringLiteral("Listed are queues and waiting lists that you can be logged in on\r\n"
                              "depending on current work level, selected services and your skill profile.\r\n"
                              "You are/will be logged in on the marked queues/waiting lists."));
    btnOK->setText(QStringLiteral("OK"));
    btnCancel->setText(QStringLiteral("Cancel"));
    FTopPos = 0;
    TAgentRegistry reg;
    FDesiredHeight = reg.GetSupportFunctionDesiredHeight(Name());
}

// Stores the height that OnCreate read, under the same panel name. It is written only when it is
// not 0 and the setting is exactly "on".
void TDomainStateFrm::OnDestroy()
{
    if (FDesiredHeight != 0 && ClientSetting(QStringLiteral("auto_min_supfunc")) == QLatin1String("on")) {
        TAgentRegistry reg;
        reg.SetSupportFunctionDesiredHeight(Name(), FDesiredHeight);
    }
    TBasePanel::OnDestroy();
}

// Requests the current state; the blocks themselves are built by NewState when the status comes
// in. Without an agent, or when the request fails, the panel has nothing to show and closes.
void TDomainStateFrm::Init()
{
    // The panel can be destroyed during the wait, and SelfClose would then run on a freed object.
    QPointer<TDomainStateFrm> self(this);
    TQxAgent* agent = Agent();
    const bool ok = agent && agent->SendLockAndWait(std::make_unique<MGetServiceDomainStatus>());
    if (self && !ok)
        SelfClose();
}

// Reads the blocks from the layout. The stretch has no widget and drops out in the cast, and so do
// blocks NewState has taken out but not yet deleted. The result is a copy, so a caller may change
// the layout while looping over it.
std::vector<TDomainStateServiceFrm*> TDomainStateFrm::Blocks() const
{
    std::vector<TDomainStateServiceFrm*> out;
    for (int i = 0; i < FContentLayout->count(); ++i)
        if (auto* b = qobject_cast<TDomainStateServiceFrm*>(FContentLayout->itemAt(i)->widget()))
            out.push_back(b);
    return out;
}

void TDomainStateFrm::NewState(const MServiceDomainStatus& Msg)
{
    // Hidden until the last block is in place, so the rebuild is not seen step by step.
    ScrollBox1->hide();
    // The old blocks leave later: a status arriving inside OK's wait must not free a block
    // whose handler is still running.
    for (TDomainStateServiceFrm* b : Blocks()) {
        FContentLayout->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    FTopPos = 0;
    std::vector<TDomain*> catalogue = AgentAreaDomains();
    TQxAgent* agent = Agent();
    TServicesList* services = agent ? agent->ServiceList() : nullptr;
    for (int s = 0; s < Msg.ServiceCount(); ++s) {
        auto* block = new TDomainStateServiceFrm(FContent);
        block->setObjectName(QStringLiteral("DomainStateServiceFrm%1").arg(s));
        const QString serviceName = Msg.Services(s);
        QString label = serviceName;
        if (services)
            for (int i = 0; i < services->Count(); ++i)
                if (services->Service(i)->DBName() == serviceName) {
                    label = services->Service(i)->GuiName();
                    break;
                }
        // A service the agent's list lacks keeps the message's name, and is sent back under it.
        block->SetService(serviceName, label);
        std::vector<std::unique_ptr<TQxObject>> domains;
        for (int d = 0; d < Msg.DomainCount(s); ++d) {
            const QString name = Msg.Domains(s, d);
            // A domain of the agent's area is shown by its GUI name; one that is not found there
            // is shown by the database name from the message.
            const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                         [&name](const TDomain* x) { return x->DBName() == name; });
            auto obj = it != catalogue.end()
                           ? std::make_unique<TQxObject>(QString(), name, nullptr, (*it)->GuiName(), false)
                           : std::make_unique<TQxObject>(QString(), name, nullptr, name, true);
            obj->SetValue(Msg.DomainState(s, d) ? QStringLiteral("true") : QStringLiteral("false"));
            domains.push_back(std::move(obj));
        }
        // Must come before the height is read below, as SetDomains fixes it.
        block->SetDomains(std::move(domains));
        // With only the stretch in the layout the count is 1 and the first block goes to index 0,
        // the next one to index 1, so the blocks keep the message's order.
        FContentLayout->insertWidget(FContentLayout->count() - 1, block);
        FTopPos += block->height();
    }
    ScrollBox1->show();
}

// Everything needed from the blocks is copied before the wait, because a status arriving during it
// replaces them.
void TDomainStateFrm::btnOKClick()
{
    std::vector<TDomainStateBlock> blocks;
    for (TDomainStateServiceFrm* b : Blocks()) {
        TDomainStateBlock block;
        block.Service = b->ServiceDBName();
        block.Changed = b->IsChanged();
        for (const auto& d : b->Domains())
            block.Domains.emplace_back(d->DBName(), d->Value() == QLatin1String("true"));
        blocks.push_back(std::move(block));
    }
    // Gets the unchanged services as well; the message below leaves them out.
    const TDomainStateRequest r = DomainStateRequest(blocks, ClientSetting(QStringLiteral("q_logout_memory")));
    auto msg = std::make_unique<MSetServiceDomainStatus>();
    // A changed service is sent whole: with three domains and one click, all three go out with
    // their on or off state. If nothing changed, the message is still sent, without domains.
    for (const TDomainStateBlock& b : blocks) {
        if (!b.Changed)
            continue;
        for (const auto& [name, on] : b.Domains)
            msg->SetDomains(b.Service, name, on);
    }
    // Removals run before additions, so a name found in both lists is added last.
    if (TAgentUser* u = AgentUser()) {
        for (const QString& d : r.Included)
            u->FExcludedDomainsOnServiceLogin.DeleteDomain(d);
        for (const QString& d : r.Excluded)
            u->FExcludedDomainsOnServiceLogin.Add(d);
    }
    // Nothing of the panel may be touched after the wait until this pointer has been tested.
    QPointer<TDomainStateFrm> self(this);
    TQxAgent* agent = Agent();
    // A refusal ("operationFailed") unlocks as well: it is no success and leaves the panel open.
    const bool ok = agent && agent->SendLockAndWait(std::move(msg)) && !agent->LastWaitRefused();
    if (!self)
        return;
    if (ok)
        SelfClose();
    else
        Log(TLogType::Error, Module, QStringLiteral("btnOkClick"), QStringLiteral("Failed to log in or out from queue"));
}

void TDomainStateFrm::btnCancelClick()
{
    SelfClose();
}
