#pragma once
// The application-server connection: the one object through which the agent opens the link,
// keeps it alive, reports its loss and calls the server's named operations. Runs on the GUI
// thread; connecting and disconnecting hold the data module's lock, the ping its own.
//
// A lost link is reported once: the first failure (a failed ping, or a call that finds the link
// broken) posts window message 1026 with wParam 0 to the main window; later failures of the same
// link post nothing. A successful ConnectToAppSrv arms the report again.

#include "agent/model/AgentDataModule.h"
#include "platform/winmsg/WinMsg.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Progress of a chunked read: Count is the number of calls so far (0 after a failure); setting
// Abort ends the read.
using TNotifyProgressEvent = std::function<void(TObject* Sender, int Count, bool& Abort)>;

// The texts of a phone-book entry, in the server's order.
struct TPhonebookEntryAttributes {
    QString CN, SN, GivenName, PhoneNo, Mobile, HomePhone, Exchg, Fax, EMail, Notes, Pager, Title,
        Street, POBox, PostalCode, PostalAddress, UId, O, OU, C;
};

class TAppSrvConn : public TObject {
public:
    // MainWindow: where the lost-connection message goes (0: nowhere yet, see SetMainWindow).
    // Installs LostConnection as the lost-connection hook of the database exceptions.
    explicit TAppSrvConn(winmsg::HWND MainWindow = 0);
    ~TAppSrvConn() override;
    TAppSrvConn(const TAppSrvConn&) = delete;
    TAppSrvConn& operator=(const TAppSrvConn&) = delete;

    QString ClassName() const override { return QStringLiteral("TAppSrvConn"); }

    void SetMainWindow(winmsg::HWND Value) { FMainWindow.store(Value); }
    winmsg::HWND MainWindow() const { return FMainWindow.load(); }

    // Opens the link; on success TimeStamp holds the server's time stamp. False on a refused
    // connect; raises Exception when something else fails.
    bool ConnectToAppSrv(const QString& Address, int Port, QString& TimeStamp);
    // Closes the link; never raises.
    void DisconnectFromAppSrv();
    // Keeps the link alive; reports a dead one. Never raises.
    void Ping();
    // The program's way out: each reply is waited for at most Ms (the link's own wait when that
    // is shorter), so that a silent server holds the end up once for that long (a reply that
    // does not come closes the link, and later calls fail at once). 0 gives the link its own
    // wait back (the agent kept the program).
    void LimitReplyWait(int Ms);
    // Reports the loss of the link to the main window (once per link; thread-safe).
    void LostConnection();
    // The transport-filter class id: non-empty makes the link encrypted.
    void SetInterceptGUID(const QString& Value);
    // The remote data module's methods, called by name.
    appserver::TAppServer& GetAppSrv();
    TAgentDM& DM() { return *FDM; }

    // -- Named calls with a code result (-1 when the call raised).
    int AgentPasswordChange(const QString& ActiveUser, const QString& AgentName,
                            const QString& PassWord);
    int ClientSettingsChange(const QString& AgentName, const QString& Key, const QString& Value);

    // -- Named calls that raise EQxDatabaseException on a non-zero code or a failed call.
    void AgentEvalSurveyPasswordGet(QString& Password);
    void DateTimeGetNow(QString& DateTime);
    void OutboundCampaignChangePCR(const QString& AgentName, const QString& Campaign,
                                   const QString& RecordId, const QString& StartTime,
                                   const QString& Comment);
    void AgentSessionCacheSet(const QString& CurrentUser, const QString& Category,
                              const QString& Values);
    // Code 2 counts as success too.
    void IVInteractionEraseRecord(const QString& CurrentUser, int InteractionId);
    void PhonebookAdd(const QString& CurrentUser, const QString& OrgName, const QString& GUIDesc,
                      const QString& Scope, int& PhonebookId, int& FolderId);
    void PhonebookCopy(const QString& CurrentUser, int SourceBookID, const QString& NewName,
                       const QString& AScope, int& NewBookID, int& NewFolderID);
    void PhonebookDel(const QString& CurrentUser, int PhonebookId);
    void PhonebookChange(const QString& CurrentUser, int Id, bool Analyse);
    void PhonebookAddFolder(const QString& CurrentUser, const QString& GUIDesc, int ParentId,
                            int& FolderId);
    void PhonebookDelFolder(const QString& CurrentUser, int FolderId);
    void PhonebookChangeFolder(const QString& CurrentUser, const QString& GUIDesc, int FolderId);
    void PhonebookCopyFolder(const QString& CurrentUser, int SourceID, int TargetID,
                             const QString& NewName, int& NewID);
    void PhonebookMoveFolder(const QString& CurrentUser, int FolderId, int DestFolderId);
    // The new entry's id. Image is the picture (bytes), passed by reference.
    int PhonebookAddEntry(const QString& CurrentUser, int FolderId,
                          const TPhonebookEntryAttributes& Entry, QByteArray& Image);
    void PhonebookChangeEntry(const QString& CurrentUser, int EntryId,
                              const TPhonebookEntryAttributes& Entry, QByteArray& Image);
    void PhonebookDelEntry(const QString& CurrentUser, int EntryId);
    void PhonebookCopyEntry(const QString& CurrentUser, int SourceID, int TargetID, int& NewID);
    void PhonebookMoveEntry(const QString& CurrentUser, int EntryId, int FolderId);

    // -- Dataset reads: the open dataset of the data module.
    appserver::TClientDataSet& PhonebookGetByScope(const QString& CurrentUser,
                                                   const QString& OrgName, const QString& Scope);
    appserver::TClientDataSet& PhonebookGetByCurrent(const QString& CurrentUser);
    appserver::TClientDataSet& PhonebookGetFolderContent(const QString& CurrentUser, int FolderId);
    appserver::TClientDataSet& PhonebookGetEntry(const QString& CurrentUser, int EntryId);
    appserver::TClientDataSet& PhonebookSearchEntries(const QString& CurrentUser,
                                                      const QString& SearchString,
                                                      int PhonebookId);

    // True when the server answered 0; Text and Title are emptied first. Failures of the call
    // reach the caller as they are.
    bool GuideRecordGetRecordAgent(const QString& UserName, int GUIRecordID, QString& Text,
                                   QString& Title);

    // Chunked reads of the interaction history. The chat read writes the bytes into Stream from
    // its start (rewound again after the last piece); the mail read returns the text, each byte
    // one character. OnProgress may be empty.
    void IVChatObjectChunkGet(const QString& CurrentUser, int InteractionId, QIODevice& Stream,
                              const TNotifyProgressEvent& OnProgress);
    QString IVEmailObjectChunkGet(const QString& CurrentUser, const QString& EmailId,
                                  TObject* Reader, const TNotifyProgressEvent& OnProgress);

private:
    std::unique_ptr<TAgentDM> FDM;
    std::mutex waitCS; // the ping lock
    std::atomic<winmsg::HWND> FMainWindow{0};
    std::atomic<bool> FLossReported{false};
    int FOwnReplyTimeoutMs = 0; // the link's wait while LimitReplyWait holds; 0: none holds
};

// The program's application-server connection: the first one created and still alive, else
// nullptr.
TAppSrvConn* AppSrvConn();
