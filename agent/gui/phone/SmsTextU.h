#pragma once
// What the SMS panel decides, without a window: the number of parts a text needs, how much an
// over-long text loses, the recipients of the number field, the number of the active contact.

#include "agent/model/ContactU.h"

#include <QString>
#include <QStringList>

inline constexpr int SmsMaxLength = 1000;
inline constexpr int SmsPartLength = 160;

// The text's length with each line break counted as one character.
int SmsLength(const QString& Text);
// The parts min(Length, 1000) characters need; 0 when the text fits in one.
int SmsPartCount(int Length);
// The text to send: trimmed, line breaks as CR LF (two characters each), cut to 1000 without
// splitting a surrogate pair.
QString SmsSendText(const QString& Text);
// The recipients: split at ";" only (not trimmed), sorted, duplicates and empty entries dropped.
QStringList SmsRecipients(const QString& Field);
// Keeps space, "#", "(", ")", "*", "+", "-", digits and ";".
QString FilterPhoneNumber(const QString& Text);
// The contact-data key holding the number of a contact of that type (empty for none); for
// consultations in and conferences the type is the contact's "origContactSourceType".
QString SmsNumberKey(TCurrentContactsType Type, const QString& OrigContactSourceType);
