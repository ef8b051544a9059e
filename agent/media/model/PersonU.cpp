/*
 * Turns a key-value record from the server into a person object of the class that fits its source.
 * CreatePerson picks the class, and the constructors then run from the base down: TPerson reads
 * the common fields, the record id and the key, and the derived classes add or replace what their
 * source needs. The user's view supplies the agent mappings and the attendance system name. The
 * source name table links the words used in the protocol and in the mappings to the enum values.
 */
#include "agent/media/model/PersonU.h"

#include "agent/core/protocol/VevodavevAPIU.h"

#include "QxCommon/SysUtilsU.h"

#include <array>

namespace {

// The position in this table is the numeric value of the source. PersonSourceName and
// PersonSourceFromName both cast between the two, so the order here must match TPersonDataSource,
// and a new source needs its word at the matching place.
const std::array<const char*, 9> SourceNames = {"", "agent", "phonebook", "ad", "ocs", "marvin", "cmg", "telepo",
                                                "domain"};

QString Text(const TKeyValueList& L, const char* Key)
{
    return L.GetAsString(QLatin1StringView(Key));
}

QString Trimmed(const TKeyValueList& L, const char* Key)
{
    return Trim(L.GetAsString(QLatin1StringView(Key)));
}

// The source number in front keeps equal record ids from different sources apart: record 42 of a
// source numbered 3 gets the key "3|42".
QString KeyOf(TPersonDataSource Source, const QString& RecordId)
{
    return QString::number(static_cast<int>(Source)) + QLatin1Char('|') + RecordId;
}

// Key prefix: the classes between the directory person and the three attendance classes keep
// the directory person's.
QString ReadRecordId(const TKeyValueList& L)
{
    return L.GetAsLiteral(QStringLiteral("recordId"));
}

} // namespace

QString PersonSourceName(TPersonDataSource Source)
{
    // The cast to an unsigned type lets one comparison catch both ends: a negative value becomes a
    // huge index and gives an empty string, like one past the table.
    const auto i = static_cast<std::size_t>(Source);
    return i < SourceNames.size() ? QString::fromLatin1(SourceNames[i]) : QString();
}

TPersonDataSource PersonSourceFromName(const QString& Word)
{
    for (std::size_t i = 0; i < SourceNames.size(); ++i)
        if (Word == QLatin1StringView(SourceNames[i]))
            return static_cast<TPersonDataSource>(i);
    // An unknown word is treated as the directory, so callers get a usable source but cannot tell
    // from the result that the word was not recognised.
    return dsAD;
}

TPerson::TPerson(const TKeyValueList& L, const TAgentUserView& View, TPersonDataSource Source)
    : TQxObject(QString(), QString(), nullptr, QString(), true), FSource(Source)
{
    // 1. The record id is the one read that must be there.
    FRecID = ReadRecordId(L);
    // Unknown and domain persons are keyed as directory persons, so one record id gives the same
    // key from any of these three sources. FSource and the mapped agent lookup further down still
    // use the source as passed in. FRecID must be read before this line, since the key is built
    // from it.
    TQxObject::SetDBName(KeyOf(Source == dsUnknown || Source == dsDomain ? dsAD : Source, FRecID));
    // 2.
    FGivenName = Text(L, "givenName");
    FSurName = Text(L, "sn");
    FUid = Text(L, "uid");
    FMail = Text(L, "mail");
    FCn = Text(L, "cn");
    FPhone = Trimmed(L, "telephoneNumber");
    FMobile = Trimmed(L, "mobile");
    FHomePhone = Trimmed(L, "homePhone");
    FExchange = Trimmed(L, "exchange");
    FExtension = Trimmed(L, "extension");
    FFax = Trimmed(L, "facsimilePhoneNumber");
    FAltAnswPoint1 = Trimmed(L, "altAnswPoint1");
    FAltAnswPoint2 = Trimmed(L, "altAnswPoint2");
    FPreferredNumber = Text(L, "preferredNumber");
    FExnComplNum = Trimmed(L, "extensionCompleteNumber");
    FKeyword = Text(L, "keyword");
    FPager = Trimmed(L, "pager");
    FOu = Text(L, "ou");
    FO = Text(L, "o");
    FStreet = Text(L, "street");
    FPOBox = Text(L, "postOfficeBox");
    FPostalCode = Text(L, "postalCode");
    FPostalAddress = Text(L, "postalAddress");
    FC = Text(L, "c");
    FNotes = Text(L, "notes");
    FTitle = Text(L, "title");
    FMsgAddress = Trimmed(L, "messageAddress");
    // 3.
    FMappedAgentName = View.GetMappedAgent(Source, FRecID);
    // 4.
    FRoom = Text(L, "room");
    // The names in the record count from 1 while the array counts from 0, so ufCustomField1 lands
    // in element 0 and ufCustomField10 in element 9. UfCustomField and Field undo this shift, and
    // give an empty string for a number out of range.
    for (int i = 0; i < 10; ++i)
        FUfCustomField[i] = L.GetAsString(QStringLiteral("ufCustomField%1").arg(i + 1));
    FDirectory = Text(L, "directory");
    FRole = Text(L, "role");
    for (int i = 0; i < 6; ++i)
        FField[i] = L.GetAsString(QStringLiteral("field%1").arg(i + 1));
    FPersonalVoiceMail = Text(L, "personalVoiceMail");
    // 7.
    const QString line = Text(L, "lineStatus");
    // Only the exact words idle and busy are recognised; any other text becomes lsUnknown.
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

TADPerson::TADPerson(const TKeyValueList& L, const TAgentUserView& View) : TADPerson(L, View, dsAD) {}

TADPerson::TADPerson(const TKeyValueList& L, const TAgentUserView& View, TPersonDataSource Source)
    : TPerson(L, View, Source)
{
    FManager = Text(L, "manager");
    FOffice = Text(L, "office");
    FRegion = Text(L, "region");
    FSecretaryPhone = Trimmed(L, "secretaryPhone");
}

TPhonebookPerson::TPhonebookPerson(const TKeyValueList& L, const TAgentUserView& View)
    : TPerson(L, View, dsPhoneBook)
{
    // The analyze_phone_number item wins whenever it is present and is read as a boolean.
    // Otherwise analyzePhoneNumber is read as a number, where 1 gives true and 0 or less gives
    // false. With neither item in the record, numbers are analysed.
    if (L.GetItemType(QStringLiteral("analyze_phone_number")) != itEmpty)
        FAnalyseNumbers = L.GetAsBool(QStringLiteral("analyze_phone_number"));
    else if (L.GetItemType(QStringLiteral("analyzePhoneNumber")) == itEmpty)
        FAnalyseNumbers = true;
    else
        FAnalyseNumbers = L.GetAsInteger(QStringLiteral("analyzePhoneNumber")) > 0;
}

TCasBasePerson::TCasBasePerson(const TKeyValueList& L, const TAgentUserView& View, TPersonDataSource Source)
    : TADPerson(L, View, Source)
{
}

TMarvinPerson::TMarvinPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(L, View, dsMarvin) {}

TCmgPerson::TCmgPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(L, View, dsCmg)
{
    // Set in the body, after the TCasPerson constructor has run, so false is the final value
    // whatever the base chose.
    FHasExtendedInfo = false;
}

TTelepoPerson::TTelepoPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasBasePerson(L, View, dsTelepo)
{
}

TOCSPerson::TOCSPerson(const TKeyValueList& L, const TAgentUserView& View) : TADPerson(L, View, dsOCS)
{
    FSipUri = Text(L, "sipUri");
    FInactiveTimePeriod = Text(L, "inactiveTimePeriod");
}

TQxPerson::TQxPerson(const TKeyValueList& L, const TAgentUserView& View) : TPerson(L, View, dsAgent)
{
    const QString att = View.AttendanceSystem;
    // An empty system name means the directory, without a table lookup. This source decides both
    // the phone number below and the key under which FCasId is looked up.
    const TPersonDataSource attSource = att.isEmpty() ? dsAD : PersonSourceFromName(att);
    FWorklevel = StringToWorkLevel(Text(L, "workLevel"));
    FCustomWLDBName = Text(L, "customWorklevel");
    FCustomWLGuiDesc = Text(L, "customWorklevelGuiDesc");
    FAgentStatus = Text(L, "agentStatus");
    // This replaces the preferredNumber value that the TPerson constructor has already read; for
    // other attendance systems that value stays.
    if (attSource == dsTelepo)
        FPreferredNumber = Text(L, "agentPhoneNumber");
    // The type is tested first, so the integer read happens only for a numeric item. A missing
    // item, a text or a number other than 1 leaves the person unregistered.
    FIsRegistered = L.GetItemType(QStringLiteral("isRegistered")) == itNum
                    && L.GetAsInteger(QStringLiteral("isRegistered")) == 1;
    static const char* const flags[] = {
        "loggedInEmailIncPush",   "loggedInCallIncPull",    "loggedInCallIncExn",   "loggedInCallOutPush",
        "loggedInChatIncPush",    "loggedInCallCampPull",   "loggedInCallCampDialer", "loggedInCallIncInquiry",
        "loggedInEmailIncPull",   "loggedInCallIncPush",    "loggedInCallOutPull",  "loggedInCallCampPush",
        "loggedInChatIncPull"};
    // Each listed flag gets an entry. Only the raw text "1" counts as logged in, so anything else
    // is stored as false.
    for (const char* f : flags)
        FLoggedIn.insert(QLatin1StringView(f), L.GetAsRaw(QLatin1StringView(f)) == QLatin1StringView("1"));
    FGuiType = Text(L, "guiType");
    // FRecID was filled by the TPerson constructor, so it can be used here. Without a mapping for
    // this agent both fields keep their defaults. With attendance system "cmg" FCasId is the
    // mapping's entry for "cmg"; with an unrecognised name it is the directory's entry.
    if (const auto* mapping = View.GetAgentMapping(FRecID)) {
        FAgentMapping = *mapping;
        FCasId = mapping->value(PersonSourceName(attSource));
    }
    FMappedSource = dsUnknown;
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
    // These sources, and a value outside the enum, fall through to the directory class. The
    // two-argument TADPerson constructor passes dsAD on, so a person made here for dsUnknown or
    // dsDomain has dsAD as its source.
    case dsUnknown:
    case dsAD:
    case dsDomain: break;
    }
    return std::make_unique<TADPerson>(APIList, View);
}
