#pragma once
// What a log shows of a protocol text in place of sensitive values: "***".
//
// Two kinds of values are hidden. Credentials, keys and phone codes (password and its digest,
// single-sign-on code, attendance password, wrapped session key, DTMF encryption key, login and
// DTMF digits) never reach a log, whatever the settings and in whatever message they occur.
// Customer data (chat and mail texts, SMS, names, distributed user data, spell-checked words) is
// hidden unless sensitive logging is switched on. Masking changes only what is logged.
//
// Every text received from or sent to a server passes through one of these before it reaches a
// log, exception texts included.

#include <QString>

// Credentials only.
QString MaskCredentials(const QString& Param);
// Credentials and customer data.
QString MaskSensitive(const QString& Param);
// The masking that applies with sensitive logging on or off.
QString MaskForLog(const QString& Param, bool SensitiveLogging);
