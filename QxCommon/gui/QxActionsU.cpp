/*
 * Runs a window's commands from key presses and clicks, which meet in TAction::Execute. An
 * application-wide event filter turns a key press into a sequence and looks it up in the action
 * list; a link object living under a button or menu item passes on its clicks. State travels the
 * other way: an action raises changed(), and its links copy it to their clients. Actions, clients
 * and the window are held weakly, so they may be destroyed in any order.
 */
#include "QxCommon/gui/QxActionsU.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TAction::TAction(QObject* Owner, const QString& Name)
    : QAction(Owner)
{
    setObjectName(Name);
}

void TAction::SetHint(const QString& Value)
{
    setToolTip(Value);
    setStatusTip(Value);
}

void TAction::SetShortCut(const QKeySequence& Value)
{
    if (FShortCut == Value)
        return;
    FShortCut = Value;
    // QAction has no notifier for a property it does not know; toggling a no-op property would
    // not raise changed() either, so the signal is raised directly.
    Q_EMIT changed();
}

bool TAction::Execute()
{
    if (!isEnabled())
        return false;
    // triggered() is left to Qt's own paths, so a handler connected to it that executes the
    // action cannot run in a circle.
    if (OnExecute)
        OnExecute(this);
    // Also true with no handler set, so the key of such an action still counts as handled and is
    // consumed.
    return true;
}

// ---------------------------------------------------------------------------------------------

TActionList::TActionList(QObject* Owner)
    : QObject(Owner)
{
}

void TActionList::Add(TAction* Action)
{
    if (!Action)
        return;
    // Destroyed actions stay in the list as null entries; they never equal Action here, and the
    // look-ups skip them.
    for (const QPointer<TAction>& a : FActions)
        if (a == Action)
            return;
    FActions.append(Action);
}

TAction* TActionList::Find(const QString& Name) const
{
    for (const QPointer<TAction>& a : FActions)
        if (a && a->objectName() == Name)
            return a;
    return nullptr;
}

TAction* TActionList::ActionForShortCut(const QKeySequence& Key) const
{
    // An empty key would equal the ShortCut() of the first enabled action that has none, and run
    // it.
    if (Key.isEmpty())
        return nullptr;
    for (const QPointer<TAction>& a : FActions)
        if (a && a->isEnabled() && a->ShortCut() == Key)
            return a;
    return nullptr;
}

bool TActionList::DispatchShortCut(const QKeySequence& Key)
{
    TAction* a = ActionForShortCut(Key);
    return a && a->Execute();
}

void TActionList::Attach(QWidget* Window)
{
    if (FWindow == Window)
        return;
    // If the old window was destroyed, FWindow reads null while the filter is still installed;
    // installing it again only moves it to the front, so it is not called twice.
    if (FWindow || !Window)
        qApp->removeEventFilter(this);
    FWindow = Window;
    if (Window)
        qApp->installEventFilter(this);
}

bool TActionList::eventFilter(QObject* Watched, QEvent* Event)
{
    // The filter sees the events of all the application's objects, so the widget test must come
    // before the cast to QWidget.
    if (Event->type() != QEvent::KeyPress || !FWindow || !Watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(Watched);
    if (w->window() != FWindow)
        return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    const int code = key->key();
    if (code == Qt::Key_unknown || code == Qt::Key_Shift || code == Qt::Key_Control || code == Qt::Key_Alt
        || code == Qt::Key_Meta)
        return false;
    // The key pad's flag is no part of a short-cut.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Ctrl with the key pad's 5 thus equals Ctrl+5. True stops the event, so the widget does not
    // see a key that ran an action.
    return DispatchShortCut(QKeySequence(QKeyCombination(mods, Qt::Key(code))));
}

// ---------------------------------------------------------------------------------------------

namespace {
// Bind and ActionOf find a client's link by this name among its direct children, so the binding
// needs no table and ends with the client.
const char* const LinkName = "qx_action_link";
}

TActionLink::TActionLink(QAbstractButton* Button, QAction* MenuItem, QObject* Owner)
    : QObject(Owner)
    , FButton(Button)
    , FMenuItem(MenuItem)
{
    setObjectName(QLatin1String(LinkName));
    if (Button)
        connect(Button, &QAbstractButton::clicked, this, &TActionLink::ClientClicked);
    if (MenuItem)
        connect(MenuItem, &QAction::triggered, this, &TActionLink::ClientClicked);
}

TActionLink* TActionLink::Bind(QAbstractButton* Client, TAction* Action)
{
    if (!Client)
        return nullptr;
    auto* link = Client->findChild<TActionLink*>(QLatin1String(LinkName), Qt::FindDirectChildrenOnly);
    // A client keeps one link when bound again; a second would run two actions on one click.
    if (!link)
        link = new TActionLink(Client, nullptr, Client);
    link->SetAction(Action);
    return link;
}

TActionLink* TActionLink::Bind(QAction* MenuItem, TAction* Action)
{
    if (!MenuItem)
        return nullptr;
    auto* link = MenuItem->findChild<TActionLink*>(QLatin1String(LinkName), Qt::FindDirectChildrenOnly);
    if (!link)
        link = new TActionLink(nullptr, MenuItem, MenuItem);
    link->SetAction(Action);
    return link;
}

TAction* TActionLink::ActionOf(const QObject* Client)
{
    if (!Client)
        return nullptr;
    auto* link = Client->findChild<TActionLink*>(QLatin1String(LinkName), Qt::FindDirectChildrenOnly);
    return link ? link->Action() : nullptr;
}

void TActionLink::SetAction(TAction* Action)
{
    if (FAction == Action) {
        Update();
        return;
    }
    disconnect(FChanged);
    disconnect(FGone);
    FAction = Action;
    if (Action) {
        FChanged = connect(Action, &QAction::changed, this, &TActionLink::Update);
        FGone = connect(Action, &QObject::destroyed, this, [this] { FAction = nullptr; });
    }
    Update();
}

void TActionLink::Update()
{
    TAction* a = FAction;
    if (!a)
        return;
    if (FButton) {
        FButton->setText(a->text());
        FButton->setToolTip(a->toolTip());
        FButton->setStatusTip(a->statusTip());
        FButton->setEnabled(a->isEnabled());
        // A button without a parent would become a window of its own when shown.
        if (!FButton->isWindow())
            FButton->setVisible(a->isVisible());
        if (a->isCheckable()) {
            // setChecked has no effect on a button that is not checkable, so this comes first. The
            // flag lets a button that was checkable by itself stay so under a plain action.
            if (!FButton->isCheckable()) {
                FButton->setCheckable(true);
                FMadeCheckable = true;
            }
            // Emits toggled() at most, not clicked(), so copying the state does not run the
            // action.
            FButton->setChecked(a->isChecked());
        } else if (FMadeCheckable) {
            // Moved from a checkable action (unmute) to a plain one (mute): released again.
            FButton->setChecked(false);
            FButton->setCheckable(false);
            FMadeCheckable = false;
        }
    }
    if (FMenuItem) {
        QString caption = a->text();
        // For example Save with Ctrl+S becomes Save, a tab, Ctrl+S; the menu draws what follows
        // the tab in its short-cut column.
        if (!a->ShortCut().isEmpty())
            caption += QLatin1Char('\t') + a->ShortCut().toString(QKeySequence::NativeText);
        FMenuItem->setText(caption);
        FMenuItem->setToolTip(a->toolTip());
        FMenuItem->setStatusTip(a->statusTip());
        FMenuItem->setEnabled(a->isEnabled());
        FMenuItem->setVisible(a->isVisible());
        FMenuItem->setCheckable(a->isCheckable());
        if (a->isCheckable())
            FMenuItem->setChecked(a->isChecked());
    }
}

void TActionLink::ClientClicked()
{
    // The handler may destroy the client, and this link with it, for instance by closing its
    // window.
    QPointer<TActionLink> self(this);
    if (FAction)
        FAction->Execute();
    // A checkable client toggled itself on the click; the action's state decides.
    if (self)
        Update();
}
