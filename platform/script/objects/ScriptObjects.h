#pragma once
// The automation objects a rule script may create (CreateObject in VBScript, ActiveXObject in
// JScript): ProgIDs in any case; an unknown one gives null, which the engines raise as 429.
//
// Objects fail a call through RaiseHostError, never by a C++ exception.

#include <QObject>
#include <QString>

namespace script {

class TScriptControl;

// A new object for ProgId, owned by the caller; null for a ProgID outside the objects.
QObject* CreateScriptObject(const QString& ProgId, TScriptControl& Control);

} // namespace script
