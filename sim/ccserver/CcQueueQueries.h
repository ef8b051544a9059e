#pragma once
// The simulated server's queue figures the finder asks for: "getQueueInfo" answered with
// "queueInfo" (each asked figure of each asked queue: the set one, else the lookup's, else
// -2147483647),
// "getInquiryAgentInfo" with "inquiryAgentInfo" (the asked sub-area, queue or skill echoed with
// the set counts) and "getPlaceInQueueStatus" with "placeInQueueStatus" (the set position and
// trend). Every request is recorded. Install one per server; members may be called from any thread.

#include "sim/ccserver/CcServer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class TVevodavevMsg;

namespace ccsim {

// The value a figure has when the server does not know it.
inline constexpr int UnknownQueueFigure = -2147483647;

class TCcQueueQueries {
public:
    void Install(TCcServer& Server);

    // A figure of a queue ("numberOfAvailableAgents", "estQueueTime", "estQueuePosition").
    void SetQueueFigure(const QString& Domain, const QString& Figure, int Value);
    // Where figures not set come from (the application server's domain status rows): the figure of
    // the queue, none when unknown. Called on the server's thread.
    using TFigureLookup = std::function<std::optional<int>(const QString& Domain, const QString& Figure)>;
    void SetFigureLookup(TFigureLookup Lookup);
    // The counts "inquiryAgentInfo" gives for any requirement.
    void SetInquiryAgents(int NonPaused, int Ready);
    // What "placeInQueueStatus" gives: the estimated position and the trend of the queue time.
    void SetPlaceInQueueStatus(int NonPaused, int Position, int Trend);

    // The requests as received: identifier, then their text.
    std::vector<std::pair<QString, QString>> Received() const;

    // The answers (tests and the scenario runner read them).
    QString QueueInfoText(const QStringList& Domains, const QStringList& Figures) const;
    QString InquiryAgentInfoText(const QString& SubArea, const QString& Domain, const QString& Skill) const;
    QString PlaceInQueueStatusText(const QString& AgentName, const QString& Domain) const;

private:
    void Handle(TCcSession& S, const TVevodavevMsg& Msg);

    mutable std::mutex FLock;
    std::map<QString, std::map<QString, int>> FFigures;
    TFigureLookup FLookup;
    int FNonPaused = 0, FReady = 0;
    int FQueueNonPaused = 0, FPosition = 0, FTrend = 0;
    std::vector<std::pair<QString, QString>> FReceived;
};

} // namespace ccsim
