// A scenario's mail seen from a bare socket: the line "mail ID FILE KEY=VALUE" gives the offered
// mail its message's contact data and the line's own, the accepted mail the mail's rights, the
// body download ("emailRecv") the message's first plain-text part, and the line's faults.
#include "sim/ccserver/CcMail.h"
#include "sim/ccserver/CcMailScenario.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/Scenario.h"
#include "sim/ccserver/tests/SocketReading.h"

#include "agent/link/QxSocketU.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace CcMailScenarioTestFile {

using namespace ccsim;

namespace {

// Reads from the socket until Part turns up and returns the text read. The bytes are decoded
// afresh at each look, so the test for Part never works on pieces decoded apart from each other.
QString Until(TQxSocket& S, const QString& Part)
{
    return QString::fromUtf8(test::ReadUntil(S, [&](const QByteArray& All) { return QString::fromUtf8(All).contains(Part); }));
}

TEST(MailScenario, AMailLineGivesTheOfferItsDataTheMailItsRightsAndTheBodyItsText)
{
    // Declared first and so destroyed last: the mail file and the outbox folder outlive the server
    // and the socket that may still use them.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.eml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The wanted text is neither the first part nor the only plain one: an HTML alternative stands
    // before it and a plain-text attachment after it. It is also encoded: "Gr=C3=BC=" and "sse" on
    // the next line decode to "Grüsse", as C3 BC is the UTF-8 form of "ü" and a "=" at a line's
    // end joins the lines.
    f.write("From: Customer <customer@example.net>\r\nTo: support@example.com\r\nSubject: Order 5\r\n"
            "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
            "--b1\r\nContent-Type: multipart/alternative; boundary=\"b2\"\r\n\r\n"
            "--b2\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
            "--b2\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
            "Where is my order? Gr=C3=BC=\r\nsse\r\n"
            "--b2--\r\n--b1\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment\r\n\r\nnot this\r\n"
            "--b1--\r\n");
    // Closing writes out what is still buffered; the scenario opens the file by its name and must
    // find it whole.
    f.close();

    TCcServer server;
    quint16 port = 0;
    QString error;
    // A mail line that is right in itself is refused without the contact model, and the error
    // names the missing line.
    EXPECT_FALSE(LoadScenario(server, "mail 5 " + file, port, error));
    EXPECT_TRUE(error.contains("contacts on")) << error.toStdString();
    // Four faults, one each: an id that is no number, no file, a word without "=", and a file that
    // does not exist.
    for (const QString& bad : {QStringLiteral("mail x ") + file, QStringLiteral("mail 5"),
                               QStringLiteral("mail 5 ") + file + QStringLiteral(" Entrance"),
                               QStringLiteral("mail 5 ") + dir.filePath(QStringLiteral("none.eml"))}) {
        EXPECT_FALSE(LoadScenario(server, "contacts on\n" + bad, port, error)) << bad.toStdString();
        EXPECT_TRUE(error.contains("mail")) << error.toStdString();
    }
    // Loads into the same server that has just refused five scenarios, so a failed load must not
    // stand in the way of a good one.
    ASSERT_TRUE(LoadScenario(server,
                             "contacts on\nmail 5 " + file + " Entrance=support\n"
                             "on connect offer mail 5 emailHdrSubject=Given\n",
                             port, error))
        << error.toStdString();
    SetScenarioOutbox(server, dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    // Waits for the closing brackets, so that the checks for words that must be absent look at the
    // finished offer and not at its first piece.
    const QString offer = Until(socket, QStringLiteral("]]}"));
    // The message says "Order 5", but the value on the offer line wins and takes its place; the
    // sender, which no line overrides, comes from the message.
    EXPECT_TRUE(offer.contains(R"(emailHdrSubject="Given")")) << offer.toStdString();
    EXPECT_FALSE(offer.contains(R"(emailHdrSubject="Order 5")")) << offer.toStdString();
    EXPECT_TRUE(offer.contains(R"(emailHdrFrom="Customer <customer@example.net>")")) << offer.toStdString();
    EXPECT_TRUE(offer.contains(R"(Entrance="support")")) << offer.toStdString();
    // Only part of the rights come with the offer; showMail has to wait until the contact is
    // accepted.
    EXPECT_TRUE(offer.contains("sendMail")) << offer.toStdString();
    EXPECT_FALSE(offer.contains("showMail")) << offer.toStdString();

    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~acceptContact=[(contactId=5)]})", false), 0);
    const QString accepted = Until(socket, QStringLiteral("getMail"));
    for (const char* right : {"showMail", "showMailReply", "sendReplyMail", "getMail"})
        EXPECT_TRUE(accepted.contains(right)) << right;

    ASSERT_EQ(socket.DoSendData(
                  R"({[request~ok~"F"]~getData=[(unLock=false~contactId=5~dataName=emailRecv~mode=clear)]})", false),
              0);
    // The awaited part ends before the "ü", so it does not depend on how that letter is written on
    // the wire.
    const QString body = Until(socket, QStringLiteral("my order? Gr"));
    EXPECT_TRUE(body.contains(QStringLiteral("dataName=emailRecv"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Where is my order? Gr"))) << body.toStdString();
    // Neither the HTML alternative nor the attachment may slip in beside the chosen part.
    EXPECT_FALSE(body.contains("html")) << body.toStdString();
    EXPECT_FALSE(body.contains("not this")) << body.toStdString();
    ASSERT_TRUE(ScenarioMail(server));
}

} // namespace

} // namespace CcMailScenarioTestFile
