// The panel's arrangement: the details pane beside the result grid, the bottom panel with the
// operator pages, the message area and the action buttons, the splitters between them, the wide
// and narrow placing of the panes, the colours of the focus lines, and the display sizes.
#include "agent/gui/finder/UniFinderFrame.h"
#include "gui/typing/SmartBoxFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

namespace
{

constexpr int DetailsMinSize = 135;
constexpr int FunctionsMinSize = 120;
constexpr int OperatorMinSize = 200;
// What the bottom panel keeps right of the operator pane: the message area and the buttons.
constexpr int OperatorRightReserve = 311;

// Runs Handler when the mouse presses the watched widget (a splitter's handle, as a drag starts).
class TPressWatch : public QObject
{
public:
    TPressWatch(QObject* Parent, std::function<void()> Handler) : QObject(Parent), FHandler(std::move(Handler)) {}
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::MouseButtonPress && FHandler)
            FHandler();
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void()> FHandler;
};

void WatchPress(QWidget* W, QObject* Owner, std::function<void()> Handler)
{
    W->installEventFilter(new TPressWatch(Owner, std::move(Handler)));
}

using THandlePaint = std::function<void(QPainter&, const QRect&)>;

// A splitter handle on which the owner paints after the style.
class TPaintedHandle : public QSplitterHandle
{
public:
    TPaintedHandle(Qt::Orientation O, QSplitter* Parent, THandlePaint Paint)
        : QSplitterHandle(O, Parent), FPaint(std::move(Paint))
    {
    }

protected:
    void paintEvent(QPaintEvent* E) override
    {
        QSplitterHandle::paintEvent(E);
        if (FPaint) {
            QPainter p(this);
            FPaint(p, contentsRect());
        }
    }

private:
    THandlePaint FPaint;
};

class TPaintedSplitter : public QSplitter
{
public:
    TPaintedSplitter(Qt::Orientation O, QWidget* Parent, THandlePaint Paint)
        : QSplitter(O, Parent), FPaint(std::move(Paint))
    {
    }

protected:
    QSplitterHandle* createHandle() override { return new TPaintedHandle(orientation(), this, FPaint); }

private:
    THandlePaint FPaint;
};

} // namespace

void TUniFinderFrm2::CreateLayout()
{
    QBoxLayout* outer = BodyLayout();
    auto* result = pnlBody->findChild<QWidget*>(QStringLiteral("pnlResult"), Qt::FindDirectChildrenOnly);
    pnlResult = result;
    const int at = outer->indexOf(result);
    outer->removeWidget(result);
    outer->removeWidget(qxgOpMsg);
    outer->removeWidget(pnlMessage);

    pnlAttendantCallInfo = new QWidget(this);
    pnlAttendantCallInfo->setObjectName(QStringLiteral("pnlAttendantCallInfo"));
    pnlAttendantCallInfo->setFixedHeight(95);
    outer->insertWidget(0, pnlAttendantCallInfo);
    CreateCallInfo();

    // The result: the grid and, right of it, the details pages.
    sptDetails = new QSplitter(Qt::Horizontal, result);
    sptDetails->setObjectName(QStringLiteral("sptDetails"));
    sptDetails->setHandleWidth(8);
    result->layout()->removeWidget(qxgPersons);
    sptDetails->addWidget(qxgPersons);
    pcDetails = new QTabWidget(sptDetails);
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    pcDetails->setMinimumWidth(DetailsMinSize);
    tsDetails = new QWidget(pcDetails);
    tsDetails->setObjectName(QStringLiteral("tsDetails"));
    tsActivities = new QWidget(pcDetails);
    tsActivities->setObjectName(QStringLiteral("tsActivities"));
    pcDetails->addTab(tsDetails, QStringLiteral("Details"));
    pcDetails->addTab(tsActivities, QStringLiteral("Activities"));
    sptDetails->addWidget(pcDetails);
    sptDetails->setCollapsible(0, false);
    sptDetails->setCollapsible(1, true);
    sptDetails->setStretchFactor(0, 1);
    sptDetails->setSizes({1, 0});
    // Closed, its pages are no focus stops (the splitter only moves a closed pane out of sight).
    pcDetails->setEnabled(false);
    result->layout()->addWidget(sptDetails);
    sptDetails->handle(1)->setToolTip(QStringLiteral("Drag to show/hide details") + QStringLiteral(" (Ctrl+Alt+X)"));
    qxgPersons->AssociateSplitter(sptDetails->handle(1), QStringLiteral("Details"));
    // A drag that starts on the closed pane opens it at its remembered width.
    WatchPress(sptDetails->handle(1), this,
               [this] { FDetailsReopenWidth = DetailsWidth() == 0 ? FDetailsLastWidth : 0; });
    connect(sptDetails, &QSplitter::splitterMoved, this, [this] { sptDetailsMoved(); });

    // The bottom: the operator pages, the message area and the action buttons.
    pnlBottom2 = new QWidget(this);
    pnlBottom2->setObjectName(QStringLiteral("pnlBottom2"));
    pnlBottom2->setMinimumHeight(FunctionsMinSize);
    auto* bl = new QHBoxLayout(pnlBottom2);
    bl->setContentsMargins(0, 0, 0, 0);
    sptOperator = new TPaintedSplitter(Qt::Horizontal, pnlBottom2, [this](QPainter& P, const QRect& R) {
        if (!FDestroyed)
            sptOperatorPaint(P, R);
    });
    sptOperator->setObjectName(QStringLiteral("sptOperator"));
    sptOperator->setHandleWidth(6);
    pcOperator = new QTabWidget(sptOperator);
    pcOperator->setObjectName(QStringLiteral("pcOperator"));
    pcOperator->setMinimumWidth(OperatorMinSize);
    tsOpMessages = new QWidget(pcOperator);
    tsOpMessages->setObjectName(QStringLiteral("tsOpMessages"));
    auto* ol = new QVBoxLayout(tsOpMessages);
    ol->setContentsMargins(0, 0, 0, 0);
    qxgOpMsg->setParent(tsOpMessages);
    ol->addWidget(qxgOpMsg);
    pcOperator->addTab(tsOpMessages, QStringLiteral("Operator information"));
    sptOperator->addWidget(pcOperator);
    auto* right = new QWidget(sptOperator);
    auto* rl = new QHBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    pnlMessage->setParent(right);
    rl->addWidget(pnlMessage, 1);
    pnlFunctionButtons = new QWidget(right);
    pnlFunctionButtons->setObjectName(QStringLiteral("pnlFunctionButtons"));
    // At least the design's width, wider where a button's text needs it.
    pnlFunctionButtons->setMinimumWidth(125);
    pnlFunctionButtons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Narrow margins: in a narrow finder the panel is held to its least width, the buttons' texts
    // take the room the style's margins would.
    (new QVBoxLayout(pnlFunctionButtons))->setContentsMargins(4, 9, 2, 9);
    rl->addWidget(pnlFunctionButtons);
    // The message area and the buttons give way down to what the operator pane leaves them (the
    // reserve holds while the pane shows: ArrangePanes).
    right->setMinimumWidth(OperatorRightReserve);
    right->setObjectName(QStringLiteral("pnlOperatorRight"));
    sptOperator->addWidget(right);
    sptOperator->setCollapsible(0, true);
    sptOperator->setCollapsible(1, false);
    sptOperator->setStretchFactor(1, 1);
    bl->addWidget(sptOperator);
    WatchPress(sptOperator->handle(1), this,
               [this] { FOperatorReopenWidth = OperatorWidth() == 0 ? FOperatorFunctionsLastWidth : 0; });

    // The result above the bottom panel.
    sptFunctions = new QSplitter(Qt::Vertical, this);
    sptFunctions->setObjectName(QStringLiteral("sptFunctions"));
    sptFunctions->setHandleWidth(6);
    sptFunctions->setChildrenCollapsible(false);
    result->setParent(sptFunctions);
    sptFunctions->addWidget(result);
    sptFunctions->addWidget(pnlBottom2);
    sptFunctions->setStretchFactor(0, 1);
    // The result keeps a height of the splitter's least size less its own height; the bottom
    // panel gives way below that.
    result->setMinimumHeight(FunctionsMinSize - sptFunctions->handleWidth());
    sptFunctions->setSizes({463, 121});
    outer->insertWidget(at + 1, sptFunctions, 1);
    connect(sptFunctions, &QSplitter::splitterMoved, this, [this] { sptFunctionsMoved(); });
    connect(sptOperator, &QSplitter::splitterMoved, this, [this] { sptOperatorMoved(); });

    FPtbOperatorOpen = true;
    FPnlBottomDesiredHeight = -1;
    UpdateColours();
}

void TUniFinderFrm2::AddCallForwardPage()
{
    pcOperator->insertTab(0, tsCallForward, QStringLiteral("Forward extension"));
    const QString& att = FSession.AttendanceSystem;
    pcOperator->setTabVisible(0, att == QLatin1StringView("marvin") || att == QLatin1StringView("cmg"));
    pcOperator->setCurrentWidget(tsOpMessages);
    // The operator pane opens at the splitter's least width.
    sptOperator->setSizes({OperatorMinSize, std::max(OperatorRightReserve, sptOperator->width() - OperatorMinSize)});
    FPtbOperatorOpen = true;
    QString hint = QStringLiteral("Show/hide tabs") + QStringLiteral("\n\r") + QStringLiteral("Operator information") +
                   QStringLiteral(" (Ctrl+Alt+I)");
    if (att == QLatin1StringView("marvin"))
        hint += QStringLiteral("\n\r") + QStringLiteral("Forward extension") + QStringLiteral(" (Ctrl+Alt+V)");
    sptOperator->handle(1)->setToolTip(hint);
}

// ---- the panes' widths

int TUniFinderFrm2::DetailsWidth() const
{
    return sptDetails->sizes().value(1);
}

void TUniFinderFrm2::SetDetailsWidth(int W)
{
    const QList<int> s = sptDetails->sizes();
    const int total = std::max(s.value(0) + s.value(1), pnlResult->width() - sptDetails->handleWidth());
    W = std::clamp(W, 0, total);
    sptDetails->setSizes({total - W, W});
    pcDetailsResize();
}

void TUniFinderFrm2::OpenDetails()
{
    const int client = pnlResult->width();
    const int handle = sptDetails->handleWidth();
    const int avail = FMaximized ? client - DetailsMinSize - handle : client / 2 - handle;
    SetDetailsWidth(std::max(std::min(FDetailsLastWidth, avail), DetailsMinSize));
}

void TUniFinderFrm2::ToggleDetailsPage(QWidget* Page)
{
    if (DetailsWidth() < DetailsMinSize)
        OpenDetails();
    else if (pcDetails->currentWidget() == Page) {
        FDetailsLastWidth = DetailsWidth();
        SetDetailsWidth(0);
        return;
    }
    pcDetails->setCurrentWidget(Page);
    if (Page == tsDetails)
        RefreshDetails();
}

void TUniFinderFrm2::ToggleOperatorPage(QWidget* Page)
{
    if (OperatorWidth() < OperatorMinSize)
        SetOperatorWidth(std::max(OperatorMinSize, FOperatorFunctionsLastWidth));
    else if (pcOperator->currentWidget() == Page) {
        FOperatorFunctionsLastWidth = OperatorWidth();
        SetOperatorWidth(0);
        return;
    }
    pcOperator->setCurrentWidget(Page);
}

int TUniFinderFrm2::OperatorWidth() const
{
    return pcOperator->isHidden() ? 0 : sptOperator->sizes().value(0);
}

void TUniFinderFrm2::SetOperatorWidth(int W)
{
    const QList<int> s = sptOperator->sizes();
    const int total = std::max(s.value(0) + s.value(1), pnlBottom2->width() - sptOperator->handleWidth());
    W = std::max(0, std::min(W, pnlBottom2->width() - sptOperator->handleWidth() - OperatorRightReserve));
    sptOperator->setSizes({W, std::max(0, total - W)});
    pcOperatorResize();
}

void TUniFinderFrm2::pcDetailsResize()
{
    if (FArrangingPanes)
        return;
    const int w = DetailsWidth();
    // The splitter keeps the pane at 0 or at least its least width (open there): a width between
    // is a panel not placed yet.
    if (w > 0 && w < DetailsMinSize)
        return;
    FDetailsOpen = w >= DetailsMinSize;
    pcDetails->setEnabled(FDetailsOpen);
    if (FDetailsOpen)
        FDetailsLastWidth = w;
}

void TUniFinderFrm2::pcOperatorResize()
{
    // The handle's arrow follows the pane's state.
    sptOperator->handle(1)->update();
    if (FArrangingPanes || pcOperator->isHidden())
        return;
    // A stop time being edited is saved first.
    dtfOpMsgStopTimeExit();
    const int w = OperatorWidth();
    // The splitter keeps the pane at 0 or at least its least width: a width between is a panel
    // not placed yet.
    if (w > 0 && w < OperatorMinSize)
        return;
    FPtbOperatorOpen = w >= OperatorMinSize;
    pcOperator->setEnabled(FPtbOperatorOpen);
    if (FPtbOperatorOpen)
        FOperatorFunctionsLastWidth = w;
    if (pcOperator->currentWidget() == tsOpMessages)
        qxgOpMsgResize();
}

void TUniFinderFrm2::sptOperatorPaint(QPainter& P, const QRect& R)
{
    if (OperatorWidth() > 0)
        return;
    // Closed: a small filled arrow pointing right (3 pixels) in the middle of the handle.
    constexpr int Size = 3;
    const QPoint at(R.left() + (R.width() - Size) / 2, R.top() + R.height() / 2 - Size);
    const QColor c = palette().color(QPalette::ButtonText);
    P.setPen(c);
    P.setBrush(c);
    P.drawPolygon(QPolygon{at, at + QPoint(Size, Size), at + QPoint(0, 2 * Size)});
}

void TUniFinderFrm2::sptDetailsMoved()
{
    const int w = DetailsWidth();
    const int reopen = std::exchange(FDetailsReopenWidth, 0);
    if (reopen > 0 && w > 0)
        SetDetailsWidth(reopen);
    else if (w == DetailsMinSize && !FDetailsOpen && FDetailsLastWidth > 0)
        SetDetailsWidth(FDetailsLastWidth);
    else
        pcDetailsResize();
}

void TUniFinderFrm2::sptOperatorMoved()
{
    const int w = OperatorWidth();
    const int reopen = std::exchange(FOperatorReopenWidth, 0);
    if (reopen > 0 && w > 0)
        SetOperatorWidth(reopen);
    else
        pcOperatorResize();
}

void TUniFinderFrm2::sptFunctionsMoved()
{
    FPnlBottomDesiredHeight = pnlBottom2->height();
}

void TUniFinderFrm2::ArrangePanes(bool Changed)
{
    // Without the operator pane (the narrow form) the message area and the buttons hold no room
    // in reserve: the finder is as narrow as its search row.
    if (QWidget* right = sptOperator->widget(1))
        right->setMinimumWidth(FMaximized ? OperatorRightReserve : 1);
    if (FMaximized) {
        if (Changed) {
            sptOperator->handle(1)->show();
            if (pcOperator->isHidden()) {
                pcOperator->show();
                // Shown again at the width it had when hidden.
                const QList<int> sz = sptOperator->sizes();
                sptOperator->setSizes(
                    {FOperatorHiddenWidth, std::max(0, sz.value(0) + sz.value(1) - FOperatorHiddenWidth)});
            }
            pnlAttendantCallInfo->show();
            // An open pane (narrow, at most half the result) gets its width back; a closed one stays closed.
            if (DetailsWidth() > 0)
                OpenDetails();
        }
        // Not before the bottom panel has its width: squeezed into a panel not laid out yet, the
        // pane would come out closed (the next resize places it).
        const int room = pnlBottom2->width() - sptOperator->handleWidth() - OperatorRightReserve;
        if (!sptOperator->handle(1)->isHidden() && FPtbOperatorOpen && room >= OperatorMinSize)
            SetOperatorWidth(std::max(OperatorMinSize, FOperatorFunctionsLastWidth));
    } else {
        if (Changed) {
            FOperatorHiddenWidth = OperatorWidth();
            sptOperator->handle(1)->hide();
            pcOperator->hide();
            pnlAttendantCallInfo->hide();
            if (DetailsWidth() > 0)
                FDetailsLastWidth = DetailsWidth();
        }
        FArrangingPanes = true;
        const int half = pnlResult->width() / 2;
        if (DetailsWidth() > half)
            SetDetailsWidth(half);
        FArrangingPanes = false;
    }
}

// ---- colours

void TUniFinderFrm2::UpdateColours()
{
    // The tab body as the style draws it. The styles here draw the frame's outline over the
    // lowest rows, so the body's colour is read in the middle of the drawing.
    QImage img(25, 25, QImage::Format_ARGB32_Premultiplied);
    img.fill(palette().color(QPalette::Window));
    {
        QPainter p(&img);
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(this);
        opt.rect = QRect(0, 0, 25, 25);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
    }
    FTabBG = img.pixelColor(12, 12);
    FTabBG.setAlpha(255);
    const QColor hl = palette().color(QPalette::Highlight);
    if (ColorDifference(QColorToColor(FTabBG), QColorToColor(hl)) <= 0.6) {
        // The highlight's hue, fully saturated at half luminance; grey counts as the hue 160 of 240.
        const float hue = hl.hslHueF();
        FLineClr = QColor::fromHslF(hue < 0 ? 2.0f / 3.0f : hue, 1.0f, 0.5f);
    } else
        FLineClr = hl;
    FColdLineClr = ColorToQColor(GetHighLightColor(QColorToColor(FTabBG), -30));
    // The shapes take the colours, the filter's level its highlight.
    PaintFilterLevel();
    PaintLoginStateLines();
    PaintCompFrames();
}

void TUniFinderFrm2::changeEvent(QEvent* E)
{
    TBasePanel::changeEvent(E);
    if ((E->type() == QEvent::PaletteChange || E->type() == QEvent::StyleChange) && sptDetails)
        UpdateColours();
}

// ---- display sizes

void TUniFinderFrm2::CreateDisplaySizeMenus()
{
    // The same three radio items at the end of the queue grid's and of the result grid's menu.
    const auto build = [this](QMenu* Menu, const QString& Prefix, QAction*& Small, QAction*& Medium,
                              QAction*& Large) {
        Menu->addSeparator();
        QMenu* sizes = Menu->addMenu(QStringLiteral("Display size"));
        sizes->setObjectName(Prefix + QStringLiteral("DisplaySize"));
        auto* group = new QActionGroup(sizes);
        group->setExclusive(true);
        const auto item = [&](const char* Name, const QString& Caption, int Size) {
            QAction* a = sizes->addAction(Caption);
            a->setObjectName(Prefix + QLatin1String(Name));
            a->setCheckable(true);
            a->setData(Size);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, a] { ChangeDisplaySizeClick(a); });
            return a;
        };
        Small = item("DisplaySmall", QStringLiteral("Small"), 8);
        Medium = item("DisplayMedium", QStringLiteral("Medium"), 12);
        Large = item("DisplayLarge", QStringLiteral("Large"), 16);
    };
    build(qxgQueue1->pumGrid, QStringLiteral("mi"), miDisplaySmall, miDisplayMedium, miDisplayLarge);
    build(qxgPersons->pumGrid, QStringLiteral("pmi"), pmiDisplaySmall, pmiDisplayMedium, pmiDisplayLarge);
    SetDisplaySize(FWantedFontSize);
}

void TUniFinderFrm2::ChangeDisplaySizeClick(QAction* Sender)
{
    SetDisplaySize(Sender->data().toInt());
    ChangeDisplaySize();
}

void TUniFinderFrm2::SetDisplaySize(int Size)
{
    FWantedFontSize = Size;
    FWantedFontName = Size == 8 ? QStringLiteral("Small Fonts") : QString();
    for (QAction* a : {miDisplaySmall, miDisplayMedium, miDisplayLarge, pmiDisplaySmall, pmiDisplayMedium,
                       pmiDisplayLarge})
        if (a && a->data().toInt() == Size)
            a->setChecked(true);
}

void TUniFinderFrm2::ApplySavedDisplaySize(TFinderDisplaySize Size)
{
    SetDisplaySize(Size == fdsSmall ? 8 : Size == fdsLarge ? 16 : 12);
    ChangeDisplaySize();
}

TFinderDisplaySize TUniFinderFrm2::SavedDisplaySize() const
{
    return FWantedFontSize == 8 ? fdsSmall : FWantedFontSize == 16 ? fdsLarge : fdsMedium;
}

QFont TUniFinderFrm2::DisplayFont() const
{
    QFont f = FWantedFontName.isEmpty() ? QApplication::font() : QFont(FWantedFontName);
    f.setPointSize(FWantedFontSize);
    return f;
}

void TUniFinderFrm2::ApplyGridFont(TCustomGrid* Grid)
{
    const QFont f = DisplayFont();
    Grid->setFont(f);
    Grid->SetDefaultRowHeight(QFontMetrics(f).height() + Grid->GridLineWidth() + 3);
}

void TUniFinderFrm2::ApplyGridFont(TQxGridFrame* Frame)
{
    ApplyGridFont(Frame->Grid);
}

void TUniFinderFrm2::ChangeDisplaySize()
{
    const QFont f = DisplayFont();
    ApplyGridFont(sgAttCallInfo1);
    ApplyGridFont(sgAttCallInfo2);
    // The Competence tab's hint in the right grid's only row stays as high as its wrapped text.
    if (sgAttCallInfo2->RowCount() == 1)
        FitRowHeightToText(sgAttCallInfo2, 0, 0);
    FitAttCallInfoRows();
    ApplyGridFont(qxgOpMsg);
    qxgOpMsg->Grid->SetRowHeights(0, 0);
    qxgOpMsg->Grid->SetColWidths(1, FWantedFontSize == 8 ? 70 : FWantedFontSize == 12 ? 140 : 210);
    qxgOpMsg->update();
    // Only a pane placed open: before the panel is first laid out its splitter's sizes mean nothing.
    if (FPtbOperatorOpen && OperatorWidth() >= OperatorMinSize)
        pcOperatorResize();
    ApplyGridFont(qxgPersons);
    ApplyGridFont(qxgQueue1);
    ApplyGridFont(sgDetails);
    FitDetailColumns();
    sbfFind->setFont(f);
    if (auto* search = sbfFindBox->parentWidget())
        search->setFixedHeight(sbfFind->sizeHint().height() + 8);
    if (cbUcDirectory) {
        QFont label = f;
        label.setPointSize(int(std::ceil(0.875 * FWantedFontSize)));
        cbUcDirectory->setFont(f);
        lblUcDirectory->setFont(label);
    }
    memMsg->setFont(f);
    ApplyFieldsFont();
    PlaceRefreshButton();
}

void TUniFinderFrm2::PlaceRefreshButton()
{
    const auto* g = qxgPersons->Grid;
    pbnRefresh->setGeometry(g->x(), g->y(), g->ColWidths(0), g->DefaultRowHeight());
    pbnRefresh->raise();
}
