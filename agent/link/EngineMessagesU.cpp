/*
 * Builds those requests whose values must be converted, defaulted or checked first, and keeps the
 * process-wide pointer to the agent user that some of them consult. Small helpers turn plain
 * string and number lists into the protocol's value lists, and the constructors call them in their
 * initializer lists, so a request is complete once it exists. MPlaceInQueue and MSendDtmf read the
 * agent user while they are being built, so it has to be installed before them. The Create
 * functions start from a normal constructor and then set the fields in which their variant
 * differs. EncodeSmsText stands apart: it turns a text into quoted-printable lines with the GMime
 * encoder and then corrects their length.
 */
#include "agent/link/EngineMessagesU.h"

#include <gmime/gmime.h>

#include <QRegularExpression>

#include <algorithm>
#include <atomic>

namespace {

// Not owned. The atomic covers the pointer alone, not the object behind it, so that object must
// outlive any constructor that has already loaded it.
std::atomic<const IRequestAgentUser*> GAgentUser{nullptr};

// Keeps order and duplicates, since entry i of the input becomes entry i of the list. No names
// give an empty list, not a null pointer.
std::unique_ptr<TValueList> IdentifierList(const QStringList& Names)
{
    auto list = std::make_unique<TValueList>();
    for (int i = 0; i < Names.size(); ++i)
        list->SetAsIdentifier(i, Names.at(i));
    return list;
}

// The counterpart of IdentifierList for free text: the entries are stored as literals, which suits
// return fields and spell-check words.
std::unique_ptr<TValueList> LiteralList(const QStringList& Texts)
{
    auto list = std::make_unique<TValueList>();
    for (int i = 0; i < Texts.size(); ++i)
        list->SetAsLiteral(i, Texts.at(i));
    return list;
}

// The list takes int positions while the vector counts in size_t, hence the cast of the index.
std::unique_ptr<TValueList> NumberList(const std::vector<int>& Numbers)
{
    auto list = std::make_unique<TValueList>();
    for (size_t i = 0; i < Numbers.size(); ++i)
        list->SetAsInteger(static_cast<int>(i), Numbers[i]);
    return list;
}

} // namespace

// Affects requests built from now on. Those that already exist keep the values they worked out in
// their constructors.
void SetRequestAgentUser(const IRequestAgentUser* AgentUser)
{
    GAgentUser.store(AgentUser);
}

// May return nullptr. Callers load it once into a local variable and test that copy, so a change
// in between cannot turn a tested pointer into a null one.
const IRequestAgentUser* RequestAgentUser()
{
    return GAgentUser.load();
}

// ---------------------------------------------------------------------------------------------

MInitRequest::MInitRequest(const QString& AWorkPlaceId, const QString& AClient,
                           const QString& AProduct, const QString& AVersion,
                           const QString& ACompany)
    : FClient(AClient), FWorkPlaceId(AWorkPlaceId), FVersion(AVersion), FProduct(AProduct),
      FCompany(ACompany)
{
}

// Twelve strings stand side by side here, so two swapped arguments still compile. The initializer
// list follows the field order of the class, not the parameter order.
MRegisterAgentGUIReq::MRegisterAgentGUIReq(
    const QString& UserName, const QString& Password, const QString& Dn,
    const QString& LocationName, const QString& CasUserName, const QString& CasPassword,
    const QString& CasUserDomain, const QString& EncryptionKey, const QString& Mode,
    const QString& SSOCode, const QString& SSOLandingPage, const QString& OrgArea,
    bool CasLoginRequired)
    : FDn(Dn), FLocationName(LocationName), FPassword(Password), FUserName(UserName),
      FEncryptionKey(EncryptionKey), FMode(Mode), FCasPassword(CasPassword),
      FCasUserName(CasUserName), FCasUserDomain(CasUserDomain),
      FCasLoginRequired(CasLoginRequired), FSSOCode(SSOCode), FSSOLandingPage(SSOLandingPage),
      FOrgArea(OrgArea)
{
    // The time limit is set during construction, so it is in place before anyone can wait on the
    // reply box.
    ReplyBox().SetTimeOut(RegisterTimeOut);
    auto functions = std::make_unique<TKeyValueList>();
    // Each name becomes a key with the value true. To announce a further function, add its name
    // here.
    for (const char* name :
         {"operatorFuncs", "interactionView", "recordingOnDemand", "quickText", "dialerAgentBorrow"})
        functions->SetAsBool(QString::fromLatin1(name), true);
    // The five flags form one key-value list, which is entry 0 of the named outer list. After the
    // move the local pointer is empty.
    FClientSupportedFunctions = std::make_unique<TMetaList>(QStringLiteral("clientSupportedFunctions"));
    FClientSupportedFunctions->SetAsKeyValueList(0, std::move(functions));
}

// The comparison is exact and case-sensitive: "agentToAgent" gives true, while "AgentToAgent" and
// an empty text give false.
bool IsAgentSourceType(const QString& SourceType)
{
    return SourceType == QLatin1StringView("agentToAgent") ||
           SourceType == QLatin1StringView("consultAgent");
}

// The user extension, record id, source and directory name are not set here and stay empty;
// CreateForUE fills them afterwards.
MPlaceInQueue::MPlaceInQueue(int ContactId, const QString& PredefTargetDomain,
                             const QString& PredefTargetAgentName, bool WithRecall,
                             bool SuppressDirectRecall)
    : FContactId(ContactId), FPredefTargetDomain(PredefTargetDomain),
      FPredefTargetAgentName(PredefTargetAgentName), FWithRecall(WithRecall),
      FSuppressDirectRecall(SuppressDirectRecall)
{
    // The setting can switch suppression on but not off: with "0", "true" or an absent setting the
    // caller's argument stands.
    const IRequestAgentUser* user = RequestAgentUser();
    if (user && user->GetSetting(QStringLiteral("recallDirectOnFirstBusy")) == QLatin1StringView("1"))
        FSuppressDirectRecall = true;
}

std::unique_ptr<MPlaceInQueue> MPlaceInQueue::CreateForUE(int ContactId, const QString& UserExtension,
                                                          const QString& RecordId,
                                                          const QString& Source,
                                                          const QString& UcDirName, bool WithRecall,
                                                          bool SuppressDirectRecall)
{
    // Going through the public constructor means the "recallDirectOnFirstBusy" setting applies to
    // this variant too. The two empty strings are the predefined domain and agent.
    auto m = std::make_unique<MPlaceInQueue>(ContactId, QString(), QString(), WithRecall,
                                             SuppressDirectRecall);
    m->FUserExtension = UserExtension;
    m->FRecordId = RecordId;
    m->FSource = Source;
    m->FUcDirName = UcDirName;
    return m;
}

std::unique_ptr<MGetPlaceInQueueStatus> MGetPlaceInQueueStatus::CreateForAgent(int ContactId,
                                                                              const QString& AgentName)
{
    // The contact id and agent name are set on a default-built object, and the domain is left
    // empty to show that the question is about an agent.
    auto m = std::make_unique<MGetPlaceInQueueStatus>();
    m->FContactId = ContactId;
    m->FAgentName = AgentName;
    m->FDomain.clear();
    return m;
}

// With a masking value of 5, "12" becomes "52,55", because 49 xor 5 is 52 and 50 xor 5 is 55.
// Without an agent user it becomes "49,50", and no digits give an empty text.
MSendDtmf::MSendDtmf(const QString& Digits)
{
    const IRequestAgentUser* user = RequestAgentUser();
    QStringList codes;
    codes.reserve(Digits.size());
    for (QChar c : Digits) {
        // The character code is used, not the digit's value: '1' counts as 49. That way '*' (42)
        // and '#' (35) need no special case.
        const int code = c.unicode();
        codes << QString::number(user ? user->XorWithDTMFXorValue(code) : code);
    }
    // The codes have no fixed width, so the comma is what keeps neighbouring numbers apart.
    FXoredDigits = codes.join(QLatin1Char(','));
}

// The names are converted in the initializer list, so if one is refused with an exception, no
// request object comes into being.
MSubscribeWL::MSubscribeWL(const QString& ADomain, const QStringList& AContactDataList)
    : FDomain(ADomain), FContactDataList(IdentifierList(AContactDataList))
{
}

MUnsubscribeWLs::MUnsubscribeWLs(const QStringList& DomainDBNames)
    : FDomainList(IdentifierList(DomainDBNames))
{
}

// The service list is copied, so the caller keeps its own and may change or free it afterwards.
MSetWorkLevel::MSetWorkLevel(const TKeyValueList& ServiceList, const QStringList& ExcludedDomains,
                             const QString& CustomWorkLevelDBName)
    : FServiceList(TKeyValueList::CreateCopy(ServiceList)),
      FExcludedQueues(IdentifierList(ExcludedDomains)),
      FCustomWorkLevelDBName(CustomWorkLevelDBName)
{
}

void MSetServiceDomainStatus::SetDomains(const QString& Service, const QString& Domain, bool Value)
{
    // Points to the list object on the heap, not to the vector's element, so it stays valid when
    // emplace_back moves the elements.
    TStringList* domains = nullptr;
    for (auto& [name, list] : FServices) {
        if (name == Service) {
            domains = list.get();
            break;
        }
    }
    // This runs for a removal too: SetDomains("s", "x", false) on a new request leaves an entry
    // "s" with an empty list.
    if (!domains) {
        auto list = std::make_unique<TStringList>();
        // Both settings are made before the first Add, so they govern each entry the list
        // receives.
        list->SetSorted(true);
        list->SetDuplicates(dupIgnore);
        // Taken before the move below, after which the local unique_ptr is empty.
        domains = list.get();
        FServices.emplace_back(Service, std::move(list));
    }
    if (Value) {
        domains->Add(Domain);
    } else {
        // A negative index means the domain is not in the list, so removing an absent domain
        // changes nothing.
        const int i = domains->IndexOf(Domain);
        if (i >= 0)
            domains->Delete(i);
    }
}

// The message type -1 marks the clearing; comment, stop time and duration carry no information
// then.
std::unique_ptr<MSetAttendantMessage> MSetAttendantMessage::CreateClear()
{
    return std::make_unique<MSetAttendantMessage>(-1, QString(), QString(), 0, QString());
}

std::unique_ptr<MSetAttendantMessageCas> MSetAttendantMessageCas::CreateClear(
    const QString& CasId, const QString& CasType, const QString& UcDirName,
    const QString& UcDirAccessId, const QString& Extension)
{
    // The identifying values are passed on unchanged, so the request still says whose message is
    // cleared. Only the type, -1, and the empty texts differ from a normal request.
    return std::make_unique<MSetAttendantMessageCas>(CasId, CasType, UcDirName, UcDirAccessId,
                                                     Extension, -1, QString(), QString(), QString());
}

std::unique_ptr<MSetAttendantMessageCasMulti> MSetAttendantMessageCasMulti::CreateClear(
    const QString& CasType, const QString& UcDirName, const QString& UcDirAccessId,
    const QStringList& CasIdList)
{
    // In this class the id list is the last argument, behind the message values, unlike the single
    // form, which begins with the id.
    return std::make_unique<MSetAttendantMessageCasMulti>(CasType, UcDirName, UcDirAccessId, -1,
                                                          QString(), QString(), QString(), CasIdList);
}

std::unique_ptr<MCallForward> MCallForward::CreateClear(const QString& CasUserId,
                                                        const QString& CasType,
                                                        const QString& UcDirName,
                                                        const QString& UcDirAccessId,
                                                        const QString& CasExtension,
                                                        int CallForwardingType)
{
    auto m = std::make_unique<MCallForward>(CasUserId, CasType, UcDirName, UcDirAccessId,
                                            CasExtension, CallForwardingType, QString());
    // Has to come after construction, because the constructor sets the flag to true. The empty
    // destination alone would not mark the request as switching off.
    m->FCallForwardingActivate = false;
    return m;
}

MGetUserPresence::MGetUserPresence(const QString& Source, const QString& UcDirName,
                                   const QString& UcDirAccessId, const QStringList& TheUserList)
    : FSource(Source), FUserList(TheUserList)
{
    // For other sources both directory fields stay empty, even when the caller passed values.
    if (Source == QLatin1StringView("marvin") || Source == QLatin1StringView("telepo")) {
        FUcDirName = UcDirName;
        FUcDirAccessId = UcDirAccessId;
    }
}

MGetUcPresenceTypes::MGetUcPresenceTypes(const QString& Source, const QString& UcDirName)
    : FSource(Source), FUcDirName(UcDirName)
{
    // The initializer list has already copied the directory, so it is removed again here.
    // MGetUserPresence does the opposite and keeps it for "telepo".
    if (Source == QLatin1StringView("telepo"))
        FUcDirName.clear();
}

std::unique_ptr<MGetOperatorMessages> MGetOperatorMessages::CreateForUE(const QString& UserId,
                                                                        const QString& UserSource,
                                                                        const QString& SourceType,
                                                                        const QString& UcDirName)
{
    // This variant has no directory access id, so that argument is empty. The user source has no
    // constructor parameter and is set on the finished object.
    auto m = std::make_unique<MGetOperatorMessages>(UserId, SourceType, UcDirName, QString());
    m->FUserSource = UserSource;
    return m;
}

MGetQueueInfo::MGetQueueInfo(const QStringList& TheDomainNameList, const QStringList& TheParameterList)
    : FDomainNameList(IdentifierList(TheDomainNameList)),
      FParameterList(IdentifierList(TheParameterList))
{
}

// ColumnList is moved in, so the caller's pointer is null afterwards. Phone book ids become
// numbers and return fields literals, both in the order given.
MSearchUserInfo::MSearchUserInfo(std::unique_ptr<TMetaList> ColumnList, const QString& SkillName,
                                 const QString& AgentName, const QString& DomainName,
                                 const std::vector<int>& PhonebookIds,
                                 const QStringList& ReturnFields, const QString& LogicalOperator,
                                 bool IncludeUnregistered, bool OnlyReady,
                                 const QString& SubAreaName, const QString& GroupName,
                                 int SearchId, const QString& Source, bool InquirableSubset,
                                 const QString& PQSubset, const QString& NoDuplicates,
                                 const QString& Directory, const QString& UcDirName,
                                 const QString& UcDirAccessId)
    : FColumnList(std::move(ColumnList)), FSkillName(SkillName), FAgentName(AgentName),
      FDomainName(DomainName), FPhonebookIdList(NumberList(PhonebookIds)),
      FReturnFieldsList(LiteralList(ReturnFields)), FLogicalOperator(LogicalOperator),
      FIncludeUnregistered(IncludeUnregistered), FOnlyReady(OnlyReady), FSubAreaName(SubAreaName),
      FGroupName(GroupName), FSearchId(SearchId), FSource(Source),
      FInquirableSubset(InquirableSubset), FPQSubset(PQSubset), FNoDuplicates(NoDuplicates),
      FDirectory(Directory), FUcDirName(UcDirName), FUcDirAccessId(UcDirAccessId)
{
    // A caller without search conditions may pass nullptr; the empty list put in its place lets
    // readers use FColumnList without a null test.
    if (!FColumnList)
        FColumnList = std::make_unique<TMetaList>();
}

// Takes one search text where MSearchUserInfo takes a list of column conditions, so there is no
// pointer to take over or replace.
MSearchUserInfoMultiText::MSearchUserInfoMultiText(
    int SearchId, const QString& AgentName, const QString& SubAreaName, const QString& GroupName,
    const QString& SkillName, const QString& DomainName, bool IncludeUnregistered, bool OnlyReady,
    bool InquirableSubset, const QString& PQSubset, const QString& Source,
    const QString& UcDirName, const QString& SearchText, const std::vector<int>& PhonebookIds,
    bool Phonetic)
    : FSearchId(SearchId), FAgentName(AgentName), FSubAreaName(SubAreaName),
      FGroupName(GroupName), FSkillName(SkillName), FDomainName(DomainName),
      FIncludeUnregistered(IncludeUnregistered), FOnlyReady(OnlyReady),
      FInquirableSubset(InquirableSubset), FPQSubset(PQSubset), FSource(Source),
      FUcDirName(UcDirName), FSearchText(SearchText), FPhonebookIdList(NumberList(PhonebookIds)),
      FPhonetic(Phonetic)
{
}

namespace {

// The coder lets a line that ends in white space (written "=20" or "=09") run one or two
// characters past 76: such a line gets a soft break before the last encoded unit that fits.
QByteArray WrapQuotedPrintableLine(const QByteArray& Line)
{
    // RFC 2045 allows 76 characters in an encoded line, not counting the line break but counting
    // the "=" of a soft break.
    constexpr qsizetype MaxLine = 76;
    if (Line.size() <= MaxLine)
        return Line;
    QByteArray out;
    qsizetype column = 0;
    // The step is 1 or 3 characters depending on the unit, so the index moves at the end of the
    // body.
    for (qsizetype i = 0; i < Line.size();) {
        // The remainder needs no soft break after it, so it may fill all 76 columns.
        if (Line.size() - i <= MaxLine - column) {
            out.append(Line.mid(i));
            break;
        }
        // "=XX" is one unit; a soft break needs one column of its own.
        const qsizetype unit = Line[i] == '=' ? std::min<qsizetype>(3, Line.size() - i) : 1;
        // Units may reach column 75, the last one being for "=". With 75 letters and "=20" (78
        // characters), the letters and "=" make 76 columns and "=20" starts the next line.
        if (column + unit > MaxLine - 1) {
            out.append("=\n");
            column = 0;
        }
        out.append(Line.mid(i, unit));
        column += unit;
        i += unit;
    }
    return out;
}

} // namespace

QString EncodeSmsText(const QString& Text)
{
    // Line breaks are the encoder's own business: it writes them in canonical form. Carriage
    // returns right before a line break belong to it (the coder would otherwise keep some of
    // them and drop others).
    QString text = Text;
    // Turns "a\r\r\nb" into "a\nb". A carriage return with no line feed behind it is not matched
    // and stays in the text.
    text.replace(QRegularExpression(QStringLiteral("\r+\n")), QStringLiteral("\n"));
    const QByteArray in = text.toUtf8();

    GMimeEncoding state;
    g_mime_encoding_init_encode(&state, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    // The encoder gives an upper bound for the output size, so the buffer is allocated first and
    // cut to the written length below.
    QByteArray out(static_cast<qsizetype>(g_mime_encoding_outlen(&state, static_cast<size_t>(in.size()))), '\0');
    // Encodes the whole input and finishes the encoding in one call, so no earlier step call is
    // needed.
    const size_t n = g_mime_encoding_flush(&state, in.constData(), static_cast<size_t>(in.size()), out.data());
    out.truncate(static_cast<qsizetype>(n));
    // After trailing white space the encoder closes with a soft break, which carries nothing.
    if (out.endsWith("=\n") && !in.endsWith('\n'))
        out.chop(2);
    // Splits at soft and hard breaks alike, so each piece is one output line and can be measured
    // by itself.
    QList<QByteArray> lines = out.split('\n');
    for (QByteArray& line : lines)
        line = WrapQuotedPrintableLine(line);
    out = lines.join('\n');
    // Must come last: the split above looks for bare "\n", and an earlier "\r" would have been
    // counted as a column.
    out.replace("\n", "\r\n");
    return QString::fromLatin1(out);
}

MSendMail::MSendMail(const QStringList& Recipients, const QString& From, int ContactId,
                     const QString& Id)
    : FToList(std::make_unique<TValueList>()), FData(std::make_unique<TKeyValueList>())
{
    // Runs on across all recipient texts, so the pieces land in one list without gaps.
    int index = 0;
    for (const QString& text : Recipients) {
        for (const QString& piece : text.split(QLatin1Char(';'))) {
            // Ends this text only, not the outer loop: {"a;b;;c", "d"} gives a, b, d. Pieces are
            // not trimmed, so "a; b" yields " b" with its blank.
            if (piece.isEmpty())
                break;
            FToList->SetAsLiteral(index++, piece);
        }
    }
    FData->SetAsLiteral(QStringLiteral("from"), From);
    // An id of 0 or below means that no contact belongs to the mail, and the key is then left out
    // altogether.
    if (ContactId > 0)
        FData->SetAsInteger(QStringLiteral("contactId"), ContactId);
    if (!Id.isEmpty())
        FData->SetAsLiteral(QStringLiteral("id"), Id);
}

MGetMail::MGetMail(int ContactID, bool Restart) : FData(std::make_unique<TKeyValueList>())
{
    FData->SetAsInteger(QStringLiteral("contactId"), ContactID);
    // The flag is inverted on its way out: Restart leaves the key out, and its absence stands for
    // starting again.
    if (!Restart)
        FData->SetAsBool(QStringLiteral("continue"), true);
}

MSendCopy::MSendCopy(const QString& ARecipient, int ContactID) : FData(std::make_unique<TKeyValueList>())
{
    // The recipient goes in as one literal; it is not cut at ";" as MSendMail does.
    FData->SetAsLiteral(QStringLiteral("to"), ARecipient);
    FData->SetAsInteger(QStringLiteral("contactId"), ContactID);
}

MDeleteEmails::MDeleteEmails(const QStringList& TheEmailsToClose)
    : FContactIdList(std::make_unique<TValueList>())
{
    for (int i = 0; i < TheEmailsToClose.size(); ++i)
        FContactIdList->SetAPIAsNum(i, TheEmailsToClose.at(i));
}

MDeliverData::MDeliverData(const QString& Id, int Size, int SoFar, const QString& DataName,
                           const QString& Text)
    : FId(Id), FContactId(0), FSize(Size), FSoFar(SoFar), FDataName(DataName), FText(Text)
{
    // "42" gives contact 42, while "x42", an empty text or a number too large for int gives 0. FId
    // keeps the original text in each case.
    bool ok = false;
    const int id = Id.toInt(&ok, 10);
    FContactId = ok ? id : 0;
    SetNoLog(true);
}

MSpellCheck::MSpellCheck(const QString& ALanguage, const QStringList& WordList)
    : FLanguage(ALanguage), FWords(LiteralList(WordList))
{
}

void MCallStoredProc::AddInParam(const QString& Value)
{
    // The list is created on first use, so a call without in-parameters leaves the pointer null
    // rather than pointing to an empty list.
    if (!FInParams)
        FInParams = std::make_unique<TMetaList>(QStringLiteral("inParams"));
    // Count is the index just past the last entry, so this appends: the first value goes to 0, the
    // next to 1.
    FInParams->SetAsLiteral(FInParams->Count(), Value);
}

// Fills the same list as the text overload, so mixed calls keep their order.
void MCallStoredProc::AddInParam(int Value)
{
    if (!FInParams)
        FInParams = std::make_unique<TMetaList>(QStringLiteral("inParams"));
    FInParams->SetAsInteger(FInParams->Count(), Value);
}

void MCallStoredProc::AddOutParam(const QString& Name, const QString& DbType)
{
    if (!FOutParams)
        FOutParams = std::make_unique<TMetaList>(QStringLiteral("outParams"));
    // Each out-parameter is a key-value list of its own, so the keys "name" and "type" can repeat
    // from one parameter to the next.
    auto pair = std::make_unique<TKeyValueList>();
    pair->SetAsLiteral(QStringLiteral("name"), Name);
    pair->SetAsLiteral(QStringLiteral("type"), DbType);
    FOutParams->SetAsKeyValueList(FOutParams->Count(), std::move(pair));
}
