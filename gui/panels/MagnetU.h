#pragma once
// Magnetic windows: a magnet placed on a form makes the form's edges snap to the screen's edges
// and to the edges of the program's other magnetic forms of the same group while it is dragged or
// resized; with Sticky, forms touching it move along.
//
// Moves the program drives itself (ClientDrag: a left press in the client area that no child
// takes; MoveBy) snap live. A window manager does not let a client correct a window while it
// drags it: a move or resize the program did not make starts or continues a session from the
// form's last settled rectangle, followers follow live by the same offset, and the dragged form
// snaps once the moves settle (no move for SettleMs). Without global window positions (Wayland)
// the magnet does nothing.

#include "gui/panels/MagnetCore.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class QTimer;
class QWidget;

class TSxMagnet : public QObject {
    Q_OBJECT
public:
    // The form must be a window; anything else is an invalid cast.
    explicit TSxMagnet(QWidget* Form);
    ~TSxMagnet() override;

    int MagRange = 10;
    bool Sticky = false;
    int GroupIndex = 0;
    bool ClientDrag = false;
    QString Version() const { return QStringLiteral("V 1.14"); }
    QWidget* Form() const { return FForm; }

    // A move of the program's own: begins a session when none runs, then snaps one step of
    // Delta. EndMove closes the session.
    void MoveBy(const QPoint& Delta);
    void EndMove();

    // The other forms' question when a drag or resize begins: this magnet when it serves Asker,
    // else nullptr; either way the form's current place is noted as its start point.
    TSxMagnet* Answer(TSxMagnet* Asker);
    bool Following() const { return FFollowMove; }
    bool InSession() const { return FSession != None; }

    // Quiet time after which a window manager's drag counts as settled.
    static int SettleMs;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    enum TSession { None, ProgramMove, ManagerMove, ManagerSize };
    // Own is the form's rectangle when the session began (a window manager has moved it already
    // when the magnet hears of it).
    void Begin(const QRect& Own);
    void MarkFollowers(const QRect& Own);
    std::vector<magnet::TTarget> Targets() const;
    magnet::TWinRect Area() const;
    void Place(const QPoint& TopLeft);
    void PlaceFollowers(const magnet::TWinRect& R);
    void Settle();
    void WindowChanged(bool Resized);

    QPointer<QWidget> FForm;
    int FOffsetX = 0, FOffsetY = 0;
    QPoint FStartPoint;
    std::vector<QPointer<TSxMagnet>> FMagList;
    bool FFollowMove = false;
    TSession FSession = None;
    QPoint FDragLast;
    QRect FSettled;       // the frame rectangle when the form last rested
    QPoint FPlacedPos;    // where the magnet last put the frame itself
    QRect FPlacedRect;
    QTimer* FSettleTimer = nullptr;
    bool FInert = false;
};
