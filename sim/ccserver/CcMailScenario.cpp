// The scenario line "mail ID FILE [KEY=VALUE ...]" and the mail's offer data (README.md, "Mail").
#include "sim/ccserver/CcMailScenario.h"

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcMail.h"
#include "sim/ccserver/CcServer.h"

#include <map>
#include <mutex>

namespace ccsim
{

namespace
{

// What the scenario set up for one server. Mail is weak because the server's "connect" handler
// owns the service, so this table does not keep it alive.
struct TInstalledMail {
    std::uint64_t Serial = 0;
    std::weak_ptr<TCcMail> Mail;
    std::map<int, QList<QPair<QString, QString>>> Data;
    QString Outbox;
};

// Guards Mails and the contents of its entries. It is not recursive, so ScenarioMail and
// EntryLocked's callers must not nest their locking.
std::mutex MailsLock;
std::map<const TCcServer*, TInstalledMail> Mails;

// The server's entry (a new one for a server made later at the same address).
TInstalledMail& EntryLocked(TCcServer& Server)
{
    // The map's key is only an address, which a later server can get again. The differing Serial
    // then clears the old server's mail, data and outbox. MailsLock must be held here and while
    // the entry is used.
    TInstalledMail& e = Mails[&Server];
    if (e.Serial != Server.Serial())
        e = TInstalledMail{Server.Serial(), {}, {}, {}};
    return e;
}

} // namespace

std::shared_ptr<TCcMail> ScenarioMail(TCcServer& Server)
{
    std::lock_guard lock(MailsLock);
    const auto it = Mails.find(&Server);
    // Uses find, so asking for the service creates no entry. The result is null when the entry
    // belongs to an earlier server or the service is gone.
    return it == Mails.end() || it->second.Serial != Server.Serial() ? nullptr : it->second.Mail.lock();
}

bool ParseMailLine(TCcServer& Server, const QString& Rest, QString& Error)
{
    QStringList w = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // With no words at all, value(0) is an empty string and the conversion fails, so the check
    // below also covers an empty line.
    const int id = w.value(0).toInt(&ok);
    std::shared_ptr<TCcContactModel> model = ScenarioContactModel(Server);
    if (!model) {
        Error = QStringLiteral("mail needs \"contacts on\" first");
        return false;
    }
    if (!ok || id <= 0 || w.size() < 2) {
        Error = QStringLiteral("mail takes a contact id, a message file and optionally KEY=VALUE contact data");
        return false;
    }
    QList<QPair<QString, QString>> data;
    for (int i = 2; i < w.size(); ++i) {
        const qsizetype eq = w[i].indexOf(QLatin1Char('='));
        // The first "=" splits the word, so "a=b=c" gives "a" and "b=c", and "a=" gives an empty
        // value. "=b" has no key and is refused. This runs before the service is made, so a bad
        // pair installs nothing.
        if (eq <= 0) {
            Error = QStringLiteral("mail data is KEY=VALUE: \"%1\"").arg(w[i]);
            return false;
        }
        data.append({w[i].left(eq), w[i].mid(eq + 1)});
    }
    std::shared_ptr<TCcMail> mail = ScenarioMail(Server);
    if (!mail) {
        auto largeData = std::make_shared<TCcLargeData>(Server);
        // The deleter holds the model and the large-data service, so both, handed over here as
        // references, live until the mail service has been deleted.
        mail = std::shared_ptr<TCcMail>(new TCcMail(Server, *model, *largeData),
                                        [model, largeData](TCcMail* M) { delete M; });
        // The mail's rights while a mail is the active contact; a new mail may be sent any time.
        model->SetMediaFunctions(QStringLiteral("email"), {QStringLiteral("showMail"), QStringLiteral("showMailReply"),
                                                          QStringLiteral("sendReplyMail"), QStringLiteral("getMail")});
        model->SetExtraFunctions({QStringLiteral("sendMail")});
        QString outbox;
        {
            std::lock_guard lock(MailsLock);
            // Only Mail is set, because the entry may already hold an outbox given before the
            // first mail line.
            TInstalledMail& e = EntryLocked(Server);
            e.Mail = mail;
            outbox = e.Outbox;
        }
        if (!outbox.isEmpty())
            mail->SetOutbox(outbox);
        // Held by the server from now on.
        Server.On(QStringLiteral("connect"), [mail](TCcSession&) {});
    }
    // A failure here leaves the service installed and the contact's earlier KEY=VALUE data
    // unchanged.
    if (!mail->AddMailFile(id, w[1])) {
        Error = QStringLiteral("mail: cannot read \"%1\"").arg(w[1]);
        return false;
    }
    std::lock_guard lock(MailsLock);
    // A later line for the same contact replaces the data instead of adding to it.
    EntryLocked(Server).Data[id] = data;
    return true;
}

QList<QPair<QString, QString>> ScenarioMailOfferData(TCcServer& Server, int ContactId)
{
    // Called before the lock below is taken, because it locks the same mutex itself.
    std::shared_ptr<TCcMail> mail = ScenarioMail(Server);
    if (!mail)
        return {};
    QList<QPair<QString, QString>> data = mail->OfferData(ContactId);
    std::lock_guard lock(MailsLock);
    const auto it = Mails.find(&Server);
    if (it != Mails.end())
        data += it->second.Data[ContactId];
    return data;
}

void SetScenarioOutbox(TCcServer& Server, const QString& Folder)
{
    std::shared_ptr<TCcMail> mail;
    {
        std::lock_guard lock(MailsLock);
        TInstalledMail& e = EntryLocked(Server);
        // Kept in the entry so that a service installed later picks it up in ParseMailLine. A
        // service that already exists is told after the lock is released.
        e.Outbox = Folder;
        mail = e.Mail.lock();
    }
    if (mail)
        mail->SetOutbox(Folder);
}

} // namespace ccsim
