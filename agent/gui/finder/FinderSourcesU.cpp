/*
 * Keeps a state record for each directory source and turns the sources' numeric result codes into
 * the texts and severities that the finder shows. A search passes through StartSearch, AddHits for
 * the parts of a reply, and Final or PresenceFinal for a source's last reply; SearchDone then
 * releases whatever is still busy. The records and the busy set describe the same progress, so a
 * final reply changes both. LastError outlives a search, which is how a repeated failure is
 * recognised and not announced again. Comparisons with ssHide rely on the order of the state enum.
 */
#include "agent/gui/finder/FinderSourcesU.h"

namespace
{

// The placeholder takes a number that callers derive from the result code, so code 3 ends in
// [14043].
const QString NotResponding =
    QStringLiteral("The presence system is not responding. \r\nThe search failed. [%1]");

TSearchError Error(const QString& Text)
{
    return {Text, svError};
}

// Open must end with the opening parenthesis that is closed here: "Unknown error (" with code 7
// becomes "Unknown error (7).".
QString Coded(const QString& Open, int Code)
{
    return Open + QString::number(Code) + QStringLiteral(").");
}

// dsAD is left out although dsOCS is in: a directory request alone does not make PresenceBusy
// true.
bool IsPresenceSource(TPersonDataSource S)
{
    return S == dsAgent || S == dsOCS || S == dsMarvin || S == dsCmg || S == dsTelepo;
}

} // namespace

// An empty result with svNone means there is nothing to report. Some positive codes give it too,
// and Final then treats the reply as a success.
TSearchError SearchErrorText(TPersonDataSource Source, int Code, bool DirectoryChosen)
{
    if (Code <= 0)
        return {};
    const QString unknown = QStringLiteral("Unknown error (");
    switch (Source) {
    case dsAgent: {
        // The code is the index. A null entry falls through to the unknown-error text, and a text
        // ending in "(" gets the code appended: 2 gives "The subarea does not exist.", 7 gives
        // "Invalid logic operator (7).".
        static const char* const texts[] = {nullptr,
                                            nullptr,
                                            "The subarea does not exist.",
                                            "The group does not exist.",
                                            "The skill does not exist.",
                                            "The queue/waiting list does not exist.",
                                            "Invalid selection criteria (",
                                            "Invalid logic operator (",
                                            "Invalid search operators (",
                                            "Max 20 keys in search criteria (",
                                            "Duplicate fields (",
                                            "Invalid field name (",
                                            nullptr,
                                            "Invalid search text ("};
        // These two codes are silent. They must be caught before the lookup, because 12 is a null
        // entry and 101 lies past the table, so both would end as unknown errors.
        if (Code == 12 || Code == 101)
            return {};
        // The bound is the table's length and must change with it. Code is at least 1 here, so the
        // index cannot be negative.
        if (Code < 14 && texts[Code]) {
            const QString t = QString::fromLatin1(texts[Code]);
            return Error(t.endsWith(QLatin1Char('(')) ? Coded(t, Code) : t);
        }
        return Error(Coded(unknown, Code));
    }
    case dsPhoneBook: {
        // The numbering differs from the agents' table: 3 is the logic operator here, and 8 is the
        // silent gap. Each text ends in "(", so the code is appended without a test.
        static const char* const texts[] = {nullptr,
                                            nullptr,
                                            "Invalid search text (",
                                            "Invalid logic operator (",
                                            "Invalid search operators (",
                                            "Max 20 keys in search criteria (",
                                            "Duplicate fields (",
                                            "Invalid field name (",
                                            nullptr,
                                            "Invalid phone book id list ("};
        if (Code == 8 || Code == 101)
            return {};
        if (Code < 10 && texts[Code])
            return Error(Coded(QString::fromLatin1(texts[Code]), Code));
        return Error(Coded(unknown, Code));
    }
    case dsAD:
    case dsOCS:
        // Codes 2 to 5 become 14042 to 14045.
        if (Code >= 2 && Code <= 5)
            return Error(NotResponding.arg(14040 + Code));
        if (Code == 6)
            return Error(QStringLiteral(
                "You are not logged in to Lync. \r\nNo presence information is received. [14046]"));
        return Error(Coded(unknown, Code));
    case dsMarvin:
    case dsCmg:
    case dsTelepo:
        if (Code >= 2 && Code <= 4)
            return Error(NotResponding.arg(14040 + Code));
        // Code 5 leaves the 14040 series: dsMarvin reports 14052, the other two sources 14055.
        if (Code == 5)
            return Error(NotResponding.arg(Source == dsMarvin ? 14052 : 14055));
        // The same code has two meanings: with a chosen directory the id of that directory is at
        // fault, otherwise the user's own. Final raises InvalidMarvinId in the second case only.
        if (Source == dsMarvin && Code == 7)
            return Error(DirectoryChosen
                             ? QStringLiteral(
                                   "The Marvin id for this directory is not correctly configured. \r\nPlease "
                                   "start application again. If the problem remains please contact "
                                   "\r\nyour system administrator and report error code [14065]")
                             : QStringLiteral(
                                   "Your Marvin id is not correctly configured. You will not be able to see "
                                   "presence for other users or to send messages, and your presence in "
                                   "Marvin will not be automatically updated from Ixo Vazad. [14053]"));
        if (Source == dsCmg && Code == 7)
            return Error(QStringLiteral(
                "Your CMG id is not correctly configured. You will not be able to see presence "
                "for other users, and your presence in CMG will not be automatically updated "
                "from Ixo Vazad. [14057]"));
        if (Source == dsCmg && Code == 9)
            return Error(QStringLiteral(
                "The search directory is unknown. Try to specify a valid directory name. [14062]"));
        if (Source == dsTelepo) {
            if (Code == 8)
                return Error(QStringLiteral("The search failed due to invalid configuration. [14076]"));
            // This is the one result with svWarning. Final therefore counts the search as
            // successful and keeps the text as the source's WarningText.
            if (Code == 10)
                return {QStringLiteral("The data in the search result may be old or incomplete. [14068]"),
                        svWarning};
            if (Code == 11)
                return Error(QStringLiteral("The search failed due to invalid configuration. [14069]"));
            if (Code == 12)
                return Error(
                    QStringLiteral("Phonetic search is not enabled. The search in Plenara failed. [14075]"));
        }
        return Error(Coded(unknown, Code));
    // Sources without a case of their own, such as dsDomain, are named by their enum number.
    default:
        return Error(QStringLiteral("Unknow error (%1) from source (%2).").arg(Code).arg(int(Source)));
    }
}

QString HitText(int Count)
{
    if (Count <= 0)
        return QStringLiteral("No matches");
    if (Count == 1)
        return QStringLiteral("One match");
    return QStringLiteral("%1 matches").arg(Count);
}

// Hidden sources are included, so passing this set back to SetSources changes no state.
TPersonDataSources TFinderSources::GetSources() const
{
    TPersonDataSources out;
    for (int s = 0; s < Count; ++s)
        if (FStates[s].Search != ssNone)
            out.Include(TPersonDataSource(s));
    return out;
}

// A source that was already in use keeps its state, even a hidden or failed one. Hit counts and
// LastError are not touched.
void TFinderSources::SetSources(const TPersonDataSources& Sources)
{
    for (int s = 0; s < Count; ++s) {
        auto& st = FStates[s];
        if (!Sources.Contains(TPersonDataSource(s)))
            st.Search = ssNone;
        else if (st.Search == ssNone)
            st.Search = ssOkay;
    }
}

void TFinderSources::FitToFilter(bool FilterChecked, bool DirectoryChosen)
{
    // The former state is not stored when a source is hidden, so a failed one comes back as
    // ssOkay, though its LastError remains. Sources at ssNone stay out of use.
    for (int s = dsPhoneBook; s <= dsDomain; ++s) {
        auto& st = FStates[s];
        if (FilterChecked && st.Search > ssHide)
            st.Search = ssHide;
        else if (!FilterChecked && st.Search == ssHide)
            st.Search = ssOkay;
    }
    // This has to follow the loop, which may just have brought the address books back and would
    // undo the hiding done here. The agents' state is assigned whatever it was before.
    if (!DirectoryChosen || FilterChecked) {
        FStates[dsAgent].Search = ssOkay;
    } else {
        FStates[dsAgent].Search = ssHide;
        if (FStates[dsPhoneBook].Search > ssHide)
            FStates[dsPhoneBook].Search = ssHide;
    }
}

// LastError is kept, so an error that was already announced is still known after the result is
// cleared.
void TFinderSources::ClearResult()
{
    for (auto& st : FStates) {
        st.HitCount = 0;
        st.HitOverflow = false;
        st.WarningText.clear();
        if (st.Search > ssHide)
            st.Search = ssOkay;
    }
}

void TFinderSources::StartSearch()
{
    // Requests left from an earlier search are forgotten here; the final methods ignore a source
    // that is not in this set.
    FBusy = {};
    for (int s = 0; s < Count; ++s) {
        auto& st = FStates[s];
        st.HitOverflow = false;
        st.HitCount = 0;
        st.WarningText.clear();
        // A failed source is tried again with each new search. Hidden and unused ones are skipped
        // and so never enter the busy set.
        if (st.Search == ssFail || st.Search == ssBusy || st.Search == ssOkay) {
            st.Search = ssBusy;
            FBusy.Include(TPersonDataSource(s));
        }
    }
}

// Sources that have failed keep ssFail, and hits and errors stay for the hint.
void TFinderSources::SearchDone()
{
    FBusy = {};
    for (int s = dsAgent; s <= dsDomain; ++s)
        if (FStates[s].Search == ssBusy)
            FStates[s].Search = ssOkay;
}

void TFinderSources::AddHits(TPersonDataSource Source, int N, bool Complete)
{
    // Hits add up over the parts, while the overflow mark follows the latest part: an incomplete
    // part followed by a complete one ends without it.
    FStates[Source].HitCount += N;
    FStates[Source].HitOverflow = !Complete;
}

TFinalOutcome TFinderSources::Final(TPersonDataSource Source, int ResultCode, bool DirectoryChosen)
{
    TFinalOutcome out;
    // A late or second final reply stops here, so it can neither change the state nor show an
    // error twice.
    if (!FBusy.Contains(Source))
        return out;
    auto& st = FStates[Source];
    const TSearchError e = SearchErrorText(Source, ResultCode, DirectoryChosen);
    // Silent codes and warnings pass as success as well: code 12 from dsAgent gives ssOkay and
    // resets LastError.
    if (ResultCode <= 0 || e.Severity != svError) {
        st.Search = ssOkay;
        st.LastError = 0;
        // dsOCS errors are also compared with the last dsAD error, so a success must clear both or
        // an old one would suppress the next message.
        if (Source == dsOCS)
            FStates[dsAD].LastError = 0;
        if (e.Severity == svWarning)
            st.WarningText = e.Text;
    } else {
        st.Search = ssFail;
        // The comparison must come before LastError is overwritten below. If dsAD failed with 3
        // and dsOCS then fails with 3, dsOCS becomes ssFail but no second message is shown.
        const bool repeated =
            ResultCode == st.LastError || (Source == dsOCS && ResultCode == FStates[dsAD].LastError);
        if (!repeated) {
            out.ShowError = true;
            out.Text = e.Text;
        }
        // The id flags do not depend on the repeat test, so they are reported even when the
        // message is held back.
        out.InvalidMarvinId = Source == dsMarvin && ResultCode == 7 && !DirectoryChosen;
        out.InvalidCmgId = Source == dsCmg && ResultCode == 7;
        st.LastError = ResultCode;
    }
    FBusy.Exclude(Source);
    return out;
}

TFinalOutcome TFinderSources::PresenceFinal(TPersonDataSource Source, int ResultCode, bool DirectoryChosen)
{
    TFinalOutcome out;
    if (!FBusy.Contains(Source))
        return out;
    auto& st = FStates[Source];
    // The code alone decides here, not the severity as in Final, so a code that is a warning there
    // is a failure here. No warning text is stored and the id flags stay false.
    if (ResultCode < 1) {
        st.Search = ssOkay;
        st.LastError = 0;
        if (Source == dsOCS)
            FStates[dsAD].LastError = 0;
    } else {
        st.Search = ssFail;
        const bool repeated =
            ResultCode == st.LastError || (Source == dsOCS && ResultCode == FStates[dsAD].LastError);
        if (!repeated) {
            out.ShowError = true;
            out.Text = SearchErrorText(Source, ResultCode, DirectoryChosen).Text;
        }
        st.LastError = ResultCode;
    }
    FBusy.Exclude(Source);
    return out;
}

bool TFinderSources::PresenceBusy() const
{
    // The busy set is asked, not the Search states, so the answer turns false as soon as the final
    // reply has removed the source.
    for (int s = 0; s < Count; ++s)
        if (IsPresenceSource(TPersonDataSource(s)) && FBusy.Contains(TPersonDataSource(s)))
            return true;
    return false;
}

QList<TPersonDataSource> TFinderSources::Shown() const
{
    QList<TPersonDataSource> out;
    // Failed sources are listed too, since ssFail lies above ssHide.
    for (int s = dsAgent; s <= dsDomain; ++s)
        if (FStates[s].Search > ssHide)
            out << TPersonDataSource(s);
    return out;
}

QString TFinderSources::SourceHint(TPersonDataSource Source, bool DirectoryChosen) const
{
    QStringList lines;
    const TSourceState& st = FStates[Source];
    if (st.Search == ssBusy)
        lines << QStringLiteral("Searching...");
    QString name;
    switch (Source) {
    case dsUnknown:
        name = QStringLiteral("Other");
        break;
    case dsAgent:
    case dsDomain:
        name = QStringLiteral("Ixo");
        break;
    case dsPhoneBook:
        name = QStringLiteral("Address book");
        break;
    default:
        name = QStringLiteral("Directory");
        break;
    }
    // OCS persons are counted with the directory's; OCS adds its presence count.
    const TSourceState& hitsOf = Source == dsOCS ? FStates[dsAD] : st;
    QString hits = HitText(hitsOf.HitCount);
    // With 50 hits this gives ">50 matches!" after an overflow and "50 matches." otherwise.
    if (hitsOf.HitOverflow)
        hits = QLatin1Char('>') + hits + QLatin1Char('!');
    else
        hits += QLatin1Char('.');
    if (!hitsOf.WarningText.isEmpty())
        hits += QStringLiteral("\n\r") + hitsOf.WarningText;
    // st is the record of dsOCS itself here: 5 directory hits and 3 of its own give "Directory: 5
    // matches." and below it "(Presence for 3)".
    if (Source == dsOCS)
        hits += QStringLiteral("\r\n") + QStringLiteral("(") +
                QStringLiteral("Presence for %1").arg(st.HitCount) + QStringLiteral(")");
    lines << name + QStringLiteral(": ") + hits;
    // StartSearch keeps LastError, so the previous error can stand below "Searching..." until the
    // new reply arrives.
    if (st.LastError > 0)
        lines << SearchErrorText(Source, st.LastError, DirectoryChosen).Text;
    return lines.join(QStringLiteral("\r\n"));
}

bool TFinderSources::FoundPersons() const
{
    int all = 0;
    // The sum includes the queues, so it exceeds their count only if another source has hits: 2
    // agents and 3 queues give 5 > 3, 3 queues alone give 3 > 3 and false.
    for (int s = dsAgent; s <= dsDomain; ++s)
        all += FStates[s].HitCount;
    return all > FStates[dsDomain].HitCount;
}

TSourceChoice ChooseSearchSource(const TSourceContext& C)
{
    // The first matching rule wins, so the agent filter overrides a chosen directory and the
    // rights.
    if (C.FilterChecked)
        return {QStringLiteral("agent"), false, false};
    if (!C.CanSearchUCSystem)
        return {QStringLiteral("brisko"), true, false};
    if (C.DirectoryNamedOrChosen)
        return {C.AttendanceSystem, false, true};
    // A chosen directory has already returned above, so these limits of the attendance system
    // affect only searches without one.
    if ((C.AttendanceSystem == QLatin1StringView("marvin") && !C.MarvinEnabled) ||
        (C.AttendanceSystem == QLatin1StringView("telepo") && C.HasExternalDirectories &&
         !C.HasMainDirectory))
        return {QStringLiteral("brisko"), true, false};
    // No rule applied: the source text stays empty and the busy set is left as it is.
    return {};
}
