/*
 * Hosts panels as tab pages in side-by-side columns and decides which column a panel gets, how
 * wide the columns are and whether one panel covers them all. Registering builds a panel, picks a
 * column and puts the panel into a new sheet there. Maximising moves the panel from its sheet to a
 * shared pane, and the emptied sheet marks the place it returns to, so lookups between sheets and
 * panels rely on that one empty sheet. FWidths holds the wanted widths and LayoutColumns turns
 * them into geometry. Initialize must run before panels can be registered, and a panel that closes
 * itself is removed through a posted message.
 */
#include "gui/panels/PanelManagerU.h"

#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelImagesU.h"
#include "gui/panels/PanelManagerPrivate.h"

#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <optional>

// ---- TRedrawGuard ----

TRedrawGuard::TRedrawGuard(QWidget* Control) : FControl(Control)
{
    if (Control) {
        // The widget's own switch, not what it inherits: inside a guard of its parent a column
        // reads as disabled, and restoring that would keep it from painting for good.
        FWasEnabled = !Control->testAttribute(Qt::WA_ForceUpdatesDisabled);
        Control->setUpdatesEnabled(false);
    }
}

TRedrawGuard::~TRedrawGuard()
{
    // The QPointer reads null once the widget is deleted, so a guard may outlive its widget.
    if (!FControl)
        return;
    // With two guards on one widget the inner one found updates already off, so it leaves them off
    // and skips the repaint; the outer one switches them on and repaints once.
    FControl->setUpdatesEnabled(FWasEnabled);
    if (FWasEnabled)
        FControl->update();
}

// ---- TPanelSplitter ----

TPanelSplitter::TPanelSplitter(TPanelManager* Manager, int Index)
    : QWidget(Manager), FManager(Manager), FIndex(Index)
{
    // Names count from one: the splitter with index 0 is PanelSplitter1, while the column to its
    // left is PageControl0.
    setObjectName(QStringLiteral("PanelSplitter%1").arg(Index + 1));
    setCursor(Qt::SplitHCursor);
}

void TPanelSplitter::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    FDown = true;
    // Global coordinates, because the splitter itself moves during the drag and a position
    // relative to it would shift along.
    FStartX = int(Event->globalPosition().x());
    FStartWidth = FManager->GetPageControl(FIndex)->width();
}

void TPanelSplitter::mouseMoveEvent(QMouseEvent* Event)
{
    // The width is derived from the values stored at the press, not from the previous move, so
    // clamped steps do not add up. Pressed at x 500 with a left column of 300, a cursor at 520
    // asks for 300 + 520 - 500 = 320.
    if (FDown)
        FManager->SplitterMoved(FIndex, FStartWidth + int(Event->globalPosition().x()) - FStartX);
}

void TPanelSplitter::mouseReleaseEvent(QMouseEvent*)
{
    FDown = false;
}

// ---- TMaxPane ----

TMaxPane::TMaxPane(TPanelManager* Manager) : QWidget(Manager), FManager(Manager)
{
    setObjectName(QStringLiteral("pnlMax"));
    setAutoFillBackground(true);
    // Hidden is the pane's resting state: MaximizedPanel takes a hidden pane to mean that no panel
    // is maximised.
    hide();
}

QWidget* TMaxPane::Content() const
{
    // The panel is found among the children instead of being remembered, so a plain setParent is
    // enough to put it in or take it out. Null when the pane is empty.
    for (QObject* C : children())
        if (auto* P = qobject_cast<TBasePanel*>(C))
            return P;
    return nullptr;
}

void TMaxPane::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    FManager->TopLinePaint(P, width());
}

void TMaxPane::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // The panel leaves a strip of TopLineHeight free at the top for the line painted above; a pane
    // lower than the strip gives it height 0, not a negative one.
    if (QWidget* C = Content())
        C->setGeometry(0, tabrow::TopLineHeight, width(), std::max(0, height() - tabrow::TopLineHeight));
}

// ---- TPanelManager: construction and layout ----

TPanelManager::TPanelManager(QWidget* Parent) : QFrame(Parent)
{
    FPanelMinWidth = 10;
    FPnlMax = new TMaxPane(this);
    FIconHint = {QStringLiteral("This tab has hidden changes you might need to see."),
                 QStringLiteral("The other party is writing a reply..."), QString()};

    FTabsMenu = new QMenu(this);
    FMiMaximise = FTabsMenu->addAction(SysBtnImage(sbkMaximise + sbNormal), QStringLiteral("&Maximise"));
    FMiRestore = FTabsMenu->addAction(SysBtnImage(sbkRestore + sbNormal), QStringLiteral("&Restore"));
    FTabsMenu->addSeparator();
    FMiClose = FTabsMenu->addAction(SysBtnImage(sbkClose + sbNormal), QStringLiteral("&Close"));
    // The panel is looked up when the item fires, because one menu is shared by the columns.
    connect(FMiMaximise, &QAction::triggered, this, [this] {
        if (TBasePanel* P = MenuPanel())
            P->SetGuiMode(gmMaximized);
    });
    connect(FMiRestore, &QAction::triggered, this, [this] {
        if (TBasePanel* P = MenuPanel())
            P->SetGuiMode(gmNormal);
    });
    connect(FMiClose, &QAction::triggered, this, [this] {
        if (TBasePanel* P = MenuPanel())
            CloseTab(P, FMenuColumn);
    });

    // One action per column slot for the manager's life: recreating them makes Qt's shortcut
    // map see two actions for one key, and then neither fires.
    for (int C = 0; C < pmcore::MaxColumns; ++C) {
        auto* A = new QAction(this);
        // Column index 0 gets Ctrl+1, index 2 gets Ctrl+3. The action stays disabled until
        // CreateColumn makes the column it leads to.
        A->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + C)));
        A->setShortcutContext(Qt::WindowShortcut);
        A->setEnabled(false);
        addAction(A);
        connect(A, &QAction::triggered, this, [this, C] { ExecuteMoveToPos(C); });
        FMoveToPos[C] = A;
    }

    connect(qApp, &QApplication::focusChanged, this, &TPanelManager::FocusChanged);
    // The manager follows its parent's size through eventFilter; changeEvent moves the filter when
    // the parent changes.
    if (Parent)
        Parent->installEventFilter(this);
    UpdateColours();
    ClearButtons();
    // The mode is still gmUndefined here, so this passes the equality check and really hides the
    // widget. No host callback can be set yet, so nobody is notified.
    SetGuiMode(gmHide);
}

TPanelManager::~TPanelManager()
{
    // From here on customEvent no longer acts on posted removals or column changes.
    FDestroying = true;
    // Deleting a focused panel moves the focus, and that signal must not reach a manager that is
    // being taken apart.
    disconnect(qApp, &QApplication::focusChanged, this, &TPanelManager::FocusChanged);
    // Panels are told while the manager is whole: they may call it back.
    while (!FPanelList.empty()) {
        TBasePanel* P = FPanelList.front().second;
        // The entry goes before the panel is told, so a callback that looks the panel up or
        // unregisters it finds nothing, and the loop still ends if a callback removes other
        // entries.
        FPanelList.erase(FPanelList.begin());
        // An exception leaving a destructor would end the program, so it stops here and the
        // remaining panels are still freed.
        try {
            P->OnDestroy();
        } catch (...) {
        }
        delete P;
    }
    FHandle.Release();
}

void TPanelManager::Initialize(int APanelCount)
{
    // A second call only changes the number of columns; existing panels stay.
    if (FPanelCount > 0) {
        SetColumnCount(APanelCount);
        return;
    }
    const int N = pmcore::ClampColumnCount(APanelCount);
    FPanelCount = N;
    // Positions count from one, so this names the last column.
    FLastPosition = N;
    for (int I = 0; I < N; ++I)
        CreateColumn(I);
    // Each column starts with an equal share, and the splitters come out of the last one. At width
    // 1000 with three columns W is 333; the last column starts at 2 * (333 + 3) = 672 and gets
    // 328.
    const int W = int(std::lround(double(width()) / N));
    FWidths.fill(W);
    LayoutColumns();
    if (FHideWhenEmpty)
        SetGuiMode(gmHide);
}

void TPanelManager::CreateColumn(int I)
{
    ClearButtons();
    if (I > 0) {
        auto* S = new TPanelSplitter(this, I - 1);
        S->show();
        FSplitters[I - 1] = S;
    }
    auto* Pc = new TPageControlEx(this);
    Pc->setObjectName(QStringLiteral("PageControl%1").arg(I));
    // GetPageControlPosition derives the one-based position from this index.
    Pc->Tag = I;
    for (int K = 0; K < TabSignalImageCount; ++K)
        Pc->Images << TabSignalImage(K);
    // An empty column takes no focus; AddPanelToMgr switches it to TabFocus with its first page.
    Pc->setFocusPolicy(Qt::NoFocus);
    Pc->PopupMenu = FTabsMenu;
    const int Count = std::max(1, FPanelCount);
    // A provisional size; LayoutColumns sets the real one. Count is at least 1 to keep the
    // division valid.
    Pc->resize(std::max(0, (width() - Count * pmcore::SplitterWidth) / Count), height());
    FPageControls[I] = Pc;
    FEnterInstalled[I] = true;
    FResizeInstalled[I] = false;
    InstallColumnHandlers(Pc);
    Pc->show();
    // A new child widget is stacked above its siblings, so the pane has to be raised again to keep
    // covering the columns.
    FPnlMax->raise();
    FMoveToPos[I]->setEnabled(true);
}

int TPanelManager::ColumnIndex(const TPageControlEx* Column) const
{
    if (!Column)
        return -1;
    for (int I = 0; I < FPanelCount; ++I)
        if (FPageControls[I] == Column)
            return I;
    return -1;
}

TPageControlEx* TPanelManager::GetPageControl(int Index) const
{
    return Index >= 0 && Index < FPanelCount ? FPageControls[Index] : nullptr;
}

int TPanelManager::GetPageControlPosition(const TPageControlEx* PageControl) const
{
    // The column with Tag 0 is position 1; 0 means no column.
    return PageControl ? PageControl->Tag + 1 : 0;
}

void TPanelManager::LayoutColumns()
{
    const int N = FPanelCount;
    int X = 0;
    for (int I = 0; I < N; ++I) {
        // The last column ignores its FWidths entry and takes what is left, down to 0.
        const int W = I == N - 1 ? std::max(0, width() - X) : std::max(0, FWidths[I]);
        FPageControls[I]->setGeometry(X, 0, W, height());
        X += W;
        if (I < N - 1) {
            FSplitters[I]->setGeometry(X, 0, pmcore::SplitterWidth, height());
            X += pmcore::SplitterWidth;
        }
    }
    // The pane starts below the tab row, so the tabs stay visible while a panel is maximised.
    if (!FPnlMax->isHidden()) {
        const int Top = TabHeight();
        FPnlMax->setGeometry(0, Top, width(), std::max(0, height() - Top));
    }
}

// Reads the real geometry back into FWidths. The last column needs this, since LayoutColumns
// computes its width without storing it.
void TPanelManager::CopyWidths()
{
    for (int I = 0; I < FPanelCount; ++I)
        FWidths[I] = FPageControls[I]->width();
}

void TPanelManager::FrameResize()
{
    TRedrawGuard Guard(this);
    // A hidden manager or a single column keeps its stored widths. Only the entries of existing
    // columns are passed on and written back.
    if (!isHidden() && FPanelCount > 1) {
        std::vector<int> W(FWidths.begin(), FWidths.begin() + FPanelCount);
        W = pmcore::FrameResizeWidths(W, width(), FPanelMinWidth);
        std::copy(W.begin(), W.end(), FWidths.begin());
    }
    LayoutColumns();
}

void TPanelManager::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    FrameResize();
}

void TPanelManager::SplitterMoved(int Index, int NewLeftWidth)
{
    TPageControlEx* Left = FPageControls[Index];
    // The counterpart is the last column, not the neighbour, because the last one absorbs each
    // change: widening column 0 of three moves column 1 to the right and narrows column 2.
    TPageControlEx* Right = FPageControls[FPanelCount - 1];
    auto Limits = [this](TPageControlEx* Column) {
        std::vector<pmcore::TSizeLimit> L;
        // Qt reports QWIDGETSIZE_MAX for a widget without a maximum, and that is passed on as 0.
        // The tabs behind the active one count too, so the width also suits them when they come
        // forward.
        L.push_back({Column->minimumWidth(), Column->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : Column->maximumWidth()});
        for (int T = 0; T < Column->PageCount(); ++T)
            if (TBasePanel* P = PanelOf(Column->Pages(T)))
                L.push_back({P->minimumWidth(), P->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : P->maximumWidth()});
        return L;
    };
    const int New = pmcore::SplitterNewSize(NewLeftWidth, Left->width(), Right->width(), FPanelMinWidth,
                                            Limits(Left), Limits(Right));
    FWidths[Index] = New;
    // Laid out first and copied afterwards, so that FWidths also receives the last column's new
    // width.
    LayoutColumns();
    CopyWidths();
}

void TPanelManager::AlignToParent()
{
    QWidget* Host = parentWidget();
    if (!Host)
        return;
    // Modes other than gmMax and gmMin leave the geometry alone.
    if (FGuiMode == gmMax)
        setGeometry(Host->rect());
    else if (FGuiMode == gmMin)
        setGeometry(0, 0, Host->width(), TabHeight());
}

bool TPanelManager::eventFilter(QObject* Watched, QEvent* Event)
{
    // Qt sends the resize event after the new size is in place, so the parent's rectangle is
    // already current. The event is not consumed and still reaches the parent.
    if (Watched == parentWidget() && Event->type() == QEvent::Resize)
        AlignToParent();
    return QFrame::eventFilter(Watched, Event);
}

void TPanelManager::changeEvent(QEvent* Event)
{
    QFrame::changeEvent(Event);
    switch (Event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        UpdateColours();
        break;
    // At this point parentWidget is still the old parent, and at ParentChange it is the new one.
    // Skipping either half would leave the manager following the wrong widget.
    case QEvent::ParentAboutToChange:
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        break;
    case QEvent::ParentChange:
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        break;
    default:
        break;
    }
}

// ---- Panels ----

std::vector<int> TPanelManager::TabCounts() const
{
    std::vector<int> C;
    for (int I = 0; I < FPanelCount; ++I)
        C.push_back(FPageControls[I]->PageCount());
    return C;
}

TBasePanel* TPanelManager::RegisterPanel(const TBasePanelClass& PanelClass, const QString& Name,
                                         TBasePanel* CurrentPanel, TPosPref PrefPos, bool Activate)
{
    // The first class registered under a name is kept until UnregisterPanel forgets it.
    if (!FClassList.contains(Name))
        FClassList.insert(Name, PanelClass);
    for (const auto& [N, P] : FPanelList)
        if (N == Name) {
            // A panel still on its way out is initialised again and reused instead of building a
            // second one. RemovePanelMessage checks Closing once more before it removes anything.
            if (P->Closing())
                P->Initialize(P->Name());
            if (Activate)
                P->ShowPanel();
            return P;
        }
    // Without columns there is nowhere to put a panel, so registering before Initialize returns
    // null.
    if (FPanelCount == 0 || !PanelClass)
        return nullptr;
    TBasePanel* Panel = PanelClass(this);
    if (!Panel)
        return nullptr;
    Panel->Initialize(Name);
    try {
        Panel->OnCreate();
    } catch (...) {
        // The panel shows whatever it built before the failure.
    }
    AddPanelToMgr(Panel, CurrentPanel ? CurrentPanel->PanelPosition() : -1, PrefPos, Activate);
    return Panel;
}

void TPanelManager::AddPanelToMgr(TBasePanel* Panel, int CurrentPosition, TPosPref PrefPos, bool Activate)
{
    FPanelList.emplace_back(Panel->Name(), Panel);
    // The host is asked for the width before the panel is laid out. FGuiMode itself stays gmHide,
    // and WasHidden below depends on that.
    if (FGuiMode == gmHide && OnGuiModeChange) {
        NotifyGuiMode(gmWidth, 0, 0);
        if (parentWidget())
            resize(parentWidget()->width(), height());
    }
    // A stored position wins; -1 means there is none and ChoosePosition decides. Positions count
    // from one, so position 3 is column index 2.
    int Pos = -1;
    if (Panel->StoreMode() != smNone)
        Pos = GetStoredPosition(Panel->StoredName());
    if (Pos == -1)
        Pos = pmcore::ChoosePosition(FLastPosition, TabCounts(), CurrentPosition, PrefPos);
    const int C = Pos - 1;
    TPageControlEx* Column = FPageControls[C];

    // Finds the panel that the new one will cover. This has to happen before the page switch,
    // after which the column's active page is already the new sheet. With a panel maximised from
    // another column, nothing in this column was visible and Cover stays null.
    TBasePanel* Cover = nullptr;
    if (Activate) {
        TBasePanel* Max = MaximizedPanel();
        if (!Max)
            Cover = ActivePanelOf(Column);
        else if (ColumnOf(Max) == Column)
            Cover = Max;
    }

    FResizeInstalled[C] = false;
    Column->setFocusPolicy(Qt::TabFocus);
    auto* Sheet = new TTabSheet;
    Sheet->SetCaption(Panel->Name());
    Sheet->SetImageIndex(HighestSignal(Panel->Signals()));
    Column->AddPage(Sheet);
    if (Activate)
        Column->SetActivePageIndex(Column->PageCount() - 1);
    // Qt hides a widget when its parent changes; ShowHiddenPanel shows it again.
    Panel->setParent(Sheet);

    if (Cover && Cover != Panel)
        Cover->AfterHidePanel();
    UpdateTabWidths(Column);
    FResizeInstalled[C] = true;

    if (Panel->StoreMode() != smNone && Pos != GetStoredPosition(Panel->StoredName()))
        SetStoredPosition(Panel->StoredName(), Pos);

    {
        // For a panel added in the background the whole window is frozen, because ShowHiddenPanel
        // goes to gmMax first and that step should not be seen.
        std::optional<TRedrawGuard> Guard;
        if (!Activate)
            Guard.emplace(window());
        const bool WasHidden = FGuiMode == gmHide;
        ShowHiddenPanel(Panel);
        // A manager that was hidden comes up as its tab row only when the panel was not meant to
        // be activated.
        if (WasHidden && !Activate)
            SetGuiMode(gmMin);
    }
    Panel->SyncGuiMode(FPnlMax->isHidden() ? gmNormal : gmMaximized);
}

void TPanelManager::ShowHiddenPanel(TBasePanel* Panel)
{
    ++FHostResizeLock;
    // The lock is released by a destructor, so the host does not stay suspended if a panel throws
    // below.
    struct Unlock {
        int& Lock;
        ~Unlock() { --Lock; }
    } U{FHostResizeLock};
    Panel->show();
    // The new panel is already in the list, so a count of 1 means it is the only one; a lone panel
    // is maximised even without FAutoMaximize.
    if (Panel->GuiModeControlVisible() && (FAutoMaximize || Count() == 1))
        Panel->SyncGuiMode(gmMaximized);
    // The minimum only grows here; RecomputeMinHeight lowers it after a removal.
    SetPanelMinHeight(std::max(FPanelMinHeight, Panel->minimumHeight()));
    TBasePanel* Max = MaximizedPanel();
    // The pane holds one panel at a time, so another maximised panel goes back to its sheet first.
    if (Max && Max != Panel)
        ChangePanelGuiMode(Max, gmNormal);
    if (Panel->GuiMode() == gmMaximized)
        ChangePanelGuiMode(Panel, gmMaximized);
    if (Count() > 0)
        SetGuiMode(gmMax);
}

void TPanelManager::UnregisterPanel(const QString& Name)
{
    auto It = std::find_if(FPanelList.begin(), FPanelList.end(),
                           [&](const auto& E) { return E.first == Name; });
    if (It == FPanelList.end())
        return;
    TBasePanel* Panel = It->second;
    // Taken off the list first, so that Count and the lookups below no longer include the panel
    // while it is being removed.
    FPanelList.erase(It);

    TTabSheet* Sheet = TabSheetOf(Panel);
    TPageControlEx* Column = Sheet ? Sheet->PageControl() : nullptr;
    const int C = ColumnIndex(Column);

    // A QPointer, since panel callbacks run before the focus is finally moved.
    QPointer<QWidget> FocusTarget;
    bool MoveFocus = false;
    if (ContainsFocus(Panel) || (Column && ContainsFocus(Column))) {
        MoveFocus = true;
        if (Column && Column->PageCount() > 1) {
            FocusTarget = Column;
        } else if (C >= 0) {
            // Searches the other columns to the right and wraps around: from column 2 of three it
            // tries 0, then 1. Without any other tab the target stays null and the focus is not
            // moved.
            for (int K = 1; K < FPanelCount; ++K) {
                TPageControlEx* Next = FPageControls[(C + K) % FPanelCount];
                if (Next->PageCount() > 0) {
                    FocusTarget = Next;
                    break;
                }
            }
        }
    }

    // The panel leaves the maximise pane while its sheet still exists to take it back.
    if (Panel->GuiMode() == gmMaximized || MaximizedPanel() == Panel)
        Panel->SetGuiMode(gmNormal);
    if (Column && Column->PageCount() == 1) {
        Column->setFocusPolicy(Qt::NoFocus);
        FResizeInstalled[C] = false;
    }
    // This must come before the sheet is deleted: a QWidget deletes its children, and the panel
    // has to survive until its deferred deletion.
    DeletePanelNow(Panel);
    if (Column)
        Column->RemovePage(Sheet);
    delete Sheet;

    // With a single page left there is nothing to choose; otherwise the column goes to the tab
    // that MostRecentTab picks from the sheets' tags.
    if (Column && Column->PageCount() > 1) {
        std::vector<int> Tags;
        for (int T = 0; T < Column->PageCount(); ++T)
            Tags.push_back(Column->Pages(T)->Tag);
        const int Recent = pmcore::MostRecentTab(Tags);
        if (Recent != Column->ActivePageIndex())
            ChangePage(Column, Recent);
    }
    RecomputeMinHeight();
    if (MoveFocus && FocusTarget)
        TrySetFocus(FocusTarget);
    FClassList.remove(Name);
    if (Count() == 0 && FHideWhenEmpty) {
        SetGuiMode(gmHide);
    } else {
        CheckForAutoExpansion();
        SetGuiMode(gmMax);
    }
    // Sent even if the mode stayed the same, so the host hears about each removal.
    NotifyGuiMode(gmUndefined, 0, 0);
    if (Column) {
        Column->update();
        UpdateTabWidths(Column);
    }
}

void TPanelManager::DeletePanelNow(TBasePanel* Panel)
{
    // Detached and told at once; deleted later, since the host may unregister a panel from
    // inside a nested wait that the panel itself started.
    Panel->hide();
    Panel->setParent(this);
    Panel->hide();
    try {
        Panel->OnDestroy();
    } catch (...) {
    }
    Panel->deleteLater();
}

void TPanelManager::RecomputeMinHeight()
{
    int H = 0;
    if (TBasePanel* Max = MaximizedPanel()) {
        H = Max->minimumHeight();
    } else {
        // Only the active tab of each column counts: active panels that need 80 and 120 give 120,
        // whatever the tabs behind them need.
        for (int I = 0; I < FPanelCount; ++I)
            if (TBasePanel* P = ActivePanelOf(FPageControls[I]))
                H = std::max(H, P->minimumHeight());
    }
    SetPanelMinHeight(H);
}

TBasePanel* TPanelManager::GetPanel(int Index) const
{
    return Index >= 0 && Index < Count() ? FPanelList[Index].second : nullptr;
}

TBasePanel* TPanelManager::GetPanel(const QString& Name, bool Reuse)
{
    for (const auto& [N, P] : FPanelList)
        if (N == Name) {
            // Without Reuse a closing panel counts as gone. With it the flag is cleared, which
            // also cancels a posted removal, because RemovePanelMessage skips panels that are not
            // closing.
            if (P->Closing()) {
                if (!Reuse)
                    return nullptr;
                P->SetClosing(false);
            }
            return P;
        }
    return nullptr;
}

bool TPanelManager::ClosePanel(TBasePanel* Panel)
{
    if (!Panel)
        return false;
    Panel->SelfClose();
    return true;
}

bool TPanelManager::ClosePanel(const QString& Name)
{
    // Reuse is true so that a panel already closing is found as well; its flag is cleared and
    // SelfClose runs afresh.
    return ClosePanel(GetPanel(Name, true));
}

void TPanelManager::ShowPanel(TBasePanel* Panel)
{
    if (!Panel || Panel == MaximizedPanel())
        return;
    TTabSheet* Sheet = TabSheetOf(Panel);
    if (!Sheet || !Sheet->PageControl())
        return;
    TPageControlEx* Column = Sheet->PageControl();
    // If the sheet is already the active page there is no page to change to, so the panel is
    // brought into view directly.
    if (Column->ActivePage() == Sheet)
        ShowHiddenPanel(Panel);
    else
        ChangePage(Column, Column->IndexOf(Sheet));
}

void TPanelManager::ChangePage(TPageControlEx* Column, int Index)
{
    if (Column)
        Column->ChangePage(Index);
}

QWidget* TPanelManager::MaxPane() const
{
    return FPnlMax;
}

TBasePanel* TPanelManager::MaximizedPanel() const
{
    if (FPnlMax->isHidden())
        return nullptr;
    return static_cast<TBasePanel*>(FPnlMax->Content());
}

TBasePanel* TPanelManager::PanelOf(const TTabSheet* Tab) const
{
    if (!Tab)
        return nullptr;
    // A sheet without content is the one whose panel sits in the maximise pane, hence the
    // fallback.
    if (auto* P = qobject_cast<TBasePanel*>(Tab->Content()))
        return P;
    return MaximizedPanel();
}

TTabSheet* TPanelManager::TabSheetOf(const TBasePanel* Panel) const
{
    if (!Panel)
        return nullptr;
    if (auto* Sheet = qobject_cast<TTabSheet*>(Panel->parentWidget()))
        return Sheet;
    // The reverse lookup: a panel in the pane belongs to the first sheet without content. Code
    // that empties another sheet while a panel is maximised would break this.
    if (Panel->parentWidget() == FPnlMax) {
        for (int I = 0; I < FPanelCount; ++I)
            for (int T = 0; T < FPageControls[I]->PageCount(); ++T)
                if (!FPageControls[I]->Pages(T)->Content())
                    return FPageControls[I]->Pages(T);
    }
    return nullptr;
}

TPageControlEx* TPanelManager::ColumnOf(const TBasePanel* Panel) const
{
    TTabSheet* Sheet = TabSheetOf(Panel);
    return Sheet ? Sheet->PageControl() : nullptr;
}

TBasePanel* TPanelManager::ActivePanelOf(const TPageControlEx* Column) const
{
    return Column ? PanelOf(Column->ActivePage()) : nullptr;
}

void TPanelManager::ChangePanelGuiMode(TBasePanel* Panel, TPanelGuiMode Mode)
{
    if (!Panel)
        return;
    if (Mode == gmMaximized) {
        if (!Panel->GuiModeControlVisible() || MaximizedPanel() == Panel)
            return;
        // Restores the current panel first, which leaves its sheet filled and the pane free; two
        // panels in the pane would make the sheet lookup ambiguous.
        if (TBasePanel* Other = MaximizedPanel())
            ChangePanelGuiMode(Other, gmNormal);
        // Changing a widget's parent can cost it the focus, so the focused widget is remembered
        // and given the focus again if it is still visible and enabled.
        QPointer<QWidget> Focused = QApplication::focusWidget();
        TPageControlEx* Column = ColumnOf(Panel);
        for (int I = 0; I < FPanelCount; ++I) {
            TPageControlEx* C = FPageControls[I];
            if (C == Column || C->PageCount() == 0)
                continue;
            // Panels of the other columns are told that they are covered. The panel's own column
            // is skipped, since its active sheet is about to be emptied.
            if (TBasePanel* P = ActivePanelOf(C)) {
                P->hide();
                P->AfterHidePanel();
            }
            FEnterInstalled[I] = true;
        }
        // A panel without a column counts as column 0.
        FMaxPaneColumn = std::max(0, ColumnIndex(Column));
        const int Top = TabHeight();
        FPnlMax->setGeometry(0, Top, width(), std::max(0, height() - Top));
        Panel->setParent(FPnlMax);
        Panel->setGeometry(0, tabrow::TopLineHeight, FPnlMax->width(),
                           std::max(0, FPnlMax->height() - tabrow::TopLineHeight));
        Panel->show();
        FPnlMax->show();
        FPnlMax->raise();
        Panel->SyncGuiMode(gmMaximized);
        if (Focused && Focused->isVisible() && Focused->isEnabled())
            Focused->setFocus();
        return;
    }
    // Both conditions are needed: a panel in normal mode still has work here while another one
    // occupies the pane.
    if (Panel->GuiMode() == gmNormal && FPnlMax->isHidden())
        return;
    QPointer<QWidget> Focused = QApplication::focusWidget();
    if (!FPnlMax->isHidden()) {
        if (TBasePanel* Max = MaximizedPanel()) {
            // The sheet is looked up before the move, because the lookup depends on the panel
            // still being a child of the pane. The pane is hidden only afterwards, since
            // MaximizedPanel returns null for a hidden pane.
            TTabSheet* Sheet = TabSheetOf(Max);
            Max->setParent(Sheet);
            Max->show();
        }
    }
    FPnlMax->hide();
    if (Focused && Focused->isVisible() && Focused->isEnabled())
        Focused->setFocus();
    for (int I = 0; I < FPanelCount; ++I) {
        FEnterInstalled[I] = false;
        // The active panels come back into view, so their signals are cleared except those in
        // AlwaysShownSignals.
        if (TBasePanel* P = ActivePanelOf(FPageControls[I])) {
            P->show();
            P->SetSignals(P->Signals() & AlwaysShownSignals);
        }
    }
    CopyWidths();
    Panel->SyncGuiMode(gmNormal);
}

void TPanelManager::CheckForAutoExpansion()
{
    if (Count() == 1 && FPanelList.front().second->GuiModeControlVisible())
        FPanelList.front().second->SetGuiMode(gmMaximized);
}

void TPanelManager::InvalidateTab(TTabSheet* Tab)
{
    if (Tab && Tab->PageControl())
        Tab->PageControl()->InvalidateTab(Tab->PageIndex());
}

TBasePanel* TPanelManager::PreviewKey(int& Key, Qt::KeyboardModifiers Shift)
{
    TBasePanel* First = ActivePanel();
    if (!First)
        First = MaximizedPanel();
    // The focused panel, or else the maximised one, is asked first whether or not it has
    // KeyPreview; after that only active panels with KeyPreview are asked. The result is the panel
    // that took the key, or null.
    if (First && First->PreviewKey(Key, Shift))
        return First;
    for (int I = 0; I < FPanelCount; ++I) {
        TBasePanel* P = ActivePanelOf(FPageControls[I]);
        if (P && P->KeyPreview() && P->PreviewKey(Key, Shift))
            return P;
    }
    return nullptr;
}

int TPanelManager::PanelDesiredHeight() const
{
    if (TBasePanel* Max = MaximizedPanel())
        return Max->DesiredHeight();
    int H = 0;
    for (int I = 0; I < FPanelCount; ++I)
        if (TBasePanel* P = ActivePanelOf(FPageControls[I]))
            H = std::max(H, P->DesiredHeight());
    return H;
}

void TPanelManager::HideManager()
{
    // The minimum has to go first, or Qt would not let the height drop to 0.
    setMinimumHeight(0);
    resize(width(), 0);
}

TBasePanel* TPanelManager::ActivePanel() const
{
    // Climbs from the focused widget to the nearest panel, column or sheet. One that belongs to
    // another manager ends the search with null, and so does reaching this manager itself.
    for (QWidget* W = QApplication::focusWidget(); W; W = W->parentWidget()) {
        if (W == this)
            return nullptr;
        if (auto* P = qobject_cast<TBasePanel*>(W))
            return P->PanelManager() == this ? P : nullptr;
        if (auto* Pc = qobject_cast<TPageControlEx*>(W))
            return ColumnIndex(Pc) >= 0 ? ActivePanelOf(Pc) : nullptr;
        if (auto* Sheet = qobject_cast<TTabSheet*>(W))
            return ColumnIndex(Sheet->PageControl()) >= 0 ? PanelOf(Sheet) : nullptr;
    }
    return nullptr;
}

int TPanelManager::ClientHeightDiff()
{
    // The measured value is cached once it is not 0. The fallback of 28 is not stored, so a later
    // call measures again when a panel exists.
    if (FClientHeightDiff == 0 && !FPanelList.empty()) {
        if (TPageControlEx* C = ColumnOf(FPanelList.front().second))
            FClientHeightDiff = C->ClientHeightDiff();
    }
    return FClientHeightDiff == 0 ? 28 : FClientHeightDiff;
}

int TPanelManager::TabHeight() const
{
    // Without panels there is no tab row, and the gmMin strip has height 0.
    if (FPanelList.empty() || FPanelCount == 0)
        return 0;
    TPageControlEx* C = ColumnOf(FPanelList.front().second);
    return (C ? C : FPageControls[0])->TabRowHeight();
}

QString TPanelManager::IconHint(int Index) const
{
    // An index outside the list gives an empty string, just like the third entry.
    return Index >= 0 && Index < FIconHint.size() ? FIconHint[Index] : QString();
}

void TPanelManager::NotifyGuiMode(TGuiMode Mode, int W, int H)
{
    if (OnGuiModeChange)
        OnGuiModeChange(Mode, W, H);
}

void TPanelManager::SetGuiMode(TGuiMode Value)
{
    if (Value == FGuiMode)
        return;
    int W = 0, H = 0;
    switch (Value) {
    case gmMin: {
        // The mode is set early because AlignToParent reads it, and the minimum height is dropped
        // because the strip is usually lower than it.
        FGuiMode = gmMin;
        setMinimumHeight(0);
        show();
        AlignToParent();
        if (TBasePanel* Max = MaximizedPanel())
            Max->AfterHidePanel();
        else
            for (int I = 0; I < FPanelCount; ++I)
                if (TBasePanel* P = ActivePanelOf(FPageControls[I]))
                    P->AfterHidePanel();
        W = width();
        H = height();
        break;
    }
    case gmMax: {
        FGuiMode = gmMax;
        show();
        // Never more than the parent offers: a difference of 28 and a panel minimum of 200 ask for
        // 228, but a parent 150 high limits it to 150.
        setMinimumHeight(std::min(ClientHeightDiff() + FPanelMinHeight,
                                  parentWidget() ? parentWidget()->height() : QWIDGETSIZE_MAX));
        AlignToParent();
        // Panels that are now in view have nothing left to signal, so their signals are cleared.
        if (TBasePanel* Max = MaximizedPanel())
            Max->SetSignals(0);
        else
            for (int I = 0; I < FPanelCount; ++I)
                if (TBasePanel* P = ActivePanelOf(FPageControls[I]))
                    P->SetSignals(0);
        W = width();
        H = height();
        break;
    }
    case gmHide:
        hide();
        break;
    default:
        break;
    }
    FGuiMode = Value;
    // The host is told last, when mode and geometry are final. Modes other than gmMin and gmMax
    // report 0 by 0.
    NotifyGuiMode(Value, W, H);
}

QString TPanelManager::PageWidthStr() const
{
    return pmcore::FormatPageWidths(FWidths);
}

void TPanelManager::SetPageWidthStr(const QString& Value)
{
    pmcore::ParsePageWidths(Value, FPanelMinWidth, FWidths);
    LayoutColumns();
}

void TPanelManager::SetPanelMinWidth(int Value)
{
    if (Value == FPanelMinWidth)
        return;
    FPanelMinWidth = Value;
    // Before there are columns the value is only stored.
    if (FPanelCount > 0)
        setMinimumWidth(pmcore::ManagerMinWidth(FPanelCount, Value));
}

void TPanelManager::SetPanelMinHeight(int Value)
{
    if (Value == FPanelMinHeight)
        return;
    FPanelMinHeight = Value;
    // Only a manager that shows its panels holds a minimum height: in gmMin it is its tab row.
    if (FGuiMode == gmMax)
        setMinimumHeight(std::min(ClientHeightDiff() + Value,
                                  parentWidget() ? parentWidget()->height() : QWIDGETSIZE_MAX));
}

int TPanelManager::GetStoredPosition(const QString& Name) const
{
    // The pointer needs no check for null: it starts at the manager's own list, and
    // SetSupFuncPositions puts that list in place of a null one.
    return pmcore::GetStoredPosition(*FSupFuncPositions, Name, FPanelCount);
}

void TPanelManager::SetStoredPosition(const QString& Name, int Value)
{
    pmcore::SetStoredPosition(*FSupFuncPositions, Name, Value);
}

// ---- Window messages ----

void TPanelManager::PostRemovePanel(TBasePanel* Panel)
{
    // The message carries a token of a guarded reference, never the panel itself: the panel may
    // be gone (unregistered directly, or freed with its manager) before the message arrives.
    const qintptr Token = FNextRemoval++;
    FPendingRemovals.insert(Token, QPointer<TBasePanel>(Panel));
    winmsg::PostMessage(Handle(), winmsg::WM_QXREMOVEPANEL, 0, Token);
}

void TPanelManager::RemovePanelMessage(qintptr Token)
{
    // Taking the entry out settles the removal even when it turns out to be void, so
    // PendingRemovalCount still drops.
    const QPointer<TBasePanel> Panel = FPendingRemovals.take(Token);
    if (!Panel || !Panel->Closing())
        return;
    // An unregistered panel lives on until its deferred deletion. Removing by name without this
    // check could hit a newer panel registered under the same name.
    const bool Registered = std::any_of(FPanelList.begin(), FPanelList.end(),
                                        [&](const auto& E) { return E.second == Panel.data(); });
    if (Registered)
        UnregisterPanel(Panel->Name());
}

void TPanelManager::customEvent(QEvent* Event)
{
    const winmsg::TWindowMessageEvent* M = winmsg::TWindowMessageEvent::From(Event);
    if (!M || FDestroying) {
        QFrame::customEvent(Event);
        return;
    }
    if (M->Msg() == winmsg::WM_QXREMOVEPANEL)
        RemovePanelMessage(M->LParam());
    else if (M->Msg() == winmsg::WM_QXSETCOLUMNS)
        SetColumnCount(int(M->LParam()));
}

void TPanelManager::SetColumnCount(int Count)
{
    const int N = pmcore::ClampColumnCount(Count);
    // Before Initialize there are no columns to change, so the request is dropped.
    if (N == FPanelCount || FPanelCount == 0)
        return;
    ClearButtons();
    TRedrawGuard Guard(this);
    const int Old = FPanelCount;
    if (N > Old) {
        // Only the new columns get this width, and FrameResize then fits them all. Going from two
        // to four columns at width 1000 gives (1000 - 4 * 3) / 4 = 247.
        const int W = std::max(0, (width() - N * pmcore::SplitterWidth) / N);
        for (int I = Old; I < N; ++I) {
            // Raised before the call, because CreateColumn computes the new column's size from the
            // count.
            FPanelCount = I + 1;
            CreateColumn(I);
            FWidths[I] = W;
        }
    } else {
        // Tabs of dropped columns go to the last one that stays: from four columns to two, columns
        // 2 and 3 are emptied into column 1 and splitters 1 and 2 are deleted.
        TPageControlEx* Target = FPageControls[N - 1];
        // The plan needs the tab counts from before any sheet moves.
        std::vector<int> Counts = TabCounts();
        const pmcore::TColumnChangePlan Plan =
            pmcore::PlanColumnCountChange(Old, N, Counts, FMaxPaneColumn);
        std::vector<TBasePanel*> Moved;
        for (int C = N; C < Old; ++C) {
            FEnterInstalled[C] = false;
            TPageControlEx* Source = FPageControls[C];
            // Taking the first sheet each time keeps the tab order. The loop relies on AddPage
            // removing the sheet from its old column.
            while (Source->PageCount() > 0) {
                TTabSheet* Sheet = Source->Pages(0);
                if (TBasePanel* P = PanelOf(Sheet))
                    Moved.push_back(P);
                Target->AddPage(Sheet);
            }
            delete FSplitters[C - 1];
            FSplitters[C - 1] = nullptr;
            delete Source;
            FPageControls[C] = nullptr;
            FMoveToPos[C]->setEnabled(false);
        }
        if (Target->PageCount() > 0)
            Target->setFocusPolicy(Qt::TabFocus);
        FMaxPaneColumn = Plan.MaxPaneColumn;
        Target->update();
        FLastPosition = N;
        FPanelCount = N;
        // Told only after the new count is in place, so a panel that calls back sees the final
        // columns.
        for (TBasePanel* P : Moved)
            P->OnMove();
    }
    FPanelCount = N;
    setMinimumWidth(pmcore::ManagerMinWidth(N, FPanelMinWidth));
    FrameResize();
    UpdateTabWidths(FPageControls[N - 1]);
    FResizeInstalled[N - 1] = FPageControls[N - 1]->PageCount() > 0;
    // Maximises the panel if it is the only one registered and offers the mode buttons.
    CheckForAutoExpansion();
}
