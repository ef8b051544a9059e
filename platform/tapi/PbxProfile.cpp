/*
 * Describes how simulated telephone exchanges respond to TAPI requests and events, and keeps these
 * profiles in a registry by name. A profile maps a request or event to an ordered list of steps,
 * and adds timings, switches and the call states that requests need. Two profiles are built in
 * code; the others are read from JSON resources, where each may start as a copy of an earlier one
 * and override parts of it. The registry fills itself on first use under one lock, and lookups
 * hand out copies, so callers never refer into the shared map.
 */
#include "platform/tapi/PbxProfile.h"
#include "platform/tapi/TapiFlagNames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>
#include <stdexcept>

namespace tapi {

// The pointer leads into this profile and is valid only as long as the profile and its entry are.
// Null means the key has no sequence, which differs from a sequence that is present but empty.
const std::vector<TSimStep>* TPbxProfile::Sequence(const QString& Key) const
{
    auto it = Sequences.find(Key);
    return it == Sequences.end() ? nullptr : &it->second;
}

namespace {

// The family that names the mode of a call state.
std::optional<TTapiFlagFamily> ModeFamily(DWORD State)
{
    // The whole value is compared, so a number that combines two state bits has no family here.
    // The mode of such a state, or of one without modes such as ringback, can then only be given
    // as a number.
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
    // Numbers are accepted whatever the family, even without one. The range is checked before the
    // cast because converting a double outside the range of DWORD is undefined; a fraction is cut
    // off.
    if (V.isDouble()) {
        const double d = V.toDouble();
        if (d < 0 || d > 4294967295.0)
            return false;
        Out = static_cast<DWORD>(d);
        return true;
    }
    if (!V.isString() || !Family)
        return false;
    // An unknown name has the value 0 and fails the whole text, and Out may then hold the bits of
    // the names before it. An empty text succeeds with 0, so a caller that needs at least one flag
    // has to test for that itself.
    Out = 0;
    for (const QString& part : V.toString().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const DWORD bit = FlagValue(*Family, part.trimmed());
        if (!bit)
            return false;
        Out |= bit;
    }
    return true;
}

// Reads one step of a sequence. Its kind is that of the first key found in the order reply, state,
// callInfo, generate, devSpecific; further kind keys in the same object are ignored. Error is set
// only when nothing is returned.
std::optional<TSimStep> ReadStep(const QJsonObject& O, QString& Error)
{
    TSimStep step;
    // A role that is missing or is not a string counts as "call"; only an unknown string is
    // refused.
    const QString role = O.value(QStringLiteral("role")).toString(QStringLiteral("call"));
    if (role == QLatin1String("call"))
        step.Role = TSimRole::Call;
    else if (role == QLatin1String("consult"))
        step.Role = TSimRole::Consult;
    else if (role == QLatin1String("conference"))
        step.Role = TSimRole::Conference;
    else if (role == QLatin1String("new"))
        step.Role = TSimRole::New;
    else {
        Error = QStringLiteral("unknown role \"%1\"").arg(role);
        return std::nullopt;
    }
    // A delay that is missing or not a whole number becomes 0, while a negative one is an error.
    step.DelayMs = O.value(QStringLiteral("delayMs")).toInt(0);
    if (step.DelayMs < 0) {
        Error = QStringLiteral("negative delayMs");
        return std::nullopt;
    }
    // The value is tested and not the mere presence of the key, so "reply": false falls through to
    // the other kinds.
    if (O.value(QStringLiteral("reply")).toBool(false)) {
        step.Kind = TSimStep::Reply;
    } else if (O.contains(QStringLiteral("state"))) {
        step.Kind = TSimStep::CallState;
        // A state of 0 reads without error but names no state, so it is refused separately.
        if (!ReadFlags(O.value(QStringLiteral("state")), TTapiFlagFamily::LINECALLSTATE, step.Value)
            || !step.Value) {
            Error = QStringLiteral("bad state");
            return std::nullopt;
        }
        // The state must be read before the mode, because its value selects the family in which
        // the mode's names are looked up. Without a "mode" key step.Mode keeps its default.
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
    } else if (O.contains(QStringLiteral("devSpecific"))) {
        step.Kind = TSimStep::DevSpecific;
        // Anything but an array converts to an empty one and so fails the size check as well. The
        // three entries go to Value, Mode and Param3 in that order, and an entry that is not a
        // number counts as 0.
        const QJsonArray params = O.value(QStringLiteral("devSpecific")).toArray();
        if (params.size() != 3) {
            Error = QStringLiteral("bad devSpecific");
            return std::nullopt;
        }
        step.Value = DWORD(params[0].toDouble());
        step.Mode = DWORD(params[1].toDouble());
        step.Param3 = DWORD(params[2].toDouble());
    } else {
        Error = QStringLiteral("step without reply, state, callInfo, generate or devSpecific");
        return std::nullopt;
    }
    return step;
}

} // namespace

namespace {

// Declared ahead because FromJson uses it before its definition. The possible bases come in as an
// argument, so the same reader works both for callers and while the registry itself is still being
// filled.
std::optional<TPbxProfile> ReadProfile(const QByteArray& Json, const std::map<QString, TPbxProfile>& Known, QString* Error);

} // namespace

std::optional<TPbxProfile> TPbxProfile::FromJson(const QByteArray& Json, QString* Error)
{
    // Takes a copy of the registry through the public functions, each of which locks and unlocks
    // by itself. The lock is not held around the loop, since a std::mutex must not be locked twice
    // by one thread.
    std::map<QString, TPbxProfile> known;
    for (const QString& name : PbxProfileNames())
        if (auto p = FindPbxProfile(name))
            known.emplace(name, *p);
    return ReadProfile(Json, known, Error);
}

namespace {

// A missing key leaves Out alone, so the names of the base stay in force. A list replaces them
// all, and an empty list clears them; a JSON null is not a missing key and is refused.
bool ReadNames(const QJsonValue& V, QStringList& Out)
{
    if (V.isUndefined())
        return true;
    if (!V.isArray())
        return false;
    Out.clear();
    for (const QJsonValue& n : V.toArray()) {
        if (!n.isString())
            return false;
        Out << n.toString();
    }
    return true;
}

// Unlike a step's role, "new" is not accepted here, so a requiredStates rule that uses it fails
// the profile.
std::optional<TSimRole> RoleOf(const QString& Role)
{
    if (Role == QLatin1String("call"))
        return TSimRole::Call;
    if (Role == QLatin1String("consult"))
        return TSimRole::Consult;
    if (Role == QLatin1String("conference"))
        return TSimRole::Conference;
    return std::nullopt;
}

std::optional<TPbxProfile> ReadProfile(const QByteArray& Json, const std::map<QString, TPbxProfile>& Known, QString* Error)
{
    QString error;
    // The caller may pass no Error, so each failure goes through here. The local error above only
    // collects the text of ReadStep, so that the key of the sequence can be put in front of it.
    auto fail = [&](const QString& Why) -> std::optional<TPbxProfile> {
        if (Error)
            *Error = Why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(Json, &parseError);
    // Two failures meet here: text that is not JSON gives the parser's message, while valid JSON
    // such as a list gives "not an object".
    if (!doc.isObject())
        return fail(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                 : QStringLiteral("not an object"));
    const QJsonObject root = doc.object();
    TPbxProfile profile;
    if (root.contains(QStringLiteral("base"))) {
        // A base must already be in Known, which makes the order of loading matter and rules out
        // profiles that build on each other in a circle.
        auto base = Known.find(root.value(QStringLiteral("base")).toString());
        if (base == Known.end())
            return fail(QStringLiteral("unknown base \"%1\"").arg(root.value(QStringLiteral("base")).toString()));
        // The whole base is copied first; from here on, a key that is present overrides its field
        // and one that is absent keeps the inherited value.
        profile = base->second;
    }
    // Assigned even when the key is missing, so the base's name is never inherited. Otherwise a
    // profile without a name would be stored over its own base.
    profile.Name = root.value(QStringLiteral("name")).toString();
    if (profile.Name.isEmpty())
        return fail(QStringLiteral("no name"));
    if (root.contains(QStringLiteral("digitMs"))) {
        // The default of -1 turns a value that is not a whole number into a refusal; 0 is allowed.
        profile.DigitMs = root.value(QStringLiteral("digitMs")).toInt(-1);
        if (profile.DigitMs < 0)
            return fail(QStringLiteral("bad digitMs"));
    }
    if (root.contains(QStringLiteral("replyCarriesHandle")))
        profile.ReplyCarriesHandle = root.value(QStringLiteral("replyCarriesHandle")).toBool();
    if (root.contains(QStringLiteral("freesUnconnectedOutgoing")))
        profile.FreesUnconnectedOutgoing = root.value(QStringLiteral("freesUnconnectedOutgoing")).toBool();
    if (root.contains(QStringLiteral("recallMs"))) {
        profile.RecallMs = root.value(QStringLiteral("recallMs")).toInt(-1);
        if (profile.RecallMs < 0)
            return fail(QStringLiteral("bad recallMs"));
    }
    // Pairs each JSON key with the member it sets. Only a key that is present is applied, so false
    // can switch off what the base switched on; a value that is not a boolean also reads as false.
    for (const auto& [key, field] : {std::pair{"reconnectsHeld", &TPbxProfile::ReconnectsHeld},
                                     std::pair{"holdsConnectedOnMakeCall", &TPbxProfile::HoldsConnectedOnMakeCall},
                                     std::pair{"refusesConsultDropWhileDialling", &TPbxProfile::RefusesConsultDropWhileDialling},
                                     std::pair{"ownership", &TPbxProfile::Ownership}})
        if (root.contains(QLatin1String(key)))
            profile.*field = root.value(QLatin1String(key)).toBool();
    if (root.contains(QStringLiteral("dialToneTimeoutMs"))) {
        profile.DialToneTimeoutMs = root.value(QStringLiteral("dialToneTimeoutMs")).toInt(-1);
        if (profile.DialToneTimeoutMs < 0)
            return fail(QStringLiteral("bad dialToneTimeoutMs"));
    }
    if (root.contains(QStringLiteral("offeredMediaMode"))) {
        // Here 0 is refused too, unlike in the timings above.
        const int mode = root.value(QStringLiteral("offeredMediaMode")).toInt(-1);
        if (mode <= 0)
            return fail(QStringLiteral("bad offeredMediaMode"));
        profile.OfferedMediaMode = DWORD(mode);
    }
    if (!ReadNames(root.value(QStringLiteral("unavailable")), profile.Unavailable))
        return fail(QStringLiteral("unavailable: not a list of names"));
    if (!ReadNames(root.value(QStringLiteral("refusedWhileOtherConnected")), profile.RefusedWhileOtherConnected))
        return fail(QStringLiteral("refusedWhileOtherConnected: not a list of names"));
    // If the key is missing the object is empty, the loop does nothing and the inherited rules
    // remain.
    const QJsonObject rules = root.value(QStringLiteral("requiredStates")).toObject();
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        TSimStateRule rule;
        const QJsonObject roles = it.value().toObject();
        for (auto r = roles.begin(); r != roles.end(); ++r) {
            const auto role = RoleOf(r.key());
            DWORD states = 0;
            if (!role || !ReadFlags(r.value(), TTapiFlagFamily::LINECALLSTATE, states) || !states)
                return fail(QStringLiteral("requiredStates %1: bad rule").arg(it.key()));
            rule[*role] = states;
        }
        // A rule replaces the inherited one for the same request as a whole. If the base asks for
        // states of call and consult and the new rule names only call, nothing is required of
        // consult any more; rules for other requests stay.
        profile.RequiredStates[it.key()] = rule;
    }
    const QJsonObject seqs = root.value(QStringLiteral("sequences")).toObject();
    for (auto it = seqs.begin(); it != seqs.end(); ++it) {
        if (!it.value().isArray())
            return fail(QStringLiteral("%1: not a list").arg(it.key()));
        std::vector<TSimStep> steps;
        for (const QJsonValue& v : it.value().toArray()) {
            if (!v.isObject())
                return fail(QStringLiteral("%1: step is not an object").arg(it.key()));
            // The message is joined with the key, for example "lineDrop: negative delayMs".
            auto step = ReadStep(v.toObject(), error);
            if (!step)
                return fail(QStringLiteral("%1: %2").arg(it.key(), error));
            steps.push_back(*step);
        }
        // The new list takes the place of the inherited one and is not appended to it. An empty
        // list is stored as well, and Sequence then returns an empty list instead of null.
        profile.Sequences[it.key()] = std::move(steps);
    }
    return profile;
}

} // namespace

// The plain profile that others build on. It sets only a name and sequences, so timings, switches
// and required states keep the defaults of TPbxProfile.
TPbxProfile GenericPbxProfile()
{
    using S = TSimStep;
    const auto call = TSimRole::Call;
    const auto consult = TSimRole::Consult;
    const auto conf = TSimRole::Conference;
    TPbxProfile p;
    p.Name = QStringLiteral("Generic first party");
    // Keys beginning with "line" are requests, and their sequences open with a reply step. The
    // remaining keys are events that no request started, such as the far end hanging up, so they
    // have state steps only. The ".conference" variant ends with both calls joined and the
    // conference connected, where the plain transfer ends with both calls idle.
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
    // Starts from the generic profile, so sequences not assigned below, such as lineHold and
    // lineSetupTransfer, stay as they are there.
    TPbxProfile p = GenericPbxProfile();
    p.Name = QStringLiteral("Meridian 1:st party");
    p.ReplyCarriesHandle = false;
    // A call ends in two steps here, disconnected and then idle. The generic profile goes straight
    // to idle on a drop and stops at disconnected when the far end hangs up.
    const std::vector<TSimStep> ended = {S::State(call, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL),
                                         S::State(call, LINECALLSTATE_IDLE)};
    // Passes through dial tone and proceeding as well, where the generic sequence has only dialing
    // and ringback after the reply.
    p.Sequences[QStringLiteral("lineMakeCall")] = {S::ReplyStep(),
                                                   S::State(call, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL),
                                                   S::State(call, LINECALLSTATE_DIALING),
                                                   S::State(call, LINECALLSTATE_PROCEEDING),
                                                   S::State(call, LINECALLSTATE_RINGBACK)};
    // The request needs a reply before the shared ending; the far end's hang-up is an event and
    // uses the ending alone.
    std::vector<TSimStep> drop = {S::ReplyStep()};
    drop.insert(drop.end(), ended.begin(), ended.end());
    p.Sequences[QStringLiteral("lineDrop")] = drop;
    p.Sequences[QStringLiteral("farEndHangsUp")] = ended;
    p.DigitMs = MeridianDigitMs;
    const auto consult = TSimRole::Consult;
    const auto conf = TSimRole::Conference;
    // Each call state is one bit, so a single mask can name several acceptable states; a call on
    // hold may be in any of these three.
    const DWORD held = LINECALLSTATE_ONHOLD | LINECALLSTATE_ONHOLDPENDTRANSFER | LINECALLSTATE_ONHOLDPENDCONF;
    const DWORD connected = LINECALLSTATE_CONNECTED;
    // Includes ringback, busy and proceeding, so a consultation call counts before anyone has
    // answered it.
    const DWORD reached = LINECALLSTATE_CONNECTED | LINECALLSTATE_RINGBACK | LINECALLSTATE_BUSY | LINECALLSTATE_PROCEEDING;
    // LINECALLSTATE_IDLE is 1, so the mask is 0xFFFFFFFE: every bit but idle.
    const DWORD notIdle = 0xFFFFFFFFu & ~DWORD(LINECALLSTATE_IDLE);
    p.RefusedWhileOtherConnected = {QStringLiteral("lineUnhold"), QStringLiteral("lineAnswer")};
    // Rules exist per request and per role. lineCompleteTransfer, for instance, wants the first
    // call held and the consultation call reached, which fits what lineSetupTransfer leads to.
    // lineMakeCall and lineGenerateDigits have no entry.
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

// A static inside a function is built on first use, and by one thread only, so the lock works even
// when it is needed during the start-up of other static objects.
std::mutex& ProfilesLock()
{
    static std::mutex lock;
    return lock;
}

// Call this only with ProfilesLock held, and do not let the reference outlive the lock. The
// initializer runs once, at the first call; if it throws, the map stays unbuilt and the next call
// tries again.
std::map<QString, TPbxProfile>& Profiles()
{
    static std::map<QString, TPbxProfile> profiles = [] {
        std::map<QString, TPbxProfile> m;
        // The two profiles built in code go in first, so that the JSON files can name them as
        // their base.
        TPbxProfile generic = GenericPbxProfile();
        m.emplace(generic.Name, generic);
        TPbxProfile meridian = MeridianFirstPartyPbxProfile();
        m.emplace(meridian.Name, meridian);
        // The compiled-in profiles, each on a profile named before it.
        for (const char* file : {"MeridianCTIA.json", "Meridian3rd.json", "CS1000.json", "MD1101st.json", "MD1103rd.json",
                                 "MD1103rdMobX.json", "Centrex.json",
                                 "Alcatel3rd.json", "dApc.json", "CiscoIP.json"}) {
            QFile f(QStringLiteral(":/tapi/profiles/") + QString::fromLatin1(file));
            QString error;
            std::optional<TPbxProfile> p;
            // The growing map m is passed as the known profiles. FromJson cannot be used here: it
            // would ask the registry that is just being built and lock a mutex this thread already
            // holds.
            if (f.open(QIODevice::ReadOnly))
                p = ReadProfile(f.readAll(), m, &error);
            // A resource that does not open ends here too, with error still empty. These files are
            // part of the program, so a bad one is a programming error and not a condition to
            // carry on from.
            if (!p)
                throw std::logic_error(QStringLiteral("profile %1: %2").arg(QString::fromLatin1(file), error).toStdString());
            // Stored before the next file is read, so that file can already use it as a base. A
            // name that occurs twice keeps the later profile.
            m[p->Name] = *p;
        }
        return m;
    }();
    return profiles;
}

} // namespace

void RegisterPbxProfile(const TPbxProfile& Profile)
{
    std::lock_guard<std::mutex> guard(ProfilesLock());
    // The built-in profiles are loaded before the assignment takes effect, so a registered profile
    // replaces a built-in one of the same name. Profiles that were derived from the old one
    // earlier hold their own copy and do not change.
    Profiles()[Profile.Name] = Profile;
}

std::optional<TPbxProfile> FindPbxProfile(const QString& Name)
{
    std::lock_guard<std::mutex> guard(ProfilesLock());
    auto it = Profiles().find(Name);
    if (it == Profiles().end())
        return std::nullopt;
    // Returns a copy made under the lock, so a later registration under the same name does not
    // alter what the caller holds.
    return it->second;
}

QStringList PbxProfileNames()
{
    std::lock_guard<std::mutex> guard(ProfilesLock());
    QStringList names;
    // The map is ordered by its key, so the names come out sorted and not in the order of
    // registration.
    for (const auto& [name, profile] : Profiles())
        names << name;
    return names;
}

} // namespace tapi
