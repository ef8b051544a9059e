#pragma once
// The queues and skills the finder's Competence tab offers, on top of the seed: in the sub-area
// "Sales" of "Root" a static enquiry queue per media (call, e-mail, chat), a waiting list and two
// skills, each queue with a domain status row of agent1; then N generated queues (media in turn,
// every fifth a waiting list) and N skills. The queue figures the contact-centre server answers
// "getQueueInfo" with come from the domain status rows.

#include <QString>

#include <optional>

namespace simappserver
{

class TSimAppServerDb;

// Adds the Competence rows and N generated queues and skills (once; a second call adds nothing).
void SeedCompetence(TSimAppServerDb& Db, int Queues);

// A queue figure ("numberOfAvailableAgents": non-paused agents, "estQueueTime": seconds,
// "estQueuePosition": the place a contact placed now would take) from the queue's domain status
// row; none without a row or for another figure.
std::optional<int> DomainStatusFigure(TSimAppServerDb& Db, const QString& Domain, const QString& Figure);

} // namespace simappserver
