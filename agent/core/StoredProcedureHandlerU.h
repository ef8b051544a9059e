#pragma once
// Numbers the stored-procedure requests the GUI sends through the server, remembers who asked and
// routes each result to that asker. The agent object owns one and hands it every result; the
// result stays the agent's (it frees it after the call).

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MCallStoredProc;
class MSpResult;
class TQxMessage;

using TSPQueryReplyEvent = std::function<void(const MSpResult& Msg)>;

class TStoredProcedureHandler {
public:
    // Send: the agent's Send (takes the request over; may raise).
    using TSendFunc = std::function<void(std::unique_ptr<TQxMessage> Msg)>;
    // Failed: the information dialog for a refused result.
    using TInformFunc = std::function<void(const QString& Text)>;

    TStoredProcedureHandler(TSendFunc Send, TInformFunc Inform);

    // Numbers and sends the request; the id even when sending failed (its holder is then gone).
    std::uint32_t MakeQuery(const QString& Enquirer, TSPQueryReplyEvent ReplyHandler,
                            std::unique_ptr<MCallStoredProc> SPQuery);
    void HandleReply(const MSpResult& Reply);
    int PendingCount() const { return static_cast<int>(FQueries.size()); }

private:
    struct THolder {
        QString Enquirer;
        TSPQueryReplyEvent SPReplyHandler;
        std::uint32_t QueryID;
    };
    TSendFunc FSend;
    TInformFunc FInform;
    std::uint32_t FNextQuery = 0;
    std::vector<THolder> FQueries;
};
