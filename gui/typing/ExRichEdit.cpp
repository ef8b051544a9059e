/*
 * Finds links in the paragraphs of a rich text edit, marks them, reacts to the mouse over them and
 * prints the document. FindLinks() is the one source of link positions: UpdateLinkMarks() colours
 * its spans in the visible paragraphs, and LinkAt() runs it on one paragraph for clicks, hovering
 * and the context menu, so nothing about links is stored in the document. The owner can veto a
 * click or the menu entry through the Allow argument of its callbacks. Printing lays out a copy of
 * the document for the printer and draws it page by page.
 */
#include "gui/typing/ExRichEdit.h"

#include "gui/dialogs/PrintersU.h"

#include "platform/richedit/Rtf.h"
#include "platform/shell/ShellU.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// Characters a link never holds: blanks, controls and the brackets mail puts around links.
bool EndsLink(QChar C) { return C.unicode() <= 32 || C == u'<' || C == u'>' || C == u'"' || C.isSpace(); }

// The length of a link starting at I ("http://", "https://", "file:", "mailto:" or "www."),
// 0 when none starts there.
int PrefixAt(const QString& T, int I)
{
    static const QLatin1String Prefixes[] = {QLatin1String("http://"), QLatin1String("https://"),
                                             QLatin1String("file:"), QLatin1String("mailto:"), QLatin1String("www.")};
    for (const QLatin1String& P : Prefixes)
        if (QStringView(T).mid(I, P.size()).compare(P, Qt::CaseInsensitive) == 0)
            return int(P.size());
    return 0;
}

} // namespace

QList<TLinkSpan> FindLinks(const QString& Text)
{
    QList<TLinkSpan> Spans;
    const int N = int(Text.size());
    for (int I = 0; I < N; ++I) {
        // Only where a word starts: "xhttp://" and addresses' "user@www." are no links.
        const QChar First = Text[I];
        // A cheap test that spares most characters the comparison with every prefix. These are the
        // first letters of the entries in Prefixes, so a prefix with another letter has to be
        // added here too.
        if (First != u'h' && First != u'H' && First != u'w' && First != u'W' && First != u'f' && First != u'F' &&
            First != u'm' && First != u'M')
            continue;
        if (I > 0) {
            const QChar B = Text[I - 1];
            if (B.isLetterOrNumber() || B == u'_' || B == u'@' || B == u'.' || B == u'-' || B == u'/')
                continue;
        }
        const int P = PrefixAt(Text, I);
        if (P == 0)
            continue;
        int E = I + P;
        while (E < N && !EndsLink(Text[E]))
            ++E;
        QStringView L = QStringView(Text).mid(I, E - I);
        // Sentence punctuation and a closing bracket the link did not open end the link.
        while (!L.isEmpty()) {
            const QChar C = L.back();
            if (QStringLiteral(".,;:!?'").contains(C))
                L.chop(1);
            else if (C == u')' && L.count(u'(') < L.count(u')'))
                L.chop(1);
            else if (C == u']' && L.count(u'[') < L.count(u']'))
                L.chop(1);
            else
                break;
        }
        // A prefix alone ("http://", "www.") is no link.
        if (L.size() > P && !L.mid(P).toString().remove(u'/').isEmpty())
            Spans.append({I, int(L.size())});
        // The loop's own step then goes on at E, so no second link is found inside this run and
        // the spans stay in order without overlap.
        I = E - 1;
    }
    return Spans;
}

TExRichEdit::TExRichEdit(QWidget* Parent) : TRichEdit(Parent)
{
    setMouseTracking(true);
    // Without tracking, moves arrive only while a button is held, and the hand cursor over links
    // needs them all the time.
    viewport()->setMouseTracking(true);
    // Link marks are drawn as extra selections over the visible paragraphs only: marking a whole
    // 1 MB mail up front (a syntax highlighter's way) costs as much as loading it again.
    FMarkTimer = new QTimer(this);
    FMarkTimer->setSingleShot(true);
    // Interval 0 runs the update once control is back in the event loop, so a burst of changes or
    // scroll steps costs one pass.
    FMarkTimer->setInterval(0);
    connect(FMarkTimer, &QTimer::timeout, this, [this] { UpdateLinkMarks(); });
    auto Later = [this] {
        if (FHotLinks)
            FMarkTimer->start();
    };
    connect(document(), &QTextDocument::contentsChanged, this, Later);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, Later);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, Later);
    SetHotLinks(true);
}

TExRichEdit::~TExRichEdit() = default;

void TExRichEdit::SetHotLinks(bool Value)
{
    // FOpenWith exists exactly as long as hot links are on; other methods test the pointer for
    // that.
    if (Value && !FOpenWith) {
        FOpenWith = new QAction(tr("&Open with"), this);
        connect(FOpenWith, &QAction::triggered, this, [this] { OpenWithClick(); });
    } else if (!Value && FOpenWith) {
        // The action is taken out of the owner's menu, which stays, while the edit's own link menu
        // is deleted along with it.
        if (FPopupMenu)
            FPopupMenu->removeAction(FOpenWith);
        if (FURLMenu) {
            delete FURLMenu;
            FURLMenu = nullptr;
        }
        delete FOpenWith;
        FOpenWith = nullptr;
        FURLClicked = false;
    }
    FHotLinks = Value;
    if (!IsUpdating())
        Reload();
}

void TExRichEdit::Reload()
{
    UpdateLinkMarks();
    TRichEdit::Reload();
}

void TExRichEdit::resizeEvent(QResizeEvent* Event)
{
    TRichEdit::resizeEvent(Event);
    // Another size can bring paragraphs into view that have no marks yet.
    if (FHotLinks)
        FMarkTimer->start();
}

void TExRichEdit::showEvent(QShowEvent* Event)
{
    TRichEdit::showEvent(Event);
    UpdateLinkMarks();
}

void TExRichEdit::UpdateLinkMarks()
{
    QList<QTextEdit::ExtraSelection> Marks;
    if (FHotLinks) {
        QTextCharFormat F;
        F.setForeground(QColor(0, 0, 0xFF));
        F.setFontUnderline(true);
        const int Bottom = viewport()->height();
        // Starts at the paragraph in the viewport's top left corner and stops at the first one
        // that begins below the bottom edge, so the cost depends on what is visible and not on the
        // document's length.
        QTextBlock B = cursorForPosition(QPoint(0, 0)).block();
        for (; B.isValid(); B = B.next()) {
            const QRect R = cursorRect(QTextCursor(B));
            if (R.top() > Bottom)
                break;
            for (const TLinkSpan& S : FindLinks(B.text())) {
                QTextEdit::ExtraSelection Sel;
                Sel.cursor = QTextCursor(document());
                // Spans count from the start of the paragraph, cursors from the start of the
                // document.
                Sel.cursor.setPosition(B.position() + S.Start);
                Sel.cursor.setPosition(B.position() + S.Start + S.Length, QTextCursor::KeepAnchor);
                Sel.format = F;
                Marks.append(Sel);
            }
        }
    }
    // Also called with an empty list, which removes the old marks when hot links are off. It
    // replaces all extra selections of the edit, so others set elsewhere would be lost here.
    setExtraSelections(Marks);
}

QString TExRichEdit::LinkAt(int Position, int* Start) const
{
    if (!FHotLinks)
        return {};
    const QTextBlock B = document()->findBlock(Position);
    if (!B.isValid())
        return {};
    const QString Text = B.text();
    const int Off = Position - B.position();
    for (const TLinkSpan& S : FindLinks(Text))
        if (Off >= S.Start && Off < S.Start + S.Length) {
            if (Start)
                *Start = B.position() + S.Start;
            return Text.mid(S.Start, S.Length);
        }
    return {};
}

QString TExRichEdit::URLAtChar(int Index) const
{
    const int Pos = Index - 1;
    int Start = 0;
    const QString L = LinkAt(Pos, &Start);
    return L.isEmpty() ? QString() : L.mid(Pos - Start);
}

void TExRichEdit::SetPopupMenu(QMenu* Menu)
{
    // The action must not stay behind in the menu being replaced; PrepareMenu() puts it into the
    // new one when a link is hit.
    if (FPopupMenu && FOpenWith)
        FPopupMenu->removeAction(FOpenWith);
    FPopupMenu = Menu;
}

QMenu* TExRichEdit::PrepareMenu()
{
    const bool WithOpen = FURLClicked && FOpenWith;
    // Used up by this one menu, so the next one opened away from a link does not show the action.
    FURLClicked = false;
    QMenu* Menu = FPopupMenu;
    // Without an owner's menu, a link still gets a small menu for the one action. In the remaining
    // case the null result makes contextMenuEvent() use the base class's menu.
    if (!Menu && WithOpen) {
        if (!FURLMenu) {
            FURLMenu = new QMenu(this);
            FURLMenu->setObjectName(QStringLiteral("pumURLMenu"));
        }
        Menu = FURLMenu;
    }
    if (!Menu)
        return nullptr;
    if (FOpenWith) {
        // value(0) is null for an empty menu, and insertAction() then appends.
        if (WithOpen && !Menu->actions().contains(FOpenWith))
            Menu->insertAction(Menu->actions().value(0), FOpenWith);
        else if (!WithOpen)
            Menu->removeAction(FOpenWith);
    }
    return Menu;
}

void TExRichEdit::contextMenuEvent(QContextMenuEvent* Event)
{
    FURLClicked = false;
    // A menu opened by the keyboard has no mouse position that could point at a link.
    if (Event->reason() == QContextMenuEvent::Mouse) {
        int Start = 0;
        const QString Link = LinkAt(cursorForPosition(Event->pos()).position(), &Start);
        if (!Link.isEmpty() && FOpenWith) {
            // Kept for OpenWithClick(), which runs later from the menu and has no position to look
            // at.
            FLastURL = Link;
            bool Allow = true;
            if (OnURLMenu)
                OnURLMenu(this, Link, Start, Allow);
            FURLClicked = Allow;
        }
    }
    QMenu* Menu = PrepareMenu();
    if (!Menu) {
        TRichEdit::contextMenuEvent(Event);
        return;
    }
    // The owner's aboutToShow still runs: exec emits it.
    Menu->exec(Event->globalPos());
}

void TExRichEdit::mousePressEvent(QMouseEvent* Event)
{
    const int Pos = cursorForPosition(Event->position().toPoint()).position();
    int Start = 0;
    // Looked up before the base class handles the press, which may move the caret or scroll the
    // text away from under the mouse.
    const QString Link = Event->button() == Qt::LeftButton ? LinkAt(Pos, &Start) : QString();
    // The caret moves as on any press.
    TRichEdit::mousePressEvent(Event);
    if (Link.isEmpty())
        return;
    bool Allow = true;
    if (OnURLClick)
        OnURLClick(this, Link, Start, Allow);
    // The link opens on the press itself unless the owner's callback has cleared Allow.
    if (Allow)
        ShellOpenFile(Link, false);
}

void TExRichEdit::mouseMoveEvent(QMouseEvent* Event)
{
    TRichEdit::mouseMoveEvent(Event);
    int Start = -1;
    const QString Link = LinkAt(cursorForPosition(Event->position().toPoint()).position(), &Start);
    if (Link.isEmpty()) {
        // -1 matches no link's start, so entering the same link again is reported again.
        FHoverStart = -1;
        viewport()->setCursor(Qt::IBeamCursor);
        return;
    }
    viewport()->setCursor(Qt::PointingHandCursor);
    // Once per entry into a link, not on every move over it.
    if (Start == FHoverStart)
        return;
    FHoverStart = Start;
    bool Allow = true;
    if (OnURLHover)
        OnURLHover(this, Link, Start, Allow);
}

void TExRichEdit::OpenWithClick()
{
    if (!FLastURL.isEmpty())
        ShellOpenFile(FLastURL, true);
}

void TExRichEdit::PutRTFSelection(const QByteArray& Rtf)
{
    BeginUpdate();
    QTextCursor C = textCursor();
    ReadRtf(C, Rtf);
    // textCursor() returned a copy, so the edit's own caret moves only when C is set back.
    setTextCursor(C);
    EndUpdate();
}

void TExRichEdit::InsertBitmap(const QImage& Bitmap)
{
    if (Bitmap.isNull())
        return;
    BeginUpdate();
    static int Serial = 0;
    // The counter is shared by all edits, so no two bitmaps in a document get the same name; a
    // repeated name would put the new picture in place of the earlier one.
    const QUrl Name(QStringLiteral("bitmap://%1").arg(++Serial));
    // Added before the image is inserted, so that the layout finds the picture under its name.
    document()->addResource(QTextDocument::ImageResource, Name, Bitmap);
    QTextImageFormat F;
    F.setName(Name.toString());
    F.setWidth(Bitmap.width());
    F.setHeight(Bitmap.height());
    textCursor().insertImage(F);
    EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Printing

QRectF TExRichEdit::TextRectTwips(QPrinter& Printer) const
{
    QRectF Page;
    if (!PageRect().isEmpty()) {
        // The page rectangle is kept in printer pixels.
        const QRect R = PageRect();
        // 1440 twips make an inch: 4960 pixels at 600 dpi give 11904.
        Page = QRectF(R.left() * 1440.0 / Printer.logicalDpiX(), R.top() * 1440.0 / Printer.logicalDpiY(),
                      R.width() * 1440.0 / Printer.logicalDpiX(), R.height() * 1440.0 / Printer.logicalDpiY());
    } else {
        const QRectF Full = Printer.pageLayout().fullRectPoints();
        // A point is 20 twips, so A4 with 595 x 842 points gives 11900 x 16840.
        Page = QRectF(0, 0, Full.width() * 20.0, Full.height() * 20.0);
    }
    // The margins are in twips too and are taken off in both cases; the result is measured from
    // the edge of the page rectangle's origin.
    return Page.adjusted(FPrintMargin.left(), FPrintMargin.top(), -FPrintMargin.right(), -FPrintMargin.bottom());
}

std::unique_ptr<QTextDocument> TExRichEdit::LayoutFor(QPrinter& Printer) const
{
    // A copy, because laying out for the printer would otherwise wrap the text on the screen anew.
    std::unique_ptr<QTextDocument> Doc(document()->clone());
    const QRectF R = TextRectTwips(Printer);
    const double Px = Printer.logicalDpiX() / 1440.0;
    Doc->documentLayout()->setPaintDevice(&Printer);
    // The margins are already taken off in TextRectTwips(); the document's own would come on top.
    Doc->setDocumentMargin(0);
    Doc->setPageSize(QSizeF(R.width() * Px, R.height() * Printer.logicalDpiY() / 1440.0));
    return Doc;
}

// PaintPage() uses the same layout function, so its page breaks agree with this count.
int TExRichEdit::PageCount(QPrinter& Printer) { return std::max(1, LayoutFor(Printer)->pageCount()); }

void TExRichEdit::PaintPage(QPainter& Painter, QPrinter& Printer, int Page)
{
    std::unique_ptr<QTextDocument> Doc = LayoutFor(Printer);
    const QRectF R = TextRectTwips(Printer);
    const QRectF Paper = Printer.paperRect(QPrinter::DevicePixel);
    const QRectF Printable = Printer.pageRect(QPrinter::DevicePixel);
    // Painter origin is the printable area; the rectangle is measured from the paper's edge.
    const double X = R.left() * Printer.logicalDpiX() / 1440.0 - (Printable.left() - Paper.left());
    // In full page mode, which PrintTo() sets, both rectangles are the same and the correction is
    // 0.
    const double Y = R.top() * Printer.logicalDpiY() / 1440.0 - (Printable.top() - Paper.top());
    const double H = Doc->pageSize().height();
    Painter.save();
    // Page counts from 0. The whole document is moved up by the pages before it: with H 5000, page
    // 2 brings the strip from 10000 to 15000 into the text area, and the clip hides the rest.
    Painter.translate(X, Y - Page * H);
    const QRectF Clip(0, Page * H, Doc->pageSize().width(), H);
    Painter.setClipRect(Clip);
    QAbstractTextDocumentLayout::PaintContext Ctx;
    Ctx.clip = Clip;
    // Text without a colour of its own would otherwise take the palette's, which may be light on a
    // dark desktop.
    Ctx.palette.setColor(QPalette::Text, Qt::black);
    Doc->documentLayout()->draw(&Painter, Ctx);
    // Drawn before restore(), since the borders need the same shifted coordinates and clip as the
    // text.
    PaintParagraphBorders(Painter, Doc.get(), Clip, Printer.logicalDpiX(), Printer.logicalDpiY(), Qt::darkGray);
    Painter.restore();
}

void TExRichEdit::PrintTo(QPrinter& Printer, const QString& Caption)
{
    Printer.setDocName(Caption);
    // Set before begin(), as a printer's settings should not change once painting has started.
    Printer.setFullPage(true);
    QPainter Painter;
    if (!Painter.begin(&Printer))
        return;
    const int Pages = PageCount(Printer);
    for (int P = 0; P < Pages; ++P) {
        // A new sheet comes before each page but the first, so none is left blank at the end.
        if (P > 0)
            Printer.newPage();
        PaintPage(Painter, Printer, P);
    }
    Painter.end();
}

void TExRichEdit::Print(const QString& Caption)
{
    PrintTo(*::Printer(), Caption);
}
