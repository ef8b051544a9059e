// The RTF reader. One pass over the bytes with a stack of group states; text is collected as
// bytes (decoded by the current font's code page when something else comes) and inserted at the
// cursor run by run with the format in force.
#include "platform/richedit/Rtf.h"

#include "QxCommon/CodePagesU.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Turns RTF bytes into formatted text, lists and pictures at a cursor. ReadRtf hands everything
// after the first brace to a Reader, which goes through it byte by byte: braces push and pop a
// group state, a backslash starts a control word, and other bytes go where the current destination
// sends them. Body text passes through two buffers, undecoded bytes and then a decoded run, and
// each must be flushed before the code page or format it depends on changes. Paragraph breaks are
// held back until content follows, and paragraph properties are applied when the paragraph ends.
enum class Dest {
    Text,     // visible text
    Skip,     // read and thrown away
    FontTable,
    ColorTable,
    PnText,   // a list item's number or bullet: kept aside until we know whether "\pn" drew it
    Pict,
    Pn,       // a paragraph's numbering definition
};

enum class PictKind { None, Png, Jpeg, Dib, Metafile };

// The defaults are what "\plain" goes back to; 24 half-points are 12 points.
struct CharState {
    int Font = -1;      // font table number, -1 for the document default
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false, Hidden = false;
    int Script = 0;     // 0 normal, 1 super, 2 sub
    int Fg = 0, Bg = 0; // colour table indexes, 0 automatic
};

// The defaults are what "\pard" goes back to. Lengths are in twips, a twentieth of a point, so 720
// is 36 points.
struct ParaState {
    int Align = 0; // 0 left, 1 centre, 2 right, 3 justify
    int First = 0, Left = 0, Right = 0, Before = 0, After = 0, Line = 0;
    // When set, Line counts 240ths of a single line and is not a length.
    bool LineMult = false;
    std::vector<int> Tabs;
    int List = 0; // 0 none, 1 bullets, 2 decimal
    int Border[4] = {0, 0, 0, 0}; // left, top, right, bottom; twips, 0 for none
    int BorderSide = -1; // the side "\brdrw" applies to: 0..3, 4 all ("\box"), -1 none
};

// Copied whole when a group opens and dropped when it closes, which is how a change made inside
// braces ends with them.
struct State {
    CharState C;
    ParaState P;
    Dest D = Dest::Text;
    int Uc = 1;
};

struct FontEntry {
    QString Name;
    int Charset = 1;
    // From "\cpg"; 0 when none was given, and then the charset decides.
    int CodePage = 0;
    bool Symbol = false;
};

// Control characters (but tab, and line feed where it may end a paragraph) are not text, and the
// characters the document keeps for its own structure (objects, frames, paragraph ends) would
// change it: a paragraph separator is read as a line break, the others are dropped.
QString Clean(const QString& s, bool KeepLineFeed)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // KeepLineFeed is set only for plain text, where the inserted line feeds make the
        // paragraphs. In RTF, paragraphs come from control words alone.
        if ((u < 0x20 && u != '\t' && !(KeepLineFeed && u == '\n')) || u == QChar::ObjectReplacementCharacter
            || u == 0xFDD0 || u == 0xFDD1)
            continue;
        out += u == QChar::ParagraphSeparator ? QChar(QChar::LineSeparator) : c;
    }
    return out;
}

// The code page that a font's bytes are decoded with, for example 1251 for charset 204. Charset 1
// and unlisted ones use the document's own page.
int CharsetCodePage(int Charset, int DocCodePage)
{
    switch (Charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: case 181: return 1255;
    case 178: case 179: case 180: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: case 255: return 437;
    default: return DocCodePage;
    }
}

class Reader {
public:
    // Keeps references to both arguments, so the cursor and the bytes must outlive the reader.
    Reader(QTextCursor& Cursor, const QByteArray& Rtf) : Cur(Cursor), In(Rtf) {}

    void Run()
    {
        Stack.reserve(64);
        // Stands for the document's own group. CloseGroup never pops it, so S() always has a state
        // to return.
        Stack.push_back(State{});
        // Each step moves Pos forward by at least one byte, so the loop ends on any input.
        while (Pos < In.size() && !Done)
            Step();
        // What is still buffered goes in by the same steps as at a paragraph's end, so input that
        // breaks off keeps the text read so far.
        FlushBytes();
        FinishPnText();
        FlushText();
        // A paragraph left open keeps the properties read for it, as the last one of a document
        // has no mark of its own.
        if (ParaStarted)
            ApplyBlock();
    }

private:
    QTextCursor& Cur;
    const QByteArray& In;
    qsizetype Pos = 0;
    std::vector<State> Stack;
    int Overflow = 0;   // groups opened beyond the kept depth
    int OverflowSkip = 0; // the counted group that a skipped destination started, 0 for none
    bool Done = false;
    int DocCodePage = 1252;
    int DefFont = 0;
    std::vector<FontEntry> Fonts;
    std::vector<QColor> Colors; // invalid = automatic
    // Font and colour table entries being read.
    FontEntry NewFont;
    // Collected undecoded until the entry ends.
    QByteArray NewFontName;
    int NewFontNo = 0;
    QColor NewColor;
    bool NewColorSet = false;
    // Text collection.
    QByteArray Bytes;   // undecoded bytes of the current run
    int BytesCodePage = 1252;
    bool BytesSymbol = false;
    QString Text;       // decoded text of the current run
    CharState TextFormat;
    bool BreakPending = false; // a "\par" whose new paragraph waits for content
    bool ParaStarted = false;  // something was read for the current paragraph
    int PendingCells = 0;      // table cells ended: tabs go before the next cell's text
    QString PnTextBuf;
    int SkipChars = 0;          // "\u" fallback characters still to skip
    // The list of the paragraph before, which the next one may join; null after a paragraph
    // outside lists.
    QTextList* LastList = nullptr;
    int LastListKind = 0;
    int ImageNo = 0;
    // Picture data.
    QByteArray PictData;
    // The first digit of a hex pair waiting for its second, or -1.
    int PictHexHigh = -1;
    PictKind Pict = PictKind::None;
    QByteArray PictWord; // the type word of a kept metafile, with its value
    // Pixel size, wanted size in twips and scale in percent.
    int PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;

    State& S() { return Stack.back(); }

    void Step()
    {
        const char c = In[Pos];
        if (c == '{') {
            ++Pos;
            SkipChars = 0;
            OpenGroup();
        } else if (c == '}') {
            ++Pos;
            SkipChars = 0;
            CloseGroup();
        } else if (c == '\\') {
            ++Pos;
            ControlWord();
        } else {
            ++Pos;
            // Line ends in the source are layout, not text, and do not count as a fallback
            // character either.
            if (c == '\r' || c == '\n')
                return;
            if (SkipChars > 0) {
                --SkipChars;
                return;
            }
            RawByte(static_cast<unsigned char>(c));
        }
    }

    void OpenGroup()
    {
        // From here on groups are only counted. The document's state is one of the kept ones, so
        // the 1000th group nested in it is the first to be counted, and its closing brace brings
        // Overflow back to 0. Format words in counted groups act on the deepest kept state.
        if (Overflow > 0 || static_cast<int>(Stack.size()) >= kMaxRtfGroups) {
            ++Overflow;
            return;
        }
        Stack.push_back(Stack.back());
    }

    void CloseGroup()
    {
        if (Overflow > 0) {
            // Skipping ends with the very group that began it. If it began at count 3, a group
            // inside raises the count to 4 and closes without effect; only the brace that closes
            // count 3 clears the mark.
            if (Overflow == OverflowSkip)
                OverflowSkip = 0;
            --Overflow;
            return;
        }
        const Dest d = S().D;
        // Decoded before the pop, because the font and format still belong to the closing group:
        // in "{\b x}y" the x must get the bold state.
        if (d == Dest::Text || d == Dest::PnText)
            FlushBytes();
        if (Stack.size() <= 1) {
            Done = true; // the document's own group closed
            return;
        }
        const int list = S().P.List;
        Stack.pop_back();
        // Only the brace that ends the whole table counts, as the groups of single fonts inherit
        // the destination. It stores a last entry that had no semicolon.
        if (d == Dest::FontTable && S().D != Dest::FontTable)
            EndFontEntry(false);
        // The state is already that of the surrounding group, which decides whether the picture is
        // visible.
        if (d == Dest::Pict && S().D != Dest::Pict)
            EndPicture();
        // A numbering definition belongs to the paragraph around it.
        if (d == Dest::Pn && S().D != Dest::Pn)
            S().P.List = list;
    }

    static bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    // Gives -1 for anything that is not a hex digit; callers use that to tell data from other
    // bytes.
    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void ControlWord()
    {
        if (Pos >= In.size())
            return;
        const char c = In[Pos];
        if (!IsAlpha(c)) {
            ++Pos;
            ControlSymbol(c);
            return;
        }
        const qsizetype start = Pos;
        while (Pos < In.size() && IsAlpha(In[Pos]) && Pos - start < 32)
            ++Pos;
        const QByteArray word = In.mid(start, Pos - start);
        while (Pos < In.size() && IsAlpha(In[Pos]))
            ++Pos; // an overlong word is cut, not read as two
        bool hasValue = false;
        long long value = 0;
        bool negative = false;
        // A hyphen is a sign only when a digit follows; otherwise it stays in the input as text.
        if (Pos < In.size() && In[Pos] == '-' && Pos + 1 < In.size() && In[Pos + 1] >= '0' && In[Pos + 1] <= '9') {
            negative = true;
            ++Pos;
        }
        while (Pos < In.size() && In[Pos] >= '0' && In[Pos] <= '9') {
            hasValue = true;
            // Further digits are read but no longer added, so the number stays below 10^11 and
            // cannot overflow before it is cut to the int range.
            if (value < 10000000000LL)
                value = value * 10 + (In[Pos] - '0');
            ++Pos;
        }
        // One blank ends the word and belongs to it; a second one is text.
        if (Pos < In.size() && In[Pos] == ' ')
            ++Pos;
        value = std::min<long long>(value, 2147483647LL);
        const int v = static_cast<int>(negative ? -value : value);
        // A whole control word counts as one fallback character and is not carried out. Binary
        // data after it must still be jumped over, or its bytes would be read as RTF.
        if (SkipChars > 0) {
            --SkipChars;
            if (word == "bin" && hasValue)
                SkipBin(v);
            return;
        }
        Word(word, hasValue, v);
    }

    void ControlSymbol(char c)
    {
        if (c == '\'') {
            const int hi = Pos < In.size() ? HexValue(In[Pos]) : -1;
            const int lo = Pos + 1 < In.size() ? HexValue(In[Pos + 1]) : -1;
            // Without two hex digits the sequence is shown as it stands, and Pos is not moved, so
            // what follows is read normally.
            if (hi < 0 || lo < 0) {
                if (SkipChars > 0) {
                    --SkipChars;
                    return;
                }
                AddText(QStringLiteral("\\'"));
                return;
            }
            Pos += 2;
            if (SkipChars > 0) {
                --SkipChars;
                return;
            }
            RawByte(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        if (SkipChars > 0) {
            --SkipChars;
            return;
        }
        switch (c) {
        // Escaped characters go the way of raw bytes, so they are decoded together with their
        // neighbours.
        case '\\': case '{': case '}': RawByte(static_cast<unsigned char>(c)); break;
        case '~': AddText(QString(QChar(0x00A0))); break;
        case '_': AddText(QString(QChar(0x2011))); break;
        case '-': break; // optional hyphen
        case '*': PeekStarDest(); break;
        // A backslash at the end of a source line means the same as "\par".
        case '\r': case '\n': Word("par", false, 0); break;
        case '\t': AddText(QStringLiteral("\t")); break;
        default: break;
        }
    }

    // "\*" marks a destination we may skip; "\*\pn" is the one we read.
    void PeekStarDest()
    {
        // Only looks ahead; Pos stays, and the word is read by the next step. "\shppict" is let
        // through because "\nonshppict", which carries the same picture for older readers, is
        // skipped. The character after "\pn" is checked so that "\pnseclvl" does not pass for it.
        const QByteArray next = In.mid(Pos, 9);
        if (next.startsWith("\\shppict"))
            return;
        if (next.startsWith("\\pn") && (next.size() == 3 || !IsAlpha(next[3])))
            return;
        SetDest(Dest::Skip);
    }

    void SetDest(Dest d)
    {
        if (Overflow > 0) {
            // Beyond the kept depth a destination is skipped by counting its braces.
            if (OverflowSkip == 0)
                OverflowSkip = Overflow;
            return;
        }
        if (Stack.size() <= 1)
            return; // the document group itself stays text
        // Pending bytes belong to the old destination; decoded after the change, they would be
        // dropped or end up in the wrong place.
        if (S().D == Dest::Text || S().D == Dest::PnText)
            FlushBytes();
        S().D = d;
    }

    bool InText() const { return Stack.back().D == Dest::Text || Stack.back().D == Dest::PnText; }

    // ---- text -------------------------------------------------------------------------------

    int CurrentCodePage(bool& Symbol) const
    {
        // A font's own code page wins over its charset, and the document's page serves when the
        // font is not in the table.
        const int f = Stack.back().C.Font < 0 ? DefFont : Stack.back().C.Font;
        Symbol = false;
        if (f >= 0 && f < static_cast<int>(Fonts.size())) {
            const FontEntry& e = Fonts[static_cast<size_t>(f)];
            Symbol = e.Symbol;
            if (e.CodePage > 0)
                return e.CodePage;
            return CharsetCodePage(e.Charset, DocCodePage);
        }
        return DocCodePage;
    }

    void RawByte(unsigned char b)
    {
        if (OverflowSkip > 0)
            return;
        switch (S().D) {
        case Dest::Text:
        case Dest::PnText:
            break;
        case Dest::FontTable:
            FontTableByte(b);
            return;
        case Dest::ColorTable:
            // Only the semicolon matters among the plain bytes; the colour parts arrive as control
            // words.
            if (b == ';')
                EndColor();
            return;
        case Dest::Pict:
            PictByte(b);
            return;
        default:
            return;
        }
        // Hidden body text is dropped here already, so it never reaches the buffers.
        if (S().C.Hidden && S().D == Dest::Text)
            return;
        bool symbol = false;
        const int cp = CurrentCodePage(symbol);
        // The bytes waiting were meant for the previous code page and are decoded with it before
        // it is replaced.
        if (!Bytes.isEmpty() && (cp != BytesCodePage || symbol != BytesSymbol))
            FlushBytes();
        BytesCodePage = cp;
        BytesSymbol = symbol;
        Bytes += static_cast<char>(b);
        // A double-byte character's trail byte is taken as it is, even a backslash or brace.
        if (!symbol && IsLeadByte(cp, b) && Pos < In.size()) {
            // In code page 932 the bytes 83 5C are one character, and a raw 5C would otherwise
            // start a control word. The second byte may come as "\'5c" or raw. When "\'" follows
            // without two hex digits, nothing is taken and ControlSymbol deals with it.
            if (In[Pos] == '\\' && Pos + 3 < In.size() && In[Pos + 1] == '\'' && HexValue(In[Pos + 2]) >= 0
                && HexValue(In[Pos + 3]) >= 0) {
                Bytes += static_cast<char>(HexValue(In[Pos + 2]) * 16 + HexValue(In[Pos + 3]));
                Pos += 4;
            } else if (In[Pos] != '\\' || Pos + 1 >= In.size() || In[Pos + 1] != '\'') {
                Bytes += In[Pos];
                ++Pos;
            }
        }
    }

    void FlushBytes()
    {
        if (Bytes.isEmpty())
            return;
        QString s;
        if (BytesSymbol) {
            s.reserve(Bytes.size());
            for (char ch : std::as_const(Bytes)) {
                const auto b = static_cast<unsigned char>(ch);
                // Symbol characters go to the private area from U+F000, so 41 becomes U+F041, but
                // B7 becomes an ordinary bullet. Control bytes keep their value so that Clean can
                // drop them.
                s += b == 0xB7 ? QChar(0x2022) : b < 0x20 ? QChar(b) : QChar(0xF000 + b);
            }
        } else {
            s = CodePageToString(Bytes, BytesCodePage);
        }
        // Must be emptied before AddText, which calls this method again and would otherwise never
        // stop.
        Bytes.clear();
        AddText(s);
    }

    // Hidden is left out because hidden text is never collected, so two runs cannot differ in it.
    static bool SameFormat(const CharState& a, const CharState& b)
    {
        return a.Font == b.Font && a.HalfPoints == b.HalfPoints && a.Bold == b.Bold && a.Italic == b.Italic
            && a.Underline == b.Underline && a.Strike == b.Strike && a.Script == b.Script && a.Fg == b.Fg
            && a.Bg == b.Bg;
    }

    void AddText(const QString& raw)
    {
        const QString s = Clean(raw, false);
        if (s.isEmpty())
            return;
        // A list mark is kept aside without starting the paragraph, since its fate depends on a
        // numbering definition that may come later.
        if (S().D == Dest::PnText) {
            PnTextBuf += s;
            return;
        }
        if (S().D != Dest::Text || S().C.Hidden || OverflowSkip > 0)
            return;
        // Bytes collected before this text come first.
        FlushBytes();
        // Comes before the run is touched, because a waiting break has to be in the document
        // before the text of the new paragraph.
        StartContent();
        if (!Text.isEmpty() && !SameFormat(TextFormat, S().C))
            FlushText();
        // Tabs are written only when another cell has text, so "a\cell b\cell\row" gives a, one
        // tab and b, with no tab at the end of the row.
        if (PendingCells > 0) {
            if (Text.isEmpty())
                TextFormat = S().C;
            Text += QString(PendingCells, QLatin1Char('\t'));
            PendingCells = 0;
        }
        if (Text.isEmpty())
            TextFormat = S().C;
        Text += s;
    }

    // The paragraph gets content: a waiting paragraph break is made now, and a list mark read
    // aside becomes text unless the paragraph is a list item.
    void StartContent()
    {
        // Delaying the break keeps the "\par" after the last paragraph from adding an empty one to
        // the document.
        if (BreakPending) {
            BreakPending = false;
            Cur.insertBlock();
        }
        ParaStarted = true;
        if (!PnTextBuf.isEmpty()) {
            QString mark;
            std::swap(mark, PnTextBuf);
            // Inside a list the mark is dropped, since the list draws its own and it would show
            // twice.
            if (S().P.List == 0) {
                if (Text.isEmpty())
                    TextFormat = S().C;
                Text += mark;
            }
        }
    }

    // At the paragraph's end a list mark not yet placed is placed or dropped.
    void FinishPnText()
    {
        // Covers a paragraph that holds nothing but a mark. The buffer is emptied in any case, so
        // a mark cannot slip into the next paragraph.
        if (!PnTextBuf.isEmpty() && S().P.List == 0)
            StartContent();
        PnTextBuf.clear();
    }

    QTextCharFormat MakeCharFormat(const CharState& c) const
    {
        QTextCharFormat f;
        const int fontNo = c.Font < 0 ? DefFont : c.Font;
        if (fontNo >= 0 && fontNo < static_cast<int>(Fonts.size())) {
            const FontEntry& e = Fonts[static_cast<size_t>(fontNo)];
            if (!e.Name.isEmpty())
                f.setFontFamilies({e.Name});
            if (e.Charset > 2 && e.Charset <= 255)
                f.setProperty(kRtfCharsetProperty, e.Charset);
        }
        // Limits the size to between 1 and 1638 points; 24 half-points give 12.0.
        f.setFontPointSize(std::clamp(c.HalfPoints, 2, 3276) / 2.0);
        if (c.Bold)
            f.setFontWeight(QFont::Bold);
        if (c.Italic)
            f.setFontItalic(true);
        if (c.Underline)
            f.setFontUnderline(true);
        if (c.Strike)
            f.setFontStrikeOut(true);
        if (c.Script == 1)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.Script == 2)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // Index 0, an index past the table and an automatic entry all leave the colour unset.
        if (c.Fg > 0 && c.Fg < static_cast<int>(Colors.size()) && Colors[static_cast<size_t>(c.Fg)].isValid())
            f.setForeground(Colors[static_cast<size_t>(c.Fg)]);
        if (c.Bg > 0 && c.Bg < static_cast<int>(Colors.size()) && Colors[static_cast<size_t>(c.Bg)].isValid())
            f.setBackground(Colors[static_cast<size_t>(c.Bg)]);
        return f;
    }

    void FlushText()
    {
        if (Text.isEmpty())
            return;
        // Uses the format noted when the run began, not the current one, which may already have
        // changed.
        Cur.insertText(Text, MakeCharFormat(TextFormat));
        Text.clear();
    }

    QTextBlockFormat MakeBlockFormat(const ParaState& p) const
    {
        QTextBlockFormat f;
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        f.setAlignment(aligns[std::clamp(p.Align, 0, 3)]);
        // Zero values are not set, so the block format carries only properties that differ from
        // the default.
        if (p.First)
            f.setTextIndent(p.First / 20.0);
        if (p.Left)
            f.setLeftMargin(p.Left / 20.0);
        if (p.Right)
            f.setRightMargin(p.Right / 20.0);
        if (p.Before)
            f.setTopMargin(p.Before / 20.0);
        if (p.After)
            f.setBottomMargin(p.After / 20.0);
        // With the multiple flag 360 is 150 percent. Otherwise a negative value is an exact
        // height, -240 giving 12, and a positive one a minimum height.
        if (p.Line != 0) {
            if (p.LineMult && p.Line > 0)
                f.setLineHeight(p.Line * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (p.Line < 0)
                f.setLineHeight(-p.Line / 20.0, QTextBlockFormat::FixedHeight);
            else
                f.setLineHeight(p.Line / 20.0, QTextBlockFormat::MinimumHeight);
        }
        for (int i = 0; i < 4; ++i)
            if (p.Border[i] > 0)
                f.setProperty(kRtfBorderProperties[i], p.Border[i]);
        if (!p.Tabs.empty()) {
            QList<QTextOption::Tab> tabs;
            for (int t : p.Tabs)
                tabs.append(QTextOption::Tab(t / 20.0, QTextOption::LeftTab));
            f.setTabPositions(tabs);
        }
        return f;
    }

    // Gives the current block the paragraph's properties and list.
    void ApplyBlock()
    {
        const ParaState& p = S().P;
        // The format goes on before the list: list membership is part of the block's format, so
        // setting it afterwards would take the block out of its list.
        Cur.setBlockFormat(MakeBlockFormat(p));
        if (p.List == 0) {
            LastList = nullptr;
            return;
        }
        // Neighbouring items of one kind share a list, so their numbers run on. A change of kind,
        // or a plain paragraph between them, starts a new one.
        if (LastList && LastListKind == p.List) {
            LastList->add(Cur.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(p.List == 1 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
            lf.setIndent(1);
            LastList = Cur.createList(lf);
            LastListKind = p.List;
        }
    }

    void Paragraph()
    {
        // All collected text must be in the document before the properties are set, because they
        // go to the block where the cursor stands.
        FlushBytes();
        FinishPnText();
        FlushText();
        // Still pending means that nothing was read since the last "\par". The block is made now,
        // so "a\par\par b" keeps its empty paragraph.
        if (BreakPending)
            Cur.insertBlock();
        ApplyBlock();
        BreakPending = true;
        ParaStarted = false;
        // Forgets cells ended without later text, so their tabs do not open the next paragraph.
        PendingCells = 0;
    }

    void InsertLineOrChar(QChar c)
    {
        // Needed for list marks: AddText flushes by itself only for body text, and the waiting
        // bytes must come first.
        FlushBytes();
        AddText(QString(c));
    }

    // ---- tables of fonts and colours --------------------------------------------------------

    void FontTableByte(unsigned char b)
    {
        if (b == ';') {
            EndFontEntry(true);
            return;
        }
        // The name is cut at 256 bytes, so a table without semicolons cannot grow it without end.
        if (b >= 0x20 && NewFontName.size() < 256)
            NewFontName += static_cast<char>(b);
    }

    void EndFontEntry(bool Semicolon)
    {
        // Names are Windows-1252, whatever the font's own charset.
        NewFont.Name = CodePageToString(NewFontName, CP_WIN1252).trimmed();
        NewFontName.clear();
        // When the table closes after "Arial;" the entry is already stored and the name is empty;
        // returning here keeps the stored font from being overwritten.
        if (!Semicolon && NewFont.Name.isEmpty())
            return;
        // The number comes from the input and sets the table's size, so it is kept below 4096.
        // Gaps are filled with nameless default entries.
        if (NewFontNo >= 0 && NewFontNo < 4096) {
            if (static_cast<int>(Fonts.size()) <= NewFontNo)
                Fonts.resize(static_cast<size_t>(NewFontNo) + 1);
            Fonts[static_cast<size_t>(NewFontNo)] = NewFont;
        }
        // Otherwise a following entry without its own charset would inherit this one's.
        NewFont = FontEntry{};
    }

    void EndColor()
    {
        // An entry without any part is automatic: ";\red255\green0\blue0;" gives an automatic
        // entry 0 and red as entry 1. Parts not named stay 0, as the colour starts out black.
        if (Colors.size() < 4096)
            Colors.push_back(NewColorSet ? NewColor : QColor());
        NewColor = QColor(0, 0, 0);
        NewColorSet = false;
    }

    // ---- pictures ---------------------------------------------------------------------------

    void PictByte(unsigned char b)
    {
        const int h = HexValue(static_cast<char>(b));
        // Blanks between digits are passed over without losing a waiting first digit, so "4 D"
        // still makes the byte 4D.
        if (h < 0)
            return;
        if (PictHexHigh < 0) {
            PictHexHigh = h;
        } else {
            PictData += static_cast<char>(PictHexHigh * 16 + h);
            PictHexHigh = -1;
        }
    }

    void SkipBin(int n)
    {
        // A negative count becomes 0 and one beyond the input ends at its last byte. The data may
        // contain braces, so it has to be jumped over in skipped groups too.
        const qsizetype count = std::clamp<qsizetype>(n, 0, In.size() - Pos);
        if (S().D == Dest::Pict)
            PictData += In.mid(Pos, count);
        Pos += count;
    }

    QImage DecodePicture() const
    {
        QByteArray data = PictData;
        QByteArray format;
        switch (Pict) {
        case PictKind::Png: format = "png"; break;
        case PictKind::Jpeg: format = "jpeg"; break;
        case PictKind::Dib: {
            // A device-independent bitmap is a BMP file without its file header.
            if (data.size() < 40)
                return {};
            QByteArray header("BM");
            auto put32 = [&header](quint32 v) {
                for (int i = 0; i < 4; ++i)
                    header += static_cast<char>((v >> (8 * i)) & 0xFF);
            };
            const auto u = [&data](int i) { return static_cast<quint32>(static_cast<unsigned char>(data[i])); };
            const quint32 infoSize = u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
            const quint32 bits = u(14) | (u(15) << 8);
            quint32 colours = u(32) | (u(33) << 8) | (u(34) << 16) | (u(35) << 24);
            // No colour count at 8 bits or fewer means a full palette, so 8 bits give 256 entries.
            if (colours == 0 && bits <= 8)
                colours = 1u << bits;
            // Keeps the offset computed below small, whatever the header claims.
            if (infoSize > 1024 || colours > 256)
                return {};
            put32(static_cast<quint32>(14 + data.size()));
            put32(0);
            // Where the pixels start: after the file header, the info header and four bytes per
            // colour. With a 40-byte info header and 256 colours that is 14 + 40 + 1024 = 1078.
            put32(14 + infoSize + colours * 4);
            data.prepend(header);
            format = "bmp";
            break;
        }
        default: return {};
        }
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, format);
        // The size is asked for before the pixels are decoded, so a huge picture is turned away
        // before memory is taken for it.
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > 16384 || size.height() > 16384)
            return {};
        QImage img;
        if (!reader.read(&img))
            return {};
        return img;
    }

    void EndPicture()
    {
        // This is the state around the picture, as its own group has been popped.
        if (S().C.Hidden) {
            PictData.clear();
            return;
        }
        QImage img = DecodePicture();
        // What we cannot draw is kept as it came, so that it is written back unchanged.
        QByteArray kept;
        // Rebuilds the control words from the values read, leaving out goal sizes that are not set
        // and scales of 100, then adds a blank and the data as bytes, not as hex.
        if (Pict == PictKind::Metafile && !PictData.isEmpty()) {
            kept = PictWord + "\\picw" + QByteArray::number(PicW) + "\\pich" + QByteArray::number(PicH);
            if (GoalW > 0)
                kept += "\\picwgoal" + QByteArray::number(GoalW);
            if (GoalH > 0)
                kept += "\\pichgoal" + QByteArray::number(GoalH);
            if (ScaleX != 100)
                kept += "\\picscalex" + QByteArray::number(ScaleX);
            if (ScaleY != 100)
                kept += "\\picscaley" + QByteArray::number(ScaleY);
            kept += ' ' + PictData;
        }
        // The size the picture shows at: its goal size in twips, scaled, as pixels at 96 dpi.
        double w = GoalW > 0 ? GoalW / 15.0 : PicW > 0 ? PicW : img.width();
        double h = GoalH > 0 ? GoalH / 15.0 : PicH > 0 ? PicH : img.height();
        w = w * std::clamp(ScaleX, 1, 1000) / 100.0;
        h = h * std::clamp(ScaleY, 1, 1000) / 100.0;
        // Whole twips, as the format writes them: a scaled size between two would read back
        // a fraction of a pixel off.
        w = std::clamp(std::round(w * 15) / 15.0, 1.0, 4000.0);
        h = std::clamp(std::round(h * 15) / 15.0, 1.0, 4000.0);
        // The grey box is a small image that the format stretches to the goal size: a mail
        // naming huge goal sizes costs no memory.
        if (img.isNull()) {
            img = QImage(8, 8, QImage::Format_RGB32);
            img.fill(QColor(0xC0, 0xC0, 0xC0));
        }
        PictData.clear();
        PictHexHigh = -1;
        // Tested only after the buffers are emptied, so a picture in a skipped place leaves
        // nothing behind.
        if (S().D != Dest::Text || OverflowSkip > 0)
            return;
        // Bytes, then a waiting break or mark, then the run: all text read before the picture must
        // stand in front of it.
        FlushBytes();
        StartContent();
        FlushText();
        QTextDocument* doc = Cur.document();
        QUrl name;
        // Numbering starts at 1 for each reader, but the document may hold pictures from an
        // earlier read. If "rtfimage:1" is taken, "rtfimage:2" is tried, so no existing picture is
        // replaced.
        do {
            name = QUrl(QStringLiteral("rtfimage:%1").arg(++ImageNo));
        } while (doc->resource(QTextDocument::ImageResource, name).isValid());
        doc->addResource(QTextDocument::ImageResource, name, img);
        QTextImageFormat f;
        f.setName(name.toString());
        f.setWidth(w);
        f.setHeight(h);
        if (!kept.isEmpty())
            f.setProperty(kRtfMetafileProperty, kept);
        Cur.insertImage(f);
    }

    // ---- control words ----------------------------------------------------------------------

    void Word(const QByteArray& w, bool hasValue, int v)
    {
        // Within a skipped counted group only "\bin" matters, since braces in its data would upset
        // the count.
        if (OverflowSkip > 0) {
            if (w == "bin" && hasValue)
                SkipBin(v);
            return;
        }
        // The reference stays valid to the end, as nothing called from here pushes or pops a
        // state.
        State& s = S();
        // Control words inside the tables.
        if (s.D == Dest::FontTable) {
            // A font number begins a new entry, and whatever was gathered without a semicolon is
            // discarded.
            if (w == "f") { NewFontNo = v; NewFont = FontEntry{}; NewFontName.clear(); }
            else if (w == "fcharset") { NewFont.Charset = v; NewFont.Symbol = v == 2; }
            else if (w == "cpg") NewFont.CodePage = IsDecodableCodePage(v) ? v : 0;
            else if (w == "fnil" || w == "froman" || w == "fswiss" || w == "fmodern" || w == "fscript"
                     || w == "fdecor" || w == "ftech" || w == "fbidi" || w == "fprq") {}
            else if (w == "falt" || w == "panose" || w == "fname") SetDest(Dest::Skip);
            return;
        }
        if (s.D == Dest::ColorTable) {
            if (w == "red") { NewColor.setRed(std::clamp(v, 0, 255)); NewColorSet = true; }
            else if (w == "green") { NewColor.setGreen(std::clamp(v, 0, 255)); NewColorSet = true; }
            else if (w == "blue") { NewColor.setBlue(std::clamp(v, 0, 255)); NewColorSet = true; }
            else if (hasValue) NewColorSet = true;
            return;
        }
        if (s.D == Dest::Pict) {
            if (w == "pngblip") Pict = PictKind::Png;
            else if (w == "jpegblip") Pict = PictKind::Jpeg;
            else if (w == "dibitmap") Pict = PictKind::Dib;
            else if (w == "wmetafile" || w == "emfblip" || w == "macpict" || w == "wbitmap") {
                // The type word is kept with its number, as in "\wmetafile8", to be written back
                // later.
                Pict = PictKind::Metafile;
                PictWord = "\\" + w + (hasValue ? QByteArray::number(v) : QByteArray());
            }
            else if (w == "picw") PicW = v;
            else if (w == "pich") PicH = v;
            else if (w == "picwgoal") GoalW = v;
            else if (w == "pichgoal") GoalH = v;
            else if (w == "picscalex") ScaleX = v;
            else if (w == "picscaley") ScaleY = v;
            else if (w == "bin" && hasValue) SkipBin(v);
            else if (w == "picprop" || w == "blipuid") SetDest(Dest::Skip);
            return;
        }
        if (s.D == Dest::Pn) {
            // Bullets win over numbers whichever word comes first, as the decimal words only fill
            // in a kind that is still unset.
            if (w == "pnlvlblt") s.P.List = 1;
            else if (w == "pndec" || w == "pnlvlbody") { if (s.P.List == 0) s.P.List = 2; }
            else if (w == "pntxtb" || w == "pntxta") SetDest(Dest::Skip);
            return;
        }
        if (s.D == Dest::Skip) {
            if (w == "bin" && hasValue)
                SkipBin(v);
            return;
        }
        // Text, character and paragraph words.
        if (w == "par" || w == "sect" || w == "page" || w == "row" || w == "nestrow") {
            // A paragraph end inside a list mark is not one of the body. Elsewhere a table row
            // ends a paragraph, so each row becomes a line of cells.
            if (s.D == Dest::PnText)
                return;
            Paragraph();
        } else if (w == "line" || (w == "lbr")) {
            InsertLineOrChar(QChar::LineSeparator);
        } else if (w == "tab") {
            InsertLineOrChar(QLatin1Char('\t'));
        } else if (w == "cell" || w == "nestcell") {
            // The cell's own text must be stored before the count goes up, or its tab would land
            // in front of it.
            FlushBytes();
            if (PendingCells < 1000)
                ++PendingCells;
        } else if (w == "u" && hasValue) {
            FlushBytes();
            // The number is a signed 16-bit value: -3913 stands for 61623, which is U+F0B7.
            // Characters beyond 16 bits come as two such words, one for each half.
            AddText(QString(QChar(static_cast<char16_t>(v < 0 ? v + 65536 : v))));
            SkipChars = std::max(0, s.Uc);
        } else if (w == "uc") {
            s.Uc = std::clamp(v, 0, 16);
        } else if (w == "plain") {
            // Bytes read so far belong to the old format, so this flush comes before each change
            // of a character property here.
            FlushBytes();
            s.C = CharState{};
        } else if (w == "b" || w == "i" || w == "ul" || w == "strike" || w == "uld" || w == "uldb" || w == "ulw"
                   || w == "ulwave" || w == "uldash" || w == "ulth" || w == "v" || w == "striked") {
            FlushBytes();
            // A bare word switches on and a 0 switches off, as in "\b" and "\b0".
            const bool on = !hasValue || v != 0;
            if (w == "b") s.C.Bold = on;
            else if (w == "i") s.C.Italic = on;
            else if (w == "strike" || w == "striked") s.C.Strike = on;
            else if (w == "v") s.C.Hidden = on;
            else s.C.Underline = on;
        } else if (w == "ulnone") {
            FlushBytes();
            s.C.Underline = false;
        } else if (w == "super" || w == "sub" || w == "nosupersub" || w == "up" || w == "dn") {
            FlushBytes();
            // Raising or lowering by 0 returns to the normal position; any other distance counts
            // as plain super- or subscript.
            s.C.Script = w == "super" || (w == "up" && v != 0) ? 1 : w == "sub" || (w == "dn" && v != 0) ? 2 : 0;
        } else if (w == "f") {
            FlushBytes();
            s.C.Font = v;
        } else if (w == "fs") {
            FlushBytes();
            s.C.HalfPoints = v > 0 ? v : 24;
        } else if (w == "cf") {
            FlushBytes();
            s.C.Fg = v;
        } else if (w == "cb" || w == "highlight" || w == "chcbpat") {
            FlushBytes();
            s.C.Bg = v;
        } else if (w == "pard") {
            FlushBytes();
            s.P = ParaState{};
        } else if (w == "ql") s.P.Align = 0;
        else if (w == "qc") s.P.Align = 1;
        else if (w == "qr") s.P.Align = 2;
        else if (w == "qj") s.P.Align = 3;
        else if (w == "fi") s.P.First = v;
        else if (w == "li") s.P.Left = v;
        else if (w == "ri") s.P.Right = v;
        else if (w == "sb") s.P.Before = v;
        else if (w == "sa") s.P.After = v;
        else if (w == "sl") s.P.Line = v;
        else if (w == "slmult") s.P.LineMult = v != 0;
        else if (w == "brdrl" || w == "brdrt" || w == "brdrr" || w == "brdrb" || w == "box") {
            const int side = w == "brdrl" ? 0 : w == "brdrt" ? 1 : w == "brdrr" ? 2 : w == "brdrb" ? 3 : 4;
            s.P.BorderSide = side;
            for (int i = 0; i < 4; ++i)
                if ((side == 4 || side == i) && s.P.Border[i] == 0)
                    s.P.Border[i] = 15; // a border without "\brdrw" is one pixel
        } else if (w == "brdrbtw" || w == "brdrbar")
            s.P.BorderSide = -1;
        else if (w == "brdrw") {
            // The width goes to the side named last: "\box\brdrw30" sets all sides to 30,
            // "\brdrl\brdrw45" only the left. After a border that is not kept the side is -1, so
            // its width changes nothing.
            for (int i = 0; i < 4; ++i)
                if (s.P.BorderSide == 4 || s.P.BorderSide == i)
                    s.P.Border[i] = std::clamp(v, 1, 1440);
        }
        else if (w == "tx" || w == "tb") {
            if (s.P.Tabs.size() < 64)
                s.P.Tabs.push_back(v);
        } else if (w == "ansicpg") {
            // A page that cannot be used falls back to 1252.
            DocCodePage = IsDecodableCodePage(v) || IsSupportedCodePage(v) ? v : 1252;
        } else if (w == "deff") {
            DefFont = v;
        } else if (w == "fonttbl") {
            SetDest(Dest::FontTable);
            NewFont = FontEntry{};
            NewFontName.clear();
            // An entry that gives no number of its own goes to the default font's place.
            NewFontNo = DefFont;
        } else if (w == "colortbl") {
            SetDest(Dest::ColorTable);
            NewColor = QColor(0, 0, 0);
            NewColorSet = false;
        } else if (w == "pict") {
            SetDest(Dest::Pict);
            // These fields are shared by all pictures, so each one starts clean; sizes left from
            // the one before would distort it.
            PictData.clear();
            PictHexHigh = -1;
            Pict = PictKind::None;
            PictWord.clear();
            PicW = PicH = GoalW = GoalH = 0;
            ScaleX = ScaleY = 100;
        } else if (w == "pntext") {
            SetDest(Dest::PnText);
            PnTextBuf.clear();
        } else if (w == "pn") {
            SetDest(Dest::Pn);
            // Numbered until a word inside says bullets. CloseGroup carries the result out to the
            // surrounding paragraph.
            s.P.List = 2;
        } else if (w == "pnlvlblt") {
            s.P.List = 1;
        } else if (w == "bin" && hasValue) {
            SkipBin(v);
        } else if (w == "emdash") AddText(QString(QChar(0x2014)));
        else if (w == "endash") AddText(QString(QChar(0x2013)));
        else if (w == "emspace") AddText(QString(QChar(0x2003)));
        else if (w == "enspace") AddText(QString(QChar(0x2002)));
        else if (w == "qmspace") AddText(QString(QChar(0x2001)));
        else if (w == "bullet") AddText(QString(QChar(0x2022)));
        else if (w == "lquote") AddText(QString(QChar(0x2018)));
        else if (w == "rquote") AddText(QString(QChar(0x2019)));
        else if (w == "ldblquote") AddText(QString(QChar(0x201C)));
        else if (w == "rdblquote") AddText(QString(QChar(0x201D)));
        else if (w == "zwj") AddText(QString(QChar(0x200D)));
        else if (w == "zwnj") AddText(QString(QChar(0x200C)));
        else if (IsSkippedDestination(w)) {
            SetDest(Dest::Skip);
        }
        // Any other word (languages, revision marks, document settings) leaves the text alone.
    }

    // Destinations whose content is not the body's text. A field's instruction is one of them:
    // its target is neither shown nor linked, only its result is read.
    static bool IsSkippedDestination(const QByteArray& w)
    {
        // Only words listed here are skipped without a "\*" in front; the content of any other
        // unknown destination is read as text.
        static const char* const names[] = {
            "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
            "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor", "fldinst",
            "object", "objdata", "xe", "tc", "txe", "rxe", "listtable", "listoverridetable",
            "revtbl", "rsidtbl", "filetbl", "generator", "themedata", "colorschememapping",
            "latentstyles", "datastore", "pnseclvl", "bkmkstart", "bkmkend", "title", "author",
            "operator", "subject", "keywords", "comment", "doccomm", "company", "template",
            "nonshppict", "shpinst", "sp", "do", "pgdsctbl", "mmathPr", "userprops", "xmlnstbl",
            "wgrffmtfilter", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "htmltag", "mhtmltag",
            "background",
        };
        for (const char* n : names)
            if (w == n)
                return true;
        return false;
    }
};

} // namespace

bool ReadRtf(QTextCursor& Cursor, const QByteArray& Rtf)
{
    if (Cursor.isNull())
        return false;
    if (!Rtf.startsWith("{\\rtf")) {
        QString text = QString::fromUtf8(Rtf);
        // Bytes that are not valid UTF-8 decode to the replacement character. If the input itself
        // contains that character's bytes, its presence proves nothing and the text stays UTF-8.
        if (text.contains(QChar::ReplacementCharacter) && !Rtf.contains("\xEF\xBF\xBD"))
            text = CodePageToString(Rtf, CP_ACP);
        Cursor.insertText(Clean(text, true));
        return false;
    }
    // Removing the selection and inserting the content become one undo step.
    Cursor.beginEditBlock();
    if (Cursor.hasSelection())
        Cursor.removeSelectedText();
    // Skip the opening brace: the reader's first state is the document's group.
    QByteArray body = Rtf.mid(1);
    // The reader refers to these bytes without copying them, so they are held in a named variable.
    Reader inner(Cursor, body);
    inner.Run();
    Cursor.endEditBlock();
    return true;
}
