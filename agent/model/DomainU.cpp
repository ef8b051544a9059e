/*
 * Translates the server's words for a domain into enum members and back, and builds domains and
 * their queue figures from such values. WordToEnum and EnumToWord work on shared tables in which a
 * word's position is its enum value. TDomain keeps both the member and the word as received, so a
 * word outside the tables still reads back unchanged. From these words and the GUI name it
 * composes a display text, which it stores and renews when the GUI name changes.
 */
#include "agent/model/DomainU.h"

namespace {

// Each table in the order the words are matched; the first exact match wins, so "call" never
// gives dmCampaign (which writes "call" all the same).
const char16_t* const MediaWords[] = {u"call", u"ipcall", u"email", u"fax", u"chat", u"call"};
// The order must follow the enum in the header, and each table must have as many words as the enum
// has members before None: six here, with distNone being 6. Inserting a word without its member
// would shift the meaning of those after it.
const char16_t* const DistrWords[] = {u"push", u"pull", u"inquiry", u"dialer", u"qwl", u"extension"};
const char16_t* const DirectionWords[] = {u"incoming", u"outgoing", u"campaign"};
const char16_t* const DynamicTypeWords[] = {u"agents", u"default", u"static"};

template <class E, std::size_t N>
E WordToEnum(const char16_t* const (&Words)[N], const QString& Word, E None)
{
    // The comparison is exact: "fax" stops at index 3 and gives dmFax, while "Fax" matches nothing
    // and gives None.
    for (std::size_t i = 0; i < N; ++i)
        if (Word == QStringView(Words[i]))
            return static_cast<E>(i);
    return None;
}

template <class E, std::size_t N>
QString EnumToWord(const char16_t* const (&Words)[N], E Value)
{
    // None equals the table size, so it fails the range check and gives an empty text: dmNone is 6
    // and MediaWords has 6 entries.
    const auto i = static_cast<std::size_t>(Value);
    return i < N ? QString::fromUtf16(Words[i]) : QString();
}

} // namespace

TDomainMedia StrToDomainMedia(const QString& Word) { return WordToEnum(MediaWords, Word, dmNone); }
TDomainDistr StrToDomainDistr(const QString& Word) { return WordToEnum(DistrWords, Word, distNone); }
TDomainDirection StrToDomainDirection(const QString& Word) { return WordToEnum(DirectionWords, Word, dirNone); }
TDomainDynamicType StrToDomainDynamicType(const QString& Word)
{
    return WordToEnum(DynamicTypeWords, Word, ddtNone);
}
QString DomainMediaToStr(TDomainMedia Value) { return EnumToWord(MediaWords, Value); }
QString DomainDistrToStr(TDomainDistr Value) { return EnumToWord(DistrWords, Value); }
QString DomainDirectionToStr(TDomainDirection Value) { return EnumToWord(DirectionWords, Value); }
QString DomainDynamicTypeToStr(TDomainDynamicType Value) { return EnumToWord(DynamicTypeWords, Value); }

TDomain::TDomain(const QString& DBName, TQxObject* OrgArea, const QString& GuiName,
                 const QString& Media, const QString& Direction, const QString& Distribution,
                 const QString& InquiryInfoText, const QString& DynamicType, bool ShowAtInquiry,
                 int Threshold1, int Threshold2, bool PlaceInQEscalation)
    : TQxObject(QString(), DBName, OrgArea, GuiName, true)
    , FMedia(StrToDomainMedia(Media))
    , FDistribution(StrToDomainDistr(Distribution))
    , FDirection(StrToDomainDirection(Direction))
    , FInquiryInfoText(InquiryInfoText)
    , FShowAtInquiry(ShowAtInquiry)
    , FInquiryHint(InquiryInfoText.isEmpty() ? GuiName : GuiName + QStringLiteral(" - ") + InquiryInfoText)
    , FThresHold1(Threshold1)
    , FThresHold2(Threshold2)
    , FDynamicType(StrToDomainDynamicType(DynamicType))
    , FPlaceInQEscalation(PlaceInQEscalation)
    , FMediaWord(Media)
    , FDistributionWord(Distribution)
    , FDirectionWord(Direction)
    , FDynamicTypeWord(DynamicType)
{
    // Composed in the body because it needs the members and received words set above; this-> is
    // required since the parameters hide the methods of the same name. Media "call", direction
    // "incoming", distribution "push" and GUI name "Sales" give "callincomingpushSales".
    FDisplayText = this->Media() + this->Direction() + this->Distribution() + GuiName;
}

// Because NewOwner has a default, this is also the copy constructor. A field added to the class
// must be added to this list too, or copies and clones will not carry its value.
TDomain::TDomain(const TDomain& Template, TQxObject* NewOwner)
    : TQxObject(Template, NewOwner)
    , FMedia(Template.FMedia)
    , FDistribution(Template.FDistribution)
    , FDirection(Template.FDirection)
    , FInquiryInfoText(Template.FInquiryInfoText)
    , FShowAtInquiry(Template.FShowAtInquiry)
    , FInquiryHint(Template.FInquiryHint)
    , FThresHold1(Template.FThresHold1)
    , FThresHold2(Template.FThresHold2)
    , FDynamicType(Template.FDynamicType)
    , FPlaceInQEscalation(Template.FPlaceInQEscalation)
    , FMediaWord(Template.FMediaWord)
    , FDistributionWord(Template.FDistributionWord)
    , FDirectionWord(Template.FDirectionWord)
    , FDynamicTypeWord(Template.FDynamicTypeWord)
    , FDisplayText(Template.FDisplayText)
{
}

std::unique_ptr<TQxObject> TDomain::Clone() const
{
    // Copies through the constructor above, with nullptr as NewOwner.
    return std::make_unique<TDomain>(*this);
}

QString TDomain::Media() const
{
    // The received word matters only for None; a known member reads its word from the table. The
    // next three methods follow the same rule.
    return FMedia == dmNone ? FMediaWord : DomainMediaToStr(FMedia);
}

QString TDomain::Direction() const
{
    return FDirection == dirNone ? FDirectionWord : DomainDirectionToStr(FDirection);
}

QString TDomain::Distribution() const
{
    return FDistribution == distNone ? FDistributionWord : DomainDistrToStr(FDistribution);
}

QString TDomain::DynamicTypeWord() const
{
    return FDynamicType == ddtNone ? FDynamicTypeWord : DomainDynamicTypeToStr(FDynamicType);
}

QString TDomain::GetDisplayText() const
{
    return FDisplayText;
}

void TDomain::SetGuiName(const QString& Value)
{
    // The base class takes the new name first, because GuiName() is read back in the next line.
    TQxObject::SetGuiName(Value);
    FDisplayText = Media() + Direction() + Distribution() + GuiName();
}

QString TDomain::GetAlternateText() const
{
    return FInquiryInfoText.isEmpty() ? GuiName() : FInquiryInfoText;
}

// The three figures have no setters, so a new report from the server needs a new object.
TDomainInfo::TDomainInfo(const QString& DBName, TQxObject* OrgArea, const QString& GuiName,
                         int NumberOfAvailableAgents, int EstQueueTime, int EstQueuePosition)
    : TQxObject(QString(), DBName, OrgArea, GuiName, true)
    , FNumberOfAvailableAgents(NumberOfAvailableAgents)
    , FEstQueueTime(EstQueueTime)
    , FEstQueuePosition(EstQueuePosition)
{
}

// Serves as copy constructor for Clone as well, so new fields belong in this list.
TDomainInfo::TDomainInfo(const TDomainInfo& Template, TQxObject* NewOwner)
    : TQxObject(Template, NewOwner)
    , FNumberOfAvailableAgents(Template.FNumberOfAvailableAgents)
    , FEstQueueTime(Template.FEstQueueTime)
    , FEstQueuePosition(Template.FEstQueuePosition)
{
}

std::unique_ptr<TQxObject> TDomainInfo::Clone() const
{
    return std::make_unique<TDomainInfo>(*this);
}
