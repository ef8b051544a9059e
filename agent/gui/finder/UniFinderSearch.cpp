// The person search: the query, starting and throttling a search, the sources, merging replies,
// completion of attendance-system data, line status and the status texts.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/gui/finder/UniFinderRows.h"
#include "agent/model/ContactU.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include "gui/dialogs/InformationForm.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/typing/SmartBoxFrame.h"

#include "QxCommon/LogU.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

// Takes a person search from the typed text to selected rows. BuildQuery stores what to look for
// in FQuery or FMultiSearchText; StartSearch reads that stored state, so it has to be built first,
// then throttles, resets the panel and asks the person and queue finders. Replies come back
// through AddSearchResult, which merges them into the grid and, once no source is busy, ends the
// search and asks for line status and missing presence. Completion data found later enters through
// AddSearchResultForPerson, which updates rows without ending a search. The busy set in FSources
// and the visibility of pbxSearch are the shared state that says whether a search is still
// running.
void TUniFinderFrm2::SetSources(const TPersonDataSources& Value)
{
    FSources.SetSources(Value);
    FitSourcesToFilter();
    UpdateSourcePanel();
}

void TUniFinderFrm2::SetPhoneticSearch(bool Value)
{
    FPhonetic = Value;
    UpdateQuickFindButton();
}

void TUniFinderFrm2::FitSourcesToFilter()
{
    FSources.FitToFilter(dgbQxFilter->isChecked(), !FCurrentUcDir.isEmpty());
    sbStatus[0]->update();
}

// Fills one of two stores, depending on the mode: FMultiSearchText for multi-text search, FQuery
// otherwise. It starts nothing itself; StartSearch and UpdateQuickFindButton read the result
// later.
void TUniFinderFrm2::BuildQuery()
{
    // An entry chosen from the box's list is no search text.
    const bool itemChosen = sbfFindBox->ItemIndex() >= 0;
    if (FPerformMultiTextSearch) {
        if (itemChosen)
            return;
        QString t = sbfFind->text();
        if (t.startsWith(QLatin1Char('?')))
            t.remove(0, 1);
        FMultiSearchText = t;
        return;
    }
    TQueryInput in;
    in.Text = sbfFind->text();
    in.ItemChosen = itemChosen;
    in.NameOrder = FNameOrder;
    in.OrSearch = sbfFindBox->UseOrSearch();
    // Columns that are not TPersonItemField are skipped. The visible columns and all offered ones
    // go in as separate lists, each entry carrying both names and whether its level permits
    // searching.
    for (const TQxObject* c : FVisibleCols)
        if (const auto* f = dynamic_cast<const TPersonItemField*>(c))
            in.VisibleColumns << TQueryColumn{f->GuiName(), f->DBName(), f->Level() == ivSearch};
    for (const TQxObject* c : FAllCols)
        if (const auto* f = dynamic_cast<const TPersonItemField*>(c))
            in.OfferedColumns << TQueryColumn{f->GuiName(), f->DBName(), f->Level() == ivSearch};
    in.Fields = FieldTexts();
    FQuery = BuildFinderQuery(in);
}

void TUniFinderFrm2::pbnQuickFindClick()
{
    // StartSearch empties the result, so the focus leaves the grid beforehand.
    if (qxgPersons->Focused())
        sbfFind->setFocus();
    StartSearch();
}

void TUniFinderFrm2::CreateRefreshItem()
{
    QMenu* menu = qxgQueue1->pumGrid;
    miRefresh = new QAction(QStringLiteral("Refresh"), menu);
    miRefresh->setObjectName(QStringLiteral("miRefresh"));
    connect(miRefresh, &QAction::triggered, this, [this] { miRefreshClick(); });
    // The action list is read again for the separator: Refresh is now at index 0 and the former
    // first item at index 1, giving Refresh, separator, old items. On an empty menu value() yields
    // null and the action is appended.
    menu->insertAction(menu->actions().value(0), miRefresh);
    menu->insertSeparator(menu->actions().value(1));
}

void TUniFinderFrm2::miRefreshClick()
{
    sbtnSearch->click();
}

void TUniFinderFrm2::tmrReSearchTimer()
{
    // Both the stop and the zero are needed. StartSearch treats an active timer or a start less
    // than a second ago as a reason to wait again, and would otherwise keep postponing the search.
    tmrReSearch->stop();
    FLastSearch = 0;
    StartSearch();
}

// Runs at most one start at a time and delays starts that follow too quickly. Example: after a
// start recorded at 5000 ms, a call at 5400 starts tmrReSearch; a call at 5600 finds it active and
// restarts it; when it fires, tmrReSearchTimer lets the search through.
void TUniFinderFrm2::StartSearch()
{
    if (FDestroyed || FStarting)
        return;
    // 1.
    const bool reSearching = tmrReSearch->isActive();
    // Stopped before the test for an empty query, so emptying the search text and calling again
    // also cancels a delayed search.
    tmrReSearch->stop();
    // A checked filter with no text counts as a search of its own, although it has no terms.
    // UpdateQuickFindButton uses the same condition to enable the button.
    const bool filterAll = dgbQxFilter->isChecked() && sbfFind->text().isEmpty();
    const bool something = FPerformMultiTextSearch ? !FMultiSearchText.isEmpty() || filterAll
                                                   : !FQuery.Terms.isEmpty() || filterAll;
    if (!something)
        return;
    // 2.
    if (reSearching) {
        tmrReSearch->start();
        return;
    }
    if (FLastSearch != 0 && FSession.NowMs() - FLastSearch < 1000) {
        tmrReSearch->start();
        return;
    }
    // 3. Replies may rebuild the grid and the panel may close meanwhile.
    Log(TLogType::Debug, QStringLiteral("TUniFinderFrm2"), QStringLiteral("StartSearch"),
        QStringLiteral("Calling Application.ProcessMessages"));
    QPointer<TUniFinderFrm2> self(this);
    // Event processing can call StartSearch again; the flag makes such a nested call return at
    // once.
    FStarting = true;
    QCoreApplication::processEvents();
    // If the frame was deleted during event processing, no member may be touched, not even
    // FStarting. The local QPointer is what can still be read.
    if (!self)
        return;
    FStarting = false;
    if (FDestroyed)
        return;
    // 4.
    pbnRefresh->setEnabled(false);
    tmrSpinner->stop();
    FSources.Busy() = {};
    FitSourcesToFilter();
    ClearResult();
    // 5.
    pbnQuickFind->hide();
    // The visible indicator marks a running search: AddSearchResult finishes the search only while
    // it is shown, and tmrSearchTimer stops itself when it is hidden. It must therefore be shown
    // before the finders are called.
    pbxSearch->show();
    tmrSearch->start();
    UpdateStatusText(QStringLiteral("Searching..."));
    // 6.
    FSources.StartSearch();
    UpdateSpinner();
    // 8.
    TSourceContext ctx;
    ctx.FilterChecked = dgbQxFilter->isChecked();
    ctx.CanSearchUCSystem = FCanSearchUCSystem;
    ctx.DirectoryNamedOrChosen = !FQuery.Dir.isEmpty() || !FCurrentUcDir.isEmpty();
    ctx.AttendanceSystem = FSession.AttendanceSystem;
    ctx.MarvinEnabled = FSession.MarvinEnabled;
    ctx.HasExternalDirectories = FSession.HasExternalDirectories;
    ctx.HasMainDirectory = FSession.HasMainDirectory;
    const TSourceChoice choice = ChooseSearchSource(ctx);
    // AddSearchResult waits until the busy set is empty. A source that will not be asked has to
    // leave the set here, or the search would not end.
    if (choice.DropCasSource)
        FSources.Busy().Exclude(FCasSource);
    if (choice.OnlyCasSource)
        FSources.Busy() = TPersonDataSources{FCasSource};
    const bool filter = dgbQxFilter->isChecked();
    // Queues are searched as well when no filter is set and the chosen source text is empty or
    // "brisko".
    const bool withQueues =
        !filter && (choice.SourceText.isEmpty() || choice.SourceText == QLatin1StringView("brisko"));
    // Holds the QPointer instead of the bare frame, so a reply arriving after the frame is gone is
    // ignored. The last argument marks the search as not automatic.
    auto manual = [self](const QString& E, TQxObjectList& P, TPersonDataSource S, const QString& D, bool C,
                         bool F, int R) {
        if (self)
            self->AddSearchResult(E, P, S, D, C, F, R, false);
    };
    // 7.
    const TFilterParams fp = FilterParams();
    if (FPerformMultiTextSearch) {
        // 9.
        PeopleFinder().FindMultiText(objectName(), manual, FMultiSearchText, choice.SourceText, FCurrentUcDir,
                                     FPhonetic && !filter, fp.SubArea, fp.Queue, {}, fp.Skill, fp.PQSubset,
                                     fp.IncludeUnregistered, fp.OnlyReady, fp.Inquirable);
        // The frame is tested again because the person finder's call ran in between.
        if (withQueues && self)
            QueueFinder().FindMultiText(objectName(), manual, FMultiSearchText);
    } else {
        // 10.
        auto fields = std::make_unique<TMetaList>();
        for (const TQueryTerm& t : FQuery.Terms) {
            // Phonetic matching is limited to the two name fields and is off under a filter; terms
            // on other fields in the same query are matched normally.
            const bool phonetic =
                FPhonetic && !filter &&
                (t.Field == QLatin1StringView("givenName") || t.Field == QLatin1StringView("sn"));
            TPeopleFinder::AddToQuery(*fields, t.Field, t.Value, t.MatchType, phonetic);
        }
        // Copied before the person search takes over the original list by move; afterwards there
        // would be nothing left to give the queue search.
        std::unique_ptr<TMetaList> queueFields = withQueues ? TMetaList::CreateCopy(*fields) : nullptr;
        PeopleFinder().Find(objectName(), manual, std::move(fields), FQuery.Op, {}, choice.SourceText,
                            FQuery.Dir, FCurrentUcDir, FCurrentUcDirId, {}, fp.SubArea, fp.Queue, {}, fp.Skill,
                            fp.PQSubset, fp.IncludeUnregistered, fp.OnlyReady, fp.Inquirable);
        if (queueFields && self)
            QueueFinder().Find(objectName(), manual, *queueFields);
    }
    // 11.
    if (self) {
        RefreshSourceHint();
        // The one-second limit counts from here, after the finders have been called, not from the
        // moment the user asked.
        FLastSearch = FSession.NowMs();
    }
}

// Puts the panel back into its resting state. Hiding pbxSearch here also keeps AddSearchResult
// from running its completion step twice for one search.
void TUniFinderFrm2::SearchDone()
{
    FFindSamePerformed = false;
    pbxSearch->hide();
    tmrSearch->stop();
    FSources.SearchDone();
    pbnRefresh->setEnabled(FSources.FoundPersons());
    // In multi-text mode phonetic search lasts for a single search; in field mode it stays on
    // until switched off.
    if (FPerformMultiTextSearch)
        SetPhoneticSearch(false);
    TGridRows rows(*qxgPersons);
    UpdateStatusText(HitText(rows.RowCount()));
    pbnQuickFind->setVisible(FQuickAction == qaSearch);
    RefreshSourceHint();
    UpdateQuickButtons();
}

void TUniFinderFrm2::ClearSearchFields()
{
    ClearUnlockedFields();
    sbfFind->clear();
    ClearResult();
}

// The three outcomes are independent, so one reply can both show a message and report an invalid
// user id. The session callbacks are optional and tested before use.
void TUniFinderFrm2::ShowSearchError(const TFinalOutcome& Outcome)
{
    if (Outcome.ShowError)
        ShowInformation(QStringLiteral("Search error"), Outcome.Text);
    if (Outcome.InvalidMarvinId && FSession.SetMarvinInvalidUserId)
        FSession.SetMarvinInvalidUserId();
    if (Outcome.InvalidCmgId && FSession.SetCMGInvalidUserId)
        FSession.SetCMGInvalidUserId();
}

// Handles one portion of a source's reply; a source may send several, the last with Final set.
// Each portion is merged and sorted at once, while the steps that need the whole result wait until
// no source is busy.
void TUniFinderFrm2::AddSearchResult(const QString&, TQxObjectList& Persons, TPersonDataSource Source,
                                     const QString& UcDirName, bool Complete, bool Final, int ResultCode,
                                     bool AutoSearch)
{
    if (FDestroyed)
        return;
    // 1.
    if (DropSearchReply(FSources, Source))
        return;
    // 2 to 6.
    TGridRows rows(*qxgPersons);
    const auto handler = qxgPersons->OnSelChanged;
    // Detached during the merge so that the selection handler does not run on half-merged rows; it
    // is put back after the grid's update has ended.
    qxgPersons->OnSelChanged = nullptr;
    qxgPersons->BeginUpdate(true);
    // Merging can replace or add persons, so the index built over the old rows is dropped.
    FPresenceIndex.reset();
    MergeSearchReply(rows, Persons, Source, UcDirName, FCurrentUcDir, FCanSearchUCSystem);
    // The cells are written inside the bracket: the sort that ends it orders the rows by them (written
    // after it, they changed the sorted column and left the result unsorted).
    RefreshAllRows();
    qxgPersons->EndUpdate(false, false);
    qxgPersons->OnSelChanged = handler;
    FSources.AddHits(Source, Persons.Count(), Complete);
    // 7.
    if (Final && FSources.Busy().Contains(Source))
        ShowSearchError(FSources.Final(Source, ResultCode, !FCurrentUcDir.isEmpty()));
    if (FDestroyed)
        return;
    // 8.
    if (FSources.Busy().IsEmpty() && !pbxSearch->isHidden()) {
        SearchDone();
        RequestLineStatus();
        // The range test relies on the order of the enum's values from dsAD to dsTelepo.
        if (FCanSearchUCSystem && FCasSource >= dsAD && FCasSource <= dsTelepo)
            RequestPresenceCompletion();
        // Rows can hold objects that are not persons, for which RowPerson gives null. Comparing
        // both counts means one person beside one other row (1 of 2) is not a single hit, and
        // neither is a lone row without a person (0 of 1).
        int personRows = 0;
        for (int r = 0; r < rows.RowCount(); ++r)
            if (rows.RowPerson(r))
                ++personRows;
        // The single hit of an automatic search is marked too unless the call names its calling
        // party (a recall always).
        const TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
        const bool marksAutoHit =
            active && (active->GetUdataValue(QStringLiteral("ufSearchKeyCallingPart")).isEmpty() ||
                       !active->GetUdataValue(QStringLiteral("recallType")).isEmpty());
        if (FFindSamePerformed ||
            (personRows == 1 && rows.RowCount() == 1 && (!AutoSearch || marksAutoHit))) {
            SetActiveTab(1);
            SetResultSelectionHidden(false);
            qxgPersons->SelectRow(1);
            if (FHasFocus)
                qxgPersons->Grid->setFocus();
            ResultSelectionChanged();
        }
        if (AutoSearch)
            RememberCallPerson();
    }
    // 9.
    if (Final) {
        RefreshDetails();
        if (AutoSearch)
            RefreshCallInformation();
        RefreshSourceHint();
    }
}

// Completes persons already in the grid. The merge returns the rows it touched, counted from 0
// below the header, while RefreshRow takes grid rows; hence the added 1.
void TUniFinderFrm2::AddSearchResultForPerson(const QString&, TQxObjectList& Persons,
                                              TPersonDataSource Source, const QString&, bool, bool Final, int)
{
    if (FDestroyed)
        return;
    TGridRows rows(*qxgPersons);
    FPresenceIndex.reset();
    const QList<int> touched = MergeCompletionReply(rows, Persons, Source);
    for (int r : touched)
        RefreshRow(r + 1);
    if (!touched.isEmpty()) {
        UpdateCallListPersons();
        RequestLineStatus();
    }
    if (Final) {
        RefreshDetails();
        UpdateButtons();
        RefreshCallInformation();
    }
}

void TUniFinderFrm2::UpdateCallListPersons()
{
    // The persons kept for the ongoing calls take the rows' fresher data.
    TGridRows rows(*qxgPersons);
    for (TOngoingCall& call : FOngoingCallsList) {
        if (!call.Person)
            continue;
        for (int r = 0; r < rows.RowCount(); ++r)
            if (const TPerson* p = rows.RowPerson(r); p && p->DBName() == call.Person->DBName()) {
                // The grid owns its persons and may delete them on the next merge, so the call
                // keeps a clone. Clone returns the base type, which is why the pointer is released
                // and cast. The first row with the same DBName is taken.
                call.Person = std::unique_ptr<TPerson>(static_cast<TPerson*>(p->Clone().release()));
                break;
            }
    }
}

// Persons without an extension are left out. The list borrows pointers to persons the grid owns,
// so they hold only until the rows change.
void TUniFinderFrm2::RequestLineStatus()
{
    TGridRows rows(*qxgPersons);
    QList<const TPerson*> persons;
    for (int r = 0; r < rows.RowCount(); ++r)
        if (const TPerson* p = rows.RowPerson(r); p && !p->Extension().isEmpty())
            persons << p;
    RequestLineStatusList(persons);
}

// Sorts the rows with incomplete presence into two groups. Those with an attached CasPerson are
// asked for by record id from dsAgent; those with just a CasId are asked for from the attendance
// system in FCasSource. Rows with neither are passed over.
void TUniFinderFrm2::RequestPresenceCompletion()
{
    TGridRows rows(*qxgPersons);
    QStringList byRecord, byCasId;
    for (int r = 0; r < rows.RowCount(); ++r) {
        const auto* a = dynamic_cast<const TQxPerson*>(rows.RowPerson(r));
        if (!a || a->PresenceComplete())
            continue;
        if (a->CasPerson())
            byRecord << a->RecordID();
        else if (!a->CasId().isEmpty())
            byCasId << a->CasId();
    }
    auto presence = [this](TPersonDataSource S, const QStringList& Ids) {
        if (Ids.isEmpty() || !FSession.Send)
            return;
        // Marked busy before sending, so that the panel shows the request as running; an empty id
        // list changes no state.
        FSources[S].Search = ssBusy;
        FSources.Busy().Include(S);
        UpdateSpinner();
        FSession.Send(std::make_unique<MGetUserPresence>(PersonSourceName(S), QString(), QString(), Ids));
    };
    presence(dsAgent, byRecord);
    if (byCasId.isEmpty())
        return;
    switch (FCasSource) {
    case dsOCS:
        if (FSession.OcsEnabled) {
            QPointer<TUniFinderFrm2> self(this);
            // This source is asked through the person finder rather than by a presence message:
            // the ids are joined into one list value, such as "17;23", matched with mtIn. The
            // replies go to AddSearchResultForPerson and so only complete existing rows.
            PeopleFinder().Find(
                CompletionEnquirer(),
                [self](const QString& E, TQxObjectList& P, TPersonDataSource S, const QString& D, bool C,
                       bool F, int R) {
                    if (self)
                        self->AddSearchResultForPerson(E, P, S, D, C, F, R);
                },
                TPeopleFinder::CreateQuery(QStringLiteral("recordId"), byCasId.join(QLatin1Char(';')), mtIn),
                opOr, {}, QStringLiteral("ocs"), {}, {}, {}, {}, {}, {}, {}, {}, pqsNone, true, true, false);
        }
        break;
    case dsAD:
    case dsTelepo:
        presence(FCasSource, byCasId);
        break;
    case dsMarvin:
        if (FSession.MarvinEnabled)
            presence(FCasSource, byCasId);
        break;
    case dsCmg:
        if (FSession.CMGEnabled)
            presence(FCasSource, byCasId);
        break;
    default:
        break;
    }
}
