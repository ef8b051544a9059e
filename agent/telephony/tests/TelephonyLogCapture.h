#pragma once
// Scratch settings and a "Telephony" log at level Debug for the test thread, which stands in for
// the telephony port thread: every machine started meanwhile joins it, so a test can read what
// the telephony threads wrote.

#include "agent/telephony/QxFsmU.h"

#include "QxCommon/tests/LogCapture.h"

class TTelephonyLogCapture : public TLogCapture {
public:
    TTelephonyLogCapture() : TLogCapture(QStringLiteral("Telephony"))
    {
        SetTelePortThreadId(TQxMasterLogger::CurrentThreadId());
    }
    ~TTelephonyLogCapture() { SetTelePortThreadId(0); }
};
