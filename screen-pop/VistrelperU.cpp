/*
 * Runs pops on a worker thread: Execute takes messages off the queue, Handle decides what each one
 * needs, and DoPop and InitPopObject drive the pop object through Call. Results travel back as
 * integer codes, and Fail turns a final failure into a reply to the sender. Threads that stop the
 * worker share the pop object with it, so FObjLock guards the pointer but is not held during
 * calls.
 */
#include "screen-pop/VistrelperU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/LogU.h"
#include "screen-pop/UnitQxVistrel.h"

MDoVistrel::MDoVistrel(IQxMsgHandler* From) : TAsyncMsg(From), FReason(QStringLiteral("Treat")) {}

MDoVistrel::~MDoVistrel() = default;

TVistrelper::TVistrelper(bool RunAsThread, TContext Context)
    : FAppMainThreadId(TQxMasterLogger::CurrentThreadId()), FContext(std::move(Context))
{
    MsgHandler()->SetTimeOut(5000);
    if (RunAsThread)
        Start();
}

TVistrelper::~TVistrelper()
{
    // The pending call is cancelled before Shutdown, since the worker may be waiting for the very
    // thread that runs this destructor.
    RequestStop();
    Shutdown();
}

void TVistrelper::Log(const QString& Text) const
{
    if (FContext.Log)
        FContext.Log(Text);
}

void TVistrelper::RequestStop()
{
    // Terminate comes before Cancel, so when the cancelled call returns, Handle already sees
    // Terminated() and neither retries nor reports.
    Terminate();
    {
        std::lock_guard<std::mutex> l(FObjLock);
        // Set under the same lock that publishes a new object: either Cancel below reaches that
        // object, or InitPopObject sees the flag and cancels it itself.
        FStopRequested = true;
        if (PopOleObj)
            PopOleObj->Cancel();
    }
    // The null message only wakes the loop, which skips it and checks Terminated() again.
    Post(nullptr);
}

void TVistrelper::Execute()
{
    JoinCreatorLog();
    Log(QStringLiteral("Execute started for ") + QString::number(ThreadID()));
    FRuleFileName = FContext.RuleFile ? FContext.RuleFile() : QString();
    while (!Terminated()) {
        std::unique_ptr<TQxMessage> msg = MsgHandler()->WaitForMsg();
        if (!msg)
            continue;
        // A message taken out after the stop is not carried out, but is still freed below.
        if (!Terminated())
            Handle(*msg);
        // Freed as every worker frees its messages: a request nobody answered is reported and
        // answered with nothing, so its sender does not wait out its time-out.
        TQxThread::HandleMessage(std::move(msg));
    }
    {
        // The lock keeps RequestStop from cancelling an object while it is being destroyed.
        std::lock_guard<std::mutex> l(FObjLock);
        PopOleObj.reset();
    }
    FHasExited = true;
}

void TVistrelper::Fail(TQxMessage& Msg, int Code, const QString& Text)
{
    // A call that fails because of the stop is not reported as a failed pop.
    if (Terminated())
        return;
    if (auto* async = dynamic_cast<TAsyncMsg*>(&Msg); async && async->ReplyTo())
        async->SendReply(std::make_unique<MVistrelFailure>(Code, Text));
}

void TVistrelper::Handle(TQxMessage& Msg)
{
    if (FRuleFileName.isEmpty()) {
        if (dynamic_cast<MDoVistrel*>(&Msg) && FContext.PopTaken)
            FContext.PopTaken();
        Fail(Msg, 18009, QStringLiteral("Failed to pop, no rulefile configured"));
        return;
    }
    if (dynamic_cast<MInitVistrelModule*>(&Msg)) {
        QString err;
        const int r = InitPopObject(err);
        if (r != 0)
            Fail(Msg, r, QStringLiteral("Failed to InitializePop: ") + err);
        return;
    }
    auto* pop = dynamic_cast<MDoVistrel*>(&Msg);
    if (pop && FContext.PopTaken)
        FContext.PopTaken();
    if (!pop || !pop->FContactData)
        return;
    const int r = DoPop(*pop->FContactData, pop->FReason);
    if (r == 0 || Terminated())
        return;
    // The result picks the remedy: 18004 keeps the object and only repeats InitializePop, a
    // negative result or 18008 replaces the object, and other codes are reported without a retry.
    if (r == 18004) {
        QString err;
        int r2 = 18008;
        try {
            const QVariantList res = Call(QStringLiteral("InitializePop"), {FRuleFileName});
            r2 = res.value(0).toInt();
            err = res.value(1).toString();
        } catch (const automation::EAutomationError& e) {
            err = e.Message();
        }
        if (r2 != 0) {
            Fail(Msg, r2, QStringLiteral("Failed to InitializePop: ") + err);
            return;
        }
    } else if (r < 0 || r == 18008) {
        QString err;
        const int r2 = InitPopObject(err);
        if (r2 != 0) {
            Fail(Msg, r2, QStringLiteral("Failed to InitializePop: ") + err);
            return;
        }
    } else {
        Fail(Msg, r, QStringLiteral("Failed to run DoPop"));
        return;
    }
    if (Terminated())
        return;
    // The retry starts over from InitNewPop and is the last one: a second 18004 is reported, not
    // retried.
    const int r3 = DoPop(*pop->FContactData, pop->FReason);
    if (r3 != 0)
        Fail(Msg, r3, QStringLiteral("Failed to run DoPop"));
}

QVariantList TVistrelper::Call(const QString& Method, const QVariantList& In)
{
    automation::IAutomationObject* obj = nullptr;
    {
        std::lock_guard<std::mutex> l(FObjLock);
        // Only the pointer is read under the lock. Holding it during Invoke would block
        // RequestStop, which needs it to cancel that very call.
        obj = PopOleObj.get();
    }
    // Before the first initialisation this makes DoPop return -1, which leads Handle to create the
    // object and pop again.
    if (!obj)
        throw automation::EAutomationError(QStringLiteral("No pop object"));
    // Only this thread replaces the object, so it stays valid for the call.
    return obj->Invoke(Method, In);
}

int TVistrelper::DoPop(const TStringList& ContactData, const QString& Reason)
{
    int res = 0;
    try {
        res = Call(QStringLiteral("InitNewPop"), {}).value(0).toInt();
    } catch (const automation::EAutomationError& e) {
        Log(QStringLiteral("Failed to Init new pop: ") + e.Message());
        return -1;
    }
    if (res == 0) {
        for (int i = 0; i < ContactData.Count(); ++i) {
            const QString name = ContactData.Names(i);
            try {
                // The value is looked up by name, not by position, so for "phone=+46 8" followed
                // by "Phone=second" both calls send "+46 8".
                res = Call(QStringLiteral("AddKeyValue"), {name, ContactData.Values(name)}).value(0).toInt();
            } catch (const automation::EAutomationError& e) {
                Log(QStringLiteral("Failed to add key value: ") + e.Message());
                return -1;
            }
            if (res != 0)
                return res;
        }
    }
    try {
        res = Call(QStringLiteral("Pop"), {Reason}).value(0).toInt();
    } catch (const automation::EAutomationError& e) {
        Log(QStringLiteral("Failed to Pop: ") + e.Message());
        return -1;
    }
    return res;
}

int TVistrelper::InitPopObject(QString& ErrMsg)
{
    ErrMsg.clear();
    try {
        std::lock_guard<std::mutex> l(FObjLock);
        PopOleObj.reset();
    } catch (const std::exception& e) {
        Log(QStringLiteral("Exception when deleting PopOleObj: ") + QString::fromLocal8Bit(e.what()));
    }
    try {
        // Created outside the lock, so RequestStop need not wait for the creation to finish.
        auto obj = automation::CreateOleObject(QString::fromLatin1(VistrelProgId));
        {
            std::lock_guard<std::mutex> l(FObjLock);
            if (FStopRequested)
                obj->Cancel();
            PopOleObj = std::move(obj);
        }
        const QVariantList res = Call(QStringLiteral("InitializePop"), {FRuleFileName});
        ErrMsg = res.value(1).toString();
        return res.value(0).toInt();
    } catch (const std::exception& e) {
        // If the creation threw, PopOleObj stays empty, so the next pop gets -1 from DoPop and
        // tries to create it again.
        ErrMsg = QString::fromLocal8Bit(e.what());
        return 18008;
    }
}
