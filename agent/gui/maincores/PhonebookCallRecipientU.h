#pragma once
// The universal finder as the phone-book call dialog hands it a chosen entry. The dialog knows the
// finder only through this interface, so the finder needs no phone-book library.
//
// Entry: the entry's values as literals in this order: "recordId" (the entry id as text),
// "givenName", "sn", "uid", "mail", "cn", "telephoneNumber", "mobile", "homePhone", "exchange",
// "facsimilePhoneNumber", "pager", "ou", "o", "street", "postOfficeBox", "postalCode",
// "postalAddress", "c", "notes", "title"; then the boolean "analyze_phone_number" (whether its
// book analyses numbers). Field: the key of the chosen number ("telephoneNumber", "mobile",
// "pager", "homePhone" or "exchange"; empty when none is chosen). A phone-book person is built
// from Entry (TPhonebookPerson).

class QString;
class TKeyValueList;

class IPhonebookCallRecipient {
public:
    virtual ~IPhonebookCallRecipient() = default;
    // "C&opy number": the entry and its number only, also when no number is chosen.
    virtual void SetPhoneNumber(const TKeyValueList& Entry, const QString& Field) = 0;
    // "&Make call": the entry, then a call to its number.
    virtual void SetPhoneNumberAndCall(const TKeyValueList& Entry, const QString& Field) = 0;
    // "&Direct transfer": the entry, then the current contact transferred to its number.
    virtual void SetPhoneNumberAndDirectTransfer(const TKeyValueList& Entry, const QString& Field) = 0;
};
