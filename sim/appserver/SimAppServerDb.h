#pragma once
// The simulated application server's database: SQLite, one connection shared by the server
// thread and the test (guarded by one lock). Providers are data: a row per provider with its
// query (named parameters "@name"), its return value and fault message, and a row per
// declared parameter. Faults to inject are rows too.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

namespace simappserver {

class ESimDbError : public std::exception {
public:
    explicit ESimDbError(QString Message) : FMessage(std::move(Message)), FUtf8(FMessage.toUtf8()) {}
    const char* what() const noexcept override { return FUtf8.constData(); }
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A column of a result: its name and wire type name ("integer", "text", "boolean", "date",
// "bytes").
struct TSimColumn {
    QString Name;
    QString Type;
};

struct TSimResult {
    std::vector<TSimColumn> Columns;
    std::vector<QVector<QVariant>> Rows;
};

struct TSimProviderParam {
    QString Name;
    QString Type;      // wire type name
    QString Direction; // "input", "output", "inputOutput", "result"
    QVariant Default;
};

struct TSimProvider {
    QString Name;
    QString Sql;
    int ReturnValue = 0;
    QString FaultMessage;
    bool HasFaultMessage = true;
    // A parameter naming the user the query is for ("@active_user"): a value other than the
    // connection's registered agent is refused with a fault message. Empty: none.
    QString UserParam;
    std::vector<TSimProviderParam> Params; // RETURN_VALUE and @FaultMessage included
};

// One injected fault. Kind: "none" (only Code and Delay apply), "remote" (an OLE error with
// Code as HRESULT, or E_FAIL when Code is 0), "unexpected" (E_UNEXPECTED), "timeout" (the
// database time-out "Timeout expired"), "other" (a server error without code), "drop" (the
// server closes the connection instead of answering).
struct TSimFault {
    QString Target; // method or provider name
    int Code = 0;   // a method's result, a provider's RETURN_VALUE (when not 0)
    QString Kind = QStringLiteral("none");
    QString Message; // a provider's @FaultMessage, or the error's text
    int DelayMs = 0;
    int Skip = 0;       // matching calls let through first
    int Remaining = -1; // how many times it strikes; -1: always
};

class TSimAppServerDb {
public:
    // Path empty: a private in-memory database. Creates the schema when missing and, for a new
    // database, the seed data.
    explicit TSimAppServerDb(const QString& Path = QString(), bool Seed = true);
    ~TSimAppServerDb();
    TSimAppServerDb(const TSimAppServerDb&) = delete;
    TSimAppServerDb& operator=(const TSimAppServerDb&) = delete;

    // Runs statements (no result); raises ESimDbError.
    void Exec(const QString& Sql);
    // One statement with named parameters ("@name" -> value; names compare without case).
    TSimResult Query(const QString& Sql, const QVariantMap& Params = {});
    // The same as Query, written as the wire's JSON text with no values in between (the large
    // results of providers): the rows array is appended to Rows, the fields array to Fields.
    // The number of rows.
    int QueryJson(const QString& Sql, const QVariantMap& Params, QByteArray& Rows, QByteArray& Fields);
    // The first column of the first row, or NULL.
    QVariant Scalar(const QString& Sql, const QVariantMap& Params = {});
    qint64 LastInsertId();
    int Changes();

    QString Setting(const QString& Name, const QString& Default = QString());
    int SettingInt(const QString& Name, int Default);
    void SetSetting(const QString& Name, const QString& Value);

    std::optional<TSimProvider> Provider(const QString& Name);
    void AddProvider(const TSimProvider& P);
    // Consumes one strike of the first fault for Target that applies now.
    std::optional<TSimFault> TakeFault(const QString& Target);
    void AddFault(const TSimFault& F);

    // The lock every user of the connection holds (re-entrant: methods nest queries).
    std::recursive_mutex& Lock() { return FLock; }
    sqlite3* Handle() const { return FDb; }

private:
    // Prepares Sql and binds Params; the statement is finalised by the caller.
    void* Prepare(const QString& Sql, const QVariantMap& Params);
    void CreateSchema();
    void SeedData();

    sqlite3* FDb = nullptr;
    std::recursive_mutex FLock;
};

} // namespace simappserver
