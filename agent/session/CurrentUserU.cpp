// The agent user's way onto the contact-centre server: connect, the log-in loop, register and
// the refusals, and the remembered extension.
#include "agent/session/CurrentUserU.h"

#include "agent/core/PeopleFinderU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/model/AnswerPortalU.h"
#include "agent/model/AreaU.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/model/OrgLocationU.h"
#include "agent/model/StatisticsU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/model/ConversationU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/md5.h"

#include <openssl/rand.h>

namespace {

const QString Module = QStringLiteral("TAgentUser");
const QString UndefinedError = QStringLiteral("Undefined error, please try again");
const QString SSOFailed = QStringLiteral("Login, via Single Sign On, with your windows account failed. [%1]");

// What a refusal does after its message.
enum class TRefusalEffect { AskAgain, ClearUserAskAgain, Stop, ClearDnStop };

// Ties the server's word for a refusal to the text for the user and to what HandleRegisterFailed
// does next. A new refusal that needs no further dialog takes just a row in the table.
struct TRefusal {
    const char* Word;
    const char* Text;
    TRefusalEffect Effect;
};

const TRefusal Refusals[] = {
    {"ssoLoginRequired", "The client is required to login with your windows account using SSO (Single Sign On) [10001]",
     TRefusalEffect::ClearUserAskAgain},
    {"agentDoesNotExist", "You have entered an invalid username [12005]", TRefusalEffect::ClearUserAskAgain},
    {"busy", "The telephone line is busy. Please hang up and try again.", TRefusalEffect::AskAgain},
    {"agentAlreadyRegistered",
     "Login failed because someone with the same username is already logged in. [14016]",
     TRefusalEffect::ClearUserAskAgain},
    {"passwordNotAccepted", "The username or password is incorrect.", TRefusalEffect::AskAgain},
    {"dnNotAcceptedByTelephony",
     "Login failed because telephone line is not accessible.\r\nPlease verify extension number and that your "
     "telephone is available for outbound calls and try again.\r\nIf the problem remains please contact your system "
     "administrator and report error code [14006]",
     TRefusalEffect::ClearDnStop},
    {"samlValidateFailed", "Login, via Single Sign On, with your windows account failed. [10002]", TRefusalEffect::Stop},
    {"notConnected", "You have waited too long with logging in. Application is terminated. Please, try again. [12018]",
     TRefusalEffect::Stop},
    {"accountLocked", "Your account has been locked. Please contact your system administrator. [14026]",
     TRefusalEffect::Stop},
};

// The four words that ask for another extension or location, with the dialog's description.
const char* LocationDescription(const QString& Word)
{
    // A null answer is the sign that the word is none of these four, so HandleRegisterFailed uses
    // it as the test for an unknown refusal.
    if (Word == QLatin1StringView("dnNotFoundAtLocation"))
        return "The combination of extension and location\r\nis not configured - enter new values.";
    if (Word == QLatin1StringView("ssoMultipleAgents"))
        return "Choose extension/location";
    if (Word == QLatin1StringView("locationNotFound"))
        return "The location is not configured\r\n- enter new location.";
    if (Word == QLatin1StringView("dnAndLocationInUse"))
        return "The combination of extension and location\r\nis already in use - enter new values.";
    return nullptr;
}

TOrgLocations* AreaEntry(TOrgLocationList* Areas, const QString& OrgArea)
{
    // The returned entry belongs to Areas and is good as long as the list is. A name that is not
    // found gives the first area; null stands for a missing or empty list.
    if (!Areas || Areas->Count() == 0)
        return nullptr;
    for (int i = 0; i < Areas->Count(); ++i)
        if (Areas->GetItem(i)->DBName() == OrgArea)
            return Areas->GetItem(i);
    return Areas->GetItem(0);
}

void ShowRefusal(const QString& Text, const QString& Word)
{
    Log(TLogType::Debug, Module, QStringLiteral("HandleRegisterFailed"), Text, {Word});
    ShowInfo(Text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Domain lists

bool TExcludedDomainsList::Insert(const QString& Domain)
{
    // The binary search needs FNames sorted, and the insertion below keeps it so: B goes between A
    // and C, while a second B is refused with false. Appending a name elsewhere would break both
    // the search and the duplicate test.
    const auto at = std::lower_bound(FNames.begin(), FNames.end(), Domain);
    if (at != FNames.end() && *at == Domain)
        return false;
    FNames.insert(at, Domain);
    return true;
}

void TExcludedDomainsList::Add(const QString& Domain)
{
    // A name already present leaves the mark alone, so it causes no write to the database at the
    // next save.
    if (Insert(Domain))
        FChanged = true;
}

void TExcludedDomainsList::AddNoChange(const QString& Domain)
{
    Insert(Domain);
}

void TExcludedDomainsList::DeleteDomain(const QString& Domain)
{
    // One removal is enough, as Insert keeps out duplicates, and taking a name out leaves the rest
    // sorted.
    if (FNames.removeOne(Domain))
        FChanged = true;
}

void TExcludedDomainsList::Clear()
{
    if (!FNames.isEmpty())
        FChanged = true;
    FNames.clear();
}

// ---------------------------------------------------------------------------------------------
// Creation

TAgentUser::TAgentUser(ISessionDialogs* Dialogs) : FDialogs(Dialogs)
{
    FStatistics = std::make_unique<TStatistics>();
    InitRegistry();
    SetWorkplaceId();
    // The masking value only has to differ between sessions; a random byte serves better than
    // the clock's low bits, which a watcher of the start could guess. Never 0: that would mask
    // nothing.
    unsigned char b = 0;
    // A drawn 0 is thrown away and drawn again, which leaves 1 to 255. RAND_bytes reports success
    // with 1; on another answer b cannot be used and the creation fails.
    while (b == 0)
        if (RAND_bytes(&b, 1) != 1)
            throw EQxException(Module, QStringLiteral("Create"), QStringLiteral("No random number for the DTMF mask"));
    FDTMFXorValue = b;
    for (TStringList* l : {&FSortKeysByWaitingList, &FSupFuncPositions, &FSupFuncsOpen}) {
        l->SetDelimiter(QLatin1Char('~'));
        l->SetStrictDelimiter(true);
    }
    FIMConversations = std::make_unique<TConversationsList>();
    SetRequestAgentUser(this);
}

TQuickTextList* TAgentUser::QuickTextList()
{
    if (!FQuickTextList)
        FQuickTextList = TQuickTextList::CreateFromDb();
    return FQuickTextList.get();
}

TStatistics& TAgentUser::Statistics()
{
    return *FStatistics;
}

TAgentUser::~TAgentUser()
{
    // Another user object may have taken the place since, and that one must stay registered.
    if (RequestAgentUser() == this)
        SetRequestAgentUser(nullptr);
    if (FQueueSourceInstalled)
        QueueFinder().SetQueueSource(nullptr);
}

TQxAgent* TAgentUser::Agent() const
{
    // An agent set on this object goes before the global one. The answer may be null, for callers
    // that can do without; RequireAgent is for those that cannot.
    return FAgent ? FAgent : QxAgent();
}

TQxAgent& TAgentUser::RequireAgent() const
{
    TQxAgent* a = Agent();
    if (!a)
        throw EQxException(Module, QStringLiteral("Agent"), QStringLiteral("No agent object"));
    return *a;
}

std::unique_ptr<TQxRegistry> TAgentUser::CreateRegistry()
{
    // AgentRegistry() casts what Registry() returns to TAgentRegistry without a check, so this
    // method has to go on making that type.
    auto r = std::make_unique<TAgentRegistry>();
    r->SetRootKeyRead(HKEY_CURRENT_USER);
    return r;
}

TAgentRegistry& TAgentUser::AgentRegistry()
{
    return static_cast<TAgentRegistry&>(Registry());
}

std::unique_ptr<TQxMessage> TAgentUser::SendSyncMsg(std::unique_ptr<TSyncMsg> Msg)
{
    // The reply can be null or of an unexpected type, so callers have to test it with a
    // dynamic_cast.
    return RequireAgent().SendSync(std::move(Msg));
}

void TAgentUser::RestoreMainWindow()
{
    TQxAgent* a = Agent();
    if (a && a->Facades().Application)
        a->Facades().Application->RestoreAndRaise();
}

void TAgentUser::StopProgram()
{
    RequireAgent().StartupAbort();
}

QString TAgentUser::Company() const
{
    return const_cast<TAgentUser*>(this)->GetCompany();
}

QString TAgentUser::HandleInitRequestReply(const MInitRequestReply& Reply, QStringList& NewEndPoints)
{
    // The base class fills a TStringList, so the points are carried over one by one. They are
    // added to NewEndPoints, whose earlier entries stay.
    TStringList points;
    const QString result = TQxUser::HandleInitRequestReply(Reply, points);
    for (int i = 0; i < points.Count(); ++i)
        NewEndPoints << points[i];
    return result;
}

QString TAgentUser::VistrelConfigFile() const
{
    return const_cast<TAgentUser*>(this)->Registry().GetVistrelConfigFile(FConnectionName);
}

QString TAgentUser::EncryptedDTMFXorValue() const
{
    // The number is encrypted as decimal text: 90 goes in as the two characters 9 and 0, not as
    // one byte.
    return Encrypt(QString::number(FDTMFXorValue));
}

void TAgentUser::AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                                      const QString& RemotePartDisplayName, const QString& RemotePartSource,
                                      const QString& Text, bool ConfirmWhenRead, bool IsMessageReceipt)
{
    // The list is made in the constructor, when the user name is not yet known, so the name is
    // handed over with the first entry.
    if (FIMConversations->OwnUserName().isEmpty())
        FIMConversations->SetOwnUserName(FUserName);
    FIMConversations->AddConversationEntry(MessageSender, RemotePartAddress, RemotePartDisplayName, RemotePartSource,
                                           Text, ConfirmWhenRead, IsMessageReceipt);
}

// ---------------------------------------------------------------------------------------------
// Connect

QString TAgentUser::ConnectAgentGUI(QString& RedirectAddress, int& RedirectPort, bool& LightMode, int& AppSrvPort)
{
    // The outcome is told by FConnected and LightMode as much as by the answer: a failed telephony
    // start gives "startupFailed" even when the user goes on in light mode. AppSrvPort is set only
    // with a connection, so the caller has to give it a starting value.
    const QString fn = QStringLiteral("ConnectAgentGUI");
    QString result;
    LightMode = false;
    RedirectAddress.clear();
    RedirectPort = 0;
    std::unique_ptr<TQxMessage> reply = SendSyncMsg(std::make_unique<MConnectAgentGUIReq>());
    auto* r = dynamic_cast<MConnectAgentGUIReply*>(reply.get());
    if (!r) {
        FConnected = false;
        ShowInfo(UndefinedError);
        Log(TLogType::Error, Module, fn, QStringLiteral("Undefined result from ConnectAgentGUI"),
            {reply ? reply->ClassName() : QStringLiteral("nil")});
    } else {
        result = r->Result();
        FPublicKey = r->PublicKey();
        if (result == QLatin1StringView("ok")) {
            const QString telephony = r->TelephonyResult();
            if (telephony == QLatin1StringView("startupFailed")) {
                result = telephony;
                FConnected = AskOkCancel(QStringLiteral(
                    "Could not start telephony service provider for the chosen connection.\r\n\r\nChoose OK to continue "
                    "without telephony connection (Light Mode). \r\nChoose Cancel to terminate\r\nTo solve the problem "
                    "open Tessaly,configure telephony connection and verify telephony service provider installation.\r\n"
                    "If the problem remains please contact your system administrator and report error code [14008]"));
                if (FConnected)
                    LightMode = true;
            } else if (telephony == QLatin1StringView("noProviderConfigured")) {
                FConnected = false;
                result = telephony;
                ShowInfo(QStringLiteral("No telephony connection is configured for the chosen connection.\r\nOpen "
                                        "Tessaly, set telephony connection and try again.\r\nIf the problem remains "
                                        "please contact your system administrator and report error code [14007]") +
                         QStringLiteral("\r\n [") + QString::number(r->TelephonyCode()) + QLatin1Char(']'));
            } else {
                // Other telephony words count as connected. With "lightMode" the reply has settled
                // the matter, so the user is not asked.
                FConnected = true;
                if (telephony == QLatin1StringView("lightMode"))
                    LightMode = true;
            }
        } else if (result == QLatin1StringView("telephonyNotConnected")) {
            FConnected = false;
            ShowInfo(QStringLiteral("Unexpected error. Please start application again.\r\nIf the problem remains please "
                                    "contact your system administrator and report error code [14004]"));
        } else if (result == QLatin1StringView("alreadyConnected")) {
            FConnected = false;
            ShowInfo(QStringLiteral("An Ixo Vazad is already connected from this computer. Check that Ixo Vazad is not "
                                    "already running on this computer.\r\nIf the problem remains please contact your "
                                    "system administrator and report error code [14005]"));
        } else if (!FConnected) {
            // An unknown word would otherwise end the start without a word to the user.
            ShowInfo(UndefinedError);
            Log(TLogType::Error, Module, fn, QStringLiteral("Undefined result from ConnectAgentGUI"), {result});
        }
        // The reply's data replaces the stored values just for a usable connection; after a
        // refusal the earlier ones stay.
        if (FConnected) {
            FPasswordEnabled = r->PasswordEnabled();
            // RegisterAgentGUI mixes this stamp into the password digest, so a password log-in
            // depends on the stamp of the latest connect reply.
            FTimeStamp = r->TimeStamp();
            FDn = r->Dn();
            FTapiDriver = r->TapiDriver();
            FAppSrvPingTime = r->AppSrvPingTime();
            AppSrvPort = r->AppSrvPortNumber();
            FCustomerAttendanceSystem = r->CustomerAttendanceSystem();
            FCasLoginRequired = r->CasLoginRequired();
            if (FCustomerAttendanceSystem == QLatin1StringView("ocs"))
                FOcsEnabled = true;
        }
    }
    FUcPresenceTypesEnabled = FCustomerAttendanceSystem == QLatin1StringView("telepo");
    return result;
}

// ---------------------------------------------------------------------------------------------
// Register

QString TAgentUser::RegisterAgentGUI(QString& UserName, const QString& Password, const QString& Dn,
                                     const QString& LocationName, const QString& CasUserName,
                                     const QString& CasPassword, const QString& CasUserDomain, const QString& SSOCode,
                                     const QString& SSOLandingPage, QString& Mode, QString& OrgArea,
                                     std::unique_ptr<TOrgLocationList>& Areas)
{
    const QString fn = QStringLiteral("RegisterAgentGUI");
    QString result;
    const bool casLogin = FCasLoginRequired && FCustomerAttendanceSystem != QLatin1StringView("none");
    QByteArray key;
    // Each attempt gets a key of its own. The agent is given the key itself and the server its
    // encrypted form, and the agent has it before the request goes out.
    GenerateSessionKey(key);
    RequireAgent().SetEncryptionKey(key);
    const QString wrappedKey = QString::fromLatin1(Encrypt(key));
    // The attendance fields go on the wire only with the attendance log-in.
    const QString casPassword = casLogin ? Encrypt(QString::fromLatin1(StringToLatin1(CasPassword))) : QString();
    std::unique_ptr<MRegisterAgentGUIReq> req;
    // With a single sign-on code the name and the digest go out empty, whatever the caller passed;
    // the user's name then comes from the reply.
    if (!SSOCode.isEmpty()) {
        req = std::make_unique<MRegisterAgentGUIReq>(QString(), QString(), Dn, LocationName, CasUserName, casPassword,
                                                     CasUserDomain, wrappedKey, Mode, SSOCode, SSOLandingPage, OrgArea,
                                                     casLogin);
    } else {
        // Password and connection stamp are joined before hashing: abc and 123 give the digest of
        // abc123. The order and the Latin-1 encoding are part of the result, so changing either
        // gives the server another digest.
        const QString digest = TMD5::CreateKey(StringToLatin1(Password) + StringToLatin1(FTimeStamp));
        req = std::make_unique<MRegisterAgentGUIReq>(UserName, digest, Dn, LocationName, CasUserName, casPassword,
                                                     CasUserDomain, wrappedKey, Mode, QString(), SSOLandingPage,
                                                     OrgArea, casLogin);
    }
    req->ReplyBox().SetTimeOut(120000);
    std::unique_ptr<TQxMessage> reply = SendSyncMsg(std::move(req));
    auto* r = dynamic_cast<MRegisterAgentGUIReply*>(reply.get());
    if (!r) {
        ShowInfo(UndefinedError);
        if (reply)
            Log(TLogType::Error, Module, fn, QStringLiteral("Undefined answer from RegisterAgentGUI"), {reply->ClassName()});
        else
            Log(TLogType::Error, Module, fn, QStringLiteral("No answer from RegisterAgentGUI"), {QStringLiteral("nil")});
        reply.reset();
        StopProgram();
    }
    // Taken over on a refusal too, so the log-in loop goes on with the name the server answered
    // with.
    FUserName = r->UserName();
    UserName = FUserName;
    result = r->Result();
    // Handed over before the result is judged, because HandleRegisterFailed needs the areas when
    // the server refuses for a location.
    Areas = r->ExtractOrgAreas();
    // An expired password still counts as a log-in: the data is taken over, and FPwdMustBeChanged
    // records that a new one is due.
    if (result == QLatin1StringView("ok") || result == QLatin1StringView("passwordExpired")) {
        FLoginStr = UserName;
        FGivenName = r->FirstName();
        FSurName = r->LastName();
        FEmailAddress = r->EmailAddress();
        FOrgAreaName = r->OrgareaName();
        FLogLevelOverride = r->LogLevelOverride();
        FPwdValidDays = r->PwdValidDays();
        FAAPPollNumber = r->AAPPollNumber();
        FChatEntryMaxLength = r->ChatEntryMaxLength();
        FAAPLoginDTMF = r->AAPLoginDTMF();
        FAAPLoginDTMFDelay = r->AAPLoginDTMFDelay();
        Mode = r->Mode();
        FLanguages.clear();
        const TStringList& languages = r->Languages();
        // Keeps the server's order and drops repeats: sv, en, sv gives sv, en.
        for (int i = 0; i < languages.Count(); ++i)
            if (!FLanguages.contains(languages[i]))
                FLanguages << languages[i];
        if (result == QLatin1StringView("passwordExpired"))
            FPwdMustBeChanged = true;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Log-in loop

bool TAgentUser::Login(bool& LightMode)
{
    TQxAgent& agent = RequireAgent();
    ISessionDialogs* dialogs = FDialogs;
    if (!dialogs)
        throw EQxException(Module, QStringLiteral("Login"), QStringLiteral("No login dialog"));
    const bool sso = UseSSOLogin();
    // Has to stand before the dialog's setup copies the flag, so that no password is asked for
    // with single sign-on.
    if (sso)
        FPasswordEnabled = false;
    // Light mode goes before server-based telephony, and miTapi is what remains. The index picks
    // the mode in FModes and can later change to miLight, but not back.
    int modeIndex = agent.LightMode() ? miLight : agent.ServerBased() ? miSrvCTI : miTapi;
    LightMode = agent.LightMode();

    TLoginDialogSetup setup;
    setup.PasswordEnabled = FPasswordEnabled;
    setup.CasCredentialsRequired = FCasLoginRequired && FCustomerAttendanceSystem != QLatin1StringView("none");
    setup.AttendanceSystem = FCustomerAttendanceSystem;
    setup.TelephonyDn = FDn;
    setup.LightMode = agent.LightMode();
    setup.ServerBased = agent.ServerBased();
    setup.ConnectionName = FConnectionName;
    setup.GuiEngineAddress = agent.GUIEngineAddress();
    setup.OnCancelled = [&agent] {
        if (IAutomationPort* port = agent.Facades().Automation) {
            // The program ends: clients are refused from here on, then told of the unregister.
            port->Terminate(true);
            port->DoUnregister(QStringLiteral("normal"));
        }
    };
    dialogs->BeginLogin(setup);
    // The dialog goes with every way out of the loop, the start-up abort included.
    struct TEnd {
        // Declared after BeginLogin, so EndLogin runs just for a dialog that was begun; the
        // destructor does it on a return as well as on an exception.
        ISessionDialogs* D;
        ~TEnd() { D->EndLogin(); }
    } end{dialogs};

    QString userId = Registry().GetLastLoginStr(QStringLiteral("Vazad"));
    FLocationName = Registry().GetLocationName(FConnectionName);
    FCasUserName = AgentRegistry().GetLatestCasUserName();
    FCasUserDomain = AgentRegistry().GetLatestCasUserDomain();

    // True means that the values at hand go to the server without asking in the dialog first. The
    // command line can set it here; later, a refusal that leaves nothing to ask sets it again.
    bool pending = false;
    if (!sso) {
        QString clUser;
        QString clPassword;
        QString clDn;
        if (GetCommandLineRegisterInfo(clUser, clPassword, clDn)) {
            userId = clUser;
            SetPassword(clPassword);
            // The extension from the connect reply goes first, then the command line, then the
            // registry: with none from the server and 201 on the command line, 201 is used.
            if (FDn.isEmpty())
                FDn = !clDn.isEmpty() ? clDn : GetLatestDnFromRegistry();
            pending = true;
        }
    } else {
        QString clDn;
        if (GetCommandLineDnInfo(clDn)) {
            if (FDn.isEmpty())
                FDn = clDn;
            pending = true;
        }
        userId.clear();
        SetPassword(QString());
        if (!LoadOpenIdDll()) {
            ShowInfo(SSOFailed.arg(QStringLiteral("10004")));
            StopProgram();
        }
    }

    bool displaySuppliedDn = false;
    // The extension the user last confirmed, or the starting one. Once a refusal has put another
    // into FDn, the two differ and displaySuppliedDn stays true for the remaining rounds.
    QString dialogDn = FDn;
    // Lives across the rounds, because an area chosen after one refusal has to go out with the
    // next request.
    QString orgArea;
    std::unique_ptr<TOrgLocationList> areas;
    // One round is: ask unless the values are already at hand, register, and on a refusal let
    // HandleRegisterFailed decide between asking again, ending and repeating at once.
    for (;;) {
        if (!pending) {
            TLoginInfo info;
            info.UserId = userId;
            info.Dn = FDn;
            info.Location = FLocationName;
            info.CasUserName = FCasUserName;
            info.CasPassword = FCasPassword;
            info.CasUserDomain = FCasUserDomain;
            if (!dialogs->GetLoginInfo(info, displaySuppliedDn, sso, GetLatestDnFromRegistry()))
                return false;
            userId = info.UserId;
            SetPassword(info.Password);
            FDn = info.Dn;
            dialogDn = info.Dn;
            FLocationName = info.Location;
            FCasUserName = info.CasUserName;
            FCasPassword = info.CasPassword;
            FCasUserDomain = info.CasUserDomain;
        }
        pending = false;
        if (sso && PendingOIDCount() < 2 && !GetOpenIdData()) {
            ShowInfo(SSOFailed.arg(QStringLiteral("10003")));
            StopProgram();
        }
        // A copy, as RegisterAgentGUI can write to it. It goes back into FModes after a successful
        // log-in, so a refused round leaves the table as it was.
        QString mode = FModes[modeIndex];
        const QString code = TQxUser::ExtractOIDAuthentication();
        const QString result = RegisterAgentGUI(userId, TQxUser::Password(), FDn, FLocationName, FCasUserName,
                                                FCasPassword, FCasUserDomain, code, TQxUser::OIDRedirectURL(), mode,
                                                orgArea, areas);
        if (result == QLatin1StringView("ok") || result == QLatin1StringView("passwordExpired")) {
            FModes[modeIndex] = mode;
            LightMode = modeIndex == miLight;
            return true;
        }
        bool light = false;
        bool askAgain = false;
        bool stop = false;
        // FLocationName and FDn are handed over by reference, so new values from the location
        // dialog are used in the next round without further copying.
        HandleRegisterFailed(result, userId, areas.get(), orgArea, light, askAgain, stop, FLocationName, FDn);
        if (stop)
            return false;
        // Neither a wish to ask again nor a stop means that the refusal has been dealt with, by
        // light mode or a location, so the next round goes straight to the server.
        pending = !askAgain;
        if (FDn != dialogDn)
            displaySuppliedDn = true;
        if (light)
            modeIndex = miLight;
    }
}

void TAgentUser::HandleRegisterFailed(const QString& Result, QString& UserName, TOrgLocationList* Areas,
                                      QString& OrgArea, bool& LightMode, bool& AskAgain, bool& Stop, QString& Location,
                                      QString& Dn)
{
    // Three outcomes: AskAgain opens the log-in dialog, Stop ends the log-in, and neither of them
    // repeats the request at once. LightMode is set but not reset here, so the caller clears it
    // before the call.
    AskAgain = false;
    Stop = false;
    for (const TRefusal& r : Refusals) {
        if (Result != QLatin1StringView(r.Word))
            continue;
        ShowRefusal(QString::fromUtf8(r.Text), Result);
        switch (r.Effect) {
        case TRefusalEffect::ClearUserAskAgain:
            UserName.clear();
            AskAgain = true;
            break;
        case TRefusalEffect::AskAgain:
            AskAgain = true;
            break;
        case TRefusalEffect::ClearDnStop:
            // The extension is emptied before saving, because SaveLatestDnToRegistry writes FDn;
            // in the other order the refused extension would be the one remembered.
            FDn.clear();
            Dn.clear();
            SaveLatestDnToRegistry();
            Stop = true;
            break;
        case TRefusalEffect::Stop:
            Stop = true;
            break;
        }
        return;
    }
    if (Result == QLatin1StringView("srvCTIStartupFailed")) {
        // OK leaves AskAgain and Stop false, so the same name and password go out again at once in
        // light mode.
        if (AskOkCancel(QStringLiteral("Could not start server based cti.\r\n\r\nChoose OK to continue without telephony "
                                       "connection (Light Mode). \r\nChoose Cancel to terminate\r\nPlease contact your "
                                       "system administrator and report error code [14039]")))
            LightMode = true;
        else
            Stop = true;
        return;
    }
    const char* description = LocationDescription(Result);
    if (!description) {
        ShowRefusal(UndefinedError, Result);
        Stop = true;
        return;
    }
    if (!UserName.isEmpty())
        FUserName = UserName;
    TOrgLocations* entry = AreaEntry(Areas, OrgArea);
    const bool multiple = Result == QLatin1StringView("ssoMultipleAgents");
    if (multiple && entry) {
        QList<TAreaChoice> choices;
        for (int i = 0; i < Areas->Count(); ++i)
            choices.append({Areas->GetItem(i)->DBName(), Areas->GetItem(i)->GuiName()});
        // Worked on as a copy, so that a cancelled dialog leaves the caller's area unchanged.
        QString area = OrgArea;
        if (!FDialogs || !FDialogs->GetOrgArea(area, choices)) {
            Stop = true;
            return;
        }
        OrgArea = area;
        // The entry found before may belong to another area, and the locations below must come
        // from the chosen one.
        entry = AreaEntry(Areas, OrgArea);
    }
    // A reply without areas is taken like an area without locations.
    if (!entry || entry->Locations().Count() == 0) {
        ShowRefusal(QStringLiteral("No locations are configured for this organisation area. [14018]"), Result);
        Stop = true;
        return;
    }
    // If the chosen area has the present location, say Hall, nothing more is asked and the request
    // is repeated. The other three words refuse the present values, so they go on to the dialog.
    if (multiple && entry->Locations().IndexOf(Location) >= 0)
        return;
    QStringList locations;
    for (int i = 0; i < entry->Locations().Count(); ++i)
        locations << entry->Locations()[i];
    QString location = Location;
    QString dn = Dn;
    // True for the one word whose text asks for a new location and not for an extension.
    const bool fixed = Result == QLatin1StringView("locationNotFound");
    if (!FDialogs || !FDialogs->GetDnLocation(fixed, QString::fromUtf8(description), locations, location, dn)) {
        Stop = true;
        return;
    }
    // Remembered per connection once the dialog is confirmed, before the server has accepted the
    // location; a cancel writes nothing.
    Registry().SetLocationName(FConnectionName, location);
    Location = location;
    Dn = dn;
    // Login passes these very fields as Location and Dn; writing both keeps them equal for a
    // caller that passes variables of its own.
    FLocationName = location;
    FDn = dn;
}

// ---------------------------------------------------------------------------------------------
// Last extension

void TAgentUser::SaveLatestDnToRegistry()
{
    // Where the extension is kept is itself a setting of the connection. GetLatestDnFromRegistry
    // derives it in the same way, and the two must agree or the saved extension is not found.
    const TDNStorage storage = TQxRegistry::StringToDNStorage(Registry().GetDnStorage(FConnectionName));
    AgentRegistry().SetLatestDn(storage, FDn);
}

QString TAgentUser::GetLatestDnFromRegistry()
{
    const TDNStorage storage = TQxRegistry::StringToDNStorage(Registry().GetDnStorage(FConnectionName));
    return AgentRegistry().GetLatestDn(storage);
}
