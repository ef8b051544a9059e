/*
 * Turns one edit of an operator message into at most one stored-procedure request, and picks the
 * agent or the user-extension procedure by the message's source type. A text edit becomes an add,
 * a change or a delete, depending on whether the message is new and whether the text is empty. A
 * stop-time edit and a restore go through the same request builders, filled from the message's own
 * text. Nothing is sent here; a new message counts as saved once its add request is built.
 */
#include "agent/core/OperatorMessageRequestsU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/model/OperatorMessagesU.h"

#include "QxCommon/QxDateTimeU.h"

namespace {

bool IsAgent(const TOperatorMessage& M)
{
    return M.SourceType() == QLatin1StringView("agent");
}

bool IsUser(const TOperatorMessage& M)
{
    return M.SourceType() == QLatin1StringView("userExtension");
}

// The database form; empty for no time.
QString DbTime(TDateTime T)
{
    return T == 0 ? QString() : DateTimeToDBDateTimeStr(T);
}

std::unique_ptr<MCallStoredProc> AddRequest(const TOperatorMessage& M, bool Agent, const QString& Text,
                                            const QString& UcDirName)
{
    std::unique_ptr<MCallStoredProc> r;
    if (Agent) {
        r = std::make_unique<MCallStoredProc>(QStringLiteral("AgentOperatorMessageAdd"));
        r->AddInParam(M.UserId());
    } else {
        r = std::make_unique<MCallStoredProc>(QStringLiteral("UEOperatorMessageAdd2"));
        r->AddInParam(M.UserId());
        r->AddInParam(M.UserSource());
        // Only these two user sources carry a UC directory. For another source the slot is still
        // filled, with an empty string, so that the text and stop time after it keep their places.
        const bool uc = M.UserSource() == QLatin1StringView("marvin") || M.UserSource() == QLatin1StringView("telepo");
        r->AddInParam(uc ? UcDirName : QString());
    }
    r->AddInParam(Text);
    r->AddInParam(DbTime(M.StopTime()));
    r->AddOutParam(QStringLiteral("message_id"), QStringLiteral("int"));
    return r;
}

// Text and stop time go out together, so a caller that changes one must pass the message's current
// value for the other.
std::unique_ptr<MCallStoredProc> ChangeRequest(const TOperatorMessage& M, const QString& Text, TDateTime Stop)
{
    auto r = std::make_unique<MCallStoredProc>(IsAgent(M) ? QStringLiteral("AgentOperatorMessageChange")
                                                          : QStringLiteral("UEOperatorMessageChange"));
    r->AddInParam(M.MessageId());
    r->AddInParam(Text);
    r->AddInParam(DbTime(Stop));
    return r;
}

} // namespace

std::unique_ptr<MCallStoredProc> UpdateMessageText(TOperatorMessage& Msg, const QString& Txt, const QString& UcDirName)
{
    if (!IsAgent(Msg) && !IsUser(Msg))
        return nullptr;
    if (Msg.IsNew()) {
        if (Txt.isEmpty())
            return nullptr;
        auto r = AddRequest(Msg, IsAgent(Msg), Txt, UcDirName);
        // Without this a second edit of the same message would build another add request instead
        // of a change or a delete.
        Msg.SetSaved();
        return r;
    }
    if (Txt.isEmpty())
        return Delete(Msg);
    if (Txt == Msg.MessageText())
        return nullptr;
    return ChangeRequest(Msg, Txt, Msg.StopTime());
}

std::unique_ptr<MCallStoredProc> UpdateStopTime(const TOperatorMessage& Msg, TDateTime Stop)
{
    if ((!IsAgent(Msg) && !IsUser(Msg)) || Stop == Msg.StopTime())
        return nullptr;
    return ChangeRequest(Msg, Msg.MessageText(), Stop);
}

std::unique_ptr<MCallStoredProc> Restore(TOperatorMessage& Msg)
{
    auto r = AddRequest(Msg, IsAgent(Msg), Msg.MessageText(), Msg.UcDirName());
    Msg.SetSaved();
    return r;
}

std::unique_ptr<MCallStoredProc> Delete(const TOperatorMessage& Msg)
{
    auto r = std::make_unique<MCallStoredProc>(IsAgent(Msg) ? QStringLiteral("AgentOperatorMessageDel")
                                                            : QStringLiteral("UEOperatorMessageDel"));
    r->AddInParam(Msg.MessageId());
    return r;
}
