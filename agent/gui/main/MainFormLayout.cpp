// The window's height around the panel manager's GUI mode and the current contacts, the end of a
// user's resize, the windows glued to this one, the application-server ping and the task-bar flash.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"

#include "agent/model/ContactU.h"
#include "agent/core/QxAgentU.h"

#include "gui/dialogs/AboutForm.h"
#include "gui/panels/BasePanelU.h"
#include "agent/gui/main/MainFormGeometryU.h"
#include "agent/gui/main/MainImagesU.h"

#include "platform/shell/ShellU.h"
#include "QxCommon/gui/OSAPIGuiU.h"

#include <QApplication>
#include <QPointer>

#include <functional>
#include <utility>
#include <QMenu>
#include <QToolButton>
#include <QFrame>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <limits>

void TMainFrm::GuiModeChange(TGuiMode Mode, int, int)
{
    Guard(QStringLiteral("GuiModeChange"), [this, Mode] { ApplyGuiMode(Mode); });
}

void TMainFrm::ApplyGuiMode(TGuiMode Mode)
{
    // The window's own resizes are no user's: FormResize stays out of them, and so out of the
    // late events the window system sends for the sizes asked for here.
    FInApplyGuiMode = true;
    struct TReattach {
        bool& Flag;
        ~TReattach() { Flag = false; }
    } reattach{FInApplyGuiMode};

    TFrmAction* change = Action(QStringLiteral("actChangePMGuiMode"));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    TGuiModeInput in;
    in.Mode = Mode;
    in.ContactCount = FAgent && FAgent->CurrentContactList() ? FAgent->CurrentContactList()->Count() : 0;
    in.AutoMinSupFunc = IsSettingOn(QStringLiteral("auto_min_supfunc"));
    in.ChangeModeEnabled = change->isEnabled();
    in.Initialized = FInitialized;
    in.Maximized = isMaximized();
    in.ManagerHiddenBefore = pnlFuncArea->isHidden();
    in.StoredWidth = GetCacheValue(QStringLiteral("main"), QStringLiteral("width")).toInt();
    in.StoredManagerHeight = GetCacheValue(QStringLiteral("panelManager"), QStringLiteral("height")).toInt();
    in.DesiredPanelHeight = pmFuncArea->PanelDesiredHeight();
    in.MinPanelHeight = pmFuncArea->PanelMinHeight();
    in.ManagerHeightDiff = pmFuncArea->ClientHeightDiff();
    in.ManagerBorderHeight = FPMBorderHeight;
    in.TopPanelHeight = pnlMain->height();
    in.TabRowHeight = pmFuncArea->TabHeight();
    in.ContactPanelWidth = width();
    in.WindowTop = frameGeometry().top();
    in.Width = width();
    in.MinWidth = FTopPanelMinWidth > 0 ? FTopPanelMinWidth : minimumWidth();
    // The area's columns at their minimum, with whatever lies between the window and the manager.
    const QMargins outer = layout() ? layout()->contentsMargins() : QMargins();
    in.FuncAreaMinWidth = pmFuncArea->minimumWidth() + (pnlFuncArea->width() - pnlFuncArea->contentsRect().width())
                          + outer.left() + outer.right();
    const int frameExtra = std::max(0, frameGeometry().width() - width());
    if (screen) {
        const QRect avail = screen->availableGeometry();
        in.AvailableClientWidth = std::max(1, avail.width() - frameExtra);
        in.MonitorLeft = avail.left();
        in.MonitorRight = avail.left() + avail.width();
    }
    in.WindowLeft = frameGeometry().left();
    in.FrameExtraWidth = frameExtra;
    in.ScreenHeight = screen ? screen->geometry().height() : 0;
    in.ScreenTop = screen ? screen->geometry().top() : 0;
    in.FrameExtraHeight = std::max(0, frameGeometry().height() - height());
    in.TaskBarHeight = TaskBarHeight();
    in.CaptionHeight = CaptionHeight();
    const TGuiModeResult r = ComputeGuiMode(in);

    pnlContactList->setFixedHeight(r.ContactPanelHeight);
    pnlContactList->setVisible(r.ContactPanelVisible);
    if (auto* grid = pnlContactList->findChild<QWidget*>(QStringLiteral("grdCurrentContacts")); grid && r.ContactPanelVisible)
        grid->setGeometry(r.GridLeft, 2, r.GridWidth, r.GridHeight);
    if (r.ChangeModeEnabled)
        change->setEnabled(*r.ChangeModeEnabled);
    if (r.Picture)
        change->setIcon(MainIcon(TMainImageList::ilMainFrm, *r.Picture));
    if (!r.ModeText.isEmpty()) {
        change->setText(r.ModeText);
        change->setToolTip(r.ModeText);
    }
    if (r.StoreWidth)
        PutCache(QStringLiteral("main"), QStringLiteral("width"), QString::number(*r.StoreWidth));
    if (r.HideManager) {
        pmFuncArea->HideManager();
        pnlFuncArea->hide();
    } else if (Mode == gmMin || Mode == gmMax) {
        pnlFuncArea->show();
    }
    if (r.ClearMaxWidth)
        setMaximumWidth(QWIDGETSIZE_MAX);
    // A lower minimum goes first so the window may shrink; a higher one after the resize, which
    // then already has the width: setting it first would resize on its own, unmarked.
    if (r.MinWidth && *r.MinWidth < minimumWidth())
        setMinimumWidth(*r.MinWidth);
    if (r.ClearHeightLimits) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // A maximised (or full-screen) window keeps the size and place the window manager gave it: the
    // mode lays out the panels inside it and neither resizes, fixes the height nor moves it.
    const bool placed = isMaximized() || isFullScreen();
    // One resize to the final size: the window system answers it with one late event.
    QSize target(r.NewWidth.value_or(width()), r.ClientHeight.value_or(height()));
    target = target.expandedTo(QSize(r.MinWidth.value_or(0), 0)).expandedTo(minimumSize()).boundedTo(maximumSize());
    if (!placed && target != size()) {
        FRequestedSize = target;
        resize(target);
    }
    if (r.MinWidth && *r.MinWidth > minimumWidth() && (!placed || *r.MinWidth <= width()))
        setMinimumWidth(*r.MinWidth);
    if (!placed && r.ClientHeight && r.FixHeight) {
        setMinimumHeight(target.height());
        setMaximumHeight(target.height());
    }
    if (!placed && (r.NewTop || r.NewLeft))
        move(r.NewLeft.value_or(frameGeometry().left()), r.NewTop.value_or(frameGeometry().top()));
    if (QWidget* queue = QueueStatusForm(); queue && queue->isVisible())
        QueueStatusSetPosition();
}

void TMainFrm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (FRequestedSize && Event->size() == *FRequestedSize) {
        // Made by ApplyGuiMode, here or delivered late.
        if (!FInApplyGuiMode)
            FRequestedSize.reset();
        return;
    }
    if (FInApplyGuiMode || !isVisible())
        return;
    Guard(QStringLiteral("FormResize"), [this] { FormResize(); });
    // A resize the program did not make ends when the next does not follow within the timer.
    if (FSizeMoveTimer)
        FSizeMoveTimer->start();
}

void TMainFrm::FormResize()
{
    if (pmFuncArea->Count() == 1)
        if (TBasePanel* p = pmFuncArea->GetPanel(0))
            p->SetDesiredHeight(p->height());
}

void TMainFrm::WMExitSizeMove()
{
    if (FInitialized && pmFuncArea->GuiMode() == gmMax && !IsSettingOn(QStringLiteral("auto_min_supfunc")) &&
        !isMaximized())
        PutCache(QStringLiteral("panelManager"), QStringLiteral("height"), QString::number(pmFuncArea->height()));
}

void TMainFrm::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    Guard(QStringLiteral("WMMove"), [this] { WMMove(); });
}

void TMainFrm::WMMove()
{
    if (QWidget* queue = QueueStatusForm(); queue && queue->isVisible())
        QueueStatusUpdateGlue();
}

// ---- the window's surroundings -------------------------------------------------------------------

QList<QRect> TMainFrm::MonitorRects() const
{
    QList<QRect> out;
    for (const QScreen* s : QGuiApplication::screens())
        out << s->geometry();
    return out;
}

int TMainFrm::TaskBarHeight() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? std::max(0, s->geometry().bottom() - s->availableGeometry().bottom()) : 0;
}

int TMainFrm::CaptionHeight() const
{
    return std::max(0, geometry().top() - frameGeometry().top());
}

// ---- glued windows -------------------------------------------------------------------------------

TGluePos TMainFrm::GetGluePos(const QWidget* AForm, int& XPos, int& YPos) const
{
    QPoint offset;
    const TGluePos glue = ::GetGluePos(frameGeometry(), AForm->frameGeometry(), offset);
    XPos = offset.x();
    YPos = offset.y();
    return glue;
}

// The window's frame. One never shown has none yet, though the window manager will give it one:
// it is reckoned with the frame this window has (both are decorated alike), so that a window made
// glued to a side meets it with its frame, as GetGluePos reads it once shown.
static QRect FrameOf(const QWidget* Form, const QWidget* Main)
{
    if (Form->isVisible() || Form->frameGeometry() != Form->geometry() || !Main->isVisible())
        return Form->frameGeometry();
    const QRect outer = Main->frameGeometry();
    const QRect inner = Main->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    return Form->geometry().marginsAdded(frame);
}

// Puts the window's frame's top left corner at Pos. A framed window is placed by its client area
// (the window manager may read a move that counts the frame as the client's place, or count the
// frame twice); one not framed yet is moved as a whole.
void MoveFrameTo(QWidget* W, const QPoint& Pos)
{
    const QPoint inset = W->geometry().topLeft() - W->frameGeometry().topLeft();
    if (W->isVisible() && !inset.isNull())
        W->setGeometry(QRect(Pos + inset, W->size()));
    else
        W->move(Pos);
}

namespace {

// Runs Then once the window manager has framed the window (at its first paint with a frame).
class TOnceFramed : public QObject {
public:
    TOnceFramed(QWidget* W, std::function<void()> Then) : QObject(W), FThen(std::move(Then))
    {
        W->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        auto* w = static_cast<QWidget*>(Watched);
        if ((Event->type() == QEvent::Paint || Event->type() == QEvent::Move) && w->frameGeometry() != w->geometry()) {
            w->removeEventFilter(this);
            if (auto f = std::exchange(FThen, nullptr))
                f();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> FThen;
};

} // namespace

void WhenFramed(QWidget* W, std::function<void()> Then)
{
    new TOnceFramed(W, std::move(Then));
}

void TMainFrm::MoveGluedFormToPos(QWidget* AForm, TGluePos Glue, int X, int Y, bool ForceOnscreen)
{
    if (const std::optional<QRect> target =
            GluedFormTarget(frameGeometry(), FrameOf(AForm, this), Glue, X, Y, ForceOnscreen, MonitorRects()))
        MoveFrameTo(AForm, target->topLeft());
    // Not framed yet: placed again with the frame the window manager gives it.
    if (Glue != gpNone && !AForm->isVisible() && AForm->frameGeometry() == AForm->geometry()) {
        QPointer<TMainFrm> self(this);
        WhenFramed(AForm, [self, AForm, Glue, X, Y, ForceOnscreen] {
            if (self)
                self->MoveGluedFormToPos(AForm, Glue, X, Y, ForceOnscreen);
        });
    }
}

void TMainFrm::MoveFormToBestSpot(QWidget* AForm, std::optional<QRect> AMonitor)
{
    MoveFrameTo(AForm, BestSpotRect(frameGeometry(), FrameOf(AForm, this).size(), MonitorRects(), AMonitor).topLeft());
}

QWidget* TMainFrm::QueueStatusForm() const
{
    return FQueueStatusFrm;
}

TQueueFrm* TMainFrm::EnsureQueueStatusForm()
{
    if (!FQueueStatusFrm)
        FQueueStatusFrm = new TQueueFrm(nullptr);
    return FQueueStatusFrm;
}

void TMainFrm::QueueFormClose()
{
    if (TQueueFrm* frm = FQueueStatusFrm) {
        FQueueStatusFrm = nullptr;
        frm->deleteLater();
    }
    // The button shows and runs "show" again.
    SetQueueButtonAction(Action(QStringLiteral("actShowQStatus")));
    ResetTrayIcon();
}

void TMainFrm::QueueFormResetHiddenDomains()
{
    if (FQueueStatusFrm)
        FQueueStatusFrm->ResetHiddenDomains();
}

void TMainFrm::QueueStatusSetPosition()
{
    if (FQueueStatusFrm)
        FQueueStatusFrm->SetPosition(false);
}

void TMainFrm::QueueStatusUpdateGlue()
{
    if (FQueueStatusFrm)
        FQueueStatusFrm->UpdateGlue();
}

void TMainFrm::QueueStatusRefresh()
{
    if (FQueueStatusFrm) {
        FQueueStatusFrm->RefreshDomainStatusTimer->stop();
        FQueueStatusFrm->RefreshDomainStatus();
        if (FQueueStatusFrm->RefreshDomainStatusTimer->interval() > 0)
            FQueueStatusFrm->RefreshDomainStatusTimer->start();
    }
}

void TMainFrm::DomainStatusDelayTimerTimer()
{
    Timer(QStringLiteral("DomainStatusDelayTimer"))->stop();
    if (QueueStatusForm())
        QueueStatusRefresh();
}

// ---- commands -----------------------------------------------------------------------------------

void TMainFrm::actChangePMGuiModeExecute()
{
    pmFuncArea->SetGuiMode(pmFuncArea->GuiMode() == gmMin ? gmMax : gmMin);
}

void TMainFrm::actMaxMinSupFuncExecute()
{
    if (!pmFuncArea->isVisible())
        return;
    if (TBasePanel* p = pmFuncArea->ActivePanel(); p && p->GuiModeControlVisible())
        pmFuncArea->ChangePanelGuiMode(p, p->GuiMode() == gmNormal ? gmMaximized : gmNormal);
}

void TMainFrm::actCloseSupFuncExecute()
{
    if (!pmFuncArea->isVisible())
        return;
    if (TBasePanel* p = pmFuncArea->ActivePanel(); p && p->CloseBtnVisible() && p->CloseBtnEnabled())
        p->SelfClose();
}

void TMainFrm::actShowHideMainFormExecute()
{
    if (isVisible()) {
        StorePosition(pos(), isMaximized());
        hide();
        return;
    }
    show();
    ShowNormal();
    raise();
    activateWindow();
}

void TMainFrm::actMainMenuExecute()
{
    const QPoint b = btnMainMenu->mapTo(this, QPoint(0, 0));
    mmAgent->popup(QPoint(frameGeometry().left() + b.x() + btnMainMenu->width(), frameGeometry().top() + b.y() + 25));
}

void TMainFrm::actAboutExecute()
{
    if (!FAboutFrm) {
        auto* about = new TAboutFrm(this);
        FAboutFrm = about;
    }
    FAboutFrm->show();
    FAboutFrm->raise();
    FAboutFrm->activateWindow();
    FAboutFrm->setFocus(Qt::ActiveWindowFocusReason);
}

void TMainFrm::actShowHelpExecute()
{
    ShellOpenFile(FHelpURL, false);
}

// ---- the application-server ping ----------------------------------------------------------------

void TMainFrm::StartPing()
{
    try {
        const int seconds = AppSrvPingTime();
        if (seconds > 0) {
            QTimer* t = Timer(QStringLiteral("PingTimer"));
            // In 64 bits and clamped: a long ping time must not wrap into a short interval.
            t->setInterval(int(std::clamp<qint64>(qint64(seconds) * 1000, 1, std::numeric_limits<int>::max())));
            t->start();
            LogDebug(QStringLiteral("StartPing"), QStringLiteral("Starting Ping Timer"));
        }
    } catch (const std::exception& E) {
        LogError(QStringLiteral("StartPing"), QStringLiteral("Ping not started"), {QString::fromLocal8Bit(E.what())});
    } catch (...) {
        LogError(QStringLiteral("StartPing"), QStringLiteral("Ping not started"));
    }
}

void TMainFrm::FlashTaskbar(bool On)
{
    // The window system's flash itself (the recording one of the tests is for the contacts'
    // alerts): on until the window is activated, off at once.
    TQtTaskbarFlash().Flash(this, On);
}

void TMainFrm::ApplicationDeactivate()
{
    // Qt's own top-most switch (QWidget::setWindowFlag) would hide the window: the flag goes on
    // the platform window instead.
    auto setOnTop = [](QWidget* W, bool On) {
        if (QWindow* h = W->windowHandle(); h && h->flags().testFlag(Qt::WindowStaysOnTopHint) != On)
            h->setFlag(Qt::WindowStaysOnTopHint, On);
    };
    const QWidgetList forms = QApplication::topLevelWidgets();
    if (IsSettingOn(QStringLiteral("always_on_top"))) {
        for (QWidget* w : forms)
            if (w->isWindow() && !w->isModal() && w->windowHandle())
                setOnTop(w, true);
        for (QWidget* w : forms)
            if (w->isModal() && w->isVisible())
                setOnTop(w, true);
    } else {
        for (QWidget* w : forms)
            if (!w->isModal())
                setOnTop(w, false);
    }
}
