#pragma once
// Opening a client dataset of the data module on its stored procedure.

#include "QxCommon/QxUtilsU.h"
#include "platform/appserver/ClientDataSet.h"

#include <QList>
#include <QString>

// Sets the named parameters, opens DataSet (at its first row) and turns the procedure's result
// code, its fault message and every failure into EQxDatabaseException.
//
// Params alternate names and values: {"active_user", user, "@max_rows", 201}. A name without
// "@" gets one; a pair whose name is not a text is skipped, an odd last element ignored.
// Integers and Booleans are set as such, characters and texts as text, an empty text as NULL;
// any other kind leaves the provider's value. Caller's class name is the module of the log entry
// and of the exception; a TQxObject caller becomes the exception's object reference.
// An OLE error E_UNEXPECTED during the open is not raised (unless the result code is not 0): the
// caller then finds the dataset closed.
void OpenCDS(appserver::TClientDataSet& DataSet, TObject* Caller, const QString& ProcName,
             const QString& IndexFieldNames, const QList<TNameValueArg>& Params);
