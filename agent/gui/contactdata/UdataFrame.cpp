/*
 * Builds a column of editors for the active contact's data and sends each edit to the server once
 * the agent pauses, leaves the field or leaves the panel. Changes run from the editor through
 * EditOnChange and the timer to EditDone, which is the one place that saves. That save waits in a
 * nested event loop, so FLastEditor, FSaving and FBindPending record what happens meanwhile, and
 * callers of EditDone must check that the panel still exists. TContactDataFrm chooses the keys and
 * owns the items; editors must be unbound before those items are freed.
 */
#include "agent/gui/contactdata/UdataFrame.h"

#include "QxCommon/LogU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/model/ContactU.h"
#include "agent/model/ValueSetU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

bool IsConsultation(TCurrentContactsType T)
{
    return T == ctConsultAgentIn || T == ctConsultAgentOut || T == ctConsultOutbound;
}

// Redrawing stays suspended for the scope, and resumes however the scope is left.
class TSuspendRedraw {
public:
    // The earlier state is remembered, so a scope inside an already suspended one does not switch
    // drawing back on too early.
    explicit TSuspendRedraw(QWidget* W) : FWidget(W), FWasEnabled(W->updatesEnabled()) { W->setUpdatesEnabled(false); }
    ~TSuspendRedraw()
    {
        if (FWidget && FWasEnabled) {
            FWidget->setUpdatesEnabled(true);
            FWidget->update();
        }
    }
    TSuspendRedraw(const TSuspendRedraw&) = delete;
    TSuspendRedraw& operator=(const TSuspendRedraw&) = delete;

private:
    // Becomes null if the widget is deleted within the scope, which the destructor checks.
    QPointer<QWidget> FWidget;
    bool FWasEnabled;
};

void LogError(const QObject* Who, const char* Function, const QString& Description, const QStringList& Params = {})
{
    Log(TLogType::Error, QString::fromLatin1(Who->metaObject()->className()), QString::fromLatin1(Function),
        Description, Params);
}

} // namespace

TUdataFrm::TUdataFrm(TPanelManager* Owner)
    : TBasePanel(Owner)
    , pnlButtons(new QWidget(this))
    , btnVistrel(new QPushButton(QStringLiteral("Screen Pop"), pnlButtons))
    , ScrollBox1(new QScrollArea(this))
    , tmrEditDone(new QTimer(this))
    , FContent(new QWidget)
    , FContentLayout(new QVBoxLayout(FContent))
{
    resize(296, 400);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    FContentLayout->setContentsMargins(0, 0, 0, 0);
    FContentLayout->setSpacing(0);
    // The stretch stays the last layout item and pushes the editors to the top; AddKeyEditor
    // inserts in front of it.
    FContentLayout->addStretch(1);
    ScrollBox1->setWidget(FContent);
    // The editors take the focus and the box scrolls to them: the box is no stop of its own.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    main->addWidget(ScrollBox1, 1);
    pnlButtons->setFixedHeight(42);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(4, 9, 4, 8);
    buttons->addStretch(1);
    btnVistrel->setFixedSize(75, 25);
    buttons->addWidget(btnVistrel);
    main->addWidget(pnlButtons);
    // The timer would repeat, but EditDone stops it first thing.
    tmrEditDone->setSingleShot(false);
    tmrEditDone->setInterval(1000);
    connect(tmrEditDone, &QTimer::timeout, this, [this] { EditDone(); });
    connect(btnVistrel, &QPushButton::clicked, this, [this] { btnVistrelClick(); });
    // Focus changes are watched for the whole application, since leaving the panel is not visible
    // from any single editor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });
}

TUdataFrm::~TUdataFrm()
{
    // Children going away move the focus: nothing of this panel may answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
    tmrEditDone->stop();
}

void TUdataFrm::OnCreate()
{
    TBasePanel::OnCreate();
    FCurrentTopPos = 0;
    FNumMandatory = 0;
    FLastEditor = nullptr;
    btnVistrel->setText(QStringLiteral("Screen Pop"));
}

void TUdataFrm::OnDestroy()
{
    tmrEditDone->stop();
    // Must run while the items still exist, as the editors are only released from them here.
    DestroyEditors();
    TBasePanel::OnDestroy();
}

void TUdataFrm::DestroyEditors()
{
    FLastEditor = nullptr;
    for (TBaseControlFrm* e : FEditors) {
        // Unbinding comes first, so neither the focus change caused by hiding nor a late event can
        // reach an item or this panel.
        e->Unbind();
        e->hide();
        FContentLayout->removeWidget(e);
        // Deletion is left to the event loop, because the call may come from within a signal of
        // this very editor.
        e->deleteLater();
    }
    FEditors.clear();
}

// Unbound editors are passed over; null when no editor shows the key.
TBaseControlFrm* TUdataFrm::EditorByKey(const QString& Key) const
{
    for (TBaseControlFrm* e : FEditors)
        if (e->ContactData() && e->ContactData()->DBName() == Key)
            return e;
    return nullptr;
}

// Creates the editor that suits one key and returns the position below it. A value set that may be
// changed gives a pick list; otherwise fewer than two rows give a one-line edit and more give a
// memo. Item must outlive the editor or be unbound from it first.
int TUdataFrm::AddKeyEditor(TContactDataPanelKey* Key, TQxContactData* Item, const QString& ErrandId, int Top, int Index)
{
    TEntryPrinciple p = Key->GetEntryPrinciple(ErrandId);
    IQxMainFrm* mf = MainFrm();
    TValueSet* set = mf && mf->GetHasValueSet(Key->UdataKey()) ? mf->GetValueSet(Key->UdataKey()) : nullptr;
    // Stays the unlimited set if reading the limitation fails below.
    TValueSet* limited = set;
    if (set) {
        try {
            limited = set->Limited(ErrandId);
        } catch (const std::exception& e) {
            // The errand's set is read again next time; until then the key's whole list is offered.
            LogError(this, "AddKeyEditor", QStringLiteral("Failed to read the value limitations"),
                     {Key->UdataKey(), ErrandId, QString::fromUtf8(e.what())});
        }
        // With nothing to choose from, the field is locked and shown as text instead of as an
        // empty list.
        if (limited->Values().IsEmpty())
            p = epLocked;
    }
    int rows = Key->Rows();
    // The one-line edit starts at 176 and its label at 3, so a name wider than 170 would run into
    // it. One more row turns a single-row key into a memo, which has its label above the text.
    if (fontMetrics().horizontalAdvance(Key->GuiDescription()) > 170)
        ++rows;

    TBaseControlFrm* editor;
    bool connectEvents = p != epLocked;
    if (set && p != epLocked) {
        auto* combo = new TComboFrm(FContent);
        combo->setObjectName(QStringLiteral("comboFrm%1").arg(Index));
        combo->SetValueSet(limited);
        // A mandatory key gets no empty entry, so a value once picked cannot be cleared again.
        if (p != epMandatory)
            combo->AddEmpty();
        editor = combo;
    } else if (rows < 2) {
        editor = new TEditFrm(FContent);
        editor->setObjectName(QStringLiteral("editFrm%1").arg(Index));
    } else {
        auto* memo = new TMemoFrm(FContent);
        memo->setObjectName(QStringLiteral("memoFrm%1").arg(Index));
        // 15 for each row and 22 for the label and margins: 2 rows give 52.
        memo->setFixedHeight(rows * 15 + 22);
        editor = memo;
    }
    if (connectEvents) {
        editor->OnChange = [this](TBaseControlFrm* Sender) { EditOnChange(Sender); };
        editor->OnExit = [this](TBaseControlFrm* Sender) { EditOnExit(Sender); };
    }
    // The principle is needed before loading, since SetContactData takes the read-only state from
    // it.
    editor->SetEntryPrinciple(p);
    editor->SetContactDataItem(Item);
    editor->SetContactData();
    // Follows SetContactData, which would leave an unlocked field open. SetButtonStates opens the
    // editors later if the agent may change data.
    editor->SetEnabled(false);
    FContentLayout->insertWidget(FContentLayout->count() - 1, editor);
    FEditors.append(editor);
    // Under a shown content a new child must be shown; under a hidden one it shows with it.
    if (FContent->isVisible())
        editor->show();
    if (p == epMandatory && Item->Value().isEmpty()) {
        ++FNumMandatory;
        // Marked only now, because loading a pick list clears the mark.
        editor->MarkMissingData(true);
    }
    // Only the input-required bit is touched; the tab's other signals stay.
    SetSignals(FNumMandatory > 0 ? TTabSignals(Signals() | SignalBit(tsInputRequired))
                                 : TTabSignals(Signals() & ~SignalBit(tsInputRequired)));
    return Top + editor->height();
}

// Counts afresh from the texts on display rather than adjusting the old number, so it may be
// called at any time. An editor is marked again only when its state differs, which saves
// repainting.
void TUdataFrm::RecountMandatory()
{
    int marked = 0;
    for (TBaseControlFrm* e : FEditors) {
        const bool missing = e->EntryPrinciple() == epMandatory && e->EditorValue().isEmpty();
        if (missing != e->MissingData())
            e->MarkMissingData(missing);
        marked += missing;
    }
    FNumMandatory = marked;
    SetSignals(FNumMandatory > 0 ? TTabSignals(Signals() | SignalBit(tsInputRequired))
                                 : TTabSignals(Signals() & ~SignalBit(tsInputRequired)));
}

void TUdataFrm::SetEditorsEnabled(bool Value)
{
    // Without the timer a pending edit is not sent by itself; it stays in FLastEditor for the next
    // EditDone.
    if (!Value)
        tmrEditDone->stop();
    for (TBaseControlFrm* e : FEditors)
        e->SetEnabled(Value);
}

void TUdataFrm::UpdateContactKey(int ChangedContactId, const QString& Name, const QString& Value)
{
    if (ChangedContactId != FContactId)
        return;
    TBaseControlFrm* editor = EditorByKey(Name);
    if (!editor)
        return;
    // Unsent typing wins over the server's value: it goes out when the edit ends.
    if (editor != FLastEditor && !editor->Saving()) {
        editor->ContactData()->SetValue(Value);
        editor->SetContactData();
    }
    // The new value may have filled or emptied a mandatory field.
    RecountMandatory();
}

// Sends the pending edit, if there is one, and returns only after the server's answer. The timer,
// a field losing focus, the panel losing focus and the buttons all end here, so a second call for
// the same edit has to find nothing to do.
void TUdataFrm::EditDone()
{
    tmrEditDone->stop();
    if (!FLastEditor)
        return;
    // The save under way sends what it holds; this edit follows when it returns.
    if (FSaving)
        return;
    if (FContactId == -1) {
        LogError(this, "EditDone", QStringLiteral("Not bound to any contact"));
        return;
    }
    QPointer<TBaseControlFrm> editor = FLastEditor;
    // Cleared before the wait: if it is set afterwards, the agent typed during the wait.
    FLastEditor = nullptr;
    // The panel can be destroyed while the nested event loop runs; the flag below may be reset
    // only if it still exists.
    QPointer<TUdataFrm> self(this);
    FSaving = true;
    editor->SaveContactData(FContactId);
    if (!self)
        return;
    FSaving = false;
    // Typed during the wait: sent after the usual pause.
    if (FLastEditor && !tmrEditDone->isActive())
        tmrEditDone->start();
    RecountMandatory();
    // Last, because a derived panel may replace all its editors here.
    AfterSave();
}

void TUdataFrm::EditOnChange(TBaseControlFrm* Sender)
{
    tmrEditDone->stop();
    FLastEditor = Sender;
    tmrEditDone->start();
}

void TUdataFrm::EditOnExit(TBaseControlFrm*) { EditDone(); }

void TUdataFrm::FocusChanged(QWidget* Old, QWidget* Now)
{
    try {
        // True only when the focus goes from inside the panel to somewhere outside, or to no
        // widget at all. Moves between two editors are covered by their OnExit.
        if (Old && isAncestorOf(Old) && !(Now && isAncestorOf(Now)))
            EditDone();
    } catch (const std::exception& e) {
        LogError(this, "FrameExit", QString::fromUtf8(e.what()));
    }
}

void TUdataFrm::SetFocusOnFirstField()
{
    if (!FEditors.isEmpty())
        FEditors.first()->SetFocus();
}

void TUdataFrm::btnVistrelClick()
{
    IQxMainFrm* mf = MainFrm();
    TQxContact* active = mf ? mf->GetActiveContact() : nullptr;
    if (!active)
        return;
    QPointer<TUdataFrm> self(this);
    // Typed text is saved before the pop reads the contact's data. The wait can end with the panel
    // gone.
    EditDone();
    if (!self)
        return;
    // Fetched again, because the active contact may have changed or been freed during the wait.
    active = mf->GetActiveContact();
    IContactDataAgent* agent = ContactDataAgent();
    if (!active || !agent)
        return;
    try {
        const QString text = TQxAgent::VistrelErrorText(agent->ManualPop(*active));
        // A result without a text, such as a pop that went well, shows no message.
        if (!text.isEmpty())
            ShowInformation(QString(), text, 0);
    } catch (...) {
        if (self)
            LogError(this, "btnVistrelClick", QStringLiteral("Send Vistrel failed"));
    }
}

// The "Contact data" panel --------------------------------------------------------------------

TContactDataFrm::TContactDataFrm(TPanelManager* Owner)
    : TUdataFrm(Owner), btnClose(new QPushButton(QStringLiteral("Close"), pnlButtons))
{
    btnVistrel->setFixedSize(100, 25);
    btnClose->setFixedSize(100, 25);
    pnlButtons->layout()->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

TContactDataFrm::~TContactDataFrm()
{
    // The item list is freed before QWidget's destructor deletes the child editors, so they must
    // let go of their items here.
    for (TBaseControlFrm* e : FEditors)
        e->Unbind();
}

void TContactDataFrm::OnCreate()
{
    TUdataFrm::OnCreate();
    IContactDataAgent* agent = ContactDataAgent();
    // Only an explicit "off" hides the button; an unset value or a missing agent leaves it
    // visible.
    btnVistrel->setVisible(!(agent && agent->Setting(QStringLiteral("pop_manual")) == QLatin1String("off")));
    SetShouldBeRememberedOnClose(true);
    FContactId = -1;
    FContactDataList = std::make_unique<TQxObjectList>();
    FContactDataList->SetSorted(false);
    // The list frees the items, so clearing it requires that no editor refers to them any more.
    FContactDataList->SetOwnsObjects(true);
    SetCaption(QStringLiteral("Contact data"));
    btnClose->setText(QStringLiteral("Close"));
    if (agent)
        SetDesiredHeight(agent->GetSupportFunctionDesiredHeight(Name()));
    Bind();
}

void TContactDataFrm::OnDestroy()
{
    // The base releases the editors first; only then can the items be freed.
    TUdataFrm::OnDestroy();
    FContactDataList.reset();
    IContactDataAgent* agent = ContactDataAgent();
    if (agent && DesiredHeight() != 0 && agent->Setting(QStringLiteral("auto_min_supfunc")) == QLatin1String("on"))
        agent->SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
}

// Rebuilds the panel from scratch for the contact now active; without a usable contact it ends up
// empty with FContactId at -1.
void TContactDataFrm::Bind()
{
    // Replacing the editors during a save would pull them away from the waiting call. The request
    // is noted and AfterSave carries it out; several requests become one.
    if (Saving()) {
        FBindPending = true;
        return;
    }
    FBindPending = false;
    tmrEditDone->stop();
    TSuspendRedraw suspend(this);
    // Built hidden, the editors are laid out and polished once when the content shows again.
    FContent->hide();
    // Before the list is cleared, as that frees the items the editors point to.
    DestroyEditors();
    if (FContactDataList)
        FContactDataList->Clear();
    else {
        FContactDataList = std::make_unique<TQxObjectList>();
        FContactDataList->SetSorted(false);
        FContactDataList->SetOwnsObjects(true);
    }
    FCurrentTopPos = 0;
    FNumMandatory = 0;
    IQxMainFrm* mf = MainFrm();
    TQxContact* contact = mf ? mf->GetActiveContact() : nullptr;
    if (!contact || contact->CurrentContactsType() == ctUnknown) {
        FContactId = -1;
    } else {
        FContactId = contact->ContactId();
        AddSourceTypeEditors(*contact, contact->ContactSourceType());
        // In a consultation the keys of the original contact's source type are added below those
        // of the consultation itself.
        if (IsConsultation(contact->CurrentContactsType()))
            AddSourceTypeEditors(*contact, contact->OrigContactSourceType());
    }
    // Counted before SetButtonStates, which reads the number.
    RecountMandatory();
    SetButtonStates();
    FContent->show();
}

void TContactDataFrm::AfterSave()
{
    if (FBindPending)
        Bind();
}

void TContactDataFrm::AddSourceTypeEditors(TQxContact& Contact, const QString& ContactSourceType)
{
    IQxMainFrm* mf = MainFrm();
    if (!mf)
        return;
    // Keeps object names apart over two passes: after 4 items the second pass starts at 4, so its
    // key at position 1 gets index 5. Skipped keys leave gaps.
    const int before = FContactDataList->Count();
    const QString errand = Contact.GetUdataValue(QStringLiteral("Errand"));
    const int count = mf->GetPanelKeyCount(ContactSourceType);
    for (int pos = 0; pos < count; ++pos) {
        TContactDataPanelKey* key = mf->GetPanelKey(ContactSourceType, pos);
        if (!key)
            continue;
        bool shown = false;
        // Keys are compared by their displayed description, so a second pass adds no field the
        // agent already sees.
        for (TQxObject* o : *FContactDataList)
            shown = shown || o->GuiName() == key->GuiDescription();
        if (shown)
            continue;
        auto* item = new TQxContactData(Contact.GetUdataValueGUIName(key->UdataKey()), key->UdataKey(), key->Edit(),
                                        key->GuiDescription(), nullptr);
        // The list takes ownership before the editor is created, so the item is freed even if that
        // fails.
        FContactDataList->Add(item);
        FCurrentTopPos = AddKeyEditor(key, item, errand, FCurrentTopPos, before + pos);
    }
    SetButtonStates();
}

void TContactDataFrm::SetButtonStates()
{
    IQxMainFrm* mf = MainFrm();
    TQxContact* active = mf ? mf->GetActiveContact() : nullptr;
    if (active) {
        // While the panel still shows another contact, neither the pop nor typing may be applied
        // to the active one.
        const bool bound = active->ContactId() == FContactId;
        IContactDataAgent* agent = ContactDataAgent();
        btnVistrel->setEnabled(bound);
        SetEditorsEnabled(bound && agent && agent->CanChangeContactData());
    } else {
        btnVistrel->setEnabled(false);
        SetEditorsEnabled(false);
    }
    btnClose->setEnabled(FNumMandatory == 0);
}

void TContactDataFrm::btnCloseClick()
{
    QPointer<TContactDataFrm> self(this);
    // Closing waits for the pending edit to be sent; if the panel was destroyed meanwhile, there
    // is nothing left to close.
    EditDone();
    if (self)
        SelfClose();
}
