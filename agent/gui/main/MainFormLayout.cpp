// The window's height around the panel manager's GUI mode and the current contacts, and the
// task-bar flash.
#include "agent/gui/main/MainForm.h"

#include "agent/core/ContactU.h"
#include "agent/core/QxAgentU.h"

#include <QFrame>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

void TMainFrm::GuiModeChange(TGuiMode Mode, int, int)
{
    Guard(QStringLiteral("GuiModeChange"), [this, Mode] { ApplyGuiMode(Mode); });
}

void TMainFrm::ApplyGuiMode(TGuiMode Mode)
{
    FInApplyGuiMode = true;
    const int contacts = FAgent && FAgent->CurrentContactList() ? FAgent->CurrentContactList()->Count() : 0;
    if (contacts > 0) {
        pnlContactList->setFixedHeight(contacts * 16 + 4);
        pnlContactList->show();
    } else {
        pnlContactList->setFixedHeight(0);
        pnlContactList->hide();
    }
    const int top = pnlMain->height() + pnlContactList->height();
    TFrmAction* change = Action(QStringLiteral("actChangePMGuiMode"));
    switch (Mode) {
    case gmMin:
        change->setEnabled(true);
        change->setText(QStringLiteral("Show functions area"));
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedHeight(pmFuncArea->TabHeight() + top);
        break;
    case gmHide:
        if (FInitialized && !isMaximized() && pmFuncArea->isVisible())
            PutCache(QStringLiteral("main"), QStringLiteral("width"), QString::number(width()));
        change->setEnabled(false);
        change->setText(QStringLiteral("Hide functions area"));
        pmFuncArea->HideManager();
        pnlFuncArea->hide();
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedHeight(top);
        if (!isMaximized())
            resize(minimumWidth(), height());
        break;
    case gmMax:
    case gmWidth: {
        const int w = change->isEnabled() ? 0 : GetCacheValue(QStringLiteral("main"), QStringLiteral("width")).toInt();
        if (Mode == gmMax) {
            change->setEnabled(true);
            change->setText(QStringLiteral("Hide functions area"));
            pnlFuncArea->show();
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
            const int h = std::max(pmFuncArea->ClientHeightDiff() + 376,
                                   GetCacheValue(QStringLiteral("panelManager"), QStringLiteral("height")).toInt());
            resize(width(), top + h + FPMBorderHeight);
        }
        if (w > 0)
            resize(std::max(w, width()), height());
        break;
    }
    case gmUndefined:
        break;
    }
    FInApplyGuiMode = false;
}

void TMainFrm::FlashTaskbar(bool On)
{
    QWindow* w = windowHandle();
    if (!w)
        return;
    // Qt has no public stop of the alert; off is the next activation's business.
    if (On)
        QApplication::alert(this, 0);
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
