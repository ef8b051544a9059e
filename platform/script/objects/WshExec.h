#pragma once
// The parts of "WScript.Shell" beyond starting programs: Exec's running program with its three
// streams, the environment collections, and the registry functions over our registry.
//
// Registry names: "HKCU\…" / "HKEY_CURRENT_USER\…", HKLM, HKCR (the user's "Software\Classes",
// then the machine's); a trailing "\" names the key's default value.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QVariant>

namespace script {

class TScriptControl;
class TWshExec;

// A stream of a running program: StdOut and StdErr are read, StdIn written. Reads wait for the
// program's output (not past the run's deadline); the end comes when the program has closed it.
class TWshExecStream : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "TextStream")
    Q_PROPERTY(bool AtEndOfStream READ AtEndOfStream)
public:
    TWshExecStream(TWshExec& Exec, QProcess::ProcessChannel Channel, bool Input);

    bool AtEndOfStream();
    Q_INVOKABLE QString ReadLine();
    Q_INVOKABLE QString ReadAll();
    Q_INVOKABLE QString Read(int Characters);
    Q_INVOKABLE void SkipLine() { ReadLine(); }
    Q_INVOKABLE void Write(const QString& Text);
    Q_INVOKABLE void WriteLine(const QString& Text = QString());
    Q_INVOKABLE void Close();

private:
    // Waits until the buffer holds Bytes or a line (Bytes < 0), or the stream ended.
    void Fill(qsizetype Bytes);
    bool RequireInput(bool Input);

    TWshExec& FExec;
    QProcess::ProcessChannel FChannel;
    bool FInput;
    QByteArray FBuffer;
    bool FEnded = false;
};

// What Exec answers: the program, running or ended.
class TWshExec : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "WshExec")
    Q_PROPERTY(int Status READ Status)
    Q_PROPERTY(int ExitCode READ ExitCode)
    Q_PROPERTY(int ProcessID READ ProcessID)
    Q_PROPERTY(QObject* StdOut READ StdOut)
    Q_PROPERTY(QObject* StdErr READ StdErr)
    Q_PROPERTY(QObject* StdIn READ StdIn)
public:
    TWshExec(TScriptControl& Control, QProcess* Process);
    // A program still running is left to run on.
    ~TWshExec() override;

    // 0 while the program runs, 1 when it has ended.
    int Status();
    int ExitCode();
    int ProcessID() const { return FPid; }
    QObject* StdOut() { return FStdOut; }
    QObject* StdErr() { return FStdErr; }
    QObject* StdIn() { return FStdIn; }
    Q_INVOKABLE void Terminate();

    QProcess* Process() const { return FProcess; }
    TScriptControl& Control() const { return FControl; }
    // False when the run's deadline passed (the run is then stopped).
    bool BeforeDeadline() const;

private:
    TScriptControl& FControl;
    QProcess* FProcess;
    int FPid = 0;
    TWshExecStream* FStdOut;
    TWshExecStream* FStdErr;
    TWshExecStream* FStdIn;
};

// Programs left running by Exec objects that went before them (freed as each ends).
int KeptPrograms();

// Starts a command line for Exec: a program only (no URL, no document), never through a shell.
// Failures raise through the control.
QObject* ExecCommandLine(const QString& Command, TScriptControl& Control);

// An environment collection: "PROCESS" this program's environment; "SYSTEM", "USER" and
// "VOLATILE" the registry's keys where Windows keeps them, a name missing there read from the
// program's environment (on this system the user's variables reach it that way).
class TWshEnvironment : public QObject {
    Q_OBJECT
    Q_CLASSINFO("DefaultMember", "Item")
    Q_CLASSINFO("TypeName", "IWshEnvironment")
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int length READ Count)
public:
    explicit TWshEnvironment(const QString& Kind) : FKind(Kind) {}

    int Count() const;
    Q_INVOKABLE QString Item(const QString& Name) const;
    Q_INVOKABLE void SetItem(const QString& Name, const QString& Value);
    Q_INVOKABLE void Remove(const QString& Name);
    // "NAME=value" for each variable.
    Q_INVOKABLE QVariantList _NewEnum() const;

    static bool ValidKind(const QString& Kind);

private:
    QString FKind; // upper case
};

// The registry functions; errors raise through the control.
QVariant WshRegRead(const QString& Name);
void WshRegWrite(const QString& Name, const QVariant& Value, const QString& Type);
void WshRegDelete(const QString& Name);

// Marks an object a host method hands to VBScript as the script's own (freed with its last
// reference); JScript takes parentless objects over by itself.
QObject* ScriptOwned(QObject* Object);

} // namespace script
