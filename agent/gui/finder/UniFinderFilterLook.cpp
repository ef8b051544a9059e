// The agent filter's look: the rounded frames of the sub-area, skill and queue boxes with their
// connector lines, the login state's lines and pictures, the wide and narrow forms, the queue
// box's drawing (the queue's icon and alternate text) and the drop-down widths; "Show agents" of a
// marked queue.
#include "agent/gui/finder/FinderImagesU.h"
#include "agent/gui/finder/FinderShapeU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"

#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/gui/QxColorsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyledItemDelegate>

namespace
{

enum : std::size_t { LoggedIn1, LoggedIn2, Ready2, H1, H2, H3, V1, V2 };

constexpr int FrameHeight = 45;
constexpr int RowStep = 18;

// A left press without Shift, Ctrl or Alt on a frame or its label focuses the frame's box; the
// box's resizing arranges the filter again.
class TFilterWatch : public QObject
{
public:
    TFilterWatch(QObject* Parent, std::function<void(QObject*)> Press, std::function<void()> Resize)
        : QObject(Parent), FPress(std::move(Press)), FResize(std::move(Resize))
    {
    }
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(E);
            if (m->button() == Qt::LeftButton &&
                !(m->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
                FPress(O);
        } else if (E->type() == QEvent::Resize && FResize)
            FResize();
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void(QObject*)> FPress;
    std::function<void()> FResize;
};

// The queue entries: the queue's icon 2 pixels from the left, its alternate text 4 pixels after.
class TQueueItemDelegate : public QStyledItemDelegate
{
public:
    TQueueItemDelegate(QObject* Parent, std::function<const TDomain*(const QString&)> Lookup)
        : QStyledItemDelegate(Parent), FLookup(std::move(Lookup))
    {
    }
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem o = Option;
        initStyleOption(&o, Index);
        const TDomain* d = FLookup(Index.data(Qt::UserRole).toString());
        o.text.clear();
        o.icon = QIcon();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, P, o.widget);
        if (!d)
            return;
        int x = o.rect.left() + 2;
        if (IWaitingListsHost* host = WaitingListsHost()) {
            const QPixmap icon =
                host->DomainIcon(d->Media(), d->Direction(), d->Distribution(), QStringLiteral("started"));
            if (!icon.isNull()) {
                P->drawPixmap(x, o.rect.top() + (o.rect.height() - icon.height()) / 2, icon);
                x += icon.width();
            }
        }
        P->setPen(
            o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        P->drawText(QRect(x + 4, o.rect.top(), o.rect.right() - x - 4, o.rect.height()),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, d->GetAlternateText());
    }

private:
    std::function<const TDomain*(const QString&)> FLookup;
};

QIcon FilterIcon(const std::function<void(QPainter&)>& Draw, bool Grey)
{
    QPixmap pm(FinderImageSize, FinderImageSize);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        Draw(p);
    }
    QIcon icon(pm);
    if (Grey) {
        // The grey picture while disabled.
        QImage g = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x) {
                const QColor c = g.pixelColor(x, y);
                const int v = qGray(c.rgb());
                g.setPixelColor(x, y, QColor(v, v, v, c.alpha()));
            }
        icon.addPixmap(QPixmap::fromImage(g), QIcon::Disabled);
    }
    return icon;
}

} // namespace

void TUniFinderFrm2::CreateFilterLook()
{
    // The layout of the box is the filter's own (ArrangeAgentFilter).
    delete dgbQxFilter->layout();
    auto frame = [this](const char* Name, TShapeType Shape) {
        auto* s = new TFinderShape(dgbQxFilter, Shape);
        s->setObjectName(QLatin1StringView(Name));
        s->SetPenColor(FColdLineClr);
        s->lower();
        return s;
    };
    shpS2_r = frame("shpS2_r", stRoundRect);
    shpG2_r = frame("shpG2_r", stRoundRect);
    shpQ2_r = frame("shpQ2_r", stRoundRect);
    shpG2_l = frame("shpG2_l", stRectangle);
    shpQ2_l1 = frame("shpQ2_l1", stRectangle);
    shpQ2_l2 = frame("shpQ2_l2", stRectangle);
    const char* const lines[] = {"shpFilterLoggedIn1", "shpFilterLoggedIn2", "shpFilterReady2",
                                 "shpFilterH1",        "shpFilterH2",        "shpFilterH3",
                                 "shpFilterV1",        "shpFilterV2"};
    for (std::size_t i = 0; i < FilterLines.size(); ++i)
        FilterLines[i] = frame(lines[i], stRectangle);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblSub2, cbSub2, lblSkill2, cbSkill2, lblQueue2, cbQueue2, rbAll,
                                         rbLoggedIn, rbOnlyReady, chAndInq, chAndQable, lblFilterHint})
        w->raise();

    // The pictures of the login states and the two check boxes (grey while disabled).
    const auto presence = [](int Index) {
        return [Index](QPainter& P) { DrawPresenceImage(P, {0, 0}, Index); };
    };
    rbAll->setIcon(FilterIcon(presence(osOffline), false));
    rbLoggedIn->setIcon(FilterIcon(presence(osAway), false));
    rbOnlyReady->setIcon(FilterIcon(presence(osAvailable), false));
    chAndInq->setIcon(FilterIcon(presence(osBeRightBack), true));
    chAndQable->setIcon(FilterIcon([](QPainter& P) { DrawQueueImage(P, {0, 0}); }, true));

    // A press on a frame or its label focuses its box; the box's size arranges the filter.
    auto* watch = new TFilterWatch(
        this,
        [this](QObject* O) {
            if (O == shpS2_r || O == lblSub2)
                cbSub2->setFocus(Qt::MouseFocusReason);
            else if (O == shpG2_r || O == lblSkill2)
                cbSkill2->setFocus(Qt::MouseFocusReason);
            else if (O == shpQ2_r || O == lblQueue2)
                cbQueue2->setFocus(Qt::MouseFocusReason);
        },
        nullptr);
    for (QObject* o :
         std::initializer_list<QObject*>{shpS2_r, lblSub2, shpG2_r, lblSkill2, shpQ2_r, lblQueue2})
        o->installEventFilter(watch);
    dgbQxFilter->installEventFilter(new TFilterWatch(
        this, [](QObject*) {},
        [this] { ArrangeAgentFilter(); }));
    connect(dgbQxFilter, &QGroupBox::toggled, this, [this](bool) { ArrangeAgentFilter(); });

    // The queue box draws the queue's icon and alternate text; its hint is the queue's.
    cbQueue2->setItemDelegate(new TQueueItemDelegate(cbQueue2, [this](const QString& Name) -> const TDomain* {
        TSubArea* sub = FilterSubArea();
        if (!sub || Name.isEmpty())
            return nullptr;
        TQxObjectList& domains = sub->Domains();
        for (int i = 0; i < domains.Count(); ++i)
            if (const auto* d = dynamic_cast<const TDomain*>(domains.Objects(i)); d && d->DBName() == Name)
                return d;
        return nullptr;
    }));
    const auto queueHint = [this] {
        const TDomain* q = FilterQueue();
        cbQueue2->setToolTip(q ? q->InquiryHint() : QString());
    };
    connect(cbQueue2, &QComboBox::currentIndexChanged, this, queueHint);

    // "Show agents" in the result grid's menu, for a marked queue.
    miShowAgents = new QAction(QStringLiteral("Show agents"), this);
    miShowAgents->setObjectName(QStringLiteral("miShowAgents"));
    miShowAgents->setVisible(false);
    qxgPersons->pumGrid->insertAction(miColumns ? miColumns->menuAction() : nullptr, miShowAgents);
    connect(miShowAgents, &QAction::triggered, this, [this] { miShowAgentsClick(); });
    auto before = qxgPersons->OnMenuPopup;
    qxgPersons->OnMenuPopup = [this, before](QObject* S) {
        if (before)
            before(S);
        miShowAgents->setVisible(dynamic_cast<const TQxDomainPerson*>(MarkedPerson()) != nullptr);
    };

    ArrangeAgentFilter();
    PaintFilterLevel();
    PaintLoginStateLines();
}

void TUniFinderFrm2::ArrangeAgentFilter()
{
    if (!shpS2_r)
        return;
    const bool wide = FMaximized;
    // Captions in both forms (a bare circle or box names nothing): the wide form's hints explain
    // the two boxes, the narrow one repeats the captions as hints.
    const std::pair<QAbstractButton*, QString> captions[] = {
        {rbAll, QStringLiteral("All")},
        {rbLoggedIn, QStringLiteral("Only logged in")},
        {rbOnlyReady, QStringLiteral("Only ready")},
        {chAndInq, QStringLiteral("Working with enquiry")},
        {chAndQable, QStringLiteral("Placement in personal queue")}};
    for (const auto& [b, text] : captions) {
        b->setText(text);
        if (b == chAndInq)
            b->setToolTip(wide ? QStringLiteral("Restrict search to agents working with enquiry.") : text);
        else if (b == chAndQable)
            b->setToolTip(
                wide ? QStringLiteral("Restrict search to agents that can handle contacts in his/her "
                                      "personal queue.")
                     : text);
        else
            b->setToolTip(wide ? QString() : text);
        b->adjustSize();
    }

    const int comboH = cbSub2->sizeHint().height();
    const int top = wide ? 30 : 15;
    const int left = 8;
    const int subW = wide ? 145 : 80;
    // The login-state column beside the frames where the box has room for it and its captions,
    // else below them (the narrow form in a narrow column).
    int column = 0;
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(rbAll), static_cast<QAbstractButton*>(rbLoggedIn),
                               static_cast<QAbstractButton*>(rbOnlyReady)})
        column = std::max(column, 8 + b->sizeHint().width());
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(chAndInq), static_cast<QAbstractButton*>(chAndQable)})
        column = std::max(column, 22 + b->sizeHint().width());
    const int narrowRoom = 10 + column + 8;
    const bool below = !wide && dgbQxFilter->width() - narrowRoom - (left + subW + 13 + 17) < 40;
    const int room = wide ? std::max(253, narrowRoom) : below ? 8 : narrowRoom;
    // The sub-area frame: 13 pixels wider than its box; the label 2, the box 16 below its top.
    shpS2_r->setGeometry(left, top, subW + 13, FrameHeight);
    lblSub2->move(left + 6, top + 2);
    lblSub2->adjustSize();
    cbSub2->setGeometry(left + 6, top + 16, subW, comboH);
    // The skill frame: 17 right of it, to the box's width less the room kept.
    const int skillLeft = shpS2_r->geometry().right() + 1 + 17;
    const int skillW = std::max(40, dgbQxFilter->width() - room - skillLeft);
    shpG2_r->setGeometry(skillLeft, top, skillW, FrameHeight);
    lblSkill2->move(skillLeft + 6, top + 2);
    lblSkill2->adjustSize();
    cbSkill2->setGeometry(skillLeft + 6, top + 16, skillW - 14, comboH);
    // The queue frame: below the skill frame and as wide (wide), or below the sub-area frame, 10
    // pixels in from its left edge, with an 80-pixel box (narrow).
    const int queueTop = top + FrameHeight + 6;
    const int queueLeft = wide ? skillLeft : left + 10;
    const int queueBoxW = wide ? skillW - 13 : 80;
    shpQ2_r->setGeometry(queueLeft, queueTop, queueBoxW + 13, FrameHeight);
    lblQueue2->move(queueLeft + 6, queueTop + 2);
    lblQueue2->adjustSize();
    cbQueue2->setGeometry(queueLeft + 6, queueTop + 16, queueBoxW, comboH);
    // Connector lines: sub-area to skill; down from the sub-area frame, then across to the queue.
    const int lineY = top + 16 + comboH / 2;
    shpG2_l->setGeometry(shpS2_r->geometry().right(), lineY, skillLeft - shpS2_r->geometry().right(), 1);
    const int l1x = wide ? left + (subW + 13) / 2 : left + 5;
    const int queueMid = queueTop + 16 + comboH / 2;
    shpQ2_l1->setGeometry(l1x, shpS2_r->geometry().bottom() + 1, 1, queueMid - shpS2_r->geometry().bottom());
    shpQ2_l2->setGeometry(l1x, queueMid, queueLeft - l1x, 1);

    // The login-state column, 10 pixels right of the skill frame, or below the queue frame.
    const int x0 = below ? left : shpG2_r->geometry().right() + 1 + 10;
    const int rowH = std::max(RowStep, rbAll->sizeHint().height());
    const int yAll = below ? shpQ2_r->geometry().bottom() + 1 + 6 : top;
    const int yLogged = yAll + rowH;
    const int yReady = yLogged + rowH;
    const int yInq = yReady + rowH;
    const int yPQ = yInq + rowH;
    rbAll->move(x0 + 8, yAll);
    rbLoggedIn->move(x0 + 8, yLogged);
    rbOnlyReady->move(x0 + 8, yReady);
    chAndInq->move(x0 + 22, yInq);
    chAndQable->move(x0 + 22, yPQ);
    const int mid = rowH / 2;
    FilterLines[LoggedIn1]->setGeometry(x0, yLogged + mid, 1, yReady - yLogged + 1);
    FilterLines[LoggedIn2]->setGeometry(x0 + 1, yLogged + mid, 7, 1);
    FilterLines[Ready2]->setGeometry(x0 + 1, yReady + mid, 7, 1);
    FilterLines[V2]->setGeometry(x0, yReady + mid, 1, yInq - yReady + 1);
    FilterLines[H1]->setGeometry(x0 + 1, yInq + mid, 14, 1);
    FilterLines[V1]->setGeometry(x0 + 15, yInq + mid, 1, yPQ - yInq + 1);
    FilterLines[H2]->setGeometry(x0 + 16, yInq + mid, 6, 1);
    FilterLines[H3]->setGeometry(x0 + 16, yPQ + mid, 6, 1);

    // The hint line below everything; the box as high as its content.
    const int bottom = std::max(shpQ2_r->geometry().bottom(), chAndQable->geometry().bottom());
    // The hint wraps within the box: its lines as high as they need at the box's width.
    const int hintW = std::max(0, dgbQxFilter->width() - 2 * left);
    lblFilterHint->setGeometry(left, bottom + 4, hintW,
                               std::max(lblFilterHint->heightForWidth(hintW), lblFilterHint->sizeHint().height()));
    dgbQxFilter->setMinimumHeight(lblFilterHint->geometry().bottom() + 6);
}

void TUniFinderFrm2::PaintFilterLevel()
{
    if (!shpS2_r)
        return;
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor brush = ColorToQColor(BlendColors(QColorToColor(highlight), QColorToColor(FTabBG), 64));
    TFinderShape* frames[] = {shpS2_r, shpG2_r, shpQ2_r};
    for (int i = 0; i < 3; ++i) {
        const bool on = i == FFilterLevel;
        frames[i]->SetPenColor(on ? FLineClr : FColdLineClr);
        frames[i]->SetBrushColor(on ? brush : QColor());
    }
    shpG2_l->SetPenColor(shpG2_r->PenColor());
    shpQ2_l1->SetPenColor(shpQ2_r->PenColor());
    shpQ2_l2->SetPenColor(shpQ2_r->PenColor());
}

void TUniFinderFrm2::PaintLoginStateLines()
{
    if (!shpS2_r)
        return;
    const bool active = FSession.ActiveContact && FSession.ActiveContact();
    const bool enabled = chAndInq->isEnabled();
    for (TFinderShape* s : FilterLines)
        s->SetPenColor(FColdLineClr);
    if (enabled)
        for (std::size_t i : {H1, H2, H3, V1, V2})
            FilterLines[i]->SetPenColor(FLineClr);
    if (rbLoggedIn->isChecked() && active) {
        FilterLines[LoggedIn1]->SetPenColor(FLineClr);
        FilterLines[LoggedIn2]->SetPenColor(FLineClr);
    } else if (rbOnlyReady->isChecked() && active)
        FilterLines[Ready2]->SetPenColor(FLineClr);
}

void TUniFinderFrm2::miShowAgentsClick()
{
    const auto* q = dynamic_cast<const TQxDomainPerson*>(MarkedPerson());
    if (!q)
        return;
    const QString queue = q->RecordID();
    {
        const QSignalBlocker block(sbfFind);
        sbfFind->clear();
    }
    BuildQuery();
    FPrefQueue2 = queue;
    // Chosen when the box lists it (a queue of the chosen sub-area).
    const int at = cbQueue2->findData(queue);
    if (at > 0)
        cbQueue2->setCurrentIndex(at);
    FFilterLevel = 2;
    PaintFilterLevel();
    UpdateFilterHint(false);
    if (dgbQxFilter->isChecked())
        FilterChanged();
    else
        dgbQxFilter->setChecked(true);
}
