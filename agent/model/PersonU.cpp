#include "agent/model/PersonU.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/SysUtilsU.h"

#include <array>

namespace {

const std::array<const char*, 9> SourceNames = {"", "agent", "phonebook", "ad", "ocs", "marvin", "cmg", "telepo",
                                                "domain"};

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

const char* const KeyNames[kKeyCount] = {
    "givenName",
    "sn",
    "uid",
    "mail",
    "cn",
    "telephoneNumber",
    "mobile",
    "homePhone",
    "exchange",
    "extension",
    "facsimilePhoneNumber",
    "altAnswPoint1",
    "altAnswPoint2",
    "preferredNumber",
    "extensionCompleteNumber",
    "keyword",
    "pager",
    "ou",
    "o",
    "street",
    "postOfficeBox",
    "postalCode",
    "postalAddress",
    "c",
    "notes",
    "title",
    "messageAddress",
    "room",
    "ufCustomField1",
    "ufCustomField2",
    "ufCustomField3",
    "ufCustomField4",
    "ufCustomField5",
    "ufCustomField6",
    "ufCustomField7",
    "ufCustomField8",
    "ufCustomField9",
    "ufCustomField10",
    "directory",
    "role",
    "field1",
    "field2",
    "field3",
    "field4",
    "field5",
    "field6",
    "personalVoiceMail",
    "lineStatus",
    "manager",
    "office",
    "region",
    "secretaryPhone",
    "sipUri",
    "inactiveTimePeriod",
    "workLevel",
    "customWorklevel",
    "customWorklevelGuiDesc",
    "agentStatus",
    "agentPhoneNumber",
    "guiType",
    "isRegistered",
    "recordId",
    "presenceId",
    "presenceGuiDesc",
    "presenceComment",
    "presenceStopTime",
    "forwarded",
    "secretFields",
    "source",
    "presenceToken",
    "calendarStateCurrent",
    "analyze_phone_number",
    "analyzePhoneNumber",
    "ucDirectoryName",
    "loggedInEmailIncPush",
    "loggedInCallIncPull",
    "loggedInCallIncExn",
    "loggedInCallOutPush",
    "loggedInChatIncPush",
    "loggedInCallCampPull",
    "loggedInCallCampDialer",
    "loggedInCallIncInquiry",
    "loggedInEmailIncPull",
    "loggedInCallIncPush",
    "loggedInCallOutPull",
    "loggedInCallCampPush",
    "loggedInChatIncPull",
};

constexpr int FirstLoginFlag = kLoggedInEmailIncPush;
constexpr int LoginFlagCount = kKeyCount - FirstLoginFlag;

int KeyOfName(const QString& Name)
{
    static const QHash<QString, int> exact = [] {
        QHash<QString, int> h;
        for (int k = 0; k < kKeyCount; ++k)
            h.insert(QString::fromLatin1(KeyNames[k]), k);
        return h;
    }();
    const auto it = exact.constFind(Name);
    if (it != exact.cend())
        return it.value();
    // Names are found without regard to letter case, as the attribute list finds them.
    for (int k = 0; k < kKeyCount; ++k)
        if (Name.compare(QLatin1StringView(KeyNames[k]), Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

QString KeyOf(TPersonDataSource Source, const QString& RecordId)
{
    return QString::number(static_cast<int>(Source)) + QLatin1Char('|') + RecordId;
}

} // namespace

// One pass over the attribute list instead of a search per key: a result of hundreds of
// persons must not cost more than parsing it did.
class TPersonReader {
public:
    explicit TPersonReader(const TKeyValueList& L) : List(L)
    {
        Index.fill(-1);
        for (int i = 0; i < L.Count(); ++i) {
            const int k = KeyOfName(L.GetName(i));
            if (k >= 0 && Index[k] < 0)  // of two entries of a name, the first counts
                Index[k] = i;
        }
    }
    QString Text(int K) const { return Index[K] < 0 ? QString() : List.GetAsString(Index[K]); }
    QString Trimmed(int K) const { return Index[K] < 0 ? QString() : Trim(List.GetAsString(Index[K])); }
    // The raw value is the number 1.
    bool IsOne(int K) const
    {
        return Index[K] >= 0 && List.GetItemType(Index[K]) == itNum
               && List.GetAsString(Index[K]) == QLatin1StringView("1");
    }

    const TKeyValueList& List;
    std::array<int, kKeyCount> Index;
};

QString PersonSourceName(TPersonDataSource Source)
{
    const auto i = static_cast<std::size_t>(Source);
    return i < SourceNames.size() ? QString::fromLatin1(SourceNames[i]) : QString();
}

TPersonDataSource PersonSourceFromName(const QString& Word)
{
    for (std::size_t i = 0; i < SourceNames.size(); ++i)
        if (Word == QLatin1StringView(SourceNames[i]))
            return static_cast<TPersonDataSource>(i);
    return dsAD;
}

TPerson::TPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source)
    : TQxObject(QString(), QString(), nullptr, QString(), true), FSource(Source)
{
    // 1. The record id is the one read that must be there.
    FRecID = R.List.GetAsLiteral(QStringLiteral("recordId"));
    TQxObject::SetDBName(KeyOf(Source == dsUnknown || Source == dsDomain ? dsAD : Source, FRecID));
    // 2.
    FGivenName = R.Text(kGivenName);
    FSurName = R.Text(kSn);
    FUid = R.Text(kUid);
    FMail = R.Text(kMail);
    FCn = R.Text(kCn);
    FPhone = R.Trimmed(kTelephoneNumber);
    FMobile = R.Trimmed(kMobile);
    FHomePhone = R.Trimmed(kHomePhone);
    FExchange = R.Trimmed(kExchange);
    FExtension = R.Trimmed(kExtension);
    FFax = R.Trimmed(kFacsimilePhoneNumber);
    FAltAnswPoint1 = R.Trimmed(kAltAnswPoint1);
    FAltAnswPoint2 = R.Trimmed(kAltAnswPoint2);
    FPreferredNumber = R.Text(kPreferredNumber);
    FExnComplNum = R.Trimmed(kExtensionCompleteNumber);
    FKeyword = R.Text(kKeyword);
    FPager = R.Trimmed(kPager);
    FOu = R.Text(kOu);
    FO = R.Text(kO);
    FStreet = R.Text(kStreet);
    FPOBox = R.Text(kPostOfficeBox);
    FPostalCode = R.Text(kPostalCode);
    FPostalAddress = R.Text(kPostalAddress);
    FC = R.Text(kC);
    FNotes = R.Text(kNotes);
    FTitle = R.Text(kTitle);
    FMsgAddress = R.Trimmed(kMessageAddress);
    // 3.
    FMappedAgentName = View.GetMappedAgent(Source, FRecID);
    // 4.
    FRoom = R.Text(kRoom);
    for (int i = 0; i < 10; ++i)
        FUfCustomField[i] = R.Text(kUfCustomField1 + i);
    FDirectory = R.Text(kDirectory);
    FRole = R.Text(kRole);
    for (int i = 0; i < 6; ++i)
        FField[i] = R.Text(kField1 + i);
    FPersonalVoiceMail = R.Text(kPersonalVoiceMail);
    // 7.
    const QString line = R.Text(kLineStatus);
    FLineStatus = line == QLatin1StringView("idle") ? lsIdle : line == QLatin1StringView("busy") ? lsBusy : lsUnknown;
}

TPerson::~TPerson() = default;

QString TPerson::GetDisplayText() const
{
    return GivenName() + QLatin1Char(' ') + SurName();
}

QString TPerson::UfCustomField(int N) const
{
    return N >= 1 && N <= 10 ? FUfCustomField[N - 1] : QString();
}

QString TPerson::Field(int N) const
{
    return N >= 1 && N <= 6 ? FField[N - 1] : QString();
}

TADPerson::TADPerson(const TKeyValueList& L, const TAgentUserView& View) : TADPerson(TPersonReader(L), View, dsAD) {}

TADPerson::TADPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source)
    : TPerson(R, View, Source)
{
    FManager = R.Text(kManager);
    FOffice = R.Text(kOffice);
    FRegion = R.Text(kRegion);
    FSecretaryPhone = R.Trimmed(kSecretaryPhone);
}

TPhonebookPerson::TPhonebookPerson(const TKeyValueList& L, const TAgentUserView& View)
    : TPerson(TPersonReader(L), View, dsPhoneBook)
{
    if (L.GetItemType(QStringLiteral("analyze_phone_number")) != itEmpty)
        FAnalyseNumbers = L.GetAsBool(QStringLiteral("analyze_phone_number"));
    else if (L.GetItemType(QStringLiteral("analyzePhoneNumber")) == itEmpty)
        FAnalyseNumbers = true;
    else
        FAnalyseNumbers = L.GetAsInteger(QStringLiteral("analyzePhoneNumber")) > 0;
}

TCasBasePerson::TCasBasePerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source)
    : TADPerson(R, View, Source)
{
}

TMarvinPerson::TMarvinPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(TPersonReader(L), View, dsMarvin) {}

TCmgPerson::TCmgPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(TPersonReader(L), View, dsCmg)
{
    FHasExtendedInfo = false;
}

TTelepoPerson::TTelepoPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasBasePerson(TPersonReader(L), View, dsTelepo)
{
}

TOCSPerson::TOCSPerson(const TKeyValueList& L, const TAgentUserView& View) : TOCSPerson(TPersonReader(L), View) {}

TOCSPerson::TOCSPerson(const TPersonReader& R, const TAgentUserView& View) : TADPerson(R, View, dsOCS)
{
    FSipUri = R.Text(kSipUri);
    FInactiveTimePeriod = R.Text(kInactiveTimePeriod);
}

TQxPerson::TQxPerson(const TKeyValueList& L, const TAgentUserView& View) : TQxPerson(TPersonReader(L), View) {}

TQxPerson::TQxPerson(const TPersonReader& R, const TAgentUserView& View) : TPerson(R, View, dsAgent)
{
    const QString att = View.AttendanceSystem;
    const TPersonDataSource attSource = att.isEmpty() ? dsAD : PersonSourceFromName(att);
    FWorklevel = StringToWorkLevel(R.Text(kWorkLevel));
    FCustomWLDBName = R.Text(kCustomWorklevel);
    FCustomWLGuiDesc = R.Text(kCustomWorklevelGuiDesc);
    FAgentStatus = R.Text(kAgentStatus);
    if (attSource == dsTelepo)
        FPreferredNumber = R.Text(kAgentPhoneNumber);
    FIsRegistered = R.IsOne(kIsRegistered);
    for (int f = 0; f < LoginFlagCount; ++f)
        if (R.IsOne(FirstLoginFlag + f))
            FLoggedIn |= std::uint32_t(1) << f;
    FGuiType = R.Text(kGuiType);
    if (const auto* mapping = View.GetAgentMapping(FRecID)) {
        FAgentMapping = *mapping;
        FCasId = mapping->value(PersonSourceName(attSource));
    }
    FMappedSource = dsUnknown;
}

bool TQxPerson::LoggedIn(const QString& Key) const
{
    for (int f = 0; f < LoginFlagCount; ++f)
        if (Key == QLatin1StringView(KeyNames[FirstLoginFlag + f]))
            return (FLoggedIn & (std::uint32_t(1) << f)) != 0;
    return false;
}

std::unique_ptr<TPerson> CreatePerson(TPersonDataSource Source, const TKeyValueList& APIList,
                                      const TAgentUserView& View)
{
    switch (Source) {
    case dsAgent: return std::make_unique<TQxPerson>(APIList, View);
    case dsPhoneBook: return std::make_unique<TPhonebookPerson>(APIList, View);
    case dsOCS: return std::make_unique<TOCSPerson>(APIList, View);
    case dsMarvin: return std::make_unique<TMarvinPerson>(APIList, View);
    case dsCmg: return std::make_unique<TCmgPerson>(APIList, View);
    case dsTelepo: return std::make_unique<TTelepoPerson>(APIList, View);
    case dsUnknown:
    case dsAD:
    case dsDomain: break;
    }
    return std::make_unique<TADPerson>(APIList, View);
}
