// Around the person search: the status bar's source images and hints, the search indicator's
// frames, the presence refresh of the result, phonetic search, the directory chooser, find-same
// and clearing the search.
#include "agent/gui/finder/UniFinderFrame.h"
#include "gui/typing/SmartBoxFrame.h"
#include "agent/gui/finder/UniFinderRows.h"

#include "agent/link/EngineMessagesU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

namespace
{

// Builds and runs the controls around the person search: the painted source images with their
// hints, the animated indicator, the presence refresh, the directory chooser and the find-same
// items. CreateSearchExtras makes and connects the widgets, and the other methods are mostly their
// handlers. Source states in FSources decide what the status bar paints and which hint it shows,
// so code that changes a state calls for a repaint afterwards. Phonetic search, directory choice
// and find-same set their own state first and then clear the result or start a search with it.
constexpr int SourceImageWidth = 16;
// Shared by the menu entry and by the find button while phonetic search applies.
const QString PhoneticHint = QStringLiteral("Name matching is done phonetically in Marvin.");

// Runs the handlers on the watched widget's paint (after its own) and mouse moves.
class TWidgetHooks : public QObject
{
public:
    std::function<void(QPainter&)> OnPaint;
    std::function<void(int X)> OnMouseMove;
    using QObject::QObject;
    // Objects passed in are cast to QWidget without a test, so the filter may be installed on
    // widgets only. Mouse moves are reported and then passed on, whereas paint events are used up
    // here.
    bool eventFilter(QObject* O, QEvent* E) override
    {
        auto* w = static_cast<QWidget*>(O);
        if (E->type() == QEvent::Paint && OnPaint) {
            // The filter is taken off while the event is sent again, otherwise that call would
            // land here and recurse without end. The widget thus paints itself first and OnPaint
            // draws over it. Returning true stops a second delivery, which would paint over the
            // additions.
            w->removeEventFilter(this);
            QCoreApplication::sendEvent(w, E);
            w->installEventFilter(this);
            QPainter p(w);
            OnPaint(p);
            return true;
        }
        if (E->type() == QEvent::MouseMove && OnMouseMove)
            OnMouseMove(static_cast<QMouseEvent*>(E)->position().toPoint().x());
        return QObject::eventFilter(O, E);
    }
};

// The source images: this system's people, the address book, a directory.
void DrawSourceImage(QPainter& P, QPoint At, TPersonDataSource S)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.translate(At);
    if (S == dsAgent || S == dsDomain) {
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(40, 100, 180));
        P.drawEllipse(QRectF(5, 1, 6, 6));
        P.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    } else if (S == dsPhoneBook) {
        P.setPen(QColor(90, 60, 30));
        P.setBrush(QColor(200, 150, 90));
        P.drawRect(QRectF(3.5, 1.5, 10, 13));
        P.drawLine(QPointF(5.5, 1.5), QPointF(5.5, 14.5));
    } else {
        P.setPen(QColor(60, 60, 60));
        P.setBrush(QColor(230, 230, 200));
        P.drawRect(QRectF(1.5, 4.5, 12, 9));
        P.drawRect(QRectF(3.5, 2.5, 12, 9));
    }
    P.restore();
}

enum TSourceOverlay { soNone, soError, soClock, soWarning };

// Draws a mark in a 7 by 7 box at At; the warning triangle is the default branch, as soNone has
// already returned.
void DrawOverlay(QPainter& P, QPoint At, TSourceOverlay O)
{
    if (O == soNone)
        return;
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.translate(At);
    switch (O) {
    case soError:
        P.setPen(QPen(QColor(200, 0, 0), 2));
        P.drawLine(QPointF(1, 1), QPointF(6, 6));
        P.drawLine(QPointF(6, 1), QPointF(1, 6));
        break;
    case soClock:
        P.setPen(QColor(0, 0, 0));
        P.setBrush(Qt::white);
        P.drawEllipse(QRectF(0.5, 0.5, 6, 6));
        P.drawLine(QPointF(3.5, 3.5), QPointF(3.5, 1.5));
        P.drawLine(QPointF(3.5, 3.5), QPointF(5, 3.5));
        break;
    default: {
        QPainterPath tri;
        tri.moveTo(3.5, 0);
        tri.lineTo(7, 7);
        tri.lineTo(0, 7);
        tri.closeSubpath();
        P.fillPath(tri, QColor(240, 190, 0));
        P.setPen(Qt::black);
        P.drawLine(QPointF(3.5, 2.5), QPointF(3.5, 4.5));
        break;
    }
    }
    P.restore();
}

// The search indicator's frames: a magnifier whose lens sweeps with the frame (0 at rest); the
// phonetic mark at the bottom while phonetic search is on.
QPixmap SearchFramePixmap(int Frame, bool Phonetic)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = Frame * 2 * M_PI / 10;
    const QPointF c(7 + 2 * std::cos(a), 6 + 2 * std::sin(a));
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.drawEllipse(c, 4, 4);
    p.drawLine(c + QPointF(3, 3), c + QPointF(6, 6));
    if (Phonetic) {
        p.setPen(QPen(QColor(0, 120, 0), 1));
        p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
    }
    return pm;
}

} // namespace

// Needs the search box, its layout, the find button, the status labels and the result grid to
// exist already. The order inside matters too: the source pictures are made before they are handed
// to the search box, and btnClear is placed before the directory chooser, which looks up its
// position.
void TUniFinderFrm2::CreateSearchExtras()
{
    auto* search = sbfFindBox->parentWidget();
    auto* sl = qobject_cast<QBoxLayout*>(search->layout());
    // Phonetic search: the button of the multi-text mode, the search button's menu otherwise.
    btnPhoneticSearch = new QToolButton(search);
    btnPhoneticSearch->setObjectName(QStringLiteral("btnPhoneticSearch"));
    btnPhoneticSearch->setText(QStringLiteral("Phonetic"));
    btnPhoneticSearch->setToolTip(
        QStringLiteral("Phonetic search in Plenara.\r\nNote that search is only made in given name and surname "
                       "fields and that\r\ncomplete names to search for must be entered.") +
        QStringLiteral("\n") + QStringLiteral("(Ctrl+Enter)"));
    btnPhoneticSearch->setEnabled(false);
    // Visible only in multi-text mode and when the setting reads exactly "true". Other code uses
    // this visibility as the test of whether the phonetic button is on offer.
    btnPhoneticSearch->setVisible(FPerformMultiTextSearch &&
                                  FSession.Config(QStringLiteral("phoneticSearchEnabled")) ==
                                      QLatin1StringView("true"));
    sl->insertWidget(sl->indexOf(pbnQuickFind) + 1, btnPhoneticSearch);
    connect(btnPhoneticSearch, &QToolButton::clicked, this, [this] { btnPhoneticSearchClick(); });
    pumQuickFind = new QMenu(pbnQuickFind);
    pumQuickFind->setObjectName(QStringLiteral("pumQuickFind"));
    miPhonetic = pumQuickFind->addAction(QStringLiteral("Phonetic search"));
    miPhonetic->setObjectName(QStringLiteral("miPhonetic"));
    miPhonetic->setCheckable(true);
    miPhonetic->setStatusTip(PhoneticHint);
    miPhonetic->setToolTip(PhoneticHint);
    connect(miPhonetic, &QAction::triggered, this, [this] { miPhoneticClick(); });
    // FPhonetic can change without the menu, so the check mark is set afresh on each opening.
    // setChecked does not emit triggered, so this does not start a search.
    connect(pumQuickFind, &QMenu::aboutToShow, this, [this] {
        miPhonetic->setChecked(FPhonetic);
        miPhonetic->setEnabled(!dgbQxFilter->isChecked());
    });
    // Without Marvin the button gets no menu, and its drop-down arrow does not appear.
    if (FSession.MarvinEnabled) {
        pbnQuickFind->setMenu(pumQuickFind);
        pbnQuickFind->setPopupMode(QToolButton::MenuButtonPopup);
    }
    pbnPhonebook = new QToolButton(search);
    pbnPhonebook->setObjectName(QStringLiteral("pbnPhonebook"));
    pbnPhonebook->setText(QStringLiteral("Address book"));
    pbnPhonebook->setToolTip(QStringLiteral("Call via address book"));
    pbnPhonebook->hide();
    sl->addWidget(pbnPhonebook);
    btnClear = new QToolButton(search);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setText(QStringLiteral("Clear"));
    btnClear->setToolTip(QStringLiteral("Clear search result and search fields") + QStringLiteral(" (Ctrl+Del)"));
    sl->addWidget(btnClear);
    connect(btnClear, &QToolButton::clicked, this, [this] { btnClearClick(); });
    connect(sbfFind, &QLineEdit::textChanged, this, [this] { UpdateQuickFindButton(); });
    // The filter switches phonetic matching off and can allow a search without text, so the find
    // button is updated as well. The chooser is tested because it is created only under certain
    // conditions.
    connect(dgbQxFilter, &QGroupBox::toggled, this, [this](bool Checked) {
        UpdateQuickFindButton();
        if (cbUcDirectory)
            cbUcDirectory->setEnabled(!Checked);
    });

    // The search indicator and the presence refresh.
    pbxSearch->setPixmap(SearchFramePixmap(0, FPhonetic));
    connect(tmrSearch, &QTimer::timeout, this, [this] { tmrSearchTimer(); });
    pbnRefresh->setToolTip(QStringLiteral("Refresh presence") + QStringLiteral(" (Ctrl+F5)"));
    connect(pbnRefresh, &QToolButton::clicked, this, [this] { pbnRefreshClick(); });

    // The source pictures, by source - 1: the search box's entries show their source's.
    for (int s = dsAgent; s <= dsDomain; ++s) {
        QPixmap pm(SourceImageWidth, SourceImageWidth);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        DrawSourceImage(p, QPoint(0, 0), TPersonDataSource(s));
        p.end();
        pilSources << QIcon(pm);
    }
    sbfFindBox->Images = pilSources;

    // The status bar's source images and operator-information image.
    auto* sources = new TWidgetHooks(this);
    sources->OnPaint = [this](QPainter& P) {
        // The first image starts at x = 1 and each next one 17 pixels further: 1, 18, 35. SourceAt
        // and UpdateSourcePanel calculate with the same numbers, so all three have to change
        // together.
        int x = 1;
        for (const TPersonDataSource s : FSources.Shown()) {
            // Centred vertically: a height of 22 gives y = 3. In a bar lower than the image the
            // top edge is kept at 0.
            const QPoint at(x, std::max(0, (sbStatus[0]->height() - SourceImageWidth) / 2));
            if (s > dsUnknown && s - 1 < pilSources.size())
                pilSources[s - 1].paint(&P, QRect(at, QSize(SourceImageWidth, SourceImageWidth)));
            const TSourceState& st = FSources[s];
            // One mark is shown, the most pressing first: a failure hides the clock, and the clock
            // hides the warning for too many hits or a warning text.
            const TSourceOverlay o = st.Search == ssFail   ? soError
                                     : st.Search == ssBusy ? soClock
                                     : st.HitOverflow || !st.WarningText.isEmpty() ? soWarning
                                                                                     : soNone;
            // The 7-pixel mark sits in the lower right corner of the 16-pixel image, 9 pixels in
            // from its left and top.
            DrawOverlay(P, at + QPoint(SourceImageWidth - 7, SourceImageWidth - 7), o);
            x += SourceImageWidth + 1;
        }
    };
    sources->OnMouseMove = [this](int X) { sbStatusMouseMove(X); };
    // Without tracking, Qt reports mouse moves only while a button is held, and no hint would
    // follow the pointer.
    sbStatus[0]->setMouseTracking(true);
    sbStatus[0]->installEventFilter(sources);
    auto* info = new TWidgetHooks(this);
    info->OnPaint = [this](QPainter& P) {
        // The label's text serves as the switch: when it is not empty, the text is painted over
        // with the background colour and the image drawn there, while the text itself stays set.
        if (sbStatus[1]->text().isEmpty())
            return;
        // The information image in place of the text.
        P.fillRect(sbStatus[1]->rect(), sbStatus[1]->palette().window());
        P.setRenderHint(QPainter::Antialiasing);
        const QRectF r(4, std::max(0, (sbStatus[1]->height() - 14) / 2), 14, 14);
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(30, 90, 200));
        P.drawEllipse(r);
        P.setPen(Qt::white);
        P.drawText(r, Qt::AlignCenter, QStringLiteral("i"));
    };
    sbStatus[1]->installEventFilter(info);
    sbStatus[1]->setToolTip(QStringLiteral("The selected person has operator information."));
    UpdateSourcePanel();

    // Find-same in the result grid's menu, after the column items.
    QMenu* menu = qxgPersons->pumGrid;
    miFindSame = new QAction(QStringLiteral("Find same"), this);
    miFindSame->setObjectName(QStringLiteral("miFindSame"));
    miFindSamePhonetic = new QAction(QStringLiteral("Phonetically find same"), this);
    miFindSamePhonetic->setObjectName(QStringLiteral("miFindSamePhonetic"));
    QAction* before = miColumns ? miColumns->menuAction() : nullptr;
    const QList<QAction*> items = menu->actions();
    // Gives the position just after the column submenu, or the top of the menu if there is none.
    // Past the last item, next is null and insertAction appends.
    const qsizetype at = before ? items.indexOf(before) + 1 : 0;
    QAction* next = at < items.size() ? items.value(at) : nullptr;
    // Both are inserted before the same item, so they end up in the order of the calls.
    menu->insertAction(next, miFindSame);
    menu->insertAction(next, miFindSamePhonetic);
    connect(miFindSame, &QAction::triggered, this, [this] { miFindSameClick(false); });
    connect(miFindSamePhonetic, &QAction::triggered, this, [this] { miFindSameClick(true); });
    // The popup handler set earlier is kept and called first; replacing it outright would lose
    // whatever it prepares.
    auto columns = qxgPersons->OnMenuPopup;
    qxgPersons->OnMenuPopup = [this, columns](QObject* S) {
        if (columns)
            columns(S);
        PrepareFindSameMenu();
    };

    if (FCanSearchUCSystem && !FSession.UcDirectories.isEmpty() && FSession.HasExternalDirectories)
        BuildUcDirectoryChooser();
    UpdateQuickFindButton();
}

// ---- the status bar

void TUniFinderFrm2::UpdateSourcePanel()
{
    int shown = 0;
    for (int s = dsUnknown; s <= dsDomain; ++s)
        if (FSources[TPersonDataSource(s)].Search > ssHide)
            ++shown;
    sbStatus[0]->setFixedWidth(shown * (SourceImageWidth + 1) + 2);
    sbStatus[0]->update();
}

// Inverts the layout used for painting: X from 1 to 17 is the first source, 18 to 34 the second.
// The lower bound is tested separately because at X = 0 the integer division rounds towards zero
// and would name the first source.
std::optional<TPersonDataSource> TUniFinderFrm2::SourceAt(int X) const
{
    const QList<TPersonDataSource> shown = FSources.Shown();
    const int i = (X - 1) / (SourceImageWidth + 1);
    if (X < 1 || i >= shown.size())
        return std::nullopt;
    return shown[i];
}

void TUniFinderFrm2::sbStatusMouseMove(int X)
{
    const auto s = SourceAt(X);
    const int i = s ? int(*s) : -1;
    // Nothing is done while the mouse stays over the same source; -1 stands for no source.
    if (i == FLastSourceI)
        return;
    FLastSourceI = i;
    const QString hint = s ? FSources.SourceHint(*s, !FCurrentUcDir.isEmpty()) : QString();
    if (hint == sbStatus[0]->toolTip())
        return;
    sbStatus[0]->setToolTip(hint);
    sbStatus[0]->setAccessibleDescription(hint);
    // An empty hint must close the tip explicitly, or that of the source just left could remain on
    // screen.
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(sbStatus[0]->mapToGlobal(QPoint(X, 0)), hint, sbStatus[0]);
}

void TUniFinderFrm2::RefreshSourceHint()
{
    // The hint under the mouse again (the source's state changed).
    const int last = std::exchange(FLastSourceI, -2);
    if (last >= 0) {
        const QString hint = FSources.SourceHint(TPersonDataSource(last), !FCurrentUcDir.isEmpty());
        sbStatus[0]->setToolTip(hint);
        FLastSourceI = last;
    }
    sbStatus[0]->update();
}

// ---- the search indicator

void TUniFinderFrm2::tmrSearchTimer()
{
    // Covers an indicator hidden elsewhere: the timer ends itself and leaves the resting frame for
    // the next search.
    if (pbxSearch->isHidden()) {
        tmrSearch->stop();
        FSearchFrame = 0;
        pbxSearch->setPixmap(SearchFramePixmap(0, FPhonetic));
        return;
    }
    // Runs 0, 1, 2 up to 10 and then continues at 2. Frame 10 looks like frame 0, so the jump
    // skips one step of the circle.
    FSearchFrame = FSearchFrame >= 10 ? 2 : FSearchFrame + 1;
    // The lens rests at frame 6 for a random while.
    const int random = FSession.Random ? FSession.Random(500) : int(FSession.NowMs() % 500);
    // Most frames last 20 ms. With the clock as fallback for the random number, frame 6 lasts
    // between 100 and 599 ms.
    tmrSearch->setInterval(FSearchFrame == 6 ? 100 + random : 20);
    pbxSearch->setPixmap(SearchFramePixmap(FSearchFrame, FPhonetic));
}

// ---- the presence refresh

void TUniFinderFrm2::pbnRefreshClick()
{
    RefreshPresence();
    sbfFind->setFocus();
}

// Asks again for the line status and presence of the rows now in the grid, without searching. It
// does nothing while an earlier presence request is running, without a way to send, or when
// another tab is in front.
void TUniFinderFrm2::RefreshPresence()
{
    if (FDestroyed || FSources.PresenceBusy() || !FSession.Send)
        return;
    if (pcTabs && pcTabs->currentWidget() != tsPerson)
        return;
    RequestLineStatus();
    // For the marked person the extended information is requested too, if it comes from one of two
    // sources. An attached CasPerson takes precedence over the person itself, both for that test
    // and as the one asked for.
    if (const TPerson* p = MarkedPerson()) {
        const auto* a = dynamic_cast<const TQxPerson*>(p);
        const TPerson* cas = a ? a->CasPerson() : nullptr;
        const TPersonDataSource s = cas ? cas->Source() : p->Source();
        if (s == dsCmg || s == dsTelepo)
            RequestExtendedInfo(cas ? *cas : *p);
    }
    const TPersonDataSource presenceSources[] = {dsAgent, dsOCS, dsMarvin, dsCmg, dsTelepo};
    // One id list per source, indexed by the source's value.
    std::array<QStringList, TFinderSources::Count> ids;
    auto isPresence = [&](TPersonDataSource S) {
        return std::find(std::begin(presenceSources), std::end(presenceSources), S) != std::end(presenceSources);
    };
    auto take = [&](TPersonDataSource S, const QString& Id) {
        // The source is tested before it is used as an index for the list. Empty ids and repeated
        // ones are dropped, so a person found in two rows is asked for once.
        if (Id.isEmpty() || !isPresence(S) || ids[S].contains(Id))
            return;
        if (S == dsCmg && ids[S].size() > 50)
            return;
        ids[S] << Id;
    };
    TGridRows rows(*qxgPersons);
    for (int r = 0; r < rows.RowCount(); ++r) {
        const TPerson* p = rows.RowPerson(r);
        if (!p)
            continue;
        // One row can feed two lists: its own source with its presence id, and the mapped source
        // with the id used there.
        take(p->Source(), p->PresenceUid());
        if (const auto* a = dynamic_cast<const TQxPerson*>(p); a && a->MappedSource() != dsUnknown)
            take(a->MappedSource(), a->CasPresenceUid());
    }
    const bool filter = dgbQxFilter->isChecked();
    for (const TPersonDataSource s : presenceSources) {
        if (ids[s].isEmpty())
            continue;
        // The chosen directory is passed on for these two sources only, and not while the filter
        // is set; the others get empty strings.
        const bool dir = (s == dsMarvin || s == dsTelepo) && !filter;
        // The state is set before sending; PresenceBusy and the clock mark in the status bar read
        // from FSources.
        FSources[s].Search = ssBusy;
        FSources.Busy().Include(s);
        FSession.Send(std::make_unique<MGetUserPresence>(PersonSourceName(s), dir ? FCurrentUcDir : QString(),
                                                         dir ? FCurrentUcDirId : QString(), ids[s]));
    }
    UpdateSpinner();
    RefreshSourceHint();
}

// ---- phonetic search and the quick find button

void TUniFinderFrm2::UpdateQuickFindButton()
{
    const bool phonetic = FPhonetic && !dgbQxFilter->isChecked();
    pbnQuickFind->setToolTip(phonetic ? PhoneticHint : QString());
    pbnQuickFind->setText(phonetic ? QStringLiteral("Find~") : QStringLiteral("Find"));
    const bool filterAll = dgbQxFilter->isChecked() && sbfFind->text().isEmpty();
    const bool something = FPerformMultiTextSearch ? !FMultiSearchText.isEmpty() || filterAll
                                                   : !FQuery.Terms.isEmpty() || filterAll;
    pbnQuickFind->setEnabled(something);
    // The button is null until CreateSearchExtras has made it. isHidden asks whether the widget
    // itself was hidden, so the result is the same while the whole panel is out of sight.
    if (btnPhoneticSearch)
        btnPhoneticSearch->setEnabled(!btnPhoneticSearch->isHidden() && !pbnQuickFind->isHidden() && something);
}

void TUniFinderFrm2::btnPhoneticSearchClick()
{
    // Must be set before the click, since the started search reads FPhonetic.
    SetPhoneticSearch(true);
    pbnQuickFindClick();
}

// Toggles FPhonetic itself rather than reading the menu item, and searches again at once, so the
// result on display matches the new mode.
void TUniFinderFrm2::miPhoneticClick()
{
    SetPhoneticSearch(!FPhonetic);
    StartSearch();
}

void TUniFinderFrm2::btnClearClick()
{
    ClearSearchFields();
    QWidget* f = QApplication::focusWidget();
    const bool inResult = f && (f == qxgPersons || qxgPersons->isAncestorOf(f) || f == qxgOpMsg ||
                                qxgOpMsg->isAncestorOf(f));
    // Focus in another enabled control is left alone, so clearing does not pull the user out of
    // it. With no focused widget, or a disabled one, the focus goes to the search text.
    const bool elsewhere = f && f != sbfFind && f->isEnabled() && !inResult;
    if (!elsewhere && !(inResult && qxgPersons->RowCount() > 2))
        sbfFind->setFocus();
}

// ---- the directory chooser

void TUniFinderFrm2::BuildUcDirectoryChooser()
{
    auto* search = sbfFindBox->parentWidget();
    auto* sl = qobject_cast<QBoxLayout*>(search->layout());
    lblUcDirectory = new QLabel(QStringLiteral("Directory"), search);
    lblUcDirectory->setObjectName(QStringLiteral("lblUcDirectory"));
    cbUcDirectory = new QComboBox(search);
    cbUcDirectory->setObjectName(QStringLiteral("cbUcDirectory"));
    cbUcDirectory->setFixedWidth(115);
    int chosen = 0;
    for (const TFinderUcDirectory& d : FSession.UcDirectories) {
        // The entry named "main" is preselected wherever it stands in the list; without it the
        // first entry is.
        if (d.DBName == QLatin1StringView("main"))
            chosen = cbUcDirectory->count();
        cbUcDirectory->addItem(d.GuiName, d.DBName);
    }
    cbUcDirectory->setCurrentIndex(chosen);
    lblUcDirectory->setVisible(FCasType != casTelepo);
    const int at = sl->indexOf(btnClear);
    // Both go in at the same index, so the label inserted second pushes the box to the right:
    // label, box, Clear button.
    sl->insertWidget(at, cbUcDirectory);
    sl->insertWidget(at, lblUcDirectory);
    cbUcDirectory->setEnabled(!dgbQxFilter->isChecked());
    // The activated signal comes from a user's choice only, so preselecting an entry in code does
    // not clear the result.
    connect(cbUcDirectory, &QComboBox::activated, this, [this] { cbUcDirectoryChange(); });
}

// Name and access id are set together; an empty name, which stands for the main directory, also
// clears the id so that none is left from the previous choice.
void TUniFinderFrm2::SetCurrentUcDir(const QString& DBName, const QString& AccessId)
{
    FCurrentUcDir = DBName;
    FCurrentUcDirId = DBName.isEmpty() ? QString() : AccessId;
}

void TUniFinderFrm2::cbUcDirectoryChange()
{
    const QString name = cbUcDirectory->currentData().toString();
    // The main directory is the list entry "main" but an empty FCurrentUcDir. Translating it
    // before the comparison makes choosing it again a choice without effect.
    const QString dir = name == QLatin1StringView("main") ? QString() : name;
    if (dir == FCurrentUcDir)
        return;
    QString id;
    for (const TFinderUcDirectory& d : FSession.UcDirectories)
        if (d.DBName == name)
            id = d.AccessId;
    SetCurrentUcDir(dir, id);
    // The rows came from the directory chosen before, so they are removed; a new search is left to
    // the user.
    ClearResult();
    FitSourcesToFilter();
}

// ---- find-same

void TUniFinderFrm2::FindSame(const TPersonItemField& Field, const QString& Value)
{
    ClearSearchFields();
    auto escaped = [](QString T) { return T.replace(QLatin1Char(' '), QStringLiteral("\\ ")); };
    if (FPerformMultiTextSearch)
        sbfFind->setText(Value);
    else if (!FindSameInSearchField(Field, Value))
        sbfFind->setText(escaped(Field.GuiName()) + QStringLiteral(":=") + escaped(Value));
    BuildQuery();
    FFindSamePerformed = true;
    StartSearch();
}

const TPersonItemField* TUniFinderFrm2::CurrentColumnField() const
{
    const int col = qxgPersons->Grid->Col();
    // Grid column 1 is the first entry of FVisibleCols. For column 0 or one past the end, value()
    // gives null, and so does the cast.
    return dynamic_cast<const TPersonItemField*>(FVisibleCols.value(col - 1));
}

// Fits the items to the cell under the cursor each time the menu opens. They are hidden for a
// domain person outside multi-text mode or when the column is no person field, and merely disabled
// when the field cannot be searched or the cell is empty.
void TUniFinderFrm2::PrepareFindSameMenu()
{
    const TPerson* marked = MarkedPerson();
    const TPersonItemField* f = CurrentColumnField();
    if ((dynamic_cast<const TQxDomainPerson*>(marked) && !FPerformMultiTextSearch) || !f) {
        miFindSame->setVisible(false);
        miFindSamePhonetic->setVisible(false);
        return;
    }
    const QString cell = marked ? f->GetPersonStrVal(marked) : QString();
    const bool enabled = f->Level() == ivSearch && !cell.isEmpty();
    miFindSame->setVisible(true);
    miFindSame->setText(QStringLiteral("Find same") + QLatin1Char(' ') + f->GuiName());
    miFindSame->setEnabled(enabled);
    // The phonetic item is offered for given name and surname only, the fields StartSearch matches
    // phonetically in a field query.
    const bool name = f->ID() == fiGivenName || f->ID() == fiSurName;
    miFindSamePhonetic->setVisible(!btnPhoneticSearch->isHidden() && name);
    miFindSamePhonetic->setEnabled(enabled);
    PrepareFindSameWords(cell, enabled);
}

void TUniFinderFrm2::miFindSameClick(bool Phonetic)
{
    const TPerson* marked = MarkedPerson();
    const TPersonItemField* f = CurrentColumnField();
    if (!marked || !f)
        return;
    // Switched on before FindSame, which starts the search itself.
    if (Phonetic)
        SetPhoneticSearch(true);
    // The cell's text is read before the call is entered; FindSame begins by clearing the result,
    // after which the marked person must not be used.
    FindSame(*f, f->GetPersonStrVal(marked));
}
