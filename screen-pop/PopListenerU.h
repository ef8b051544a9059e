#pragma once
// Vistrel's local HTTP listener: serves HEAD, GET and POST on every path, on the loopback
// addresses only (127.0.0.1 and ::1). Each connection is served on a thread of the listener's
// pool; the handlers run on that thread.
//
// Admit sees every request before its body is read and may refuse it; Serve gets the request's
// parameters: the fields of the query string and, for a form body
// ("application/x-www-form-urlencoded"), of the body, URL-decoded, in order.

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
        QList<QPair<QString, QString>> Params;
    };
    struct TResponse {
        int Status = 200;
        QByteArray Body;
    };
    using TAdmit = std::function<std::optional<TResponse>(const TRequest&)>;
    using TServe = std::function<TResponse(const TRequest&)>;

    // Form bodies longer than this are refused (413) unread.
    static constexpr size_t MaxBody = 16u * 1024u * 1024u;

    TPopListener(TAdmit Admit, TServe Serve);
    ~TPopListener();
    TPopListener(const TPopListener&) = delete;
    TPopListener& operator=(const TPopListener&) = delete;

    // Listens on Port of 127.0.0.1 and of ::1 (when the machine has IPv6). False with the
    // reason when 127.0.0.1 cannot be bound.
    bool Listen(int Port, QString* Error = nullptr);
    // Stops listening and waits for the connections being served.
    void Stop();
    bool Listening() const;

    // The parameters of a query string or form body: "+" is a blank, %XX a byte, UTF-8.
    static QList<QPair<QString, QString>> ParseForm(const QByteArray& Text);
    // Whether an address is the local machine's loopback (127.0.0.1 or ::1, in any notation).
    static bool IsLoopbackAddress(const QString& Address);
    // Whether a Host header names the local machine: "localhost", "127.0.0.1" or "[::1]", with
    // or without a port.
    static bool IsLoopbackHost(const QString& Host);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
