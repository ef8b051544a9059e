#pragma once
// Looks at the hives from a test: a stored value as text, and a hive file's text as a tree.

#include "platform/registry/RegHive.h"
#include "platform/registry/Registry.h"

#include <QString>

#include <gtest/gtest.h>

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
