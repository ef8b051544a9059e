/*
 * Holds the state of one hosted panel and turns its changes into calls on the panel manager. The
 * panel keeps no pointer to its tab but asks the manager through PanelTab each time, so captions,
 * signal icons and repaints follow it when it is hosted elsewhere. The methods here that use the
 * manager cope with a null one. Closing sets a flag and posts a request, and Initialize clears
 * that flag when a panel is used again.
 */
#include "gui/panels/BasePanelU.h"

#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelManagerU.h"

int HighestSignal(TTabSignals Signals)
{
    // The order of this list is the priority, and the first hit wins. With tsExclamation and tsPen
    // set the value is 3 and the result is 1, the index of tsPen.
    for (TTabSignal S : {tsInputRequired, tsPen, tsExclamation})
        if (Signals & SignalBit(S))
            return int(S);
    return -1;
}

TBasePanel::TBasePanel(TPanelManager* Owner) : QFrame(Owner), FPanelManager(Owner)
{
    resize(292, 376);
    setMinimumHeight(376);
    hide();
}

TBasePanel::~TBasePanel() = default;

void TBasePanel::Initialize(const QString& AName)
{
    // A reused panel still has the flag from its last closing, and SelfClose would return at once
    // if it stayed set.
    FClosing = false;
    setObjectName(AName);
    FStoreMode = smCompName;
    // Without a tab the caption is not kept, but Caption then falls back to the name, which was
    // just set to the same text.
    SetCaption(AName);
    FCloseEnabled = true;
}

QString TBasePanel::Caption() const
{
    if (TTabSheet* Tab = PanelTab())
        return Tab->Caption();
    return Name();
}

void TBasePanel::SetCaption(const QString& Value)
{
    if (TTabSheet* Tab = PanelTab())
        Tab->SetCaption(Value);
}

void TBasePanel::SetCloseBtnEnabled(bool Value)
{
    FCloseEnabled = Value;
    if (FCloseBtn)
        RepaintTab();
}

void TBasePanel::SetCloseBtnVisible(bool Value)
{
    FCloseBtn = Value;
    RepaintTab();
}

void TBasePanel::SetGuiMode(TPanelGuiMode Value)
{
    if (Value == FGuiMode)
        return;
    // The manager is told before the field changes, so GuiMode still gives the old mode during
    // this call. SyncGuiMode sets the field without calling ChangePanelGuiMode.
    if (FPanelManager)
        FPanelManager->ChangePanelGuiMode(this, Value);
    FGuiMode = Value;
}

void TBasePanel::SetGuiModeControlVisible(bool Value)
{
    if (Value != FSizeBtn)
        FSizeBtn = Value;
    if (FPanelManager)
        FPanelManager->CheckForAutoExpansion();
    RepaintTab();
}

bool TBasePanel::Hidden() const
{
    if (!FPanelManager || FPanelManager->GuiMode() != gmMax)
        return true;
    TBasePanel* Max = FPanelManager->MaximizedPanel();
    if (Max && Max != this)
        return true;
    // The maximized panel counts as in view whatever page is active, so this must come before the
    // tab check.
    if (Max == this)
        return false;
    if (TTabSheet* Tab = PanelTab())
        if (Tab->PageControl() && Tab->PageControl()->ActivePage() != Tab)
            return true;
    return false;
}

TTabSheet* TBasePanel::PanelTab() const
{
    return FPanelManager ? FPanelManager->TabSheetOf(this) : nullptr;
}

int TBasePanel::PanelPosition() const
{
    if (!FPanelManager)
        return -1;
    // A panel sits either on a tab sheet, which takes the position of its page control, or
    // directly in the maximized pane. Any other parent gives -1.
    if (auto* Sheet = qobject_cast<TTabSheet*>(parentWidget()))
        return Sheet->PageControl() ? FPanelManager->GetPageControlPosition(Sheet->PageControl()) : -1;
    if (parentWidget() && parentWidget() == FPanelManager->MaxPane())
        return FPanelManager->MaxPaneColumn() + 1;
    return -1;
}

void TBasePanel::SetSignals(TTabSignals Value)
{
    FSignals = Value;
    TTabSheet* Tab = PanelTab();
    if (!Tab)
        return;
    const int Highest = HighestSignal(Value);
    // Only the highest signal counts. With tsPen alone a hidden panel shows icon 1, and a panel in
    // view shows none. The test for Highest >= 0 also keeps SignalBit from shifting by -1.
    // Visibility is judged at the moment of the call.
    if (Hidden() || (Highest >= 0 && (AlwaysShownSignals & SignalBit(TTabSignal(Highest)))))
        Tab->SetImageIndex(Highest);
    else
        Tab->SetImageIndex(-1);
}

QString TBasePanel::StoredName() const
{
    switch (FStoreMode) {
    case smCompName: return Name();
    case smClassName: return QString::fromLatin1(metaObject()->className());
    case smNone: break;
    }
    return {};
}

void TBasePanel::FlashPanel(bool)
{
    SetSignals(0);
}

void TBasePanel::OnCreate()
{
    FShouldBeRememberedOnClose = false;
}

bool TBasePanel::PreviewKey(int&, Qt::KeyboardModifiers)
{
    return false;
}

void TBasePanel::SelfClose()
{
    if (FClosing)
        return;
    // Set before the request is posted, so that repeated calls ask for the removal only once.
    FClosing = true;
    if (FPanelManager)
        FPanelManager->PostRemovePanel(this);
}

void TBasePanel::ShowPanel()
{
    if (FPanelManager)
        FPanelManager->ShowPanel(this);
}

void TBasePanel::SyncGuiMode(TPanelGuiMode Mode)
{
    FGuiMode = Mode;
    RepaintTab();
}

void TBasePanel::SetFocus()
{
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // the panel, and widgets outside the panel are skipped.
    for (QWidget* W = nextInFocusChain(); W && W != this; W = W->nextInFocusChain()) {
        if (!isAncestorOf(W))
            continue;
        // Visibility is tested relative to the window, so a control also qualifies while the
        // window itself is not yet shown.
        if ((W->focusPolicy() & Qt::TabFocus) && W->isEnabled() && W->isVisibleTo(window())) {
            W->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    QWidget::setFocus(Qt::OtherFocusReason);
}

void TBasePanel::RepaintTab()
{
    if (FPanelManager)
        FPanelManager->InvalidateTab(PanelTab());
}
