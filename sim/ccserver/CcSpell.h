#pragma once
// The simulated server's spelling service: "spellCheck" is answered with the first word a
// Hunspell dictionary does not know (with its suggestions) or with all known; "addPersonalWord"
// adds the word to that language's dictionary for the rest of the run. Languages are the
// dictionaries of /usr/share/hunspell by the language's name ("en" reads en_US). Every request
// is recorded.
//
// Install one per server before the agent connects. Every member may be called from any thread.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class Hunspell;
class TVevodavevMsg;

namespace ccsim {

class TCcServer;
class TCcSession;

struct TCcSpellRequest {
    QString Language;
    QStringList Words;  // "spellCheck"
    QString WordToAdd;  // "addPersonalWord"
};

class TCcSpell {
public:
    explicit TCcSpell(TCcServer& Server);
    ~TCcSpell();
    TCcSpell(const TCcSpell&) = delete;
    TCcSpell& operator=(const TCcSpell&) = delete;

    // Hold the answers to "spellCheck" until Release (answered in order then).
    void Hold(bool On);
    void Release();
    std::vector<TCcSpellRequest> Requests() const;
    // The answer to a batch: the first unknown word with suggestions, or empty.
    QString FirstUnknown(const QString& Language, const QStringList& Words, QStringList* Suggestions);

private:
    void HandleCheck(TCcSession& S, const TVevodavevMsg& Msg);
    void HandleAdd(TCcSession& S, const TVevodavevMsg& Msg);
    Hunspell* Dictionary(const QString& Language);

    TCcServer& FServer;
    mutable std::mutex FLock;
    std::map<QString, std::unique_ptr<Hunspell>> FDictionaries;
    std::vector<TCcSpellRequest> FRequests;
    bool FHold = false;
    QStringList FHeld;
};

// The text of one "spellCheckResult".
QString SpellCheckResultText(const QString& UnknownWord, const QStringList& Suggestions);

} // namespace ccsim
