#include "platform/script/objects/ScriptObjects.h"

#include "platform/script/objects/Dictionary.h"
#include "platform/script/objects/RegExp.h"

namespace script {

QObject* CreateScriptObject(const QString& ProgId, TScriptControl& Control)
{
    Q_UNUSED(Control);
    const QString id = ProgId.trimmed().toLower();
    if (id == QStringLiteral("scripting.dictionary"))
        return new TDictionary;
    if (id == QStringLiteral("vbscript.regexp"))
        return new TRegExp;
    return nullptr;
}

} // namespace script
