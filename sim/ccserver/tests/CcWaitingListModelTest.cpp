// The simulated server's waiting lists seen from a bare socket: a subscription answered with the
// waiting contacts' asked keys, arrivals and leavings to the subscriber only, the ask that offers
// the contact and removes it, refused when gone or taken; the queue log-in changing the model's
// services; digits read back unmasked; an SMS decoded; the scenario lines.
#include "sim/ccserver/CcWaitingListModel.h"
#include "sim/ccserver/Scenario.h"

#include "agent/link/Des3EncryptU.h"
#include "agent/link/QxSocketU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace CcWaitingListModelTestFile {

using namespace ccsim;

namespace {

// Everything read until it holds Part, or 5 s pass.
QString ReadUntil(TQxSocket& S, const QString& Part)
{
    // The bytes are gathered and decoded as a whole on each round, so a character whose bytes fall
    // into two reads is not broken.
    QByteArray all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Whatever came in the same read after Part is returned with it, and a later call will not see
    // it again. Callers therefore check the returned text for everything they expect around Part.
    while (!QString::fromUtf8(all).contains(Part) && std::chrono::steady_clock::now() < end) {
        // A short wait at a time, so that a silent socket still gets back to the deadline check.
        if (!S.DoDataToRead(50))
            continue;
        int n = 0;
        QByteArray part;
        // A failed read, or one without bytes, ends the wait early.
        if (S.DoReceiveData(n, part, -1) != 0 || n == 0)
            break;
        all += part;
    }
    // Also reached without Part having come, so a caller must check the text: the call itself
    // reports no failure.
    return QString::fromUtf8(all);
}

// Sets just what the tests vary; the contact's other fields keep their defaults.
TCcWaitingContact Waiting(int Id, const QString& Domain, const QList<QPair<QString, QString>>& Data)
{
    TCcWaitingContact c;
    c.ContactId = Id;
    c.Domain = Domain;
    c.Data = Data;
    return c;
}

// A listening server with its contact model and waiting lists, and one client already connected
// when a test body starts. A failed assertion in SetUp keeps the body from running.
struct WaitingListModel : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        ASSERT_EQ(Socket.DoStartCom(QStringLiteral("127.0.0.1"), Server.Port()), 0);
        // The client's connect can return before the server has taken the connection in, and a
        // test that sent or announced something at once would race with it.
        ASSERT_TRUE(ixotest::waitFor([this] { return Server.Connected(); }));
    }
    // The assertion returns from this function only; after a failed send the test goes on and
    // fails again at what it reads.
    void Request(const QString& Text) { ASSERT_EQ(Socket.DoSendData(Text.toUtf8(), false), 0); }
    // Server stands first because Model and Lists are built on references to it; members are
    // destroyed in reverse order, so it also outlives them.
    TCcServer Server;
    TCcContactModel Model{Server};
    TCcWaitingLists Lists{Server, Model};
    TQxSocket Socket;
};

// The steps share one state: contact 7 waits in two lists until the ask takes it, and the refusals
// after that depend on its having been taken.
TEST_F(WaitingListModel, ASubscriberHearsOfTheWaitingAndTheAskTakesTheContactOffEveryList)
{
    // "secret" is a key no subscription asks for, there to show that unasked data is held back.
    // The same contact in d_other shows later that one ask clears both lists.
    Lists.Arrive(Waiting(7, "d_support", {{"media", "call"}, {"Errand", "A-1"}, {"secret", "x"}}));
    Lists.Arrive(Waiting(7, "d_other", {{"media", "call"}}));
    // Not subscribed yet: nothing sent.
    Request(R"({[event~ok~"F"]~subscribeWL=[(domainName=d_support)~<Errand~media>]})");
    const QString first = ReadUntil(Socket, QStringLiteral("announceContact"));
    // The keys were asked as Errand, media but come in the order of the contact's own data, media
    // first. The subscription itself keeps the asked order.
    EXPECT_TRUE(first.contains(R"(contactId=7~domainName="d_support"~media="call"~Errand="A-1")")) << first.toStdString();
    EXPECT_FALSE(first.contains("secret")) << first.toStdString();
    ASSERT_EQ(Lists.Subscriptions().size(), 1u);
    EXPECT_EQ(Lists.Subscriptions()[0].Keys, (QStringList{"Errand", "media"}));
    Request(R"({[event~ok~"F"]~subscribeWL=[(domainName=d_other)~<media>]})");
    // Waits for the second subscription's answer, so that it is in place before the next arrival.
    ReadUntil(Socket, QStringLiteral("d_other"));

    // Arrivals and leavings go to subscribers.
    Lists.Arrive(Waiting(8, "d_support", {{"Errand", "B-2"}}));
    EXPECT_TRUE(ReadUntil(Socket, QStringLiteral("contactId=8")).contains("Errand=\"B-2\""));
    EXPECT_TRUE(Lists.Leave("d_support", 8));
    // The contact is already gone, so leaving again reports false.
    EXPECT_FALSE(Lists.Leave("d_support", 8));
    EXPECT_TRUE(ReadUntil(Socket, QStringLiteral("removeContactFromDomain")).contains("contactId=8"));

    // The ask: removed from both lists, offered as a pull contact, then an unlocking state.
    Request(R"({[event~ok~"F"]~askForContact=[(contactId=7~domainName=d_support)]})");
    // The unlocking state comes last, so reading up to it brings both removals into the text.
    const QString asked = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(asked.contains(R"(removeContactFromDomain=[(unLock=false~contactId=7~domainName="d_support")])"))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(R"(removeContactFromDomain=[(unLock=false~contactId=7~domainName="d_other")])"))
        << asked.toStdString();
    EXPECT_TRUE(Lists.Waiting("d_support").empty());
    ASSERT_EQ(Model.Contacts().size(), 1u);
    // The contact moves into the model with its waiting data; the distribution was not in that
    // data and is added by the offer.
    EXPECT_EQ(Model.ContactData(7, "distribution"), "pull");
    EXPECT_EQ(Model.ContactData(7, "Errand"), "A-1");

    // Taken, and never there: refused with the contact named.
    const struct {
        const char* Ask;
        // Contact 7 left the list through the ask above and so counts as booked; 99 was in no
        // list.
        const char* Reason;
    } refused[] = {{R"({[event~ok~"F"]~askForContact=[(contactId=7~domainName=d_support)]})", "alreadyBooked"},
                   {R"({[event~ok~"F"]~askForContact=[(contactId=99~domainName=d_support)]})", "contactNotInDomain"}};
    for (const auto& r : refused) {
        Request(QString::fromLatin1(r.Ask));
        // The read may stop as soon as the word operationFailed is in, with the reason still on
        // its way, so a second read goes on to a closing bracket and the two parts are searched
        // together.
        const QString answer = ReadUntil(Socket, QStringLiteral("operationFailed"));
        const QString rest = ReadUntil(Socket, QStringLiteral(")]}"));
        const QString all = answer + rest;
        EXPECT_TRUE(all.contains(QStringLiteral("reason=\"%1\"").arg(QLatin1String(r.Reason)))) << all.toStdString();
        EXPECT_TRUE(all.contains(QRegularExpression(R"(\(contactId=\d+\))"))) << all.toStdString();
    }
    // Scripted refusal and delay apply too.
    Lists.Arrive(Waiting(9, "d_support", {}));
    ReadUntil(Socket, QStringLiteral("contactId=9"));
    Model.Script("askForContact", TCcAnswerKind::Refuse, "notAllowed", 1);
    Request(R"({[event~ok~"F"]~askForContact=[(contactId=9~domainName=d_support)]})");
    EXPECT_TRUE(ReadUntil(Socket, QStringLiteral("operationFailed")).contains("operationFailed"));
    // A refused ask must leave the contact waiting: 7 and 8 are gone by now, so the one left is 9.
    EXPECT_EQ(Lists.Waiting("d_support").size(), 1u);

    // Unsubscribed: arrivals no longer sent.
    Request(R"({[event~ok~"F"]~unsubscribeWLs=[<d_support~d_other>]})");
    // Without this wait the arrival below could overtake the unsubscription and still be sent.
    ASSERT_TRUE(ixotest::waitFor([this] { return Lists.Subscribed().isEmpty(); }));
    Lists.Arrive(Waiting(10, "d_support", {}));
    // Proves an absence, so on success the read runs until its time is up.
    EXPECT_FALSE(ReadUntil(Socket, QStringLiteral("contactId=10")).contains("contactId=10"));
}

TEST_F(WaitingListModel, QueuesDigitsAndTextMessages)
{
    Model.SetServiceDomains({{"callIncPush", {{"d_support", true}, {"d_mail", false}}},
                             {"emailIncPull", {{"d_mail", false}}}});
    // The request names the domains to be on for each service: callIncPush=[d_mail] turns d_mail
    // on and d_support, left out, off. d_new is not in the model yet.
    Request(R"({[event~ok~"F"]~setServiceDomainStatus=[callIncPush=[d_mail]~emailIncPull=[d_mail~d_new]]})");
    const QString status = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(status.contains("serviceDomainStatus=[(unLock=false)~callIncPush=[(d_support=false~d_mail=true)]"))
        << status.toStdString();
    EXPECT_TRUE(status.contains("agentGUIState")) << status.toStdString();
    const std::vector<TCcServiceDomains> services = Model.ServiceDomains();
    ASSERT_EQ(services.size(), 2u);
    // The unknown d_new was added after the known domain, switched on.
    EXPECT_EQ(services[1].Domains, (QList<QPair<QString, bool>>{{"d_mail", true}, {"d_new", true}}));

    // The masking value, wrapped as the session key is; the digits come back unmasked.
    const int mask = 0x5A;
    Request(QStringLiteral(R"({[event~ok~"F"]~setDtmfKey=[(encryptionKey="%1")]})")
                .arg(TRSACrypto(Server.PublicKey()).Encrypt(QString::number(mask))));
    QStringList codes;
    // Each character is sent as the decimal number of its code XOR the mask: '1' is 0x31, and 0x31
    // ^ 0x5A = 0x6B, sent as 107. The comma digit becomes 118, so it cannot be confused with the
    // commas joining the numbers.
    for (QChar c : QStringLiteral("12#,*"))
        codes << QString::number(c.unicode() ^ mask);
    Request(QStringLiteral(R"({[event~ok~"F"]~sendDtmf=[(digits="%1"~cryptMethod=internal)]})").arg(codes.join(',')));
    ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_EQ(Lists.DtmfDigits(), "12#,*");

    // The text is quoted-printable: =C3=A5 is the UTF-8 of one letter, and the = before the line
    // end is a soft break that vanishes, joining "sa" to it. An ordinary literal is used because
    // \r\n must be real control characters here.
    Request("{[event~ok~\"F\"]~sendSms=[(destAddress=\"0701\"~smsText=\"Hej =C3=A5=\r\nsa\"~origAddress=\"\")]}");
    ASSERT_TRUE(ixotest::waitFor([this] { return Lists.Sms().size() == 1; }));
    EXPECT_EQ(Lists.Sms()[0].DestAddress, "0701");
    EXPECT_EQ(Lists.Sms()[0].Text, QStringLiteral("Hej \u00E5sa"));
}

// Checks what each line depends on first, then a whole scenario, then faulty lines, and connects
// only at the end, since the "on connect" actions need a client.
TEST(WaitingListModelScenario, LinesAndActions)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    EXPECT_FALSE(LoadScenario(server, "waitinglists on", port, error));
    EXPECT_TRUE(error.contains("contacts on")) << error.toStdString();
    EXPECT_FALSE(LoadScenario(server, "after 1 waiting d_support 5", port, error));
    EXPECT_TRUE(error.contains("waitinglists on")) << error.toStdString();
    // Contact 6 arrives and leaves again, so d_support should end with contact 5 alone. The quotes
    // let customerName hold a space.
    ASSERT_TRUE(LoadScenario(server,
                             "contacts on\nwaitinglists on\n"
                             "on connect waiting d_support 5 Errand=A-5 customerName=\"Anna Lind\"\n"
                             "on connect waiting d_support 6\n"
                             "on connect leave d_support 6\n"
                             "on connect waiting-load d_mail 3 0\n",
                             port, error))
        << error.toStdString();
    // What the contact model reports for the queues.
    TCcServer queues;
    // A server of its own, so that this scenario does not mix with the one waiting to be run on
    // the first server.
    ASSERT_TRUE(LoadScenario(queues, "contacts on\nservicedomains callIncPull:d_mail=on,d_support=off", port, error))
        << error.toStdString();
    const std::vector<TCcServiceDomains> services = ScenarioContactModel(queues)->ServiceDomains();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].Service, "callIncPull");
    EXPECT_EQ(services[0].Domains, (QList<QPair<QString, bool>>{{"d_mail", true}, {"d_support", false}}));
    EXPECT_FALSE(LoadScenario(queues, "servicedomains callIncPull:d_mail=maybe", port, error));
    EXPECT_FALSE(LoadScenario(queues, "servicedomains d_mail", port, error));
    // In turn: an id that is no number, data without "=", a missing id, a load short of its last
    // number, and a load count that is no number. Only the refusal is checked, not its text.
    for (const char* bad : {"after 1 waiting d_support x", "after 1 waiting d_support 5 Errand", "after 1 leave d_support",
                            "after 1 waiting-load d_mail 3", "after 1 waiting-load d_mail x 1"}) {
        EXPECT_FALSE(LoadScenario(server, bad, port, error)) << bad;
    }
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const std::shared_ptr<TCcWaitingLists> lists = TCcWaitingLists::Of(server);
    ASSERT_TRUE(lists);
    // Waits for what the scenario's last line brings before d_support is read; it also guarantees
    // that mail[0] below exists.
    ASSERT_TRUE(ixotest::waitFor([&] { return lists->Waiting("d_mail").size() == 3; }));
    const std::vector<TCcWaitingContact> support = lists->Waiting("d_support");
    ASSERT_EQ(support.size(), 1u);
    EXPECT_TRUE(support[0].Data.contains(QPair<QString, QString>("customerName", "Anna Lind")));
    // A share of the load is scheduled.
    bool scheduled = false;
    const std::vector<TCcWaitingContact> mail = lists->Waiting("d_mail");
    for (const auto& d : mail[0].Data)
        scheduled = scheduled || d.first == QLatin1String("colourTime");
    EXPECT_TRUE(scheduled);
}

} // namespace

} // namespace CcWaitingListModelTestFile
