#include "agent/mail/MailDocumentViewU.h"

#include "platform/richedit/Rtf.h"

#include <QTextCursor>

TDocumentMailView::TDocumentMailView() = default;

int TDocumentMailView::AddAttachment(const QString& Path)
{
    TItem item;
    item.Path = Path;
    Items.append(item);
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
