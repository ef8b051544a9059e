/*
 * Shows a supervisor-style list of agents in a session panel with two pages, of which one is
 * visible at a time: a filter page and a grid of the agents found. The filter boxes keep the
 * FSelected... pointers up to date, a search hands these to the database query, and the result in
 * FAgents is copied row by row into the grid. Group and skill on one side and domain on the other
 * exclude each other. Grid rows point to the agents in FAgents, so the grid has to be cleared
 * before that list is freed, and FSelectedAgent reset with it.
 */
#include "agent/gui/sessionpanels/AgentStatusFrame.h"

#include "agent/gui/sessionpanels/SessionPanelsHostU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AreaU.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/model/DomainU.h"
#include "agent/model/RealAgentU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/DisplayTextsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

const QString Module = QStringLiteral("TAgentStatusFrm");
constexpr int ColCount = 8;
// Lower bound for the comment column, which otherwise gets whatever width the other columns leave.
constexpr int MinCommentWidth = 64;

// Null without an agent or when its user is not a TAgentUser; callers have to check.
TAgentUser* SessionUser()
{
    TQxAgent* agent = QxAgent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

// Null without a session user, so the filter boxes stay without choices in that case.
TOrgArea* MyArea()
{
    TAgentUser* user = SessionUser();
    return user ? user->MyOrgArea() : nullptr;
}

// The object of List whose GUI name is Text; nullptr for the empty item or none.
TQxObject* ByGuiName(TQxObjectList& List, const QString& Text)
{
    if (Text.isEmpty())
        return nullptr;
    // With two objects of the same GUI name the first in the list wins, since the boxes hold texts
    // and no pointers.
    for (TQxObject* o : List)
        if (o && o->GuiName() == Text)
            return o;
    return nullptr;
}

// Fills a box with an empty first item and the GUI names of Objects (a filter keeps some).
void Fill(QComboBox* Box, TQxObjectList* Objects, bool (*Keep)(TQxObject*) = nullptr)
{
    // Clearing and refilling changes the current index. Unblocked, that would run the change
    // handlers on a half-filled box, and those handlers reset other boxes.
    const QSignalBlocker block(Box);
    Box->clear();
    Box->addItem(QString());
    // Without a list the box keeps just its empty item, which stands for no restriction.
    if (Objects)
        for (TQxObject* o : *Objects)
            if (o && (!Keep || Keep(o)))
                Box->addItem(o->GuiName());
    Box->setCurrentIndex(0);
}

// Not editable, so the current text is either one of the items or empty, and the lookup by GUI
// name can rely on it.
QComboBox* DropDown(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QString::fromLatin1(Name));
    c->setEditable(false);
    return c;
}

} // namespace

// Builds both pages and the button row, sets up the grid and connects the handlers. Captions and
// box contents come later, in OnCreate.
TAgentStatusFrm::TAgentStatusFrm(TPanelManager* Owner)
    : TBasePanel(Owner), FAgents(std::make_unique<TAgentList>())
{
    setObjectName(QStringLiteral("AgentStatusFrm"));
    resize(320, 411);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The filter page.
    pnlCenter = new QWidget(this);
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    auto* cv = new QVBoxLayout(pnlCenter);
    gbFilter = new QGroupBox(pnlCenter);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    auto* fg = new QGridLayout(gbFilter);
    // Creates a label and its box in the next free grid row and stores both in the members passed
    // by reference.
    const auto row = [&](QLabel*& Label, const char* LabelName, QComboBox*& Box, const char* BoxName) {
        Box = DropDown(gbFilter, BoxName);
        Label = new QLabel(gbFilter);
        Label->setObjectName(QString::fromLatin1(LabelName));
        Label->setBuddy(Box);
        // Read before either widget is added, so label and box share the row. An empty QGridLayout
        // already reports one row, so the first pair lands in row 1.
        const int r = fg->rowCount();
        fg->addWidget(Label, r, 0);
        fg->addWidget(Box, r, 1);
    };
    row(lblSubArea, "lblSubArea", cbSubArea, "cbSubArea");
    row(lblGroup, "lblGroup", cbGroup, "cbGroup");
    row(lblSkill, "lblSkill", cbSkill, "cbSkill");
    row(lblDomain, "lblDomain", cbDomain, "cbDomain");
    fg->setColumnStretch(1, 1);
    btnSearchAgent = new QPushButton(gbFilter);
    btnSearchAgent->setObjectName(QStringLiteral("btnSearchAgent"));
    fg->addWidget(btnSearchAgent, fg->rowCount(), 1, Qt::AlignRight);
    cv->addWidget(gbFilter);
    cv->addStretch(1);
    outer->addWidget(pnlCenter, 1);

    // The agent page.
    pnlAgents = new QWidget(this);
    pnlAgents->setObjectName(QStringLiteral("pnlAgents"));
    auto* av = new QVBoxLayout(pnlAgents);
    av->setContentsMargins(0, 0, 0, 0);
    auto* radios = new QHBoxLayout;
    rbAll = new QRadioButton(pnlAgents);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbOnlyLoggedIn = new QRadioButton(pnlAgents);
    rbOnlyLoggedIn->setObjectName(QStringLiteral("rbOnlyLoggedIn"));
    rbOnlyReady = new QRadioButton(pnlAgents);
    rbOnlyReady->setObjectName(QStringLiteral("rbOnlyReady"));
    radios->addWidget(rbAll);
    radios->addWidget(rbOnlyLoggedIn);
    radios->addWidget(rbOnlyReady);
    radios->addStretch(1);
    av->addLayout(radios);
    cggAgents = new TQxGridFrame(pnlAgents);
    cggAgents->setObjectName(QStringLiteral("cggAgents"));
    av->addWidget(cggAgents, 1);
    auto* ab = new QHBoxLayout;
    btnNewSearch = new QPushButton(pnlAgents);
    btnNewSearch->setObjectName(QStringLiteral("btnNewSearch"));
    btnUpdate = new QPushButton(pnlAgents);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    ab->addWidget(btnNewSearch);
    ab->addStretch(1);
    ab->addWidget(btnUpdate);
    av->addLayout(ab);
    outer->addWidget(pnlAgents, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* bb = new QHBoxLayout(pnlButtons);
    bb->addStretch(1);
    btnCancel = new QPushButton(pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bb->addWidget(btnCancel);
    outer->addWidget(pnlButtons);

    // The grid: eight columns, the first one the work-level icon.
    cggAgents->SetColCount(ColCount);
    cggAgents->Grid->SetDefaultColWidth(64);
    cggAgents->Grid->SetDefaultRowHeight(20);
    cggAgents->Grid->SetColWidths(0, 20);
    cggAgents->SetReadOnly(true);
    cggAgents->SetExportFileName(QStringLiteral("AgentStatus.xls"));
    TStringGrid* g = cggAgents->Grid;
    // DrawCell calls the frame's own GridDrawCell first, so the frame's drawing is kept although
    // the grid's handler is set here.
    g->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        DrawCell(S, C, R, Rect, St);
    };
    // The handler set so far is captured before it is replaced and is called first, so the frame's
    // own mouse handling goes on working.
    g->OnMouseMove = [this, prev = g->OnMouseMove](QObject* S, Qt::KeyboardModifiers M, int X, int Y) {
        if (prev)
            prev(S, M, X, Y);
        GridMouseMove(X, Y);
    };

    // currentIndexChanged also fires when code changes the index, which is why the handlers block
    // the signals of the boxes they reset.
    connect(cbSubArea, &QComboBox::currentIndexChanged, this, [this] { cbSubAreaChange(); });
    connect(cbGroup, &QComboBox::currentIndexChanged, this, [this] { cbGroupSkillChange(); });
    connect(cbSkill, &QComboBox::currentIndexChanged, this, [this] { cbGroupSkillChange(); });
    connect(cbDomain, &QComboBox::currentIndexChanged, this, [this] { cbDomainChange(); });
    connect(btnSearchAgent, &QPushButton::clicked, this, [this] { btnSearchAgentClick(); });
    connect(btnNewSearch, &QPushButton::clicked, this, [this] { btnNewSearchClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // clicked rather than toggled: switching from one radio button to another toggles two of them
    // and would query the database twice.
    for (QRadioButton* rb : {rbAll, rbOnlyLoggedIn, rbOnlyReady})
        connect(rb, &QRadioButton::clicked, this, [this] { SelectionChange(); });
}

// FAgents is destroyed before the child widgets, which go with the base class. Without the clear
// the grid would hold pointers to freed agents in between.
TAgentStatusFrm::~TAgentStatusFrm()
{
    // The grid's rows point into the list.
    cggAgents->Clear();
}

// Sets texts, fills the subarea box and starts on the filter page. The other boxes depend on the
// subarea and are filled through cbSubAreaChange.
void TAgentStatusFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetShouldBeRememberedOnClose(true);
    SetCaption(QStringLiteral("Vazad status overview"));
    // Sets the caption once more when the event loop next runs, so it also replaces one set in the
    // meantime. With this as context the call is dropped if the panel is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { SetCaption(QStringLiteral("Vazad status overview")); }, Qt::QueuedConnection);
    lblSubArea->setText(QStringLiteral("Subarea"));
    lblGroup->setText(QStringLiteral("Group"));
    lblSkill->setText(QStringLiteral("Skill"));
    lblDomain->setText(QStringLiteral("Queue or waiting list"));
    btnSearchAgent->setText(QStringLiteral("Search"));
    rbAll->setText(QStringLiteral("All"));
    rbOnlyLoggedIn->setText(QStringLiteral("Only logged in"));
    rbOnlyReady->setText(QStringLiteral("Only ready"));
    btnNewSearch->setText(QStringLiteral("Back"));
    btnUpdate->setText(QStringLiteral("Update"));
    btnCancel->setText(QStringLiteral("Close"));
    // The order has to match the column numbers used in FillAgentGrid, DrawCell and GridMouseMove.
    // Column 0 has no caption, as it holds the icon.
    const char* const headers[ColCount] = {"",       "Username",  "First name", "Surname",
                                           "Status", "Stop time", "Comment",    "Custom work level"};
    for (int c = 0; c < ColCount; ++c)
        cggAgents->SetCaptions(c, QString::fromLatin1(headers[c]));

    {
        // Blocked while filling, so that cbSubAreaChange runs once, by the explicit call below,
        // when the box is complete.
        const QSignalBlocker block(cbSubArea);
        cbSubArea->clear();
        if (TOrgArea* area = MyArea()) {
            for (TQxObject* s : area->SubAreaList())
                cbSubArea->addItem(s->GuiName());
            // The entry for "no subarea" is not taken from SubAreaList but added after it;
            // cbSubAreaChange looks it up separately for the same reason.
            cbSubArea->addItem(area->NoSubArea()->GuiName());
        }
        cbSubArea->setCurrentIndex(cbSubArea->count() > 0 ? 0 : -1);
    }
    SetCloseBtnVisible(true);
    cbSubAreaChange();
    FSelectedAgent = nullptr;
    pnlAgents->hide();
    pnlCenter->show();
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
}

// Empties the grid before freeing the agents its rows point to, then stores the filter texts and,
// if wanted, the panel's height. An unset filter is stored as an empty text.
void TAgentStatusFrm::OnDestroy()
{
    TBasePanel::OnDestroy();
    cggAgents->Clear();
    FSelectedAgent = nullptr;
    FAgents->FreeObjects();
    TAgentRegistry registry;
    const QString frame = QStringLiteral("TAgentStatusFrm");
    registry.SetLatestRequirement(frame, QStringLiteral("subarea"), cbSubArea->currentText());
    registry.SetLatestRequirement(frame, QStringLiteral("group"), cbGroup->currentText());
    registry.SetLatestRequirement(frame, QStringLiteral("skill"), cbSkill->currentText());
    registry.SetLatestRequirement(frame, QStringLiteral("domain"), cbDomain->currentText());
    TAgentUser* user = SessionUser();
    // A height of 0 is not stored, and neither is any height without a session user or with the
    // setting off; the stored value then stays as it was.
    if (DesiredHeight() != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        registry.SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
}

void TAgentStatusFrm::SyncGuiMode(TPanelGuiMode Mode)
{
    // isVisibleTo asks whether the agent page would show if the panel did, so the columns are also
    // fitted while the panel itself is still hidden.
    TBasePanel::SyncGuiMode(Mode);
    if (pnlAgents->isVisibleTo(this))
        FitAgentColumns();
}

// Turns the chosen text back into a subarea and refills the three dependent boxes from it. No area
// or no match leaves the subarea null and the boxes with their empty item.
void TAgentStatusFrm::cbSubAreaChange()
{
    TOrgArea* area = MyArea();
    FSelectedSubArea = nullptr;
    if (area) {
        const QString text = cbSubArea->currentText();
        FSelectedSubArea = static_cast<TSubArea*>(ByGuiName(area->SubAreaList(), text));
        if (!FSelectedSubArea && area->NoSubArea()->GuiName() == text)
            FSelectedSubArea = area->NoSubArea();
    }
    Fill(cbGroup, FSelectedSubArea ? &FSelectedSubArea->Groups() : nullptr);
    Fill(cbSkill, FSelectedSubArea ? &FSelectedSubArea->Skills() : nullptr);
    // Only domains of type ddtStatic are offered.
    Fill(cbDomain, FSelectedSubArea ? &FSelectedSubArea->Domains() : nullptr, [](TQxObject* O) {
        auto* d = dynamic_cast<TDomain*>(O);
        return d && d->DynamicType() == ddtStatic;
    });
    // Fill blocks the boxes' signals, so their handlers have not run and the old pointers, which
    // belong to the former subarea, must be reset here.
    FSelectedGroup = nullptr;
    FSelectedSkill = nullptr;
    FSelectedDomain = nullptr;
}

// A group or skill replaces a chosen domain. Both boxes are read again whichever of them changed,
// so a group and a skill can be combined.
void TAgentStatusFrm::cbGroupSkillChange()
{
    FSelectedAgent = nullptr;
    {
        // Without the blocker, resetting the domain would run cbDomainChange, which would clear
        // the group or skill just chosen.
        const QSignalBlocker block(cbDomain);
        cbDomain->setCurrentIndex(cbDomain->count() > 0 ? 0 : -1);
    }
    FSelectedDomain = nullptr;
    FSelectedGroup =
        FSelectedSubArea ? ByGuiName(FSelectedSubArea->Groups(), cbGroup->currentText()) : nullptr;
    FSelectedSkill =
        FSelectedSubArea ? ByGuiName(FSelectedSubArea->Skills(), cbSkill->currentText()) : nullptr;
}

// The counterpart of cbGroupSkillChange: choosing a domain puts group and skill back to their
// empty item, with both boxes blocked so that their handler does not reset the domain in turn.
void TAgentStatusFrm::cbDomainChange()
{
    FSelectedAgent = nullptr;
    {
        const QSignalBlocker g(cbGroup);
        const QSignalBlocker s(cbSkill);
        cbGroup->setCurrentIndex(cbGroup->count() > 0 ? 0 : -1);
        cbSkill->setCurrentIndex(cbSkill->count() > 0 ? 0 : -1);
    }
    FSelectedGroup = nullptr;
    FSelectedSkill = nullptr;
    FSelectedDomain =
        FSelectedSubArea ? ByGuiName(FSelectedSubArea->Domains(), cbDomain->currentText()) : nullptr;
}

// The columns are fitted last, because the fit needs the filled cells and the viewport width of
// the page now shown.
void TAgentStatusFrm::btnSearchAgentClick()
{
    UpdateAgentList();
    pnlCenter->hide();
    pnlAgents->show();
    FitAgentColumns();
}

// Returns to the filter page with the boxes as they were. The agents stay loaded until the next
// search or the panel's end.
void TAgentStatusFrm::btnNewSearchClick()
{
    FSelectedAgent = nullptr;
    pnlAgents->hide();
    pnlCenter->show();
}

void TAgentStatusFrm::btnCancelClick()
{
    SelfClose();
}

// Queries the database again instead of hiding rows, since the state of "All" is itself an
// argument of the query.
void TAgentStatusFrm::SelectionChange()
{
    UpdateAgentList();
}

// Row 0 is the header, so agents sit in rows 1 to RowCount() - 1. Other rows, an empty grid or a
// row without an agent give null.
TRealAgent* TAgentStatusFrm::RowAgent(int Row) const
{
    if (cggAgents->IsEmpty() || Row < 1 || Row >= cggAgents->RowCount())
        return nullptr;
    return dynamic_cast<TRealAgent*>(cggAgents->QxObjects(Row));
}

void TAgentStatusFrm::UpdateAgentList()
{
    // Read before the grid is cleared, so that FillAgentGrid can bring the find row back as the
    // user had it.
    const bool showFind = cggAgents->Filter();
    // The order matters: the rows and FSelectedAgent point to objects that FreeObjects is about to
    // delete.
    cggAgents->Clear();
    FSelectedAgent = nullptr;
    FAgents->FreeObjects();
    TOrgArea* area = MyArea();
    TAgentUser* user = SessionUser();
    try {
        // The subarea standing for all of them is passed as null, the query's way of saying no
        // restriction by subarea.
        TSubArea* sub = area && FSelectedSubArea == area->AllSubArea() ? nullptr : FSelectedSubArea;
        FAgents->FillFromDB(user ? user->UserName() : QString(), sub, FSelectedDomain, FSelectedGroup,
                            FSelectedSkill, true, rbAll->isChecked());
    } catch (const EQxDatabaseException& e) {
        // A database error is logged with its cause, while the user gets a general message. The
        // code then goes on and shows whatever the list holds.
        Log(TLogType::Error, Module, QStringLiteral("UpdateAgentList"),
            QStringLiteral("Could not get agentlist from Database: ") + e.Message());
        ShowInformation(QString(), QStringLiteral("Could not get list of agents from database"));
    }
    FillAgentGrid(showFind);
    FSelectedAgent = RowAgent(cggAgents->Grid->Row());
}

// An agent with an attendant message shows that message's name instead of the state. The presence
// type id serves as the key in text form: id 12 is looked up as "12". "Unknown" covers a missing
// user, a missing list and an id not found.
QString TAgentStatusFrm::StatusText(const TRealAgent& Agent) const
{
    if (!Agent.HasAttendantMsg())
        return AgentStateToText(Agent.Status());
    TAgentUser* user = SessionUser();
    const TAttendantMessageList* messages = user ? user->AvailableAttendantMessages() : nullptr;
    const TQxObject* m = messages ? messages->GetByDBName(QString::number(Agent.PresenceTypeId())) : nullptr;
    return m ? m->GuiName() : QStringLiteral("Unknown");
}

// Copies the agents that pass the chosen radio button into the grid. The row number from AddRow is
// used at once, as the sort at the end may move the rows.
void TAgentStatusFrm::FillAgentGrid(bool ShowFind)
{
    cggAgents->BeginUpdate(true);
    for (int i = 0; i < FAgents->Count(); ++i) {
        TRealAgent* a = FAgents->Agent(i);
        bool show = false;
        if (rbAll->isChecked())
            show = true;
        else if (rbOnlyLoggedIn->isChecked())
            show = a->IsRegistered();
        else if (rbOnlyReady->isChecked())
            show = a->IsReady();
        if (!show)
            continue;
        const int r = cggAgents->AddRow(a, true);
        cggAgents->SetCell(1, r, a->DBName());
        cggAgents->SetCell(2, r, a->GivenName());
        cggAgents->SetCell(3, r, a->SurName());
        cggAgents->SetCell(4, r, StatusText(*a));
        // Stop time and comment stay empty for agents without an attendant message; GridMouseMove
        // relies on this to decide whether there is a time to explain.
        if (a->HasAttendantMsg()) {
            cggAgents->SetCell(5, r, a->DisplayTime());
            cggAgents->SetCell(6, r, a->PresenceComment());
        }
        cggAgents->SetCell(7, r, a->CustomWLGuiDesc());
    }
    cggAgents->ShowFindRow(ShowFind, false);
    // A negative sort column means no sorting was chosen. Otherwise the new rows are put in the
    // order the user last picked.
    if (cggAgents->SortColumn() >= 0)
        cggAgents->Sort(cggAgents->SortColumn(), cggAgents->SortForward());
    cggAgents->EndUpdate(true, ShowFind);
}

// Reloads the list and tries to return to the same agent and scroll position. The agent is
// remembered by name, because UpdateAgentList deletes the object behind the current row.
void TAgentStatusFrm::btnUpdateClick()
{
    TRealAgent* current = RowAgent(cggAgents->Grid->Row());
    const QString name = current ? current->DBName() : QString();
    const int top = current ? cggAgents->Grid->TopRow() : 0;
    UpdateAgentList();
    if (name.isEmpty())
        return;
    for (int i = 0; i < FAgents->Count(); ++i)
        if (FAgents->Agent(i)->DBName() == name) {
            // The agent may be loaded but filtered out, for example logged off under "Only logged
            // in". Then the row is not found and the selection made by UpdateAgentList stays. The
            // top row is set afterwards, as going to the object can scroll the grid.
            if (cggAgents->GoToObject(FAgents->Agent(i)) > 0) {
                if (top > 0)
                    cggAgents->Grid->SetTopRow(top);
                FSelectedAgent = FAgents->Agent(i);
            }
            break;
        }
}

// Fits the text columns to their content and gives the rest of the width to the comment, column 6.
// Column 0 keeps its fixed icon width.
void TAgentStatusFrm::FitAgentColumns()
{
    for (int c : {1, 2, 3, 7, 4, 5})
        cggAgents->FitColumn(c, true, true);
    TStringGrid* g = cggAgents->Grid;
    int used = 0;
    for (int c = 0; c < ColCount; ++c)
        if (c != 6)
            used += g->ColWidths(c);
    const int width = g->viewport()->width() - used - ColCount * g->GridLineWidth();
    g->SetColWidths(6, std::max(width, MinCommentWidth));
}

// Lets the frame draw the cell and then paints agent rows over it with their own colours. The
// header row is left as the frame drew it.
void TAgentStatusFrm::DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, unsigned State)
{
    cggAgents->GridDrawCell(Sender, ACol, ARow, Rect, State);
    QPainter* p = cggAgents->Grid->Canvas();
    if (!p || ARow < 1)
        return;
    const TRealAgent* a = RowAgent(ARow);
    p->save();
    // The row shown in an empty grid has no agent and is painted plain white. This early return
    // needs its own restore to match the save above.
    if (!a) {
        p->fillRect(Rect, Qt::white);
        p->restore();
        return;
    }
    // The current row is highlighted except in the icon column.
    const int level = ARow == cggAgents->Grid->Row() && ACol != 0 ? 255 : 0;
    // A passed stop time takes precedence, but just in column 5. An agent not registered whose
    // time has passed gets style 6 there and 5 in the other columns.
    const int style =
        ACol == 5 && a->HasAttendantMsg() && a->PresenceStopTimePassed() ? 6 : (a->IsRegistered() ? 0 : 5);
    p->fillRect(Rect, ColorToQColor(GetHighlightBackColour(0, level)));
    QFont f = cggAgents->Grid->font();
    f.setBold(false);
    f.setItalic(false);
    p->setFont(f);
    p->setPen(ColorToQColor(GetHighlightTextColour(0, style, level)));
    if (ACol != 0) {
        // The text starts 2 pixels in from the left and top, and is cut with an ellipsis to the
        // width that remains.
        const QRect tr = Rect.adjusted(2, 2, 0, 0);
        p->drawText(tr, Qt::AlignLeft | Qt::AlignTop,
                    p->fontMetrics().elidedText(cggAgents->Cells(ACol, ARow), Qt::ElideRight, tr.width()));
    } else if (ISessionPanelsHost* host = SessionPanelsHost()) {
        // The icon is centred across the column: one 16 wide in the 20 wide column starts 2 pixels
        // in. Without a host or with a null icon the cell shows its background alone.
        const QPixmap icon = host->GetWorkLevelIcon(a->Worklevel());
        if (!icon.isNull())
            p->drawPixmap(Rect.left() + (Rect.width() - icon.width()) / 2, Rect.top() + 2, icon);
    }
    p->restore();
}

// Explains the stop time by a tooltip with the full time. The last cell is remembered, so the hint
// is worked out when the mouse enters another cell and not at every move.
void TAgentStatusFrm::GridMouseMove(int X, int Y)
{
    const TGridCoord c = cggAgents->Grid->MouseCoord(X, Y);
    if (c.X == FLastCol && c.Y == FLastRow)
        return;
    FLastCol = c.X;
    FLastRow = c.Y;
    QString hint;
    if (const TRealAgent* a = RowAgent(c.Y); a && c.X == 5 && !cggAgents->Cells(5, c.Y).isEmpty())
        hint = a->DisplayFullTime();
    // Set even when empty, which removes the hint of the cell the mouse has left.
    cggAgents->Grid->setToolTip(hint);
}
