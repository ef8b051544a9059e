#pragma once
// The window "Overview personal campaign records": a time line on top and the agent's to-do list
// of personal campaign records below. The agent moves a record's start time or changes its
// comment in place; both go to the application server at once. One window per run, made by the
// main window on first use and hidden on close: every show reloads the records, every close drops
// them. The clock follows the server's time (the difference read once, at creation).
//
// Files: PCROverviewForm.cpp (window, clock, loading, placement), PCROverviewToDo.cpp (the list,
// its editors and hints), PCROverviewTimeLine.cpp (range commands and painting).

#include "agent/gui/campaigns/PCROverviewCoreU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/SystemU.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCalendarWidget;
class QLineEdit;
class QMenu;
class QPainter;
class QTableWidget;
class QTimer;
class QToolButton;
class TDateTimeFrame;
class THintEx;
class TPCRItem;
class TPCRList;

class TPCROverviewFrm;

// The paint box of the time line: paints and takes the mouse through the window.
class TPCRTimeLineBox : public QWidget
{
    Q_OBJECT
public:
    explicit TPCRTimeLineBox(TPCROverviewFrm* Form);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    TPCROverviewFrm* FForm;
};

class TPCROverviewFrm : public QWidget, public IPCROverview
{
    Q_OBJECT
public:
    // MainWindow: the window it is placed against (not owned).
    explicit TPCROverviewFrm(QWidget* MainWindow);
    ~TPCROverviewFrm() override;

    // IPCROverview
    bool IsVisible() const override { return isVisible(); }
    void RefreshEndOfContact() override;
    void RefreshNewContact() override;
    void RefreshWLChange() override;
    QWidget* Window() override { return this; }

    // The local clock and the tick count (milliseconds) the window reads; tests set fixed ones.
    static void SetClock(std::function<TDateTime()> Now, std::function<std::int64_t()> Tick);

    // ---- state read by tests and the demo
    TPCRList* Records() const { return FPCRList.get(); }
    TDateTime CurrentTime() const { return FCurrentTime; }
    std::int64_t DBTimeDelta() const { return FDBTimeDelta; }
    pcr::TRange Range() const { return {FMinTime, FMaxTime}; }
    void SetRange(TDateTime Min, TDateTime Max);
    TGluePos Glue() const { return FGlue; }
    // The record of a list row (null: none).
    TPCRItem* RowRecord(int Row) const;
    // The line as painted last (a copy).
    QImage TimeLineImage() const { return FTimeLineImage; }

    // ---- handlers (the timers, keys and commands run these)
    void tmrClockTimer();
    void tmrDBUpdateTimer();
    void tmrPulseTimer();
    void tmrTickTimer();
    void ReloadRecords();
    void StartEdit();
    void ZoomIn();
    void ZoomOut();
    void ShowAll();
    void PanLeft();
    void PanRight();
    void ZoomFixed(int Kind);
    void GoTo();
    void mcGoToExit();
    void ShowCellHint(int Column, int Row, const QString& Text, const QPoint& Mouse);
    QString ExplainRecord(const TPCRItem* Item) const;
    void FitToDoColumn(int Column);
    void DistributeToDoColumns();

    // Paints the time line into Image (Width x Height).
    void PaintTimeLine(QImage& Image);
    // The same drawing on any painter's device of W x H pixels.
    void PaintTimeLine(QPainter& P, int W, int H);

    QWidget* pnlButtons;
    QToolButton* btnMenu;
    TPCRTimeLineBox* pbxTimeLine;
    QTableWidget* sgToDo;
    TDateTimeFrame* dtfDateTime;
    QLineEdit* edtComment;
    QCalendarWidget* mcGoTo;
    QMenu* pumPCROverview;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actAllPosts;
    QAction* actZoomDay;
    QAction* actZoomWeek;
    QAction* actZoomMonth;
    QAction* actZoomYear;
    QAction* actGoTo;
    QActionGroup* FRangeGroup;
    QTimer* tmrClock;
    QTimer* tmrDBUpdate;
    QTimer* tmrPulse;
    QTimer* tmrTick;
    THintEx* FHint;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TPCRTimeLineBox;
    void SetupToDo();
    QString UserName() const;
    void GetCurrentDBTime();
    void MarkContactRecords();
    void EmptyRows();
    void AddVisibleRecords();
    void AddToDoRow(TPCRItem* Item);
    void SetRow(int Row, TPCRItem* Item);
    void SortToDoRows();
    void SelectRecord(TPCRItem* Item);
    TDateTime FocusTime() const;
    bool IsDue(const TPCRItem* Item) const;
    bool AnyVisibleDue() const;
    void TopLeftChanged();
    void SelectionChanged(int Row, int PreviousRow);
    void UncheckRanges();
    void RepaintAll();
    void PlaceWindow(bool Fallback);
    void SavePosition();
    void StoreSize();
    void UpdateTickInterval();
    // The editors' ends: the edit belongs to the record it began on.
    void dtfDateTimeExit();
    void edtCommentExit();
    TPCRItem* EditedRecord() const;
    void WriteFailed(const QString& Function, const QString& Message);
    bool ToDoKey(QKeyEvent* Key);
    void DrawCell(QPainter& P, int Row, int Column, const QRect& Rect, bool Selected, bool Focused);
    void ToDoMouseMove(const QPoint& Pos);
    void ToDoMouseUp(const QPoint& Pos);
    void TimeLineMouse(int Kind, const QPoint& Pos);

    QPointer<QWidget> FMain;
    // The list's rows, top to bottom (the records are owned by FPCRList).
    QList<TPCRItem*> FRowItems;
    std::unique_ptr<TPCRList> FPCRList;
    TDateTime FCurrentTime = 0;
    std::int64_t FDBTimeDelta = 0;
    TDateTime FMinTime = 0, FMaxTime = 0, FTopTime = 0, FBotTime = 0;
    TGluePos FGlue = gpNone;
    int FXPos = 0, FYPos = 0;
    int FMouseDn = 0;
    bool FDragging = false;
    QPoint FHintCell{-1, -1};
    bool FDoubleClick = false;
    // The record an open editor belongs to, and a reload waiting for it to close.
    QString FEditCampaign, FEditRecordId;
    bool FEditing = false;
    bool FReloadWaits = false;
    TDateTime FGlideTarget = 0;
    QImage FTimeLineImage;
    QImage FSun, FMoon;
    friend class TPCRToDoDelegate;
};

// The window's clocks: local time (days) and a monotonic tick count in milliseconds.
TDateTime PCRLocalNow();
std::int64_t PCRTickCount();

// The main window's factory of this window.
QWidget* CreatePCROverviewForm(QWidget* MainWindow);
