#pragma once
// The widget-free half of a mail panel: the fields of the base panel that are no widgets, the
// panel's private temporary folder, and taking a MIME message apart into headers, attachment
// files and a readable body. The panels reach their widgets through IMailPanelView; their
// overrides call these operations and add their own steps.

#include "agent/mail/HtmlU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/MailClassesU.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

// What a mail panel shows, as the mail core drives it.
class IMailPanelView {
public:
    virtual ~IMailPanelView() = default;

    // Header rows; a row shows when its text is not empty.
    virtual void SetSubject(const QString& Text) = 0;
    virtual void SetTo(const QString& Text) = 0;
    virtual void SetCc(const QString& Text) = 0;
    virtual void SetBcc(const QString& Text) = 0;
    virtual void SetFrom(const QString& Text) = 0;
    virtual void SetFromHint(const QString& Text) = 0;
    // The To field's address history: whether there is one, its texts, adding one.
    virtual bool HasAddressHistory() const = 0;
    virtual QStringList AddressHistory() const = 0;
    virtual void AddToAddressHistory(const QString& Text) = 0;

    // Attachment items: Add (no size check) gives the item's index.
    virtual void ClearAttachments() = 0; // with their pictures
    virtual int AddAttachment(const QString& Path) = 0;
    virtual void SetAttachmentFlag(int Item, const QString& Flag) = 0;
    virtual void SetAttachmentCaption(int Item, const QString& Caption) = 0;
    virtual void SetAttachmentMailPicture(int Item) = 0;
    virtual void SetAttachmentPath(int Item, const QString& Path) = 0;
    virtual void SetAttachmentSize(int Item, qint64 Size) = 0;
    // Takes an item out of the list; the later items move up one.
    virtual void RemoveAttachment(int Item) = 0;
    virtual void UpdateAttachmentView() = 0;

    virtual void SetWaitCursor(bool On) = 0;
    // The format the writer's tools follow.
    virtual void SetMailFormat(TMailFormat Format) = 0;

    // The editor.
    virtual void ClearEditor() = 0;
    virtual void SuspendUpdates() = 0;
    virtual void ResumeUpdates() = 0;
    virtual void InsertPlainText(const QString& Text) = 0;
    virtual void InsertRtf(const QByteArray& Rtf) = 0;
    virtual bool IsRichText() const = 0;
    // Marks every reference the finder finds in the editor's text (one pass over it): the
    // brackets and the name between them.
    virtual void MarkReferences(const TReferenceFinder& Finder) = 0;
    virtual void CaretToStart() = 0;
};

// The boundaries of the containers a part lies in, with how many of them use each.
using TBoundaries = QHash<QByteArray, int>;

// A message over this size is refused.
inline constexpr qint64 kMaxMailSize = 256LL * 1024 * 1024;

class TMailPanelCore {
public:
    explicit TMailPanelCore(IMailPanelView& View, QString ClassName = QStringLiteral("TMailBasePanel"));
    virtual ~TMailPanelCore();
    TMailPanelCore(const TMailPanelCore&) = delete;
    TMailPanelCore& operator=(const TMailPanelCore&) = delete;

    // The panel's private folder, made on first use: a random name of 32 hex digits, mode 0700,
    // under the cache's private root, else a fresh "IxoMail-XXXXXX" in the temporary folder.
    // Empty when neither can be made.
    QString TempFolder();
    // Forgets the mail: "original.html", the attachments and the folder go (no link followed).
    virtual void ClearMail();

    // Shows a MIME text held one character per byte (SetMimeBytes of its bytes).
    void SetMimeText(const QString& Value);
    // Shows a message: the panel cleared first. Lines may end in LF or CR LF, mixed too.
    void SetMimeBytes(const QByteArray& Bytes);
    // Parses and shows. Throws Exception for a message over kMaxMailSize or that cannot be read.
    void LoadFromStream(const QByteArray& Bytes);
    void LoadFromFile(const QString& FileName);
    // False (and logged) where LoadFromStream throws.
    bool LoadFromCache(const QByteArray& Bytes);

    virtual void ReadHeaders(GMimeMessage* Msg);
    virtual void ResolveAttachments(GMimeMessage* Msg);
    virtual void ShowMessageBody(GMimeMessage* Msg);
    void ShowBodyText(QString Text, int ContentType);
    void ShowRtfText(const QByteArray& Rtf);
    // Keeps the HTML in "original.html" and shows its text.
    virtual void SaveOriginalHTML(const QString& Html);

    void SetFormat(TMailFormat Format);

    // A file of the folder, made only when the name is free: O_EXCL, no link followed, 0600 and
    // then read-only. False when it cannot be made.
    static bool WriteExclusiveFile(const QString& Path, const QByteArray& Bytes, bool ReadOnly = true);
    // Name, else "Name (1).ext", "Name (2).ext", ...: a path in the folder whose file was made.
    QString WriteFreeFile(const QString& Name, const QByteArray& Bytes);

    QString FSubject, FTo, FCc, FBcc, FFrom;
    QString FFromAddress; // the sender's bare address
    QString FReplyTo, FInReplyTo, FReferences;
    QString FXMailUID;   // "X-Qx-Orig-Email-UID"
    QString FXReplyTo;   // "X-Qx-Customer-Address"
    QString FXQxAgent;   // "X-Qx-Sender-Vazad"
    QString FPredefTarget; // "X-Qx-Predef-Target-Vazad" (the writer's)
    QString FMessageID;
    QDateTime FDate;
    TCidMap FCIDMap; // content id -> file name
    QString FOrigHTML;
    TMailFormat FFormat = mfMime;
    bool FMimeLoaded = false;
    // The attachment files as listed: path (empty when it could not be written), caption, flag.
    struct TAttachmentFile {
        QString Path;
        QString Caption;
        QString Flag;
        qint64 Size = 0;
    };
    QList<TAttachmentFile> FAttachments;

protected:
    IMailPanelView& FView;
    QString FClassName;

private:
    // Our own mail's RTF body, when it was listed as an attachment: its file and item go.
    void DropListedPart(GMimeObject* Part);

    // The bytes of an attached mail ("message/rfc822") as they stand in the message being read;
    // as the library writes them (CR LF) when they cannot be found there.
    QByteArray AttachedMailBytes(GMimeObject* Part, const TBoundaries& Boundaries) const;

    QString FTempFolder;
    // The message being read (valid during LoadFromStream).
    QByteArrayView FReading;
    // The parts ResolveAttachments listed, with their index in FAttachments; valid while the
    // message they belong to is being shown.
    QHash<GMimeObject*, int> FListedParts;
    QHash<QString, int> FNextFree; // per name: the next number to try
};
