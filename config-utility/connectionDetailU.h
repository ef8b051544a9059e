#pragma once
// One server end point of a connection, and the end points of one connection.

#include <QString>

#include <memory>
#include <vector>

class TQxConnectionDetail {
public:
    TQxConnectionDetail(const QString& AServerName, int APort) : FServerName(AServerName), FPort(APort) {}
    const QString& ServerName() const { return FServerName; }
    int Port() const { return FPort; }
    void Update(const QString& NewName, int NewPort)
    {
        FServerName = NewName;
        FPort = NewPort;
    }

private:
    QString FServerName;
    int FPort;
};

// In the order added; owns its end points.
class TQxConnectionDetails {
public:
    void Add(std::unique_ptr<TQxConnectionDetail> Detail) { FItems.push_back(std::move(Detail)); }
    int Count() const { return int(FItems.size()); }
    TQxConnectionDetail* GetItem(int Index) const { return FItems.at(size_t(Index)).get(); }
    // Exact (case-sensitive) match; -1 when none.
    int GetIndexByName(const QString& ServerName) const;
    // Case-insensitive match, as the settings' keys compare; -1 when none.
    int GetIndexByNameIgnoringCase(const QString& ServerName) const;
    // Removes the first end point of that exact name; nothing when none.
    void DeleteByName(const QString& Name);

private:
    std::vector<std::unique_ptr<TQxConnectionDetail>> FItems;
};
