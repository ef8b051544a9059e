// What one state message costs on the GUI connection: the server sends "agentGUIState" after
// every change of the agent's state, with all current contacts and their contact data. Parsing
// (bytes to model) and writing (model to bytes) are compared with the same content as JSON.
#include "agent/link/protocol/ParserU.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Sets the weight of the message: each contact carries ten fields and 15 contact data values, so
// 20 contacts bring 200 fields and 300 values.
constexpr int Contacts = 20;

// Sent as a plain list of identifiers, without values, unlike Services below, whose names become
// keys.
const char* const Functions[] = {"acceptIncCall", "dropCall", "activateContact", "parkContact",
                                 "initiateInquiry", "transferContact", "makeConference",
                                 "muteCall", "sendDtmf", "feedback", "setWorkLevel", "pauseAgent"};

// Each name becomes a key with the value "on" in the work level part of the message.
const char* const Services[] = {"callIncInquiry", "callIncPush", "callIncPull", "emailIncPush",
                                "emailIncPull", "callOutPush", "callOutPull", "callCampPush",
                                "callCampPull", "callCampDialer", "chatIncPush", "chatIncPull"};

// Contact data as the server keeps it: texts from the customer's systems, a few numbers.
QString UdataValue(int contact, int key)
{
    // Five kinds of text take turns by key, so the 15 keys of a contact hold each kind three
    // times. Contact 7 with key 6 gives 6 % 5 = 1 and thus "+46 8 555 0076". The letter outside
    // ASCII takes two bytes in UTF-8, and the quotes in the order text have to be escaped in JSON.
    switch (key % 5) {
    case 0:
        return QStringLiteral("Kund %1 \u00c5kesson").arg(contact);
    case 1:
        return QStringLiteral("+46 8 555 %1%2").arg(contact, 3, 10, QLatin1Char('0')).arg(key);
    case 2:
        return QStringLiteral("Order \"%1\" {priority}").arg(1000 + contact);
    case 3:
        return QStringLiteral("kund%1@example.se").arg(contact);
    default:
        return QStringLiteral("Free text note number %1 for this contact, with some words").arg(key);
    }
}

// Builds the tree from the leaves up: a list is filled first and then moved into its parent, after
// which the local pointer is null and must not be used. The positions in data are fixed by index:
// 0 state, 1 functions, 2 agent status, 3 work level, 4 contacts.
std::unique_ptr<TVevodavevMsg> StateModel()
{
    auto data = std::make_unique<TMetaList>(QStringLiteral("agentGUIState"));
    auto head = std::make_unique<TKeyValueList>();
    head->SetAsLiteral(QStringLiteral("stateName"), QStringLiteral("talking"));
    head->SetAsBool(QStringLiteral("unLock"), false);
    data->SetAsKeyValueList(0, std::move(head));

    auto funList = std::make_unique<TMetaList>(QStringLiteral("funList"));
    auto functions = std::make_unique<TValueList>();
    int i = 0;
    for (const char* f : Functions)
        functions->SetAsIdentifier(i++, QString::fromLatin1(f));
    funList->SetAsValueList(0, std::move(functions));
    data->SetAsMetaList(1, std::move(funList));

    auto status = std::make_unique<TMetaList>(QStringLiteral("agentStatusData"));
    auto statusHead = std::make_unique<TKeyValueList>();
    statusHead->SetAsLiteral(QStringLiteral("agentStatus"), QStringLiteral("busy"));
    statusHead->SetAsBool(QStringLiteral("startStatusTimer"), true);
    statusHead->SetAsInteger(QStringLiteral("presenceType"), 1);
    statusHead->SetAsLiteral(QStringLiteral("presenceComment"), QString());
    statusHead->SetAsLiteral(QStringLiteral("reason"), QString());
    status->SetAsKeyValueList(0, std::move(statusHead));
    data->SetAsMetaList(2, std::move(status));

    auto workLevel = std::make_unique<TMetaList>(QStringLiteral("workLevelData"));
    auto services = std::make_unique<TKeyValueList>();
    for (const char* s : Services)
        services->SetAsIdentifier(QString::fromLatin1(s), QStringLiteral("on"));
    auto level = std::make_unique<TKeyValueList>();
    level->SetAsLiteral(QStringLiteral("workLevel"), QStringLiteral("queue"));
    level->SetAsLiteral(QStringLiteral("customWorkLevel"), QString());
    workLevel->SetAsKeyValueList(0, std::move(services));
    workLevel->SetAsKeyValueList(1, std::move(level));
    data->SetAsMetaList(3, std::move(workLevel));

    auto contacts = std::make_unique<TMetaList>(QStringLiteral("contactList"));
    for (int c = 0; c < Contacts; ++c) {
        auto contact = std::make_unique<TMetaList>();
        auto fields = std::make_unique<TKeyValueList>();
        fields->SetAsInteger(QStringLiteral("contactId"), 470000 + c);
        fields->SetAsIdentifier(QStringLiteral("contactStatus"), QStringLiteral("talking"));
        fields->SetAsIdentifier(QStringLiteral("domainName"), QStringLiteral("sales"));
        // A remainder of 0 means email: contacts 0, 3, 6 and so on to 18, which makes 7 emails and
        // 13 calls.
        fields->SetAsIdentifier(QStringLiteral("media"), c % 3 ? QStringLiteral("call") : QStringLiteral("email"));
        fields->SetAsIdentifier(QStringLiteral("direction"), QStringLiteral("incoming"));
        fields->SetAsIdentifier(QStringLiteral("distribution"), QStringLiteral("push"));
        // The contact number is padded to three digits, so contact 7 gets "+4685551007" and the
        // numbers keep one length.
        fields->SetAsLiteral(QStringLiteral("aNumber"), QStringLiteral("+4685551%1").arg(c, 3, 10, QLatin1Char('0')));
        fields->SetAsLiteral(QStringLiteral("bNumber"), QStringLiteral("+468555000"));
        fields->SetAsInteger(QStringLiteral("pairedContactId"), -1);
        // The contact number is the minute, so contact 7 was created at 09:07:00; the text stays a
        // valid time up to 60 contacts.
        fields->SetAsLiteral(QStringLiteral("createdTime"), QStringLiteral("2024-05-17 09:%1:00").arg(c, 2, 10, QLatin1Char('0')));
        auto udata = std::make_unique<TKeyValueList>();
        for (int k = 0; k < 15; ++k)
            udata->SetAsLiteral(QStringLiteral("key%1").arg(k), UdataValue(c, k));
        // Position 0 holds the contact's fields and position 1 its contact data. The contact list
        // itself has no name, which decides its JSON shape in JsonOf.
        contact->SetAsKeyValueList(0, std::move(fields));
        contact->SetAsKeyValueList(1, std::move(udata));
        contacts->SetAsMetaList(c, std::move(contact));
    }
    data->SetAsMetaList(4, std::move(contacts));

    // The header's third item is set afterwards, at index 2. Fixture writes the same three header
    // items into the JSON by hand, so a change here has to be made there as well.
    auto header = THeader::CreateEmpty(QStringLiteral("event"), QStringLiteral("ok"));
    header->SetAsLiteral(2, QStringLiteral("F"));
    return std::make_unique<TVevodavevMsg>(std::move(data), std::move(header));
}

// The same content as a JSON document of the usual shape: objects for key-value lists, arrays
// for lists.
nlohmann::json JsonOf(const TKeyValueList& l)
{
    // Starting from an explicit object makes an empty list come out as {} and not as null.
    nlohmann::json o = nlohmann::json::object();
    for (int i = 0; i < l.Count(); ++i) {
        const std::string key = l.GetName(i).toStdString();
        switch (l.GetItemType(i)) {
        case itNum:
            o[key] = l.GetAsInteger(i);
            break;
        case itIdentifier:
            // Truth values are told from other identifiers by their text alone, so an identifier
            // reading "true" or "false" becomes a JSON boolean, such as unLock, while "talking"
            // stays a string.
            if (l.GetAsString(i) == QLatin1StringView("true") || l.GetAsString(i) == QLatin1StringView("false"))
                o[key] = l.GetAsBool(i);
            else
                o[key] = l.GetAsString(i).toStdString();
            break;
        default:
            o[key] = l.GetAsString(i).toStdString();
        }
    }
    return o;
}

// Goes down the tree recursively and keeps the order of the items, so an item's index in the list
// is also its index in the JSON array.
nlohmann::json JsonOf(const TMetaList& m)
{
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < m.Count(); ++i) {
        switch (m.GetItemType(i)) {
        case itKeyValueList:
            items.push_back(JsonOf(*m.GetAsKeyValueList(i)));
            break;
        case itMetaList: {
            const TMetaList& sub = *m.GetAsMetaList(i);
            // A list without a name becomes a bare array; a named one becomes an object with one
            // key, so that its name is not lost. The function list comes out as {"funList":
            // [["acceptIncCall", ...]]}, where the inner array is its value list.
            if (sub.Identifier().isEmpty())
                items.push_back(JsonOf(sub));
            else
                items.push_back({{sub.Identifier().toStdString(), JsonOf(sub)}});
            break;
        }
        case itValueList: {
            nlohmann::json values = nlohmann::json::array();
            const TValueList& v = *m.GetAsValueList(i);
            for (int k = 0; k < v.Count(); ++k)
                values.push_back(v.GetAsString(k).toStdString());
            items.push_back(values);
            break;
        }
        default:
            items.push_back(m.GetAsString(i).toStdString());
        }
    }
    return items;
}

// The order of the members matters, as they are initialised from top to bottom: wire and json are
// made from model, and jsonText from json. Moving one above its source would read an object not
// yet built.
struct Fixture {
    std::unique_ptr<TVevodavevMsg> model = StateModel();
    QByteArray wire = TParser().MakeSendMessage(*model).toUtf8();
    // nlohmann reads a braced list of pairs that start with a string as an object, so this has two
    // keys, "header" and the name of the data list, while the three header strings become an
    // array.
    nlohmann::json json = {{"header", {"event", "ok", "F"}},
                           {model->Data()->Identifier().toStdString(), JsonOf(*model->Data())}};
    std::string jsonText = json.dump();
};

// Built on the first call and then shared unchanged by the four benchmarks, which therefore work
// on the same content. Each of them calls this before its loop, so the building is not measured.
const Fixture& Data()
{
    static const Fixture f;
    return f;
}

// Measures both steps from bytes to model: GetNextMsg takes the text of one message out of the
// received bytes, and ParseMessage builds the model from that text.
void BM_StateParse(benchmark::State& state)
{
    const TParser parser;
    const QByteArray& wire = Data().wire;
    for (auto _ : state) {
        // Each round starts with the whole message and an empty buffer, so nothing left by one
        // round reaches the next. The copy shares its data with wire until one of them is written
        // to, and wire itself stays as it was.
        QByteArray command = wire;
        QByteArray buffer;
        QString text;
        parser.GetNextMsg(text, command, buffer);
        auto msg = parser.ParseMessage(text);
        benchmark::DoNotOptimize(msg);
    }
    // Gives throughput in bytes of this format. The two formats need different lengths for the
    // same content, so the time per message is the fairer comparison, and the size counter shows
    // the lengths.
    state.SetBytesProcessed(state.iterations() * wire.size());
    state.counters["size"] = static_cast<double>(wire.size());
}
BENCHMARK(BM_StateParse);

// The counterpart of BM_StateParse. The text is already one complete document in UTF-8, so there
// is no step that first takes a message out of a buffer.
void BM_StateParseJson(benchmark::State& state)
{
    const std::string& text = Data().jsonText;
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["size"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StateParseJson);

// Includes the conversion to UTF-8, because MakeSendMessage gives a QString and the connection
// carries bytes; dump() in the JSON counterpart gives UTF-8 directly.
void BM_StateWrite(benchmark::State& state)
{
    const TParser parser;
    const TVevodavevMsg& msg = *Data().model;
    for (auto _ : state) {
        QByteArray bytes = parser.MakeSendMessage(msg).toUtf8();
        benchmark::DoNotOptimize(bytes);
    }
    // The wire bytes were made from this same model with the same calls, so their size is what
    // each round produces.
    state.SetBytesProcessed(state.iterations() * Data().wire.size());
}
BENCHMARK(BM_StateWrite);

// dump() without arguments writes the compact form, with no indentation or line breaks, just as
// jsonText was made, so the size used below fits the output.
void BM_StateWriteJson(benchmark::State& state)
{
    const nlohmann::json& doc = Data().json;
    for (auto _ : state) {
        std::string text = doc.dump();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().jsonText.size()));
}
BENCHMARK(BM_StateWriteJson);

} // namespace

BENCHMARK_MAIN();
