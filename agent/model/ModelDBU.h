#pragma once
// What the model's loaders share: the program's data module and the error entry a loader writes
// when it catches a database error and carries on.

#include "QxCommon/QxExceptionU.h"
#include "agent/model/AgentDataModule.h"

#include <QString>

// The data module of the program's application-server connection; raises EQxException when
// there is no connection.
TAgentDM& ModelDM();

// An error entry with the error's code and text as its parameters.
void LogDatabaseError(const QString& Module, const QString& Function, const QString& Description,
                      const EQxDatabaseException& E);
