#pragma once
// Scenario files' mail: the line "mail ID FILE [KEY=VALUE ...]" installs the mail service (with
// its large-data service) on the server once and gives contact ID the message in FILE; "offer mail
// ID" then carries the message's contact data and the line's KEY=VALUE data. The program's
// --outbox sets where sent mail goes.

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace ccsim
{

class TCcServer;
class TCcMail;

bool ParseMailLine(TCcServer& Server, const QString& Rest, QString& Error);
// The mail service a scenario installed (null: none).
std::shared_ptr<TCcMail> ScenarioMail(TCcServer& Server);
// The contact data of an offered mail: the message's, then the scenario line's.
QList<QPair<QString, QString>> ScenarioMailOfferData(TCcServer& Server, int ContactId);
// Where the installed mail service (and one installed later) puts sent mail.
void SetScenarioOutbox(TCcServer& Server, const QString& Folder);

} // namespace ccsim
