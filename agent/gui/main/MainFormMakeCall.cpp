// The make-call family: the operations the finder and the phone-book dialogs place calls and
// inquiries through. The mode comes from the action states at the moment of the call; the request
// itself from the pure builder.
#include "agent/gui/main/MainForm.h"

#include "agent/model/AttendantMessageU.h"
#include "agent/model/ContactU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/AgentUserViewU.h"

#include "QxCommon/gui/ForegroundWindowU.h"

#include <QPointer>

// Callers fill the fields their operation uses. This method adds the active contact's id and the
// mode, lets BuildMakeCallRequest decide, and sends the request when the plan holds one. With a
// request the result is the outcome of the send; without one, plan.Result stands as the builder
// set it.
bool TMainFrm::RunMakeCall(TMakeCallOp Op, const TMakeCallArgs& Given)
{
    TMakeCallArgs args = Given;
    TQxContact* active = GetActiveContact();
    // 0 stands for no active contact. The id is set on the copy, so a value the caller left in
    // Given has no effect.
    args.ActiveContactId = active ? active->ContactId() : 0;
    const TMakeCallMode mode = MakeCallModeOf(Action(QStringLiteral("actMakeCall"))->isEnabled(),
                                              Action(QStringLiteral("actInquiryPlaceInQ"))->isEnabled());
    TMakeCallPlan plan = BuildMakeCallRequest(Op, mode, args, IsSettingOn(QStringLiteral("inq_await_ready")));
    bool result = plan.Result;
    // The order of the && chain matters: LastWaitRefused speaks of the last wait, so it is read
    // after SendLockAndWait. The request is moved away here and must not be used afterwards.
    if (plan.Request) {
        // Only the id of the active contact goes into the wait (it is in the request already).
        result = FAgent && FAgent->SendLockAndWait(std::move(plan.Request)) && !FAgent->LastWaitRefused();
        // A failed send puts its own text over the one from the builder; after a successful send a
        // text from the builder is still logged.
        if (!result)
            plan.LogText = MakeCallFailureText(Op);
    }
    if (!plan.LogText.isEmpty())
        LogDebug(MakeCallOpName(Op), plan.LogText);
    // The window comes to the front when the finder panel exists; a direct transfer leaves the
    // foreground as it is.
    if (result && Op != TMakeCallOp::mcoDirectTransfer && UniFinderPanel())
        ForceForegroundWindow(this);
    return result;
}

bool TMainFrm::MakeCallToNumber(const QString& PhoneNumber, const QString& Option)
{
    TMakeCallArgs a;
    a.Number = PhoneNumber;
    a.Option = Option;
    return RunMakeCall(TMakeCallOp::mcoToNumber, a);
}

bool TMainFrm::MakeCallByRequirement(const QString& SubAreaName, const QString& DomainName, const QString& Group,
                                     const QString& Skill)
{
    TMakeCallArgs a;
    a.SubAreaName = SubAreaName;
    a.DomainName = DomainName;
    a.Group = Group;
    a.Skill = Skill;
    return RunMakeCall(TMakeCallOp::mcoByRequirement, a);
}

bool TMainFrm::MakeCallToAgent(const QString& AgentName)
{
    TMakeCallArgs a;
    a.AgentName = AgentName;
    return RunMakeCall(TMakeCallOp::mcoToAgent, a);
}

bool TMainFrm::MakeCallThroughToAgent(const QString& AgentName)
{
    TMakeCallArgs a;
    a.AgentName = AgentName;
    return RunMakeCall(TMakeCallOp::mcoThroughToAgent, a);
}

// Flattens the person into a plain TCasCallTarget and hands it to the overload below. A null
// Person becomes an empty optional, not a target with empty fields, so the two cases stay distinct
// for the builder.
bool TMainFrm::MakeCallThroughToForwardedInCas(const TPerson* Person, const QString& UcDirName,
                                               const QString& UcDirAccessId, bool UseCompleteExn,
                                               const QString& DestAddr)
{
    std::optional<TCasCallTarget> target;
    if (Person) {
        TCasCallTarget t;
        t.RecId = Person->RecordID();
        t.Source = Person->Source();
        t.Extension = Person->Extension();
        t.ExnComplNum = Person->ExnComplNum();
        // The person's presence: its type, comment and stop time.
        if (const TPresenceData* presence = Person->Presence()) {
            // HasPresence tells that the three fields after it were filled; without presence data
            // they keep their defaults.
            t.HasPresence = true;
            t.PresenceType = presence->PresenceType();
            t.PresenceComment = presence->Comment();
            t.PresenceStopTime = presence->StopTime();
        }
        target = t;
    }
    return MakeCallThroughToForwardedInCas(target, UcDirName, UcDirAccessId, UseCompleteExn, DestAddr);
}

bool TMainFrm::MakeCallThroughToForwardedInCas(const std::optional<TCasCallTarget>& Person, const QString& UcDirName,
                                               const QString& UcDirAccessId, bool UseCompleteExn,
                                               const QString& DestAddr)
{
    TMakeCallArgs a;
    a.Person = Person;
    a.UcDirName = UcDirName;
    a.UcDirAccessId = UcDirAccessId;
    a.UseCompleteExtension = UseCompleteExn;
    a.Destination = DestAddr;
    return RunMakeCall(TMakeCallOp::mcoThroughToForwardedInCas, a);
}

void TMainFrm::DirectTransferCall(const QString& PhoneNumber, const QString& Option)
{
    // Only while an inquiry could be placed; the edits go first, then the active contact is read.
    const bool inquiry = MakeCallModeOf(Action(QStringLiteral("actMakeCall"))->isEnabled(),
                                        Action(QStringLiteral("actInquiryPlaceInQ"))->isEnabled())
        == TMakeCallMode::mcmInquiry;
    if (!inquiry)
        return;
    // Taken before the commit and tested after it: if the window is destroyed meanwhile, no member
    // may be touched any more.
    QPointer<TMainFrm> self(this);
    CommitContactDataEdits();
    if (!self)
        return;
    // The contact id is left out here because RunMakeCall reads it. It also works out the mode
    // again, so an action that changed during the commit counts with its new state.
    TMakeCallArgs a;
    a.Number = PhoneNumber;
    a.Option = Option;
    RunMakeCall(TMakeCallOp::mcoDirectTransfer, a);
}

QString TMainFrm::GetMappedAgent(TPersonDataSource Source, const QString& UserId) const
{
    return CurrentAgentUserView()->GetMappedAgent(Source, UserId);
}
