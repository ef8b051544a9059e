/*
 * Runs a client dataset's stored procedure and turns failures into EQxDatabaseException. OpenCDS
 * fetches the parameter definitions, fills them from the name and value pairs through
 * SetParamValue, and opens the dataset. A failure on the way is held back until the return value
 * and fault message have been read, because those decide which exception is raised. The same loop
 * builds a readable parameter text that goes into that exception.
 */
#include "agent/model/DBToolsU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxObjectU.h"
#include "agent/model/DBConstsU.h"

#include <exception>

namespace {

// Sets one parameter by the kind of its value and gives the value's part of the parameter text.
QString SetParamValue(appserver::TParam& P, const TNameValueArg& V)
{
    using TKind = TNameValueArg::TKind;
    // Each branch sets the typed value and returns its text, so an Integer 201 gives =201 and a
    // text abc gives ="abc". A kind without a branch leaves P untouched, and the parameter text
    // then shows the bare name.
    switch (V.Kind()) {
    case TKind::Integer:
    case TKind::Int64:
        P.SetAsInteger(V.Render().toLongLong());
        return QLatin1Char('=') + V.Render();
    case TKind::Boolean:
        P.SetAsBoolean(V.Render() == QLatin1String("True"));
        return QLatin1Char('=') + V.Render();
    case TKind::Char:
        P.SetAsString(V.Text());
        return QStringLiteral("=\"") + V.Text() + QLatin1Char('"');
    case TKind::String:
        if (V.Text().isEmpty()) {
            // An empty text goes as NULL.
            P.Clear();
            P.SetBound(true);
            return QStringLiteral("=\"\"");
        }
        P.SetAsString(V.Text());
        return QStringLiteral("=\"") + V.Text() + QLatin1Char('"');
    default:
        return QString();
    }
}

} // namespace

void OpenCDS(appserver::TClientDataSet& DataSet, TObject* Caller, const QString& ProcName,
             const QString& IndexFieldNames, const QList<TNameValueArg>& Params)
{
    const QString module = Caller ? Caller->ClassName() : QString();
    Log(TLogType::Debug, module, QStringLiteral("OpenCDS"),
        QStringLiteral("Calling database: ") + DataSet.Name() + QStringLiteral(" from procedure: ") + ProcName);

    QString paramText;
    std::exception_ptr caught;
    try {
        DataSet.Close();
        DataSet.FetchParams();
        for (qsizetype i = 0; i + 1 < Params.size(); i += 2) {
            if (Params[i].Kind() != TNameValueArg::TKind::String)
                continue;
            QString name = Params[i].Text();
            if (!name.startsWith(QLatin1Char('@')))
                name.prepend(QLatin1Char('@'));
            appserver::TParam& p = DataSet.Params().ParamByName(name);
            const QString value = SetParamValue(p, Params[i + 1]);
            if (!paramText.isEmpty())
                paramText += QStringLiteral(", ");
            paramText += name + value;
        }
        if (!IndexFieldNames.isEmpty())
            DataSet.SetIndexFieldNames(IndexFieldNames);
        DataSet.Open();
    } catch (const std::exception&) {
        // Held rather than passed on, so that the result parameters can still be read below.
        caught = std::current_exception();
    }

    // The procedure's outcome came back with the rows, or with the error.
    int code = 0;
    QString faultMessage;
    try {
        code = int(DataSet.Params().ParamByName(ReturnValueParamName()).AsInteger());
        if (const appserver::TParam* f = DataSet.Params().FindParam(FaultMessageParamDef().Name))
            faultMessage = f->AsString().trimmed();
    } catch (const std::exception&) {
        // The first failure stays the one reported; trouble in reading the result must not replace
        // it.
        if (!caught)
            caught = std::current_exception();
    }

    if (caught) {
        try {
            // Thrown again just to learn its type: E_UNEXPECTED clears it, anything else stays in
            // caught.
            std::rethrow_exception(caught);
        } catch (const appserver::ERemoteError& e) {
            if (e.ErrorCode() != appserver::E_UNEXPECTED)
                caught = std::current_exception();
            else
                caught = nullptr;
        } catch (const std::exception&) {
        }
    }
    if (!caught && code == 0)
        return;

    auto* objRef = dynamic_cast<TQxObject*>(Caller);
    // The procedure's own message wins over a caught exception and over the bare code.
    if (!faultMessage.isEmpty())
        throw EQxDatabaseException::CreateWithMsg(code, faultMessage, module, ProcName, DataSet.Name(),
                                                  paramText, objRef);
    // Codes 0 and -1 add nothing to the exception, so its text is used. With a code such as 7 the
    // code is raised instead, even if an exception was caught.
    if (caught && (code == 0 || code == -1)) {
        try {
            std::rethrow_exception(caught);
        } catch (const std::exception& e) {
            throw EQxDatabaseException::CreateFromException(e, module, ProcName, DataSet.Name(),
                                                            paramText, objRef);
        }
    }
    throw EQxDatabaseException(code, module, ProcName, DataSet.Name(), paramText, objRef);
}
