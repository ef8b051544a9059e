#include "platform/tapi/PbxProfile.h"
#include "platform/tapi/TapiFlagNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace tapi {

const std::vector<TSimStep>* TPbxProfile::Sequence(const QString& Key) const
{
    auto it = Sequences.find(Key);
    return it == Sequences.end() ? nullptr : &it->second;
}

namespace {

// The family that names the mode of a call state.
std::optional<TTapiFlagFamily> ModeFamily(DWORD State)
{
    switch (State) {
    case LINECALLSTATE_OFFERING:
        return TTapiFlagFamily::LINEOFFERINGMODE;
    case LINECALLSTATE_DIALTONE:
        return TTapiFlagFamily::LINEDIALTONEMODE;
    case LINECALLSTATE_BUSY:
        return TTapiFlagFamily::LINEBUSYMODE;
    case LINECALLSTATE_SPECIALINFO:
        return TTapiFlagFamily::LINESPECIALINFO;
    case LINECALLSTATE_CONNECTED:
        return TTapiFlagFamily::LINECONNECTEDMODE;
    case LINECALLSTATE_DISCONNECTED:
        return TTapiFlagFamily::LINEDISCONNECTMODE;
    default:
        return std::nullopt;
    }
}

// A number, or a name of the family (several names joined by "|").
bool ReadFlags(const QJsonValue& V, std::optional<TTapiFlagFamily> Family, DWORD& Out)
{
    if (V.isDouble()) {
        const double d = V.toDouble();
        if (d < 0 || d > 4294967295.0)
            return false;
        Out = static_cast<DWORD>(d);
        return true;
    }
    if (!V.isString() || !Family)
        return false;
    Out = 0;
    for (const QString& part : V.toString().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const DWORD bit = FlagValue(*Family, part.trimmed());
        if (!bit)
            return false;
        Out |= bit;
    }
    return true;
}

std::optional<TSimStep> ReadStep(const QJsonObject& O, QString& Error)
{
    TSimStep step;
    const QString role = O.value(QStringLiteral("role")).toString(QStringLiteral("call"));
    if (role == QLatin1String("call"))
        step.Role = TSimRole::Call;
    else if (role == QLatin1String("consult"))
        step.Role = TSimRole::Consult;
    else if (role == QLatin1String("conference"))
        step.Role = TSimRole::Conference;
    else {
        Error = QStringLiteral("unknown role \"%1\"").arg(role);
        return std::nullopt;
    }
    step.DelayMs = O.value(QStringLiteral("delayMs")).toInt(0);
    if (step.DelayMs < 0) {
        Error = QStringLiteral("negative delayMs");
        return std::nullopt;
    }
    if (O.value(QStringLiteral("reply")).toBool(false)) {
        step.Kind = TSimStep::Reply;
    } else if (O.contains(QStringLiteral("state"))) {
        step.Kind = TSimStep::CallState;
        if (!ReadFlags(O.value(QStringLiteral("state")), TTapiFlagFamily::LINECALLSTATE, step.Value)
            || !step.Value) {
            Error = QStringLiteral("bad state");
            return std::nullopt;
        }
        if (O.contains(QStringLiteral("mode"))
            && !ReadFlags(O.value(QStringLiteral("mode")), ModeFamily(step.Value), step.Mode)) {
            Error = QStringLiteral("bad mode");
            return std::nullopt;
        }
    } else if (O.contains(QStringLiteral("callInfo"))) {
        step.Kind = TSimStep::CallInfo;
        if (!ReadFlags(O.value(QStringLiteral("callInfo")), TTapiFlagFamily::LINECALLINFOSTATE,
                       step.Value)) {
            Error = QStringLiteral("bad callInfo");
            return std::nullopt;
        }
    } else if (O.contains(QStringLiteral("generate"))) {
        step.Kind = TSimStep::Generate;
        const QString g = O.value(QStringLiteral("generate")).toString();
        if (g == QLatin1String("DONE"))
            step.Value = LINEGENERATETERM_DONE;
        else if (g == QLatin1String("CANCEL"))
            step.Value = LINEGENERATETERM_CANCEL;
        else {
            Error = QStringLiteral("bad generate");
            return std::nullopt;
        }
    } else {
        Error = QStringLiteral("step without reply, state, callInfo or generate");
        return std::nullopt;
    }
    return step;
}

} // namespace

std::optional<TPbxProfile> TPbxProfile::FromJson(const QByteArray& Json, QString* Error)
{
    QString error;
    auto fail = [&](const QString& Why) -> std::optional<TPbxProfile> {
        if (Error)
            *Error = Why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(Json, &parseError);
    if (!doc.isObject())
        return fail(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                 : QStringLiteral("not an object"));
    const QJsonObject root = doc.object();
    TPbxProfile profile;
    profile.Name = root.value(QStringLiteral("name")).toString();
    if (profile.Name.isEmpty())
        return fail(QStringLiteral("no name"));
    const QJsonObject seqs = root.value(QStringLiteral("sequences")).toObject();
    for (auto it = seqs.begin(); it != seqs.end(); ++it) {
        if (!it.value().isArray())
            return fail(QStringLiteral("%1: not a list").arg(it.key()));
        std::vector<TSimStep> steps;
        for (const QJsonValue& v : it.value().toArray()) {
            if (!v.isObject())
                return fail(QStringLiteral("%1: step is not an object").arg(it.key()));
            auto step = ReadStep(v.toObject(), error);
            if (!step)
                return fail(QStringLiteral("%1: %2").arg(it.key(), error));
            steps.push_back(*step);
        }
        profile.Sequences[it.key()] = std::move(steps);
    }
    return profile;
}

TPbxProfile GenericPbxProfile()
{
    using S = TSimStep;
    const auto call = TSimRole::Call;
    const auto consult = TSimRole::Consult;
    const auto conf = TSimRole::Conference;
    TPbxProfile p;
    p.Name = QStringLiteral("Generic first party");
    p.Sequences = {
        {QStringLiteral("lineMakeCall"),
         {S::ReplyStep(), S::State(call, LINECALLSTATE_DIALING),
          S::State(call, LINECALLSTATE_RINGBACK)}},
        {QStringLiteral("lineAnswer"),
         {S::ReplyStep(), S::State(call, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)}},
        {QStringLiteral("lineDrop"), {S::ReplyStep(), S::State(call, LINECALLSTATE_IDLE)}},
        {QStringLiteral("lineHold"), {S::ReplyStep(), S::State(call, LINECALLSTATE_ONHOLD)}},
        {QStringLiteral("lineUnhold"),
         {S::ReplyStep(), S::State(call, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)}},
        {QStringLiteral("lineDial"),
         {S::ReplyStep(), S::State(call, LINECALLSTATE_PROCEEDING),
          S::State(call, LINECALLSTATE_RINGBACK)}},
        {QStringLiteral("lineBlindTransfer"), {S::ReplyStep(), S::State(call, LINECALLSTATE_IDLE)}},
        {QStringLiteral("lineGenerateDigits"),
         {S::ReplyStep(), TSimStep{S::Generate, call, LINEGENERATETERM_DONE, 0, 0}}},
        {QStringLiteral("lineSetupTransfer"),
         {S::ReplyStep(), S::State(call, LINECALLSTATE_ONHOLDPENDTRANSFER),
          S::State(consult, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL)}},
        {QStringLiteral("lineCompleteTransfer"),
         {S::ReplyStep(), S::State(consult, LINECALLSTATE_IDLE), S::State(call, LINECALLSTATE_IDLE)}},
        {QStringLiteral("lineCompleteTransfer.conference"),
         {S::ReplyStep(), S::State(call, LINECALLSTATE_CONFERENCED),
          S::State(consult, LINECALLSTATE_CONFERENCED),
          S::State(conf, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)}},
        {QStringLiteral("lineSetupConference"),
         {S::ReplyStep(), S::State(conf, LINECALLSTATE_ONHOLDPENDCONF),
          S::State(call, LINECALLSTATE_CONFERENCED),
          S::State(consult, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL)}},
        {QStringLiteral("lineAddToConference"),
         {S::ReplyStep(), S::State(consult, LINECALLSTATE_CONFERENCED),
          S::State(conf, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)}},
        {QStringLiteral("lineSwapHold"),
         {S::ReplyStep(), S::State(call, LINECALLSTATE_ONHOLD),
          S::State(consult, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)}},
        {QStringLiteral("offering"),
         {S::State(call, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE)}},
        {QStringLiteral("farEndAnswers"),
         {S::State(call, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)}},
        {QStringLiteral("farEndBusy"), {S::State(call, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION)}},
        {QStringLiteral("farEndHangsUp"),
         {S::State(call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL)}},
        {QStringLiteral("startedAtSet"),
         {S::State(call, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL)}},
    };
    return p;
}

TPbxProfile MeridianFirstPartyPbxProfile()
{
    using S = TSimStep;
    const auto call = TSimRole::Call;
    TPbxProfile p = GenericPbxProfile();
    p.Name = QStringLiteral("Meridian 1:st party");
    p.ReplyCarriesHandle = false;
    const std::vector<TSimStep> ended = {S::State(call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL),
                                         S::State(call, LINECALLSTATE_IDLE)};
    p.Sequences[QStringLiteral("lineMakeCall")] = {S::ReplyStep(),
                                                   S::State(call, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL),
                                                   S::State(call, LINECALLSTATE_DIALING),
                                                   S::State(call, LINECALLSTATE_PROCEEDING),
                                                   S::State(call, LINECALLSTATE_RINGBACK)};
    std::vector<TSimStep> drop = {S::ReplyStep()};
    drop.insert(drop.end(), ended.begin(), ended.end());
    p.Sequences[QStringLiteral("lineDrop")] = drop;
    p.Sequences[QStringLiteral("farEndHangsUp")] = ended;
    p.DigitMs = MeridianDigitMs;
    const auto consult = TSimRole::Consult;
    const auto conf = TSimRole::Conference;
    const DWORD held = LINECALLSTATE_ONHOLD | LINECALLSTATE_ONHOLDPENDTRANSFER | LINECALLSTATE_ONHOLDPENDCONF;
    const DWORD connected = LINECALLSTATE_CONNECTED;
    const DWORD reached = LINECALLSTATE_CONNECTED | LINECALLSTATE_RINGBACK | LINECALLSTATE_BUSY | LINECALLSTATE_PROCEEDING;
    const DWORD notIdle = 0xFFFFFFFFu & ~DWORD(LINECALLSTATE_IDLE);
    p.RequiredStates = {
        {QStringLiteral("lineAnswer"), {{call, LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED}}},
        {QStringLiteral("lineDrop"), {{call, notIdle}}},
        {QStringLiteral("lineHold"), {{call, connected}}},
        {QStringLiteral("lineUnhold"), {{call, held}}},
        {QStringLiteral("lineDial"),
         {{call, LINECALLSTATE_DIALTONE | LINECALLSTATE_DIALING | LINECALLSTATE_PROCEEDING | LINECALLSTATE_RINGBACK
                     | LINECALLSTATE_CONNECTED}}},
        {QStringLiteral("lineBlindTransfer"), {{call, connected}}},
        {QStringLiteral("lineSetupTransfer"), {{call, connected}}},
        {QStringLiteral("lineCompleteTransfer"), {{call, held}, {consult, reached}}},
        {QStringLiteral("lineSetupConference"), {{call, connected}}},
        {QStringLiteral("lineAddToConference"), {{conf, held | connected}, {consult, reached | held}}},
        {QStringLiteral("lineSwapHold"), {{call, connected}, {consult, held}}},
    };
    return p;
}

namespace {

std::mutex& ProfilesLock()
{
    static std::mutex lock;
    return lock;
}

std::map<QString, TPbxProfile>& Profiles()
{
    static std::map<QString, TPbxProfile> profiles = [] {
        std::map<QString, TPbxProfile> m;
        TPbxProfile generic = GenericPbxProfile();
        m.emplace(generic.Name, generic);
        TPbxProfile meridian = MeridianFirstPartyPbxProfile();
        m.emplace(meridian.Name, meridian);
        return m;
    }();
    return profiles;
}

} // namespace

void RegisterPbxProfile(const TPbxProfile& Profile)
{
    std::lock_guard<std::mutex> guard(ProfilesLock());
    Profiles()[Profile.Name] = Profile;
}

std::optional<TPbxProfile> FindPbxProfile(const QString& Name)
{
    std::lock_guard<std::mutex> guard(ProfilesLock());
    auto it = Profiles().find(Name);
    if (it == Profiles().end())
        return std::nullopt;
    return it->second;
}

QStringList PbxProfileNames()
{
    std::lock_guard<std::mutex> guard(ProfilesLock());
    QStringList names;
    for (const auto& [name, profile] : Profiles())
        names << name;
    return names;
}

} // namespace tapi
