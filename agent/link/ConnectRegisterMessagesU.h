#pragma once
// The replies of the three requests that bring the agent onto the GUI engine: initRequest,
// connectAgentGUI and registerAgentGUI. Built on the port thread from the received message and
// handed to the waiting request as its reply. A strict read that fails raises
// EVevodavevAPITypeError (or the list-index error); the port then drops the message.

#include "agent/model/OrgLocationU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxMessagingU.h"

#include <memory>

// Installs the GUI port's factories for the three identifiers. Idempotent; any thread.
void RegisterConnectRegisterReplies();

class MInitRequestReply : public TAsyncMsg {
public:
    MInitRequestReply(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MInitRequestReply"); }

    QString Result() const { return FResult; }
    int ServerPingTime() const { return FServerPingTime; }
    int TimeoutRequestToServer() const { return FTimeoutRequestToServer; }
    bool EncryptedTCP() const { return FEncryptedTCP; }
    bool SSOEnabled() const { return FSSOEnabled; }
    bool SSOEnforced() const { return FSSOEnforced; }
    QString Company() const { return FCompany; }
    QString SSOAdfsEndpoint() const { return FSSOAdfsEndpoint; }
    QString SSOCodeChallenge() const { return FSSOCodeChallenge; }
    int SSOLoobackPort() const { return FSSOLoobackPort; }
    int SSOLoobackPortSpan() const { return FSSOLoobackPortSpan; }
    int SSOLoginTimeout() const { return FSSOLoginTimeout; }
    QString HelpBaseURL() const { return FHelpBaseURL; }
    // Address and port lines alternating: line 2k an address, line 2k+1 its port.
    const TStringList& ConnectionEndPointList() const { return FConnectionEndPointList; }

private:
    QString FResult;
    int FServerPingTime = 0;
    int FTimeoutRequestToServer = 0;
    bool FEncryptedTCP = false;
    bool FSSOEnabled = false;
    bool FSSOEnforced = false;
    QString FCompany;
    QString FSSOAdfsEndpoint;
    QString FSSOCodeChallenge;
    int FSSOLoobackPort = 0;
    int FSSOLoobackPortSpan = 0;
    int FSSOLoginTimeout = 0;
    QString FHelpBaseURL;
    TStringList FConnectionEndPointList;
};

// Building it sets the program's ANSI code page from the head list's "codePage" (28591 when
// missing or not a number).
class MConnectAgentGUIReply : public TAsyncMsg {
public:
    MConnectAgentGUIReply(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MConnectAgentGUIReply"); }

    QString Result() const { return FResult; }
    int AppSrvPortNumber() const { return FAppSrvPortNumber; }
    QString Dn() const { return FDn; }
    bool PasswordEnabled() const { return FPasswordEnabled; }
    QString RedirectAddress() const { return FRedirectAddress; }
    int RedirectPort() const { return FRedirectPort; }
    QString TapiDriver() const { return FTapiDriver; }
    int TelephonyCode() const { return FTelephonyCode; }
    QString TelephonyResult() const { return FTelephonyResult; }
    int AppSrvPingTime() const { return FAppSrvPingTime; }
    QString TimeStamp() const { return FTimeStamp; }
    QString PublicKey() const { return FPublicKey; }
    QString CustomerAttendanceSystem() const { return FCustomerAttendanceSystem; }
    bool CasLoginRequired() const { return FCasLoginRequired; }

private:
    QString FResult;
    int FAppSrvPortNumber = 0;
    QString FDn;
    bool FPasswordEnabled = false;
    QString FRedirectAddress;
    int FRedirectPort = 0;
    QString FTapiDriver;
    int FTelephonyCode = 0;
    QString FTelephonyResult;
    int FAppSrvPingTime = 0;
    QString FTimeStamp;
    QString FPublicKey;
    QString FCustomerAttendanceSystem;
    bool FCasLoginRequired = false;
};

class MRegisterAgentGUIReply : public TAsyncMsg {
public:
    MRegisterAgentGUIReply(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MRegisterAgentGUIReply"); }

    QString Result() const { return FResult; }
    QString UserName() const { return FUserName; }
    QString FirstName() const { return FFirstName; }
    QString LastName() const { return FLastName; }
    QString EmailAddress() const { return FEmailAddress; }
    QString OrgareaName() const { return FOrgareaName; }
    QString LogLevelOverride() const { return FLogLevelOverride; }
    QString AAPPollNumber() const { return FAAPPollNumber; }
    QString AAPLoginDTMF() const { return FAAPLoginDTMF; }
    int AAPLoginDTMFDelay() const { return FAAPLoginDTMFDelay; }
    QString Mode() const { return FMode; }
    int PwdValidDays() const { return FPwdValidDays; }
    int ChatEntryMaxLength() const { return FChatEntryMaxLength; }
    // name=value lines.
    const TStringList& Languages() const { return FLanguages; }
    // Still held by the reply (nullptr once extracted).
    TOrgLocationList* OrgAreas() const { return FOrgAreas.get(); }
    // Hands the list over; the reply keeps none.
    std::unique_ptr<TOrgLocationList> ExtractOrgAreas() { return std::move(FOrgAreas); }

private:
    QString FResult;
    QString FUserName;
    QString FFirstName;
    QString FLastName;
    QString FEmailAddress;
    QString FOrgareaName;
    QString FLogLevelOverride;
    QString FAAPPollNumber;
    QString FAAPLoginDTMF;
    int FAAPLoginDTMFDelay = 0;
    QString FMode;
    int FPwdValidDays = 0;
    int FChatEntryMaxLength = 0;
    TStringList FLanguages;
    std::unique_ptr<TOrgLocationList> FOrgAreas;
};
