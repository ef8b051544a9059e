// The saved configuration: read when the host initialises the panel, written when it is asked to
// close (the "unifinder" section of the agent user's cache).
#include "agent/gui/finder/UniFinderFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "shared-client-components/PullTab.h"
#include "gui/typing/SmartBoxFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace
{
const QString Section = QStringLiteral("unifinder");

// Qt holds back the resize events of a hidden widget until it is shown; sent now (parents before
// their children, as showing does), the panel and its splitters place their parts in the new size.
void SendPendingResizes(QWidget* W)
{
    if (W->testAttribute(Qt::WA_PendingResizeEvent)) {
        W->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent e(W->size(), QSize());
        QCoreApplication::sendEvent(W, &e);
    }
    for (QObject* o : W->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
            SendPendingResizes(c);
}

// Runs Handler once, when the watched widget is first shown, and goes.
class TFirstShow : public QObject
{
public:
    TFirstShow(QObject* Parent, std::function<void()> Handler) : QObject(Parent), FHandler(std::move(Handler)) {}
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::Show && FHandler) {
            const auto handler = std::exchange(FHandler, nullptr);
            deleteLater();
            handler();
        }
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void()> FHandler;
};
} // namespace

void TUniFinderFrm2::LoadConfig()
{
    if (!FSession.GetCacheValue) {
        // Nothing saved: the medium size.
        ApplySavedDisplaySize(FConfig.DisplaySize);
        LoadSearchFields(std::nullopt);
        return;
    }
    FConfig = ReadFinderConfig([this](const QString& Key) { return FSession.GetCacheValue(Section, Key); });
    ApplySavedDisplaySize(FConfig.DisplaySize);
    // The agent filter box is set without its click handling (Initialize fits the sources to it).
    dgbQxFilter->blockSignals(true);
    dgbQxFilter->setChecked(FConfig.Filter);
    dgbQxFilter->blockSignals(false);
    LoadCompetenceConfig(FConfig);
    LoadSearchFields(FConfig.Sized ? FConfig.Fields : std::nullopt);
    if (!FConfig.Sized)
        return;
    resize(FConfig.SizX, FConfig.SizY.value_or(height()));
    // The panes below are placed in the panel's new size before it is first shown.
    layout()->activate();
    BodyLayout()->activate();
    SendPendingResizes(this);
    if (FConfig.Tab >= 0 && FConfig.Tab < pcTabs->count()) {
        // The tab as it was, without the handlers of a change.
        const QSignalBlocker block(pcTabs);
        pcTabs->setCurrentIndex(FConfig.Tab);
        FActiveTab = FConfig.Tab;
    }
    LoadFilterConfig(FConfig);
    LoadTargetConfig(FConfig);
    if (FConfig.Cols) {
        QList<TQxObject*> cols;
        for (const TFinderColumnRef& r : *FConfig.Cols) {
            if (r.ScreenReader)
                cols << FScreenReaderCol.get();
            else if (r.FieldId < int(FAllData.size()) &&
                     !FAllData[std::size_t(r.FieldId)]->GuiName().isEmpty())
                cols << FAllData[std::size_t(r.FieldId)].get();
        }
        if (!cols.isEmpty()) {
            FVisibleCols = cols;
            QList<int> current;
            for (const TQxObject* o : std::as_const(FVisibleCols))
                current << o->Value().toInt();
            if (const auto widths = ReadFinderColumnWidths(FConfig.PCol, current))
                for (int i = 0; i < FVisibleCols.size(); ++i)
                    FVisibleCols[i]->SetValue(QString::number((*widths)[i]));
            ApplyColumns();
        }
    }
    sbfFindBox->Assign(FConfig.MRU);
    FLastSearch = 0;
    if (pcTabs->currentWidget() == tsPerson) {
        // A checked agent filter lists its agents at once, as a click on its box does.
        if (dgbQxFilter->isChecked())
            Q_EMIT dgbQxFilter->toggled(true);
        else
            PlaceRefreshButton();
    }
    if (!FPerformMultiTextSearch && !FFieldEdit.isEmpty()) {
        ptbFields->SetOpen(FConfig.PullTab);
        ptbFieldsClick();
    }
    LoadPanesConfig(FConfig);
    miHideEmptyFields->setChecked(FConfig.HideEmptyFields);
    sbfFindBox->SetAutoDropOnMatch(FConfig.AutoDropSearch);
    sbfFindBox->SetUseOrSearch(FConfig.UseOrSearch);
    SetSortOrder(FConfig.SortOrder);
    if (FConfig.SortOrder == fsoSave && FConfig.SCol != 0)
        qxgPersons->Sort(FConfig.SCol, FConfig.SAsc);
    SetPhoneticSearch(FConfig.Phonetic && FSession.MarvinEnabled);
    // The bottom panel at the height the agent chose, not below the splitter's least size.
    FPnlBottomDesiredHeight = ReadFuncsHeight(FConfig, pnlBottom2->minimumHeight());
    if (FPnlBottomDesiredHeight != -1) {
        const QList<int> sizes = sptFunctions->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        sptFunctions->setSizes({std::max(0, total - FPnlBottomDesiredHeight), FPnlBottomDesiredHeight});
    }
    // The size once more over the restored columns and fields.
    ChangeDisplaySize();
}

void TUniFinderFrm2::SaveConfig()
{
    if (FDestroyed || !FSession.DelCache || !FSession.PutCache)
        return;
    TFinderConfig c = FConfig;
    c.SizX = width();
    c.SizY = height();
    c.Filter = dgbQxFilter->isChecked();
    c.Phonetic = FPhonetic;
    c.DisplaySize = SavedDisplaySize();
    QList<TFinderColumnRef> cols;
    QStringList widths;
    for (int i = 0; i < FVisibleCols.size(); ++i) {
        const TQxObject* o = FVisibleCols[i];
        if (o == FScreenReaderCol.get())
            cols.append({-1, true});
        else if (const auto* f = dynamic_cast<const TPersonItemField*>(o))
            cols.append({int(f->ID()), false});
        widths << QString::number(qxgPersons->Grid->ColWidths(i + 1));
    }
    c.Cols = cols;
    c.PCol = JoinFinderList(widths);
    // The search box's history, most recent first.
    sbfFindBox->RankByRecency();
    c.MRU = sbfFindBox->AssignTo();
    if (!FPerformMultiTextSearch)
        c.Fields = SavedSearchFields();
    c.SortOrder = SortOrder();
    if (c.SortOrder == fsoSave) {
        c.SCol = qxgPersons->Sorted() ? qxgPersons->SortColumn() : 0;
        c.SAsc = qxgPersons->SortForward();
    }
    SaveCompetenceConfig(c);
    SaveLayoutConfig(c);
    FSession.DelCache(Section);
    for (const auto& [key, value] : WriteFinderConfig(c))
        FSession.PutCache(Section, key, value);
    FConfig = c;
    FConfig.Sized = c.SizX > 0;
}

namespace
{

// The entry with that database name: the last one from the end down to the second entry; the
// first entry when none has it.
int ChoiceOf(const QComboBox* Box, const QString& DBName, const std::function<QString(int)>& NameAt)
{
    for (int i = Box->count() - 1; i >= 1; --i)
        if (NameAt(i) == DBName)
            return i;
    return Box->count() > 0 ? 0 : -1;
}

} // namespace

void TUniFinderFrm2::LoadFilterConfig(const TFinderConfig& Config)
{
    // Checked without the buttons' click handling; the check boxes only with a login state.
    (Config.LoginStatus == 0 ? rbAll : Config.LoginStatus == 1 ? rbLoggedIn : rbOnlyReady)->setChecked(true);
    if (Config.LoginStatus > 0) {
        chAndInq->setChecked(Config.Enquiry);
        chAndQable->setChecked(Config.EnQ);
    }
    SetFilterTabStops(false);
    // The choices without the boxes' change handling (no search). The skill and queue boxes list
    // what the chosen sub-area holds, as they did when the choices were saved.
    cbSub2->setCurrentIndex(ChoiceOf(cbSub2, Config.Sub2, [this](int I) {
        const auto* o = static_cast<const TQxObject*>(cbSub2->itemData(I).value<void*>());
        return o ? o->DBName() : QString();
    }));
    FillSkillBox();
    const auto dataName = [](const QComboBox* Box) {
        return [Box](int I) { return Box->itemData(I).toString(); };
    };
    cbSkill2->setCurrentIndex(ChoiceOf(cbSkill2, Config.Skl2, dataName(cbSkill2)));
    cbQueue2->setCurrentIndex(ChoiceOf(cbQueue2, Config.Q2, dataName(cbQueue2)));
    if (cbQueue2->currentIndex() > 0)
        FPrefQueue2 = cbQueue2->currentData().toString();
}

void TUniFinderFrm2::LoadTargetConfig(const TFinderConfig& Config)
{
    const QList<int> targets = ReadFinderTargets(Config.Target, {FCompTarget, FFilterLevel});
    FCompTarget = targets[0];
    FFilterLevel = targets[1];
    const int tab = pcTabs->currentIndex();
    QWidget* control = nullptr;
    if (pcTabs->currentWidget() == tsPerson)
        control = sbfFind;
    else if (pcTabs->currentWidget() == tsComp)
        control = FCompTarget == 0   ? static_cast<QWidget*>(cbSub1)
                  : FCompTarget == 1 ? static_cast<QWidget*>(edSearch)
                  : FCompTarget == 2 ? static_cast<QWidget*>(qxgQueue1->Grid)
                                     : nullptr;
    if (control && tab >= 0 && tab < int(FLastControl.size())) {
        control->setFocus();
        FLastControl[std::size_t(tab)] = control;
    }
    // The focus highlight of the targets.
    PaintFilterLevel();
    qxgQueue1->Invalidate();
}

void TUniFinderFrm2::LoadPanesConfig(const TFinderConfig& Config)
{
    // The operator pane open at its remembered width (never below the splitter's least), or closed.
    FPtbOperatorOpen = Config.PullTabOp;
    FOperatorFunctionsLastWidth = Config.OpAreaWidth;
    if (Config.OpTab >= 0 && Config.OpTab < pcOperator->count() && pcOperator->isTabVisible(Config.OpTab))
        pcOperator->setCurrentIndex(Config.OpTab);
    SetOperatorWidth(FPtbOperatorOpen ? std::max(pcOperator->minimumWidth(), FOperatorFunctionsLastWidth) : 0);
    FDetailsLastWidth = Config.Detail;
    if (Config.DetTab >= 0 && Config.DetTab < pcDetails->count())
        pcDetails->setCurrentIndex(Config.DetTab);
    if (!Config.DetVis)
        return;
    FDetailsOpen = true;
    if (pnlResult->isVisible())
        OpenDetails();
    else
        // The page control places a hidden page only when it shows it: the pane opens in the
        // result's width then.
        pnlResult->installEventFilter(new TFirstShow(this, [this] {
            if (!FDestroyed && FDetailsOpen)
                OpenDetails();
        }));
}

void TUniFinderFrm2::SaveLayoutConfig(TFinderConfig& Config) const
{
    Config.Tab = pcTabs->currentIndex();
    Config.LoginStatus = rbAll->isChecked() ? 0 : rbLoggedIn->isChecked() ? 1 : 2;
    Config.Enquiry = chAndInq->isChecked();
    Config.EnQ = chAndQable->isChecked();
    const auto* sub = static_cast<const TQxObject*>(cbSub2->currentData().value<void*>());
    Config.Sub2 = sub ? sub->DBName() : QString();
    Config.Skl2 = cbSkill2->currentData().toString();
    Config.Q2 = cbQueue2->currentData().toString();
    Config.Target = JoinFinderList({QString::number(FCompTarget), QString::number(FFilterLevel)});
    Config.PullTabOp = FPtbOperatorOpen;
    Config.PullTab = ptbFields && ptbFields->Open();
    Config.OpAreaWidth = FOperatorFunctionsLastWidth;
    Config.OpTab = pcOperator->currentIndex();
    Config.DetTab = pcDetails->currentIndex();
    Config.DetVis = FDetailsOpen;
    // A pane still to be opened (its page not shown yet) keeps the width it is to open at.
    Config.Detail = FDetailsOpen && DetailsWidth() > 0 ? DetailsWidth() : FDetailsLastWidth;
    Config.HideEmptyFields = miHideEmptyFields->isChecked();
    Config.AutoDropSearch = sbfFindBox->AutoDropOnMatch();
    Config.UseOrSearch = sbfFindBox->UseOrSearch();
    Config.FuncsHeightText =
        FPnlBottomDesiredHeight == -1 ? std::nullopt : std::optional<QString>(QString::number(FPnlBottomDesiredHeight));
}
