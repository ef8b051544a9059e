// The details and activities pages beside the result grid: the marked person's fields, its
// current and coming activities by day, and the buttons that set an activity or log an agent out.
#include "agent/gui/finder/ActivityDaysU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/gui/people/FutureActivityFrame.h"
#include "agent/gui/people/SetAttMsgForm.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AttendantMessageU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "platform/shell/ShellU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace
{

// Fills the details page with the marked person's fields and the activities page with its current
// and coming activities, and runs the two buttons below them. RefreshDetails rebuilds the grid and
// shows the current activity; ShowFutureActivities then places the coming ones beneath it, after
// ClearFutureActivities has removed the old rows. UpdatePresenceButtons sorts the selected persons
// into lists of copies, which OpenSetPresenceDialog hands to the dialog. An accepted dialog or a
// log-out starts tmrPresence, and its handler asks again for presence and coming activities.
// CreateDetailsPages has to run first, since the other methods use the widgets it makes.
const QString FutActPrefix = QStringLiteral("futActFrm");

bool IsCmgOrTelepo(TPersonDataSource S)
{
    // These two sources are the ones for which coming activities are requested and a start time is
    // offered in the dialog. An agent counts through its mapped source or merged person, which the
    // callers look up themselves.
    return S == dsCmg || S == dsTelepo;
}

// A source whose persons may get an activity or be logged out.
bool PresenceSource(TPersonDataSource S)
{
    return S == dsAgent || S == dsAD || S == dsOCS || S == dsMarvin || S == dsCmg || S == dsTelepo;
}

// The button lists own copies instead of pointing at the persons of the result grid, so their
// content does not change with the grid between two calls of UpdatePresenceButtons.
std::unique_ptr<TPerson> CopyOf(const TPerson& P)
{
    return P.ClonePerson();
}

// The person whose keywords the details list: the person itself for "marvin" and "cmg", else its
// merged person of those sources; none otherwise.
const TCasPerson* KeywordPerson(const TPerson& P)
{
    // The person's own source is tried first. An agent mapped to dsCmg fails this test and reaches
    // the next one, where its merged person is returned; that may be null, so callers test the
    // result.
    if (P.Source() == dsMarvin || P.Source() == dsCmg)
        return dynamic_cast<const TCasPerson*>(&P);
    if (const auto* a = dynamic_cast<const TQxPerson*>(&P);
        a && (P.MappedSource() == dsMarvin || P.MappedSource() == dsCmg))
        return dynamic_cast<const TCasPerson*>(a->CasPerson());
    return nullptr;
}

// Hands the details grid's resizes and hints and the button panel's resizes to the panel.
class TDetailsEvents : public QObject
{
public:
    TDetailsEvents(TUniFinderFrm2* Panel) : QObject(Panel), FPanel(Panel) {}
    bool eventFilter(QObject* O, QEvent* E) override
    {
        // Events can still arrive while the panel is being taken down; from then on they pass
        // through without touching its widgets.
        if (FPanel->FinderDestroyed())
            return QObject::eventFilter(O, E);
        // The old width goes along because the event carries it and the grid itself already has
        // the new one.
        if (O == FPanel->sgDetails && E->type() == QEvent::Resize)
            FPanel->sgDetailsResized(static_cast<QResizeEvent*>(E)->oldSize().width());
        else if (O == FPanel->pnlActButtons && E->type() == QEvent::Resize)
            FPanel->pnlActButtonsResize();
        else if (O == FPanel->sgDetails->viewport() && E->type() == QEvent::ToolTip) {
            // The hint is shown for the area of its cell, so Qt takes it away when the mouse
            // leaves that rectangle. Returning true ends the event here; without a hint for the
            // position, a tip left from another cell is hidden and the event goes on as usual.
            const auto* h = static_cast<QHelpEvent*>(E);
            if (const auto hint = FPanel->DetailsHint(h->pos())) {
                QWidget* v = FPanel->sgDetails->viewport();
                QToolTip::showText(v->mapToGlobal(hint->Pos), hint->Text, v, hint->Area);
                return true;
            }
            QToolTip::hideText();
        }
        return QObject::eventFilter(O, E);
    }

private:
    TUniFinderFrm2* FPanel;
};

} // namespace

// Builds both pages once, inside tsDetails and tsActivities. Those two, pcDetails and tmrPresence
// are not made here and must exist before the call, because layouts and connections are attached
// to them.
void TUniFinderFrm2::CreateDetailsPages()
{
    // The details page: the field grid and its menu.
    auto* dl = new QVBoxLayout(tsDetails);
    dl->setContentsMargins(0, 0, 0, 0);
    sgDetails = new TStringGrid(tsDetails);
    sgDetails->setObjectName(QStringLiteral("sgDetails"));
    sgDetails->setAccessibleName(QStringLiteral("Details"));
    sgDetails->SetColCount(2);
    sgDetails->SetRowCount(0);
    sgDetails->SetFixedCols(0);
    sgDetails->SetFixedRows(0);
    sgDetails->SetDefaultRowHeight(17);
    // Whole rows are selected and only one at a time, which is why copying, finding and the menu
    // all work from the single current row.
    sgDetails->SetOptions((sgDetails->Options() | goRowSelect) & ~TGridOptions(goRangeSelect));
    // With the grid's own drawing off, the cells show only what sgDetailsDrawCell paints.
    sgDetails->SetDefaultDrawing(false);
    sgDetails->OnDrawCell = [this](QObject*, int C, int R, const QRect& Rect, TGridDrawState) {
        sgDetailsDrawCell(C, R, Rect);
    };
    dl->addWidget(sgDetails);
    // One filter object serves the grid, its viewport and the button panel. Hints are watched on
    // the viewport, since that is the widget under the mouse, while the resize is taken from the
    // grid itself.
    auto* events = new TDetailsEvents(this);
    FDetailsEvents = events;
    sgDetails->installEventFilter(events);
    sgDetails->viewport()->installEventFilter(events);
    connect(pcDetails, &QTabWidget::currentChanged, this, [this] { pcDetailsChange(); });
    pumDetails = new QMenu(sgDetails);
    pumDetails->setObjectName(QStringLiteral("pumDetails"));
    miFindSame2 = pumDetails->addAction(QStringLiteral("Find same"));
    miFindSame2->setObjectName(QStringLiteral("miFindSame2"));
    miCopy = pumDetails->addAction(QStringLiteral("&Copy"));
    miCopy->setObjectName(QStringLiteral("miCopy"));
    miCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    miCopy->setToolTip(QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"));
    pumDetails->addSeparator();
    miHideEmptyFields = pumDetails->addAction(QStringLiteral("Hide empty fields"));
    miHideEmptyFields->setObjectName(QStringLiteral("miHideEmptyFields"));
    miHideEmptyFields->setCheckable(true);
    // Empty fields are hidden until a saved configuration says otherwise. The handler hangs on
    // triggered, which setChecked does not emit, so setting the box from code does not rebuild the
    // grid; only the user's click does.
    miHideEmptyFields->setChecked(true);
    connect(miCopy, &QAction::triggered, this, [this] { miCopyClick(); });
    connect(miHideEmptyFields, &QAction::triggered, this, [this] { miHideEmptyFieldsClick(); });
    connect(miFindSame2, &QAction::triggered, this, [this] {
        const int r = sgDetails->Row();
        if (r < 0 || r >= sgDetails->RowCount())
            return;
        if (const auto* f = dynamic_cast<const TPersonItemField*>(sgDetails->Objects(0, r)))
            FindSame(*f, sgDetails->Cells(1, r));
    });
    sgDetails->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgDetails, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // The menu is adapted to the current row before it opens. The right press has already made
        // the row under the mouse current, so the entries belong to the row that was clicked.
        pumDetailsPopup();
        pumDetails->popup(sgDetails->mapToGlobal(Pos));
    });
    sgDetails->OnMouseDown = [this](QObject*, Qt::MouseButton B, Qt::KeyboardModifiers, int X, int Y) {
        sgDetailsMouseDown(B, X, Y);
    };
    sgDetails->OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
        // Only Ctrl alone counts: Ctrl+Shift+C or Ctrl+Alt+C leaves the key untouched.
        if (Key == Qt::Key_C &&
            (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier) {
            miCopyClick();
            Key = 0;
        }
    };
    // Remembers the field of the row the user goes to, so that RefreshDetails can return to the
    // same field for the next person, even if it stands in another row there. Rows without a
    // field, such as those of a queue, leave the remembered one as it is.
    sgDetails->OnSelectCell = [this](QObject*, int, int ARow, bool&) {
        if (const auto* f = dynamic_cast<const TPersonItemField*>(sgDetails->Objects(0, ARow)))
            FLastDetail = f;
    };

    // The activities page: the rows of the days and the two buttons.
    auto* al = new QVBoxLayout(tsActivities);
    al->setContentsMargins(0, 0, 0, 0);
    sbActivities = new QScrollArea(tsActivities);
    sbActivities->setObjectName(QStringLiteral("sbActivities"));
    sbActivities->setAccessibleName(QStringLiteral("Activities"));
    // The scroll area does not size its content; ShowCurrentActivity and ShowFutureActivities must
    // do so after placing their rows, or the rows would be cut off.
    sbActivities->setWidgetResizable(false);
    sbActivities->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(sbActivities);
    content->setObjectName(QStringLiteral("sbActivitiesContent"));
    sbActivities->setWidget(content);
    al->addWidget(sbActivities, 1);
    FLblToday = new QLabel(QStringLiteral("Today"), content);
    FLblToday->setObjectName(QStringLiteral("FLblToday"));
    FLblTomorrow = new QLabel(QStringLiteral("Tomorrow"), content);
    FLblTomorrow->setObjectName(QStringLiteral("FLblTomorrow"));
    FLblDayAfterTomorrow = new QLabel(content);
    FLblDayAfterTomorrow->setObjectName(QStringLiteral("FLblDayAfterTomorrow"));
    for (QLabel* l : {FLblToday, FLblTomorrow, FLblDayAfterTomorrow}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->adjustSize();
        l->hide();
    }
    // The current activity uses the same frame class and parent as the coming ones. Its object
    // name lacks the FutActPrefix start, and that alone keeps FutureActivityRows from listing it
    // and ClearFutureActivities from deleting it.
    FCurrentActivityPanel = new TFutureActFrm(content);
    FCurrentActivityPanel->setObjectName(QStringLiteral("FCurrentActivityPanel"));
    FCurrentActivityPanel->hide();
    FCurrentActivityPanel->SetOnDblClick([this](TFutureActFrm* F) { FutureActivityDblClick(F); });

    pnlActButtons = new QWidget(tsActivities);
    pnlActButtons->setObjectName(QStringLiteral("pnlActButtons"));
    imgSetPresenceInfo = new QLabel(pnlActButtons);
    imgSetPresenceInfo->setObjectName(QStringLiteral("imgSetPresenceInfo"));
    // As wide as the margin right of the button it stands beside.
    imgSetPresenceInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(10, 10));
    imgSetPresenceInfo->setFixedSize(10, 10);
    imgSetPresenceInfo->hide();
    pnlForHint = new QWidget(pnlActButtons);
    pnlForHint->setObjectName(QStringLiteral("pnlForHint"));
    auto* hl = new QHBoxLayout(pnlForHint);
    hl->setContentsMargins(0, 0, 0, 0);
    btnSetPresence = new QPushButton(QStringLiteral("Set activity"), pnlForHint);
    btnSetPresence->setObjectName(QStringLiteral("btnSetPresence"));
    btnSetPresence->setToolTip(QStringLiteral("Set activity") + QStringLiteral(" (Ctrl+Alt+H)"));
    btnSetPresence->setEnabled(false);
    hl->addWidget(btnSetPresence);
    btnForceUnregister = new QPushButton(QStringLiteral("Log out agent"), pnlActButtons);
    btnForceUnregister->setObjectName(QStringLiteral("btnForceUnregister"));
    btnForceUnregister->setEnabled(false);
    btnForceUnregister->hide();
    // The buttons stand 10 pixels from the right edge, the information image right of the button's
    // panel (pnlActButtonsResize).
    pnlForHint->resize(btnSetPresence->sizeHint());
    btnForceUnregister->resize(btnForceUnregister->sizeHint());
    // The taller button sets the height, with 8 pixels to spare: buttons of 24 and 26 pixels give
    // a panel of 34.
    pnlActButtons->setFixedHeight(std::max(pnlForHint->height(), btnForceUnregister->height()) + 8);
    pnlActButtons->installEventFilter(events);
    al->addWidget(pnlActButtons);
    connect(btnSetPresence, &QPushButton::clicked, this, [this] { btnSetPresenceClick(); });
    connect(btnForceUnregister, &QPushButton::clicked, this, [this] { btnForceUnregisterClick(); });
    connect(tmrPresence, &QTimer::timeout, this, [this] { tmrPresenceTimer(); });
}

// ---- the details

void TUniFinderFrm2::AddDetailRow(const TPersonItemField* Field, const QString& Value)
{
    // The grid keeps one row when empty: the first detail takes it.
    const int r = FDetailRows++;
    // After RefreshDetails has cut the grid to one row and set FDetailRows to 0, the first detail
    // gets r = 0 and adds nothing; the second gets r = 1 and grows the grid to two rows.
    if (r >= sgDetails->RowCount())
        sgDetails->SetRowCount(r + 1);
    // The field travels with the row as the object of column 0. The menu, the mouse handling and
    // the row memory read it back from there and treat a null as a row without a field.
    sgDetails->SetObjects(0, r, const_cast<TPersonItemField*>(Field));
    sgDetails->SetCells(0, r, Field ? Field->GuiName() : QString());
    sgDetails->SetCells(1, r, Value);
    if (Field && Field == FLastDetail)
        sgDetails->SetRow(r);
}

// Rebuilds everything for the marked person in four steps: reset, activities, grid rows, then the
// current row and column widths. With nobody marked the grid ends with one blank row, and a queue
// gets fixed rows instead of person fields.
void TUniFinderFrm2::RefreshDetails()
{
    if (!sgDetails || FDestroyed)
        return;
    ++FDetailsRefreshes;
    // 1.
    FLblToday->setVisible(FShowTodayForFuture);
    // Hidden first, because ShowCurrentActivity returns early for a person without a current
    // activity and would otherwise leave the previous person's panel standing.
    FCurrentActivityPanel->hide();
    TPerson* p = MarkedPerson();
    const bool queue = dynamic_cast<TQxDomainPerson*>(p) != nullptr;
    // 2.
    if (queue)
        sbActivities->hide();
    else if (p) {
        sbActivities->show();
        ShowCurrentActivity(*p);
        RefreshActivityRows();
    }
    // 3.
    sgDetails->setUpdatesEnabled(false);
    // The select handler is taken out while rows are removed and added. Otherwise the row changes
    // made here would overwrite FLastDetail, and the user's chosen field would be lost as soon as
    // one person lacks it.
    const auto onSelect = std::move(sgDetails->OnSelectCell);
    sgDetails->OnSelectCell = nullptr;
    const int oldRow = sgDetails->Row();
    sgDetails->SetRowCount(1);
    sgDetails->SetObjects(0, 0, nullptr);
    sgDetails->SetCells(0, 0, QString());
    sgDetails->SetCells(1, 0, QString());
    FDetailRows = 0;
    if (queue) {
        const QString none = QStringLiteral("-");
        // The dashes stand until figures arrive; RequestQueueFigures is called only after the rows
        // exist. AddDetailRow gives a row without a field an empty caption, so the caption is
        // written into its cell afterwards.
        const QStringList rows[] = {
            {QStringLiteral("Enquiry"), QString()}, {QStringLiteral("Available:"), none},
            {QStringLiteral("Ready:"), none},       {QString(), QString()},
            {QStringLiteral("Queue"), QString()},   {QStringLiteral("Available:"), none},
            {QStringLiteral("Queue time:"), none},  {QStringLiteral("Queue pos:"), none}};
        for (const QStringList& row : rows) {
            AddDetailRow(nullptr, row[1]);
            sgDetails->SetCells(0, FDetailRows - 1, row[0]);
        }
        RequestQueueFigures(p->RecordID());
    } else if (p) {
        const bool hideEmpty = miHideEmptyFields->isChecked();
        const TPersonItemField* keywordField = nullptr;
        for (const auto& f : FAllData) {
            const TDirectoryFieldID id = f->ID();
            // The keyword field is only noted here, as its row is to come last wherever the field
            // stands in FAllData.
            if (id == fiKeyword) {
                keywordField = f.get();
                continue;
            }
            if (id == fiSecondarySource) {
                const auto* a = dynamic_cast<const TQxPerson*>(p);
                // This row ignores the setting for empty fields: it depends on the search right
                // and on an agent whose merged data is present and has an id, not on whether its
                // value is empty.
                if (FCanSearchUCSystem && a && (a->PresenceComplete() || a->CasFullInfo()) &&
                    !a->CasId().isEmpty())
                    AddDetailRow(f.get(), f->GetPersonStrVal(p));
                continue;
            }
            // A field already shown as a column of the result grid is not repeated here, so a
            // change of the visible columns also changes which rows this list has.
            if (f->Level() == ivNone || FVisibleCols.contains(f.get()) || f->GuiName().isEmpty())
                continue;
            const QString v = f->GetPersonStrVal(p);
            if (!v.isEmpty() || !hideEmpty)
                AddDetailRow(f.get(), v);
        }
        // The keywords last, one per line after the first.
        if (const TCasPerson* k = KeywordPerson(*p); k && keywordField) {
            const QStringList& words = k->KeywordList();
            QString text = words.isEmpty() ? QString() : words.first();
            for (int i = 1; i < words.size(); ++i)
                text += QStringLiteral(",\r\n   ") + words[i];
            AddDetailRow(keywordField, text);
        }
    }
    // 4.
    const int rows = FDetailRows;
    // AddDetailRow has already moved to the remembered field if it was among the rows. If it was
    // not, the old row number is kept within the new range: old row 7 with 5 rows left becomes row
    // 4.
    if (rows > 0 && (sgDetails->Row() < 0 || sgDetails->Row() >= rows ||
                     sgDetails->Objects(0, sgDetails->Row()) != static_cast<const TObject*>(FLastDetail)))
        sgDetails->SetRow(std::clamp(oldRow, 0, rows - 1));
    sgDetails->OnSelectCell = onSelect;
    FitDetailColumns();
    sgDetails->setUpdatesEnabled(true);
    sgDetails->update();
}

// Fits the caption column to its widest text plus 6 pixels, but to no more than half the view, and
// gives the value column the rest. With a view of 300, a widest caption of 80 and a line width of
// 1, the columns become 86 and 212. Without captions the first column takes half.
void TUniFinderFrm2::FitDetailColumns()
{
    if (!sgDetails)
        return;
    const int client = sgDetails->viewport()->width();
    const QFontMetrics fm(sgDetails->font());
    int widest = -1;
    for (int r = 0; r < sgDetails->RowCount(); ++r)
        if (!sgDetails->Cells(0, r).isEmpty())
            widest = std::max(widest, fm.horizontalAdvance(sgDetails->Cells(0, r)));
    const int c0 = widest < 0 ? client / 2 : std::min(client / 2, widest + 4 + 2);
    sgDetails->SetColWidths(0, c0);
    sgDetails->SetColWidths(1, std::max(0, client - c0 - 2 * sgDetails->GridLineWidth()));
}

void TUniFinderFrm2::miCopyClick()
{
    const int r = sgDetails->Row();
    if (r < 0 || r >= sgDetails->RowCount())
        return;
    // An empty value leaves the clipboard as it was.
    const QString v = sgDetails->Cells(1, r);
    if (!v.isEmpty())
        QApplication::clipboard()->setText(v);
}

void TUniFinderFrm2::miHideEmptyFieldsClick()
{
    // The rows are chosen while the grid is filled, so the setting takes effect only through a
    // full rebuild.
    RefreshDetails();
}

// Prepares the menu for the current row: drop the last submenu, enable copying, then offer finding
// by this value, either as one entry or as a submenu with one item per word or keyword.
void TUniFinderFrm2::pumDetailsPopup()
{
    // 1.
    if (QMenu* old = miFindSame2->menu()) {
        // The submenu of the last opening is detached before anything else, since a single-value
        // row must not inherit it. Its deletion waits for the event loop.
        miFindSame2->setMenu(nullptr);
        old->deleteLater();
    }
    SetResultSelectionHidden(false);
    const int r = sgDetails->Row();
    const bool inRows = r >= 0 && r < sgDetails->RowCount();
    miCopy->setEnabled(inRows && !sgDetails->Cells(1, r).isEmpty());
    // 2.
    const auto* f = inRows ? dynamic_cast<const TPersonItemField*>(sgDetails->Objects(0, r)) : nullptr;
    // Rows without a field and fields below the search level get no find entry at all, whereas
    // further down the entry stays visible and is merely disabled.
    if (!f || f->Level() < ivSearch) {
        miFindSame2->setVisible(false);
        return;
    }
    const TPerson* p = MarkedPerson();
    const QString value = sgDetails->Cells(1, r);
    const bool telepo = FCasType == casTelepo;
    // With telepo a value containing a space is split; with the other systems only the keyword
    // field is, and only if the person has more than one keyword.
    const bool several = p && ((!telepo && f->ID() == fiKeyword && p->KeywordCount() > 1) ||
                               (telepo && value.contains(QLatin1Char(' '))));
    miFindSame2->setVisible(true);
    if (several) {
        // 3. One item per word or keyword.
        auto* sub = new QMenu(pumDetails);
        QStringList words;
        if (telepo) {
            miFindSame2->setText(QStringLiteral("Find same") + QLatin1Char(':'));
            // A telepo value shorter than 50 characters is also offered whole, ahead of its words:
            // "Anna Berg" gives the items "Anna Berg", "Anna" and "Berg". A longer one gives the
            // words alone.
            if (value.size() < 50)
                words << value;
            words << value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else {
            miFindSame2->setText(QStringLiteral("Find same ") + f->GuiName());
            if (const TCasPerson* k = KeywordPerson(*p))
                words = k->KeywordList();
        }
        for (const QString& w : words) {
            QAction* a = sub->addAction(w);
            // The word is captured by value, because the list it comes from ends with this method
            // while the item is triggered later.
            connect(a, &QAction::triggered, this, [this, f, w] { FindSame(*f, w); });
        }
        miFindSame2->setMenu(sub);
        miFindSame2->setEnabled(true);
        return;
    }
    // 4.
    miFindSame2->setText(telepo ? QStringLiteral("Find same: ") + value
                                : QStringLiteral("Find same ") + f->GuiName());
    // Relies on miCopy having been set above: a disabled copy entry means an empty value, and
    // there is nothing to find by that. A keyword field qualifies only with exactly one keyword.
    miFindSame2->setEnabled(miCopy->isEnabled() && f->Level() == ivSearch &&
                            (f->ID() != fiKeyword || (p && p->KeywordCount() == 1)));
}

// A right press only moves the current row. A left press on the value column acts by the type of
// the field: open the address found in a text, dial a phone number, or start a mail.
void TUniFinderFrm2::sgDetailsMouseDown(Qt::MouseButton Button, int X, int Y)
{
    int col = -1, row = -1;
    sgDetails->MouseToCell(X, Y, col, row);
    if (row < 0 || row >= sgDetails->RowCount())
        return;
    // A right press makes the row under the mouse current first.
    if (Button == Qt::RightButton) {
        sgDetails->SetRow(row);
        return;
    }
    if (Button != Qt::LeftButton || col != 1)
        return;
    const auto* f = dynamic_cast<const TPersonItemField*>(sgDetails->Objects(0, row));
    if (!f)
        return;
    const QString v = sgDetails->Cells(1, row);
    if (f->Type() == ftString) {
        const QString url = ExtractUrl(v);
        if (!url.isEmpty())
            ShellOpenFile(url.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                              ? QStringLiteral("http://") + url
                              : url,
                          false);
    } else if (f->Type() == ftPhone && btnCall2->isEnabled()) {
        // The number goes through the dial controls as if entered there: text first, then the
        // entry of the box whose stored name matches the field, then the button states, and only
        // then the click. The click must come last so that it works with the new number.
        edtDial->setText(v);
        for (int i = 0; i < cbDial->count(); ++i)
            if (cbDial->itemData(i, Qt::UserRole + 2).toString() == f->DBName())
                cbDial->setCurrentIndex(i);
        UpdateButtons();
        ClickIfUsable(btnCall2);
    } else if (f->Type() == ftMail && actMail && actMail->isEnabled()) {
        actMail->trigger();
    }
}

// ---- the activities

QList<TFutureActFrm*> TUniFinderFrm2::FutureActivityRows() const
{
    QList<TFutureActFrm*> out;
    if (!sbActivities || !sbActivities->widget())
        return out;
    for (auto* f : sbActivities->widget()->findChildren<TFutureActFrm*>(Qt::FindDirectChildrenOnly))
        if (f->objectName().startsWith(FutActPrefix))
            out << f;
    // Ordered from top to bottom by position, so the result does not depend on the order in which
    // the child widgets were created or stacked.
    std::sort(out.begin(), out.end(), [](TFutureActFrm* A, TFutureActFrm* B) { return A->y() < B->y(); });
    return out;
}

// Returns the page to a state without coming activities. ShowFutureActivities relies on it: it
// gives a day caption a new place only if the caption is hidden, and it starts its rows right
// below the current activity without regard to rows still standing there.
void TUniFinderFrm2::ClearFutureActivities()
{
    if (!sbActivities)
        return;
    FLblTomorrow->hide();
    FLblDayAfterTomorrow->hide();
    FShowTodayForFuture = false;
    // The loop runs over a separate list, so deleting a row, which also removes it from the
    // content's children, does not disturb the iteration.
    for (TFutureActFrm* f : FutureActivityRows()) {
        f->hide();
        // A row holding the focus goes once the focus has left it.
        if (f->hasFocus() || f->isAncestorOf(QApplication::focusWidget()))
            f->deleteLater();
        else
            delete f;
    }
}

void TUniFinderFrm2::RefreshActivityRows()
{
    for (TFutureActFrm* f : FutureActivityRows())
        f->Refresh();
}

void TUniFinderFrm2::ShowCurrentActivity(const TPerson& P)
{
    const TPresenceData* pr = P.Presence();
    // No presence data, or the type -1, means that there is no current activity to show.
    if (!pr || pr->PresenceType() == -1)
        return;
    QWidget* content = sbActivities->widget();
    const int width = sbActivities->viewport()->width();
    FLblToday->move(5, 0);
    FLblToday->show();
    // An empty stop time means an open end and is shown as a text instead of a time.
    const QString stop =
        pr->StopTime().isEmpty() ? UntilFurtherNoticeText() : pr->DisplayStopTimefromDBTime();
    FCurrentActivityPanel->SetActivity(P.Status() + QStringLiteral(" - ") + stop);
    FCurrentActivityPanel->SetNote(pr->Comment());
    FCurrentActivityPanel->SetAvailable(!P.IsForwarded());
    FCurrentActivityPanel->SetOnlineState(pr->OnlineState());
    FCurrentActivityPanel->SetOngoing(true);
    const auto* agent = dynamic_cast<const TQxPerson*>(&P);
    const bool hasTypes = FSession.HasAttendantMessageTypes && FSession.HasAttendantMessageTypes();
    const bool ucTypes = FSession.AttendanceSystem == QLatin1StringView("telepo");
    // Without activity types, and for registered agents and persons from dsAD or dsOCS, the
    // activity can be changed only if the person comes from dsTelepo and the attendance system is
    // telepo too. A person from dsCmg who is not a registered agent can be changed whenever types
    // exist.
    if (!hasTypes || (agent && agent->IsRegistered()) || P.Source() == dsAD || P.Source() == dsOCS)
        FCurrentActivityPanel->SetModifiable(P.Source() == dsTelepo && ucTypes);
    else
        FCurrentActivityPanel->SetModifiable(true);
    FCurrentActivityPanel->SetDeletable(P.Source() != dsTelepo);
    FCurrentActivityPanel->SetPresenceStopTimePassed(IsStopTimePassed(pr->StopTime()));
    FCurrentActivityPanel->setGeometry(0, FLblToday->height(), width, FCurrentActivityPanel->height());
    FCurrentActivityPanel->show();
    FCurrentActivityPanel->Refresh();
    // The content grows to include the panel but does not shrink, so rows placed further down stay
    // within it.
    content->resize(width, std::max(content->height(), FCurrentActivityPanel->geometry().bottom() + 1));
}

// Adds one row for each activity that falls on a day shown here, stacked downwards from y, with a
// caption before the first row of a day. The captions assume that activities of the same day
// follow each other in the list.
void TUniFinderFrm2::ShowFutureActivities(const TQxObjectList& Activities, bool ReadOnly)
{
    if (!sbActivities || FDestroyed)
        return;
    QWidget* content = sbActivities->widget();
    const int width = sbActivities->viewport()->width();
    const TDateTime now = Now();
    // 1.
    int y = 0;
    // Tests isHidden and not isVisible: while another tab is in front nothing on this page is
    // visible, yet the panel still takes up its place.
    if (!FCurrentActivityPanel->isHidden())
        y = FCurrentActivityPanel->geometry().bottom() + 1;
    else
        FLblToday->hide();
    const bool canSetFuture = FSession.CanUse && FSession.CanUse(QStringLiteral("futureActivity"));
    TActivityDay lastDay = adNone;
    // 2.
    for (int i = 0; i < Activities.Count(); ++i) {
        const auto* a = dynamic_cast<const TUcFutureActivity*>(Activities.Objects(i));
        if (!a)
            continue;
        TDateTime start = 0;
        // A missing or unreadable start becomes 0, and an unreadable stop is treated like a
        // missing one. ActivityDay then decides from both whether the activity is shown at all.
        if (!a->PresenceStartTime().isEmpty() && !TryDBDateTimeStrToDateTime(a->PresenceStartTime(), start))
            start = 0;
        std::optional<TDateTime> stop;
        TDateTime e = 0;
        if (!a->PresenceStopTime().isEmpty() && TryDBDateTimeStrToDateTime(a->PresenceStopTime(), e))
            stop = e;
        const TActivityDay day = ActivityDay(start, stop, now);
        if (day == adNone)
            continue;
        QLabel* label = day == adToday ? FLblToday : day == adTomorrow ? FLblTomorrow : FLblDayAfterTomorrow;
        // If ShowCurrentActivity has already put up "Today", the caption is not hidden, so today's
        // coming activities continue below the current one without a second caption.
        if (day != lastDay && label->isHidden()) {
            label->setText(ActivityDayCaption(day, now));
            label->adjustSize();
            label->move(5, y);
            label->show();
            y += label->height();
        }
        lastDay = day;
        // Remembered beyond this call: RefreshDetails shows the "Today" caption by it even if the
        // person has no current activity.
        if (day == adToday)
            FShowTodayForFuture = true;
        const TDateTime base = ActivityDayMoment(day, now);
        const QString startText = a->PresenceStartTime().isEmpty()
                                      ? QString()
                                      : TUcFutureActivity::ToStringWithDateCorrelation(start, base);
        const QString stopText =
            stop ? TUcFutureActivity::ToStringWithDateCorrelation(*stop, base) : QString();
        // 3.
        auto* f = new TFutureActFrm(content);
        // The prefix is what FutureActivityRows finds the rows by. The number is the place in the
        // list, so skipped entries leave gaps.
        f->setObjectName(FutActPrefix + QString::number(i));
        f->SetActivity(FutureActivityText(a->PresenceGuiName(), startText, stopText));
        f->SetNote(a->Comment());
        // The row receives its own copy of the activity, which a double click later hands to the
        // dialog, so it does not depend on the list passed in.
        f->SetUcFutureActivity(
            std::make_unique<TUcFutureActivity>(a->ActivityId(), a->PresenceGuiName(), a->Comment(),
                                                a->PresenceStartTime(), a->PresenceStopTime(), a->Forwarded(),
                                                a->Modifiable(), a->Recurring(), FSession.AttendanceSystem));
        f->SetOnlineState(a->OnlineState());
        f->SetAvailable(!a->Forwarded());
        f->SetRecurring(a->Recurring());
        f->SetModifiable(!ReadOnly && canSetFuture);
        f->SetOngoing(false);
        f->SetOnDblClick([this](TFutureActFrm* F) { FutureActivityDblClick(F); });
        f->setGeometry(0, y, width, f->height());
        f->show();
        y += f->height();
    }
    content->resize(width, std::max(y, content->height()));
}

// ---- the buttons of the activities page

void TUniFinderFrm2::UpdatePresenceButtons()
{
    if (!btnSetPresence || FDestroyed)
        return;
    // 1.
    FUseUcPresenceTypes = false;
    // The lists are emptied on each call and filled only from the present selection, so the dialog
    // gets the persons for whom the buttons were last set.
    FUnavailable.clear();
    FAgentsInMix.clear();
    FPersonsToSetPresenceFor.clear();
    const bool hasTypes = FSession.HasAttendantMessageTypes && FSession.HasAttendantMessageTypes();
    const bool ucTypes = FSession.AttendanceSystem == QLatin1StringView("telepo");
    const bool canSetFuture = FSession.CanUse && FSession.CanUse(QStringLiteral("futureActivity"));
    const QList<TPerson*> selected = SelectedPersons();
    TPerson* p = MarkedPerson();
    bool canLogOut = false;
    bool hintHolder = p != nullptr;
    if (selected.size() <= 1) {
        // 2.
        bool canSet = false;
        if (p) {
            const auto* agent = dynamic_cast<const TQxPerson*>(p);
            // An agent can neither set an activity for itself nor log itself out here; its record
            // id is compared with the user name of the session.
            const bool mayAct = !agent || p->RecordID() != FSession.UserName;
            canSet = mayAct && (hasTypes || (p->Source() == dsTelepo && ucTypes)) && p->CanChangePresence();
            canLogOut = mayAct && p->CanBeLoggedOut();
            if ((canSet || canLogOut) && PresenceSource(p->Source()))
                FPersonsToSetPresenceFor.push_back(CopyOf(*p));
        }
        imgSetPresenceInfo->hide();
        const TPresenceData* pr = p ? p->Presence() : nullptr;
        const TPersonDataSource s = p && IsCmgOrTelepo(p->Source()) ? p->Source()
                                    : p                             ? p->MappedSource()
                                                                    : dsUnknown;
        // With no current activity the right to set one is enough. If one is running, only a
        // coming one can be added, which needs the "futureActivity" right and a CMG or telepo
        // source: a person with type 2 and no such right leaves the button disabled.
        btnSetPresence->setEnabled(canSet &&
                                   (!pr || pr->PresenceType() == -1 || (canSetFuture && IsCmgOrTelepo(s))));
    } else {
        // 3.
        if (ucTypes)
            for (const TPerson* s : selected)
                if (s->Source() == FCasSource)
                    FUseUcPresenceTypes = true;
        // If the selection holds someone from the attendance source under telepo, the agents in it
        // are set aside, as they need a separate step. One telepo person and two agents give one
        // person to set and two entries in FAgentsInMix.
        for (const TPerson* s : selected) {
            if (FUseUcPresenceTypes && dynamic_cast<const TQxPerson*>(s))
                FAgentsInMix.push_back(CopyOf(*s));
            else if (s->CanChangePresence()) {
                if (PresenceSource(s->Source()))
                    FPersonsToSetPresenceFor.push_back(CopyOf(*s));
            } else
                FUnavailable.push_back(CopyOf(*s));
        }
        QString text;
        if (!FAgentsInMix.empty()) {
            text = QStringLiteral(
                "Selection contains users from both Ixo and uc system.\r\nActivity must be set "
                "separately for the following agents:");
            for (const auto& a : FAgentsInMix)
                text += QStringLiteral("\n\r") + a->GivenName() + QLatin1Char(' ') + a->SurName();
        }
        if (!FUnavailable.empty()) {
            // A person lands in one list at most, so when all are unavailable FAgentsInMix is
            // empty and replacing the text loses no agent names.
            if (FUnavailable.size() == std::size_t(selected.size()))
                text = QStringLiteral("Activity cannot be set for\r\nany of the selected persons");
            else {
                if (!text.isEmpty())
                    text += QStringLiteral("\n\r");
                text += QStringLiteral("Activity will not be set for:");
                for (const auto& u : FUnavailable)
                    text += QStringLiteral("\n\r") + u->GivenName() + QLatin1Char(' ') + u->SurName();
            }
        }
        imgSetPresenceInfo->setToolTip(text);
        imgSetPresenceInfo->setVisible(!text.isEmpty());
        const TPerson* last = selected.last();
        // Whether activity types are available is judged by the last selected person alone, while
        // a single settable person among the others is enough for the count.
        btnSetPresence->setEnabled((hasTypes || (last->Source() == dsTelepo && ucTypes)) &&
                                   FUnavailable.size() < std::size_t(selected.size()));
        hintHolder = last != nullptr;
    }
    // 4.
    const bool logOut = selected.size() <= 1 && p && canLogOut;
    // The two buttons share one place: when a single marked person can be logged out, the log-out
    // button stands in for the other, even if an activity could be set as well.
    btnForceUnregister->setEnabled(logOut);
    btnForceUnregister->setVisible(logOut);
    btnSetPresence->setVisible(!logOut);
    pnlForHint->setVisible(!logOut);
    // isEnabledTo asks for the button's own state and ignores disabled widgets above the hint
    // panel, so the hint does not appear merely because the whole page is disabled.
    pnlForHint->setToolTip(!btnSetPresence->isEnabledTo(pnlForHint) && hintHolder
                               ? QStringLiteral("Activity can not be set for selected person")
                               : QString());
}

void TUniFinderFrm2::btnSetPresenceClick()
{
    const QList<TPerson*> selected = SelectedPersons();
    const bool single = selected.size() <= 1;
    const TPerson* p = MarkedPerson();
    const bool canSetFuture = FSession.CanUse && FSession.CanUse(QStringLiteral("futureActivity"));
    bool future = false;
    if (single && p && canSetFuture) {
        TPersonDataSource s = p->Source();
        if (!IsCmgOrTelepo(s) && dynamic_cast<const TQxPerson*>(p))
            s = p->MappedSource();
        future = IsCmgOrTelepo(s);
    }
    const TPresenceData* pr = p ? p->Presence() : nullptr;
    // For a source with coming activities the start time is offered, and the current activity
    // decides the rest. Without presence data it is checked but not mandatory, with type -1
    // neither, and with a type of 0 or more both, because the new activity has to start after the
    // running one.
    OpenSetPresenceDialog(future, future && (!pr || pr->PresenceType() >= 0),
                          future && pr && pr->PresenceType() >= 0, single, nullptr);
}

void TUniFinderFrm2::FutureActivityDblClick(TFutureActFrm* Frame)
{
    if (!MarkedPerson() || !Frame)
        return;
    // A coming activity opens with its start time checked and mandatory and is passed along for
    // editing. The current one opens without a start time and without an activity object.
    if (Frame->UcFutureActivity() && !Frame->Ongoing())
        OpenSetPresenceDialog(true, true, true, false, Frame->UcFutureActivity());
    else if (Frame->Ongoing())
        OpenSetPresenceDialog(false, false, false, false, nullptr);
    else
        Log(TLogType::Debug, metaObject()->className(), QStringLiteral("FutureActivityDblClick"),
            QStringLiteral("Dblclick when neither future nor present"));
}

void TUniFinderFrm2::OpenSetPresenceDialog(bool StartTimeVis, bool StartTimeCheck, bool StartTimeMand,
                                           bool CreateNew, const TUcFutureActivity* Activity)
{
    // The dialog gets plain pointers; the three lists keep owning the persons.
    const auto raw = [](const std::vector<std::unique_ptr<TPerson>>& L) {
        std::vector<TPerson*> out;
        for (const auto& p : L)
            out.push_back(p.get());
        return out;
    };
    // A handler set on the panel takes the place of the built-in dialog and receives the same
    // lists and flags.
    if (OpenPresenceDialog) {
        OpenPresenceDialog(raw(FPersonsToSetPresenceFor), raw(FUnavailable), raw(FAgentsInMix), StartTimeVis,
                           StartTimeCheck, StartTimeMand, CreateNew, Activity);
        return;
    }
    // A new modeless dialog for each use, its pop-up parent the main window.
    QPointer<TUniFinderFrm2> self(this);
    ::OpenSetPresenceDialog(
        window(), raw(FPersonsToSetPresenceFor), raw(FUnavailable), raw(FAgentsInMix), FCurrentUcDir,
        FCurrentUcDirId, StartTimeVis, StartTimeCheck, StartTimeMand, CreateNew,
        [self](TSetAttMsgFrm* D) {
            if (self)
                self->SetPresenceDialogClosed(D);
        },
        FCasSource, Activity);
}

void TUniFinderFrm2::SetPresenceDialogClosed(TSetAttMsgFrm* Dialog)
{
    if (FDestroyed || !Dialog || Dialog->result() != QDialog::Accepted)
        return;
    FShowTodayForFuture = false;
    // A change for several persons is given 7 seconds before presence is asked for, one for a
    // single person 3.5 seconds. A dialog accepted without a message sent starts no timer.
    if (Dialog->MessageSentForMultiSelect())
        RestartPresenceTimer(7000);
    else if (Dialog->MessageSentForPerson())
        RequestPresenceRefresh(MarkedPerson(), 3500);
    UpdatePresenceButtons();
    qxgPersons->Grid->setFocus();
}

void TUniFinderFrm2::btnForceUnregisterClick()
{
    TPerson* p = MarkedPerson();
    if (!p || FDestroyed)
        return;
    const QString user = p->RecordID();
    // A log-out counts as done only if the wait succeeded and, where the session does the waiting
    // itself, it was not refused.
    const bool ok = SendAndWait(std::make_unique<MForceUnregisterUser>(user)) &&
                    !(FSession.SendLockAndWait && FSession.LastWaitRefused && FSession.LastWaitRefused());
    if (FDestroyed)
        return;
    if (!ok) {
        Log(TLogType::Debug, metaObject()->className(), QStringLiteral("btnForceUnregisterClick"),
            QStringLiteral("Failed to logout user"), {user});
        return;
    }
    // The wait ran the event loop: the person is looked up again by its key.
    TPerson* again = nullptr;
    for (int r = 1; r < qxgPersons->RowCount() && !again; ++r)
        if (TPerson* q = RowPerson(r); q && q->DBName() == p->DBName())
            again = q;
    RequestPresenceRefresh(again, 3500);
}

// ---- the presence refresh after an activity change or a log-out

void TUniFinderFrm2::RequestPresenceRefresh(const TPerson* Person, int Interval)
{
    FPersonsToRefresh.clear();
    if (Person) {
        const TPersonDataSource s = Person->Source();
        if (s == dsAgent || s == dsOCS || s == dsMarvin || s == dsCmg || s == dsTelepo)
            FPersonsToRefresh[s] << Person->RecordID();
        if (const auto* a = dynamic_cast<const TQxPerson*>(Person);
            a && Person->MappedSource() != dsUnknown && !a->CasPresenceUid().isEmpty())
            FPersonsToRefresh[Person->MappedSource()] << a->CasPresenceUid();
    }
    RestartPresenceTimer(Interval);
}

// A new request replaces a running wait: with 3500 ms, requests at 0 and 2000 lead to one refresh
// at 5500.
void TUniFinderFrm2::RestartPresenceTimer(int Interval)
{
    tmrPresence->stop();
    tmrPresence->setInterval(Interval);
    tmrPresence->start();
}

void TUniFinderFrm2::tmrPresenceTimer()
{
    // Stopped at once, so each start leads to a single run.
    tmrPresence->stop();
    if (FDestroyed || !FSession.Send)
        return;
    bool sent = false;
    const bool filter = dgbQxFilter->isChecked();
    for (TPersonDataSource s : {dsAgent, dsMarvin, dsCmg, dsTelepo}) {
        const auto it = FPersonsToRefresh.find(s);
        if (it == FPersonsToRefresh.end() || it->second.isEmpty())
            continue;
        // The source is marked busy before its request goes out; the spinner and the source panel
        // are updated once after the loop.
        FSources.Busy().Include(s);
        FSources[s].Search = ssBusy;
        // The directory is named only for Marvin and telepo, and only while the agent filter is
        // off; otherwise its two fields are sent empty.
        const bool dir = (s == dsMarvin || s == dsTelepo) && !filter;
        FSession.Send(std::make_unique<MGetUserPresence>(PersonSourceName(s), dir ? FCurrentUcDir : QString(),
                                                         dir ? FCurrentUcDirId : QString(), it->second));
        sent = true;
    }
    TPerson* p = MarkedPerson();
    // When no noted person led to a request, the marked one is asked for directly, along with its
    // line status and the presence of its merged person.
    if (!sent && p) {
        RequestPersonPresence(*p);
        RequestPersonLineStatus(*p);
        if (const auto* a = dynamic_cast<const TQxPerson*>(p);
            a && a->CasPerson() && p->MappedSource() != dsUnknown)
            RequestPersonPresence(*a->CasPerson());
    }
    if (sent) {
        UpdateSpinner();
        UpdateSourcePanel();
    }
    // Coming activities are requested for the person itself if its source has them, otherwise for
    // its merged person, so an agent gets them through the CMG or telepo side.
    if (p && IsCmgOrTelepo(p->Source()))
        RequestFutureActivities(*p);
    else if (const auto* a = dynamic_cast<const TQxPerson*>(p);
             a && a->CasPerson() && IsCmgOrTelepo(a->CasPerson()->Source()))
        RequestFutureActivities(*a->CasPerson());
}

bool TUniFinderFrm2::IsStopTimePassed(const QString& StopTime) const
{
    // An empty stop time is an activity without an end, which cannot have passed.
    if (StopTime.isEmpty())
        return false;
    TDateTime t = InvalidDateTime;
    if (!TryDBDateTimeStrToDateTime(StopTime, t)) {
        t = InvalidDateTime;
        Log(TLogType::Error, QStringLiteral("TUniFinderFrm2.IsStopTimePassed"),
            QStringLiteral("IsStopTimePassed"), QStringLiteral("Invalid DB date-time"), {StopTime});
    }
    return t < Now();
}
