#include "sim/ccserver/CcLargeData.h"

#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

namespace ccsim {

namespace {

const QString Head = QStringLiteral(R"({[event~ok~"F"]~)");

// A literal as the agent writes one: "{" and "}" escaped too, since a message ends at the first
// unescaped "}" (an RTF part of a mail would otherwise cut it short).
QString Lit(const QString& S)
{
    return LiteralAPIText(S);
}

QString GetDataText(int ContactId, const QString& DataName, const QString& Mode)
{
    return Head + QStringLiteral("getData=[(unLock=false~contactId=%1~dataName=%2~mode=%3)]}").arg(ContactId).arg(DataName, Mode);
}

} // namespace

TCcLargeData::TCcLargeData(TCcServer& Server) : FServer(Server)
{
    FServer.SetHandler(QStringLiteral("getData"), [this](TCcSession& S, const TVevodavevMsg& M) {
        const TKeyValueList& h = *M.Data()->GetAsKeyValueList(0);
        const TKey key{h.GetAsInteger(QStringLiteral("contactId")), h.GetAsString(QStringLiteral("dataName"))};
        const QString mode = h.GetAsString(QStringLiteral("mode"));
        QString reply;
        {
            std::lock_guard<std::mutex> g(FLock);
            if (mode == QLatin1String("cancel")) {
                ++FCancels;
                return;
            }
            auto it = FOut.find(key);
            if (it == FOut.end())
                return;
            TOut& out = it->second;
            if (mode == QLatin1String("clear"))
                out.SoFar = 0;
            int n = std::min(ChunkSize, int(out.Text.size()) - out.SoFar);
            // A chunk never ends between the two halves of a pair.
            if (n > 0 && out.SoFar + n < out.Text.size() && out.Text.at(out.SoFar + n - 1).isHighSurrogate())
                --n;
            const QString chunk = out.Text.mid(out.SoFar, n);
            out.SoFar += n;
            reply = Head + QStringLiteral("deliverData=[(unLock=false~contactId=%1~dataName=%2~size=%3~soFar=%4~text=%5)]}")
                               .arg(key.first)
                               .arg(key.second)
                               .arg(out.Text.size())
                               .arg(out.SoFar)
                               .arg(Lit(chunk));
        }
        S.Send(reply);
    });
    FServer.SetHandler(QStringLiteral("deliverData"), [this](TCcSession& S, const TVevodavevMsg& M) {
        const TKeyValueList& h = *M.Data()->GetAsKeyValueList(0);
        if (h.GetItemType(QStringLiteral("contactId")) == itEmpty && h.GetItemType(QStringLiteral("id")) != itEmpty) {
            DeliveredById(S, h);
            return;
        }
        const TKey key{h.GetAsInteger(QStringLiteral("contactId")), h.GetAsString(QStringLiteral("dataName"))};
        bool more = false;
        {
            std::lock_guard<std::mutex> g(FLock);
            TIn& in = FIn[key];
            in.Text += h.GetAsString(QStringLiteral("text"));
            in.Size = h.GetAsInteger(QStringLiteral("size"));
            more = h.GetAsInteger(QStringLiteral("soFar")) < in.Size;
        }
        if (more)
            S.Send(GetDataText(key.first, key.second, QStringLiteral("continue")));
    });
}

void TCcLargeData::Offer(int ContactId, const QString& DataName, const QString& Text)
{
    std::lock_guard<std::mutex> g(FLock);
    FOut[{ContactId, DataName}] = TOut{Text, 0};
}

void TCcLargeData::Ask(int ContactId, const QString& DataName)
{
    {
        std::lock_guard<std::mutex> g(FLock);
        FIn[{ContactId, DataName}] = TIn{};
    }
    FServer.Send(GetDataText(ContactId, DataName, QStringLiteral("clear")));
}

QString TCcLargeData::Delivered(int ContactId, const QString& DataName) const
{
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FIn.find({ContactId, DataName});
    return it == FIn.end() ? QString() : it->second.Text;
}

bool TCcLargeData::Complete(int ContactId, const QString& DataName) const
{
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FIn.find({ContactId, DataName});
    return it != FIn.end() && it->second.Size >= 0 && it->second.Text.size() == it->second.Size;
}

// Data of a free id (no contact): kept by that id, asked for by it.
void TCcLargeData::DeliveredById(TCcSession& S, const TKeyValueList& H)
{
    const TFreeKey key{H.GetAsLiteral(QStringLiteral("id")), H.GetAsString(QStringLiteral("dataName"))};
    bool more = false;
    {
        std::lock_guard<std::mutex> g(FLock);
        TIn& in = FInById[key];
        in.Text += H.GetAsString(QStringLiteral("text"));
        in.Size = H.GetAsInteger(QStringLiteral("size"));
        more = H.GetAsInteger(QStringLiteral("soFar")) < in.Size;
    }
    if (more)
        S.Send(Head + QStringLiteral("getData=[(unLock=false~id=%1~dataName=%2~mode=continue)]}").arg(Lit(key.first), key.second));
}

QString TCcLargeData::DeliveredById(const QString& Id, const QString& DataName, bool* Complete) const
{
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FInById.find({Id, DataName});
    if (Complete)
        *Complete = it != FInById.end() && it->second.Size >= 0 && it->second.Text.size() == it->second.Size;
    return it == FInById.end() ? QString() : it->second.Text;
}

int TCcLargeData::Cancels() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FCancels;
}

} // namespace ccsim
