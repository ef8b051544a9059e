#pragma once
// Commands of a window as actions in a list, and the links that let buttons and menu items show
// and run them.
//
// Short-cuts are not handed to Qt's shortcut map: two enabled actions holding the same key leave
// that key dead there, while this program wants the first enabled one in list order to win. The
// list previews the keys of its window instead; a menu item only shows the key text.

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject* Owner = nullptr, const QString& Name = QString());

    int Tag = 0;
    // Runs with the action; the action is the argument.
    std::function<void(TAction*)> OnExecute;

    // Runs OnExecute only while the action is enabled; whether it ran.
    bool Execute();

    QString Caption() const { return text(); }
    void SetCaption(const QString& Value) { setText(Value); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& Value);
    QKeySequence ShortCut() const { return FShortCut; }
    // Changes raise changed(), so linked menu items follow.
    void SetShortCut(const QKeySequence& Value);

private:
    QKeySequence FShortCut;
};

// The actions of one window in their order. Attach makes the list preview the key presses meant
// for any widget of that window.
class TActionList : public QObject {
    Q_OBJECT
public:
    explicit TActionList(QObject* Owner = nullptr);

    // Appends (or moves nothing when already listed); the list does not own its actions.
    void Add(TAction* Action);
    const QList<QPointer<TAction>>& Actions() const { return FActions; }
    TAction* Find(const QString& Name) const;

    // The first enabled action holding Key, in list order; null when none.
    TAction* ActionForShortCut(const QKeySequence& Key) const;
    // Executes that action; whether one ran.
    bool DispatchShortCut(const QKeySequence& Key);

    // Previews the keys of Window (the widget with the focus or the window itself); a key that
    // runs an action is consumed. Null detaches.
    void Attach(QWidget* Window);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QList<QPointer<TAction>> FActions;
    QPointer<QWidget> FWindow;
};

// Gives a button or a menu item its action's caption, hint, enabled, visible and down (checked)
// state, and runs the action on a click. A button's picture and font stay its own. A menu item
// shows the short-cut as text after a tab, so it never owns a key itself.
class TActionLink : public QObject {
    Q_OBJECT
public:
    // The link of Client (created on first use, a child of Client), bound to Action (may be null).
    static TActionLink* Bind(QAbstractButton* Client, TAction* Action);
    static TActionLink* Bind(QAction* MenuItem, TAction* Action);
    // The action Client is linked to; null when none.
    static TAction* ActionOf(const QObject* Client);

    TAction* Action() const { return FAction; }
    void SetAction(TAction* Action);
    // Copies the action's state to the client again.
    void Update();

private:
    TActionLink(QAbstractButton* Button, QAction* MenuItem, QObject* Owner);
    void ClientClicked();

    QPointer<QAbstractButton> FButton;
    QPointer<QAction> FMenuItem;
    QPointer<TAction> FAction;
    bool FMadeCheckable = false;
    QMetaObject::Connection FChanged;
    QMetaObject::Connection FGone;
};
