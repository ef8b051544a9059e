#pragma once
// Names shared by the database callers: the definition of a stored procedure's parameter and the
// fault-message output parameter that providers and batched calls declare.

#include <QString>

struct TDBParamDef {
    QString Name;
    QString DataType;
};

inline const TDBParamDef& FaultMessageParamDef()
{
    static const TDBParamDef def{QStringLiteral("@FaultMessage"), QStringLiteral("string")};
    return def;
}

// The integer result parameter every provider declares.
inline QString ReturnValueParamName() { return QStringLiteral("RETURN_VALUE"); }
