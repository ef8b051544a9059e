#include "platform/script/objects/ScriptObjects.h"

#include "platform/script/objects/Dictionary.h"
#include "platform/script/objects/FileSystem.h"
#include "platform/script/objects/RegExp.h"
#include "platform/script/objects/WshShell.h"

namespace script {

QObject* CreateScriptObject(const QString& ProgId, TScriptControl& Control)
{
    const QString id = ProgId.trimmed().toLower();
    if (id == QStringLiteral("scripting.dictionary"))
        return new TDictionary;
    if (id == QStringLiteral("vbscript.regexp"))
        return new TRegExp;
    if (id == QStringLiteral("wscript.shell"))
        return new TWshShell(Control);
    if (id == QStringLiteral("scripting.filesystemobject"))
        return new TFileSystemObject;
    if (id == QStringLiteral("wscript.network"))
        return new TWshNetwork;
    return nullptr;
}

} // namespace script
