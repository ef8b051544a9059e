/*
 * Builds exceptions that log themselves and turns failures caught around stored-procedure calls
 * into database exceptions. Constructor arguments go into the fields, then through WriteToLog to
 * WriteWarning, which masks the text for the master logger. The database class builds its base
 * with DeferLog, so its own log line is written once its fields are set. For a broken link
 * CreateFromException also calls the lost-connection hook, one process-wide function guarded by a
 * mutex.
 */
#include "QxCommon/QxExceptionU.h"

#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/LogMaskU.h"
#include "QxCommon/LogU.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace {

// Created at first use, like the hook below, so a static initialiser elsewhere can install a hook
// whatever the order of initialisation.
std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}

TLostConnectionHook& Hook()
{
    static TLostConnectionHook h;
    return h;
}

void ReportLostConnection()
{
    TLostConnectionHook h;
    {
        // The hook is copied under the lock and called without it, so it may call
        // SetLostConnectionHook itself without a deadlock. In return, a replaced hook can still
        // run for a moment after SetLostConnectionHook has returned.
        std::lock_guard<std::mutex> g(HookLock());
        h = Hook();
    }
    if (h)
        h();
}

void WriteWarning(const QString& Module, const QString& Msg)
{
    // An exception's text may quote what a server sent or what we were about to send: it is
    // masked as fully as the port masks its parameters with sensitive logging off.
    if (TQxMasterLogger* master = MasterLogger())
        master->WriteToLog(Module, LOG_LVL_WARNING, MaskSensitive(Msg));
}

} // namespace

void SetLostConnectionHook(TLostConnectionHook NewHook)
{
    std::lock_guard<std::mutex> g(HookLock());
    Hook() = std::move(NewHook);
}

QString ExceptionClassName(const std::exception& E)
{
    if (auto* own = dynamic_cast<const Exception*>(&E))
        return own->ClassName();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(E).name());
}

EQxException::EQxException(const QString& Module, const QString& ProcName, const QString& Msg)
    : Exception(Msg), FModule(Module), FProcName(ProcName)
{
    WriteToLog();
}

EQxException::EQxException(DeferLog, const QString& Module, const QString& ProcName,
                           const QString& Msg)
    : Exception(Msg), FModule(Module), FProcName(ProcName)
{
}

void EQxException::WriteToLog() const
{
    WriteWarning(FModule, QStringLiteral("Error in ") + FProcName + QStringLiteral(": ") + Message());
}

EQxDatabaseException::EQxDatabaseException(const Fields& F, const QString& Msg,
                                           const QString& Module, const QString& ProcName)
    : EQxException(DeferLog{}, Module, ProcName, Msg)
    , FErrCode(F.ErrCode)
    , FErrLogMsg(F.ErrLogMsg)
    , FSPName(F.SPName)
    , FSPParams(F.SPParams)
{
    // FObjRef belongs to the base class and cannot stand in the initialiser list. The log call
    // comes last because it reads the fields set above.
    FObjRef = F.ObjRef;
    WriteToLog();
}

EQxDatabaseException::EQxDatabaseException(int ErrCode, const QString& Module,
                                           const QString& ProcName, const QString& SPName,
                                           const QString& SPParams, TQxObject* ObjRef)
    : EQxDatabaseException(Fields{ErrCode, QString(), SPName, SPParams, ObjRef},
                           GetSPErrorText(SPName, ErrCode), Module, ProcName)
{
}

EQxDatabaseException EQxDatabaseException::CreateWithMsg(int ErrCode, const QString& Msg,
                                                         const QString& Module,
                                                         const QString& ProcName,
                                                         const QString& SPName,
                                                         const QString& SPParams, TQxObject* ObjRef)
{
    return EQxDatabaseException(Fields{ErrCode, QString(), SPName, SPParams, ObjRef}, Msg, Module,
                                ProcName);
}

EQxDatabaseException EQxDatabaseException::CreateFromException(const std::exception& E,
                                                               const QString& Module,
                                                               const QString& ProcName,
                                                               const QString& SPName,
                                                               const QString& SPParams,
                                                               TQxObject* ObjRef)
{
    const auto* own = dynamic_cast<const Exception*>(&E);
    const QString original = own ? own->Message() : QString::fromUtf8(E.what());
    QString msg = original;
    // EOleException is covered by the second cast, as it descends from EOleSysError.
    const bool linkFailure = dynamic_cast<const ESocketError*>(&E) != nullptr
                             || dynamic_cast<const EOleSysError*>(&E) != nullptr;
    // An exact, case-sensitive match. A time-out keeps its own text and leaves the hook alone.
    if (linkFailure && original != QLatin1String("Timeout expired")) {
        // Runs on the calling thread before the result is built, so an exception from the hook
        // would leave here in place of the database exception.
        ReportLostConnection();
        msg = QStringLiteral("Connection with the database failed.");
    }
    // Built from the original text, so the log keeps the cause that the general message hides: an
    // ESocketError "refused" is logged as "refused (ESocketError)" while Message() reads
    // "Connection with the database failed.".
    const QString logMsg = original + QStringLiteral(" (") + ExceptionClassName(E) + QStringLiteral(")");
    return EQxDatabaseException(Fields{-1, logMsg, SPName, SPParams, ObjRef}, msg, Module, ProcName);
}

void EQxDatabaseException::WriteToLog() const
{
    QString text = FProcName + QStringLiteral(" SP: ") + FSPName + QLatin1Char('(') + FSPParams
                   + QLatin1Char(')') + QStringLiteral("Error: ");
    // CreateFromException passes -1 for want of a server code, and the brackets are then left out.
    // Procedure P calling S with parameters 1 and code 5 starts "P SP: S(1)Error: [5] ".
    if (FErrCode != -1)
        text += QLatin1Char('[') + QString::number(FErrCode) + QStringLiteral("] ");
    text += FErrLogMsg;
    WriteWarning(FModule, text);
}
