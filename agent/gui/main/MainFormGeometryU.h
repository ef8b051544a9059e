#pragma once
// The main window's geometry as plain computations over rectangles: which monitor a rectangle
// belongs to, pulling a window back onto it, where a glued window (queue status, chat) sits
// next to the main window, and the sizes a GUI mode of the panel manager asks for. The window
// reads its screens and sizes, calls these and applies the answer.

#include "QxCommon/AgentConstantsU.h"
#include "gui/panels/PanelManagerU.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The monitor a rectangle belongs to: the one it overlaps most, then (no overlap) the nearest by
// the distance between the rectangle and the monitor; -1 without monitors.
int NearestMonitorIndex(const QRect& R, const QList<QRect>& Monitors);
// R moved (never resized) into Monitor: a right edge beyond the monitor's moves left by the
// excess, otherwise a left edge left of it moves right by the difference; the same vertically.
QRect FitRectToMonitor(const QRect& R, const QRect& Monitor);
// The same into the nearest of Monitors (R unchanged without monitors).
QRect FitRectToMonitor(const QRect& R, const QList<QRect>& Monitors);

// Where Form sits against Main. For gpNone Offset is Form's own top-left, otherwise Main's
// top-left minus Form's.
TGluePos GetGluePos(const QRect& Main, const QRect& Form, QPoint& Offset);
// The rectangle of a window of FormSize glued at Glue with the offset (X, Y) of GetGluePos.
QRect GluedFormRect(const QRect& Main, const QSize& FormSize, TGluePos Glue, int X, int Y);
// The best free spot for a window of FormSize next to Main on Monitor (the monitor nearest to
// the left-hand spot when absent among Monitors): left of Main, else right, else above, else
// below, else over Main's top, centred.
QRect BestSpotRect(const QRect& Main, const QSize& FormSize, const QList<QRect>& Monitors,
                   std::optional<QRect> Monitor = std::nullopt);
// MoveGluedFormToPos: the glued rectangle when it lies wholly inside the monitor nearest to it;
// else, with ForceOnscreen, the best spot on that monitor; else nothing (the window stays).
std::optional<QRect> GluedFormTarget(const QRect& Main, const QRect& Form, TGluePos Glue, int X, int Y,
                                     bool ForceOnscreen, const QList<QRect>& Monitors);

// ---- GUI modes ------------------------------------------------------------------------------

inline constexpr int ContactRowHeight = 16;
inline constexpr int MinPanelManagerExtra = 376;
inline constexpr int PictureShowFunctions = 2; // ilMainFrm
inline constexpr int PictureHideFunctions = 3;

struct TGuiModeInput {
    TGuiMode Mode = gmUndefined;
    int ContactCount = 0;
    bool AutoMinSupFunc = false;       // client setting "auto_min_supfunc"
    bool ChangeModeEnabled = false;    // actChangePMGuiMode before the change
    bool Initialized = false;
    bool Maximized = false;
    bool ManagerHiddenBefore = false;  // the panel manager was in gmHide
    int StoredWidth = 0;               // "main" / "width", 0 when missing
    int StoredManagerHeight = 0;       // "panelManager" / "height", 0 when missing
    int DesiredPanelHeight = 0;        // the manager's desired panel height
    int MinPanelHeight = 0;            // the manager's minimum panel height
    int ManagerHeightDiff = 0;         // the manager's client-height difference
    int ManagerBorderHeight = 0;       // FPMBorderHeight
    int TopPanelHeight = 0;
    int TabRowHeight = 0;
    int ContactPanelWidth = 0;
    int WindowTop = 0;
    int Width = 0;                     // current window width
    int MinWidth = 0;                  // the window's own minimum width (its top panel's)
    // The function area's minimum width (the panel manager's columns at their minimum, with the
    // area's frame), 0 for none; the width the monitor offers the window's client area, 0 for no
    // bound; the window's frame left and width beyond its client width; the monitor's left and
    // right edges (available area).
    int FuncAreaMinWidth = 0;
    int AvailableClientWidth = 0;
    int WindowLeft = 0;
    int FrameExtraWidth = 0;
    int MonitorLeft = 0;
    int MonitorRight = 0;              // one past the last column
    int ScreenHeight = 0;
    int TaskBarHeight = 0;
    int CaptionHeight = 0;
    // The screen's top edge, and the window's frame height beyond its client height (the caption
    // and the lower border; at least CaptionHeight is taken).
    int ScreenTop = 0;
    int FrameExtraHeight = 0;
};

struct TGuiModeResult {
    // Contact rows
    int ContactPanelHeight = 0;
    bool ContactPanelVisible = false;
    int GridHeight = 0;
    int GridLeft = 4;
    int GridWidth = 0;
    // Window
    std::optional<int> ClientHeight;
    bool ClearMaxWidth = false;
    bool ClearHeightLimits = false;    // minimum and maximum height
    bool FixHeight = false;            // minimum and maximum := the resulting height
    std::optional<int> NewWidth;
    std::optional<int> NewTop;
    std::optional<int> NewLeft;
    std::optional<int> MinWidth;       // the window's minimum width constraint
    std::optional<int> StoreWidth;     // into "main" / "width"
    bool HideManager = false;
    // Mode controls
    std::optional<bool> ChangeModeEnabled;
    std::optional<int> Picture;        // btnPMGuiMode
    QString ModeText;                  // its hint and mmiChangeGuiMode, empty: unchanged
};

TGuiModeResult ComputeGuiMode(const TGuiModeInput& In);
