#pragma once
// The simulated server's mail: received messages per contact id, delivered to the agent in
// "deliverMail" pieces as it asks ("getMail"), and the agent's sending ("sendMail": the draft it
// saved as "emailSend" goes to an outbox folder as N.eml, without its Bcc header) and redirects
// ("sendCopy"). Answers as the contact model answers: its unlocking state, or what a test scripted
// for the request (refusal, silence). Installs its handlers on the server.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>

namespace ccsim
{

class TCcServer;
class TCcContactModel;
class TCcLargeData;

class TCcMail
{
public:
    TCcMail(TCcServer& Server, TCcContactModel& Model, TCcLargeData& LargeData);
    TCcMail(const TCcMail&) = delete;
    TCcMail& operator=(const TCcMail&) = delete;

    // A received message (its bytes) for a contact.
    void AddMail(int ContactId, const QByteArray& Mime);
    bool AddMailFile(int ContactId, const QString& FileName);
    // The contact data a mail contact carries for it ("emailHdrSubject", "emailHdrFrom", ...).
    QList<QPair<QString, QString>> OfferData(int ContactId) const;
    // Characters per piece (8,192 unless set); after piece N (1-based) nothing more is sent (0: never).
    void SetPieceSize(int Size);
    void SetSilenceAfter(int Pieces);
    // Where sent mail goes (no folder: kept in memory only).
    void SetOutbox(const QString& Folder);

    // What the agent sent, oldest first: the message as sent (without Bcc) and its recipients.
    struct TSent {
        int ContactId = 0;
        QString Id;
        QString From;
        QStringList To;
        QByteArray Mime;
    };
    std::vector<TSent> Sent() const;
    QStringList Copies() const; // "contactId recipient"
    int PiecesSent() const;

private:
    TCcServer& FServer;
    TCcContactModel& FModel;
    TCcLargeData& FLargeData;
    mutable std::mutex FLock;
    std::map<int, QString> FMails; // one character per byte
    std::map<int, int> FSoFar;
    int FPieceSize = 8192;
    int FSilenceAfter = 0;
    int FPieces = 0;
    QString FOutbox;
    std::vector<TSent> FSent;
    QStringList FCopies;
};

// The message's first "text/plain" part as text (empty when it has none).
QString FirstPlainPart(const QByteArray& Mime);

// The message without its Bcc header (a folded continuation goes with it).
QByteArray WithoutBcc(const QByteArray& Mime);

} // namespace ccsim
