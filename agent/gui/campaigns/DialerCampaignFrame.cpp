/*
 * Shows the agent's dialer campaign: a menu to choose one, the progress of connecting and
 * disconnecting, and the figures while connected. SetAvailableCampaigns fills the menu, and a
 * choice sends a connect request through the agent. SetState then shows or hides the sections, and
 * SetLoggedInCampaign supplies the name for the caption and labels. FSelectedCampaignDBName links
 * these steps: the choice and the login both write it, and UpdateData uses it to find the
 * campaign's figures. The panel listens to the user's statistics from OnCreate until OnDestroy.
 */
#include "agent/gui/campaigns/DialerCampaignFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AreaU.h"
#include "agent/session/CurrentUserU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxUtilsU.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace
{

const QString Module = QStringLiteral("TDialerCampaignFrm");
const QString PanelCaption = QStringLiteral("Dialer campaign");
const QString DialerService = QStringLiteral("callCampDialer");

// Looked up afresh on each use. It is null without an agent, or when the agent's user is not a
// TAgentUser, so callers have to test it.
TAgentUser* SessionUser()
{
    TQxAgent* agent = QxAgent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

QLabel* Named(QLabel* Label, const char* Name)
{
    Label->setObjectName(QString::fromLatin1(Name));
    // Plain text shows a name that contains markup characters literally.
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

// A row of a figure: its text and its right-aligned value (read by the text).
QLabel* Figure(QGridLayout* Grid, QWidget* Parent, const QString& Text, const char* Name,
               const QString& Initial, QLabel** LabelOut = nullptr)
{
    auto* label = new QLabel(Text, Parent);
    if (LabelOut)
        *LabelOut = label;
    auto* value = Named(new QLabel(Initial, Parent), Name);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Read as its own text, labelled by the label (a name of its own would hide the figure).
    label->setBuddy(value);
    // QGridLayout counts one row even when empty, so the first figure lands in row 1 and each
    // later one in the row below.
    const int r = Grid->rowCount();
    Grid->addWidget(label, r, 0);
    Grid->addWidget(value, r, 1);
    return value;
}

QPushButton* Button(QWidget* Parent, const char* Name)
{
    auto* b = new QPushButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    return b;
}

// "&" shows as itself in a menu caption.
QString MenuText(const QString& Text)
{
    QString t = Text;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Builds all the sections at once, in one scrolling column. The button and progress texts, and the
// choice of visible sections, follow in OnCreate.
TDialerCampaignFrm::TDialerCampaignFrm(TPanelManager* Owner)
    : TBasePanel(Owner), FAvailableCampaigns(std::make_unique<TQxObjectList>())
{
    setObjectName(QStringLiteral("DialerCampaignFrm"));
    resize(310, 464);
    setMinimumHeight(340);
    // The list owns the entries that SetAvailableCampaigns creates, so they are released through
    // it.
    FAvailableCampaigns->SetOwnsObjects(true);
    FAvailableCampaigns->SetShowMode(smGui);
    FAvailableCampaigns->SetSorted(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    sbDialer = new QScrollArea(this);
    sbDialer->setObjectName(QStringLiteral("sbDialer"));
    sbDialer->setWidgetResizable(true);
    sbDialer->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(sbDialer);
    auto* v = new QVBoxLayout(inner);

    pnlStatistics = new QWidget(inner);
    pnlStatistics->setObjectName(QStringLiteral("pnlStatistics"));
    {
        auto* g = new QGridLayout(pnlStatistics);
        // The text column takes the spare width, which keeps the values at the right edge.
        g->setColumnStretch(0, 1);
        lblReadyAgentsValue = Figure(g, pnlStatistics, QStringLiteral("Number of agents waiting for call:"),
                                     "lblReadyAgentsValue", QStringLiteral("0"), &lblReadyAgents);
        lblReadyAgents->setObjectName(QStringLiteral("lblReadyAgents"));
        lblNumDialerCallsValue =
            Figure(g, pnlStatistics, QStringLiteral("Number of calls currently made by dialer:"),
                   "lblNumDialerCallsValue", QStringLiteral("0"), &lblNumDialerCalls);
        lblNumDialerCalls->setObjectName(QStringLiteral("lblNumDialerCalls"));
        lblStatistics = Named(new QLabel(QStringLiteral("Statistics"), pnlStatistics), "lblStatistics");
        QFont f = lblStatistics->font();
        f.setBold(true);
        lblStatistics->setFont(f);
        // The heading spans both columns. It takes the next free row in the same way as the
        // figures, so the order of these calls is the order on screen.
        g->addWidget(lblStatistics, g->rowCount(), 0, 1, 2);
        lblErrandTimeCampCallsMadeValue =
            Figure(g, pnlStatistics, QStringLiteral("Task time campaign:"), "lblErrandTimeCampCallsMadeValue",
                   QStringLiteral("00:00:00"));
        lblCampCallsMadeValue = Figure(g, pnlStatistics, QStringLiteral("Campaign calls made:"),
                                       "lblCampCallsMadeValue", QStringLiteral("0"));
        lblCloseValue =
            Figure(g, pnlStatistics, QStringLiteral("Close:"), "lblCloseValue", QStringLiteral("0"));
        lblDeclinedValue =
            Figure(g, pnlStatistics, QStringLiteral("Declined:"), "lblDeclinedValue", QStringLiteral("0"));
        lblInapplicableValue = Figure(g, pnlStatistics, QStringLiteral("Inapplicable:"),
                                      "lblInapplicableValue", QStringLiteral("0"));
        lblHitrateValue =
            Figure(g, pnlStatistics, QStringLiteral("Hitrate:"), "lblHitrateValue", QStringLiteral("0"));
        lblHitrateValue->setToolTip(QStringLiteral("Close/(Close+Decline)"));
    }
    v->addWidget(pnlStatistics);

    pnlDialerConnecting = new QWidget(inner);
    pnlDialerConnecting->setObjectName(QStringLiteral("pnlDialerConnecting"));
    {
        auto* c = new QVBoxLayout(pnlDialerConnecting);
        lblDialerConnecting = Named(new QLabel(pnlDialerConnecting), "lblDialerConnecting");
        lblConnectCampName = Named(new QLabel(pnlDialerConnecting), "lblConnectCampName");
        progressBarDialerConneting = new QProgressBar(pnlDialerConnecting);
        progressBarDialerConneting->setObjectName(QStringLiteral("progressBarDialerConneting"));
        progressBarDialerConneting->setRange(0, 100);
        progressBarDialerConneting->setTextVisible(false);
        progressBarDialerConneting->setEnabled(false);
        auto* b = new QHBoxLayout;
        btnDialerConnectionEst = Button(pnlDialerConnecting, "btnDialerConnectionEst");
        btnNoDialerConnection = Button(pnlDialerConnecting, "btnNoDialerConnection");
        // Both stay disabled until SetState asks the agent to verify a connection by hand.
        btnDialerConnectionEst->setEnabled(false);
        btnNoDialerConnection->setEnabled(false);
        b->addWidget(btnDialerConnectionEst);
        b->addWidget(btnNoDialerConnection);
        c->addWidget(lblDialerConnecting);
        c->addWidget(lblConnectCampName);
        c->addWidget(progressBarDialerConneting);
        c->addLayout(b);
    }
    v->addWidget(pnlDialerConnecting);

    pnlDisconnectingDialer = new QWidget(inner);
    pnlDisconnectingDialer->setObjectName(QStringLiteral("pnlDisconnectingDialer"));
    {
        auto* d = new QVBoxLayout(pnlDisconnectingDialer);
        auto* line = new QHBoxLayout;
        lblDialerDisconnect = Named(new QLabel(pnlDisconnectingDialer), "lblDialerDisconnect");
        lblDisconnectCampName = Named(new QLabel(pnlDisconnectingDialer), "lblDisconnectCampName");
        line->setSpacing(5);
        line->addWidget(lblDialerDisconnect);
        line->addWidget(lblDisconnectCampName, 1);
        btnDisconnected = Button(pnlDisconnectingDialer, "btnDisconnected");
        d->addLayout(line);
        d->addWidget(btnDisconnected, 0, Qt::AlignLeft);
    }
    v->addWidget(pnlDisconnectingDialer);

    pnlSelectCampaign = new QWidget(inner);
    pnlSelectCampaign->setObjectName(QStringLiteral("pnlSelectCampaign"));
    {
        auto* s = new QHBoxLayout(pnlSelectCampaign);
        bbtnSelectCamp = Button(pnlSelectCampaign, "bbtnSelectCamp");
        // Right-to-left layout puts the arrow icon behind the text.
        bbtnSelectCamp->setLayoutDirection(Qt::RightToLeft);
        bbtnSelectCamp->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        s->addWidget(bbtnSelectCamp);
        s->addStretch(1);
    }
    v->addWidget(pnlSelectCampaign);
    v->addStretch(1);
    sbDialer->setWidget(inner);
    outer->addWidget(sbDialer);

    pmCampaigns = new QMenu(this);
    pmCampaigns->setObjectName(QStringLiteral("pmCampaigns"));

    connect(bbtnSelectCamp, &QPushButton::clicked, this, [this] { bbtnSelectCampClick(); });
    connect(btnDialerConnectionEst, &QPushButton::clicked, this, [this] { ConfirmDialerConnection(true); });
    connect(btnNoDialerConnection, &QPushButton::clicked, this, [this] { ConfirmDialerConnection(false); });
    // A confirmed disconnect sends the same answer as "No connection": in both cases there is no
    // dialer connection.
    connect(btnDisconnected, &QPushButton::clicked, this, [this] { ConfirmDialerConnection(false); });
}

TDialerCampaignFrm::~TDialerCampaignFrm()
{
    // Covers a panel deleted without OnDestroy: the statistics would otherwise keep a listener
    // that no longer exists. After OnDestroy the flag is false and nothing happens here.
    if (TAgentUser* user = SessionUser(); user && FRegistered)
        user->Statistics().UnregisterListener(this);
}

void TDialerCampaignFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(PanelCaption + QStringLiteral(" - ") + QStringLiteral("Not connected"));
    lblDialerConnecting->setText(QStringLiteral("Connecting to dialer campaign"));
    btnDialerConnectionEst->setText(QStringLiteral("Connection established"));
    btnNoDialerConnection->setText(QStringLiteral("No connection"));
    lblDialerDisconnect->setText(QStringLiteral("Disconnecting from dialer campaign"));
    // Fixed to the width of its own text, so the campaign name beside it gets the rest of the
    // line.
    lblDialerDisconnect->setFixedWidth(
        lblDialerDisconnect->fontMetrics().horizontalAdvance(lblDialerDisconnect->text()));
    btnDisconnected->setText(QStringLiteral("Disconnected"));
    bbtnSelectCamp->setText(QStringLiteral("Select campaign"));
    // Only the campaign choice is visible until the first SetState.
    pnlStatistics->hide();
    pnlDialerConnecting->hide();
    pnlDisconnectingDialer->hide();
    pnlSelectCampaign->show();
    if (TAgentUser* user = SessionUser()) {
        user->Statistics().RegisterListener(this);
        // Remembers that registration took place, as there may be no user at this point and then
        // there is nothing to undo later.
        FRegistered = true;
    }
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
}

void TDialerCampaignFrm::OnDestroy()
{
    TAgentUser* user = SessionUser();
    if (user && FRegistered)
        user->Statistics().UnregisterListener(this);
    // Cleared so that the destructor does not unregister a second time.
    FRegistered = false;
    // The height is stored only if one was set and the user has the setting on; OnCreate reads it
    // back under the same panel name.
    if (DesiredHeight() != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    pmCampaigns->clear();
    FAvailableCampaigns->FreeObjects();
    TBasePanel::OnDestroy();
}

// Rebuilds the menu and the campaign list from the message, dropping the previous entries of both.
void TDialerCampaignFrm::SetAvailableCampaigns(const MServiceDomainStatus& Msg)
{
    pmCampaigns->clear();
    FAvailableCampaigns->FreeObjects();
    TAgentUser* user = SessionUser();
    TOrgArea* area = user ? user->MyOrgArea() : nullptr;
    const int service = Msg.GetServiceIndex(DialerService);
    // If the message does not carry the dialer service, the loop is skipped and the menu holds
    // just the personal queue.
    if (service >= 0) {
        for (int i = 0; i < Msg.DomainCount(service); ++i) {
            const QString name = Msg.Domains(service, i);
            // Looks the domain up for its display name. Without a user, an area or a match, the
            // name from the message serves as both database and display name.
            const TQxObject* domain =
                area && area->AllSubArea() ? area->AllSubArea()->Domains().GetByDBName(name) : nullptr;
            // The domain's state is kept as the text "true" or "false" in the entry's first
            // argument.
            auto* c = new TQxObject(
                Msg.DomainState(service, i) ? QStringLiteral("true") : QStringLiteral("false"),
                domain ? domain->DBName() : name, nullptr, domain ? domain->GuiName() : name, false);
            FAvailableCampaigns->Add(c);
        }
    }
    // The action captures the plain text, while the menu gets the escaped one: "R&D" is added to
    // the menu as "R&&D", but CampaignSelected receives "R&D" for the label.
    const auto item = [this](const QString& Name, const QString& Text) {
        QAction* a = pmCampaigns->addAction(MenuText(Text));
        a->setObjectName(Name);
        a->setData(Name);
        connect(a, &QAction::triggered, this, [this, Name, Text] { CampaignSelected(Name, Text); });
    };
    for (TQxObject* c : *FAvailableCampaigns)
        item(c->DBName(), c->GuiName());
    // Added after the loop, so the personal queue comes last and is there even with no campaigns.
    // Its name is "x" plus the user name, for example "xanna" for the user "anna".
    item(QLatin1Char('x') + (user ? user->UserName() : QString()),
         QStringLiteral("- Personal queue/waiting list -"));
}

void TDialerCampaignFrm::SetSelectButtonEnabled(bool Value)
{
    bbtnSelectCamp->setEnabled(Value);
}

void TDialerCampaignFrm::CampaignSelected(const QString& ItemName, const QString& Caption)
{
    TAgentUser* user = SessionUser();
    // Must be built exactly as in SetAvailableCampaigns, or the personal queue would be taken for
    // a campaign.
    const QString personal = QLatin1Char('x') + (user ? user->UserName() : QString());
    // The personal queue is requested with an empty name: "xanna" becomes empty for the user
    // "anna", while a campaign's name passes unchanged.
    FSelectedCampaignDBName = ItemName == personal ? QString() : ItemName;
    CampaignConnect(FSelectedCampaignDBName, Caption);
}

void TDialerCampaignFrm::CampaignConnect(const QString& DBName, const QString& GuiName)
{
    // Set before the request is sent, because the panel may be gone once the wait returns.
    lblConnectCampName->setText(GuiName);
    TQxAgent* agent = QxAgent();
    if (!agent)
        return;
    // Nothing of the panel is touched after the wait: its states may close the panel.
    if (!agent->SendLockAndWait(std::make_unique<MConnectDialer>(DBName)))
        Log(TLogType::Error, Module, QStringLiteral("CampaignSelected"),
            QStringLiteral("Failed to connect to dialer"));
}

// Sends the answer to a pending verification, whether it comes from one of the buttons or from the
// automatic confirmation in SetState. A failure is only logged.
void TDialerCampaignFrm::ConfirmDialerConnection(bool Connected)
{
    TQxAgent* agent = QxAgent();
    if (!agent)
        return;
    if (!agent->SendLockAndWait(std::make_unique<MDialerConnectionVerified>(Connected)))
        Log(TLogType::Error, Module, QStringLiteral("DialerConnectionVerified"),
            QStringLiteral("Failed to verify dialer connection"));
}

// Derives the visible sections and enabled buttons from the flags. Each call sets all the sections
// it controls, so nothing carries over from the previous state.
void TDialerCampaignFrm::SetState(bool ConnectDialer, bool DialerConnecting, bool VerifyDialerConnection,
                                  bool ShowCampStat, bool, bool VerifyDialerDisconnected)
{
    bbtnSelectCamp->setEnabled(ConnectDialer);
    // Connecting and verifying share one section; the bar and the buttons tell the two stages
    // apart.
    pnlDialerConnecting->setVisible(DialerConnecting || VerifyDialerConnection);
    progressBarDialerConneting->setEnabled(DialerConnecting);
    // A marquee while connecting.
    progressBarDialerConneting->setRange(0, DialerConnecting ? 0 : 100);
    // Disabled first and enabled again only for a manual check, so during an automatic
    // confirmation the agent cannot send a second answer.
    btnDialerConnectionEst->setEnabled(false);
    btnNoDialerConnection->setEnabled(false);
    if (VerifyDialerConnection) {
        TQxAgent* agent = QxAgent();
        TAgentUser* user = SessionUser();
        // Automatic confirmation needs the user's setting and an agent outside light mode;
        // otherwise the buttons wait for a click.
        if (agent && !agent->LightMode() && user && user->IsSettingOn(QStringLiteral("auto_ok_dialer"))) {
            // Confirmed once this state is applied: a wait inside the agent's state handling would
            // apply the next state inside this one.
            QMetaObject::invokeMethod(
                this,
                [self = QPointer<TDialerCampaignFrm>(this)] {
                    if (self)
                        self->ConfirmDialerConnection(true);
                },
                Qt::QueuedConnection);
        } else {
            // The range is set again because both flags may be on, which would leave the bar in
            // its busy state. A full bar then marks connecting as finished.
            progressBarDialerConneting->setRange(0, 100);
            progressBarDialerConneting->setValue(100);
            btnDialerConnectionEst->setEnabled(true);
            btnNoDialerConnection->setEnabled(true);
        }
    }
    // "undefined" is the name that SetLoggedInCampaign shows as the personal queue; the figures
    // stay hidden for it.
    if (ShowCampStat && FSelectedCampaignDBName != QLatin1String("undefined")) {
        if (TAgentUser* user = SessionUser())
            user->Statistics().Update(user->UserName());
        pnlStatistics->show();
    } else {
        pnlStatistics->hide();
    }
    pnlDisconnectingDialer->setVisible(VerifyDialerDisconnected);
}

void TDialerCampaignFrm::UpdateData()
{
    TBasePanel::UpdateData();
    TAgentUser* user = SessionUser();
    if (!user)
        return;
    const TStatistics& s = user->Statistics();
    // The task time belongs to the user's statistics as a whole, so it is shown even when no
    // campaign matches below.
    lblErrandTimeCampCallsMadeValue->setText(FormatDuration(2, true, s.FErrandTimeCampCallsMade));
    const TCampaignStatisticList* list = s.CampaignStatistics();
    const TCampaignStatistics* c = nullptr;
    // Stops at the first entry whose database name equals the selected one; a missing list leaves
    // c null.
    for (int i = 0; list && i < list->Count() && !c; ++i)
        if (list->Item(i)->DBName() == FSelectedCampaignDBName)
            c = list->Item(i);
    if (!c) {
        // Without a match the figures go back to 0, so those of an earlier campaign do not stay on
        // screen.
        for (QLabel* l :
             {lblCampCallsMadeValue, lblCloseValue, lblDeclinedValue, lblInapplicableValue, lblHitrateValue})
            l->setText(QStringLiteral("0"));
        return;
    }
    lblCampCallsMadeValue->setText(QString::number(c->FCampCallsMadeAgent));
    lblCloseValue->setText(QString::number(c->FCampRecordsFeedbackClose));
    lblDeclinedValue->setText(QString::number(c->FCampRecordsFeedbackDeclined));
    lblInapplicableValue->setText(QString::number(c->FCampRecordsFeedbackInapplicable));
    lblHitrateValue->setText(c->GetHitrate());
}

// Replaces the name chosen in the menu with the one passed in, so UpdateData looks for that
// campaign's figures from now on.
void TDialerCampaignFrm::SetLoggedInCampaign(const QString& Name)
{
    FSelectedCampaignDBName = Name;
    // Stays empty for a name that is not in the list, so SetAvailableCampaigns has to come first
    // for the display name to be found.
    QString text;
    if (Name == QLatin1String("notConnected"))
        text = QStringLiteral("Not connected");
    else if (Name == QLatin1String("undefined"))
        text = QStringLiteral("Personal queue");
    else if (const TQxObject* c = FAvailableCampaigns->GetByDBName(Name))
        text = c->GuiName();
    // Both labels are set, as SetState may show either the connecting or the disconnecting section
    // next.
    lblConnectCampName->setText(text);
    lblDisconnectCampName->setText(text);
    // "notConnected" gives "Dialer campaign - Not connected"; an empty text leaves the caption
    // without the dash.
    SetCaption(text.isEmpty() ? PanelCaption : PanelCaption + QStringLiteral(" - ") + text);
}

void TDialerCampaignFrm::UpdateWithCurrentCampInfo(const MCampInfo& Msg)
{
    // These two figures come from the message and not from the user's statistics, which is why
    // UpdateData leaves them alone.
    lblReadyAgentsValue->setText(QString::number(Msg.ReadyAgents()));
    lblNumDialerCallsValue->setText(QString::number(Msg.CallsInProgress()));
}

void TDialerCampaignFrm::bbtnSelectCampClick()
{
    // The menu opens at the button's lower right corner, converted because popup() expects screen
    // coordinates.
    const QPoint at = bbtnSelectCamp->mapToGlobal(QPoint(bbtnSelectCamp->width(), bbtnSelectCamp->height()));
    // popup() returns at once, unlike exec(); the choice arrives later through the triggered
    // signal of the chosen action.
    pmCampaigns->popup(at);
}
