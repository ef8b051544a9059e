#pragma once
// Large texts travel to and from the server in chunks ("getData" / "deliverData"); the agent
// object keeps the active transfers in two lists.

#include <QString>

#include <memory>
#include <vector>

class TLargeDataSender;
class TLargeDataReceiver;

class TLargeDataSenderList {
public:
    TLargeDataSenderList();
    ~TLargeDataSenderList();
    int Count() const { return static_cast<int>(FItems.size()); }
    // Frees every sender, then the list.
    static void FreeAll(std::unique_ptr<TLargeDataSenderList>& List);

private:
    friend class TLargeDataSender;
    std::vector<TLargeDataSender*> FItems;
};

class TLargeDataReceiverList {
public:
    TLargeDataReceiverList();
    ~TLargeDataReceiverList();
    int Count() const { return static_cast<int>(FItems.size()); }
    static void FreeAll(std::unique_ptr<TLargeDataReceiverList>& List);

private:
    friend class TLargeDataReceiver;
    std::vector<TLargeDataReceiver*> FItems;
};
