// The Competence tab's rules: rows for e-mail and call contacts, word beginnings, the placement
// test, figures (75 s, unknown), buttons and hints.
#include "agent/gui/finder/CompetenceU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace CompetenceTestFile {

namespace
{

// An incoming push queue without description unless told otherwise. Static and ShowAtInquiry keep
// the defaults of the type, and Seed changes them where a queue must stay out of the list.
TCompQueue Queue(const QString& DB, const QString& Name, const QString& Media, const QString& Info = QString(),
                 const QString& Distr = QStringLiteral("push"))
{
    TCompQueue q;
    q.DBName = DB;
    q.GuiName = Name;
    q.Media = Media;
    q.Direction = QStringLiteral("incoming");
    q.Distribution = Distr;
    q.InquiryInfo = Info;
    return q;
}

// Grants all three placement rights, so that what a case leaves out comes from its contact, mode
// or search text and not from a missing right.
TCompFillInput Seed(const QString& Media, TCurrentContactsType Type)
{
    TCompFillInput in;
    in.Contact = {true, Type, Media};
    in.Placement = {true, true, true};
    // The personal queue's row carries this name as its DBName.
    in.UserName = QStringLiteral("agent1");
    in.Queues = {Queue(QStringLiteral("q_sales"), QStringLiteral("Sales Support"), QStringLiteral("call"),
                       QStringLiteral("Sales line")),
                 Queue(QStringLiteral("q_mail"), QStringLiteral("Mail box"), QStringLiteral("email")),
                 Queue(QStringLiteral("q_chat"), QStringLiteral("Web chat"), QStringLiteral("chat"))};
    TCompQueue hidden = Queue(QStringLiteral("q_dyn"), QStringLiteral("Dynamic"), QStringLiteral("call"));
    // This queue and the next are call queues like q_sales and differ from it in one flag each.
    // Neither may turn up in any expected list, not even among the queues a call can be placed in.
    hidden.Static = false;
    TCompQueue noInq = Queue(QStringLiteral("q_noinq"), QStringLiteral("Hidden"), QStringLiteral("call"));
    noInq.ShowAtInquiry = false;
    in.Queues << hidden << noInq;
    in.Skills = {{QStringLiteral("s_fr"), QStringLiteral("French")}, {QStringLiteral("s_sup"), QStringLiteral("Support")}};
    // A favourite gets its star but does not move up: "Mail box" stays behind "Sales Support" in
    // the expected rows.
    in.FavouriteQueues = {QStringLiteral("q_mail")};
    in.FavouriteSkills = {QStringLiteral("s_sup")};
    return in;
}

// Keeps the order of the rows, so comparing the names also checks the sorting into personal queue,
// queues and skills.
QStringList Names(const QList<TCompRow>& Rows)
{
    QStringList n;
    for (const TCompRow& r : Rows)
        n << r.Name;
    return n;
}

// Search words are compared with the beginnings of words, without regard to case. "SUP" finds the
// second word of "Sales Support", "port" finds nothing, and "line sal" finds the queue because
// "line" begins a word of its description and "sal" one of its name.
TEST(Competence, RowsByContactModeAndSearch)
{
    const QString personal = CompPersonalQueueName;
    struct Case {
        const char* Name;
        QString Media;
        TCurrentContactsType Type;
        TCompShowMode Mode;
        QString Search;
        QStringList Expected;
    } cases[] = {
        {"e-mail contact: personal queue first", QStringLiteral("email"), ctMailServer, csmAll, QString(),
         {personal, "Sales Support", "Mail box", "Web chat", "French", "Support"}},
        {"e-mail contact with search text: no personal queue", QStringLiteral("email"), ctMailServer, csmAll,
         QStringLiteral("mail"), {"Mail box"}},
        {"call contact: never the personal queue", QStringLiteral("call"), ctInbound, csmQueues, QString(),
         {"Sales Support", "Mail box", "Web chat"}},
        {"skills only", QStringLiteral("call"), ctInbound, csmSkills, QString(), {"French", "Support"}},
        {"queueable for a call", QStringLiteral("call"), ctInbound, csmQueueable, QString(), {"Sales Support"}},
        {"queueable for a mail", QStringLiteral("email"), ctMailServer, csmQueueable, QString(),
         {personal, "Mail box"}},
        {"second word's beginning", QStringLiteral("call"), ctInbound, csmAll, QStringLiteral("SUP"),
         {"Sales Support", "Support"}},
        {"inside a word does not match", QStringLiteral("call"), ctInbound, csmAll, QStringLiteral("port"), {}},
        {"description words count, every word must match", QStringLiteral("call"), ctInbound, csmAll,
         QStringLiteral("line sal"), {"Sales Support"}},
        {"a word matching nothing empties", QStringLiteral("call"), ctInbound, csmAll,
         QStringLiteral("sales xyz"), {}},
    };
    for (const Case& c : cases) {
        // The input is built anew for each case, so mode and search text do not carry over.
        TCompFillInput in = Seed(c.Media, c.Type);
        in.Mode = c.Mode;
        in.SearchText = c.Search;
        EXPECT_EQ(Names(CompetenceRows(in)), c.Expected) << c.Name;
    }
}

TEST(Competence, RowColumnsAndFavourites)
{
    TCompFillInput in = Seed(QStringLiteral("email"), ctMailServer);
    const QList<TCompRow> rows = CompetenceRows(in);
    // The rows are read by index below, so a wrong count has to end the test here. The six are the
    // personal queue, three queues and two skills.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].Kind, crkPersonal);
    EXPECT_EQ(rows[0].DBName, QStringLiteral("agent1"));
    EXPECT_EQ(rows[0].Type, QStringLiteral("email incoming qwl"));
    // The star is "0" for a favourite and "1" for the others: q_sales is no favourite, while
    // q_mail in row 2 and s_sup in row 5 are.
    EXPECT_EQ(rows[1].Star, QStringLiteral("1"));
    EXPECT_EQ(rows[1].Type, QStringLiteral("call incoming push"));
    EXPECT_EQ(rows[1].Description, QStringLiteral("Sales line"));
    EXPECT_EQ(rows[2].Star, QStringLiteral("0"));
    // A skill has no medium, direction or distribution, so its type stays empty.
    EXPECT_EQ(rows[4].Type, QString());
    EXPECT_EQ(rows[5].Star, QStringLiteral("0"));

    QStringList favs = in.FavouriteQueues;
    // The function changes the list it is given and returns the star that now applies: q_sales is
    // added and gives "0", q_mail is taken out and gives "1". One name is left.
    EXPECT_EQ(CompToggleFavourite(favs, QStringLiteral("q_sales")), QStringLiteral("0"));
    EXPECT_EQ(CompToggleFavourite(favs, QStringLiteral("q_mail")), QStringLiteral("1"));
    EXPECT_EQ(favs, QStringList{QStringLiteral("q_sales")});

    // Marked again from the bottom; none found: the top.
    QList<TCompRow> twice = rows;
    // The copy lands at index 6, behind the original at 1; a search from the top would answer 1.
    twice.append(rows[1]);
    EXPECT_EQ(CompRowToMark(twice, QStringLiteral("q_sales")), 6);
    EXPECT_EQ(CompRowToMark(rows, QStringLiteral("gone")), -1);
}

// The three placement flags are, in order, placement active, the right for calls and the right for
// chats. A mail needs just the first; a call or a chat needs its own right as well.
TEST(Competence, PlacementTest)
{
    const TCompQueue mail = Queue(QStringLiteral("m"), QStringLiteral("M"), QStringLiteral("email"));
    const TCompQueue chat = Queue(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("chat"));
    TCompQueue call = Queue(QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("call"));
    // Differs from the call queue in direction alone, so the refusal expected for it can come from
    // nothing else.
    TCompQueue outCall = call;
    outCall.Direction = QStringLiteral("outgoing");
    const TCompContact mailC{true, ctMailServer, QStringLiteral("email")};
    const TCompContact chatC{true, ctChat, QStringLiteral("chat")};
    const TCompContact callC{true, ctInbound, QStringLiteral("call")};
    struct Case {
        const char* Name;
        TCompPlacement P;
        TCompContact C;
        // A pointer, because no queue at all is a case too and must be answered with false.
        const TCompQueue* Q;
        bool Expected;
    } cases[] = {
        {"mail to mail queue", {true, false, false}, mailC, &mail, true},
        {"placement not active", {false, true, true}, mailC, &mail, false},
        {"no queue", {true, true, true}, mailC, nullptr, false},
        {"no contact", {true, true, true}, TCompContact{}, &mail, false},
        {"chat needs the chat right", {true, true, false}, chatC, &chat, false},
        {"chat with the right", {true, false, true}, chatC, &chat, true},
        {"call to incoming call queue", {true, true, false}, callC, &call, true},
        {"call without the right", {true, false, true}, callC, &call, false},
        {"call to an outgoing queue", {true, true, true}, callC, &outCall, false},
        {"mail to a call queue", {true, true, true}, mailC, &call, false},
    };
    // Even with every right granted, the queue's medium has to be the contact's: a mail is refused
    // by a call queue.
    for (const Case& c : cases)
        EXPECT_EQ(CompCanPlaceInQueue(c.P, c.C, c.Q), c.Expected) << c.Name;
}

TEST(Competence, Figures)
{
    // 75 seconds are 1 minute and 15 seconds. The hours appear once there are any: 3725 is 3600 +
    // 2 * 60 + 5, hence 01:02:05.
    EXPECT_EQ(CompQueueTimeText(75), QStringLiteral("01:15"));
    EXPECT_EQ(CompQueueTimeText(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(CompQueueTimeText(0), QStringLiteral("00:00"));
    // An unknown figure gives an empty text, so that it can't be mistaken for a true zero, which
    // reads 00:00.
    EXPECT_EQ(CompQueueTimeText(CompUnknownFigure), QString());
    EXPECT_EQ(CompFigureText(CompUnknownFigure), QString());
    EXPECT_EQ(CompFigureText(3), QStringLiteral("3"));
    const TCompQueueFigures shown = CompQueueFigures(true, 2, 75, CompUnknownFigure);
    EXPECT_EQ(shown.Available, QStringLiteral("2"));
    EXPECT_EQ(shown.QueueTime, QStringLiteral("01:15"));
    EXPECT_EQ(shown.QueuePos, QString());
    // All three figures are known here and still must not show. The texts are joined so that one
    // comparison covers the three fields.
    const TCompQueueFigures hidden = CompQueueFigures(false, 2, 75, 1);
    EXPECT_EQ(hidden.Available + hidden.QueueTime + hidden.QueuePos, QStringLiteral("---"));
    // The lists are compared in order, so the sequence of the parameter names counts too.
    EXPECT_EQ(CompQueueFigureParameters(),
              (QStringList{"numberOfAvailableAgents", "estQueueTime", "estQueuePosition"}));
}

TEST(Competence, AgentFiguresRequestAndReply)
{
    // The search edit in the focus role of the active tab asks nothing.
    EXPECT_FALSE(CompAgentRequest(true, 1, QStringLiteral("sub1"), 1, QStringLiteral("q"), QString()));
    const auto onTab = CompAgentRequest(true, 2, QStringLiteral("sub1"), 1, QStringLiteral("q"), QString());
    // The result is an optional; reading it without a request would be undefined, so the test has
    // to stop here.
    ASSERT_TRUE(onTab);
    EXPECT_EQ(onTab->SubArea, QStringLiteral("sub1"));
    EXPECT_EQ(onTab->Domain, QStringLiteral("q"));
    // The choice "all" is sent as an empty sub-area, so the request names the skill alone.
    const auto anySub = CompAgentRequest(true, 2, QStringLiteral("all"), 0, QString(), QStringLiteral("s"));
    ASSERT_TRUE(anySub);
    EXPECT_EQ(anySub->SubArea, QString());
    EXPECT_EQ(anySub->Skill, QStringLiteral("s"));
    // Person tab: never a sub-area, even with target 1.
    const auto person = CompAgentRequest(false, 1, QStringLiteral("sub1"), 1, QStringLiteral("q"), QString());
    ASSERT_TRUE(person);
    EXPECT_EQ(person->SubArea, QString());

    // The first three arguments are the reply's sub-area, queue and skill, the last three those
    // asked for. A reply that names the queue matches though its sub-area is empty, but q2 does
    // not answer a question about q1.
    EXPECT_TRUE(CompAgentReplyMatches("", "q1", "", "sub", "q1", ""));
    EXPECT_FALSE(CompAgentReplyMatches("", "q2", "", "sub", "q1", ""));
    EXPECT_TRUE(CompAgentReplyMatches("", "", "s1", "sub", "", "s1"));
    // Queue and skill are equal here, but both are empty and identify nothing. Without one of them
    // the sub-area itself has to agree, as in the line after.
    EXPECT_FALSE(CompAgentReplyMatches("", "", "", "sub", "", ""));
    EXPECT_TRUE(CompAgentReplyMatches("sub", "", "", "sub", "", ""));
}

// The number in each input tells where the focus is: 0 the sub-area box, 1 the search edit, 2 the
// grid. The search edit switches off both calling and queueing, although its case grants placing
// and asks for the default button.
TEST(Competence, Buttons)
{
    const TCompContact call{true, ctInbound, QStringLiteral("call")};
    struct Case {
        const char* Name;
        TCompButtonInput In;
        bool Queueable, Call, ToQueue, Default;
    } cases[] = {
        {"grid, marked queue, placeable, default", {call, false, true, 2, true, crkQueue, false, true, true},
         true, true, true, true},
        {"grid, personal queue: no call", {call, false, true, 2, true, crkPersonal, false, true, true}, true,
         false, true, false},
        {"grid, marked skill: no queueing", {call, false, true, 2, true, crkSkill, false, false, false}, true,
         true, false, false},
        {"sub-area box with call by requirement", {call, false, true, 0, false, crkQueue, true, false, false},
         true, true, false, false},
        {"sub-area box without it", {call, false, true, 0, false, crkQueue, false, false, false}, true, false,
         false, false},
        {"search edit", {call, false, true, 1, true, crkQueue, true, true, true}, true, false, false, false},
        {"no call functions", {call, false, false, 2, true, crkQueue, false, true, false}, true, false, true,
         false},
        {"light mode with a call", {call, true, true, 2, true, crkQueue, false, true, false}, false, true, true,
         false},
        {"no contact", {TCompContact{}, false, true, 2, true, crkQueue, false, false, false}, false, true, false,
         false},
    };
    // CallDefault needs the call button itself: the personal queue's case asks for the default as
    // the first case does, but offers no call and so gets none. The queueable choice goes away in
    // light mode and without a contact, while the call button stays in both.
    for (const Case& c : cases) {
        const TCompButtons b = CompetenceButtons(c.In);
        EXPECT_EQ(b.QueueableEnabled, c.Queueable) << c.Name;
        EXPECT_EQ(b.Call, c.Call) << c.Name;
        EXPECT_EQ(b.ToQueue, c.ToQueue) << c.Name;
        EXPECT_EQ(b.CallDefault, c.Default) << c.Name;
    }
}

// An index of 0 reads "any sub area" whatever name comes with it, a pull queue is called a waiting
// list in the call hint, and the last flag turns "Call" into "Enquire".
TEST(Competence, Hints)
{
    struct Case {
        const char* Name;
        TCompHintInput In;
        // No value and an empty text are different answers: a marked skill and the search edit
        // give no queue hint at all, whereas the search edit's call hint is an empty text that
        // clears the old one.
        std::optional<QString> ToQueue;
        QString Call;
    } cases[] = {
        {"sub-area box, any", {0, 0, "All", false, crkQueue, "", "", "", false},
         QString("Place the contact in a queue in any sub area."), "Call ready agent in any sub area."},
        {"sub-area box, chosen, enquiry", {0, 2, "North", false, crkQueue, "", "", "", true},
         QString("Place the contact in a queue in sub area North."), "Enquire ready agent in sub area North."},
        {"marked queue", {2, 0, "", true, crkQueue, "Sales line", "push", "", false},
         QString("Place the contact in queue Sales line"), "Call ready agent in any sub area serving queue Sales line."},
        {"marked waiting list", {2, 1, "North", true, crkQueue, "Backlog", "pull", "", false},
         QString("Place the contact in queue Backlog"),
         "Call ready agent in sub area North serving waiting list Backlog."},
        {"marked skill", {2, 0, "", true, crkSkill, "", "", "French", true}, std::nullopt,
         "Enquire ready agent in any sub area with skill French."},
        {"search edit: call hint cleared", {1, 0, "", true, crkQueue, "Q", "push", "", false}, std::nullopt, ""},
    };
    // The texts are compared to the letter. The hint for a marked queue names the queue alone,
    // even with North chosen, and has no full stop, unlike the hints for the sub-area box.
    for (const Case& c : cases) {
        const TCompHints h = CompetenceHints(c.In);
        EXPECT_EQ(h.ToQueue, c.ToQueue) << c.Name;
        EXPECT_EQ(h.Call, c.Call) << c.Name;
    }
}

} // namespace

} // namespace CompetenceTestFile
