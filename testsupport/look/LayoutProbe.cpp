// The layout probe: a module preloaded (LD_PRELOAD) into a real program by the look check. With
// IXO_LOOK_REPORT set to a file it waits for SIGUSR1; on each signal it reads the request beside the
// report (REPORT.req: a label, a tab, and what must show first: a class, an object name or a window
// title), waits until that shows and the layout has settled, then walks every visible window and
// appends to the report what does not fit:
//   cut    WINDOW  CONTROL  TEXT  NEEDED  GIVEN   a text wider (or a wrapped text taller) than its room
//   end    WINDOW  CONTROL  TEXT  NEEDED  GIVEN   a field showing the end of its text, not the start
//   place  WINDOW  CONTROL  WHAT                  a window beyond the screen, a dialog without a
//                                                 parent, a focus stop or a text outside its window
//                                                 or cut off by its parents (below the window's
//                                                 edge), a text with no room, a choice drawn
//                                                 without its text, a button drawn enabled while
//                                                 disabled, a page that scrolls sideways, a tool
//                                                 tip wider than the screen, a grid's text cut as
//                                                 drawn (below)
//   win    ID  PARENT-ID  TITLE  X Y W H  MAXIMISED  the visible windows (the check reads their stacking)
//   done   LABEL  [missing]
// Texts measured: buttons, check and radio boxes, tool buttons, labels, tabs, header sections (item
// views' headers and the grids' header row), placeholders, combo boxes' current texts and group
// boxes' titles. The grids draw their texts themselves: each is painted once more into a device
// that keeps every text run with its place and clip, so the texts are judged as they are drawn: a
// header elided or clipped in its own cell (not at the edge the grid scrolls past), a header row
// left blank above columns of texts, and a data cell elided where that misleads (a value: no
// blank in it), where the text stands alone in its row (the invitation across a blank row) or
// where the grid's texts leave a third of it free (room to spare). Other elided cells are left
// alone: a cell may elide, its hint holds the whole text. IXO_LOOK_TEXTS lists the drawn texts,
// IXO_LOOK_TREE=NAME,... a widget tree (as "tree" lines).
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Protected members reached through a pointer to member of the class that declares them.
struct PushAccess : QPushButton {
    using QPushButton::initStyleOption;
};
struct CheckAccess : QCheckBox {
    using QCheckBox::initStyleOption;
};
struct RadioAccess : QRadioButton {
    using QRadioButton::initStyleOption;
};
struct ToolAccess : QToolButton {
    using QToolButton::initStyleOption;
};
struct EditAccess : QLineEdit {
    using QLineEdit::initStyleOption;
};
struct ComboAccess : QComboBox {
    using QComboBox::initStyleOption;
};
struct GroupAccess : QGroupBox {
    using QGroupBox::initStyleOption;
};
struct TabAccess : QTabBar {
    using QTabBar::tabSizeHint;
};

int Wake[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(Wake[1], &c, 1);
}

QString Plain(QString Text)
{
    // What a mnemonic text shows: "&&" is one "&", a single "&" underlines the next letter.
    QString out;
    for (int i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('&') && i + 1 < Text.size()) {
            ++i;
        }
        out += Text[i];
    }
    return out;
}

QString OneLine(QString Text)
{
    return Text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

int LinesWidth(const QFontMetrics& Fm, const QString& Text)
{
    int w = 0;
    for (const QString& line : Text.split(QLatin1Char('\n')))
        w = std::max(w, Fm.horizontalAdvance(line));
    return w;
}

// A text as it was drawn: its run, its box and the clip it was drawn in (device pixels of the
// widget painted; a null clip: none).
struct TDrawnText {
    QString Text;
    QRectF Box, Clip;
};

// A paint engine that draws nothing and keeps the texts.
class TTextEngine : public QPaintEngine {
public:
    TTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& P, const QTextItem& T) override
    {
        QPainter* p = painter();
        const QTransform m = p->deviceTransform();
        TDrawnText d;
        d.Text = T.text();
        d.Box = m.mapRect(QRectF(P.x(), P.y() - T.ascent(), T.width(), T.ascent() + T.descent()));
        if (p->hasClipping())
            d.Clip = m.mapRect(p->clipBoundingRect());
        Texts.push_back(d);
    }
    Type type() const override { return QPaintEngine::User; }
    std::vector<TDrawnText> Texts;
};

// A device of a widget's size and resolution on that engine.
class TTextRecorder : public QPaintDevice {
public:
    explicit TTextRecorder(const QWidget* W) : FSize(W->size()), FDpiX(W->logicalDpiX()), FDpiY(W->logicalDpiY()) {}
    QPaintEngine* paintEngine() const override { return &Engine; }
    mutable TTextEngine Engine;

protected:
    int metric(PaintDeviceMetric M) const override
    {
        switch (M) {
        case PdmWidth: return FSize.width();
        case PdmHeight: return FSize.height();
        case PdmDpiX: case PdmPhysicalDpiX: return FDpiX;
        case PdmDpiY: case PdmPhysicalDpiY: return FDpiY;
        case PdmWidthMM: return FSize.width() * 254 / (10 * FDpiX);
        case PdmHeightMM: return FSize.height() * 254 / (10 * FDpiY);
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize FSize;
    int FDpiX, FDpiY;
};

class TProbe : public QObject {
public:
    TProbe(const QString& Report) : FReport(Report)
    {
        auto* n = new QSocketNotifier(Wake[0], QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, [this] {
            char buf[16];
            [[maybe_unused]] const ssize_t r = ::read(Wake[0], buf, sizeof buf);
            Begin();
        });
        FTimer.setInterval(100);
        connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    }

private:
    void Begin()
    {
        QFile req(FReport + QStringLiteral(".req"));
        FLabel.clear();
        FExpect.clear();
        if (req.open(QIODevice::ReadOnly)) {
            const QStringList parts = QString::fromUtf8(req.readAll()).trimmed().split(QLatin1Char('\t'));
            FLabel = parts.value(0);
            FExpect = parts.value(1);
        }
        FTicks = 0;
        FStable = 0;
        FLastShape.clear();
        if (FExpect == QLatin1String("@mark")) {
            // The shape now, for a later "@changed": the step that follows must change it.
            FMark = Shape();
            QFile f(FReport);
            if (f.open(QIODevice::Append))
                f.write((QStringLiteral("done\t") + FLabel + QLatin1Char('\n')).toUtf8());
            return;
        }
        FTimer.start();
    }

    bool ExpectedShows() const
    {
        if (FExpect.isEmpty())
            return true;
        if (FExpect == QLatin1String("@changed"))
            return Shape() != FMark;
        const QRegularExpression title(QStringLiteral("^") + FExpect);
        for (QWidget* w : QApplication::allWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->objectName() == FExpect || w->inherits(FExpect.toLatin1().constData()))
                return true;
            if (w->isWindow() && title.match(w->windowTitle()).hasMatch())
                return true;
        }
        return false;
    }

    QString Shape() const
    {
        QString s;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            for (QWidget* c : w->findChildren<QWidget*>()) {
                if (c->isVisible()) {
                    const QRect g = c->geometry();
                    s += QStringLiteral("%1,%2,%3,%4;").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
                }
            }
            s += QStringLiteral("|%1 %2 %3|").arg(w->geometry().width()).arg(w->geometry().height()).arg(w->windowTitle());
        }
        return s;
    }

    void Tick()
    {
        // Up to 30 s for the awaited control, then three ticks (0.3 s) without a move.
        ++FTicks;
        const bool shows = ExpectedShows();
        if (!shows && FTicks < 300)
            return;
        const QString shape = Shape();
        // A window just mapped may have no size for a moment: the layout rests once every
        // visible window has one.
        bool sized = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::ToolTip && w->frameGeometry().isEmpty())
                sized = false;
        FStable = shape == FLastShape && sized ? FStable + 1 : 0;
        FLastShape = shape;
        if (shows && FStable < 3 && FTicks < 300)
            return;
        FTimer.stop();
        Walk(shows);
    }

    void Out(const QStringList& Fields)
    {
        FLines << Fields.join(QLatin1Char('\t'));
    }

    static QString Name(const QWidget* W)
    {
        QString n = QString::fromLatin1(W->metaObject()->className());
        if (!W->objectName().isEmpty())
            n += QLatin1Char(' ') + W->objectName();
        return n;
    }

    void Cut(const QWidget* Win, const QWidget* W, const QString& Text, int Needed, int Given,
             const QString& Kind = QStringLiteral("cut"))
    {
        if (Needed <= Given)
            return;
        Out({Kind, Win->windowTitle().isEmpty() ? Name(Win) : Win->windowTitle(), Name(W), OneLine(Text),
             QString::number(Needed), QString::number(Given)});
    }

    void Place(const QWidget* Win, const QWidget* W, const QString& What)
    {
        Out({QStringLiteral("place"), Win->windowTitle().isEmpty() ? Name(Win) : Win->windowTitle(), Name(W), What});
    }

    void Walk(bool Shows)
    {
        FLines.clear();
        for (QWidget* win : QApplication::topLevelWidgets()) {
            // A tool tip as wide as the screen or wider: its lines run off it.
            if (win->isVisible() && win->windowType() == Qt::ToolTip && win->screen()
                && win->frameGeometry().width() >= win->screen()->availableGeometry().width()) {
                const auto* tip = qobject_cast<const QLabel*>(win);
                Out({QStringLiteral("place"), QStringLiteral("tool tip"), Name(win),
                     QStringLiteral("a tool tip wider than the screen: %1 on %2 (%3)")
                         .arg(win->frameGeometry().width())
                         .arg(win->screen()->availableGeometry().width())
                         .arg(OneLine(tip ? Flat(tip, true).left(60) : QString()))});
            }
            if (!win->isVisible() || qobject_cast<QMenu*>(win) || win->windowType() == Qt::ToolTip
                || win->windowType() == Qt::Popup || win->windowType() == Qt::SplashScreen)
                continue;
            CheckWindow(win);
            for (QWidget* w : win->findChildren<QWidget*>())
                if (w->isVisible() && w->window() == win)
                    CheckWidget(win, w);
        }
        if (const QByteArray tree = qgetenv("IXO_LOOK_TREE"); !tree.isEmpty())
            for (const QString& name : QString::fromLatin1(tree).split(QLatin1Char(',')))
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (QWidget* w : top->findChildren<QWidget*>(name))
                        DumpTree(w, 0);
        FLines << (QStringLiteral("done\t") + FLabel + (Shows ? QString() : QStringLiteral("\tmissing")));
        QFile f(FReport);
        if (f.open(QIODevice::Append))
            f.write((FLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    void DumpTree(QWidget* W, int Depth)
    {
        const QRect g = W->geometry();
        FLines << QStringLiteral("tree\t%1%2 %3,%4 %5x%6 %7%8 min %9x%10 hint %11x%12")
                      .arg(QString(Depth * 2, QLatin1Char(' ')), Name(W))
                      .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                      .arg(W->isVisible() ? QString() : QStringLiteral("hidden "))
                      .arg(W->isEnabled() ? QString() : QStringLiteral("disabled "))
                      .arg(W->minimumSizeHint().width()).arg(W->minimumSizeHint().height())
                      .arg(W->sizeHint().width()).arg(W->sizeHint().height());
        for (QObject* o : W->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
                DumpTree(c, Depth + 1);
    }

    void CheckWindow(QWidget* Win)
    {
        QWindow* h = Win->windowHandle();
        const QRect frame = Win->frameGeometry();
        Out({QStringLiteral("win"), QString::number(Win->winId()),
             QString::number(h && h->transientParent() ? h->transientParent()->winId() : 0), Win->windowTitle(),
             QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()),
             Win->isMaximized() ? QStringLiteral("maximised") : QString()});
        QScreen* s = Win->screen();
        // A window not yet given its size (just shown, on a busy machine) has no place yet.
        if (s && !frame.isEmpty() && !s->availableGeometry().contains(frame) && !Win->isMaximized() && !Win->isFullScreen())
            Place(Win, Win,
                  QStringLiteral("beyond the screen: %1,%2 %3x%4 on %5x%6")
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(s->availableGeometry().width())
                      .arg(s->availableGeometry().height()));
        if (qobject_cast<QDialog*>(Win) && h && !h->transientParent()) {
            for (QWidget* other : QApplication::topLevelWidgets())
                if (other != Win && other->isVisible() && !qobject_cast<QDialog*>(other)
                    && !qobject_cast<QMenu*>(other) && other->windowType() == Qt::Window) {
                    Place(Win, Win, QStringLiteral("a dialog without a parent window (it may open beneath one)"));
                    break;
                }
        }
    }

    static bool InScrollArea(const QWidget* W)
    {
        for (const QWidget* p = W->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (auto* a = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
                if (a->viewport() == p)
                    return true;
        return false;
    }

    // Whether a label names the control (its buddy).
    static bool Labelled(const QWidget* W)
    {
        for (QLabel* l : W->window()->findChildren<QLabel*>())
            if (l->buddy() == W && l->isVisible() && !l->text().isEmpty())
                return true;
        return false;
    }

    // The text a label, a button or a group box shows (empty: none).
    static QString ShownText(const QWidget* W)
    {
        if (auto* l = qobject_cast<const QLabel*>(W))
            return l->pixmap().isNull() ? Flat(l, l->textFormat() == Qt::RichText
                                                      || (l->textFormat() == Qt::AutoText
                                                          && Qt::mightBeRichText(l->text())))
                                        : QString();
        if (auto* b = qobject_cast<const QAbstractButton*>(W))
            return Plain(b->text());
        if (auto* g = qobject_cast<const QGroupBox*>(W))
            return Plain(g->title());
        return QString();
    }

    void CheckWidget(QWidget* Win, QWidget* W)
    {
        const QString shown = ShownText(W);
        const bool focusStop = W->isEnabled() && (W->focusPolicy() & Qt::TabFocus) && W->focusProxy() == nullptr;
        // A focus stop, or a text, the agent cannot see: outside the window, clipped away by its
        // parents (a splitter's collapsed pane, a panel pushed below the window's edge), or a text
        // only partly shown there.
        if ((focusStop || !shown.trimmed().isEmpty()) && !InScrollArea(W) && W->width() > 0 && W->height() > 0) {
            const QRect inWin(W->mapTo(Win, QPoint(0, 0)), W->size());
            QRect seen = inWin;
            const QWidget* clipper = nullptr;  // the first parent that leaves nothing of it
            for (QWidget* p = W->parentWidget(); p && p != Win; p = p->parentWidget()) {
                seen &= QRect(p->mapTo(Win, QPoint(0, 0)), p->size());
                if (seen.isEmpty() && !clipper)
                    clipper = p;
            }
            seen &= Win->rect();
            const QString where = QStringLiteral("%1,%2 %3x%4 in %5x%6%7")
                                      .arg(inWin.x())
                                      .arg(inWin.y())
                                      .arg(inWin.width())
                                      .arg(inWin.height())
                                      .arg(Win->width())
                                      .arg(Win->height())
                                      .arg(clipper ? QStringLiteral(" (%1 is %2x%3)")
                                                         .arg(Name(clipper))
                                                         .arg(clipper->width())
                                                         .arg(clipper->height())
                                                   : QString());
            const QString what = focusStop ? QStringLiteral("a focus stop") : QStringLiteral("'%1'").arg(OneLine(shown));
            if (!Win->rect().contains(inWin.center()) || seen.isEmpty()) {
                Place(Win, W, what + QStringLiteral(" outside its window: ") + where);
            } else if (!shown.trimmed().isEmpty()) {
                // Where the text lies in the control: a button's whole face, a label's text by its
                // alignment.
                QRect text = inWin;
                if (auto* l = qobject_cast<QLabel*>(W); l && !l->wordWrap()) {
                    const QFontMetrics fm(W->font());
                    const QSize need(std::min(inWin.width(), LinesWidth(fm, shown) + 2 * l->margin() + 2 * l->frameWidth()),
                                     std::min(inWin.height(), fm.height() * int(shown.count(QLatin1Char('\n')) + 1)));
                    text = QStyle::alignedRect(l->layoutDirection(), QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                                               need, inWin);
                } else if (qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W)) {
                    text.setWidth(std::min(inWin.width(), W->sizeHint().width()));
                }
                const QRect shownPart = text & seen;
                if (shownPart.width() + 2 < text.width() || shownPart.height() + 2 < text.height())
                    Place(Win, W, what + QStringLiteral(" cut off by its parents: %1x%2 of its %3x%4 show: ")
                                      .arg(shownPart.width()).arg(shownPart.height()).arg(text.width()).arg(text.height())
                                      + where);
            }
        }
        if (!shown.trimmed().isEmpty() && (W->width() <= 1 || W->height() <= 1) && !InScrollArea(W))
            Place(Win, W, QStringLiteral("'%1' has no room: %2x%3").arg(OneLine(shown)).arg(W->width()).arg(W->height()));
        if (W->width() <= 1 || W->height() <= 1)
            return;
        // A choice drawn without its text: a bare box or circle (its hint is no label).
        if ((qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W)) && shown.trimmed().isEmpty()
            && !Labelled(W))
            Place(Win, W, QStringLiteral("a choice shown without its text (hint: '%1')").arg(OneLine(W->toolTip())));
        // A button drawn as if it could be pressed while it cannot: its text in the live colour.
        if ((qobject_cast<QPushButton*>(W) || qobject_cast<QToolButton*>(W)) && !W->isEnabled() && !shown.isEmpty()
            && W->palette().color(QPalette::Disabled, QPalette::ButtonText)
                   == W->palette().color(QPalette::Active, QPalette::ButtonText))
            Place(Win, W, QStringLiteral("'%1' drawn enabled while disabled").arg(OneLine(shown)));
        // A form that scrolls sideways: its lines cut at the right edge until scrolled to.
        if (auto* area = qobject_cast<QScrollArea*>(W); area && area->widget()) {
            const QScrollBar* sideways = area->horizontalScrollBar();
            if (sideways->isVisible() && sideways->maximum() > 0)
                Place(Win, W, QStringLiteral("a page that scrolls sideways: it needs %1, given %2")
                                  .arg(area->widget()->width())
                                  .arg(area->viewport()->width()));
        }
        const QFontMetrics fm(W->font());
        QStyle* st = W->style();
        if (auto* b = qobject_cast<QPushButton*>(W)) {
            if (b->text().isEmpty())
                return;
            QStyleOptionButton o;
            (b->*(&PushAccess::initStyleOption))(&o);
            const QRect r = st->subElementRect(QStyle::SE_PushButtonContents, &o, b);
            int need = fm.horizontalAdvance(Plain(b->text()));
            if (!b->icon().isNull())
                need += b->iconSize().width() + 4;
            if (b->menu())
                need += st->pixelMetric(QStyle::PM_MenuButtonIndicator, &o, b);
            Cut(Win, W, Plain(b->text()), need, r.width());
        } else if (auto* c = qobject_cast<QCheckBox*>(W)) {
            if (c->text().isEmpty())
                return;
            QStyleOptionButton o;
            (c->*(&CheckAccess::initStyleOption))(&o);
            const QRect r = st->subElementRect(QStyle::SE_CheckBoxContents, &o, c);
            Cut(Win, W, Plain(c->text()), LinesWidth(fm, Plain(c->text())), r.width());
        } else if (auto* rb = qobject_cast<QRadioButton*>(W)) {
            if (rb->text().isEmpty())
                return;
            QStyleOptionButton o;
            (rb->*(&RadioAccess::initStyleOption))(&o);
            const QRect r = st->subElementRect(QStyle::SE_RadioButtonContents, &o, rb);
            Cut(Win, W, Plain(rb->text()), LinesWidth(fm, Plain(rb->text())), r.width());
        } else if (auto* t = qobject_cast<QToolButton*>(W)) {
            if (t->text().isEmpty() || t->toolButtonStyle() == Qt::ToolButtonIconOnly
                || (t->toolButtonStyle() == Qt::ToolButtonFollowStyle && !t->icon().isNull()))
                return;
            if (t->inherits("QTabBar") || (t->parentWidget() && qobject_cast<QTabBar*>(t->parentWidget())))
                return;  // a tab bar's scroll buttons
            QStyleOptionToolButton o;
            (t->*(&ToolAccess::initStyleOption))(&o);
            const int textW = fm.horizontalAdvance(Plain(t->text()));
            int need = textW;
            if (!t->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                need += t->iconSize().width() + 4;
            else if (!t->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                need = std::max(textW, t->iconSize().width());
            int given = st->subControlRect(QStyle::CC_ToolButton, &o, QStyle::SC_ToolButton, t).width()
                        - 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, t);
            if (t->popupMode() == QToolButton::MenuButtonPopup || t->menu())
                given -= (t->popupMode() == QToolButton::MenuButtonPopup)
                             ? 0
                             : st->pixelMetric(QStyle::PM_MenuButtonIndicator, &o, t);
            Cut(Win, W, Plain(t->text()), need, given);
        } else if (auto* l = qobject_cast<QLabel*>(W)) {
            CheckLabel(Win, l, fm);
        } else if (auto* tb = qobject_cast<QTabBar*>(W)) {
            for (int i = 0; i < tb->count(); ++i) {
                if (!tb->isTabVisible(i) || tb->tabText(i).isEmpty())
                    continue;
                const QSize hint = (tb->*(&TabAccess::tabSizeHint))(i);
                const bool vertical = tb->shape() == QTabBar::RoundedWest || tb->shape() == QTabBar::RoundedEast
                                      || tb->shape() == QTabBar::TriangularWest || tb->shape() == QTabBar::TriangularEast;
                if (vertical)
                    Cut(Win, W, Plain(tb->tabText(i)), hint.height(), tb->tabRect(i).height());
                else
                    Cut(Win, W, Plain(tb->tabText(i)), hint.width(), tb->tabRect(i).width());
            }
        } else if (auto* h = qobject_cast<QHeaderView*>(W)) {
            if (h->orientation() != Qt::Horizontal || !h->model())
                return;
            const int margin = st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i) || h->sectionSize(i) <= 0)
                    continue;
                const QString text = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                const QVariant fv = h->model()->headerData(i, Qt::Horizontal, Qt::FontRole);
                QFont f = fv.canConvert<QFont>() ? qvariant_cast<QFont>(fv) : h->font();
                int need = QFontMetrics(f).horizontalAdvance(text) + 2 * margin;
                if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                    need += st->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + margin;
                Cut(Win, W, text, need, h->sectionSize(i));
            }
        } else if (W->inherits("TCustomGrid")) {
            CheckGridHeader(Win, W, fm);
            CheckGridTexts(Win, W);
        } else if (auto* e = qobject_cast<QLineEdit*>(W)) {
            QStyleOptionFrame o;
            (e->*(&EditAccess::initStyleOption))(&o);
            QRect r = st->subElementRect(QStyle::SE_LineEditContents, &o, e);
            const QMargins m = e->textMargins();
            const int given = r.width() - m.left() - m.right() - 4;  // the line edit's own 2 pixels a side
            if (e->text().isEmpty() && !e->placeholderText().isEmpty())
                Cut(Win, W, e->placeholderText(), fm.horizontalAdvance(e->placeholderText()), given);
            else if (!e->text().isEmpty() && e->echoMode() == QLineEdit::Normal && !e->hasFocus()
                     && e->cursorPosition() > 0) {
                const int need = fm.horizontalAdvance(e->text());
                if (need > given && (e->alignment() & Qt::AlignLeft))
                    Cut(Win, W, e->text(), need, given, QStringLiteral("end"));
            }
        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(W)) {
            if (pe->toPlainText().isEmpty() && !pe->placeholderText().isEmpty()
                && pe->lineWrapMode() == QPlainTextEdit::NoWrap)
                Cut(Win, W, pe->placeholderText(), LinesWidth(fm, pe->placeholderText()),
                    pe->viewport()->width() - 8);
        } else if (auto* cb = qobject_cast<QComboBox*>(W)) {
            if (cb->isEditable() || cb->currentText().isEmpty())
                return;
            QStyleOptionComboBox o;
            (cb->*(&ComboAccess::initStyleOption))(&o);
            const QRect r = st->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, cb);
            int need = fm.horizontalAdvance(cb->currentText()) + 2;
            if (!cb->itemIcon(cb->currentIndex()).isNull())
                need += cb->iconSize().width() + 4;
            Cut(Win, W, cb->currentText(), need, r.width());
        } else if (auto* g = qobject_cast<QGroupBox*>(W)) {
            if (g->title().isEmpty())
                return;
            QStyleOptionGroupBox o;
            (g->*(&GroupAccess::initStyleOption))(&o);
            const QRect r = st->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
            const int left = g->isCheckable()
                                 ? st->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxCheckBox, g).left()
                                 : r.left();
            Cut(Win, W, Plain(g->title()), r.right() + 1 - left, g->width() - left);
        }
    }

    void CheckLabel(QWidget* Win, QLabel* L, const QFontMetrics& Fm)
    {
        if (L->text().isEmpty() || !L->pixmap().isNull())
            return;
        const bool rich = L->textFormat() == Qt::RichText
                          || (L->textFormat() == Qt::AutoText && Qt::mightBeRichText(L->text()));
        QRect cr = L->contentsRect().adjusted(L->margin(), L->margin(), -L->margin(), -L->margin());
        int indent = L->indent();
        if (indent < 0)
            indent = L->frameWidth() > 0 ? Fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        if (indent > 0 && (L->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
            cr.setWidth(cr.width() - indent);
        QString shown = L->text();
        if (!rich && L->buddy())
            shown = Plain(shown);
        if (L->wordWrap()) {
            // Wrapped: the lines at this width must fit the height, and each word the width.
            const int need = L->heightForWidth(L->width());
            if (need > L->height())
                Cut(Win, L, QStringLiteral("[wrapped] ") + Flat(L, rich), need, L->height());
            return;
        }
        int need = 0;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(L->font());
            doc.setDocumentMargin(0);
            doc.setHtml(shown);
            need = int(std::ceil(doc.idealWidth()));
        } else {
            need = LinesWidth(Fm, shown);
        }
        Cut(Win, L, Flat(L, rich), need, cr.width());
        const int lines = rich ? 1 : shown.count(QLatin1Char('\n')) + 1;
        if (cr.height() + 2 < Fm.height() * lines)
            Cut(Win, L, QStringLiteral("[height] ") + Flat(L, rich), Fm.height() * lines, cr.height());
    }

    static QString Flat(const QLabel* L, bool Rich)
    {
        if (!Rich)
            return L->text();
        QTextDocument doc;
        doc.setHtml(L->text());
        return doc.toPlainText();
    }

    void CheckGridHeader(QWidget* Win, QWidget* Grid, const QFontMetrics& Fm)
    {
        // The grids draw their header row themselves: read it as a screen reader does.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Grid);
        QAccessibleTableInterface* t = a ? a->tableInterface() : nullptr;
        if (!t)
            return;
        const QRect seen(Grid->mapToGlobal(QPoint(0, 0)), Grid->size());
        // A grid wider than its room scrolls sideways: the column at its right edge runs on past
        // it (its cell is clipped there, its text shows once scrolled to), the others are whole.
        auto* area = qobject_cast<QAbstractScrollArea*>(Grid);
        const QScrollBar* sideways = area ? area->horizontalScrollBar() : nullptr;
        const bool scrolls = sideways && sideways->isVisible() && sideways->maximum() > sideways->value();
        const int edge = area ? area->viewport()->mapToGlobal(QPoint(area->viewport()->width(), 0)).x() : 0;
        // A picture column's header is named for a screen reader only: no text is drawn in its cell.
        TTextRecorder device(Grid);
        Grid->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto drawnIn = [&device, Grid](const QRect& Cell) {
            const QRect local(Grid->mapFromGlobal(Cell.topLeft()), Cell.size());
            return std::any_of(device.Engine.Texts.begin(), device.Engine.Texts.end(), [&local](const TDrawnText& d) {
                return !d.Text.trimmed().isEmpty() && local.contains(d.Box.center().toPoint());
            });
        };
        for (int c = 0; c < t->columnCount(); ++c) {
            QAccessibleInterface* h = t->cellAt(0, c);
            if (!h || h->role() != QAccessible::ColumnHeader)
                continue;
            const QRect r = h->rect();
            const QString text = h->text(QAccessible::Name);
            if (text.isEmpty() || r.width() <= 0 || !seen.intersects(r) || !drawnIn(r))
                continue;
            if (scrolls && r.right() + 1 >= edge)
                continue;  // clipped at the edge the grid scrolls past
            // The header text is drawn 3 pixels from the cell's left edge.
            Cut(Win, Grid, text, Fm.horizontalAdvance(text) + 3, r.width());
        }
    }

    // The grids' texts as they are drawn: the grid painted once more into a device that keeps
    // every text with its place and the clip it was drawn in. A header elided or clipped in its
    // own cell, a header row drawn without a text, a value elided (a time, a number: no blank in
    // it), a text elided alone in its row (the invitation across a blank row) or elided in a grid
    // whose texts leave a third of it free (room to spare) is a cut.
    void CheckGridTexts(QWidget* Win, QWidget* Grid)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(Grid);
        if (!area)
            return;
        TTextRecorder device(Grid);
        Grid->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect view(area->viewport()->mapTo(Grid, QPoint(0, 0)), area->viewport()->size());
        const QScrollBar* sideways = area->horizontalScrollBar();
        const bool scrolls = sideways && sideways->isVisible() && sideways->maximum() > sideways->value();
        // The header row where the grid has one (as a screen reader finds it).
        QRect header;
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Grid))
            if (QAccessibleTableInterface* t = a->tableInterface())
                if (QAccessibleInterface* h = t->cellAt(0, 0); h && h->role() == QAccessible::ColumnHeader)
                    header = QRect(view.left(), Grid->mapFromGlobal(h->rect().topLeft()).y(), view.width(), h->rect().height());
        const QString ellipsis(QChar(0x2026));
        if (qEnvironmentVariableIsSet("IXO_LOOK_TEXTS")) {
            FLines << QStringLiteral("tree\t%1 view %2,%3 %4x%5 header %6,%7 %8x%9 sideways %10 %11/%12")
                          .arg(Name(Grid)).arg(view.x()).arg(view.y()).arg(view.width()).arg(view.height())
                          .arg(header.x()).arg(header.y()).arg(header.width()).arg(header.height())
                          .arg(sideways && sideways->isVisible()).arg(sideways ? sideways->value() : 0).arg(sideways ? sideways->maximum() : 0);
            for (const TDrawnText& d : device.Engine.Texts)
                FLines << QStringLiteral("tree\t  '%1' %2,%3 %4x%5 clip %6,%7 %8x%9").arg(d.Text).arg(d.Box.x()).arg(d.Box.y()).arg(d.Box.width()).arg(d.Box.height()).arg(d.Clip.x()).arg(d.Clip.y()).arg(d.Clip.width()).arg(d.Clip.height());
        }
        std::vector<const TDrawnText*> body;
        int headerTexts = 0;
        qreal rightmost = 0;
        for (const TDrawnText& d : device.Engine.Texts) {
            if (d.Text.trimmed().isEmpty() || !view.intersects(d.Box.toAlignedRect()))
                continue;
            rightmost = std::max(rightmost, std::min(d.Box.right(), d.Clip.isNull() ? d.Box.right() : d.Clip.right()));
            const bool inHeader = !header.isEmpty() && header.contains(QPoint(int(d.Box.center().x()), int(d.Box.center().y())));
            if (!inHeader) {
                body.push_back(&d);
                continue;
            }
            ++headerTexts;
            // Cut in its own cell, not at the edge the grid scrolls past (the column runs on there).
            const bool atEdge = scrolls && !d.Clip.isNull() && d.Clip.right() >= view.right() - 8;
            const bool clipped = !d.Clip.isNull() && (d.Box.right() > d.Clip.right() + 1.5 || d.Box.left() < d.Clip.left() - 1.5);
            if (!atEdge && (d.Text.endsWith(ellipsis) || clipped))
                Place(Win, Grid, QStringLiteral("header '%1' %2 in its cell").arg(OneLine(d.Text), clipped ? QStringLiteral("clipped") : QStringLiteral("elided")));
        }
        // A header row left blank above columns of texts (a one-column list may have none).
        QList<int> columns;
        for (const TDrawnText* d : body)
            if (const int left = int(d->Box.left());
                std::none_of(columns.begin(), columns.end(), [left](int c) { return std::abs(c - left) < 12; }))
                columns << left;
        if (!header.isEmpty() && header.height() > 2 && headerTexts == 0 && columns.size() > 1)
            Place(Win, Grid, QStringLiteral("a header row drawn without its texts"));
        const bool roomToSpare = rightmost < view.right() - view.width() / 3;
        for (const TDrawnText* d : body) {
            if (!d->Text.endsWith(ellipsis))
                continue;
            const QString kept = d->Text.chopped(1).trimmed();
            // Alone: no other text in its row (the same text drawn again in the next cells, as a
            // line across a blank row is, counts once).
            bool alone = true;
            for (const TDrawnText* o : body)
                if (o->Text != d->Text && std::abs(o->Box.center().y() - d->Box.center().y()) < 2)
                    alone = false;
            const QString why = !kept.contains(QLatin1Char(' ')) ? QStringLiteral("a value elided")
                                : alone                          ? QStringLiteral("elided alone in its row")
                                : roomToSpare ? QStringLiteral("elided with room to spare (the texts end at %1 of %2)")
                                                    .arg(int(rightmost)).arg(view.right())
                                              : QString();
            if (!why.isEmpty())
                Place(Win, Grid, QStringLiteral("'%1' %2").arg(OneLine(d->Text), why));
        }
    }

    QString FReport, FLabel, FExpect, FLastShape, FMark;
    QStringList FLines;
    QTimer FTimer;
    int FTicks = 0, FStable = 0;
};

void Install()
{
    // Called while the application object is being made: the signal is taken at once (a signal
    // before the probe is ready waits in the socket), the probe is made once the loop runs.
    const QByteArray report = qgetenv("IXO_LOOK_REPORT");
    if (report.isEmpty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Wake) != 0)
        return;
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [report] {
            if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                new TProbe(QString::fromLocal8Bit(report));
        },
        Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
