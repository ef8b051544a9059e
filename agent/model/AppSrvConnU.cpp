/*
 * Turns each agent operation into a call by name on the application server, reached through the
 * data module's socket connection. Most named calls go through CallOrRaise, which logs, calls and
 * turns refusals and failures into database exceptions; dataset reads open a dataset of the data
 * module with OpenCDS and return it; long objects come piece by piece through ReadChunks. The
 * first connection object alive registers itself in a process-wide pointer, through which the
 * database exceptions' hook finds it and calls LostConnection. Ping and that hook share one flag,
 * so a loss is posted once until ConnectToAppSrv succeeds again.
 */
#include "agent/model/AppSrvConnU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxUtilsU.h"
#include "agent/model/DBToolsU.h"

#include <algorithm>
#include <utility>

using appserver::TArg;
using appserver::TClientDataSet;

namespace {

// The source name given with this unit's log lines and with the database exceptions raised here.
const QString Module = QStringLiteral("TAppSrvConn");

// Atomic because constructor and destructor claim and release the slot with compare-exchange,
// while AppSrvConn reads it without a lock.
std::atomic<TAppSrvConn*>& GlobalConn()
{
    static std::atomic<TAppSrvConn*> c{nullptr};
    return c;
}

// Exception carries its text as a QString, so it is taken from there unconverted; for other types
// what() is read as UTF-8.
QString ExceptionText(const std::exception& E)
{
    if (auto* own = dynamic_cast<const Exception*>(&E))
        return own->Message();
    return QString::fromUtf8(E.what());
}

QString CallingText(const QString& Method)
{
    return QStringLiteral("Calling ApplicationServer: ") + Method;
}

// An empty ParamText is logged as no detail at all, not as one empty detail. Operation is the
// agent's name for the action and Method the server's; the two can differ, as with
// ClientSettingsChange and ClientSettingsChangeByAgent.
void LogCall(const QString& Operation, const QString& Method, const QString& ParamText)
{
    Log(TLogType::Debug, Module, Operation, CallingText(Method),
        ParamText.isEmpty() ? QStringList() : QStringList{ParamText});
}

// The attributes of an entry as the log shows them; the picture never.
QList<TNameValueArg> EntryPairs(const TPhonebookEntryAttributes& E)
{
    // Names and values alternate, so an attribute must be added or removed as a pair or the ones
    // after it shift. The names serve the log text only: the server gets the values by position,
    // from TEntryArgs::Append.
    return {QStringLiteral("CN"), E.CN, QStringLiteral("SN"), E.SN,
            QStringLiteral("givenName"), E.GivenName, QStringLiteral("telephoneNumber"), E.PhoneNo,
            QStringLiteral("mobile"), E.Mobile, QStringLiteral("homePhone"), E.HomePhone,
            QStringLiteral("exchange"), E.Exchg, QStringLiteral("facsimilePhoneNumber"), E.Fax,
            QStringLiteral("mail"), E.EMail, QStringLiteral("notes"), E.Notes,
            QStringLiteral("pager"), E.Pager, QStringLiteral("title"), E.Title,
            QStringLiteral("street"), E.Street, QStringLiteral("postOfficeBox"), E.POBox,
            QStringLiteral("postalCode"), E.PostalCode, QStringLiteral("postalAddress"), E.PostalAddress,
            QStringLiteral("jpegPhoto"), QStringLiteral("unknown"), QStringLiteral("uid"), E.UId,
            QStringLiteral("o"), E.O, QStringLiteral("ou"), E.OU, QStringLiteral("c"), E.C};
}

// The entry's arguments in the server's order, all by reference (the picture after the postal
// address). Texts is a copy the server may write into.
struct TEntryArgs {
    // Copies the whole entry, because the caller's is const while the references handed to the
    // server need writable strings.
    explicit TEntryArgs(const TPhonebookEntryAttributes& E) : T(E) {}
    // Args ends up referring to the strings of this object and to Image, so both must outlive the
    // call that uses Args. The callers keep the object in a local variable next to the list for
    // that reason.
    void Append(QList<TArg>& Args, QByteArray& Image)
    {
        // The position is all that tells the server which text is which. These 16 texts, the
        // picture and the last 4 make 21 arguments, so PhonebookAddEntry sends 24 with user,
        // folder and new id, and PhonebookChangeEntry 23 with user and entry id.
        for (QString* s : {&T.CN, &T.SN, &T.GivenName, &T.PhoneNo, &T.Mobile, &T.HomePhone, &T.Exchg,
                           &T.Fax, &T.EMail, &T.Notes, &T.Pager, &T.Title, &T.Street, &T.POBox,
                           &T.PostalCode, &T.PostalAddress})
            Args << TArg::Ref(*s);
        Args << TArg::Ref(Image);
        for (QString* s : {&T.UId, &T.O, &T.OU, &T.C})
            Args << TArg::Ref(*s);
    }
    TPhonebookEntryAttributes T;
};

} // namespace

// The caller gets a plain pointer without ownership; it is valid only until that connection's
// destructor runs.
TAppSrvConn* AppSrvConn()
{
    return GlobalConn().load();
}

TAppSrvConn::TAppSrvConn(winmsg::HWND MainWindow)
    : FDM(std::make_unique<TAgentDM>()), FMainWindow(MainWindow)
{
    // Compare-exchange needs the expected value in a variable: the slot is taken only while it is
    // still null. A second connection created while the first lives changes neither the pointer
    // nor the hook.
    TAppSrvConn* none = nullptr;
    if (GlobalConn().compare_exchange_strong(none, this))
        SetLostConnectionHook([] {
            // The hook looks the connection up when it runs and captures no this, so a call after
            // the slot has been emptied finds null and does nothing.
            if (TAppSrvConn* c = AppSrvConn())
                c->LostConnection();
        });
}

TAppSrvConn::~TAppSrvConn()
{
    // Only the registered connection empties the slot and removes the hook. Without the
    // comparison, destroying a second connection would cut the first one off from its loss
    // reports.
    TAppSrvConn* self = this;
    if (GlobalConn().compare_exchange_strong(self, nullptr))
        SetLostConnectionHook({});
}

bool TAppSrvConn::ConnectToAppSrv(const QString& Address, int Port, QString& TimeStamp)
{
    // Logged ahead of the attempt, so the address and port are on record even when connecting
    // raises.
    Log(TLogType::Debug, Module, QStringLiteral("ConnectToAppSrv"), CallingText(QStringLiteral("ConnectToAppSrv")),
        {FormatNameValueArgs({QStringLiteral("Address"), Address, QStringLiteral("Port"), Port})});
    try {
        const bool ok = FDM->ConnectToAppSrv(Address, Port, TimeStamp);
        // Only a successful connect arms the loss report again. After a refused one the flag keeps
        // its state, so a loss already reported is not posted a second time.
        if (ok)
            FLossReported.store(false);
        return ok;
    } catch (const std::exception& e) {
        // Built once for both the log line and the new exception. Address "srv" and port 211 give
        // "ConnectToAppSrv failed srv:211", followed by the text of the original failure.
        const QString where = QStringLiteral("ConnectToAppSrv failed ") + Address + QLatin1Char(':')
                              + QString::number(Port);
        // The master logger may be absent; the exception below is raised either way.
        if (TQxMasterLogger* master = MasterLogger())
            master->WriteToLog(Module, LOG_LVL_ERROR,
                               where + QStringLiteral(" -> Exception") + ExceptionText(e));
        throw Exception(where + QStringLiteral("\r\nException") + ExceptionText(e));
    }
}

// Failures end in the master log, if there is one, so callers can use this during shutdown without
// a handler of their own.
void TAppSrvConn::DisconnectFromAppSrv()
{
    try {
        FDM->DisconnectFromAppSrv();
    } catch (const std::exception& e) {
        if (TQxMasterLogger* master = MasterLogger())
            master->WriteToLog(Module, LOG_LVL_ERROR,
                               QStringLiteral("DisconnectFromAppSrv failed Exception") + ExceptionText(e));
    }
}

void TAppSrvConn::Ping()
{
    // Held for the whole round trip, so a second ping waits for the first to finish.
    std::lock_guard<std::mutex> g(waitCS);
    try {
        if (FDM->scktConnQxAppSrv.Connected()) {
            try {
                // Only an exception counts as a dead link. The code the server returns is dropped,
                // since an answer with any code shows that the link works.
                GetAppSrv().Call(QStringLiteral("Ping"));
            } catch (const std::exception&) {
                // The loss is reported before the log is written, so a failing log cannot hold the
                // report back.
                LostConnection();
                Log(TLogType::Error, Module, QStringLiteral("Ping"), QStringLiteral("Failed; connection lost"));
            }
        } else {
            LostConnection();
            Log(TLogType::Error, Module, QStringLiteral("Ping"), QStringLiteral("Failed; no connection"));
        }
    } catch (...) {
        // Reached when Connected() or the logging itself throws. Calling LostConnection again
        // after an inner branch has done so is harmless, because its flag lets one report through.
        LostConnection();
    }
}

void TAppSrvConn::LimitReplyWait(int Ms)
{
    appserver::TSocketConnection& link = FDM->scktConnQxAppSrv;
    // Giving the wait back works only while a limit holds. The exchange hands the saved wait to
    // the link and resets the field to 0 in one step, so a repeated call with 0 changes nothing.
    if (Ms <= 0) {
        if (FOwnReplyTimeoutMs > 0)
            link.SetReplyTimeoutMs(std::exchange(FOwnReplyTimeoutMs, 0));
        return;
    }
    // The link's own wait is saved on the first limit only; a later one would otherwise save the
    // shortened wait as the link's own. With a wait of 30000, a limit of 5000 saves 30000 and sets
    // 5000; a following limit of 2000 still finds 30000 saved.
    if (FOwnReplyTimeoutMs == 0)
        FOwnReplyTimeoutMs = link.ReplyTimeoutMs();
    // The minimum is taken against the saved wait, not the current one, so a limit can be relaxed
    // again but never past the link's own wait: after 5000, a limit of 60000 on a link with 30000
    // sets 30000.
    link.SetReplyTimeoutMs(std::min(FOwnReplyTimeoutMs, Ms));
}

void TAppSrvConn::LostConnection()
{
    // The main window ends the program on the first report; later ones would only queue up.
    if (FLossReported.exchange(true))
        return;
    // Posting returns without waiting for the window to handle the message, so a ping that holds
    // its lock is not blocked by the main window.
    winmsg::PostMessage(FMainWindow.load(), winmsg::WM_QXSHUTDOWN, 0, 0);
}

void TAppSrvConn::SetInterceptGUID(const QString& Value)
{
    FDM->scktConnQxAppSrv.SetInterceptGUID(Value);
}

appserver::TAppServer& TAppSrvConn::GetAppSrv()
{
    return FDM->scktConnQxAppSrv.AppServer();
}

// -- The frame of a named call

namespace {

// Calls Method; a code outside Accepted raises the database exception with the code, a failed
// call the one wrapping the failure (which also reports a broken link).
void CallOrRaise(appserver::TAppServer& Server, const QString& Method, const QString& Operation,
                 const QString& ErrorKey, const QString& ParamText, const QList<TArg>& Args,
                 bool WriteLog = true, int AlsoAccepted = 0)
{
    // Codes and failures take separate ways out. A non-zero code is tested after the try block, so
    // the exception raised for it is not caught and wrapped a second time by the handler above it.
    int code = 0;
    try {
        // WriteLog false leaves out this call line only; ParamText still goes into the exception
        // when the call fails.
        if (WriteLog)
            LogCall(Operation, Method, ParamText);
        code = Server.Call(Method, Args);
    } catch (const std::exception& e) {
        throw EQxDatabaseException::CreateFromException(e, Module, Operation, ErrorKey, ParamText, nullptr);
    }
    // With the default AlsoAccepted of 0 the second test adds nothing and 0 is the only good code.
    // With 2, codes 0 and 2 return and 1 raises.
    if (code != 0 && code != AlsoAccepted)
        throw EQxDatabaseException(code, Module, Operation, ErrorKey, ParamText, nullptr);
}

} // namespace

// Returns the server's code as it is. The catch covers logging as well as the call, so -1 means
// that something raised, and the reason is not passed on.
int TAppSrvConn::AgentPasswordChange(const QString& ActiveUser, const QString& AgentName,
                                     const QString& PassWord)
{
    try {
        // The log names the two users and leaves the new password out.
        Log(TLogType::Debug, Module, QStringLiteral("AgentPasswordChange"),
            CallingText(QStringLiteral("AgentPasswordChange")), {ActiveUser, AgentName});
        return GetAppSrv().Call(QStringLiteral("AgentPasswordChange"), {ActiveUser, AgentName, PassWord});
    } catch (const std::exception&) {
        return -1;
    }
}

// Same contract as AgentPasswordChange: the server's code, or -1 when logging or calling raised.
int TAppSrvConn::ClientSettingsChange(const QString& AgentName, const QString& Key, const QString& Value)
{
    try {
        LogCall(QStringLiteral("ClientSettingsChange"), QStringLiteral("ClientSettingsChangeByAgent"),
                FormatNameValueArgs({QStringLiteral("AgentName"), AgentName, QStringLiteral("Key"), Key,
                                     QStringLiteral("Value"), Value}));
        return GetAppSrv().Call(QStringLiteral("ClientSettingsChangeByAgent"), {AgentName, Key, Value});
    } catch (const std::exception&) {
        return -1;
    }
}

void TAppSrvConn::AgentEvalSurveyPasswordGet(QString& Password)
{
    // One name serves as server method, log operation and error key. The final false skips the
    // call's log line.
    const QString m = QStringLiteral("AgentEvalSurveyPasswordGet");
    CallOrRaise(GetAppSrv(), m, m, m, QString(), {TArg::Out(Password)}, false);
}

void TAppSrvConn::DateTimeGetNow(QString& DateTime)
{
    const QString m = QStringLiteral("DateTimeGetNow");
    CallOrRaise(GetAppSrv(), m, m, m, QString(), {TArg::Out(DateTime)});
}

void TAppSrvConn::OutboundCampaignChangePCR(const QString& AgentName, const QString& Campaign,
                                            const QString& RecordId, const QString& StartTime,
                                            const QString& Comment)
{
    // The server's name for the method is also the error key, while log and exception show the
    // shorter operation name. AgentSessionCacheSet splits its names the same way.
    const QString m = QStringLiteral("OutboundCampaignChangePCRByAgent");
    CallOrRaise(GetAppSrv(), m, QStringLiteral("OutboundCampaignChangePCR"), m,
                FormatNameValueArgs({QStringLiteral("agent_name"), AgentName, QStringLiteral("campaign_name"),
                                     Campaign, QStringLiteral("outboundRecordId"), RecordId,
                                     QStringLiteral("dateTimeStart"), StartTime, QStringLiteral("comment"),
                                     Comment}),
                {AgentName, Campaign, RecordId, StartTime, Comment});
}

void TAppSrvConn::AgentSessionCacheSet(const QString& CurrentUser, const QString& Category,
                                       const QString& Values)
{
    const QString m = QStringLiteral("AgentSessionCacheSetByCurrent");
    CallOrRaise(GetAppSrv(), m, QStringLiteral("AgentSessionCacheSet"), m,
                FormatNameValueArgs({QStringLiteral("AgentName"), CurrentUser, QStringLiteral("Category"),
                                     Category, QStringLiteral("Values"), Values}),
                {CurrentUser, Category, Values});
}

void TAppSrvConn::IVInteractionEraseRecord(const QString& CurrentUser, int InteractionId)
{
    const QString m = QStringLiteral("IVInteractionEraseRecord");
    // The log flag has to be spelled out here to reach the parameter behind it, which makes code 2
    // an accepted answer.
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser,
                                     QStringLiteral("interactionId"), InteractionId}),
                {CurrentUser, InteractionId}, true, 2);
}

void TAppSrvConn::PhonebookAdd(const QString& CurrentUser, const QString& OrgName, const QString& GUIDesc,
                               const QString& Scope, int& PhonebookId, int& FolderId)
{
    // The server method is PhonebookAdd2, but log operation and error key stay PhonebookAdd. Both
    // ids are written straight into the caller's variables.
    CallOrRaise(GetAppSrv(), QStringLiteral("PhonebookAdd2"), QStringLiteral("PhonebookAdd"),
                QStringLiteral("PhonebookAdd"),
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("orgarea_name"),
                                     OrgName, QStringLiteral("gui_description"), GUIDesc,
                                     QStringLiteral("phonebook_scope"), Scope}),
                {CurrentUser, OrgName, GUIDesc, Scope, TArg::Out(PhonebookId), TArg::Out(FolderId)});
}

void TAppSrvConn::PhonebookCopy(const QString& CurrentUser, int SourceBookID, const QString& NewName,
                                const QString& AScope, int& NewBookID, int& NewFolderID)
{
    // SourceBookID goes by reference, but it is this method's own copy, so anything the server
    // writes there ends here. The other phone-book calls treat their by-value ids alike.
    const QString m = QStringLiteral("PhonebookCopy");
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("phonebook_id"),
                                     SourceBookID, QStringLiteral("gui_description"), NewName,
                                     QStringLiteral("phonebook_scope"), AScope}),
                {CurrentUser, TArg::Ref(SourceBookID), NewName, AScope, TArg::Out(NewBookID),
                 TArg::Out(NewFolderID)});
}

void TAppSrvConn::PhonebookDel(const QString& CurrentUser, int PhonebookId)
{
    const QString m = QStringLiteral("PhonebookDel");
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("phonebook_id"),
                                     PhonebookId}),
                {CurrentUser, TArg::Ref(PhonebookId)});
}

void TAppSrvConn::PhonebookChange(const QString& CurrentUser, int Id, bool Analyse)
{
    const QString m = QStringLiteral("PhonebookChange");
    // CurrentUser is const and cannot be passed by writable reference, so a local copy takes its
    // place; the methods below that declare a user variable do the same.
    QString user = CurrentUser;
    // The server is sent 1 or 0 as an integer, whereas the log text is built from the bool.
    int analyse = Analyse ? 1 : 0;
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("phonebook_id"),
                                     Id, QStringLiteral("analyze_phone_number"), Analyse}),
                {TArg::Ref(user), TArg::Ref(Id), analyse});
}

void TAppSrvConn::PhonebookAddFolder(const QString& CurrentUser, const QString& GUIDesc, int ParentId,
                                     int& FolderId)
{
    const QString m = QStringLiteral("PhonebookAddFolder");
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("folder_id"),
                                     ParentId, QStringLiteral("gui_description"), GUIDesc}),
                {CurrentUser, TArg::Ref(ParentId), GUIDesc, TArg::Out(FolderId)});
}

void TAppSrvConn::PhonebookDelFolder(const QString& CurrentUser, int FolderId)
{
    const QString m = QStringLiteral("PhonebookDelFolder");
    QString user = CurrentUser;
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("folder_id"),
                                     FolderId}),
                {TArg::Ref(user), TArg::Ref(FolderId)});
}

void TAppSrvConn::PhonebookChangeFolder(const QString& CurrentUser, const QString& GUIDesc, int FolderId)
{
    const QString m = QStringLiteral("PhonebookChangeFolder");
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("folder_id"),
                                     FolderId, QStringLiteral("gui_description"), GUIDesc}),
                {CurrentUser, TArg::Ref(FolderId), GUIDesc});
}

void TAppSrvConn::PhonebookCopyFolder(const QString& CurrentUser, int SourceID, int TargetID,
                                      const QString& NewName, int& NewID)
{
    const QString m = QStringLiteral("PhonebookCopyFolder");
    QString user = CurrentUser;
    // The new name is passed by reference in this call, unlike in PhonebookCopy, and so needs a
    // writable copy too.
    QString name = NewName;
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("source_id"),
                                     SourceID, QStringLiteral("target_id"), TargetID,
                                     QStringLiteral("gui_description"), NewName}),
                {TArg::Ref(user), TArg::Ref(SourceID), TArg::Ref(TargetID), TArg::Ref(name), TArg::Out(NewID)});
}

void TAppSrvConn::PhonebookMoveFolder(const QString& CurrentUser, int FolderId, int DestFolderId)
{
    const QString m = QStringLiteral("PhonebookMoveFolder");
    QString user = CurrentUser;
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("folder_id"),
                                     FolderId, QStringLiteral("parent_folder_id"), DestFolderId}),
                {TArg::Ref(user), TArg::Ref(FolderId), TArg::Ref(DestFolderId)});
}

int TAppSrvConn::PhonebookAddEntry(const QString& CurrentUser, int FolderId,
                                   const TPhonebookEntryAttributes& Entry, QByteArray& Image)
{
    const QString m = QStringLiteral("PhonebookAddEntry");
    QString user = CurrentUser;
    // Stays 0 until the server fills it. CallOrRaise throws on refusal, so the caller gets an id
    // only from a call that succeeded.
    int newId = 0;
    TEntryArgs texts(Entry);
    // The order is fixed: user and folder first, then the entry's block, and the slot for the new
    // id last.
    QList<TArg> args{TArg::Ref(user), TArg::Ref(FolderId)};
    texts.Append(args, Image);
    args << TArg::Out(newId);
    // The log pairs come from the caller's Entry, not from the copy in texts, and are formatted
    // before the call runs.
    QList<TNameValueArg> pairs{QStringLiteral("active_user"), CurrentUser, QStringLiteral("folder_id"), FolderId};
    pairs << EntryPairs(Entry);
    CallOrRaise(GetAppSrv(), m, m, m, FormatNameValueArgs(pairs), args);
    return newId;
}

void TAppSrvConn::PhonebookChangeEntry(const QString& CurrentUser, int EntryId,
                                       const TPhonebookEntryAttributes& Entry, QByteArray& Image)
{
    const QString m = QStringLiteral("PhonebookChangeEntry");
    QString user = CurrentUser;
    // Declared before args, which will refer to its strings; both last until CallOrRaise has
    // returned.
    TEntryArgs texts(Entry);
    QList<TArg> args{TArg::Ref(user), TArg::Ref(EntryId)};
    texts.Append(args, Image);
    QList<TNameValueArg> pairs{QStringLiteral("active_user"), CurrentUser, QStringLiteral("entry_id"), EntryId};
    pairs << EntryPairs(Entry);
    CallOrRaise(GetAppSrv(), m, m, m, FormatNameValueArgs(pairs), args);
}

void TAppSrvConn::PhonebookDelEntry(const QString& CurrentUser, int EntryId)
{
    const QString m = QStringLiteral("PhonebookDelEntry");
    QString user = CurrentUser;
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("entry_id"), EntryId}),
                {TArg::Ref(user), TArg::Ref(EntryId)});
}

void TAppSrvConn::PhonebookCopyEntry(const QString& CurrentUser, int SourceID, int TargetID, int& NewID)
{
    const QString m = QStringLiteral("PhonebookCopyEntry");
    QString user = CurrentUser;
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("source_id"),
                                     SourceID, QStringLiteral("target_id"), TargetID}),
                {TArg::Ref(user), TArg::Ref(SourceID), TArg::Ref(TargetID), TArg::Out(NewID)});
}

void TAppSrvConn::PhonebookMoveEntry(const QString& CurrentUser, int EntryId, int FolderId)
{
    const QString m = QStringLiteral("PhonebookMoveEntry");
    QString user = CurrentUser;
    CallOrRaise(GetAppSrv(), m, m, m,
                FormatNameValueArgs({QStringLiteral("active_user"), CurrentUser, QStringLiteral("entry_id"),
                                     EntryId, QStringLiteral("folder_id"), FolderId}),
                {TArg::Ref(user), TArg::Ref(EntryId), TArg::Ref(FolderId)});
}

// -- Dataset reads

namespace {

// Hands the same dataset back, so a read can log its record count and return in one statement. The
// dataset must already be open.
TClientDataSet& Counted(TClientDataSet& DataSet, const QString& Operation)
{
    Log(TLogType::Debug, Module, Operation,
        QStringLiteral("Received ") + Operation + QStringLiteral(" result, record count:"),
        {QString::number(DataSet.RecordCount())});
    return DataSet;
}

// Folder contents and searches are cut at this many rows, whatever the caller shows.
constexpr int MaxRows = 201;

} // namespace

// The result is the data module's own dataset, not a copy: the next call of this method opens the
// same object again, so rows still needed must be read before that. This holds for each of the
// dataset reads below.
TClientDataSet& TAppSrvConn::PhonebookGetByScope(const QString& CurrentUser, const QString& OrgName,
                                                 const QString& Scope)
{
    const QString op = QStringLiteral("PhonebookGetByScope");
    OpenCDS(FDM->cdsPhonebookGetByScope, this, op, QString(),
            {QStringLiteral("@active_user"), CurrentUser, QStringLiteral("@phonebook_scope"), Scope,
             QStringLiteral("@orgarea_name"), OrgName});
    return Counted(FDM->cdsPhonebookGetByScope, op);
}

TClientDataSet& TAppSrvConn::PhonebookGetByCurrent(const QString& CurrentUser)
{
    const QString op = QStringLiteral("PhonebookGetByCurrent");
    OpenCDS(FDM->cdsPhonebookGetByCurrent, this, op, QString(), {QStringLiteral("@active_user"), CurrentUser});
    return Counted(FDM->cdsPhonebookGetByCurrent, op);
}

TClientDataSet& TAppSrvConn::PhonebookGetFolderContent(const QString& CurrentUser, int FolderId)
{
    const QString op = QStringLiteral("PhonebookGetFolderContent");
    // No more than MaxRows rows are asked for, so a result of 201 records may be incomplete.
    OpenCDS(FDM->cdsPhonebookGetFolderContent, this, op, QString(),
            {QStringLiteral("@active_user"), CurrentUser, QStringLiteral("@folder_id"), FolderId,
             QStringLiteral("@max_rows"), MaxRows});
    return Counted(FDM->cdsPhonebookGetFolderContent, op);
}

TClientDataSet& TAppSrvConn::PhonebookGetEntry(const QString& CurrentUser, int EntryId)
{
    const QString op = QStringLiteral("PhonebookGetEntry");
    OpenCDS(FDM->cdsPhonebookGetEntry, this, op, QString(),
            {QStringLiteral("@active_user"), CurrentUser, QStringLiteral("@entry_id"), EntryId});
    return Counted(FDM->cdsPhonebookGetEntry, op);
}

TClientDataSet& TAppSrvConn::PhonebookSearchEntries(const QString& CurrentUser, const QString& SearchString,
                                                    int PhonebookId)
{
    // Has the same row limit as the folder read, but returns the dataset directly and so logs no
    // record count.
    OpenCDS(FDM->cdsPhonebookSearchEntries, this, QStringLiteral("PhonebookSearchEntries"), QString(),
            {QStringLiteral("@active_user"), CurrentUser, QStringLiteral("@phonebook_id"), PhonebookId,
             QStringLiteral("@search_string"), SearchString, QStringLiteral("@max_rows"), MaxRows});
    return FDM->cdsPhonebookSearchEntries;
}

bool TAppSrvConn::GuideRecordGetRecordAgent(const QString& UserName, int GUIRecordID, QString& Text,
                                            QString& Title)
{
    Text.clear();
    Title.clear();
    const QString m = QStringLiteral("GuideRecordGetRecordAgent");
    LogCall(m, m, FormatNameValueArgs({QStringLiteral("GUIRecordID"), GUIRecordID}));
    QString user = UserName;
    // The server writes into locals, so when the call throws, the caller's strings stay empty as
    // cleared above. After a refusal they still receive whatever the server filled in, and only
    // the return value tells the difference.
    QString text, title;
    const int code = GetAppSrv().Call(m, {TArg::Ref(user), GUIRecordID, TArg::Out(text), TArg::Out(title)});
    Text = text;
    Title = title;
    return code == 0;
}

// -- Chunked reads

namespace {

// The loop of a chunked read: Method(CurrentUser, Id, offset, chunk, length, last) until the
// server says last. Take(chunk, length) keeps a piece and returns how far the offset moves.
// OnProgress hears (Sender, the calls so far) after each piece and may abort: false then. A
// failed call tells OnProgress 0 (from Conn) and throws; Failed runs before a refused call's
// exception.
template <class TId, class TTake, class TFailed>
bool ReadChunks(TAppSrvConn& Conn, TObject* Sender, const QString& Op, const QString& Method,
                const QString& CurrentUser, const QString& IdName, const TId& Id,
                const TNotifyProgressEvent& OnProgress, TTake Take, TFailed Failed)
{
    // Wraps the optional callback: with none set, abort stays false and the read runs to its end.
    auto progress = [&](TObject* From, int Count) {
        bool abort = false;
        if (OnProgress)
            OnProgress(From, Count, abort);
        return abort;
    };
    // Counts what Take has accepted. If the server leaves it unchanged, pieces of 1000, 1000 and
    // 500 are requested at 0, 1000 and 2000, and OnProgress hears 1, 2 and 3.
    qint64 offset = 0;
    int calls = 0;
    for (;;) {
        ++calls;
        const QString params = FormatNameValueArgs({IdName, Id, QStringLiteral("offset"), offset});
        LogCall(Op, Method, params);
        // Fresh for each round, so a value the server does not set cannot carry over from the
        // piece before.
        QByteArray chunk;
        qint64 length = 0;
        bool last = false;
        int code = 0;
        try {
            code = Conn.GetAppSrv().Call(Method, {CurrentUser, Id, TArg::Ref(offset), TArg::Out(chunk),
                                                  TArg::Out(length), TArg::Out(last)});
        } catch (const std::exception& e) {
            // The abort answer is ignored here, because the exception ends the read anyway.
            progress(&Conn, 0);
            throw EQxDatabaseException::CreateFromException(e, Module, Op, Method, params, nullptr);
        }
        // A refused call still goes through Take and the progress report below, with a count of 0
        // in place of the number of calls.
        if (code != 0) {
            last = true;
            calls = 0;
        }
        // Taken before the progress report, so the piece is already stored when OnProgress hears
        // of it and stays stored if the callback aborts.
        offset += Take(chunk, length);
        if (progress(Sender, calls))
            return false;
        if (code != 0) {
            progress(&Conn, 0);
            Failed();
            throw EQxDatabaseException(code, Module, Op, Method, params, nullptr);
        }
        // The server's last flag is the only normal end; an empty piece without it leads to
        // another call.
        if (last)
            return true;
    }
}

} // namespace

// The stream must be open for writing and seekable. Progress names this connection as the sender,
// since the method has no reader parameter.
void TAppSrvConn::IVChatObjectChunkGet(const QString& CurrentUser, int InteractionId, QIODevice& Stream,
                                       const TNotifyProgressEvent& OnProgress)
{
    Stream.seek(0);
    const bool read = ReadChunks(
        *this, this, QStringLiteral("IVChatObjectChunkGet"), QStringLiteral("IVChatObjectChunkGet1"), CurrentUser,
        QStringLiteral("interactionId"), InteractionId, OnProgress,
        [&](const QByteArray& Chunk, qint64 Length) {
            Stream.write(Chunk);
            // The offset follows the length the server reports, not the number of bytes the stream
            // accepted.
            return Length;
        },
        [&] { Stream.seek(0); });
    // After an abort the position stays behind the last piece written; a refused call has rewound
    // the stream in the lambda above before its exception.
    if (read)
        Stream.seek(0);
}

QString TAppSrvConn::IVEmailObjectChunkGet(const QString& CurrentUser, const QString& EmailId, TObject* Reader,
                                           const TNotifyProgressEvent& OnProgress)
{
    QString result;
    // The result of ReadChunks is not used: an aborted read returns the text collected so far,
    // while a failed one throws and returns none.
    ReadChunks(*this, Reader, QStringLiteral("IVEmailObjectChunkGet"), QStringLiteral("IVEmailObjectChunkGet3"),
               CurrentUser, QStringLiteral("emailId"), EmailId, OnProgress,
               [&](const QByteArray& Chunk, qint64 Count) -> qint64 {
                   // A piece without a positive count adds no text and leaves the offset alone.
                   // Otherwise only the first Count bytes are used, even if the chunk is longer.
                   // Converting piece by piece works because no character spans two bytes, so a
                   // cut between pieces splits none.
                   if (Count <= 0)
                       return 0;
                   // Each byte is one character of the same code.
                   result += QString::fromLatin1(Chunk.left(qsizetype(Count)));
                   return Count;
               },
               [] {});
    return result;
}
