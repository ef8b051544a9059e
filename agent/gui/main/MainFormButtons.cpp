// The six configurable picture buttons of the top panel: the function menu, what each button
// shows for its function in the current action states, and the stored choice. The rules live in
// MainButtonsU; here they are put on the widgets.
#include "agent/gui/main/MainForm.h"

#include "agent/model/ContactU.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QMenu>
#include <QTextDocument>
#include <QToolButton>

namespace {
const QString Section = QStringLiteral("mainButtons");
} // namespace

void TMainFrm::CreateSmallButtons()
{
    pmSelectBtnFunction = new QMenu(this);
    pmSelectBtnFunction->setObjectName(QStringLiteral("pmSelectBtnFunction"));
    for (const TButtonFunction& f : ButtonFunctions) {
        QAction* item = pmSelectBtnFunction->addAction(MainIcon(TMainImageList::ilSelectBtnFunction, f.Number - 1),
                                                        QLatin1String(f.Caption));
        item->setObjectName(QLatin1String(f.MenuItem));
        item->setData(f.Number);
        connect(item, &QAction::triggered, this, [this, item] {
            Guard(QStringLiteral("ConfigureButtonFunctionByMenuChoise"),
                  [this, item] { ConfigureButtonFunctionByMenuChoise(item); });
        });
    }
    pmSelectBtnFunction->addSeparator();
    QAction* restore = pmSelectBtnFunction->addAction(QStringLiteral("Restore to default functions"));
    restore->setObjectName(QStringLiteral("pmiRestoreDefaults"));
    connect(restore, &QAction::triggered, this,
            [this] { Guard(QStringLiteral("pmiRestoreDefaultsClick"), [this] { pmiRestoreDefaultsClick(); }); });

    for (int i = 0; i < SmallButtonCount; ++i) {
        QToolButton* b = FSmall[i];
        // An enabled button opens the menu itself; a disabled one never sees the click, which
        // then reaches the top panel (pnlMainMouseUp).
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this, [this, b] {
            Guard(QStringLiteral("pmSelectBtnFunctionPopup"), [this, b] { PopupButtonMenu(b); });
        });
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            Guard(QStringLiteral("SmallButtonClick"), [this, i] {
                if (TFrmAction* a = FindAction(FSmallStates[i].Action))
                    a->Execute();
                SyncSmallButton(i);
            });
        });
    }
}

void TMainFrm::PopupButtonMenu(QToolButton* Button)
{
    FPopupComponent = Button;
    pmSelectBtnFunction->popup(Button->mapToGlobal(QPoint(22, 15)));
}

void TMainFrm::SetDefaultButtonFunctions()
{
    FButtonNumbers = DefaultButtonFunctions;
    ApplyButtonFunctions(true);
}

void TMainFrm::SpeedButtonFunctionsSetFromDBCache()
{
    QString error;
    const TButtonNumbers loaded = LoadButtonFunctions(
        [this](const QString& Name) { return GetCacheValue(Section, Name); }, FButtonNumbers, error);
    if (!error.isEmpty()) {
        LogError(QStringLiteral("SpeedButtonFunctionsSetFromDBCache"),
                 QStringLiteral("Failure when setting button function. Revert to default"), {error});
        SetDefaultButtonFunctions();
        return;
    }
    FButtonNumbers = loaded;
}

void TMainFrm::ApplyButtonFunctions(bool Rebind)
{
    // What the buttons read is the same for all six.
    const TButtonContext ctx = SmallButtonContext();
    for (int p = 1; p <= SmallButtonCount; ++p)
        ApplyButtonFunction(p, Rebind, ctx);
}

TButtonContext TMainFrm::SmallButtonContext()
{
    TButtonContext ctx;
    auto enabled = [this](TMainAction A) {
        const TFrmAction* a = MainActionObject(A);
        return a && a->isEnabled();
    };
    ctx.StartRecordEnabled = enabled(TMainAction::actStartRecord);
    ctx.StopRecordEnabled = enabled(TMainAction::actStopRecord);
    ctx.MuteEnabled = enabled(TMainAction::actMute);
    ctx.UnmuteEnabled = enabled(TMainAction::actUnmute);
    ctx.AnnounceAAPMessage = FAnnounceAAPMessage;
    if (TQxContact* active = GetActiveContact())
        ctx.CoBrowseErrorReason = active->GetUdataValue(QStringLiteral("coopErrorReason"));
    return ctx;
}

void TMainFrm::ApplyButtonFunction(int Position, bool Rebind)
{
    ApplyButtonFunction(Position, Rebind, SmallButtonContext());
}

void TMainFrm::ApplyButtonFunction(int Position, bool Rebind, const TButtonContext& Ctx)
{
    const int i = Position - 1;
    FSmallStates[i] = ::ApplyButtonFunction(FButtonNumbers[size_t(i)], Position, Rebind, Ctx, FSmallStates[i]);
    SyncSmallButton(i);
}

void TMainFrm::SyncSmallButton(int Index)
{
    const TSmallButtonState& s = FSmallStates[Index];
    QToolButton* b = FSmall[Index];
    QFrame* panel = FSmallPanels[Index];
    TSmallButtonSync& last = FSmallSynced[Index];
    // Actions live as long as the window: the same name is the same action as at the last sync.
    const TFrmAction* a = last.Valid && last.State.Action == s.Action ? last.Action : FindAction(s.Action);
    const bool enabled = a && a->isEnabled();
    const bool down = s.GroupIndex != 0 && s.Down;
    // Every state runs this for all six buttons, mostly with nothing changed. Only this routine
    // sets the picture, hints and link, so a button synced last with the same state, action and
    // enabling shows all of it already; a click toggles a checkable button itself, so its checked
    // state is looked at on the widget.
    if (last.Valid && last.Action == a && last.Enabled == enabled && last.State == s
        && b->isEnabled() == last.WidgetEnabled
        && b->isChecked() == down && b->isCheckable() == (s.GroupIndex != 0) && b->text().isEmpty())
        return;
    // Only what differs is put on the widget, and the widget repaints itself for what it took (an
    // unchanged button is not drawn again, nor the panels behind it).
    if (!b->text().isEmpty())
        b->setText(QString());
    // Drawing the picture is the costly part of a sync: only a different picture is drawn again.
    if (!last.IconSet || last.State.PictureList != s.PictureList || last.State.Picture != s.Picture) {
        b->setIcon(s.Picture >= 0 ? MainIcon(s.PictureList, s.Picture) : QIcon());
        last.IconSet = true;
    }
    b->setCheckable(s.GroupIndex != 0);
    b->setChecked(down);
    b->setEnabled(enabled);
    if (b->accessibleName() != s.Hint)
        b->setAccessibleName(s.Hint);
    // The panel's hint may come from contact data: shown as text, never as markup.
    const QString panelHint = s.PanelHint == s.Hint ? s.PanelHint : Qt::convertFromPlainText(s.PanelHint);
    if (panel->toolTip() != panelHint)
        panel->setToolTip(panelHint);
    // A disabled button shows the hint of the panel behind it (Qt would show its own).
    const QString hint = b->isEnabled() ? s.Hint : panelHint;
    if (b->toolTip() != hint)
        b->setToolTip(hint);
    if (FSmallLinked[Index] != a) {
        disconnect(FSmallLinks[Index]);
        FSmallLinked[Index] = a;
        if (a)
            FSmallLinks[Index] = connect(a, &QAction::changed, this, [this, Index] { SyncSmallButton(Index); });
    }
    last.State = s;
    last.Action = a;
    last.Enabled = enabled;
    last.WidgetEnabled = b->isEnabled();
    last.Valid = true;
}

void TMainFrm::ConfigureButtonFunctionByMenuChoise(QAction* Item)
{
    if (!Item || !FPopupComponent)
        return;
    const int position = SmallButtonPosition(FPopupComponent);
    if (position < 1)
        return;
    const int number = Item->data().toInt();
    if (number == FButtonNumbers[size_t(position - 1)])
        return;
    FButtonNumbers[size_t(position - 1)] = number;
    ApplyButtonFunction(position, true);
}

void TMainFrm::pmiRestoreDefaultsClick()
{
    SetDefaultButtonFunctions();
}

int TMainFrm::SmallButtonPosition(const QWidget* Widget) const
{
    for (int i = 0; i < SmallButtonCount; ++i)
        if (Widget == FSmall[i] || (Widget == FSmallPanels[i]))
            return i + 1;
    return 0;
}

bool TMainFrm::pnlMainMouseUp(Qt::MouseButton Button, const QPoint& At)
{
    if (Button != Qt::RightButton)
        return false;
    for (int i = 0; i < SmallButtonCount; ++i) {
        const QRect r(FSmall[i]->mapTo(pnlMain, QPoint(0, 0)), FSmall[i]->size());
        if (r.contains(At)) {
            PopupButtonMenu(FSmall[i]);
            return true;
        }
    }
    return false;
}

void TMainFrm::SaveButtonFunctions()
{
    DelCache(Section);
    for (const auto& [name, value] : SavedButtonFunctions(FButtonNumbers))
        PutCache(Section, name, value);
}

QToolButton* TMainFrm::ButtonMenuTarget() const
{
    return FPopupComponent;
}
