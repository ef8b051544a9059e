/*
 * Stands in for the mail panel so that the loader can run and its calls can be inspected
 * afterwards in public fields. Setters keep the last value, text and RTF go into Document, and
 * attachments are items addressed by index. WithHistory, History and RichText work the other way:
 * they are set beforehand and steer what the loader does.
 */
#pragma once
// A mail panel view without widgets: the editor is a QTextDocument, everything else is recorded.
// Tests, the fuzz targets and the demo read mail through it.

#include "agent/mail/MailLoaderU.h"

#include <QTextDocument>

class TDocumentMailView : public IMailPanelView {
public:
    TDocumentMailView();

    void SetSubject(const QString& Text) override { Subject = Text; }
    void SetTo(const QString& Text) override { To = Text; }
    void SetCc(const QString& Text) override { Cc = Text; }
    void SetBcc(const QString& Text) override { Bcc = Text; }
    void SetFrom(const QString& Text) override { From = Text; }
    void SetFromHint(const QString& Text) override { FromHint = Text; }
    bool HasAddressHistory() const override { return WithHistory; }
    QStringList AddressHistory() const override { return History; }
    void AddToAddressHistory(const QString& Text) override { History.append(Text); }

    struct TItem {
        QString Path, Flag, Caption;
        bool MailPicture = false;
        // Stays -1 until SetAttachmentSize is called, which tells an unset size from an empty
        // file's 0.
        qint64 Size = -1;
    };
    void ClearAttachments() override { Items.clear(); }
    int AddAttachment(const QString& Path) override;
    // The index is used as it comes: it must be one AddAttachment returned, lowered by one for
    // each earlier item removed since.
    void SetAttachmentFlag(int Item, const QString& Flag) override { Items[Item].Flag = Flag; }
    void SetAttachmentCaption(int Item, const QString& Caption) override { Items[Item].Caption = Caption; }
    void SetAttachmentMailPicture(int Item) override { Items[Item].MailPicture = true; }
    void SetAttachmentPath(int Item, const QString& Path) override { Items[Item].Path = Path; }
    void SetAttachmentSize(int Item, qint64 Size) override { Items[Item].Size = Size; }
    // Later items move down by one; the loader's DropListedPart lowers its own stored indexes to
    // match.
    void RemoveAttachment(int Item) override { Items.removeAt(Item); }
    void UpdateAttachmentView() override { ++ViewUpdates; }
    void SetWaitCursor(bool On) override { WaitCursor = On; }
    void SetMailFormat(TMailFormat Format) override { MailFormat = Format; }

    // Empties the document only: Marked keeps the names collected for earlier text.
    void ClearEditor() override { Document.clear(); }
    void SuspendUpdates() override { ++Suspended; }
    // Each resume has to match one suspend, so Suspended is back at 0 once the loader has shown a
    // body, also when showing failed.
    void ResumeUpdates() override { --Suspended; }
    void InsertPlainText(const QString& Text) override;
    void InsertRtf(const QByteArray& Rtf) override;
    bool IsRichText() const override { return RichText; }
    // Records the name of each reference found.
    void MarkReferences(const TReferenceFinder& Finder) override;
    void CaretToStart() override { Caret = 0; }

    QString Text() const { return Document.toPlainText(); }

    QString Subject, To, Cc, Bcc, From, FromHint;
    // While false, the loader's ReadHeaders neither reads History nor adds to it.
    bool WithHistory = false;
    QStringList History;
    QList<TItem> Items;
    // Goes up once when the loader has listed a mail's attachments and once more when it drops a
    // listed RTF part that turned out to be the body.
    int ViewUpdates = 0;
    bool WaitCursor = false;
    TMailFormat MailFormat = mfMime;
    QTextDocument Document;
    int Suspended = 0;
    // The loader asks for marking only while this is true and the mail has content ids with files.
    bool RichText = true;
    QStringList Marked;
    // Still -1 when CaretToStart was never called, 0 afterwards.
    int Caret = -1;
};
