// The call information's cells for the active contact, case by case, with raw values tested and
// display values shown.
#include "agent/gui/finder/CallInfoU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace CallInfoTestFile {

namespace
{

// Gives the fields that the cases share. The id 41 and the user name agent1 matter to the
// expectations: the first is compared with origContactId when the frame is chosen, the second
// tells a personal call from one forwarded for another agent.
TCallInfoInput Contact(TCurrentContactsType Type, QHash<QString, QString> Raw)
{
    TCallInfoInput in;
    in.HasContact = true;
    in.Type = Type;
    in.ContactId = 41;
    in.Raw = std::move(Raw);
    in.OwnUserName = QStringLiteral("agent1");
    return in;
}

using Cells = TCallInfoCells;

// Each case gives the raw values of a contact and the whole plan expected for it. A cell's key is
// column, then row: the plans that fill {1, 0} are the ones that ask for two columns on the left.
TEST(CallInfo, Cases)
{
    struct Case {
        const char* Name;
        TCallInfoInput In;
        QString Case;
        int LeftCols;
        Cells Left, Right;
        bool Link;
    };
    // The subContactType turns the first cell into "Internal"; plainQueue below has the same
    // source without that key and gets "From queue".
    TCallInfoInput internal = Contact(ctIvr, {{"contactSourceType", "ivr"}, {"CallSource", "queue"},
                                              {"subContactType", "operatorInternal"},
                                              {"ufSearchKeyCallingPart", "Ani"}, {"Entrance", "e1"},
                                              {"Menuchoice", "m2"}, {"Dnis", "5000"}, {"Ani", "0701"}});
    // Entrance alone has a display value, so the cell joins "Main entrance" with the raw "m2": a
    // key without a display value falls back to its raw one.
    internal.Display[QStringLiteral("Entrance")] = QStringLiteral("Main entrance");
    // Entrance and Menuchoice are both left out, and the blank that joins them remains, so the
    // cell at {0, 2} is expected to hold a single space.
    TCallInfoInput plainQueue = Contact(ctIvr, {{"contactSourceType", "ivr"}, {"CallSource", "queue"},
                                                {"Dnis", "5000"}, {"Ani", "0701"}});
    // ufSearchKeyCalledPart holds the name of another raw key, here didAgentName, and the agent is
    // read from that key.
    const QHash<QString, QString> did{{"contactSourceType", "ivr"}, {"CallSource", "forwarded"},
                                      {"subContactType", "did"}, {"ufSearchKeyCalledPart", "didAgentName"}};
    QHash<QString, QString> didOwn = did, didOther = did;
    // agent1 equals OwnUserName and gives "Personal" without a link; agent2 below gives
    // "Forwarded", the agent's name in row 4 and a link.
    didOwn.insert("didAgentName", "agent1");
    didOther.insert("didAgentName", "agent2");
    // With a redirected number, that number takes row 1 and the caller goes to the second column.
    // In fwdPlain, which lacks it, the caller 0701 takes row 1 itself and no second column is
    // filled.
    QHash<QString, QString> fwdRedirected{{"contactSourceType", "ivr"}, {"CallSource", "forwarded"},
                                          {"subContactType", "fwdDn"}, {"ufSearchKeyCalledPart", "redirectedNumber"},
                                          {"redirectedNumber", "0812"}, {"Ani", "0701"}};
    QHash<QString, QString> fwdPlain{{"contactSourceType", "ivr"}, {"CallSource", "forwarded"},
                                     {"subContactType", "fwdDn"}, {"Ani", "0701"}};
    // A recallType outweighs the call source: this contact came from a queue and the next one was
    // forwarded, yet both end in case 6c, with the agent of inquiryTo in brackets.
    TCallInfoInput recall = Contact(ctIvr, {{"contactSourceType", "ivr"}, {"CallSource", "queue"},
                                            {"recallType", "noAnswer"}, {"inquiryTo", "agent2"},
                                            {"Entrance", "e1"}, {"Menuchoice", "m2"}, {"Ani", "0701"}});
    // There is no Ani here, so no cell falls in the second column and LeftCols stays 0; the
    // forwarding still adds agent3 in row 4 and the link.
    TCallInfoInput recallFwd = Contact(ctIvr, {{"contactSourceType", "ivr"}, {"CallSource", "forwarded"},
                                               {"recallType", "busy"}, {"inquiryTo", "agent2"},
                                               {"ufSearchKeyCalledPart", "didAgentName"},
                                               {"didAgentName", "agent3"}});
    Case cases[] = {
        {"queue call, operatorInternal", internal, "4a", 2,
         {{{0, 0}, "Internal"}, {{0, 2}, "Main entrance m2"}, {{0, 3}, "5000"}, {{1, 0}, "0701"}}, {}, false},
        {"queue call without kind", plainQueue, "4b", 2,
         {{{0, 0}, "From queue"}, {{0, 2}, " "}, {{0, 3}, "5000"}, {{1, 0}, "0701"}}, {}, false},
        {"DID to the own agent", Contact(ctIvr, didOwn), "5a", 0, {{{0, 0}, "Personal"}}, {}, false},
        {"DID to another agent", Contact(ctIvr, didOther), "5a", 0,
         {{{0, 0}, "Forwarded"}, {{0, 4}, "agent2"}}, {}, true},
        {"forwarded with redirected number", Contact(ctIvr, fwdRedirected), "5c", 2,
         {{{0, 0}, "Forwarded"}, {{0, 1}, "0812"}, {{1, 0}, "0701"}}, {}, false},
        {"forwarded without redirected number", Contact(ctIvr, fwdPlain), "5d", 0,
         {{{0, 0}, "Forwarded"}, {{0, 1}, "0701"}}, {}, false},
        {"recall, no answer", recall, "6c", 2,
         {{{0, 0}, "Recall No answer"}, {{0, 1}, "(agent2)"}, {{0, 2}, "e1 m2"}, {{1, 0}, "0701"}}, {}, false},
        {"forwarded recall keeps columns, links the agent", recallFwd, "6c", 0,
         {{{0, 0}, "Recall Busy"}, {{0, 1}, "(agent2)"}, {{0, 4}, "agent3"}}, {}, true},
        {"external inbound", Contact(ctInbound, {{"contactSourceType", "inbound"}, {"CallSource", "external"},
                                                 {"Ani", "0701"}}),
         "6a", 2, {{{0, 0}, "External"}, {{1, 0}, "0701"}}, {}, false},
        {"outbound", Contact(ctOutbound, {{"nrCalled", "0812"}}), "6f", 0, {{{0, 0}, "0812"}}, {}, false},
        {"agent to agent out", Contact(ctAgentToAgentOut, {{"inquiryTo", "agent2"}}), "6g", 0,
         {{{0, 0}, "agent2"}}, {}, false},
        {"enquiry to a number not from the finder", Contact(ctConsultOutbound, {{"nrCalled", "0812"}}), "6e", 0,
         {}, {{{0, 0}, "0812"}}, false},
    };
    // The case label is checked along with the cells, since two branches could fill the same
    // cells. The cells are compared as whole maps, so a cell too many fails as well as a missing
    // one.
    for (const Case& c : cases) {
        const TCallInfoPlan p = PlanCallInformation(c.In);
        EXPECT_EQ(p.Case, c.Case) << c.Name;
        EXPECT_EQ(p.LeftCols, c.LeftCols) << c.Name;
        EXPECT_EQ(p.Left, c.Left) << c.Name;
        EXPECT_EQ(p.Right, c.Right) << c.Name;
        EXPECT_EQ(p.Link, c.Link) << c.Name;
        EXPECT_TRUE(p.Fill) << c.Name;
    }
}

// The marked person is stored when the call was made from the finder, the list does not hold the
// person yet and the mark is the agent enquired. The steps below change these conditions on the
// same input, so their order matters.
TEST(CallInfo, EnquiryToMarkedPersonStoredOnce)
{
    TCallInfoInput in = Contact(ctConsultAgentOut, {{"CallSource", "inquiry"}, {"inquiryTo", "agent2"}});
    in.PairedContactId = 40;
    in.Marked = true;
    // The same name as inquiryTo; with agent9 further down nothing is stored.
    in.MarkedRecordId = QStringLiteral("agent2");
    in.MarkedIsAgent = true;
    in.CallMadeFromUnifinder = true;
    TCallInfoPlan first = PlanCallInformation(in);
    EXPECT_EQ(first.Case, QStringLiteral("6d"));
    EXPECT_TRUE(first.StoreMarked);
    EXPECT_TRUE(first.RefreshMarkedPresence);
    EXPECT_FALSE(first.ClearRight); // paired: the right grid stays
    // The rebuild cleared the flag and the list now holds the person: kept.
    in.CallMadeFromUnifinder = false;
    in.CallListHasPerson = true;
    const TCallInfoPlan second = PlanCallInformation(in);
    EXPECT_FALSE(second.StoreMarked);
    // Storing nothing does not empty the right grid: the agent enquired is still shown there.
    EXPECT_EQ(second.Right, (Cells{{{0, 0}, "agent2"}}));
    // Another person marked than the one enquired: not stored.
    in.CallMadeFromUnifinder = true;
    in.CallListHasPerson = false;
    in.MarkedRecordId = QStringLiteral("agent9");
    EXPECT_FALSE(PlanCallInformation(in).StoreMarked);

    // An enquiry to a number has no agent to compare with the mark, and the marked person is
    // stored although no MarkedRecordId was set here.
    TCallInfoInput out = Contact(ctConsultOutbound, {{"nrCalled", "0812"}});
    out.Marked = true;
    out.CallMadeFromUnifinder = true;
    const TCallInfoPlan number = PlanCallInformation(out);
    EXPECT_TRUE(number.StoreMarked);
    EXPECT_FALSE(number.RefreshMarkedPresence); // not an agent
    // The number stands in row 3 here, whereas the same number not called from the finder stands
    // in row 0 in the cases above.
    EXPECT_EQ(number.Right, (Cells{{{0, 3}, "0812"}}));
}

TEST(CallInfo, NoContactAndFrames)
{
    // A default input has no contact, and its plan clears both grids and the marked person's
    // display and sets Fill to false, so there is nothing to fill in afterwards.
    const TCallInfoPlan none = PlanCallInformation(TCallInfoInput{});
    EXPECT_TRUE(none.ClearLeft);
    EXPECT_TRUE(none.ClearRight);
    EXPECT_EQ(none.LeftCols, 1);
    EXPECT_TRUE(none.ClearMarkedDisplayed);
    EXPECT_FALSE(none.Fill);
    EXPECT_EQ(ActiveCallInfoFrame(TCallInfoInput{}), 0);

    TCallInfoInput call = Contact(ctInbound, {{"media", "call"}});
    EXPECT_EQ(ActiveCallInfoFrame(call), 1);
    // Pairing alone does not decide the frame. With origContactId equal to the paired id 40 it is
    // frame 2; with the contact's own id 41 it is frame 1 again, though the pairing is unchanged.
    call.PairedContactId = 40;
    call.Raw.insert("origContactId", "40");
    EXPECT_EQ(ActiveCallInfoFrame(call), 2);
    call.Raw.insert("origContactId", "41");
    EXPECT_EQ(ActiveCallInfoFrame(call), 1);
    EXPECT_EQ(ActiveCallInfoFrame(Contact(ctMailServer, {{"media", "email"}})), 0);

    // 242 is half of 500 less 16; 501 would give 242.5, and the half pixel is rounded up to 243.
    EXPECT_EQ(CallInfoGridWidth(500, 4), 242);
    EXPECT_EQ(CallInfoGridWidth(501, 4), 243);
    // The hint starts before the full 100 is reached: 90 already needs one, 89 does not.
    EXPECT_TRUE(CallInfoCellNeedsHint(90, 100));
    EXPECT_FALSE(CallInfoCellNeedsHint(89, 100));
    EXPECT_EQ(CallInfoQueuePosText(3), QStringLiteral("Queue pos: 3"));
}

} // namespace

} // namespace CallInfoTestFile
