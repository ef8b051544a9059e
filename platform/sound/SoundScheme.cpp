/*
 * Creates the sound event keys of a fresh user hive; an AppEvents key that is present, even empty,
 * stops it before anything is written.
 */
#include "platform/sound/SoundScheme.h"

#include "platform/registry/Registry.h"

bool EnsureUserSoundScheme()
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.KeyExists(QStringLiteral("\\AppEvents")))
        return false;
    try {
        return reg.CreateKey(QStringLiteral("\\AppEvents\\EventLabels"))
               && reg.CreateKey(QStringLiteral("\\AppEvents\\Schemes\\Apps\\.Default"));
    } catch (const ERegistryException&) {
        return false;
    }
}
