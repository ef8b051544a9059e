#include "agent/gui/sessionpanels/WorkLevelFrame.h"

#include "agent/gui/sessionpanels/SessionPanelsHostU.h"
#include "agent/gui/sessionpanels/WorkLevelCoreU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ServicesU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/session/CurrentUserU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/gui/ApplicationEventsU.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Module = QStringLiteral("TWorkLevelFrm");
const QString Execute = QStringLiteral("execute");
const QString LogOnOffService = QStringLiteral("logOnOffService");

bool MayExecute(const QString& Function)
{
    TQxAgent* agent = QxAgent();
    const IQxAgentUser* user = agent ? agent->AgentUser() : nullptr;
    return user && user->HasFunction(Function, Execute);
}

bool FunctionActive(TAgentFunction Function)
{
    TQxAgent* agent = QxAgent();
    return agent && agent->GetFuncIsActive(Function);
}

TAgentUser* SessionUser()
{
    TQxAgent* agent = QxAgent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

// The agent's personal custom work level: the one named "[" + user + "]".
TCustomWorkLevel* PersonalLevel()
{
    TAgentUser* user = SessionUser();
    if (!user || !user->FCustomWorkLevels)
        return nullptr;
    const QString name = QLatin1Char('[') + user->UserName() + QLatin1Char(']');
    for (int i = 0; i < user->FCustomWorkLevels->Count(); ++i)
        if (TCustomWorkLevel* l = user->FCustomWorkLevels->WorkLevel(i); l->GuiName() == name)
            return l;
    return nullptr;
}

// The service's display name; a service the agent object does not list (an inactive one) shows
// its database name.
QString ServiceCaption(const QString& Service)
{
    TQxAgent* agent = QxAgent();
    TServicesList* list = agent ? agent->ServiceList() : nullptr;
    if (TQxObject* s = list ? list->GetByDBName(Service) : nullptr)
        return s->DisplayText();
    return Service;
}

} // namespace

TWorkLevelFrm::TWorkLevelFrm(TPanelManager* Owner)
    : TBasePanel(Owner),
      pnlButtons(new QWidget(this)),
      btnDomainState(new QPushButton(pnlButtons)),
      btnOk(new QPushButton(pnlButtons)),
      btnCancel(new QPushButton(pnlButtons)),
      pnlCenter(new QWidget(this)),
      lblWorkLevelServicesExplanation(new QLabel(pnlCenter)),
      lblWorkLevelLogInOutServicesExplanation(new QLabel(pnlCenter))
{
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnDomainState->setObjectName(QStringLiteral("btnDomainState"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    lblWorkLevelServicesExplanation->setObjectName(QStringLiteral("lblWorkLevelServicesExplanation"));
    lblWorkLevelLogInOutServicesExplanation->setObjectName(QStringLiteral("lblWorkLevelLogInOutServicesExplanation"));
    for (QLabel* l : {lblWorkLevelServicesExplanation, lblWorkLevelLogInOutServicesExplanation}) {
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
    }

    auto* center = new QVBoxLayout(pnlCenter);
    center->setContentsMargins(0, 0, 0, 0);
    center->addWidget(lblWorkLevelServicesExplanation);
    for (size_t i = 0; i < Boxes.size(); ++i) {
        auto* box = new QCheckBox(pnlCenter);
        box->setObjectName(QLatin1String(WorkLevelServiceBoxes[i].Box));
        Boxes[i] = box;
        center->addWidget(box);
        // Every change of a box reaches the handler, its own setting of the boxes too: the
        // handler's flag keeps those out.
        connect(box, &QCheckBox::toggled, this, [this, box] { CallGuarded(this, [this, box] { cbServiceClick(box); }); });
    }
    center->addWidget(lblWorkLevelLogInOutServicesExplanation);

    // The domain-state button has a line of its own: beside OK and Cancel a panel's width cuts
    // its text.
    auto* buttons = new QVBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnDomainState, 0, Qt::AlignLeft);
    auto* okCancel = new QHBoxLayout;
    okCancel->addStretch(1);
    okCancel->addWidget(btnOk);
    okCancel->addWidget(btnCancel);
    buttons->addLayout(okCancel);

    // The boxes scroll when the function area is shorter than they are: OK and Cancel stay in
    // view below them.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sbCenter"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    center->addStretch(1);
    scroll->setWidget(pnlCenter);
    auto* all = new QVBoxLayout(this);
    all->addWidget(scroll, 1);
    all->addWidget(pnlButtons);

    // Tab goes from the boxes to the buttons below them (the buttons were made first). The area
    // itself is no stop: the boxes take the focus and it scrolls to them. (Qt leaves a tab order
    // through an area that takes no focus as it was: the order is set first.)
    QWidget* previous = Boxes.back();
    for (QWidget* b : {static_cast<QWidget*>(btnDomainState), static_cast<QWidget*>(btnOk), static_cast<QWidget*>(btnCancel)}) {
        setTabOrder(previous, b);
        previous = b;
    }
    scroll->setFocusPolicy(Qt::NoFocus);

    connect(btnOk, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnCancelClick(); }); });
    connect(btnDomainState, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnDomainStateClick(); }); });

    // A panel has no default button: while the focus is inside, Return is OK (when enabled) and
    // Escape is Cancel, as in the other support panels.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* ok = new QShortcut(key, this);
        ok->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ok, &QShortcut::activated, this, [this] {
            if (btnOk->isEnabled())
                CallGuarded(this, [this] { btnOkClick(); });
        });
    }
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, [this] { CallGuarded(this, [this] { btnCancelClick(); }); });
}

QCheckBox* TWorkLevelFrm::Box(const QString& Service) const
{
    for (size_t i = 0; i < Boxes.size(); ++i)
        if (Service == QLatin1String(WorkLevelServiceBoxes[i].Service))
            return Boxes[i];
    return nullptr;
}

void TWorkLevelFrm::OnCreate()
{
    TBasePanel::OnCreate();
    // The tab that shows the caption is made after this hook: the caption follows once it is.
    SetCaption(QStringLiteral("Work level"));
    QMetaObject::invokeMethod(this, [this] { SetCaption(QStringLiteral("Work level")); }, Qt::QueuedConnection);
    btnDomainState->setText(QStringLiteral("Login specific queues") + QStringLiteral("..."));
    btnOk->setText(QStringLiteral("OK"));
    btnCancel->setText(QStringLiteral("Cancel"));
    lblWorkLevelServicesExplanation->setText(
        QStringLiteral("The services that belong to the current custom work level are displayed in bold. The "
                       "services that you are logged in to are checked"));
    lblWorkLevelLogInOutServicesExplanation->setText(
        QStringLiteral("If you choose to log in/out from a service the new set of services will be saved in your "
                       "personal work level and not affect the original work level"));
    pnlCenter->setEnabled(MayExecute(LogOnOffService));
    for (size_t i = 0; i < Boxes.size(); ++i) {
        const QString service = QLatin1String(WorkLevelServiceBoxes[i].Service);
        Boxes[i]->setText(ServiceCaption(service));
        Boxes[i]->setEnabled(MayExecute(service));
    }
    // The panel's focus is its first box the agent may change (the keys then reach the boxes).
    QWidget* first = btnCancel;
    if (pnlCenter->isEnabled())
        for (QCheckBox* b : Boxes)
            if (b->isEnabled()) {
                first = b;
                break;
            }
    setFocusProxy(first);
    SetCurrentCustomWorkLevel();
    btnOk->setEnabled(FunctionActive(afSetWorkLevel));
    btnDomainState->setEnabled(FunctionActive(afShowDomainStatus) && !Box(QStringLiteral("callCampDialer"))->isChecked());
    FDesiredHeight = TAgentRegistry().GetSupportFunctionDesiredHeight(Name());
    // The explanation below the boxes ends the centre: its bottom and the buttons are the least,
    // but never more than a panel asks by default (the boxes scroll instead): a taller least
    // height than the function area has would cut the buttons off.
    setMinimumHeight(std::min(pnlCenter->sizeHint().height() + pnlButtons->sizeHint().height(), minimumHeight()));
}

void TWorkLevelFrm::OnDestroy()
{
    TAgentUser* user = SessionUser();
    if (FDesiredHeight != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), FDesiredHeight);
    TBasePanel::OnDestroy();
}

void TWorkLevelFrm::SetCurrentCustomWorkLevel()
{
    ISessionPanelsHost* host = SessionPanelsHost();
    FServiceClickExecute = false;
    for (size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setChecked(host && host->ServiceOn(QLatin1String(WorkLevelServiceBoxes[i].Service)));
    FServiceClickExecute = true;
    const TCustomWorkLevel* current = host ? host->CurrentCustomWorkLevel() : nullptr;
    for (size_t i = 0; i < Boxes.size(); ++i) {
        QFont f = Boxes[i]->font();
        f.setBold(current && current->HasService(QLatin1String(WorkLevelServiceBoxes[i].Service)));
        Boxes[i]->setFont(f);
    }
}

void TWorkLevelFrm::SetOkEnabled(bool Value) { btnOk->setEnabled(Value); }

void TWorkLevelFrm::SetDomainStateEnabled(bool Value) { btnDomainState->setEnabled(Value); }

void TWorkLevelFrm::cbServiceClick(QCheckBox* Sender)
{
    if (!FServiceClickExecute || !Sender)
        return;
    FServiceClickExecute = false;
    const QString dialer = QStringLiteral("cbCallCampDialer");
    QCheckBox* dialerBox = Box(QStringLiteral("callCampDialer"));
    if (Sender->objectName() == dialer) {
        if (Sender->isChecked()) {
            btnDomainState->setEnabled(false);
            for (QCheckBox* b : Boxes)
                if (b != dialerBox)
                    b->setChecked(false);
        }
    } else if (Sender->isChecked()) {
        btnDomainState->setEnabled(FunctionActive(afShowDomainStatus));
        dialerBox->setChecked(false);
    }
    FServiceClickExecute = true;
}

void TWorkLevelFrm::btnOkClick()
{
    // The answering state message runs the main window's work-level data, which sets this panel's
    // boxes again, and may close and free the panel while the request waits.
    const QPointer<TWorkLevelFrm> self(this);
    if (MayExecute(LogOnOffService))
        CreateAndSendSetWorkLevelMsg();
    if (self)
        SelfClose();
}

void TWorkLevelFrm::btnCancelClick() { SelfClose(); }

void TWorkLevelFrm::btnDomainStateClick()
{
    if (ISessionPanelsHost* host = SessionPanelsHost())
        host->ExecuteAction(QStringLiteral("actDomainState"));
}

void TWorkLevelFrm::CreateAndSendSetWorkLevelMsg()
{
    if (!MayExecute(LogOnOffService))
        return;
    ISessionPanelsHost* host = SessionPanelsHost();
    TQxAgent* agent = QxAgent();
    if (!host || !agent)
        return;
    QList<TServiceBoxState> boxes;
    for (size_t i = 0; i < Boxes.size(); ++i) {
        const QString service = QLatin1String(WorkLevelServiceBoxes[i].Service);
        boxes.append({service, Boxes[i]->isChecked(), host->ServiceOn(service), MayExecute(service)});
    }
    TCustomWorkLevel* level = LevelToRequest(boxes, host->CurrentCustomWorkLevel(), PersonalLevel());
    if (!level)
        return;
    host->SetRequestedCustomWorkLevel(level);
    TKeyValueList services;
    for (const auto& [service, login] : ServiceLoginLevels(*level, boxes))
        services.SetAsIdentifier(service, login);
    const IQxAgentUser* user = agent->AgentUser();
    const QString gui = level->GuiName();
    if (!agent->SendLockAndWait(std::make_unique<MSetWorkLevel>(
            services, user ? user->ExcludedDomainsOnServiceLogin() : QStringList(), level->DBName())))
        Log(TLogType::Debug, Module, QStringLiteral("CreateAndSendSetWorkLevelMsg"), QStringLiteral("Failed to set work level"),
            {gui});
}
