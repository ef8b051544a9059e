#pragma once
// The simulated server's large-data service: texts it holds for the agent, sent in chunks of 8192
// characters as the agent asks ("getData" clear, continue, cancel), and texts the agent delivers
// ("deliverData"), asked for chunk by chunk and kept per contact and data name. The server can also
// ask the agent for its data (a "getData" of its own). Installs its handlers on the server.

#include <QString>
#include <QStringList>

class TKeyValueList;

#include <map>
#include <mutex>
#include <utility>

namespace ccsim {

class TCcServer;
class TCcSession;

class TCcLargeData {
public:
    static constexpr int ChunkSize = 8192;

    explicit TCcLargeData(TCcServer& Server);
    TCcLargeData(const TCcLargeData&) = delete;
    TCcLargeData& operator=(const TCcLargeData&) = delete;

    // A text the agent may ask for.
    void Offer(int ContactId, const QString& DataName, const QString& Text);
    // Asks the agent for its data from the start.
    void Ask(int ContactId, const QString& DataName);

    // What the agent delivered (so far), and whether it is all there.
    QString Delivered(int ContactId, const QString& DataName) const;
    bool Complete(int ContactId, const QString& DataName) const;
    // What was delivered for a contact (above 0), else for the free id (a new mail's caption).
    QString Kept(int ContactId, const QString& Id, const QString& DataName) const;
    // What the agent delivered under a free id (no contact), and whether it is all there.
    QString DeliveredById(const QString& Id, const QString& DataName, bool* Complete = nullptr) const;
    // How many transfers the agent cancelled.
    int Cancels() const;
    // While held, the agent's uploads wait after their current piece (a slow server); releasing
    // asks for the next pieces.
    void HoldUploads(bool Hold);
    // Pieces of uploads the server holds back now.
    int HeldUploads() const;

private:
    using TKey = std::pair<int, QString>;
    struct TOut {
        QString Text;
        int SoFar = 0;
    };
    struct TIn {
        QString Text;
        int Size = -1;
    };

    TCcServer& FServer;
    mutable std::mutex FLock;
    std::map<TKey, TOut> FOut;
    std::map<TKey, TIn> FIn;
    int FCancels = 0;
    bool FHold = false;
    QStringList FHeld;
};

} // namespace ccsim
