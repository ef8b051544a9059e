#include "config-utility/TessalySystem.h"

#include "platform/registry/Registry.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

bool TTessalySystem::IsUserAdmin()
{
    if (::geteuid() == 0)
        return true;
    // The machine hive's rights are the guard: whoever may replace it edits the machine's
    // settings (a group given write access too).
    return TRegistry::HiveWritable(HKEY_LOCAL_MACHINE);
}

QString TTessalySystem::GetComputerNameText()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString TTessalySystem::GetUserNameText()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd pw {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}
