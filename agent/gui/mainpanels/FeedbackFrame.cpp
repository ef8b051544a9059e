/*
 * Lets an agent report how a contact ended and sends that report as one feedback message. OnCreate
 * builds and wires the rows, UpdateData ties the panel to the active contact by id, and
 * ConfigForCallBack or ConfigForCampaign opens the rows that the chosen status needs. Changes to
 * number, route and editors run through UpdateOkButton, and btnOkClick checks the fields again
 * before it fills the key/value list. The contact-data editors save on their own path, from
 * EditOnChange through a pause timer to EditDone. FFeedbackStatus, FCurrentContactsType and
 * FBaseContactId are the state these steps share; SaveFeedbackData and RestoreFromCache keep it
 * per contact in the host's cache.
 */
#include "agent/gui/mainpanels/FeedbackFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/maincores/FeedbackCacheU.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/ValueSetU.h"
#include "gui/dialogs/QxMainFrmIntf.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimeEdit>
#include <QTimer>

#include <exception>
#include <QVBoxLayout>

namespace
{

const QString Module = QStringLiteral("TFeedbackFrm");

void LogError(const QString& Function, const QString& Text)
{
    Log(TLogType::Error, Module, Function, Text);
}
void LogDebug(const QString& Function, const QString& Text)
{
    Log(TLogType::Debug, Module, Function, Text);
}

// A labelled row of the panel.
QWidget* Row(QWidget* Parent, QLabel* Label, QWidget* Field)
{
    // The layout makes Label and Field children of the new row, so hiding the row hides both.
    // Label may be null, as for the check box, which carries its own text.
    auto* row = new QWidget(Parent);
    auto* l = new QVBoxLayout(row);
    l->setContentsMargins(4, 2, 4, 2);
    if (Label) {
        Label->setBuddy(Field);
        l->addWidget(Label);
    }
    l->addWidget(Field);
    return row;
}

// Builds the text for dateTimeStart and dateTimeStop. Seconds are written out although the editors
// show HH:mm, so 14:05 becomes 14:05:00 after the date.
QString DbDateTime(const QDate& Date, const QTime& Time)
{
    return QDateTime(Date, QTime(Time.hour(), Time.minute(), Time.second()))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// These keys pick the contact values shown in the editors. btnOkClick spells the same keys again
// as literals, so a renamed key has to change in both places.
const QString OutcomeKey = QStringLiteral("outcome");
const QString CidKey = QStringLiteral("Cid");
const QString TaskNumberKey = QStringLiteral("taskNumber");
const QString CommentKey = QStringLiteral("comment");
// The contact-source type whose descriptions name the editors.
const QString CallbackType = QStringLiteral("callback");

// Creates no widgets: they come into being in OnCreate, which therefore has to run before the
// methods that configure or read the fields.
TFeedbackFrm::TFeedbackFrm(TPanelManager* Owner) : TBasePanel(Owner) {}

TFeedbackFrm::~TFeedbackFrm()
{
    // Children going away move the focus: nothing of this panel answers that any more.
    disconnect(qApp, nullptr, this, nullptr);
    // The timer is created in OnCreate, hence the test for a panel that never got that far.
    if (tmrEditDone)
        tmrEditDone->stop();
    // The data items belong to the panel's members and are freed before QWidget's destructor
    // deletes the child editors. Unbinding first keeps the editors from holding pointers to freed
    // items.
    UnbindEditors();
}

// This text is both the label of the last cbDomain entry and its identity: AddRoute compares the
// selected text with it, and SetDomainState and SetValuesForReschedule find the entry by it.
QString TFeedbackFrm::PersonalQueueText()
{
    return QStringLiteral("- Personal queue/waiting list -");
}

// Works in a fixed order: build the widgets, fill the route list, set the clock defaults, bind the
// contact, close the fields, and connect the change handlers last. The fields can thus be filled
// without the handlers reacting to half-built state.
void TFeedbackFrm::OnCreate()
{
    TBasePanel::OnCreate();
    FRescheduleInitiated = false;
    FStoreMode = smClassName;
    SetCaption(QStringLiteral("Feedback"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lblStatus = new QLabel(QStringLiteral("Feedback"), this);
    lblStatus->setTextFormat(Qt::PlainText);
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->setMaxVisibleItems(15);
    // The row widgets, not the single fields, are what the Set...State methods show and hide.
    pnlStatus = Row(this, lblStatus, cbStatus);

    lblOutgoingAddress = new QLabel(QStringLiteral("New phone number"), this);
    edtOutgoingAddress = new QLineEdit(this);
    edtOutgoingAddress->setObjectName(QStringLiteral("edtOutgoingAddress"));
    pnlOutgoingAddress = Row(this, lblOutgoingAddress, edtOutgoingAddress);

    lblDomain = new QLabel(QStringLiteral("Route to"), this);
    cbDomain = new QComboBox(this);
    cbDomain->setObjectName(QStringLiteral("cbDomain"));
    pnlDomain = Row(this, lblDomain, cbDomain);

    chReestablishPersonally = new QCheckBox(QStringLiteral("Reestablish personally"), this);
    pnlReestablishPersonally = Row(this, nullptr, chReestablishPersonally);

    gbTimeInterval = new QGroupBox(this);
    auto* grid = new QGridLayout(gbTimeInterval);
    lblTimeInterval =
        new QLabel(QStringLiteral("Time interval when contact should be initiated"), gbTimeInterval);
    lblStartTime = new QLabel(QStringLiteral("Start time"), gbTimeInterval);
    dtpStartDate = new QDateEdit(gbTimeInterval);
    dtpStartTime = new QTimeEdit(gbTimeInterval);
    dtpStartTime->setDisplayFormat(QStringLiteral("HH:mm"));
    lblStopTime = new QLabel(QStringLiteral("Stop time"), gbTimeInterval);
    dtpStopDate = new QDateEdit(gbTimeInterval);
    dtpStopTime = new QTimeEdit(gbTimeInterval);
    dtpStopTime->setDisplayFormat(QStringLiteral("HH:mm"));
    lblStartTime->setBuddy(dtpStartDate);
    lblStopTime->setBuddy(dtpStopDate);
    grid->addWidget(lblTimeInterval, 0, 0, 1, 3);
    grid->addWidget(lblStartTime, 1, 0);
    grid->addWidget(dtpStartDate, 1, 1);
    grid->addWidget(dtpStartTime, 1, 2);
    grid->addWidget(lblStopTime, 2, 0);
    grid->addWidget(dtpStopDate, 2, 1);
    grid->addWidget(dtpStopTime, 2, 2);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    // Not a stop of its own: Tab goes from the fields above straight into the editors (the box would
    // take the focus as a nameless pane).
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because QScrollArea::setWidget takes ownership of it further down.
    auto* editors = new QWidget;
    auto* el = new QVBoxLayout(editors);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(2);
    cbFrmOutcome = new TComboFrm(editors);
    cbFrmOutcome->setObjectName(QStringLiteral("cbFrmOutcome"));
    edtFrmCid = new TEditFrm(editors);
    edtFrmCid->setObjectName(QStringLiteral("edtFrmCid"));
    edtFrmTaskNumber = new TEditFrm(editors);
    edtFrmTaskNumber->setObjectName(QStringLiteral("edtFrmTaskNumber"));
    memoFrmComment = new TMemoFrm(editors);
    memoFrmComment->setObjectName(QStringLiteral("memoFrmComment"));
    memoFrmComment->setMinimumHeight(41);
    memoFrmComment->SetMaxData(512);
    el->addWidget(cbFrmOutcome);
    el->addWidget(edtFrmCid);
    el->addWidget(edtFrmTaskNumber);
    // The comment takes the room left.
    el->addWidget(memoFrmComment, 1);
    ScrollBox1->setWidget(editors);
    tmrEditDone = new QTimer(this);
    // One second without a change ends an edit. EditOnChange restarts the interval on each change,
    // and EditDone stops the timer, which would otherwise keep firing.
    tmrEditDone->setInterval(1000);
    connect(tmrEditDone, &QTimer::timeout, this, [this] { EditDone(); });

    auto* buttons = new QWidget(this);
    auto* bl = new QHBoxLayout(buttons);
    btnScheduleNewContact = new QPushButton(QStringLiteral("Schedule new contact..."), buttons);
    btnOk = new QPushButton(QStringLiteral("OK"), buttons);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setEnabled(false);
    bl->addWidget(btnScheduleNewContact);
    bl->addStretch();
    bl->addWidget(btnOk);
    connect(btnScheduleNewContact, &QPushButton::clicked, this, [this] {
        if (IMainPanelHost* host = MainPanelHost())
            host->ScheduleNewContact(this);
    });
    // OK is the default while enabled: Return or Enter with the focus inside the panel.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Return and the keypad's Enter are different keys in Qt, so each gets its own shortcut.
        // The context limits them to focus inside this panel, and the enabled test makes them obey
        // the same rule as the button.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (btnOk->isEnabled())
                btnOk->click();
        });
    }

    layout->addWidget(pnlStatus);
    layout->addWidget(pnlOutgoingAddress);
    layout->addWidget(pnlDomain);
    layout->addWidget(pnlReestablishPersonally);
    layout->addWidget(gbTimeInterval);
    // The stretch factor gives spare height to the scroll area, while the rows above and the
    // buttons below keep their natural height.
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(buttons);

    // The status box shows the missing-data colour until a status is chosen.
    cbStatus->setStyleSheet(QStringLiteral("QComboBox { background-color: #FFD5D7; }"));

    IMainPanelHost* host = MainPanelHost();
    if (host)
        FDomains = host->RescheduleDomains();
    // Each pair holds the domain's identifier first and its display text second. The box shows the
    // second; AddRoute turns the selected text back into the first.
    for (const auto& d : FDomains)
        cbDomain->addItem(d.second);
    cbDomain->addItem(PersonalQueueText());
    // A combo box selects its first item as soon as one is added to an empty list. Resetting to -1
    // makes the agent choose a route, since -1 is what the OK rules read as no route.
    cbDomain->setCurrentIndex(-1);

    // The default times follow the database clock where it can be read. If that fails, the error
    // is logged and the local clock is used, so the fields still get valid values.
    QDateTime now;
    if (!host || !host->DateTimeGetNow(now)) {
        LogError(QStringLiteral("OnCreate"), QStringLiteral("Failed to get database time"));
        now = QDateTime::currentDateTime();
    }
    // Kept as the base from which SetTimeIntervalState recomputes the defaults each time the
    // interval is closed, so it has to be set before the first call to that method below.
    FCurrentDateTime = now;
    dtpStartTime->setTime(now.time());
    dtpStopTime->setTime(now.addSecs(3600).time());
    dtpStartDate->setDate(now.date());
    // The stop date comes from the same sum as the stop time, so an interval that crosses midnight
    // stays in order: a start at 23:30 gives 00:30 on the next day.
    dtpStopDate->setDate(now.addSecs(3600).date());
    // The earliest time holds only while today is chosen (tomorrow morning stays choosable).
    dtpStartDate->setMinimumDate(now.date());
    dtpStopDate->setMinimumDate(now.date());

    // Binds the contact before the states are set, because several of the Set...State methods look
    // it up through BaseContact().
    UpdateData();
    SetOutgoingAddressState(false, true);
    SetReestablishPersonallyState(false, false);
    SetDomainState(false, true);
    SetTimeIntervalState(false, true, true);
    SetOutcomeState(false, true);
    SetCidState(false, true);
    SetTaskNumberState(false, true);
    SetCommentState(false, true);
    UpdateOkButton();

    // Brings back the height that OnDestroy stored under this panel's name.
    if (IContactDataAgent* agent = ContactDataAgent())
        SetDesiredHeight(agent->GetSupportFunctionDesiredHeight(Name()));
    // The four editors share the same handlers. A change marks the editor as pending in
    // FLastEditor, and leaving an editor saves the pending text at once instead of waiting for the
    // timer.
    for (TBaseControlFrm* frame :
         std::initializer_list<TBaseControlFrm*>{cbFrmOutcome, edtFrmCid, edtFrmTaskNumber, memoFrmComment}) {
        frame->OnChange = [this](TBaseControlFrm* Sender) { EditOnChange(Sender); };
        frame->OnExit = [this](TBaseControlFrm*) { EditDone(); };
    }
    // Leaving the panel is the focus crossing its border, never a window activation.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
        if (Old && isAncestorOf(Old) && !(Now && isAncestorOf(Now)))
            FrameExit();
    });

    // Comparing with FFeedbackStatus skips a reconfiguration when the box merely catches up with a
    // status already set, as in SetValuesForReschedule. An index of -1 is ignored, so clearing the
    // selection leaves the fields as they are.
    connect(cbStatus, &QComboBox::currentIndexChanged, this, [this] {
        const TFeedbackStatus s = DisplayTextToFeedbackStatus(cbStatus->currentText());
        if (cbStatus->currentIndex() >= 0 && s != FFeedbackStatus)
            ConfigForCallBack(s);
    });
    // textEdited fires for the agent's typing but not for setText, so the character filter leaves
    // values from the contact or the cache alone. textChanged fires for both, which keeps the OK
    // button right after a programmatic fill too.
    connect(edtOutgoingAddress, &QLineEdit::textEdited, this, [this] { edtOutgoingAddressChange(); });
    connect(edtOutgoingAddress, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(cbDomain, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
    connect(dtpStartDate, &QDateEdit::dateChanged, this, [this] { dtpStartDateChange(); });
    connect(dtpStartTime, &QTimeEdit::timeChanged, this, [this] { dtpStartTimeChange(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    SetSignals(Signals() | SignalBit(tsInputRequired));
}

void TFeedbackFrm::OnDestroy()
{
    LogDebug(QStringLiteral("Destroy"), QStringLiteral("FEEDBACK IS DESTROYED"));
    if (tmrEditDone)
        tmrEditDone->stop();
    IContactDataAgent* agent = ContactDataAgent();
    // The height is stored when the automatic-minimising setting is on and a height is known; 0
    // counts as no height and does not overwrite the stored one.
    if (agent && DesiredHeight() != 0 && agent->Setting(QStringLiteral("auto_min_supfunc")) == QLatin1String("on"))
        agent->SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

// Looks the contact up by id on each call instead of keeping a pointer, so a contact that has left
// yields null rather than a stale object. Callers have to test the result; -1 means that no
// contact is bound.
TQxContact* TFeedbackFrm::BaseContact() const
{
    IMainPanelHost* host = MainPanelHost();
    return host && FBaseContactId != -1 ? host->GetCurrentContact(FBaseContactId) : nullptr;
}

bool TFeedbackFrm::FuncIsActive(TAgentFunction Func) const
{
    IMainPanelHost* host = MainPanelHost();
    return host && host->Agent() && host->Agent()->GetFuncIsActive(Func);
}

// The panel may stay bound to one contact while the agent switches to another. UpdateOkButton uses
// this test so that feedback is offered just while the bound contact is the active one.
bool TFeedbackFrm::IsActiveContact() const
{
    IMainPanelHost* host = MainPanelHost();
    TQxContact* active = host && host->Agent() ? host->Agent()->ActiveContact() : nullptr;
    return active && FBaseContactId != -1 && active->ContactId() == FBaseContactId;
}

// Rebinds the panel to whatever contact is active now. Without one, FBaseContactId becomes -1 and
// the editors are bound to empty values.
void TFeedbackFrm::UpdateData()
{
    IMainPanelHost* host = MainPanelHost();
    TQxContact* active = host && host->Agent() ? host->Agent()->ActiveContact() : nullptr;
    TQxContact* contact = active ? host->GetCurrentContact(active->ContactId()) : nullptr;
    FBaseContactId = contact ? contact->ContactId() : -1;
    // A closed number field stays empty: SetOutgoingAddressState clears it on closing and fills it
    // from the contact on opening.
    if (contact && edtOutgoingAddress->isEnabled())
        edtOutgoingAddress->setText(contact->GetUdataValue(QStringLiteral("outgoingAddress")));
    BindEditors();
}

void TFeedbackFrm::EnableSendFeedback()
{
    UpdateOkButton();
}

// Takes over values that changed on the contact, but for the bound contact alone. The items
// already bound get the new value and the editors reload from them; no new items are made, unlike
// in BindEditor.
void TFeedbackFrm::UpdateContactKeys(int ContactId)
{
    if (ContactId != FBaseContactId || FBaseContactId == -1)
        return;
    TQxContact* contact = BaseContact();
    if (!contact)
        return;
    const std::pair<TBaseControlFrm*, QString> editors[] = {
        {cbFrmOutcome, OutcomeKey}, {edtFrmCid, CidKey}, {edtFrmTaskNumber, TaskNumberKey}, {memoFrmComment, CommentKey}};
    for (const auto& [frame, key] : editors) {
        if ((frame == cbFrmOutcome && !HasOutcomeSet()) || !frame->ContactData())
            continue;
        // Typing not sent yet wins over the server's value: it is saved when the edit ends.
        if (frame == FLastEditor || frame->Saving())
            continue;
        // The item has to be updated before the editor reloads, because SetContactData takes no
        // value of its own. The mandatory check follows last, as it reads the text the editor now
        // shows.
        frame->ContactData()->SetValue(contact->GetUdataValueGUIName(key));
        frame->SetContactData();
        frame->MarkMissingData(frame->EntryPrinciple() == epMandatory && frame->EditorValue().isEmpty()
                               && frame->Enabled());
    }
    UpdateOkButton();
}

// Shows a status in the box without triggering the box's change handler, which would call
// ConfigForCallBack again. A status that is not listed gives index -1, and the background colour
// then stays as it was.
void TFeedbackFrm::SelectStatus(TFeedbackStatus Status)
{
    const QSignalBlocker block(cbStatus);
    cbStatus->setCurrentIndex(cbStatus->findText(FeedbackStatusDisplayText(Status)));
    if (cbStatus->currentIndex() >= 0)
        cbStatus->setStyleSheet(QString());
}

// Opens the fields for a callback contact from one table row per status. For example,
// fsCallRefusal gives {false, true, false, false}: the route opens, number, interval and the
// outcome group close, and the comment stays open. A status outside the table, such as fsUnknown,
// leaves the field states unchanged. The focus ends on the status box, so a call takes it away
// from wherever the agent was.
void TFeedbackFrm::ConfigForCallBack(int Status)
{
    const auto s = TFeedbackStatus(Status);
    FFeedbackStatus = s;
    FCurrentContactsType = ctCallback;
    SetCaption(QStringLiteral("Feedback"));
    lblTimeInterval->setText(QStringLiteral("Time interval when contact should be initiated"));
    btnScheduleNewContact->setVisible(true);
    SetReestablishPersonallyState(false, false);
    SetStatusState(true, true);
    SelectStatus(s);
    struct Row {
        bool Number, Route, Interval, Data;
    };
    // Stays empty for a status without a table row, which is how the code below tells "close
    // everything" from "change nothing".
    std::optional<Row> row;
    switch (s) {
    case fsNumberChanged:
    case fsFaxOrModemTone:
        row = Row{true, false, false, true};
        break;
    case fsReestablishLater:
        row = Row{true, true, true, true};
        break;
    case fsCallRefusal:
        row = Row{false, true, false, false};
        break;
    case fsTelephonyError:
        row = Row{false, false, false, false};
        break;
    case fsBusy:
    case fsWrongNumber:
    case fsNoAnswer:
    case fsAnsweringMachine:
    case fsEndContact:
    case fsCustomerNotReached:
        row = Row{false, false, false, true};
        break;
    default:
        break;
    }
    if (row) {
        SetOutgoingAddressState(row->Number, true);
        SetDomainState(row->Route, true);
        SetTimeIntervalState(row->Interval, true, true);
        // The comment is open in every row.
        SetDataEditorsState(row->Data, true, true);
    }
    UpdateOkButton();
    cbStatus->setFocus();
}

// Opens the fields for a campaign contact. Unlike the callback table, it first closes and hides
// everything and then opens what the status needs, so a status without a case ends with no field
// open. The status box is closed here and the status shows in the caption instead.
void TFeedbackFrm::ConfigForCampaign(int Status)
{
    const auto s = TFeedbackStatus(Status);
    FFeedbackStatus = s;
    FCurrentContactsType = ctCampaign;
    SetCaption(QStringLiteral("Feedback - ") + FeedbackStatusDisplayText(s));
    lblTimeInterval->setText(QStringLiteral("Time when contact should be initiated"));
    btnScheduleNewContact->setVisible(false);
    UpdateOkButton();
    SetStatusState(false, false);
    SetOutgoingAddressState(false, false);
    SetDomainState(false, false);
    SetReestablishPersonallyState(false, false);
    // Closing also resets the times to their defaults, so when fsReestablishLater reopens the
    // interval it starts from those, not from earlier input.
    SetTimeIntervalState(false, false, true);
    SetDataEditorsState(false, false, false);
    // The cast relies on OnCreate having installed a QVBoxLayout on the panel; a different layout
    // type there would break it.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    switch (s) {
    case fsNumberChanged:
    case fsFaxOrModemTone:
        SetOutgoingAddressState(true, true);
        SetCommentState(true, true);
        break;
    case fsReestablishLater:
        SetCommentState(true, true);
        // The stop fields are hidden because a campaign sends a start time alone; btnOkClick adds
        // no dateTimeStop on that path.
        SetTimeIntervalState(true, true, false);
        SetReestablishPersonallyState(true, true);
        SetOutgoingAddressState(true, true);
        // Rows read: new number, personally, time.
        layout->removeWidget(gbTimeInterval);
        // Each widget goes to position 0, so they are inserted in reverse reading order: the
        // interval first, then the check box above it, then the number above both.
        layout->insertWidget(0, gbTimeInterval);
        layout->removeWidget(pnlReestablishPersonally);
        layout->insertWidget(0, pnlReestablishPersonally);
        layout->removeWidget(pnlOutgoingAddress);
        layout->insertWidget(0, pnlOutgoingAddress);
        break;
    case fsCallRefusal:
        SetReestablishPersonallyState(true, true);
        SetCommentState(true, true);
        break;
    default:
        break;
    }
    UpdateOkButton();
    // Gives the focus to the first field that is open and shown. For fsCallRefusal the number is
    // closed, so the check box gets it. The memo needs the extra test because its frame tracks an
    // enabled state of its own.
    for (QWidget* w : std::initializer_list<QWidget*>{edtOutgoingAddress, chReestablishPersonally, dtpStartDate,
                                                      memoFrmComment->Memo1})
        if (w->isEnabled() && !w->isHidden() && w->isVisibleTo(this)
            && !(w == memoFrmComment->Memo1 && !memoFrmComment->Enabled())) {
            w->setFocus();
            break;
        }
}

// Replaces the list of statuses and then puts the earlier selection back. Types that cannot be
// translated are logged and left out, so one bad entry does not cost the agent the rest of the
// list.
void TFeedbackFrm::SetAvailableFeedbackTypes(const QStringList& Types)
{
    // Read before the box is cleared, as the selection is lost with the items.
    const TFeedbackStatus selected =
        cbStatus->currentIndex() >= 0 ? DisplayTextToFeedbackStatus(cbStatus->currentText()) : fsUnknown;
    QStringList texts;
    for (const QString& t : Types) {
        const TFeedbackStatus s = StringToFeedbackStatus(t);
        if (s == fsUnknown) {
            LogError(QStringLiteral("SetAvailableFeedbackTypes"),
                     QStringLiteral("Invalid feedbackType: ") + t);
            continue;
        }
        texts << FeedbackStatusDisplayText(s);
    }
    // The box lists its items sorted.
    texts.sort(Qt::CaseInsensitive);
    {
        // Filling an empty box selects its first item. Without the blocker that would reach the
        // change handler and configure the panel for a status nobody chose.
        const QSignalBlocker block(cbStatus);
        cbStatus->clear();
        cbStatus->addItems(texts);
        cbStatus->setCurrentIndex(-1);
    }
    if (selected != fsUnknown) {
        // Configuring again, rather than just selecting, brings the fields into line with the
        // status; before either mode is set, the status is merely shown.
        if (FCurrentContactsType == ctCallback)
            ConfigForCallBack(selected);
        else if (FCurrentContactsType == ctCampaign)
            ConfigForCampaign(selected);
        else
            SelectStatus(selected);
    }
    SetSignals(Signals() | SignalBit(tsInputRequired));
}

void TFeedbackFrm::SetValuesForReschedule()
{
    FRescheduleInitiated = true;
    // Set before the item is added below: adding to an empty box selects the item and fires the
    // change handler, which then finds the same status and does nothing.
    FFeedbackStatus = fsReestablishLater;
    TQxContact* contact = BaseContact();
    if (contact && contact->CurrentContactsType() == ctCallback) {
        if (cbStatus->count() == 0)
            cbStatus->addItem(FeedbackStatusDisplayText(fsReestablishLater));
        ConfigForCallBack(fsReestablishLater);
        // Comes after ConfigForCallBack because SetDomainState may preselect a route of its own
        // there; a reschedule starts from the personal queue instead.
        cbDomain->setCurrentIndex(cbDomain->findText(PersonalQueueText()));
    }
    if (contact)
        edtOutgoingAddress->setText(contact->GetUdataValue(QStringLiteral("outgoingAddress")));
    UpdateOkButton();
}

// Stores the panel's choices under the bound contact's id for RestoreFromCache. The route is
// stored as an index into cbDomain, not as text.
void TFeedbackFrm::SaveFeedbackData()
{
    IMainPanelHost* host = MainPanelHost();
    if (!host)
        return;
    // A contact that has left (its outcome sent) keeps no record: nothing would ever read it.
    if (!BaseContact())
        return;
    TQxFeedbackWinData& d = host->FeedbackCache().CacheData(FBaseContactId);
    d.SetFeedbackStatus(FFeedbackStatus);
    d.SetCurrentContactsType(FCurrentContactsType);
    d.SetRescheduleInitiated(FRescheduleInitiated);
    d.SetDomain(cbDomain->currentIndex());
    d.SetOutgoingAddress(edtOutgoingAddress->text());
    d.SetReestablishPersonally(chReestablishPersonally->isChecked());
    d.SetWindowOpened(true);
}

void TFeedbackFrm::RestoreFromCache()
{
    IMainPanelHost* host = MainPanelHost();
    if (!host)
        return;
    // A copy: configuring may write the cache.
    const TQxFeedbackWinData d = host->FeedbackCache().CacheData(FBaseContactId);
    // The list comes first because the later steps look the status up in it. Single values follow
    // the configuring, which clears or prefills number and route and would overwrite them.
    SetAvailableFeedbackTypes(d.FeedbackTypes().value_or(QStringList()));
    FCurrentContactsType = d.CurrentContactsType();
    if (FCurrentContactsType == ctCallback)
        ConfigForCallBack(d.FeedbackStatus());
    else
        ConfigForCampaign(d.FeedbackStatus());
    FRescheduleInitiated = d.RescheduleInitiated();
    // An index beyond the present list falls back to no selection: a stored 5 with four entries
    // gives -1, while a stored -1 passes through unchanged.
    cbDomain->setCurrentIndex(d.Domain() < cbDomain->count() ? d.Domain() : -1);
    chReestablishPersonally->setChecked(d.ReestablishPersonally());
    SelectStatus(d.FeedbackStatus());
    edtOutgoingAddress->setText(d.OutgoingAddress());
    UpdateOkButton();
}

void TFeedbackFrm::SetStatusState(bool Enabled, bool Visible)
{
    cbStatus->setEnabled(Enabled);
    pnlStatus->setVisible(Visible);
}

// Closing the field clears it. Opening fills it from the contact only when it is empty, so a
// number the agent has typed survives a switch between two statuses that both keep the field open.
void TFeedbackFrm::SetOutgoingAddressState(bool Enabled, bool Visible)
{
    lblOutgoingAddress->setEnabled(Enabled);
    edtOutgoingAddress->setEnabled(Enabled);
    TQxContact* contact = BaseContact();
    if (!Enabled || !contact)
        edtOutgoingAddress->clear();
    else if (edtOutgoingAddress->text().isEmpty())
        edtOutgoingAddress->setText(contact->GetUdataValue(QStringLiteral("outgoingAddress")));
    pnlOutgoingAddress->setVisible(Visible);
}

// Opening ticks the box when the contact already names a target agent. The method never unticks
// it, so an existing tick outlasts closing and reopening.
void TFeedbackFrm::SetReestablishPersonallyState(bool Enabled, bool Visible)
{
    chReestablishPersonally->setEnabled(Enabled);
    if (Enabled)
        if (TQxContact* contact = BaseContact(); contact && !contact->PredefTargetAgentName().isEmpty())
            chReestablishPersonally->setChecked(true);
    pnlReestablishPersonally->setVisible(Visible);
}

// Opening preselects a route only if none is chosen yet. The contact's target domain is looked up
// among FDomains; with no domain but a target agent, the personal queue is taken. A domain that is
// not in the list leaves the box unselected. Closing drops the selection, so the next opening
// derives it afresh.
void TFeedbackFrm::SetDomainState(bool Enabled, bool Visible)
{
    lblDomain->setEnabled(Enabled);
    cbDomain->setEnabled(Enabled);
    TQxContact* contact = BaseContact();
    if (Enabled && cbDomain->currentIndex() < 0 && contact) {
        const QString domain = contact->PredefTargetDomain();
        if (!domain.isEmpty()) {
            for (const auto& d : FDomains)
                if (d.first == domain)
                    cbDomain->setCurrentIndex(cbDomain->findText(d.second));
        } else if (!contact->PredefTargetAgentName().isEmpty())
            cbDomain->setCurrentIndex(cbDomain->findText(PersonalQueueText()));
        if (cbDomain->currentIndex() >= 0)
            UpdateOkButton();
    } else if (!Enabled)
        cbDomain->setCurrentIndex(-1);
    pnlDomain->setVisible(Visible);
}

// Closing resets the fields to the defaults: start is FCurrentDateTime plus
// FReestablishLaterMinutes if that is positive, and stop is an hour after start. With 10:00 and 30
// minutes that gives 10:30 to 11:30. Opening keeps the values in place.
void TFeedbackFrm::SetTimeIntervalState(bool Enabled, bool Visible, bool ShowStop)
{
    if (!Enabled) {
        const QDateTime start = FReestablishLaterMinutes > 0
                                    ? FCurrentDateTime.addSecs(qint64(FReestablishLaterMinutes) * 60)
                                    : FCurrentDateTime;
        const QDateTime stop = start.addSecs(3600);
        // Keeps dtpStartDateChange and dtpStartTimeChange from moving the stop fields while the
        // four values are being set one by one.
        const QSignalBlocker b1(dtpStartDate), b2(dtpStartTime), b3(dtpStopDate), b4(dtpStopTime);
        dtpStartDate->setDate(start.date());
        dtpStartTime->setTime(start.time());
        dtpStopDate->setDate(stop.date());
        dtpStopTime->setTime(stop.time());
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblTimeInterval, lblStartTime, lblStopTime, gbTimeInterval,
                                         dtpStartDate, dtpStartTime, dtpStopDate, dtpStopTime})
        w->setEnabled(Enabled);
    gbTimeInterval->setVisible(Visible);
    for (QWidget* w : std::initializer_list<QWidget*>{lblStopTime, dtpStopDate, dtpStopTime})
        w->setVisible(ShowStop);
}

// Derives the button state from scratch, so it can be called after any change and in any order.
// The agent needs one of the two functions active and the bound contact must be the active one;
// then the status rules and the mandatory editors can still turn the button off.
void TFeedbackFrm::UpdateOkButton()
{
    bool enabled = (FuncIsActive(afFeedback) || FuncIsActive(afRescheduleContact)) && IsActiveContact();
    if (enabled) {
        TQxContact* contact = BaseContact();
        const bool callBackMode = FCurrentContactsType == ctCallback;
        const bool number = !edtOutgoingAddress->text().isEmpty();
        const bool route = !cbDomain->currentText().isEmpty() && cbDomain->currentIndex() >= 0;
        if (contact && contact->CurrentContactsType() == ctCallback && cbStatus->currentText().isEmpty())
            enabled = false;
        else
            switch (FFeedbackStatus) {
            case fsNumberChanged:
            case fsFaxOrModemTone:
                enabled = !callBackMode || number;
                break;
            case fsReestablishLater:
                enabled = callBackMode ? number && route : number;
                break;
            case fsCallRefusal:
                enabled = !callBackMode || route;
                break;
            default:
                break;
            }
        // Empty mandatory editors block OK for these five statuses alone; with fsBusy, for
        // instance, a missing outcome does not matter. The flags are set by MarkEditor, so it has
        // to run before this method, as EditOnChange does.
        if (enabled
            && (FFeedbackStatus == fsReestablishLater || FFeedbackStatus == fsEndContact || FFeedbackStatus == fsClose
                || FFeedbackStatus == fsDeclined || FFeedbackStatus == fsInapplicable))
            for (TBaseControlFrm* frame : std::initializer_list<TBaseControlFrm*>{cbFrmOutcome, edtFrmCid,
                                                                                  edtFrmTaskNumber, memoFrmComment})
                if (frame->MissingData())
                    enabled = false;
    }
    btnOk->setEnabled(enabled);
    btnOk->setDefault(enabled);
    btnOk->update();
}

void TFeedbackFrm::edtOutgoingAddressChange()
{
    // Digits, space and the usual dialling characters are let through; the set is built once, on
    // the first edit.
    static const TCharSet chars =
        TCharSet{u' ', u'#', u'(', u')', u'*', u'+', u'-', u'\b', u'\n', u'\r'} + TCharSet::Range('0', '9');
    FilterEditTextBySet(chars, edtOutgoingAddress, 0, 0, true, 0);
    UpdateOkButton();
}

// Pushes the stop date forward when the start date passes it. A stop date that is already equal or
// later is left alone, so a longer interval chosen by the agent is kept.
void TFeedbackFrm::dtpStartDateChange()
{
    if (dtpStopDate->date() < dtpStartDate->date())
        dtpStopDate->setDate(dtpStartDate->date());
}

// Compares the times of day without the dates: a start moved to 14:00 with the stop at 13:30 sets
// the stop to 15:00. btnOkClick compares the full dates and times before sending.
void TFeedbackFrm::dtpStartTimeChange()
{
    if (dtpStopTime->time() < dtpStartTime->time())
        dtpStopTime->setTime(dtpStartTime->time().addSecs(3600));
}

// Turns the selected route into two values of which one is filled: the personal queue gives an
// empty domain and the user's name, any other entry gives its domain identifier and an empty
// agent. Without a selection it tells the agent, leaves Data untouched and returns false. The
// caller must have checked that the host exists.
bool TFeedbackFrm::AddRoute(TKeyValueList& Data)
{
    IMainPanelHost* host = MainPanelHost();
    const QString text = cbDomain->currentIndex() >= 0 ? cbDomain->currentText() : QString();
    if (text.isEmpty()) {
        host->ShowInformation(QStringLiteral(
            "A queue or waiting list to which the contact should be routed must be selected."));
        return false;
    }
    QString domain, agent;
    if (text == PersonalQueueText())
        agent = host->UserName();
    else
        for (const auto& d : FDomains)
            if (d.second == text)
                domain = d.first;
    Data.SetAsIdentifier(QStringLiteral("predefTargetDomain"), domain);
    Data.SetAsLiteral(QStringLiteral("predefTargetAgentName"), agent);
    return true;
}

// Checks the fields for the current mode and status, builds the message and sends it. Each failed
// check shows its message and returns before the cache is touched, so the agent can correct the
// input and press OK again.
void TFeedbackFrm::btnOkClick()
{
    IMainPanelHost* host = MainPanelHost();
    if (!host || !host->Agent())
        return;
    TQxContact* contact = BaseContact();
    // The four values are read from the contact's own data rather than from the editors, and come
    // back empty when the contact has left.
    auto value = [contact](const char* Key) {
        return contact ? contact->GetUdataValue(QLatin1String(Key)) : QString();
    };
    const QString comment = value("comment"), outcome = value("outcome"), taskNumber = value("taskNumber"),
                  cid = value("Cid");
    const QString number = edtOutgoingAddress->text();
    const QString noNumber = QStringLiteral("Phone number has to be entered");
    const QDateTime start(dtpStartDate->date(), dtpStartTime->time());
    const QDateTime stop(dtpStopDate->date(), dtpStopTime->time());
    TKeyValueList data;
    auto dataItems = [&] {
        data.SetAsLiteral(QStringLiteral("Cid"), cid);
        data.SetAsLiteral(QStringLiteral("taskNumber"), taskNumber);
        data.SetAsLiteral(QStringLiteral("outcome"), outcome);
        data.SetAsLiteral(QStringLiteral("comment"), comment);
    };
    const TFeedbackStatus s = FFeedbackStatus;
    if (FCurrentContactsType == ctCallback) {
        switch (s) {
        case fsNumberChanged:
        case fsFaxOrModemTone:
            if (number.isEmpty()) {
                host->ShowInformation(noNumber);
                return;
            }
            dataItems();
            data.SetAsLiteral(QStringLiteral("outgoingAddress"), number);
            break;
        case fsReestablishLater: {
            if (number.isEmpty()) {
                host->ShowInformation(noNumber);
                return;
            }
            // A scratch list that serves just to check the route before the times are checked. Its
            // content is dropped; the route goes into data further down, once every check has
            // passed.
            TKeyValueList route;
            if (!AddRoute(route))
                return;
            if (!start.isValid() || !stop.isValid()) {
                host->ShowInformation(QStringLiteral("Invalid time format"));
                return;
            }
            // The start must lie strictly before the stop: 14:00 to 14:00 on the same day is
            // refused.
            if (!(start < stop)) {
                host->ShowInformation(QStringLiteral("Start time must be before stop time."));
                return;
            }
            dataItems();
            data.SetAsLiteral(QStringLiteral("outgoingAddress"), number);
            AddRoute(data);
            data.SetAsLiteral(QStringLiteral("dateTimeStart"), DbDateTime(start.date(), start.time()));
            data.SetAsLiteral(QStringLiteral("dateTimeStop"), DbDateTime(stop.date(), stop.time()));
            break;
        }
        case fsCallRefusal:
            if (cbDomain->currentIndex() < 0) {
                // Called here for its message alone: with no route selected it adds nothing to
                // data.
                AddRoute(data);
                return;
            }
            data.SetAsLiteral(QStringLiteral("comment"), comment);
            AddRoute(data);
            break;
        case fsTelephonyError:
            data.SetAsLiteral(QStringLiteral("comment"), comment);
            break;
        case fsBusy:
        case fsWrongNumber:
        case fsNoAnswer:
        case fsAnsweringMachine:
        case fsEndContact:
        case fsCustomerNotReached:
            dataItems();
            break;
        default:
            break;
        }
    } else {
        // An unticked box sends an empty agent name rather than leaving the key out.
        const QString personal = chReestablishPersonally->isChecked() ? host->UserName() : QString();
        switch (s) {
        case fsNumberChanged:
        case fsFaxOrModemTone:
            data.SetAsLiteral(QStringLiteral("comment"), comment);
            data.SetAsLiteral(QStringLiteral("outgoingAddress"), number);
            break;
        case fsReestablishLater:
            if (number.isEmpty()) {
                host->ShowInformation(noNumber);
                return;
            }
            if (!start.isValid()) {
                host->ShowInformation(QStringLiteral("Invalid time format"));
                return;
            }
            data.SetAsLiteral(QStringLiteral("comment"), comment);
            data.SetAsLiteral(QStringLiteral("outgoingAddress"), number);
            data.SetAsLiteral(QStringLiteral("predefTargetAgentName"), personal);
            data.SetAsLiteral(QStringLiteral("dateTimeStart"), DbDateTime(start.date(), start.time()));
            break;
        case fsCallRefusal:
            data.SetAsLiteral(QStringLiteral("comment"), comment);
            data.SetAsLiteral(QStringLiteral("predefTargetAgentName"), personal);
            break;
        default:
            break;
        }
    }
    TQxContact* active = host->Agent()->ActiveContact();
    // Falls back to the active contact when the bound one can no longer be found, and to -1 when
    // there is none either.
    const int id = contact ? contact->ContactId() : (active ? active->ContactId() : -1);
    data.SetAsIdentifier(QStringLiteral("status"), FeedbackStatusToString(s));
    data.SetAsInteger(QStringLiteral("contactId"), id);
    if (FRescheduleInitiated)
        host->OpenAnnouncedDomain();
    // Done before sending, as FBaseContactId may be gone with the panel once the wait returns.
    // What follows uses locals and the free LogError function.
    host->FeedbackCache().DelContactId(FBaseContactId);
    // The wait may close this panel: nothing of it is touched afterwards.
    if (!host->Agent()->SendLockAndWait(std::make_unique<MFeedback>(data)))
        LogError(QStringLiteral("btnOkClick"), QStringLiteral("Failed to send feedback"));
}

// ---- the contact-data editors -------------------------------------------------------------------

bool TFeedbackFrm::HasOutcomeSet() const
{
    IQxMainFrm* mf = MainFrm();
    return mf && mf->GetHasValueSet(OutcomeKey);
}

// Without an agent interface the answer is no, which keeps the editors closed in SetEditorState.
bool TFeedbackFrm::CanChangeContactData() const
{
    IContactDataAgent* agent = ContactDataAgent();
    return agent && agent->CanChangeContactData();
}

void TFeedbackFrm::UnbindEditors()
{
    // Forgets pending typing as well, so a later EditDone has nothing to save through an unbound
    // editor.
    FLastEditor = nullptr;
    for (TBaseControlFrm* frame :
         std::initializer_list<TBaseControlFrm*>{cbFrmOutcome, edtFrmCid, edtFrmTaskNumber, memoFrmComment})
        if (frame)
            frame->SetContactDataItem(nullptr);
}

// Gives the editor a fresh item holding the contact's current value. An editor with unsent typing
// is skipped, since rebinding would replace that text. Without a contact the item holds an empty
// value, and without a description the key itself serves as the label.
void TFeedbackFrm::BindEditor(TBaseControlFrm* Frame, const QString& Key, std::unique_ptr<TQxContactData>& Item)
{
    if (Frame == FLastEditor)
        return;
    TQxContact* contact = BaseContact();
    IQxMainFrm* mf = MainFrm();
    const QString value = contact ? contact->GetUdataValueGUIName(Key) : QString();
    const QString gui = mf ? mf->GetGuiDescForContactData(CallbackType, Key) : QString();
    auto item = std::make_unique<TQxContactData>(value, Key, true, gui.isEmpty() ? Key : gui, nullptr);
    item->SetSaved();
    // The editor lets go of the old item before it is freed.
    Frame->SetContactDataItem(item.get());
    Item = std::move(item);
    // Whether a field is mandatory depends on the contact's source type and its Errand value. This
    // step can raise the editor to mandatory but does not lower it.
    if (contact && mf) {
        const QString errand = contact->GetUdataValue(QStringLiteral("Errand"));
        if (TContactDataPanelKey* key = mf->GetPanelKey(contact->ContactSourceType(), Key);
            key && key->GetEntryPrinciple(errand) == epMandatory)
            Frame->SetEntryPrinciple(epMandatory);
    }
    Frame->SetContactData();
}

// Binds the four editors to the current contact. It can run again for the same contact, which is
// why pending typing and the value set already loaded are both kept.
void TFeedbackFrm::BindEditors()
{
    // A save waiting for the server keeps its item; the next state binds again.
    if (!cbFrmOutcome || FSaving)
        return;
    TQxContact* contact = BaseContact();
    // Typing not sent yet stays with its editor while the panel reports on the same contact.
    const bool keepTyping = FLastEditor && FBoundContactId == FBaseContactId;
    if (!keepTyping) {
        tmrEditDone->stop();
        FLastEditor = nullptr;
    }
    FBoundContactId = FBaseContactId;
    IQxMainFrm* mf = MainFrm();
    if (HasOutcomeSet()) {
        // The value set is loaded once per editor; later calls skip this block and just rebind the
        // value.
        if (!cbFrmOutcome->ValueSet()) {
            TValueSet* set = mf->GetValueSet(OutcomeKey);
            // Starting from the whole set means that an exception in Limited still leaves a usable
            // list to offer.
            TValueSet* limited = set;
            const QString errand = contact ? contact->GetUdataValue(QStringLiteral("Errand")) : QString();
            if (set)
                try {
                    limited = set->Limited(errand);
                } catch (const std::exception& e) {
                    // The key's whole set is offered; the editors go on.
                    LogError(QStringLiteral("UpdateData"),
                             QStringLiteral("Failed to read the value limitations: ") + QString::fromUtf8(e.what()));
                }
            cbFrmOutcome->SetValueSet(limited);
            TContactDataPanelKey* key = contact ? mf->GetPanelKey(contact->ContactSourceType(), OutcomeKey) : nullptr;
            if (key && key->GetEntryPrinciple(errand) == epMandatory)
                cbFrmOutcome->SetEntryPrinciple(epMandatory);
            else
                cbFrmOutcome->AddEmpty();
        }
        BindEditor(cbFrmOutcome, OutcomeKey, FOutcomeItem);
    } else
        cbFrmOutcome->hide();
    BindEditor(edtFrmCid, CidKey, FCidItem);
    BindEditor(edtFrmTaskNumber, TaskNumberKey, FTaskNumberItem);
    BindEditor(memoFrmComment, CommentKey, FCommentItem);
}

// Flags an editor that is shown, open, mandatory and empty. isHidden() is used because isVisible()
// is also false while a parent is not yet on screen, which would lose the mark during OnCreate.
void TFeedbackFrm::MarkEditor(TBaseControlFrm* Frame)
{
    Frame->MarkMissingData(!Frame->isHidden() && Frame->Enabled() && Frame->EntryPrinciple() == epMandatory
                           && Frame->EditorValue().isEmpty());
}

void TFeedbackFrm::SetEditorState(TBaseControlFrm* Frame, bool Enabled, bool Visible)
{
    // An editor opens only if the agent may change contact data at all, whatever the status asks
    // for. The mark comes last because it reads both states set here.
    Frame->SetEnabled(Enabled && CanChangeContactData());
    Frame->setVisible(Visible);
    MarkEditor(Frame);
}

void TFeedbackFrm::SetOutcomeState(bool Enabled, bool Visible)
{
    if (!HasOutcomeSet()) {
        cbFrmOutcome->hide();
        return;
    }
    // Opened again: the contact's current outcome, unless the agent's typing waits to be sent.
    if (Enabled && !cbFrmOutcome->Enabled() && cbFrmOutcome->ContactData() && FLastEditor != cbFrmOutcome)
        if (TQxContact* contact = BaseContact()) {
            cbFrmOutcome->ContactData()->SetValue(contact->GetUdataValueGUIName(OutcomeKey));
            cbFrmOutcome->SetContactData();
        }
    SetEditorState(cbFrmOutcome, Enabled, Visible);
}

// Data governs outcome, Cid and task number together, while the comment has its own switch: a
// callback refusal closes the first three and leaves the comment open.
void TFeedbackFrm::SetDataEditorsState(bool Data, bool Comment, bool Visible)
{
    SetOutcomeState(Data, Visible);
    SetCidState(Data, Visible);
    SetTaskNumberState(Data, Visible);
    SetCommentState(Comment, Visible);
}

// Restarting the timer pushes the save back with each change: changes at 0.0 and 0.6 seconds lead
// to one save at about 1.6 seconds.
void TFeedbackFrm::EditOnChange(TBaseControlFrm* Sender)
{
    tmrEditDone->stop();
    FLastEditor = Sender;
    tmrEditDone->start();
    MarkEditor(Sender);
    UpdateOkButton();
}

// Saves the pending editor; it is reached from the timer and from leaving an editor. A call during
// a running save returns at once and leaves FLastEditor set, so that typing is picked up again at
// the end.
void TFeedbackFrm::EditDone()
{
    tmrEditDone->stop();
    if (!FLastEditor || FSaving)
        return;
    if (FBaseContactId == -1) {
        LogError(QStringLiteral("EditDone"), QStringLiteral("Not bound to any contact"));
        FLastEditor = nullptr;
        return;
    }
    QPointer<TBaseControlFrm> editor = FLastEditor;
    // Cleared before the save, so a value found here afterwards can only come from typing during
    // the wait.
    FLastEditor = nullptr;
    // Turns null if the panel is destroyed during the wait; the members must not be touched in
    // that case, not even to reset FSaving.
    QPointer<TFeedbackFrm> self(this);
    FSaving = true;
    // The wait may close this panel.
    editor->SaveContactData(FBaseContactId);
    if (!self)
        return;
    FSaving = false;
    // Typed during the wait: saved after the usual pause.
    if (FLastEditor && !tmrEditDone->isActive())
        tmrEditDone->start();
}

// Takes away the default mark but leaves the button enabled; the next UpdateOkButton sets the mark
// again if OK is allowed.
void TFeedbackFrm::FrameExit()
{
    try {
        btnOk->setDefault(false);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("FrameExit"), QString::fromUtf8(e.what()));
    }
}
