/*
 * Keeps a connection's telephony address in the registry and turns such an address into a Unix
 * socket path. The registry functions store and return the text unchecked; the path functions trim
 * it, then treat a leading slash as an absolute path and anything else as a name under the runtime
 * folder. One name check serves both path functions, so settings and connecting apply the same
 * rule.
 */
#include "platform/tapi/TapiServiceAddress.h"

#include <QFile>

#include <sys/un.h>

namespace tapi {

namespace {

// Only ASCII letters and digits pass, so an accented letter fails. A slash fails too, which keeps
// a name directly inside the runtime folder; "." and ".." consist of allowed characters and need
// their own test.
bool ValidName(const QString& Name)
{
    if (Name.isEmpty() || Name.size() > 64 || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    for (QChar c : Name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
                        u == u'_' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

namespace {

// The connections' key, as the settings store names it.
QString ConnectionKey(const QString& Connection)
{
    return QStringLiteral("Software\\Ixo\\Connections\\") + Connection;
}

} // namespace

// Registry is left on Root with its key closed, so a key the caller had open must be opened again.
QString ReadTapiServiceAddress(TRegistry& Registry, HKEY Root, const QString& Connection)
{
    Registry.CloseKey();
    Registry.SetRootKey(Root);
    QString value;
    if (Registry.OpenKeyReadOnly(ConnectionKey(Connection)) && Registry.ValueExists(QStringLiteral("TAPIServiceAddress")))
        value = Registry.ReadString(QStringLiteral("TAPIServiceAddress"));
    Registry.CloseKey();
    return value;
}

bool WriteTapiServiceAddress(TRegistry& Registry, HKEY Root, const QString& Connection, const QString& Value)
{
    Registry.CloseKey();
    Registry.SetRootKey(Root);
    Registry.SetAccess(KEY_ALL_ACCESS);
    if (!Registry.OpenKey(ConnectionKey(Connection), false))
        return false;
    // An empty value removes the entry instead of storing empty text; with no entry there, nothing
    // is deleted and the result is still true.
    if (Value.isEmpty()) {
        if (Registry.ValueExists(QStringLiteral("TAPIServiceAddress")))
            Registry.DeleteValue(QStringLiteral("TAPIServiceAddress"));
    } else {
        Registry.WriteString(QStringLiteral("TAPIServiceAddress"), Value);
    }
    Registry.CloseKey();
    return true;
}

QString TapiServiceRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    return QFile::decodeName(runtime) + QStringLiteral("/ixo-tapi");
}

bool TapiServiceSocketPath(const QString& Address, QString& Path, QString& Error)
{
    Path.clear();
    Error.clear();
    const QString a = Address.trimmed();
    if (a.isEmpty())
        return false;
    if (a.startsWith(QLatin1Char('/'))) {
        for (QChar c : a)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                Error = QStringLiteral("The telephony service's socket path holds a control character");
                return false;
            }
        Path = a;
    } else {
        if (!ValidName(a)) {
            Error = QStringLiteral("A telephony service's name is made of letters, digits, \".\", \"_\" and \"-\" "
                                   "(at most 64), or is an absolute socket path");
            return false;
        }
        const QString folder = TapiServiceRuntimeFolder();
        if (folder.isEmpty()) {
            Error = QStringLiteral("There is no runtime folder (XDG_RUNTIME_DIR) for the telephony service \"%1\"").arg(a);
            return false;
        }
        Path = folder + QLatin1Char('/') + a;
    }
    // The limit counts encoded bytes, not characters, and one byte of sun_path is kept for the
    // terminating zero. Where sun_path has 108 bytes, a path of 107 passes and one of 108 fails.
    if (QFile::encodeName(Path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        Error = QStringLiteral("The telephony service's socket path is longer than %1 bytes")
                    .arg(sizeof(sockaddr_un::sun_path) - 1);
        Path.clear();
        return false;
    }
    return true;
}

QString TapiServiceAddressProblem(const QString& Address)
{
    const QString a = Address.trimmed();
    if (a.isEmpty())
        return {};
    // A name is judged by its spelling alone, so a missing runtime folder shows up only in
    // TapiServiceSocketPath.
    if (!a.startsWith(QLatin1Char('/')) && !ValidName(a))
        return QStringLiteral("A telephony service's name is made of letters, digits, \".\", \"_\" and \"-\" "
                              "(at most 64), or is an absolute socket path");
    QString path, error;
    if (a.startsWith(QLatin1Char('/')))
        TapiServiceSocketPath(a, path, error);
    return error;
}

} // namespace tapi
