// The mail panels' editor menu: copy, select all, find, print (the body under a header block)
// and saving the mail to a file.
#include "agent/gui/mailpanels/MailBasePanelU.h"

#include "agent/mail/Rtf2HtmlU.h"
#include "gui/dialogs/PrintersU.h"
#include "agent/gui/mailpanels/PageSetupFormU.h"
#include "agent/gui/writing/WritingHostU.h"
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"

#include "QxCommon/QxDialogsU.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace
{

const QString FindCaption = QStringLiteral("Find");

} // namespace

// Runs at the end of the constructor because it needs FEditor to exist: the menu is the editor's
// child and is handed to it, while the actions belong to the panel. The handlers read FEditor and
// FFindText when triggered, so they work on whatever the editor holds then.
void TMailBasePanel::CreateEditMenu()
{
    // Name becomes the object name that PanelAction searches for, so renaming one breaks look-ups
    // by the old name. Hint is "short|long": "Find|Finds the specified text" gives the tool tip
    // "Find" and the status tip "Finds the specified text". A hint without a bar would serve as
    // both.
    const auto action = [this](const char* Name, const QString& Text, const QString& Hint, const QKeySequence& Key,
                               auto Handler) {
        auto* a = new QAction(Text, this);
        a->setObjectName(QLatin1String(Name));
        a->setToolTip(Hint.section(QLatin1Char('|'), 0, 0));
        a->setStatusTip(Hint.section(QLatin1Char('|'), -1));
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            // The key works only while the focus is in this panel or a child of it, so several
            // mail panels in one window can share Ctrl+F without the shortcut becoming ambiguous.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, Handler);
        // Being the action's parent is not enough: addAction makes the shortcut live on the panel
        // and puts the action into actions(), the list PanelAction walks.
        addAction(a);
        return a;
    };
    QAction* selectAll = action("actSelectAll", QStringLiteral("Select &All"),
                                QStringLiteral("Select All|Selects the entire document"), QKeySequence(), [this] {
                                    FEditor->selectAll();
                                });
    QAction* copy = action("actCopy", QStringLiteral("&Copy"),
                           QStringLiteral("Copy|Copies the selection and puts it on the Clipboard"), QKeySequence(),
                           [this] { FEditor->copy(); });
    QAction* find = action("actFind", QStringLiteral("&Find..."), QStringLiteral("Find|Finds the specified text"),
                           QKeySequence(Qt::CTRL | Qt::Key_F), [this] { FindClick(); });
    // With nothing searched for yet there is nothing to repeat, so this asks for the text as Find
    // does.
    QAction* findNext = action("actFindNext", QStringLiteral("Find &Next"),
                               QStringLiteral("Find Next|Repeats the last find"), QKeySequence(), [this] {
                                   if (FFindText.isEmpty())
                                       FindClick();
                                   else
                                       FindText(FFindText, false);
                               });
    // Not added to the pop-up menu below, so its pointer is not kept; PanelAction can still find
    // it by name. It does nothing until a search text is known.
    action("actFindFirst", QStringLiteral("F&ind First"),
           QStringLiteral("Find First|Finds the first occurance of specified text"), QKeySequence(), [this] {
               if (!FFindText.isEmpty())
                   FindText(FFindText, true);
           });
    QAction* print = action("actPrint", QStringLiteral("&Print..."), QStringLiteral("Print|Prints the document"),
                            QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintClick(); });
    QAction* pageSetup = action("actPageSetup", QStringLiteral("Page Set&up..."),
                                QStringLiteral("Edit print layout|Adjust paper, margins and printer"),
                                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), [this] { PageSetupClick(); });
    QAction* saveAs = action("actSaveAs", QStringLiteral("Save &As..."),
                             QStringLiteral("Save As|Saves the active file with a new name"),
                             QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveAsClick(); });
    pumEdit = new QMenu(FEditor);
    pumEdit->setObjectName(QStringLiteral("pumEdit"));
    pumEdit->addAction(selectAll);
    pumEdit->addAction(copy);
    pumEdit->addSeparator();
    pumEdit->addAction(find);
    pumEdit->addAction(findNext);
    pumEdit->addSeparator();
    pumEdit->addAction(print);
    pumEdit->addAction(pageSetup);
    pumEdit->addAction(saveAs);
    FEditor->SetPopupMenu(pumEdit);

    // The print margins the user set up last time (twips).
    if (IWritingHost* h = WritingHost()) {
        // The four values count only together: if one is empty or no number, its flag stays false
        // and the editor keeps the margins it has, rather than a mix of old and new sides.
        bool ok[4] = {};
        const QString section = QStringLiteral("PrintMargin");
        const int l = h->WritingCacheValue(section, QStringLiteral("Left")).toInt(&ok[0]);
        const int t = h->WritingCacheValue(section, QStringLiteral("Top")).toInt(&ok[1]);
        const int r = h->WritingCacheValue(section, QStringLiteral("Right")).toInt(&ok[2]);
        const int b = h->WritingCacheValue(section, QStringLiteral("Bottom")).toInt(&ok[3]);
        if (ok[0] && ok[1] && ok[2] && ok[3])
            FEditor->SetPrintMargin(QMargins(l, t, r, b));
    }
}

// Readies the form for PageSetupClick: the preview draws a print copy held in FToPrint, so trying
// out margins leaves the editor alone until AcceptPageSetup.
void TMailBasePanel::PreparePageSetup(TPageSetupForm& Form)
{
    FToPrint = BuildPrintCopy();
    Form.SetMarginsTwips(FEditor->PrintMargin());
    // The preview holds the copy weakly: FToPrint alone keeps it alive, and once that is reset a
    // late repaint finds nothing to lock and draws nothing.
    std::weak_ptr<TExRichEdit> copy = FToPrint;
    Form.SetPreview([copy, &Form](QPainter& Painter, QPrinter& Printer) {
        if (std::shared_ptr<TExRichEdit> c = copy.lock()) {
            // Read from the form at each repaint, so the first page follows the margins as they
            // are being changed.
            c->SetPrintMargin(Form.MarginsTwips());
            c->PaintPage(Painter, Printer, 0);
        }
    });
}

// Takes over the form's values: the margins go to the editor and, in twips, to the cache under the
// same section and names that CreateEditMenu reads for the next panel. Without a host they last
// only as long as this editor.
void TMailBasePanel::AcceptPageSetup(const TPageSetupForm& Form)
{
    FToPrint.reset();
    const QMargins m = Form.MarginsTwips();
    FEditor->SetPrintMargin(m);
    if (IWritingHost* h = WritingHost()) {
        const QString section = QStringLiteral("PrintMargin");
        h->PutWritingCacheValue(section, QStringLiteral("Left"), QString::number(m.left()));
        h->PutWritingCacheValue(section, QStringLiteral("Top"), QString::number(m.top()));
        h->PutWritingCacheValue(section, QStringLiteral("Right"), QString::number(m.right()));
        h->PutWritingCacheValue(section, QStringLiteral("Bottom"), QString::number(m.bottom()));
    }
    if (QPrinter* p = Printer())
        p->setPageOrientation(Form.Orientation());
}

void TMailBasePanel::PageSetupClick()
{
    TPageSetupForm form(window());
    PreparePageSetup(form);
    // exec() runs an event loop in which this panel may be destroyed. The guarded pointer turns
    // null then, and the method must leave before touching a member.
    QPointer<TMailBasePanel> self(this);
    const bool ok = form.exec() == QDialog::Accepted;
    if (!self)
        return;
    if (ok)
        AcceptPageSetup(form);
    // Frees the preview's copy after a cancel; after an accept it is already gone and this changes
    // nothing.
    FToPrint.reset();
}

// Gives the first action whose object name matches exactly, case included, or null, which the
// caller has to check.
QAction* TMailBasePanel::PanelAction(const QString& Name) const
{
    for (QAction* a : actions())
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

// Cancelling or entering an empty text leaves FFindText as it was, so Find Next still repeats the
// previous search.
void TMailBasePanel::FindClick()
{
    QString text = FFindText;
    if (!QxDialogs().InputQuery(FindCaption, QStringLiteral("Find what:"), text) || text.isEmpty())
        return;
    FFindText = text;
    FindText(text, false);
}

// Searches forward without regard to case, and does not wrap round: past the last match it reports
// failure and leaves the selection where it was. The text is remembered even when it is not found.
bool TMailBasePanel::FindText(const QString& Text, bool FromStart)
{
    FFindText = Text;
    QTextCursor from = FEditor->textCursor();
    if (FromStart)
        from.movePosition(QTextCursor::Start);
    else
        from.setPosition(from.selectionEnd());
    const QTextCursor found = FEditor->document()->find(Text, from);
    if (found.isNull()) {
        QxDialogs().ShowInfo(QStringLiteral("Cannot find \"%1\"").arg(Text));
        return false;
    }
    FEditor->setTextCursor(found);
    FEditor->ensureCursorVisible();
    return true;
}

// Works on a clone of the document, so the header block never gets into the mail being shown or
// written. The clone is the copy's child and goes with it.
std::unique_ptr<TExRichEdit> TMailBasePanel::BuildPrintCopy()
{
    auto copy = std::make_unique<TExRichEdit>();
    copy->setPalette(FEditor->palette());
    copy->setFont(FEditor->font());
    copy->setDocument(FEditor->document()->clone(copy.get()));
    copy->SetPrintMargin(FEditor->PrintMargin());

    // The header block: an empty first line, then the rows, each "name TAB value TAB", bold Arial
    // 8 points on the button face, tab stops at 60 and 450 points; an underlined TAB TAB draws the
    // rule under it.
    QStringList rows{QString()};
    rows << QStringLiteral("Subject\t%1\t").arg(MailSubject());
    rows << QStringLiteral("From\t%1\t").arg(SenderText());
    if (FCore->FDate.isValid())
        rows << QStringLiteral("Date\t%1\t").arg(FCore->FDate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    rows << QStringLiteral("To\t%1\t").arg(RecipientText());
    rows << QStringLiteral("CC\t%1\t").arg(edtCC->text());
    // Unlike the CC row, which is printed even when empty, a BCC row appears only when the field
    // has text.
    if (!edtBCC->text().isEmpty())
        rows << QStringLiteral("BCC\t%1\t").arg(edtBCC->text());
    QTextCharFormat font;
    font.setFontFamilies({QStringLiteral("Arial")});
    font.setFontPointSize(8);
    font.setFontWeight(QFont::Bold);
    font.setForeground(palette().color(QPalette::ButtonText));
    QTextBlockFormat block;
    block.setBackground(palette().color(QPalette::Button));
    block.setAlignment(Qt::AlignLeft);
    block.setLeftMargin(0);
    block.setTextIndent(0);
    // Points to the document's pixels.
    const qreal px = copy->logicalDpiX() / 72.0;
    // At 96 dots per inch px is 96 / 72 = 1.333, which puts the stops at 80 and 600 pixels.
    block.setTabPositions({QTextOption::Tab(60 * px, QTextOption::LeftTab), QTextOption::Tab(450 * px, QTextOption::LeftTab)});
    QTextCursor c(copy->document());
    c.movePosition(QTextCursor::Start);
    c.beginEditBlock();
    for (const QString& r : rows) {
        c.insertText(r, font);
        c.insertBlock(block, font);
    }
    QTextCharFormat rule = font;
    rule.setFontUnderline(true);
    c.insertText(QStringLiteral("\t\t"), rule);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.endEditBlock();
    // The first rows took the format of the first body block: give them the header's.
    QTextCursor head(copy->document());
    head.movePosition(QTextCursor::Start);
    // The cursor now stands at the start of the body, so one position back is the end of the
    // rule's line. Selecting up to the cursor itself would give the first body paragraph the
    // header's format too.
    head.setPosition(c.position() - 1, QTextCursor::KeepAnchor);
    head.setBlockFormat(block);
    return copy;
}

void TMailBasePanel::PrintTo(QPrinter& Printer)
{
    std::unique_ptr<TExRichEdit> copy = BuildPrintCopy();
    copy->PrintTo(Printer, Caption());
}

// Without a printer this returns silently; otherwise the dialog's choices go into the same printer
// object that PrintTo then receives.
void TMailBasePanel::PrintClick()
{
    QPrinter* printer = Printer();
    if (!printer)
        return;
    QPrintDialog dialog(printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(*printer);
}

// Ext alone chooses the content, in either case of letters; FileName is not examined. An extension
// not listed here, or an empty one, gives plain text in UTF-8.
bool TMailBasePanel::SaveMailToFile(const QString& FileName, const QString& Ext)
{
    QByteArray bytes;
    const QString ext = Ext.toLower();
    if (ext == QLatin1String("rtf"))
        bytes = FEditor->RTF();
    else if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        bytes = RtfToHtml(FEditor->RTF(), QStringLiteral("RARUDI")).toUtf8();
    else if (ext == QLatin1String("eml"))
        bytes = MimeForSave().toLatin1();
    else
        bytes = FEditor->toPlainText().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or a short write leaves an existing file as it was.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        QxDialogs().ShowInfo(QStringLiteral("Failed to save \"%1\"").arg(FileName));
        return false;
    }
    return true;
}

// Offers the formats the mail can fill: text for every mail, rich text unless it is plain, HTML
// only for an HTML mail. Filters and exts must grow in step, since the chosen filter's position
// picks the extension.
void TMailBasePanel::SaveAsClick()
{
    std::unique_ptr<ISaveDialog> dialog = MailSaveDialog();
    QStringList exts{QStringLiteral("txt")};
    dialog->Filters = {QStringLiteral("Text file (*.txt)")};
    if (Format() != mfPlainText) {
        dialog->Filters << QStringLiteral("Rich text (*.rtf)");
        exts << QStringLiteral("rtf");
    }
    if (Format() == mfHTML) {
        dialog->Filters << QStringLiteral("HTML file (*.html *.htm)");
        exts << QStringLiteral("html");
    }
    // The index counts from 1 and preselects the mail's own format, the last filter added above.
    dialog->FilterIndex = Format() == mfPlainText ? 1 : Format() == mfHTML ? 3 : 2;
    dialog->Title = QStringLiteral("Save As");
    // The subject loses slashes and control characters; an empty one becomes "attachment".
    dialog->FileName = MailSafeFileName(MailSubject());
    if (!dialog->Execute(this) || dialog->FileName.isEmpty())
        return;
    QString name = dialog->FileName;
    QString ext = QFileInfo(name).suffix();
    // An extension in the name wins over the chosen filter. Without one, filter 2 gives exts[1],
    // so "Report" becomes "Report.rtf"; an index out of range falls back to "txt".
    if (ext.isEmpty()) {
        ext = exts.value(dialog->FilterIndex - 1, QStringLiteral("txt"));
        name += QLatin1Char('.') + ext;
    }
    SaveMailToFile(name, ext);
}
