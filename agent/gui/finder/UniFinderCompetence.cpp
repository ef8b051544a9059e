// The Competence tab: the queues and skills of a sub-area, searched by words and a show mode, with
// favourites; the marked queue's figures and the agents available for the requirement; the hints
// of its call and queue buttons.
#include "agent/gui/finder/CompetenceU.h"
#include "agent/gui/finder/FinderShapeU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/maincores/WaitingListsHostU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/gui/QxColorsU.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Copies what the queue rules need into a plain value. The grid's filling and the checks of
// whether a contact may be placed both use it, so a queue is judged by the same data in each.
TCompQueue CompQueueOf(const TDomain& D)
{
    TCompQueue q;
    q.DBName = D.DBName();
    q.GuiName = D.GuiName();
    q.Media = D.Media();
    q.Direction = D.Direction();
    q.Distribution = D.Distribution();
    q.InquiryInfo = D.InquiryInfoText();
    q.Static = D.DynamicType() == ddtStatic;
    q.ShowAtInquiry = D.ShowAtInquiry();
    return q;
}

void DrawStar(QPainter& P, const QRect& Cell, bool Favourite)
{
    // At most 12 pixels, and less in low rows: a cell 10 high gives a star of 8.
    const int size = std::min(12, Cell.height() - 2);
    const QPointF centre(Cell.center().x() + 0.5, Cell.top() + 1 + size / 2.0);
    QPainterPath path;
    // Ten corners, 36 degrees apart, lie in turn on the outer radius and on 0.4 of it. The start
    // at -90 degrees puts the first tip on top, as y grows downwards. For size 12 the radii are 6
    // and 2.4.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 ? 0.4 : 1.0) * size / 2.0;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QColor(0xB0, 0x80, 0x00));
    // A row that is no favourite still gets the outline, so the place to click stays visible.
    P.setBrush(Favourite ? QColor(0xFF, 0xC8, 0x00) : QColor(Qt::transparent));
    P.drawPath(path);
    P.restore();
}
// The skill picture: a small rosette.
void DrawSkill(QPainter& P, const QRect& Box)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QColor(0x30, 0x60, 0xA0));
    P.setBrush(QColor(0x70, 0xA0, 0xE0));
    // Leaves 4 pixels under the disc for the two ribbons: in a box of 12 by 12 the disc is 8 wide,
    // and the ribbons start at its lower edge.
    const int d = std::min(Box.width(), Box.height()) - 4;
    P.drawEllipse(QRectF(Box.left() + (Box.width() - d) / 2.0, Box.top(), d, d));
    P.drawLine(QPointF(Box.center().x() - 2, Box.top() + d - 1), QPointF(Box.center().x() - 3, Box.bottom()));
    P.drawLine(QPointF(Box.center().x() + 2, Box.top() + d - 1), QPointF(Box.center().x() + 3, Box.bottom()));
    P.restore();
}

// Hands a mouse press on a frame or its label to the panel.
class TCompFramePress : public QObject
{
public:
    TCompFramePress(QObject* Parent, std::function<void(QObject*, QMouseEvent*)> Press)
        : QObject(Parent), FPress(std::move(Press))
    {
    }
    bool eventFilter(QObject* O, QEvent* E) override
    {
        // The type is tested first because the cast to QMouseEvent is valid only for mouse events.
        if (E->type() == QEvent::MouseButtonPress)
            FPress(O, static_cast<QMouseEvent*>(E));
        // The base class answers false, so the press is only observed here and still reaches the
        // widget.
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void(QObject*, QMouseEvent*)> FPress;
};

bool PlainLeftPress(const QMouseEvent* E)
{
    return E->button() == Qt::LeftButton &&
           !(E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}
} // namespace

// Creates the widgets, then wires them, and paints the frames last, because PaintCompFrames uses
// the grid without a test. The other methods take a null qxgQueue1 or btnCall1 as the sign that
// this has not run yet.
void TUniFinderFrm2::CreateCompetenceTab()
{
    // The personal queue is in no sub-area's list. It is made and owned here, and the other
    // methods recognise it by comparing pointers with FPersonalQ, so it must not be replaced while
    // rows refer to it.
    FPersonalQ = std::make_unique<TDomain>(FSession.UserName, nullptr, CompPersonalQueueName,
                                           QStringLiteral("email"), QStringLiteral("incoming"),
                                           QStringLiteral("qwl"), QString(), QStringLiteral("static"), true, 0, 0,
                                           false);
    auto* v = new QVBoxLayout(tsComp);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    // The frames hold their control and its label; the label stands on the frame's fill.
    const auto frame = [this](const char* Name) {
        auto* s = new TFinderShape(tsComp, stRoundRect);
        s->setObjectName(QLatin1StringView(Name));
        s->SetPenColor(FColdLineClr);
        auto* l = new QVBoxLayout(s);
        l->setContentsMargins(6, 2, 6, 6);
        l->setSpacing(1);
        return s;
    };
    shpS1_r = frame("shpS1_r");
    shpQ1_r = frame("shpQ1_r");
    lblSub1 = new QLabel(QStringLiteral("Sub&area"), shpS1_r);
    lblSub1->setObjectName(QStringLiteral("lblSub1"));
    cbSub1 = new QComboBox(shpS1_r);
    cbSub1->setObjectName(QStringLiteral("cbSub1"));
    lblSub1->setBuddy(cbSub1);
    // Without an organisation area the box stays empty and its index is -1. Each item carries a
    // bare pointer to its sub-area and not a copy, so the sub-areas must outlive the items.
    if (TOrgArea* area = FSession.OrgArea ? FSession.OrgArea() : nullptr) {
        TQxObjectList& subs = area->SubAreaList();
        for (int i = 0; i < subs.Count(); ++i)
            if (TQxObject* s = subs.Objects(i))
                cbSub1->addItem(s->GuiName(), QVariant::fromValue(static_cast<void*>(s)));
    }
    cbSub1->setCurrentIndex(cbSub1->count() > 0 ? 0 : -1);
    edSearch = new QLineEdit(tsComp);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    sbtnSearch = new QToolButton(tsComp);
    sbtnSearch->setObjectName(QStringLiteral("sbtnSearch"));
    sbtnSearch->setText(QStringLiteral("Search"));
    sbtnClearSearch = new QToolButton(tsComp);
    sbtnClearSearch->setObjectName(QStringLiteral("sbtnClearSearch"));
    sbtnClearSearch->setText(QStringLiteral("Clear"));
    shpS1_r->layout()->addWidget(lblSub1);
    shpS1_r->layout()->addWidget(cbSub1);
    top->addWidget(shpS1_r);
    top->addWidget(edSearch, 1, Qt::AlignBottom);
    top->addWidget(sbtnSearch, 0, Qt::AlignBottom);
    top->addWidget(sbtnClearSearch, 0, Qt::AlignBottom);
    v->addLayout(top);

    lblQueue = new QLabel(QStringLiteral("Queues and skills"), shpQ1_r);
    lblQueue->setObjectName(QStringLiteral("lblQueue"));
    shpQ1_r->layout()->addWidget(lblQueue);
    auto* mid = new QHBoxLayout;
    qxgQueue1 = new TQxGridFrame(shpQ1_r);
    qxgQueue1->setObjectName(QStringLiteral("qxgQueue1"));
    qxgQueue1->Grid->setAccessibleName(QStringLiteral("Queues and skills"));
    // The columns are the favourite star, the kind, the name and the description. The first two
    // show pictures and get no caption.
    qxgQueue1->SetColCount(4);
    qxgQueue1->SetCaptions(2, QStringLiteral("Name"));
    qxgQueue1->SetCaptions(3, QStringLiteral("Description"));
    qxgQueue1->Grid->SetColWidths(0, 18);
    qxgQueue1->Grid->SetColWidths(1, 22);
    qxgQueue1->Grid->SetColWidths(2, 150);
    qxgQueue1->SetElastic(3, 1);
    qxgQueue1->SetReadOnly(true);
    qxgQueue1->SetColSortOrder(2, 0);
    qxgQueue1->SetColSortOrder(3, 1);
    qxgQueue1->SetColSortOrder(0, 2);
    qxgQueue1->SetColSortOrder(1, 3);
    shpQ1_r->layout()->addWidget(qxgQueue1);
    mid->addWidget(shpQ1_r, 1);

    auto* side = new QVBoxLayout;
    gbShow = new QGroupBox(tsComp);
    gbShow->setObjectName(QStringLiteral("gbShow"));
    auto* sh = new QVBoxLayout(gbShow);
    const auto radio = [&](QRadioButton*& R, const char* Name, const char* Text) {
        R = new QRadioButton(QLatin1String(Text), gbShow);
        R->setObjectName(QLatin1String(Name));
        sh->addWidget(R);
        // clicked is raised by the user only. setChecked in code, as in LoadCompetenceConfig,
        // therefore does not refill the grid.
        connect(R, &QRadioButton::clicked, this, [this, R] { radioButtonClick(R); });
    };
    radio(rbShowAll, "rbShowAll", "All");
    radio(rbShowSkills, "rbShowSkills", "Skills");
    radio(rbShowQueues, "rbShowQueues", "Queues");
    radio(rbShowOnlyQueueable, "rbShowOnlyQueueable", "Queueable");
    rbShowAll->setChecked(true);
    side->addWidget(gbShow);

    // Adds one row with a caption and a bold value, and returns only the value label, since that
    // is the part that changes later. A dash stands for an unknown figure.
    const auto figure = [](QWidget* Parent, QGridLayout* G, int Row, const char* Name, const char* Caption,
                           const char* ValueName) {
        auto* l = new QLabel(QLatin1String(Caption) + QLatin1Char(':'), Parent);
        l->setObjectName(QLatin1String(Name));
        auto* v = new QLabel(QStringLiteral("-"), Parent);
        v->setObjectName(QLatin1String(ValueName));
        QFont f = v->font();
        f.setBold(true);
        v->setFont(f);
        G->addWidget(l, Row, 0);
        G->addWidget(v, Row, 1);
        return v;
    };
    gbCall = new QGroupBox(tsComp);
    gbCall->setObjectName(QStringLiteral("gbCall"));
    auto* gc = new QGridLayout(gbCall);
    lblAgentAvailableValue = figure(gbCall, gc, 0, "lblAgentAvailable", "Available", "lblAgentAvailableValue");
    lblAgentReadyValue = figure(gbCall, gc, 1, "lblAgentReady", "Ready", "lblAgentReadyValue");
    btnCall1 = new QPushButton(QStringLiteral("Make call"), gbCall);
    btnCall1->setObjectName(QStringLiteral("btnCall1"));
    btnCall1->setEnabled(false);
    gc->addWidget(btnCall1, 2, 0, 1, 2);
    // While a repeating enquiry waits for a ready agent: the cancel button over a busy bar.
    btnCancel1 = new QPushButton(QStringLiteral("Cancel enquiry"), gbCall);
    btnCancel1->setObjectName(QStringLiteral("btnCancel1"));
    btnCancel1->hide();
    btnCancel1->setEnabled(false);
    gc->addWidget(btnCancel1, 3, 0, 1, 2);
    pbCancelRepeat1 = new QProgressBar(gbCall);
    pbCancelRepeat1->setObjectName(QStringLiteral("pbCancelRepeat1"));
    // Minimum and maximum both 0 make Qt show a moving busy bar without a percentage.
    pbCancelRepeat1->setRange(0, 0);
    pbCancelRepeat1->setTextVisible(false);
    pbCancelRepeat1->setMaximumHeight(10);
    pbCancelRepeat1->setToolTip(QStringLiteral("Awaiting ready agent"));
    pbCancelRepeat1->hide();
    pbCancelRepeat1->setEnabled(false);
    gc->addWidget(pbCancelRepeat1, 4, 0, 1, 2);
    connect(btnCall1, &QPushButton::clicked, this, [this] { btnCall1Click(); });
    connect(btnCancel1, &QPushButton::clicked, this, [this] { btnCancel1Click(); });
    side->addWidget(gbCall);
    gbToQueue = new QGroupBox(tsComp);
    gbToQueue->setObjectName(QStringLiteral("gbToQueue"));
    auto* gq = new QGridLayout(gbToQueue);
    lblToQueueAvailableValue =
        figure(gbToQueue, gq, 0, "lblToQueueAvailable", "Available", "lblToQueueAvailableValue");
    lblToQueueQueueTimeValue =
        figure(gbToQueue, gq, 1, "lblToQueueQueueTime", "Queue time", "lblToQueueQueueTimeValue");
    lblToQueueQueuePosValue = figure(gbToQueue, gq, 2, "lblToQueueQueuePos", "Queue pos", "lblToQueueQueuePosValue");
    btnToQ1 = new QPushButton(QStringLiteral("To queue"), gbToQueue);
    btnToQ1->setObjectName(QStringLiteral("btnToQ1"));
    btnToQ1->setEnabled(false);
    gq->addWidget(btnToQ1, 3, 0, 1, 2);
    connect(btnToQ1, &QPushButton::clicked, this, [this] { btnToQ1Click(); });
    side->addWidget(gbToQueue);
    side->addStretch(1);
    mid->addLayout(side);
    v->addLayout(mid, 1);

    // Each start puts the single shot off by another 300 ms. Running quickly through ten rows thus
    // asks for the figures once, for the row where the mark comes to rest.
    tmrMarkedQueue = new QTimer(this);
    tmrMarkedQueue->setSingleShot(true);
    tmrMarkedQueue->setInterval(300);
    connect(tmrMarkedQueue, &QTimer::timeout, this, [this] { tmrMarkedQueueTimer(); });

    // activated reports the user's choice only, so setting the index in code does not refill the
    // grid through here.
    connect(cbSub1, &QComboBox::activated, this, [this] {
        FillQueueGrid(false);
        UpdateButtonHints();
    });
    // Typing does not search by itself; that waits for Return or the search button. Only an
    // emptied field refills at once, to bring back the full list.
    connect(edSearch, &QLineEdit::textEdited, this, [this](const QString& Text) {
        SetCompFocusRole(1);
        // Follows SetCompFocusRole because that updates the buttons and could set these again.
        // While text is typed, Return must start the search and not a call.
        btnCall1->setDefault(false);
        btnCall1->setEnabled(false);
        if (Text.isEmpty())
            FillQueueGrid(true);
    });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { FillQueueGrid(true); });
    connect(sbtnSearch, &QToolButton::clicked, this, [this] { FillQueueGrid(true); });
    connect(sbtnClearSearch, &QToolButton::clicked, this, [this] {
        if (!edSearch->text().isEmpty()) {
            edSearch->clear();
            // clear() raises no textEdited, so the refill has to be called here.
            FillQueueGrid(true);
        }
    });
    qxgQueue1->OnSelChanged = [this](QObject*) { qxgQueue1SelectionChanged(); };
    qxgQueue1->OnCellClick = [this](QObject*, int C, int R) {
        // Row 0 is the header, where a click must not toggle anything.
        if (C == 0 && R > 0)
            ToggleCompFavourite(R);
    };
    qxgQueue1->OnInfoTip = [this](QObject*, int C, int R, QString& Tip) {
        if (C > 0 && R > 0)
            Tip = qxgQueue1->Cells(C, R);
    };
    qxgQueue1->OnDrawCell = [](QObject*, int C, int R, const QRect&, TGridDrawState, QString& Text) {
        // The star and the kind's picture stand for the texts (kept for the screen reader and tips).
        if ((C == 0 || C == 1) && R > 0)
            Text.clear();
    };
    qxgQueue1->Grid->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        // This handler takes the place of the grid's own hook, so the frame's drawing has to be
        // called by hand. It comes first because the star, the kind's picture and the underlines
        // are painted over it.
        qxgQueue1->GridDrawCell(S, C, R, Rect, St);
        qxgQueue1GridDrawCell(C, R, Rect);
    };
    // A press on a frame or its label focuses the framed control.
    auto* press = new TCompFramePress(this, [this](QObject* O, QMouseEvent* E) {
        if (O == shpS1_r || O == lblSub1)
            shpS1_rMouseDown(E);
        else
            shpQ1_rMouseDown(E);
    });
    // One filter serves all four objects and tells them apart by the watched object. It has the
    // frame as its parent and goes away with it.
    for (QObject* o : std::initializer_list<QObject*>{shpS1_r, lblSub1, shpQ1_r, lblQueue})
        o->installEventFilter(press);
    PaintCompFrames();
    // The focus roles: the sub-area box 0, the search edit 1, the grid 2.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
        // Now is null when the application loses the focus, and the role then stays. It also stays
        // when a button takes the focus, so pressing the call button still acts on the control
        // used before.
        if (!Now || FDestroyed)
            return;
        if (Now == cbSub1)
            SetCompFocusRole(0);
        else if (Now == edSearch)
            SetCompFocusRole(1);
        else if (qxgQueue1->isAncestorOf(Now))
            SetCompFocusRole(2);
    });
}

TQxObject* TUniFinderFrm2::MarkedCompObject() const
{
    if (!qxgQueue1)
        return nullptr;
    // Row 0 is the header, and the current row may lie outside the rows of an empty grid. Both
    // give null, which callers treat as nothing marked.
    const int r = qxgQueue1->Grid->Row();
    return r > 0 && r < qxgQueue1->RowCount() ? qxgQueue1->QxObjects(r) : nullptr;
}

// Gathers the mode, search text, contact and favourites, lets CompetenceRows choose and order the
// rows, and writes them into the grid. It then marks the preferred row again. Focus says whether
// the keyboard focus may move with the result.
void TUniFinderFrm2::FillQueueGrid(bool Focus)
{
    if (!qxgQueue1 || FDestroyed)
        return;
    // The selection handler is muted during the refill, so the figures and buttons for the newly
    // marked row are brought up to date by this timer instead.
    tmrMarkedQueue->start();
    TCompFillInput in;
    in.Mode = rbShowSkills->isChecked()          ? csmSkills
              : rbShowQueues->isChecked()        ? csmQueues
              : rbShowOnlyQueueable->isChecked() ? csmQueueable
                                                 : csmAll;
    in.QueueableEnabled = rbShowOnlyQueueable->isEnabled();
    in.SearchText = edSearch->text();
    in.Contact = CompContact();
    in.Placement = CompPlacement();
    in.UserName = FSession.UserName;
    in.FavouriteQueues = FFavouriteQueues;
    in.FavouriteSkills = FFavouriteSkills;
    // These run parallel to in.Queues and in.Skills, so the Source index of a result row finds its
    // object. Entries must be added to both or to neither: if the second entry is no TDomain, the
    // third gets index 1 in both lists.
    QList<TQxObject*> queues, skills;
    if (auto* sub = static_cast<TSubArea*>(cbSub1->currentData().value<void*>())) {
        for (int i = 0; i < sub->Domains().Count(); ++i)
            if (auto* d = dynamic_cast<TDomain*>(sub->Domains().Objects(i))) {
                queues << d;
                in.Queues << CompQueueOf(*d);
            }
        for (int i = 0; i < sub->Skills().Count(); ++i)
            if (TQxObject* s = sub->Skills().Objects(i)) {
                skills << s;
                in.Skills << TCompSkill{s->DBName(), s->GuiName()};
            }
    }
    const QList<TCompRow> rows = CompetenceRows(in);
    // Keeps qxgQueue1SelectionChanged quiet. Otherwise the mark's moves during the refill would
    // overwrite FPrefQueue1, which the search below depends on.
    FFillingQueue = true;
    qxgQueue1->BeginUpdate(true);
    qxgQueue1->Clear();
    for (const TCompRow& r : rows) {
        // The personal queue comes from the frame itself; the other kinds are looked up by index,
        // where value() gives null instead of failing when the index is out of range.
        TQxObject* o = r.Kind == crkPersonal ? FPersonalQ.get()
                       : r.Kind == crkQueue  ? queues.value(r.Source)
                                             : skills.value(r.Source);
        const int row = qxgQueue1->AddRow(o);
        qxgQueue1->SetCell(0, row, r.Star);
        qxgQueue1->SetCell(1, row, r.Type);
        qxgQueue1->SetCell(2, row, r.Name);
        qxgQueue1->SetCell(3, row, r.Description);
    }
    int mark = -1;
    // Looks for the row marked before the refill, by name, because the row numbers have changed.
    // The search runs from the bottom up, so among equal names the lowest row is taken; with no
    // hit, mark stays -1 and the grid goes to its top.
    for (int r = qxgQueue1->RowCount() - 1; r >= 1; --r)
        if (TQxObject* o = qxgQueue1->QxObjects(r); o && o->DBName() == FPrefQueue1) {
            mark = r;
            break;
        }
    qxgQueue1->EndUpdate(true, false);
    if (mark > 0)
        qxgQueue1->GoToCell(qxgQueue1->Grid->Col(), mark);
    else
        qxgQueue1->GoToTop();
    FFillingQueue = false;
    // The focus moves only while this tab is shown. A single hit takes it to the grid, ready for a
    // call; none or several leave it in the search field for a better word.
    if (pcTabs->currentWidget() == tsComp && Focus) {
        if (!rows.isEmpty() && rows.size() == 1) {
            // The role is set explicitly because focusChanged stays silent if the widget already
            // has the focus.
            SetCompFocusRole(2);
            qxgQueue1->SetFocus();
        } else {
            SetCompFocusRole(1);
            edSearch->setFocus();
        }
    }
}

void TUniFinderFrm2::radioButtonClick(QRadioButton* Button)
{
    if (Button == rbShowAll) {
        FDefaultShowMode = 1;
        lblQueue->setText(QStringLiteral("Queues and skills"));
    } else if (Button == rbShowSkills) {
        FDefaultShowMode = 2;
        lblQueue->setText(QStringLiteral("Skills"));
    } else if (Button == rbShowQueues) {
        FDefaultShowMode = 3;
        lblQueue->setText(QStringLiteral("Queues"));
    } else {
        // The queueable mode is deliberately not stored in FDefaultShowMode, so
        // UpdateCompetenceButtons can return to the last ordinary mode once queueing is no longer
        // possible.
        lblQueue->setText(QStringLiteral("Queues"));
    }
    FillQueueGrid(false);
    UpdateButtonHints();
}

// Records which control the call and queue buttons refer to, then brings the frames, figures,
// hints and buttons into line with it. The role outlasts the keyboard focus. A repeated call with
// the same role still refreshes everything except the grid's drawing.
void TUniFinderFrm2::SetCompFocusRole(int Area)
{
    if (!qxgQueue1 || FDestroyed)
        return;
    const int old = FCompTarget;
    FCompTarget = Area;
    PaintCompFrames();
    // The look of the selection depends on role 2 alone, so a change between the sub-area box and
    // the search field needs no repaint of the grid.
    if (old != Area && (old == 2 || Area == 2))
        qxgQueue1->Invalidate();
    // During a search no row counts as chosen, so the figures of the last one must not stay on
    // display.
    if (Area == 1)
        for (QLabel* l : {lblAgentAvailableValue, lblAgentReadyValue, lblToQueueAvailableValue,
                          lblToQueueQueueTimeValue, lblToQueueQueuePosValue})
            l->setText(QStringLiteral("-"));
    // No queue is named here, so only the agents of the sub-area as a whole are in question.
    if (Area == 0)
        RequestQueueFigures(QString());
    else if (Area == 2)
        if (TQxObject* o = MarkedCompObject())
            RequestQueueFigures(o->DBName());
    UpdateButtonHints();
    UpdateButtons();
}

void TUniFinderFrm2::PaintCompFrames()
{
    if (!shpS1_r)
        return;
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor brush = ColorToQColor(BlendColors(QColorToColor(highlight), QColorToColor(FTabBG), 64));
    // The search field has no frame of its own, so with role 1 both frames are drawn cold.
    const std::pair<TFinderShape*, int> frames[] = {{shpS1_r, 0}, {shpQ1_r, 2}};
    for (const auto& [shape, area] : frames) {
        const bool on = area == FCompTarget;
        shape->SetPenColor(on ? FLineClr : FColdLineClr);
        shape->SetBrushColor(on ? brush : QColor());
    }
    // Outside its focus role the grid shows no selection unless it has the focus.
    qxgQueue1->SetHideSelectionInvisible(FCompTarget != 2);
}

void TUniFinderFrm2::shpS1_rMouseDown(QMouseEvent* E)
{
    if (PlainLeftPress(E))
        cbSub1->setFocus(Qt::MouseFocusReason);
}

void TUniFinderFrm2::shpQ1_rMouseDown(QMouseEvent* E)
{
    if (PlainLeftPress(E))
        qxgQueue1->SetFocus();
}

void TUniFinderFrm2::qxgQueue1SelectionChanged()
{
    // Moves made by FillQueueGrid are not the user's choice and must change neither the preferred
    // row nor the buttons.
    if (FDestroyed || FFillingQueue)
        return;
    // With nothing marked the earlier name is kept, so that row is marked again once a later
    // refill contains it.
    if (TQxObject* o = MarkedCompObject())
        FPrefQueue1 = o->DBName();
    UpdateButtons();
    UpdateButtonHints();
    // The request waits for the timer, so passing over rows does not send one message each.
    tmrMarkedQueue->start();
}

void TUniFinderFrm2::tmrMarkedQueueTimer()
{
    if (FDestroyed)
        return;
    UpdateButtons();
    if (TQxObject* o = MarkedCompObject())
        RequestQueueFigures(o->DBName());
}

void TUniFinderFrm2::ToggleCompFavourite(int Row)
{
    TQxObject* o = qxgQueue1->QxObjects(Row);
    if (!o)
        return;
    // A reference, so the member list itself is changed. The personal queue is a TDomain as well
    // and is therefore kept among the favourite queues.
    QStringList& favs = dynamic_cast<TDomain*>(o) ? FFavouriteQueues : FFavouriteSkills;
    // The returned text goes into the cell, where it serves both as the drawing's state and as the
    // sort key.
    qxgQueue1->SetCell(0, Row, CompToggleFavourite(favs, o->DBName()));
    // A new star moves the row only when the grid is sorted by stars; with any other sort column
    // the order still holds.
    if (qxgQueue1->SortColumn() == 0)
        qxgQueue1->Sort(0, qxgQueue1->SortForward());
    qxgQueue1->InvalidateRow(Row);
}

void TUniFinderFrm2::qxgQueue1GridDrawCell(int ACol, int ARow, const QRect& Rect)
{
    QPainter* canvas = qxgQueue1->Grid->Canvas();
    if (!canvas || ARow < 1)
        return;
    if (ACol == 0) {
        // The cell's text holds the state: "0" is a favourite and is drawn filled, any other text
        // as an outline.
        DrawStar(*canvas, Rect, qxgQueue1->Cells(0, ARow) == QLatin1StringView("0"));
    } else if (ACol == 1) {
        TQxObject* o = qxgQueue1->QxObjects(ARow);
        if (!o)
            return;
        // A queue: the main window's icon of its kind, centred; a skill: the skill picture.
        if (const auto* d = dynamic_cast<const TDomain*>(o)) {
            IWaitingListsHost* host = WaitingListsHost();
            // Without a host the pixmap is null and the cell stays without a picture.
            const QPixmap icon =
                host ? host->DomainIcon(d->Media(), d->Direction(), d->Distribution(), QString()) : QPixmap();
            if (!icon.isNull())
                canvas->drawPixmap(Rect.left() + (Rect.width() - icon.width()) / 2,
                                   Rect.top() + (Rect.height() - icon.height()) / 2, icon);
        } else {
            // Places the picture 2 pixels left of the centre: in a column 22 wide, (22 - 12) / 2 -
            // 2 puts it 3 pixels from the edge. The height shrinks with low rows.
            DrawSkill(*canvas, QRect(Rect.left() + (Rect.width() - 12) / 2 - 2, Rect.top() + 2, 12,
                                     std::min(12, Rect.height() - 3)));
        }
    } else if ((ACol == 2 || ACol == 3) && !edSearch->text().isEmpty()) {
        // The matched beginnings of the words underlined twice.
        const QStringList words = CompSearchWords(edSearch->text());
        const QString text = qxgQueue1->Cells(ACol, ARow);
        const QFontMetrics fm(qxgQueue1->Grid->font());
        // Walks along the text word by word. In "North Desk" with the search word "de", x first
        // passes the width of "North " and then "De" is underlined.
        int x = Rect.left() + 2;
        const int base = Rect.bottom() - 2;
        canvas->save();
        canvas->setPen(QColor(0x80, 0x80, 0x80));
        // Empty parts are kept by the split, so each extra space still moves x on and the lines
        // stay under their words.
        for (const QString& w : text.split(QLatin1Char(' '))) {
            for (const QString& s : words)
                if (w.startsWith(s, Qt::CaseInsensitive)) {
                    const int len = fm.horizontalAdvance(w.left(s.size()));
                    canvas->drawLine(x, base, x + len, base);
                    canvas->drawLine(x, base - 2, x + len, base - 2);
                    // One matching search word is enough; a second would draw its lines over the
                    // first.
                    break;
                }
            // Advances for unmatched words too, since x must stay at the start of the next word.
            x += fm.horizontalAdvance(w + QLatin1Char(' '));
        }
        canvas->restore();
    }
}

// Prefers the main contact and falls back on the active one. With neither, Present stays unset and
// CompetenceRows sees that there is nothing to place.
TCompContact TUniFinderFrm2::CompContact() const
{
    TCompContact c;
    const TCurrentContactList* list = FSession.Contacts ? FSession.Contacts() : nullptr;
    const TQxContact* k = list ? list->MainContact() : nullptr;
    if (!k)
        k = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (k) {
        c.Present = true;
        c.Type = k->CurrentContactsType();
        c.Media = k->Media();
    }
    return c;
}

TCompPlacement TUniFinderFrm2::CompPlacement() const
{
    // The two tests treat a missing callback in opposite ways: a function counts as active without
    // FuncActive, while a right counts as denied without CanUse.
    const auto active = [this](TAgentFunction F) { return !FSession.FuncActive || FSession.FuncActive(F); };
    const auto can = [this](const char* F) { return FSession.CanUse && FSession.CanUse(QLatin1String(F)); };
    // Any one of the three placing functions is enough for the first value; the rights for calls
    // and chats are passed on separately.
    return {active(afPlaceInQueue) || active(afPlaceInInqPQ) || active(afPlaceInPQ), can("placeInQCall"),
            can("placeInQChat")};
}

// Asks for two sets of figures: those of the queue, answered through SetQueueInfo, and the agents
// available, answered through SetInquiryAgentInfo. Where a question makes no sense for the present
// contact or row, its labels are reset, so no figures of an earlier row remain.
void TUniFinderFrm2::RequestQueueFigures(const QString& RecordId)
{
    if (FDestroyed)
        return;
    const bool compTab = pcTabs && pcTabs->currentWidget() == tsComp;
    const TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    // The queue: on the Competence tab the marked row, on the Person tab the marked queue person's.
    const TDomain* queue = nullptr;
    QString skill;
    if (compTab) {
        // The name must still be that of the marked row; otherwise neither queue nor skill is set.
        // A marked skill leaves queue null and is passed on by its name.
        if (TQxObject* o = MarkedCompObject(); o && o->DBName() == RecordId) {
            queue = dynamic_cast<const TDomain*>(o);
            if (!queue)
                skill = o->DBName();
        }
    } else {
        queue = FindQueue(RecordId);
    }
    TCompContact contact;
    if (active)
        contact = {true, active->CurrentContactsType(), active->Media()};
    // The personal queue was made by this frame, so no queue figures are requested for it and its
    // name is left out of the agent request below.
    const bool personal = queue && queue == FPersonalQ.get();
    if (queue && !personal && active && FSession.Send) {
        const TCompQueue q = CompQueueOf(*queue);
        // Figures are fetched only for a queue that may take the active contact, by the same rule
        // that enables the queue button.
        if (CompCanPlaceInQueue(CompPlacement(), contact, &q)) {
            FSession.Send(std::make_unique<MGetQueueInfo>(QStringList{queue->DBName()}, CompQueueFigureParameters()));
        } else if (lblToQueueAvailableValue) {
            ShowCompQueueFigures(TCompQueueFigures{});
        }
    } else if (lblToQueueAvailableValue) {
        ShowCompQueueFigures(TCompQueueFigures{});
    }
    // With no active contact there is no enquiry to make, so the agent figures go back to dashes.
    if (active) {
        RequestInquiryAgentInfo(queue && !personal ? queue->DBName() : QString(), skill);
    } else if (lblAgentAvailableValue) {
        lblAgentAvailableValue->setText(QStringLiteral("-"));
        lblAgentReadyValue->setText(QStringLiteral("-"));
    }
}

void TUniFinderFrm2::RequestInquiryAgentInfo(const QString& Queue, const QString& Skill)
{
    const bool compTab = pcTabs && pcTabs->currentWidget() == tsComp;
    QString sub;
    if (compTab && cbSub1)
        if (TQxObject* s = static_cast<TQxObject*>(cbSub1->currentData().value<void*>()))
            sub = s->DBName();
    // The rules decide whether a request makes sense for this tab, role and selection. An empty
    // result means it does not, and the labels are reset instead of waiting for an answer.
    const auto req = CompAgentRequest(compTab, FCompTarget, sub, cbSub1 ? cbSub1->currentIndex() : 0, Queue, Skill);
    if (req) {
        if (FSession.Send)
            FSession.Send(std::make_unique<MGetInquiryAgentInfo>(req->SubArea, req->Domain, req->Skill));
    } else if (lblAgentAvailableValue) {
        lblAgentAvailableValue->setText(QStringLiteral("-"));
        lblAgentReadyValue->setText(QStringLiteral("-"));
    }
}

void TUniFinderFrm2::ShowCompQueueFigures(const TCompQueueFigures& F)
{
    // The labels are used without a test, so callers must make sure that the tab has been created.
    lblToQueueAvailableValue->setText(F.Available);
    lblToQueueQueueTimeValue->setText(F.QueueTime);
    lblToQueueQueuePosValue->setText(F.QueuePos);
}

// Takes over the list of queue figures and shows those of the queue marked now. The mark may have
// moved since the request, so the answer is matched by name and not by its order of arrival.
void TUniFinderFrm2::SetQueueInfo(std::unique_ptr<TQxObjectList> Queues)
{
    if (!Queues)
        return;
    const bool compTab = pcTabs && pcTabs->currentWidget() == tsComp;
    QString wanted;
    if (compTab) {
        if (auto* d = dynamic_cast<TDomain*>(MarkedCompObject()))
            wanted = d->DBName();
    } else if (auto* qp = dynamic_cast<TQxDomainPerson*>(MarkedPerson())) {
        // On the other tab the figures belong to the marked queue person, which names its queue by
        // its record id.
        wanted = qp->RecordID();
    }
    std::optional<TCompQueueFigures> found;
    for (int i = 0; i < Queues->Count(); ++i) {
        auto* info = dynamic_cast<TDomainInfo*>(Queues->Objects(i));
        if (info && !wanted.isEmpty() && info->DBName() == wanted) {
            // Copies the figures into a value of its own, which is still usable after the list is
            // freed below.
            found = CompQueueFigures(true, info->NumberOfAvailableAgents(), info->EstQueueTime(),
                                     info->EstQueuePosition());
            break;
        }
    }
    // Freed before the test of FDestroyed, so the objects are released on that path too.
    TQxObjectList::FreeAll(Queues);
    if (FDestroyed)
        return;
    if (compTab) {
        // Figures appear only while the grid has the focus role. An answer that arrives after a
        // change to the search field leaves the labels at their defaults.
        ShowCompQueueFigures(FCompTarget == 2 && found ? *found : TCompQueueFigures{});
    } else if (found) {
        // Slots 5 to 7 hold the queue's figures; SetInquiryAgentInfo fills 1 and 2 of the same
        // array. With no match the earlier values stay.
        FDetailsFigures[5] = found->Available;
        FDetailsFigures[6] = found->QueueTime;
        FDetailsFigures[7] = found->QueuePos;
        ShowDetailsFigures();
    }
}

// Takes the answer to RequestInquiryAgentInfo. The names it brings back tell what was asked, so it
// can be compared with what is marked now.
void TUniFinderFrm2::SetInquiryAgentInfo(const QString& SubAreaName, const QString& DomainName,
                                         const QString& SkillName, int AgentsNonPaused, int ReadyAgents)
{
    if (FDestroyed)
        return;
    const bool compTab = pcTabs && pcTabs->currentWidget() == tsComp;
    if (compTab) {
        QString sub, queue, skill;
        if (auto* s = static_cast<TQxObject*>(cbSub1->currentData().value<void*>()))
            sub = s->DBName();
        // The conditional yields one of the two variables itself, so the name lands in queue or in
        // skill and the other stays empty.
        if (TQxObject* o = MarkedCompObject())
            (dynamic_cast<TDomain*>(o) ? queue : skill) = o->DBName();
        // An answer for a row or sub-area that is no longer marked is dropped, and the labels keep
        // what they show.
        if (CompAgentReplyMatches(SubAreaName, DomainName, SkillName, sub, queue, skill)) {
            lblAgentAvailableValue->setText(CompFigureText(AgentsNonPaused));
            lblAgentReadyValue->setText(CompFigureText(ReadyAgents));
        }
    } else if (auto* qp = dynamic_cast<TQxDomainPerson*>(MarkedPerson()); qp && qp->RecordID() == DomainName) {
        FDetailsFigures[1] = CompFigureText(AgentsNonPaused);
        FDetailsFigures[2] = CompFigureText(ReadyAgents);
        ShowDetailsFigures();
    }
}

void TUniFinderFrm2::ShowDetailsFigures()
{
    // The details grid is the details page's; the values are kept for it (DetailsFigure).
}

// Collects the state of the contact, the rights and the marked row, lets CompetenceButtons decide,
// and applies the result. The decision itself uses no widget, so a new condition belongs in the
// input and the rules and not here.
void TUniFinderFrm2::UpdateCompetenceButtons()
{
    if (!btnCall1 || FDestroyed)
        return;
    if (pcTabs && pcTabs->currentWidget() == tsComp)
        ShowCompetenceCallButtons();
    TCompButtonInput in;
    const TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (active)
        in.Contact = {true, active->CurrentContactsType(), active->Media()};
    in.LightMode = FSession.LightMode && FSession.LightMode();
    // A missing callback counts as permission here, whereas CanUse and LightMode below and above
    // count as false when missing.
    const auto fn = [this](TAgentFunction F) { return !FSession.FuncActive || FSession.FuncActive(F); };
    in.CreateCallOrInquiry = fn(afCreateCall) || fn(afInitiateInquiry);
    in.Target = FCompTarget;
    TQxObject* o = MarkedCompObject();
    in.RowMarked = o != nullptr;
    const auto* d = dynamic_cast<const TDomain*>(o);
    // The personal queue is tested before the general case because it is a TDomain too. With no
    // row marked the kind is only a filler, and RowMarked tells the rules so.
    in.MarkedKind = !o ? crkQueue : o == FPersonalQ.get() ? crkPersonal : d ? crkQueue : crkSkill;
    in.CanCallInqByReq = FSession.CanUse && FSession.CanUse(QStringLiteral("inquiryByAGS"));
    // Skills cannot be placed into, so for them CanPlaceMarked keeps its default.
    if (d) {
        const TCompQueue q = CompQueueOf(*d);
        in.CanPlaceMarked = CompCanPlaceInQueue(CompPlacement(), in.Contact, &q);
    }
    in.CanHaveDefaultBtn = FCanHaveDefaultBtn;
    const TCompButtons b = CompetenceButtons(in);
    // Leaves the queueable mode before its button is disabled, since otherwise a disabled choice
    // would stay checked. FDefaultShowMode 1 leads back to all, 2 to skills and 3 to queues.
    if (!b.QueueableEnabled && rbShowOnlyQueueable->isChecked())
        (FDefaultShowMode == 1 ? rbShowAll : FDefaultShowMode == 2 ? rbShowSkills : rbShowQueues)->setChecked(true);
    rbShowOnlyQueueable->setEnabled(b.QueueableEnabled);
    btnCall1->setEnabled(b.Call);
    btnToQ1->setEnabled(b.ToQueue);
    // Figures beside a disabled queue button would suggest a choice that is not there.
    if (!b.ToQueue)
        ShowCompQueueFigures(TCompQueueFigures{});
    btnCall1->setDefault(b.CallDefault);
}

void TUniFinderFrm2::UpdateButtonHints()
{
    if (!btnCall1 || FDestroyed)
        return;
    TCompHintInput in;
    in.Target = FCompTarget;
    in.SubAreaIndex = cbSub1->currentIndex();
    in.SubAreaText = cbSub1->currentText();
    TQxObject* o = MarkedCompObject();
    in.RowMarked = o != nullptr;
    if (const auto* d = dynamic_cast<const TDomain*>(o)) {
        // The pointer comparison separates the personal queue from ordinary ones, which the cast
        // alone cannot do.
        in.MarkedKind = o == FPersonalQ.get() ? crkPersonal : crkQueue;
        in.QueueAlternateText = d->GetAlternateText();
        in.QueueDistribution = d->Distribution();
    } else if (o) {
        in.MarkedKind = crkSkill;
        in.SkillName = o->GuiName();
    }
    in.InitiateInquiry = !FSession.FuncActive || FSession.FuncActive(afInitiateInquiry);
    const TCompHints h = CompetenceHints(in);
    // No value means that the hint is to stay as it is; it is not the same as an empty hint, which
    // would clear it.
    if (h.ToQueue) {
        FCompToQueueHint = *h.ToQueue;
        btnToQ1->setToolTip(FCompToQueueHint);
    }
    // Stored before the last call, because ShowCompetenceHintInCallInfo reads the member and not
    // the tooltip.
    FCompCallHint = h.Call;
    btnCall1->setToolTip(h.Call);
    ShowCompetenceHintInCallInfo();
}

void TUniFinderFrm2::ShowCompetenceHintInCallInfo()
{
    if (!sgAttCallInfo2)
        return;
    const bool compTab = pcTabs && pcTabs->currentWidget() == tsComp;
    const TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!compTab) {
        // On other tabs only the tooltip is removed; the cells are left to whoever fills them
        // there.
        sgAttCallInfo2->setToolTip(QString());
        return;
    }
    // A paired contact id below 1 means there is no second contact. Only then may the hint take
    // over the cells; with a pair their content is kept.
    if (active && active->PairedContactId() < 1) {
        for (int r = 0; r < sgAttCallInfo2->RowCount(); ++r)
            sgAttCallInfo2->SetCells(0, r, QString());
        // ShowCompetenceCallButtons gives the cancel button a tooltip only while an enquiry
        // repeats, so a filled one is the sign that it should replace the call hint.
        const QString text = btnCancel1 && !btnCancel1->toolTip().isEmpty() ? btnCancel1->toolTip() : FCompCallHint;
        sgAttCallInfo2->SetCells(0, 0, text);
        sgAttCallInfo2->SetRowCount(1);
        // Comes after the text and the row count are set, since the height is worked out from the
        // cell's content.
        FitRowHeightToText(sgAttCallInfo2, 0, 0);
        sgAttCallInfo2->setToolTip(text);
    } else {
        sgAttCallInfo2->setToolTip(QString());
    }
}

void TUniFinderFrm2::ShowCompetenceCallButtons()
{
    // Here a missing callback means no repeat is running, unlike the tests where it counts as
    // permission.
    const bool repeating = FSession.FuncActive && FSession.FuncActive(afCancelRepeat);
    // Leaves the cancel button to the other page while btnCancel2 is on show. isHidden tells
    // whether the button itself was hidden and does not depend on its page being visible.
    if (repeating && (!btnCancel2 || btnCancel2->isHidden())) {
        btnCall1->hide();
        btnCancel1->show();
        btnCancel1->setEnabled(true);
        btnCancel1->setDefault(true);
        // Also serves as the mark by which ShowCompetenceHintInCallInfo knows that an enquiry is
        // repeating, so it must be emptied again below.
        btnCancel1->setToolTip(btnCancel1->text());
        pbCancelRepeat1->show();
        pbCancelRepeat1->setEnabled(true);
    } else {
        btnCancel1->hide();
        btnCancel1->setEnabled(false);
        btnCancel1->setDefault(false);
        btnCancel1->setToolTip(QString());
        pbCancelRepeat1->hide();
        pbCancelRepeat1->setEnabled(false);
        btnCall1->show();
        const bool inquiry = !FSession.FuncActive || FSession.FuncActive(afInitiateInquiry);
        btnCall1->setText(inquiry ? QStringLiteral("Enquiry") : QStringLiteral("Make call"));
    }
}

void TUniFinderFrm2::btnCall1Click()
{
    // The sub-area and the marked row are read when the operation runs.
    RunAfterMailReply([this] { CallByRequirement(); });
}

void TUniFinderFrm2::CallByRequirement()
{
    QString sub, domain, skill;
    // The first entry, like an empty box, sends no sub-area: index 0 leaves sub empty and index 1
    // sends the name of the second entry.
    if (cbSub1->currentIndex() > 0)
        if (auto* s = static_cast<TQxObject*>(cbSub1->currentData().value<void*>()))
            sub = s->DBName();
    // A row counts only while the grid has the focus role. After typing a search or choosing a
    // sub-area, the call goes out without queue and skill even though a row is still marked.
    if (FCompTarget == 2)
        if (TQxObject* o = MarkedCompObject())
            (dynamic_cast<TDomain*>(o) ? domain : skill) = o->DBName();
    if (FCallActions.MakeCallByRequirement)
        FCallActions.MakeCallByRequirement(sub, domain, QString(), skill);
}

void TUniFinderFrm2::btnToQ1Click()
{
    RunAfterMailReply([this] {
        // Changed user data is committed first, so that it is not left behind when the contact
        // moves into the queue.
        if (FCallActions.CommitUdataChanges)
            FCallActions.CommitUdataChanges();
        // The commit may have run long enough for the frame to be closed, so its state is tested
        // again before the rows are read.
        if (!FDestroyed)
            PlaceInCompetenceQueue();
    });
}

void TUniFinderFrm2::PlaceInCompetenceQueue()
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    const auto* queue = dynamic_cast<const TDomain*>(MarkedCompObject());
    // The contact may have ended or the mark moved to a skill since the click; then nothing is
    // sent.
    if (!c || !queue)
        return;
    const bool personal = queue == FPersonalQ.get();
    // For the personal queue no queue name is handed over; the plan then works from the user's
    // name.
    const TQueuePlan q = PlanQueueChosen(personal, FSession.UserName, personal ? QString() : queue->DBName());
    auto m = std::make_unique<MPlaceInQueue>(c->ContactId(), q.Domain, q.AgentName, q.WithRecall,
                                             q.SuppressDirectRecall);
    // The wait may outlive the contact and the rows: nothing read before it is used after it.
    SendAndWait(std::move(m));
}

void TUniFinderFrm2::btnCancel1Click()
{
    // Events run during the wait and may delete the frame. The guarded pointer turns null then,
    // and it has to be tested before FDestroyed, which is itself a member.
    QPointer<TUniFinderFrm2> self(this);
    if (FSession.FuncActive && FSession.FuncActive(afCancelRepeat)) {
        auto m = std::make_unique<MCancelRepeat>();
        SendAndWait(std::move(m));
    }
    if (!self || FDestroyed)
        return;
    UpdateButtons();
    // The cancel button has just been hidden, so the focus goes to the call button that took its
    // place, provided it can be used.
    if (!btnCall1->isHidden() && btnCall1->isEnabled())
        btnCall1->setFocus();
}

void TUniFinderFrm2::LoadCompetenceConfig(const TFinderConfig& Config)
{
    if (!qxgQueue1)
        return;
    // Set before the refill below, which copies both lists to work out the stars.
    FFavouriteQueues = Config.FavouriteQueues;
    FFavouriteSkills = Config.FavouriteSkills;
    // Radio buttons checked in code raise no click: the grid is refilled once below.
    rbShowOnlyQueueable->setChecked(false);
    (Config.ShowSkills ? rbShowSkills : Config.ShowQueues ? rbShowQueues : rbShowAll)->setChecked(true);
    FDefaultShowMode = Config.ShowSkills ? 2 : Config.ShowQueues ? 3 : 1;
    lblQueue->setText(Config.ShowSkills   ? QStringLiteral("Skills")
                      : Config.ShowQueues ? QStringLiteral("Queues")
                                          : QStringLiteral("Queues and skills"));
    // Without saved sizes the sub-area, the marked queue, the widths and the sort keep the values
    // given when the tab was created.
    if (Config.Sized) {
        // The last entry below the first with that name, else the first; without its change event.
        int sub = 0;
        for (int i = cbSub1->count() - 1; i >= 1; --i)
            if (auto* o = static_cast<TQxObject*>(cbSub1->itemData(i).value<void*>());
                o && o->DBName() == Config.Sub1) {
                sub = i;
                break;
            }
        const QSignalBlocker block(cbSub1);
        cbSub1->setCurrentIndex(cbSub1->count() > 0 ? sub : -1);
        // The refill marks the saved queue without the grid's selection event.
        FPrefQueue1 = Config.Q1;
        QList<int> current;
        // Leaves out the last column, which is the elastic one. SaveCompetenceConfig uses the same
        // range, and the two must agree.
        for (int c = 0; c + 1 < qxgQueue1->ColCount(); ++c)
            current << qxgQueue1->Grid->ColWidths(c);
        // The present widths are handed over along with the saved text, so the reader has values
        // to fall back on.
        const QList<int> widths = ReadQueueColumnWidths(Config.QCol, current);
        for (int c = 0; c < widths.size(); ++c)
            qxgQueue1->Grid->SetColWidths(c, widths[c]);
    }
    FillQueueGrid(false);
    // Sorted last, when the rows are there. The range test rejects a saved column number that this
    // grid does not have.
    if (Config.Sized && Config.SColQueues >= 0 && Config.SColQueues < qxgQueue1->ColCount())
        qxgQueue1->Sort(Config.SColQueues, Config.SAscQueues);
}

void TUniFinderFrm2::SaveCompetenceConfig(TFinderConfig& Config) const
{
    if (!qxgQueue1)
        return;
    Config.FavouriteQueues = FFavouriteQueues;
    Config.FavouriteSkills = FFavouriteSkills;
    // With the queueable mode checked all three flags are saved as false, and loading them then
    // selects the "All" mode.
    Config.ShowAll = rbShowAll->isChecked();
    Config.ShowSkills = rbShowSkills->isChecked();
    Config.ShowQueues = rbShowQueues->isChecked();
    const auto* sub = static_cast<TQxObject*>(cbSub1->currentData().value<void*>());
    // Saved by name and not by position, so the choice survives changes in the order of the
    // sub-areas.
    Config.Sub1 = sub ? sub->DBName() : QString();
    const TQxObject* marked = MarkedCompObject();
    // With no row marked an empty name is saved, not the last preferred one.
    Config.Q1 = marked ? marked->DBName() : QString();
    QStringList widths;
    for (int c = 0; c + 1 < qxgQueue1->ColCount(); ++c)
        widths << QString::number(qxgQueue1->Grid->ColWidths(c));
    Config.QCol = JoinFinderList(widths);
    Config.SColQueues = qxgQueue1->SortColumn();
    Config.SAscQueues = qxgQueue1->SortForward();
}
