// The attendant call information at the top of the finder: who is involved in the active call
// (left grid) and whom the operator is about to reach (right grid), the persons kept for the
// ongoing calls, and the line status and queue position the main window passes on.
#include "agent/gui/finder/CallInfoU.h"
#include "agent/gui/finder/FinderShapeU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/UniFinderRows.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"
#include "gui/grid/Grids.h"
#include "QxCommon/LogU.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

namespace
{
// Turns the active contact and the marked person into text for two grids and keeps that text
// current while calls, marks and presence change. ShowCallInformation takes a snapshot, has
// PlanCallInformation decide what to show, applies the plan in a fixed order and lets
// FillAttCallInfo write the kept persons' details over it. Those persons live in FOngoingCallsList
// and are found by contact id; the lookups choose among them by contact type, pairing and user
// data. Queue answers and presence refreshes that come later replace single rows of the right
// grid. FDrawAgentNameAsLink ties together the painting, the cursor and the click on row 4 of the
// left grid.
const char* const CallInfoKeys[] = {"contactSourceType", "CallSource", "subContactType", "ufSearchKeyCallingPart",
                                    "ufSearchKeyCalledPart", "recallType", "didAgentName", "redirectedNumber",
                                    "Entrance", "Menuchoice", "Dnis", "Ani", "inquiryFrom", "inquiryTo",
                                    "nrCalled", "media", "origContactId"};

QString PresenceLine(const TPerson& P)
{
    return P.PresenceDisplayStatus() + QLatin1Char(' ') + P.PresenceDisplayStopTime() + QLatin1Char(' ') +
           P.PresenceComment();
}

QString DepartmentAndCompany(const TPerson& P) { return P.Ou() + QLatin1Char(' ') + P.O(); }

void ClearGrid(TStringGrid* G)
{
    // Only the text goes; row and column counts stay. The loop covers the columns present now, so
    // a caller that also shrinks the grid has to clear it first.
    for (int r = 0; r < G->RowCount(); ++r)
        for (int c = 0; c < G->ColCount(); ++c)
            G->SetCells(c, r, QString());
}

// Rows From.. of column 0: name, presence line, department and company.
void WritePerson(TStringGrid* G, int From, const TPerson& P)
{
    // Exactly three rows are written. With From = 0 rows 3 and 4 keep their text, which is why a
    // queue position in row 4 outlives a rewrite of the person above it.
    G->SetCells(0, From, P.GetDisplayText());
    G->SetCells(0, From + 1, PresenceLine(P));
    G->SetCells(0, From + 2, DepartmentAndCompany(P));
}

// The raw user data value decides, not the display name; any non-empty text counts as a recall.
bool IsRecall(const TQxContact& C) { return !C.GetUdataValue(QStringLiteral("recallType")).isEmpty(); }
} // namespace

// Collects by value what the planner needs, so PlanCallInformation and ActiveCallInfoFrame judge
// the same moment even if applying the plan changes the tab or the kept persons.
TCallInfoInput TUniFinderFrm2::CallInfoInput() const
{
    TCallInfoInput in;
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    in.OwnUserName = FSession.UserName;
    // Without a tab control the finder counts as being on the Person tab; FillAttCallInfo and
    // ShowMarkedInAttCallInfo use the same rule.
    in.PersonTabActive = !pcTabs || pcTabs->currentWidget() == tsPerson;
    if (const TPerson* m = MarkedPerson()) {
        in.Marked = true;
        in.MarkedRecordId = m->RecordID();
        in.MarkedIsAgent = dynamic_cast<const TQxPerson*>(m) != nullptr;
    }
    // Set by CallMarked and cleared at the end of ShowCallInformation, so the flag influences just
    // the first display after the call was made.
    in.CallMadeFromUnifinder = FCallMadeFromUnifinder;
    // With no contact the marked person's facts are still handed over; the contact fields keep
    // their defaults.
    if (!c)
        return in;
    in.HasContact = true;
    in.Type = c->CurrentContactsType();
    in.ContactId = c->ContactId();
    in.PairedContactId = c->PairedContactId();
    // Both forms of each value are kept: Raw for comparisons, Display for the text the user reads.
    // A key the planner is to use has to stand in CallInfoKeys, otherwise it is absent from both
    // maps.
    for (const char* k : CallInfoKeys) {
        const QString key = QLatin1String(k);
        in.Raw.insert(key, c->GetUdataValue(key));
        in.Display.insert(key, c->GetUdataValueGUIName(key));
    }
    in.CallListHasPerson = CallListPerson(c->ContactId()) != nullptr;
    return in;
}

// The pointer is lent: the list entry owns the person, and SetCallListPerson replaces it. Null
// means either that the call is not in the list or that it has no person yet, so callers can't
// tell the two apart.
TPerson* TUniFinderFrm2::CallListPerson(int ContactId) const
{
    for (const TOngoingCall& call : FOngoingCallsList)
        if (call.ContactId == ContactId)
            return call.Person.get();
    return nullptr;
}

// Keeps a copy, so the call's person stays when the mark moves or the result rows change. The call
// must already be in FOngoingCallsList; this method adds no entry and only logs when none matches.
void TUniFinderFrm2::SetCallListPerson(int ContactId, const TPerson& Person)
{
    for (TOngoingCall& call : FOngoingCallsList)
        if (call.ContactId == ContactId) {
            // The clone is finished before the old person is destroyed, so Person may even be the
            // one stored here. Ownership passes from the clone's holder to the list entry.
            call.Person = std::unique_ptr<TPerson>(static_cast<TPerson*>(Person.Clone().release()));
            return;
        }
    Log(TLogType::Debug, QStringLiteral("TUniFinderFrm2"), QStringLiteral("SetCallListPerson"),
        QStringLiteral("no ongoing call %1: the person is not kept").arg(ContactId));
}

void TUniFinderFrm2::RequestPresenceRefresh(int Ms)
{
    // Starting a running QTimer begins its interval anew, so several requests in a row lead to one
    // refresh, counted from the last of them.
    if (tmrPresence && !FDestroyed)
        tmrPresence->start(Ms);
}

void TUniFinderFrm2::RefreshCallInformation()
{
    ShowCallInformation();
}

// Applies the plan step by step. The order matters: clear, resize, write the planned cells, store
// the person, switch the tab, then fill, because FillAttCallInfo reads the stored persons and the
// current tab and may overwrite planned cells.
void TUniFinderFrm2::ShowCallInformation()
{
    if (!sgAttCallInfo1 || FDestroyed)
        return;
    // Dropped first, because the plan or FillAttCallInfo has to grant the link afresh for the
    // contact shown now.
    FDrawAgentNameAsLink = false;
    const TCallInfoInput in = CallInfoInput();
    // The Competence tab's hint may have left the right grid one row high.
    if (sgAttCallInfo2->RowCount() != 5) {
        // Row 0 also loses the height the hint gave it. FitAttCallInfoRows then sets the grid
        // height from the rows, so the five rows fit again before text is written.
        sgAttCallInfo2->SetRowCount(5);
        sgAttCallInfo2->SetRowHeights(0, sgAttCallInfo2->DefaultRowHeight());
        FitAttCallInfoRows();
    }
    const TCallInfoPlan p = PlanCallInformation(in);
    // Clearing comes before the column count changes: when the plan goes from two columns to one,
    // column 1 is emptied while ClearGrid can still reach it.
    if (p.ClearLeft)
        ClearGrid(sgAttCallInfo1);
    // LeftCols 0 means that the plan leaves the column count as it is.
    if (p.LeftCols > 0)
        sgAttCallInfo1->SetColCount(p.LeftCols);
    if (p.ClearRight)
        ClearGrid(sgAttCallInfo2);
    // From here until a marked person is written again, RefreshMarkedPresenceLine leaves the
    // presence row alone.
    if (p.ClearMarkedDisplayed)
        FValuesForMarkedRowDisplayed = false;
    // The map key is column first, then row, the same order SetCells takes.
    for (auto it = p.Left.cbegin(); it != p.Left.cend(); ++it)
        sgAttCallInfo1->SetCells(it.key().first, it.key().second, it.value());
    for (auto it = p.Right.cbegin(); it != p.Right.cend(); ++it)
        sgAttCallInfo2->SetCells(it.key().first, it.key().second, it.value());
    // Must come before FillAttCallInfo, which can switch the link on but never off.
    FDrawAgentNameAsLink = p.Link;
    // Stored under the contact id of the snapshot. It has to happen before the fill, which finds
    // its persons only through the list.
    if (p.StoreMarked)
        if (const TPerson* m = MarkedPerson())
            SetCallListPerson(in.ContactId, *m);
    // Asks for the presence 7000 ms (seven seconds) from now instead of at once.
    if (p.RefreshMarkedPresence)
        RequestPresenceRefresh(7000);
    // Before the fill, since FillAttCallInfo writes the enquiry or recall person into the right
    // grid only while the Person tab is current.
    if (p.ActivatePersonTab && pcTabs)
        SetActiveTab(pcTabs->indexOf(tsPerson));
    if (p.Fill)
        FillAttCallInfo();
    // 7.
    FCallMadeFromUnifinder = false;
    // Uses the snapshot from the start, so a tab switch made by this very plan doesn't alter which
    // frame is marked. Result 1 highlights the left frame, 2 the right one, and another value
    // leaves both cold.
    const int active = ActiveCallInfoFrame(in);
    shAttCallInfo1->SetPenColor(active == 1 ? FLineClr : FColdLineClr);
    shAttCallInfo1->SetPenWidth(active == 1 ? 2 : 1);
    shAttCallInfo2->SetPenColor(active == 2 ? FLineClr : FColdLineClr);
    shAttCallInfo2->SetPenWidth(active == 2 ? 2 : 1);
    // The layout reads the pen widths set just above, so it has to follow them; otherwise a frame
    // that became 2 wide would keep the outline for 1.
    pnlAttendantCallInfoResize();
    ShowCompetenceHintInCallInfo();
}

// Yields the person only for the two outgoing types. Other contact types give null even when a
// person is kept for them, so FillAttCallInfo skips its outgoing block.
TPerson* TUniFinderFrm2::OutgoingCallPerson() const
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c)
        return nullptr;
    const TCurrentContactsType t = c->CurrentContactsType();
    return t == ctOutbound || t == ctAgentToAgentOut ? CallListPerson(c->ContactId()) : nullptr;
}

namespace
{
bool IsCallingType(TCurrentContactsType T) { return T == ctIvr || T == ctAgentToAgentIn || T == ctConsultAgentIn; }
// True when the contact is paired but the pair did not originate from it. For contact 12 paired
// with 11, origContactId "11" gives true and "12" gives false; EnquiryPerson handles the latter
// case. The id is compared as text because user data holds strings.
bool RelatesOther(const TQxContact& C)
{
    return C.PairedContactId() > 0 &&
           C.GetUdataValue(QStringLiteral("origContactId")) != QString::number(C.ContactId());
}
} // namespace

// Looks first at the active contact itself, then, when that is an enquiry related to another call,
// at the caller on hold. Both ways require a calling type and a search key for the calling part,
// so a person kept for another reason isn't shown as the caller.
TPerson* TUniFinderFrm2::CallingPartyPerson() const
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c)
        return nullptr;
    TPerson* own = CallListPerson(c->ContactId());
    if (own && IsCallingType(c->CurrentContactsType()) && !IsRecall(*c) &&
        !c->GetUdataValue(QStringLiteral("ufSearchKeyCallingPart")).isEmpty())
        return own;
    const TCurrentContactList* list = FSession.Contacts ? FSession.Contacts() : nullptr;
    const TQxContact* held = list ? list->ContactOnhold() : nullptr;
    // The facts are checked on the held contact, but the person is looked up by the paired id of
    // the active one.
    if (RelatesOther(*c) && held && IsCallingType(held->CurrentContactsType()) &&
        !held->GetUdataValue(QStringLiteral("ufSearchKeyCallingPart")).isEmpty())
        return CallListPerson(c->PairedContactId());
    return nullptr;
}

// The person being consulted. It is the active contact's own person on an outgoing consultation,
// or the paired contact's person when the operator is back on the call the enquiry started from.
TPerson* TUniFinderFrm2::EnquiryPerson() const
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c)
        return nullptr;
    TPerson* own = CallListPerson(c->ContactId());
    if (own && !IsRecall(*c)) {
        if (c->CurrentContactsType() == ctConsultOutbound)
            return own;
        // An agent consultation whose CallSource is "inquiry" doesn't count by its own person; it
        // can still qualify through the pairing below.
        if (c->CurrentContactsType() == ctConsultAgentOut &&
            c->GetUdataValue(QStringLiteral("CallSource")) != QLatin1StringView("inquiry"))
            return own;
    }
    // The mirror image of RelatesOther: origContactId equal to the contact's own id means that
    // this is the original call and the other half is the enquiry.
    if (c->PairedContactId() > 0 &&
        c->GetUdataValue(QStringLiteral("origContactId")) == QString::number(c->ContactId()))
        return CallListPerson(c->PairedContactId());
    return nullptr;
}

TPerson* TUniFinderFrm2::RecallPerson() const
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    return c && IsRecall(*c) ? CallListPerson(c->ContactId()) : nullptr;
}

// Same two steps as CallingPartyPerson, but limited to ctIvr contacts whose CallSource is
// "forwarded". A recall is excluded in the first step, because RecallPerson answers for it.
TPerson* TUniFinderFrm2::ForwardedCallPerson() const
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c)
        return nullptr;
    TPerson* own = CallListPerson(c->ContactId());
    if (own && c->CurrentContactsType() == ctIvr && !IsRecall(*c) &&
        c->GetUdataValue(QStringLiteral("CallSource")) == QLatin1StringView("forwarded"))
        return own;
    const TCurrentContactList* list = FSession.Contacts ? FSession.Contacts() : nullptr;
    const TQxContact* held = list ? list->ContactOnhold() : nullptr;
    if (RelatesOther(*c) && held && held->CurrentContactsType() == ctIvr &&
        held->GetUdataValue(QStringLiteral("CallSource")) == QLatin1StringView("forwarded"))
        return CallListPerson(c->PairedContactId());
    return nullptr;
}

// Writes the kept persons over what the plan has put into the grids. The blocks run in order and
// may touch the same cells, so a later one wins: a forwarded person in the right grid replaces an
// enquiry or recall person written earlier. It clears nothing itself.
void TUniFinderFrm2::FillAttCallInfo()
{
    if (!sgAttCallInfo1 || FDestroyed)
        return;
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    const bool personTab = !pcTabs || pcTabs->currentWidget() == tsPerson;
    const TCurrentContactList* list = FSession.Contacts ? FSession.Contacts() : nullptr;
    const TQxContact* held = list ? list->ContactOnhold() : nullptr;
    // During an enquiry the active contact no longer tells how the original caller arrived, so the
    // held contact's type and CallSource are consulted instead.
    const bool isEnquiryContact = c && list && list->InquiryContact() == c;
    // 1.
    if (TPerson* e = EnquiryPerson(); e && personTab)
        WritePerson(sgAttCallInfo2, 0, *e);
    // 2.
    if (TPerson* p = CallingPartyPerson(); p && c) {
        // An agent calling gets the user id above the name in column 1. A caller from a queue gets
        // name and department one row lower each, leaving cell (1, 0) to the plan.
        if (c->CurrentContactsType() == ctAgentToAgentIn ||
            (isEnquiryContact && held && held->CurrentContactsType() == ctAgentToAgentIn)) {
            sgAttCallInfo1->SetColCount(2);
            sgAttCallInfo1->SetCells(1, 0, p->Uid());
            sgAttCallInfo1->SetCells(1, 1, p->GetDisplayText());
        } else if (c->GetUdataValue(QStringLiteral("CallSource")) == QLatin1StringView("queue") ||
                   (isEnquiryContact && held &&
                    held->GetUdataValue(QStringLiteral("CallSource")) == QLatin1StringView("queue"))) {
            sgAttCallInfo1->SetColCount(2);
            sgAttCallInfo1->SetCells(1, 1, p->GetDisplayText());
            sgAttCallInfo1->SetCells(1, 2, DepartmentAndCompany(*p));
        }
    }
    // 3.
    if (TPerson* o = OutgoingCallPerson(); o && c) {
        if (c->CurrentContactsType() == ctAgentToAgentOut) {
            sgAttCallInfo1->SetCells(0, 0, o->Uid());
            sgAttCallInfo1->SetCells(0, 1, o->GetDisplayText());
        } else {
            sgAttCallInfo1->SetCells(0, 1, o->GetDisplayText());
        }
    }
    // 4.
    const TPerson* marked = MarkedPerson();
    // When the recall person is the marked one, compared by record id, this block leaves the right
    // grid untouched.
    if (TPerson* r = RecallPerson(); r && personTab && (!marked || marked->RecordID() != r->RecordID()))
        WritePerson(sgAttCallInfo2, 0, *r);
    // 5.
    if (TPerson* f = ForwardedCallPerson(); f && c) {
        if (c->GetUdataValue(QStringLiteral("redirectedNumber")).isEmpty())
            sgAttCallInfo1->SetColCount(1);
        // Begins at row 1, so the person fills rows 1 to 3; row 0 stays as planned and row 4 is
        // free for the user id.
        WritePerson(sgAttCallInfo1, 1, *f);
        // Only an agent gets the link, because FollowAgentLink searches the agent source for the
        // text in this cell. Reading the cell back makes sure that the grid really holds the id
        // before it is drawn as a link.
        if (dynamic_cast<TQxPerson*>(f)) {
            sgAttCallInfo1->SetCells(0, 4, f->Uid());
            if (sgAttCallInfo1->Cells(0, 4) == f->Uid())
                FDrawAgentNameAsLink = true;
        }
        const bool paired = c->PairedContactId() > 0;
        // Without a pair the forwarded person goes right when it is the marked one; with a pair,
        // when the enquiry was addressed to it. The first case compares DBName, the second the
        // display value of inquiryTo.
        if ((personTab && !paired && marked && marked->DBName() == f->DBName()) ||
            (paired && f->RecordID() == c->GetUdataValueGUIName(QStringLiteral("inquiryTo"))))
            WritePerson(sgAttCallInfo2, 0, *f);
    }
    // 6.
    pnlAttendantCallInfoResize();
    sgAttCallInfo1->update();
    sgAttCallInfo2->update();
}

// Follows the mark while a call is active. A paired call leaves the right grid as it is, since the
// enquiry person stands there; without a person to show, or on another tab, the grid is emptied.
void TUniFinderFrm2::ShowMarkedInAttCallInfo()
{
    if (!sgAttCallInfo2 || FDestroyed)
        return;
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (c && c->Media() == QLatin1StringView("call")) {
        if (c->PairedContactId() < 1) {
            const TPerson* m = MarkedPerson();
            if (m && (!pcTabs || pcTabs->currentWidget() == tsPerson)) {
                // Tells SetAgentQueueInfo and RefreshMarkedPresenceLine that rows 0 to 2 belong to
                // the marked person and may be updated.
                FValuesForMarkedRowDisplayed = true;
                WritePerson(sgAttCallInfo2, 0, *m);
            } else {
                ClearGrid(sgAttCallInfo2);
            }
        }
    } else {
        FValuesForMarkedRowDisplayed = false;
    }
    pnlAttendantCallInfoResize();
    sgAttCallInfo1->update();
    sgAttCallInfo2->update();
}

// Asks where the call would stand in the marked agent's queue. The answer comes later through
// SetAgentQueueInfo, which writes it into row 4.
void TUniFinderFrm2::RequestMarkedQueuePosition()
{
    const TPerson* m = MarkedPerson();
    if (!m || FDestroyed || !sgAttCallInfo2)
        return;
    FValuesForMarkedRowDisplayed = false;
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c || c->Media() != QLatin1StringView("call"))
        return;
    // Row 4 is kept when the mark is on the person a recall came back from or on the forwarded
    // one, because the position there is already theirs. For anyone else the old number is removed
    // at once.
    const bool recallToMarked = c->GetUdataValue(QStringLiteral("CallSource")) == QLatin1StringView("recall") &&
                                m->RecordID() == c->GetUdataValue(QStringLiteral("inquiryTo"));
    const TPerson* fwd = ForwardedCallPerson();
    if (!recallToMarked && !(fwd && fwd->DBName() == m->DBName()))
        sgAttCallInfo2->SetCells(0, 4, QString());
    // Only a registered agent is asked about; for other persons just the display below is
    // refreshed.
    const auto* agent = dynamic_cast<const TQxPerson*>(m);
    if (agent && agent->IsRegistered() && c->CurrentContactsType() != ctConsultAgentIn && FSession.Send)
        FSession.Send(MGetPlaceInQueueStatus::CreateForAgent(c->ContactId(), agent->Uid()));
    ShowMarkedInAttCallInfo();
}

void TUniFinderFrm2::SetAgentQueueInfo(const QString&, int, int, int EstimatedQPos)
{
    // A position of 0 or less is no position: row 4 keeps what it shows.
    if (EstimatedQPos <= 0 || FDestroyed || !sgAttCallInfo2)
        return;
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c || c->PairedContactId() > 0)
        return;
    // The number needs an owner in the right grid: a marked person on display, a forwarded person
    // or a recall. Without one it would stand alone in row 4.
    if (!FValuesForMarkedRowDisplayed && !ForwardedCallPerson() && !IsRecall(*c))
        return;
    sgAttCallInfo2->SetCells(0, 4, CallInfoQueuePosText(EstimatedQPos));
}

// Brings new presence or line state into the copies held for ongoing calls, which don't change
// along with the result rows. The grids are refilled once at the end, and only if a copy took the
// state.
void TUniFinderFrm2::UpdateCallPersonState(const TPerson& R)
{
    bool took = false;
    for (TOngoingCall& call : FOngoingCallsList) {
        TPerson* o = call.Person.get();
        if (!o)
            continue;
        if (auto* agent = dynamic_cast<TQxPerson*>(o)) {
            // An agent entry can match in two ways: as the agent itself or through its CasPerson.
            // An agent update ends the check for this call, so the same state isn't also applied
            // to the inner person.
            if (R.Source() == dsAgent && o->RecordID() == R.RecordID()) {
                o->AssignState(R);
                took = true;
                continue;
            }
            TPerson* m = agent->CasPerson();
            if (!m)
                continue;
            // A dsOCS update may identify the person by SIP address, so that is compared as well
            // as the CasId; for other sources only the CasId counts.
            const bool match = R.Source() == dsOCS
                                   ? (m->SipUri() == R.RecordID() || agent->CasId() == R.RecordID())
                                   : agent->CasId() == R.RecordID();
            if (match) {
                m->AssignState(R);
                took = true;
            }
        } else if (o->Source() == R.Source() &&
                   (o->RecordID() == R.RecordID() || (R.Source() == dsOCS && o->SipUri() == R.RecordID()))) {
            o->AssignState(R);
            took = true;
        }
    }
    if (took)
        FillAttCallInfo();
}

// Rewrites row 1 alone, leaving name, department and queue position untouched. It does so only if
// the marked person is on display and an enquiry is possible, or that person is the one the
// enquiry was addressed to.
void TUniFinderFrm2::RefreshMarkedPresenceLine()
{
    const TQxContact* c = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    if (!c || !sgAttCallInfo2 || FDestroyed)
        return;
    const TPerson* m = MarkedPerson();
    const bool inquiry = !FSession.FuncActive || FSession.FuncActive(afInitiateInquiry);
    if (m && FValuesForMarkedRowDisplayed &&
        (inquiry || m->RecordID() == c->GetUdataValueGUIName(QStringLiteral("inquiryTo"))))
        sgAttCallInfo2->SetCells(0, 1, PresenceLine(*m));
    sgAttCallInfo1->update();
    sgAttCallInfo2->update();
}

void TUniFinderFrm2::SetDnLineStatus(const TQxObjectList* Persons)
{
    // Row 1 is the first person row, so no person there means an empty list. While the search
    // progress is visible the rows are still changing and the status is not applied.
    if (!Persons || FDestroyed || (pbxSearch && pbxSearch->isVisible()) || !RowPerson(1))
        return;
    for (int i = 0; i < Persons->Count(); ++i) {
        const auto* p = dynamic_cast<const TPerson*>(Persons->Objects(i));
        if (!p)
            continue;
        if ((p->Source() == dsMarvin || p->Source() == dsTelepo) && p->Directory() != FCurrentUcDir)
            break;
        // Record id and source have to agree, since ids are only comparable within one source. The
        // search stops at the first matching row.
        for (int r = 1; r < qxgPersons->RowCount(); ++r) {
            TPerson* row = RowPerson(r);
            if (row && row->RecordID() == p->RecordID() && row->Source() == p->Source()) {
                row->SetLineStatus(p->LineStatus());
                RefreshRow(r);
                break;
            }
        }
    }
}

// Places the grids as mirror images: the left one keeps its x as margin m, the right one ends at
// cw - m. With cw = 500, m = 4 and a width of 242 the right grid starts at 254. Heights and y are
// left to FitAttCallInfoRows.
void TUniFinderFrm2::pnlAttendantCallInfoResize()
{
    if (!sgAttCallInfo1)
        return;
    const int m = sgAttCallInfo1->x();
    const int cw = pnlAttendantCallInfo->width();
    const int w = std::max(1, CallInfoGridWidth(cw, m));
    sgAttCallInfo1->setGeometry(m, sgAttCallInfo1->y(), w, sgAttCallInfo1->height());
    sgAttCallInfo2->setGeometry(cw - m - w, sgAttCallInfo2->y(), w, sgAttCallInfo2->height());
    for (auto [g, s] : {std::pair{sgAttCallInfo1, shAttCallInfo1}, std::pair{sgAttCallInfo2, shAttCallInfo2}}) {
        const int pw = s->PenWidth();
        // The frame is drawn around the grid, not over it. A grid at x = 4 that is 242 wide with a
        // pen of 2 gets a frame at x = 2 that is 246 wide; lower() puts it beneath the grid, which
        // thus keeps the mouse.
        s->setGeometry(g->geometry().adjusted(-pw, -pw, pw, pw));
        s->lower();
        // Integer division: a width of 242 gives 242 for one column and 121 for two. The maximum
        // avoids dividing by zero.
        g->SetColWidths(0, g->width() / std::max(1, g->ColCount()));
    }
}

void TUniFinderFrm2::FitAttCallInfoRows()
{
    for (TStringGrid* g : {sgAttCallInfo1, sgAttCallInfo2}) {
        // Row 0 gets at least 17 pixels, a taller row keeps its height. Five rows then add up to
        // 17 + 4 * 15 = 77 if the others have the default of 15.
        g->SetRowHeights(0, std::max(17, g->RowHeights(0)));
        int h = 0;
        for (int r = 0; r < g->RowCount(); ++r)
            h += g->RowHeights(r);
        g->resize(g->width(), h);
    }
    // QRect::bottom() is y + height - 1, hence the + 1; the 10 is space below the grid. With y = 4
    // and a height of 77 the panel becomes 91 high.
    pnlAttendantCallInfo->setFixedHeight(sgAttCallInfo1->geometry().bottom() + 1 + 10);
    pnlAttendantCallInfoResize();
}

namespace
{
// The panel's resize runs the layout of the two grids.
class TCallInfoResizeFilter : public QObject
{
public:
    TCallInfoResizeFilter(QObject* Parent, std::function<void()> OnResize)
        : QObject(Parent), FOnResize(std::move(OnResize))
    {
    }
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::Resize)
            FOnResize();
        // The event is passed on, so the panel still handles its own resize after the grids have
        // been placed.
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void()> FOnResize;
};
} // namespace

// Builds both grids and their frames once. Other methods test the grid pointers for null, so they
// may be called before this has run.
void TUniFinderFrm2::CreateCallInfo()
{
    const auto makeGrid = [this](const char* Name, const char* ShapeName, int X, const QString& Spoken) {
        // The frame is created before its grid, so it starts out below it in the stacking order.
        auto* s = new TFinderShape(pnlAttendantCallInfo, stRectangle);
        s->setObjectName(QLatin1String(ShapeName));
        s->SetPenColor(FColdLineClr);
        s->SetPenWidth(1);
        auto* g = new TStringGrid(pnlAttendantCallInfo);
        g->setObjectName(QLatin1String(Name));
        g->setAccessibleName(Spoken);
        g->SetFixedCols(0);
        g->SetFixedRows(0);
        g->SetColCount(1);
        g->SetRowCount(5);
        g->SetDefaultColWidth(242);
        g->SetDefaultRowHeight(15);
        g->SetOptions(g->Options() & ~(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine));
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setFocusPolicy(Qt::ClickFocus);
        g->setFrameShape(QFrame::NoFrame);
        g->setGeometry(X, 4, 242, 5 * 15);
        // The grid paints no cells on its own from here on; background and text come from
        // AttCallInfoDrawCell.
        g->SetDefaultDrawing(false);
        return std::pair{g, s};
    };
    std::tie(sgAttCallInfo1, shAttCallInfo1) = makeGrid("sgAttCallInfo1", "shAttCallInfo1", 4, QStringLiteral("Call information"));
    std::tie(sgAttCallInfo2, shAttCallInfo2) = makeGrid("sgAttCallInfo2", "shAttCallInfo2", 250,
                                                            QStringLiteral("Marked person information"));
    for (TStringGrid* g : {sgAttCallInfo1, sgAttCallInfo2}) {
        g->OnDrawCell = [this, g](QObject*, int C, int R, const QRect& Rect, TGridDrawState) {
            AttCallInfoDrawCell(g, C, R, Rect);
        };
        g->OnMouseMove = [this, g](QObject*, Qt::KeyboardModifiers, int X, int Y) { AttCallInfoMouseMove(g, X, Y); };
        g->OnKeyDown = [g](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
            // The modifiers must be exactly Ctrl; with Shift or Alt added nothing is copied. The
            // whole cell text is copied, even where the display cuts it.
            if (Key == Qt::Key_C && Shift == Qt::ControlModifier)
                QApplication::clipboard()->setText(g->Cells(g->Col(), g->Row()));
        };
    }
    // Without tracking Qt reports moves only while a button is held, and neither the hint nor the
    // link cursor would follow the mouse.
    sgAttCallInfo1->setMouseTracking(true);
    sgAttCallInfo2->setMouseTracking(true);
    sgAttCallInfo1->OnMouseUp = [this](QObject*, Qt::MouseButton B, Qt::KeyboardModifiers, int X, int Y) {
        if (B == Qt::LeftButton)
            sgAttCallInfo1MouseUp(X, Y);
    };
    pnlAttendantCallInfo->installEventFilter(
        new TCallInfoResizeFilter(pnlAttendantCallInfo, [this] { pnlAttendantCallInfoResize(); }));
    pnlAttendantCallInfoResize();
}

// Paints a cell completely, starting with the white background that also removes the old text. The
// painter state is saved and restored so that the link font and colour don't reach the next cell.
void TUniFinderFrm2::AttCallInfoDrawCell(TStringGrid* G, int C, int R, const QRect& Rect)
{
    QPainter* canvas = G->Canvas();
    if (!canvas)
        return;
    canvas->save();
    canvas->fillRect(Rect, Qt::white);
    QFont f = G->font();
    QColor pen = Qt::black;
    const bool hasContact = FSession.ActiveContact && FSession.ActiveContact();
    if (G == sgAttCallInfo1 && C == 0 && R == 4 && FDrawAgentNameAsLink && hasContact) {
        pen = Qt::blue;
        f.setUnderline(true);
    }
    canvas->setFont(f);
    canvas->setPen(pen);
    const QString text = G->Cells(C, R);
    const bool onComp = pcTabs && pcTabs->currentWidget() == tsComp;
    // On the Competence tab this cell carries a hint that may need several lines, so it is wrapped
    // instead of cut.
    if (G == sgAttCallInfo2 && C == 0 && R == 0 && onComp && hasContact) {
        canvas->drawText(Rect.adjusted(6, 2, -6, -2), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        const QRect t = Rect.adjusted(6, 0, 0, 0);
        // Cut to the width left after the 6 pixel inset: a cell 121 wide has 115 for text.
        const QString cut = QFontMetrics(f).elidedText(text, Qt::ElideRight, std::max(0, t.width()));
        canvas->drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cut);
    }
    canvas->restore();
}

void TUniFinderFrm2::AttCallInfoMouseMove(TStringGrid* G, int X, int Y)
{
    int c = -1, r = -1;
    G->MouseToCell(X, Y, c, r);
    if (c < 0 || r < 0)
        return;
    const QString text = G->Cells(c, r);
    const int textWidth = QFontMetrics(G->font()).horizontalAdvance(text);
    // An empty hint removes the tooltip, so text that fits its column doesn't show the previous
    // cell's text.
    const QString hint = CallInfoCellNeedsHint(textWidth, G->ColWidths(c)) ? text : QString();
    if (hint != G->toolTip()) {
        QToolTip::hideText();
        G->setToolTip(hint);
    }
    if (G == sgAttCallInfo1) {
        // The same condition AttCallInfoDrawCell uses for the blue text, apart from the contact;
        // keep the two and sgAttCallInfo1MouseUp on the same cell.
        const bool link = c == 0 && r == 4 && FDrawAgentNameAsLink;
        G->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void TUniFinderFrm2::sgAttCallInfo1MouseUp(int X, int Y)
{
    int c = -1, r = -1;
    sgAttCallInfo1->MouseToCell(X, Y, c, r);
    if (c == 0 && r == 4)
        FollowAgentLink();
}

// Searches for the agent whose id stands in the link cell and, for an enquiry with a called party
// or a recall, also asks for the queue position.
void TUniFinderFrm2::FollowAgentLink()
{
    if (!FDrawAgentNameAsLink || FDestroyed)
        return;
    const QString agent = sgAttCallInfo1->Cells(0, 4);
    if (agent.isEmpty())
        return;
    const TQxContact* contact = FSession.ActiveContact ? FSession.ActiveContact() : nullptr;
    // What is needed of the contact is copied into plain values before the search starts, so the
    // pointer isn't used afterwards.
    const int contactId = contact ? contact->ContactId() : 0;
    const bool askPosition = contact && contact->PairedContactId() > 0 &&
                             (!contact->GetUdataValue(QStringLiteral("ufSearchKeyCalledPart")).isEmpty() ||
                              !contact->GetUdataValue(QStringLiteral("recallType")).isEmpty());
    // The handler may be called after the form is gone; the QPointer is then null and the result
    // is dropped. The same pointer is tested again after Find.
    QPointer<TUniFinderFrm2> self(this);
    auto handler = [self](const QString& E, TQxObjectList& P, TPersonDataSource S, const QString& D, bool C,
                          bool F, int R) {
        if (self)
            self->AddSearchResult(E, P, S, D, C, F, R, true);
    };
    PrepareSearch();
    // The source is marked busy before Find, so a result delivered during the call already meets
    // the busy state and isn't overridden by it.
    FSources[dsAgent].Search = ssBusy;
    FSources.Busy().Include(dsAgent);
    UpdateSpinner();
    PeopleFinder().Find(objectName(), handler,
                        TPeopleFinder::CreateQuery(QStringLiteral("recordId"), agent, mtEquals), opAnd, {},
                        QStringLiteral("agent"), {}, {}, {}, {}, {}, {}, {}, {}, pqsNone, true, true, false);
    if (self && askPosition && FSession.Send) {
        sgAttCallInfo2->SetCells(0, 4, QString());
        FSession.Send(MGetPlaceInQueueStatus::CreateForAgent(contactId, agent));
    }
}
