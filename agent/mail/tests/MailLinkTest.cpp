// A mail's MIME text across the link, one character per byte, against the simulated
// contact-centre server's large-data service as it is: sent as the draft and offered back.
#include "MailFixture.h"

#include "agent/mail/MailMimeU.h"

#include "agent/core/LargeDataU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcServer.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/TestSupport.h"

// This file's own names, apart from those of the test files compiled with it.
namespace MailLinkTestFile {

using namespace ixotest;

namespace {

// Carries a mail's MIME text over the simulated server's large-data service in both directions and
// compares what arrives with what was sent. The MailLink fixture adds a connected agent to the
// panel core of MailFixture. A test sends a draft with TLargeDataSender, or lets the server offer
// a text that a TextReceiver copies into the caller's string. An empty string means that nothing
// has arrived yet, so the tests wait for it to fill before they hand it to the panel core and look
// at the view.
class TextReceiver : public TLargeDataReceiver {
public:
    TextReceiver(TQxAgent& A, int Id, QString* Out)
        : TLargeDataReceiver(A, Id, QStringLiteral("emailRecv"), true, nullptr), FOut(Out)
    {
    }

protected:
    // Copies the value out before the base handles the end of the transfer, so nothing here
    // touches the receiver after that call.
    void WhenDone() override
    {
        *FOut = Value();
        TLargeDataReceiver::WhenDone();
    }

private:
    // Belongs to the caller and must live until the transfer has ended, because WhenDone writes
    // through it.
    QString* FOut;
};

class MailLink : public MailFixture {
protected:
    void SetUp() override
    {
        // Comes first, so that the cache root is already the private one when the agent is made
        // and connects.
        MailFixture::SetUp();
        ASSERT_TRUE(Server.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ConnectAgentToServer(*Agent, Server));
    }
    void TearDown() override
    {
        // The agent goes while the server and W, which it was built on, still exist, and before
        // the cache root is put back.
        Agent.reset();
        MailFixture::TearDown();
    }

    TTempHives Hives;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    // Declared last: members are destroyed in reverse order, so it would go before W and Server
    // even without TearDown.
    std::unique_ptr<TQxAgent> Agent;
};

TEST_F(MailLink, EveryHighByteCrossesAsItself)
{
    // The 128 bytes start with 0x80, which cannot begin a UTF-8 character, so a step that treated
    // the mail as UTF-8 would change them and fail the comparisons below.
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += char(b);
    const QString eml = Runtime.path() + QStringLiteral("/inner.eml");
    {
        // The block ends the file's life here, which flushes and closes it before ComposeMimeText
        // has to read the attachment.
        QFile f(eml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Subject: bytes\r\n\r\n" + high + "\r\n");
    }
    TOutgoingMail mail;
    mail.From = QStringLiteral("agent@example.com");
    mail.To = QStringLiteral("kund@example.org");
    mail.Subject = QStringLiteral("bytes");
    mail.Format = mfPlainText;
    mail.PlainText = QStringLiteral("see the attachment");
    mail.Attachments = {{eml, QStringLiteral("M"), QStringLiteral("bytes.eml")}};
    const QByteArray bytes = ComposeMimeText(mail);
    // Makes sure that the composed mail really holds the raw bytes. Had they been written as
    // base64 or quoted-printable, the transfer below would prove nothing about high bytes.
    ASSERT_TRUE(bytes.contains(high));
    // Latin-1 maps each byte to the character of the same number, so toLatin1 at the other end
    // restores the bytes exactly.
    const QString text = QString::fromLatin1(bytes);

    ccsim::TCcLargeData data(Server);
    new TLargeDataSender(*Agent, 78, QStringLiteral("emailSend"), text, true, nullptr);
    ASSERT_TRUE(waitFor([&] { return data.Complete(78, QStringLiteral("emailSend")); }));
    EXPECT_EQ(data.Delivered(78, QStringLiteral("emailSend")).toLatin1(), bytes);

    // Offered back: a received mail whose part carries the same bytes unencoded.
    const QByteArray received = "From: kund@example.org\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                                "--b\r\nContent-Type: text/plain\r\n\r\nhej\r\n"
                                "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: 8bit\r\n"
                                "Content-Disposition: attachment; filename=bytes.bin\r\n\r\n" +
                                high + "\r\n--b--\r\n";
    data.Offer(79, QStringLiteral("emailRecv"), QString::fromLatin1(received));
    QString got;
    new TextReceiver(*Agent, 79, &got);
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got.toLatin1(), received);
    Core->SetMimeText(got);
    ASSERT_EQ(View.Items.size(), 1);
    // The line break before a boundary belongs to the boundary, so the file holds just the 128
    // bytes and the text is "hej" without a line end.
    EXPECT_EQ(FileBytes(0), high);
    EXPECT_EQ(View.Text(), QStringLiteral("hej"));

}

// Composed mails of either format, with non-ASCII text from below to above a kilobyte, offered
// by the server's large data to a receiver: each arrives whole and reads back to its text.
TEST_F(MailLink, ComposedMailsOfAnySizeAreOfferedWhole)
{
    ccsim::TCcLargeData data(Server);
    int id = 100;
    for (const TMailFormat format : {mfPlainText, mfRTF}) {
        // Word 0 has 15 characters, word 10 has 16 and word 100 has 17, so 20 words give a body of
        // 310 characters and 400 words one of 6690, before any encoding.
        for (const int words : {20, 180, 220, 260, 400}) {
            SCOPED_TRACE(QStringLiteral("format %1, %2 words").arg(format).arg(words).toStdString());
            QString body;
            for (int i = 0; i < words; ++i)
                body += QStringLiteral("h\u00e4lsning%1 \u20ac{}\\ ").arg(i);
            TOutgoingMail mail;
            mail.From = QStringLiteral("agent@example.com");
            mail.To = QStringLiteral("kund@example.org");
            mail.Subject = QStringLiteral("Sv: fr\u00e5ga");
            mail.Format = format;
            mail.PlainText = body;
            if (format == mfRTF)
                mail.Rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 " + body.toLatin1() + "\\par}";
            const QString text = QString::fromLatin1(ComposeMimeText(mail));
            // A fresh id for each mail, 101 to 110, keeps the offers apart within the one
            // large-data service.
            ++id;
            data.Offer(id, QStringLiteral("emailRecv"), text);
            QString got;
            new TextReceiver(*Agent, id, &got);
            ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); })) << text.size() << " characters";
            EXPECT_EQ(got, text);
            // The subject is the same in each round, so a mail left over from the round before
            // could satisfy the check below.
            Core->ClearMail();
            Core->SetMimeText(got);
            EXPECT_EQ(View.Subject, QStringLiteral("Sv: fr\u00e5ga"));
        }
    }
}

} // namespace

} // namespace MailLinkTestFile
