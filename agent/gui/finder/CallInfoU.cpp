/*
 * Decides what the call information panel shows for a contact, without touching any widget: the
 * result is a plan of cells to fill, sides to clear and follow-up actions. PlanCallInformation
 * checks its cases from top to bottom and the first match wins. Cases 4a to 5e return at once,
 * while 6a to 6g form one chain that ends in a common return. Moving a case can therefore change
 * which one a call falls into. ActiveCallInfoFrame separately picks the frame number for the same
 * input.
 */
#include "agent/gui/finder/CallInfoU.h"

#include "QxCommon/DisplayTextsU.h"

namespace
{
bool Is(const QString& A, const char* B) { return A == QLatin1StringView(B); }
} // namespace

TCallInfoPlan PlanCallInformation(const TCallInfoInput& In)
{
    TCallInfoPlan p;
    // Without a contact both sides are emptied and Fill is not set here.
    if (!In.HasContact) {
        p.ClearLeft = true;
        p.LeftCols = 1;
        p.ClearRight = true;
        p.ClearMarkedDisplayed = true;
        return p;
    }
    // No return here: without a paired contact the right side starts out cleared, and cases 6d and
    // 6e may still write to it.
    if (In.PairedContactId < 1) {
        p.ClearRight = true;
        p.ClearMarkedDisplayed = true;
    }
    const QString source = In.R(QStringLiteral("contactSourceType"));
    const QString from = In.R(QStringLiteral("CallSource"));
    const QString sub = In.R(QStringLiteral("subContactType"));
    const QString callingKey = In.R(QStringLiteral("ufSearchKeyCallingPart"));
    const QString calledKey = In.R(QStringLiteral("ufSearchKeyCalledPart"));
    const QString recall = In.R(QStringLiteral("recallType"));
    const QString origin = CallOriginToText(from, QString());
    const auto queueCells = [&](const QString& Origin) {
        p.ClearLeft = true;
        p.LeftCols = 2;
        // Cells are addressed as column, then row: {1, 0} is the top of the second column, which
        // is why it goes with LeftCols = 2.
        p.Left[{0, 0}] = Origin;
        p.Left[{0, 2}] = In.V(QStringLiteral("Entrance")) + QLatin1Char(' ') + In.V(QStringLiteral("Menuchoice"));
        p.Left[{0, 3}] = In.V(QStringLiteral("Dnis"));
        p.Left[{1, 0}] = In.V(QStringLiteral("Ani"));
        p.Fill = true;
    };
    // Queue calls from the voice system.
    if (Is(source, "ivr") && Is(from, "queue") && (Is(sub, "operator") || Is(sub, "operatorInternal")) &&
        Is(callingKey, "Ani") && recall.isEmpty()) {
        p.Case = QStringLiteral("4a");
        // The origin text is made with the subtype here; case 4b has none and uses the plain one.
        queueCells(CallOriginToText(from, sub));
        return p;
    }
    if (Is(source, "ivr") && Is(from, "queue") && sub.isEmpty() && callingKey.isEmpty() && recall.isEmpty()) {
        p.Case = QStringLiteral("4b");
        queueCells(origin);
        return p;
    }
    const QString didAgent = In.R(QStringLiteral("didAgentName"));
    // Recalled calls are kept out of the 5a to 5d group, as they were from 4a and 4b, and so reach
    // case 6c.
    const bool forwarded = Is(source, "ivr") && Is(from, "forwarded") && recall.isEmpty();
    if (forwarded && Is(sub, "did") && Is(calledKey, "didAgentName") && !didAgent.isEmpty()) {
        p.Case = QStringLiteral("5a");
        p.ClearLeft = true;
        // A call to the user's own number is marked Personal; for another agent the name is shown
        // and linked.
        if (didAgent != In.OwnUserName) {
            p.Left[{0, 0}] = origin;
            p.Left[{0, 4}] = In.V(QStringLiteral("didAgentName"));
            p.Link = true;
        } else {
            p.Left[{0, 0}] = QStringLiteral("Personal");
        }
        p.Fill = true;
        return p;
    }
    // Comes before 5d on purpose of order: a call that names the agent lands here even if its
    // redirected number is empty.
    if (forwarded && Is(sub, "fwdDn") && Is(calledKey, "didAgentName") && !didAgent.isEmpty()) {
        p.Case = QStringLiteral("5b");
        p.ClearLeft = true;
        p.Left[{0, 0}] = origin;
        p.Left[{0, 4}] = In.V(QStringLiteral("didAgentName"));
        p.Link = true;
        p.Fill = true;
        return p;
    }
    // Tests which key was called, not whether the number is filled, so an empty redirected number
    // under this key still gives 5c and not 5d.
    if (forwarded && Is(sub, "fwdDn") && Is(calledKey, "redirectedNumber")) {
        p.Case = QStringLiteral("5c");
        p.ClearLeft = true;
        p.LeftCols = 2;
        p.Left[{0, 0}] = origin;
        p.Left[{0, 1}] = In.V(QStringLiteral("redirectedNumber"));
        p.Left[{1, 0}] = In.V(QStringLiteral("Ani"));
        p.Fill = true;
        return p;
    }
    if (forwarded && Is(sub, "fwdDn") && In.R(QStringLiteral("redirectedNumber")).isEmpty()) {
        p.Case = QStringLiteral("5d");
        p.ClearLeft = true;
        p.Left[{0, 0}] = origin;
        p.Left[{0, 1}] = In.V(QStringLiteral("Ani"));
        p.Fill = true;
        return p;
    }
    if (In.Type == ctAgentToAgentIn && Is(from, "agent") && sub.isEmpty() && Is(callingKey, "inquiryFrom") &&
        recall.isEmpty()) {
        p.Case = QStringLiteral("5e");
        p.ClearLeft = true;
        p.LeftCols = 2;
        p.Left[{0, 0}] = origin;
        p.Left[{1, 0}] = In.V(QStringLiteral("inquiryFrom"));
        p.RefreshMarkedPresence = In.Marked;
        // Asks for a switch of tab only when the person tab is not already in front.
        p.ActivatePersonTab = !In.PersonTabActive;
        p.Fill = true;
        return p;
    }
    // Set before the chain, so it holds even when none of the cases below matches and Case is left
    // as it was.
    p.Fill = true;
    // The marked person may be stored with the call only if someone is marked, the call was made
    // from the finder and the call list has no person yet.
    const bool mayStore = In.Marked && In.CallMadeFromUnifinder && !In.CallListHasPerson;
    if (Is(source, "inbound") && Is(from, "external") && sub.isEmpty() && recall.isEmpty()) {
        p.Case = QStringLiteral("6a");
        p.ClearLeft = true;
        p.LeftCols = 2;
        p.Left[{0, 0}] = origin;
        p.Left[{1, 0}] = In.V(QStringLiteral("Ani"));
    } else if (In.Type == ctConsultAgentIn && Is(from, "inquiry")) {
        p.Case = QStringLiteral("6b");
        p.ClearLeft = true;
        p.LeftCols = 2;
        p.Left[{0, 0}] = origin;
        p.Left[{1, 0}] = In.V(QStringLiteral("inquiryFrom"));
    } else if (Is(source, "ivr") && !recall.isEmpty()) {
        p.Case = QStringLiteral("6c");
        p.ClearLeft = true;
        // Two texts joined by a space: the origin text for "recall" and the result text for this
        // recall type.
        p.Left[{0, 0}] = CallOriginToText(QStringLiteral("recall"), QString()) + QLatin1Char(' ') +
                         CallResultToText(recall);
        p.Left[{0, 1}] = QLatin1Char('(') + In.V(QStringLiteral("inquiryTo")) + QLatin1Char(')');
        if (!Is(from, "forwarded")) {
            p.LeftCols = 2;
            p.Left[{0, 2}] =
                In.V(QStringLiteral("Entrance")) + QLatin1Char(' ') + In.V(QStringLiteral("Menuchoice"));
            p.Left[{1, 0}] = In.V(QStringLiteral("Ani"));
        } else if (Is(calledKey, "didAgentName")) {
            // calledKey equals didAgentName in this branch, so the cell shows the agent called.
            p.Left[{0, 4}] = In.V(calledKey);
            p.Link = true;
        }
    } else if (In.Type == ctConsultAgentOut && Is(from, "inquiry") && recall.isEmpty()) {
        p.Case = QStringLiteral("6d");
        // The marked record must also be the one called. If the user has marked someone else
        // meanwhile, the called id replaces the right side instead.
        if (mayStore && In.MarkedRecordId == In.V(QStringLiteral("inquiryTo"))) {
            p.StoreMarked = true;
            p.RefreshMarkedPresence = true;
        } else {
            p.ClearRight = true;
            p.Right[{0, 0}] = In.V(QStringLiteral("inquiryTo"));
        }
    } else if (In.Type == ctConsultOutbound && recall.isEmpty()) {
        p.Case = QStringLiteral("6e");
        if (mayStore) {
            p.StoreMarked = true;
            p.RefreshMarkedPresence = In.MarkedIsAgent;
            // The marked person stays on the right, so the number goes to row 3; in the other
            // branch the side is cleared and the number takes row 0.
            p.Right[{0, 3}] = In.V(QStringLiteral("nrCalled"));
        } else {
            p.ClearRight = true;
            p.Right[{0, 0}] = In.V(QStringLiteral("nrCalled"));
        }
    } else if ((In.Type == ctOutbound || In.Type == ctCallback || In.Type == ctCampaign) && sub.isEmpty() &&
               recall.isEmpty()) {
        p.Case = QStringLiteral("6f");
        if (mayStore) {
            p.StoreMarked = true;
            p.RefreshMarkedPresence = In.MarkedIsAgent;
        }
        // Done whether or not the marked person is stored: the left side shows the number called
        // in both cases.
        p.ClearLeft = true;
        p.Left[{0, 0}] = In.V(QStringLiteral("nrCalled"));
    } else if (In.Type == ctAgentToAgentOut && sub.isEmpty() && recall.isEmpty()) {
        p.Case = QStringLiteral("6g");
        if (mayStore) {
            p.StoreMarked = true;
            p.RefreshMarkedPresence = true;
        }
        p.ClearLeft = true;
        p.Left[{0, 0}] = In.V(QStringLiteral("inquiryTo"));
    }
    return p;
}

int ActiveCallInfoFrame(const TCallInfoInput& In)
{
    if (!In.HasContact || In.R(QStringLiteral("media")) != QLatin1StringView("call"))
        return 0;
    // Contact 7 paired with 9 gives frame 2 when origContactId is 9 or empty, and frame 1 when it
    // is 7, the contact's own id.
    if (In.PairedContactId > 0 && In.R(QStringLiteral("origContactId")) != QString::number(In.ContactId))
        return 2;
    return 1;
}

QString CallInfoQueuePosText(int Position)
{
    return QStringLiteral("Queue pos") + QStringLiteral(": ") + QString::number(Position);
}
