#pragma once
// The automatic search for a new call: which contact data keys name the person behind it, in
// which order, and what the search then asks; the called-number normalisation. Widget-free: the
// panel hands in a reader of the contact's data.

#include "agent/model/PersonU.h"

#include <QString>

#include <functional>

// "+" removed, then the country code: 2 digits after "4" followed by "5", "6" or "7", else 3.
// A number without "+" is returned unchanged.
QString NormaliseCalledNumber(const QString& Number);

enum TAutoSearchKind { akNone, akRecord, akAgent, akNumber };

struct TAutoSearchKeys {
    TAutoSearchKind Kind = akNone;
    QString RecordId;
    QString RecordSource; // the source wire name of a recall's person
    QString Agent;
    QString Number;
    // The search is the contact's own (kept in FAutoSearchMadeForContactId).
    bool MarksContact = false;
    // A number search that goes to the attendance system's forward numbers only (a call
    // forwarded to the agent's own number, or an internal operator call by calling number).
    bool ForwardNumberSearch = false;
    // An agent search asks the agent's personal-queue status afterwards.
    bool AsksQueueStatus = false;
};

// Udata: the contact's data by key. OwnUserName: the logged-in agent's. ConsultAgentIn: the
// contact is an agent's consultation.
TAutoSearchKeys ChooseAutoSearchKeys(const std::function<QString(const QString&)>& Udata,
                                     const QString& OwnUserName, bool ConsultAgentIn);

// The six phone fields a number search asks to end with the number.
const QStringList& AutoSearchPhoneFields();

// The source text of an automatic number search ("IXO", the attendance system's, or "": all).
struct TAutoSourceContext {
    bool CanSearchUCSystem = true;
    bool DirectoryChosen = false;
    QString AttendanceSystem;
    bool MarvinEnabled = false;
    bool HasMainDirectory = false;
    bool HasExternalDirectories = false;
};
QString AutoSearchSourceText(const TAutoSourceContext& C);
// The excepted (forward-number) search runs at all.
bool ForwardNumberSearchRuns(const TAutoSourceContext& C);
