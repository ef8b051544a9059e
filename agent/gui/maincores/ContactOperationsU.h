#pragma once
// The contact operations of the main window's actions as one table: which contacts an action
// works on, the request it sends, the entry written when the request fails and the one written
// when a contact is missing. The handlers share one shape: take the contacts (ids only across a
// wait), build the request from this table, send it locked, write the failure entry on false.

#include "QxCommon/QxMessagingU.h"

#include <QString>

#include <memory>

enum class TContactOp {
    coAnswer, coActivate, coDrop, coDropContact, coPark, coTransfer, coConference, coRetrieve, coAlternate,
    coMute, coUnmute, coCancelInquiry, coCancelOutCall, coAcceptContact, coAcceptIncCallUnknown, coNeverArrived,
    coStartRecord, coStopRecord, coCreateCallToAAP,
};

enum TContactNeed { cnNone, cnActive, cnMainAndInquiry, cnOnHold };

struct TContactOpRow {
    TContactOp Op;
    const char* Action;       // "actAnswer"
    TContactNeed Need;
    const char* Failure;      // debug entry on a failed send; empty: the result is not looked at
    const char* FailureFunction;  // the entry's function name; empty: the action's + "Execute"
    const char* Missing;      // error entry for a missing contact; empty: built (main and inquiry) or none
};

const TContactOpRow& ContactOpRow(TContactOp Op);
// The function name the operation's entries carry.
QString ContactOpFunction(TContactOp Op);

// The contacts of the moment, by id (0: missing).
struct TContactOpContacts {
    int ActiveId = 0;
    int MainId = 0;
    int InquiryId = 0;
    int OnHoldId = 0;
    int OnHoldPairedId = 0;  // the on-hold contact's paired contact
};

// The agent user's voice-mail access point from the registration reply.
struct TAAPData {
    QString PollNumber;
    QString LoginDTMF;
    int LoginDTMFDelay = 0;
};

// Whether the contacts the operation works on are there (cancel inquiry without an active contact
// sends nothing and writes nothing).
bool ContactOpHasContacts(TContactOp Op, const TContactOpContacts& C);

// The entry for missing contacts; empty when the contacts the operation needs are there.
QString ContactOpMissingText(TContactOp Op, const TContactOpContacts& C);

// The request; null when a needed contact is missing.
std::unique_ptr<TQxMessage> ContactOpRequest(TContactOp Op, const TContactOpContacts& C, const TAAPData& AAP = {});
