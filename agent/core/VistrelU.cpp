/*
 * Drives Vistrel's pop object from a worker thread: a posted message is taken by Execute and
 * passed to Handle, which either makes an object or runs a pop. The bus object turns a call that
 * got no proper answer into an exception, and the popper turns that into a code. Handle picks one
 * repair from the code of a failed pop, tries the pop once more and sends what is still wrong as
 * the message's reply. The held object is shared by the body and callers on other threads, so it
 * is used under FObjLock. A pop needs an object from CreatePopObject; without one it ends with
 * VistrelMissing, which in Handle leads to the creation.
 */
#include "agent/core/VistrelU.h"

#include "platform/automation/Automation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <atomic>

namespace {

const QString Module = QStringLiteral("TVistrelper");

class TBusVistrelObject : public IVistrelPopObject {
public:
    // Does the whole creation, so an instance stands for an object that exists in Vistrel. When it
    // raises, the destructor does not run and no "Release" is sent for an object that was not
    // made.
    TBusVistrelObject(const QString& ConnectionName, const QString& ProgId, int TimeOutMs)
        : FConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName))
        , FTimeOut(TimeOutMs)
    {
        if (!FConnection.isConnected())
            throw EVistrelCall(QStringLiteral("The session bus cannot be reached: ") + FConnection.lastError().message());
        // The well-known name may start Vistrel from its activation file.
        const QString factory = QLatin1Char('/') + ProgId.mid(ProgId.lastIndexOf(QLatin1Char('.')) + 1);
        // The factory path is what follows the last dot of ProgId: "QxVistrelLib.TQxVistrel" has
        // its dot at index 12, so mid(13) gives "/TQxVistrel". Without a dot the index is -1 and
        // the whole text is taken.
        const QDBusMessage msg = QDBusMessage::createMethodCall(ProgId, factory, QLatin1String(automation::FactoryInterface),
                                                                QStringLiteral("CreateInstance"));
        const QDBusMessage reply = FConnection.call(msg, QDBus::Block, FTimeOut);
        // The empty check must stand before at(0). The type is compared exactly because value() on
        // another type would give an empty path instead of failing here.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
            || reply.arguments().at(0).metaType() != QMetaType::fromType<QDBusObjectPath>())
            throw EVistrelCall(QStringLiteral("%1 could not be created: %2").arg(ProgId, reply.errorMessage()));
        FService = reply.service();
        FPath = reply.arguments().at(0).value<QDBusObjectPath>().path();
        if (FService.isEmpty())
            throw EVistrelCall(ProgId + QStringLiteral(" answered without a name"));
    }

    ~TBusVistrelObject() override
    {
        // Not waited for: a Vistrel still busy with a script must not hold up the popper, and
        // one that has gone has freed the object already. Leaving the bus frees it as well.
        QDBusMessage msg = QDBusMessage::createMethodCall(FService, FPath, QLatin1String(automation::ObjectInterface),
                                                          QStringLiteral("Release"));
        msg.setAutoStartService(false);
        FConnection.send(msg);
    }

    int InitializePop(const QString& ConfigFile, QString& ErrMsg) override
    {
        return Call(QStringLiteral("InitializePop"), {ConfigFile}, ErrMsg);
    }
    int InitNewPop(QString& ErrMsg) override { return Call(QStringLiteral("InitNewPop"), {}, ErrMsg); }
    int AddKeyValue(const QString& Key, const QString& Value, QString& ErrMsg) override
    {
        return Call(QStringLiteral("AddKeyValue"), {Key, Value}, ErrMsg);
    }
    int Pop(const QString& Reason, QString& ErrMsg) override
    {
        return Call(QStringLiteral("Pop"), {Reason}, ErrMsg);
    }

private:
    // One round trip. A code other than 0 is a normal answer and is returned with its text; an
    // exception means that no usable answer came, and ErrMsg is then left as it was.
    int Call(const QString& Member, const QVariantList& Args, QString& ErrMsg)
    {
        // To the Vistrel that made the object: a new one started in between has no such object.
        QDBusMessage msg = QDBusMessage::createMethodCall(FService, FPath, QString(), Member);
        // The interface was left empty above, so the member is found by its name alone on the
        // object.
        msg.setArguments(Args);
        msg.setAutoStartService(false);
        const QDBusMessage reply = FConnection.call(msg, QDBus::Block, FTimeOut);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw EVistrelCall(QStringLiteral("%1 failed: %2 %3").arg(Member, reply.errorName(), reply.errorMessage()));
        const QVariantList out = reply.arguments();
        // The first value must really be an int: toInt() on a type it cannot convert gives 0,
        // which would pass for VistrelOk.
        if (out.size() != 2 || out.at(0).metaType() != QMetaType::fromType<int>())
            throw EVistrelCall(QStringLiteral("%1 answered %2").arg(Member, reply.signature()));
        ErrMsg = out.at(1).toString();
        return out.at(0).toInt();
    }

    QDBusConnection FConnection;
    int FTimeOut;
    // Both come from the reply to "CreateInstance" and stay fixed for the life of the object; the
    // calls and the release address this pair.
    QString FService;
    QString FPath;
};

// Numbers the connections, the first popper getting "ixo-vistrelper-1". Qt hands out an open
// connection again when its name is reused, so two poppers with one name would share it, and the
// end of one would cut off the other.
std::atomic<int> GConnectionSerial{0};

// The program's own exceptions carry their text as a QString; for others what() is decoded from
// the local 8-bit encoding.
QString ErrorText(const std::exception& E)
{
    if (auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

} // namespace

std::unique_ptr<IVistrelPopObject> CreateBusVistrelObject(const QString& ConnectionName, const QString& ProgId,
                                                          int TimeOutMs)
{
    // The constructor raises on failure, so the pointer returned here is not null.
    return std::make_unique<TBusVistrelObject>(ConnectionName, ProgId, TimeOutMs);
}

// Remembers the constructing thread, under whose id the log entries name the parent. The thread is
// started last because Execute reads the rule file function and the factory.
TVistrelper::TVistrelper(bool RunAsThread, std::function<QString()> RuleFile, TVistrelObjectFactory Factory)
    : FAppMainThreadId(TQxMasterLogger::CurrentThreadId())
    , FRuleFile(std::move(RuleFile))
    , FFactory(std::move(Factory))
    , FConnectionName(QStringLiteral("ixo-vistrelper-%1").arg(++GConnectionSerial))
{
    // The name is captured by value, so the factory does not depend on this object's address.
    // Objects made one after the other reuse the same named connection.
    if (!FFactory)
        FFactory = [name = FConnectionName] { return CreateBusVistrelObject(name); };
    MsgHandler()->SetTimeOut(1000);
    if (RunAsThread)
        Start();
}

// The order matters: the thread is shut down while the members it works with still exist, then the
// object goes, whose release needs the connection, and the connection is closed last.
TVistrelper::~TVistrelper()
{
    Shutdown();
    {
        std::lock_guard<std::mutex> l(FObjLock);
        PopOleObj.reset();
    }
    // Leaving the bus frees in Vistrel whatever a release not yet delivered would have.
    QDBusConnection::disconnectFromBus(FConnectionName);
}

// Waits while a pop or a creation is running, since both keep the lock for their whole length.
bool TVistrelper::HoldsObject() const
{
    std::lock_guard<std::mutex> l(FObjLock);
    return PopOleObj != nullptr;
}

void TVistrelper::LogEntry(TLogType Level, const QString& Function, const QString& Description,
                           const QStringList& Params) const
{
    Log(Level, Module, Function, Description, Params);
}

void TVistrelper::Execute()
{
    JoinCreatorLog();
    LogEntry(TLogType::Debug, QStringLiteral("Execute"), QStringLiteral("Started"),
             {QStringLiteral("ThreadId: %1ParentThreadId: %2").arg(TQxMasterLogger::CurrentThreadId()).arg(FAppMainThreadId)});
    // Kept for every later InitializePop, repairs included, so a changed file name takes effect
    // with the next thread start. Without a function the name stays empty.
    FRuleFileName = FRuleFile ? FRuleFile() : QString();
    while (!Terminated()) {
        std::unique_ptr<TQxMessage> msg = MsgHandler()->WaitForMsg();
        // A wait can end without a message; going round again gives Terminated() its turn.
        if (!msg)
            continue;
        LogEntry(TLogType::Debug, QStringLiteral("Execute"), QStringLiteral("Got message "), {msg->ClassName()});
        try {
            Handle(*msg);
        } catch (const std::exception& e) {
            // Whatever a pop raises, the next message is served.
            LogEntry(TLogType::Error, QStringLiteral("Execute"), QStringLiteral("Failed to run DoPop: "),
                     {ErrorText(e)});
        }
        // The base frees it, answering a request nobody answered with nothing.
        TQxThread::HandleMessage(std::move(msg));
    }
    // Releases the object as the body ends; the destructor's own reset then finds nothing left to
    // do.
    std::lock_guard<std::mutex> l(FObjLock);
    PopOleObj.reset();
}

// A message that is not a TAsyncMsg or has no ReplyTo gets no reply: the answer is destroyed on
// return and the failure shows in the log alone.
void TVistrelper::Reply(TQxMessage& Msg, std::unique_ptr<TQxMessage> Answer)
{
    auto* async = dynamic_cast<TAsyncMsg*>(&Msg);
    if (async && async->ReplyTo())
        async->SendReply(std::move(Answer));
}

// Serves one message. For example, a pop that ends with -1 gets a new object from CreatePopObject;
// if that gives 0 the pop runs again, and if this also gives 0 no failure is sent.
void TVistrelper::Handle(TQxMessage& Msg)
{
    const QString fn = QStringLiteral("Execute");
    if (dynamic_cast<MInitVistrel*>(&Msg)) {
        QString err;
        const int r = CreatePopObject(err);
        if (r != VistrelOk) {
            LogEntry(TLogType::Debug, fn, QStringLiteral("Failed to InitializePop: "), {err});
            Reply(Msg, std::make_unique<MVistrelInitFail>(r));
        }
        return;
    }
    auto* pop = dynamic_cast<MDoVistrel*>(&Msg);
    if (!pop)
        return;
    const int r = DoPop(pop->ContactData, pop->Reason);
    if (r == VistrelOk) {
        LogEntry(TLogType::Debug, fn, QStringLiteral("DoPop succeeded "));
        return;
    }
    if (r == VistrelNotInitialised) {
        // Vistrel lost its initialisation (restarted by hand, or its file was missing before).
        int r2 = VistrelMissing;
        {
            // The lock must be gone before the second DoPop, which takes it again: std::mutex is
            // not recursive. The object is tested anew because another thread may have changed it
            // since the first try.
            std::lock_guard<std::mutex> l(FObjLock);
            QString err;
            try {
                r2 = PopOleObj ? PopOleObj->InitializePop(FRuleFileName, err) : VistrelMissing;
            } catch (const std::exception& e) {
                LogEntry(TLogType::Error, fn, QStringLiteral("Failed to InitializePop: "), {ErrorText(e)});
                // A raise here ends this pop: -1 goes back as an MVistrelInitFail, and no new
                // object is made for it.
                r2 = VistrelCallRaised;
            }
        }
        if (r2 != VistrelOk) {
            LogEntry(TLogType::Debug, fn, QStringLiteral("Failed to InitializePop: "));
            Reply(Msg, std::make_unique<MVistrelInitFail>(r2));
            return;
        }
    } else if (r < 0 || r == VistrelMissing) {
        // No usable object: Vistrel ended, or none could be made before.
        QString err;
        const int r2 = CreatePopObject(err);
        if (r2 != VistrelOk) {
            LogEntry(TLogType::Debug, fn, QStringLiteral("Failed to InitializePop: "), {err, QString::number(r2)});
            Reply(Msg, std::make_unique<MVistrelInitFail>(r2));
            return;
        }
    } else {
        // Any other code is an answer from a working object, so a repair would not help and the
        // code goes back unchanged.
        LogEntry(TLogType::Debug, fn, QStringLiteral("Failed to run DoPop: "));
        Reply(Msg, std::make_unique<MVistrelFail>(r));
        return;
    }
    // The one second try of this pop.
    const int r3 = DoPop(pop->ContactData, pop->Reason);
    // The second try began again at InitNewPop with all keys. Whatever it returns is final, even
    // 18004 or -1, which would have led to a repair the first time.
    if (r3 != VistrelOk) {
        LogEntry(TLogType::Debug, fn, QStringLiteral("Failed to run DoPop: "), {QString::number(r3)});
        Reply(Msg, std::make_unique<MVistrelFail>(r3));
    }
}

// Makes and initialises a new object under one lock, so a pop on another thread waits and cannot
// meet a half-made one.
int TVistrelper::CreatePopObject(QString& ErrMsg)
{
    std::lock_guard<std::mutex> l(FObjLock);
    // The old object goes once the new one is made: a Vistrel started by the bus ends with its
    // last object, and a creation sent while it ends would reach a program that is going away.
    std::unique_ptr<IVistrelPopObject> old = std::move(PopOleObj);
    int r = VistrelMissing;
    try {
        // If the factory raises, PopOleObj stays null from the move above. If InitializePop fails,
        // the new object stays held and the code alone tells of the failure.
        PopOleObj = FFactory();
        r = PopOleObj ? PopOleObj->InitializePop(FRuleFileName, ErrMsg) : VistrelMissing;
    } catch (const std::exception& e) {
        ErrMsg = ErrorText(e);
        r = VistrelMissing;
    }
    try {
        old.reset();
    } catch (const std::exception& e) {
        LogEntry(TLogType::Debug, QStringLiteral("CreatePopObject"), QStringLiteral("Exception when deleting PopOleObj: "),
                 {ErrorText(e)});
    }
    return r;
}

TScreenPopperFactory TVistrelper::Factory(std::function<QString()> RuleFile)
{
    // Each popper gets its own copy of RuleFile, so the factory may be used after this call has
    // returned.
    return [RuleFile](IQxMsgHandler*, bool RunAsThread) -> std::unique_ptr<IScreenPopper> {
        return std::make_unique<TVistrelper>(RunAsThread, RuleFile);
    };
}

int TVistrelper::DoPop(const QStringList& ContactData, const QString& Reason)
{
    // A caller that is neither the creating thread nor the popper's own has to be added to the log
    // before it writes its first entry.
    if (TQxMasterLogger::CurrentThreadId() != FAppMainThreadId && TQxMasterLogger::CurrentThreadId() != ThreadID())
        if (auto* master = MasterLogger())
            master->AddThreadToLog(FAppMainThreadId);
    LogEntry(TLogType::Debug, QStringLiteral("Pop"), QStringLiteral("Started"),
             {QStringLiteral("ThreadId: %1ParentThreadId: %2").arg(TQxMasterLogger::CurrentThreadId()).arg(FAppMainThreadId)});
    // Held over the whole pop: its calls build up one contact on the shared object, and two pops
    // at once would mix their keys.
    std::lock_guard<std::mutex> l(FObjLock);
    return DoPopLocked(ContactData, Reason);
}

// The caller must hold FObjLock. The first step that fails ends the pop; codes pass through
// unchanged and a raise becomes -1, which is what Handle chooses the repair by.
int TVistrelper::DoPopLocked(const QStringList& Lines, const QString& Reason)
{
    const QString fn = QStringLiteral("Pop");
    if (!PopOleObj) {
        LogEntry(TLogType::Debug, fn, QStringLiteral("Vistrel.exe missing "));
        return VistrelMissing;
    }
    QString err;
    int r = 0;
    try {
        r = PopOleObj->InitNewPop(err);
    } catch (const std::exception& e) {
        LogEntry(TLogType::Error, fn, QStringLiteral("Failed to Init new pop: "), {ErrorText(e)});
        return VistrelCallRaised;
    }
    if (r != VistrelOk) {
        LogEntry(TLogType::Debug, fn, QStringLiteral("Failed to Init new pop: "), {err});
        return r;
    }
    LogEntry(TLogType::Debug, fn, QStringLiteral("Init new pop: "));
    TStringList ContactData;
    for (const QString& line : Lines)
        ContactData.Add(line);
    // Each line is split at its equals sign: "customerName=Ann" goes out as key "customerName"
    // with value "Ann".
    for (int i = 0; i < ContactData.Count(); ++i) {
        const QString key = ContactData.Names(i);
        try {
            r = PopOleObj->AddKeyValue(key, ContactData.Values(key), err);
        } catch (const std::exception& e) {
            // As a raising InitNewPop or Pop: one repair with a new object.
            LogEntry(TLogType::Error, fn, QStringLiteral("Failed to AddKeyValue: "), {ErrorText(e)});
            return VistrelCallRaised;
        }
        // Leaving here means Pop is not called for a contact whose keys are incomplete.
        if (r != VistrelOk) {
            LogEntry(TLogType::Debug, fn, QStringLiteral("Failed to AddKeyValue: "), {err});
            return r;
        }
    }
    try {
        r = PopOleObj->Pop(Reason, err);
    } catch (const std::exception& e) {
        LogEntry(TLogType::Error, fn, QStringLiteral("Failed to Pop: "), {ErrorText(e)});
        return VistrelCallRaised;
    }
    if (r != VistrelOk)
        LogEntry(TLogType::Error, fn, QStringLiteral("Failed to Pop: "), {err});
    return r;
}
