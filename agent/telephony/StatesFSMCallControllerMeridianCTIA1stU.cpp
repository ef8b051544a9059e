/*
 * Copies the MCA first-party definition and then replaces or inserts rows in two of its states,
 * SInquiryCallActive and SFirstCallActive. A request that needs the other call becomes an
 * MMuteCall for the active one; the MCallMuted that answers it becomes an MUnMuteCall for the
 * other call and leads to SMuted, whose inherited rows finish the work when MCallUnMuted arrives.
 * Between these steps the controller's active operation is what tells the guards which request is
 * being served.
 */
#include "agent/telephony/StatesFSMCallControllerMeridianCTIA1stU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony {

namespace {

using namespace ctlrows;

// The request that holds a call: built for an id read from the message before it is let go.
void MuteInstead(C& X, int ContactId)
{
    X.Discard();
    X.ForwardNew(std::make_unique<MMuteCall>(&X.C, ContactId), ContactId);
}
void UnmuteInstead(C& X, int ContactId)
{
    X.Discard();
    X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, ContactId), ContactId);
}

bool TwoCallOperation(C& X)
{
    return Active<MMakeConference>(X) || Active<MTransferCall>(X) || Active<MAlternateCalls>(X);
}
// Leaves out MTransferCall: with the inquiry call active, the inherited row forwards a transfer at
// once to STransferInitiated, so no hold has to come first.
bool ConferenceOrAlternate(C& X)
{
    return Active<MMakeConference>(X) || Active<MAlternateCalls>(X);
}

TControllerDef Build()
{
    TControllerDef def = DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerMeridianCTIA1st"));
    TMachineDef<C>& M = def.Machine;

    const QString inquiryActive = QStringLiteral("SInquiryCallActive");
    M.ReplaceRow(inquiryActive, QStringLiteral("alternate"),
                 Row(Is<MAlternateCalls>(), [](C& X) { MuteInstead(X, X.As<MAlternateCalls>()->ContactIdToPark()); }));
    // Goes ahead of the general muted row, which would discard the confirmation during a swap and
    // leave the first call on hold.
    M.InsertRowBefore(inquiryActive, QStringLiteral("muted"), QStringLiteral("muted.inquiry.alternate"),
                      Row(Is<MCallMuted>(), [](C& X) { UnmuteInstead(X, X.FirstCid()); }, ToS(QStringLiteral("SMuted")),
                          G(QStringLiteral("inquiry call's; active MAlternateCalls"),
                            [](C& X) { return X.IsInquiry(X.Cid()) && Active<MAlternateCalls>(X); })));
    M.InsertRowBefore(inquiryActive, QStringLiteral("muted"), QStringLiteral("muted.inquiry"),
                      Row(Is<MCallMuted>(), ToPort, ToS(QStringLiteral("SMuted")),
                          G(QStringLiteral("inquiry call's; neither MMakeConference nor MAlternateCalls active"),
                            [](C& X) { return X.IsInquiry(X.Cid()) && !ConferenceOrAlternate(X); })));
    M.ReplaceRow(inquiryActive, QStringLiteral("muted"), Row(Is<MCallMuted>(), [](C& X) {
                     if (ConferenceOrAlternate(X))
                         X.Discard();
                     else
                         X.ToPort();
                 }));

    const QString firstActive = QStringLiteral("SFirstCallActive");
    M.ReplaceRow(firstActive, QStringLiteral("alternate"),
                 Row(Is<MAlternateCalls>(), [](C& X) { MuteInstead(X, X.As<MAlternateCalls>()->ContactIdToPark()); }));
    M.ReplaceRow(firstActive, QStringLiteral("conferenceTransfer"),
                 Row(Is<MMakeConference, MTransferCall>(QStringLiteral("MMakeConference|MTransferCall")),
                     [](C& X) { MuteInstead(X, X.Cid()); }));
    // With first call 5 and inquiry call 7, an MTransferCall goes out as MMuteCall 5; MCallMuted 5
    // becomes MUnMuteCall 7 here, and MCallUnMuted 7 then sends MTransferCall(5, 7) from SMuted.
    M.InsertRowBefore(firstActive, QStringLiteral("muted"), QStringLiteral("muted.first.operation"),
                      Row(Is<MCallMuted>(), [](C& X) { UnmuteInstead(X, X.InquiryCid()); }, ToS(QStringLiteral("SMuted")),
                          G(QStringLiteral("first call's; active MMakeConference, MTransferCall or MAlternateCalls"),
                            [](C& X) { return X.IsFirst(X.Cid()) && TwoCallOperation(X); })));
    // Its guard does not test the operation, so it must stay behind muted.first.operation, or the
    // hold would be reported and the operation would stop halfway.
    M.InsertRowBefore(firstActive, QStringLiteral("muted"), QStringLiteral("muted.first"),
                      Row(Is<MCallMuted>(), ToPort, ToS(QStringLiteral("SMuted")),
                          G(QStringLiteral("first call's"), [](C& X) { return X.IsFirst(X.Cid()); })));
    M.ReplaceRow(firstActive, QStringLiteral("muted"), Row(Is<MCallMuted>(), [](C& X) {
                     if (TwoCallOperation(X))
                         X.Discard();
                     else
                         X.ToPort();
                 }));
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> MeridianCTIA1stControllerDefinition()
{
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
