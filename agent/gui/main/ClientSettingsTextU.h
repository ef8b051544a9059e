#pragma once
// The agent's client settings as one diagnostic text ("All client settings:" and one line per
// setting: label, control, value), as the log records them at start and after each change in the
// settings panel. Reads the agent user only; needs no panel.

#include <QString>

class IQxAgentUser;

namespace clientsettings {

QString GetAllSettingsAsString(const IQxAgentUser& User);

} // namespace clientsettings
