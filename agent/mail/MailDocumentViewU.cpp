/*
 * Appends mail text and RTF to the end of the document, so successive body parts stay in the order
 * they were inserted, and collects attachments and found references for later inspection.
 */
#include "agent/mail/MailDocumentViewU.h"

#include "platform/richedit/Rtf.h"

#include <QTextBlock>
#include <QTextCursor>

TDocumentMailView::TDocumentMailView() = default;

int TDocumentMailView::AddAttachment(const QString& Path)
{
    TItem item;
    item.Path = Path;
    Items.append(item);
    // The loader passes this index back to the SetAttachment methods, so it has to be the new
    // item's position.
    return static_cast<int>(Items.size()) - 1;
}

void TDocumentMailView::InsertPlainText(const QString& Text)
{
    QTextCursor cursor(&Document);
    cursor.movePosition(QTextCursor::End);
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(text);
}

void TDocumentMailView::InsertRtf(const QByteArray& Rtf)
{
    QTextCursor cursor(&Document);
    cursor.movePosition(QTextCursor::End);
    ReadRtf(cursor, Rtf);
}

void TDocumentMailView::MarkReferences(const TReferenceFinder& Finder)
{
    for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        // Length counts both brackets: "[a.png]" at 0 has length 7, and mid(1, 5) gives "a.png".
        Finder.Find(text, [&](qsizetype Start, qsizetype Length) { Marked.append(text.mid(Start + 1, Length - 2)); });
    }
}
