#pragma once
// Several stored-procedure calls sent to the application server's REST interface as one request
// (JSON over HTTP). Business objects add their insert, update or delete call to a batch; after
// Execute every call holds its columns, rows and output parameters, and its handler has run.
//
// The HTTP side sits behind IRestTransport so the foundation stays QtCore only: the program
// installs a TRestConnection with a real transport (platform/http), tests a fake one.

#include "QxCommon/SystemU.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using TJSON = nlohmann::ordered_json;

class TBatchCall;

// Code of a call that has no response (yet).
inline constexpr int BatchNoResponse = -2147483647;

// Where a call's data sits in the batch's parsed response; the pointers belong to the batch.
struct TJSONHandle {
    const TJSON* Root = nullptr; // the call's element of "resultSet"
    const TJSON* Prms = nullptr; // "outParams"
    const TJSON* Cols = nullptr; // "data"."columns"
    const TJSON* Rows = nullptr; // "data"."rows"
    int Code = BatchNoResponse;  // 0 once the call returned data
};

using TBatchResponseHandler = std::function<void(TBatchCall& Call)>;

class TBatchCall {
public:
    TBatchCall(TObject* Ref, TBatchResponseHandler Handler, std::vector<int> IgnoreCodes)
        : FIgnoreCodes(std::move(IgnoreCodes)), FRef(Ref), FHandler(std::move(Handler))
    {
    }

    TObject* Ref() const { return FRef; }
    const TJSONHandle& Response() const { return FResponse; }
    const TBatchResponseHandler& Handler() const { return FHandler; }
    const std::vector<int>& IgnoreCodes() const { return FIgnoreCodes; }

private:
    friend class TBatchCallList;
    TJSONHandle FResponse;
    std::vector<int> FIgnoreCodes;
    TObject* FRef = nullptr; // not owned
    TBatchResponseHandler FHandler;
};

// One element of a call's name/value list. The kinds are those of an untyped argument list;
// names must be texts, values integers, Booleans, characters or texts.
class TSPArg {
public:
    enum TKind : int {
        vtInteger = 0, vtBoolean = 1, vtChar = 2, vtExtended = 3, vtString = 4, vtPointer = 5,
        vtPChar = 6, vtObject = 7, vtClass = 8, vtWideChar = 9, vtPWideChar = 10,
        vtAnsiString = 11, vtCurrency = 12, vtVariant = 13, vtInterface = 14, vtWideString = 15,
        vtInt64 = 16, vtUnicodeString = 17,
    };

    TSPArg(int V) : FKind(vtInteger), FInt(V) {}
    TSPArg(long long V) : FKind(vtInt64), FInt(V) {}
    TSPArg(long V) : FKind(vtInt64), FInt(V) {}
    TSPArg(unsigned V) : FKind(vtInt64), FInt(V) {}
    TSPArg(bool V) : FKind(vtBoolean), FInt(V ? 1 : 0) {}
    TSPArg(char V) : FKind(vtChar), FText(QString(QLatin1Char(V))) {}
    TSPArg(QChar V) : FKind(vtWideChar), FText(QString(V)) {}
    TSPArg(double V) : FKind(vtExtended), FDouble(V) {}
    TSPArg(const char* V) : FKind(vtPChar), FText(QString::fromUtf8(V)) {}
    TSPArg(const QString& V) : FKind(vtUnicodeString), FText(V) {}
    TSPArg(const void* V) : FKind(vtPointer), FPtr(V) {}
    TSPArg(const TObject* V) : FKind(vtObject), FPtr(V) {}
    TSPArg(const QVariant& V) : FKind(vtVariant), FText(V.toString()) {}

    TKind Kind() const { return FKind; }
    bool IsText() const;
    QString Text() const { return FText; }
    qint64 Int() const { return FInt; }
    static QString KindName(TKind Kind);

private:
    TKind FKind;
    qint64 FInt = 0;
    double FDouble = 0;
    const void* FPtr = nullptr;
    QString FText;
};

// An output parameter the procedure is asked for: its name and type name ("string", "int"...).
struct TSPParamDef {
    QString Name;
    QString TypeName;
};

// A column to find by name and where to store its index.
struct TColumnMap {
    QString Name;
    int* Index;
};

// What came back from one POST.
struct TRestReply {
    enum TKind {
        Ok,        // a reply with a success status
        HttpError, // the server answered with an error status; Body still holds its reply
        Timeout,   // no reply within the read time-out
        Failure,   // anything else (no connection, refused, TLS...)
    };
    TKind Kind = Failure;
    int Status = 0;
    QByteArray Body;
    QString ErrorText;
};

class IRestTransport {
public:
    virtual ~IRestTransport() = default;
    // Sends Body with a POST to Url and waits for the reply. Must not throw.
    virtual TRestReply Post(const QString& Url, const QByteArray& Body) = 0;
};

// The program's connection to the REST interface: the HTTP client, the base address (ending in
// "/") and the trailing path element of every request address.
class TRESTConnection : public TObject {
public:
    TRESTConnection(std::unique_ptr<IRestTransport> Transport, QString BaseAddress,
                    QString PathElement);
    QString ClassName() const override { return QStringLiteral("TRESTConnection"); }

    const QString& BaseAddress() const { return FBaseAddress; }
    const QString& PathElement() const { return FPathElement; }
    IRestTransport& Transport() const { return *FTransport; }

private:
    std::unique_ptr<IRestTransport> FTransport;
    QString FBaseAddress;
    QString FPathElement;
};

// The program's one REST connection; empty until the program installs one, freed at program end
// or when replaced. Executing a batch without one fails with EQxException.
void SetRESTConnection(std::unique_ptr<TRESTConnection> Connection);
std::shared_ptr<TRESTConnection> RESTConnection();

class TBatchCallList {
public:
    explicit TBatchCallList(bool ATransacted);
    ~TBatchCallList();
    TBatchCallList(const TBatchCallList&) = delete;
    TBatchCallList& operator=(const TBatchCallList&) = delete;

    // Appends one call and gives its index. InParams holds names and values alternately; a
    // trailing lone name is ignored. Kind 4 asks for "@FaultMessage" when no output parameters
    // are given. PwdArg names a parameter whose value is never written to a log.
    int AddCall(const QString& SPName, const std::vector<TSPArg>& InParams,
                const std::vector<TSPParamDef>& OutParams, const std::vector<int>& OkResultCodes,
                TObject* Ref, TBatchResponseHandler Handler, quint8 Kind,
                const QString& PwdArg = QString());

    // Sends the batch once and hands each call its response. 0 for success, the server's result
    // code, or -1 when no JSON response came back.
    int Execute(bool Transacted, const QString& Version);

    int Count() const { return static_cast<int>(FItems.size()); }
    const QString& Strings(int Index) const { return FItems.at(Index).first; }
    TBatchCall& Item(int Index) const { return *FItems.at(Index).second; }
    TBatchCall& operator[](int Index) const { return Item(Index); }

    const TJSON& Calls() const { return FCalls; }
    int ErrIndex() const { return FErrIndex; }
    int ErrCode() const { return FErrCode; }
    bool Transacted() const { return FTransacted; }
    bool HasResponse() const { return FRoot != nullptr; }

    // The request body as sent, and the copy with every password parameter's value masked.
    static QByteArray RequestBody(const TJSON& Calls);
    QString MaskedRequestText(const TJSON& Body) const;

private:
    void ApplyResponse();
    TJSON MaskPasswords(const TJSON& Body) const;

    std::vector<std::pair<QString, std::unique_ptr<TBatchCall>>> FItems;
    TJSON FCalls = TJSON::array();
    std::unique_ptr<TJSON> FRoot;
    bool FTransacted = false;
    int FErrCode = 0;
    int FErrIndex = -1;
    QStringList FPwdArgs;
};

// Sets each column's index in Handle's columns (last match wins the search from the end; -1 when
// missing). False, with a log entry, when there is no data or a column is missing.
bool MapColumns(const std::vector<TColumnMap>& Columns, const TJSONHandle& Handle);

// The value's text; empty for JSON null or no value.
QString JsonValueText(const TJSON* Value);
QString JsonValueText(const TJSON& Value);
