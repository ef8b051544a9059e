#pragma once
// What the finder's operator messages and messages to persons decide without widgets: the
// failure caption of an operator-message procedure, the links, numbers and addresses a message
// offers, the SMS limits and hints, who can be reached by which medium, and where an instant
// message goes.

#include "agent/gui/phone/SmsTextU.h"
#include "agent/model/PersonU.h"

#include <QList>
#include <QString>
#include <QStringList>

// The caption of a failed operator-message procedure ("Could not add ...", delete, change).
QString OpMsgFailureCaption(const QString& ProcedureName);

// The number of a "tel:" word: "-" removed; digits, and "+" except right after "tel:"; ending with
// a digit. Empty otherwise.
QString ExtractTelNumber(const QString& Word);

// The links of a message text, each list distinct ignoring case.
struct TOpMsgLinks {
    QStringList Urls;      // lower-cased web links
    QStringList Numbers;   // "tel:" numbers
    QStringList Addresses; // bare mail addresses
};
TOpMsgLinks OpMsgLinks(const QString& Text);

// (The SMS limits, SmsPartLength and SmsMaxLength, are the SMS panel's.)
// The SMS hint of a text of that length: the part count from 161 characters, with the truncation
// line first beyond 1000; empty up to 160.
QString SmsHint(int TextLength);
// The text an SMS sends: trimmed and cut to its first 1000 characters as the SMS panel cuts (never
// inside a surrogate pair).
QString SmsTextToSend(const QString& Text);
// A mobile field that can take an SMS: trimmed non-empty, and with ";" at least one non-empty part.
bool MobileReachable(const QString& Mobile);

// Whether one marked person can receive an instant message. OwnUserName: the logged-in agent's;
// OcsEnabled: the agent user's OCS flag.
bool CanMessageOne(const TPerson& P, const QString& OwnUserName, bool OcsEnabled);
// In a selection of several: every directory person counts as unreachable without OCS.
bool CanMessageInSelection(const TPerson& P, bool OcsEnabled);
// The label of a person in the "cannot be reached" lists.
QString ReachLabel(const TPerson& P);
// The hint for the persons that cannot be reached; AllSelected: none of the selected can.
// Medium: "sms", "messages" or "email".
QString UnreachableHint(const QString& Medium, const QStringList& Labels, bool AllSelected);

// An instant message's destination; Send false when the person's source takes none.
struct TImTarget {
    bool Send = false;
    QString DestinationType;
    QString Address;
    QString UcDirName;
    QString UcDirAccessId;
    bool ConfirmWhenRead = false;
};
TImTarget InstantMessageTarget(const TPerson& P, const QString& CurrentUcDir, const QString& CurrentUcDirId);
