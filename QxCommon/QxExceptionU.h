#pragma once
// The program's own exceptions. Every one writes itself to the log when it is constructed, at
// warning level, so code that raises never logs the same failure a second time.
//
// Raising:   throw EQxException(QStringLiteral("TMyClass"), QStringLiteral("MyOperation"), msg);
// Database:  throw EQxDatabaseException(errCode, module, proc, spName, spParams, obj);
//            throw EQxDatabaseException::CreateWithMsg(errCode, msg, module, proc, spName, spParams, obj);
//            catch (const std::exception& e) {
//                throw EQxDatabaseException::CreateFromException(e, module, proc, spName, spParams, obj);
//            }
//
// A subclass that overrides WriteToLog cannot rely on the base constructor to reach its override
// (C++ dispatches to the base while the base is being built). Such a subclass constructs its base
// with the DeferLog tag, sets its own fields and calls WriteToLog() at the end of its own
// constructor. A subclass that keeps the base WriteToLog just uses the public constructor.
// Copies (as made when an exception is thrown or rethrown by value) do not log again.

#include "QxCommon/SystemU.h"

#include <QString>

#include <exception>
#include <functional>

class TQxObject;

class EQxException : public Exception {
public:
    EQxException(const QString& Module, const QString& ProcName, const QString& Msg);
    ~EQxException() override = default;

    QString ClassName() const override { return QStringLiteral("EQxException"); }

    const QString& Module() const { return FModule; }
    void SetModule(const QString& Value) { FModule = Value; }
    const QString& ProcedureName() const { return FProcName; }
    void SetProcedureName(const QString& Value) { FProcName = Value; }

    // Writes "Error in <proc>: <message>" for the module through the master logger.
    virtual void WriteToLog() const;

protected:
    struct DeferLog {};
    // Sets the fields without logging; the most derived constructor calls WriteToLog itself.
    EQxException(DeferLog, const QString& Module, const QString& ProcName, const QString& Msg);

    QString FModule;
    QString FProcName;
    TQxObject* FObjRef = nullptr; // not owned
};

// A failed stored-procedure or dataset call on the application server.
class EQxDatabaseException : public EQxException {
public:
    // The user text comes from the error-text registry by procedure name and error number.
    EQxDatabaseException(int ErrCode, const QString& Module, const QString& ProcName,
                         const QString& SPName, const QString& SPParams, TQxObject* ObjRef);

    static EQxDatabaseException CreateWithMsg(int ErrCode, const QString& Msg, const QString& Module,
                                              const QString& ProcName, const QString& SPName,
                                              const QString& SPParams, TQxObject* ObjRef);

    // Wraps an exception caught around a stored-procedure call. A broken link to the application
    // server (ESocketError, EOleException, EOleSysError, except a plain time-out) is reported
    // through the lost-connection hook and reads "Connection with the database failed.".
    static EQxDatabaseException CreateFromException(const std::exception& E, const QString& Module,
                                                    const QString& ProcName, const QString& SPName,
                                                    const QString& SPParams, TQxObject* ObjRef);

    QString ClassName() const override { return QStringLiteral("EQxDatabaseException"); }

    int ErrorCode() const { return FErrCode; }
    const QString& ErrorMsg() const { return Message(); }
    TQxObject* ObjectReference() const { return FObjRef; }
    void SetObjectReference(TQxObject* Value) { FObjRef = Value; }
    const QString& SPName() const { return FSPName; }
    const QString& SPParams() const { return FSPParams; }
    // The wrapped exception's message and class name, empty unless made by CreateFromException.
    const QString& ErrLogMsg() const { return FErrLogMsg; }

    // Writes "<proc> SP: <name>(<params>)Error: [<code>] <wrapped text>" through the master logger.
    void WriteToLog() const override;

private:
    struct Fields {
        int ErrCode;
        QString ErrLogMsg;
        QString SPName;
        QString SPParams;
        TQxObject* ObjRef;
    };
    EQxDatabaseException(const Fields& F, const QString& Msg, const QString& Module,
                         const QString& ProcName);

    int FErrCode = -1;
    QString FErrLogMsg;
    QString FSPName;
    QString FSPParams;
};

// Failures of the transports to the application server. The transports raise these for a link
// that is down; CreateFromException treats them (and their descendants) as a lost connection.
class ESocketError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ESocketError"); }
};

class EOleSysError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EOleSysError"); }
    // The HRESULT the error carries; 0 when the raiser gave none.
    virtual int ErrorCode() const { return 0; }
};

class EOleException : public EOleSysError {
public:
    using EOleSysError::EOleSysError;
    QString ClassName() const override { return QStringLiteral("EOleException"); }
};

// Called when a database exception finds the application-server link broken. The
// application-server connection installs its LostConnection here; until then nothing happens.
// Installing an empty function removes the hook. Safe to call from any thread.
using TLostConnectionHook = std::function<void()>;
void SetLostConnectionHook(TLostConnectionHook Hook);

// The class name an exception reports in log texts: ClassName() for ours, the demangled C++ type
// otherwise.
QString ExceptionClassName(const std::exception& E);
