/*
 * Pairs stored-procedure requests with their replies by a running number. MakeQuery writes the
 * number into the request as text and keeps the asker's callback under it; HandleReply turns the
 * reply's text back into a number and calls the callback that matches.
 */
#include "agent/core/StoredProcedureHandlerU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/SystemU.h"

namespace {
const QString ModuleName = QStringLiteral("TStoredProcedureHandler");
}

TStoredProcedureHandler::TStoredProcedureHandler(TSendFunc Send, TInformFunc Inform)
    : FSend(std::move(Send)), FInform(std::move(Inform))
{
}

std::uint32_t TStoredProcedureHandler::MakeQuery(const QString& Enquirer, TSPQueryReplyEvent ReplyHandler,
                                                 std::unique_ptr<MCallStoredProc> SPQuery)
{
    const std::uint32_t id = FNextQuery++;
    SPQuery->FRequestId = QString::number(id);
    // Stored before sending, so a reply that arrives while FSend is still running finds its
    // holder.
    FQueries.push_back({Enquirer, std::move(ReplyHandler), id});
    try {
        FSend(std::move(SPQuery));
    } catch (...) {
        // The request is gone with the failure; nobody waits for it.
        for (auto it = FQueries.begin(); it != FQueries.end(); ++it)
            if (it->QueryID == id) {
                FQueries.erase(it);
                break;
            }
    }
    return id;
}

void TStoredProcedureHandler::HandleReply(const MSpResult& Reply)
{
    // A negative result code ends here: it is logged and shown to the user, and the asker's
    // callback is not called.
    if (Reply.ResultCode() < 0) {
        Log(TLogType::Error, ModuleName, QStringLiteral("HandleReply"), QStringLiteral("Stored procedure result error"),
            {Reply.FunctionName(), Reply.SPName(), Reply.ErrorText()});
        if (FInform)
            FInform(Reply.FunctionName() + QStringLiteral(" failed: ") + Reply.ErrorText());
        return;
    }
    bool ok = false;
    const long long raw = Reply.RequestId().toLongLong(&ok);
    // Ids are unsigned, so -1 matches no holder: "7" looks for query 7, while "abc" finds nothing
    // and the reply is ignored.
    const long long id = ok ? raw : -1;
    for (const THolder& h : FQueries) {
        if (static_cast<long long>(h.QueryID) != id)
            continue;
        if (h.SPReplyHandler)
            h.SPReplyHandler(Reply);
        else
            Log(TLogType::Debug, ModuleName, QStringLiteral("HandleReply"), QStringLiteral("No reply handler assigned"),
                {Reply.RequestId()});
        return;
    }
}
