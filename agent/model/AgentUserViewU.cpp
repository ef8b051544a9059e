/*
 * Answers lookups on the agent's view and keeps the published view behind a mutex. Publishing
 * swaps a shared pointer, and readers copy it under the same lock. After that they work without
 * locking, since a view they hold stays alive when another replaces it.
 */
#include "agent/model/AgentUserViewU.h"

#include "agent/model/PersonU.h"

#include <mutex>

namespace {

std::mutex& ViewLock()
{
    static std::mutex m;
    return m;
}

TAgentUserViewPtr& PublishedView()
{
    static TAgentUserViewPtr v;
    return v;
}

const TAgentUserViewPtr& EmptyView()
{
    static const TAgentUserViewPtr v = std::make_shared<const TAgentUserView>();
    return v;
}

} // namespace

QString TAgentUserView::DomainGuiName(const QString& DbName) const
{
    auto it = DomainGuiNames.constFind(DbName);
    return it == DomainGuiNames.cend() ? DbName : it.value();
}

QString TAgentUserView::GetMappedAgent(TPersonDataSource Source, const QString& UserId) const
{
    if (Source == dsAgent)
        return QString();
    const QString entry = (Source == dsAD || Source == dsOCS) ? QStringLiteral("ocs") : PersonSourceName(Source);
    // Agents are tried in load order; if two hold the same id, the first one wins.
    for (const auto& [agent, ids] : AgentMappings) {
        auto it = ids.constFind(entry);
        if (it != ids.cend() && it.value() == UserId)
            return agent;
    }
    return QString();
}

// The result points into this view, so the caller must hold the view's shared pointer while using
// it.
const QHash<QString, QString>* TAgentUserView::GetAgentMapping(const QString& AgentName) const
{
    for (const auto& m : AgentMappings)
        if (m.first == AgentName)
            return &m.second;
    return nullptr;
}

QString TAgentUserView::MappedGuiName(const QString& PresenceCasId, bool PresenceHard) const
{
    return AttendantMessages ? AttendantMessages->MappedGuiName(PresenceCasId, PresenceHard) : QString();
}

void PublishAgentUserView(TAgentUserViewPtr View)
{
    // The old view is released outside the lock: a reader may still hold it.
    TAgentUserViewPtr old;
    {
        std::lock_guard lock(ViewLock());
        old = std::exchange(PublishedView(), std::move(View));
    }
}

TAgentUserViewPtr CurrentAgentUserView()
{
    std::lock_guard lock(ViewLock());
    // The returned pointer is copied before the lock is released.
    return PublishedView() ? PublishedView() : EmptyView();
}
