#pragma once
// A tree-walking VBScript interpreter: code units parsed once, procedures' variables in slots,
// other names looked up by the rules of the language (the script's, the host objects', the
// built-ins') and cached. Host objects are QObjects called through their meta-objects,
// case-blind. A run is stopped from any thread by Interrupt; the flag is checked at every
// statement and loop turn.
//
// Failures leave as EVbError (with the line of the statement where they arose) or ETimeOut.

#include "platform/script/vbscript/VbParser.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vbscript {

struct ETimeOut {
    int Line = 0;
};

// The script's Err object; Number is its default member.
class TErrObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultMember", "Number")
    Q_CLASSINFO("TypeName", "ErrObject")
    Q_PROPERTY(int Number READ Number WRITE SetNumber)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString Source READ Source WRITE SetSource)
public:
    int Number() const { return FNumber; }
    void SetNumber(int V) { FNumber = V; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString& V) { FDescription = V; }
    QString Source() const { return FSource; }
    void SetSource(const QString& V) { FSource = V; }
    Q_INVOKABLE void Clear()
    {
        FNumber = 0;
        FDescription.clear();
        FSource.clear();
    }

private:
    int FNumber = 0;
    QString FDescription;
    QString FSource;
};

class TInterpreter {
public:
    static constexpr int MaxDepth = 1000;
    static constexpr size_t MaxArrayElements = 16u * 1024u * 1024u;

    // What the host gives the script beyond its objects.
    struct THost {
        // A new object for a ProgID (any case), owned by the script; null when unknown (429).
        std::function<QObject*(const QString& ProgId)> CreateObject;
        // MsgBox (prompt, buttons, title) and InputBox (prompt, title, default); unset: 70.
        std::function<int(const QString&, int, const QString&)> MsgBox;
        std::function<TVariant(const QString&, const QString&, const QString&)> InputBox;
    };

    TInterpreter();
    ~TInterpreter();

    void SetHost(THost Host) { FHost = std::move(Host); }
    void SetFormatSettings(const TFormatSettings& F) { FFormat = F; }
    const TFormatSettings& Format() const { return FFormat; }

    void AddObject(const QString& Name, QObject* Object, bool AddMembers);
    // Parses the code and runs its global statements.
    void AddCode(const QString& Code);
    // Runs the Sub or Function Name (any case) with Args; its result.
    TVariant Run(const QString& Name, const std::vector<TVariant>& Args);
    TVariant Eval(const QString& Expression);

    // Any thread.
    void Interrupt() { FStop.store(true); }
    void ClearInterrupt() { FStop.store(false); }
    // Called between statements about every IntervalMs while a run goes on (the host keeps its
    // window painted and its timers going during a long run); none by default.
    void SetYield(std::function<void()> Yield, int IntervalMs)
    {
        FYield = std::move(Yield);
        FYieldInterval = std::chrono::milliseconds(IntervalMs);
    }

    // The text of a line of the code added (1-based, the latest unit first), for error reports.
    QString LineText(int Line) const;

    // Used by the built-ins.
    TVariant CreateObject(const QString& ProgId);
    const THost& Host() const { return FHost; }
    TErrObject& Err() { return *FErr; }

    struct TFrame;

private:

    enum TFlow { Normal, ExitFor, ExitDo, ExitProc };
    enum TKind { KUnresolved = 0, KGlobal, KProc, KHostObj, KMember, KBuiltin, KErr };

    // Statements.
    TFlow ExecBlock(const TBlock& Block);
    TFlow ExecGuarded(const TStmt& S);
    TFlow Exec(const TStmt& S);
    TFlow ExecIf(const TStmt& S);
    TFlow ExecFor(const TStmt& S);
    TFlow ExecForEach(const TStmt& S);
    TFlow ExecDo(const TStmt& S);
    void ExecDim(const TStmt& S);
    void ExecReDim(const TStmt& S);
    void ExecCallStatement(const TStmt& S);
    void Assign(const TExpr& Target, const TVariant& Value, bool IsSet);
    void CheckStop(int Line)
    {
        // The clock is read every 256 statements only: a statement costs far less than a read.
        if (FYield && (++FYieldTick & 0xFF) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= FNextYield) {
                FYield();
                FNextYield = std::chrono::steady_clock::now() + FYieldInterval;
            }
        }
        if (FStop.load(std::memory_order_relaxed))
            throw ETimeOut{Line};
    }

    // Expressions.
    TVariant Eval(const TExpr& E);
    TVariant EvalIdent(const TExpr& E, const std::vector<std::unique_ptr<TExpr>>* Args);
    TVariant EvalCall(const TExpr& E);
    TVariant EvalMember(const TExpr& E, const std::vector<std::unique_ptr<TExpr>>* Args);
    std::vector<TVariant> EvalArgs(const std::vector<std::unique_ptr<TExpr>>& Args);
    TVariant IndexOrDefault(const TVariant& Value, const std::vector<TVariant>& Args, const QString& Name);
    // An object's default member's value (an object without one, or Nothing, as it is).
    TVariant ValueOf(const TVariant& Value);
    TVariant* VariableRef(const TExpr& E, bool Create);
    void Resolve(const TExpr& E) const;
    TVariant WithObject() const;

    // Calls.
    TVariant CallProc(const TProc& P, std::vector<TVariant*> Refs, std::vector<TVariant> Values);
    TVariant CallProcFromExprs(const TProc& P, const std::vector<std::unique_ptr<TExpr>>* Args, const QString& Name);
    TVariant CallBuiltin(int Id, const std::vector<std::unique_ptr<TExpr>>* Args, const QString& Name);
    TVariant Invoke(const TVariant& Object, const QString& Name, const std::vector<TVariant>& Args);
    void InvokePut(const TVariant& Object, const QString& Name, const std::vector<TVariant>& Args,
                   const TVariant& Value, bool IsSet);
    void SetErr(const EVbError& E);
    [[noreturn]] void RaiseFromErr(const std::vector<TVariant>& Args);

    TFormatSettings FFormat;
    THost FHost;
    std::atomic<bool> FStop{false};
    std::function<void()> FYield;
    std::chrono::milliseconds FYieldInterval{0};
    std::chrono::steady_clock::time_point FNextYield;
    unsigned FYieldTick = 0;
    bool FOptionExplicit = false;
    int FGen = 0;
    std::vector<std::unique_ptr<TUnit>> FUnits;
    QHash<QString, TVariant> FConsts;
    QHash<QString, int> FGlobalIndex;
    std::deque<TVariant> FGlobals;
    QHash<QString, std::shared_ptr<TProc>> FProcs;
    QHash<QString, std::shared_ptr<TObjRef>> FHostObjects;
    std::vector<std::shared_ptr<TObjRef>> FMemberHosts;
    std::unique_ptr<TErrObject> FErr;
    std::shared_ptr<TObjRef> FErrRef;
    TFrame* FFrame = nullptr;
    int FDepth = 0;
};

} // namespace vbscript
