/*
 * Turns three kinds of received message into typed reply objects. RegisterConnectRegisterReplies
 * ties each message identifier to a factory, and the factory builds the matching class, whose
 * constructor copies everything it needs out of the message. Each constructor starts with the
 * key/value list at index 0 of the data; two of them go on to positional lists behind it. Reads
 * are either strict, where a bad value throws and no reply comes into being, or tolerant, where a
 * default is used.
 */
#include "agent/link/ConnectRegisterMessagesU.h"

#include "agent/link/GuiProtocolU.h"

#include "QxCommon/CodePagesU.h"

#include <mutex>

namespace {

// Yields the key/value list at index 0. The reference points into the message's own data, so it
// must not outlive the message. The null test here also covers the constructors' later direct uses
// of Data().
TKeyValueList& Head(const TVevodavevMsg& M)
{
    TMetaList* data = M.Data();
    if (!data)
        throw EVevodavevAPITypeError(QStringLiteral("ConnectRegisterMessagesU"), QStringLiteral("Create"),
                                     QStringLiteral("Message without data"));
    return *data->GetAsKeyValueList(0);
}

// The number when the value is a number, else Default.
int OptInt(const TKeyValueList& L, const QString& Name, int Default)
{
    return L.GetItemType(Name) == itNum ? L.GetAsInteger(Name) : Default;
}

// Tolerant counterpart of BoolOrFalse: only the exact lower-case text "true" counts, and "TRUE" or
// "1" gives false without an error.
bool Flag(const TKeyValueList& L, const QString& Name)
{
    return L.GetAsString(Name) == QLatin1StringView("true");
}

// False when missing; otherwise exactly true or false, anything else refuses the message.
bool BoolOrFalse(const TKeyValueList& L, const QString& Name)
{
    return L.GetItemType(Name) == itEmpty ? false : L.GetAsBool(Name);
}

// Makes one factory per reply class. The arguments change places on the way: the factory receives
// the message first, the constructors take the handler first.
template <class T>
TGUIMessageFactory FactoryOf()
{
    return [](const TVevodavevMsg& M, IQxMsgHandler* Port) -> std::unique_ptr<TQxMessage> {
        return std::make_unique<T>(Port, M);
    };
}

} // namespace

void RegisterConnectRegisterReplies()
{
    // Concurrent first callers wait until the registration has finished, so on return the
    // factories are installed whichever thread did the work.
    static std::once_flag once;
    std::call_once(once, [] {
        TGUIProtocol::RegisterFactory(QStringLiteral("initRequest"), FactoryOf<MInitRequestReply>());
        TGUIProtocol::RegisterFactory(QStringLiteral("connectAgentGUI"), FactoryOf<MConnectAgentGUIReply>());
        TGUIProtocol::RegisterFactory(QStringLiteral("registerAgentGUI"), FactoryOf<MRegisterAgentGUIReply>());
    });
}

MInitRequestReply::MInitRequestReply(IQxMsgHandler* From, const TVevodavevMsg& APIMsg) : TAsyncMsg(From)
{
    const TKeyValueList& h = Head(APIMsg);
    FResult = h.GetAsString(QStringLiteral("result"));
    // Numbers in this reply are read strictly, unlike the OptInt reads of the other two replies,
    // which fall back to 0.
    FServerPingTime = h.GetAsInteger(QStringLiteral("serverPingTime"));
    FTimeoutRequestToServer = h.GetAsInteger(QStringLiteral("timeoutRequestToServer"));
    FEncryptedTCP = BoolOrFalse(h, QStringLiteral("encryptedTCPAgent"));
    FSSOEnabled = BoolOrFalse(h, QStringLiteral("ssoEnabled"));
    FSSOEnforced = BoolOrFalse(h, QStringLiteral("ssoEnforced"));
    FCompany = h.GetAsString(QStringLiteral("farlaneUrlCompanyName"));
    FSSOAdfsEndpoint = h.GetAsString(QStringLiteral("ssoAdfsEndpoint"));
    FSSOCodeChallenge = h.GetAsString(QStringLiteral("ssoCodeChallenge"));
    FSSOLoobackPort = h.GetAsInteger(QStringLiteral("ssoLoopbackPort"));
    FSSOLoobackPortSpan = h.GetAsInteger(QStringLiteral("ssoLoopbackPortSpan"));
    FSSOLoginTimeout = h.GetAsInteger(QStringLiteral("ssoLoginTimeout"));
    FHelpBaseURL = h.GetAsString(QStringLiteral("onlineHelpBaseUrl"));

    // End points arrive as a flat list of address, port, address, port. An odd count means a port
    // is missing and refuses the whole message.
    const TValueList& ends = *APIMsg.Data()->GetAsValueList(1);
    if (ends.Count() % 2 != 0)
        throw EVevodavevAPITypeError(ClassName(), QStringLiteral("Create"),
                                     QStringLiteral("End point without port"));
    for (int i = 0; i + 1 < ends.Count(); i += 2) {
        FConnectionEndPointList.Add(ends.GetAsLiteral(i));
        // The port is read as a number and written back as text, so a non-numeric port is refused
        // here and not at connection time. Four items, two addresses with their ports, give four
        // lines.
        FConnectionEndPointList.Add(QString::number(ends.GetAsInteger(i + 1)));
    }
}

// Has an effect beyond the object itself: the code page is set for the whole program, before any
// of the fields is read.
MConnectAgentGUIReply::MConnectAgentGUIReply(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TAsyncMsg(From)
{
    const TKeyValueList& h = Head(APIMsg);
    // From here on the program's single-byte texts use the server's code page; one it cannot
    // represent converts as Latin-1.
    if (!SetAnsiCodePage(h.AsIntDef(QStringLiteral("codePage"), CP_LATIN1)))
        SetAnsiCodePage(CP_LATIN1);

    FResult = h.GetAsString(QStringLiteral("result"));
    // Missing or non-numeric numbers become 0, so 0 can also mean that the server sent nothing
    // usable.
    FAppSrvPortNumber = OptInt(h, QStringLiteral("appSrvPortNumber"), 0);
    FDn = h.GetAsString(QStringLiteral("dn"));
    FPasswordEnabled = Flag(h, QStringLiteral("passwordEnabled"));
    FRedirectAddress = h.GetAsString(QStringLiteral("redirectAddress"));
    FRedirectPort = OptInt(h, QStringLiteral("redirectPort"), 0);
    FTapiDriver = h.GetAsString(QStringLiteral("tapiDriver"));
    FTelephonyCode = OptInt(h, QStringLiteral("telephonyCode"), 0);
    FTelephonyResult = h.GetAsString(QStringLiteral("telephonyResult"));
    FAppSrvPingTime = OptInt(h, QStringLiteral("appSrvPingTime"), 0);
    FTimeStamp = h.GetAsString(QStringLiteral("timeStamp"));
    FPublicKey = h.GetAsString(QStringLiteral("publicKey"));
    FCustomerAttendanceSystem = h.GetAsString(QStringLiteral("casType"));
    FCasLoginRequired = Flag(h, QStringLiteral("casLoginRequired"));
}

MRegisterAgentGUIReply::MRegisterAgentGUIReply(IQxMsgHandler* From, const TVevodavevMsg& APIMsg)
    : TAsyncMsg(From)
{
    const TKeyValueList& h = Head(APIMsg);
    FResult = h.GetAsString(QStringLiteral("result"));
    FUserName = h.GetAsString(QStringLiteral("userName"));
    FFirstName = h.GetAsString(QStringLiteral("firstName"));
    FLastName = h.GetAsString(QStringLiteral("lastName"));
    FEmailAddress = h.GetAsString(QStringLiteral("emailAddress"));
    FOrgareaName = h.GetAsString(QStringLiteral("orgareaName"));
    FLogLevelOverride = h.GetAsString(QStringLiteral("logLevelOverride"));
    FAAPPollNumber = h.GetAsString(QStringLiteral("aapPollNumber"));
    FAAPLoginDTMF = h.GetAsString(QStringLiteral("aapLoginDTMF"));
    FAAPLoginDTMFDelay = OptInt(h, QStringLiteral("aapLoginDTMFDelay"), 0);
    FMode = h.GetAsString(QStringLiteral("mode"));
    FPwdValidDays = OptInt(h, QStringLiteral("pwdValidDays"), 0);
    FChatEntryMaxLength = OptInt(h, QStringLiteral("chatEntryMaxLength"), 0);

    const TMetaList& data = *APIMsg.Data();
    const TValueList& languages = *data.GetAsValueList(1);
    // Takes name and value in pairs. The bound drops an unpaired last item: with five items, i
    // runs over 0 and 2 and the fifth is ignored. An empty list runs no pass.
    for (int i = 0; i < languages.Count() - 1; i += 2)
        FLanguages.SetValues(languages.GetAsLiteral(i), languages.GetAsLiteral(i + 1));

    // Built in a local owner and moved to the member at the end, so a read that throws midway
    // still frees the list.
    auto areas = std::make_unique<TOrgLocationList>();
    // Index 4, the organisations' names, is read before index 3, their locations, because the
    // blocks below look up entries created here.
    const TMetaList& orgs = *data.GetAsMetaList(4);
    if (orgs.Count() > 0) {
        const TKeyValueList& names = *orgs.GetAsKeyValueList(0);
        for (int i = 0; i < names.Count(); ++i)
            areas->Add(new TOrgLocations(names.GetName(i), names.GetAsString(i)));
    }
    const TMetaList& blocks = *data.GetAsMetaList(3);
    for (int i = 0; i < blocks.Count(); ++i) {
        const TMetaList& block = *blocks.GetAsMetaList(i);
        // The organisation of that exact DB name.
        TOrgLocations* org = nullptr;
        // A linear search in which the first match wins. The cast is sound because only
        // TOrgLocations objects are added to this list.
        for (TQxObject* o : *areas) {
            if (o->DBName() == block.Identifier()) {
                org = static_cast<TOrgLocations*>(o);
                break;
            }
        }
        // A block for an unlisted organisation still gets an entry, with an empty second text.
        // With names A=Alpha and blocks A(x, y) and B(z), the result is A/Alpha holding x and y,
        // and B holding z. A repeated block for A adds to the same entry.
        if (!org) {
            org = new TOrgLocations(block.Identifier(), QString());
            areas->Add(org);
        }
        const TValueList& locations = *block.GetAsValueList(0);
        for (int k = 0; k < locations.Count(); ++k)
            org->Locations().Add(locations.GetAsString(k));
    }
    FOrgAreas = std::move(areas);
}
