/*
 * Plays a scripted pop object on the bus and logs what its clients do with it. The constructor
 * loads the scenario, works out the number of this start from the record and registers a factory
 * with the automation server, which makes one pop object per request. The slots of an object hand
 * their arguments and normal behaviour to Answer, which counts and records the call, looks for a
 * matching rule and either plays that rule or runs the normal behaviour. Scenario, counters and
 * record file sit in one TState shared by the objects, while the initialised flag belongs to each
 * object.
 */
#include "sim/vistrel-fake/VistrelFake.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <map>

namespace vistrelfake {

// Keys missing from a rule fall back to 0, an empty text or false, and 0 for "start" or "call"
// matches any. A document without "rules" gives a scenario without rules.
TScenario TScenario::Load(const QString& Path)
{
    TScenario s;
    if (Path.isEmpty())
        return s;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Scenario %1: %2").arg(Path, f.errorString()));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw Exception(QStringLiteral("Scenario %1: %2").arg(Path, err.errorString()));
    for (const QJsonValue& v : doc.object().value(QStringLiteral("rules")).toArray()) {
        const QJsonObject o = v.toObject();
        TRule r;
        r.Start = o.value(QStringLiteral("start")).toInt();
        r.Member = o.value(QStringLiteral("member")).toString();
        r.Call = o.value(QStringLiteral("call")).toInt();
        // Code is set only when the key is present, because "code": 0 is a scripted answer of its
        // own and differs from a rule that only delays or exits.
        if (o.contains(QStringLiteral("code")))
            r.Code = o.value(QStringLiteral("code")).toInt();
        r.Text = o.value(QStringLiteral("text")).toString();
        r.Error = o.value(QStringLiteral("error")).toString();
        r.DelayMs = o.value(QStringLiteral("delayMs")).toInt();
        r.Exit = o.value(QStringLiteral("exit")).toBool();
        s.Rules.push_back(r);
    }
    return s;
}

// The first match in file order wins, so a rule for one particular call has to stand before a
// general one for the same member. With start 0 and call 2, a "Pop" rule matches the second Pop of
// any start. The result points into Rules and holds only while that vector is unchanged; null
// means normal behaviour.
const TRule* TScenario::Find(int Start, const QString& Member, int Call) const
{
    for (const TRule& r : Rules)
        if ((r.Start == 0 || r.Start == Start) && r.Member.compare(Member, Qt::CaseInsensitive) == 0
            && (r.Call == 0 || r.Call == Call))
            return &r;
    return nullptr;
}

// Held by shared_ptr in the fake and in each pop object, so an object can still record its release
// whatever the order in which they are destroyed.
struct TFakeVistrel::TState {
    TScenario Scenario;
    QString RecordFile;
    int Start = 1;
    int Objects = 0;
    // Calls per member name, counted over all objects of this process and not per object; this is
    // the number a rule's "call" is compared with.
    std::map<QString, int> Calls;
    bool Exit = false;

    // Adds the start number and appends the entry as one line of compact JSON. The file is opened
    // and closed for each entry, so the line is written out before the caller goes on. Without a
    // record file nothing is kept.
    void Record(const QJsonObject& Entry)
    {
        QJsonObject e = Entry;
        e.insert(QStringLiteral("start"), Start);
        QFile f(RecordFile);
        if (RecordFile.isEmpty() || !f.open(QIODevice::Append))
            return;
        f.write(QJsonDocument(e).toJson(QJsonDocument::Compact) + '\n');
    }
};

namespace {

// Vistrel's pop object, without the script.
class TFakePopObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QxVistrelLib.IQxVistrel")
public:
    // FId is initialised from FState, so FState has to stay declared before it. Ids count from 1
    // within one start.
    TFakePopObject(std::shared_ptr<TFakeVistrel::TState> State) : FState(std::move(State)), FId(++FState->Objects)
    {
        FState->Record({{QStringLiteral("event"), QStringLiteral("create")}, {QStringLiteral("object"), FId}});
    }
    ~TFakePopObject() override
    {
        FState->Record({{QStringLiteral("event"), QStringLiteral("release")}, {QStringLiteral("object"), FId}});
    }

public Q_SLOTS:
    // Succeeds once per object. The repeated call is tested before the file, so a second call
    // answers 18000 even when its file does not exist; a missing file leaves the object
    // uninitialised and the call can be tried again.
    int InitializePop(const QString& ConfigFile, QString& ErrMsg)
    {
        return Answer(QStringLiteral("InitializePop"), {ConfigFile}, ErrMsg, [&] {
            if (FInitDone) {
                ErrMsg = QStringLiteral("Initilization already done!");
                return 18000;
            }
            if (!QFile::exists(ConfigFile)) {
                ErrMsg = QStringLiteral("InitializePop failed: script file does not exist. File = ") + ConfigFile;
                return 18001;
            }
            FInitDone = true;
            ErrMsg = QStringLiteral("Initalization successful");
            return 0;
        });
    }
    int InitNewPop(QString& ErrMsg)
    {
        return Answer(QStringLiteral("InitNewPop"), {}, ErrMsg, [&] {
            if (!FInitDone) {
                ErrMsg = QStringLiteral("InitNewPop failed: Support system not initialized");
                return 18004;
            }
            ErrMsg = QStringLiteral("OK");
            return 0;
        });
    }
    // The pair is not stored; tests find it in the arguments Answer recorded. The two-argument
    // form of arg() fills both places in one pass, so a "%2" inside Key is left as it is.
    int AddKeyValue(const QString& Key, const QString& Value, QString& ErrMsg)
    {
        return Answer(QStringLiteral("AddKeyValue"), {Key, Value}, ErrMsg, [&] {
            if (!FInitDone) {
                ErrMsg = QStringLiteral("AddKeyValue (%1=%2) failed: Support system not initialized").arg(Key, Value);
                return 18004;
            }
            ErrMsg = QStringLiteral("Key/Value set: %1=%2").arg(Key, Value);
            return 0;
        });
    }
    int Pop(const QString& Reason, QString& ErrMsg)
    {
        return Answer(QStringLiteral("Pop"), {Reason}, ErrMsg, [&] {
            if (!FInitDone) {
                ErrMsg = QStringLiteral("Pop (%1) failed: Support system not initialized").arg(Reason);
                return 18004;
            }
            ErrMsg.clear();
            return 0;
        });
    }

private:
    // The call is counted and recorded before the rule is looked up, so delayed and failing calls
    // appear in the record too. A rule's error comes before its code, and either one skips Normal
    // with its side effects: after an InitializePop answered by a rule with code 0, InitNewPop
    // still gives 18004.
    template <class F>
    int Answer(const QString& Member, const QStringList& Args, QString& ErrMsg, F Normal)
    {
        const int call = ++FState->Calls[Member];
        FState->Record({{QStringLiteral("event"), QStringLiteral("call")},
                        {QStringLiteral("object"), FId},
                        {QStringLiteral("member"), Member},
                        {QStringLiteral("call"), call},
                        {QStringLiteral("args"), QJsonArray::fromStringList(Args)}});
        const TRule* rule = FState->Scenario.Find(FState->Start, Member, call);
        if (!rule)
            return Normal();
        if (rule->DelayMs > 0)
            QThread::msleep(static_cast<unsigned long>(rule->DelayMs)); // the script takes its time
        // Armed ahead of the error and code branches, so a rule can end the program with any kind
        // of answer. The flag keeps a second such rule from arming another timer.
        if (rule->Exit && !FState->Exit) {
            FState->Exit = true;
            // Shortly after the answer has gone out.
            QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
        }
        if (!rule->Error.isEmpty())
            throw Exception(rule->Error);
        if (!rule->Code)
            return Normal();
        ErrMsg = rule->Text;
        return *rule->Code;
    }

    std::shared_ptr<TFakeVistrel::TState> FState;
    int FId;
    bool FInitDone = false;
};

// Counts the "start" entries of earlier runs. A line that is not valid JSON parses to an empty
// object and is not counted.
int StartsRecorded(const QString& RecordFile)
{
    QFile f(RecordFile);
    int starts = 0;
    if (RecordFile.isEmpty() || !f.open(QIODevice::ReadOnly))
        return 0;
    while (!f.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        if (o.value(QStringLiteral("event")).toString() == QStringLiteral("start"))
            ++starts;
    }
    return starts;
}

} // namespace

TFakeVistrel::TFakeVistrel(const QString& ScenarioFile, const QString& RecordFile)
    : FState(std::make_shared<TState>())
    , FServer(std::make_unique<automation::TAutomationServer>(QStringLiteral("QxVistrelLib.TQxVistrel")))
{
    FState->Scenario = TScenario::Load(ScenarioFile);
    FState->RecordFile = RecordFile;
    // Has to come before the start is recorded, or this run would count itself: two earlier starts
    // in the record make this one number 3.
    FState->Start = StartsRecorded(RecordFile) + 1;
    FState->Record({{QStringLiteral("event"), QStringLiteral("start")},
                    {QStringLiteral("pid"), static_cast<qint64>(QCoreApplication::applicationPid())}});
    // The factory captures this copy of the pointer and not the fake itself.
    auto state = FState;
    FServer->RegisterClass(QStringLiteral("QxVistrelLib.TQxVistrel"),
                           [state] { return std::make_unique<TFakePopObject>(state); });
}

TFakeVistrel::~TFakeVistrel() = default;

int TFakeVistrel::StartNo() const { return FState->Start; }
automation::TAutomationServer& TFakeVistrel::Server() { return *FServer; }
bool TFakeVistrel::ExitRequested() const { return FState->Exit; }

} // namespace vistrelfake

#include "VistrelFake.moc"
