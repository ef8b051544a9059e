/*
 * Declares, inside namespace tapi and on fixed-width integers, the part of the Windows telephony
 * API that callers and providers share, so neither needs a Windows header for it. A session starts
 * with lineInitializeExA, which yields an application handle, a device count and an event; a
 * version is then negotiated for a device, its capabilities are read and the line is opened. From
 * there requests go out through the line functions, while replies and changes come back as
 * LINEMESSAGE records, fetched with lineGetMessage when the event is signalled. The flag families
 * give meaning to the structures' DWORD fields and to the message parameters.
 */
#pragma once
// The telephony line interface the agent program drives its phone line through: TAPI 2 in
// event-handle mode, as far as the program uses it. Types, constants (TAPI's published values),
// the variable-size structures and the line functions. Every function is served by the provider
// installed with InstallProvider (TapiProvider.h); without one the null provider answers (TAPI
// initialises and reports no line devices).
//
// Variable-size structures: the caller sets dwTotalSize to the size of its buffer; the provider
// fills what fits, sets dwNeededSize to what it would need and dwUsedSize to what it wrote.
// Strings live in the same buffer at dw...Offset, dw...Size bytes long (ANSI, zero-terminated).

#include <cstdint>

namespace tapi {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using LPCSTR = const char*;
using HLINEAPP = std::uint32_t;
using HLINE = std::uint32_t;
using HCALL = std::uint32_t;

// The event TAPI signals while line messages wait (LINEINITIALIZEEXOPTION_USEEVENT).
class TTapiEvent {
public:
    // Virtual, so an owner holding the base type can destroy a concrete event. A HANDLE is a bare
    // pointer to this class and does not keep the event alive; whoever waits on it relies on the
    // event's owner outliving the wait.
    virtual ~TTapiEvent() = default;
    // Waits up to Ms milliseconds for the event; true when it is signalled.
    virtual bool Wait(DWORD Ms) = 0;
    // Ends a wait in progress (or the next one) early, unsignalled: the waiting thread has
    // something else to do. Ours, not TAPI's: it lets one thread wait on TAPI and its queue.
    virtual void Wake() {}
};
using HANDLE = TTapiEvent*;

// The numbers are those of Win32, so comparisons written for the system call of the same name keep
// working.
inline constexpr DWORD WAIT_OBJECT_0 = 0x0;
// Not proof that the whole time has passed: a wait ended early by Wake() gives this too. A thread
// that also serves a queue should look at the queue after this result.
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Waits up to Ms for the event: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for no event.
DWORD WaitForSingleObject(HANDLE Event, DWORD Ms);

// Turns a code written as an unsigned hexadecimal number into the signed value the functions
// return. 0x80000048 becomes -2147483576: the top bit makes the codes negative, which is what lets
// a caller tell an error (below 0) from a request identifier (above 0). The explicit cast is
// needed because the value does not fit a LONG, and constexpr lets the constants below use it.
constexpr LONG TapiCode(std::uint32_t Value) { return static_cast<LONG>(Value); }

// ---------------------------------------------------------------------------------------------
// Versions and options

inline constexpr DWORD TAPI_CURRENT_VERSION = 0x00020000;
// These three are alternatives numbered 1 to 3, not bits to combine; they say how the application
// learns that messages are waiting.
inline constexpr DWORD LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 0x1;
// The choice that makes lineInitializeExA hand back an event in hEvent.
inline constexpr DWORD LINEINITIALIZEEXOPTION_USEEVENT = 0x2;
inline constexpr DWORD LINEINITIALIZEEXOPTION_USECOMPLETIONPORT = 0x3;

// ---------------------------------------------------------------------------------------------
// Line messages (LINEMESSAGE.dwMessageID)

inline constexpr DWORD LINE_ADDRESSSTATE = 0;
// Message identifiers are plain numbers with gaps, not flags, so compare them with ==. Here
// dwParam1 holds LINECALLINFOSTATE_ bits naming what changed; the new data itself has to be
// fetched with lineGetCallInfo.
inline constexpr DWORD LINE_CALLINFO = 1;
// hDevice is the call and dwParam1 its new LINECALLSTATE_ value. dwParam2 depends on that state: a
// LINEDISCONNECTMODE_ value for DISCONNECTED, a LINEBUSYMODE_ value for BUSY. dwParam3 carries the
// LINECALLPRIVILEGE_ value when the application's privilege to the call changed, otherwise 0.
inline constexpr DWORD LINE_CALLSTATE = 2;
// The line was closed from TAPI's side. Its handle, and those of the calls on it, are no longer
// valid, so drop them without calling lineClose.
inline constexpr DWORD LINE_CLOSE = 3;
inline constexpr DWORD LINE_DEVSPECIFIC = 4;
inline constexpr DWORD LINE_DEVSPECIFICFEATURE = 5;
inline constexpr DWORD LINE_GATHERDIGITS = 6;
// The end of a lineGenerateDigits run; dwParam1 holds a LINEGENERATETERM_ value.
inline constexpr DWORD LINE_GENERATE = 7;
// dwParam1 holds a LINEDEVSTATE_ value. Which of them are reported depends on the mask given to
// lineSetStatusMessages.
inline constexpr DWORD LINE_LINEDEVSTATE = 8;
inline constexpr DWORD LINE_MONITORDIGITS = 9;
inline constexpr DWORD LINE_MONITORMEDIA = 10;
inline constexpr DWORD LINE_MONITORTONE = 11;
// Closes an asynchronous request: dwParam2 is 0 or a LINEERR_ code. That field is unsigned, so
// cast it to LONG before testing for a negative value; dwParam2 < 0 is never true.
inline constexpr DWORD LINE_REPLY = 12;
inline constexpr DWORD LINE_REQUEST = 13;
// A line device was added while the program runs; dwParam1 is its device identifier. The count
// from lineInitializeExA is out of date from then on.
inline constexpr DWORD LINE_CREATE = 19;
// The counterpart of LINE_CREATE: the device identified by dwParam1 is gone.
inline constexpr DWORD LINE_REMOVE = 25;

// ---------------------------------------------------------------------------------------------
// Error codes

inline constexpr LONG LINEERR_ALLOCATED = TapiCode(0x80000001);
// The numbering has gaps (0x80000003 is followed by 0x80000005), so the low part of a code cannot
// serve as an unchecked index into a table of texts.
inline constexpr LONG LINEERR_BADDEVICEID = TapiCode(0x80000002);
inline constexpr LONG LINEERR_BEARERMODEUNAVAIL = TapiCode(0x80000003);
inline constexpr LONG LINEERR_CALLUNAVAIL = TapiCode(0x80000005);
inline constexpr LONG LINEERR_COMPLETIONOVERRUN = TapiCode(0x80000006);
inline constexpr LONG LINEERR_CONFERENCEFULL = TapiCode(0x80000007);
inline constexpr LONG LINEERR_DIALBILLING = TapiCode(0x80000008);
inline constexpr LONG LINEERR_DIALDIALTONE = TapiCode(0x80000009);
inline constexpr LONG LINEERR_DIALPROMPT = TapiCode(0x8000000A);
inline constexpr LONG LINEERR_DIALQUIET = TapiCode(0x8000000B);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = TapiCode(0x8000000C);
inline constexpr LONG LINEERR_INCOMPATIBLEEXTVERSION = TapiCode(0x8000000D);
inline constexpr LONG LINEERR_INIFILECORRUPT = TapiCode(0x8000000E);
inline constexpr LONG LINEERR_INUSE = TapiCode(0x8000000F);
inline constexpr LONG LINEERR_INVALADDRESS = TapiCode(0x80000010);
inline constexpr LONG LINEERR_INVALADDRESSID = TapiCode(0x80000011);
// The null provider returns this from lineShutdown for handle 0.
inline constexpr LONG LINEERR_INVALAPPHANDLE = TapiCode(0x80000014);
inline constexpr LONG LINEERR_INVALCALLHANDLE = TapiCode(0x80000018);
inline constexpr LONG LINEERR_INVALCALLPARAMS = TapiCode(0x80000019);
inline constexpr LONG LINEERR_INVALCALLSTATE = TapiCode(0x8000001C);
inline constexpr LONG LINEERR_INVALCONFCALLHANDLE = TapiCode(0x80000020);
inline constexpr LONG LINEERR_INVALCONSULTCALLHANDLE = TapiCode(0x80000021);
inline constexpr LONG LINEERR_INVALDIGITMODE = TapiCode(0x80000027);
inline constexpr LONG LINEERR_INVALDIGITS = TapiCode(0x80000028);
inline constexpr LONG LINEERR_INVALLINEHANDLE = TapiCode(0x8000002B);
inline constexpr LONG LINEERR_INVALLINESTATE = TapiCode(0x8000002C);
inline constexpr LONG LINEERR_INVALMEDIAMODE = TapiCode(0x8000002F);
inline constexpr LONG LINEERR_INVALPARAM = TapiCode(0x80000032);
// The null provider returns this from lineInitializeExA when the handle, device count or version
// pointer is null.
inline constexpr LONG LINEERR_INVALPOINTER = TapiCode(0x80000035);
inline constexpr LONG LINEERR_INVALPRIVSELECT = TapiCode(0x80000036);
inline constexpr LONG LINEERR_INVALTRANSFERMODE = TapiCode(0x8000003F);
inline constexpr LONG LINEERR_NOCONFERENCE = TapiCode(0x80000041);
inline constexpr LONG LINEERR_NODEVICE = TapiCode(0x80000042);
inline constexpr LONG LINEERR_NODRIVER = TapiCode(0x80000043);
inline constexpr LONG LINEERR_NOMEM = TapiCode(0x80000044);
inline constexpr LONG LINEERR_NOTOWNER = TapiCode(0x80000046);
// From lineGetMessage this can simply mean that no message came within the timeout, so a message
// loop should not treat it as the loss of the line.
inline constexpr LONG LINEERR_OPERATIONFAILED = TapiCode(0x80000048);
inline constexpr LONG LINEERR_OPERATIONUNAVAIL = TapiCode(0x80000049);
inline constexpr LONG LINEERR_RESOURCEUNAVAIL = TapiCode(0x8000004B);
inline constexpr LONG LINEERR_REQUESTOVERRUN = TapiCode(0x8000004C);
// dwTotalSize does not even cover the structure's fixed part. A buffer that is merely too small
// for the strings is no error: the call succeeds and dwNeededSize exceeds dwTotalSize.
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = TapiCode(0x8000004D);
inline constexpr LONG LINEERR_UNINITIALIZED = TapiCode(0x80000050);
inline constexpr LONG LINEERR_REINIT = TapiCode(0x80000052);

// ---------------------------------------------------------------------------------------------
// Flag families

inline constexpr DWORD LINEADDRCAPFLAGS_FWDNUMRINGS = 0x00000001;
// Bits of LINEADDRESSCAPS.dwAddrCapFlags, combined with | and tested with &. The family uses all
// 32 bits up to 0x80000000, so keep masks in a DWORD; in a LONG the top flag would turn the value
// negative.
inline constexpr DWORD LINEADDRCAPFLAGS_PICKUPGROUPID = 0x00000002;
inline constexpr DWORD LINEADDRCAPFLAGS_SECURE = 0x00000004;
inline constexpr DWORD LINEADDRCAPFLAGS_BLOCKIDDEFAULT = 0x00000008;
inline constexpr DWORD LINEADDRCAPFLAGS_BLOCKIDOVERRIDE = 0x00000010;
inline constexpr DWORD LINEADDRCAPFLAGS_DIALED = 0x00000020;
inline constexpr DWORD LINEADDRCAPFLAGS_ORIGOFFHOOK = 0x00000040;
inline constexpr DWORD LINEADDRCAPFLAGS_DESTOFFHOOK = 0x00000080;
inline constexpr DWORD LINEADDRCAPFLAGS_FWDCONSULT = 0x00000100;
// A conference can be started without an existing call, by passing 0 as hCall to
// lineSetupConference.
inline constexpr DWORD LINEADDRCAPFLAGS_SETUPCONFNULL = 0x00000200;
// Dropping a consultation call brings back the call that was held for it, with no lineUnhold
// needed.
inline constexpr DWORD LINEADDRCAPFLAGS_AUTORECONNECT = 0x00000400;
inline constexpr DWORD LINEADDRCAPFLAGS_COMPLETIONID = 0x00000800;
inline constexpr DWORD LINEADDRCAPFLAGS_TRANSFERHELD = 0x00001000;
inline constexpr DWORD LINEADDRCAPFLAGS_TRANSFERMAKE = 0x00002000;
inline constexpr DWORD LINEADDRCAPFLAGS_CONFERENCEHELD = 0x00004000;
inline constexpr DWORD LINEADDRCAPFLAGS_CONFERENCEMAKE = 0x00008000;
inline constexpr DWORD LINEADDRCAPFLAGS_PARTIALDIAL = 0x00010000;
inline constexpr DWORD LINEADDRCAPFLAGS_FWDSTATUSVALID = 0x00020000;
inline constexpr DWORD LINEADDRCAPFLAGS_FWDINTEXTADDR = 0x00040000;
inline constexpr DWORD LINEADDRCAPFLAGS_FWDBUSYNAADDR = 0x00080000;
inline constexpr DWORD LINEADDRCAPFLAGS_ACCEPTTOALERT = 0x00100000;
inline constexpr DWORD LINEADDRCAPFLAGS_CONFDROP = 0x00200000;
inline constexpr DWORD LINEADDRCAPFLAGS_PICKUPCALLWAIT = 0x00400000;
inline constexpr DWORD LINEADDRCAPFLAGS_PREDICTIVEDIALER = 0x00800000;
inline constexpr DWORD LINEADDRCAPFLAGS_QUEUE = 0x01000000;
inline constexpr DWORD LINEADDRCAPFLAGS_ROUTEPOINT = 0x02000000;
inline constexpr DWORD LINEADDRCAPFLAGS_HOLDMAKESNEW = 0x04000000;
inline constexpr DWORD LINEADDRCAPFLAGS_NOINTERNALCALLS = 0x08000000;
inline constexpr DWORD LINEADDRCAPFLAGS_NOEXTERNALCALLS = 0x10000000;
inline constexpr DWORD LINEADDRCAPFLAGS_SETCALLINGID = 0x20000000;
inline constexpr DWORD LINEADDRCAPFLAGS_ACDGROUP = 0x40000000;
inline constexpr DWORD LINEADDRCAPFLAGS_NOPSTNADDRESSTRANSLATION = 0x80000000;

// Bits of dwAddressFeatures. Do not mix them with the LINEFEATURE_ family: MAKECALL is 0x2 here
// and 0x8 there, where 0x2 means DEVSPECIFICFEAT.
inline constexpr DWORD LINEADDRFEATURE_FORWARD = 0x00000001;
inline constexpr DWORD LINEADDRFEATURE_MAKECALL = 0x00000002;
inline constexpr DWORD LINEADDRFEATURE_PICKUP = 0x00000004;
inline constexpr DWORD LINEADDRFEATURE_SETMEDIACONTROL = 0x00000008;
inline constexpr DWORD LINEADDRFEATURE_SETTERMINAL = 0x00000010;
inline constexpr DWORD LINEADDRFEATURE_SETUPCONF = 0x00000020;
inline constexpr DWORD LINEADDRFEATURE_UNCOMPLETECALL = 0x00000040;
inline constexpr DWORD LINEADDRFEATURE_UNPARK = 0x00000080;
inline constexpr DWORD LINEADDRFEATURE_PICKUPHELD = 0x00000100;
inline constexpr DWORD LINEADDRFEATURE_PICKUPGROUP = 0x00000200;
inline constexpr DWORD LINEADDRFEATURE_PICKUPDIRECT = 0x00000400;
inline constexpr DWORD LINEADDRFEATURE_PICKUPWAITING = 0x00000800;
inline constexpr DWORD LINEADDRFEATURE_FORWARDFWD = 0x00001000;
inline constexpr DWORD LINEADDRFEATURE_FORWARDDND = 0x00002000;

inline constexpr DWORD LINEADDRESSMODE_ADDRESSID = 0x00000001;
inline constexpr DWORD LINEADDRESSMODE_DIALABLEADDR = 0x00000002;

inline constexpr DWORD LINEADDRESSSHARING_PRIVATE = 0x00000001;
inline constexpr DWORD LINEADDRESSSHARING_BRIDGEDEXCL = 0x00000002;
inline constexpr DWORD LINEADDRESSSHARING_BRIDGEDNEW = 0x00000004;
inline constexpr DWORD LINEADDRESSSHARING_BRIDGEDSHARED = 0x00000008;
inline constexpr DWORD LINEADDRESSSHARING_MONITORED = 0x00000010;

// Used twice: as the address-state mask given to lineSetStatusMessages, and in dwParam2 of
// LINE_ADDRESSSTATE to say what changed.
inline constexpr DWORD LINEADDRESSSTATE_OTHER = 0x00000001;
inline constexpr DWORD LINEADDRESSSTATE_DEVSPECIFIC = 0x00000002;
inline constexpr DWORD LINEADDRESSSTATE_INUSEZERO = 0x00000004;
inline constexpr DWORD LINEADDRESSSTATE_INUSEONE = 0x00000008;
inline constexpr DWORD LINEADDRESSSTATE_INUSEMANY = 0x00000010;
inline constexpr DWORD LINEADDRESSSTATE_NUMCALLS = 0x00000020;
inline constexpr DWORD LINEADDRESSSTATE_FORWARD = 0x00000040;
inline constexpr DWORD LINEADDRESSSTATE_TERMINALS = 0x00000080;
inline constexpr DWORD LINEADDRESSSTATE_CAPSCHANGE = 0x00000100;

// Value of LINEDEVCAPS.dwAnswerMode: what happens to the call already active when another one on
// the line is answered. With DROP the first call is lost unless it is held beforehand.
inline constexpr DWORD LINEANSWERMODE_NONE = 0x00000001;
inline constexpr DWORD LINEANSWERMODE_DROP = 0x00000002;
inline constexpr DWORD LINEANSWERMODE_HOLD = 0x00000004;

inline constexpr DWORD LINEBEARERMODE_VOICE = 0x00000001;
inline constexpr DWORD LINEBEARERMODE_SPEECH = 0x00000002;
inline constexpr DWORD LINEBEARERMODE_MULTIUSE = 0x00000004;
inline constexpr DWORD LINEBEARERMODE_DATA = 0x00000008;
inline constexpr DWORD LINEBEARERMODE_ALTSPEECHDATA = 0x00000010;
inline constexpr DWORD LINEBEARERMODE_NONCALLSIGNALING = 0x00000020;
inline constexpr DWORD LINEBEARERMODE_PASSTHROUGH = 0x00000040;
inline constexpr DWORD LINEBEARERMODE_RESTRICTEDDATA = 0x00000080;

inline constexpr DWORD LINEBUSYMODE_STATION = 0x00000001;
inline constexpr DWORD LINEBUSYMODE_TRUNK = 0x00000002;
inline constexpr DWORD LINEBUSYMODE_UNKNOWN = 0x00000004;
inline constexpr DWORD LINEBUSYMODE_UNAVAIL = 0x00000008;

inline constexpr DWORD LINECALLCOMPLCOND_BUSY = 0x00000001;
inline constexpr DWORD LINECALLCOMPLCOND_NOANSWER = 0x00000002;

inline constexpr DWORD LINECALLCOMPLMODE_CAMPON = 0x00000001;
inline constexpr DWORD LINECALLCOMPLMODE_CALLBACK = 0x00000002;
inline constexpr DWORD LINECALLCOMPLMODE_INTRUDE = 0x00000004;
inline constexpr DWORD LINECALLCOMPLMODE_MESSAGE = 0x00000008;

// Bits of LINEADDRESSCAPS.dwCallFeatures. They say what the address supports in principle; whether
// a particular call accepts the operation still depends on its state, and a request at the wrong
// moment can fail with LINEERR_INVALCALLSTATE.
inline constexpr DWORD LINECALLFEATURE_ACCEPT = 0x00000001;
inline constexpr DWORD LINECALLFEATURE_ADDTOCONF = 0x00000002;
inline constexpr DWORD LINECALLFEATURE_ANSWER = 0x00000004;
inline constexpr DWORD LINECALLFEATURE_BLINDTRANSFER = 0x00000008;
inline constexpr DWORD LINECALLFEATURE_COMPLETECALL = 0x00000010;
inline constexpr DWORD LINECALLFEATURE_COMPLETETRANSF = 0x00000020;
inline constexpr DWORD LINECALLFEATURE_DIAL = 0x00000040;
inline constexpr DWORD LINECALLFEATURE_DROP = 0x00000080;
inline constexpr DWORD LINECALLFEATURE_GATHERDIGITS = 0x00000100;
inline constexpr DWORD LINECALLFEATURE_GENERATEDIGITS = 0x00000200;
inline constexpr DWORD LINECALLFEATURE_GENERATETONE = 0x00000400;
inline constexpr DWORD LINECALLFEATURE_HOLD = 0x00000800;
inline constexpr DWORD LINECALLFEATURE_MONITORDIGITS = 0x00001000;
inline constexpr DWORD LINECALLFEATURE_MONITORMEDIA = 0x00002000;
inline constexpr DWORD LINECALLFEATURE_MONITORTONES = 0x00004000;
inline constexpr DWORD LINECALLFEATURE_PARK = 0x00008000;
inline constexpr DWORD LINECALLFEATURE_PREPAREADDCONF = 0x00010000;
inline constexpr DWORD LINECALLFEATURE_REDIRECT = 0x00020000;
inline constexpr DWORD LINECALLFEATURE_REMOVEFROMCONF = 0x00040000;
inline constexpr DWORD LINECALLFEATURE_SECURECALL = 0x00080000;
inline constexpr DWORD LINECALLFEATURE_SENDUSERUSER = 0x00100000;
inline constexpr DWORD LINECALLFEATURE_SETCALLPARAMS = 0x00200000;
inline constexpr DWORD LINECALLFEATURE_SETMEDIACONTROL = 0x00400000;
inline constexpr DWORD LINECALLFEATURE_SETTERMINAL = 0x00800000;
inline constexpr DWORD LINECALLFEATURE_SETUPCONF = 0x01000000;
inline constexpr DWORD LINECALLFEATURE_SETUPTRANSFER = 0x02000000;
inline constexpr DWORD LINECALLFEATURE_SWAPHOLD = 0x04000000;
inline constexpr DWORD LINECALLFEATURE_UNHOLD = 0x08000000;
inline constexpr DWORD LINECALLFEATURE_RELEASEUSERUSERINFO = 0x10000000;
inline constexpr DWORD LINECALLFEATURE_SETTREATMENT = 0x20000000;
inline constexpr DWORD LINECALLFEATURE_SETQOS = 0x40000000;
inline constexpr DWORD LINECALLFEATURE_SETCALLDATA = 0x80000000;

// Names the parts of LINECALLINFO that changed. CALLERID, for instance, may arrive after the call
// was first announced, so a caller number missing at first is worth reading again on this bit.
inline constexpr DWORD LINECALLINFOSTATE_OTHER = 0x00000001;
inline constexpr DWORD LINECALLINFOSTATE_DEVSPECIFIC = 0x00000002;
inline constexpr DWORD LINECALLINFOSTATE_BEARERMODE = 0x00000004;
inline constexpr DWORD LINECALLINFOSTATE_RATE = 0x00000008;
inline constexpr DWORD LINECALLINFOSTATE_MEDIAMODE = 0x00000010;
inline constexpr DWORD LINECALLINFOSTATE_APPSPECIFIC = 0x00000020;
inline constexpr DWORD LINECALLINFOSTATE_CALLID = 0x00000040;
inline constexpr DWORD LINECALLINFOSTATE_RELATEDCALLID = 0x00000080;
inline constexpr DWORD LINECALLINFOSTATE_ORIGIN = 0x00000100;
inline constexpr DWORD LINECALLINFOSTATE_REASON = 0x00000200;
inline constexpr DWORD LINECALLINFOSTATE_COMPLETIONID = 0x00000400;
inline constexpr DWORD LINECALLINFOSTATE_NUMOWNERINCR = 0x00000800;
inline constexpr DWORD LINECALLINFOSTATE_NUMOWNERDECR = 0x00001000;
inline constexpr DWORD LINECALLINFOSTATE_NUMMONITORS = 0x00002000;
inline constexpr DWORD LINECALLINFOSTATE_TRUNK = 0x00004000;
inline constexpr DWORD LINECALLINFOSTATE_CALLERID = 0x00008000;
inline constexpr DWORD LINECALLINFOSTATE_CALLEDID = 0x00010000;
inline constexpr DWORD LINECALLINFOSTATE_CONNECTEDID = 0x00020000;
inline constexpr DWORD LINECALLINFOSTATE_REDIRECTIONID = 0x00040000;
inline constexpr DWORD LINECALLINFOSTATE_REDIRECTINGID = 0x00080000;
inline constexpr DWORD LINECALLINFOSTATE_DISPLAY = 0x00100000;
inline constexpr DWORD LINECALLINFOSTATE_USERUSERINFO = 0x00200000;
inline constexpr DWORD LINECALLINFOSTATE_HIGHLEVELCOMP = 0x00400000;
inline constexpr DWORD LINECALLINFOSTATE_LOWLEVELCOMP = 0x00800000;
inline constexpr DWORD LINECALLINFOSTATE_CHARGINGINFO = 0x01000000;
inline constexpr DWORD LINECALLINFOSTATE_TERMINAL = 0x02000000;
inline constexpr DWORD LINECALLINFOSTATE_DIALPARAMS = 0x04000000;
inline constexpr DWORD LINECALLINFOSTATE_MONITORMODES = 0x08000000;
inline constexpr DWORD LINECALLINFOSTATE_TREATMENT = 0x10000000;
inline constexpr DWORD LINECALLINFOSTATE_QOS = 0x20000000;
inline constexpr DWORD LINECALLINFOSTATE_CALLDATA = 0x40000000;

// The values skip 0x8. An incoming call is not necessarily marked INBOUND: INTERNAL and EXTERNAL
// are incoming calls whose source is known, so a test for incoming calls needs the mask 0x86
// (INTERNAL | EXTERNAL | INBOUND).
inline constexpr DWORD LINECALLORIGIN_OUTBOUND = 0x00000001;
inline constexpr DWORD LINECALLORIGIN_INTERNAL = 0x00000002;
inline constexpr DWORD LINECALLORIGIN_EXTERNAL = 0x00000004;
inline constexpr DWORD LINECALLORIGIN_UNKNOWN = 0x00000010;
inline constexpr DWORD LINECALLORIGIN_UNAVAIL = 0x00000020;
inline constexpr DWORD LINECALLORIGIN_CONFERENCE = 0x00000040;
inline constexpr DWORD LINECALLORIGIN_INBOUND = 0x00000080;

inline constexpr DWORD LINECALLPARAMFLAGS_SECURE = 0x00000001;
inline constexpr DWORD LINECALLPARAMFLAGS_IDLE = 0x00000002;
inline constexpr DWORD LINECALLPARAMFLAGS_BLOCKID = 0x00000004;
inline constexpr DWORD LINECALLPARAMFLAGS_ORIGOFFHOOK = 0x00000008;
inline constexpr DWORD LINECALLPARAMFLAGS_DESTOFFHOOK = 0x00000010;
inline constexpr DWORD LINECALLPARAMFLAGS_NOHOLDCONFERENCE = 0x00000020;
inline constexpr DWORD LINECALLPARAMFLAGS_PREDICTIVEDIAL = 0x00000040;
inline constexpr DWORD LINECALLPARAMFLAGS_ONESTEPTRANSFER = 0x00000080;

// Found in the ...IDFlags fields, and to be checked before the strings beside them. NAME | ADDRESS
// is 0x0C: both the name and the number are present. With BLOCKED, OUTOFAREA, UNKNOWN or UNAVAIL
// they explain why a number is missing.
inline constexpr DWORD LINECALLPARTYID_BLOCKED = 0x00000001;
inline constexpr DWORD LINECALLPARTYID_OUTOFAREA = 0x00000002;
inline constexpr DWORD LINECALLPARTYID_NAME = 0x00000004;
inline constexpr DWORD LINECALLPARTYID_ADDRESS = 0x00000008;
inline constexpr DWORD LINECALLPARTYID_PARTIAL = 0x00000010;
inline constexpr DWORD LINECALLPARTYID_UNKNOWN = 0x00000020;
inline constexpr DWORD LINECALLPARTYID_UNAVAIL = 0x00000040;

// NONE is 1, not 0, so "has some privilege" cannot be tested as nonzero. MONITOR lets an
// application watch calls; changing a call takes OWNER, and without it requests can fail with
// LINEERR_NOTOWNER.
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x00000001;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x00000002;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x00000004;

// Value of LINECALLINFO.dwReason: how the call came to this line, such as directly, forwarded or
// transferred.
inline constexpr DWORD LINECALLREASON_DIRECT = 0x00000001;
inline constexpr DWORD LINECALLREASON_FWDBUSY = 0x00000002;
inline constexpr DWORD LINECALLREASON_FWDNOANSWER = 0x00000004;
inline constexpr DWORD LINECALLREASON_FWDUNCOND = 0x00000008;
inline constexpr DWORD LINECALLREASON_PICKUP = 0x00000010;
inline constexpr DWORD LINECALLREASON_UNPARK = 0x00000020;
inline constexpr DWORD LINECALLREASON_REDIRECT = 0x00000040;
inline constexpr DWORD LINECALLREASON_CALLCOMPLETION = 0x00000080;
inline constexpr DWORD LINECALLREASON_TRANSFER = 0x00000100;
inline constexpr DWORD LINECALLREASON_REMINDER = 0x00000200;
inline constexpr DWORD LINECALLREASON_UNKNOWN = 0x00000400;
inline constexpr DWORD LINECALLREASON_UNAVAIL = 0x00000800;
inline constexpr DWORD LINECALLREASON_INTRUDE = 0x00001000;
inline constexpr DWORD LINECALLREASON_PARKED = 0x00002000;
inline constexpr DWORD LINECALLREASON_CAMPEDON = 0x00004000;
inline constexpr DWORD LINECALLREASON_ROUTEREQUEST = 0x00008000;

// A call is in one state at a time, but the values are bits so that a set can be tested at once:
// ONHOLD | ONHOLDPENDCONF | ONHOLDPENDTRANSFER is 0x3400 and matches a call held for whichever
// reason. IDLE means that the call is over; its handle still has to be given back with
// lineDeallocateCall.
inline constexpr DWORD LINECALLSTATE_IDLE = 0x00000001;
inline constexpr DWORD LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr DWORD LINECALLSTATE_ACCEPTED = 0x00000004;
inline constexpr DWORD LINECALLSTATE_DIALTONE = 0x00000008;
inline constexpr DWORD LINECALLSTATE_DIALING = 0x00000010;
inline constexpr DWORD LINECALLSTATE_RINGBACK = 0x00000020;
inline constexpr DWORD LINECALLSTATE_BUSY = 0x00000040;
inline constexpr DWORD LINECALLSTATE_SPECIALINFO = 0x00000080;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x00000100;
inline constexpr DWORD LINECALLSTATE_PROCEEDING = 0x00000200;
inline constexpr DWORD LINECALLSTATE_ONHOLD = 0x00000400;
inline constexpr DWORD LINECALLSTATE_CONFERENCED = 0x00000800;
// Held while a conference is being set up; lineSetupConference leads here. The next state is its
// counterpart for lineSetupTransfer.
inline constexpr DWORD LINECALLSTATE_ONHOLDPENDCONF = 0x00001000;
inline constexpr DWORD LINECALLSTATE_ONHOLDPENDTRANSFER = 0x00002000;
// The other side has gone, but the call has not reached IDLE yet; lineDrop takes it there.
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x00004000;
inline constexpr DWORD LINECALLSTATE_UNKNOWN = 0x00008000;

// Detail of the CONNECTED state, delivered in dwParam2 of LINE_CALLSTATE.
inline constexpr DWORD LINECONNECTEDMODE_ACTIVE = 0x00000001;
inline constexpr DWORD LINECONNECTEDMODE_INACTIVE = 0x00000002;
inline constexpr DWORD LINECONNECTEDMODE_ACTIVEHELD = 0x00000004;
inline constexpr DWORD LINECONNECTEDMODE_INACTIVEHELD = 0x00000008;
inline constexpr DWORD LINECONNECTEDMODE_CONFIRMED = 0x00000010;

inline constexpr DWORD LINEDEVCAPFLAGS_CROSSADDRCONF = 0x00000001;
inline constexpr DWORD LINEDEVCAPFLAGS_HIGHLEVCOMP = 0x00000002;
inline constexpr DWORD LINEDEVCAPFLAGS_LOWLEVCOMP = 0x00000004;
inline constexpr DWORD LINEDEVCAPFLAGS_MEDIACONTROL = 0x00000008;
inline constexpr DWORD LINEDEVCAPFLAGS_MULTIPLEADDR = 0x00000010;
// Closing the line also drops the active calls on it, so lineClose is not a neutral way to let go
// of a line.
inline constexpr DWORD LINEDEVCAPFLAGS_CLOSEDROP = 0x00000020;
inline constexpr DWORD LINEDEVCAPFLAGS_DIALBILLING = 0x00000040;
inline constexpr DWORD LINEDEVCAPFLAGS_DIALQUIET = 0x00000080;
inline constexpr DWORD LINEDEVCAPFLAGS_DIALDIALTONE = 0x00000100;
inline constexpr DWORD LINEDEVCAPFLAGS_MSP = 0x00000200;
inline constexpr DWORD LINEDEVCAPFLAGS_CALLHUB = 0x00000400;
inline constexpr DWORD LINEDEVCAPFLAGS_CALLHUBTRACKING = 0x00000800;
inline constexpr DWORD LINEDEVCAPFLAGS_PRIVATEOBJECTS = 0x00001000;
inline constexpr DWORD LINEDEVCAPFLAGS_LOCAL = 0x00002000;

// Serves as the line-state mask of lineSetStatusMessages and as dwParam1 of LINE_LINEDEVSTATE.
// These report changes, which is why CONNECTED and DISCONNECTED are separate bits.
inline constexpr DWORD LINEDEVSTATE_OTHER = 0x00000001;
inline constexpr DWORD LINEDEVSTATE_RINGING = 0x00000002;
inline constexpr DWORD LINEDEVSTATE_CONNECTED = 0x00000004;
inline constexpr DWORD LINEDEVSTATE_DISCONNECTED = 0x00000008;
inline constexpr DWORD LINEDEVSTATE_MSGWAITON = 0x00000010;
inline constexpr DWORD LINEDEVSTATE_MSGWAITOFF = 0x00000020;
inline constexpr DWORD LINEDEVSTATE_INSERVICE = 0x00000040;
inline constexpr DWORD LINEDEVSTATE_OUTOFSERVICE = 0x00000080;
inline constexpr DWORD LINEDEVSTATE_MAINTENANCE = 0x00000100;
inline constexpr DWORD LINEDEVSTATE_OPEN = 0x00000200;
inline constexpr DWORD LINEDEVSTATE_CLOSE = 0x00000400;
inline constexpr DWORD LINEDEVSTATE_NUMCALLS = 0x00000800;
inline constexpr DWORD LINEDEVSTATE_NUMCOMPLETIONS = 0x00001000;
inline constexpr DWORD LINEDEVSTATE_TERMINALS = 0x00002000;
inline constexpr DWORD LINEDEVSTATE_ROAMMODE = 0x00004000;
inline constexpr DWORD LINEDEVSTATE_BATTERY = 0x00008000;
inline constexpr DWORD LINEDEVSTATE_SIGNAL = 0x00010000;
inline constexpr DWORD LINEDEVSTATE_DEVSPECIFIC = 0x00020000;
// TAPI's configuration changed and the application has to shut down and initialise again to see
// it.
inline constexpr DWORD LINEDEVSTATE_REINIT = 0x00040000;
inline constexpr DWORD LINEDEVSTATE_LOCK = 0x00080000;
inline constexpr DWORD LINEDEVSTATE_CAPSCHANGE = 0x00100000;
inline constexpr DWORD LINEDEVSTATE_CONFIGCHANGE = 0x00200000;
inline constexpr DWORD LINEDEVSTATE_TRANSLATECHANGE = 0x00400000;
inline constexpr DWORD LINEDEVSTATE_COMPLCANCEL = 0x00800000;
inline constexpr DWORD LINEDEVSTATE_REMOVED = 0x01000000;

// Bits of LINEDEVSTATUS.dwDevStatusFlags. Unlike the LINEDEVSTATE_ events they describe the
// present condition, so a cleared CONNECTED bit is what says disconnected.
inline constexpr DWORD LINEDEVSTATUSFLAGS_CONNECTED = 0x00000001;
inline constexpr DWORD LINEDEVSTATUSFLAGS_MSGWAIT = 0x00000002;
inline constexpr DWORD LINEDEVSTATUSFLAGS_INSERVICE = 0x00000004;
inline constexpr DWORD LINEDEVSTATUSFLAGS_LOCKED = 0x00000008;

inline constexpr DWORD LINEDIALTONEMODE_NORMAL = 0x00000001;
inline constexpr DWORD LINEDIALTONEMODE_SPECIAL = 0x00000002;
inline constexpr DWORD LINEDIALTONEMODE_INTERNAL = 0x00000004;
inline constexpr DWORD LINEDIALTONEMODE_EXTERNAL = 0x00000008;
inline constexpr DWORD LINEDIALTONEMODE_UNKNOWN = 0x00000010;
inline constexpr DWORD LINEDIALTONEMODE_UNAVAIL = 0x00000020;

// lineGenerateDigits takes one of PULSE and DTMF. DTMFEND concerns detection, where it reports the
// end of a tone, and is no mode for sending.
inline constexpr DWORD LINEDIGITMODE_PULSE = 0x00000001;
inline constexpr DWORD LINEDIGITMODE_DTMF = 0x00000002;
inline constexpr DWORD LINEDIGITMODE_DTMFEND = 0x00000004;

// Delivered in dwParam2 when a call becomes DISCONNECTED. It tells a normal hang-up from a failed
// attempt such as BUSY, NOANSWER or BADADDRESS.
inline constexpr DWORD LINEDISCONNECTMODE_NORMAL = 0x00000001;
inline constexpr DWORD LINEDISCONNECTMODE_UNKNOWN = 0x00000002;
inline constexpr DWORD LINEDISCONNECTMODE_REJECT = 0x00000004;
inline constexpr DWORD LINEDISCONNECTMODE_PICKUP = 0x00000008;
inline constexpr DWORD LINEDISCONNECTMODE_FORWARDED = 0x00000010;
inline constexpr DWORD LINEDISCONNECTMODE_BUSY = 0x00000020;
inline constexpr DWORD LINEDISCONNECTMODE_NOANSWER = 0x00000040;
inline constexpr DWORD LINEDISCONNECTMODE_BADADDRESS = 0x00000080;
inline constexpr DWORD LINEDISCONNECTMODE_UNREACHABLE = 0x00000100;
inline constexpr DWORD LINEDISCONNECTMODE_CONGESTION = 0x00000200;
inline constexpr DWORD LINEDISCONNECTMODE_INCOMPATIBLE = 0x00000400;
inline constexpr DWORD LINEDISCONNECTMODE_UNAVAIL = 0x00000800;
inline constexpr DWORD LINEDISCONNECTMODE_NODIALTONE = 0x00001000;
inline constexpr DWORD LINEDISCONNECTMODE_NUMBERCHANGED = 0x00002000;
inline constexpr DWORD LINEDISCONNECTMODE_OUTOFORDER = 0x00004000;
inline constexpr DWORD LINEDISCONNECTMODE_TEMPFAILURE = 0x00008000;
inline constexpr DWORD LINEDISCONNECTMODE_QOSUNAVAIL = 0x00010000;
inline constexpr DWORD LINEDISCONNECTMODE_BLOCKED = 0x00020000;
inline constexpr DWORD LINEDISCONNECTMODE_DONOTDISTURB = 0x00040000;
inline constexpr DWORD LINEDISCONNECTMODE_CANCELLED = 0x00080000;

// LINEDEVCAPS.dwLineFeatures says what the line can do at all, LINEDEVSTATUS.dwLineFeatures what
// it can do at this moment; both use these bits.
inline constexpr DWORD LINEFEATURE_DEVSPECIFIC = 0x00000001;
inline constexpr DWORD LINEFEATURE_DEVSPECIFICFEAT = 0x00000002;
inline constexpr DWORD LINEFEATURE_FORWARD = 0x00000004;
inline constexpr DWORD LINEFEATURE_MAKECALL = 0x00000008;
inline constexpr DWORD LINEFEATURE_SETMEDIACONTROL = 0x00000010;
inline constexpr DWORD LINEFEATURE_SETTERMINAL = 0x00000020;
inline constexpr DWORD LINEFEATURE_SETDEVSTATUS = 0x00000040;
inline constexpr DWORD LINEFEATURE_FORWARDFWD = 0x00000080;
inline constexpr DWORD LINEFEATURE_FORWARDDND = 0x00000100;

// Four conditions with four variants each: UNCOND, BUSY, NOANSW and BUSYNA begin at 0x1, 0x10,
// 0x100 and 0x1000, and shifting left by 1, 2 or 3 selects the internal, external or specific
// variant. BUSYEXTERNAL is therefore 0x10 << 2 = 0x40.
inline constexpr DWORD LINEFORWARDMODE_UNCOND = 0x00000001;
inline constexpr DWORD LINEFORWARDMODE_UNCONDINTERNAL = 0x00000002;
inline constexpr DWORD LINEFORWARDMODE_UNCONDEXTERNAL = 0x00000004;
inline constexpr DWORD LINEFORWARDMODE_UNCONDSPECIFIC = 0x00000008;
inline constexpr DWORD LINEFORWARDMODE_BUSY = 0x00000010;
inline constexpr DWORD LINEFORWARDMODE_BUSYINTERNAL = 0x00000020;
inline constexpr DWORD LINEFORWARDMODE_BUSYEXTERNAL = 0x00000040;
inline constexpr DWORD LINEFORWARDMODE_BUSYSPECIFIC = 0x00000080;
inline constexpr DWORD LINEFORWARDMODE_NOANSW = 0x00000100;
inline constexpr DWORD LINEFORWARDMODE_NOANSWINTERNAL = 0x00000200;
inline constexpr DWORD LINEFORWARDMODE_NOANSWEXTERNAL = 0x00000400;
inline constexpr DWORD LINEFORWARDMODE_NOANSWSPECIFIC = 0x00000800;
inline constexpr DWORD LINEFORWARDMODE_BUSYNA = 0x00001000;
inline constexpr DWORD LINEFORWARDMODE_BUSYNAINTERNAL = 0x00002000;
inline constexpr DWORD LINEFORWARDMODE_BUSYNAEXTERNAL = 0x00004000;
inline constexpr DWORD LINEFORWARDMODE_BUSYNASPECIFIC = 0x00008000;
inline constexpr DWORD LINEFORWARDMODE_UNKNOWN = 0x00010000;
inline constexpr DWORD LINEFORWARDMODE_UNAVAIL = 0x00020000;

inline constexpr DWORD LINEGENERATETERM_DONE = 0x00000001;
inline constexpr DWORD LINEGENERATETERM_CANCEL = 0x00000002;

// Media modes begin at 0x2. They are a mask in LINEDEVCAPS and in lineOpen, where they select the
// calls an application opening as OWNER wants to receive.
inline constexpr DWORD LINEMEDIAMODE_UNKNOWN = 0x00000002;
inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;
inline constexpr DWORD LINEMEDIAMODE_AUTOMATEDVOICE = 0x00000008;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x00000010;
inline constexpr DWORD LINEMEDIAMODE_G3FAX = 0x00000020;
inline constexpr DWORD LINEMEDIAMODE_TDD = 0x00000040;
inline constexpr DWORD LINEMEDIAMODE_G4FAX = 0x00000080;
inline constexpr DWORD LINEMEDIAMODE_DIGITALDATA = 0x00000100;
inline constexpr DWORD LINEMEDIAMODE_TELETEX = 0x00000200;
inline constexpr DWORD LINEMEDIAMODE_VIDEOTEX = 0x00000400;
inline constexpr DWORD LINEMEDIAMODE_TELEX = 0x00000800;
inline constexpr DWORD LINEMEDIAMODE_MIXED = 0x00001000;
inline constexpr DWORD LINEMEDIAMODE_ADSI = 0x00002000;
inline constexpr DWORD LINEMEDIAMODE_VOICEVIEW = 0x00004000;
inline constexpr DWORD LINEMEDIAMODE_VIDEO = 0x00008000;

inline constexpr DWORD LINEOFFERINGMODE_ACTIVE = 0x00000001;
inline constexpr DWORD LINEOFFERINGMODE_INACTIVE = 0x00000002;

inline constexpr DWORD LINEPARKMODE_DIRECTED = 0x00000001;
inline constexpr DWORD LINEPARKMODE_NONDIRECTED = 0x00000002;

// ANY is 3, numerically NONE | LAST, so compare these values with == and do not test single bits.
inline constexpr DWORD LINEREMOVEFROMCONF_NONE = 0x00000001;
inline constexpr DWORD LINEREMOVEFROMCONF_LAST = 0x00000002;
inline constexpr DWORD LINEREMOVEFROMCONF_ANY = 0x00000003;

inline constexpr DWORD LINEROAMMODE_UNKNOWN = 0x00000001;
inline constexpr DWORD LINEROAMMODE_UNAVAIL = 0x00000002;
inline constexpr DWORD LINEROAMMODE_HOME = 0x00000004;
inline constexpr DWORD LINEROAMMODE_ROAMA = 0x00000008;
inline constexpr DWORD LINEROAMMODE_ROAMB = 0x00000010;

inline constexpr DWORD LINESPECIALINFO_NOCIRCUIT = 0x00000001;
inline constexpr DWORD LINESPECIALINFO_CUSTIRREG = 0x00000002;
inline constexpr DWORD LINESPECIALINFO_REORDER = 0x00000004;
inline constexpr DWORD LINESPECIALINFO_UNKNOWN = 0x00000008;
inline constexpr DWORD LINESPECIALINFO_UNAVAIL = 0x00000010;

inline constexpr DWORD LINETONEMODE_CUSTOM = 0x00000001;
inline constexpr DWORD LINETONEMODE_RINGBACK = 0x00000002;
inline constexpr DWORD LINETONEMODE_BUSY = 0x00000004;
inline constexpr DWORD LINETONEMODE_BEEP = 0x00000008;
inline constexpr DWORD LINETONEMODE_BILLING = 0x00000010;

// Selects how lineCompleteTransfer ends: TRANSFER joins the two other parties and leaves this line
// out, CONFERENCE keeps all three together and yields a conference call handle.
inline constexpr DWORD LINETRANSFERMODE_TRANSFER = 0x00000001;
inline constexpr DWORD LINETRANSFERMODE_CONFERENCE = 0x00000002;

// Consecutive numbers, not bits: UNICODE (3) is not ASCII and DBCS together. They describe the
// strings of the structure whose dwStringFormat holds them.
inline constexpr DWORD STRINGFORMAT_ASCII = 0x00000001;
inline constexpr DWORD STRINGFORMAT_DBCS = 0x00000002;
inline constexpr DWORD STRINGFORMAT_UNICODE = 0x00000003;
inline constexpr DWORD STRINGFORMAT_BINARY = 0x00000004;

// ---------------------------------------------------------------------------------------------
// Structures

struct LINEMESSAGE {
    // A line handle or a call handle, depending on dwMessageID. Look at the identifier first: the
    // type is a plain DWORD, so the compiler will not notice a call looked up as a line.
    DWORD hDevice;
    DWORD dwMessageID;
    // The dwCallbackInstance passed to lineOpen, returned unchanged so the receiver can find its
    // own line object.
    DWORD dwCallbackInstance;
    DWORD dwParam1;
    DWORD dwParam2;
    DWORD dwParam3;
};

// The caller fills dwTotalSize and dwOptions before the call. Take the size from sizeof: the
// pointer makes it 24 bytes with 4-byte pointers and 32, padding included, with 8-byte ones.
struct LINEINITIALIZEEXPARAMS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwOptions;
    // Borrowed: the null provider hands out a pointer to an event it owns, so the receiver must
    // not delete it.
    HANDLE hEvent; // out, with LINEINITIALIZEEXOPTION_USEEVENT
    DWORD dwCompletionKey;
};

// Filled in by version negotiation. The four words together name one set of device-specific
// extensions and mean nothing singly; being of fixed size, the structure has no size header.
struct LINEEXTENSIONID {
    DWORD dwExtensionID0;
    DWORD dwExtensionID1;
    DWORD dwExtensionID2;
    DWORD dwExtensionID3;
};

// Times in milliseconds. The structure is embedded three times in LINEDEVCAPS and once in
// LINECALLINFO, so a change here moves the fields that follow it there.
struct LINEDIALPARAMS {
    DWORD dwDialPause;
    DWORD dwDialSpeed;
    DWORD dwDigitDuration;
    DWORD dwWaitForDialtone;
};

// Only passed as "no call parameters" (nullptr) by the program.
struct LINECALLPARAMS;

// The 63 DWORDs take 252 bytes and the strings follow them. In a 300-byte buffer a line named
// "Desk" may give dwLineNameOffset 252, dwLineNameSize 5 (with the zero) and dwUsedSize 257. With
// a 252-byte buffer the call still succeeds, but the name is missing and dwNeededSize says 257.
// Offsets count from the start of the structure.
struct LINEDEVCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwProviderInfoSize;
    DWORD dwProviderInfoOffset;
    DWORD dwSwitchInfoSize;
    DWORD dwSwitchInfoOffset;
    // Stays with the device across restarts, while device identifiers are positions that may shift
    // when devices come and go. Save this one to find a line again.
    DWORD dwPermanentLineID;
    // Size 0 means that no name was supplied; check it before following the offset. The other size
    // and offset pairs work alike.
    DWORD dwLineNameSize;
    DWORD dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes;
    // Address identifiers run from 0 to this number minus 1, and lineGetAddressCaps is asked for
    // one at a time.
    DWORD dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMaxRate;
    DWORD dwMediaModes;
    DWORD dwGenerateToneModes;
    DWORD dwGenerateToneMaxNumFreq;
    // LINEDIGITMODE_ bits; check here that a mode is offered before giving it to
    // lineGenerateDigits.
    DWORD dwGenerateDigitModes;
    DWORD dwMonitorToneMaxNumFreq;
    DWORD dwMonitorToneMaxNumEntries;
    DWORD dwMonitorDigitModes;
    DWORD dwGatherDigitsMinTimeout;
    DWORD dwGatherDigitsMaxTimeout;
    DWORD dwMedCtlDigitMaxListSize;
    DWORD dwMedCtlMediaMaxListSize;
    DWORD dwMedCtlToneMaxListSize;
    DWORD dwMedCtlCallStateMaxListSize;
    DWORD dwDevCapFlags;
    DWORD dwMaxNumActiveCalls;
    DWORD dwAnswerMode;
    DWORD dwRingModes;
    DWORD dwLineStates;
    DWORD dwUUIAcceptSize;
    DWORD dwUUIAnswerSize;
    DWORD dwUUIMakeCallSize;
    DWORD dwUUIDropSize;
    DWORD dwUUISendUserUserInfoSize;
    DWORD dwUUICallInfoSize;
    // The minimum and maximum bound what may be requested for dialling; the default applies when a
    // call asks for nothing special.
    LINEDIALPARAMS MinDialParams;
    LINEDIALPARAMS MaxDialParams;
    LINEDIALPARAMS DefaultDialParams;
    DWORD dwNumTerminals;
    DWORD dwTerminalCapsSize;
    DWORD dwTerminalCapsOffset;
    DWORD dwTerminalTextEntrySize;
    DWORD dwTerminalTextSize;
    DWORD dwTerminalTextOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    DWORD dwLineFeatures;
    DWORD dwSettableDevStatus;
    DWORD dwDeviceClassesSize;
    DWORD dwDeviceClassesOffset;
};

// Capabilities of one address, so a line with several addresses needs one query for each. The
// fixed part is 57 DWORDs, 228 bytes.
struct LINEADDRESSCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwLineDeviceID;
    // The address itself, that is the line's own number, as a string in the buffer.
    DWORD dwAddressSize;
    DWORD dwAddressOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    DWORD dwAddressSharing;
    DWORD dwAddressStates;
    DWORD dwCallInfoStates;
    // Which LINECALLPARTYID_ values may ever appear for a caller here, not those of a particular
    // call; the other ...IDFlags fields of this structure work alike.
    DWORD dwCallerIDFlags;
    DWORD dwCalledIDFlags;
    DWORD dwConnectedIDFlags;
    DWORD dwRedirectionIDFlags;
    DWORD dwRedirectingIDFlags;
    // Mask of the LINECALLSTATE_ values that can be reported on this address. A state absent from
    // it will not come, so do not wait for it.
    DWORD dwCallStates;
    DWORD dwDialToneModes;
    DWORD dwBusyModes;
    DWORD dwSpecialInfo;
    DWORD dwDisconnectModes;
    DWORD dwMaxNumActiveCalls;
    DWORD dwMaxNumOnHoldCalls;
    // Calls held for a pending transfer or conference have a limit of their own, apart from
    // ordinary held calls in the field above.
    DWORD dwMaxNumOnHoldPendingCalls;
    DWORD dwMaxNumConference;
    DWORD dwMaxNumTransConf;
    DWORD dwAddrCapFlags;
    DWORD dwCallFeatures;
    DWORD dwRemoveFromConfCaps;
    DWORD dwRemoveFromConfState;
    // LINETRANSFERMODE_ bits that lineCompleteTransfer may be given on this address.
    DWORD dwTransferModes;
    DWORD dwParkModes;
    DWORD dwForwardModes;
    DWORD dwMaxForwardEntries;
    DWORD dwMaxSpecificEntries;
    DWORD dwMinFwdNumRings;
    DWORD dwMaxFwdNumRings;
    DWORD dwMaxCallCompletions;
    DWORD dwCallCompletionConds;
    DWORD dwCallCompletionModes;
    DWORD dwNumCompletionMessages;
    DWORD dwCompletionMsgTextEntrySize;
    DWORD dwCompletionMsgTextSize;
    DWORD dwCompletionMsgTextOffset;
    DWORD dwAddressFeatures;
    DWORD dwPredictiveAutoTransferStates;
    DWORD dwNumCallTreatments;
    DWORD dwCallTreatmentListSize;
    DWORD dwCallTreatmentListOffset;
    DWORD dwDeviceClassesSize;
    DWORD dwDeviceClassesOffset;
    DWORD dwMaxCallDataSize;
    // A second set of feature bits with meanings of its own; the LINECALLFEATURE_ constants do not
    // apply to it.
    DWORD dwCallFeatures2;
    DWORD dwMaxNoAnswerTimeout;
    DWORD dwConnectedModes;
    DWORD dwOfferingModes;
    DWORD dwAvailableMediaModes;
};

// A snapshot of an open line, 22 DWORDs or 88 bytes before the variable part. It can be out of
// date as soon as it is returned, so follow LINE_LINEDEVSTATE messages for changes.
struct LINEDEVSTATUS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwNumOpens;
    DWORD dwOpenMediaModes;
    DWORD dwNumActiveCalls;
    DWORD dwNumOnHoldCalls;
    DWORD dwNumOnHoldPendCalls;
    DWORD dwLineFeatures;
    DWORD dwNumCallCompletions;
    DWORD dwRingMode;
    DWORD dwSignalLevel;
    DWORD dwBatteryLevel;
    DWORD dwRoamMode;
    DWORD dwDevStatusFlags;
    DWORD dwTerminalModesSize;
    DWORD dwTerminalModesOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    DWORD dwAvailableMediaModes;
    DWORD dwAppInfoSize;
    DWORD dwAppInfoOffset;
};

// What is known about one call: 81 DWORDs, 324 bytes, before the strings. Names and numbers make
// its length differ from call to call, so a buffer that sufficed for one call may be too small for
// the next; compare dwNeededSize with dwTotalSize after each query.
struct LINECALLINFO {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    HLINE hLine;
    DWORD dwLineDeviceID;
    DWORD dwAddressID;
    DWORD dwBearerMode;
    DWORD dwRate;
    DWORD dwMediaMode;
    DWORD dwAppSpecific;
    DWORD dwCallID;
    // Links a call to another one, for instance a consultation call to the call it was started
    // from.
    DWORD dwRelatedCallID;
    DWORD dwCallParamFlags;
    // The states about which the application can be notified, not the current state of the call;
    // that one comes with LINE_CALLSTATE.
    DWORD dwCallStates;
    DWORD dwMonitorDigitModes;
    DWORD dwMonitorMediaModes;
    LINEDIALPARAMS DialParams;
    DWORD dwOrigin;
    DWORD dwReason;
    DWORD dwCompletionID;
    DWORD dwNumOwners;
    DWORD dwNumMonitors;
    DWORD dwCountryCode;
    DWORD dwTrunk;
    // First of five groups of equal shape: flags, then size and offset of the number, then size
    // and offset of the name. The flags decide whether the two strings mean anything.
    DWORD dwCallerIDFlags;
    DWORD dwCallerIDSize;
    DWORD dwCallerIDOffset;
    DWORD dwCallerIDNameSize;
    DWORD dwCallerIDNameOffset;
    DWORD dwCalledIDFlags;
    DWORD dwCalledIDSize;
    DWORD dwCalledIDOffset;
    DWORD dwCalledIDNameSize;
    DWORD dwCalledIDNameOffset;
    // The party actually reached, which can differ from the called one after forwarding or pickup.
    DWORD dwConnectedIDFlags;
    DWORD dwConnectedIDSize;
    DWORD dwConnectedIDOffset;
    DWORD dwConnectedIDNameSize;
    DWORD dwConnectedIDNameOffset;
    // Redirection is the party a diverted call was sent to; redirecting, in the next group, is the
    // party that diverted it. The similar names make them easy to swap.
    DWORD dwRedirectionIDFlags;
    DWORD dwRedirectionIDSize;
    DWORD dwRedirectionIDOffset;
    DWORD dwRedirectionIDNameSize;
    DWORD dwRedirectionIDNameOffset;
    DWORD dwRedirectingIDFlags;
    DWORD dwRedirectingIDSize;
    DWORD dwRedirectingIDOffset;
    DWORD dwRedirectingIDNameSize;
    DWORD dwRedirectingIDNameOffset;
    DWORD dwAppNameSize;
    DWORD dwAppNameOffset;
    DWORD dwDisplayableAddressSize;
    DWORD dwDisplayableAddressOffset;
    DWORD dwCalledPartySize;
    DWORD dwCalledPartyOffset;
    DWORD dwCommentSize;
    DWORD dwCommentOffset;
    DWORD dwDisplaySize;
    DWORD dwDisplayOffset;
    DWORD dwUserUserInfoSize;
    DWORD dwUserUserInfoOffset;
    DWORD dwHighLevelCompSize;
    DWORD dwHighLevelCompOffset;
    DWORD dwLowLevelCompSize;
    DWORD dwLowLevelCompOffset;
    DWORD dwChargingInfoSize;
    DWORD dwChargingInfoOffset;
    DWORD dwTerminalModesSize;
    DWORD dwTerminalModesOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    DWORD dwCallTreatment;
    DWORD dwCallDataSize;
    DWORD dwCallDataOffset;
    DWORD dwSendingFlowspecSize;
    DWORD dwSendingFlowspecOffset;
    DWORD dwReceivingFlowspecSize;
    DWORD dwReceivingFlowspecOffset;
};

// ---------------------------------------------------------------------------------------------
// Functions. Asynchronous ones return a positive request identifier (the final result comes as
// LINE_REPLY with that identifier in dwParam1) or a negative LINEERR_ code; the others 0 or a
// LINEERR_ code.

LONG lineInitializeExA(HLINEAPP* lphLineApp, void* hInstance, void* lpfnCallback,
                       LPCSTR lpszFriendlyAppName, DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                       LINEINITIALIZEEXPARAMS* lpLineInitializeExParams);
// Ends the whole session: lines still open under this handle are closed, and the event received at
// initialisation should no longer be waited on.
LONG lineShutdown(HLINEAPP hLineApp);
// Done for each device before its capabilities are read or it is opened. The version returned,
// which lies between the low and high bounds, is the one to pass as dwAPIVersion afterwards.
LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                             DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                             LINEEXTENSIONID* lpExtensionID);
// Device identifiers run from 0 to the reported device count minus 1. If dwNeededSize comes back
// larger than dwTotalSize, allocate that much, set dwTotalSize again and repeat the call.
LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                    LINEDEVCAPS* lpLineDevCaps);
LONG lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID,
                        DWORD dwAPIVersion, DWORD dwExtVersion,
                        LINEADDRESSCAPS* lpAddressCaps);
// dwAPIVersion must be the negotiated one. The media modes matter when opening with OWNER
// privilege, and the handle written to lphLine is the one the later line calls and messages use.
LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
              DWORD dwExtVersion, DWORD dwCallbackInstance, DWORD dwPrivileges,
              DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams);
LONG lineClose(HLINE hLine);
// The masks replace those set earlier instead of adding to them, so pass the full set each time.
LONG lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates);
LONG lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus);
// Takes one message from the queue. After the event is signalled, call it with timeout 0 until it
// returns nonzero, so that messages which arrived together are all handled.
LONG lineGetMessage(HLINEAPP hLineApp, LINEMESSAGE* lpMessage, DWORD dwTimeout);

// A positive result says that the request was accepted, not that the call is connected; that is
// known when LINE_CALLSTATE reports it.
LONG lineAnswer(HCALL hCall, LPCSTR lpsUserUserInfo, DWORD dwSize);
// Ends the call but does not free its handle; lineDeallocateCall does that after IDLE.
LONG lineDrop(HCALL hCall, LPCSTR lpsUserUserInfo, DWORD dwSize);
LONG lineHold(HCALL hCall);
LONG lineUnhold(HCALL hCall);
// Dials on a call that already exists, such as the consultation call from lineSetupTransfer;
// lineMakeCall creates a new one.
LONG lineDial(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode);
// lphCall is filled while the request runs and is valid once LINE_REPLY reports success, so the
// variable must live until then; a local that goes out of scope earlier would be written to after
// its end. The same holds for the handles from lineSetupTransfer and lineSetupConference.
LONG lineMakeCall(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress, DWORD dwCountryCode,
                  const LINECALLPARAMS* lpCallParams);
LONG lineBlindTransfer(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode);
// Returns 0, not a request identifier, when sending starts; the end is told by LINE_GENERATE
// instead of LINE_REPLY.
LONG lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, LPCSTR lpszDigits, DWORD dwDuration);
// First step of a consulted transfer: the call goes to ONHOLDPENDTRANSFER and a consultation call
// appears, on which the target is dialled. lineCompleteTransfer then takes both handles.
LONG lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall, const LINECALLPARAMS* lpCallParams);
// lphConfCall receives a handle in LINETRANSFERMODE_CONFERENCE; a plain transfer leaves no
// conference call to return.
LONG lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall,
                          DWORD dwTransferMode);
// hLine counts when hCall is 0, that is when a conference is started without an existing call. The
// result is two new calls: the conference itself and a consultation call for the next party.
LONG lineSetupConference(HCALL hCall, HLINE hLine, HCALL* lphConfCall, HCALL* lphConsultCall,
                         DWORD dwNumParties, const LINECALLPARAMS* lpCallParams);
// The conference handle comes first and the party to be joined second; both are HCALL, so the
// compiler accepts them swapped.
LONG lineAddToConference(HCALL hConfCall, HCALL hConsultCall);
// The active call goes on hold and the held one becomes active; again the order of two equal types
// matters.
LONG lineSwapHold(HCALL hActiveCall, HCALL hHeldCall);
// Gives up the handle without hanging up. The sole owner of a call that is not yet IDLE is
// refused, so wait for that state first.
LONG lineDeallocateCall(HCALL hCall);
// Answers at once from what is known now; details such as the caller's name may follow later with
// LINE_CALLINFO.
LONG lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo);

} // namespace tapi
