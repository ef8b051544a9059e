#pragma once
// What a switch does after each request and each far-end event: the call states (and replies,
// call-information notices, digit-generation ends) it reports, in order. Each PBX type the agent
// program supports gets a profile of its own; profiles are plain data, registered by name, written
// in code or read from JSON:
//
//   {"name": "Generic first party",
//    "sequences": {
//      "lineAnswer": [{"reply": true}, {"role": "call", "state": "CONNECTED", "mode": 1}],
//      "farEndBusy": [{"state": "BUSY", "mode": "STATION", "delayMs": 50}]}}
//
// Sequence names: the asynchronous line functions ("lineMakeCall", "lineAnswer", ...,
// "lineCompleteTransfer" for a transfer and "lineCompleteTransfer.conference" for a conference)
// and the far-end events "offering", "farEndAnswers", "farEndBusy", "farEndHangsUp". A step is a
// reply ({"reply": true}; the request's LINE_REPLY, success), a call state ({"state": name or
// number, "mode": name or number}), a call-information notice ({"callInfo": fields}) or the end of
// digit generation ({"generate": "DONE"|"CANCEL"}) or a device-specific notice on the call's line
// ({"devSpecific": [p1, p2, p3]}, LINE_DEVSPECIFIC), for the role's call ("call": the request's
// call or the new call of lineMakeCall; "consult": the consultation or held call; "conference":
// the conference call; "new": a call the switch makes itself), "delayMs" after the request on the
// provider's clock. A request whose
// sequence has no reply step is answered first. "startedAtSet" is what a call started at the
// telephone set reports first (dial tone). "lineMakeCall.lineHoldsCall", when the profile has
// it, replaces "lineMakeCall" on a line that holds a call (ONHOLD). The leg a "lineBlindTransfer"
// sequence makes ("new") joins the parties: its end takes the transferred call IDLE.

#include "platform/tapi/Tapi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tapi {

// New: a call the switch makes itself, a fresh handle no caller's location receives, known to
// the program by its call states only (one per sequence run).
enum class TSimRole { Call, Consult, Conference, New };

struct TSimStep {
    enum TKind { Reply, CallState, CallInfo, Generate, DevSpecific };
    TKind Kind = CallState;
    TSimRole Role = TSimRole::Call;
    DWORD Value = 0; // the call state, the changed call-information fields, the generate end
    DWORD Mode = 0;  // the call state's mode
    int DelayMs = 0;
    DWORD Param3 = 0; // LINE_DEVSPECIFIC's third parameter (the first two: Value, Mode)

    static TSimStep ReplyStep() { return TSimStep{Reply, TSimRole::Call, 0, 0, 0}; }
    static TSimStep State(TSimRole Role, DWORD State, DWORD Mode = 0, int DelayMs = 0)
    {
        return TSimStep{CallState, Role, State, Mode, DelayMs};
    }
};

// The call states (LINECALLSTATE_ bits) a request needs of each of its calls; a call in another
// state makes the request fail with LINEERR_INVALCALLSTATE before it is accepted.
using TSimStateRule = std::map<TSimRole, DWORD>;

struct TPbxProfile {
    QString Name;
    std::map<QString, std::vector<TSimStep>> Sequences;
    // By function name ("lineHold", ...); a function without a rule takes a call in any state.
    std::map<QString, TSimStateRule> RequiredStates;
    // The time one generated digit takes: the digits' LINE_GENERATE DONE comes that long per digit
    // after the sequence's step (0: at once).
    int DigitMs = 0;
    // Whether LINE_REPLY's third parameter also carries a new call's handle; a real provider
    // writes it only to the caller's handle location.
    bool ReplyCarriesHandle = true;
    // Functions the switch lacks: they fail LINEERR_OPERATIONUNAVAIL before they are accepted.
    QStringList Unavailable;
    // Functions that fail LINEERR_INVALCALLSTATE while another call of the line is CONNECTED.
    QStringList RefusedWhileOtherConnected;
    // Whether the switch frees an outgoing call that went IDLE before it connected (its handle is
    // then unknown: lineDeallocateCall gives LINEERR_INVALCALLHANDLE).
    bool FreesUnconnectedOutgoing = false;
    // The switch's recall: a held call whose consultation call ends (dropped or hung up) rings
    // back this long after it as OFFERING on its own handle (0: it stays held).
    int RecallMs = 0;
    // The dApc switch's rules. A held call reconnects by itself (CONNECTED) once its consultation
    // call ends.
    bool ReconnectsHeld = false;
    // The Centrex and Cisco switches: lineMakeCall while a call is CONNECTED holds it first (ONHOLD) and makes
    // it the new call's consulted call (with ReconnectsHeld it reconnects when the new call ends).
    bool HoldsConnectedOnMakeCall = false;
    // A consultation call's lineDrop fails LINEERR_INVALCALLSTATE while it is DIALTONE, DIALING or
    // PROCEEDING.
    bool RefusesConsultDropWhileDialling = false;
    // A consultation call still at dial tone this long after it was set up gets BUSY (0: never).
    int DialToneTimeoutMs = 0;
    // The media mode an offered call has (0: INTERACTIVEVOICE).
    DWORD OfferedMediaMode = 0;
    // Call ownership as TAPI has it: a new call is owned by a line opened with OWNER whose media
    // modes cover the call's, and seen by a line opened with MONITOR as monitor (LINE_CALLSTATE
    // dwParam3 MONITOR); a request on a call no line owns fails LINEERR_NOTOWNER. Without it every
    // call belongs to the line open on its device.
    bool Ownership = false;

    // nullptr when the profile has no sequence of that name.
    const std::vector<TSimStep>* Sequence(const QString& Key) const;

    // A profile from its JSON form; nullopt (and the reason in Error) when it is malformed. Every
    // field is read: "sequences", "requiredStates" ({function: {role: states}}), "digitMs",
    // "replyCarriesHandle", "unavailable", "refusedWhileOtherConnected",
    // "freesUnconnectedOutgoing", "recallMs", "reconnectsHeld", "refusesConsultDropWhileDialling",
    // "dialToneTimeoutMs", "offeredMediaMode", "ownership", "holdsConnectedOnMakeCall"; with "base" (a registered profile) the profile is that one with
    // the sequences and rules named here replaced.
    static std::optional<TPbxProfile> FromJson(const QByteArray& Json, QString* Error = nullptr);
};

// A plain first-party switch: the reference the PBX-specific profiles differ from.
TPbxProfile GenericPbxProfile();
// The Meridian first-party switch ("Meridian 1:st party"): dial tone, dialling, proceeding and
// ringback for a made call; hold and unhold; a drop or hang-up reports DISCONNECTED (normal) and
// then IDLE; digits take DigitMs each; new call handles only through the caller's location;
// requests need their calls in the states TAPI names for them.
TPbxProfile MeridianFirstPartyPbxProfile();
// Its digit time.
constexpr int MeridianDigitMs = 100;

// Profiles by name: the generic one, Meridian first party and the profiles compiled in from
// profiles/*.json ("Meridian 1:st party CTIA", "Meridian 3:rd party", "Communication Server 1000",
// "Alcatel 3:rd party", "dApc", "Cisco IP").
// Registering a name again replaces it.
void RegisterPbxProfile(const TPbxProfile& Profile);
std::optional<TPbxProfile> FindPbxProfile(const QString& Name);
QStringList PbxProfileNames();

} // namespace tapi
