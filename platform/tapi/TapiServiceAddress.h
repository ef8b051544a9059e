#pragma once
// Where a telephony service listens: the address a connection's settings name ("TAPIServiceAddress").
//
//  - empty: no service; the program keeps the null provider.
//  - a name (letters, digits, ".", "_", "-", at most 64 characters, not "." or ".."): the socket
//    of that name in the user's runtime folder, $XDG_RUNTIME_DIR/ixo-tapi/NAME.
//  - an absolute path: that socket (at most 107 bytes, no control character).

#include "platform/registry/Registry.h"

#include <QString>

namespace tapi {

// The connection's "TAPIServiceAddress" (under Software\Ixo\Connections\NAME of Root; empty when
// not there), and its writing (false when the key cannot be opened).
QString ReadTapiServiceAddress(TRegistry& Registry, HKEY Root, const QString& Connection);
bool WriteTapiServiceAddress(TRegistry& Registry, HKEY Root, const QString& Connection, const QString& Value);

// The socket path of Address; false with Error when Address is not one (an empty Address gives
// false with an empty Error: no service).
bool TapiServiceSocketPath(const QString& Address, QString& Path, QString& Error);
// What is wrong with Address as the settings hold it; empty when it is usable (or empty).
QString TapiServiceAddressProblem(const QString& Address);
// The folder of named sockets in the user's runtime folder (empty without XDG_RUNTIME_DIR).
QString TapiServiceRuntimeFolder();

} // namespace tapi
