/*
 * Supplies the fixed data of the configuration utility: a compile-time table that pairs telephony
 * providers with driver name patterns, and the message texts shown to the user. The main window
 * fills its provider list from the table in row order and compares connections with LightMode, so
 * these strings serve as stored values as well as display texts. Texts with %s are templates for
 * Format.
 */
#pragma once
// Tessaly's texts and the table of telephony providers with the driver name patterns of each.

#include <QString>

#include <array>

struct TTapiProviderRow {
    const char* Provider;
    // One or more patterns, separated by "|".
    const char* Drivers;
};

// The size is spelled out: a row too many fails to compile, while a row too few leaves a last
// entry with null pointers. Patterns may repeat, as in the two Meridian Link SP rows, so a driver
// does not identify its provider.
inline constexpr std::array<TTapiProviderRow, 11> TapiProviders = {{
    {"MD110 1:st party", "MD110.*TSPI"},
    {"MD110 3:rd party", "Ericsson ApplicationLink"},
    {"MD110 Mobile Extension", "Ericsson ApplicationLink"},
    {"Meridian 1:st party MCA", "Desktop TAPI SP for MCA"},
    {"Meridian 1:st party CTIA", "Desktop TAPI SP for CTIA"},
    {"Meridian 3:rd party", "Meridian Link SP"},
    {"Centrex 1:st party", "Norvane Kelbrin"},
    {"Alcatel 3:rd party", "Alcatel TAPI Service Provider"},
    {"Cisco IP", "Cisco IP PBX Service Provider"},
    {"dApc", "dAnswer - TAPI service"},
    {"Communication Server 1000", "Meridian Link SP"},
}};

namespace tessaly {

// Saved as both provider and driver of a connection in light mode. ShowConnectionDetails
// recognises the mode by this exact text, so changing it makes connections stored earlier show as
// client based.
inline const QString LightMode = QStringLiteral("Light Mode");
inline const QString AppTitle = QStringLiteral("Ixo Tessaly");

inline const QString sConnectionExists = QStringLiteral("The connection already exists");
inline const QString sEndpointExists = QStringLiteral("The connection endpoint already exists");
inline const QString sEndpointMissing = QStringLiteral("The connection endpoint does not exist");
inline const QString sBadName = QStringLiteral("The name must not contain a backslash or control characters");
inline const QString sSelectConnection = QStringLiteral("Please select a connection");
inline const QString sGlobalSettings = QStringLiteral("Global settings for '%s'");
inline const QString sPersonalSettings = QStringLiteral("Personal settings for '%s'");
inline const QString sLanguageReset = QStringLiteral("Current language is reset. Please restart Ixo ConfigurationUtility");
inline const QString sServerNameBlank = QStringLiteral("Server name must not be blank");
inline const QString sBadPort = QStringLiteral("The port must be a number from 1 to 65535");
inline const QString sNoConnectionType = QStringLiteral(
    "The connection %s is configured to use Client based CTI\rbut no connection type is configured.\r"
    "Configuration will automatically be changed to Light Mode.\rDo you want to save anyway?");
inline const QString sRevert = QStringLiteral("Do you want to revert to saved data and lose all your changes?");
inline const QString sSaveBeforeExit = QStringLiteral("Save changes before exiting?");
inline const QString sFolderMissing = QStringLiteral("The folder %s does not exist. Do you want to create it?");
inline const QString sNotValidFolder = QStringLiteral("'%s' is not a valid folder name.");
inline const QString sCreateFolderFailed = QStringLiteral("Failed to create log file path: %s");
inline const QString sDriveError = QStringLiteral("An error occurred with the chosen drive: ");

} // namespace tessaly
