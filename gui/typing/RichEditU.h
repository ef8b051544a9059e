#pragma once
// The rich edit the mail, chat and spelling code call on: a QTextEdit with the platform control's
// vocabulary (selection and default attributes, paragraph, RTF or plain Lines, find, ranges,
// update suspension that keeps the modified flag). RTF goes through platform/richedit.

#include <QColor>
#include <QTextEdit>

#include <functional>

class TRichEdit;

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TParaAlignment { paLeftJustify, paRightJustify, paCenter, paJustify };
enum TSearchType { stWholeWord = 1, stMatchCase = 2 };
enum TBorderSide { bsLeft, bsTop, bsRight, bsBottom };

// The character attributes of the selection (or, for DefAttributes, of new text). Sizes in
// points.
class TTextAttributes {
public:
    TTextAttributes(TRichEdit* Owner, bool Selection) : FOwner(Owner), FSelection(Selection) {}
    QString Name() const;
    void SetName(const QString& Value);
    int Size() const;
    void SetSize(int Value);
    QColor Color() const;
    void SetColor(const QColor& Value);
    int Style() const;
    void SetStyle(int Value);
    // The font's character set as RTF numbers it: the one the text came with (a font table's
    // "\fcharset", or SetCharset), else 2 for a symbol font and 0 (western).
    int Charset() const;
    void SetCharset(int Value);

private:
    QTextCharFormat Format() const;
    void Merge(const QTextCharFormat& F);
    TRichEdit* FOwner;
    bool FSelection;
    int FDefCharset = 0; // the default attributes' own (the document's default font has none)
};

// The paragraph attributes of the selection's paragraphs; indents in points.
class TParaAttributes {
public:
    explicit TParaAttributes(TRichEdit* Owner) : FOwner(Owner) {}
    TParaAlignment Alignment() const;
    void SetAlignment(TParaAlignment Value);
    int FirstIndent() const;
    void SetFirstIndent(int Value);
    int LeftIndent() const;
    void SetLeftIndent(int Value);
    int RightIndent() const;
    void SetRightIndent(int Value);
    bool Bullets() const;
    void SetBullets(bool Value);
    QList<int> TabStops() const;
    void SetTabStops(const QList<int>& Value);
    // A side's border (twips; 0 none). Quoted text carries a left one.
    int Border(TBorderSide Side) const;
    void SetBorder(TBorderSide Side, int Twips);
    int LeftBorder() const { return Border(bsLeft); }
    void SetLeftBorder(int Twips) { SetBorder(bsLeft, Twips); }

private:
    QTextBlockFormat Format() const;
    void Merge(const QTextBlockFormat& F);
    TRichEdit* FOwner;
};

// Paints the paragraph borders of Doc's blocks that meet Clip (document coordinates, the painter
// already translated to the document's origin); Dpi converts twips to the painter's pixels.
void PaintParagraphBorders(QPainter& Painter, QTextDocument* Doc, const QRectF& Clip, double DpiX, double DpiY,
                           const QColor& Colour);

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* Parent = nullptr);
    ~TRichEdit() override;

    TTextAttributes& SelAttributes() { return FSelAttributes; }
    TTextAttributes& DefAttributes() { return FDefAttributes; }
    TParaAttributes& Paragraph() { return FParagraph; }

    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    bool WordWrap() const { return lineWrapMode() != NoWrap; }
    virtual void SetWordWrap(bool Value);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool WantTabs() const { return !tabChangesFocus(); }
    void SetWantTabs(bool Value) { setTabChangesFocus(!Value); }
    // 0: unlimited. Typing and pasting stop at it; the program's own writes do not.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = std::max(0, Value); }
    bool Modified() const { return document()->isModified(); }
    void SetModified(bool Value) { document()->setModified(Value); }
    // Twips; empty: the printable page.
    QRect PageRect() const { return FPageRect; }
    void SetPageRect(const QRect& Value) { FPageRect = Value; }

    // RTF unless PlainText; a text starting with "{\rtf" loads as RTF.
    QByteArray Lines() const;
    void SetLines(const QByteArray& Value);
    // The text as it is shown: text without a colour of its own in the default attributes' colour,
    // when one was set (DefAttributes().SetColor).
    QByteArray RTF() const;
    virtual void SetRTF(const QByteArray& Value);
    // Paragraph and line ends as CR LF, no-break spaces kept, no object characters.
    QString Text() const;
    virtual void SetText(const QString& Value);
    // Characters of Text with each paragraph end counted once.
    int GetTextLen() const;

    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    QString SelText() const;
    void SetSelText(const QString& Value);
    // The position of SearchStr in [StartPos, StartPos + Length), -1 when absent.
    int FindText(const QString& SearchStr, int StartPos, int Length, int Options) const;
    // The word around Pos: start and length.
    std::pair<int, int> WordAt(int Pos) const;
    QString TextRange(int Start, int End) const;
    QPoint PosFromChar(int Index) const;
    void HighlightText(const QColor& Colour);
    // The plain text of the clipboard at the selection.
    void PastePlain();

    // Nestable: keeps the modified flag, mutes our notifications and suspends redrawing.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdate > 0; }

    // Our notifications, muted while updating (Qt's signals stay connected).
    std::function<void()> OnChange;
    std::function<void()> OnSelectionChange;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void insertFromMimeData(const QMimeData* Source) override;
    void paintEvent(QPaintEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    // Reloads the content so the layout and the link marks are renewed.
    virtual void Reload();

private:
    void InsertLimited(const QString& Text);
    // Input refused at MaxLength: the warning beep, as the platform control gave it.
    void LimitBeep();

    friend class TTextAttributes;

    TTextAttributes FSelAttributes;
    TTextAttributes FDefAttributes;
    // The default attributes' colour (the palette's text colour) when set; invalid: the palette's own.
    QColor FTextColour;
    TParaAttributes FParagraph;
    bool FPlainText = false;
    bool FHideSelection = true;
    int FMaxLength = 0;
    QRect FPageRect;
    int FUpdate = 0;
    bool FModified = false;
};
