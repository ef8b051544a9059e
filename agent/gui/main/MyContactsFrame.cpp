/*
 * Shows the finished contacts in a grid and, stacked in the same place, one contact's data in
 * locked editors. Each row carries its contact object, and the icon, the details and the manual
 * screen pop all start from that object. ShowDetails builds the editors anew for the selected
 * contact and CloseDetails takes them down again. FDetailsOpen records which side of the stack is
 * in front and so decides what OK does. The contact list is the main window's and is only read
 * here.
 */
#include "agent/gui/main/MyContactsFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/PictureHandleU.h"
#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/ScheduleNewContactFrame.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/CSTContactDataPanelU.h"
#include "agent/model/ContactU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/gui/ApplicationEventsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString Module = QStringLiteral("TMyContactsFrm");

// The three kinds for which ShowDetails also lists the keys of the original source type.
bool IsConsultation(TCurrentContactsType Type)
{
    return Type == ctConsultAgentIn || Type == ctConsultAgentOut || Type == ctConsultOutbound;
}

} // namespace

void TMainFrm::RegisterContactViewPanels()
{
    // A factory that is already set stays, so a second call changes nothing.
    if (!HasMainPanelFactory(TMainPanelKind::mpkMyContacts))
        SetMainPanelFactory(TMainPanelKind::mpkMyContacts, PanelClass<TMyContactsFrm>());
    if (!HasMainPanelFactory(TMainPanelKind::mpkScheduleNewContact))
        SetMainPanelFactory(TMainPanelKind::mpkScheduleNewContact, PanelClass<TScheduleNewContactFrm>());
}

TMyContactsFrm::TMyContactsFrm(TPanelManager* Owner)
    : TBasePanel(Owner)
    , cggMyContacts(new TQxGridFrame(this))
    , GroupBox1(new QGroupBox(this))
    , ScrollBox1(new QScrollArea(GroupBox1))
    , btnVistrel(new QPushButton(QStringLiteral("Screen Pop"), this))
    , btnOk(new QPushButton(QStringLiteral("OK"), this))
    , FStack(new QStackedLayout)
    , FDetailsContent(new QWidget)
    , FDetailsLayout(new QVBoxLayout(FDetailsContent))
{
    setObjectName(QStringLiteral("MyContactsFrm"));
    cggMyContacts->setObjectName(QStringLiteral("cggMyContacts"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    btnVistrel->setObjectName(QStringLiteral("btnVistrel"));
    btnOk->setObjectName(QStringLiteral("btnOk"));

    // The grid: icon, start time, identification; whole rows selected, columns sized by the user.
    cggMyContacts->SetColCount(3);
    TStringGrid* grid = cggMyContacts->Grid;
    grid->SetColWidths(0, 31);
    grid->SetColWidths(1, 107);
    grid->SetColWidths(2, 144);
    grid->SetOptions(grid->Options() | goRowSelect | goColSizing);
    // What a screen reader reads: the list by the panel's name, the icon column by what it shows.
    grid->setAccessibleName(QStringLiteral("My contacts"));
    // Column 0 is given no caption in OnCreate, so its spoken header is supplied here; for the
    // other columns Value is left as it came.
    grid->OnGetAccColumnHeader = [](QObject*, int ACol, int, QString& Value) {
        if (ACol == 0)
            Value = QStringLiteral("Type");
    };
    grid->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        sgMyContactsGridDrawCell(S, C, R, Rect, St);
    };
    // The handler found on the grid is kept in prev and called afterwards. The position is stored
    // because the double-click handler gets no coordinates of its own.
    grid->OnMouseDown = [this, prev = grid->OnMouseDown](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M,
                                                         int X, int Y) {
        FLastMouseDown = QPoint(X, Y);
        if (prev)
            prev(S, B, M, X, Y);
    };
    grid->OnDblClick = [this, prev = grid->OnDblClick](QObject* S) {
        if (prev)
            prev(S);
        CallGuarded(this, [this] { sgMyContactsGridDblClick(); });
    };
    cggMyContacts->OnExport = [this](QObject*) { cggMyContacts->FileExport(ExportFileName(), nullptr, QString(), {}); };

    // The details lie behind the grid until shown.
    FDetailsLayout->setContentsMargins(0, 0, 0, 0);
    FDetailsLayout->setSpacing(0);
    // The stretch stays last: ShowDetails inserts the editors in front of it, which keeps them
    // together at the top.
    FDetailsLayout->addStretch(1);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // FDetailsContent was made without a parent; the scroll area takes ownership of it here.
    ScrollBox1->setWidget(FDetailsContent);
    auto* details = new QVBoxLayout(GroupBox1);
    details->setContentsMargins(2, 2, 2, 2);
    details->addWidget(ScrollBox1);
    FStack->addWidget(cggMyContacts);
    FStack->addWidget(GroupBox1);
    FStack->setCurrentWidget(cggMyContacts);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnVistrel);
    buttons->addWidget(btnOk);
    auto* all = new QVBoxLayout(this);
    all->addLayout(FStack, 1);
    all->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnOkClick(); }); });
    connect(btnVistrel, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnVistrelClick(); }); });
    // The focus is watched for the whole application, since the panel must also notice when it
    // goes to a widget outside.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });
}

TMyContactsFrm::~TMyContactsFrm()
{
    // Children going away move the focus: nothing of this panel may answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
}

// Null when there is no main window of this type, so each caller tests the result.
TMainFrm* TMyContactsFrm::Main() const
{
    return dynamic_cast<TMainFrm*>(MainFrm());
}

void TMyContactsFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetShouldBeRememberedOnClose(true);
    FDetailsOpen = false;
    FStack->setCurrentWidget(cggMyContacts);
    SetCaption(QStringLiteral("My contacts"));
    // The tab that shows the caption is made after this hook: the caption follows once it is.
    QMetaObject::invokeMethod(this, [this] { SetCaption(QStringLiteral("My contacts")); }, Qt::QueuedConnection);
    cggMyContacts->SetCaptions(1, QStringLiteral("Start time"));
    cggMyContacts->SetCaptions(2, QStringLiteral("Identification"));
    FillGridMyContacts();
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
}

void TMyContactsFrm::OnDestroy()
{
    TMainFrm* main = Main();
    // A height of 0 counts as none and is not stored. Storing also needs the setting
    // "auto_min_supfunc"; reading the height back in OnCreate does not.
    if (DesiredHeight() != 0 && main && main->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

void TMyContactsFrm::FillGridMyContacts()
{
    TMainFrm* main = Main();
    TMyContactsList* list = main ? main->MyContactsList() : nullptr;
    // Cleared before the list is tested: without a main window or a list the grid ends up empty
    // instead of keeping the rows of an earlier fill.
    cggMyContacts->Clear();
    if (list) {
        cggMyContacts->BeginUpdate(true);
        // The list is read from its end: with three contacts the rows are added for the indices 2,
        // 1, 0, which puts the newest first.
        for (int i = list->Count() - 1; i >= 0; --i)
            AddRow(list->Contact(i));
        cggMyContacts->EndUpdate(false, false);
    }
    cggMyContacts->GoToTop();
}

// The contact goes into the row as its object, where SelectedContact and the drawing find it
// again. Column 0 gets no text because its picture is painted.
void TMyContactsFrm::AddRow(TMyContactsContact* Contact)
{
    const int row = cggMyContacts->AddRow(Contact, true);
    cggMyContacts->SetCell(1, row, Contact->DetectedInAgentTime());
    cggMyContacts->SetCell(2, row, Contact->Identification);
}

// The cast gives null for a row without an object as well as for an object of another type.
TMyContactsContact* TMyContactsFrm::SelectedContact() const
{
    return dynamic_cast<TMyContactsContact*>(cggMyContacts->QxObjects(cggMyContacts->Grid->Row()));
}

void TMyContactsFrm::sgMyContactsGridDrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State)
{
    // The frame's own drawing runs for every cell; only the icon column of the data rows is
    // painted over afterwards.
    cggMyContacts->GridDrawCell(Sender, ACol, ARow, Rect, State);
    if (ACol != 0 || ARow < cggMyContacts->Grid->FixedRows())
        return;
    auto* contact = dynamic_cast<TMyContactsContact*>(cggMyContacts->QxObjects(ARow));
    QPainter* canvas = cggMyContacts->Grid->Canvas();
    if (!contact || !canvas)
        return;
    canvas->fillRect(Rect, Qt::white);
    const QPixmap icon = PicturePixmap(contact->Icon());
    // Centred, then moved two pixels to the right. In a cell from 0 with a width of 31, right() is
    // 30, so a 16 pixel icon starts at (0 + 30 + 1 - 16) / 2 + 2 = 9. The + 1 is there because
    // QRect's right() is the last pixel inside.
    if (!icon.isNull())
        canvas->drawPixmap((Rect.left() + Rect.right() + 1 - icon.width()) / 2 + 2, Rect.top(), icon);
}

void TMyContactsFrm::sgMyContactsGridDblClick()
{
    // Only a data row opens the details (not the header).
    const TGridCoord at = cggMyContacts->Grid->MouseCoord(FLastMouseDown.x(), FLastMouseDown.y());
    // The row under the pointer only decides whether to open; ShowDetails itself takes the contact
    // of the selected row.
    if (at.Y >= cggMyContacts->Grid->FixedRows() && cggMyContacts->QxObjects(at.Y))
        ShowDetails();
}

void TMyContactsFrm::ShowDetails()
{
    TMyContactsContact* contact = SelectedContact();
    TMainFrm* main = Main();
    if (!contact || !main)
        return;
    // The editors of an earlier contact must go first, or the new ones would be lined up behind
    // them.
    if (FDetailsOpen)
        CloseDetails();
    FStack->setCurrentWidget(GroupBox1);
    btnOk->setDefault(true);
    FDetailsOpen = true;

    // The keys: the contact's own source type's, for a consultation then those of its original
    // type not listed yet (by key and description), for a chat its history.
    QStringList names;
    std::vector<TContactDataPanelKey*> keys;
    // An entry in names is the key and its description together. On the second pass "Cid=Customer"
    // is skipped if it is already listed, while "Cid=Number" would still be added. With SkipListed
    // off, repeated entries are kept.
    const auto addKeys = [&](const QString& SourceType, bool SkipListed) {
        for (int i = 0; i < main->GetPanelKeyCount(SourceType); ++i) {
            TContactDataPanelKey* key = main->GetPanelKey(SourceType, i);
            if (!key)
                continue;
            const QString name = key->UdataKey() + QLatin1Char('=') + key->GuiDescription();
            if (SkipListed && names.contains(name))
                continue;
            names << name;
            keys.push_back(key);
        }
    };
    addKeys(contact->ContactSourceType(), false);
    if (IsConsultation(contact->CurrentContactsType()))
        addKeys(contact->OrigContactSourceType(), true);
    if (contact->CurrentContactsType() == ctChat || contact->OrigContactSourceType() == QLatin1String("chat")) {
        // Made at the first chat and then reused. The panel owns it because keys holds plain
        // pointers only.
        if (!FChatHistoryKey)
            FChatHistoryKey = std::make_unique<TContactDataPanelKey>(QStringLiteral("chatHistory"),
                                                                     QStringLiteral("Chat History"), false, 20);
        keys.push_back(FChatHistoryKey.get());
    }

    int top = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        TContactDataPanelKey* key = keys[i];
        // The row count picks the editor: below 2 an edit, otherwise a memo. A description wider
        // than 170 adds a row, so a key with one row and a long description gets a memo of 2 * 15
        // + 22 = 52 pixels.
        int rows = key->Rows();
        if (TextWidthInFont(key->GuiDescription(), font()) > 170)
            ++rows;
        TBaseControlFrm* editor = nullptr;
        if (rows < 2) {
            editor = new TEditFrm(FDetailsContent);
            editor->setObjectName(QStringLiteral("editFrm") + QString::number(i));
        } else {
            auto* memo = new TMemoFrm(FDetailsContent);
            memo->setObjectName(QStringLiteral("memoFrm") + QString::number(i));
            const int height = rows * 15 + 22;
            memo->setFixedHeight(height);
            memo->setMinimumHeight(height);
            memo->Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            editor = memo;
        }
        editor->resize(ScrollBox1->viewport()->width(), editor->height());
        editor->move(0, top);
        top += editor->height();
        editor->Label()->setText(key->GuiDescription());
        editor->Label()->adjustSize();
        if (auto* edit = dynamic_cast<TEditFrm*>(editor))
            editor->Label()->setBuddy(edit->Edit1);
        else if (auto* memo = dynamic_cast<TMemoFrm*>(editor))
            editor->Label()->setBuddy(memo->Memo1);
        // Only the value is put in; no data item is bound to the editor, unlike in the panel that
        // schedules a contact.
        editor->SetEditorValue(contact->GetUdataValueGUIName(key->UdataKey()));
        editor->SetEntryPrinciple(epLocked);
        editor->SetEnabled(true);
        editor->MarkMissingData(false);
        // The count of editors so far is the index behind the last one and before the stretch, so
        // it has to be read before push_back.
        FDetailsLayout->insertWidget(int(FDetailEditors.size()), editor);
        FDetailEditors.push_back(editor);
    }
}

void TMyContactsFrm::CloseDetails()
{
    FStack->setCurrentWidget(cggMyContacts);
    // The editors live on until the event loop deletes them, as the call may come from an event
    // still being handled. That is why they are hidden and taken out of the layout at once.
    for (TBaseControlFrm* e : FDetailEditors) {
        e->hide();
        FDetailsLayout->removeWidget(e);
        e->deleteLater();
    }
    FDetailEditors.clear();
    btnOk->setDefault(false);
    FDetailsOpen = false;
}

// With the details open OK leads back to the list; only from the list does it close the panel.
void TMyContactsFrm::btnOkClick()
{
    if (FDetailsOpen)
        CloseDetails();
    else
        SelfClose();
}

void TMyContactsFrm::btnVistrelClick()
{
    TMyContactsContact* contact = SelectedContact();
    if (!contact)
        return;
    // The panel may be gone when the pop and the message have returned. The guarded pointer is
    // then null and no member is touched.
    QPointer<TMyContactsFrm> self(this);
    try {
        IContactDataAgent* agent = ContactDataAgent();
        // An empty text means no message, which is also the outcome when there is no contact data
        // agent.
        const QString text = agent ? TQxAgent::VistrelErrorText(agent->ManualPop(*contact)) : QString();
        if (!text.isEmpty())
            ShowInformation(QString(), text);
    } catch (...) {
        // An exception ends here as a debug line, and open details are closed all the same.
        Log(TLogType::Debug, Module, QStringLiteral("btnVistrelClick"), QStringLiteral("Send Vistrel failed"));
    }
    if (self && FDetailsOpen)
        CloseDetails();
}

// OK is the default only while the focus is inside the panel and the details are open. A change
// between two widgets outside does nothing. Now is null when the application loses the focus,
// which counts as leaving.
void TMyContactsFrm::FocusChanged(QWidget* Old, QWidget* Now)
{
    const bool wasIn = Old && isAncestorOf(Old);
    const bool isIn = Now && isAncestorOf(Now);
    if (isIn)
        btnOk->setDefault(FDetailsOpen);
    else if (wasIn)
        btnOk->setDefault(false);
}
