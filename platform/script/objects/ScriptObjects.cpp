/*
 * Maps a script's ProgID to a new host object, or to null when nothing matches. One chain of exact
 * comparisons decides, and some of the objects are handed the script's control. The shell and
 * browser objects keep that control by reference, so it has to outlive them.
 */
#include "platform/script/objects/ScriptObjects.h"

#include "platform/script/objects/Dictionary.h"
#include "platform/script/objects/FileSystem.h"
#include "platform/script/objects/RegExp.h"
#include "platform/script/objects/ShellApplication.h"
#include "platform/script/objects/WshShell.h"
#include "platform/script/objects/XmlHttp.h"

namespace script {

QObject* CreateScriptObject(const QString& ProgId, TScriptControl& Control)
{
    // Folded once here, so a literal below must be lower case or it can never match.
    const QString id = ProgId.trimmed().toLower();
    if (id == QStringLiteral("scripting.dictionary"))
        return new TDictionary;
    if (id == QStringLiteral("vbscript.regexp"))
        return new TRegExp;
    if (id == QStringLiteral("wscript.shell"))
        return new TWshShell(Control);
    if (id == QStringLiteral("scripting.filesystemobject"))
        return new TFileSystemObject;
    if (id == QStringLiteral("msxml2.xmlhttp") || id == QStringLiteral("msxml2.xmlhttp.3.0")
        || id == QStringLiteral("msxml2.xmlhttp.6.0") || id == QStringLiteral("microsoft.xmlhttp")
        || id == QStringLiteral("msxml2.serverxmlhttp"))
        return new TXmlHttp(Control, false);
    // The same class as for the MSXML ProgIDs; only the flag differs.
    if (id == QStringLiteral("winhttp.winhttprequest.5.1"))
        return new TXmlHttp(Control, true);
    if (id == QStringLiteral("wscript.network"))
        return new TWshNetwork;
    if (id == QStringLiteral("shell.application"))
        return new TShellApplication(Control);
    if (id == QStringLiteral("internetexplorer.application"))
        return new TInternetExplorer(Control);
    return nullptr;
}

} // namespace script
