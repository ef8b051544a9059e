#pragma once
// A script host for rule files, in the manner of the classic script control: one language per
// host, objects added by name (optionally with their members made global), code added, a named
// procedure run, a time-out, and an error event that tells source, line and description.
//
// JScript runs on QJSEngine. VBScript is known as a language but has no engine yet: choosing it
// works, adding code or running then fails with a clear "not available" error.
//
// A host belongs to the thread that created it (the engine does). Only the time-out watchdog runs
// on a thread of its own: it interrupts a run that takes longer than TimeOut milliseconds.

#include "QxCommon/SystemU.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QJSEngine;

namespace script {

// What the error event and Error() tell about the last failure.
struct TScriptError {
    QString Source;      // "JScript compilation error", "JScript runtime error", "Script host"
    int Number = 0;      // 0 when the engine gives none
    int Line = 0;        // 1-based line in the added code; 0 when not known
    int Column = 0;
    QString Description;
    QString Text;        // the source line, when known

    void Clear() { *this = TScriptError(); }
};

// Raised by AddCode, Run and Eval; carries the same error as Error().
class EScriptError : public Exception {
public:
    explicit EScriptError(const TScriptError& Error);
    QString ClassName() const override { return QStringLiteral("EScriptError"); }
    const TScriptError& Error() const { return FError; }

private:
    TScriptError FError;
};

class TScriptControl : public QObject {
    Q_OBJECT
public:
    // The classic control's default time-out.
    static constexpr int DefaultTimeOut = 10000;
    // TimeOut value for "never interrupt".
    static constexpr int NoTimeOut = -1;

    explicit TScriptControl(QObject* Parent = nullptr);
    ~TScriptControl() override;

    // "JScript" or "VBScript" (any case; "JavaScript" counts as JScript). Another name raises
    // EScriptError. Changing the language resets the host.
    QString Language() const { return FLanguage; }
    void SetLanguage(const QString& Value);
    // Whether code of the current language can be run.
    bool LanguageAvailable() const;
    // The language of a rule file by its extension: ".js" (any case) is JScript, anything else
    // VBScript.
    static QString LanguageForFile(const QString& FileName);

    // Milliseconds a single AddCode, Run or Eval may take; NoTimeOut for no limit.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int Value) { FTimeOut = Value; }

    // Whether a script may show user interface (kept for the rule files' sake; JScript shows none).
    bool AllowUI() const { return FAllowUI; }
    void SetAllowUI(bool Value) { FAllowUI = Value; }

    // Drops all code and objects; language and time-out stay.
    void Reset();

    // Makes Object known to the code as Name. With AddMembers its invokable methods, slots and
    // properties can also be used without the name (the first object added with a member name
    // keeps it). The object is not owned and must outlive the next Reset or the host.
    void AddObject(const QString& Name, QObject* Object, bool AddMembers = false);

    // Runs Code at global level, so its functions and variables stay for later Run calls.
    void AddCode(const QString& Code);
    // Calls the global procedure Name with Args; its return value.
    QVariant Run(const QString& Name, const QVariantList& Args = {});
    // The value of an expression.
    QVariant Eval(const QString& Expression);

    // The last failure; cleared by every AddCode, Run, Eval and Reset.
    const TScriptError& Error() const { return FError; }

    // The error event: called (on the host's thread) for every failure, before the raise.
    using TErrorEvent = std::function<void(TScriptControl& Sender)>;
    void SetOnError(TErrorEvent Handler) { FOnError = std::move(Handler); }

private:
    class TWatchdog;

    void CreateEngine();
    void RequireEngine(const QString& What);
    // Raises the error after calling the event.
    [[noreturn]] void Fail(const TScriptError& Error);
    TScriptError ErrorFromValue(const QVariant& Value, bool Compiling) const;
    template <class F>
    auto Guarded(F&& Body) -> decltype(Body());

    QString FLanguage = QStringLiteral("VBScript");
    int FTimeOut = DefaultTimeOut;
    bool FAllowUI = true;
    TScriptError FError;
    TErrorEvent FOnError;
    QString FCode;          // all code added since the last reset, for error lines
    QStringList FGlobalMembers;
    std::unique_ptr<QJSEngine> FEngine;
    std::unique_ptr<TWatchdog> FWatchdog;
};

} // namespace script
