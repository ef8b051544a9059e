#pragma once
// The screen popper: one worker thread that drives Vistrel's pop object ("QxVistrelLib.TQxVistrel")
// over the session bus, so that a slow rule script never holds up the GUI. It repairs a Vistrel
// that lost its initialisation or went away by itself, once per pop, and reports what it could
// not repair to the agent object as the reply of the message that failed.
//
// Vistrel's pop object is reached the way every automation server of ours serves its classes
// (platform/automation): "CreateInstance" of the class factory "/TQxVistrel" on the well-known
// name, which may start Vistrel from its activation file; every later call and the release
// ("Ixo.Automation.Object.Release" on the object's path) go to the unique name that answered, so
// a call after that Vistrel ended fails (and is repaired) instead of starting a fresh Vistrel
// that has no such object.

#include "agent/core/QxAgentFacadesU.h"
#include "QxCommon/ClassesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxMessagingU.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

inline constexpr char VistrelProgId[] = "QxVistrelLib.TQxVistrel";

// Codes the popper acts on besides Vistrel's own.
inline constexpr int VistrelOk = 0;
inline constexpr int VistrelNotInitialised = 18004;
inline constexpr int VistrelMissing = 18008; // no object could be made, or none is held
inline constexpr int VistrelCallRaised = -1;  // a call failed instead of answering

// Each call to Vistrel may run a rule script to its time-out twice (30,000 ms each) before it
// answers; a shorter wait would take a slow script for a Vistrel that went away, and the repair
// would pop the contact a second time.
inline constexpr int VistrelCallTimeOut = 65000;

// The messages (MInitVistrel, MDoVistrel, MVistrelInitFail, MVistrelFail) are the agent's
// (QxAgentFacadesU).

// A call to Vistrel that failed instead of answering (no reply in time, Vistrel gone, an error
// raised by the object).
class EVistrelCall : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EVistrelCall"); }
};

// Vistrel's pop object as the popper uses it. Every member answers Vistrel's code and its text;
// a call that fails raises EVistrelCall.
class IVistrelPopObject {
public:
    virtual ~IVistrelPopObject() = default;
    virtual int InitializePop(const QString& ConfigFile, QString& ErrMsg) = 0;
    virtual int InitNewPop(QString& ErrMsg) = 0;
    virtual int AddKeyValue(const QString& Key, const QString& Value, QString& ErrMsg) = 0;
    virtual int Pop(const QString& Reason, QString& ErrMsg) = 0;
};

// Makes a new pop object; raises when none can be made (class not registered, program missing).
using TVistrelObjectFactory = std::function<std::unique_ptr<IVistrelPopObject>()>;

// The pop object of the Vistrel that serves ProgId on the session bus, reached through the bus
// connection named ConnectionName (opened when missing). Raises EVistrelCall.
std::unique_ptr<IVistrelPopObject> CreateBusVistrelObject(const QString& ConnectionName,
                                                          const QString& ProgId = QString::fromLatin1(VistrelProgId),
                                                          int TimeOutMs = VistrelCallTimeOut);

class TVistrelper : public TQxThread, public IScreenPopper {
public:
    // RuleFile: gives the screen-pop configuration file of the agent user's connection; read
    // once when the thread starts. Factory: how objects are made (default: over the session bus
    // through a connection of this popper's own).
    TVistrelper(bool RunAsThread, std::function<QString()> RuleFile, TVistrelObjectFactory Factory = {});
    ~TVistrelper() override;

    QString ClassName() const override { return QStringLiteral("TVistrelper"); }

    // One pop with the held object, on the calling thread (the popper's body, or the agent's
    // synchronous pop). 18008 when no object is held, -1 when a call raised.
    int DoPop(const QStringList& ContactData, const QString& Reason) override;
    void Post(std::unique_ptr<TQxMessage> Msg) override { TQxThread::Post(std::move(Msg)); }
    // Releases the held object, makes a new one and initialises it; InitializePop's code, or
    // 18008 when no object could be made or the call failed.
    int CreatePopObject(QString& ErrMsg);

    bool HoldsObject() const;

    // The agent's factory of poppers: RuleFile gives the configuration file (see the constructor);
    // replies go to each message's sender.
    static TScreenPopperFactory Factory(std::function<QString()> RuleFile);

protected:
    void Execute() override;

private:
    void Handle(TQxMessage& Msg);
    void Reply(TQxMessage& Msg, std::unique_ptr<TQxMessage> Answer);
    int DoPopLocked(const QStringList& ContactData, const QString& Reason);
    void LogEntry(TLogType Level, const QString& Function, const QString& Description,
                  const QStringList& Params = {}) const;

    quint32 FAppMainThreadId;
    std::function<QString()> FRuleFile;
    TVistrelObjectFactory FFactory;
    QString FConnectionName;
    QString FRuleFileName;
    // Guards the held object: the synchronous pop and the body may use it at once. A leaf lock:
    // nothing else is locked while it is held.
    mutable std::mutex FObjLock;
    std::unique_ptr<IVistrelPopObject> PopOleObj;
};
