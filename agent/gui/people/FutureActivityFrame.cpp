/*
 * Shows one future activity as a row: a stripe coloured by the online state, two lines of text,
 * and marks for locked and recurring. SetUcFutureActivity takes an activity over and spreads its
 * values through the setters; those that show or hide a mark end in PlaceImages, which fits the
 * labels to the marks. Mouse events of the panel and its labels come in through eventFilter: a
 * left press starts ClickTimer, which gives the row the focus when it runs out, while a double
 * click stops it and calls the handler if the row is modifiable.
 */
#include "agent/gui/people/FutureActivityFrame.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>

#include <cmath>

namespace {

constexpr int FrameWidth = 324;
constexpr int FrameHeight = 43;
constexpr int StripeWidth = 8;
constexpr int HighlightStep = 19;

// The forwarded mark: an 8 x 8 arrow pointing right.
QPixmap ForwardedImage()
{
    QPixmap p(8, 8);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::black);
    // The shaft fills rows 3 and 4, the middle of the 8, and meets the head at x = 4.
    g.drawRect(0, 3, 4, 2);
    const QPoint head[] = {{4, 0}, {8, 4}, {4, 8}};
    g.drawPolygon(head, 3);
    return p;
}

QPixmap LockImage()
{
    QPixmap p(9, 9);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(80, 80, 80));
    // Qt counts arc angles in sixteenths of a degree, so this is a half circle over the top: the
    // shackle above the body drawn next.
    g.drawArc(2, 0, 4, 6, 0, 180 * 16);
    g.fillRect(1, 4, 7, 5, QColor(80, 80, 80));
    return p;
}

QPixmap RecurringImage()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(40, 40, 160), 2));
    // Runs counter-clockwise from 30 to 330 degrees, which leaves a gap of 60 degrees on the
    // right; the arrow head sits at its upper end.
    g.drawArc(3, 3, 10, 10, 30 * 16, 300 * 16);
    g.setBrush(QColor(40, 40, 160));
    const QPoint head[] = {{11, 1}, {15, 5}, {10, 6}};
    g.drawPolygon(head, 3);
    return p;
}

// Paints the stripe of the row that owns it.
class TStripe : public QWidget {
public:
    TStripe(TFutureActFrm* Row, QWidget* Parent) : QWidget(Parent), FRow(Row) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        // The image is made anew at each paint, so a changed state needs no more than an update of
        // the stripe.
        g.drawPixmap(0, 0, FRow->StripeImage());
    }

private:
    TFutureActFrm* FRow;
};

} // namespace

TColor OnlineStateColor(TOnlineState State)
{
    switch (State) {
    case osOffline: return RGB(160, 160, 160);
    case osAvailable: return RGB(0, 200, 0);
    case osInactive:
    case osBeRightBack:
    case osAway: return RGB(232, 232, 0);
    case osBusy:
    case osBusyInactive: return RGB(232, 128, 0);
    case osNoDisturb: return RGB(232, 0, 0);
    }
    // Reached by a value outside the cases above, which then looks like offline. With no default
    // label, a compiler can warn when a new state is not handled.
    return RGB(160, 160, 160);
}

TFutureActFrm::TFutureActFrm(QWidget* Owner) : QFrame(Owner)
{
    setObjectName(QStringLiteral("futureActivityFrame"));
    resize(FrameWidth, FrameHeight);
    setFocusPolicy(Qt::StrongFocus);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // A row 324 wide gives a panel of 312, with 5 pixels free on the left and 7 on the right;
    // resizeEvent keeps these margins.
    Panel1->setGeometry(5, 5, FrameWidth - 12, 32);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, ColorToQColor(clGradientInactiveCaption));
    Panel1->setPalette(pal);
    Panel1->setFrameShape(QFrame::NoFrame);
    PaintBox1 = new TStripe(this, Panel1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(0, 0, StripeWidth, Panel1->height());
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    // Text starts at 12, four pixels past the stripe, and leaves 12 free on the right: 312 - 24 =
    // 288 wide.
    const int left = StripeWidth + 4;
    const int labelWidth = Panel1->contentsRect().width() - 2 * left;
    // At a panel height of 32 the first label takes rows 1 to 15 and the second 16 to 31.
    Label1->setGeometry(left, 1, labelWidth, Panel1->height() / 2 - 1);
    Label2->setGeometry(left, int(std::lround(Panel1->contentsRect().height() / 2.0)), labelWidth,
                        Panel1->height() / 2);
    ImgRecurring = new QLabel(Panel1);
    ImgRecurring->setObjectName(QStringLiteral("ImgRecurring"));
    ImgRecurring->setPixmap(RecurringImage());
    ImgRecurring->setFixedSize(16, 16);
    ImgRecurring->setAccessibleName(QStringLiteral("Recurring"));
    ImgRecurring->hide();
    ImgLocked = new QLabel(Panel1);
    ImgLocked->setObjectName(QStringLiteral("ImgLocked"));
    ImgLocked->setPixmap(LockImage());
    ImgLocked->setFixedSize(9, 9);
    ImgLocked->setAccessibleName(QStringLiteral("Locked"));
    ImgLocked->hide();
    ClickTimer = new QTimer(this);
    ClickTimer->setObjectName(QStringLiteral("ClickTimer"));
    ClickTimer->setSingleShot(true);
    // Runs only if neither a double click nor a loss of focus stopped the timer first.
    connect(ClickTimer, &QTimer::timeout, this, [this] {
        ClickTimer->stop();
        setFocus(Qt::MouseFocusReason);
    });
    // The mouse hits these children rather than the row, so their events are filtered here. A
    // press on a label can pass twice, for the label and then for Panel1; that merely restarts the
    // timer.
    for (QWidget* w : std::initializer_list<QWidget*>{Panel1, Label1, Label2})
        w->installEventFilter(this);
    Panel1->setAttribute(Qt::WA_Hover);
}

TFutureActFrm::~TFutureActFrm() = default;

QPixmap TFutureActFrm::StripeImage() const
{
    // At least 1, since a pixmap of height 0 is null and cannot be painted on.
    const int h = std::max(1, PaintBox1->height());
    QPixmap p(StripeWidth, h);
    const TColor state = OnlineStateColor(FOnlineState);
    QLinearGradient grad(0, 0, 0, h);
    grad.setColorAt(0, ColorToQColor(GetHighLightColor(state, HighlightStep)));
    grad.setColorAt(1, ColorToQColor(state));
    QPainter g(&p);
    g.fillRect(p.rect(), grad);
    // The mark is 8 high and ends 2 pixels above the bottom: at a height of 32 it starts at row
    // 22.
    if (ShowsForwardedMark())
        g.drawPixmap(0, h - 8 - 2, ForwardedImage());
    return p;
}

void TFutureActFrm::UpdateHint()
{
    // Read back from both labels, so the caller must set the label's text before it calls this.
    const QString hint = Label1->text() + QStringLiteral("\r\n") + Label2->text();
    setToolTip(hint.toHtmlEscaped());
    Panel1->setToolTip(hint.toHtmlEscaped());
    setAccessibleName(hint);
}

void TFutureActFrm::SetActivity(const QString& Value)
{
    Label1->setText(Value);
    UpdateHint();
}

void TFutureActFrm::SetNote(const QString& Value)
{
    Label2->setText(Value);
    UpdateHint();
}

void TFutureActFrm::PlaceImages()
{
    const QRect c = Panel1->contentsRect();
    // QRect::right() is the last pixel inside, hence the + 1. In a panel 312 wide without a frame
    // the lock starts at 303 and the recurring mark at 296.
    ImgLocked->move(c.right() + 1 - ImgLocked->width(), 1);
    ImgRecurring->move(c.right() + 1 - ImgRecurring->width(), c.bottom() + 1 - ImgRecurring->height());
    const int left = Label1->x();
    const int full = c.width() - 2 * left;
    // A label beside a shown mark ends 2 pixels before it. isVisibleTo also works while the row is
    // not on screen yet; isVisible would then be false, and the second label would reach to 300,
    // under the mark at 296.
    Label1->resize(ImgLocked->isVisibleTo(Panel1) ? ImgLocked->x() - 2 - left : full, Label1->height());
    Label2->resize(ImgRecurring->isVisibleTo(Panel1) ? ImgRecurring->x() - 2 - left : full, Label2->height());
}

void TFutureActFrm::SetModifiable(bool Value)
{
    FModifiable = Value;
    // Disables the labels along with the panel, but not the row itself, which can still take the
    // focus.
    Panel1->setEnabled(Value);
    ImgLocked->setVisible(!Value);
    // Must follow the change of visibility, which decides the label's width; the same holds in
    // SetRecurring.
    PlaceImages();
}

void TFutureActFrm::SetRecurring(bool Value)
{
    FRecurring = Value;
    ImgRecurring->setVisible(Value);
    PlaceImages();
}

void TFutureActFrm::SetBold(bool Value)
{
    QFont f = Label1->font();
    f.setBold(Value);
    Label1->setFont(f);
}

void TFutureActFrm::SetOngoing(bool Value)
{
    FOngoing = Value;
    SetBold(Value);
}

void TFutureActFrm::SetPresenceStopTimePassed(bool Value)
{
    FPresenceStopTimePassed = Value;
    QPalette p = Label1->palette();
    // Set without a colour group, so it holds for the disabled state too and a locked row also
    // turns red. False puts black back, whatever the desktop theme uses.
    p.setColor(QPalette::WindowText, Value ? Qt::red : Qt::black);
    Label1->setPalette(p);
}

void TFutureActFrm::SetUcFutureActivity(std::unique_ptr<TUcFutureActivity> Value)
{
    FUcFutureActivity = std::move(Value);
    // Null drops the old activity but leaves texts and marks as they stand. The first line is not
    // set here in either case; SetActivity does that.
    if (!FUcFutureActivity)
        return;
    SetModifiable(FUcFutureActivity->Modifiable());
    SetDeletable(true);
    SetNote(FUcFutureActivity->Comment());
    SetAvailable(!FUcFutureActivity->Forwarded());
    SetRecurring(FUcFutureActivity->Recurring());
    SetOnlineState(FUcFutureActivity->OnlineState());
    PaintBox1->update();
}

void TFutureActFrm::Refresh()
{
    QWidget* parent = parentWidget();
    // Makes at most one repair per call: a panel of width 0 gets its width back, or else a row
    // narrower than its parent grows to the parent's width. A row wider than its parent is not
    // shrunk.
    if (Panel1->width() == 0 && width() > 20) {
        Panel1->setGeometry(6, Panel1->y(), width() - 12, Panel1->height());
    } else if (parent && width() < parent->contentsRect().width() && parent->contentsRect().width() > 20) {
        resize(parent->contentsRect().width(), height());
    }
    PaintBox1->update();
}

void TFutureActFrm::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    // Anchored left, top and right: the panel keeps its margins.
    Panel1->resize(std::max(0, width() - 12), Panel1->height());
    // Comes after the resize because marks and labels are placed by the panel's new width.
    PlaceImages();
}

bool TFutureActFrm::EditActivity()
{
    // Copied first because the handler may change the flag. The result tells whether the row was
    // modifiable, not whether anything was edited.
    const bool modifiable = FModifiable;
    Panel1DblClick();
    return modifiable;
}

void TFutureActFrm::LabelClick()
{
    // Waits 10 ms longer than the double-click interval, so a second click can still stop the
    // timer: with an interval of 400 ms the focus comes after 410.
    ClickTimer->start(QApplication::styleHints()->mouseDoubleClickInterval() + 10);
}

void TFutureActFrm::Panel1DblClick()
{
    // Stopped before the handler runs, or the timer could pull the focus back to the row while the
    // handler is at work.
    ClickTimer->stop();
    setFocus(Qt::MouseFocusReason);
    // A locked row has taken the focus by now but goes no further.
    if (FOnDblClick && FModifiable)
        FOnDblClick(this);
}

bool TFutureActFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // A disabled panel (a locked row) still reports clicks to the row, as its labels do.
    if (Event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        LabelClick();
        // The press still goes on to the widget it was meant for.
        return false;
    }
    if (Event->type() == QEvent::MouseButtonDblClick) {
        Panel1DblClick();
        // Ends the double click here; passed on from a label to Panel1, it would run the handler
        // twice.
        return true;
    }
    return QFrame::eventFilter(Watched, Event);
}

void TFutureActFrm::focusInEvent(QFocusEvent* Event)
{
    QFrame::focusInEvent(Event);
    Panel1->setFrameShape(QFrame::Box);
}

void TFutureActFrm::focusOutEvent(QFocusEvent* Event)
{
    QFrame::focusOutEvent(Event);
    Panel1->setFrameShape(QFrame::NoFrame);
    // A focus change still waiting from a click is dropped, so the row does not take the focus
    // back.
    ClickTimer->stop();
}
