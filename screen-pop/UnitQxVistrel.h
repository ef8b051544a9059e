#pragma once
// The pop object of the type library "QxVistrelLib" (program identifier
// "QxVistrelLib.TQxVistrel"): initialised once with a rule file, then per pop InitNewPop, one
// AddKeyValue per contact item and Pop, which runs the rule file's function "Vistrel" with the
// contact data as "Params" and the program's session variables as "SessionParams".
//
// Every method answers a result code and an error text:
//     0      success
//     18000  InitializePop called again after a successful one
//     18001  the rule file does not exist
//     18003  an error inside InitializePop, InitNewPop or AddKeyValue
//     18004  InitNewPop, AddKeyValue or Pop before a successful InitializePop
//     18005  the script could not be loaded or run (also: scripting switched off by an earlier
//            failure, a script language that is not available, a script that ran too long)
//
// The objects live on the GUI thread and share the program's one script host; calls from other
// threads and programs reach them through the automation layer.

#include "screen-pop/UnitScriptParams.h"
#include "screen-pop/UnitSessionParams.h"

#include <QObject>
#include <QString>

#include <memory>

class TStringList;
namespace script {
class TScriptControl;
}

inline constexpr char VistrelProgId[] = "QxVistrelLib.TQxVistrel";
inline constexpr char ScriptParamsProgId[] = "QxVistrelLib.ScriptParams";
inline constexpr char SessionParamsProgId[] = "QxVistrelLib.SessionParams";

// What the pop objects need of the main window.
class IVistrelHost {
public:
    // One line in the log view; any thread.
    virtual void LogStr(const QString& Str) = 0;
    // The rule file last given to InitializePop.
    virtual void SetDefaultScriptFile(const QString& FileName) = 0;
    // The contact keys of the latest pop, as shown in the main window.
    virtual void ClearKeyValueListFromCOM() = 0;
    virtual void AddKeyValueFromCOM(const QString& Key, const QString& Value) = 0;
    // The program's script host, created on first use with its error event going to the log.
    virtual script::TScriptControl& ScriptControl() = 0;
    virtual TSessionVariables& SessionVariables() = 0;

protected:
    ~IVistrelHost() = default;
};

class TTQxVistrel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QxVistrelLib.IQxVistrel")
public:
    // How long a rule script may run (ms).
    static constexpr int ScriptTimeOut = 30000;

    explicit TTQxVistrel(IVistrelHost& Host, QObject* Parent = nullptr);
    ~TTQxVistrel() override;

    // Tests shorten the rule scripts' time-out; 0 restores ScriptTimeOut.
    static void SetScriptTimeOutForTests(int Ms);

public Q_SLOTS:
    int InitNewPop(QString& ErrMsg);
    int InitializePop(const QString& ConfigFile, QString& ErrMsg);
    int AddKeyValue(const QString& Key, const QString& Value, QString& ErrMsg);
    int Pop(const QString& Reason, QString& ErrMsg);

private:
    script::TScriptControl& PrepareScriptControl();

    IVistrelHost& FHost;
    QString FConfigFile;
    bool UseMSScripting = false;
    std::unique_ptr<TScriptParams> ScriptParams;
    std::unique_ptr<TSessionParams> SessionParams;
    bool InitDone = false;
    std::unique_ptr<TStringList> AddedKeys;
};

// The text of a rule file: UTF-8 (with or without byte-order mark), UTF-16 with its mark, or
// else the system's ANSI code page.
QString ReadRuleFile(const QString& FileName);

// How a rule file was written, so that an editor saves it the same way.
enum class TRuleFileEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };
QString ReadRuleFile(const QString& FileName, TRuleFileEncoding& Encoding);
