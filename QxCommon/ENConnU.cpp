/*
 * Collects stored-procedure calls as JSON, posts them as one request and spreads the reply back
 * over the calls. AddCall builds the request element and a matching TBatchCall at the same
 * position; Execute serialises the elements, sends them through the installed TRESTConnection,
 * keeps the parsed reply in FRoot and lets ApplyResponse point each call into it. Handlers run
 * last, and only if no exception ended Execute before. The connection is the one piece of global
 * state and is guarded by a mutex, while a batch itself has no locking.
 */
#include "QxCommon/ENConnU.h"

#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/QxExceptionU.h"

#include <mutex>

namespace {

const QString ModuleName = QStringLiteral("ENConn");
const QString Mask = QStringLiteral("*******");

std::string Utf8(const QString& Text)
{
    return Text.toStdString();
}

QString FromUtf8(const std::string& Text)
{
    return QString::fromStdString(Text);
}

// Compact output without indentation. The replace handler substitutes invalid UTF-8 with the
// replacement character, where the library's default would throw in the middle of building a
// request or a log entry.
std::string Dump(const TJSON& Json)
{
    return Json.dump(-1, ' ', false, TJSON::error_handler_t::replace);
}

// A function-local static is constructed on first use, so the lock and the connection below can
// also be used during the initialisation of other static objects.
std::mutex& GlobalsLock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<TRESTConnection>& Connection()
{
    static std::shared_ptr<TRESTConnection> c;
    return c;
}

QString StripAt(const QString& Name)
{
    return Name.startsWith(QLatin1Char('@')) ? Name.mid(1) : Name;
}

// Builds the "inParams" object from alternating names and values. Halving the size drops a
// trailing lone name: five elements give two pairs. Names lose one leading "@", so "@Id" and "Id"
// are the same key, and the later value replaces the earlier one.
TJSON NameValPairsToJSON(const std::vector<TSPArg>& Pairs)
{
    TJSON obj = TJSON::object();
    const std::size_t pairCount = Pairs.size() / 2;
    for (std::size_t i = 0; i < pairCount; ++i) {
        const TSPArg& name = Pairs[2 * i];
        const TSPArg& value = Pairs[2 * i + 1];
        if (!name.IsText())
            throw Exception(QStringLiteral("Invalid variant type (%1), string type expected")
                                .arg(TSPArg::KindName(name.Kind())));
        const std::string key = Utf8(StripAt(name.Text()));
        switch (value.Kind()) {
        case TSPArg::vtInteger:
        case TSPArg::vtInt64:
        case TSPArg::vtBoolean:
            // Booleans go out as the numbers 1 and 0, because TSPArg stores them in its integer
            // field.
            obj[key] = value.Int();
            break;
        case TSPArg::vtChar:
        case TSPArg::vtWideChar:
        case TSPArg::vtString:
        case TSPArg::vtPChar:
        case TSPArg::vtPWideChar:
        case TSPArg::vtAnsiString:
        case TSPArg::vtUnicodeString:
            obj[key] = Utf8(value.Text());
            break;
        default:
            // Floating-point, pointer, object and variant values end here. The argument number is
            // the value's zero-based position in the list: 3 for the second pair.
            throw EQxException(
                ModuleName, QStringLiteral("NameValPairsToJSON"),
                QStringLiteral("Invalid variant type (%1) for argument %2 (value for \"%3\").")
                    .arg(TSPArg::KindName(value.Kind()), QString::number(2 * i + 1), name.Text()));
        }
    }
    return obj;
}

// Accepts null and non-objects and answers null, so look-ups can be nested without checking each
// level; a missing "result" simply makes the inner "resultCode" null as well.
const TJSON* Member(const TJSON* Json, const char* Name)
{
    if (!Json || !Json->is_object())
        return nullptr;
    auto it = Json->find(Name);
    return it == Json->end() ? nullptr : &*it;
}

} // namespace

bool TSPArg::IsText() const
{
    switch (FKind) {
    case vtString:
    case vtPChar:
    case vtPWideChar:
    case vtAnsiString:
    case vtWideString:
    case vtUnicodeString:
        return true;
    default:
        return false;
    }
}

QString TSPArg::KindName(TKind Kind)
{
    // Indexed by the numeric value of TKind, so the order must match the enumeration; a value
    // outside 0 to 17 is shown as its number.
    static const char* const names[] = {
        "vtInteger", "vtBoolean", "vtChar", "vtExtended", "vtString", "vtPointer",
        "vtPChar", "vtObject", "vtClass", "vtWideChar", "vtPWideChar", "vtAnsiString",
        "vtCurrency", "vtVariant", "vtInterface", "vtWideString", "vtInt64", "vtUnicodeString",
    };
    const int k = static_cast<int>(Kind);
    return k >= 0 && k < 18 ? QString::fromLatin1(names[k]) : QString::number(k);
}

TRESTConnection::TRESTConnection(std::unique_ptr<IRestTransport> Transport, QString BaseAddress,
                                 QString PathElement)
    : FTransport(std::move(Transport))
    , FBaseAddress(std::move(BaseAddress))
    , FPathElement(std::move(PathElement))
{
}

void SetRESTConnection(std::unique_ptr<TRESTConnection> NewConnection)
{
    // Takes over the previous connection so that its release, and possibly its destructor, happens
    // after the lock is given up. Anyone still holding the shared pointer from RESTConnection
    // keeps the old connection alive until done.
    std::shared_ptr<TRESTConnection> old;
    {
        std::lock_guard<std::mutex> g(GlobalsLock());
        old = std::move(Connection());
        Connection() = std::move(NewConnection);
    }
}

std::shared_ptr<TRESTConnection> RESTConnection()
{
    std::lock_guard<std::mutex> g(GlobalsLock());
    return Connection();
}

TBatchCallList::TBatchCallList(bool ATransacted) : FTransacted(ATransacted) {}

TBatchCallList::~TBatchCallList() = default;

int TBatchCallList::AddCall(const QString& SPName, const std::vector<TSPArg>& InParams,
                            const std::vector<TSPParamDef>& OutParams,
                            const std::vector<int>& OkResultCodes, TObject* Ref,
                            TBatchResponseHandler Handler, quint8 Kind, const QString& PwdArg)
{
    // The conversion of the parameters may throw; as the call is appended to FCalls and FItems
    // only further down, a rejected call leaves the batch unchanged.
    TJSON call = TJSON::object();
    call["spName"] = Utf8(SPName);
    if (InParams.size() >= 2)
        call["inParams"] = NameValPairsToJSON(InParams);
    if (!OutParams.empty()) {
        TJSON out = TJSON::object();
        for (const TSPParamDef& p : OutParams)
            out[Utf8(p.Name)] = Utf8(p.TypeName);
        call["outParams"] = std::move(out);
    } else if (Kind == 4) {
        call["outParams"] = TJSON::object({{"@FaultMessage", "string"}});
    }
    if (!OkResultCodes.empty()) {
        TJSON codes = TJSON::array();
        for (int c : OkResultCodes)
            codes.push_back(c);
        // Success is added to the caller's accepted codes: {5, 7} is sent as [5, 7, 0]. With no
        // codes given the member is left out altogether.
        codes.push_back(0);
        call["okResultCodes"] = std::move(codes);
    }
    FCalls.push_back(std::move(call));
    if (!PwdArg.isEmpty())
        FPwdArgs << PwdArg;
    FItems.emplace_back(SPName, std::make_unique<TBatchCall>(Ref, std::move(Handler), OkResultCodes));
    return Count() - 1;
}

QByteArray TBatchCallList::RequestBody(const TJSON& Calls)
{
    TJSON body = TJSON::object();
    body["spCallList"] = Calls;
    body["resultFormat"] = "flatList";
    return QByteArray::fromStdString(Dump(body));
}

// Masks on the parsed form: a search through the written text would miss values of parameters
// given with "@" and values that hold escaped quotes.
TJSON TBatchCallList::MaskPasswords(const TJSON& Body) const
{
    // Works on a copy, so the body that is sent keeps its real values. Both a bare array of calls
    // and a complete request body with "spCallList" are accepted.
    TJSON copy = Body;
    if (FPwdArgs.isEmpty())
        return copy;
    auto maskCall = [this](TJSON& call) {
        if (!call.is_object())
            return;
        auto in = call.find("inParams");
        if (in == call.end() || !in->is_object())
            return;
        for (auto it = in->begin(); it != in->end(); ++it) {
            const QString key = FromUtf8(it.key());
            for (const QString& pwd : FPwdArgs) {
                // The keys in the JSON have already lost their "@", so it is stripped from the
                // password name too. Case is ignored, and the names apply to all calls in the
                // batch: "@Pwd" given with one call also masks "pwd" in another.
                if (StripAt(pwd).compare(key, Qt::CaseInsensitive) == 0) {
                    it.value() = Utf8(Mask);
                    break;
                }
            }
        }
    };
    if (copy.is_array()) {
        for (TJSON& call : copy)
            maskCall(call);
    } else if (copy.is_object()) {
        auto list = copy.find("spCallList");
        if (list != copy.end() && list->is_array()) {
            for (TJSON& call : *list)
                maskCall(call);
        }
    }
    return copy;
}

QString TBatchCallList::MaskedRequestText(const TJSON& Body) const
{
    return FromUtf8(Dump(MaskPasswords(Body)));
}

int TBatchCallList::Execute(bool Transacted, const QString& Version)
{
    // An empty batch counts as success and needs no connection.
    if (FCalls.empty())
        return 0;
    FErrIndex = -1;
    FErrCode = 0;

    TJSON body = TJSON::object();
    // Moving the calls out means that a second Execute with nothing added in between sends nothing
    // and returns 0. FItems stays, since the responses are delivered to it.
    body["spCallList"] = std::move(FCalls);
    body["resultFormat"] = "flatList";
    FCalls = TJSON::array();
    const QByteArray bodyText = QByteArray::fromStdString(Dump(body));

    // The local shared pointer keeps the connection and its transport alive during the request,
    // even if another thread installs a new one meanwhile.
    const std::shared_ptr<TRESTConnection> conn = RESTConnection();
    if (!conn)
        throw EQxException(ModuleName, QStringLiteral("Execute"),
                           QStringLiteral("No REST connection for the call of %1").arg(Strings(0)));
    // The parameter Transacted selects the path, not the flag given to the constructor. With
    // version "2" and path element "x", a transacted call goes to the base address followed by
    // "callSP/2/transaction/x".
    const QString url = conn->BaseAddress() + QStringLiteral("callSP/") + Version
                        + QLatin1Char('/')
                        + (Transacted ? QStringLiteral("transaction") : QStringLiteral("batch"))
                        + QLatin1Char('/') + conn->PathElement();

    TRestReply reply;
    try {
        reply = conn->Transport().Post(url, bodyText);
    } catch (const std::exception&) {
        reply.Kind = TRestReply::Failure;
    }
    switch (reply.Kind) {
    case TRestReply::Ok:
        break;
    case TRestReply::Timeout:
        throw EQxException(ModuleName, QStringLiteral("Execute"),
                           QStringLiteral("Read timeout in REST call. URL: \"%1\"  Input: \"%2\"  %3")
                               .arg(url, MaskedRequestText(body), reply.ErrorText));
    // Not an error yet: the body of an error reply may still carry a result code, so it is logged
    // and parsed like a normal one.
    case TRestReply::HttpError:
        Log(TLogType::Debug, conn->ClassName(), QStringLiteral("Execute"),
            QStringLiteral("EIdHTTPProtocolException in REST call. URL: \"%1\"  Input: \"%2\"")
                .arg(url, MaskedRequestText(body)));
        break;
    case TRestReply::Failure:
        throw EQxException(ModuleName, QStringLiteral("Execute"),
                           QStringLiteral("Unexpected error in REST call. URL: \"%1\"  Input: \"%2\"")
                               .arg(url, MaskedRequestText(body)));
    }

    // Parsing with exceptions turned off yields a discarded value for malformed text, which Member
    // treats as having no members. The result is then -1, and neither FRoot nor any call is
    // touched.
    TJSON parsed = TJSON::parse(reply.Body.constBegin(), reply.Body.constEnd(), nullptr, false);
    const TJSON* code = Member(Member(&parsed, "result"), "resultCode");
    if (parsed.is_discarded() || !code || !code->is_number_integer())
        return -1;
    FRoot = std::make_unique<TJSON>(std::move(parsed));
    // Read again from FRoot, because the pointer above was taken from the value that has since
    // been moved away.
    const int result = Member(Member(FRoot.get(), "result"), "resultCode")->get<int>();
    ApplyResponse();

    if (result != 0) {
        FErrCode = result;
        const TJSON* resultObj = Member(FRoot.get(), "result");
        const QString failedName = JsonValueText(Member(resultObj, "storedProcedure"));
        const TJSON* index = Member(Member(resultObj, "errorData"), "SpCallListIndex");
        FErrIndex = index && index->is_number_integer() ? index->get<int>() : -1;

        // Without a valid index it is unknown which calls were carried out, so the whole batch
        // counts as failed rather than some handlers running on a guess.
        const bool indexInBatch = FErrIndex >= 0 && FErrIndex < Count();
        // Throws when nothing was carried out (index 0), when the batch ran as a transaction, or
        // when the index is unusable; no handler runs then. Otherwise the calls before the index
        // succeeded: with index 2 of 5 the message reports 2 of 5 operations done and the 3:th
        // failed, and execution goes on to the handlers.
        if (FErrIndex == 0 || Transacted || !indexInBatch) {
            TObject* ref = indexInBatch ? Item(FErrIndex).Ref() : nullptr;
            const QString params = indexInBatch ? Strings(FErrIndex) : QString();
            throw EQxDatabaseException(FErrCode, ModuleName, QStringLiteral("Execute"), failedName,
                                       params, dynamic_cast<TQxObject*>(ref));
        }
        QString errText;
        const TJSON* fault = Member(Item(FErrIndex).Response().Prms, "FaultMessage");
        if (fault && !fault->is_null())
            errText = JsonValueText(fault);
        else
            errText = GetSPErrorText(failedName, FErrCode);
        const QString msg =
            QStringLiteral("Error while executing compound database procedures. %1 of %2 operations "
                           "succeeded, but the %3:th (%4) failed with error #%5 (\"%6\"). This is "
                           "recorded in the log")
                .arg(QString::number(FErrIndex), QString::number(Count()),
                     QString::number(FErrIndex + 1), failedName, QString::number(FErrCode), errText);
        Log(TLogType::Error, ModuleName, QStringLiteral("Execute"), msg);
        ShowInfo(msg);
    }

    // After a partial failure, calls that received no data still hold BatchNoResponse and are
    // skipped. A handler must not add calls to this same batch, since growing FItems would
    // invalidate the loop.
    for (auto& entry : FItems) {
        TBatchCall& call = *entry.second;
        if (call.FHandler && call.FResponse.Code != BatchNoResponse)
            call.FHandler(call);
    }
    return result;
}

void TBatchCallList::ApplyResponse()
{
    const TJSON* set = Member(FRoot.get(), "resultSet");
    if (!set || !set->is_array())
        return;
    // Results are matched to calls by position. Surplus elements are ignored, and calls beyond the
    // end of a shorter set keep their empty handle. The pointers stored below lead into FRoot and
    // are valid only as long as it is kept.
    const int n = std::min<int>(Count(), static_cast<int>(set->size()));
    for (int i = 0; i < n; ++i) {
        const TJSON& element = (*set)[static_cast<std::size_t>(i)];
        TJSONHandle& h = FItems[static_cast<std::size_t>(i)].second->FResponse;
        h.Root = &element;
        if (const TJSON* data = Member(&element, "data")) {
            h.Cols = Member(data, "columns");
            h.Rows = Member(data, "rows");
            h.Code = 0;
        }
        h.Prms = Member(&element, "outParams");
    }
}

// Without data no index is written. Otherwise the loop goes through all requested columns even
// after a miss, so the log names every missing one and each gets its index or -1.
bool MapColumns(const std::vector<TColumnMap>& Columns, const TJSONHandle& Handle)
{
    if (!Handle.Cols || !Handle.Rows || !Handle.Cols->is_array()) {
        Log(TLogType::Error, ModuleName, QStringLiteral("MapColumns"),
            QStringLiteral("No JSON data to map!"));
        return false;
    }
    QString missing;
    for (const TColumnMap& col : Columns) {
        int found = -1;
        // Searching backwards decides between duplicates: in the columns Id, Name, Id the name
        // "Id" gives 2.
        for (int i = static_cast<int>(Handle.Cols->size()) - 1; i >= 0; --i) {
            const TJSON& c = (*Handle.Cols)[static_cast<std::size_t>(i)];
            if (c.is_string() && FromUtf8(c.get<std::string>()) == col.Name) {
                found = i;
                break;
            }
        }
        if (col.Index)
            *col.Index = found;
        if (found < 0)
            missing += QLatin1Char(' ') + col.Name;
    }
    if (!missing.isEmpty()) {
        Log(TLogType::Debug, ModuleName, QStringLiteral("MapColumns"),
            QStringLiteral("Missing columns:") + missing);
        return false;
    }
    return true;
}

QString JsonValueText(const TJSON* Value)
{
    return Value ? JsonValueText(*Value) : QString();
}

QString JsonValueText(const TJSON& Value)
{
    if (Value.is_null() || Value.is_discarded())
        return QString();
    if (Value.is_string())
        return FromUtf8(Value.get<std::string>());
    // Numbers, Booleans, arrays and objects come out as compact JSON, such as 5 or true; strings
    // were returned above without their quotes.
    return FromUtf8(Dump(Value));
}
