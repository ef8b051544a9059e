// The tab row of the panel manager: drawing the tabs with their buttons and signal icons, hot and
// pressed buttons, hints, the tab menu, tab changes, the focus entering a column, dragging a tab
// to another column and the Ctrl+n actions.

#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelImagesU.h"
#include "gui/panels/PanelManagerPrivate.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolTip>

// Control and ARect are kept on purpose of the later repaint: the next SetBtn or ResetBtn still
// knows which area showed the old state.
void TPanelManager::ClearBtn(TTabBtn& Btn)
{
    Btn.TabIndex = -1;
    Btn.Button = tbNone;
}

void TPanelManager::ResetBtn(TTabBtn& Btn)
{
    // The repaint request has to come before the rectangle and the control are wiped, as it needs
    // both.
    if (Btn.Control)
        Btn.Control->InvalidateRect(Btn.ARect);
    ClearBtn(Btn);
    Btn.Control = nullptr;
    Btn.ARect = QRect();
}

void TPanelManager::SetBtn(TTabBtn& Btn, TPageControlEx* Column, int TabIndex, TTabButton Button, const QRect& R)
{
    // Mouse moves call this again and again over the same button; the early return keeps them from
    // repainting it each time.
    if (Btn.Control == Column && Btn.TabIndex == TabIndex && Btn.Button == Button && Btn.ARect == R)
        return;
    // The previous button is repainted as well, or it would keep its hot or pressed look after the
    // state has moved on.
    if (Btn.Control && !Btn.ARect.isEmpty())
        Btn.Control->InvalidateRect(Btn.ARect);
    Btn.Control = Column;
    Btn.TabIndex = TabIndex;
    Btn.Button = Button;
    Btn.ARect = R;
    if (Column)
        Column->InvalidateRect(R);
}

void TPanelManager::ClearButtons()
{
    ResetBtn(FHotBtn);
    ResetBtn(FDownBtn);
}

// The handlers hold a bare pointer to the manager, so a column must not call them once the manager
// is gone.
void TPanelManager::InstallColumnHandlers(TPageControlEx* Column)
{
    Column->OnDrawTab = [this](TPageControlEx* C, QPainter& P, int I, const QRect& R, bool Active) {
        DrawTab(C, P, I, R, Active);
    };
    Column->OnMouseDown = [this](TPageControlEx* C, Qt::MouseButton B, Qt::KeyboardModifiers, const QPoint& Pos) {
        ColumnMouseDown(C, B, Pos);
    };
    Column->OnMouseMove = [this](TPageControlEx* C, Qt::MouseButton, Qt::KeyboardModifiers M, const QPoint& Pos) {
        ColumnMouseMove(C, M, Pos);
    };
    Column->OnMouseUp = [this](TPageControlEx* C, Qt::MouseButton B, Qt::KeyboardModifiers, const QPoint& Pos) {
        ColumnMouseUp(C, B, Pos);
    };
    Column->OnMouseLeave = [this](TPageControlEx* C) { ColumnMouseLeave(C); };
    Column->OnChanging = [this](TPageControlEx* C, bool& Allow) { ColumnChanging(C, Allow); };
    Column->OnChange = [this](TPageControlEx* C) { ColumnChange(C); };
    Column->OnResize = [this](TPageControlEx* C) {
        // A column reacts to its own resizing only while its FResizeInstalled flag is set. MoveTab
        // sets the flag for a column that receives a tab and clears it for one left without tabs.
        const int I = ColumnIndex(C);
        if (I >= 0 && FResizeInstalled[I])
            UpdateTabWidths(C);
    };
    Column->OnPopup = [this](TPageControlEx* C) { TabsPopup(C, C->PopupPoint); };
}

void TPanelManager::UpdateTabWidths(TPageControlEx* Column)
{
    if (!Column)
        return;
    // The remembered button rectangles were computed from the old tab width, so they are dropped
    // before the width changes.
    if (FHotBtn.Control == Column)
        ResetBtn(FHotBtn);
    if (FDownBtn.Control == Column)
        ResetBtn(FDownBtn);
    {
        TRedrawGuard Guard(Column);
        Column->SetTabWidth(tabrow::TabWidth(Column->width(), Column->PageCount()));
    }
    // The line on top of the pane follows the position of the active tab, which may just have
    // shifted, so that strip is repainted too.
    if (!FPnlMax->isHidden() && FMaxPaneColumn >= Column->Tag)
        FPnlMax->update(0, 0, FPnlMax->width(), tabrow::TopLineHeight);
}

void TPanelManager::UpdateColours()
{
    // The pane takes the colour of a selected tab of the current style.
    QImage Img(25, 25, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and a style may leave parts of the tab unpainted or
    // translucent; the window colour gives those a proper base.
    Img.fill(palette().color(QPalette::Window));
    {
        QPainter P(&Img);
        QStyleOptionTab Opt;
        Opt.initFrom(this);
        Opt.rect = QRect(0, 0, 25, 25);
        Opt.shape = QTabBar::RoundedNorth;
        Opt.position = QStyleOptionTab::OnlyOneTab;
        Opt.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_TabBarTabShape, &Opt, &P, this);
    }
    // The sample is taken from the middle column near the bottom of the 25 x 25 tab, away from the
    // side and top borders. The inner block above has ended the painter before the image is read.
    const QColor PaneColour = Img.pixelColor(12, 23);
    FLineColours = tabrow::LineColours(ColorToRGB(clBtnShadow), QColorToColor(PaneColour));
    QPalette Pal = FPnlMax->palette();
    Pal.setColor(QPalette::Window, PaneColour);
    FPnlMax->setPalette(Pal);
    FPnlMax->update();
}

void TPanelManager::TopLinePaint(QPainter& P, int PaneWidth)
{
    TPageControlEx* Column = GetPageControl(FMaxPaneColumn);
    if (!Column)
        return;
    const QRect Tab = Column->TabRect(Column->ActivePageIndex());
    // TabRect is relative to the column; adding the column's x gives positions that fit the full
    // width of the pane.
    const int Left = Tab.x() + Column->x();
    const int Right = Tab.x() + Tab.width() + Column->x();
    for (const tabrow::TLine& L : tabrow::TopLineSegments(Left, Right, PaneWidth)) {
        P.setPen(ColorToQColor(L.Colour == 0 ? FLineColours.first : FLineColours.second));
        // Each segment is a chain of points, so every point from the second on is joined to the
        // one before it.
        for (size_t I = 1; I < L.Points.size(); ++I)
            P.drawLine(L.Points[I - 1], L.Points[I]);
    }
}

void TPanelManager::DrawTab(TPageControlEx* Column, QPainter& P, int TabIndex, const QRect& Rect, bool Active)
{
    TTabSheet* Sheet = Column->Pages(TabIndex);
    TBasePanel* Panel = PanelOf(Sheet);
    // The buttons and then the icon each cut a piece off the right end of this rectangle, and the
    // caption gets what remains. The caption of the active tab sits one pixel higher and the
    // others one lower.
    QRect TextRect = Rect.adjusted(4, 0, -4, 0).translated(0, Active ? -1 : 1);
    const bool Disabled = !Sheet->isEnabled() || !Column->isEnabled();
    if (Active && Panel) {
        const tabrow::TButtonRects R =
            tabrow::ButtonRects(Rect, Panel->CloseBtnVisible(), Panel->GuiModeControlVisible(), true);
        // The order of the tests sets the priority: a disabled tab shows grey whatever the mouse
        // does, and a pressed button wins over a hot one. The tab index is compared too, because
        // the state belongs to a single tab of the column.
        auto State = [&](TTabButton B) {
            if (Disabled)
                return sbGray;
            if (FDownBtn.Control == Column && FDownBtn.TabIndex == TabIndex && FDownBtn.Button == B)
                return sbDown;
            if (FHotBtn.Control == Column && FHotBtn.TabIndex == TabIndex && FHotBtn.Button == B)
                return sbHot;
            return sbCool;
        };
        if (Panel->CloseBtnVisible()) {
            // The state is added to the first index of the button's group, so a hot maximise
            // button is 5 + 2 = 7. A close button that is disabled by its panel is grey even on an
            // enabled tab.
            const int Img = sbkClose + (Panel->CloseBtnEnabled() ? State(tbClose) : sbGray);
            P.drawPixmap(R.Close.topLeft(), SysBtnImage(Img));
            TextRect.setRight(std::min(TextRect.right(), R.Close.left() - 1));
        }
        if (Panel->GuiModeControlVisible()) {
            const int Kind = Panel->GuiMode() == gmMaximized ? sbkRestore : sbkMaximise;
            P.drawPixmap(R.Size.topLeft(), SysBtnImage(Kind + State(tbSize)));
            TextRect.setRight(std::min(TextRect.right(), R.Size.left() - 1));
        }
    }
    const int Img = Sheet->ImageIndex();
    if (Img >= 0 && Img < Column->Images.size()) {
        const QPixmap& Pm = Column->Images[Img];
        // QRect::right() is the last pixel inside, hence the + 1. With a right edge of 99 and an
        // icon 10 wide, X is 88, the icon covers 88 to 97 and the text then ends at 85, which
        // leaves two free pixels on either side.
        const int X = TextRect.right() + 1 - 2 - Pm.width();
        P.drawPixmap(X, TextRect.top() + (TextRect.height() - Pm.height()) / 2, Pm);
        TextRect.setRight(X - 2 - 1);
    }
    const QString Text = P.fontMetrics().elidedText(Sheet->Caption(), Qt::ElideRight, std::max(0, TextRect.width()));
    P.setPen(Column->palette().color(Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText));
    P.drawText(TextRect, Qt::AlignCenter | Qt::TextSingleLine, Text);
}

void TPanelManager::ColumnMouseDown(TPageControlEx* Column, Qt::MouseButton Button, const QPoint& Pos)
{
    bool MayDrag = false;
    // In gmMin a press of any button brings the manager to gmMax and cannot start a drag.
    // Otherwise the left button may start one, unless a panel is maximised.
    if (FGuiMode == gmMin)
        SetGuiMode(gmMax);
    else
        MayDrag = Button == Qt::LeftButton && !MaximizedPanel();
    if (Button != Qt::LeftButton)
        return;
    const int I = Column->IndexOfTabAt(Pos);
    if (I < 0)
        return;
    TTabSheet* Sheet = Column->Pages(I);
    // Presses are dropped while a tab change is running. ColumnChange sets FIgnoreMouseDown when
    // the mouse is on the tab it has made active; the next press on that tab is then swallowed
    // once, so it neither presses a button nor arms a drag.
    if (FChanging || !Sheet->TabVisible() || (I == Column->ActivePageIndex() && FIgnoreMouseDown)) {
        FIgnoreMouseDown = false;
        return;
    }
    TBasePanel* Panel = PanelOf(Sheet);
    const QRect Tab = Column->TabRect(I);
    const bool Active = I == Column->ActivePageIndex();
    TTabButton B = tbNone;
    if (Panel)
        B = tabrow::HitTest(Tab, Pos, Panel->CloseBtnVisible(), Panel->CloseBtnEnabled(),
                            Panel->GuiModeControlVisible(), Active);
    // A hit implies that Panel is set, since B stays tbNone without one. The button does nothing
    // yet: ColumnMouseUp acts when the release falls into the rectangle stored here.
    if (B != tbNone) {
        const tabrow::TButtonRects R = tabrow::ButtonRects(Tab, Panel->CloseBtnVisible(),
                                                           Panel->GuiModeControlVisible(), Active);
        SetBtn(FDownBtn, Column, I, B, B == tbClose ? R.Close : R.Size);
    } else {
        ClearBtn(FDownBtn);
    }
    // This only arms the drag. ColumnMouseMove starts it once the mouse has gone far enough, so a
    // plain click on a tab stays a click. The start point is global, to be compared with later
    // global positions.
    if (MayDrag && B == tbNone) {
        FDragSource = Column;
        FDragStart = Column->mapToGlobal(Pos);
        FDragArmed = true;
        FDragging = false;
    }
}

void TPanelManager::ColumnMouseMove(TPageControlEx* Column, Qt::KeyboardModifiers Shift, const QPoint& Pos)
{
    // While a drag is armed, hot buttons and hints are left alone.
    if (FDragArmed && FDragSource == Column && (Column->MouseButtons() & Qt::LeftButton)) {
        if (!FDragging && (Column->mapToGlobal(Pos) - FDragStart).manhattanLength() >=
                              QApplication::startDragDistance()) {
            FDragging = true;
            // Override cursors form a stack. FDragging lets this push happen once per drag, and
            // ColumnMouseUp takes it off again.
            QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
        }
        return;
    }
    if (Column->MouseButtons() != Qt::NoButton || Shift != Qt::NoModifier)
        return;
    const int I = Column->IndexOfTabAt(Pos);
    TTabSheet* Sheet = Column->Pages(I);
    TBasePanel* Panel = I >= 0 ? PanelOf(Sheet) : nullptr;
    TTabButton Hot = tbNone, Over = tbNone;
    QRect HotRect;
    if (Panel) {
        const QRect Tab = Column->TabRect(I);
        const bool Active = I == Column->ActivePageIndex();
        // Over counts a disabled close button as hit, so that it can still have a hint, while Hot
        // respects the disabled state, so that it never lights up.
        Over = tabrow::HitTest(Tab, Pos, Panel->CloseBtnVisible(), true, Panel->GuiModeControlVisible(), Active);
        if (Sheet->TabVisible())
            Hot = tabrow::HitTest(Tab, Pos, Panel->CloseBtnVisible(), Panel->CloseBtnEnabled(),
                                  Panel->GuiModeControlVisible(), Active);
        const tabrow::TButtonRects R = tabrow::ButtonRects(Tab, Panel->CloseBtnVisible(),
                                                           Panel->GuiModeControlVisible(), Active);
        HotRect = Hot == tbClose ? R.Close : R.Size;
    }
    if (Hot != tbNone)
        SetBtn(FHotBtn, Column, I, Hot, HotRect);
    else if (FHotBtn.Button != tbNone)
        ResetBtn(FHotBtn);

    tabrow::THintInput In;
    In.Button = Over;
    if (Panel) {
        In.Maximized = Panel->GuiMode() == gmMaximized;
        In.OverTab = true;
        In.HasSignals = Panel->Signals() != 0;
        In.ImageIndex = Sheet->ImageIndex();
        In.TabVisible = Sheet->TabVisible();
        In.Buttons = int(Panel->CloseBtnVisible()) + int(Panel->GuiModeControlVisible());
        In.IconWidth = Column->Images.isEmpty() ? 0 : Column->Images.front().width();
        In.CaptionWidth = TextWidthInFont(Sheet->Caption(), Column->font());
        In.TabWidth = Column->TabRect(I).width();
        In.Caption = Sheet->Caption();
    } else if (Sheet) {
        // A sheet without a panel has no buttons or signals to describe; just the caption and the
        // widths go in.
        In.OverTab = true;
        In.CaptionWidth = TextWidthInFont(Sheet->Caption(), Column->font());
        In.TabWidth = Column->TabRect(I).width();
        In.Caption = Sheet->Caption();
    }
    tabrow::THintTexts Texts;
    Texts.Close = CloseBtnHint;
    Texts.Maximise = MaxBtnHint;
    Texts.Restore = RestoreBtnHint;
    for (int K = 0; K < 3; ++K)
        Texts.Icons[K] = IconHint(K);
    const QString Text = tabrow::HintText(In, Texts);
    // The tooltip on screen is hidden only when the text differs, so an outdated hint disappears
    // while an unchanged one is not disturbed by each move.
    if (Text != Column->Hint) {
        QToolTip::hideText();
        Column->Hint = Text;
    }
}

void TPanelManager::ColumnMouseUp(TPageControlEx* Column, Qt::MouseButton Button, const QPoint& Pos)
{
    if (Button == Qt::LeftButton && FDragArmed) {
        const bool WasDragging = FDragging;
        FDragArmed = false;
        FDragging = false;
        // The override cursor is removed before the drop is handled, and a release that ends a
        // drag does not count as a click. A press that was armed but never moved far enough goes
        // on to the button test below.
        if (WasDragging) {
            QGuiApplication::restoreOverrideCursor();
            ResetBtn(FDownBtn);
            FinishDrag(Column, Column->mapToGlobal(Pos));
            return;
        }
    }
    // A button works when press and release hit the same rectangle in the same column; sliding off
    // before the release cancels it.
    if (FDownBtn.Button != tbNone && FDownBtn.Control == Column && FDownBtn.ARect.contains(Pos)) {
        // The button and its panel are read before ResetBtn, which wipes the tab index they depend
        // on.
        const TTabButton B = FDownBtn.Button;
        TBasePanel* Panel = PanelOf(Column->Pages(FDownBtn.TabIndex));
        ResetBtn(FDownBtn);
        if (!Panel)
            return;
        if (B == tbClose)
            CloseTab(Panel, Column);
        else
            Panel->SetGuiMode(Panel->GuiMode() == gmMaximized ? gmNormal : gmMaximized);
        return;
    }
    ResetBtn(FDownBtn);
}

void TPanelManager::ColumnMouseLeave(TPageControlEx* Column)
{
    // The pressed button is dropped along with the hot one, but just when the hot button was in
    // the column the mouse has left.
    if (FHotBtn.Control == Column) {
        ResetBtn(FHotBtn);
        ResetBtn(FDownBtn);
    }
}

void TPanelManager::CloseTab(TBasePanel* Panel, TPageControlEx* Column)
{
    if (!Panel)
        return;
    // The panel's handler may veto the close, and nothing has been changed up to that point. The
    // button states are cleared before SelfClose, since they refer to tabs by index and the tab
    // may be gone afterwards.
    bool CanClose = true;
    if (Panel->OnCloseQuery)
        Panel->OnCloseQuery(Panel, CanClose);
    if (!CanClose)
        return;
    if (Column) {
        if (FHotBtn.Control == Column)
            ResetBtn(FHotBtn);
        if (FDownBtn.Control == Column)
            ResetBtn(FDownBtn);
    }
    Panel->SelfClose();
}

void TPanelManager::TabsPopup(TPageControlEx* Column, const QPoint& Pos)
{
    int I = Column->IndexOfTabAt(Pos);
    // A menu opened beside the tabs applies to the active one. Column and index are stored because
    // MenuPanel needs them when a menu item is chosen.
    if (I < 0)
        I = Column->ActivePageIndex();
    FMenuColumn = Column;
    FMenuTab = I;
    TTabSheet* Sheet = Column->Pages(I);
    TBasePanel* Panel = PanelOf(Sheet);
    FMiClose->setVisible(Panel && Panel->CloseBtnVisible());
    const bool CanSize = Panel && Sheet->TabVisible() && Panel->GuiModeControlVisible();
    FMiMaximise->setVisible(CanSize && Panel->GuiMode() == gmNormal);
    FMiRestore->setVisible(CanSize && Panel->GuiMode() == gmMaximized);
}

TBasePanel* TPanelManager::MenuPanel() const
{
    // The panel is looked up by index at the time of the call, so the result fits the menu only
    // while the tabs keep the order they had when it opened.
    return FMenuColumn ? PanelOf(FMenuColumn->Pages(FMenuTab)) : nullptr;
}

void TPanelManager::ColumnChanging(TPageControlEx* Column, bool& Allow)
{
    // Stays set until ColumnChange ends, and ColumnMouseDown ignores tab presses in between.
    FChanging = true;
    Allow = true;
    // FHiddenPanel remembers the panel that is about to go out of view, because after the change
    // the column can no longer tell which it was. A maximised panel counts only if it is in this
    // column, yet it returns to normal size in either case.
    if (TBasePanel* Max = MaximizedPanel()) {
        FHiddenPanel = ColumnOf(Max) == Column ? Max : nullptr;
        Max->SetGuiMode(gmNormal);
    } else if (!FHiddenPanel) {
        FHiddenPanel = ActivePanelOf(Column);
    }
}

void TPanelManager::ColumnChange(TPageControlEx* Column)
{
    if (TBasePanel* Panel = ActivePanelOf(Column)) {
        // The new panel is shown first and the old one hears AfterHidePanel last, after the ranks,
        // the focus and the OnPageControlChange handler.
        ShowHiddenPanel(Panel);
        std::vector<int> Tags;
        for (int T = 0; T < Column->PageCount(); ++T)
            Tags.push_back(Column->Pages(T)->Tag);
        pmcore::BumpRecency(Tags, Column->ActivePageIndex());
        for (int T = 0; T < Column->PageCount(); ++T)
            Column->Pages(T)->Tag = Tags[T];
        TBasePanel* Focused = ActivePanel();
        if (Focused && Focused != Panel)
            Column->setFocus(Qt::OtherFocusReason);
    }
    if (OnPageControlChange)
        OnPageControlChange(Column);
    if (TBasePanel* Hidden = FHiddenPanel) {
        // Cleared before the call, so that a tab change started from AfterHidePanel does not
        // notify the same panel again.
        FHiddenPanel = nullptr;
        Hidden->AfterHidePanel();
    }
    FChanging = false;
    // During a press the place of the press counts, as the cursor may have moved on since then.
    const QPoint Mouse = Column->InMousePress() ? Column->PressPos() : Column->mapFromGlobal(QCursor::pos());
    FIgnoreMouseDown = Column->TabRect(Column->ActivePageIndex()).contains(Mouse);
}

void TPanelManager::FocusChanged(QWidget* Old, QWidget* Now)
{
    if (!Now || FDestroying)
        return;
    for (int I = 0; I < FPanelCount; ++I) {
        TPageControlEx* C = FPageControls[I];
        if (!FEnterInstalled[I] || !C)
            continue;
        // Focus moving between widgets inside one column is not an entry; the old widget must have
        // been outside it.
        const bool In = C == Now || C->isAncestorOf(Now);
        const bool WasIn = Old && (C == Old || C->isAncestorOf(Old));
        if (In && !WasIn) {
            ColumnEnter(C);
            return;
        }
    }
}

void TPanelManager::ColumnEnter(TPageControlEx* Column)
{
    TBasePanel* Max = MaximizedPanel();
    // Entering another column ends the maximised state of the panel elsewhere and shows this
    // column's own panel. The return means that this entry does not maximise anything, even with
    // FAutoMaximize set.
    if (Max && ColumnOf(Max) != Column && !Max->Closing()) {
        ChangePanelGuiMode(Max, gmNormal);
        if (TBasePanel* P = ActivePanelOf(Column))
            ShowHiddenPanel(P);
        return;
    }
    if (!FAutoMaximize)
        return;
    TBasePanel* P = ActivePanelOf(Column);
    if (!P || !P->GuiModeControlVisible() || P->Closing())
        return;
    // A press on the maximise button can itself bring the focus here. Maximising now would make
    // ColumnMouseUp find the panel already maximised and set it back to normal, so the click would
    // appear to do nothing.
    const bool HeldOnSizeButton = (QGuiApplication::mouseButtons() & Qt::LeftButton) &&
                                  FHotBtn.Control == Column && FHotBtn.Button == tbSize &&
                                  PanelOf(Column->Pages(FHotBtn.TabIndex)) == P;
    if (!HeldOnSizeButton)
        P->SetGuiMode(gmMaximized);
}

void TPanelManager::ExecuteMoveToPos(int Column)
{
    TPageControlEx* C = GetPageControl(Column);
    if (!C)
        return;
    TBasePanel* P = ActivePanelOf(C);
    if (!P)
        return;
    // Shown first, because the isVisible test below would otherwise refuse the focus to a hidden
    // panel. Focus already inside the column is left where it is.
    P->show();
    ShowHiddenPanel(P);
    if (!ContainsFocus(C) && P->isEnabled() && P->isVisible())
        P->SetFocus();
}

// ---- Dragging a tab ----

void TPanelManager::FinishDrag(TPageControlEx* Source, const QPoint& GlobalPos)
{
    QWidget* Under = QApplication::widgetAt(GlobalPos);
    QWidget* Target = nullptr;
    // widgetAt returns the innermost widget, so the walk goes up to the nearest column or manager,
    // whichever comes first.
    for (QWidget* W = Under; W; W = W->parentWidget()) {
        if (auto* Pc = qobject_cast<TPageControlEx*>(W)) {
            Target = Pc;
            break;
        }
        if (qobject_cast<TPanelManager*>(W)) {
            Target = W;
            break;
        }
    }
    if (!Target)
        return;
    TPanelManager* Manager = nullptr;
    // The manager that owns the target decides, not the one the drag came from. If they differ,
    // its AcceptsDrag refuses, because the source column is not among its own.
    for (QWidget* W = Target; W && !Manager; W = W->parentWidget())
        Manager = qobject_cast<TPanelManager*>(W);
    if (Manager)
        Manager->DropTab(Target, Source, Target->mapFromGlobal(GlobalPos));
}

bool TPanelManager::AcceptsDrag(QWidget* Target, TPageControlEx* Source, const QPoint& Pos) const
{
    // A tab never leaves its manager: a chat tab dropped on the main window would hand a panel to
    // a manager that does not own it.
    if (ColumnIndex(Source) < 0 || !Target)
        return false;
    if (auto* Pc = qobject_cast<TPageControlEx*>(Target)) {
        if (ColumnIndex(Pc) < 0)
            return false;
        // Over the tab row, or anywhere on a column without tabs.
        return Pc->PageCount() == 0 || Pos.y() < Pc->TabRowHeight();
    }
    return Target == this && rect().contains(Pos);
}

bool TPanelManager::DropTab(QWidget* Target, TPageControlEx* Source, const QPoint& Pos)
{
    if (!AcceptsDrag(Target, Source, Pos))
        return false;
    if (auto* Pc = qobject_cast<TPageControlEx*>(Target)) {
        MoveTab(Source, Pc);
        return true;
    }
    TPageControlEx* Column = FPageControls[0];
    // Takes the last column whose left edge is not beyond the drop point. With columns at 0, 203
    // and 406, a drop at 250 goes to the second; a point left of them all goes to the first.
    for (int I = 0; I < FPanelCount; ++I)
        if (FPageControls[I]->x() <= Pos.x())
            Column = FPageControls[I];
    MoveTab(Source, Column);
    if (OnPageControlDragDrop)
        for (int I = 0; I < FPanelCount; ++I)
            OnPageControlDragDrop(FPageControls[I]);
    return true;
}

void TPanelManager::MoveTab(TPageControlEx* Source, TPageControlEx* Target)
{
    // The active page is what moves, so the dragged tab has to be the active one of its column by
    // now.
    TTabSheet* Sheet = Source->ActivePage();
    if (!Sheet)
        return;
    TBasePanel* Panel = PanelOf(Sheet);
    // Read before the page is added, as the target then gets a new active panel.
    TBasePanel* Previous = ActivePanelOf(Target);
    const bool Same = Source == Target;
    // Hot and pressed buttons are stored by tab index and rectangle, and the move changes both.
    ClearButtons();
    Target->AddPage(Sheet);
    Target->setFocusPolicy(Qt::TabFocus);
    // The moved sheet is expected at the end of the target, and this index is also the one that
    // gets rank 0 below.
    Target->SetActivePageIndex(Target->PageCount() - 1);
    std::vector<int> Tags;
    for (int T = 0; T < Target->PageCount(); ++T)
        Tags.push_back(Target->Pages(T)->Tag);
    pmcore::BumpRecency(Tags, Target->PageCount() - 1);
    for (int T = 0; T < Target->PageCount(); ++T)
        Target->Pages(T)->Tag = Tags[T];
    // Stored after the move, so that PanelPosition can report the new column.
    if (Panel && Panel->StoreMode() != smNone)
        SetStoredPosition(Panel->StoredName(), Panel->PanelPosition());
    // A tab dropped on its own column stays in view: its panel hears nothing.
    if (!Same && Previous && Previous != Panel)
        Previous->AfterHidePanel();
    // A column without tabs is taken out of the focus order; the target was given Tab focus above.
    if (Source->PageCount() == 0)
        Source->setFocusPolicy(Qt::NoFocus);
    UpdateTabWidths(Source);
    UpdateTabWidths(Target);
    // ColumnIndex is used as an array index unchecked, so both columns must belong to this
    // manager; DropTab makes sure of it through AcceptsDrag.
    FResizeInstalled[ColumnIndex(Target)] = true;
    if (Source->PageCount() == 0)
        FResizeInstalled[ColumnIndex(Source)] = false;
    // Comes last, when tab widths, ranks and the stored column already reflect the new place.
    if (!Same && Panel)
        Panel->OnMove();
}
