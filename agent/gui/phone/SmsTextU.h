#pragma once
// What the SMS panel decides, without a window: the number of parts a text needs, how much an
// over-long text loses, the recipients of the number field, the number of the active contact.

#include "agent/model/ContactU.h"

#include <QString>
#include <QStringList>

inline constexpr int SmsMaxLength = 1000;
inline constexpr int SmsPartLength = 160;

// The text as it goes to the server: trimmed, each line break as CR LF (two characters).
QString SmsWireText(const QString& Text);
// The text's length as it is sent (SmsWireText): a line break counts as two characters, so what
// the editor lets the agent type is never cut when it is sent.
int SmsLength(const QString& Text);
// The parts min(Length, 1000) characters need; 0 when the text fits in one.
int SmsPartCount(int Length);
// How many characters just before position At go so that the text sent holds at most 1000
// characters (a line break weighs two, a surrogate pair goes whole); at most At.
int SmsExcessBefore(const QString& Text, int At);
// Text cut to its first 1000 characters without splitting a surrogate pair.
QString SmsCutToLimit(QString Text);
// The text to send: SmsWireText cut to 1000 (SmsCutToLimit; the editor keeps the text within
// that, so the cut is only a guard).
QString SmsSendText(const QString& Text);
// The recipients: split at ";" only (not trimmed), sorted, duplicates and empty entries dropped.
QStringList SmsRecipients(const QString& Field);
// Keeps space, "#", "(", ")", "*", "+", "-", digits and ";".
QString FilterPhoneNumber(const QString& Text);
// The contact-data key holding the number of a contact of that type (empty for none); for
// consultations in and conferences the type is the contact's "origContactSourceType".
QString SmsNumberKey(TCurrentContactsType Type, const QString& OrigContactSourceType);
