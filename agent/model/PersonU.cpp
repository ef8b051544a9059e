/*
 * Builds the person objects of the different directory and presence sources from attribute lists,
 * and answers what can be shown of them or done with them. CreatePerson picks the class by source;
 * its constructor wraps the list in a TPersonReader, TPerson reads the common fields and the phone
 * list, and the derived constructors then add presence, keywords, calendar or login data. Each
 * base constructor must have finished before a derived one uses FPresence, FRecID or FKeyword.
 * TQxPerson can hold a second person from a presence system in FCasPerson, and Presence decides
 * which of the two presences counts. Agent mappings tie an agent's name to its ids in those
 * systems.
 */
#include "agent/model/PersonU.h"
#include "agent/model/PersonReaderU.h"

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

// The position is the numeric value of TPersonDataSource: PersonSourceName and
// PersonSourceFromName cast between the two, so a new source needs its word at the matching place.
const std::array<const char*, 9> SourceNames = {"", "agent", "phonebook", "ad", "ocs", "marvin", "cmg", "telepo",
                                                "domain"};

// TokenWire and TokenTexts run in parallel, both indexed by TPresenceToken. Position 3, for
// example, is read as "on-the-phone" and shown as "In a call", so an entry must be added to both
// at the same place.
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
// Indexed by TLyncCalendarState in LyncCalendarStateText, so the order must follow that enum.
const std::array<const char*, 4> CalendarStateTexts = {"Free", "Busy", "Tentative", "Out of office"};

} // namespace

QString PersonSourceName(TPersonDataSource Source)
{
    // The cast to an unsigned type turns a negative value into a huge one, so the single upper
    // bound catches both ends.
    const auto i = static_cast<std::size_t>(Source);
    return i < SourceNames.size() ? QString::fromLatin1(SourceNames[i]) : QString();
}

// The comparison is exact, letter case included. A word that is not in the table counts as dsAD,
// so the caller cannot tell an unknown word from "ad".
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
    // Starts at 1, as position 0 holds no wire word; a word that is not found ends as ptUnknown.
    for (std::size_t i = 1; i < TokenWire.size(); ++i)
        if (Wire == QLatin1StringView(TokenWire[i]))
            return static_cast<TPresenceToken>(i);
    return ptUnknown;
}

QString PhoneBookCaption(int Index)
{
    return Index >= 0 && Index < PhoneBookCaptionCount ? QString::fromLatin1(Captions[Index]) : QString();
}

// Empty text passes, because the loop then finds nothing to reject; IsCallableNumber therefore
// tests for emptiness itself. Digits are accepted from '0' to '9' only, not the digits of other
// scripts, and a single letter rejects the whole text.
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

// Works in two ways. A value without ';' sets the one entry of Key: it is overwritten in place,
// appended if missing, or removed if the value is empty. A value with ';' appends one entry for
// each number and does not look for older entries, so calling it twice with "4711;4712" would
// leave four entries; ReplacePhoneEntries clears the key first for that reason.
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
        // Empty parts are dropped, so "4711;" gives one entry.
        const QString number = Trim(part);
        if (!number.isEmpty())
            List.append({Key, number, FieldId});
    }
}

// Removes each entry of Key, also the several that a ';' list may have left, and then adds the new
// ones at the end of the list. An empty Value thus only removes.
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

// The whole part of a TDateTime counts days and the fraction is the time of day: 45000.25 and
// 45000.75 are the same day, 45001.0 is the next.
bool OnSameDay(TDateTime A, TDateTime B)
{
    return std::floor(A) == std::floor(B);
}

} // namespace

// State is compared as a whole, so the caller passes just the one letter. Anything other than F, B
// or T, empty text included, becomes csOutOfOffice.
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

// Start and end are judged separately against CorrelationDate. A meeting from 23:00 to 01:00,
// correlated with its first day, shows the start as a time alone and the end with its weekday in
// front.
QString TLyncCalendarInfo::ToStringWithDateCorrelation(TDateTime CorrelationDate) const
{
    auto text = [&](TDateTime t) {
        return OnSameDay(t, CorrelationDate) ? FormatDateTime(QStringLiteral("t"), t)
                                             : FormatDateTime(QStringLiteral("ddd t"), t);
    };
    return text(FStartTime) + QStringLiteral(" - ") + text(EndTime()) + QLatin1Char(' ') + LyncCalendarStateText(FState);
}

// Differs from ToStringWithDateCorrelation in the format of a time on another day, "ddddd t"
// instead of "ddd t".
QString TLyncCalendarInfo::ToString(TDateTime Now) const
{
    auto text = [&](TDateTime t) {
        return OnSameDay(t, Now) ? FormatDateTime(QStringLiteral("t"), t) : FormatDateTime(QStringLiteral("ddddd t"), t);
    };
    return text(FStartTime) + QStringLiteral(" - ") + text(EndTime()) + QLatin1Char(' ') + LyncCalendarStateText(FState);
}

// Copies what it needs out of the reader and does not keep it, so a temporary reader will do. Most
// phone fields are read trimmed: one that holds nothing but blanks becomes empty and adds no entry
// to the phone list below.
TPerson::TPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source)
    : TQxObject(QString(), QString(), nullptr, QString(), true), FSource(Source)
{
    // 1. The record id is the one read that must be there.
    FRecID = R.List.GetAsLiteral(QStringLiteral("recordId"));
    // Persons of unknown or domain source are named as dsAD ones, which matches CreatePerson,
    // where these sources share the TADPerson class. FSource itself keeps the value passed in.
    TQxObject::SetDBName(PersonKeyOf(Source == dsUnknown || Source == dsDomain ? dsAD : Source, FRecID));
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
    // Adding i to the first key works only while the ten kUfCustomField keys stand next to each
    // other in TKey; the same holds for the six kField keys below.
    for (int i = 0; i < 10; ++i)
        FUfCustomField[i] = R.Text(kUfCustomField1 + i);
    FDirectory = R.Text(kDirectory);
    FRole = R.Text(kRole);
    for (int i = 0; i < 6; ++i)
        FField[i] = R.Text(kField1 + i);
    FPersonalVoiceMail = R.Text(kPersonalVoiceMail);
    // 5. The callable numbers, in the order they are offered.
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("preferredNumber"), fiPreferredNumber, FPreferredNumber);
    // Each key is used once in this constructor, so these calls only append: an empty field finds
    // no entry to remove, and a field with several numbers gives several entries under the same
    // key.
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("extension"), fiExtension, FExtension);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("telephoneNumber"), fiPhone, FPhone);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("altAnswPoint1"), fiAltAnswPoint1, FAltAnswPoint1);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("altAnswPoint2"), fiAltAnswPoint2, FAltAnswPoint2);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("mobile"), fiMobile, FMobile);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("exchange"), fiExchange, FExchange);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("pager"), fiPager, FPager);
    AddPhoneEntries(FPhoneNumbers, QStringLiteral("homePhone"), fiHomePhone, FHomePhone);
    // The voice mail number is offered last, and only if the view allows calls to it.
    if (View.CallToVoiceMail)
        AddPhoneEntries(FPhoneNumbers, QStringLiteral("personalVoiceMail"), fiPersonalVoiceMail, FPersonalVoiceMail);
    // 6. A part that names no field marks the presence secret.
    const QString secret = R.Text(kSecretFields);
    if (!secret.isEmpty())
        for (const QString& part : SplitDelimited(secret, QLatin1Char(';'), true)) {
            // The range is tested before Include, so that an id outside the known fields is never
            // put into the set. An empty part, such as the one after a final ';', also marks
            // fiPresence.
            const TDirectoryFieldID id = StringToDirectoryFieldID(part);
            FSecretFields.Include(id < DirectoryFieldCount && !part.isEmpty() ? id : fiPresence);
        }
    // 7.
    const QString line = R.Text(kLineStatus);
    FLineStatus = line == QLatin1StringView("idle") ? lsIdle : line == QLatin1StringView("busy") ? lsBusy : lsUnknown;
}

// For persons made without an attribute list. The base gets the bare record id, without the source
// prefix that PersonKeyOf puts in front in the other constructor.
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

// Only lsBusy rules a call out; an unknown line status does not. One callable entry in the phone
// list is enough, whichever field it came from.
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

// The presence may be null, and the person then has an empty stop time; PresenceStopTime,
// PresenceComment and DisplayTime guard against the same case.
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

// Gives the time alone if the stop time falls on today and LongForm is false, for example "14:30";
// otherwise the date stands in front. A missing or unreadable stop time gives empty text.
QString TPerson::DisplayTime(bool LongForm) const
{
    const TPresenceData* p = Presence();
    if (!p || p->StopTime().isEmpty())
        return QString();
    TDateTime t = 0;
    if (!TryDBDateTimeStrToDateTime(p->StopTime(), t))
        return QString();
    const bool longForm = LongForm || !OnSameDay(t, Now());
    // In these formats "nn" stands for the minutes, as "mm" is the month.
    return FormatDateTime(longForm ? QStringLiteral("yyyy-mm-dd hh:nn") : QStringLiteral("hh:nn"), t);
}

// The two fields and their phone list entries must agree, so each field is set together with its
// entries. An empty number changes nothing.
void TPerson::SetPreferredNumberAndPhone(const QString& Number)
{
    if (Number.isEmpty())
        return;
    FPreferredNumber = Number;
    ReplacePhoneEntries(FPhoneNumbers, QStringLiteral("preferredNumber"), fiPreferredNumber, Number);
    FPhone = Number;
    ReplacePhoneEntries(FPhoneNumbers, QStringLiteral("telephoneNumber"), fiPhone, Number);
}

// N counts from 1 while the array counts from 0: N = 10 reads the last element, and 0 or 11 gives
// empty text. Field does the same with six.
QString TPerson::UfCustomField(int N) const
{
    return N >= 1 && N <= 10 ? FUfCustomField[N - 1] : QString();
}

QString TPerson::Field(int N) const
{
    return N >= 1 && N <= 6 ? FField[N - 1] : QString();
}

// The temporary reader lives until the delegated constructor has returned, which is long enough
// because that constructor copies the texts out.
TADPerson::TADPerson(const TKeyValueList& L, const TAgentUserView& View) : TADPerson(TPersonReader(L), View, dsAD) {}

TADPerson::TADPerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source)
    : TPerson(R, View, Source)
{
    FManager = R.Text(kManager);
    FOffice = R.Text(kOffice);
    FRegion = R.Text(kRegion);
    FSecretaryPhone = R.Trimmed(kSecretaryPhone);
}

// The reader made for TPerson is gone by the time the body runs, so the body asks the list by
// name. "analyze_phone_number" decides if it is not empty; then "analyzePhoneNumber", where 0
// means no and 1 means yes; if both are empty, numbers are analysed.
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

// Leaves FPresence set in either case, with type -1 standing for no presence. The constructors of
// TCasPerson, TCmgPerson and TTelepoPerson rely on this and use the pointer without a null test.
TCasBasePerson::TCasBasePerson(const TPersonReader& R, const TAgentUserView& View, TPersonDataSource Source)
    : TADPerson(R, View, Source)
{
    // Integer does not check whether the key is there, so this test must come before it.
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
    // No presence entry (-1) means the person is at work and so available; any other type counts
    // as away.
    FPresence->SetOnlineState(FPresence->PresenceType() == -1 ? osAvailable : osAway);
}

// Splits at ';' and keeps the parts as they are, blanks and empty ones included. TMarvinPerson has
// its own rules for the same list.
void TCasPerson::ParseKeywords(const QString& Text)
{
    FKeywordList = Text.split(QLatin1Char(';'));
}

TMarvinPerson::TMarvinPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(TPersonReader(L), View, dsMarvin)
{
    // Called here and not in the TCasPerson constructor: while a base constructor runs, a call
    // would reach the base's ParseKeywords and split at ';'.
    ParseKeywords(FKeyword);
}

// Splits at '|', drops empty keywords and leading blanks, and puts a keyword marked with '!' at
// the front without the mark. The text a|!b|c gives b, a, c. Of two marked keywords the later one
// comes first, as each is put in front of what is there.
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
    // The last keyword has no '|' behind it and is taken over here.
    end();
}

TCmgPerson::TCmgPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasPerson(TPersonReader(L), View, dsCmg)
{
    // Uses the ';' split of TCasPerson.
    ParseKeywords(FKeyword);
    FHasExtendedInfo = false;
    // A name mapped in the view for this presence type and forwarding state replaces the one from
    // the list. This has to happen before the aggregated status is copied below, or the aggregate
    // would keep the unmapped name.
    if (FPresence->PresenceType() != -1) {
        const QString mapped =
            View.MappedGuiName(QString::number(FPresence->PresenceType()), FPresence->Forwarded());
        if (!mapped.isEmpty())
            FPresence->SetPresenceGuiName(mapped);
    }
    FAggregatedPresenceStatus = FPresence->PresenceGuiName();
    FAggregatedPresenceStopTime = FPresence->StopTime();
}

// Formats the aggregated stop time, not the one in FPresence, so a time taken over by
// UpdateFromPerson is the one shown.
QString TCmgPerson::PresenceDisplayStopTime() const
{
    return FPresence ? FPresence->DisplayTimeAsStopTimefromDBTime(FAggregatedPresenceStopTime) : QString();
}

// Takes over the aggregated values only; the person's own FPresence stays as it was read.
void TCmgPerson::UpdateFromPerson(const TPerson& Person)
{
    FAggregatedPresenceStatus = Person.AggregatedPresenceStatus();
    FAggregatedPresenceStopTime = Person.AggregatedPresenceStopTime();
}

// The token must be read before the online state is chosen, since it comes first there: a person
// who is on the phone and forwarded is osBusy, not osNoDisturb. Tokens other than "on-the-phone"
// are not taken over here.
TTelepoPerson::TTelepoPerson(const TKeyValueList& L, const TAgentUserView& View) : TCasBasePerson(TPersonReader(L), View, dsTelepo)
{
    if (L.GetAsString(QStringLiteral("presenceToken")) == QLatin1StringView("on-the-phone"))
        FPresenceToken = ptOnThePhone;
    // Unlike the other persons built on TCasBasePerson, this one ends with a null FPresence if
    // there is no presence.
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
    // Trailing ';' would give empty entries in CalendarDataAsList, and each of them would be
    // logged as a failed conversion.
    while (FCalendarData.endsWith(QLatin1Char(';')))
        FCalendarData.chop(1);
    FPresenceToken = PresenceTokenFromWire(R.Text(kPresenceToken));
    // Without a numeric presence id FPresence stays null, so the methods below test the pointer
    // first.
    if (R.IsNumber(kPresenceId)) {
        const int type = R.Integer(kPresenceId);
        FPresence = std::make_unique<TPresenceData>(type, R.Text(kPresenceGuiDesc), R.Text(kPresenceComment),
                                                    QString(), 0);
        // The limits rise, and each test relies on the ones before it having failed: 4499 is
        // osAvailable, 4500 is osInactive and 6500 is osBusy. Below 3000 and from 18000 up the
        // person is osOffline.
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

// The stored text is a number of minutes; text that is no number counts as 0. With "12" and state
// osAway it becomes 17, is rounded down to 15 and gives "15 minutes". If nothing above 0 is left,
// the result is empty.
QString TOCSPerson::InactiveTimePeriod() const
{
    bool ok = false;
    int m = FInactiveTimePeriod.toInt(&ok);
    if (!ok)
        m = 0;
    if (FPresence) {
        const TOnlineState s = FPresence->OnlineState();
        // These states add five minutes, so such a person gets a text even if no period came with
        // the data.
        if (s == osInactive || s == osBeRightBack || s == osAway || s == osBusyInactive)
            m += 5;
    }
    if (m <= 0)
        return QString();
    // Rounds down to a multiple of 5 but not below 5: 3 would become 0 and is raised to 5. The
    // minutes branch below therefore never needs a singular.
    m = std::max(5, m - m % 5);
    auto unit = [](int n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
    };
    QString amount;
    // Larger units are cut, not rounded: 90 minutes give "1 hour" and 1440 give "1 day".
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

// Each entry holds a state, a start in UTC and a duration in minutes, separated by commas. An
// entry that cannot be read is logged and left out, and the others are still returned.
std::vector<TLyncCalendarInfo> TOCSPerson::CalendarDataAsList() const
{
    std::vector<TLyncCalendarInfo> out;
    // Splitting empty text would still give one empty part, which would then be logged as an
    // error.
    if (FCalendarData.isEmpty())
        return out;
    for (const QString& part : FCalendarData.split(QLatin1Char(';'))) {
        const QStringList f = part.split(QLatin1Char(','));
        const QString state = part.left(1);
        // value() gives an empty text for a missing field instead of reading past the end, so
        // short entries reach the check below.
        const QString start = f.value(1);
        QDateTime utc = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm"));
        bool durationOk = false;
        const int duration = f.value(2).toInt(&durationOk);
        if (!utc.isValid() || !durationOk || f.size() < 3) {
            Log(TLogType::Error, ClassName(), QStringLiteral("CalendarDataAsList"),
                QStringLiteral("Failed to convert ") + start + QStringLiteral("to a valid date"));
            continue;
        }
        // The text carries no zone. This line says that the digits already read are UTC without
        // shifting them; toLocalTime then does the conversion.
        utc.setTimeZone(QTimeZone::utc());
        out.emplace_back(state, QDateTimeToDateTime(utc.toLocalTime()), duration);
    }
    return out;
}

QString TOCSPerson::CurrentCalendar() const
{
    return CurrentCalendarAt(Now());
}

// Builds up to three blocks, for today, tomorrow and the day after, from entries that are neither
// free nor over. An entry can stand in more than one block: one that began yesterday and ends in
// three days appears in all three. NowTime is a parameter, so one moment governs the whole text.
QString TOCSPerson::CurrentCalendarAt(TDateTime NowTime) const
{
    const TDateTime tomorrow = NowTime + 1.0;
    const TDateTime dayAfter = NowTime + 2.0;
    QString today, second, third;
    // True if the entry covers at least part of the day. The day is passed with a time of day, so
    // the same-day tests catch an entry that ends before, or starts after, that time on the same
    // day.
    auto touches = [](const TLyncCalendarInfo& e, TDateTime day) {
        const TDateTime start = e.StartTime(), end = e.EndTime();
        return (OnSameDay(start, day) || start <= day) && (OnSameDay(end, day) || end >= day);
    };
    for (const TLyncCalendarInfo& e : CalendarDataAsList()) {
        if (e.State() == csFree || e.EndTime() <= NowTime)
            continue;
        if (OnSameDay(e.StartTime(), NowTime) || e.StartTime() < NowTime)
            today += QStringLiteral("\n\r") + e.ToStringWithDateCorrelation(NowTime);
        // Correlating with the block's own day keeps the weekday out of times that fall on it.
        if (touches(e, tomorrow))
            second += QStringLiteral("\n\r") + e.ToStringWithDateCorrelation(tomorrow);
        if (touches(e, dayAfter))
            third += QStringLiteral("\n\r") + e.ToStringWithDateCorrelation(dayAfter);
    }
    auto block = [](const QString& heading, const QString& lines) {
        return lines.isEmpty() ? QString() : heading + QStringLiteral("\n\r") + Trim(lines);
    };
    // The third block is headed with its weekday, which gets a capital first letter however the
    // format writes it.
    QString weekday = FormatDateTime(QStringLiteral("dddd"), dayAfter);
    if (!weekday.isEmpty())
        weekday[0] = weekday[0].toUpper();
    // An empty block leaves its line break behind, which Trim takes away; without any entries the
    // whole text is empty.
    const QString first = Trim(block(QStringLiteral("Today"), today) + QStringLiteral("\n\r")
                               + block(QStringLiteral("Tomorrow"), second));
    return Trim(first + QStringLiteral("\n\r") + block(weekday, third));
}

TQxPerson::TQxPerson(const TKeyValueList& L, const TAgentUserView& View) : TQxPerson(TPersonReader(L), View) {}

TQxPerson::TQxPerson(const TPersonReader& R, const TAgentUserView& View) : TPerson(R, View, dsAgent)
{
    // The attendance system decides which id of the agent mapping is used; without one, and also
    // for an unknown word, dsAD is taken.
    const QString att = View.AttendanceSystem;
    const TPersonDataSource attSource = att.isEmpty() ? dsAD : PersonSourceFromName(att);
    FWorklevel = StringToWorkLevel(R.Text(kWorkLevel));
    FCustomWLDBName = R.Text(kCustomWorklevel);
    FCustomWLGuiDesc = R.Text(kCustomWorklevelGuiDesc);
    FAgentStatus = R.Text(kAgentStatus);
    if (attSource == dsTelepo)
        FPreferredNumber = R.Text(kAgentPhoneNumber);
    FIsRegistered = R.IsOne(kIsRegistered);
    // Three outcomes: no numeric id leaves FPresence null, an id below 1 gives a presence of type
    // -1, and other ids are read in full.
    if (R.IsNumber(kPresenceId)) {
        const int type = R.Integer(kPresenceId);
        if (type < 1)
            FPresence = std::make_unique<TPresenceData>(-1, QString(), QString(), QString(), 0);
        else
            FPresence = std::make_unique<TPresenceData>(type, R.Text(kPresenceGuiDesc), R.Text(kPresenceComment),
                                                        R.Text(kPresenceStopTime), 0);
        // Registration comes first, so an agent who is not registered is osOffline whatever the
        // status says. A registered one with a status other than "paused" or "ready" counts as
        // osBusy. FIsRegistered and FAgentStatus must be set before this.
        FPresence->SetOnlineState(!FIsRegistered                                        ? osOffline
                                  : FAgentStatus == QLatin1StringView("paused") ? osAway
                                  : FAgentStatus == QLatin1StringView("ready")  ? osAvailable
                                                                                : osBusy);
    }
    // Bit f stands for the key FirstLoginFlag + f; loggedInCallIncExn, the third, sets the value
    // 4. The login keys must stay at the end of TKey, and 32 bits leave room for 32 of them.
    for (int f = 0; f < LoginFlagCount; ++f)
        if (R.IsOne(FirstLoginFlag + f))
            FLoggedIn |= std::uint32_t(1) << f;
    FGuiType = R.Text(kGuiType);
    if (const auto* mapping = View.GetAgentMapping(FRecID))
        FAgentMapping = std::make_unique<TAgentMapping>(FRecID, *mapping);
    // Reads FAgentMapping, so it must follow the lines above; without a mapping the id is empty.
    FCasId = GetAgentCasId(attSource);
    FMappedSource = dsUnknown;
    // The agent's own record id goes in front of the numbers that TPerson has collected.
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

// A registered agent always shows the own presence. For one who is not, OCS and Telepo replace it,
// even with null, while Marvin and CMG only fill in if the own one is missing or -1 and theirs is
// not. With an own type of 5, a CMG person changes nothing but an OCS person takes over. The
// pointer stays owned by the person it came from, and callers must expect null.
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

// Looks the name up among the login keys with exact letter case and tests the bit that the
// constructor set; an unknown name gives false.
bool TQxPerson::LoggedIn(const QString& Key) const
{
    for (int f = 0; f < LoginFlagCount; ++f)
        if (Key == QLatin1StringView(KeyNames[FirstLoginFlag + f]))
            return (FLoggedIn & (std::uint32_t(1) << f)) != 0;
    return false;
}

// The two texts go into the name fields, so GetDisplayText shows them one after the other.
TQxDomainPerson::TQxDomainPerson(const QString& DBName, const QString& GuiName, const QString& InquiryInfoText)
    : TPerson(DBName, dsDomain)
{
    FGivenName = GuiName;
    FSurName = InquiryInfoText;
}

// Sources without a class of their own become a TADPerson, whose public constructor sets the
// source to dsAD; the requested dsUnknown or dsDomain is therefore not kept.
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

// A template of another type passes through the base copy only and leaves the mapping list as it
// is.
void TAgentMapping::CopyFromTemplate(const TQxObject& Template)
{
    TQxObject::CopyFromTemplate(Template);
    if (const auto* m = dynamic_cast<const TAgentMapping*>(&Template))
        FMappingList = m->FMappingList;
}

// Each entry is one text of the form system=id. The '=' belongs to the prefix, so "cmg" does not
// match an entry for "cmg2". A known system is changed in place, and an empty id removes its
// entry.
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

// The name ends at the first '=' and the rest is the id, so an id may itself hold '=': cmg=a=b
// gives "cmg" and "a=b". Id cuts in the same way.
QHash<QString, QString> TAgentMapping::Ids() const
{
    QHash<QString, QString> out;
    for (const QString& l : FMappingList)
        out.insert(l.section(QLatin1Char('='), 0, 0), l.section(QLatin1Char('='), 1));
    return out;
}

// The list deletes its mappings, so a pointer from Mapping must not be deleted by the caller or
// used after its entry is gone.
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
