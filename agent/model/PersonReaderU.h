#pragma once
// The attribute reader of the persons (PersonReaderU.cpp): the keys of a person's attribute list
// that the constructors know, read in one pass, and the delimited lists its values hold. For the
// person units only (PersonU.cpp, PersonCopyU.cpp, PersonReaderU.cpp).
#include "agent/model/PersonU.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/SysUtilsU.h"

#include <QString>
#include <QStringList>

#include <array>

// Every key a person's attribute list carries that the constructors know (read here or by the
// finder's parts), so that a known name never takes the slow case-insensitive path.
enum TKey : int {
    kGivenName,
    kSn,
    kUid,
    kMail,
    kCn,
    kTelephoneNumber,
    kMobile,
    kHomePhone,
    kExchange,
    kExtension,
    kFacsimilePhoneNumber,
    kAltAnswPoint1,
    kAltAnswPoint2,
    kPreferredNumber,
    kExtensionCompleteNumber,
    kKeyword,
    kPager,
    kOu,
    kO,
    kStreet,
    kPostOfficeBox,
    kPostalCode,
    kPostalAddress,
    kC,
    kNotes,
    kTitle,
    kMessageAddress,
    kRoom,
    kUfCustomField1,
    kUfCustomField2,
    kUfCustomField3,
    kUfCustomField4,
    kUfCustomField5,
    kUfCustomField6,
    kUfCustomField7,
    kUfCustomField8,
    kUfCustomField9,
    kUfCustomField10,
    kDirectory,
    kRole,
    kField1,
    kField2,
    kField3,
    kField4,
    kField5,
    kField6,
    kPersonalVoiceMail,
    kLineStatus,
    kManager,
    kOffice,
    kRegion,
    kSecretaryPhone,
    kSipUri,
    kInactiveTimePeriod,
    kWorkLevel,
    kCustomWorklevel,
    kCustomWorklevelGuiDesc,
    kAgentStatus,
    kAgentPhoneNumber,
    kGuiType,
    kIsRegistered,
    kRecordId,
    kPresenceId,
    kPresenceGuiDesc,
    kPresenceComment,
    kPresenceStopTime,
    kForwarded,
    kSecretFields,
    kSource,
    kPresenceToken,
    kCalendarStateCurrent,
    kAnalyzePhoneNumberFlag,
    kAnalyzePhoneNumber,
    kUcDirectoryName,
    kLoggedInEmailIncPush,
    kLoggedInCallIncPull,
    kLoggedInCallIncExn,
    kLoggedInCallOutPush,
    kLoggedInChatIncPush,
    kLoggedInCallCampPull,
    kLoggedInCallCampDialer,
    kLoggedInCallIncInquiry,
    kLoggedInEmailIncPull,
    kLoggedInCallIncPush,
    kLoggedInCallOutPull,
    kLoggedInCallCampPush,
    kLoggedInChatIncPull,
    kKeyCount
};

extern const char* const KeyNames[kKeyCount];
constexpr int FirstLoginFlag = kLoggedInEmailIncPush;
constexpr int LoginFlagCount = kKeyCount - FirstLoginFlag;

// A person's name in its lists: its source and its record id.
inline QString PersonKeyOf(TPersonDataSource Source, const QString& RecordId)
{
    return QString::number(static_cast<int>(Source)) + QLatin1Char('|') + RecordId;
}

// Delimited text as the attribute lists write lists: parts at Delimiter, a part in double quotes
// kept whole ("" inside it is one quote). With BlanksSeparate, blanks and control characters also
// end a part; a delimiter at the very end adds an empty part.
QStringList SplitDelimited(const QString& Text, QChar Delimiter, bool BlanksSeparate);

// One pass over the attribute list instead of a search per key: a result of hundreds of
// persons must not cost more than parsing it did.
class TPersonReader {
public:
    explicit TPersonReader(const TKeyValueList& L);
    QString Text(int K) const { return Index[K] < 0 ? QString() : List.GetAsString(Index[K]); }
    QString Trimmed(int K) const { return Index[K] < 0 ? QString() : Trim(List.GetAsString(Index[K])); }
    bool IsNumber(int K) const { return Index[K] >= 0 && List.GetItemType(Index[K]) == itNum; }
    int Integer(int K) const { return List.GetAsInteger(Index[K]); }
    // The raw value is the number 1.
    bool IsOne(int K) const
    {
        return Index[K] >= 0 && List.GetItemType(Index[K]) == itNum
               && List.GetAsString(Index[K]) == QLatin1StringView("1");
    }

    const TKeyValueList& List;
    std::array<int, kKeyCount> Index;
};
