/*
 * Carries a contact's data into a rule script, runs it, and decodes rule files from disk.
 * InitializePop ties the object to one file, AddKeyValue gathers pairs in ScriptParams and mirrors
 * them in the host's list, and Pop loads the file into the shared script control and runs it.
 * InitDone gates the steps after InitializePop, while UseMSScripting tells Pop whether scripting
 * still works. Exceptions caught in these steps become a result code and a text, whereas
 * ReadRuleFile throws to its caller.
 */
#include "screen-pop/UnitQxVistrel.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/CodePagesU.h"
#include "platform/script/ScriptControl.h"
#include "screen-pop/PopStringU.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>

namespace {

// One value for all pop objects; PrepareScriptControl reads it, so a change takes effect at the
// next InitializePop or Pop.
std::atomic<int> GScriptTimeOut{TTQxVistrel::ScriptTimeOut};

QString ErrorText(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

} // namespace

QString ReadRuleFile(const QString& FileName)
{
    TRuleFileEncoding encoding;
    return ReadRuleFile(FileName, encoding);
}

// Encoding is set on each path that returns text; when the file cannot be opened the function
// throws and leaves it untouched.
QString ReadRuleFile(const QString& FileName, TRuleFileEncoding& Encoding)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // The UTF-16 marks are tested first because 0xFF and 0xFE never occur in valid UTF-8. The
    // decoder takes the byte order from the mark itself, so one decoder serves both orders.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        Encoding = bytes.startsWith("\xFF\xFE") ? TRuleFileEncoding::Utf16LE : TRuleFileEncoding::Utf16BE;
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16.decode(bytes);
    }
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held back for a further call. An ANSI file whose last byte is 0xE9 therefore still reaches
    // the ANSI branch.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QString text = utf8.decode(bom ? bytes.mid(3) : bytes);
    if (utf8.hasError()) {
        Encoding = TRuleFileEncoding::Ansi;
        return AnsiToString(bytes);
    }
    // Plain ASCII is what the classic editors wrote as ANSI; it stays so.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
    // The mark is checked before the ASCII test, so an ASCII text with a mark stays Utf8Bom. An
    // empty file counts as ASCII, since all_of is true for no bytes, and gives Ansi.
    Encoding = bom ? TRuleFileEncoding::Utf8Bom : ascii ? TRuleFileEncoding::Ansi : TRuleFileEncoding::Utf8;
    return text;
}

TTQxVistrel::TTQxVistrel(IVistrelHost& Host, QObject* Parent) : QObject(Parent), FHost(Host) {}

// Defined here because the header only forward-declares TStringList, and unique_ptr needs the
// complete type to delete it.
TTQxVistrel::~TTQxVistrel() = default;

// For example, 50 gives 50 ms, while 0 or -1 gives 30000.
void TTQxVistrel::SetScriptTimeOutForTests(int Ms) { GScriptTimeOut = Ms > 0 ? Ms : ScriptTimeOut; }

// FConfigFile must be set before this call, as the script language is derived from it.
script::TScriptControl& TTQxVistrel::PrepareScriptControl()
{
    script::TScriptControl& sc = FHost.ScriptControl();
    // The host is shared by every pop object: each sets its own rule file's language.
    sc.SetLanguage(script::TScriptControl::LanguageForFile(FConfigFile));
    sc.SetTimeOut(GScriptTimeOut);
    sc.SetAllowUI(true);
    return sc;
}

int TTQxVistrel::InitializePop(const QString& ConfigFile, QString& ErrMsg)
{
    ErrMsg.clear();
    if (InitDone) {
        ErrMsg = QStringLiteral("Initilization already done!");
        FHost.LogStr(QStringLiteral("InitializePop: ") + ErrMsg);
        return 18000;
    }
    // InitDone turns true only after all the steps below have passed, so a missing file or an
    // error leaves the object open to another InitializePop.
    InitDone = false;
    if (!AddedKeys)
        AddedKeys = std::make_unique<TStringList>();
    FConfigFile = ConfigFile;
    FHost.LogStr(QStringLiteral("InitializePop: ConfigFile = ") + FConfigFile);
    if (!QFile::exists(FConfigFile)) {
        UseMSScripting = false;
        ErrMsg = QStringLiteral("InitializePop failed: script file does not exist. File = ") + FConfigFile;
        FHost.LogStr(ErrMsg);
        return 18001;
    }
    try {
        FHost.SetDefaultScriptFile(FConfigFile);
        UseMSScripting = true;
        // Pop hands the control a raw pointer to ScriptParams, so Reset comes before the
        // assignment that frees the old object.
        PrepareScriptControl().Reset();
        ScriptParams = std::make_unique<TScriptParams>();
        FHost.ClearKeyValueListFromCOM();
        InitDone = true;
        ErrMsg = QStringLiteral("Initalization successful");
        FHost.LogStr(QStringLiteral("InitializePop: ") + ErrMsg);
        return 0;
    } catch (const std::exception& e) {
        UseMSScripting = false;
        FHost.LogStr(QStringLiteral("InitializePop: Error = ") + ErrorText(e));
        ErrMsg = QStringLiteral("InitializePop failed: Error '") + ErrorText(e) + QStringLiteral("'");
        return 18003;
    }
}

int TTQxVistrel::InitNewPop(QString& ErrMsg)
{
    ErrMsg.clear();
    if (!InitDone) {
        ErrMsg = QStringLiteral("InitNewPop failed: Support system not initialized");
        FHost.LogStr(QStringLiteral("InitNewPop: ") + ErrMsg);
        return 18004;
    }
    // With scripting off there is nothing to clear and the answer is still 0; the caller learns of
    // it from Pop, which answers 18005.
    if (UseMSScripting) {
        try {
            FHost.ScriptControl().Reset();
            ScriptParams = std::make_unique<TScriptParams>();
            FHost.ClearKeyValueListFromCOM();
        } catch (const std::exception& e) {
            // InitDone stays true here, so later calls pass the initialization check and Pop
            // answers 18005 rather than 18004.
            UseMSScripting = false;
            FHost.LogStr(QStringLiteral("InitNewPop: ") + ErrorText(e));
            ErrMsg = QStringLiteral("InitNewPop failed: Error '") + ErrorText(e) + QStringLiteral("'");
            return 18003;
        }
    }
    ErrMsg = QStringLiteral("OK");
    FHost.LogStr(QStringLiteral("InitNewPop: ") + ErrMsg);
    return 0;
}

int TTQxVistrel::AddKeyValue(const QString& Key, const QString& Value, QString& ErrMsg)
{
    ErrMsg.clear();
    if (!InitDone) {
        ErrMsg = QStringLiteral("AddKeyValue (") + Key + QStringLiteral("=") + Value
                 + QStringLiteral(") failed: Support system not initialized");
        // The caller gets the pair as sent, but the log line goes through PopLogText, here and on
        // success.
        FHost.LogStr(QStringLiteral("AddKeyValue: ") + PopLogText(ErrMsg));
        return 18004;
    }
    try {
        if (UseMSScripting) {
            if (!ScriptParams)
                ScriptParams = std::make_unique<TScriptParams>();
            ScriptParams->SetParamValue(Key, Value);
            FHost.AddKeyValueFromCOM(Key, Value);
        }
        ErrMsg = QStringLiteral("Key/Value set: ") + Key + QStringLiteral("=") + Value;
        FHost.LogStr(QStringLiteral("AddKeyValue: ") + PopLogText(ErrMsg));
        return 0;
    } catch (const std::exception& e) {
        FHost.LogStr(QStringLiteral("AddKeyValue: Error = ") + ErrorText(e));
        ErrMsg = QStringLiteral("AddKeyValue failed: Error '") + ErrorText(e) + QStringLiteral("'");
        return 18003;
    }
}

int TTQxVistrel::Pop(const QString& Reason, QString& ErrMsg)
{
    ErrMsg.clear();
    const QString lead = QStringLiteral("Pop (") + Reason + QStringLiteral(") failed: ");
    if (!InitDone) {
        ErrMsg = lead + QStringLiteral("Support system not initialized");
        FHost.LogStr(QStringLiteral("Pop: ") + ErrMsg);
        return 18004;
    }
    // The file is checked and read again at each pop, so it may have been edited or removed since
    // InitializePop; an edit takes effect at the next pop.
    if (!QFile::exists(FConfigFile)) {
        ErrMsg = lead + QStringLiteral("script file does not exist. File = ") + FConfigFile;
        FHost.LogStr(ErrMsg);
        return 18001;
    }
    int res = 0;
    if (UseMSScripting) {
        try {
            script::TScriptControl& sc = PrepareScriptControl();
            SessionParams = std::make_unique<TSessionParams>(FHost.SessionVariables());
            if (!ScriptParams)
                ScriptParams = std::make_unique<TScriptParams>();
            // Both objects are added before the code so that their names exist when the script
            // runs. They are passed as raw pointers and stay owned by this object.
            sc.AddObject(QStringLiteral("Params"), ScriptParams.get(), true);
            sc.AddObject(QStringLiteral("SessionParams"), SessionParams.get(), true);
            sc.AddCode(ReadRuleFile(FConfigFile));
            sc.Run(QStringLiteral("Vistrel"));
            FHost.LogStr(QStringLiteral("Pop: function Vistrel executed in script"));
        } catch (const std::exception& e) {
            // UseMSScripting is left on, unlike after an error in InitNewPop, so one failing
            // script does not block the next pop.
            FHost.LogStr(QStringLiteral("Pop - Error: ") + ErrorText(e));
            ErrMsg = lead + QStringLiteral("Error '") + ErrorText(e) + QStringLiteral("'");
            res = 18005;
            // The failed rule's code and what it kept go now rather than at the next pop: a rule
            // stopped for the memory it took would hold it meanwhile.
            FHost.ScriptControl().Reset();
        }
    } else {
        // An earlier failure switched scripting off: the pop did not happen, so it must not
        // answer success.
        ErrMsg = lead + QStringLiteral("scripting not available");
        res = 18005;
    }
    // ErrMsg is still empty after a successful run, so callers must judge by the result code and
    // not by the text.
    FHost.LogStr(QStringLiteral("Pop: ") + ErrMsg);
    return res;
}
