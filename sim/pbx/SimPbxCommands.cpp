/*
 * Drives a simulated telephone exchange by lines of text and describes the provider types it can
 * appear as. Execute splits a line into words, takes the first as the verb, calls the exchange
 * behind FPbx and returns a reply that starts with "ok" or "error". Calls are named by their
 * numeric handles, which offer, at-set, last and calls print and the call commands take back. The
 * provider lookups read a constant table and do not touch the exchange.
 */
#include "sim/pbx/SimPbxCommands.h"

#include "platform/tapi/TapiFlagNames.h"

#include <array>

namespace simpbx {

namespace {

struct TType {
    const char* Provider;
    const char* Profile;
    const char* ProviderInfo;
};

// The order here is the order of ProviderNames. Only the first row has a profile that differs from
// its provider name. The size must follow the number of rows: too small does not compile, too
// large leaves rows of null pointers.
constexpr std::array<TType, 11> Types = {{
    {"Meridian 1:st party MCA", "Meridian 1:st party", "Desktop TAPI SP for MCA"},
    {"Meridian 1:st party CTIA", "Meridian 1:st party CTIA", "Desktop TAPI SP for CTIA"},
    {"Meridian 3:rd party", "Meridian 3:rd party", "Meridian Link SP"},
    {"Communication Server 1000", "Communication Server 1000", "Meridian Link SP"},
    {"MD110 1:st party", "MD110 1:st party", "MD110 TSPI"},
    {"MD110 3:rd party", "MD110 3:rd party", "Ericsson ApplicationLink"},
    {"MD110 Mobile Extension", "MD110 Mobile Extension", "Ericsson ApplicationLink"},
    {"Centrex 1:st party", "Centrex 1:st party", "Norvane Kelbrin"},
    {"Alcatel 3:rd party", "Alcatel 3:rd party", "Alcatel TAPI Service Provider"},
    {"Cisco IP", "Cisco IP", "Cisco IP PBX Service Provider"},
    {"dApc", "dApc", "dAnswer - TAPI service"},
}};

// The match is exact, including case. The pointer leads into the constant table and stays valid;
// null means unknown, which the lookups below turn into an empty string.
const TType* Find(const QString& Provider)
{
    for (const TType& t : Types)
        if (Provider == QLatin1String(t.Provider))
            return &t;
    return nullptr;
}

// Base 0 accepts decimal, 0x for hex and a leading 0 for octal, so "0x10" is 16 and "010" is 8.
// Zero is refused as a handle, and Call is 0 whenever this returns false.
bool Handle(const QString& Text, tapi::HCALL& Call)
{
    bool ok = false;
    Call = Text.toUInt(&ok, 0);
    return ok && Call != 0;
}

// With nothing to add the reply is "ok" without a trailing space, as for calls when there are
// none.
QString Ok(const QString& Rest = QString())
{
    return Rest.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + Rest;
}

QString Error(const QString& Why)
{
    return QStringLiteral("error ") + Why;
}

} // namespace

QStringList ProviderNames()
{
    QStringList names;
    for (const TType& t : Types)
        names << QString::fromLatin1(t.Provider);
    return names;
}

QString ProfileOf(const QString& Provider)
{
    const TType* t = Find(Provider);
    return t ? QString::fromLatin1(t->Profile) : QString();
}

QString ProviderInfoOf(const QString& Provider)
{
    const TType* t = Find(Provider);
    return t ? QString::fromLatin1(t->ProviderInfo) : QString();
}

QString RequestLine(const tapi::TSimRequest& R)
{
    // Negative results are shown as eight hex digits in two's complement, so -1 becomes
    // 0xffffffff; others are decimal. Without arguments two spaces stand before the arrow.
    return R.Function + QLatin1Char(' ') + R.Args.join(QLatin1Char(' ')) + QStringLiteral(" -> ") +
           (R.Result < 0 ? QStringLiteral("0x%1").arg(quint32(R.Result), 8, 16, QLatin1Char('0')) : QString::number(R.Result));
}

QString TSimPbxCommands::Execute(const QString& Line)
{
    // Runs of spaces count as one, so a caller name with double spaces is rejoined with single
    // ones.
    const QStringList w = Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return Error(QStringLiteral("empty command"));
    const QString verb = w[0];
    tapi::HCALL call = 0;
    if (verb == QLatin1String("offer")) {
        tapi::TSimOffer offer;
        offer.CallerId = w.value(1);
        // All words after the number form the name: "offer 123 Test Caller" gives the number 123
        // and the name "Test Caller". Missing words leave the fields empty.
        offer.CallerName = w.mid(2).join(QLatin1Char(' '));
        return Ok(QString::number(FPbx->OfferCall(offer)));
    }
    if (verb == QLatin1String("at-set"))
        return Ok(QString::number(FPbx->StartCallAtSet(w.value(1))));
    if (verb == QLatin1String("answer") || verb == QLatin1String("busy") || verb == QLatin1String("hangup")) {
        // The order matters: the size check guards w[1], and Handle fills call before its state is
        // asked for. State 0 counts as no such call.
        if (w.size() != 2 || !Handle(w[1], call) || FPbx->CallState(call) == 0)
            return Error(QStringLiteral("no such call"));
        if (verb == QLatin1String("answer"))
            FPbx->FarEndAnswers(call);
        else if (verb == QLatin1String("busy"))
            FPbx->FarEndBusy(call);
        else
            FPbx->FarEndHangsUp(call);
        return Ok();
    }
    if (verb == QLatin1String("state")) {
        if (w.size() != 3 || !Handle(w[1], call) || FPbx->CallState(call) == 0)
            return Error(QStringLiteral("no such call"));
        bool number = false;
        // The state may be a number or a flag name; the name is looked up only if the word is not
        // a number. Zero from either way is refused.
        tapi::DWORD state = w[2].toUInt(&number, 0);
        if (!number)
            state = tapi::FlagValue(tapi::TTapiFlagFamily::LINECALLSTATE, w[2]);
        if (state == 0)
            return Error(QStringLiteral("no such call state"));
        FPbx->SetCallState(call, state);
        return Ok();
    }
    if (verb == QLatin1String("out-of-service")) {
        FPbx->LineOutOfService();
        return Ok();
    }
    if (verb == QLatin1String("in-service")) {
        FPbx->LineBackInService();
        return Ok();
    }
    if (verb == QLatin1String("last"))
        return Ok(QString::number(FPbx->LastCall()));
    if (verb == QLatin1String("calls")) {
        QStringList calls;
        // Each entry is the decimal handle, a colon and the state's name, so the handle can be
        // passed back to the other commands.
        for (tapi::HCALL c : FPbx->Calls())
            calls << QStringLiteral("%1:%2").arg(c).arg(
                         tapi::FlagWordText(tapi::TTapiFlagFamily::LINECALLSTATE, FPbx->CallState(c)));
        return Ok(calls.join(QLatin1Char(' ')));
    }
    // With the wrong number of words, count and wait fall through to the unknown-command error at
    // the end.
    if (verb == QLatin1String("count") && w.size() == 2)
        return Ok(QString::number(FPbx->CountRequests(w[1])));
    if (verb == QLatin1String("wait") && w.size() >= 2) {
        // Without further words this waits for one request and up to 10 seconds; the caller is
        // held for that time.
        const int count = w.size() > 2 ? w[2].toInt() : 1;
        const int ms = w.size() > 3 ? w[3].toInt() : 10000;
        return FPbx->WaitForRequests(w[1], count, ms) ? Ok() : Error(QStringLiteral("timeout"));
    }
    if (verb == QLatin1String("requests")) {
        // Here the reply has several lines: "ok" alone on the first, then one line for each
        // recorded request.
        QStringList lines{QStringLiteral("ok")};
        for (const tapi::TSimRequest& r : FPbx->Requests())
            lines << RequestLine(r);
        return lines.join(QLatin1Char('\n'));
    }
    if (verb == QLatin1String("joined"))
        return Ok(FPbx->JoinedFarEnds().join(QLatin1Char(' ')));
    return Error(QStringLiteral("unknown command ") + verb);
}

} // namespace simpbx
