// The tabs (Competence, Person) and what follows a change of tab; the focus entering and leaving
// the panel; hiding it; the repaint after the result's rows were reordered; rows as high as their
// wrapped text.
#include "agent/gui/finder/UniFinderFrame.h"
#include "gui/typing/SmartBoxFrame.h"

#include "agent/gui/maincores/WaitingListsHostU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace
{
constexpr int PersonTab = 1;

// Runs Handler when a watched widget is moved or resized.
class TGeometryWatch : public QObject
{
public:
    TGeometryWatch(QObject* Parent, std::function<void()> Handler)
        : QObject(Parent), FHandler(std::move(Handler))
    {
    }
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::Resize || E->type() == QEvent::Move)
            FHandler();
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void()> FHandler;
};
} // namespace

void TUniFinderFrm2::CreateTabs()
{
    // The search panel, the fields, the agent filter and the result go on the Person tab, which
    // stands above the bottom panel on the functions splitter.
    pcTabs = new QTabWidget(sptFunctions);
    pcTabs->setObjectName(QStringLiteral("pcTabs"));
    pcTabs->setDocumentMode(true);
    tsComp = new QWidget(pcTabs);
    tsComp->setObjectName(QStringLiteral("tsComp"));
    tsPerson = new QWidget(pcTabs);
    tsPerson->setObjectName(QStringLiteral("tsPerson"));
    auto* pl = new QVBoxLayout(tsPerson);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    QBoxLayout* outer = BodyLayout();
    for (QWidget* w : {sbfFindBox->parentWidget(), pnlFields, static_cast<QWidget*>(dgbQxFilter)}) {
        outer->removeWidget(w);
        w->setParent(tsPerson);
        pl->addWidget(w);
    }
    pnlResult->setParent(tsPerson);
    pl->addWidget(pnlResult, 1);
    CreateCompetenceTab();
    pcTabs->addTab(tsComp, QStringLiteral("Competence"));
    pcTabs->addTab(tsPerson, QStringLiteral("Person"));
    pcTabs->tabBar()->setFixedHeight(std::max(16, pcTabs->tabBar()->sizeHint().height()));
    sptFunctions->insertWidget(0, pcTabs);
    sptFunctions->setStretchFactor(0, 1);
    pcTabs->setMinimumHeight(pnlResult->minimumHeight());
    // On the page the result gives way: the search row, the fields and the agent filter keep their
    // heights and push it down (a squeezed layout left the filter over the grid's header).
    pnlResult->setMinimumHeight(0);
    pnlResult->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    pcTabs->setCurrentIndex(PersonTab);
    FActiveTab = PersonTab;
    FLastControl = {QPointer<QWidget>(), QPointer<QWidget>(sbfFind)};
    connect(pcTabs, &QTabWidget::currentChanged, this, [this](int) {
        bool allow = true;
        pcTabsChanging(FActiveTab, allow);
        pcTabsChange();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
        if (!FDestroyed) {
            PanelFocusChanged(Old, Now);
            DetailsFocusChanged(Old, Now);
        }
    });
    // The search fields follow their panel and its buttons.
    auto* fields = new TGeometryWatch(this, [this] {
        if (!FDestroyed)
            ArrangeFieldEdits();
    });
    pnlFields->installEventFilter(fields);
    btnAddField->parentWidget()->installEventFilter(fields);
    // A result sorted again is repainted once the events queued before have run.
    qxgPersons->OnReorder = [this](QObject*) { InvalidateLater(qxgPersons); };
}

void TUniFinderFrm2::SetActiveTab(int Index)
{
    if (!pcTabs || Index < 0 || Index >= pcTabs->count())
        return;
    if (Index == pcTabs->currentIndex() && Index == FActiveTab)
        return;
    {
        const QSignalBlocker block(pcTabs);
        pcTabs->setCurrentIndex(Index);
    }
    // The permission is preset to allow and the answer ignored.
    bool allow = true;
    pcTabsChanging(FActiveTab, allow);
    pcTabsChange();
}

void TUniFinderFrm2::pcTabsChanging(int OldIndex, bool& AllowChange)
{
    if (OldIndex == PersonTab) {
        const TPerson* p = MarkedPerson();
        FLastMarkedPerson = p ? p->DBName() : QString();
    }
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        setFocus();
    else if (AllowChange && focused != pcTabs && focused != tsComp && focused != tsPerson && OldIndex >= 0 &&
             OldIndex < int(FLastControl.size()) && pcTabs->widget(OldIndex)->isAncestorOf(focused))
        FLastControl[std::size_t(OldIndex)] = focused;
}

void TUniFinderFrm2::pcTabsChange()
{
    if (FDestroyed)
        return;
    FActiveTab = pcTabs->currentIndex();
    if (FActiveTab == PersonTab) {
        int row = -1;
        if (!FLastMarkedPerson.isEmpty())
            for (int r = 1; r < qxgPersons->RowCount() && row < 0; ++r)
                if (const TPerson* p = RowPerson(r); p && p->DBName() == FLastMarkedPerson)
                    row = r;
        if (row > 0) {
            SetResultSelectionHidden(false);
            FCurrentSelectedRecordId = QStringLiteral("-1");
            const bool current = qxgPersons->Grid->Row() == row;
            qxgPersons->SelectRow(row);
            if (current)
                ResultSelectionChanged();
            FLastControl[PersonTab] = qxgPersons->Grid;
        } else if (MarkedPerson())
            RequestMarkedQueuePosition();
    }
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        if (QWidget* c = LastControl(FActiveTab))
            c->setFocus();
    RefreshData(false);
}

QWidget* TUniFinderFrm2::LastControl(int Tab) const
{
    if (Tab < 0 || Tab >= int(FLastControl.size()))
        return nullptr;
    if (QWidget* c = FLastControl[std::size_t(Tab)])
        return c;
    return Tab == PersonTab ? static_cast<QWidget*>(sbfFind) : tsComp;
}

void TUniFinderFrm2::PanelFocusChanged(QWidget* Old, QWidget* Now)
{
    // The focus leaving the application (the window deactivated, hidden or closing) is no exit
    // from the panel: its control keeps its place. While the main window is destroyed the call
    // buttons' owner is half gone, so nothing may reach it from here.
    if (!Now)
        return;
    const bool had = Old && isAncestorOf(Old);
    const bool has = Now && (Now == this || isAncestorOf(Now));
    // The refresh button taking the focus makes the control that had it the Person tab's last.
    if (Now == pbnRefresh && had && Old != pcTabs)
        FLastControl[PersonTab] = Old;
    if (has && !FHasFocus) {
        FHasFocus = true;
        FrameEnter();
    } else if (!has && FHasFocus) {
        FHasFocus = false;
        FrameExit();
    }
}

void TUniFinderFrm2::FrameEnter()
{
    FCanHaveDefaultBtn = true;
    UpdateButtons();
    if (FCallActions.UpdateCallAndInquiryButtons)
        FCallActions.UpdateCallAndInquiryButtons();
}

void TUniFinderFrm2::FrameExit()
{
    FCanHaveDefaultBtn = false;
    SetEditActionsSuspended(true);
    UpdateButtons();
    if (FCallActions.UpdateCallAndInquiryButtons)
        FCallActions.UpdateCallAndInquiryButtons();
}

void TUniFinderFrm2::AfterHidePanel()
{
    TBasePanel::AfterHidePanel();
    if (IWaitingListsHost* host = WaitingListsHost())
        if (QWidget* selector = host->QuickTextSelector())
            selector->hide();
}

void TUniFinderFrm2::InvalidateLater(QWidget* Control)
{
    // Qt paints through its own back buffer; what stays is the repaint after the queued events.
    ++FPendingRepaints;
    QTimer::singleShot(0, this, [this, c = QPointer<QWidget>(Control)] {
        --FPendingRepaints;
        if (FDestroyed)
            return;
        if (c)
            c->update();
        else
            update();
    });
}

void TUniFinderFrm2::FitRowHeightToText(TStringGrid* Grid, int Col, int Row)
{
    if (!Grid || Row < 0 || Row >= Grid->RowCount() || Col < 0 || Col >= Grid->ColCount())
        return;
    QRect r(0, 0, Grid->ColWidths(Col) - 4, Grid->DefaultRowHeight() - 9);
    const QString text = Grid->Cells(Col, Row);
    if (!text.trimmed().isEmpty()) {
        const QFontMetrics fm(Grid->font());
        const QRect b = fm.boundingRect(QRect(0, 0, std::max(1, r.width()), 0x7fff), Qt::TextWordWrap, text);
        r.setHeight(b.height());
    }
    Grid->SetRowHeights(Row, r.bottom() + 1 + 9);
}
