// The marked person: the marking flow, its requests, and the presence, extended information and
// future activities merged from the replies.
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/UniFinderRows.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include "agent/gui/people/FutureActivityFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace
{

// Gates the future-activities step of the marking timer. The presence step there takes another
// pair, dsMarvin and dsCmg, so the two sets must not be merged.
bool IsCmgOrTelepo(TPersonDataSource S)
{
    return S == dsCmg || S == dsTelepo;
}

} // namespace

// Compares the marked person's DBName with the id stored at the end of the previous call. Another
// person resets the panes at once, but most requests wait for tmrMarkedPerson; the same person
// gets only a refresh, so a repeated selection event does not wipe its messages and future
// activities. With nobody marked the first branch runs each time and "-1" is stored. The id is
// written last because the comparison needs the old one.
void TUniFinderFrm2::ResultSelectionChanged()
{
    TPerson* p = MarkedPerson();
    if (!p || p->DBName() != FCurrentSelectedRecordId) {
        // 1. Another person.
        FNewCallFwd = true;
        ClearFutureActivities();
        RefreshDetails();
        ClearOpMsgRows();
        LoadDialBox();
        UpdatePresenceButtons();
        UpdateMessageMedia();
        // A range of rows asks nothing for the row the cursor stands on.
        if (SelectedPersons().size() <= 1) {
            UpdateButtons();
            ReloadCallForward();
            // Starting a running timer begins its interval again, so moving quickly through the
            // rows sends requests only for the row where the cursor comes to rest.
            tmrMarkedPerson->start();
        }
    } else {
        // 2. The same person again.
        LoadDialBox();
        UpdateButtons();
        UpdatePresenceButtons();
        ReloadCallForward();
    }
    // 3.
    FCurrentSelectedRecordId = p ? p->DBName() : QStringLiteral("-1");
}

// Switches the panes between one person and a range of rows. The single branch restores only the
// operator grid and the call-forward tab; the buttons and the dial edit that the range branch
// disables are not enabled again here.
void TUniFinderFrm2::UpdateSelectionPanes()
{
    // An empty selection counts as single too.
    const bool single = SelectedPersons().size() <= 1;
    // The operator pane's pages follow its own opening too: a page disabled here stays disabled
    // while the pane is closed and after it opens again, an enabled one follows the pane.
    tsOpMessages->setEnabled(single);
    // The index is -1 when the tab is not in pcOperator, hence the checks before setTabVisible.
    const int forward = pcOperator->indexOf(tsCallForward);
    if (single) {
        qxgOpMsg->SetEnabled(true);
        const QString& att = FSession.AttendanceSystem;
        if (forward >= 0)
            pcOperator->setTabVisible(forward,
                                      att == QLatin1StringView("marvin") || att == QLatin1StringView("cmg"));
        imgSetPresenceInfo->hide();
    } else {
        for (QWidget* b : std::initializer_list<QWidget*>{btnCall2, btnCallExtras, btnToQ2, btnToQExtras,
                                                         btnDirectTransfer, btnDirectTransferExtra,
                                                         btnForceUnregister})
            b->setEnabled(false);
        ClearOpMsgRows();
        qxgOpMsg->SetEnabled(false);
        if (forward >= 0)
            pcOperator->setTabVisible(forward, false);
        for (int r = 0; r < sgAttCallInfo2->RowCount(); ++r)
            for (int c = 0; c < sgAttCallInfo2->ColCount(); ++c)
                sgAttCallInfo2->SetCells(c, r, QString());
        sgAttCallInfo2->update();
        // The table has just been blanked, so the flag may no longer claim that the marked row's
        // values are on show.
        FValuesForMarkedRowDisplayed = false;
        {
            // Clearing the box would signal a changed index and text, and connected slots would
            // take that for a new choice.
            const QSignalBlocker block(cbDial);
            cbDial->clear();
        }
        cbDial->hide();
        {
            const QSignalBlocker block(edtDial);
            edtDial->clear();
        }
        edtDial->setReadOnly(true);
        edtDial->setEnabled(false);
        QFont plain = edtDial->font();
        plain.setStrikeOut(false);
        edtDial->setFont(plain);
        PlaceDialEdit();
        FCurrentActivityPanel->hide();
        FLblToday->hide();
        ClearFutureActivities();
    }
    // Both calls serve either case and come last, after the panes have their new state.
    UpdatePresenceButtons();
    UpdateMessageMedia();
}

// Sends what ResultSelectionChanged put off. The order matters: the merged-person search may
// change the rows, so the marked person is read again before presence, future activities, call
// forward, operator messages, queue position and line status are asked for.
void TUniFinderFrm2::tmrMarkedPersonTimer()
{
    // Stopped first, so one start gives one round of requests.
    tmrMarkedPerson->stop();
    TPerson* p = MarkedPerson();
    if (!p || FDestroyed)
        return;
    // 2.
    if (dynamic_cast<TQxDomainPerson*>(p)) {
        // Queue figures are the only request for a TQxDomainPerson; the steps below do not apply
        // to it.
        RequestQueueFigures(p->RecordID());
        return;
    }
    auto* agent = dynamic_cast<TQxPerson*>(p);
    // Stays null for a person that is not a TQxPerson, which is why each later use tests it.
    TPerson* cas = agent ? agent->CasPerson() : nullptr;
    // 3.
    if (FCanSearchUCSystem && agent && !agent->CasId().isEmpty() && !agent->CasFullInfo())
        RequestMergedPerson(FCasSource, agent->CasId());
    // The merged-person search may have rebuilt nothing synchronously; the row stays.
    p = MarkedPerson();
    if (!p)
        return;
    // 4.
    auto presenceOf = [this](TPerson& Who) {
        // Presence is asked for at each marking, extended information only while a TCmgPerson
        // still lacks it.
        RequestPersonPresence(Who);
        if (auto* cmg = dynamic_cast<TCmgPerson*>(&Who); cmg && !cmg->HasExtendedInfo())
            RequestExtendedInfo(Who);
    };
    // The person's own source goes first and the CasPerson serves only when that does not fit.
    // Example: a dsAgent person with a dsCmg CasPerson has both presence and future activities
    // asked for the CasPerson; with a dsMarvin one only presence, since IsCmgOrTelepo rejects
    // dsMarvin.
    if (p->Source() == dsMarvin || p->Source() == dsCmg)
        presenceOf(*p);
    else if (cas && (cas->Source() == dsMarvin || cas->Source() == dsCmg))
        presenceOf(*cas);
    // 5.
    if (IsCmgOrTelepo(p->Source()))
        RequestFutureActivities(*p);
    else if (cas && IsCmgOrTelepo(cas->Source()))
        RequestFutureActivities(*cas);
    UpdatePresenceButtons();
    ReloadCallForward();
    if (FOpMsgRestorationMemory)
        FOpMsgRestorationMemory->Clear();
    // False keeps the attendance sources in, so a dsMarvin or dsCmg CasPerson is also asked for
    // under its own source.
    RequestOperatorMessages(false);
    RequestMarkedQueuePosition();
    // 6.
    if (TPerson* m = MarkedPerson())
        RequestPersonLineStatus(*m);
}

void TUniFinderFrm2::RequestMergedPerson(TPersonDataSource Source, const QString& RecordId)
{
    // A completion search has an enquirer name of its own: under the panel's name it would replace
    // a running person search, whose later replies would be dropped and its sources stay busy.
    QPointer<TUniFinderFrm2> self(this);
    // The query matches recordId exactly within one source. The callback holds a QPointer, which
    // turns null when the panel is deleted, so a late reply is dropped instead of reaching a dead
    // object.
    PeopleFinder().Find(
        CompletionEnquirer(),
        [self](const QString& E, TQxObjectList& P, TPersonDataSource S, const QString& D, bool C, bool F,
               int R) {
            if (self)
                self->AddSearchResultForPerson(E, P, S, D, C, F, R);
        },
        TPeopleFinder::CreateQuery(QStringLiteral("recordId"), RecordId, mtEquals), opAnd, {},
        PersonSourceName(Source), {}, {}, {}, {}, {}, {}, {}, {}, pqsNone, true, true, false);
}

// Marks the source busy and asks for one person's presence; SetUserPresence ends the busy state
// with the last part of a reply. Without a uid or a sender it returns before marking anything, as
// no reply would come to end the wait.
void TUniFinderFrm2::RequestPersonPresence(const TPerson& Person)
{
    const QString uid = Person.PresenceUid();
    if (uid.isEmpty() || !FSession.Send)
        return;
    const TPersonDataSource s = Person.Source();
    FSources.Busy().Include(s);
    UpdateSpinner();
    FSources[s].Search = ssBusy;
    // With the filter on, the directory goes out empty, which pairs with SetUserPresence accepting
    // only an empty directory name in that state.
    const bool filter = dgbQxFilter->isChecked();
    FSession.Send(std::make_unique<MGetUserPresence>(PersonSourceName(s), filter ? QString() : FCurrentUcDir,
                                                     filter ? QString() : FCurrentUcDirId, QStringList{uid}));
}

// Needs a presence the person already holds; it does not wait for the reply to a presence request
// sent just before.
void TUniFinderFrm2::RequestFutureActivities(const TPerson& Person)
{
    if (Person.PresenceUid().isEmpty() || !Person.Presence() || !FSession.Send)
        return;
    FSession.Send(
        std::make_unique<MGetFutureActivities>(Person.PresenceUid(), PersonSourceName(Person.Source()),
                                               dgbQxFilter->isChecked() ? QString() : FCurrentUcDir));
}

void TUniFinderFrm2::RequestPersonLineStatus(const TPerson& Person)
{
    RequestLineStatusList({&Person});
}

// Puts all persons into one request. It sends nothing unless the setting is exactly "1".
void TUniFinderFrm2::RequestLineStatusList(const QList<const TPerson*>& Persons)
{
    if (FSession.Config(QStringLiteral("lineStatusEnabled")) != QLatin1StringView("1") || !FSession.Send)
        return;
    TMetaList list;
    for (const TPerson* p : Persons) {
        auto kv = std::make_unique<TKeyValueList>();
        kv->SetAsLiteral(QStringLiteral("dn"), p->Extension());
        kv->SetAsLiteral(QStringLiteral("recordId"), p->RecordID());
        kv->SetAsIdentifier(QStringLiteral("source"), PersonSourceName(p->Source()));
        // Only dsMarvin and dsTelepo entries carry the directory name, and only when a directory
        // is chosen.
        if ((p->Source() == dsMarvin || p->Source() == dsTelepo) && !FCurrentUcDir.isEmpty())
            kv->SetAsLiteral(QStringLiteral("ucDirectoryName"), FCurrentUcDir);
        // Using Count() as the index appends: the first entry goes to 0, the next to 1. The entry
        // is moved into the list, so kv must not be used afterwards.
        list.SetAsKeyValueList(list.Count(), std::move(kv));
    }
    if (list.Count() > 0)
        FSession.Send(std::make_unique<MGetLineStatus>(list));
}

void TUniFinderFrm2::RequestExtendedInfo(const TPerson& Person)
{
    if (FSession.Send)
        FSession.Send(std::make_unique<MGetExtendedUserInfo>(QStringList{Person.RecordID()}));
}

// Merges the reply into the rows, ends the source's busy state with the last part, then refreshes
// what depends on the marked person. Only the merge is tied to the directory on view: a reply for
// another directory still ends the wait of its source.
void TUniFinderFrm2::SetUserPresence(const TQxObjectList* Persons, TPersonDataSource Source, bool LastPart,
                                     int ResultCode, const QString& UcDirName)
{
    // 1. A running search brings fresh states itself.
    if (FDestroyed || !pbxSearch->isHidden())
        return;
    // 2.
    const bool filter = dgbQxFilter->isChecked();
    // Example: with the filter off and directory "A" chosen, a reply for "B" merges nothing; with
    // the filter on, only a reply without a directory name merges.
    const bool ourDirectory = filter ? UcDirName.isEmpty() : UcDirName == FCurrentUcDir;
    TGridRows rows(*qxgPersons);
    if (ourDirectory && Persons && rows.RowCount() > 0 && rows.RowPerson(0)) {
        // The index of the last reply serves while the rows are the same; a sort or a removal
        // shows in Fits, a search or a merge has dropped it.
        if (!FPresenceIndex || !FPresenceIndex->Fits(rows))
            FPresenceIndex = std::make_unique<TPresenceRowIndex>(rows);
        TPresenceRowIndex& index = *FPresenceIndex;
        QList<int> merged;
        for (int i = 0; i < Persons->Count(); ++i) {
            const auto* r = dynamic_cast<const TPerson*>(Persons->Objects(i));
            if (!r)
                continue;
            // Done before the row lookup, so it also covers persons who have no row in the grid.
            UpdateCallPersonState(*r);
            // Rows here count from 0 without the header, while RefreshRow takes the grid's own
            // number: row 4 is noted as 5. A negative result means that no row matched.
            const int row = MergePresence(rows, index, *r);
            if (row >= 0)
                merged << row + 1;
        }
        // The merged rows are redrawn together: one repaint of the grid instead of one per cell.
        std::sort(merged.begin(), merged.end());
        // std::unique drops only neighbouring duplicates and so relies on the sort: 5, 2, 5
        // becomes 2, 5, 5 and then 2, 5.
        merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        qxgPersons->Grid->BeginUpdate();
        for (int row : merged)
            RefreshRow(row);
        qxgPersons->Grid->EndUpdate();
    }
    // 3.
    if (LastPart && FSources.Busy().Contains(Source)) {
        ShowSearchError(FSources.PresenceFinal(Source, ResultCode, !FCurrentUcDir.isEmpty()));
        // The search timer stops only when no source is still waiting for presence.
        if (!FSources.PresenceBusy())
            tmrSearch->stop();
        if (Source != dsAgent && filter)
            FitSourcesToFilter();
    }
    // 4.
    LoadDialBox();
    UpdateButtons();
    ReloadCallForward();
    RefreshMarkedPresenceLine();
}

void TUniFinderFrm2::SetExtendedUserInfo(const TQxObjectList* Persons, const QString&, bool, int)
{
    if (FDestroyed || !pbxSearch->isHidden())
        return;
    TGridRows rows(*qxgPersons);
    // The index describes the rows as they were before this merge; without it the next
    // SetUserPresence builds a new one.
    FPresenceIndex.reset();
    if (Persons && rows.RowCount() > 0 && rows.RowPerson(0))
        for (int i = 0; i < Persons->Count(); ++i)
            if (const auto* r = dynamic_cast<const TPerson*>(Persons->Objects(i))) {
                const int row = MergeExtendedInfo(rows, *r);
                if (row >= 0)
                    RefreshRow(row + 1);
            }
    UpdateButtons();
}

// The marking may have moved on since the request, so the reply counts only if its user id is the
// marked person's record id or CasId.
void TUniFinderFrm2::SetUserFutureActivities(const QString& UserId, const QString& SourceType,
                                             const QString& UcDirName, const TQxObjectList* FutureActivities)
{
    if (FDestroyed)
        return;
    if (SourceType == QLatin1StringView("telepo") && UcDirName != FCurrentUcDir)
        return;
    const TPerson* p = MarkedPerson();
    if (!p)
        return;
    const auto* a = dynamic_cast<const TQxPerson*>(p);
    if (p->RecordID() != UserId && !(a && a->CasId() == UserId))
        return;
    // Clearing comes before the null test, so a reply without a list leaves the area empty.
    ClearFutureActivities();
    if (FutureActivities)
        ShowFutureActivities(*FutureActivities, a && a->IsRegistered());
}
