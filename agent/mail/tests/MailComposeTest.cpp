// The outgoing message: its structure and headers as Python's email package reads them, the
// bounded names of attached mails, and the round trip through the reader.
#include "MailFixture.h"

#include "agent/mail/MailMimeU.h"

#include "platform/richedit/Rtf.h"

#include "QxCommon/QxDialogsU.h"
#include "testsupport/BuildTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTimeZone>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Gives the RTF an editor would hand over: the text in Arial 10, followed by " fet" in bold. Tests
// that read the body back must therefore expect "Hej 3 fet" for "Hej 3".
QByteArray EditorRtf(const QString& Text)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(Q("Arial"), 10));
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(Text);
    c.insertText(Q(" fet"), bold);
    return WriteRtf(doc);
}

// Holds one complete outgoing mail that each test alters before composing it. The bytes are then
// judged twice: by Python through PyRead, and by the project's own reader through Core and View of
// the base fixture.
class MailCompose : public MailFixture {
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        SetQxDialogs(&Dialogs);
        Mail.From = Q("Åsa Agent <asa@example.com>");
        Mail.To = Q("\"Kund, Karl\" <karl@example.org>; lisa@example.org");
        Mail.Subject = Q("Ärende 42");
        Mail.SenderAgent = Q("agent1");
        Mail.XMailer = Q("Vazad, 1.0.0.0");
        Mail.PlainText = Q("Hej\r\nrad två");
        Mail.Rtf = EditorRtf(Q("Hej"));
        // A fixed offset of 3600 seconds makes the Date header end in +0100 whatever the time zone
        // of the machine.
        Mail.Date = QDateTime(QDate(2026, 12, 15), QTime(10, 0), QTimeZone(3600));
    }
    void TearDown() override
    {
        // The dialogs are registered by pointer and are a member of this fixture, so they must be
        // unregistered before the fixture is destroyed.
        SetQxDialogs(nullptr);
        MailFixture::TearDown();
    }

    // Python's reading of the bytes.
    QJsonObject PyRead(const QByteArray& Bytes)
    {
        // The message goes to the script by way of a file, and the script's JSON output comes back
        // as an object; a failing script shows its error output in the test's message.
        const QString path = Runtime.path() + Q("/check.eml");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
        // Closing writes out what QFile still buffers; the script started below would otherwise
        // read a shortened message.
        f.close();
        QProcess py;
        py.start(Q("python3"), {ixotest::inBuild(Q(MAIL_TEST_DIR "/mailcheck.py")), path});
        EXPECT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    }

    // "type" or "type[children]" of the tree, with each leaf's transfer encoding.
    static QString Shape(const QJsonObject& Node)
    {
        // Works down the tree recursively, so that a whole structure can be compared as one
        // string, such as "multipart/mixed[text/plain 7bit,application/octet-stream base64]".
        QString s = Node[Q("type")].toString();
        if (Node.contains(Q("parts"))) {
            QStringList parts;
            for (const QJsonValue& p : Node[Q("parts")].toArray())
                parts.append(Shape(p.toObject()));
            return s + Q("[") + parts.join(Q(",")) + Q("]");
        }
        // A part without a transfer encoding counts as 7bit, the default in MIME.
        const QString cte = Node[Q("cte")].toString();
        return s + Q(" ") + (cte.isEmpty() ? Q("7bit") : cte);
    }

    // An existing file of the same name is overwritten. The local QFile closes on return, so the
    // content is complete when the caller uses the path.
    QString WriteFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = Runtime.path() + Q("/") + Name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
        return path;
    }

    TQxScriptedDialogs Dialogs;
    TOutgoingMail Mail;
};

TEST_F(MailCompose, StructuresAsPythonReadsThem)
{
    // The length is given because the data starts with a NUL, which would end a plain C string at
    // once: three bytes and the seven of " binary" make 10.
    const QString file = WriteFile(Q("data.bin"), QByteArray("\x00\x01\xff binary", 10));
    const QString eml = WriteFile(Q("fwd.eml"), Crlf("Subject: inner\n\ninner body \xe5\n").toLatin1());
    // Plain text alone stays a single part, but any attachment wraps the full set of three
    // alternatives in multipart/mixed, even for mfPlainText. The "M" flag makes a message/rfc822
    // part, and a file that is not there costs one warning and gets no part.
    const struct {
        TMailFormat format;
        QList<TOutgoingAttachment> items;
        const char* shape;
        int warnings;
    } cases[] = {
        {mfPlainText, {}, "text/plain quoted-printable", 0},
        {mfRTF, {}, "multipart/alternative[text/plain quoted-printable,text/html quoted-printable,application/rtf 7bit]", 0},
        {mfPlainText, {{file, QString(), Q("data.bin")}},
         "multipart/mixed[multipart/alternative[text/plain quoted-printable,text/html quoted-printable,application/rtf 7bit],"
         "application/octet-stream base64]",
         0},
        {mfRTF, {{eml, Q("M"), Q("Fwd: inner.eml")}, {Runtime.path() + Q("/gone.pdf"), QString(), Q("gone.pdf")}},
         "multipart/mixed[multipart/alternative[text/plain quoted-printable,text/html quoted-printable,application/rtf 7bit],"
         "message/rfc822 8bit]",
         1},
    };
    for (const auto& c : cases) {
        // Warnings pile up in the shared dialogs, so they are cleared to let the count belong to
        // this case alone.
        Dialogs.Clear();
        Mail.Format = c.format;
        Mail.Attachments = c.items;
        const QByteArray bytes = ComposeMimeText(Mail);
        const QJsonObject py = PyRead(bytes);
        EXPECT_EQ(Shape(py[Q("tree")].toObject()).toStdString(), c.shape);
        EXPECT_TRUE(py[Q("defects")].toArray().isEmpty()) << bytes.toStdString();
        EXPECT_FALSE(py[Q("bareLF")].toBool());
        EXPECT_EQ(Dialogs.Texts().size(), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(Dialogs.Texts().front(), Q("Cannot find attachment ") + Runtime.path() + Q("/gone.pdf"));
        }
        if (c.format == mfPlainText && c.items.isEmpty()) {
            EXPECT_EQ(py[Q("tree")].toObject()[Q("charset")].toString(), Q("utf-8"));
        }
    }
    // The attached mail goes verbatim; the file's bytes decode back, also of an ".eml" file not
    // flagged "M": a base64 leaf, never a message/rfc822 part in base64.
    Mail.Attachments = {
        {eml, Q("M"), Q("Fwd: inner.eml")}, {file, QString(), Q("data.bin")}, {eml, QString(), Q("fwd.eml")}};
    const QJsonObject read = PyRead(ComposeMimeText(Mail));
    EXPECT_TRUE(read[Q("defects")].toArray().isEmpty());
    const QJsonArray top = read[Q("tree")].toObject()[Q("parts")].toArray();
    // The body's alternatives are part 0, and the three attachments follow in the order given.
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[1].toObject()[Q("filename")].toString(), Q("Fwd: inner.eml"));
    EXPECT_EQ(top[2].toObject()[Q("bytes")].toString(), Q(QByteArray("\x00\x01\xff binary", 10).toHex()));
    EXPECT_EQ(Shape(top[3].toObject()), Q("application/octet-stream base64"));
    EXPECT_EQ(top[3].toObject()[Q("filename")].toString(), Q("fwd.eml"));
    EXPECT_EQ(top[3].toObject()[Q("bytes")].toString(),
              Q(Crlf("Subject: inner\n\ninner body \xe5\n").toLatin1().toHex()));
}

// A long thread's References folds at its blanks: no header line over 78 characters, the same
// value read back.
TEST_F(MailCompose, LongReferencesAreFolded)
{
    // Each id has 60 or 61 characters, so two never fit on one line of 78 and the header has to
    // fold about 30 times.
    QStringList ids;
    for (int i = 0; i < 30; ++i)
        ids << Q("<CAF%1.1234567890abcdefghijklmnopqrstuvwxyz@mail.example.com>").arg(i);
    Mail.References = ids.join(Q(" "));
    // Fifteen names and their blanks make 134 characters, so this header must fold as well.
    Mail.CustomerAddress = QStringList(15, Q("Karlsson")).join(Q(" ")) + Q(" <karl@example.org>");
    const QByteArray bytes = ComposeMimeText(Mail);
    // Only the part in front of the first empty line is measured; the body has its own rules for
    // line length.
    const QByteArray head = bytes.left(bytes.indexOf("\r\n\r\n"));
    // Splitting at the line feed leaves the carriage return on the line, hence the one character
    // added to 78.
    for (const QByteArray& line : head.split('\n'))
        EXPECT_LE(line.size(), 78 + 1) << line.toStdString();
    QMap<QString, QString> values;
    for (const QJsonValue& h : PyRead(bytes)[Q("headers")].toArray())
        values.insert(h.toArray()[0].toString(), h.toArray()[1].toString());
    EXPECT_EQ(values[Q("References")], Mail.References);
    EXPECT_EQ(values[Q("X-Qx-Customer-Address")], Mail.CustomerAddress);
    // A reloaded draft keeps its thread.
    Core->SetMimeText(QString::fromLatin1(bytes));
    EXPECT_EQ(Core->FReferences, Mail.References);
    EXPECT_EQ(Core->FXReplyTo, Mail.CustomerAddress);
}

TEST_F(MailCompose, Headers)
{
    // Carries a line break in two forms, once hidden in an encoded word (=0D=0A) and once as raw
    // characters. Neither may start a new header line, which the check for "Bcc" among the names
    // proves.
    Mail.CustomerAddress = Q("=?utf-8?q?a=0D=0ABcc:_x@y?=") + QChar(0x0d) + QChar(0x0a) + Q("Bcc: evil@x");
    Mail.OrigEmailUID = Q("Åsa");
    Mail.InReplyTo = Q("<1@x>\r\nX-Evil: 1");
    Mail.Subject = Q("a\r\nBcc: evil@x");
    const QByteArray bytes = ComposeMimeText(Mail);
    const QJsonArray headers = PyRead(bytes)[Q("headers")].toArray();
    QStringList names, xs;
    QMap<QString, QString> values;
    for (const QJsonValue& h : headers) {
        const QString name = h.toArray()[0].toString();
        names.append(name);
        values.insert(name, h.toArray()[1].toString());
        if (name.startsWith(Q("X-")))
            xs.append(name);
    }
    EXPECT_EQ(xs, QStringList({Q("X-Mailer"), Q("X-Qx-Customer-Address"), Q("X-Qx-Orig-Email-UID"), Q("X-Qx-Sender-Vazad")}));
    EXPECT_FALSE(names.contains(Q("X-Qx-Predef-Target-Vazad")));
    EXPECT_FALSE(names.contains(Q("Bcc")));
    EXPECT_FALSE(names.contains(Q("X-Evil")));
    EXPECT_FALSE(names.contains(Q("Message-ID")));
    // Looks at the raw bytes, because the decoded value in the next check would be the same for
    // other encodings: "Å" is C3 85 in UTF-8.
    EXPECT_TRUE(bytes.contains("X-Qx-Orig-Email-UID: =?UTF-8?Q?=C3=85sa?=\r\n")) << bytes.toStdString();
    EXPECT_EQ(values[Q("X-Qx-Orig-Email-UID")], Q("Åsa"));
    EXPECT_EQ(values[Q("Reply-To")], values[Q("From")]);
    // The carriage return and the line feed become one blank each, so two blanks stand between "a"
    // and "Bcc".
    EXPECT_EQ(values[Q("Subject")], Q("a  Bcc: evil@x"));
    EXPECT_EQ(values[Q("Date")], Q("Tue, 15 Dec 2026 10:00:00 +0100"));
    // The semicolon between addresses goes out as a comma, while the comma inside the quoted name
    // stays part of the name.
    EXPECT_EQ(values[Q("To")], Q("\"Kund, Karl\" <karl@example.org>, lisa@example.org"));
}

// Texts an independent reader must get back as written: a long subject without blanks beyond
// ASCII, a name and a subject that merely look like encoded words, a name beyond ASCII, a name
// holding quotes, and file names of both kinds. Encoded words of at most 75 characters on lines of
// at most 76. (A name longer than one encoded word reads back in Python with a blank at each word's
// end, as Python's own long names do; the mail panels' test reads one back whole.)
TEST_F(MailCompose, EveryTextReachesAnotherReaderAsWritten)
{
    // In UTF-8 this name takes 40 * 3 + 4 + 4 = 128 bytes, too many for one encoded word. It has
    // to be split, and the split must not tear a character apart.
    const QString wide = QString(40, QChar(0x6587)) + Q("\U0001F600.txt");
    // This is the literal name of the file. Sent without protection, a reader could decode it and
    // show "x.txt".
    const QString looks = Q("=?utf-8?q?x?=.txt");
    Mail.Subject = QString(40, QChar(0x4E2D)) + Q(" =?utf-8?q?x?= Ärende");
    Mail.From = MailAddressItem(Q("=?utf-8?q?x?="), Q("asa@example.com")).Text;
    Mail.To = Q("Åsa Ärlig <asa@example.org>; \"Quote \\\"Q\\\" Name\" <q@example.org>");
    Mail.Format = mfRTF;
    Mail.Attachments = {{WriteFile(looks, "a"), QString(), looks}, {WriteFile(wide, "b"), QString(), wide}};
    const QByteArray bytes = ComposeMimeText(Mail);
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.contains("=?") || line.contains("*=")) {
            // Trimming takes off the carriage return and the blank that starts a folded line, so
            // neither is counted.
            EXPECT_LE(line.trimmed().size(), 76) << line.toStdString();
        }
    }
    const QJsonObject py = PyRead(bytes);
    EXPECT_TRUE(py[Q("defects")].toArray().isEmpty()) << bytes.toStdString();
    QMap<QString, QString> values;
    for (const QJsonValue& h : py[Q("headers")].toArray())
        values.insert(h.toArray()[0].toString(), h.toArray()[1].toString());
    EXPECT_EQ(values[Q("Subject")], Mail.Subject);
    EXPECT_EQ(values[Q("From")], Q("=?utf-8?q?x?= <asa@example.com>")); // the name as written, not decoded
    EXPECT_EQ(values[Q("To")], Q("Åsa Ärlig <asa@example.org>, \"Quote \\\"Q\\\" Name\" <q@example.org>"));
    const QJsonArray parts = py[Q("tree")].toObject()[Q("parts")].toArray();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1].toObject()[Q("filename")].toString(), looks);
    EXPECT_EQ(parts[2].toObject()[Q("filename")].toString(), wide);
}

TEST(BoundedMailAttachmentName, FitsSixtyEncodedCharacters)
{
    const QString hundred = QString(100, QLatin1Char('s'));
    const QString aa = QString(100, QChar(0xe5));
    // The limit of 60 includes the extension, so 100 letters shrink to 56 plus ".eml". Blanks and
    // control characters in front are dropped, and an extension too long to keep gives the fixed
    // name "Email.eml".
    const struct {
        QString caption;
        QString name;
    } cases[] = {
        {hundred + Q(".eml"), QString(56, QLatin1Char('s')) + Q(".eml")},
        {Q("Re: hej.eml"), Q("Re: hej.eml")},
        {Q("  \x01lead.eml"), Q("lead.eml")},
        {QString(70, QLatin1Char('x')) + Q(".") + QString(70, QLatin1Char('e')), Q("Email.eml")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoundedMailAttachmentName(c.caption), c.name) << c.caption.toStdString();
    for (const QString& caption : {aa + Q(".eml"), Q("Svar: åäö räksmörgås och annat ") + hundred + Q(".eml"),
                                   QString(20, QLatin1Char('a')) + Q(" ") + QString(30, QChar(0x00e5)) + Q(".eml")}) {
        const QString name = BoundedMailAttachmentName(caption);
        EXPECT_LE(EncodedHeaderLength(name), 60) << name.toStdString();
        // The lower bound guards against cutting too much: a name beyond ASCII must use most of
        // the 60 characters it may take.
        EXPECT_GT(EncodedHeaderLength(name + Q("x")), 50);
        EXPECT_TRUE(name.endsWith(Q(".eml")));
    }
    // A pair at the cut goes whole.
    QString pairs;
    // Each of these characters is a surrogate pair, so a cut by UTF-16 units could fall between
    // the halves.
    for (int i = 0; i < 40; ++i)
        pairs += Q("\U0001F600");
    const QString cut = BoundedMailAttachmentName(pairs + Q(".eml"));
    EXPECT_TRUE(cut.endsWith(Q(".eml")));
    // With ".eml" taken off, the last unit left must not be the first half of a pair.
    EXPECT_FALSE(cut.chopped(4).back().isHighSurrogate());
    EXPECT_EQ(EncodedHeaderLength(Q("ab cd")), 5);
    // The first two words share one encoded word with the blank between them: 12 characters for
    // its frame and 8 for the base64 of their 5 bytes. The " x" behind them stays plain and adds
    // 2.
    EXPECT_EQ(EncodedHeaderLength(Q("å ä x")), 12 + 8 + 2);
}

TEST_F(MailCompose, RoundTripThroughTheReader)
{
    // The fixed seed gives the same attachments in every run, so a failure can be repeated.
    QRandomGenerator rng(44);
    for (int round = 0; round < 8; ++round) {
        // The size runs from 1 to 2999, as the upper bound is exclusive, and the bytes take any
        // value, NUL and line ends included.
        QByteArray binary(int(rng.bounded(1, 3000)), Qt::Uninitialized);
        for (char& b : binary)
            b = char(rng.bounded(256));
        // Even rounds use a name with a comma, quotation marks and a letter beyond ASCII; odd
        // rounds one with a blank.
        const QString fileName = round % 2 ? Q("bilaga ") + QString::number(round) + Q(".bin") : Q("räkning, \"x\".pdf");
        const QString file = WriteFile(fileName, binary);
        // The subject grows by ten letters a round, up to 70 in round 7, so both short and folded
        // subjects are read back.
        Mail.Subject = Q("Ärende ") + QString::number(round) + Q(" \u20ac \U0001F600 y") + QString(round * 10, QLatin1Char('y'));
        Mail.From = Q("\"Agent, Åsa\" <asa@example.com>");
        Mail.To = Q("\"O'Brien, \\\"Pat\\\"\" <pat@example.org>; lisa@example.org");
        Mail.Cc = round % 3 ? Q("cc@example.org") : QString();
        Mail.Bcc = Q("hidden@example.org");
        Mail.CustomerAddress = Q("kund") + QString::number(round) + Q("@example.org");
        Mail.OrigEmailUID = Q("uid-") + QString::number(round);
        Mail.Format = mfRTF;
        Mail.Rtf = EditorRtf(Q("Hej ") + QString::number(round));
        // Rounds 3 and 7 go without an attachment and reach the first branch of the checks below.
        Mail.Attachments = round % 4 == 3 ? QList<TOutgoingAttachment>() : QList<TOutgoingAttachment>{{file, QString(), fileName}};
        Core->SetFormat(mfMime); // as a new panel
        Core->SetMimeText(QString::fromLatin1(ComposeMimeText(Mail)));
        EXPECT_EQ(View.Subject, Mail.Subject);
        EXPECT_EQ(View.From, Mail.From);
        EXPECT_EQ(View.To, Q("\"O'Brien, \\\"Pat\\\"\" <pat@example.org>; lisa@example.org"));
        EXPECT_EQ(View.Cc, Mail.Cc);
        EXPECT_EQ(View.Bcc, Mail.Bcc); // the draft keeps it
        EXPECT_EQ(Core->FXReplyTo, Mail.CustomerAddress);
        EXPECT_EQ(Core->FXMailUID, Mail.OrigEmailUID);
        // No separate reply address was set, so the reader finds the sender in Reply-To.
        EXPECT_EQ(Core->FReplyTo, Mail.From);
        if (Mail.Attachments.isEmpty()) {
            // Without attachments the reader takes the RTF alternative, so the bold " fet" of
            // EditorRtf is part of the text.
            EXPECT_EQ(Core->FFormat, mfRTF);
            EXPECT_EQ(View.Text(), Q("Hej ") + QString::number(round) + Q(" fet"));
            EXPECT_TRUE(View.Items.isEmpty());
        } else {
            // The same body beside an attachment is opened as HTML instead.
            EXPECT_EQ(Core->FFormat, mfHTML);
            ASSERT_EQ(View.Items.size(), 1);
            // The reader stores the file with each quotation mark replaced, so räkning, "x".pdf
            // becomes räkning, _x_.pdf.
            EXPECT_EQ(QFileInfo(View.Items[0].Path).fileName(), QString(fileName).replace(QLatin1Char('"'), QLatin1Char('_')));
            EXPECT_EQ(FileBytes(0), binary);
        }
    }
}

} // namespace
