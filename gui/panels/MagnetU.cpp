/*
 * Makes top-level windows snap to each other and to the screen, and lets touching ones travel
 * together. A session starts from MoveBy or a client-area drag, or from move and resize events the
 * program did not cause. Begin collects the group and marks its followers, Snap computes the
 * place, and Place applies it. In a program move each step snaps at once; otherwise snapping waits
 * until the events pause. Places the magnet sets itself are recorded beforehand, so their events
 * do not start a new session.
 */
#include "gui/panels/MagnetU.h"

#include "QxCommon/LogU.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

// The pause without move or resize events after which a window manager's drag counts as finished.
// Each event starts it afresh.
int TSxMagnet::SettleMs = 150;

namespace {

// The program's magnets, most recently activated form first.
QList<TSxMagnet*>& Registry()
{
    // Built on first use and holding plain pointers, so each magnet has to take itself out in its
    // destructor.
    static QList<TSxMagnet*> R;
    return R;
}

bool NoGlobalPositions()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

TSxMagnet::TSxMagnet(QWidget* Form) : QObject(Form), FForm(Form)
{
    if (!Form || !Form->isWindow())
        throw Exception(QStringLiteral("Invalid class typecast"));
    FSettleTimer = new QTimer(this);
    FSettleTimer->setSingleShot(true);
    connect(FSettleTimer, &QTimer::timeout, this, &TSxMagnet::Settle);
    FSettled = Form->frameGeometry();
    FPlacedPos = FSettled.topLeft();
    FPlacedRect = FSettled;
    // An inert magnet is neither registered nor filtering events, so other magnets do not find it
    // and its form moves as usual. The static flag limits the message to once per run.
    if (NoGlobalPositions()) {
        FInert = true;
        static bool Logged = false;
        if (!Logged) {
            Logged = true;
            Log(TLogType::Debug, QStringLiteral("TSxMagnet"), QStringLiteral("Create"),
                QStringLiteral("Window positions are not available on this platform; magnetic windows are off"));
        }
        return;
    }
    Registry().prepend(this);
    Form->installEventFilter(this);
}

TSxMagnet::~TSxMagnet()
{
    Registry().removeAll(this);
    if (FForm)
        FForm->removeEventFilter(this);
}

TSxMagnet* TSxMagnet::Answer(TSxMagnet* Asker)
{
    // Recorded before the checks, so magnets that decline store it too, the asker among them.
    // Begin has to set its own start point again for that reason.
    FStartPoint = FForm->frameGeometry().topLeft();
    if (Asker && Asker != this && GroupIndex == Asker->GroupIndex && FForm->isVisible())
        return this;
    return nullptr;
}

void TSxMagnet::Begin(const QRect& Own)
{
    FFollowMove = false;
    FMagList.clear();
    FOffsetX = FOffsetY = 0;
    FStartPoint = Own.topLeft();
    // With Ctrl held at the start the group stays empty: nothing follows and no other form
    // attracts, but the screen edges still do.
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) {
        const QList<TSxMagnet*> All = Registry();
        // Walks from the least to the most recently activated form. This order carries over to the
        // marking of followers and to which target Snap tries first.
        for (auto It = All.crbegin(); It != All.crend(); ++It)
            if (TSxMagnet* A = (*It)->Answer(this)) {
                A->FFollowMove = false;
                FMagList.emplace_back(A);
            }
    }
    // The loop asked this magnet too, and Answer replaced the start point with the current frame.
    // In a window manager's session that frame has already moved, while Own is the one from
    // before.
    FStartPoint = Own.topLeft();
    MarkFollowers(Own);
}

void TSxMagnet::MarkFollowers(const QRect& Own)
{
    std::vector<magnet::TPeer> Peers;
    // A magnet that is gone keeps an empty, non-sticky entry, so that the flags returned still
    // match FMagList by index.
    for (const auto& M : FMagList)
        Peers.push_back({M ? magnet::FromQRect(M->FForm->frameGeometry()) : magnet::TWinRect{}, M && M->Sticky});
    const std::vector<bool> Follow =
        magnet::MarkFollowers(magnet::FromQRect(Own), Sticky, Peers);
    FFollowMove = true;
    for (size_t I = 0; I < FMagList.size(); ++I)
        if (FMagList[I])
            FMagList[I]->FFollowMove = Follow[I];
}

std::vector<magnet::TTarget> TSxMagnet::Targets() const
{
    std::vector<magnet::TTarget> T;
    for (const auto& M : FMagList)
        if (M && M->FForm)
            T.push_back({magnet::FromQRect(M->FForm->frameGeometry()), M->FFollowMove});
    return T;
}

magnet::TWinRect TSxMagnet::Area() const
{
    QScreen* S = FForm->screen();
    // The whole screen the form is on, not just the part left free by panels and task bars.
    return magnet::FromQRect(S ? S->geometry() : QRect());
}

void TSxMagnet::Place(const QPoint& TopLeft)
{
    // Recorded before the move, since the move event can arrive during the call and WindowChanged
    // compares against these values.
    FPlacedPos = TopLeft;
    FPlacedRect = QRect(TopLeft, FForm->frameGeometry().size());
    FForm->move(TopLeft);
}

void TSxMagnet::PlaceFollowers(const magnet::TWinRect& R)
{
    for (const auto& M : FMagList)
        if (M && M->FFollowMove && M->FForm) {
            M->Place(magnet::FollowerPlace(M->FStartPoint, FStartPoint, R));
            // Keeps the follower's own baseline current, so a later session of its own starts from
            // where it was taken.
            M->FSettled = M->FForm->frameGeometry();
        }
}

void TSxMagnet::MoveBy(const QPoint& Delta)
{
    if (FInert || !FForm)
        return;
    // The first step opens the session and stops a pending Settle. Followers are chosen only here,
    // so they stay the same until EndMove.
    if (FSession != ProgramMove) {
        FSettleTimer->stop();
        FSession = ProgramMove;
        Begin(FForm->frameGeometry());
    }
    // The step is added to the frame as it stands, snapped or not. Snap takes the old displacement
    // out again through the offsets.
    magnet::TWinRect R = magnet::FromQRect(FForm->frameGeometry().translated(Delta));
    magnet::Snap(R, true, 0, Area(), MagRange, Targets(), FOffsetX, FOffsetY);
    Place(QPoint(R.Left, R.Top));
    PlaceFollowers(R);
}

void TSxMagnet::EndMove()
{
    if (FSession == ProgramMove) {
        FSession = None;
        FSettled = FForm->frameGeometry();
    }
}

void TSxMagnet::WindowChanged(bool Resized)
{
    const QRect Cur = FForm->frameGeometry();
    // Recognizes the echo of a placement made here: the same frame, or on a move event the placed
    // position with the size unchanged. That only updates the baseline.
    if (Cur == FPlacedRect || (!Resized && Cur.topLeft() == FPlacedPos && Cur.size() == FSettled.size())) {
        FSettled = Cur;
        return;
    }
    if (FSession == ProgramMove)
        return;
    if (FSession == None) {
        FSession = Resized ? ManagerSize : ManagerMove;
        // The current frame has already moved, so contact is judged from the last settled one. A
        // form shifted from 100 to 110 would no longer touch its neighbour.
        Begin(FSettled);
    } else if (Resized && FSession == ManagerMove) {
        // Dragging a left or top edge can report a move before the resize, so a session may turn
        // from moving to sizing, but not back.
        FSession = ManagerSize;
    }
    // Followers keep up with every event, while the form itself is not snapped until Settle.
    if (FSession == ManagerMove)
        PlaceFollowers(magnet::FromQRect(Cur));
    FSettleTimer->start(SettleMs);
}

void TSxMagnet::Settle()
{
    if (!FForm || FSession == None || FSession == ProgramMove)
        return;
    const QRect Cur = FForm->frameGeometry();
    magnet::TWinRect R = magnet::FromQRect(Cur);
    // The window manager set this frame, so it contains no earlier displacement to take out.
    FOffsetX = FOffsetY = 0;
    if (FSession == ManagerMove) {
        magnet::Snap(R, true, 0, Area(), MagRange, Targets(), FOffsetX, FOffsetY);
        Place(QPoint(R.Left, R.Top));
        PlaceFollowers(R);
    } else {
        // The dragged edge is not reported, so it is inferred from the frame before the session
        // and the one now.
        const int Edge = magnet::SizingEdge(magnet::FromQRect(FSettled), R);
        magnet::Snap(R, false, Edge, Area(), MagRange, Targets(), FOffsetX, FOffsetY);
        const QRect Frame = magnet::ToQRect(R);
        if (Frame != Cur) {
            // The frame's margins stay as they are; the client area takes the change.
            const QRect G = FForm->geometry();
            // setGeometry takes the client area, so the margins are subtracted. With a frame 816
            // wide and a client area of 800, a snapped frame of 820 gives a client width of 804.
            const QRect Client(Frame.left() + (G.left() - Cur.left()), Frame.top() + (G.top() - Cur.top()),
                               Frame.width() - (Cur.width() - G.width()),
                               Frame.height() - (Cur.height() - G.height()));
            FPlacedPos = Frame.topLeft();
            FPlacedRect = Frame;
            FForm->setGeometry(Client);
        }
    }
    FSession = None;
    FSettled = FForm->frameGeometry();
}

bool TSxMagnet::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != FForm || FInert)
        return QObject::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::WindowActivate:
        // Moves this magnet to the front, which keeps the registry in order of activation.
        Registry().removeAll(this);
        Registry().prepend(this);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Changes to a hidden form only move the baseline, so placing it before it is shown starts
        // no session.
        if (FForm->isVisible())
            WindowChanged(Event->type() == QEvent::Resize);
        else
            FSettled = FPlacedRect = FForm->frameGeometry();
        break;
    case QEvent::MouseButtonPress: {
        auto* M = static_cast<QMouseEvent*>(Event);
        if (ClientDrag && M->button() == Qt::LeftButton) {
            // Global coordinates are needed, since the form moves under the mouse and local ones
            // would shift with it. Returning true keeps the press from the form.
            FDragLast = M->globalPosition().toPoint();
            FSettleTimer->stop();
            FSession = ProgramMove;
            Begin(FForm->frameGeometry());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* M = static_cast<QMouseEvent*>(Event);
        if (FSession == ProgramMove && (M->buttons() & Qt::LeftButton)) {
            const QPoint G = M->globalPosition().toPoint();
            const QPoint Delta = G - FDragLast;
            // Advances by the full mouse travel even when the form was held by a snap; the offsets
            // make up the difference.
            FDragLast = G;
            MoveBy(Delta);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (FSession == ProgramMove) {
            EndMove();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}
