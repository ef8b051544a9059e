#pragma once
// A REST transport for tests: records every request and answers from a queue of replies.

#include "QxCommon/ENConnU.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <vector>

class TFakeRestTransport : public IRestTransport {
public:
    struct TRequest {
        QString Url;
        QByteArray Body;
    };

    TRestReply Post(const QString& Url, const QByteArray& Body) override
    {
        Requests.push_back({Url, Body});
        if (Replies.empty())
            return TRestReply{TRestReply::Failure, 0, {}, QStringLiteral("no reply queued")};
        TRestReply r = Replies.front();
        Replies.pop_front();
        return r;
    }

    void QueueReply(const QByteArray& Body, TRestReply::TKind Kind = TRestReply::Ok, int Status = 200)
    {
        Replies.push_back(TRestReply{Kind, Status, Body, QString()});
    }

    std::vector<TRequest> Requests;
    std::deque<TRestReply> Replies;
};

// Installs a fake transport as the program's REST connection for the lifetime of the object.
class TFakeRestConnection {
public:
    TFakeRestConnection()
    {
        auto fake = std::make_unique<TFakeRestTransport>();
        Transport = fake.get();
        SetRESTConnection(std::make_unique<TRESTConnection>(
            std::move(fake), QStringLiteral("http://appsrv.test/rest/"), QStringLiteral("agent")));
    }
    ~TFakeRestConnection() { SetRESTConnection(nullptr); }
    TFakeRestConnection(const TFakeRestConnection&) = delete;
    TFakeRestConnection& operator=(const TFakeRestConnection&) = delete;

    TFakeRestTransport* Transport = nullptr;
};
