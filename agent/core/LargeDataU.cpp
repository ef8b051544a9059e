#include "agent/core/LargeDataU.h"

TLargeDataSenderList::TLargeDataSenderList() = default;
TLargeDataSenderList::~TLargeDataSenderList() = default;

void TLargeDataSenderList::FreeAll(std::unique_ptr<TLargeDataSenderList>& List)
{
    List.reset();
}

TLargeDataReceiverList::TLargeDataReceiverList() = default;
TLargeDataReceiverList::~TLargeDataReceiverList() = default;

void TLargeDataReceiverList::FreeAll(std::unique_ptr<TLargeDataReceiverList>& List)
{
    List.reset();
}
