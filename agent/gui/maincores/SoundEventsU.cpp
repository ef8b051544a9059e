/*
 * Registers the program's sound events under the current user's registry root and tells the user
 * which ones were new. SetUpSoundEvents calls RegisterSoundEvents, which moves an old key if there
 * is one, then passes each entry of ProgramSoundEvents to RegisterEvent and collects the new names
 * into a notice. The move has to come before the loop, because RegisterEvent creates the "Vazad"
 * key and would leave the move no free target.
 */
#include "agent/gui/maincores/SoundEventsU.h"

#include "gui/dialogs/InformationForm.h"

#include "QxCommon/LogU.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Apps = QStringLiteral("\\AppEvents\\Schemes\\Apps");

// One event; true when its alias was new to the program's scheme.
bool RegisterEvent(TRegistry& Reg, const QString& AppTitle, const QString& ProgramDir, const TSoundEvent& E)
{
    // The label is written on every run, also for an event already registered, so a changed
    // DisplayName takes effect.
    if (Reg.OpenKey(QStringLiteral("\\AppEvents\\EventLabels"), false) && Reg.OpenKey(E.Alias, true))
        Reg.WriteString(QString(), E.DisplayName);
    Reg.CloseKey();
    if (!Reg.OpenKey(Apps, false) || !Reg.OpenKey(QStringLiteral("Vazad"), true)) {
        Reg.CloseKey();
        return false;
    }
    Reg.WriteString(QString(), AppTitle);
    // Must be read before the alias key is opened for creation on the next line; afterwards no
    // event would count as new.
    const bool isNew = !Reg.KeyExists(E.Alias);
    if (Reg.OpenKey(E.Alias, true) && !E.DefaultFile.isEmpty()) {
        const QString file = QDir(ProgramDir).filePath(E.DefaultFile);
        // The tests run left to right, so ".Current" is created only when the sound file exists
        // and the key does not. An existing ".Current" is left alone whatever its value.
        if (QFileInfo::exists(file) && !Reg.KeyExists(QStringLiteral(".Current")) && Reg.OpenKey(QStringLiteral(".Current"), true))
            Reg.WriteString(QString(), file);
    }
    Reg.CloseKey();
    return isNew;
}

} // namespace

const std::vector<TSoundEvent>& ProgramSoundEvents()
{
    static const std::vector<TSoundEvent> events = {
        {QStringLiteral("BriskoVIP"), QStringLiteral("VIP contact"), QStringLiteral("BRISKO_VIPContact.wav")},
        {QStringLiteral("BriskoAnnounceVLContact"), QStringLiteral("New contact in waiting list"), QString()},
        {QStringLiteral("RingIn"), QStringLiteral("Incoming contact"), QStringLiteral("BRISKO_Ringing.wav")},
        {QStringLiteral("IxoDialogueNotification"), QStringLiteral("Dialogue notification"), QString()},
    };
    return events;
}

QString RegisterSoundEvents(const QString& AppTitle, const QString& ProgramDir)
{
    Log(TLogType::Debug, QStringLiteral("TMainFrm"), QStringLiteral("SetUpSoundEvents"),
        QStringLiteral("Registering application sound events"));
    // Declared outside the try block, so events registered before an exception still appear in the
    // notice.
    QString added;
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // Without a sound scheme the function leaves before it has written anything.
        if (!reg.KeyExists(QStringLiteral("\\AppEvents")) || !reg.KeyExists(Apps))
            return {};
        // Nothing moves when "Vazad" is there already; the old key then stays as it is.
        if (reg.KeyExists(Apps + QStringLiteral("\\QxAgent")))
            reg.MoveKey(Apps + QStringLiteral("\\QxAgent"), Apps + QStringLiteral("\\Vazad"), true);
        for (const TSoundEvent& e : ProgramSoundEvents())
            if (RegisterEvent(reg, AppTitle, ProgramDir, e))
                added += QStringLiteral("\r\n") + e.DisplayName + QLatin1Char(',');
    } catch (const std::exception& e) {
        // A hive that cannot be written leaves the scheme as it was; the program runs on.
        Log(TLogType::Error, QStringLiteral("TMainFrm"), QStringLiteral("SetUpSoundEvents"),
            QStringLiteral("Failed to register application sound events"), {QString::fromUtf8(e.what())});
    }
    if (added.isEmpty())
        return {};
    // Each name was added with a trailing comma, and the last one becomes a full stop: "VIP
    // contact" and "Incoming contact" give "\r\nVIP contact,\r\nIncoming contact.".
    added[added.size() - 1] = QLatin1Char('.');
    // The two-argument arg fills both places in one pass, so a "%2" inside AppTitle stays as text.
    return QStringLiteral("The following application events have been installed for %1, and can be administered "
                          "via sound settings in Windows control panel\r\n%2")
        .arg(AppTitle, added);
}

void SetUpSoundEvents(const QString& AppTitle, const QString& ProgramDir)
{
    const QString notice = RegisterSoundEvents(AppTitle, ProgramDir);
    if (!notice.isEmpty())
        ShowInformation(QStringLiteral("System update notification"), notice, ifShowWithoutMainWindow);
}
