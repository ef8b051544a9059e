#include "agent/model/ConversationU.h"

#include "QxCommon/SysUtilsU.h"

#include <algorithm>
#include <cmath>

namespace {

bool SameDay(TDateTime A, TDateTime B)
{
    return DateOf(A) == DateOf(B);
}

QString DayAndTime(TDateTime Value, TDateTime Now)
{
    return FormatDateTime(SameDay(Value, Now) ? QStringLiteral("hh:nn") : QStringLiteral("yyyy-mm-dd hh:nn"), Value);
}

// Whole minutes between two times, counted on milliseconds so that a day fraction's rounding does
// not lose a minute.
long long WholeMinutesBetween(TDateTime A, TDateTime B)
{
    const long long ms = std::llround(std::fabs(B - A) * 86400000.0);
    return ms / 60000;
}

} // namespace

QString EntrySourceText(TEntrySource Source)
{
    switch (Source) {
    case esSelf:
        return QStringLiteral("self");
    case esRemotePart:
        return QStringLiteral("remotePart");
    case esSystem:
        return QStringLiteral("system");
    }
    return QString();
}

TConversationEntry::TConversationEntry(TConversation* Owner, const QString& Sender, const QString& OwnUserName,
                                       const QString& Text, bool IsMessageReceipt, bool ConfirmWhenRead,
                                       TDateTime TimeStamp)
    : FConfirmWhenRead(ConfirmWhenRead),
      FSource(!OwnUserName.isEmpty() && Sender == OwnUserName ? esSelf
              : Sender == QLatin1String("system") ? esSystem
                                                  : esRemotePart),
      FTimeStamp(TimeStamp),
      FText(Text),
      FIsMessageReceipt(IsMessageReceipt),
      FOwner(Owner)
{
}

QString TConversationEntry::TimeStampAsString(TDateTime Now) const
{
    return DayAndTime(FTimeStamp, Now);
}

TConversation::TConversation(const QString& RemotePartAddress, const QString& RemotePartDisplayName,
                             const QString& RemotePartSource)
    : FRemotePartAddress(RemotePartAddress),
      FRemotePartDisplayName(RemotePartDisplayName),
      FRemotePartSource(RemotePartSource)
{
}

TConversationEntry& TConversation::AddConversationEntry(std::unique_ptr<TConversationEntry> Entry)
{
    TConversationEntry& entry = *Entry;
    FLatestEntryTimestamp = entry.TimeStamp();
    if (entry.Source() != esSelf && !IsSysAgent())
        ++FNumberOfUnreadEntries;
    FConversationHistory.emplace_back(EntrySourceText(entry.Source()), std::move(Entry));
    return entry;
}

bool TConversation::IncludeSenderAndTimeInEntryDisplay(const TConversationEntry* Entry) const
{
    if (IsSysAgent())
        return true;
    const auto it = std::find_if(FConversationHistory.begin(), FConversationHistory.end(),
                                 [Entry](const auto& Item) { return Item.second.get() == Entry; });
    if (it == FConversationHistory.end() || it == FConversationHistory.begin())
        return true;
    const TConversationEntry& before = *std::prev(it)->second;
    if (before.Source() != Entry->Source())
        return true;
    return WholeMinutesBetween(before.TimeStamp(), Entry->TimeStamp()) >= 2;
}

TDateTime TConversation::LatestEntryDateTime() const
{
    return FConversationHistory.empty() ? FLatestEntryTimestamp : FConversationHistory.back().second->TimeStamp();
}

QString TConversation::LatestEntryDateTimeAsString(TDateTime Now) const
{
    return DayAndTime(LatestEntryDateTime(), Now);
}

void TConversation::RemoveAllMessageReceipts()
{
    FConversationHistory.erase(std::remove_if(FConversationHistory.begin(), FConversationHistory.end(),
                                              [](const auto& Item) { return Item.second->IsMessageReceipt(); }),
                               FConversationHistory.end());
}

TConversationsList::TConversationsList(QString OwnUserName, TConversationClock Clock)
    : FOwnUserName(std::move(OwnUserName)), FClock(Clock ? std::move(Clock) : TConversationClock([] { return ::Now(); }))
{
}

int TConversationsList::IndexOf(const QString& Key) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i]->RemotePartAddress().compare(Key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TConversation* TConversationsList::Find(const QString& Key) const
{
    const int i = IndexOf(Key);
    return i < 0 ? nullptr : FItems[i].get();
}

bool TConversationsList::UnreadMessagesExist() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& C) { return C->NumberOfUnreadEntries() > 0; });
}

void TConversationsList::TerminateConversation(const QString& RemotePartAddress)
{
    const int i = IndexOf(RemotePartAddress);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}

TConversationEntry& TConversationsList::AddConversationEntry(const QString& MessageSender,
                                                             const QString& RemotePartAddress,
                                                             const QString& RemotePartDisplayName,
                                                             const QString& RemotePartSource, const QString& Text,
                                                             bool ConfirmWhenRead, bool IsMessageReceipt)
{
    const bool sysAgent = RemotePartSource == TConversation::SysAgent;
    const QString key = sysAgent ? TConversation::SysAgent : RemotePartAddress;
    TConversation* conversation = Find(key);
    if (!conversation) {
        FItems.push_back(std::make_unique<TConversation>(key, RemotePartDisplayName, RemotePartSource));
        conversation = FItems.back().get();
    }
    auto entry = std::make_unique<TConversationEntry>(conversation, MessageSender, FOwnUserName, Text,
                                                      IsMessageReceipt, ConfirmWhenRead, FClock());
    if (conversation->IsSysAgent())
        entry->SetAdministratorName(RemotePartDisplayName);
    TConversationEntry& added = conversation->AddConversationEntry(std::move(entry));
    if (OnMessageAdded)
        OnMessageAdded(*this, *conversation, added);
    return added;
}
