/*
 * Plays the mail side of the server: it hands stored messages to the agent piece by piece and
 * records what the agent sends or redirects. AddMail stores a message for "getMail" and also
 * offers its plain text through the large-data service. For "sendMail" the body comes from that
 * same service, where the agent must have uploaded it as "emailSend" beforehand. Sending and
 * redirecting first ask the contact model for its verdict, and only an accepted request is
 * recorded and answered with the model's state. FLock guards the mails, positions, counters and
 * records, and replies go out after it is released.
 */
#include "sim/ccserver/CcMail.h"

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <QDir>
#include <QFile>

namespace ccsim
{

namespace
{

const QString Head = QStringLiteral(R"({[event~ok~"F"]~)");

// Flattens the first parameter into name and text pairs for the contact model. If that parameter
// is missing or not a key-value list, Fields stays empty.
TCcRequest RequestOf(const TVevodavevMsg& Msg)
{
    TCcRequest r;
    r.Identifier = Msg.Data()->Identifier();
    if (Msg.Data()->Count() > 0 && Msg.Data()->GetItemType(0) == itKeyValueList) {
        const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
        for (int i = 0; i < head.Count(); ++i)
            r.Fields[head.GetName(i)] = head.GetAsString(head.GetName(i));
    }
    return r;
}

// The value of a header (unfolded), or empty.
QString HeaderOf(const QByteArray& Mime, const QByteArray& Name)
{
    // Without a blank line the whole input is read as headers.
    const qsizetype end = Mime.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = Mime.left(end < 0 ? Mime.size() : end).split('\n');
    QByteArray value;
    bool in = false;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A folded line is appended with its leading blank, so "Subject: Hello" followed by "
        // world" gives "Hello world". The first header that is not a continuation ends the search,
        // so of repeated headers the first one counts.
        if (in && (line.startsWith(' ') || line.startsWith('\t'))) {
            value += line;
            continue;
        }
        if (in)
            break;
        // The colon is part of the comparison, so "To" does not match a header such as "Topic:".
        // Case is ignored.
        if (line.toLower().startsWith(Name.toLower() + ':')) {
            value = line.mid(Name.size() + 1).trimmed();
            in = true;
        }
    }
    return QString::fromUtf8(value.trimmed());
}

} // namespace

// Works on the header block only, so a body line starting with "Bcc:" stays. Input without a blank
// line is returned unchanged.
QByteArray WithoutBcc(const QByteArray& Mime)
{
    const qsizetype end = Mime.indexOf("\r\n\r\n");
    if (end < 0)
        return Mime;
    // Splitting at the line feed leaves the carriage return on each line, so adding the line feed
    // back restores the original line ending.
    const QList<QByteArray> lines = Mime.left(end).split('\n');
    QByteArray head;
    bool skipping = false;
    for (const QByteArray& line : lines) {
        if (skipping && (line.startsWith(' ') || line.startsWith('\t')))
            continue;
        // Decided anew at each unfolded line, so several Bcc headers are all dropped, and a folded
        // line shares the fate of the header above it.
        skipping = line.toLower().startsWith("bcc:");
        if (!skipping)
            head += line + '\n';
    }
    head.chop(1);
    return head + Mime.mid(end);
}

TCcMail::TCcMail(TCcServer& Server, TCcContactModel& Model, TCcLargeData& LargeData)
    : FServer(Server), FModel(Model), FLargeData(LargeData)
{
    FServer.SetHandler(QStringLiteral("getMail"), [this](TCcSession& S, const TVevodavevMsg& M) {
        if (M.Data()->Count() < 1 || M.Data()->GetItemType(0) != itKeyValueList)
            return;
        const TKeyValueList& h = *M.Data()->GetAsKeyValueList(0);
        const int id = h.AsIntDef(QStringLiteral("contactId"), 0);
        const bool more = h.AsBoolDef(QStringLiteral("continue"), false);
        QString reply;
        {
            std::lock_guard g(FLock);
            const auto it = FMails.find(id);
            // An unknown contact gets no reply at all, not a refusal.
            if (it == FMails.end())
                return;
            int& soFar = FSoFar[id];
            // A request without "continue" starts the message from the beginning, even if an
            // earlier download was left halfway.
            if (!more)
                soFar = 0;
            // FPieces counts pieces of all mails together. With a limit of 2, two pieces go out
            // and the third request gets no answer, whichever contact it names.
            if (FSilenceAfter > 0 && FPieces >= FSilenceAfter)
                return;
            // A mail of 20000 bytes goes out as 8192, 8192 and 3616 with the default size. Past
            // the end the piece is empty, but it is still sent and counted.
            const QString piece = it->second.mid(soFar, FPieceSize);
            soFar += int(piece.size());
            ++FPieces;
            reply =
                Head + QStringLiteral("deliverMail=[(unLock=false~contactId=%1~size=%2~soFar=%3~text=%4)]}")
                           .arg(id)
                           .arg(it->second.size())
                           .arg(soFar)
                           .arg(LiteralAPIText(piece));
        }
        S.Send(reply);
    });
    FServer.SetHandler(QStringLiteral("sendMail"), [this](TCcSession& S, const TVevodavevMsg& M) {
        TSent sent;
        // The recipients' value list, then the fields.
        for (int i = 0; i < M.Data()->Count(); ++i) {
            if (M.Data()->GetItemType(i) == itValueList) {
                const TValueList& to = *M.Data()->GetAsValueList(i);
                for (int k = 0; k < to.Count(); ++k)
                    sent.To << to.GetAsString(k);
            } else if (M.Data()->GetItemType(i) == itKeyValueList) {
                const TKeyValueList& h = *M.Data()->GetAsKeyValueList(i);
                sent.From = h.GetAsString(QStringLiteral("from"));
                sent.Id = h.GetAsString(QStringLiteral("id"));
                sent.ContactId = h.AsIntDef(QStringLiteral("contactId"), 0);
            }
        }
        QString reason;
        const TCcRequest r = RequestOf(M);
        // The verdict comes before anything is recorded, so a refused or silenced mail appears
        // neither in FSent nor in the outbox.
        const TCcAnswerKind kind = FModel.TakeAnswer(r, reason);
        if (kind == TCcAnswerKind::Silence)
            return;
        if (kind == TCcAnswerKind::Refuse) {
            S.Send(OperationFailedText(r.Identifier, reason));
            return;
        }
        // Kept looks up the draft by contact id when that is above 0, else by the mail's id. If
        // nothing was uploaded under that key, the recorded message is empty.
        sent.Mime =
            WithoutBcc(FLargeData.Kept(sent.ContactId, sent.Id, QStringLiteral("emailSend")).toLatin1());
        {
            std::lock_guard g(FLock);
            FSent.push_back(sent);
            if (!FOutbox.isEmpty()) {
                QDir().mkpath(FOutbox);
                // The number is the count after adding this mail, so the first is 1.eml. NewOnly
                // makes the open fail if the file exists: a file left from an earlier run is kept,
                // and the new mail is then held in memory only.
                QFile f(FOutbox + QStringLiteral("/%1.eml").arg(FSent.size()));
                if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    f.write(sent.Mime);
            }
        }
        S.Send(FModel.StateText(true));
    });
    // A redirect passes no message on; it only leaves a record of contact id and recipient,
    // separated by a space.
    FServer.SetHandler(QStringLiteral("sendCopy"), [this](TCcSession& S, const TVevodavevMsg& M) {
        const TCcRequest r = RequestOf(M);
        QString reason;
        const TCcAnswerKind kind = FModel.TakeAnswer(r, reason);
        if (kind == TCcAnswerKind::Silence)
            return;
        if (kind == TCcAnswerKind::Refuse) {
            S.Send(OperationFailedText(r.Identifier, reason));
            return;
        }
        {
            std::lock_guard g(FLock);
            FCopies << r.Field(QStringLiteral("contactId")) + QLatin1Char(' ') +
                           r.Field(QStringLiteral("to"));
        }
        S.Send(FModel.StateText(true));
    });
}

void TCcMail::AddMail(int ContactId, const QByteArray& Mime)
{
    {
        std::lock_guard g(FLock);
        // Latin-1 maps each byte to one character and back, so sizes and positions in
        // "deliverMail" count bytes, and a piece may be cut anywhere without losing data.
        FMails[ContactId] = QString::fromLatin1(Mime);
        FSoFar[ContactId] = 0;
    }
    // The body's text, which the agent downloads before the message.
    FLargeData.Offer(ContactId, QStringLiteral("emailRecv"), FirstPlainPart(Mime));
}

// False means that the file could not be opened, and then nothing is stored. An empty file is
// added as an empty mail.
bool TCcMail::AddMailFile(int ContactId, const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    AddMail(ContactId, f.readAll());
    return true;
}

// The message is copied under the lock and its headers are read afterwards. For an unknown contact
// the header values are empty, but the type and an id such as "uid-7" are still returned.
QList<QPair<QString, QString>> TCcMail::OfferData(int ContactId) const
{
    QByteArray mime;
    {
        std::lock_guard g(FLock);
        const auto it = FMails.find(ContactId);
        if (it != FMails.end())
            mime = it->second.toLatin1();
    }
    return {{QStringLiteral("emailHdrSubject"), HeaderOf(mime, "Subject")},
            {QStringLiteral("emailHdrDate"), HeaderOf(mime, "Date")},
            {QStringLiteral("emailHdrFrom"), HeaderOf(mime, "From")},
            {QStringLiteral("emailHdrTo"), HeaderOf(mime, "To")},
            {QStringLiteral("emailRecvType"), QStringLiteral("mime")},
            {QStringLiteral("emailUID"), QStringLiteral("uid-%1").arg(ContactId)}};
}

void TCcMail::SetPieceSize(int Size)
{
    std::lock_guard g(FLock);
    // At least 1, since with pieces of 0 characters the position would not advance and a download
    // would not end.
    FPieceSize = std::max(1, Size);
}

void TCcMail::SetSilenceAfter(int Pieces)
{
    std::lock_guard g(FLock);
    // The limit is compared with the running total, which is not reset here: setting 3 after 5
    // pieces have gone out silences the next request at once.
    FSilenceAfter = Pieces;
}

void TCcMail::SetOutbox(const QString& Folder)
{
    std::lock_guard g(FLock);
    // Applies to mails sent from now on. Earlier ones are not written out but still count in the
    // numbering, so after two of them the first file is 3.eml.
    FOutbox = Folder;
}

std::vector<TCcMail::TSent> TCcMail::Sent() const
{
    std::lock_guard g(FLock);
    // Returns a copy made under the lock, so the caller can read it while handlers go on adding
    // mails.
    return FSent;
}

QStringList TCcMail::Copies() const
{
    std::lock_guard g(FLock);
    return FCopies;
}

// The total over all contacts, repeated downloads included.
int TCcMail::PiecesSent() const
{
    std::lock_guard g(FLock);
    return FPieces;
}

} // namespace ccsim
