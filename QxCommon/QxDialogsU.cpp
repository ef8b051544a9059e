/*
 * Sends information boxes and questions to the installed dialogs object, or to a headless one that
 * logs, prints and declines. The free functions look the object up anew at each call, so a newly
 * installed one takes effect at the next question. The scripted implementation matches questions
 * with queued answers and records what was shown, both under one mutex. Apart from the boxes, the
 * code copies a locale value from the machine's registry hive to the user's, ranks refusal words
 * and holds the table of directory labels.
 */
#include "QxCommon/QxDialogsU.h"

#include "QxCommon/LogU.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>

namespace {

// Without a user interface the texts still reach someone: the log and standard error.
class THeadlessDialogs : public IQxDialogs {
public:
    // The questions without an override here use the base class: AskYesNoCancel goes through
    // ShowInfo and gives anCancel, AskYesNoAll goes through AskYesNo and gives anNo, and
    // InputQuery returns false without writing its prompt anywhere.
    void ShowInfo(const QString& Text) override { Tell(QStringLiteral("ShowInfo"), Text); }
    bool AskYesNo(const QString& Text) override
    {
        Tell(QStringLiteral("AskYesNo"), Text);
        return false;
    }
    bool AskOkCancel(const QString& Text) override
    {
        Tell(QStringLiteral("AskOkCancel"), Text);
        return false;
    }

private:
    static void Tell(const QString& Function, const QString& Text)
    {
        Log(TLogType::Debug, QStringLiteral("QxDialogs"), Function, Text);
        // The text is an argument and not the format, so a percent sign in it prints as it stands.
        std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
    }
};

THeadlessDialogs gHeadless;
// Null stands for gHeadless. The atomic covers the pointer alone: another thread may still be
// inside the old object when SetQxDialogs returns, so that object must outlive such calls.
std::atomic<IQxDialogs*> gDialogs{nullptr};

} // namespace

void SetQxDialogs(IQxDialogs* Dialogs) { gDialogs.store(Dialogs); }

IQxDialogs& QxDialogs()
{
    // A single load, so the test and the dereference see the same pointer even when another thread
    // installs a new object in between.
    IQxDialogs* d = gDialogs.load();
    return d ? *d : gHeadless;
}

void ShowInfo(const QString& Text) { QxDialogs().ShowInfo(Text); }

void ShowInfoFmt(const QString& Text, const TFormatArgs& Args) { ShowInfo(Format(Text, Args)); }

bool AskYesNo(const QString& Text) { return QxDialogs().AskYesNo(Text); }

bool AskYesNoFmt(const QString& Text, const TFormatArgs& Args) { return AskYesNo(Format(Text, Args)); }

bool AskOkCancel(const QString& Text) { return QxDialogs().AskOkCancel(Text); }

IQxDialogs::TAnswer AskYesNoCancel(const QString& Text) { return QxDialogs().AskYesNoCancel(Text); }

bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value)
{
    return QxDialogs().InputQuery(Caption, Prompt, Value);
}

// ---------------------------------------------------------------------------------------------

void TQxScriptedDialogs::ShowInfo(const QString& Text) { Answer(dkInfo, Text); }

bool TQxScriptedDialogs::AskYesNo(const QString& Text) { return Answer(dkYesNo, Text); }

bool TQxScriptedDialogs::AskOkCancel(const QString& Text) { return Answer(dkOkCancel, Text); }

IQxDialogs::TAnswer TQxScriptedDialogs::AskYesNoCancel(const QString& Text)
{
    // Called before FLock is taken, because the mutex is not recursive: the callback may itself
    // call QueueAnswer3 or Texts. An answer it queues is there in time for this very question.
    if (OnShow)
        OnShow(dkYesNoCancel, Text);
    std::lock_guard<std::mutex> lock(FLock);
    FShown.push_back({dkYesNoCancel, Text});
    // AskYesNoAll draws from the same queue. With anYes and anNo queued, an AskYesNoCancel gets
    // anYes and a following AskYesNoAll gets anNo.
    if (FAnswers3.empty())
        return anCancel;
    const TAnswer a = FAnswers3.front();
    FAnswers3.pop_front();
    return a;
}

bool TQxScriptedDialogs::InputQuery(const QString& Caption, const QString& Prompt, QString& Value)
{
    const QString text = Caption + QStringLiteral(": ") + Prompt;
    if (OnShow)
        OnShow(dkInput, text);
    std::lock_guard<std::mutex> lock(FLock);
    FShown.push_back({dkInput, text});
    if (FInputs.empty())
        return false;
    // A copy of the pair and not a reference, since pop_front destroys the front element.
    const auto [typed, ok] = FInputs.front();
    FInputs.pop_front();
    // A cancelled input uses up its queue entry but leaves the caller's default in Value.
    if (ok)
        Value = typed;
    return ok;
}

IQxDialogs::TAnswer TQxScriptedDialogs::AskYesNoAll(const QString& Text)
{
    if (OnShow)
        OnShow(dkYesNoAll, Text);
    std::lock_guard<std::mutex> lock(FLock);
    FShown.push_back({dkYesNoAll, Text});
    if (FAnswers3.empty())
        return anNo;
    const TAnswer a = FAnswers3.front();
    FAnswers3.pop_front();
    return a;
}

void TQxScriptedDialogs::QueueAnswer3(TAnswer Answer)
{
    std::lock_guard<std::mutex> lock(FLock);
    FAnswers3.push_back(Answer);
}

void TQxScriptedDialogs::QueueInput(const QString& Text, bool Ok)
{
    std::lock_guard<std::mutex> lock(FLock);
    FInputs.emplace_back(Text, Ok);
}

bool TQxScriptedDialogs::Answer(TKind Kind, const QString& Text)
{
    if (OnShow)
        OnShow(Kind, Text);
    std::lock_guard<std::mutex> lock(FLock);
    FShown.push_back({Kind, Text});
    // An information box uses up no answer, so a script needs entries for the questions alone:
    // with true queued, ShowInfo followed by AskYesNo still gives the question true.
    if (Kind == dkInfo)
        return true;
    if (FAnswers.empty())
        return DefaultAnswer;
    const bool a = FAnswers.front();
    FAnswers.pop_front();
    return a;
}

void TQxScriptedDialogs::QueueAnswer(bool Answer)
{
    std::lock_guard<std::mutex> lock(FLock);
    FAnswers.push_back(Answer);
}

std::deque<TQxScriptedDialogs::TShown> TQxScriptedDialogs::Shown() const
{
    std::lock_guard<std::mutex> lock(FLock);
    // A copy made under the lock, so the caller can walk through it while other threads show more
    // boxes.
    return FShown;
}

QStringList TQxScriptedDialogs::Texts() const
{
    std::lock_guard<std::mutex> lock(FLock);
    QStringList out;
    for (const TShown& s : FShown)
        out << s.Text;
    return out;
}

// Empties the record and the three answer queues; OnShow and DefaultAnswer keep their settings.
void TQxScriptedDialogs::Clear()
{
    std::lock_guard<std::mutex> lock(FLock);
    FShown.clear();
    FAnswers.clear();
    FAnswers3.clear();
    FInputs.clear();
}

// ---------------------------------------------------------------------------------------------
// Language choice

namespace {

const QString kEmbarcaderoLocales = QStringLiteral("\\Software\\Embarcadero\\Locales");
const QString kBorlandLocales = QStringLiteral("\\Software\\Borland\\Locales");

// The text of ValueName under Key in Root, when the key opens read-only and holds the value.
bool HasLocaleValue(HKEY Root, const QString& Key, const QString& ValueName, QString* Text)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(Root);
    if (!reg.KeyExists(Key) || !reg.OpenKeyReadOnly(Key) || !reg.ValueExists(ValueName))
        return false;
    // With Text null the presence of the value is enough. With Text given, a value that ReadString
    // refuses with ERegistryException counts as missing.
    if (Text) {
        try {
            *Text = reg.ReadString(ValueName);
        } catch (const ERegistryException&) {
            return false;
        }
    }
    return true;
}

// Reads the machine's hive before it opens the user's, so the open that may create the key To is
// not reached when there is nothing to copy.
bool CopyLocaleValue(const QString& From, const QString& To, const QString& ValueName)
{
    QString text;
    if (!HasLocaleValue(HKEY_LOCAL_MACHINE, From, ValueName, &text))
        return false;
    TRegistry reg(KEY_WRITE);
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(To, true))
        return false;
    try {
        reg.WriteString(ValueName, text);
    } catch (const ERegistryException&) {
        return false;
    }
    return true;
}

} // namespace

bool EnsureUserLocaleOverrideFor(const QString& ValueName)
{
    TRegistry user(KEY_READ);
    user.SetRootKey(HKEY_CURRENT_USER);
    // The presence of this key in the user's hive, even without the value, decides where a copy
    // goes. When it is absent, kBorlandLocales alone is read and written.
    if (user.KeyExists(kEmbarcaderoLocales)) {
        if (HasLocaleValue(HKEY_CURRENT_USER, kEmbarcaderoLocales, ValueName, nullptr))
            return true;
        // The second source is tried when the first copy fails. A value found under the machine's
        // kBorlandLocales alone thus lands in the user's kEmbarcaderoLocales, where the check
        // above finds it at the next start and returns true, so the restart is not asked for
        // again.
        const bool copied = CopyLocaleValue(kEmbarcaderoLocales, kEmbarcaderoLocales, ValueName)
            || CopyLocaleValue(kBorlandLocales, kEmbarcaderoLocales, ValueName);
        return !copied;
    }
    if (HasLocaleValue(HKEY_CURRENT_USER, kBorlandLocales, ValueName, nullptr))
        return true;
    return !CopyLocaleValue(kBorlandLocales, kBorlandLocales, ValueName);
}

bool EnsureUserLocaleOverride()
{
    // Needs a QCoreApplication to exist, since the path comes from it.
    return EnsureUserLocaleOverrideFor(QCoreApplication::applicationFilePath());
}

// ---------------------------------------------------------------------------------------------

int StringToRefusalReason(const QString& Word)
{
    // The position in this array is the returned code, so reordering the words changes their rank.
    // A further word also needs a higher loop bound and fallback. The comparison is
    // case-sensitive: "error" gives 4, "Error" gives 5.
    static const char* const words[] = {"maxConcurrentConn", "connectionRefused",
                                        "protocolVersionNotSupported", "unknownClient", "error"};
    for (int i = 0; i < 5; ++i)
        if (Word == QLatin1String(words[i]))
            return i;
    return 5;
}

const std::array<QString, DirectoryFieldCount>& DirectoryFieldLabels()
{
    // Built once, at the first call; C++ makes this initialisation thread-safe, and the returned
    // reference stays valid until the program ends.
    static const std::array<QString, DirectoryFieldCount> labels = [] {
        // The position is the field number: "Activity" is 0, the first placeholder 39 and
        // "Directory" 49. Leaving a string out shifts those after it and still compiles, with a
        // null pointer at the end; one too many does not compile.
        static const char* const texts[DirectoryFieldCount] = {
            "Activity", "First name", "Surname", "Status", "Activity comment",
            "Activity expiry time", "Phone number", "Mobile", "Home", "Exchange",
            "Pager", "Email", "Department", "Display name", "User ID",
            "Title", "Company", "Office", "Secretary", "Fax",
            "Street", "PO Box", "Postal code", "Country", "Region",
            "Town", "Manager", "Notes", "Work level", "Custom work level",
            "SIP URI", "Source", "Message address", "Extension", "Keyword",
            "Secondary source", "Room", "Alternative extension 1", "Alternative extension 2", "xxx",
            "xxx", "xxx", "xxx", "xxx", "xxx",
            "xxx", "xxx", "xxx", "xxx", "Directory",
            "Role", "Primary line", "Field 1", "Field 2", "Field 3",
            "Field 4", "Field 5", "Field 6", "Voice mail"};
        std::array<QString, DirectoryFieldCount> out;
        for (int i = 0; i < DirectoryFieldCount; ++i)
            out[size_t(i)] = QString::fromLatin1(texts[i]);
        return out;
    }();
    return labels;
}
