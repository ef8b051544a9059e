#pragma once
// Vistrel's local HTTP listener: serves HEAD, GET and POST on every path, on the loopback
// addresses only (127.0.0.1 and ::1). Each connection is served on a thread of its own, at most
// MaxConnections at once; more wait in their order. A connection stays open 2 s idle and for 100
// requests at most; an unfinished request head is given up after 2 s. The handlers run on the
// connection's thread.
//
// Admit sees every request before its body is read and may refuse it (the connection then
// closes, its body unread); Serve gets the request's
// parameters: the fields of the query string and, for a form body
// ("application/x-www-form-urlencoded"), of the body, URL-decoded, in order.
//
// Memory: only form bodies are kept, and the form bodies held at once (read, parsed, served) are
// bounded together by MaxBodiesInFlight, a form with a length counting it from its head, one
// without (chunked) as it grows. Forms are admitted in the order their heads arrive: while it is
// read, an earlier form that needs room takes it from the latest forms still being read, and a
// form that would need an earlier one's room is refused itself. A refused form is read and dropped,
// and answered 503 with "Retry-After: 1". Once the last large body of a burst is served, the
// memory it took goes back to the system, so the program returns to its resting size between
// requests.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TPopListener {
public:
    struct TRequest {
        QString Method;
        QString RemoteAddress;
        bool HasHost = false;
        QString Host; // the Host header as sent
        QString Origin;       // the Origin header; empty when not sent
        bool HasOrigin = false;
        QString SecFetchSite; // the Sec-Fetch-Site header; empty when not sent
        QString Referer;
        QList<QPair<QString, QString>> Params;
    };
    struct TResponse {
        int Status = 200;
        QByteArray Body;
    };
    using TAdmit = std::function<std::optional<TResponse>(const TRequest&)>;
    using TServe = std::function<TResponse(const TRequest&)>;

    // Bodies longer than this are refused (413): by their length before any of them is read,
    // or (chunked) as soon as they grow beyond it.
    static constexpr size_t MaxBody = 16u * 1024u * 1024u;

    // The form bodies held at once, together; one more is answered 503.
    static constexpr size_t MaxBodiesInFlight = 2 * MaxBody;

    // Connections served at once; the rest wait.
    static constexpr int MaxConnections = 64;

    // Log: told (any thread) when connections have to wait or a form is refused for the bound on
    // the bodies in flight, at most once a minute each.
    TPopListener(TAdmit Admit, TServe Serve, std::function<void(const QString&)> Log = {});
    ~TPopListener();
    TPopListener(const TPopListener&) = delete;
    TPopListener& operator=(const TPopListener&) = delete;

    // Listens on Port of 127.0.0.1 and of ::1 (when the machine has IPv6). False with the
    // reason when 127.0.0.1 cannot be bound.
    bool Listen(int Port, QString* Error = nullptr);
    // Stops listening and waits for the connections being served.
    void Stop();
    // Tests that hold many connections open lengthen the idle keep-alive and request-head
    // time-outs (seconds) of listeners set up from then on; 0 restores the 2 s.
    static void SetIdleTimeOutForTests(int Seconds);
    bool Listening() const;

    // The parameters of a query string or form body: "+" is a blank, %XX a byte, UTF-8. The first
    // MaxFormFields fields are read; a pop request needs one.
    static constexpr int MaxFormFields = 1000;
    static QList<QPair<QString, QString>> ParseForm(const QByteArray& Text);
    // Whether an address is the local machine's loopback (127.0.0.1 or ::1, in any notation).
    static bool IsLoopbackAddress(const QString& Address);
    // Whether a Host header names the local machine: "localhost", "127.0.0.1" or "[::1]", with
    // or without a port.
    static bool IsLoopbackHost(const QString& Host);
    // The origin ("scheme://host[:port]", lower case) of a URL; empty when it has none.
    static QString OriginOf(const QString& Url);
    // Whether an origin is the local machine's: http or https with localhost, 127.0.0.1 or
    // [::1], any port.
    static bool IsLoopbackOrigin(const QString& Origin);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
