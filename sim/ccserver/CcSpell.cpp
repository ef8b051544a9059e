/*
 * Answers spelling messages from Hunspell dictionaries that are loaded on first use and kept per
 * requested language name. A check passes through FirstUnknown and SpellCheckResultText, is
 * recorded, and its answer is sent at once or queued for Release. FLock guards dictionaries,
 * records and queue together; it is not recursive, so FirstUnknown must be entered without it.
 */
#include "sim/ccserver/CcSpell.h"

#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <hunspell/hunspell.hxx>

#include <QDir>
#include <QFile>

namespace ccsim {

namespace {

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");
const QString Folder = QStringLiteral("/usr/share/hunspell/");

} // namespace

// Head opens the brace that the last line closes. For "helo" with the suggestion "hello", item 0
// carries result=false and word=helo, and item 1 the suggestions; an empty word gives result=true
// and no item 1.
QString SpellCheckResultText(const QString& UnknownWord, const QStringList& Suggestions)
{
    auto msg = std::make_unique<TMetaList>(QStringLiteral("spellCheckResult"));
    auto h = std::make_unique<TKeyValueList>();
    h->SetAsBool(QStringLiteral("result"), UnknownWord.isEmpty());
    h->SetAsLiteral(QStringLiteral("word"), UnknownWord);
    msg->SetAsKeyValueList(0, std::move(h));
    if (!UnknownWord.isEmpty()) {
        auto words = std::make_unique<TValueList>();
        for (int i = 0; i < Suggestions.size(); ++i)
            words->SetAsLiteral(i, Suggestions[i]);
        msg->SetAsValueList(1, std::move(words));
    }
    return Head + msg->APIText() + QLatin1Char('}');
}

// Both handlers capture this, so the object must exist for as long as the server can call them.
TCcSpell::TCcSpell(TCcServer& Server) : FServer(Server)
{
    Server.SetHandler(QStringLiteral("spellCheck"), [this](TCcSession& S, const TVevodavevMsg& M) { HandleCheck(S, M); });
    Server.SetHandler(QStringLiteral("addPersonalWord"),
                      [this](TCcSession& S, const TVevodavevMsg& M) { HandleAdd(S, M); });
}

// Defined here because the header only forward-declares Hunspell, and unique_ptr needs the
// complete type to delete it.
TCcSpell::~TCcSpell() = default;

// The cache key is the name as requested: "en" and "en_US" get separate Hunspell objects, and a
// word added to one does not reach the other. A missing dictionary is cached as null and not
// looked for again.
Hunspell* TCcSpell::Dictionary(const QString& Language)
{
    // Called with FLock held.
    auto it = FDictionaries.find(Language);
    if (it != FDictionaries.end())
        return it->second.get();
    // "en-US" becomes "en_US". If en_GB.aff and en_US.aff are both installed, plain "en" takes
    // en_GB, the first by name; chopped(4) cuts off ".aff".
    QString name = Language;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (!name.contains(QLatin1Char('_'))) {
        // A language without a country takes the first dictionary of that language ("en": en_US).
        const QStringList found = QDir(Folder).entryList({name.toLower() + QStringLiteral("_*.aff")}, QDir::Files,
                                                         QDir::Name);
        if (!found.isEmpty())
            name = found.first().chopped(4);
    }
    const QString aff = Folder + name + QStringLiteral(".aff");
    const QString dic = Folder + name + QStringLiteral(".dic");
    std::unique_ptr<Hunspell> h;
    if (QFile::exists(aff) && QFile::exists(dic))
        h = std::make_unique<Hunspell>(aff.toLocal8Bit().constData(), dic.toLocal8Bit().constData());
    return (FDictionaries[Language] = std::move(h)).get();
}

QString TCcSpell::FirstUnknown(const QString& Language, const QStringList& Words, QStringList* Suggestions)
{
    // Held for the whole batch, as HandleAdd may change the same dictionary from another thread.
    std::lock_guard lock(FLock);
    Hunspell* h = Dictionary(Language);
    for (const QString& w : Words) {
        // Without a dictionary every word is unknown.
        const std::string word = w.toStdString();
        if (h && h->spell(word))
            continue;
        if (Suggestions && h)
            for (const std::string& s : h->suggest(word))
                *Suggestions << QString::fromStdString(s);
        return w;
    }
    return QString();
}

void TCcSpell::HandleCheck(TCcSession& S, const TVevodavevMsg& Msg)
{
    const TMetaList& data = *Msg.Data();
    TCcSpellRequest r;
    if (data.Count() > 0 && data.GetItemType(0) == itKeyValueList)
        r.Language = data.GetAsKeyValueList(0)->GetAsString(QStringLiteral("language"));
    if (data.Count() > 1 && data.GetItemType(1) == itValueList) {
        const TValueList& words = *data.GetAsValueList(1);
        for (int i = 0; i < words.Count(); ++i)
            r.Words << words.GetAsLiteral(i);
    }
    QStringList suggestions;
    // Runs before the block below, since FirstUnknown takes FLock itself.
    const QString unknown = FirstUnknown(r.Language, r.Words, &suggestions);
    const QString answer = SpellCheckResultText(unknown, suggestions);
    bool hold = false;
    {
        // Recording the request, reading FHold and queueing form one step, so Release cannot fall
        // between them.
        std::lock_guard lock(FLock);
        FRequests.push_back(r);
        hold = FHold;
        if (hold)
            FHeld << answer;
    }
    if (!hold)
        S.Send(answer);
}

void TCcSpell::HandleAdd(TCcSession&, const TVevodavevMsg& Msg)
{
    const TMetaList& data = *Msg.Data();
    TCcSpellRequest r;
    if (data.Count() > 0 && data.GetItemType(0) == itKeyValueList) {
        const TKeyValueList& l = *data.GetAsKeyValueList(0);
        r.Language = l.GetAsString(QStringLiteral("language"));
        r.WordToAdd = l.GetAsString(QStringLiteral("wordToAdd"));
    }
    // The request is recorded even without a dictionary, and no answer is sent.
    std::lock_guard lock(FLock);
    if (Hunspell* h = Dictionary(r.Language))
        h->add(r.WordToAdd.toStdString());
    FRequests.push_back(r);
}

// Switching off does not send what is already queued; that takes Release.
void TCcSpell::Hold(bool On)
{
    std::lock_guard lock(FLock);
    FHold = On;
}

// Leaves FHold as it is, so later answers queue again while it is on. The swap lets the sending
// happen without the lock.
void TCcSpell::Release()
{
    QStringList held;
    {
        std::lock_guard lock(FLock);
        held.swap(FHeld);
    }
    for (const QString& a : held)
        FServer.Send(a);
}

std::vector<TCcSpellRequest> TCcSpell::Requests() const
{
    std::lock_guard lock(FLock);
    return FRequests;
}

} // namespace ccsim
