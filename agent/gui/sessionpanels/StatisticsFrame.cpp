/*
 * Shows the agent's figures as label and value rows in six groups and keeps them current as a
 * statistics listener. The constructor builds the rows with zero values; OnCreate then registers
 * the panel, asks for fresh figures and restores each group's checked state. UpdateData copies the
 * figures into the value labels and refills the campaign box, then leaves the rows of the chosen
 * campaign to dgbCampOnChange. The box and the campaign list of the statistics share their
 * indexes, so both must keep the same order. OnDestroy unregisters and saves the panel's state;
 * the destructor covers a panel that never got that call.
 */
#include "agent/gui/sessionpanels/StatisticsFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/DynGroupBox.h"

#include "QxCommon/QxUtilsU.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{

// Lives in memory for the whole process, so a choice outlives its panel but not the program.
// dgbCampOnChange writes it and UpdateData looks for it when it refills the box.
QString GRememberedCampaign;

// Null without an agent, without a user, or when the user is not a TAgentUser. It is looked up
// afresh on each use, so callers must test the result every time and not rely on an earlier call.
TAgentUser* SessionUser()
{
    TQxAgent* agent = QxAgent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

} // namespace

// Index i must mean the same group here, in Groups() and in the captions of OnCreate. If one order
// changes alone, a group's checked state is stored under another group's name.
const std::array<const char*, 6> TStatisticsFrm::AreaNames = {"General",  "IncomingCall", "Mail",
                                                              "Callback", "Campaign",     "Chat"};

TEllipsisLabel::TEllipsisLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent)
{
    setTextFormat(Qt::PlainText);
    // The layout may give the label less width than its text needs. The full text stays in text(),
    // which is what Value() compares.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Zero width lets the label column shrink below the text, while the height stays QLabel's own so
// that a row keeps room for its line.
QSize TEllipsisLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

// Replaces QLabel's drawing completely. The text is cut to the current contents width at each
// paint, so resizing needs no stored short form.
void TEllipsisLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

QString TStatisticsFrm::RememberedCampaign()
{
    return GRememberedCampaign;
}

void TStatisticsFrm::SetRememberedCampaign(const QString& Value)
{
    GRememberedCampaign = Value;
}

// Builds the widgets only; user data and registry are first touched in OnCreate. The order of the
// AddRow calls is the order of the rows on screen.
TStatisticsFrm::TStatisticsFrm(TPanelManager* Owner) : TBasePanel(Owner)
{
    setObjectName(QStringLiteral("StatisticsFrm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    sbStatistics = new QScrollArea(this);
    sbStatistics->setObjectName(QStringLiteral("sbStatistics"));
    // The inner widget follows the width of the area, so a narrow panel shortens the row labels
    // before it needs sideways scrolling.
    sbStatistics->setWidgetResizable(true);
    sbStatistics->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(sbStatistics);
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(4, 4, 4, 4);
    const auto group = [&](const char* Name) {
        auto* g = new TDynGroupBox(inner);
        g->setObjectName(QString::fromLatin1(Name));
        auto* grid = new QGridLayout(g);
        // The top margin equals the collapsed height of the box, which keeps the rows below the
        // strip that stays visible when it is collapsed.
        grid->setContentsMargins(8, g->CollapsedHeight(), 8, 4);
        grid->setColumnStretch(0, 1);
        v->addWidget(g);
        return g;
    };
    const QString zeroTime = QStringLiteral("00:00:00");
    const QString zero = QStringLiteral("0");
    dgbGeneral = group("dgbGeneral");
    FTimeInWorkLevel = AddRow(dgbGeneral, QStringLiteral("Time in work level:"), zeroTime);
    FTimeQueue = AddRow(dgbGeneral, QStringLiteral("Total time in queue:"), zeroTime);
    FTimeInquiry = AddRow(dgbGeneral, QStringLiteral("Total time in enquiry:"), zeroTime);
    FTimePrivate = AddRow(dgbGeneral, QStringLiteral("Total time in private:"), zeroTime);
    FCallsMadeErrand = AddRow(dgbGeneral, QStringLiteral("Calls made with task:"), zero);
    FCallsMadeNoErrand = AddRow(dgbGeneral, QStringLiteral("Calls made without task:"), zero);
    dgbCalls = group("dgbCalls");
    FCallsAnsErrand = AddRow(dgbCalls, QStringLiteral("Answered calls with task:"), zero);
    FCallsAnsNoErrand = AddRow(dgbCalls, QStringLiteral("Answered calls without task:"), zero);
    FIvrRequeued = AddRow(dgbCalls, QStringLiteral("Placements of incoming IVR calls in queue:"), zero);
    FNoErrandRequeued =
        AddRow(dgbCalls, QStringLiteral("Calls without task changed to incoming calls:"), zero);
    FIvrClosed = AddRow(dgbCalls, QStringLiteral("Handled incoming IVR calls by agent:"), zero);
    FErrandTimeIvr = AddRow(dgbCalls, QStringLiteral("Task time answered calls:"), zeroTime);
    FAvgErrandTimeIvr = AddRow(dgbCalls, QStringLiteral("Average task time answered calls:"), zeroTime);
    dgbMail = group("dgbMail");
    FMailsAns = AddRow(dgbMail, QStringLiteral("Received incoming emails:"), zero);
    FMailsRequeued = AddRow(dgbMail, QStringLiteral("Placements of incoming emails in queue:"), zero);
    FMailsRequeuedAns = AddRow(dgbMail, QStringLiteral("Received requeued incoming emails:"), zero);
    FMailsClosed = AddRow(dgbMail, QStringLiteral("Handled incoming emails:"), zero);
    FErrandTimeMails = AddRow(dgbMail, QStringLiteral("Task time incoming email:"), zeroTime);
    dgbCallBack = group("dgbCallBack");
    FErrandTimeCallb = AddRow(dgbCallBack, QStringLiteral("Task time callback:"), zeroTime);
    FCallbMade = AddRow(dgbCallBack, QStringLiteral("Callback calls made:"), zero);
    FCallbRequeued = AddRow(dgbCallBack, QStringLiteral("Callback calls changed to incoming calls:"), zero);
    dgbCamp = group("dgbCamp");
    FErrandTimeCamp = AddRow(dgbCamp, QStringLiteral("Task time campaign:"), zeroTime);
    cbSelectCamp = new QComboBox(dgbCamp);
    cbSelectCamp->setObjectName(QStringLiteral("cbSelectCamp"));
    cbSelectCamp->setEditable(true);
    // Text confirmed with Enter must not become an item: an extra entry would have no counterpart
    // in the campaign list, which is read with the box's index.
    cbSelectCamp->setInsertPolicy(QComboBox::NoInsert);
    cbSelectCamp->setEditText(QStringLiteral("All"));
    cbSelectCamp->setAccessibleName(QStringLiteral("Campaign"));
    {
        auto* grid = static_cast<QGridLayout*>(dgbCamp->layout());
        // Takes the next free row across both columns; the AddRow calls that follow count the rows
        // again and so land beneath it.
        grid->addWidget(cbSelectCamp, grid->rowCount(), 0, 1, 2);
    }
    FCampCallsMade = AddRow(dgbCamp, QStringLiteral("Campaign calls made:"), zero);
    FCampRequeued = AddRow(dgbCamp, QStringLiteral("Campaign calls changed to incoming calls:"), zero);
    FCampClose = AddRow(dgbCamp, QStringLiteral("Close:"), zero);
    FCampDeclined = AddRow(dgbCamp, QStringLiteral("Declined:"), zero);
    FCampInapplicable = AddRow(dgbCamp, QStringLiteral("Inapplicable:"), zero);
    FCampHitrate = AddRow(dgbCamp, QStringLiteral("Hitrate:"), zero);
    FCampHitrate->setToolTip(QStringLiteral("Close/(Close+Decline)"));
    dgbChat = group("dgbChat");
    FChatsAns = AddRow(dgbChat, QStringLiteral("Answered chats:"), zero);
    FChatsRequeued = AddRow(dgbChat, QStringLiteral("Placements of chats in queue"), zero);
    FChatsRequeuedAns = AddRow(dgbChat, QStringLiteral("Answered requeued chats:"), zero);
    FChatsClosed = AddRow(dgbChat, QStringLiteral("Handled chats:"), zero);
    FErrandTimeChats = AddRow(dgbChat, QStringLiteral("Task time incoming chat:"), zeroTime);
    // The stretch takes the spare height, so the groups stay together at the top when some are
    // collapsed.
    v->addStretch(1);
    sbStatistics->setWidget(inner);
    // The boxes take the focus and the area scrolls to them: the area is no stop of its own.
    sbStatistics->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(sbStatistics, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    btnUpdate = new QPushButton(QStringLiteral("Update"), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnOk);
    outer->addLayout(buttons);
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Both signals are needed: picking an item changes the index, while typing may change only the
    // text. One pick can fire both, which does no harm because dgbCampOnChange reads the box's
    // present state each time. They are connected after the initial text is set, so building the
    // panel does not run it.
    connect(cbSelectCamp, &QComboBox::currentIndexChanged, this, [this] { dgbCampOnChange(); });
    connect(cbSelectCamp, &QComboBox::editTextChanged, this, [this] { dgbCampOnChange(); });
    resize(311, 750);
}

// FRegistered is already false after OnDestroy, so the panel is not unregistered twice.
TStatisticsFrm::~TStatisticsFrm()
{
    if (TAgentUser* user = SessionUser(); user && FRegistered)
        user->Statistics().UnregisterListener(this);
}

// Appends one row and returns its value label, owned by Box. Box must already have the grid layout
// that the constructor's group helper installs, because the cast is unchecked.
QLabel* TStatisticsFrm::AddRow(TDynGroupBox* Box, const QString& Text, const QString& Initial)
{
    auto* grid = static_cast<QGridLayout*>(Box->layout());
    // An empty QGridLayout already reports one row, so the first figure goes to row 1, the next to
    // row 2, and row 0 stays empty.
    const int row = grid->rowCount();
    auto* label = new TEllipsisLabel(Text, Box);
    auto* value = new QLabel(Initial, Box);
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A focus stop: the keyboard reaches each figure (Tab), and a screen reader reads it there.
    value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    value->setFocusPolicy(Qt::StrongFocus);
    // A screen reader reads the figure as the value's own text, labelled by its row's label (a name
    // of its own would hide the figure).
    label->setBuddy(value);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

// Compares the full label text exactly, colon included, so "Hitrate" finds nothing where
// "Hitrate:" does. The value is reached through the buddy link that AddRow sets.
QLabel* TStatisticsFrm::Value(const QString& Text) const
{
    for (TEllipsisLabel* l : findChildren<TEllipsisLabel*>())
        if (l->text() == Text)
            return qobject_cast<QLabel*>(l->buddy());
    return nullptr;
}

std::array<TDynGroupBox*, 6> TStatisticsFrm::Groups() const
{
    return {dgbGeneral, dgbCalls, dgbMail, dgbCallBack, dgbCamp, dgbChat};
}

void TStatisticsFrm::SetTime(QLabel* Label, int Seconds)
{
    Label->setText(FormatDuration(2, true, Seconds));
}

void TStatisticsFrm::SetCount(QLabel* Label, int Value)
{
    Label->setText(QString::number(Value));
}

void TStatisticsFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetShouldBeRememberedOnClose(true);
    SetCaption(QStringLiteral("Statistics today"));
    // The tab that shows the caption is made after this hook: the caption follows once it is.
    QMetaObject::invokeMethod(
        this, [this] { SetCaption(QStringLiteral("Statistics today")); }, Qt::QueuedConnection);
    const char* const captions[] = {"General",        "Incoming calls", "Email",
                                    "Callback calls", "Campaign",       "Chat"};
    const auto groups = Groups();
    // Pairs captions and groups by index; both have six entries.
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->SetCaption(QString::fromLatin1(captions[i]) + QLatin1Char(' '));
    if (TAgentUser* user = SessionUser()) {
        // Registered before the update is requested, so that a notification it leads to finds this
        // panel in place.
        user->Statistics().RegisterListener(this);
        FRegistered = true;
        user->Statistics().Update(user->UserName());
    }
    // Painting is held back while the saved checked states are applied, so the groups do not
    // redraw one by one.
    setUpdatesEnabled(false);
    TAgentRegistry registry;
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->SetChecked(registry.GetStatisticsAreaChecked(QString::fromLatin1(AreaNames[i])));
    setUpdatesEnabled(true);
    update();
    SetDesiredHeight(registry.GetSupportFunctionDesiredHeight(Name()));
}

// Unregisters first, then saves, and calls the base class last, while the groups and the desired
// height are still there to be read.
void TStatisticsFrm::OnDestroy()
{
    TAgentUser* user = SessionUser();
    if (user && FRegistered)
        user->Statistics().UnregisterListener(this);
    FRegistered = false;
    TAgentRegistry registry;
    // The height is saved only if it is not 0 and the user has the setting on; otherwise the
    // stored one stays. The checked states below are saved regardless.
    if (DesiredHeight() != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        registry.SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    const auto groups = Groups();
    for (size_t i = 0; i < groups.size(); ++i)
        registry.SetStatisticsAreaChecked(QString::fromLatin1(AreaNames[i]), groups[i]->Checked());
    TBasePanel::OnDestroy();
}

// Without a user the labels keep what they last showed.
void TStatisticsFrm::UpdateData()
{
    TAgentUser* user = SessionUser();
    if (!user)
        return;
    const TStatistics& s = user->Statistics();
    SetTime(FTimeInWorkLevel, s.FTimeSinceWorklevelChange);
    SetTime(FTimeQueue, s.FSumTimeWorklevelQ);
    SetTime(FTimeInquiry, s.FSumTimeWorklevelI);
    SetTime(FTimePrivate, s.FSumTimeWorklevelP);
    SetCount(FCallsMadeErrand, s.FCallsMadeErrand);
    SetCount(FCallsMadeNoErrand, s.FCallsMadeNoErrand);
    SetCount(FCallsAnsErrand, s.FCallsAnsErrand);
    SetCount(FCallsAnsNoErrand, s.FCallsAnsNoErrand);
    SetCount(FIvrRequeued, s.FIvrCallsRequeued);
    SetCount(FNoErrandRequeued, s.FCallsNoErrandRequeued);
    SetCount(FIvrClosed, s.FIvrCallsClosed);
    SetTime(FErrandTimeIvr, s.FErrandTimeIvrCalls);
    SetTime(FAvgErrandTimeIvr, s.FAvgErrandTimeIvrCalls);
    SetCount(FMailsAns, s.FIncEmailsAns);
    SetCount(FMailsRequeued, s.FIncEmailsRequeued);
    SetCount(FMailsRequeuedAns, s.FIncEmailsRequeuedAns);
    SetCount(FMailsClosed, s.FIncEmailsClosed);
    SetTime(FErrandTimeMails, s.FErrandTimeIncEmails);
    SetTime(FErrandTimeCallb, s.FErrandTimeCallbCallsMade);
    SetCount(FCallbMade, s.FCallbCallsMade);
    SetCount(FCallbRequeued, s.FCallbCallsRequeued);
    SetTime(FErrandTimeCamp, s.FErrandTimeCampCallsMade);
    SetCount(FChatsAns, s.FIncChatsAns);
    SetCount(FChatsRequeued, s.FIncChatsRequeued);
    SetCount(FChatsRequeuedAns, s.FIncChatsRequeuedAns);
    SetCount(FChatsClosed, s.FIncChatsClosed);
    SetTime(FErrandTimeChats, s.FErrandTimeIncChats);

    // Filled with its signals blocked: the box selects the first item added, which would
    // overwrite the remembered campaign.
    const TCampaignStatisticList* list = s.CampaignStatistics();
    {
        const QSignalBlocker block(cbSelectCamp);
        cbSelectCamp->clear();
        int selected = 0;
        // Items are added in list order, so box index i is list index i. A null list leaves the
        // box empty.
        for (int i = 0; list && i < list->Count(); ++i)
            cbSelectCamp->addItem(list->Strings(i), list->Item(i)->DBName());
        // Searches from the end, so the last of several equal names wins. With three campaigns and
        // the remembered one at index 1, i = 2 fails and i = 1 is selected; with no match,
        // selected stays 0.
        for (int i = cbSelectCamp->count() - 1; i >= 0; --i)
            if (cbSelectCamp->itemData(i).toString() == GRememberedCampaign) {
                selected = i;
                break;
            }
        cbSelectCamp->setCurrentIndex(cbSelectCamp->count() > 0 ? selected : -1);
    }
    // Called by hand because the blocked signals did not run it; without this the campaign rows
    // would still show the figures from before the refill.
    dgbCampOnChange();
}

// Fills the six rows that depend on the chosen campaign. The campaign task time is not among them:
// UpdateData sets it from the overall statistics.
void TStatisticsFrm::dgbCampOnChange()
{
    TAgentUser* user = SessionUser();
    const TCampaignStatisticList* list = user ? user->Statistics().CampaignStatistics() : nullptr;
    // Selected is an item whose text the box shows: typed text that names none selects nothing.
    int index = cbSelectCamp->currentIndex();
    // Typing leaves the current index on the old item. With "Spring" selected and "Spr" typed, the
    // texts differ and the index becomes -1.
    if (index >= 0 && cbSelectCamp->currentText() != cbSelectCamp->itemText(index))
        index = -1;
    if (!list || index < 0 || index >= list->Count()) {
        // Blank rather than 0, so that no selection cannot be read as a campaign without calls.
        // The remembered campaign is left alone.
        for (QLabel* l :
             {FCampCallsMade, FCampRequeued, FCampClose, FCampDeclined, FCampInapplicable, FCampHitrate})
            l->clear();
        return;
    }
    const TCampaignStatistics* c = list->Item(index);
    GRememberedCampaign = c->DBName();
    SetCount(FCampCallsMade, c->FCampCallsMadeAgent);
    SetCount(FCampRequeued, c->FCampCallsRequeued);
    SetCount(FCampClose, c->FCampRecordsFeedbackClose);
    SetCount(FCampDeclined, c->FCampRecordsFeedbackDeclined);
    SetCount(FCampInapplicable, c->FCampRecordsFeedbackInapplicable);
    FCampHitrate->setText(c->GetHitrate());
}

// Only asks for new figures; the labels change when UpdateData runs.
void TStatisticsFrm::btnUpdateClick()
{
    if (TAgentUser* user = SessionUser())
        user->Statistics().Update(user->UserName());
}

void TStatisticsFrm::btnOkClick()
{
    SelfClose();
}
