#pragma once
// Scenario files of the simulated contact-centre server (format: README.md next to this file).

#include "sim/ccserver/CcServer.h"

#include <QString>

namespace ccsim {

// Applies the scenario text to Server (before Listen). Port receives the "port" line's value (0
// when there is none). False with Error ("line N: ...") for a line it does not understand.
bool LoadScenario(TCcServer& Server, const QString& Text, quint16& Port, QString& Error);
bool LoadScenarioFile(TCcServer& Server, const QString& FileName, quint16& Port, QString& Error);

// "\n", "\r", "\t", "\\" and "\xHH" in Text turned into bytes; the rest as UTF-8.
QByteArray UnescapeRaw(const QString& Text);

} // namespace ccsim
