#pragma once
// What the main window remembers of each contact's feedback: the state of its feedback panel
// (status, mode, route, new number, whether a panel was opened) and the feedback types the server
// offered, so that a panel the window had to close is rebuilt as it was. One cache, owned by the
// main window, keyed by contact id.

#include "QxCommon/AgentConstantsU.h"
#include "agent/model/ContactU.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TQxFeedbackWinData {
public:
    bool WindowOpened() const { return FWindowOpened; }
    void SetWindowOpened(bool Value) { FWindowOpened = Value; }
    bool RescheduleInitiated() const { return FRescheduleInitiated; }
    void SetRescheduleInitiated(bool Value) { FRescheduleInitiated = Value; }
    bool ReestablishPersonally() const { return FReestablishPersonally; }
    void SetReestablishPersonally(bool Value) { FReestablishPersonally = Value; }
    TFeedbackStatus FeedbackStatus() const { return FFeedbackStatus; }
    void SetFeedbackStatus(TFeedbackStatus Value) { FFeedbackStatus = Value; }
    TCurrentContactsType CurrentContactsType() const { return FCurrentContactsType; }
    void SetCurrentContactsType(TCurrentContactsType Value) { FCurrentContactsType = Value; }
    // The wire codes offered for the contact; unset until first set.
    const std::optional<QStringList>& FeedbackTypes() const { return FFeedbackTypes; }
    void SetFeedbackTypes(const QStringList& Value) { FFeedbackTypes = Value; }
    const QString& OutgoingAddress() const { return FOutgoingAddress; }
    void SetOutgoingAddress(const QString& Value) { FOutgoingAddress = Value; }
    // The item index of the route-to box.
    int Domain() const { return FDomain; }
    void SetDomain(int Value) { FDomain = Value; }
    int ReestablishLaterMinutes() const { return FReestablishLaterMinutes; }
    void SetReestablishLaterMinutes(int Value) { FReestablishLaterMinutes = Value; }

private:
    bool FWindowOpened = false;
    bool FRescheduleInitiated = false;
    bool FReestablishPersonally = false;
    // A new record is all zero: the first status and the first contact type.
    TFeedbackStatus FFeedbackStatus = TFeedbackStatus(0);
    TCurrentContactsType FCurrentContactsType = TCurrentContactsType(0);
    std::optional<QStringList> FFeedbackTypes;
    QString FOutgoingAddress;
    int FDomain = 0;
    int FReestablishLaterMinutes = 0;
};

class TCachedFeedbacks {
public:
    // The contact's record, made (zeroed) when there is none.
    TQxFeedbackWinData& CacheData(int ContactId);
    bool HasCacheData(int ContactId) const;
    // A new record under the id, without looking for one there already.
    TQxFeedbackWinData& AddContactID(int ContactId);
    // Frees the contact's record; nothing when there is none.
    void DelContactId(int ContactId);
    int Count() const { return int(FCache.size()); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TQxFeedbackWinData>>> FCache;
    decltype(FCache)::iterator Find(int ContactId);
};
