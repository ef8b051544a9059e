/*
 * Backs a rich-text edit that can hold formatted or plain text, together with the attribute
 * objects through which callers read and change its character and paragraph formatting. Those
 * objects store almost nothing: getters read the live cursor, default font or palette, and setters
 * build a format holding just the changed properties and pass it to Merge. Whole contents enter
 * through SetLines, SetRTF or SetText, bracketed by BeginUpdate and EndUpdate so that loading
 * raises no change events and leaves the modified flag alone. Pasting and typing go through a
 * length limit. Paragraph borders are custom block properties, painted over the text after the
 * normal paint.
 */
#include "gui/typing/RichEditU.h"

#include "platform/richedit/Rtf.h"
#include "QxCommon/OSAPIU.h"
#include "platform/sound/SoundPlayer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextList>

namespace {

constexpr double TwipsPerPoint = 20.0;

// Symbol must match exactly, while Wingdings is a prefix test, so "Wingdings 2" and "Wingdings 3"
// count as well.
bool IsSymbolFamily(const QString& Family)
{
    return Family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 ||
           Family.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TTextAttributes

QTextCharFormat TTextAttributes::Format() const
{
    // The selection object reports the format at the caret; the default object builds one from the
    // document's default font. That one carries no foreground brush, which is why Color falls back
    // to the palette.
    if (FSelection)
        return FOwner->textCursor().charFormat();
    QTextCharFormat F;
    F.setFont(FOwner->document()->defaultFont());
    return F;
}

// Applies the properties present in F and leaves the others alone, so each setter can pass a
// format with a single property. For the selection object the edit goes to the selected text or,
// with a bare caret, to what is typed next. For the default object the properties are translated
// into the document's default font and the widget's palette.
void TTextAttributes::Merge(const QTextCharFormat& F)
{
    if (FSelection) {
        FOwner->mergeCurrentCharFormat(F);
        return;
    }
    QFont Font = FOwner->document()->defaultFont();
    if (F.hasProperty(QTextFormat::FontFamilies))
        Font.setFamilies(F.fontFamilies().toStringList());
    if (F.hasProperty(QTextFormat::FontPointSize))
        Font.setPointSizeF(F.fontPointSize());
    // A QFont is made simply bold or not here, so intermediate weights are not kept: 600 gives
    // normal, 700 and above bold.
    if (F.hasProperty(QTextFormat::FontWeight))
        Font.setBold(F.fontWeight() >= QFont::Bold);
    if (F.hasProperty(QTextFormat::FontItalic))
        Font.setItalic(F.fontItalic());
    if (F.hasProperty(QTextFormat::TextUnderlineStyle))
        Font.setUnderline(F.fontUnderline());
    if (F.hasProperty(QTextFormat::FontStrikeOut))
        Font.setStrikeOut(F.fontStrikeOut());
    // Set once after all properties are collected; text runs without font properties of their own
    // take the new font.
    FOwner->document()->setDefaultFont(Font);
    if (F.hasProperty(QTextFormat::ForegroundBrush)) {
        QPalette P = FOwner->palette();
        P.setColor(QPalette::Text, F.foreground().color());
        FOwner->setPalette(P);
        // What is shown in it is written in it (RTF): the mail goes out as the agent sees it.
        FOwner->FTextColour = F.foreground().color();
    }
}

QString TTextAttributes::Name() const
{
    const QStringList Fam = Format().fontFamilies().toStringList();
    return Fam.isEmpty() ? FOwner->document()->defaultFont().family() : Fam.front();
}

void TTextAttributes::SetName(const QString& Value)
{
    QTextCharFormat F;
    F.setFontFamilies({Value});
    Merge(F);
}

// A run without its own point size reports 0, and the default font's size is used instead.
// Fractions are rounded: 10.5 points reads as 11.
int TTextAttributes::Size() const
{
    const double P = Format().fontPointSize();
    return qRound(P > 0 ? P : FOwner->document()->defaultFont().pointSizeF());
}

void TTextAttributes::SetSize(int Value)
{
    QTextCharFormat F;
    F.setFontPointSize(Value);
    Merge(F);
}

QColor TTextAttributes::Color() const
{
    const QTextCharFormat F = Format();
    return F.hasProperty(QTextFormat::ForegroundBrush) ? F.foreground().color() : FOwner->palette().color(QPalette::Text);
}

void TTextAttributes::SetColor(const QColor& Value)
{
    QTextCharFormat F;
    F.setForeground(Value);
    Merge(F);
}

// Each flag comes from the run if it states the property and otherwise from the default font.
// Asking hasProperty first matters: a run explicitly set to not bold must read as not bold even
// under a bold default font.
int TTextAttributes::Style() const
{
    const QTextCharFormat F = Format();
    const QFont Def = FOwner->document()->defaultFont();
    int S = 0;
    if (F.hasProperty(QTextFormat::FontWeight) ? F.fontWeight() >= QFont::Bold : Def.bold())
        S |= fsBold;
    if (F.hasProperty(QTextFormat::FontItalic) ? F.fontItalic() : Def.italic())
        S |= fsItalic;
    if (F.hasProperty(QTextFormat::TextUnderlineStyle) ? F.fontUnderline() : Def.underline())
        S |= fsUnderline;
    if (F.hasProperty(QTextFormat::FontStrikeOut) ? F.fontStrikeOut() : Def.strikeOut())
        S |= fsStrikeOut;
    return S;
}

// Sets all four properties, so a flag missing from Value is switched off rather than left as it
// was. To add one style, combine it with the result of Style().
void TTextAttributes::SetStyle(int Value)
{
    QTextCharFormat F;
    F.setFontWeight(Value & fsBold ? QFont::Bold : QFont::Normal);
    F.setFontItalic(Value & fsItalic);
    F.setFontUnderline(Value & fsUnderline);
    F.setFontStrikeOut(Value & fsStrikeOut);
    Merge(F);
}

int TTextAttributes::Charset() const
{
    const QTextCharFormat F = Format();
    // A default charset stored by SetCharset wins over what the font name suggests.
    if (!FSelection && FDefCharset > 2)
        return FDefCharset;
    if (F.hasProperty(kRtfCharsetProperty))
        return F.intProperty(kRtfCharsetProperty);
    // Nothing stored: the charset follows from the font name, 2 for symbol fonts and 0 otherwise.
    return IsSymbolFamily(Name()) ? 2 : 0;
}

void TTextAttributes::SetCharset(int Value)
{
    // Western, default and symbol follow from the font name; the others are kept as given.
    if (!FSelection) {
        // Values 3 to 255 are stored; anything else becomes 0, meaning "derive it from the font
        // name". So 204 is kept, while 2 or 300 is stored as 0.
        FDefCharset = Value > 2 && Value <= 255 ? Value : 0;
        return;
    }
    QTextCharFormat F = Format();
    if (Value > 2 && Value <= 255)
        F.setProperty(kRtfCharsetProperty, Value);
    else
        F.clearProperty(kRtfCharsetProperty);
    QTextCursor C = FOwner->textCursor();
    if (C.hasSelection()) {
        // Per run, so the selection's other attributes stay as they are.
        const int Start = C.selectionStart(), End = C.selectionEnd();
        C.beginEditBlock();
        // P may start in the middle of a run, and RunEnd stops at the selection's end: with runs
        // 0-5 and 5-20 and a selection of 3-12, the steps are 3-5 and 5-12. The run is looked up
        // afresh in each round because setting a format can split or join fragments.
        for (int P = Start; P < End;) {
            // The run (fragment) holding P; a paragraph end belongs to none.
            const QTextBlock B = FOwner->document()->findBlock(P);
            QTextFragment Frag;
            for (auto It = B.begin(); !It.atEnd(); ++It)
                if (It.fragment().contains(P)) {
                    Frag = It.fragment();
                    break;
                }
            if (!Frag.isValid()) {
                // Stepping over the paragraph end keeps the loop moving; without it P would never
                // advance.
                ++P;
                continue;
            }
            const int RunEnd = std::min(End, Frag.position() + Frag.length());
            QTextCharFormat RF = Frag.charFormat();
            if (Value > 2 && Value <= 255)
                RF.setProperty(kRtfCharsetProperty, Value);
            else
                RF.clearProperty(kRtfCharsetProperty);
            QTextCursor Run(FOwner->document());
            Run.setPosition(P);
            Run.setPosition(RunEnd, QTextCursor::KeepAnchor);
            Run.setCharFormat(RF);
            P = RunEnd;
        }
        C.endEditBlock();
    }
    FOwner->setCurrentCharFormat(F);
}

// ---------------------------------------------------------------------------------------------
// TParaAttributes

QTextBlockFormat TParaAttributes::Format() const { return FOwner->textCursor().blockFormat(); }

// textCursor() returns a copy, but block formats live in the document, so the change takes effect.
// It reaches each paragraph the selection touches, or the caret's own, and leaves properties not
// set in F as they are.
void TParaAttributes::Merge(const QTextBlockFormat& F) { FOwner->textCursor().mergeBlockFormat(F); }

TParaAlignment TParaAttributes::Alignment() const
{
    const Qt::Alignment A = Format().alignment();
    if (A & Qt::AlignHCenter)
        return paCenter;
    if (A & Qt::AlignRight)
        return paRightJustify;
    if (A & Qt::AlignJustify)
        return paJustify;
    // Left is the fallback after the other flags have been tested one by one; the value can also
    // carry AlignAbsolute, so it must not be compared as a whole.
    return paLeftJustify;
}

void TParaAttributes::SetAlignment(TParaAlignment Value)
{
    // Indexed by the enum value: 0 left, 1 right, 2 centre, 3 justified. Reordering TParaAlignment
    // means reordering this table.
    static const Qt::Alignment Map[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    QTextBlockFormat F;
    // AlignAbsolute keeps left and right literal; without it Qt swaps them in right-to-left
    // paragraphs.
    F.setAlignment(Map[Value] | Qt::AlignAbsolute);
    Merge(F);
}

// The three indents are read at the caret and rounded to whole numbers; they pass in and out in
// the document's own layout units, without conversion.
int TParaAttributes::FirstIndent() const { return qRound(Format().textIndent()); }
void TParaAttributes::SetFirstIndent(int Value)
{
    QTextBlockFormat F;
    F.setTextIndent(Value);
    Merge(F);
}
int TParaAttributes::LeftIndent() const { return qRound(Format().leftMargin()); }
void TParaAttributes::SetLeftIndent(int Value)
{
    QTextBlockFormat F;
    F.setLeftMargin(Value);
    Merge(F);
}
int TParaAttributes::RightIndent() const { return qRound(Format().rightMargin()); }
void TParaAttributes::SetRightIndent(int Value)
{
    QTextBlockFormat F;
    F.setRightMargin(Value);
    Merge(F);
}

bool TParaAttributes::Bullets() const { return FOwner->textCursor().currentList() != nullptr; }

void TParaAttributes::SetBullets(bool Value)
{
    QTextCursor C = FOwner->textCursor();
    // Nothing to do when the caret's paragraph is already in the wanted state. This also
    // guarantees that currentList() is not null in the removal branch below.
    if (Value == (C.currentList() != nullptr))
        return;
    if (Value) {
        C.createList(QTextListFormat::ListDisc);
    } else {
        QTextList* L = C.currentList();
        QTextBlock B = C.block();
        L->remove(B);
        // Read after the removal on purpose: a format fetched earlier would still name the list,
        // and setting it would put the paragraph back in. Removing a paragraph hands it the list's
        // indent, so that is reset to 0.
        QTextBlockFormat F = B.blockFormat();
        F.setIndent(0);
        C.setBlockFormat(F);
    }
}

QList<int> TParaAttributes::TabStops() const
{
    QList<int> R;
    for (const QTextOption::Tab& T : Format().tabPositions())
        R << qRound(T.position);
    return R;
}

// Replaces the whole set of tab stops with left-aligned ones; an empty list removes them.
void TParaAttributes::SetTabStops(const QList<int>& Value)
{
    QList<QTextOption::Tab> Tabs;
    for (int P : Value)
        Tabs << QTextOption::Tab(P, QTextOption::LeftTab);
    QTextBlockFormat F;
    F.setTabPositions(Tabs);
    Merge(F);
}

// Width in twips; an unset border reads as 0.
int TParaAttributes::Border(TBorderSide Side) const { return Format().intProperty(kRtfBorderProperties[Side]); }

void TParaAttributes::SetBorder(TBorderSide Side, int Twips)
{
    QTextCursor C = FOwner->textCursor();
    // Merging cannot remove a property: each paragraph's format is set whole.
    const int Start = C.selectionStart(), End = C.selectionEnd();
    QTextBlock B = FOwner->document()->findBlock(Start);
    // The paragraph holding the selection's end is included, even when the selection stops at its
    // very start. With a bare caret, first and last are the same paragraph.
    const QTextBlock Last = FOwner->document()->findBlock(End);
    // Groups the per-paragraph edits into one undo step.
    C.beginEditBlock();
    for (; B.isValid(); B = B.next()) {
        QTextBlockFormat F = B.blockFormat();
        if (Twips > 0)
            F.setProperty(kRtfBorderProperties[Side], Twips);
        else
            F.clearProperty(kRtfBorderProperties[Side]);
        QTextCursor BC(B);
        BC.setBlockFormat(F);
        if (B == Last)
            break;
    }
    C.endEditBlock();
    FOwner->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// TRichEdit

TRichEdit::TRichEdit(QWidget* Parent)
    : QTextEdit(Parent), FSelAttributes(this, true), FDefAttributes(this, false), FParagraph(this)
{
    setAcceptRichText(true);
    setTabChangesFocus(true);
    // Both handlers stay silent during an update, and EndUpdate does not catch up on what was
    // missed. Code that loads text and needs a reaction has to trigger it itself.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!IsUpdating() && OnChange)
            OnChange();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (!IsUpdating() && OnSelectionChange)
            OnSelectionChange();
    });
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::SetWordWrap(bool Value)
{
    setLineWrapMode(Value ? WidgetWidth : NoWrap);
    Reload();
}

void TRichEdit::SetReadOnly(bool Value)
{
    // Must come before the flags below, because setReadOnly picks interaction flags of its own and
    // would overwrite them.
    setReadOnly(Value);
    // A read-only body still lets the agent select and copy with the keyboard.
    if (Value)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    else
        setTextInteractionFlags(Qt::TextEditorInteraction);
}

void TRichEdit::SetHideSelection(bool Value)
{
    FHideSelection = Value;
    viewport()->update();
}

void TRichEdit::focusInEvent(QFocusEvent* Event)
{
    QTextEdit::focusInEvent(Event);
    if (FHideSelection)
        setPalette(QPalette(palette()));
}

void TRichEdit::focusOutEvent(QFocusEvent* Event)
{
    QTextEdit::focusOutEvent(Event);
    if (FHideSelection) {
        // Without the focus the selection is not shown.
        QPalette P = palette();
        // Highlight colours equal to the normal background and text make the selection blend in;
        // the cursor still holds it, so SelStart and SelLength are unaffected.
        P.setColor(QPalette::Inactive, QPalette::Highlight, P.color(QPalette::Inactive, QPalette::Base));
        P.setColor(QPalette::Inactive, QPalette::HighlightedText, P.color(QPalette::Inactive, QPalette::Text));
        setPalette(P);
    }
}

void TRichEdit::Reload()
{
    // Nothing is stored differently after a layout change; renewing the layout is enough.
    document()->markContentsDirty(0, document()->characterCount());
}

// The output depends on the plain-text mode, whereas SetLines goes by the data itself: only bytes
// that begin exactly with the RTF signature are parsed, so even a leading space makes them plain
// text in UTF-8.
QByteArray TRichEdit::Lines() const { return FPlainText ? Text().toUtf8() : RTF(); }

void TRichEdit::SetLines(const QByteArray& Value)
{
    if (Value.startsWith("{\\rtf"))
        SetRTF(Value);
    else
        SetText(QString::fromUtf8(Value));
}

QByteArray TRichEdit::RTF() const { return WriteRtf(*document(), FTextColour); }

void TRichEdit::SetRTF(const QByteArray& Value)
{
    BeginUpdate();
    document()->clear();
    QTextCursor C(document());
    ReadRtf(C, Value);
    // Otherwise undo could take the loaded text away again piece by piece.
    document()->clearUndoRedoStacks();
    EndUpdate();
}

void TRichEdit::SetText(const QString& Value)
{
    BeginUpdate();
    QString T = Value;
    // Pairs first, then lone carriage returns; the other way round, each CR LF would become two
    // line breaks.
    T.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    T.replace(u'\r', u'\n');
    setPlainText(T);
    EndUpdate();
}

// Builds the text from the raw document, where paragraphs and soft breaks are separator
// characters. Both become CR LF, and the placeholders for embedded objects and for frame starts
// and ends are dropped.
QString TRichEdit::Text() const
{
    QString Raw = document()->toRawText();
    QString R;
    R.reserve(Raw.size() + Raw.size() / 16);
    for (QChar C : Raw) {
        if (C == QChar::ParagraphSeparator || C == QChar::LineSeparator || C == u'\n')
            R += QLatin1String("\r\n");
        else if (C != QChar::ObjectReplacementCharacter && C != QChar(0xFDD0) && C != QChar(0xFDD1))
            R += C;
    }
    return R;
}

// Counts like Text(), but each line break as one: "ab", break, "c" gives 4 here and 5 characters
// in Text(). The length limit is measured with this count.
int TRichEdit::GetTextLen() const
{
    const QString Raw = document()->toRawText();
    int N = 0;
    for (QChar C : Raw)
        if (C != QChar::ObjectReplacementCharacter && C != QChar(0xFDD0) && C != QChar(0xFDD1))
            ++N;
    return N;
}

int TRichEdit::SelStart() const { return textCursor().selectionStart(); }

void TRichEdit::SetSelStart(int Value)
{
    QTextCursor C = textCursor();
    // characterCount() includes the final paragraph end, so the last valid position is one less;
    // an empty document has a count of 1 and allows only 0. Positions are the document's and not
    // indexes into Text(), which has two characters per break.
    C.setPosition(std::clamp(Value, 0, document()->characterCount() - 1));
    setTextCursor(C);
}

int TRichEdit::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }

// Keeps the current start and moves the other end, so SetSelStart, which drops any selection, has
// to be called first.
void TRichEdit::SetSelLength(int Value)
{
    QTextCursor C = textCursor();
    const int Start = C.selectionStart();
    C.setPosition(Start);
    C.setPosition(std::clamp(Start + Value, 0, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    setTextCursor(C);
}

QString TRichEdit::SelText() const { return textCursor().selectedText(); }

void TRichEdit::SetSelText(const QString& Value) { textCursor().insertText(Value); }

// Finds the first match from StartPos and accepts it only if it also ends within Length; a
// negative Length means up to the end. With StartPos 10 and Length 5, a match at 12-15 returns 12,
// and one at 13-16 returns -1.
int TRichEdit::FindText(const QString& SearchStr, int StartPos, int Length, int Options) const
{
    if (SearchStr.isEmpty())
        return -1;
    QTextDocument::FindFlags Flags;
    if (Options & stWholeWord)
        Flags |= QTextDocument::FindWholeWords;
    if (Options & stMatchCase)
        Flags |= QTextDocument::FindCaseSensitively;
    const QTextCursor C = document()->find(SearchStr, StartPos, Flags);
    if (C.isNull())
        return -1;
    const int End = Length < 0 ? INT_MAX : StartPos + Length;
    return C.selectionEnd() <= End ? C.selectionStart() : -1;
}

// Returns start and length; the length is 0 where no word is at the position.
std::pair<int, int> TRichEdit::WordAt(int Pos) const
{
    QTextCursor C(document());
    C.setPosition(std::clamp(Pos, 0, document()->characterCount() - 1));
    C.select(QTextCursor::WordUnderCursor);
    return {C.selectionStart(), C.selectionEnd() - C.selectionStart()};
}

// Out-of-range ends are clamped. As in SelText, paragraphs in the result are separated by U+2029
// and not by a newline.
QString TRichEdit::TextRange(int Start, int End) const
{
    QTextCursor C(document());
    const int Max = document()->characterCount() - 1;
    C.setPosition(std::clamp(Start, 0, Max));
    C.setPosition(std::clamp(End, 0, Max), QTextCursor::KeepAnchor);
    return C.selectedText();
}

// Viewport coordinates, so a position scrolled out above has a negative y.
QPoint TRichEdit::PosFromChar(int Index) const
{
    QTextCursor C(document());
    C.setPosition(std::clamp(Index, 0, document()->characterCount() - 1));
    return cursorRect(C).topLeft();
}

// Merging only the background keeps the font and colour of each selected run.
void TRichEdit::HighlightText(const QColor& Colour)
{
    QTextCharFormat F;
    F.setBackground(Colour);
    textCursor().mergeCharFormat(F);
}

void TRichEdit::PastePlain()
{
    // InsertLimited does not look at the read-only state, so it is checked here.
    if (isReadOnly())
        return;
    InsertLimited(QApplication::clipboard()->text());
}

void TRichEdit::InsertLimited(const QString& Text)
{
    QString T = Text;
    if (FMaxLength > 0) {
        // Selected text is about to be replaced and does not count: with a limit of 100, 95
        // characters present and 10 of them selected, Room is 15. Longer text beeps and is cut to
        // fit.
        const int Room = FMaxLength - (GetTextLen() - SelLength());
        if (T.size() > Room)
            LimitBeep();
        // Room is negative when loaded text already exceeds the limit, as loading is not limited.
        // Going on with an empty string would still delete the selection.
        if (Room <= 0)
            return;
        T.truncate(Room);
    }
    // Plain text carries no formatting, not even the caret's.
    if (FPlainText)
        textCursor().insertText(T, QTextCharFormat());
    else
        textCursor().insertText(T);
}

void TRichEdit::LimitBeep()
{
    // Without a sound player the limit is enforced silently.
    if (ISoundPlayer* P = SoundPlayer())
        P->WarningBeep();
}

void TRichEdit::insertFromMimeData(const QMimeData* Source)
{
    // Plain text takes the clipboard's plain text only.
    if (FMaxLength > 0 || FPlainText) {
        // With a length limit even a rich control takes plain text, since only InsertLimited
        // counts what comes in.
        InsertLimited(Source->text());
        return;
    }
    QTextEdit::insertFromMimeData(Source);
}

// Calls nest; the outermost one saves the modified flag and stops repainting, and the matching
// EndUpdate undoes both.
void TRichEdit::BeginUpdate()
{
    if (FUpdate++ == 0) {
        FModified = document()->isModified();
        setUpdatesEnabled(false);
    }
}

void TRichEdit::EndUpdate()
{
    // A surplus call is ignored, so the counter cannot go negative.
    if (FUpdate == 0)
        return;
    if (--FUpdate == 0) {
        setUpdatesEnabled(true);
        // Changes made during the update do not mark the document as modified; a caller that wants
        // them to must set the flag after the last EndUpdate.
        document()->setModified(FModified);
        viewport()->update();
    }
}

void TRichEdit::keyPressEvent(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_Escape:
        // The form's cancel button takes it.
        Event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Never the form's default button, read-only or not.
        if (isReadOnly()) {
            Event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // Only keys that produce a printable character are stopped, so Backspace and the arrows still
    // work at the limit. Typing over a selection is allowed when it frees enough room.
    if (FMaxLength > 0 && !isReadOnly() && !Event->text().isEmpty() && Event->text()[0].isPrint() &&
        GetTextLen() - SelLength() >= FMaxLength) {
        Event->accept();
        LimitBeep();
        return;
    }
    QTextEdit::keyPressEvent(Event);
}

// Draws the borders in document coordinates; Clip must be in the same coordinates. The resolution
// is passed in because border widths are stored in twips while the painter works in device pixels.
void PaintParagraphBorders(QPainter& Painter, QTextDocument* Doc, const QRectF& Clip, double DpiX, double DpiY,
                           const QColor& Colour)
{
    QAbstractTextDocumentLayout* Layout = Doc->documentLayout();
    for (QTextBlock B = Doc->begin(); B.isValid(); B = B.next()) {
        const QTextBlockFormat F = B.blockFormat();
        int Twips[4];
        bool Any = false;
        for (int I = 0; I < 4; ++I) {
            Twips[I] = F.intProperty(kRtfBorderProperties[I]);
            Any = Any || Twips[I] > 0;
        }
        // Tested before the layout is asked, so paragraphs without borders cost little on each
        // paint.
        if (!Any)
            continue;
        const QRectF R = Layout->blockBoundingRect(B);
        if (!R.intersects(Clip))
            continue;
        // 1440 twips make an inch: at 96 dpi, 30 twips are 2 pixels. Thinner lines are raised to 1
        // pixel so that they do not vanish.
        const auto Width = [](int T, double Dpi) { return std::max(1.0, T / 1440.0 * Dpi); };
        // Around the text, 2 pixels out: from the left indent to the right indent.
        const double L = R.left() + F.leftMargin() - 2, Rt = R.right() - F.rightMargin() + 2;
        if (Twips[bsLeft] > 0) {
            const double W = Width(Twips[bsLeft], DpiX);
            // The left line grows outwards from the text and is held at 0 so that it is not cut
            // off at the document's edge.
            Painter.fillRect(QRectF(std::max(L - W, 0.0), R.top(), W, R.height()), Colour);
        }
        if (Twips[bsRight] > 0)
            Painter.fillRect(QRectF(Rt, R.top(), Width(Twips[bsRight], DpiX), R.height()), Colour);
        if (Twips[bsTop] > 0)
            Painter.fillRect(QRectF(L, R.top(), Rt - L, Width(Twips[bsTop], DpiY)), Colour);
        if (Twips[bsBottom] > 0) {
            const double W = Width(Twips[bsBottom], DpiY);
            // The bottom line lies inside the paragraph's rectangle, as the top one does, so
            // neither runs into the next paragraph.
            Painter.fillRect(QRectF(L, R.bottom() - W, Rt - L, W), Colour);
        }
    }
}

void TRichEdit::paintEvent(QPaintEvent* Event)
{
    QTextEdit::paintEvent(Event);
    // Paragraph borders are block properties the text document cannot draw itself.
    QPainter P(viewport());
    // Maps document to viewport coordinates; the event's rectangle takes the opposite way.
    // Scrolled down by 200, the viewport rows 0-50 are the document's 200-250.
    const QPointF Offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    P.translate(Offset);
    PaintParagraphBorders(P, document(), QRectF(Event->rect()).translated(-Offset), logicalDpiX(), logicalDpiY(),
                          palette().color(QPalette::Mid));
}
