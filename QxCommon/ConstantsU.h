#pragma once
// Words of the server protocol, the directory sources and the database for a few enumerations,
// with the conversions between the words and the enumerations. Look-ups are exact and
// case-sensitive.

#include <QString>

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Booleans as the protocol writes them: "false" and "true".

QString BooleanToString(bool B);
// "true" or "false"; any other text (also "True") raises Exception
// ""<S>" is not a valid boolean string.".
bool StringToBoolean(const QString& S);
int BooleanToInteger(bool B);

// ---------------------------------------------------------------------------------------------
// Attribute keys under which directory and phone-book sources deliver a person's fields.

enum TDirectoryFieldID : std::uint8_t {
    fiPresence,
    fiGivenName,
    fiSurName,
    fiStatus,
    fiPresenceMsg,
    fiPresenceEnd,
    fiPhone,
    fiMobile,
    fiHomePhone,
    fiExchange,
    fiPager,
    fiEmail,
    fiOrgUnit,
    fiCommonName,
    fiUserID,
    fiTitle,
    fiOrg,
    fiOffice,
    fiSecretary,
    fiFax,
    fiStreet,
    fiPOBox,
    fiPostalCode,
    fiCountry,
    fiRegion,
    fiPostalAddr,
    fiManager,
    fiNotes,
    fiWorkLevel,
    fiCustWorkLevel,
    fiSIPURI,
    fiSource,
    fiMsgAddress,
    fiExtension,
    fiKeyword,
    fiSecondarySource,
    fiRoom,
    fiAltAnswPoint1,
    fiAltAnswPoint2,
    fiUfCustomField1,
    fiUfCustomField2,
    fiUfCustomField3,
    fiUfCustomField4,
    fiUfCustomField5,
    fiUfCustomField6,
    fiUfCustomField7,
    fiUfCustomField8,
    fiUfCustomField9,
    fiUfCustomField10,
    fiDirectory,
    fiRole,
    fiPreferredNumber,
    fiField1,
    fiField2,
    fiField3,
    fiField4,
    fiField5,
    fiField6,
    fiPersonalVoiceMail,
};

inline constexpr int DirectoryFieldCount = fiPersonalVoiceMail + 1;

// The attribute key of a field ("sn" for fiSurName); empty outside the table.
QString DirectoryFieldKey(TDirectoryFieldID Id);
// The field whose key equals Key; 255 (no member) when none does.
TDirectoryFieldID StringToDirectoryFieldID(const QString& Key);

// ---------------------------------------------------------------------------------------------
// Where a contact comes from.

enum TCSourceType : std::uint8_t {
    cstIVR,
    cstInbound,
    cstOutbound,
    cstAgent2Agent,
    cstConsultAgent,
    cstConsultOut,
    cstMail,
    cstCallback,
    cstCampaign,
    cstChat,
    cstSMS,
};

inline constexpr int CSourceTypeCount = cstSMS + 1;

// The wire words, indexed by member ("ivr" ... "outboundSms").
extern const char* const CSourceTypeWords[CSourceTypeCount];

// ---------------------------------------------------------------------------------------------
// The attendance or directory system a person comes from.

enum TCustomerAttendanceSystem : std::uint8_t {
    casNone,
    casAD,
    casOCS,
    casMarvin,
    casCmg,
    casTelepo,
    casLync,
};

inline constexpr int CustomerAttendanceSystemCount = casLync + 1;

// The words, indexed by member ("none" ... "Lync").
extern const char* const CustomerAttendanceSystemWords[CustomerAttendanceSystemCount];
