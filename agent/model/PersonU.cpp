#include "agent/model/PersonU.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/DisplayTextsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/MailClassesU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <typeinfo>

namespace {

const std::array<const char*, 9> SourceNames = {"", "agent", "phonebook", "ad", "ocs", "marvin", "cmg", "telepo",
                                                "domain"};

const std::array<const char*, 7> TokenWire = {"",
                                              "in-a-meeting",
                                              "in-a-conference",
                                              "on-the-phone",
                                              "out-of-office",
                                              "urgent-interruptions-only",
                                              "off-work"};
const std::array<const char*, 7> TokenTexts = {"",
                                               "In a meeting",
                                               "In a conference",
                                               "In a call",
                                               "Out of office",
                                               "Urgent interruptions only",
                                               "Off work"};
const std::array<const char*, PhoneBookCaptionCount> Captions = {
    "Common Name", "Surname", "First name", "Telephone number", "Mobile", "Home",
    "Exchange", "Fax", "Email", "Notes", "Pager", "Title",
    "Street", "PO Box", "Postal code", "Town", "Photo", "User ID",
    "Company/Organisation", "Department", "Country"};
const std::array<const char*, 4> CalendarStateTexts = {"Free", "Busy", "Tentative", "Out of office"};

bool IsBlankOrControl(QChar C)
{
    return C.unicode() >= 1 && C.unicode() <= 32;
}

// Delimited text as the attribute lists write lists: parts at Delimiter, a part in double quotes
// kept whole ("" inside it is one quote). With BlanksSeparate, blanks and control characters also
// end a part; a delimiter at the very end adds an empty part.
QStringList SplitDelimited(const QString& Text, QChar Delimiter, bool BlanksSeparate)
{
    QStringList out;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(Text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString part;
        if (Text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (Text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && Text[i + 1] == QLatin1Char('"')) {
                        part += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += Text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && Text[i] != Delimiter && !(BlanksSeparate && IsBlankOrControl(Text[i])))
                ++i;
            part = Text.mid(start, i - start);
        }
        if (!BlanksSeparate) {
            // Up to the next delimiter: what follows a quoted part, and the blanks of a number.
            while (i < n && Text[i] != Delimiter)
                part += Text[i++];
            part = Trim(part);
        }
        out << part;
        skipBlanks();
        if (i < n && Text[i] == Delimiter) {
            if (i + 1 == n)
                out << QString();
            ++i;
            skipBlanks();
        }
    }
    return out;
}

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

QString LineStatusName(TLineStatus Status)
{
    switch (Status) {
    case lsIdle: return QStringLiteral("idle");
    case lsBusy: return QStringLiteral("busy");
    case lsUnknown: break;
    }
    return QString();
}

QString PresenceTokenText(TPresenceToken Token)
{
    const auto i = static_cast<std::size_t>(Token);
    return i < TokenTexts.size() ? QString::fromLatin1(TokenTexts[i]) : QString();
}

TPresenceToken PresenceTokenFromWire(const QString& Wire)
{
    for (std::size_t i = 1; i < TokenWire.size(); ++i)
        if (Wire == QLatin1StringView(TokenWire[i]))
            return static_cast<TPresenceToken>(i);
    return ptUnknown;
}

QString PhoneBookCaption(int Index)
{
    return Index >= 0 && Index < PhoneBookCaptionCount ? QString::fromLatin1(Captions[Index]) : QString();
}

bool IsPhoneNumberText(const QString& Text)
{
    const QString t = Trim(Text);
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        const bool ok = u == 8 || u == '\n' || u == '\r' || u == ' ' || u == '#' || u == '(' || u == ')' || u == '*'
                        || u == '+' || u == '-' || (u >= '0' && u <= '9');
        if (!ok)
            return false;
    }
    return true;
}

bool IsCallableNumber(const QString& Text)
{
    return !Text.isEmpty() && IsPhoneNumberText(Text);
}

void AddPhoneEntries(TPhoneList& List, const QString& Key, TDirectoryFieldID FieldId, const QString& Value)
{
    if (!Value.contains(QLatin1Char(';'))) {
        const auto it = std::find_if(List.begin(), List.end(), [&](const TPhoneEntry& e) { return e.Name == Key; });
        if (Value.isEmpty()) {
            if (it != List.end())
                List.erase(it);
        } else if (it != List.end()) {
            it->Value = Value;
            it->FieldId = FieldId;
        } else {
            List.append({Key, Value, FieldId});
        }
        return;
    }
    // Numbers hold blanks ("+46 8 555 0101"): only ";" separates them.
    for (const QString& part : SplitDelimited(Value, QLatin1Char(';'), false)) {
        const QString number = Trim(part);
        if (!number.isEmpty())
            List.append({Key, number, FieldId});
    }
}

void ReplacePhoneEntries(TPhoneList& List, const QString& Key, TDirectoryFieldID FieldId, const QString& Value)
{
    List.removeIf([&](const TPhoneEntry& e) { return e.Name == Key; });
    AddPhoneEntries(List, Key, FieldId, Value);
}

QString LyncCalendarStateText(TLyncCalendarState State)
{
    const auto i = static_cast<std::size_t>(State);
    return i < CalendarStateTexts.size() ? QString::fromLatin1(CalendarStateTexts[i]) : QString();
}

namespace {

bool OnSameDay(TDateTime A, TDateTime B)
{
    return std::floor(A) == std::floor(B);
}

} // namespace

TLyncCalendarInfo::TLyncCalendarInfo(const QString& State, TDateTime StartTime, int DurationMinutes)
    : FState(State == QLatin1StringView("F")   ? csFree
             : State == QLatin1StringView("B") ? csBusy
             : State == QLatin1StringView("T") ? csTentative
                                               : csOutOfOffice),
      FStartTime(StartTime), FDurationMinutes(DurationMinutes)
{
}

TDateTime TLyncCalendarInfo::EndTime() const
{
    return IncMinute(FStartTime, FDurationMinutes);
}

QString TLyncCalendarInfo::ToStringWithDateCorrelation(TDateTime CorrelationDate) const
{
    auto text = [&](TDateTime t) {
        return OnSameDay(t, CorrelationDate) ? FormatDateTime(QStringLiteral("t"), t)
                                             : FormatDateTime(QStringLiteral("ddd t"), t);
    };
    return text(FStartTime) + QStringLiteral(" - ") + text(EndTime()) + QLatin1Char(' ') + LyncCalendarStateText(FState);
}

QString TLyncCalendarInfo::ToString(TDateTime Now) const
{
    auto text = [&](TDateTime t) {
        return OnSameDay(t, Now) ? FormatDateTime(QStringLiteral("t"), t) : FormatDateTime(QStringLiteral("ddddd t"), t);
    };
    return text(FStartTime) + QStringLiteral(" - ") + text(EndTime()) + QLatin1Char(' ') + LyncCalendarStateText(FState);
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
    // 5. The callable numbers, in the order they are offered.
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("preferredNumber"), fiPreferredNumber, FPreferredNumber);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("extension"), fiExtension, FExtension);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("telephoneNumber"), fiPhone, FPhone);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("altAnswPoint1"), fiAltAnswPoint1, FAltAnswPoint1);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("altAnswPoint2"), fiAltAnswPoint2, FAltAnswPoint2);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("mobile"), fiMobile, FMobile);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("exchange"), fiExchange, FExchange);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("pager"), fiPager, FPager);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("homePhone"), fiHomePhone, FHomePhone);
    if (View.CallToVoiceMail)
        AddPhoneEntries(FPhoneNumbers, QStringLiteral("personalVoiceMail"), fiPersonalVoiceMail, FPersonalVoiceMail);
    // 6. A part that names no field marks the presence secret.
    const QString secret = R.Text(kSecretFields);
    if (!secret.isEmpty())
        for (const QString& part : SplitDelimited(secret, QLatin1Char(';'), true)) {
            const TDirectoryFieldID id = StringToDirectoryFieldID(part);
            FSecretFields.Include(id < DirectoryFieldCount && !part.isEmpty() ? id : fiPresence);
        }
    // 7.
    const QString line = R.Text(kLineStatus);
    FLineStatus = line == QLatin1StringView("idle") ? lsIdle : line == QLatin1StringView("busy") ? lsBusy : lsUnknown;
}

TPerson::TPerson(const QString& RecordId, TPersonDataSource Source)
    : TQxObject(QString(), RecordId, nullptr, QString(), true), FRecID(RecordId), FSource(Source)
{
}

std::unique_ptr<TPerson> TPerson::CreateWithId(const QString& RecordId)
{
    return std::unique_ptr<TPerson>(new TPerson(RecordId, dsUnknown));
}

TPerson::~TPerson() = default;

QString TPerson::GetDisplayText() const
{
    return GivenName() + QLatin1Char(' ') + SurName();
}

bool TPerson::CanReceiveCall() const
{
    if (LineStatus() == lsBusy)
        return false;
    return std::any_of(FPhoneNumbers.cbegin(), FPhoneNumbers.cend(),
                       [](const TPhoneEntry& e) { return IsCallableNumber(e.Value); });
}

bool TPerson::CanReceiveMail() const
{
    const QString m = Mail();
    return !m.isEmpty() && IsValidMailAddress(m);
}

QString TPerson::PresenceDisplayStopTime() const
{
    const TPresenceData* p = Presence();
    return p ? p->DisplayStopTimefromDBTime() : QString();
}

QString TPerson::PresenceStopTime() const
{
    const TPresenceData* p = Presence();
    return p ? p->StopTime() : QString();
}

QString TPerson::PresenceComment() const
{
    const TPresenceData* p = Presence();
    return p ? p->Comment() : QString();
}

QString TPerson::DisplayTime(bool LongForm) const
{
    const TPresenceData* p = Presence();
    if (!p || p->StopTime().isEmpty())
        return QString();
    TDateTime t = 0;
    if (!TryDBDateTimeStrToDateTime(p->StopTime(), t))
        return QString();
    const bool longForm = LongForm || !OnSameDay(t, Now());
    return FormatDateTime(longForm ? QStringLiteral("yyyy-mm-dd hh:nn") : QStringLiteral("hh:nn"), t);
}

void TPerson::SetPreferredNumberAndPhone(const QString& Number)
{
    if (Number.isEmpty())
        return;
    FPreferredNumber = Number;
    ReplacePhoneEntries(FPhoneNumbers, QStringLiteral("preferredNumber"), fiPreferredNumber, Number);
    FPhone = Number;
    ReplacePhoneEntries(FPhoneNumbers, QStringLiteral("telephoneNumber"), fiPhone, Number);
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
    if (R.IsNumber(kPresenceId))
        FPresence = std::make_unique<TPresenceData>(R.Integer(kPresenceId), R.Text(kPresenceGuiDesc),
                                                    R.Text(kPresenceComment), R.Text(kPresenceStopTime), 0,
                                                    R.IsOne(kForwarded));
    else
        FPresence = std::make_unique<TPresenceData>(-1, QString(), QString(), QString(), 0, false);
}

TCasBasePerson::~TCasBasePerson() = default;

TCasPerson::TCasPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source)
    : TCasBasePerson(R, View, Source)
{
    FPresence->SetOnlineState(FPresence->PresenceType() == -1 ? osAvailable : osAway);
}

void TCasPerson::ParseKeywords(const QString& Text)
{
    FKeywordList = Text.split(QLatin1Char(';'));
}

TMarvinPerson::TMarvinPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(TPersonReader(L), View, dsMarvin)
{
    ParseKeywords(FKeyword);
}

void TMarvinPerson::ParseKeywords(const QString& Text)
{
    FKeywordList.clear();
    QString current;
    auto end = [&] {
        if (current.isEmpty())
            return;
        if (current.startsWith(QLatin1Char('!')))
            FKeywordList.prepend(current.remove(QLatin1Char('!')));
        else
            FKeywordList.append(current);
        current.clear();
    };
    for (const QChar c : Text) {
        if (c == QLatin1Char('|'))
            end();
        else if (!(c.isSpace() && current.isEmpty()))
            current += c;
    }
    end();
}

TCmgPerson::TCmgPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(TPersonReader(L), View, dsCmg)
{
    ParseKeywords(FKeyword);
    FHasExtendedInfo = false;
    if (FPresence->PresenceType() != -1) {
        const QString mapped =
            View.MappedGuiName(QString::number(FPresence->PresenceType()), FPresence->Forwarded());
        if (!mapped.isEmpty())
            FPresence->SetPresenceGuiName(mapped);
    }
    FAggregatedPresenceStatus = FPresence->PresenceGuiName();
    FAggregatedPresenceStopTime = FPresence->StopTime();
}

QString TCmgPerson::PresenceDisplayStopTime() const
{
    return FPresence ? FPresence->DisplayTimeAsStopTimefromDBTime(FAggregatedPresenceStopTime) : QString();
}

void TCmgPerson::UpdateFromPerson(const TPerson& Person)
{
    FAggregatedPresenceStatus = Person.AggregatedPresenceStatus();
    FAggregatedPresenceStopTime = Person.AggregatedPresenceStopTime();
}

TTelepoPerson::TTelepoPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasBasePerson(TPersonReader(L), View, dsTelepo)
{
    if (L.GetAsString(QStringLiteral("presenceToken")) == QLatin1StringView("on-the-phone"))
        FPresenceToken = ptOnThePhone;
    if (FPresence->PresenceType() == -1)
        FPresence.reset();
    else
        FPresence->SetOnlineState(FPresenceToken == ptOnThePhone ? osBusy
                                  : FPresence->Forwarded()       ? osNoDisturb
                                                                 : osAvailable);
}

TOCSPerson::TOCSPerson(const TKeyValueList& L, const TAgentUserView& View) : TOCSPerson(TPersonReader(L), View) {}

TOCSPerson::TOCSPerson(const TPersonReader& R, const TAgentUserView& View) : TADPerson(R, View, dsOCS)
{
    FSipUri = R.Text(kSipUri);
    FInactiveTimePeriod = R.Text(kInactiveTimePeriod);
    FCalendarData = R.Text(kCalendarStateCurrent);
    while (FCalendarData.endsWith(QLatin1Char(';')))
        FCalendarData.chop(1);
    FPresenceToken = PresenceTokenFromWire(R.Text(kPresenceToken));
    if (R.IsNumber(kPresenceId)) {
        const int type = R.Integer(kPresenceId);
        FPresence = std::make_unique<TPresenceData>(type, R.Text(kPresenceGuiDesc), R.Text(kPresenceComment),
                                                    QString(), 0);
        const TOnlineState state = type < 3000    ? osOffline
                                   : type < 4500  ? osAvailable
                                   : type < 6000  ? osInactive
                                   : type < 7500  ? osBusy
                                   : type < 9000  ? osBusyInactive
                                   : type < 12000 ? osNoDisturb
                                   : type < 15000 ? osBeRightBack
                                   : type < 18000 ? osAway
                                                  : osOffline;
        FPresence->SetOnlineState(state);
    }
}

TOCSPerson::~TOCSPerson() = default;

QString TOCSPerson::OnlineStateDescription() const
{
    return FPresence ? OnlineStateText(FPresence->OnlineState()) : QString();
}

QString TOCSPerson::InactiveTimePeriod() const
{
    bool ok = false;
    int m = FInactiveTimePeriod.toInt(&ok);
    if (!ok)
        m = 0;
    if (FPresence) {
        const TOnlineState s = FPresence->OnlineState();
        if (s == osInactive || s == osBeRightBack || s == osAway || s == osBusyInactive)
            m += 5;
    }
    if (m <= 0)
        return QString();
    m = std::max(5, m - m % 5);
    auto unit = [](int n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
    };
    QString amount;
    if (m < 60)
        amount = QString::number(m) + QStringLiteral(" minutes");
    else if (m < 24 * 60)
        amount = unit(m / 60, "hour", "hours");
    else if (m < 7 * 24 * 60)
        amount = unit(m / (24 * 60), "day", "days");
    else
        amount = unit(m / (7 * 24 * 60), "week", "weeks");
    return QStringLiteral("Contact has been away for ") + amount + QLatin1Char('.');
}

std::vector<TLyncCalendarInfo> TOCSPerson::CalendarDataAsList() const
{
    std::vector<TLyncCalendarInfo> out;
    if (FCalendarData.isEmpty())
        return out;
    for (const QString& part : FCalendarData.split(QLatin1Char(';'))) {
        const QStringList f = part.split(QLatin1Char(','));
        const QString state = part.left(1);
        const QString start = f.value(1);
        QDateTime utc = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm"));
        bool durationOk = false;
        const int duration = f.value(2).toInt(&durationOk);
        if (!utc.isValid() || !durationOk || f.size() < 3) {
            Log(TLogType::Error, ClassName(), QStringLiteral("CalendarDataAsList"),
                QStringLiteral("Failed to convert ") + start + QStringLiteral("to a valid date"));
            continue;
        }
        utc.setTimeZone(QTimeZone::utc());
        out.emplace_back(state, QDateTimeToDateTime(utc.toLocalTime()), duration);
    }
    return out;
}

QString TOCSPerson::CurrentCalendar() const
{
    return CurrentCalendarAt(Now());
}

QString TOCSPerson::CurrentCalendarAt(TDateTime NowTime) const
{
    const TDateTime tomorrow = NowTime + 1.0;
    const TDateTime dayAfter = NowTime + 2.0;
    QString today, second, third;
    auto touches = [](const TLyncCalendarInfo& e, TDateTime day) {
        const TDateTime start = e.StartTime(), end = e.EndTime();
        return (OnSameDay(start, day) || start <= day) && (OnSameDay(end, day) || end >= day);
    };
    for (const TLyncCalendarInfo& e : CalendarDataAsList()) {
        if (e.State() == csFree || e.EndTime() <= NowTime)
            continue;
        if (OnSameDay(e.StartTime(), NowTime) || e.StartTime() < NowTime)
            today += QStringLiteral("\n\r") + e.ToStringWithDateCorrelation(NowTime);
        if (touches(e, tomorrow))
            second += QStringLiteral("\n\r") + e.ToStringWithDateCorrelation(tomorrow);
        if (touches(e, dayAfter))
            third += QStringLiteral("\n\r") + e.ToStringWithDateCorrelation(dayAfter);
    }
    auto block = [](const QString& heading, const QString& lines) {
        return lines.isEmpty() ? QString() : heading + QStringLiteral("\n\r") + Trim(lines);
    };
    QString weekday = FormatDateTime(QStringLiteral("dddd"), dayAfter);
    if (!weekday.isEmpty())
        weekday[0] = weekday[0].toUpper();
    const QString first = Trim(block(QStringLiteral("Today"), today) + QStringLiteral("\n\r")
                               + block(QStringLiteral("Tomorrow"), second));
    return Trim(first + QStringLiteral("\n\r") + block(weekday, third));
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
    if (R.IsNumber(kPresenceId)) {
        const int type = R.Integer(kPresenceId);
        if (type < 1)
            FPresence = std::make_unique<TPresenceData>(-1, QString(), QString(), QString(), 0);
        else
            FPresence = std::make_unique<TPresenceData>(type, R.Text(kPresenceGuiDesc), R.Text(kPresenceComment),
                                                        R.Text(kPresenceStopTime), 0);
        FPresence->SetOnlineState(!FIsRegistered                                        ? osOffline
                                  : FAgentStatus == QLatin1StringView("paused") ? osAway
                                  : FAgentStatus == QLatin1StringView("ready")  ? osAvailable
                                                                                : osBusy);
    }
    for (int f = 0; f < LoginFlagCount; ++f)
        if (R.IsOne(FirstLoginFlag + f))
            FLoggedIn |= std::uint32_t(1) << f;
    FGuiType = R.Text(kGuiType);
    if (const auto* mapping = View.GetAgentMapping(FRecID))
        FAgentMapping = std::make_unique<TAgentMapping>(FRecID, *mapping);
    FCasId = GetAgentCasId(attSource);
    FMappedSource = dsUnknown;
    if (FIsRegistered)
        FPhoneNumbers.prepend({QStringLiteral("agentName"), FRecID, fiUserID});
}

TQxPerson::~TQxPerson() = default;

QString TQxPerson::GetAgentCasId(TPersonDataSource Source) const
{
    return FAgentMapping ? FAgentMapping->Id(PersonSourceName(Source)) : QString();
}

QString TQxPerson::CasPresenceUid() const
{
    switch (FMappedSource) {
    case dsOCS: return FCasPerson ? FCasPerson->PresenceUid() : QString();
    case dsMarvin:
    case dsCmg:
    case dsTelepo: return FCasId;
    default: return QString();
    }
}

TPresenceData* TQxPerson::Presence() const
{
    const bool ownEmpty = !FPresence || FPresence->PresenceType() == -1;
    if (FCasPerson) {
        const TPersonDataSource s = FCasPerson->Source();
        const TPresenceData* cas = FCasPerson->Presence();
        if ((s == dsMarvin || s == dsCmg || s == dsTelepo) && !FIsRegistered && ownEmpty && cas
            && cas->PresenceType() != -1)
            return FCasPerson->Presence();
        if ((s == dsOCS || s == dsTelepo) && !FIsRegistered)
            return FCasPerson->Presence();
    }
    return FPresence.get();
}

bool TQxPerson::LoggedIn(const QString& Key) const
{
    for (int f = 0; f < LoginFlagCount; ++f)
        if (Key == QLatin1StringView(KeyNames[FirstLoginFlag + f]))
            return (FLoggedIn & (std::uint32_t(1) << f)) != 0;
    return false;
}

TQxDomainPerson::TQxDomainPerson(const QString& DBName, const QString& GuiName, const QString& InquiryInfoText)
    : TPerson(DBName, dsDomain)
{
    FGivenName = GuiName;
    FSurName = InquiryInfoText;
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

TAgentMapping::TAgentMapping(const QString& AgentName) : TQxObject(QString(), AgentName, nullptr, AgentName, false) {}

TAgentMapping::TAgentMapping(const QString& AgentName, const QHash<QString, QString>& Ids) : TAgentMapping(AgentName)
{
    // Ordered by system name: a hash has no order of its own.
    QStringList names = Ids.keys();
    names.sort();
    for (const QString& n : names)
        SetId(n, Ids.value(n));
}

void TAgentMapping::CopyFromTemplate(const TQxObject& Template)
{
    TQxObject::CopyFromTemplate(Template);
    if (const auto* m = dynamic_cast<const TAgentMapping*>(&Template))
        FMappingList = m->FMappingList;
}

void TAgentMapping::SetId(const QString& CasType, const QString& UserId)
{
    const QString prefix = CasType + QLatin1Char('=');
    const auto it = std::find_if(FMappingList.begin(), FMappingList.end(),
                                 [&](const QString& l) { return l.startsWith(prefix); });
    if (UserId.isEmpty()) {
        if (it != FMappingList.end())
            FMappingList.erase(it);
    } else if (it != FMappingList.end()) {
        *it = prefix + UserId;
    } else {
        FMappingList << prefix + UserId;
    }
}

QString TAgentMapping::Id(const QString& CasType) const
{
    const QString prefix = CasType + QLatin1Char('=');
    for (const QString& l : FMappingList)
        if (l.startsWith(prefix))
            return l.mid(prefix.size());
    return QString();
}

QHash<QString, QString> TAgentMapping::Ids() const
{
    QHash<QString, QString> out;
    for (const QString& l : FMappingList)
        out.insert(l.section(QLatin1Char('='), 0, 0), l.section(QLatin1Char('='), 1));
    return out;
}

TAgentMappingList::TAgentMappingList()
{
    SetOwnsObjects(true);
}

TAgentMapping* TAgentMappingList::Mapping(const QString& AgentName) const
{
    for (int i = 0; i < Count(); ++i)
        if (Mapping(i)->DBName() == AgentName)
            return Mapping(i);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Copying, state transfer, the reads by class and agent merging.

namespace {

template <class T>
const T* As(const TPerson& P)
{
    return dynamic_cast<const T*>(&P);
}

bool SameClass(const TPerson& A, const TPerson& B)
{
    return typeid(A) == typeid(B);
}

std::unique_ptr<TPresenceData> CopyOf(const TPresenceData* P)
{
    return P ? std::make_unique<TPresenceData>(*P) : nullptr;
}

std::unique_ptr<TAgentMapping> CopyOfMapping(const TAgentMapping* M)
{
    if (!M)
        return nullptr;
    auto copy = std::make_unique<TAgentMapping>(M->DBName());
    copy->CopyFromTemplate(*M);
    return copy;
}

std::unique_ptr<TPerson> AsPerson(std::unique_ptr<TQxObject> O)
{
    return std::unique_ptr<TPerson>(static_cast<TPerson*>(O.release()));
}

} // namespace

TPerson::TPerson(const TPerson& Template, TCloneTag) : TQxObject(Template), FSource(Template.FSource) {}

std::unique_ptr<TQxObject> TPerson::Clone() const
{
    std::unique_ptr<TPerson> p(new TPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

std::unique_ptr<TPerson> TPerson::ClonePerson() const
{
    return AsPerson(Clone());
}

void TPerson::CopyFields(const TPerson& T)
{
    FGivenName = T.FGivenName;
    FSurName = T.FSurName;
    FMail = T.FMail;
    FPOBox = T.FPOBox;
    FPhone = T.FPhone;
    FOu = T.FOu;
    FO = T.FO;
    FStreet = T.FStreet;
    FMobile = T.FMobile;
    FC = T.FC;
    FPostalCode = T.FPostalCode;
    FHomePhone = T.FHomePhone;
    FNotes = T.FNotes;
    FCn = T.FCn;
    FUid = T.FUid;
    FTitle = T.FTitle;
    FExchange = T.FExchange;
    FFax = T.FFax;
    FPager = T.FPager;
    FPostalAddress = T.FPostalAddress;
    FRecID = T.FRecID;
    FExtension = T.FExtension;
    FExnComplNum = T.FExnComplNum;
    FKeyword = T.FKeyword;
    FRoom = T.FRoom;
    FAltAnswPoint1 = T.FAltAnswPoint1;
    FAltAnswPoint2 = T.FAltAnswPoint2;
    for (int i = 0; i < 10; ++i)
        FUfCustomField[i] = T.FUfCustomField[i];
    FDirectory = T.FDirectory;
    FRole = T.FRole;
    FPreferredNumber = T.FPreferredNumber;
    for (int i = 0; i < 6; ++i)
        FField[i] = T.FField[i];
    FPersonalVoiceMail = T.FPersonalVoiceMail;
    FAggregatedPresenceStatus = T.FAggregatedPresenceStatus;
    FAggregatedPresenceStopTime = T.FAggregatedPresenceStopTime;
    FPrimaryPhoneIndex = T.FPrimaryPhoneIndex;
    FSecretFields = T.FSecretFields;
    FPhoneNumbers = T.FPhoneNumbers;
    FLineStatus = T.FLineStatus;
    if (SameClass(*this, T)) {
        FMsgAddress = T.FMsgAddress;
        FMappedAgentName = T.FMappedAgentName;
        FMappedSource = T.FMappedSource;
        FPresenceComplete = T.FPresenceComplete;
    }
}

void TPerson::AssignState(const TPerson& Source)
{
    TPresenceData* own = Presence();
    const TPresenceData* theirs = Source.Presence();
    if (SameClass(*this, Source) && own && theirs)
        own->Assign(*theirs);
}

QString TPerson::GetStrValue(TDirectoryFieldID FieldId) const
{
    const TPresenceData* p = Presence();
    switch (FieldId) {
    case fiPresence:
        return p ? QStringLiteral("%1=%2").arg(int(p->OnlineState())).arg(OnlineStateText(p->OnlineState())) : QString();
    case fiGivenName: return GivenName();
    case fiSurName: return SurName();
    case fiStatus: return Status();
    case fiEmail: return Mail();
    case fiCommonName: return Cn();
    case fiUserID: return Uid();
    case fiKeyword: return Keyword();
    case fiPresenceMsg: return p ? p->Comment() : QString();
    case fiPresenceEnd: return p ? p->DisplayStopTimefromDBTime() : QString();
    case fiPhone: return FPhone;
    case fiMobile: return FMobile;
    case fiHomePhone: return FHomePhone;
    case fiExchange: return FExchange;
    case fiPager: return FPager;
    case fiOrgUnit: return FOu;
    case fiTitle: return FTitle;
    case fiOrg: return FO;
    case fiFax: return FFax;
    case fiStreet: return FStreet;
    case fiPOBox: return FPOBox;
    case fiPostalCode: return FPostalCode;
    case fiCountry: return FC;
    case fiPostalAddr: return FPostalAddress;
    case fiNotes: return FNotes;
    case fiExtension: return FExtension;
    case fiRoom: return FRoom;
    case fiAltAnswPoint1: return FAltAnswPoint1;
    case fiAltAnswPoint2: return FAltAnswPoint2;
    case fiDirectory: return FDirectory;
    case fiRole: return FRole;
    case fiPreferredNumber: return FPreferredNumber;
    case fiPersonalVoiceMail: return FPersonalVoiceMail;
    default: break;
    }
    if (FieldId >= fiUfCustomField1 && FieldId <= fiUfCustomField10)
        return FUfCustomField[FieldId - fiUfCustomField1];
    if (FieldId >= fiField1 && FieldId <= fiField6)
        return FField[FieldId - fiField1];
    // fiOffice, fiSecretary, fiRegion, fiManager (directory persons only), fiWorkLevel,
    // fiCustWorkLevel (agents only), fiSIPURI, fiSource, fiMsgAddress, fiSecondarySource.
    return QString();
}

std::unique_ptr<TQxObject> TADPerson::Clone() const
{
    std::unique_ptr<TADPerson> p(new TADPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TADPerson::CopyFields(const TPerson& Template)
{
    TPerson::CopyFields(Template);
    if (const auto* ad = As<TADPerson>(Template)) {
        FSecretaryPhone = ad->FSecretaryPhone;
        FManager = ad->FManager;
        FOffice = ad->FOffice;
        FRegion = ad->FRegion;
    }
}

QString TADPerson::GetStrValue(TDirectoryFieldID FieldId) const
{
    switch (FieldId) {
    case fiOffice: return FOffice;
    case fiSecretary: return FSecretaryPhone;
    case fiRegion: return FRegion;
    case fiManager: return FManager;
    default: return TPerson::GetStrValue(FieldId);
    }
}

std::unique_ptr<TQxObject> TPhonebookPerson::Clone() const
{
    std::unique_ptr<TPhonebookPerson> p(new TPhonebookPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TPhonebookPerson::CopyFields(const TPerson& Template)
{
    TPerson::CopyFields(Template);
    if (const auto* pb = As<TPhonebookPerson>(Template)) {
        SetDBName(pb->DBName());
        FAnalyseNumbers = pb->FAnalyseNumbers;
    }
}

bool TCasPerson::CanReceiveCall() const
{
    return TPerson::CanReceiveCall() && LineStatus() != lsBusy && (!FPresence || FPresence->PresenceType() == -1);
}

bool TCasPerson::CanReceiveCallThrough() const
{
    return FPresence && FPresence->PresenceType() >= 0 && TPerson::CanReceiveCall();
}

void TCasPerson::CopyCasFields(const TPerson& Template)
{
    if (!SameClass(*this, Template))
        return;
    const auto& cas = static_cast<const TCasPerson&>(Template);
    FPresence = CopyOf(cas.FPresence.get());
    FKeywordList = cas.FKeywordList;
}

std::unique_ptr<TQxObject> TMarvinPerson::Clone() const
{
    std::unique_ptr<TMarvinPerson> p(new TMarvinPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TMarvinPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    CopyCasFields(Template);
}

TCmgPerson::TCmgPerson(const TCmgPerson& Template, TCloneTag Tag) : TCasPerson(Template, Tag)
{
    FHasExtendedInfo = false;
}

std::unique_ptr<TQxObject> TCmgPerson::Clone() const
{
    std::unique_ptr<TCmgPerson> p(new TCmgPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TCmgPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    CopyCasFields(Template);
}

void TCmgPerson::AssignState(const TPerson& Source)
{
    TPerson::AssignState(Source);
    FAggregatedPresenceStatus = FPresence ? FPresence->PresenceGuiName() : QString();
    FAggregatedPresenceStopTime = FPresence ? FPresence->StopTime() : QString();
}

void TCmgPerson::AssignExtendedUserInfo(const TPerson& Source)
{
    FMail = Source.Mail();
    const auto* cas = As<TCasPerson>(Source);
    FKeywordList = cas ? cas->KeywordList() : QStringList();
    FHasExtendedInfo = true;
}

std::unique_ptr<TQxObject> TTelepoPerson::Clone() const
{
    std::unique_ptr<TTelepoPerson> p(new TTelepoPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TTelepoPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    const auto* t = As<TTelepoPerson>(Template);
    if (t && t->FPresence) {
        FPresence = CopyOf(t->FPresence.get());
        FPresenceToken = t->FPresenceToken;
    }
}

void TTelepoPerson::AssignState(const TPerson& Source)
{
    const auto* t = As<TTelepoPerson>(Source);
    if (t && FPresence) {
        FPresence = CopyOf(t->FPresence.get());
        FPresenceToken = t->FPresenceToken;
    }
}

bool TTelepoPerson::CanReceiveCall() const
{
    return TPerson::CanReceiveCall() && (!FPresence || (!FPresence->Forwarded() && FPresenceToken != ptOnThePhone));
}

bool TTelepoPerson::CanReceiveCallThrough() const
{
    return TPerson::CanReceiveCall()
           && ((FPresence && FPresence->Forwarded()) || LineStatus() == lsBusy || FPresenceToken == ptOnThePhone);
}

QString TTelepoPerson::Status() const
{
    if (!FPresence)
        return QString();
    const QString token = PresenceTokenText(FPresenceToken);
    return token.isEmpty() || FPresence->Forwarded() ? FPresence->PresenceGuiName() : token;
}

std::unique_ptr<TQxObject> TOCSPerson::Clone() const
{
    std::unique_ptr<TOCSPerson> p(new TOCSPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TOCSPerson::TakeOcsState(const TOCSPerson& S)
{
    FPresence = CopyOf(S.FPresence.get());
    FPresenceToken = S.FPresenceToken;
    FInactiveTimePeriod = S.FInactiveTimePeriod;
    FCalendarData = S.FCalendarData;
}

void TOCSPerson::CopyFields(const TPerson& Template)
{
    TADPerson::CopyFields(Template);
    if (const auto* o = As<TOCSPerson>(Template)) {
        TakeOcsState(*o);
        FSipUri = o->FSipUri;
    }
}

void TOCSPerson::AssignState(const TPerson& Source)
{
    if (const auto* o = As<TOCSPerson>(Source))
        TakeOcsState(*o);
}

bool TOCSPerson::CanReceiveCall() const
{
    return TPerson::CanReceiveCall() && FPresenceToken != ptInAConference && FPresenceToken != ptOnThePhone;
}

bool TOCSPerson::CanReceiveCallThrough() const
{
    return FPresenceToken == ptInAConference || FPresenceToken == ptOnThePhone;
}

QString TOCSPerson::Status() const
{
    const QString token = PresenceTokenText(FPresenceToken);
    return token.isEmpty() ? OnlineStateDescription() : token;
}

std::unique_ptr<TQxObject> TQxDomainPerson::Clone() const
{
    std::unique_ptr<TQxDomainPerson> p(new TQxDomainPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

// --- Agents -----------------------------------------------------------------------------------

TQxPerson::TQxPerson(const QString& RecordId) : TPerson(RecordId, dsAgent) {}

std::unique_ptr<TQxObject> TQxPerson::Clone() const
{
    std::unique_ptr<TQxPerson> p(new TQxPerson(*this, TCloneTag{}));
    p->CopyFields(*this);
    return p;
}

void TQxPerson::CopyFields(const TPerson& Template)
{
    TPerson::CopyFields(Template);
    const auto* q = As<TQxPerson>(Template);
    if (!q)
        return;
    FAgentMapping = CopyOfMapping(q->FAgentMapping.get());
    FCasId = q->FCasId;
    FCasPerson = q->FCasPerson ? q->FCasPerson->ClonePerson() : nullptr;
    AssignState(Template);
}

void TQxPerson::AssignState(const TPerson& Source)
{
    const auto* q = As<TQxPerson>(Source);
    if (!q)
        return;
    // An agent without presence hands over an empty one (type 0).
    FPresence = q->FPresence ? std::make_unique<TPresenceData>(*q->FPresence) : std::make_unique<TPresenceData>();
    FWorklevel = q->FWorklevel;
    FAgentStatus = q->FAgentStatus;
    FLoggedIn = q->FLoggedIn;
    FIsRegistered = q->FIsRegistered;
    FCustomWLGuiDesc = q->FCustomWLGuiDesc;
    FCustomWLDBName = q->FCustomWLDBName;
    FGuiType = q->FGuiType;
    if (FCasPerson && FCasPerson->Presence() && FPresence)
        FPresence->SetForwarded(FCasPerson->Presence()->Forwarded());
}

QString TQxPerson::GetStrValue(TDirectoryFieldID FieldId) const
{
    switch (FieldId) {
    case fiOffice:
    case fiSecretary:
    case fiRegion:
    case fiManager: return FCasPerson && As<TADPerson>(*FCasPerson) ? FCasPerson->GetStrValue(FieldId) : QString();
    case fiWorkLevel: return WorkLevelToString(FWorklevel);
    case fiCustWorkLevel: return FCustomWLGuiDesc;
    default: return TPerson::GetStrValue(FieldId);
    }
}

bool TQxPerson::IsReadyForCall() const
{
    return FIsRegistered && FAgentStatus == QLatin1StringView("ready") && !(FPresence && FPresence->Forwarded());
}

bool TQxPerson::IsBusyAgent() const
{
    return FIsRegistered && FAgentStatus != QLatin1StringView("ready") && FAgentStatus != QLatin1StringView("onCall");
}

bool TQxPerson::CanReceiveCall() const
{
    if (FIsRegistered)
        return IsReadyForCall();
    return LineStatus() != lsBusy && FCasPerson && FCasPerson->CanReceiveCall();
}

bool TQxPerson::CanReceiveCallThrough() const
{
    if (!FCasPerson)
        return IsBusyAgent();
    return LineStatus() != lsBusy && FAgentStatus != QLatin1StringView("onCall")
           && ((FCasPerson->CanReceiveCallThrough() && (!FIsRegistered || FCasPerson->IsForwarded())) || IsBusyAgent());
}

bool TQxPerson::CanReceiveInquiry() const
{
    return CanReceiveCall() && (HasInquiryServices() || !FIsRegistered);
}

bool TQxPerson::CanReceiveInquiryThrough() const
{
    return CanReceiveCallThrough() && (HasInquiryServices() || !FIsRegistered);
}

bool TQxPerson::CanReceiveMessage() const
{
    return (!FMsgAddress.isEmpty() && FIsRegistered) || (FCasPerson && FCasPerson->CanReceiveMessage());
}

bool TQxPerson::HasCallServices() const
{
    return LoggedIn(QStringLiteral("loggedInCallIncPush")) || LoggedIn(QStringLiteral("loggedInCallIncPull"));
}

bool TQxPerson::HasChatServices() const
{
    return LoggedIn(QStringLiteral("loggedInChatIncPush")) || LoggedIn(QStringLiteral("loggedInChatIncPull"));
}

bool TQxPerson::HasEmailServices() const
{
    return LoggedIn(QStringLiteral("loggedInEmailIncPush")) || LoggedIn(QStringLiteral("loggedInEmailIncPull"));
}

bool TQxPerson::HasExtensionServices() const
{
    return LoggedIn(QStringLiteral("loggedInCallIncExn"));
}

bool TQxPerson::HasInquiryServices() const
{
    return LoggedIn(QStringLiteral("loggedInCallIncInquiry"));
}

bool TQxPerson::IsForwarded() const
{
    return (FPresence && FPresence->Forwarded()) || (FCasPerson && FCasPerson->IsForwarded());
}

TLineStatus TQxPerson::LineStatus() const
{
    if (FLineStatus != lsUnknown)
        return FLineStatus;
    return FCasPerson ? FCasPerson->LineStatus() : lsUnknown;
}

QString TQxPerson::GivenName() const
{
    return !FGivenName.isEmpty() || !FCasPerson ? FGivenName : FCasPerson->GivenName();
}

QString TQxPerson::SurName() const
{
    return !FSurName.isEmpty() || !FCasPerson ? FSurName : FCasPerson->SurName();
}

QString TQxPerson::Mail() const
{
    return !FMail.isEmpty() || !FCasPerson ? FMail : FCasPerson->Mail();
}

QString TQxPerson::Uid() const
{
    return !FUid.isEmpty() || !FCasPerson ? FUid : FCasPerson->Uid();
}

QString TQxPerson::Keyword() const
{
    if (FCasPerson && (FCasPerson->Source() == dsMarvin || FCasPerson->Source() == dsCmg))
        return FCasPerson->Keyword();
    return FKeyword;
}

int TQxPerson::KeywordCount() const
{
    return FCasPerson ? FCasPerson->KeywordCount() : 0;
}

QString TQxPerson::OwnPresenceTypeName() const
{
    if (!FPresence || FPresence->PresenceType() == -1)
        return QString();
    const auto view = CurrentAgentUserView();
    if (!view->AttendantMessages)
        return QString();
    const QString db = QString::number(FPresence->PresenceType());
    for (int i = 0; i < view->AttendantMessages->Count(); ++i)
        if (const TAttendantMessage* m = view->AttendantMessages->Message(i); m && m->DBName() == db)
            return m->GuiName();
    return QString();
}

QString TQxPerson::Status() const
{
    if (!FCasPerson || FIsRegistered) {
        const QString own = OwnPresenceTypeName();
        return !own.isEmpty() ? own : AgentStateToText(FAgentStatus);
    }
    const QString own = OwnPresenceTypeName();
    switch (FMappedSource) {
    case dsOCS: {
        const TPresenceData* cas = FCasPerson->Presence();
        if (!own.isEmpty() && cas && (cas->OnlineState() == osOffline || cas->OnlineState() == osAway))
            return own;
        break;
    }
    case dsTelepo: break;
    default:
        if (!own.isEmpty())
            return own;
        break;
    }
    return FCasPerson->Status();
}

bool TQxPerson::ShowsCmgAggregate() const
{
    return !FIsRegistered && FCasPerson && FCasPerson->Source() == dsCmg
           && (!FPresence || FPresence->PresenceType() == -1);
}

QString TQxPerson::PresenceDisplayStatus() const
{
    return ShowsCmgAggregate() ? FCasPerson->AggregatedPresenceStatus() : Status();
}

QString TQxPerson::PresenceDisplayStopTime() const
{
    const TPresenceData* p = Presence();
    if (!p)
        return QString();
    if (ShowsCmgAggregate())
        return FCasPerson->PresenceDisplayStopTime();
    return p->DisplayStopTimefromDBTime();
}

void TQxPerson::CopyKeepingIdentity(const TPerson& Person)
{
    const QString recId = FRecID, given = FGivenName, sur = FSurName, cn = FCn, mail = FMail, uid = FUid;
    CopyFields(Person);
    FRecID = recId;
    FGivenName = given;
    FSurName = sur;
    FCn = cn;
    FMail = mail;
    FUid = uid;
}

void TQxPerson::PutAgentNameOnTop()
{
    if (FIsRegistered)
        FPhoneNumbers.prepend({QStringLiteral("agentName"), FRecID, fiUserID});
}

void TQxPerson::TakeMergedNumbers()
{
    if (FCasPerson && !FCasPerson->PhoneNumbers().isEmpty())
        FPhoneNumbers = FCasPerson->PhoneNumbers();
    PutAgentNameOnTop();
}

std::unique_ptr<TQxPerson> TQxPerson::CreateFromPerson(const TPerson& Person)
{
    std::unique_ptr<TQxPerson> a(new TQxPerson(Person.RecordID()));
    a->SetDBName(Person.DBName());
    a->CopyFields(Person);
    a->FPresenceComplete = false;
    a->FCasFullInfo = false;
    if (!As<TQxPerson>(Person)) {
        a->FRecID = Person.MappedAgentName();
        a->FUid = Person.MappedAgentName();
        a->FMsgAddress = Person.MappedAgentName();
        a->FCasId = Person.RecordID();
        a->FMappedSource = Person.Source();
        a->FCasPerson = Person.ClonePerson();
        a->FCasFullInfo = true;
        a->FPhoneNumbers = Person.PhoneNumbers();
        a->PutAgentNameOnTop();
    }
    a->SetDBName(KeyOf(dsAgent, a->FRecID));
    if (!a->FPresence)
        a->FPresence = std::make_unique<TPresenceData>(-1, QString(), QString(), QString(), 0);
    return a;
}

void TQxPerson::UpdateFromPerson(const TPerson& Person, bool PresenceOnly)
{
    const bool full = !PresenceOnly;
    const TPersonDataSource src = Person.Source();
    const bool casSource = src == dsAD || src == dsOCS || src == dsMarvin || src == dsCmg || src == dsTelepo;
    const bool telepo = src == dsTelepo;
    auto cloneOf = [&](const QString& KeptNumber) {
        auto c = Person.ClonePerson();
        if (telepo)
            c->SetPreferredNumberAndPhone(KeptNumber);
        return c;
    };
    // 1.
    if (FPresenceComplete) {
        if (!FCasFullInfo && casSource && full) {
            const QString kept = FPreferredNumber;
            CopyKeepingIdentity(Person);
            if (telepo && !kept.isEmpty()) {
                FPreferredNumber = kept;
                FPhone = kept;
            }
            FCasPerson = cloneOf(kept);
            FMappedSource = src;
            FCasFullInfo = true;
            FPhoneNumbers.clear();
            TakeMergedNumbers();
        } else if (src == dsCmg && FCasPerson) {
            FCasPerson->SetAggregatedPresenceStatus(Person.AggregatedPresenceStatus());
            FCasPerson->SetAggregatedPresenceStopTime(Person.AggregatedPresenceStopTime());
        }
        return;
    }
    // 2. A fresher copy of the same agent.
    if (const auto* q = As<TQxPerson>(Person)) {
        if (FCasPerson) {
            FAgentMapping = CopyOfMapping(q->FAgentMapping.get());
            AssignState(Person);
            if (full) {
                FGivenName = q->FGivenName;
                FSurName = q->FSurName;
                FMail = q->FMail;
                FUid = q->FUid;
            }
            if (FCasPerson->Source() == dsTelepo) {
                SetPreferredNumberAndPhone(q->PreferredNumber());
                FCasPerson->SetPreferredNumberAndPhone(q->PreferredNumber());
            }
            PutAgentNameOnTop();
            FPresenceComplete = true;
        } else {
            AssignState(Person);
        }
        return;
    }
    // 3. The agent's directory or attendance-system person.
    if (!casSource)
        return;
    if (FCasPerson) {
        if (src == dsOCS) {
            CopyKeepingIdentity(Person);
            FCasPerson = Person.ClonePerson();
            FCasFullInfo = true;
            TakeMergedNumbers();
        } else {
            FCasPerson->AssignState(Person);
        }
        FMappedSource = src;
    } else {
        QString kept;
        if (full) {
            kept = FPreferredNumber;
            CopyKeepingIdentity(Person);
            if (telepo && !kept.isEmpty()) {
                FPreferredNumber = kept;
                FPhone = kept;
            }
            FCasFullInfo = true;
        }
        FCasPerson = cloneOf(kept);
        FMappedSource = src;
        FPresenceComplete = true;
        TakeMergedNumbers();
    }
    if (FPresence)
        FPresence->SetForwarded(FCasPerson->IsForwarded());
}
