#pragma once
// What the phone-book call dialog hands a chosen entry to: the universal finder shows it as its
// only result row with the chosen number selected, and may call it or transfer to it at once.

#include <QString>

class TKeyValueList;

class IPhonebookCallRecipient
{
public:
    virtual ~IPhonebookCallRecipient() = default;
    // Entry: the phone-book entry as the server lists it; PhoneNumberField: the key of the chosen
    // number ("telephoneNumber", "mobile", ...).
    virtual void SetPhoneNumber(const TKeyValueList& Entry, const QString& PhoneNumberField) = 0;
    virtual void SetPhoneNumberAndCall(const TKeyValueList& Entry, const QString& PhoneNumberField) = 0;
    virtual void SetPhoneNumberAndDirectTransfer(const TKeyValueList& Entry,
                                                 const QString& PhoneNumberField) = 0;
};
