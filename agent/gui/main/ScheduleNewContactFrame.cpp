/*
 * Collects the route, phone number, errand, time window, priority and contact data of a callback
 * and sends them through the agent as one message. OnCreate fills the fields from a copy of the
 * active or the paired contact; SetValuesForReschedule loads them again and marks the panel, so
 * that OK afterwards also drops the active contact. FContactDataList owns the data items while the
 * editors and the errand box merely point at them, so a reload or the teardown unbinds first.
 * UpdateOkButton alone enables OK, and btnOkClick checks the entries again before it builds the
 * list and sends it.
 */
#include "agent/gui/main/ScheduleNewContactFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"
#include "agent/model/ValueSetU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/DateTimePickerU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/gui/ApplicationEventsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace {

const QString Module = QStringLiteral("TScheduleNewContactFrm");
const QString CallbackType = QStringLiteral("callback");

// Plus and the digits 0 to 9, built on first use and then shared by the filter that runs while
// typing and by KeepNumberChars.
const TCharSet& NumberChars()
{
    static const TCharSet set = TCharSet{u'+'} + TCharSet::Range('0', '9');
    return set;
}

// Applies the same character set once more when the list for the message is built, in addition to
// the filter on the edit.
QString KeepNumberChars(const QString& Text)
{
    return FilterCharsBySet(NumberChars(), Text, 0, 28591, 0);
}

// A text of "+" alone is not empty but has no digit, which is why testing for an empty text would
// not be enough.
bool HasDigit(const QString& Text)
{
    for (QChar c : Text)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

TScheduleNewContactFrm::TScheduleNewContactFrm(TPanelManager* Owner)
    : TBasePanel(Owner)
    , lblDomain(new QLabel(QStringLiteral("Route to"), this))
    , cbDomain(new QComboBox(this))
    , lblOutgoingAddress(new QLabel(QStringLiteral("Phone number"), this))
    , edtOutgoingAddress(new QLineEdit(this))
    , cbfrmErrand(new TComboFrm(this))
    , gbTimeInterval(new QGroupBox(QStringLiteral("Time interval when contact should be initiated"), this))
    , lblStartTime(new QLabel(QStringLiteral("Start time"), gbTimeInterval))
    , dtpStartDate(new TDateTimePicker(gbTimeInterval))
    , dtpStartTime(new TDateTimePicker(gbTimeInterval))
    , lblStopTime(new QLabel(QStringLiteral("Stop time"), gbTimeInterval))
    , dtpStopDate(new TDateTimePicker(gbTimeInterval))
    , dtpStopTime(new TDateTimePicker(gbTimeInterval))
    , pnlContactData(new QWidget(this))
    , ScrollBox1(new QScrollArea(pnlContactData))
    , pnlPrio(new QWidget)
    , lblPrio(new QLabel(pnlPrio))
    , edtPrio(new QSpinBox(pnlPrio))
    , btnClear(new QPushButton(QStringLiteral("Clear fields"), this))
    , btnOk(new QPushButton(QStringLiteral("OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , FEditorsContent(new QWidget)
    , FEditorsLayout(new QVBoxLayout(FEditorsContent))
{
    setObjectName(QStringLiteral("ScheduleNewContactFrm"));
    cbDomain->setObjectName(QStringLiteral("cbDomain"));
    cbDomain->setEditable(false);
    edtOutgoingAddress->setObjectName(QStringLiteral("edtOutgoingAddress"));
    cbfrmErrand->setObjectName(QStringLiteral("cbfrmErrand"));
    for (auto [p, name] : {std::pair{dtpStartDate, "dtpStartDate"}, std::pair{dtpStartTime, "dtpStartTime"},
                           std::pair{dtpStopDate, "dtpStopDate"}, std::pair{dtpStopTime, "dtpStopTime"}}) {
        p->setObjectName(QLatin1String(name));
        p->setCalendarPopup(p == dtpStartDate || p == dtpStopDate);
    }
    dtpStartDate->SetKind(dtkDate);
    dtpStopDate->SetKind(dtkDate);
    dtpStartTime->SetKind(dtkTime);
    dtpStopTime->SetKind(dtkTime);
    dtpStartTime->SetFormat(QStringLiteral("HH:mm"));
    dtpStopTime->SetFormat(QStringLiteral("HH:mm"));
    lblDomain->setBuddy(cbDomain);
    lblOutgoingAddress->setBuddy(edtOutgoingAddress);
    lblStartTime->setBuddy(dtpStartDate);
    lblStopTime->setBuddy(dtpStopDate);
    dtpStartTime->setAccessibleName(QStringLiteral("Start time"));
    dtpStopTime->setAccessibleName(QStringLiteral("Stop time"));
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The priority behind the editors: label, and the one-digit edit with its up-down.
    pnlPrio->setObjectName(QStringLiteral("pnlPrio"));
    edtPrio->setObjectName(QStringLiteral("edtPrio"));
    // LoadContactData tests a contact's "prio" against the same bounds, and 5 is also what an
    // emptied field and the Clear button return to, so these places have to change together.
    edtPrio->setRange(1, 9);
    edtPrio->setValue(5);
    edtPrio->setFixedWidth(48);
    lblPrio->setBuddy(edtPrio);
    auto* prio = new QHBoxLayout(pnlPrio);
    prio->setContentsMargins(3, 2, 6, 2);
    prio->addWidget(lblPrio);
    prio->addStretch(1);
    prio->addWidget(edtPrio);
    edtPrio->installEventFilter(this);
    // The filter sits on the spin box and on its inner line edit because eventFilter judges key
    // presses at either of them; leaving the field is judged at the spin box only.
    edtPrio->findChild<QLineEdit*>()->installEventFilter(this);

    // Layout: route and number, errand, time window, the contact data, buttons.
    auto* top = new QGridLayout;
    top->addWidget(lblDomain, 0, 0);
    top->addWidget(cbDomain, 0, 1);
    top->addWidget(lblOutgoingAddress, 1, 0);
    top->addWidget(edtOutgoingAddress, 1, 1);
    top->setColumnStretch(1, 1);
    auto* times = new QGridLayout(gbTimeInterval);
    times->addWidget(lblStartTime, 0, 0);
    times->addWidget(dtpStartDate, 0, 1);
    times->addWidget(dtpStartTime, 0, 2);
    times->addWidget(lblStopTime, 1, 0);
    times->addWidget(dtpStopDate, 1, 1);
    times->addWidget(dtpStopTime, 1, 2);
    times->setColumnStretch(1, 1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    FEditorsLayout->setContentsMargins(0, 0, 0, 0);
    FEditorsLayout->setSpacing(0);
    // This place is only the first one: LoadContactData moves the priority behind the editors each
    // time. The stretch after it stays last and keeps everything at the top.
    FEditorsLayout->addWidget(pnlPrio);
    FEditorsLayout->addStretch(1);
    // The scroll area takes ownership of FEditorsContent, which was made without a parent, and
    // with it of the priority panel and the editors inside.
    ScrollBox1->setWidget(FEditorsContent);
    auto* data = new QVBoxLayout(pnlContactData);
    data->setContentsMargins(0, 0, 0, 0);
    data->addWidget(ScrollBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(cbfrmErrand);
    all->addWidget(gbTimeInterval);
    all->addWidget(pnlContactData, 1);
    all->addLayout(buttons);

    connect(cbDomain, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
    connect(cbfrmErrand->ComboBox1, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
    connect(edtOutgoingAddress, &QLineEdit::textChanged, this,
            [this] { CallGuarded(this, [this] { edtOutgoingAddressChange(); }); });
    connect(dtpStartDate, &QDateTimeEdit::dateChanged, this, [this] { CallGuarded(this, [this] { dtpStartDateChange(); }); });
    // A new stop date never moves the start date; whether the two are in order is checked on OK.
    connect(dtpStopDate, &QDateTimeEdit::dateChanged, this, [this] { UpdateTimeMinimums(); });
    connect(dtpStartTime, &QDateTimeEdit::timeChanged, this, [this] { CallGuarded(this, [this] { dtpStartTimeChange(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnClearClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnCloseClick(); }); });
    // Watched for the whole application, because the default state of OK depends on the focus
    // entering, leaving and moving within the panel.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });

    // A panel has no default button of its own: while the focus is inside, Return is OK while OK
    // is the default (a memo keeps its Return), Escape is Cancel.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* ok = new QShortcut(key, this);
        // Limits the key to this panel and its children; with the default context it would act for
        // the whole window.
        ok->setContext(Qt::WidgetWithChildrenShortcut);
        // While a memo has the focus, Return must not send the form: an editable memo gets its
        // line break here, a read-only one gets nothing. Elsewhere OK must be enabled and the
        // default, which it is not while Cancel has the focus, so Return on Cancel schedules
        // nothing.
        connect(ok, &QShortcut::activated, this, [this] {
            if (auto* memo = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) {
                if (!memo->isReadOnly())
                    memo->insertPlainText(QStringLiteral("\n"));
                return;
            }
            if (btnOk->isEnabled() && btnOk->isDefault())
                CallGuarded(this, [this] { btnOkClick(); });
        });
    }
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, [this] { CallGuarded(this, [this] { btnCloseClick(); }); });
}

TScheduleNewContactFrm::~TScheduleNewContactFrm()
{
    // Children going away move the focus: nothing of this panel may answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
    // The editors and the errand box point at the items: they let go of them first.
    FreeEditors();
    cbfrmErrand->Unbind();
}

TMainFrm* TScheduleNewContactFrm::Main() const
{
    return dynamic_cast<TMainFrm*>(MainFrm());
}

void TScheduleNewContactFrm::LogDebug(const QString& Function, const QString& Description) const
{
    Log(TLogType::Debug, Module, Function, Description);
}

void TScheduleNewContactFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetShouldBeRememberedOnClose(true);
    // Cleared here and set by SetValuesForReschedule, which therefore has to be called after
    // OnCreate.
    FRescheduleInitiated = false;
    FCurrentTopPos = 0;
    FFrameNumber = 0;
    TMainFrm* main = Main();
    lblPrio->setText(main ? main->GetGuiDescForContactData(CallbackType, QStringLiteral("prio")) : QString());
    FillRoutes();
    SetDefaultTimes();
    // The template: for a consultation (and a conference with a partner) the paired contact,
    // none for agent-to-agent calls, else the active contact; a copy, freed after the load.
    std::unique_ptr<TQxContact> templ;
    TQxAgent* agent = main ? main->Agent() : nullptr;
    if (const TQxContact* active = agent ? agent->ActiveContact() : nullptr) {
        switch (active->CurrentContactsType()) {
        case ctConsultAgentOut:
        case ctConsultOutbound:
        case ctConference:
            // A conference without a partner has a paired id of 0 and takes the active contact
            // itself; with a partner it goes the way of a consultation. If the main window does
            // not find the paired contact, templ stays null and the panel opens without a
            // template.
            if (active->CurrentContactsType() != ctConference || active->PairedContactId() != 0) {
                if (const TQxContact* paired = main->GetCurrentContact(active->PairedContactId()))
                    templ = std::make_unique<TQxContact>(*paired);
            } else {
                templ = std::make_unique<TQxContact>(*active);
            }
            break;
        case ctAgentToAgentIn:
        case ctAgentToAgentOut:
        case ctUnknown: break;
        default: templ = std::make_unique<TQxContact>(*active);
        }
    }
    LoadContactData(templ.get());
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
    UpdateOkButton();
}

void TScheduleNewContactFrm::OnDestroy()
{
    TMainFrm* main = Main();
    // With a height of 0 or the setting off, the height stored earlier stays as it was.
    if (DesiredHeight() != 0 && main && main->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

void TScheduleNewContactFrm::FillRoutes()
{
    cbDomain->clear();
    TMainFrm* main = Main();
    TAgentUser* user = main ? main->SessionAgentUser() : nullptr;
    TOrgArea* area = user ? user->MyOrgArea() : nullptr;
    if (TSubArea* all = area ? area->AllSubArea() : nullptr)
        for (int i = 0; i < all->Domains().Count(); ++i) {
            const auto* d = dynamic_cast<const TDomain*>(all->Domains().Objects(i));
            // Only static outbound call domains are offered. The shown name is the item's text and
            // the database name its data, which BuildContactDataList reads for the message.
            if (d && d->DynamicType() == ddtStatic && d->DMedia() == dmCall && d->DDir() == dirOutbound)
                cbDomain->addItem(d->GuiName(), d->DBName());
        }
    // Added last and without any condition, so the box has an entry even when there is no user or
    // area. It carries no data and is recognised by its text.
    cbDomain->addItem(PersonalEntry());
    // An item added to an empty combo box becomes the current one by itself. Setting -1 undoes
    // this, so the agent has to choose a route before OK is enabled.
    cbDomain->setCurrentIndex(-1);
}

void TScheduleNewContactFrm::SetDefaultTimes()
{
    TMainFrm* main = Main();
    QDateTime now = main ? main->ServerDateTime() : QDateTime();
    // Without a main window or a usable server time the local clock takes over, and a debug line
    // tells of it.
    if (!now.isValid()) {
        LogDebug(QStringLiteral("OnCreate"), QStringLiteral("Failed to get database time"));
        now = QDateTime::currentDateTime();
    }
    // The moment is kept, not the running clock: until the next call the earliest times are
    // measured against this value.
    FNow = now;
    // The minimums go first: a value below one would be raised to it.
    dtpStartDate->setMinimumDate(now.date());
    dtpStopDate->setMinimumDate(now.date());
    dtpStartDate->setDate(now.date());
    dtpStopDate->setDate(now.date());
    // Called directly as well, since the pickers send no dateChanged when the date stays the same,
    // while FNow has moved on. It must come before the times are set, for the same reason as with
    // the dates.
    UpdateTimeMinimums();
    dtpStartTime->setTime(now.time());
    dtpStopTime->setTime(now.time().addSecs(3600));
}

// With FNow at 10:20 a date of today allows times from 10:20, another date allows them from 00:00.
// Start and stop are judged separately, so a window from today to tomorrow has two different
// minimums.
void TScheduleNewContactFrm::UpdateTimeMinimums()
{
    // Only the chosen day that is today keeps the times after now (tomorrow's early hours stay
    // selectable).
    const QDate today = FNow.date();
    for (auto [date, time] : {std::pair{dtpStartDate, dtpStartTime}, std::pair{dtpStopDate, dtpStopTime}}) {
        // A time picker keeps a day of its own: its earliest moment is on that day.
        const QTime earliest = date->date() == today ? FNow.time() : QTime(0, 0);
        time->setMinimumDateTime(QDateTime(time->date(), earliest));
    }
}

// Runs in OnCreate and again for a reschedule. Without a contact only the six fixed items are
// made, with empty values, and the priority and the phone number keep what they show. The items
// must be complete before the errand box and the editors are bound to them.
void TScheduleNewContactFrm::LoadContactData(const TQxContact* Contact)
{
    TMainFrm* main = Main();
    TAgentUser* user = main ? main->SessionAgentUser() : nullptr;
    TQxObject* area = user ? user->MyOrgArea() : nullptr;
    const auto guiName = [main](const QString& Key) {
        return main ? main->GetGuiDescForContactData(CallbackType, Key) : QString();
    };
    // A second load starts from new items: the editors bound to the old ones go first.
    FreeEditors();
    cbfrmErrand->Unbind();
    FContactDataList.clear();
    if (Contact) {
        const TKeyValueList& data = Contact->UdataList();
        // All keys of the contact become items, including those that get no editor here;
        // BuildContactDataList passes some of them on, such as "Ani" and "Dnis".
        for (int i = 0; i < data.Count(); ++i) {
            const QString key = data.GetName(i);
            FContactDataList.push_back(
                std::make_unique<TQxContactData>(Contact->GetUdataValue(key), key, true, guiName(key), area));
        }
        const QString prio = Contact->GetUdataValue(QStringLiteral("prio"));
        bool ok = false;
        const int p = prio.toInt(&ok);
        // A value that is no number, or one outside the range such as "0" or "12", is ignored and
        // the box keeps its priority. Without the test the spin box would turn 12 into 9.
        if (ok && p >= 1 && p <= 9)
            edtPrio->setValue(p);
        // A changed text fires textChanged, so a number from the contact passes the same filter as
        // a typed one.
        edtOutgoingAddress->setText(Contact->GetUdataValue(QStringLiteral("customerAddressSrv")));
    }
    // A key the contact does not have gets an empty item, so that its editor has something to be
    // bound to. One that is already there is not added twice.
    for (const char* key : {"Errand", "Cid", "taskNumber", "Entrance", "Menuchoice", "comment"})
        if (!Item(QLatin1String(key)))
            FContactDataList.push_back(std::make_unique<TQxContactData>(QString(), QLatin1String(key), true,
                                                                         guiName(QLatin1String(key)), area));
    // The errand box: the "Errand" item and its value set.
    {
        // Keeps the refilling from calling UpdateOkButton at each index change on the way; the
        // call at the end of the method makes up for it.
        const QSignalBlocker quiet(cbfrmErrand->ComboBox1);
        cbfrmErrand->ComboBox1->clear();
        cbfrmErrand->SetContactDataItem(Item(QStringLiteral("Errand")));
        cbfrmErrand->SetValueSet(main ? main->GetValueSet(QStringLiteral("Errand")) : nullptr);
        cbfrmErrand->SetEnabled(true);
        cbfrmErrand->SetContactData();
        cbfrmErrand->Label()->setBuddy(cbfrmErrand->ComboBox1);
        if (cbfrmErrand->ComboBox1->currentText().isEmpty())
            cbfrmErrand->ComboBox1->setCurrentIndex(-1);
    }
    AddEditor(QStringLiteral("Cid"), 1);
    AddEditor(QStringLiteral("taskNumber"), 1);
    // These two get an editor only where a value set exists for them. Their items exist either
    // way, so a value from the contact is still sent without an editor.
    for (const char* key : {"Entrance", "Menuchoice"})
        if (main && main->GetHasValueSet(QLatin1String(key)))
            AddEditor(QLatin1String(key), 1);
    AddEditor(QStringLiteral("comment"), 3);
    // The priority comes after the editors, last in the tab order.
    FEditorsLayout->removeWidget(pnlPrio);
    // The number of editors is the index right behind the last one: 3 with "Cid", "taskNumber" and
    // "comment" alone. The panel is taken out first and put back there, in front of the stretch.
    FEditorsLayout->insertWidget(int(FEditors.size()), pnlPrio);
    pnlPrio->move(0, FCurrentTopPos);
    QWidget* last = FEditors.empty() ? static_cast<QWidget*>(gbTimeInterval) : FEditors.back();
    QWidget::setTabOrder(last, edtPrio);
    QWidget::setTabOrder(edtPrio, btnClear);
    UpdateOkButton();
}

// A value set decides first: the key then gets a combo box whatever Lines says. Without one, a
// single line gives an edit and more lines a memo. The new editor goes to the end of FEditors,
// whose order is also the order on screen.
void TScheduleNewContactFrm::AddEditor(const QString& Key, int Lines)
{
    TMainFrm* main = Main();
    TValueSet* set = main ? main->GetValueSet(Key) : nullptr;
    TBaseControlFrm* editor = nullptr;
    const QString number = QString::number(FFrameNumber);
    if (set) {
        auto* combo = new TComboFrm(FEditorsContent);
        combo->setObjectName(QStringLiteral("comboFrm") + number);
        combo->SetValueSet(set);
        combo->AddEmpty();
        editor = combo;
    } else if (Lines < 2) {
        editor = new TEditFrm(FEditorsContent);
        editor->setObjectName(QStringLiteral("editFrm") + number);
    } else {
        auto* memo = new TMemoFrm(FEditorsContent);
        memo->setObjectName(QStringLiteral("memoFrm") + number);
        // Three lines, as for the comment, give 3 * 15 + 22 = 67 pixels.
        const int height = Lines * 15 + 22;
        memo->setFixedHeight(height);
        memo->setMinimumHeight(height);
        if (Key == QLatin1String("comment"))
            memo->SetMaxData(512);
        editor = memo;
    }
    editor->resize(ScrollBox1->viewport()->width(), editor->height());
    editor->move(0, FCurrentTopPos);
    FCurrentTopPos += editor->height();
    // The item is found only because LoadContactData has filled the list before; called earlier,
    // this would hand over null.
    editor->SetContactDataItem(Item(Key));
    editor->SetEnabled(true);
    editor->SetContactData();
    // The label names its field (what a screen reader reads for it).
    if (auto* edit = dynamic_cast<TEditFrm*>(editor))
        editor->Label()->setBuddy(edit->Edit1);
    else if (auto* memo = dynamic_cast<TMemoFrm*>(editor))
        editor->Label()->setBuddy(memo->Memo1);
    else if (auto* combo = dynamic_cast<TComboFrm*>(editor))
        editor->Label()->setBuddy(combo->ComboBox1);
    // Index and count agree because the editor joins FEditors only afterwards; it lands behind the
    // earlier editors and before the priority and the stretch.
    FEditorsLayout->insertWidget(int(FEditors.size()), editor);
    FEditors.push_back(editor);
    // FreeEditors does not reset this number, unlike FCurrentTopPos. After a reload the new
    // editors therefore have other object names than the old ones still waiting to be deleted.
    ++FFrameNumber;
}

void TScheduleNewContactFrm::FreeEditors()
{
    for (TBaseControlFrm* e : FEditors) {
        // Unbinding cannot wait for the deletion: deleteLater leaves the editor alive for a while,
        // and LoadContactData clears the items right after this method returns.
        e->Unbind();
        e->hide();
        FEditorsLayout->removeWidget(e);
        e->deleteLater();
    }
    FEditors.clear();
    FCurrentTopPos = 0;
}

// Gives null for an unknown key, and upper and lower case count: "cid" does not find "Cid". The
// pointer holds only until the next LoadContactData, which clears the list.
TQxContactData* TScheduleNewContactFrm::Item(const QString& Key) const
{
    for (const auto& item : FContactDataList)
        if (item->DBName() == Key)
            return item.get();
    return nullptr;
}

void TScheduleNewContactFrm::SetFocus()
{
    TBasePanel::SetFocus();
    cbfrmErrand->SetFocus();
}

// Prepares the created panel for moving the active contact to a later time. Unlike OnCreate it
// takes the active contact itself as the template, whatever its kind, and works on a copy. The
// flag it sets is what makes btnOkClick drop the contact active at that moment.
void TScheduleNewContactFrm::SetValuesForReschedule()
{
    SetDefaultTimes();
    TMainFrm* main = Main();
    TQxAgent* agent = main ? main->Agent() : nullptr;
    std::unique_ptr<TQxContact> active;
    if (const TQxContact* a = agent ? agent->ActiveContact() : nullptr)
        active = std::make_unique<TQxContact>(*a);
    LoadContactData(active.get());
    FRescheduleInitiated = true;
    // An errand brought along by the contact stays. Only an empty one is replaced, and only if the
    // value set has a value with this database name.
    if (SelectedErrand().isEmpty())
        SelectErrand(QStringLiteral("999"));
    // The personal entry is preselected and is there in any case, as FillRoutes adds it without
    // condition.
    cbDomain->setCurrentIndex(cbDomain->findText(PersonalEntry()));
    UpdateOkButton();
}

// The value is looked up by its database name but selected by its shown name, since that is what
// the box is searched for. An unknown DBName leaves the selection as it is.
void TScheduleNewContactFrm::SelectErrand(const QString& DBName)
{
    TValueSet* set = cbfrmErrand->ValueSet();
    TQxObject* value = set ? set->ByDBName(DBName) : nullptr;
    if (value)
        cbfrmErrand->ComboBox1->setCurrentIndex(cbfrmErrand->ComboBox1->findText(value->GuiName()));
}

// Goes the other way, from the shown text to the database name. A text that the value set does not
// know is returned unchanged, and an empty result means no errand.
QString TScheduleNewContactFrm::SelectedErrand() const
{
    const QString text = cbfrmErrand->ComboBox1->currentText();
    if (text.isEmpty())
        return QString();
    TValueSet* set = cbfrmErrand->ValueSet();
    TQxObject* value = set ? set->ByGuiName(text) : nullptr;
    return value ? value->DBName() : text;
}

void TScheduleNewContactFrm::edtOutgoingAddressChange()
{
    // The filter may change the text and so fire textChanged again from inside this method; the
    // flag ends that inner call at once. OK is judged afterwards, on the filtered text.
    if (FFiltering)
        return;
    FFiltering = true;
    FilterEditTextBySet(NumberChars(), edtOutgoingAddress, 0, 28591, false, 0);
    FFiltering = false;
    UpdateOkButton();
}

// Keeps the stop date from falling behind: with the stop on the 12th, a start moved from the 10th
// to the 15th takes the stop to the 15th. Moving the start back leaves the stop where it is.
void TScheduleNewContactFrm::dtpStartDateChange()
{
    if (dtpStopDate->date() < dtpStartDate->date())
        dtpStopDate->setDate(dtpStartDate->date());
    UpdateTimeMinimums();
}

// By clock time alone: a start set to 14:00 with the stop at 13:30 moves the stop to 15:00, while
// a stop at 14:10 stays.
void TScheduleNewContactFrm::dtpStartTimeChange()
{
    if (dtpStopTime->time() < dtpStartTime->time())
        dtpStopTime->setTime(dtpStartTime->time().addSecs(3600));
}

bool TScheduleNewContactFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    const bool prio = Watched == edtPrio || Watched == edtPrio->findChild<QLineEdit*>();
    if (prio && Event->type() == QEvent::KeyPress) {
        // Only backspace and the digits 1 to 9 are typed.
        auto* key = static_cast<QKeyEvent*>(Event);
        const QString text = key->text();
        const bool digit = text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('9');
        // Keys without a printable character, such as backspace, Tab and the arrows, go through.
        // Returning true drops the rest, so 0, letters and signs do not reach the field.
        if (!text.isEmpty() && text[0].isPrint() && !digit)
            return true;
    }
    if (Watched == edtPrio && Event->type() == QEvent::FocusOut) {
        // An emptied priority becomes 5 on leaving the field.
        if (edtPrio->findChild<QLineEdit*>()->text().trimmed().isEmpty()) {
            // The text is what is tested, because the spin box has a number as its value even
            // while the field is blank. The event is not consumed and still goes on to its normal
            // handling.
            edtPrio->setValue(5);
            edtPrio->findChild<QLineEdit*>()->setText(QStringLiteral("5"));
        }
    }
    return TBasePanel::eventFilter(Watched, Event);
}

// A focus change wholly outside the panel does nothing. A move within it has to be judged again,
// as OK gives up the default when Cancel gets the focus. Leaving the panel takes away the default
// only; OK stays enabled.
void TScheduleNewContactFrm::FocusChanged(QWidget* Old, QWidget* Now)
{
    const bool wasIn = Old && isAncestorOf(Old);
    const bool isIn = Now && isAncestorOf(Now);
    if (isIn)
        UpdateOkButton();
    else if (wasIn) {
        btnOk->setDefault(false);
        btnOk->update();
    }
}

void TScheduleNewContactFrm::UpdateOkButton()
{
    // The time window is no part of this condition; an invalid or reversed one is reported by
    // btnOkClick instead.
    const bool enabled = cbDomain->currentIndex() >= 0 && HasDigit(edtOutgoingAddress->text())
                         && !cbfrmErrand->ComboBox1->currentText().isEmpty();
    btnOk->setEnabled(enabled);
    btnOk->setDefault(enabled && !btnCancel->hasFocus());
    btnOk->update();
}

// Clears what the fields show while the editors stay bound; the items follow when
// BuildContactDataList runs. FRescheduleInitiated is not touched, so a panel opened for a
// reschedule remains one.
void TScheduleNewContactFrm::btnClearClick()
{
    cbfrmErrand->ComboBox1->setCurrentIndex(-1);
    cbDomain->setCurrentIndex(-1);
    edtOutgoingAddress->clear();
    SetDefaultTimes();
    for (TBaseControlFrm* e : FEditors) {
        // A combo box is emptied through its index, the other editors through an empty value.
        if (auto* combo = dynamic_cast<TComboFrm*>(e))
            combo->ComboBox1->setCurrentIndex(-1);
        else
            e->SetEditorValue(QString());
    }
    edtPrio->setValue(5);
    UpdateOkButton();
}

// Puts the fields and items together as the key-value list of the message. The errand box is not
// among FEditors, so its value comes from SelectedErrand and not from the item.
std::unique_ptr<TKeyValueList> TScheduleNewContactFrm::BuildContactDataList()
{
    // The items take what the editors show.
    for (TBaseControlFrm* e : FEditors)
        e->CheckChangedData();
    auto list = std::make_unique<TKeyValueList>();
    // Tells a missing item (no value) from an empty one (an empty string); the loops below treat
    // the two differently.
    const auto item = [this](const char* Key) {
        TQxContactData* i = Item(QLatin1String(Key));
        return i ? std::optional<QString>(i->Value()) : std::nullopt;
    };
    // The personal entry names the agent as the target, as a literal. Any other entry names a
    // domain, as an identifier, by the database name that FillRoutes stored as the item's data.
    if (cbDomain->currentText() == PersonalEntry()) {
        TMainFrm* main = Main();
        TAgentUser* user = main ? main->SessionAgentUser() : nullptr;
        list->SetAsLiteral(QStringLiteral("predefTargetAgentName"), user ? user->UserName() : QString());
    } else {
        list->SetAsIdentifier(QStringLiteral("predefTargetDomain"), cbDomain->currentData().toString());
    }
    list->SetAsLiteral(QStringLiteral("outgoingAddress"), KeepNumberChars(edtOutgoingAddress->text()));
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // A time picker also keeps a day of its own; here only its time is used, together with the day
    // of the date picker beside it.
    list->SetAsLiteral(QStringLiteral("dateTimeStart"),
                       QDateTime(dtpStartDate->date(), dtpStartTime->time()).toString(format));
    list->SetAsLiteral(QStringLiteral("dateTimeStop"), QDateTime(dtpStopDate->date(), dtpStopTime->time()).toString(format));
    // An empty errand is left out altogether, as are the empty fields in the next loop, instead of
    // being sent as an empty literal.
    if (const QString errand = SelectedErrand(); !errand.isEmpty())
        list->SetAsLiteral(QStringLiteral("Errand"), errand);
    for (const char* key : {"comment", "taskNumber"})
        if (const auto v = item(key); v && !v->isEmpty())
            list->SetAsLiteral(QLatin1String(key), *v);
    list->SetAsInteger(QStringLiteral("prio"), edtPrio->value());
    for (const char* key : {"Entrance", "Menuchoice", "Cid"})
        if (const auto v = item(key); v && !v->isEmpty())
            list->SetAsLiteral(QLatin1String(key), *v);
    // These keys have no editor in the panel and can only come from the template contact. Unlike
    // the fields above they are sent even when empty, as long as the item exists.
    for (const char* key : {"customerName", "Ani", "Dnis", "customerSpecific1", "customerSpecific2", "customerSpecific3",
                            "customerSpecific4", "customerSpecific5"})
        if (const auto v = item(key))
            list->SetAsLiteral(QLatin1String(key), *v);
    return list;
}

void TScheduleNewContactFrm::btnOkClick()
{
    const QDateTime start(dtpStartDate->date(), dtpStartTime->time());
    const QDateTime stop(dtpStopDate->date(), dtpStopTime->time());
    if (!start.isValid() || !stop.isValid()) {
        ShowInformation(QString(), QStringLiteral("Invalid time format"));
        return;
    }
    // Equal moments are refused too: 14:00 to 14:00 on the same day gives the message, 14:00 to
    // 14:01 passes.
    if (start >= stop) {
        ShowInformation(QString(), QStringLiteral("Start time must be before stop time."));
        return;
    }
    if (cbDomain->currentIndex() < 0) {
        ShowInformation(QString(),
                        QStringLiteral("A queue or waiting list to which the contact should be routed must be selected."));
        return;
    }
    if (!HasDigit(edtOutgoingAddress->text())) {
        ShowInformation(QString(), QStringLiteral("No phone number is entered for the contact to be scheduled"));
        return;
    }
    const std::unique_ptr<TKeyValueList> list = BuildContactDataList();
    // Guarded like the panel below: the main window is tested again after each wait before it is
    // used.
    QPointer<TMainFrm> main = Main();
    TQxAgent* agent = main ? main->Agent() : nullptr;
    if (!agent)
        return;
    // The wait may close this panel (a state that closes panels): what follows keeps its own copy.
    const bool reschedule = FRescheduleInitiated;
    QPointer<TScheduleNewContactFrm> self(this);
    // The result decides only whether a debug line is written; the steps below run either way.
    if (!agent->SendLockAndWait(std::make_unique<MScheduleNewContact>(*list)))
        LogDebug(QStringLiteral("btnOkClick"), QStringLiteral("Failed to schedule new contact"));
    if (reschedule && main) {
        // The contact active now, after the wait.
        agent = main->Agent();
        // Dropping needs both the function to be active and a contact to be there; otherwise this
        // step is passed over.
        if (agent && agent->GetFuncIsActive(afDropCall))
            if (const TQxContact* active = agent->ActiveContact())
                if (!agent->SendLockAndWait(std::make_unique<MDropCall>(active->ContactId())))
                    LogDebug(QStringLiteral("btnOkClick"), QStringLiteral("Failed to drop active contact"));
        // Reached whether or not a contact was dropped. The second test is needed because the drop
        // is a wait as well.
        if (main)
            main->OpenAnnouncedDomain();
    }
    // Null if the panel was closed during a wait; SelfClose would then be called on a deleted
    // object.
    if (self)
        SelfClose();
}

// Cancel and Escape both end here, and nothing is sent.
void TScheduleNewContactFrm::btnCloseClick()
{
    SelfClose();
}
