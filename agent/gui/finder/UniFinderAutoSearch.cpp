// The automatic search for the active contact: the ongoing calls the finder has seen, the search
// a new call starts for its caller, and the person kept for the call.
#include "agent/gui/finder/FinderAutoSearchU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/UniFinderRows.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"

#include "gui/dialogs/InformationForm.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// Starts one search for each newly seen call and keeps a copy of the person found for it. A
// contact change first purges ended and parked calls, then records the active call if its id is
// new and hands it to AutoSearch, which reads the call's keys and sends a query. Results come back
// through a handler into AddSearchResult, and RememberCallPerson later stores a person on the
// call's entry. FOngoingCallsList links these steps: an id in it is not searched again, and an id
// missing from it has nowhere to keep a person.
void TUniFinderFrm2::RefreshData(bool ChangedActiveContact)
{
    if (FDestroyed)
        return;
    if (ChangedActiveContact) {
        const bool enquiryGone = PurgeEndedCalls();
        TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
        if (active && active->Media() == QLatin1StringView("call")) {
            const int id = active->ContactId();
            const bool known = std::any_of(FOngoingCallsList.begin(), FOngoingCallsList.end(),
                                           [id](const TOngoingCall& C) { return C.ContactId == id; });
            // The entry goes in before the search starts and stays even when AutoSearch returns
            // without searching, so a later refresh for the same contact id does not search again.
            if (!known) {
                TOngoingCall call;
                call.ContactId = id;
                call.Enquiry = active->PairedContactId() != 0;
                FOngoingCallsList.push_back(std::move(call));
                AutoSearch(*active);
            }
        }
        if (FDestroyed)
            return;
        RefreshCallInformation();
        // Set when a purged entry had a paired contact at the time it was first seen; the flag is
        // not updated afterwards.
        if (enquiryGone)
            RequestMarkedQueuePosition();
    }
    // 2. The Person tab: the filter's queues again, without a contact change the result's presence
    // again, then the login-state boxes follow the active contact.
    if (FDestroyed)
        return;
    FillQueueBox();
    if (!ChangedActiveContact)
        RefreshPresence();
    ApplyLoginState();
    // The Competence tab is refilled while it is active.
    if (pcTabs && pcTabs->currentWidget() == tsComp) {
        FillQueueGrid(false);
        UpdateButtonHints();
    } else if (sgAttCallInfo2 && sgAttCallInfo2->RowCount() != 5) {
        ShowCallInformation();
    }
}

// The key and its value are ignored: a change to the active contact redraws the call information,
// and changes to other contacts do nothing.
void TUniFinderFrm2::UpdateContactKey(int ChangedContactId, const QString&, const QString&)
{
    TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!FDestroyed && active && active->ContactId() == ChangedContactId)
        RefreshCallInformation();
}

// Drops calls that are gone or parked and returns true if at least one of them was an enquiry. A
// parked call loses its kept person too, and counts as new, with a fresh search, when it is next
// active after leaving the list. Without a contact list each entry counts as ended.
bool TUniFinderFrm2::PurgeEndedCalls()
{
    TCurrentContactList* contacts = FSession.Contacts ? FSession.Contacts() : nullptr;
    bool enquiryGone = false;
    for (auto it = FOngoingCallsList.begin(); it != FOngoingCallsList.end();) {
        const TQxContact* c = contacts ? contacts->GetByContactId(it->ContactId) : nullptr;
        if (!c || c->ContactStatus() == csParked) {
            // Read before the erase, which destroys the entry. The "or" keeps an earlier hit when
            // a later purged call is no enquiry.
            enquiryGone = enquiryGone || it->Enquiry;
            it = FOngoingCallsList.erase(it);
        } else
            ++it;
    }
    return enquiryGone;
}

// Callers mark their sources busy after this call, not before, because it empties the busy set.
void TUniFinderFrm2::PrepareSearch()
{
    pbnRefresh->setEnabled(false);
    FSources.Busy() = {};
    FitSourcesToFilter();
    ClearResult();
    pbnQuickFind->hide();
    pbxSearch->show();
    tmrSearch->start();
}

bool TUniFinderFrm2::SelectUcDirectory(const QString& Name)
{
    // The main directory is held as an empty name and id, so AutoSearch sees "main" as no
    // directory chosen.
    if (Name.isEmpty() || Name == QLatin1StringView("main")) {
        FCurrentUcDir.clear();
        FCurrentUcDirId.clear();
        return true;
    }
    for (const TFinderUcDirectory& d : FSession.UcDirectories)
        if (d.DBName == Name) {
            FCurrentUcDir = d.DBName;
            FCurrentUcDirId = d.AccessId;
            return true;
        }
    // An unknown name also falls back to the empty pair, but the false result makes AutoSearch
    // stop before it sends a query.
    FCurrentUcDir.clear();
    FCurrentUcDirId.clear();
    ShowInformation(
        QStringLiteral("Information"),
        QStringLiteral("The administrator has configured a new directory for this entrance. \r\n"
                       "Restart Ixo Vazad to enable automatic search in this directory. [14064]"));
    return false;
}

// Sends at most one query per call: the key choice picks a record, an agent or a number, or
// nothing at all.
void TUniFinderFrm2::AutoSearch(const TQxContact& Contact)
{
    // 1.
    const TCurrentContactsType type = Contact.CurrentContactsType();
    // Other contact types leave here before the search fields are cleared, so what the user typed
    // stays.
    if (type != ctIvr && type != ctInbound && type != ctAgentToAgentIn && type != ctConsultAgentIn)
        return;
    const int contactId = Contact.ContactId();
    auto udata = [&Contact](const QString& Key) { return Contact.GetUdataValue(Key); };
    // 2.
    ClearSearchFields();
    dgbQxFilter->setChecked(false);
    // 3.
    if (!FSession.UcDirectories.isEmpty()) {
        const bool recall = !udata(QStringLiteral("recallType")).isEmpty();
        const QString dir =
            udata(recall ? QStringLiteral("ueUcDirectoryName") : QStringLiteral("ufUcDirectoryName"));
        // With "main" in the call data and an empty current directory the texts differ, yet
        // SelectUcDirectory accepts it and leaves the pair empty.
        if (dir != FCurrentUcDir && !SelectUcDirectory(dir))
            return;
        FitSourcesToFilter();
    }
    // 4.
    const TAutoSearchKeys keys = ChooseAutoSearchKeys(udata, FSession.UserName, type == ctConsultAgentIn);
    if (keys.MarksContact)
        FAutoSearchMadeForContactId = contactId;
    // Results can arrive after the frame is gone; the guarded pointer is then null and the handler
    // drops them.
    QPointer<TUniFinderFrm2> self(this);
    auto handler = [self](const QString& E, TQxObjectList& P, TPersonDataSource S, const QString& D, bool C,
                          bool F, int R) {
        if (self)
            self->AddSearchResult(E, P, S, D, C, F, R, true);
    };
    auto busy = [this](TPersonDataSource S) {
        FSources[S].Search = ssBusy;
        FSources.Busy().Include(S);
        UpdateSpinner();
    };
    // Relies on the order of the enum: states after ssHide count as in use.
    auto inUse = [this](TPersonDataSource S) { return FSources[S].Search > ssHide; };
    const bool directoryChosen = !FCurrentUcDir.isEmpty();
    TAutoSourceContext ctx;
    ctx.CanSearchUCSystem = FCanSearchUCSystem;
    ctx.DirectoryChosen = directoryChosen;
    ctx.AttendanceSystem = FSession.AttendanceSystem;
    ctx.MarvinEnabled = FSession.MarvinEnabled;
    ctx.HasMainDirectory = FSession.HasMainDirectory;
    ctx.HasExternalDirectories = FSession.HasExternalDirectories;
    const bool telepo = FSession.AttendanceSystem == QLatin1StringView("telepo");
    switch (keys.Kind) {
    case akRecord: {
        // 5.
        const TPersonDataSource source = PersonSourceFromName(keys.RecordSource);
        // Just these two sources get the directory name and id with a record query; the rest get
        // empty strings.
        const bool withDir = source == dsMarvin || source == dsTelepo;
        SetActiveTab(1);
        PrepareSearch();
        busy(source);
        PeopleFinder().Find(objectName(), handler,
                            TPeopleFinder::CreateQuery(QStringLiteral("recordId"), keys.RecordId, mtEquals),
                            opAnd, {}, keys.RecordSource, {}, withDir ? FCurrentUcDir : QString(),
                            withDir ? FCurrentUcDirId : QString(), {}, {}, {}, {}, {}, pqsNone, true, true,
                            false);
        break;
    }
    case akAgent:
        // 6.
        SetActiveTab(1);
        PrepareSearch();
        busy(dsAgent);
        PeopleFinder().Find(objectName(), handler,
                            TPeopleFinder::CreateQuery(QStringLiteral("recordId"), keys.Agent, mtEquals),
                            opAnd, {}, QStringLiteral("agent"), {}, {}, {}, {}, {}, {}, {}, {}, pqsNone, true,
                            true, false);
        // The frame's members are touched again after Find, hence the test of self first.
        if (self && keys.AsksQueueStatus && FSession.Send)
            FSession.Send(MGetPlaceInQueueStatus::CreateForAgent(contactId, keys.Agent));
        break;
    case akNumber:
        // 7.
        if (!keys.ForwardNumberSearch) {
            // Unlike the other searching branches, this one does not switch tabs.
            PrepareSearch();
            const QString sourceText = AutoSearchSourceText(ctx);
            if ((sourceText.isEmpty() || sourceText == FSession.AttendanceSystem) &&
                FCasSource != dsUnknown && inUse(FCasSource)) {
                FSources[FCasSource].Search = ssBusy;
                // Assigns the whole set, so it has to come before the loop that adds to it. With
                // an empty source text and all three sources in use, FCasSource, dsAgent and
                // dsPhoneBook end up busy.
                FSources.Busy() = TPersonDataSources{FCasSource};
            }
            if (sourceText.isEmpty() || sourceText == QLatin1StringView("IXO")) {
                for (TPersonDataSource s : {dsAgent, dsPhoneBook})
                    if (inUse(s))
                        busy(s);
            }
            if (telepo) {
                PeopleFinder().FindMultiText(objectName(), handler, keys.Number, sourceText, FCurrentUcDir,
                                             false, {}, {}, {}, {}, pqsNone, true, true, false);
            } else {
                // One condition per phone field, joined with opOr, so a match on the end of a
                // single field is enough. Telepo instead takes the number unnormalised as search
                // text.
                auto fields = std::make_unique<TMetaList>();
                const QString number = NormaliseCalledNumber(keys.Number);
                for (const QString& f : AutoSearchPhoneFields())
                    TPeopleFinder::AddToQuery(*fields, f, number, mtEnds, false);
                PeopleFinder().Find(objectName(), handler, std::move(fields), opOr, {}, sourceText, {},
                                    FCurrentUcDir, FCurrentUcDirId, {}, {}, {}, {}, {}, pqsNone, true, true,
                                    false);
            }
        } else if (ForwardNumberSearchRuns(ctx) && FCasSource != dsUnknown) {
            SetActiveTab(1);
            PrepareSearch();
            // The condition above rules out dsUnknown, so there is a real source to mark. The
            // number is sent here without NormaliseCalledNumber.
            busy(FCasSource);
            if (telepo)
                PeopleFinder().FindMultiText(objectName(), handler, keys.Number, QString(), FCurrentUcDir,
                                             false, {}, {}, {}, {}, pqsNone, true, true, false);
            else
                PeopleFinder().Find(
                    objectName(), handler,
                    TPeopleFinder::CreateQuery(QStringLiteral("briskoFwdNumber"), keys.Number, mtEnds), opAnd,
                    {}, PersonSourceName(FCasSource), {}, FCurrentUcDir, FCurrentUcDirId, {}, {}, {}, {}, {},
                    pqsNone, true, true, false);
        }
        break;
    case akNone:
        break;
    }
}

void TUniFinderFrm2::RememberCallPerson()
{
    TQxContact* active = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!active || active->Media() != QLatin1StringView("call"))
        return;
    const int id = active->ContactId();
    auto call = std::find_if(FOngoingCallsList.begin(), FOngoingCallsList.end(),
                             [id](const TOngoingCall& C) { return C.ContactId == id; });
    // The first person kept wins; later calls leave it alone.
    if (call == FOngoingCallsList.end() || call->Person)
        return;
    // Clones the person so that the entry owns its own object, independent of the grid row. The
    // clone is released only once the cast has succeeded; otherwise the first pointer still frees
    // it and the result is null.
    auto copy = [](const TPerson& P) {
        std::unique_ptr<TQxObject> o = P.Clone();
        std::unique_ptr<TPerson> p(dynamic_cast<TPerson*>(o.get()));
        if (p)
            o.release();
        return p;
    };
    const bool recall = !active->GetUdataValue(QStringLiteral("recallType")).isEmpty();
    const bool forwarded = active->CallSource() == QLatin1StringView("forwarded");
    // For recalled and forwarded calls the marked row decides, however many rows there are. With
    // nothing marked, a forwarded call goes on to the single-row rule below, while a recall stops
    // at the next test.
    if (const TPerson* marked = MarkedPerson(); marked && (recall || forwarded)) {
        call->Person = copy(*marked);
        return;
    }
    if (active->GetUdataValue(QStringLiteral("ufSearchKeyCallingPart")).isEmpty() || recall)
        return;
    TGridRows rows(*qxgPersons);
    // One row is an unambiguous hit. With none, or with two or more, nothing is kept and a later
    // call can still fill the entry.
    if (rows.RowCount() == 1 && rows.RowPerson(0))
        call->Person = copy(*rows.RowPerson(0));
}
