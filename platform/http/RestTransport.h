#pragma once
// The REST transport over QtNetwork: one blocking POST per call, waiting in a local event loop
// (user input is held back meanwhile) until the reply is complete or no data came for the read
// time-out.

#include "QxCommon/ENConnU.h"

class TQtRestTransport : public IRestTransport {
public:
    explicit TQtRestTransport(int ReadTimeoutMs = 30000);

    TRestReply Post(const QString& Url, const QByteArray& Body) override;

    int ReadTimeoutMs() const { return FReadTimeoutMs; }

private:
    int FReadTimeoutMs;
};
