#pragma once
// Looks at the hives from a test: a stored value as text, and a hive file's text as a tree.

#include "platform/registry/RegHive.h"
#include "platform/registry/RegText.h"
#include "platform/registry/Registry.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Holds a hive's write lock as another program would, until the object goes.
class THeldHiveLock {
public:
    explicit THeldHiveLock(const QString& HivePath)
        : FFd(::open(QFile::encodeName(HivePath + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        FHeld = FFd >= 0 && ::flock(FFd, LOCK_EX) == 0;
    }
    ~THeldHiveLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    THeldHiveLock(const THeldHiveLock&) = delete;
    THeldHiveLock& operator=(const THeldHiveLock&) = delete;
    bool Held() const { return FHeld; }

private:
    int FFd;
    bool FHeld = false;
};

// The stored text of a value, "<missing>" when there is none, "dword:N" for integers.
inline QString StoredValueText(HKEY Root, const QString& Key, const QString& Name)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(Root);
    if (!reg.OpenKey(Key, false) || !reg.ValueExists(Name))
        return QStringLiteral("<missing>");
    if (reg.GetDataType(Name) == TRegDataType::rdInteger)
        return QStringLiteral("dword:%1").arg(reg.ReadInteger(Name));
    return reg.ReadString(Name);
}

// Parses the text of a user hive into Root, failing the test when it is malformed; callers wrap
// it in ASSERT_NO_FATAL_FAILURE.
inline void ParseUserHive(const QByteArray& Text, TRegKeyNode& Root)
{
    const TRegParseResult parsed = ParseRegText(Text);
    ASSERT_TRUE(parsed.Ok) << parsed.ErrorLine << ": " << parsed.Error.toStdString();
    int line = 0;
    QString why;
    ASSERT_TRUE(BuildHive(parsed, QStringLiteral("HKEY_CURRENT_USER"), Root, line, why))
        << line << ": " << why.toStdString();
}
