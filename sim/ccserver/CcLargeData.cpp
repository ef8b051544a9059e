/*
 * Moves long texts between server and agent in pieces, in both directions. FOut holds texts to be
 * served with the position reached, FIn the texts received with their announced size; both are
 * keyed by contact id and data name. The "getData" handler answers each request with the next
 * chunk, and the "deliverData" handler appends a piece and asks for the next until the size is
 * reached. FLock guards all of this state, and messages are sent after it is released. The
 * handlers capture this object, so it must outlive their use by the server.
 */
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

// A transfer without contact is keyed by its "id" (a new mail's caption).
QString FreeKey(const QString& DataName, const QString& Id) { return DataName + QLatin1Char('#') + Id; }

QString GetDataFreeText(const QString& Id, const QString& DataName, const QString& Mode)
{
    // One arg call fills all three places at once, so a "%2" inside a mail's caption is not
    // mistaken for a placeholder.
    return Head + QStringLiteral("getData=[(unLock=false~id=%1~dataName=%2~mode=%3)]}").arg(Lit(Id), DataName, Mode);
}

} // namespace

TCcLargeData::TCcLargeData(TCcServer& Server) : FServer(Server)
{
    FServer.SetHandler(QStringLiteral("getData"), [this](TCcSession& S, const TVevodavevMsg& M) {
        const TKeyValueList& h = *M.Data()->GetAsKeyValueList(0);
        const TKey key{h.AsIntDef(QStringLiteral("contactId"), 0), h.GetAsString(QStringLiteral("dataName"))};
        const QString mode = h.GetAsString(QStringLiteral("mode"));
        QString reply;
        {
            std::lock_guard<std::mutex> g(FLock);
            // A cancel is counted and gets no reply. The position in FOut stays as it is, so a
            // later "clear" is what starts the text again.
            if (mode == QLatin1String("cancel")) {
                ++FCancels;
                return;
            }
            auto it = FOut.find(key);
            // A kept draft is served to a reply download; none is an empty one.
            if (it == FOut.end() && key.second == QLatin1String("emailSend")) {
                const auto in = FIn.find(key);
                // The draft is copied into FOut at the first request, so an upload that arrives
                // during the download does not change the text being served.
                it = FOut.emplace(key, TOut{in != FIn.end() ? in->second.Text : QString(), 0}).first;
            }
            if (it == FOut.end())
                return;
            TOut& out = it->second;
            // Only "clear" rewinds; other modes go on from the stored position.
            if (mode == QLatin1String("clear"))
                out.SoFar = 0;
            // For 20000 characters the chunks are 8192, 8192 and 3616, and soFar reports 8192,
            // 16384 and 20000. Lengths count UTF-16 units, so a chunk may shrink to 8191 to keep a
            // surrogate pair whole.
            int n = std::min(ChunkSize, int(out.Text.size()) - out.SoFar);
            // A chunk never ends between the two halves of a pair.
            if (n > 0 && out.SoFar + n < out.Text.size() && out.Text.at(out.SoFar + n - 1).isHighSurrogate())
                --n;
            const QString chunk = out.Text.mid(out.SoFar, n);
            out.SoFar += n;
            // The chunk is filled in last, so percent signs in the text are not replaced by a
            // later arg.
            reply = Head + QStringLiteral("deliverData=[(unLock=false~contactId=%1~dataName=%2~size=%3~soFar=%4~text=%5)]}")
                               .arg(key.first)
                               .arg(key.second)
                               .arg(out.Text.size())
                               .arg(out.SoFar)
                               .arg(Lit(chunk));
            // Served once: the next download starts again from the text kept then.
            if (key.second == QLatin1String("emailSend") && out.SoFar >= out.Text.size())
                FOut.erase(it);
        }
        S.Send(reply);
    });
    FServer.SetHandler(QStringLiteral("deliverData"), [this](TCcSession& S, const TVevodavevMsg& M) {
        const TKeyValueList& h = *M.Data()->GetAsKeyValueList(0);
        const QString freeId = h.GetAsString(QStringLiteral("id"));
        const QString name = h.GetAsString(QStringLiteral("dataName"));
        // Data with an "id" is filed under contact 0 and a combined name, for instance
        // "emailSend#Hello", which keeps new mails with different captions apart.
        const TKey key = freeId.isEmpty() ? TKey{h.AsIntDef(QStringLiteral("contactId"), 0), name}
                                          : TKey{0, FreeKey(name, freeId)};
        bool more = false;
        QString ask;
        {
            std::lock_guard<std::mutex> g(FLock);
            TIn& in = FIn[key];
            const QString text = h.GetAsString(QStringLiteral("text"));
            // soFar is taken to include this piece. For 10000 characters in pieces of 8192 and
            // 1808, the first gives 8192 - 8192 = 0 and clears the old text; the second gives
            // 10000 - 1808 = 8192 and is appended. The next piece is asked for after the first
            // (8192 < 10000) but not after the second.
            const int soFar = h.GetAsInteger(QStringLiteral("soFar"));
            // The first piece starts the text again (a draft saved anew; an empty one clears it).
            if (soFar - text.size() <= 0)
                in.Text.clear();
            in.Text += text;
            in.Size = h.GetAsInteger(QStringLiteral("size"));
            more = soFar < in.Size;
            if (more) {
                ask = freeId.isEmpty() ? GetDataText(key.first, name, QStringLiteral("continue"))
                                       : GetDataFreeText(freeId, name, QStringLiteral("continue"));
                // While held, the request is queued instead of sent; the piece that has just
                // arrived is already stored.
                if (FHold) {
                    FHeld << ask;
                    more = false;
                }
            }
        }
        if (more)
            S.Send(ask);
    });
}

// Replaces any text under the same key and rewinds it, even in the middle of a download.
void TCcLargeData::Offer(int ContactId, const QString& DataName, const QString& Text)
{
    std::lock_guard<std::mutex> g(FLock);
    FOut[{ContactId, DataName}] = TOut{Text, 0};
}

void TCcLargeData::Ask(int ContactId, const QString& DataName)
{
    {
        std::lock_guard<std::mutex> g(FLock);
        // The entry is reset before the request goes out; done afterwards, it could wipe a quick
        // answer. Its size of -1 keeps Complete false until a piece arrives.
        FIn[{ContactId, DataName}] = TIn{};
    }
    FServer.Send(GetDataText(ContactId, DataName, QStringLiteral("clear")));
}

// Empty both when nothing was delivered and when an empty text was; Complete tells the two apart.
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
    // A size of 0 with no text is complete, while the initial -1 means that no piece has come yet.
    return it != FIn.end() && it->second.Size >= 0 && it->second.Text.size() == it->second.Size;
}

QString TCcLargeData::Kept(int ContactId, const QString& Id, const QString& DataName) const
{
    return ContactId > 0 ? Delivered(ContactId, DataName) : Delivered(0, FreeKey(DataName, Id));
}

// Data of a free id (no contact), and whether it is all there.
QString TCcLargeData::DeliveredById(const QString& Id, const QString& DataName, bool* Complete) const
{
    // The parameter hides the method of the same name, hence this->. Both calls lock FLock
    // themselves, and as the mutex is not recursive it must not be held here.
    if (Complete)
        *Complete = this->Complete(0, FreeKey(DataName, Id));
    return Delivered(0, FreeKey(DataName, Id));
}

void TCcLargeData::HoldUploads(bool Hold)
{
    QStringList asks;
    {
        std::lock_guard<std::mutex> g(FLock);
        FHold = Hold;
        // The swap empties the queue under the lock, so each held request is sent once, in order
        // of arrival, after the lock is released.
        if (!Hold)
            asks.swap(FHeld);
    }
    for (const QString& a : asks)
        FServer.Send(a);
}

int TCcLargeData::HeldUploads() const
{
    std::lock_guard<std::mutex> g(FLock);
    return int(FHeld.size());
}

int TCcLargeData::Cancels() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FCancels;
}

} // namespace ccsim
