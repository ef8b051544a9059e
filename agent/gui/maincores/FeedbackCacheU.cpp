/*
 * Keeps one feedback record per contact in a small list searched from the front by the id's
 * decimal text.
 */
#include "agent/gui/maincores/FeedbackCacheU.h"

#include <algorithm>

auto TCachedFeedbacks::Find(int ContactId) -> decltype(FCache)::iterator
{
    const QString key = QString::number(ContactId);
    return std::find_if(FCache.begin(), FCache.end(), [&](const auto& E) { return E.first == key; });
}

// The reference stays valid while other records come and go, because each lives behind its own
// pointer; DelContactId for this contact ends it.
TQxFeedbackWinData& TCachedFeedbacks::CacheData(int ContactId)
{
    const auto it = Find(ContactId);
    return it != FCache.end() ? *it->second : AddContactID(ContactId);
}

bool TCachedFeedbacks::HasCacheData(int ContactId) const
{
    const QString key = QString::number(ContactId);
    return std::any_of(FCache.begin(), FCache.end(), [&](const auto& E) { return E.first == key; });
}

TQxFeedbackWinData& TCachedFeedbacks::AddContactID(int ContactId)
{
    // For an id already present, lookups keep finding the older record.
    FCache.emplace_back(QString::number(ContactId), std::make_unique<TQxFeedbackWinData>());
    return *FCache.back().second;
}

void TCachedFeedbacks::DelContactId(int ContactId)
{
    const auto it = Find(ContactId);
    if (it != FCache.end())
        FCache.erase(it);
}
