#pragma once
// The pop worker of the web pops: a message thread that holds a pop object
// ("QxVistrelLib.TQxVistrel", created through the automation layer like any client does) and
// carries out one pop per MDoVistrel: InitNewPop, AddKeyValue per contact item, Pop; with one
// retry after initialising the object again (result 18004) or creating it anew (a failed call,
// 18008).
//
// The object lives on the GUI thread, so every call waits for that thread. Stopping the worker
// (RequestStop) ends such a wait at once, so the GUI thread may wait for the worker's end without
// waiting for itself.

#include "QxCommon/QxMessagingU.h"
#include "platform/automation/Automation.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TStringList;

// Asks the worker to create and initialise its pop object.
class MInitVistrelModule : public TAsyncMsg {
public:
    using TAsyncMsg::TAsyncMsg;
    QString ClassName() const override { return QStringLiteral("MInitVistrelModule"); }
};

// One pop: the contact's "key=value" items (owned) and the pop's reason.
class MDoVistrel : public TAsyncMsg {
public:
    explicit MDoVistrel(IQxMsgHandler* From);
    ~MDoVistrel() override;
    QString ClassName() const override { return QStringLiteral("MDoVistrel"); }

    std::unique_ptr<TStringList> FContactData;
    QString FReason;
};

// The worker's answer to a message it could not carry out: code and text for the log view and
// the tray notice.
class MVistrelFailure : public TQxMessage {
public:
    MVistrelFailure(int Code, const QString& Text) : FCode(Code), FText(Text) {}
    QString ClassName() const override { return QStringLiteral("MVistrelFailure"); }

    int FCode;
    QString FText;
};

class TVistrelper : public TQxThread {
public:
    struct TContext {
        // The rule file, read once when the thread starts.
        std::function<QString()> RuleFile;
        // One line in the log view (any thread).
        std::function<void(const QString&)> Log;
        // Told (on the worker's thread) when a pop leaves the queue to be carried out.
        std::function<void()> PopTaken;
    };

    // Starts at once when RunAsThread holds; the queue's wait time-out is 5000 ms.
    TVistrelper(bool RunAsThread, TContext Context);
    ~TVistrelper() override;

    QString ClassName() const override { return QStringLiteral("TVistrelper"); }

    // One pop: 0 or the first failing result; -1 when a call could not be made.
    int DoPop(const TStringList& ContactData, const QString& Reason);
    // Releases the object, creates and initialises a new one: its InitializePop result, or 18008.
    int InitPopObject(QString& ErrMsg);

    bool HasExited() const { return FHasExited.load(); }
    // Any thread: terminate, wake the loop and end a call that waits for the GUI thread.
    void RequestStop();

protected:
    void Execute() override;

private:
    void Handle(TQxMessage& Msg);
    void Fail(TQxMessage& Msg, int Code, const QString& Text);
    QVariantList Call(const QString& Method, const QVariantList& In);
    void Log(const QString& Text) const;

    quint32 FAppMainThreadId;
    TContext FContext;
    std::mutex FObjLock; // PopOleObj is replaced by the worker and cancelled from other threads
    std::unique_ptr<automation::IAutomationObject> PopOleObj;
    bool FStopRequested = false; // guarded by FObjLock
    QString FRuleFileName;
    std::atomic<bool> FHasExited{false};
};
