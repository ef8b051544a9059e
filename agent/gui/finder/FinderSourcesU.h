#pragma once
// The finder's directory sources: the state of each (used, hidden, failed, busy, ready), its hits
// and warning in the running search, the set with an outstanding request, the error texts of the
// sources' result codes, the status bar's source hint and hit texts, and which source text a
// search goes out with. Widget-free.

#include "agent/model/PersonU.h"

#include <QString>

#include <array>

struct TSourceState {
    int HitCount = 0;
    bool HitOverflow = false;
    int LastError = 0;
    TPersonDataSourceState Search = ssNone;
    QString WarningText;
};

enum TSearchSeverity { svNone, svWarning, svError };

struct TSearchError {
    QString Text;
    TSearchSeverity Severity = svNone;
};

// The text of a source's result code. DirectoryChosen: a directory is chosen in the chooser
// (the "marvin" id text differs). A code of 0 or less is success without text.
TSearchError SearchErrorText(TPersonDataSource Source, int Code, bool DirectoryChosen);

// "No matches", "One match", "%d matches".
QString HitText(int Count);

// What a final reply of a source did to the states.
struct TFinalOutcome {
    bool ShowError = false; // show Text in the "Search error" dialog
    QString Text;
    bool InvalidMarvinId = false; // the main window is told the "marvin" id is invalid
    bool InvalidCmgId = false;
};

class TFinderSources
{
public:
    static constexpr int Count = dsDomain + 1;

    TSourceState& operator[](TPersonDataSource S) { return FStates[S]; }
    const TSourceState& operator[](TPersonDataSource S) const { return FStates[S]; }
    TPersonDataSources& Busy() { return FBusy; }
    const TPersonDataSources& Busy() const { return FBusy; }

    // The sources whose state is not ssNone.
    TPersonDataSources GetSources() const;
    // Left-out sources go to ssNone, new ones to ssOkay (then fit them to the filter).
    void SetSources(const TPersonDataSources& Sources);
    // With the agent filter every searchable source but the agents is hidden; without it the
    // hidden ones come back. The agents hide while a directory is chosen (and the address books).
    void FitToFilter(bool FilterChecked, bool DirectoryChosen);
    // A cleared result: sources above ssHide ready, hits, overflow and warning cleared.
    void ClearResult();
    // The start of a search: hits cleared, the used sources busy.
    void StartSearch();
    // The end of a search: every source still busy ready, the busy set emptied.
    void SearchDone();
    // Hits of a reply part.
    void AddHits(TPersonDataSource Source, int Count, bool Complete);
    // The final reply of a search: ready or failed by the code, the source leaves the busy set.
    TFinalOutcome Final(TPersonDataSource Source, int ResultCode, bool DirectoryChosen);
    // A presence request's last part: ssOkay below 1, else ssFail (error shown once per code).
    TFinalOutcome PresenceFinal(TPersonDataSource Source, int ResultCode, bool DirectoryChosen);
    // One of the presence sources is busy.
    bool PresenceBusy() const;
    // The shown sources (above ssHide), dsAgent to dsDomain, in order.
    QList<TPersonDataSource> Shown() const;
    // The status bar's hint for a source.
    QString SourceHint(TPersonDataSource Source, bool DirectoryChosen) const;
    // The result of the search holds someone but queues.
    bool FoundPersons() const;

private:
    std::array<TSourceState, Count> FStates{};
    TPersonDataSources FBusy;
};

// The source text of a manual search and the busy set it leaves.
struct TSourceChoice {
    QString SourceText;
    // The attendance system's source leaves the busy set.
    bool DropCasSource = false;
    // The busy set becomes only the attendance system's source.
    bool OnlyCasSource = false;
};
struct TSourceContext {
    bool FilterChecked = false;
    bool CanSearchUCSystem = true;
    bool DirectoryNamedOrChosen = false;
    QString AttendanceSystem; // the agent user's attendance system text
    bool MarvinEnabled = false;
    bool HasExternalDirectories = false;
    bool HasMainDirectory = false;
};
TSourceChoice ChooseSearchSource(const TSourceContext& C);
