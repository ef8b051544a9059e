// The mail writer's editing tools: the tool bar (format switch, fonts, sizes, colours, styles,
// alignment, bullets, the default font), the editor's menu, the paste that keeps plain text plain
// and the spelling check through the main window's spelling window.
#include "agent/gui/mailpanels/MailWritePanelU.h"

#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/writing/SpellCheckFormU.h"
#include "agent/gui/writing/WritingHostU.h"
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{

// Holds "Name", "Size" and "Colour": SaveDefaultFont writes them and UpdateSaveDefFont compares
// the current controls with them.
const char* const FontSection = "MailFont";
// Holds "auto" ("on" while the automatic check is chosen) and "lang" (the part of a language entry
// before its "=").
const char* const SpellSection = "spelling";
// "MailFont" / "Colour" of no colour.
constexpr qint64 NoColour = 536870911;

// Gives an empty string when no writing host is set, so callers can't tell a missing host from an
// empty value.
QString Cache(const QString& Section, const QString& Name)
{
    IWritingHost* h = WritingHost();
    return h ? h->WritingCacheValue(Section, Name) : QString();
}

// Without a writing host the value is dropped silently; nothing is kept for later.
void PutCache(const QString& Section, const QString& Name, const QString& Value)
{
    if (IWritingHost* h = WritingHost())
        h->PutWritingCacheValue(Section, Name, Value);
}

// A colour as the cache keeps it: decimal, red in the lowest byte.
QString ColourText(const QColor& C)
{
    // Navy (red 0, green 0, blue 128) gives 128 * 65536 = "8388608", and pure red gives "255". The
    // largest result is 16777215, so a real colour can't be mistaken for NoColour.
    return QString::number(qint64(C.red()) | qint64(C.green()) << 8 | qint64(C.blue()) << 16);
}

// The character formats of the selection (or of the caret's position).
QList<QTextCharFormat> SelectionFormats(const QTextCursor& C)
{
    QList<QTextCharFormat> r;
    if (!C.hasSelection()) {
        // With no selection there is just one format to report, the one at the caret.
        r << C.charFormat();
        return r;
    }
    const int from = C.selectionStart(), to = C.selectionEnd();
    // Walks block by block from the one holding the selection's start; a block beginning after the
    // selection's end stops the walk.
    for (QTextBlock b = C.document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Both ranges are half-open, so a fragment that only touches the selection is left
            // out: for a selection from 5 to 8, a fragment covering 0 to 5 fails because 5 > 5 is
            // false.
            if (f.position() < to && f.position() + f.length() > from)
                r << f.charFormat();
        }
    // A selection may cover no text fragment, for example just the break between two empty
    // paragraphs. The caret's format then stands in, so the list is never empty and
    // UpdateFontControls may call front() on it.
    if (r.isEmpty())
        r << C.charFormat();
    return r;
}

// Whether the text carries formatting plain text would lose.
bool IsFormatted(const QTextDocument* Doc)
{
    // Family and size count as formatting only where they differ from the document's default font,
    // so text set explicitly to the default font still passes as plain.
    const QFont def = Doc->defaultFont();
    for (QTextBlock b = Doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Masks out left alignment, so centred, right-aligned and justified paragraphs count as
        // formatted, as do lists and indents.
        if (b.textList() || (bf.alignment() & Qt::AlignHorizontal_Mask & ~(Qt::AlignLeft | Qt::AlignLeading)) ||
            bf.leftMargin() > 0 || bf.textIndent() != 0)
            return true;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // An explicit text colour counts even when it equals the default colour, because the
            // test is whether the property is present and not what it holds.
            const QTextCharFormat f = it.fragment().charFormat();
            if ((f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() > QFont::Normal) || f.fontItalic() ||
                f.fontUnderline() || f.fontStrikeOut() || f.hasProperty(QTextFormat::ForegroundBrush) ||
                f.isAnchor() || f.isImageFormat())
                return true;
            // Only the first family is compared; a fragment that names no family uses the default
            // font and loses nothing.
            const QStringList fam = f.fontFamilies().toStringList();
            if (!fam.isEmpty() && fam.front() != def.family())
                return true;
            // Sizes are compared as whole points, so 10.2 against a default of 10 is no
            // difference. A size of 0 means that the fragment sets none.
            if (f.fontPointSize() > 0 && qRound(f.fontPointSize()) != qRound(def.pointSizeF()))
                return true;
        }
    }
    return false;
}

// The font list's items: the name in the panel's font, then a sample in that font, the item's
// height tall, in a colour between text and background.
class TFaceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        const QColor back = Option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        const QColor text = Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Pen and font are changed below; the matching restore() keeps them from leaking into the
        // view's next item.
        P->save();
        P->fillRect(Option.rect, back);
        P->setPen(text);
        P->setFont(Option.font);
        const QString name = Index.data().toString();
        const QRect r = Option.rect.adjusted(2, 0, 0, 0);
        P->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        QFont sample(name);
        // At least one pixel, since QFont doesn't accept a pixel size of zero or less; an item 2
        // pixels high would otherwise ask for 0.
        sample.setPixelSize(std::max(1, Option.rect.height() - 2));
        P->setFont(sample);
        // Mixes about a quarter of the text colour with three quarters of the background. Black on
        // white gives (0 * 64 + 255 * 191) / 255 = 191 per channel, a light grey; a selected item
        // uses the highlight colours in the same way.
        P->setPen(QColor((text.red() * 64 + back.red() * 191) / 255, (text.green() * 64 + back.green() * 191) / 255,
                         (text.blue() * 64 + back.blue() * 191) / 255));
        // The sample starts 4 pixels after the name, measured in the font the name was drawn in
        // and not in the sample's own font.
        const int x = r.left() + QFontMetrics(Option.font).horizontalAdvance(name) + 4;
        P->drawText(QRect(x, Option.rect.top(), Option.rect.right() - x, Option.rect.height()),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    QStringLiteral("Abc123*") + QChar(0x05F7));
        P->restore();
    }
};

// An invalid colour gives a hollow box, used for "None". The rectangle is 11 wide because the
// one-pixel outline adds one more, which fills the 12-pixel pixmap exactly.
QIcon Swatch(const QColor& C)
{
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.setBrush(C.isValid() ? QBrush(C) : QBrush(Qt::NoBrush));
    painter.drawRect(0, 0, 11, 11);
    return QIcon(p);
}

} // namespace

// Builds the actions first, then the font controls, then puts both into the tool bar and the
// editor's menu, and last reads the spelling settings. The editor, pnlBody with its layout,
// pumEdit and the action "actCopy" must exist before the call. UpdateFormatTools,
// UpdateFontControls and AutoSpell check for widgets made here and do little or nothing before
// that.
void TMailWritePanel::CreateTools()
{
    tbTools = new QToolBar(pnlBody);
    tbTools->setObjectName(QStringLiteral("tbTools"));
    tbTools->setIconSize(QSize(16, 16));
    tbTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FBodyLayout->insertWidget(0, tbTools);

    const auto action = [this](const char* Name, const QString& Text, const QString& Hint,
                               const QKeySequence& Key = {}) {
        auto* a = new QAction(Text, this);
        a->setObjectName(QLatin1String(Name));
        // A hint reads "short|long": "Undo|Reverts the last action" gives the tool tip "Undo" and
        // the status tip "Reverts the last action". A hint without a bar serves as both, since its
        // first and last sections are the same.
        a->setToolTip(Hint.section(QLatin1Char('|'), 0, 0));
        a->setStatusTip(Hint.section(QLatin1Char('|'), -1));
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            // The shortcut works only while the focus is in this panel or one of its children, so
            // Ctrl+B in another part of the window doesn't reach this mail.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // Adding the action to the panel makes its shortcut work and lets ToolAction find it by
        // its object name.
        addAction(a);
        return a;
    };
    const auto style = [this](int Style) {
        TTextAttributes& sel = FEditor->SelAttributes();
        // XOR flips just the one style bit: bold and italic together, with fsBold passed in,
        // leaves italic. The controls are then read back from the editor, because the click has
        // already toggled the action's check mark by itself.
        sel.SetStyle(sel.Style() ^ Style);
        UpdateFontControls();
    };
    const auto align = [this](TParaAlignment A) {
        FEditor->Paragraph().SetAlignment(A);
        UpdateFontControls();
    };

    QAction* actCut = action("actCut", QStringLiteral("Cu&t"),
                             QStringLiteral("Cut|Cuts the selection and puts it on the Clipboard"));
    connect(actCut, &QAction::triggered, FEditor, &QTextEdit::cut);
    QAction* actCopy = PanelAction(QStringLiteral("actCopy"));
    actPaste = action("actPaste", QStringLiteral("&Paste"), QStringLiteral("Paste|Inserts Clipboard contents"));
    connect(actPaste, &QAction::triggered, this, &TMailWritePanel::Paste);
    QAction* actUndo = action("actUndo", QStringLiteral("&Undo"), QStringLiteral("Undo|Reverts the last action"));
    connect(actUndo, &QAction::triggered, FEditor, &QTextEdit::undo);
    actFormat = action("actFormat", QStringLiteral("Rich text"), QStringLiteral("Rich text|Plain text or rich text"));
    actFormat->setCheckable(true);
    // Uses triggered and not toggled, so that setting the check mark from code doesn't run
    // FormatClick.
    connect(actFormat, &QAction::triggered, this, [this] { FormatClick(); });
    actSpell = action("actSpell", QStringLiteral("Spelling..."), QString());
    connect(actSpell, &QAction::triggered, this, [this] { CheckSpelling(); });

    QAction* actBold = action("actBold", QStringLiteral("&Bold"), QStringLiteral("Bold|Toggle boldface style"),
                              QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(actBold, &QAction::triggered, this, [style] { style(fsBold); });
    QAction* actItalic = action("actItalic", QStringLiteral("&Italic"),
                                QStringLiteral("Italic|Toggle italic style"), QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(actItalic, &QAction::triggered, this, [style] { style(fsItalic); });
    QAction* actUnderline =
        action("actUnderline", QStringLiteral("&Underline"), QStringLiteral("Underline|Toggle underline style"),
               QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(actUnderline, &QAction::triggered, this, [style] { style(fsUnderline); });
    QAction* actStrikeOut =
        action("actStrikeOut", QStringLiteral("&Strikeout"), QStringLiteral("Strikeout|Toggle strikeout style"));
    connect(actStrikeOut, &QAction::triggered, this, [style] { style(fsStrikeOut); });
    for (QAction* a : {actBold, actItalic, actUnderline, actStrikeOut})
        a->setCheckable(true);
    QAction* actLeft =
        action("actLeft", QStringLiteral("Align &Left"), QStringLiteral("Align Left|Aligns text at the left indent"));
    connect(actLeft, &QAction::triggered, this, [align] { align(paLeftJustify); });
    QAction* actCenter =
        action("actCenter", QStringLiteral("&Center"), QStringLiteral("Center|Centers text between margins"));
    connect(actCenter, &QAction::triggered, this, [align] { align(paCenter); });
    QAction* actRight = action("actRight", QStringLiteral("Align &Right"),
                               QStringLiteral("Align Right|Aligns text at the right indent"));
    connect(actRight, &QAction::triggered, this, [align] { align(paRightJustify); });
    // The group is exclusive, so checking one alignment unchecks the others.
    auto* alignment = new QActionGroup(this);
    for (QAction* a : {actLeft, actCenter, actRight}) {
        a->setCheckable(true);
        alignment->addAction(a);
    }
    QAction* actBullets =
        action("actBullets", QStringLiteral("&Bullets"), QStringLiteral("Bullets|Inserts a bullet on the current line"));
    actBullets->setCheckable(true);
    // On is the check state after the click, so it is the state wanted for the paragraph.
    connect(actBullets, &QAction::triggered, this, [this](bool On) {
        FEditor->Paragraph().SetBullets(On);
        UpdateFontControls();
    });
    actSaveDefFont = action("actSaveDefFont", QStringLiteral("Set font as default"),
                            QStringLiteral("Save current font setting as default"));
    connect(actSaveDefFont, &QAction::triggered, this, [this] { SaveDefaultFont(); });

    // The font list: the fonts a mail may use.
    cbFace = new QComboBox(tbTools);
    cbFace->setObjectName(QStringLiteral("cbFace"));
    cbFace->setAccessibleName(QStringLiteral("Font"));
    cbFace->setMinimumWidth(75);
    const QStringList& families = Fonts();
    cbFace->addItems(families);
    // setItemDelegate doesn't take ownership; the combo box as parent is what deletes the
    // delegate.
    cbFace->setItemDelegate(new TFaceDelegate(cbFace));
    // The list drops down 20 pixels wider than its widest name.
    int widest = 0;
    for (const QString& f : families)
        widest = std::max(widest, cbFace->fontMetrics().horizontalAdvance(f));
    // Each row shows the name and then a sample, so the width is twice the widest name plus 20: a
    // widest name of 120 pixels gives 260.
    cbFace->view()->setMinimumWidth(widest * 2 + 20);
    // activated comes only from the user's choice, so UpdateFontControls can move the index
    // without applying a font. The focus then goes back to the editor so that typing continues
    // there.
    connect(cbFace, &QComboBox::activated, this, [this] {
        ApplyFace();
        FEditor->setFocus();
    });
    sedSize = new QSpinBox(tbTools);
    sedSize->setObjectName(QStringLiteral("sedSize"));
    sedSize->setAccessibleName(QStringLiteral("Font size"));
    sedSize->setRange(7, 99);
    // Set before the connection below, so the starting value isn't applied to the text.
    sedSize->setValue(10);
    connect(sedSize, &QSpinBox::valueChanged, this, [this](int Value) {
        // valueChanged also fires when code sets the value, and such a change must not resize the
        // selected text.
        if (FUpdateLevel > 0 || sedSize->signalsBlocked())
            return;
        FEditor->SelAttributes().SetSize(Value);
        UpdateSaveDefFont();
    });
    clbColour = new QComboBox(tbTools);
    clbColour->setObjectName(QStringLiteral("clbColour"));
    clbColour->setAccessibleName(QStringLiteral("Font colour"));
    // "None" carries no item data, so reading its colour gives an invalid QColor; SaveDefaultFont
    // stores that as NoColour.
    clbColour->addItem(Swatch({}), QStringLiteral("None"));
    static const std::pair<const char*, QRgb> Colours[] = {
        {"Black", 0x000000},  {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
        {"Navy", 0x000080},   {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
        {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},    {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
        {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF}};
    // The colour is stored as item data, which is what UpdateFontControls searches to find the
    // entry for the selection's colour.
    for (const auto& [name, rgb] : Colours)
        clbColour->addItem(Swatch(QColor(rgb)), QLatin1String(name), QColor(rgb));
    // "Custom..." must stay the last entry: the handler below recognises it by position, and new
    // colours are inserted just before it.
    clbColour->addItem(QStringLiteral("Custom..."));
    connect(clbColour, &QComboBox::activated, this, [this](int Index) {
        if (Index == clbColour->count() - 1) {
            const QColor c = QColorDialog::getColor(FEditor->SelAttributes().Color(), this);
            if (!c.isValid()) {
                // The combo box already shows "Custom..." when the dialog is cancelled; this puts
                // it back to the selection's real colour.
                UpdateFontControls();
                return;
            }
            // The new colour takes the place of "Custom...", which moves down by one. With the 18
            // starting entries, the first picked colour gets index 17 and "Custom..." becomes 18.
            // The current index moves along with "Custom...", so it has to be set back to the new
            // entry.
            clbColour->insertItem(Index, Swatch(c), c.name(), c);
            clbColour->setCurrentIndex(Index);
        }
        ApplyColour();
        FEditor->setFocus();
    });

    const auto toolButton = [this](QAction* A) { tbTools->addAction(A); };
    toolButton(actCopy);
    toolButton(actPaste);
    toolButton(actUndo);
    toolButton(actFormat);
    toolButton(actSpell);
    QAction* sep1 = tbTools->addSeparator();
    // addWidget returns an action that stands for the widget in the tool bar. Showing or hiding is
    // done through that action, which is why these are kept for FFormatActions.
    QAction* face = tbTools->addWidget(cbFace);
    QAction* size = tbTools->addWidget(sedSize);
    QAction* colour = tbTools->addWidget(clbColour);
    for (QAction* a : {actBold, actItalic, actUnderline, actStrikeOut})
        toolButton(a);
    QAction* sep2 = tbTools->addSeparator();
    for (QAction* a : {actLeft, actCenter, actRight, actBullets})
        toolButton(a);
    QAction* sep3 = tbTools->addSeparator();
    toolButton(actSaveDefFont);

    // The editor's menu: the base panel's, then the writer's items.
    pumEdit->addSeparator();
    pumEdit->addAction(actCut);
    pumEdit->addAction(actPaste);
    pumEdit->addAction(actUndo);
    pumEdit->addSeparator();
    pumEdit->addAction(actSpell);
    miAutoSpell = pumEdit->addAction(QStringLiteral("Automatic"));
    miAutoSpell->setObjectName(QStringLiteral("miAutoSpell"));
    miAutoSpell->setCheckable(true);
    miAutoSpell->setToolTip(QStringLiteral("Check the spelling automatically before sending the email."));
    // toggled also fires when the stored setting is loaded further down, so loading "on" writes
    // the same value back. A manual check is offered only while the automatic one is off and no
    // check is running.
    connect(miAutoSpell, &QAction::toggled, this, [this](bool On) {
        actSpell->setEnabled(!On && !FSpelling);
        SetSpellSetting(QStringLiteral("auto"), On ? QStringLiteral("on") : QString());
    });
    miLang = pumEdit->addMenu(QStringLiteral("Language"));
    miLang->setObjectName(QStringLiteral("miLang"));
    pumEdit->addSeparator();
    miFormat = pumEdit->addMenu(QStringLiteral("Text format"));
    miFormat->setObjectName(QStringLiteral("miFormat"));
    for (QAction* a : {actBold, actItalic, actStrikeOut, actUnderline})
        miFormat->addAction(a);
    miFormat->addSeparator();
    for (QAction* a : {actLeft, actCenter, actRight, actBullets})
        miFormat->addAction(a);
    miFormat->addSeparator();
    miFormat->addAction(actSaveDefFont);

    // UpdateFormatTools shows and enables these as one set, in rich text only. The separators
    // belong to it so that plain text leaves no stray lines in the tool bar.
    FFormatActions = {sep1, face, size, colour, actBold, actItalic, actUnderline, actStrikeOut, sep2,
                      actLeft, actCenter, actRight, actBullets, sep3, actSaveDefFont};

    // (The default font "MailFont" is the editor's already: the base panel's.)
    cbFace->setVisible(cbFace->count() > 1);
    actSaveDefFont->setEnabled(false);

    // Spelling: the agent's languages; the chosen one by name, else "en_US" (the program's own
    // language), else the first.
    FLanguages = MailSpellLanguages();
    // Without any language the spelling items are hidden, and the language menu needs at least two
    // to offer a choice.
    actSpell->setVisible(!FLanguages.isEmpty());
    miAutoSpell->setVisible(!FLanguages.isEmpty());
    miLang->menuAction()->setVisible(FLanguages.size() >= 2);
    pumLang = new QMenu(tbTools);
    if (!FLanguages.isEmpty()) {
        miAutoSpell->setChecked(SpellSetting(QStringLiteral("auto")) == QLatin1String("on"));
        actSpell->setEnabled(!miAutoSpell->isChecked());
        QStringList names;
        for (const QString& l : FLanguages)
            names << l.section(QLatin1Char('='), 0, 0);
        // indexOf gives -1 for a name that isn't in the list, for example a saved language that is
        // no longer offered. If "en_US" is missing too, max(-1, 0) picks entry 0.
        int index = names.indexOf(SpellSetting(QStringLiteral("lang")));
        if (index < 0)
            index = names.indexOf(QStringLiteral("en_US"));
        FSpellLang = std::max(index, 0);
        if (FLanguages.size() >= 2) {
            // An action can belong to only one group, so each menu gets its own actions and its
            // own exclusive group; ChooseSpellLanguage keeps the two in step.
            auto* group1 = new QActionGroup(this);
            auto* group2 = new QActionGroup(this);
            for (int i = 0; i < FLanguages.size(); ++i) {
                const QString display = FLanguages[i].section(QLatin1Char('='), 1);
                for (auto [menu, group] : {std::pair{miLang, group1}, std::pair{pumLang, group2}}) {
                    // The menus hold nothing but languages, added in list order, so an action's
                    // position in the menu equals its index in FLanguages. ChooseSpellLanguage
                    // depends on this.
                    QAction* a = menu->addAction(display, this, [this, i] { ChooseSpellLanguage(i); });
                    a->setCheckable(true);
                    a->setChecked(i == FSpellLang);
                    group->addAction(a);
                }
            }
            actSpell->setMenu(pumLang);
        }
        actSpell->setToolTip(QStringLiteral("Check the spelling (%1).")
                                 .arg(FLanguages[FSpellLang].section(QLatin1Char('='), 1)));
    }
}

// Searches the panel's own actions. miAutoSpell was created by the menu and isn't among them,
// hence the extra case. An unknown name gives nullptr, and UpdateFontControls uses the results
// without a check, so the object names there must match those set in CreateTools.
QAction* TMailWritePanel::ToolAction(const QString& Name) const
{
    for (QAction* a : actions())
        if (a->objectName() == Name)
            return a;
    return Name == QLatin1String("miAutoSpell") ? miAutoSpell : nullptr;
}

// Brings the tools in line with the format and the read-only state; it can be called repeatedly
// and does nothing before CreateTools.
void TMailWritePanel::UpdateFormatTools()
{
    if (!tbTools)
        return;
    const bool rich = actFormat->isChecked() && !FReadOnly;
    tbTools->setVisible(!FReadOnly);
    for (QAction* a : FFormatActions) {
        a->setVisible(rich);
        a->setEnabled(rich);
    }
    miFormat->menuAction()->setVisible(rich);
    // The old connections go first, so repeated calls don't stack up handlers and plain text
    // doesn't follow the caret at all.
    disconnect(FSelectionWatch);
    disconnect(FSelectionWatch2);
    if (rich) {
        // Saving is offered again only after the user changes face, size or colour; moving the
        // caret doesn't enable it.
        actSaveDefFont->setEnabled(false);
        FSelectionWatch = connect(FEditor, &QTextEdit::cursorPositionChanged, this, [this] { UpdateFontControls(); });
        FSelectionWatch2 = connect(FEditor, &QTextEdit::selectionChanged, this, [this] { UpdateFontControls(); });
        UpdateFontControls();
    }
    // The edit actions go with the tool bar while read-only.
    for (const char* n : {"actCut", "actPaste", "actUndo", "actFormat"})
        if (QAction* a = ToolAction(QLatin1String(n)))
            a->setEnabled(!FReadOnly);
    actSpell->setEnabled(!FReadOnly && !miAutoSpell->isChecked() && !FSpelling);
}

// Copies the formatting at the selection into the controls, the opposite direction to ApplyFace
// and ApplyColour. It runs on each caret or selection change while in rich text, so it must not
// change the text itself.
void TMailWritePanel::UpdateFontControls()
{
    if (!cbFace)
        return;
    const QList<QTextCharFormat> formats = SelectionFormats(FEditor->textCursor());
    // Tells whether all formats agree on one attribute by comparing each with the first; it relies
    // on SelectionFormats returning at least one.
    const auto same = [&](auto Get) {
        const auto first = Get(formats.front());
        for (const QTextCharFormat& f : formats)
            if (Get(f) != first)
                return false;
        return true;
    };
    const QFont def = FEditor->document()->defaultFont();
    const auto family = [&](const QTextCharFormat& F) {
        const QStringList fam = F.fontFamilies().toStringList();
        return fam.isEmpty() ? def.family() : fam.front();
    };
    const auto size = [&](const QTextCharFormat& F) {
        return F.fontPointSize() > 0 ? qRound(F.fontPointSize()) : qRound(def.pointSizeF());
    };
    // Text without a colour of its own counts as having the palette's text colour, so with a black
    // palette it selects "Black" and not "None".
    const auto colour = [&](const QTextCharFormat& F) {
        return F.hasProperty(QTextFormat::ForegroundBrush) ? F.foreground().color().rgb()
                                                           : FEditor->palette().color(QPalette::Text).rgb();
    };
    // Without the blockers, setting the size below would fire valueChanged and apply that size to
    // the selection.
    const QSignalBlocker b1(cbFace), b2(sedSize), b3(clbColour);
    // Mixed families, or a family that isn't in the list, give index -1, which ApplyFace ignores.
    cbFace->setCurrentIndex(same(family) ? cbFace->findText(family(formats.front())) : -1);
    if (same(size)) {
        // The box limits the value to 7 to 99, so text of 6 points shows as 7; with signals
        // blocked the text keeps its size.
        sedSize->setValue(size(formats.front()));
        QPalette p = sedSize->palette();
        p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        sedSize->setPalette(p);
    } else {
        // A mixed selection leaves the previous number standing but draws it in the disabled text
        // colour, as a sign that it doesn't hold for all of the selection.
        QPalette p = sedSize->palette();
        p.setColor(QPalette::Text, palette().color(QPalette::Disabled, QPalette::Text));
        sedSize->setPalette(p);
    }
    // Index 0, "None", is what a selection of several colours shows.
    int colourIndex = 0;
    if (same(colour)) {
        colourIndex = clbColour->findData(QColor(colour(formats.front())));
        if (colourIndex < 0) {
            // A colour missing from the list is inserted before "Custom...", which keeps that
            // entry last; the next lookup of the same colour finds it.
            colourIndex = clbColour->count() - 1;
            clbColour->insertItem(colourIndex, Swatch(QColor(colour(formats.front()))),
                                  QColor(colour(formats.front())).name(), QColor(colour(formats.front())));
        }
    }
    clbColour->setCurrentIndex(colourIndex);
    const int style = FEditor->SelAttributes().Style();
    // setChecked doesn't emit triggered, so these updates don't run the style and alignment
    // handlers.
    ToolAction(QStringLiteral("actBold"))->setChecked(style & fsBold);
    ToolAction(QStringLiteral("actItalic"))->setChecked(style & fsItalic);
    ToolAction(QStringLiteral("actUnderline"))->setChecked(style & fsUnderline);
    ToolAction(QStringLiteral("actStrikeOut"))->setChecked(style & fsStrikeOut);
    const TParaAlignment a = FEditor->Paragraph().Alignment();
    ToolAction(QStringLiteral("actCenter"))->setChecked(a == paCenter);
    ToolAction(QStringLiteral("actRight"))->setChecked(a == paRightJustify);
    // Left stands for anything that is neither centred nor right, so one button of the exclusive
    // group is always checked.
    ToolAction(QStringLiteral("actLeft"))->setChecked(a != paCenter && a != paRightJustify);
    ToolAction(QStringLiteral("actBullets"))->setChecked(FEditor->Paragraph().Bullets());
}

void TMailWritePanel::ApplyFace()
{
    // No face is chosen while the selection mixes families.
    if (cbFace->currentIndex() < 0)
        return;
    const QString face = cbFace->currentText();
    FEditor->SelAttributes().SetName(face);
    // A Symbol-only family has the symbol character set (2).
    const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(face);
    // The character set must be set before UpdateSaveDefFont runs, because that reads it back and
    // refuses a symbol font as the default.
    FEditor->SelAttributes().SetCharset(ws.size() == 1 && ws.front() == QFontDatabase::Symbol ? 2 : 0);
    UpdateSaveDefFont();
}

void TMailWritePanel::ApplyColour()
{
    const QColor c = clbColour->currentData().value<QColor>();
    if (c.isValid()) {
        FEditor->SelAttributes().SetColor(c);
        UpdateSaveDefFont();
    }
}

// Enables "Set font as default" when face, size or colour differs from the cached default. Values
// are compared as the text SaveDefaultFont writes, so both must use the same conversion; having no
// colour compares as "536870911". An empty cache counts as different.
void TMailWritePanel::UpdateSaveDefFont()
{
    const QString face = cbFace->currentText();
    const QColor c = clbColour->currentData().value<QColor>();
    const bool symbol = FEditor->SelAttributes().Charset() == 2;
    const bool differs = face != Cache(QLatin1String(FontSection), QStringLiteral("Name")) ||
                         sedSize->text() != Cache(QLatin1String(FontSection), QStringLiteral("Size")) ||
                         (c.isValid() ? ColourText(c) : QString::number(NoColour)) !=
                             Cache(QLatin1String(FontSection), QStringLiteral("Colour"));
    actSaveDefFont->setEnabled(differs && !symbol && !FReadOnly && actFormat->isChecked());
}

// Stores the choice twice: in the cache, and in this editor's default attributes so that it takes
// effect here too.
void TMailWritePanel::SaveDefaultFont()
{
    const QString face = cbFace->currentText();
    const QColor c = clbColour->currentData().value<QColor>();
    PutCache(QLatin1String(FontSection), QStringLiteral("Name"), face);
    PutCache(QLatin1String(FontSection), QStringLiteral("Size"), sedSize->text());
    PutCache(QLatin1String(FontSection), QStringLiteral("Colour"), c.isValid() ? ColourText(c) : QString::number(NoColour));
    FEditor->DefAttributes().SetName(face);
    FEditor->DefAttributes().SetSize(sedSize->value());
    FEditor->DefAttributes().SetCharset(FEditor->SelAttributes().Charset());
    if (c.isValid())
        FEditor->DefAttributes().SetColor(c);
    // The cache now matches the controls, so there is nothing left to save.
    actSaveDefFont->setEnabled(false);
}

void TMailWritePanel::FormatClick()
{
    if (FReadOnly)
        return;
    // Decides by Format() and not by the action's check mark, which the click has already flipped.
    if (Format() == mfPlainText) {
        SetMailFormat(mfRTF);
    } else if (IsFormatted(FEditor->document()) &&
               !QxDialogs().AskYesNo(QStringLiteral("Changing the format to plain text will lose all formatting.\r\n"
                                                    "Are you sure you want to do this?"))) {
        // Reached when the user answers No. The click has already cleared the check mark, so the
        // rich format is set again instead of simply returning.
        SetMailFormat(mfRTF);
    } else {
        SetMailFormat(mfPlainText);
    }
    Changed();
}

void TMailWritePanel::Paste()
{
    // A header field takes the clipboard's text; the body its plain text while plain text.
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()); edit && isAncestorOf(edit)) {
        // The paste action is shared by the whole panel, so a line edit that has the focus gets
        // the text instead of the body.
        edit->paste();
        return;
    }
    if (Format() == mfPlainText)
        FEditor->PastePlain();
    else
        FEditor->paste();
}

// False before CreateTools has made the menu item, and false without languages whatever the check
// mark says.
bool TMailWritePanel::AutoSpell() const
{
    return miAutoSpell && miAutoSpell->isChecked() && !FLanguages.isEmpty();
}

QString TMailWritePanel::SpellSetting(const QString& Key) const
{
    return Cache(QLatin1String(SpellSection), Key);
}

void TMailWritePanel::SetSpellSetting(const QString& Key, const QString& Value)
{
    PutCache(QLatin1String(SpellSection), Key, Value);
}

// An index out of range is ignored. Choosing a language updates both menus, the tool tip and the
// saved setting, but doesn't start a check.
void TMailWritePanel::ChooseSpellLanguage(int Index)
{
    if (Index < 0 || Index >= FLanguages.size())
        return;
    FSpellLang = Index;
    // The click checked the item in one menu only; this marks its twin in the other. The size test
    // covers menus left empty because there are fewer than two languages.
    for (QMenu* m : {miLang, pumLang})
        if (Index < m->actions().size())
            m->actions().at(Index)->setChecked(true);
    actSpell->setToolTip(QStringLiteral("Check the spelling (%1).").arg(FLanguages[Index].section(QLatin1Char('='), 1)));
    // Only the part before "=" is saved, since CreateTools looks the language up by that name:
    // "en_US=English" is stored as "en_US".
    SetSpellSetting(QStringLiteral("lang"), FLanguages[Index].section(QLatin1Char('='), 0, 0));
}

// Hands the editor to the spelling window and returns without using a result here; the outcome
// arrives through SpellDone.
void TMailWritePanel::CheckSpelling()
{
    if (FLanguages.isEmpty() || FSpellLang < 0 || FSpellLang >= FLanguages.size())
        return;
    TSpellCheckForm* form = MailSpellChecker();
    if (!form)
        return;
    // Set before the check starts, so a result that arrives during the call is still cleared
    // properly by SpellDone. While it is set, the spelling action stays disabled.
    FSpelling = true;
    actSpell->setEnabled(false);
    // The spelling window may outlive this panel; the guarded pointer turns null when the panel is
    // deleted and the callback then does nothing.
    QPointer<TMailWritePanel> self(this);
    form->SetOnDone([self](int, int Result) {
        if (self)
            self->SpellDone(Result);
    });
    form->CheckSpelling(FEditor, FSpellLang, FLanguages[FSpellLang].section(QLatin1Char('='), 1),
                        QStringLiteral("Send"), AutoSpell());
}

void TMailWritePanel::SpellDone(int Result)
{
    // Cleared before the test for closing, so the flag doesn't stay set whichever way the method
    // ends.
    FSpelling = false;
    actSpell->setEnabled(!FReadOnly && !AutoSpell());
    if (Closing())
        return;
    // With the automatic check on, an accepted result goes straight on to sending. Any other
    // result, or a manual check, returns the user to the text.
    if (AutoSpell() && Result == TSpellCheckForm::mrOk) {
        SendMail();
        return;
    }
    // The focus passes through the subject field and ends in the editor, so the editor is entered
    // anew even if it already had the panel's focus.
    edtSubject->setFocus();
    FEditor->setFocus();
}
