#pragma once
// The panel manager: hosts panels as tabs in one to four side-by-side columns separated by
// 3-pixel splitters, registers them by a unique name, chooses and remembers their columns, keeps
// the column widths, maximises one panel over all columns, shrinks itself to its tab row or hides
// itself, and tells its host about every change of its own mode so that the host can resize
// around it. The tab row half (drawing, tab buttons, hints, menu, dragging, Ctrl+n) lives in
// PanelManagerTabs.cpp.
//
// The manager places its columns itself: the last column takes what the others leave, so every
// change of the manager's width or of a splitter lands on it. It places itself in its parent
// too: filling it (gmMax) or as a strip of TabHeight at its top (gmMin).

#include "gui/panels/BasePanelU.h"
#include "gui/panels/PanelManagerCore.h"
#include "gui/panels/TabRowCore.h"

#include "QxCommon/gui/QxColorsU.h"
#include "platform/winmsg/WinMsg.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class TPageControlEx;
class TTabSheet;
class TPanelSplitter;
class TMaxPane;

enum TGuiMode { gmUndefined, gmMin, gmMax, gmHide, gmWidth };

struct TTabBtn {
    QPointer<TPageControlEx> Control;
    int TabIndex = -1;
    TTabButton Button = tbNone;
    QRect ARect;
};

// Stops a widget from repainting for its lifetime and redraws it whole afterwards, on every path.
// Guards nest: a widget inside a guarded parent paints again once the parent's guard ends.
class TRedrawGuard {
public:
    explicit TRedrawGuard(QWidget* Control);
    ~TRedrawGuard();
    TRedrawGuard(const TRedrawGuard&) = delete;
    TRedrawGuard& operator=(const TRedrawGuard&) = delete;

private:
    QPointer<QWidget> FControl;
    bool FWasEnabled = true;
};

class TPanelManager : public QFrame {
    Q_OBJECT
public:
    using TGuiModeChange = std::function<void(TGuiMode Mode, int Width, int Height)>;
    using TPageControlChangeEvent = std::function<void(TPageControlEx* Sender)>;

    explicit TPanelManager(QWidget* Parent = nullptr);
    ~TPanelManager() override;

    void Initialize(int APanelCount);

    TBasePanel* RegisterPanel(const TBasePanelClass& PanelClass, const QString& Name,
                              TBasePanel* CurrentPanel, TPosPref PrefPos, bool Activate);
    void UnregisterPanel(const QString& Name);
    TBasePanel* GetPanel(int Index) const;
    TBasePanel* GetPanel(const QString& Name, bool Reuse);
    bool ClosePanel(TBasePanel* Panel);
    bool ClosePanel(const QString& Name);
    void ShowPanel(TBasePanel* Panel);
    TBasePanel* PanelOf(const TTabSheet* Tab) const;
    TTabSheet* TabSheetOf(const TBasePanel* Panel) const;
    void ChangePanelGuiMode(TBasePanel* Panel, TPanelGuiMode Mode);
    void CheckForAutoExpansion();
    void InvalidateTab(TTabSheet* Tab);
    TBasePanel* PreviewKey(int& Key, Qt::KeyboardModifiers Shift);
    int PanelDesiredHeight() const;
    void HideManager();
    TPageControlEx* GetPageControl(int Index) const;
    int GetPageControlPosition(const TPageControlEx* PageControl) const;
    int GetStoredPosition(const QString& Name) const;
    void SetStoredPosition(const QString& Name, int Value);
    // Asks the column's OnChanging and, when it allows, switches and runs its OnChange.
    void ChangePage(TPageControlEx* Column, int Index);

    TBasePanel* ActivePanel() const;
    bool AutoMaximizePanels() const { return FAutoMaximize; }
    void SetAutoMaximizePanels(bool Value) { FAutoMaximize = Value; }
    int ClientHeightDiff();
    QString CloseBtnHint, MaxBtnHint, RestoreBtnHint;
    int Count() const { return int(FPanelList.size()); }
    int PanelCount() const { return Count(); }
    // Number of columns.
    int ColumnCount() const { return FPanelCount; }
    TGuiMode GuiMode() const { return FGuiMode; }
    void SetGuiMode(TGuiMode Value);
    bool HideWhenEmpty() const { return FHideWhenEmpty; }
    void SetHideWhenEmpty(bool Value) { FHideWhenEmpty = Value; }
    TBasePanel* MaximizedPanel() const;
    QString PageWidthStr() const;
    void SetPageWidthStr(const QString& Value);
    int PanelMinWidth() const { return FPanelMinWidth; }
    void SetPanelMinWidth(int Value);
    int PanelMinHeight() const { return FPanelMinHeight; }
    void SetPanelMinHeight(int Value);
    QStringList* SupFuncPositions() const { return FSupFuncPositions; }
    void SetSupFuncPositions(QStringList* List) { FSupFuncPositions = List ? List : &FOwnPositions; }
    int TabHeight() const;
    QString IconHint(int Index) const;
    const std::array<int, pmcore::MaxColumns>& Widths() const { return FWidths; }
    // Column of the maximise pane.
    int MaxPaneColumn() const { return FMaxPaneColumn; }
    QWidget* MaxPane() const;

    // Posted window messages reach the manager through this handle: 0x401 removes a closing
    // panel, 0x402 changes the number of columns.
    winmsg::HWND Handle() const { return FHandle.Handle(); }
    // The removal a panel's SelfClose posts.
    void PostRemovePanel(TBasePanel* Panel);
    // Removals posted and not yet handled.
    int PendingRemovalCount() const { return int(FPendingRemovals.size()); }
    // What 0x402 does.
    void SetColumnCount(int Count);

    // While non-zero the host ignores its own resizes (a panel is being brought into view).
    int HostResizeSuspended() const { return FHostResizeLock; }

    TGuiModeChange OnGuiModeChange;
    TPageControlChangeEvent OnPageControlChange;
    TPageControlChangeEvent OnPageControlDragDrop;

    // Tab row.
    QMenu* TabsMenu() const { return FTabsMenu; }
    QAction* MaximiseItem() const { return FMiMaximise; }
    QAction* RestoreItem() const { return FMiRestore; }
    QAction* CloseItem() const { return FMiClose; }
    QAction* MoveToPosAction(int Column) const { return FMoveToPos[Column]; }
    const TTabBtn& HotBtn() const { return FHotBtn; }
    const TTabBtn& DownBtn() const { return FDownBtn; }
    std::pair<TColor, TColor> LineColours() const { return FLineColours; }
    // Prepares the tab menu for a column as its popup does (the tab under Pos, else the active
    // one).
    void TabsPopup(TPageControlEx* Column, const QPoint& Pos);
    // A dragged column's active tab dropped on Target (a column or the manager's surface, at
    // Pos in Target's coordinates). Only columns of this manager are accepted.
    bool AcceptsDrag(QWidget* Target, TPageControlEx* Source, const QPoint& Pos) const;
    bool DropTab(QWidget* Target, TPageControlEx* Source, const QPoint& Pos);
    bool Dragging() const { return FDragging; }
    void UpdateTabWidths(TPageControlEx* Column);
    void UpdateColours();

protected:
    void customEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TPanelSplitter;
    friend class TMaxPane;

    // Layout.
    void CreateColumn(int I);
    void FrameResize();
    void LayoutColumns();
    void AlignToParent();
    void CopyWidths();
    void SplitterMoved(int Index, int NewLeftWidth);
    void AddPanelToMgr(TBasePanel* Panel, int CurrentPosition, TPosPref PrefPos, bool Activate);
    void ShowHiddenPanel(TBasePanel* Panel);
    void NotifyGuiMode(TGuiMode Mode, int W, int H);
    int ColumnIndex(const TPageControlEx* Column) const;
    TPageControlEx* ColumnOf(const TBasePanel* Panel) const;
    TBasePanel* ActivePanelOf(const TPageControlEx* Column) const;
    std::vector<int> TabCounts() const;
    void DeletePanelNow(TBasePanel* Panel);
    void RemovePanelMessage(qintptr Token);
    void RecomputeMinHeight();
    void MoveTab(TPageControlEx* Source, TPageControlEx* Target);

    // Tab row.
    void ClearBtn(TTabBtn& Btn);
    void ResetBtn(TTabBtn& Btn);
    void SetBtn(TTabBtn& Btn, TPageControlEx* Column, int TabIndex, TTabButton Button, const QRect& R);
    void ClearButtons();
    void InstallColumnHandlers(TPageControlEx* Column);
    void DrawTab(TPageControlEx* Column, QPainter& P, int TabIndex, const QRect& Rect, bool Active);
    void ColumnMouseDown(TPageControlEx* Column, Qt::MouseButton Button, const QPoint& Pos);
    void ColumnMouseMove(TPageControlEx* Column, Qt::KeyboardModifiers Shift, const QPoint& Pos);
    void ColumnMouseUp(TPageControlEx* Column, Qt::MouseButton Button, const QPoint& Pos);
    void ColumnMouseLeave(TPageControlEx* Column);
    void ColumnChanging(TPageControlEx* Column, bool& Allow);
    void ColumnChange(TPageControlEx* Column);
    void ColumnEnter(TPageControlEx* Column);
    void FocusChanged(QWidget* Old, QWidget* Now);
    void CloseTab(TBasePanel* Panel, TPageControlEx* Column);
    void ExecuteMoveToPos(int Column);
    void FinishDrag(TPageControlEx* Source, const QPoint& GlobalPos);
    void TopLinePaint(QPainter& P, int PaneWidth);
    TBasePanel* MenuPanel() const;

    std::array<TPageControlEx*, pmcore::MaxColumns> FPageControls{};
    std::array<TPanelSplitter*, pmcore::MaxColumns - 1> FSplitters{};
    std::array<bool, pmcore::MaxColumns> FEnterInstalled{};
    std::array<bool, pmcore::MaxColumns> FResizeInstalled{};
    int FPanelCount = 0;
    int FClientHeightDiff = 0;
    std::array<int, pmcore::MaxColumns> FWidths{};
    // Registered panels in order of registration: name -> panel.
    std::vector<std::pair<QString, TBasePanel*>> FPanelList;
    QHash<QString, TBasePanelClass> FClassList;
    TGuiMode FGuiMode = gmUndefined;
    int FPanelMinWidth = 0;
    int FPanelMinHeight = 0;
    bool FAutoMaximize = false;
    int FLastPosition = 0;
    QStringList FOwnPositions;
    QStringList* FSupFuncPositions = &FOwnPositions;
    bool FHideWhenEmpty = true;
    TBasePanel* FHiddenPanel = nullptr;
    std::pair<TColor, TColor> FLineColours{};
    TTabBtn FHotBtn, FDownBtn;
    bool FChanging = false;
    bool FIgnoreMouseDown = false;
    QStringList FIconHint;
    TMaxPane* FPnlMax = nullptr;
    int FMaxPaneColumn = 0;
    QMenu* FTabsMenu = nullptr;
    QAction* FMiMaximise = nullptr;
    QAction* FMiRestore = nullptr;
    QAction* FMiClose = nullptr;
    int FMenuTab = -1;
    QPointer<TPageControlEx> FMenuColumn;
    std::array<QAction*, pmcore::MaxColumns> FMoveToPos{};
    int FHostResizeLock = 0;
    QHash<qintptr, QPointer<TBasePanel>> FPendingRemovals;
    qintptr FNextRemoval = 1;
    // Tab dragging.
    QPointer<TPageControlEx> FDragSource;
    QPoint FDragStart;
    bool FDragArmed = false;
    bool FDragging = false;
    bool FDestroying = false;
    winmsg::TWindowHandle FHandle{this};
};
