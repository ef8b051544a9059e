#pragma once
// A stand-in for Vistrel on the session bus: owns "QxVistrelLib.TQxVistrel" and serves its pop
// object as Vistrel does (same codes and texts, no script), unless the scenario says otherwise
// for a start, member and call number. Every start, object and call is appended to a record
// (JSON lines) that tests read back as the oracle of what reached Vistrel.

#include "platform/automation/Automation.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vistrelfake {

// One scripted answer. Start and Call 0 match any start or call; Call counts the calls of that
// member within one start, from 1.
struct TRule {
    int Start = 0;
    QString Member;
    int Call = 0;
    std::optional<int> Code; // the result code answered instead of Vistrel's
    QString Text;            // ErrMsg with Code
    QString Error;           // raise this instead of answering (a D-Bus error)
    int DelayMs = 0;         // before answering (a slow script)
    bool Exit = false;       // end the program after answering
};

// {"rules": [{"start": 1, "member": "Pop", "call": 1, "code": 18005, "text": "...",
//             "error": "...", "delayMs": 26000, "exit": true}]}
struct TScenario {
    std::vector<TRule> Rules;
    // Raises Exception when the file cannot be read or parsed; an empty path is no rule.
    static TScenario Load(const QString& Path);
    const TRule* Find(int Start, const QString& Member, int Call) const;
};

class TFakeVistrel {
public:
    // Counts this start from the record's earlier starts and records it.
    TFakeVistrel(const QString& ScenarioFile, const QString& RecordFile);
    ~TFakeVistrel();

    int StartNo() const;
    automation::TAutomationServer& Server();
    // Set by a rule with "exit" once its answer went out.
    bool ExitRequested() const;

    struct TState;

private:
    std::shared_ptr<TState> FState;
    std::unique_ptr<automation::TAutomationServer> FServer;
};

} // namespace vistrelfake
