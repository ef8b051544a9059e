/*
 * Lets the user set, plan, edit or remove an activity for one or more persons in a non-modal
 * dialog that deletes itself on closing. OpenSetPresenceDialog creates it, and Initialize fills it
 * in a fixed order: times, layout, choices, edited activity, type list, then recipients and size.
 * User changes to the pickers pass through StartChange and StopChange, which keep start and stop
 * at or after FStartEarliest and FStopEarliest; FSetting marks the code's own picker changes so
 * these handlers ignore them. Apply turns the controls into requests for the session's Send
 * callback. Every closing path ends in done, guarded by FClosing.
 */
#include "agent/gui/people/SetAttMsgForm.h"

#include "gui/dialogs/DateTimePickerU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString Module = QStringLiteral("TSetAttMsgFrm");
constexpr int DesignWidth = 366;
constexpr int DesignHeight = 404;
constexpr int MaxWidth = 500;
// TDateTime counts days, so minutes are divided by 1440: five minutes is about 0.00347. The result
// can be added straight to a TDateTime.
constexpr double FiveMinutes = 5 / 1440.0;

// Joins the display texts in the order given, for example "A, B"; an empty list gives an empty
// string. The pointers are used without a null check, so callers must pass existing persons.
QString Names(const std::vector<TPerson*>& Persons)
{
    QStringList names;
    for (TPerson* p : Persons)
        names << p->GetDisplayText();
    return names.join(QStringLiteral(", "));
}

// Shows its text literally. QLabel's default format would detect and render text that looks like
// rich text.
QLabel* PlainLabel(const QString& Text, QWidget* Parent)
{
    auto* l = new QLabel(Text, Parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Picker values compared by whole seconds.
long long Seconds(TDateTime V) { return std::llround(V * 86400.0); }

} // namespace

// Builds the controls once, with nothing specific to a person; Initialize does that part. The
// signals are connected at the end, so the initial unticking and checking above them does not run
// handlers that rely on state not yet filled in.
TSetAttMsgFrm::TSetAttMsgFrm(TSetAttMsgSession Session, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FSession(std::move(Session))
{
    setObjectName(QStringLiteral("SetAttMsgFrm"));
    setWindowTitle(QStringLiteral("Set activity"));
    resize(DesignWidth, DesignHeight);
    setMaximumWidth(MaxWidth);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnlCenter = new QWidget(this);
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    auto* center = new QVBoxLayout(pnlCenter);
    center->setContentsMargins(8, 8, 8, 4);
    rbRemoveActivity = new QRadioButton(QStringLiteral("No activity"), pnlCenter);
    rbRemoveActivity->setObjectName(QStringLiteral("rbRemoveActivity"));
    center->addWidget(rbRemoveActivity);

    gbSetActivity = new QGroupBox(QStringLiteral("Set activity"), pnlCenter);
    gbSetActivity->setObjectName(QStringLiteral("gbSetActivity"));
    // The change choice sits on the group's caption line; it has no caption of its own and is
    // named by the group's.
    gbSetActivity->setStyleSheet(QStringLiteral("QGroupBox::title { padding-left: 20px; }"));
    rbChangeActivity = new QRadioButton(gbSetActivity);
    rbChangeActivity->setObjectName(QStringLiteral("rbChangeActivity"));
    rbChangeActivity->setAccessibleName(gbSetActivity->title());
    rbChangeActivity->move(6, 0);
    rbChangeActivity->setChecked(true);
    // The two choices live on different parents: one group keeps them exclusive.
    auto* choices = new QButtonGroup(this);
    // Qt's automatic exclusivity of radio buttons works only among siblings of one parent, so
    // without this group both choices could be checked at once.
    choices->addButton(rbRemoveActivity);
    choices->addButton(rbChangeActivity);
    auto* grid = new QGridLayout(gbSetActivity);
    grid->setContentsMargins(8, 20, 8, 8);
    lblAttMsg = PlainLabel(QStringLiteral("Activity"), gbSetActivity);
    cbAttendantMsgType = new QComboBox(gbSetActivity);
    cbAttendantMsgType->setObjectName(QStringLiteral("cbAttendantMsgType"));
    lblAttMsg->setBuddy(cbAttendantMsgType);
    lblStartTime = PlainLabel(QStringLiteral("Start time"), gbSetActivity);
    dtpStartDate = new TDateTimePicker(gbSetActivity);
    dtpStartDate->setObjectName(QStringLiteral("dtpStartDate"));
    dtpStartDate->SetKind(dtkDate);
    dtpStartDate->SetShowCheckbox(true);
    dtpStartDate->SetChecked(false);
    dtpStartDate->setAccessibleName(QStringLiteral("Start date"));
    dtpStartTime = new TDateTimePicker(gbSetActivity);
    dtpStartTime->setObjectName(QStringLiteral("dtpStartTime"));
    dtpStartTime->SetKind(dtkTime);
    dtpStartTime->SetFormat(QStringLiteral("HH:mm"));
    dtpStartTime->setAccessibleName(QStringLiteral("Start time"));
    lblStartTime->setBuddy(dtpStartDate);
    lblStopTime = PlainLabel(QStringLiteral("Stop time"), gbSetActivity);
    dtpStopDate = new TDateTimePicker(gbSetActivity);
    dtpStopDate->setObjectName(QStringLiteral("dtpStopDate"));
    dtpStopDate->SetKind(dtkDate);
    dtpStopDate->SetShowCheckbox(true);
    dtpStopDate->SetChecked(false);
    dtpStopDate->setAccessibleName(QStringLiteral("Stop date"));
    dtpStopTime = new TDateTimePicker(gbSetActivity);
    dtpStopTime->setObjectName(QStringLiteral("dtpStopTime"));
    dtpStopTime->SetKind(dtkTime);
    dtpStopTime->SetFormat(QStringLiteral("HH:mm"));
    dtpStopTime->setAccessibleName(QStringLiteral("Stop time"));
    lblStopTime->setBuddy(dtpStopDate);
    lblComment = PlainLabel(QStringLiteral("Comment"), gbSetActivity);
    edtComment = new QLineEdit(gbSetActivity);
    edtComment->setObjectName(QStringLiteral("edtComment"));
    edtComment->setMaxLength(512);
    lblComment->setBuddy(edtComment);
    grid->addWidget(lblAttMsg, 0, 0);
    grid->addWidget(cbAttendantMsgType, 0, 1, 1, 2);
    grid->addWidget(lblStartTime, 1, 0);
    grid->addWidget(dtpStartDate, 1, 1);
    grid->addWidget(dtpStartTime, 1, 2);
    grid->addWidget(lblStopTime, 2, 0);
    grid->addWidget(dtpStopDate, 2, 1);
    grid->addWidget(dtpStopTime, 2, 2);
    grid->addWidget(lblComment, 3, 0);
    grid->addWidget(edtComment, 3, 1, 1, 2);
    center->addWidget(gbSetActivity);
    root->addWidget(pnlCenter);

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    auto* info = new QVBoxLayout(pnlInfo);
    info->setContentsMargins(8, 0, 8, 4);
    lblRecipients = PlainLabel(QString(), pnlInfo);
    memRecipients = new QPlainTextEdit(pnlInfo);
    memRecipients->setObjectName(QStringLiteral("memRecipients"));
    memRecipients->setReadOnly(true);
    lblRecipients->setBuddy(memRecipients);
    lblNoActivity = PlainLabel(QString(), pnlInfo);
    memNoActivity = new QPlainTextEdit(pnlInfo);
    memNoActivity->setObjectName(QStringLiteral("memNoActivity"));
    memNoActivity->setReadOnly(true);
    lblNoActivity->setBuddy(memNoActivity);
    info->addWidget(lblRecipients);
    info->addWidget(memRecipients);
    info->addWidget(lblNoActivity);
    info->addWidget(memNoActivity);
    info->addStretch(0);
    pnlInfo->hide();
    // The stretch factor gives this panel the extra height when the dialog grows, which
    // ShareMemoHeights then divides between the two memos.
    root->addWidget(pnlInfo, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(38);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 4, 8, 6);
    buttons->addStretch(1);
    btnApply = new QPushButton(QStringLiteral("Apply"), pnlButtons);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    root->addWidget(pnlButtons);

    connect(rbRemoveActivity, &QRadioButton::clicked, this, &TSetAttMsgFrm::rbClick);
    connect(rbChangeActivity, &QRadioButton::clicked, this, &TSetAttMsgFrm::rbClick);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex. Code that selects
    // an entry must therefore call cbAttendantMsgTypeChange itself, as UpdateAttMsgForm does.
    connect(cbAttendantMsgType, &QComboBox::activated, this, &TSetAttMsgFrm::cbAttendantMsgTypeChange);
    // A check-box change by Space takes the same path as one by mouse: the picker reports both.
    connect(dtpStartDate, &TDateTimePicker::CheckedChanged, this, &TSetAttMsgFrm::dtpStartDateClick);
    connect(dtpStopDate, &TDateTimePicker::CheckedChanged, this, &TSetAttMsgFrm::dtpStopDateClick);
    connect(dtpStartDate, &QDateTimeEdit::dateTimeChanged, this, &TSetAttMsgFrm::StartChange);
    connect(dtpStartTime, &QDateTimeEdit::dateTimeChanged, this, &TSetAttMsgFrm::StartChange);
    connect(dtpStopDate, &QDateTimeEdit::dateTimeChanged, this, &TSetAttMsgFrm::StopChange);
    connect(dtpStopTime, &QDateTimeEdit::dateTimeChanged, this, &TSetAttMsgFrm::StopChange);
    connect(btnApply, &QPushButton::clicked, this, &TSetAttMsgFrm::btnApplyClick);
    // QDialog::reject ends in the virtual done, so cancelling uses the same closing path as
    // applying.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSetAttMsgFrm::~TSetAttMsgFrm()
{
    Log(TLogType::Debug, Module, QStringLiteral("TSetAttMsgFrm"), QStringLiteral("FormDestroy"));
}

bool TSetAttMsgFrm::Telepo() const { return FSession.AttendanceSystem == QLatin1StringView("telepo"); }

// Refreshes FCurrentDateTime and returns it. An absent callback throws into the same handler as a
// failed conversion, so both are logged under the caller's name and fall back to the session's
// local clock, or to Now() without one. The dialog thus stays usable without the server's time.
TDateTime TSetAttMsgFrm::ServerTime(const QString& Function)
{
    try {
        if (!FSession.DateTimeGetNow)
            throw std::runtime_error("no server time");
        FCurrentDateTime = DBDateTimeStrToDateTime(FSession.DateTimeGetNow());
    } catch (const std::exception&) {
        Log(TLogType::Error, Module, Function, QStringLiteral("Failed to get database time"));
        FCurrentDateTime = FSession.LocalNow ? FSession.LocalNow() : Now();
    }
    return FCurrentDateTime;
}

// Makes the current time the lower limit of both start and stop. The pickers' minimum covers whole
// days only; an earlier time on the same day is caught by StartChange and StopChange through the
// two Earliest fields.
void TSetAttMsgFrm::SetCurrentStartDateTime()
{
    const TDateTime now = ServerTime(QStringLiteral("SetCurrentStartDateTime"));
    FStartEarliest = now;
    FStopEarliest = now;
    dtpStartDate->SetMinDate(std::trunc(now));
    dtpStopDate->SetMinDate(std::trunc(now));
}

// Renews the stop's limit alone and leaves the start's limit untouched, so a duration can be
// recalculated without moving the start. It also refreshes FCurrentDateTime, which its callers
// read right afterwards.
void TSetAttMsgFrm::SetCurrentStopDateTime()
{
    const TDateTime now = ServerTime(QStringLiteral("SetCurrentStopDateTime"));
    FStopEarliest = now;
    dtpStopDate->SetMinDate(std::trunc(now));
}

// Takes the day from the date picker and the fraction of a day from the time picker, since a
// user's edit changes just one of them. A date of 45000.0 with a time value of 45123.375 gives
// 45000.375, which is 09:00 on day 45000.
TDateTime TSetAttMsgFrm::StartValue() const
{
    const TDateTime t = dtpStartTime->DateTime();
    return std::trunc(dtpStartDate->DateTime()) + (t - std::trunc(t));
}

TDateTime TSetAttMsgFrm::StopValue() const
{
    const TDateTime t = dtpStopTime->DateTime();
    return std::trunc(dtpStopDate->DateTime()) + (t - std::trunc(t));
}

// Writes the full value to both pickers, so that StartValue reads back one consistent moment.
// FSetting keeps the first write from running StartChange on a new date combined with an old time.
// The former flag is restored rather than cleared, so a nested call does not end the guard of an
// outer one.
void TSetAttMsgFrm::SetStartValue(TDateTime Value)
{
    const bool was = std::exchange(FSetting, true);
    dtpStartDate->SetDateTime(Value);
    dtpStartTime->SetDateTime(Value);
    FSetting = was;
}

// Same guard as in SetStartValue: StopChange must not judge the value while only one of the two
// pickers holds it.
void TSetAttMsgFrm::SetStopValue(TDateTime Value)
{
    const bool was = std::exchange(FSetting, true);
    dtpStopDate->SetDateTime(Value);
    dtpStopTime->SetDateTime(Value);
    FSetting = was;
}

QString TSetAttMsgFrm::AttMsgStartTime() const
{
    return StopTimeText(dtpStartDate->DateTime(), dtpStartTime->DateTime());
}

QString TSetAttMsgFrm::AttMsgStopTime() const { return StopTimeText(dtpStopDate->DateTime(), dtpStopTime->DateTime()); }

// Empty text means now. Unreadable text, or a moment already past, becomes five minutes from now:
// with a server time of 10:00, "09:30" of the same day gives 10:05. The write is guarded, so a
// caller that wants the stop to follow must call StartChange itself.
void TSetAttMsgFrm::SetAttMsgStartTime(const QString& Value)
{
    SetCurrentStartDateTime();
    TDateTime v = FCurrentDateTime;
    if (!Value.isEmpty()) {
        const bool ok = TryDBDateTimeStrToDateTime(Value, v);
        if (!ok)
            Log(TLogType::Error, Module, QStringLiteral("TSetAttMsgFrm.SetDateTimeControlsByStartTime"),
                QStringLiteral("Invalid DB date-time"), {Value});
        if (!ok || Seconds(v) < Seconds(FCurrentDateTime))
            v = FCurrentDateTime + FiveMinutes;
    }
    SetStartValue(v);
}

// Like the start, but an unreadable or past value becomes the current time without the five
// minutes: at 10:00, a stored stop of 09:30 gives 10:00. This also sets the stop's limit back to
// now, so a later start has to be applied after this call.
void TSetAttMsgFrm::SetAttMsgStopTime(const QString& Value)
{
    SetCurrentStopDateTime();
    TDateTime v = FCurrentDateTime;
    if (!Value.isEmpty()) {
        const bool ok = TryDBDateTimeStrToDateTime(Value, v);
        if (!ok)
            Log(TLogType::Error, Module, QStringLiteral("TSetAttMsgFrm.SetDateTimeControlsByStopTime"),
                QStringLiteral("Invalid DB date-time"), {Value});
        if (!ok || Seconds(v) < Seconds(FCurrentDateTime))
            v = FCurrentDateTime;
    }
    SetStopValue(v);
}

bool TSetAttMsgFrm::StopTimeChecked() const { return dtpStopDate->Checked(); }

// FSetting makes dtpStopDateClick return at once, so a tick set by code does not shift the stop
// time. The steps still needed, remembering the tick and enabling the time picker, are therefore
// done here.
void TSetAttMsgFrm::SetStopTimeChecked(bool Value)
{
    const bool was = std::exchange(FSetting, true);
    dtpStopDate->SetChecked(Value);
    FSetting = was;
    FStopTimeIsChecked = Value;
    dtpStopTime->setEnabled(dtpStopDate->isEnabled() && dtpStopDate->Checked());
}

bool TSetAttMsgFrm::StartTimeChecked() const { return dtpStartDate->Checked(); }

// Runs the click handler explicitly, because ticking the start by code must have the same effects
// as a user's tick. That handler does not look at FSetting; if the picker has already reported the
// change, the second run finds FStartTimeIsChecked up to date and does not set a new start.
void TSetAttMsgFrm::SetStartTimeChecked(bool Value)
{
    const bool was = std::exchange(FSetting, true);
    dtpStartDate->SetChecked(Value);
    FSetting = was;
    dtpStartDateClick();
}

void TSetAttMsgFrm::SetStartTimeVisible(bool Value)
{
    FStartTimeVisible = Value;
    lblStartTime->setVisible(Value);
    dtpStartDate->setVisible(Value);
    dtpStartTime->setVisible(Value);
}

// A mandatory start loses its check box and stays ticked, so the user cannot leave it out. Outside
// Telepo the stop's check box goes too, which leaves its tick to the type rules. Passing false
// just records the flag and does not bring a check box back.
void TSetAttMsgFrm::SetStartTimeMandatory(bool Value)
{
    FStartTimeMandatory = Value;
    if (!Value)
        return;
    dtpStartDate->SetShowCheckbox(false);
    SetStartTimeChecked(true);
    if (!Telepo())
        dtpStopDate->SetShowCheckbox(false);
}

// The combo box and FTypes run in parallel, so the index serves for both. Null means no selection,
// or an edited activity: then the box holds one name while FTypes is empty. Callers must handle
// null.
const TAttendantMessage* TSetAttMsgFrm::SelectedType() const
{
    const int i = cbAttendantMsgType->currentIndex();
    return i >= 0 && i < int(FTypes.size()) ? FTypes[size_t(i)] : nullptr;
}

// FTypes and the box must be filled together and in the same order, because SelectedType maps one
// to the other by index. Clearing the box also drops the selection, so the caller has to select
// again.
void TSetAttMsgFrm::SetAvailableAttendantMessages()
{
    FTypes = OfferedPresenceTypes(FSession, FPersonsToSetPresenceFor, FCasSource, FCurrentUcDir, FutureMode());
    cbAttendantMsgType->clear();
    for (const TAttendantMessage* t : FTypes)
        cbAttendantMsgType->addItem(t->GuiName());
}

// Derives the stop from the type's duration, counted from the start if one is ticked or planned
// and otherwise from the current time. SetCurrentStopDateTime has to come first: it supplies the
// fresh FCurrentDateTime that may serve as the base.
void TSetAttMsgFrm::ApplyDuration(const TAttendantMessage& Type)
{
    const QString unit = DurationUnitTextToDurationUnit(Type.PresenceDurationUnitAsText());
    SetCurrentStopDateTime();
    const TDateTime base = dtpStartDate->Checked() || FutureMode() ? StartValue() : FCurrentDateTime;
    SetStopValue(PresenceDurationStop(unit, Type.PresenceDuration, base, FSession.AttendantMsgEndTime));
}

// A time can be edited only while its date picker is both enabled and ticked. This reads the date
// pickers' state, so call it after changing them, not before.
void TSetAttMsgFrm::UpdateTimePickers()
{
    dtpStartTime->setEnabled(dtpStartDate->isEnabled() && dtpStartDate->Checked());
    dtpStopTime->setEnabled(dtpStopDate->isEnabled() && dtpStopDate->Checked());
}

void TSetAttMsgFrm::cbAttendantMsgTypeChange()
{
    // The date picker is enabled before UpdateTimePickers, which would otherwise keep the stop
    // time disabled.
    dtpStopDate->setEnabled(true);
    edtComment->setEnabled(true);
    lblComment->setEnabled(true);
    UpdateTimePickers();
    const TAttendantMessage* t = SelectedType();
    if (!t) {
        btnApply->setEnabled(false);
        return;
    }
    // A duration of zero means the type prescribes none, so the stop already in the pickers is
    // kept.
    if (t->PresenceDuration != 0)
        ApplyDuration(*t);
    const bool unlimited = t->PresenceDurationType == QLatin1StringView("unlimited");
    // An unlimited type clears the stop's tick, except for a planned Telepo activity, where the
    // stop stays ticked whatever the type.
    SetStopTimeChecked(!unlimited || (FutureMode() && Telepo()));
    btnApply->setEnabled(true);
}

void TSetAttMsgFrm::UpdateAttMsgForm(bool CreateNew)
{
    // Editing a planned activity: its type is shown as the sole, locked entry, and FTypes stays
    // empty, so SelectedType returns null from here on. Apply and rbClick allow for that case.
    if (FutureMode() && FUcFutureActivity) {
        FTypes.clear();
        cbAttendantMsgType->clear();
        cbAttendantMsgType->addItem(FUcFutureActivity->PresenceGuiName());
        cbAttendantMsgType->setCurrentIndex(0);
        cbAttendantMsgType->setEnabled(false);
        // The stop is filled before the start, so that StartChange below can compare the two.
        // SetAttMsgStartTime suppresses that handler, hence the explicit call; it moves a ticked
        // stop that does not fit the start and raises the stop's limit from now to the start.
        SetStopTimeChecked(!FUcFutureActivity->PresenceStopTime().isEmpty() || Telepo());
        SetAttMsgStopTime(FUcFutureActivity->PresenceStopTime());
        if (!FUcFutureActivity->PresenceStartTime().isEmpty()) {
            SetAttMsgStartTime(FUcFutureActivity->PresenceStartTime());
            StartChange();
        }
        edtComment->setText(FUcFutureActivity->Comment());
        return;
    }
    SetAvailableAttendantMessages();
    SetStopTimeChecked(FutureMode() && Telepo());
    // A present state is taken over for exactly one person. With several persons, or for a new
    // activity, the form begins with the first type and an empty comment.
    TPerson* person = FPersonsToSetPresenceFor.size() == 1 ? FPersonsToSetPresenceFor.front() : nullptr;
    TPresenceData* presence = person ? person->Presence() : nullptr;
    auto indexOf = [&](const QString& GuiName) { return cbAttendantMsgType->findText(GuiName, Qt::MatchExactly); };
    int index = cbAttendantMsgType->count() > 0 ? 0 : -1;
    bool stopChecked = FutureMode() && Telepo();
    QString comment;
    QString stop;
    if (FPersonsToSetPresenceFor.size() <= 1 && !CreateNew && presence) {
        const bool presenceStop = !presence->StopTime().isEmpty() || (FutureMode() && Telepo());
        // With these types enabled, a presence name that is not offered leaves the first entry
        // selected. In the other branch it gives index -1, so no type is selected and Apply stays
        // disabled until one is chosen or removal is checked.
        if (FSession.UcPresenceTypesEnabled) {
            if (indexOf(presence->PresenceGuiName()) >= 0)
                index = indexOf(presence->PresenceGuiName());
            stopChecked = presenceStop;
            comment = presence->Comment();
        } else if (presence->PresenceType() >= 0) {
            index = indexOf(presence->PresenceGuiName());
            stopChecked = presenceStop;
            stop = presence->StopTime();
            comment = presence->Comment();
        }
    }
    // The type-change rule runs for the selection, then the person's own stop and comment apply.
    cbAttendantMsgType->setCurrentIndex(index);
    cbAttendantMsgTypeChange();
    if (presence && FPersonsToSetPresenceFor.size() <= 1 && !CreateNew && presence->PresenceType() >= 0) {
        // The person's own stop can add a tick but not remove one that the type rule has just set.
        // The stop text is applied after the rule because ApplyDuration would overwrite it.
        SetStopTimeChecked(stopChecked || StopTimeChecked());
        if (!stop.isEmpty())
            SetAttMsgStopTime(stop);
    }
    edtComment->setText(comment);
    cbAttendantMsgType->setEnabled(true);
    edtComment->setEnabled(true);
    dtpStartDate->setEnabled(FStartTimeVisible);
    dtpStopDate->setEnabled(true);
    UpdateTimePickers();
    // Recalculated at the end because the type rule looks at the selection alone, while removing
    // an activity needs no type.
    btnApply->setEnabled(SelectedType() || rbRemoveActivity->isChecked());
}

// Enables the fields for the change choice and disables them for removal. The date pickers are
// switched before UpdateTimePickers, which derives the time pickers from them. The type box stays
// locked while a planned activity is edited, and Apply is allowed there although SelectedType is
// null.
void TSetAttMsgFrm::rbClick()
{
    const bool on = rbChangeActivity->isChecked();
    gbSetActivity->setEnabled(true); // the change choice sits on it and stays reachable
    for (QWidget* w : std::initializer_list<QWidget*>{lblAttMsg, lblComment, edtComment, lblStopTime, dtpStopDate})
        w->setEnabled(on);
    cbAttendantMsgType->setEnabled(on && !(FutureMode() && FUcFutureActivity));
    lblStartTime->setEnabled(on && FStartTimeVisible);
    dtpStartDate->setEnabled(on && FStartTimeVisible);
    UpdateTimePickers();
    btnApply->setEnabled(SelectedType() || rbRemoveActivity->isChecked() || (on && FUcFutureActivity && FutureMode()));
}

// Handles both ticking and unticking the start. A new start is proposed only on the step from
// unticked to ticked, which FStartTimeIsChecked remembers; a repeated call therefore leaves a
// start the user has chosen alone. The selected type's stop is then recalculated, since its
// duration now counts from the new start.
void TSetAttMsgFrm::dtpStartDateClick()
{
    const bool checked = dtpStartDate->Checked();
    if (checked && !FStartTimeIsChecked) {
        SetCurrentStartDateTime();
        SetStartValue(NextWholeHourStart(FCurrentDateTime));
        if (const TAttendantMessage* t = SelectedType()) {
            ApplyDuration(*t);
            SetStopTimeChecked(t->PresenceDurationType != QLatin1StringView("unlimited"));
        }
    }
    FStartTimeIsChecked = checked;
    FollowStart();
    UpdateTimePickers();
}

// Ticking a stop that lies before a ticked start moves it to five minutes after the start: start
// 14:00 and stop 13:20 give 14:05. Equal times are left as they are.
void TSetAttMsgFrm::dtpStopDateClick()
{
    if (FSetting)
        return;
    FStopTimeIsChecked = dtpStopDate->Checked();
    if (FStopTimeIsChecked && dtpStartDate->Checked() && Seconds(StopValue()) < Seconds(StartValue()))
        SetStopValue(StartValue() + FiveMinutes);
    UpdateTimePickers();
}

// Makes the ticked start the earliest stop. FStopEarliest is set before the picker's minimum, so
// that a date change caused by that minimum is already judged against the new limit. Without a
// ticked start the limit stays as it was.
void TSetAttMsgFrm::FollowStart()
{
    if (!dtpStartDate->Checked())
        return;
    FStopEarliest = StartValue();
    dtpStopDate->SetMinDate(std::trunc(FStopEarliest));
}

// Runs for user edits, and by explicit call after a guarded write. The start is corrected first,
// because both the stop and its limit are derived from it: with an earliest start of 10:00, an
// entry of 09:00 that day becomes 10:00 before the stop is adjusted.
void TSetAttMsgFrm::StartChange()
{
    if (FSetting)
        return;
    if (Seconds(StartValue()) < Seconds(FStartEarliest))
        SetStartValue(FStartEarliest);
    if (dtpStopDate->Checked())
        SetStopValue(StopAfterStart(StartValue(), StopValue()));
    FollowStart();
}

// Puts a stop that is too early back on the limit, which is the ticked start or the server time
// last fetched. Comparing whole seconds keeps rounding in the fractional days from counting as a
// difference.
void TSetAttMsgFrm::StopChange()
{
    if (FSetting)
        return;
    if (Seconds(StopValue()) < Seconds(FStopEarliest))
        SetStopValue(FStopEarliest);
}

// The order matters. The start state must be set before the types are filled in, because
// ApplyDuration counts from it, and the edited activity must be stored before UpdateAttMsgForm,
// which branches on it. The person pointers are copied but not owned, so the persons must outlive
// the dialog.
void TSetAttMsgFrm::Initialize(const std::vector<TPerson*>& PersonsToSetPresenceFor,
                               const std::vector<TPerson*>& Unavailable, const std::vector<TPerson*>& AgentsInMix,
                               const QString& CurrentUcDir, const QString& CurrentUcDirId, bool StartTimeVis,
                               bool StartTimeCheck, bool StartTimeMand, bool CreateNew, TOnClose OnClose,
                               TPersonDataSource CasSource, const TUcFutureActivity* UcFutAct)
{
    // 1. Values and state.
    FPersonsToSetPresenceFor = PersonsToSetPresenceFor;
    FUnavailable = Unavailable;
    FAgentsInMix = AgentsInMix;
    FCurrentUcDir = CurrentUcDir;
    FCurrentUcDirId = CurrentUcDirId;
    FOnClose = std::move(OnClose);
    FCasSource = CasSource;
    SetAttMsgStartTime(QString());
    SetStartTimeVisible(StartTimeVis);
    FStartTimeChecked = StartTimeCheck;
    // Cleared so that a requested tick counts as a new one and dtpStartDateClick proposes a start.
    FStartTimeIsChecked = false;
    SetStartTimeChecked(StartTimeCheck);
    SetStartTimeMandatory(StartTimeMand);
    // 2. Layout: without a start row the stop row takes its place.
    auto* grid = static_cast<QGridLayout*>(gbSetActivity->layout());
    // Adding a widget that is already in the grid moves it. With a start row, stop and comment
    // take rows 2 and 3; without one they take rows 1 and 2, sharing row 1 with hidden start
    // controls that need no room.
    const int stopRow = StartTimeVis ? 2 : 1;
    grid->addWidget(lblStopTime, stopRow, 0);
    grid->addWidget(dtpStopDate, stopRow, 1);
    grid->addWidget(dtpStopTime, stopRow, 2);
    grid->addWidget(lblComment, stopRow + 1, 0);
    grid->addWidget(edtComment, stopRow + 1, 1, 1, 2);
    // 3. The radio buttons.
    const bool firstTelepo = !PersonsToSetPresenceFor.empty()
                             && dynamic_cast<TTelepoPerson*>(PersonsToSetPresenceFor.front()) != nullptr;
    // Without something to remove there is no choice to offer, so the group also loses its caption
    // and the indent that made room for the radio button. Apply ignores a hidden removal choice.
    if (CreateNew || (firstTelepo && !UcFutAct)) {
        rbRemoveActivity->hide();
        rbChangeActivity->hide();
        gbSetActivity->setTitle(QString());
        gbSetActivity->setStyleSheet(QString());
    } else {
        rbRemoveActivity->show();
        rbChangeActivity->show();
        rbChangeActivity->setChecked(true);
        rbRemoveActivity->setText(FutureMode() ? QStringLiteral("Remove activity") : QStringLiteral("No activity"));
    }
    // 4. The activity being edited.
    FUcFutureActivity.reset();
    if (UcFutAct) {
        // The dialog keeps its own copy, so the caller's activity need not outlive this call. The
        // online state is not a constructor argument and has to be copied separately.
        FUcFutureActivity = std::make_unique<TUcFutureActivity>(
            UcFutAct->ActivityId(), UcFutAct->PresenceGuiName(), UcFutAct->Comment(), UcFutAct->PresenceStartTime(),
            UcFutAct->PresenceStopTime(), UcFutAct->Forwarded(), UcFutAct->Modifiable(), UcFutAct->Recurring(),
            FSession.AttendanceSystem);
        FUcFutureActivity->SetOnlineState(UcFutAct->OnlineState());
    }
    // 5.
    UpdateAttMsgForm(CreateNew);
    // 6, 7.
    ShowRecipients();
}

// Fills the lists of persons who will and will not get the activity, then sizes the dialog to
// them. With fewer than two persons in total the panel is left out.
void TSetAttMsgFrm::ShowRecipients()
{
    const size_t all = FPersonsToSetPresenceFor.size() + FUnavailable.size() + FAgentsInMix.size();
    const int lineHeight = fontMetrics().lineSpacing();
    auto fit = [&](QPlainTextEdit* Memo, const QString& Text) {
        Memo->setPlainText(Text);
        Memo->document()->setTextWidth(width() - 30);
        Memo->document()->adjustSize();
        // QPlainTextEdit's document layout reports its height in lines, not pixels, so it can be
        // clamped directly to 1 to 5 lines. Seven lines with a spacing of 16 and a frame of 1 give
        // 5 * 16 + 2 + 8 = 90 pixels; the rest is reached by scrolling.
        const int lines = std::clamp(int(Memo->document()->documentLayout()->documentSize().height()), 1, 5);
        Memo->setFixedHeight(lines * lineHeight + 2 * Memo->frameWidth() + 8);
        return lines;
    };
    if (all < 2) {
        pnlInfo->hide();
    } else {
        pnlInfo->show();
        const bool recipients = !FPersonsToSetPresenceFor.empty();
        lblRecipients->setVisible(recipients);
        memRecipients->setVisible(recipients);
        if (recipients) {
            lblRecipients->setText(QStringLiteral("Activity will be set for: %1 person(s)").arg(FPersonsToSetPresenceFor.size()));
            FRecipientLines = fit(memRecipients, Names(FPersonsToSetPresenceFor).trimmed());
        }
        const bool none = !FUnavailable.empty() || !FAgentsInMix.empty();
        lblNoActivity->setVisible(none);
        memNoActivity->setVisible(none);
        if (none) {
            lblNoActivity->setText(QStringLiteral("Activity will not be set for: %1 person(s)")
                                       .arg(FUnavailable.size() + FAgentsInMix.size()));
            QString text = Names(FUnavailable) + QLatin1Char('\n') + Names(FAgentsInMix);
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            FNoActivityLines = fit(memNoActivity, text);
        }
        // The fitted height set both minimum and maximum. When the recipients' memo stands alone,
        // lifting the maximum lets it grow with the dialog.
        if (!(recipients && none) && recipients)
            memRecipients->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // 7. Width fixed; height fixed without the information panel, else it may only grow. The dialog
    // is not shown yet at its first use: the panel counts when it is visible within the dialog.
    layout()->activate();
    const bool info = pnlInfo->isVisibleTo(this);
    // The memos' fitted heights count (a memo's own hint would be far taller than a line of names).
    const int h = pnlCenter->sizeHint().height() + (info ? pnlInfo->minimumSizeHint().height() : 0)
                  + pnlButtons->height();
    setFixedWidth(DesignWidth);
    if (info) {
        setMinimumHeight(h);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(h);
    }
    resize(DesignWidth, h);
}

// Divides the panel's free height in proportion to the fitted line counts, rounding the
// recipients' part up: 101 pixels for 3 and 1 lines give (303 + 3) / 4 = 76 and 25. Both memos
// being visible means fit ran for each and returned at least 1, so the divisor is not zero. Each
// memo keeps at least one line's height.
void TSetAttMsgFrm::ShareMemoHeights()
{
    if (!pnlInfo->isVisible() || !memRecipients->isVisible() || !memNoActivity->isVisible())
        return;
    const int fixed = lblRecipients->sizeHint().height() + lblNoActivity->sizeHint().height() + 16;
    const int free = pnlInfo->height() - fixed;
    if (free <= 0)
        return;
    const int lines = FRecipientLines + FNoActivityLines;
    const int share = (free * FRecipientLines + lines - 1) / lines;
    memRecipients->setFixedHeight(std::max(share, fontMetrics().lineSpacing()));
    memNoActivity->setFixedHeight(std::max(free - share, fontMetrics().lineSpacing()));
}

void TSetAttMsgFrm::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    ShareMemoHeights();
}

// Collects the form into one request description, sends the resulting messages and closes. An
// invisible removal choice does not count, even if checked. The activity pointer still belongs to
// the dialog, so the requests are built before closing.
void TSetAttMsgFrm::btnApplyClick()
{
    TSetAttMsgApply a;
    a.Persons = FPersonsToSetPresenceFor;
    a.CasSource = FCasSource;
    a.UcPresenceTypesEnabled = FSession.UcPresenceTypesEnabled;
    a.FutureMode = FutureMode();
    a.Activity = FUcFutureActivity.get();
    a.Remove = rbRemoveActivity->isVisible() && rbRemoveActivity->isChecked();
    a.UcDirName = FCurrentUcDir;
    a.UcDirAccessId = FCurrentUcDirId;
    if (!a.Remove) {
        a.Type = SelectedType();
        // In future mode a null type is let through, since editing a planned activity has no
        // selected type. Otherwise the notice appears and the dialog stays open; FNotice is kept
        // so that the notice taking the activation does not close the dialog.
        if (!a.Type && !FutureMode()) {
            FNotice = ::ShowInformation(windowTitle(), QStringLiteral("No activity selected"));
            return;
        }
        // An unticked picker is sent as an empty time, whatever value it still shows.
        a.StopTime = dtpStopDate->Checked() ? AttMsgStopTime() : QString();
        a.StartTime = dtpStartDate->Checked() ? AttMsgStartTime() : QString();
        a.Comment = edtComment->text();
    }
    TSetAttMsgRequests r = SetAttMsgRequests(a);
    for (auto& m : r.Messages)
        if (FSession.Send)
            FSession.Send(std::move(m));
    // Set before done, because FOnClose receives the dialog and may read these flags.
    FMessageSentForPerson = FMessageSentForPerson || r.SentForPerson;
    FMessageSentForMultiSelect = FMessageSentForMultiSelect || r.SentForMultiSelect;
    done(QDialog::Accepted);
}

// FClosing is set before QDialog::done, because hiding the dialog changes the activation and could
// start a second close. The callback runs for an accepted dialog only. Deletion waits for the
// event loop, so the callback and the calling handler can still use the dialog; pointers held
// elsewhere end with it.
void TSetAttMsgFrm::done(int Result)
{
    if (FClosing)
        return;
    FClosing = true;
    QDialog::done(Result);
    if (Result == QDialog::Accepted && FOnClose)
        FOnClose(this);
    deleteLater();
}

// Follows the parent chain, so child windows of the dialog count as its own; the notice is
// compared separately because it need not be a child. A null window gives false, which is also the
// case when another application is active.
bool TSetAttMsgFrm::OwnsWindow(QWidget* Window) const
{
    for (QWidget* w = Window; w; w = w->parentWidget())
        if (w == this)
            return true;
    return Window && Window == FNotice.data();
}

// Closes the dialog as rejected once the activation has gone elsewhere.
void TSetAttMsgFrm::changeEvent(QEvent* Event)
{
    QDialog::changeEvent(Event);
    if (Event->type() != QEvent::ActivationChange || isActiveWindow() || FClosing || !isVisible())
        return;
    // Activation arrives late on X11: look again once it has settled, and stay open while it is
    // with this dialog or one of its notices.
    QTimer::singleShot(0, this, [this] {
        // All conditions are tested again, since the dialog may have been closed, hidden or
        // reactivated in the meantime. Passing this as the timer's context drops the call if the
        // dialog is destroyed first.
        if (FClosing || !isVisible() || isActiveWindow())
            return;
        if (OwnsWindow(QApplication::activeWindow()))
            return;
        done(QDialog::Rejected);
    });
}

// The returned dialog owns itself and is deleted after closing, so a caller must not delete it or
// keep the pointer beyond that.
TSetAttMsgFrm* OpenSetPresenceDialog(QWidget* MainWindow, const std::vector<TPerson*>& PersonsToSetPresenceFor,
                                     const std::vector<TPerson*>& Unavailable,
                                     const std::vector<TPerson*>& AgentsInMix, const QString& CurrentUcDir,
                                     const QString& CurrentUcDirId, bool StartTimeVis, bool StartTimeCheck,
                                     bool StartTimeMand, bool CreateNew, TSetAttMsgFrm::TOnClose OnClose,
                                     TPersonDataSource CasSource, const TUcFutureActivity* UcFutAct,
                                     TSetAttMsgSession Session)
{
    auto* f = new TSetAttMsgFrm(std::move(Session), MainWindow);
    f->Initialize(PersonsToSetPresenceFor, Unavailable, AgentsInMix, CurrentUcDir, CurrentUcDirId, StartTimeVis,
                  StartTimeCheck, StartTimeMand, CreateNew, std::move(OnClose), CasSource, UcFutAct);
    if (MainWindow) {
        // Centring needs the final size, so it follows Initialize: a centre at x = 800 and a width
        // of 366 put the left edge at 617. Without a main window the position is left to the
        // window system.
        const QRect r = MainWindow->frameGeometry();
        f->move(r.center() - QPoint(f->width() / 2, f->height() / 2));
    }
    f->setModal(false);
    f->show();
    return f;
}
