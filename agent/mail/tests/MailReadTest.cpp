// Reading received mail: headers, attachment files, the shown body and its format.
#include "MailFixture.h"

#include "agent/mail/MailMimeU.h"

#include <QDirIterator>

#include <sys/stat.h>

// This file's own names, apart from those of the test files compiled with it.
namespace MailReadTestFile {

namespace {

// Feeds whole mails to the panel core and checks what reaches the view, the core's fields and the
// disk. Mails go in as text through SetMimeText, mostly by way of the fixture's Read, or as bytes
// through LoadFromStream. Attachments become files in one folder per mail and entries in
// View.Items, in the order of the parts, so the indexes of Items, FileNames and FileBytes agree.
// Some tests read several mails into the same core, where the next mail takes the place of the one
// before.
QString Q(const char* s) { return QString::fromUtf8(s); }

using MailRead = MailFixture;

// Lines end in LF or CR LF, mixed too: a mail file or an attached mail written with LF reads
// whole.
TEST_F(MailRead, LineFeedAndCrLfBothEndLines)
{
    // Goes past Read on purpose, because Crlf would turn the line feeds into CR LF, and the CR LF
    // already there into CR CR LF, and the mix would be lost.
    Core->SetMimeText(Q("From: a@x.se\nSubject: one\r\nTo: b@x.se\n\r\nbody\nmore\r\n"));
    EXPECT_EQ(View.Subject, Q("one"));
    EXPECT_EQ(View.From, Q("a@x.se"));
    EXPECT_EQ(View.To, Q("b@x.se"));
    // The last line end of the mail is not part of the shown text, while the one between the lines
    // is.
    EXPECT_EQ(View.Text(), Q("body\nmore"));
    Read("From: Anna <a@x.se>\nSubject: one\n\nbody\n");
    EXPECT_EQ(View.Subject, Q("one"));
    EXPECT_EQ(View.From, Q("Anna <a@x.se>"));
    EXPECT_EQ(Core->FReplyTo, Q("Anna <a@x.se>")); // no Reply-To: answers From
    EXPECT_EQ(View.Text(), Q("body"));
    EXPECT_EQ(Core->FFormat, mfPlainText);
    EXPECT_TRUE(Core->FMimeLoaded);
}

TEST_F(MailRead, HeadersAndHistory)
{
    View.WithHistory = true;
    // An address already in the history that the Cc names too, to show that it is not added a
    // second time.
    View.History = {Q("old@x.se")};
    Read("From: \"Svensson, Asa\" <asa@x.se>\nTo: b@x.se, \"B\" <b@x.se>\nCc: old@x.se, c@x.se\n"
         "Reply-To: r@x.se\nIn-Reply-To: <1@x>\nReferences: <0@x> <1@x>\n"
         "X-Qx-Customer-Address: =?utf-8?q?a=0D=0ABcc:_x@y?=\nX-Qx-Orig-Email-UID: 77\nX-Qx-Sender-Vazad: agent1\n"
         "Subject: =?UTF-8?B?w4VzYQ==?=\nDate: Tue, 15 Dec 2026 10:00:00 +0100\n\nhi\n");
    EXPECT_EQ(View.Subject, Q("Åsa"));
    // Address lists are joined with "; " and a display name loses its quotes when it does not need
    // them.
    EXPECT_EQ(View.To, Q("b@x.se; B <b@x.se>"));
    EXPECT_EQ(View.Cc, Q("old@x.se; c@x.se"));
    EXPECT_EQ(Core->FReplyTo, Q("r@x.se"));
    EXPECT_EQ(Core->FInReplyTo, Q("<1@x>"));
    EXPECT_EQ(Core->FReferences, Q("<0@x> <1@x>"));
    // An underscore in a q-encoded word is a blank, and =0D=0A is a real line break. The field
    // keeps the decoded value as it is, so code that uses it must expect line breaks inside.
    EXPECT_EQ(Core->FXReplyTo, Q("a\r\nBcc: x@y"));
    EXPECT_EQ(Core->FXMailUID, Q("77"));
    EXPECT_EQ(Core->FXQxAgent, Q("agent1"));
    ASSERT_TRUE(Core->FDate.isValid());
    // The expected text is built with the same locale and local time zone as the running test, so
    // it holds on machines with other settings.
    EXPECT_EQ(View.FromHint,
              View.From + Q("\r\nDate:") + QLocale().toString(Core->FDate.toLocalTime(), QLocale::ShortFormat));
    // To, Reply-To, Cc, From; each address once.
    EXPECT_EQ(View.History.mid(1), QStringList({Q("b@x.se"), Q("r@x.se"), Q("c@x.se"), View.From}));
}

TEST_F(MailRead, AttachmentNames)
{
    Read("From: a@x.se\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
         "--b\nContent-Type: text/plain\n\nbody\n"
         "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"a.txt\"\n\none\n"
         "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"a.txt\"\n\ntwo\n"
         "--b\nContent-Type: application/pdf\nContent-Disposition: attachment; filename*=utf-8''%C3%A9t%C3%A9.pdf\n\nx\n"
         "--b\nContent-Type: application/msword\nContent-Disposition: attachment; filename*0*=utf-8''a%20; "
         "filename*1=b.doc\n\nx\n"
         "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBERg==\n"
         "--b\nContent-Type: application/x-never-heard-of\n\nx\n"
         "--b--\n");
    // The number in a made-up name counts the parts from 0 with the body included, not the listed
    // items: the nameless PDF is item 4 but part 5, hence att005.pdf. A second a.txt gets its
    // number before the extension.
    EXPECT_EQ(FileNames(), QStringList({Q("a.txt"), Q("a (1).txt"), Q("été.pdf"), Q("a b.doc"), Q("att005.pdf"),
                                        Q("att006.dat")}));
    EXPECT_EQ(FileBytes(1), QByteArray("two"));
    EXPECT_EQ(FileBytes(4), QByteArray("%PDF"));
    EXPECT_EQ(View.Items[4].Size, 4);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(View.Items[0].Path).constData(), &st), 0);
    // The stored file can only be read, and only by its owner; the folder below is open to the
    // owner alone. Asking stat gives the mode bits as they are on disk.
    EXPECT_EQ(st.st_mode & 0777, 0400u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(View.Items[0].Path).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The fixture points XDG_CACHE_HOME to Runtime, so the folder is made below that root and goes
    // with it.
    EXPECT_TRUE(View.Items[0].Path.startsWith(Runtime.path() + Q("/IxoMail/")));
    EXPECT_EQ(View.Text(), Q("body"));
}

TEST_F(MailRead, HostileNamesStayInsideTheFolder)
{
    const QString longName = QString(300, QLatin1Char('n')) + Q(".txt");
    // Put together from pieces because Crlf takes a C string, which ends at the first zero: the
    // zero inside the "nul" name has to be added as a character of its own. toLatin1 then gives
    // one byte per character.
    const QByteArray mail = (Crlf("From: a@x.se\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                                  "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"../../x.sh\"\n\n1\n"
                                  "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"..\"\n\n2\n"
                                  "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"a:b.txt\"\n\n3\n"
                                  "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"") +
                             longName + Crlf("\"\n\n4\n--b\nContent-Type: text/plain\nContent-Disposition: attachment; "
                                             "filename=\"nul") +
                             QChar(0) + Crlf(".txt\"\n\n5\n--b\nContent-Type: message/rfc822\n\nSubject: x\n\ninner\n--b--\n"))
                                .toLatin1();
    Core->LoadFromStream(mail);
    // The first part is an attachment as well, so the mail has no body part and its six parts are
    // all listed.
    ASSERT_EQ(View.Items.size(), 6);
    const QString folder = QFileInfo(View.Items[0].Path).path();
    for (const auto& item : View.Items) {
        // A separator or a ".." that survived in a name would show here as another folder than the
        // first item's.
        EXPECT_EQ(QFileInfo(item.Path).path(), folder) << item.Path.toStdString();
        EXPECT_LE(QFileInfo(item.Path).fileName().toUtf8().size(), 255);
    }
    EXPECT_EQ(FileNames()[0], Q("x.sh"));
    // ".." leaves nothing to keep, so the name is made from part number 1 and the type text/plain.
    EXPECT_EQ(FileNames()[1], Q("att001.txt"));
    EXPECT_EQ(FileNames()[2], Q("a_b.txt"));
    EXPECT_TRUE(FileNames()[3].endsWith(Q(".txt")));
    EXPECT_FALSE(FileNames()[4].contains(QChar(0)));
    // A part that is itself a mail is marked in two ways, by its flag and by MailPicture, and gets
    // the extension eml.
    EXPECT_EQ(View.Items[5].Flag, Q("M"));
    EXPECT_TRUE(View.Items[5].MailPicture);
    EXPECT_EQ(FileNames()[5], Q("att005.eml"));
}

TEST_F(MailRead, AlternativeShowsPlainAndKeepsTheHtml)
{
    Read("From: a@x.se\nContent-Type: multipart/alternative; boundary=\"b\"\n\n"
         "--b\nContent-Type: text/plain; charset=utf-8\n\nplain \xc3\xa5\n"
         "--b\nContent-Type: text/html; charset=utf-8\n\n<p>html \xc3\xa5 \xe2\x82\xac</p>\n--b--\n");
    // The shown text is the plain part, yet the format is HTML, because the mail had an HTML part
    // and that was saved. The format therefore does not tell which part is on screen.
    EXPECT_EQ(View.Text(), Q("plain å"));
    EXPECT_EQ(Core->FFormat, mfHTML);
    EXPECT_EQ(View.MailFormat, mfHTML);
    QFile html(Core->FOrigHTML);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray saved = html.readAll();
    // The HTML came as UTF-8 but is stored in Windows-1252, so the charset must stand at the very
    // start of the file, before any text of the mail.
    EXPECT_TRUE(saved.startsWith("<meta charset=\"windows-1252\">\r\n<meta http-equiv=\"Content-Security-Policy\""));
    // Characters the declared code page lacks are kept as references.
    EXPECT_TRUE(saved.contains("<p>html \xe5 \x80</p>")) << saved.toStdString();
    // No plain part this time, so the shown text has to be made from the HTML.
    Read("From: a@x.se\nContent-Type: multipart/alternative; boundary=\"b\"\n\n"
         "--b\nContent-Type: text/html; charset=utf-8\n\n<p>\xc5\x81\xc3\xb3" "d\xc5\xba</p>\n--b--\n");
    QFile html2(Core->FOrigHTML);
    ASSERT_TRUE(html2.open(QIODevice::ReadOnly));
    // U+0141 is 321 and U+017A is 378, neither of them in Windows-1252, while ó is there as 0xF3.
    // The literal is split after \xf3 because the "d" would otherwise be read as another hex
    // digit.
    EXPECT_TRUE(html2.readAll().contains("<p>&#321;\xf3" "d&#378;</p>"));
    // Text made from HTML keeps the two line feeds that follow the paragraph.
    EXPECT_EQ(View.Text(), Q("\u0141\u00f3d\u017a\n\n"));
}

// Our own RTF body inside a related container, or a mixed one inside the alternative, is listed
// as a file first; once it is shown as the body, its file and its item go, the others stay.
TEST_F(MailRead, OwnRtfBodyListedAsAFileIsTakenOutOfTheList)
{
    const struct {
        const char* Name;
        const char* Mail;
        QStringList Left;
    } cases[] = {
        {"related, nameless RTF",
         "From: a@x.se\nContent-Type: multipart/related; boundary=\"r\"\n\n"
         "--r\nContent-Type: text/html\n\n<p>html</p>\n"
         "--r\nContent-Type: image/png\nContent-ID: <logo>\nContent-Disposition: inline; filename=\"logo.png\"\n\nPNG\n"
         "--r\nContent-Type: application/rtf\nContent-ID: <body>\n\n{\\rtf1\\ansi rich}\n--r--\n",
         {Q("logo.png")}},
        {"alternative holding mixed, rarudi.rtf",
         "From: a@x.se\nContent-Type: multipart/alternative; boundary=\"a\"\n\n"
         "--a\nContent-Type: text/plain\n\nplain\n"
         "--a\nContent-Type: multipart/mixed; boundary=\"m\"\n\n"
         "--m\nContent-Type: application/rtf; name=\"rarudi.rtf\"\nContent-Disposition: attachment; "
         "filename=\"rarudi.rtf\"\n\n{\\rtf1\\ansi rich}\n"
         "--m\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"offer.pdf\"\n\n%PDF\n"
         "--m--\n--a--\n",
         {Q("offer.pdf")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Core->ClearMail();
        // The case before ends with mfRTF, so the format is first set to something else; the mfRTF
        // expected below must then come from this mail.
        Core->FFormat = mfMime;
        Read(c.Mail);
        EXPECT_EQ(View.Text(), Q("rich"));
        EXPECT_EQ(Core->FFormat, mfRTF);
        // The list in the view, the core's attachments, the files on disk and the content-id map
        // must agree once the body is taken out. An entry left in one of them would name a file
        // that is gone.
        EXPECT_EQ(FileNames(), c.Left);
        ASSERT_EQ(Core->FAttachments.size(), c.Left.size());
        EXPECT_EQ(QFileInfo(Core->FAttachments[0].Path).fileName(), c.Left[0]);
        EXPECT_EQ(QDir(Core->TempFolder()).entryList(QDir::Files), c.Left);
        // In the first case the RTF had a Content-ID of its own, so its entry must have left the
        // map too; only the logo may remain.
        for (const QString& file : Core->FCIDMap.Files())
            EXPECT_EQ(file, Q("logo.png"));
    }
}

TEST_F(MailRead, MixedWithTwoAlternativesShowsEachPlainOnce)
{
    Read("From: a@x.se\nContent-Type: multipart/mixed; boundary=\"m\"\n\n"
         "--m\nContent-Type: multipart/alternative; boundary=\"a1\"\n\n"
         "--a1\nContent-Type: text/plain\n\none\n--a1\nContent-Type: text/html\n\n<p>one</p>\n--a1--\n"
         "--m\nContent-Type: multipart/alternative; boundary=\"a2\"\n\n"
         "--a2\nContent-Type: text/plain\n\ntwo\n--a2\nContent-Type: text/html\n\n<p>two</p>\n--a2--\n--m--\n");
    // The texts are joined with nothing between them, since the line break after "one" belongs to
    // the boundary that follows it.
    EXPECT_EQ(View.Text(), Q("onetwo"));
    EXPECT_TRUE(View.Items.isEmpty());
    // The second alternative adds its plain text only: an HTML was found already.
    QFile html(Core->FOrigHTML);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray saved = html.readAll();
    EXPECT_TRUE(saved.contains("<p>one</p>"));
    EXPECT_FALSE(saved.contains("<p>two</p>"));
}

// Two parts of the longest name a file may have: the second's " (1)" fits by a shorter base, and
// its bytes are stored.
TEST_F(MailRead, SameLongNamesAreBothStored)
{
    // 251 letters and the four characters of ".pdf" make 255 bytes, so there is no room to add a
    // number without cutting.
    const QString name = QString(251, QLatin1Char('a')) + Q(".pdf");
    const QString part =
        Q("--b\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"") + name +
        Q("\"\nContent-Transfer-Encoding: base64\n\n%1\n");
    // The two parts differ only in content, so the bytes read back tell which of them a file
    // holds.
    Core->LoadFromStream((Crlf("From: a@x.se\nContent-Type: multipart/mixed; boundary=\"b\"\n\n") +
                          Crlf(qPrintable(part.arg(Q("Zmlyc3Q=")))) +
                          Crlf(qPrintable(part.arg(Q("c2Vjb25k")))) + Crlf("--b--\n"))
                             .toLatin1());
    ASSERT_EQ(View.Items.size(), 2);
    EXPECT_EQ(FileNames()[0], name);
    // " (1)" takes four characters, so the base shrinks from 251 to 247: 247 + 4 + 4 is 255 again.
    EXPECT_EQ(FileNames()[1], QString(247, QLatin1Char('a')) + Q(" (1).pdf"));
    QFile second(View.Items[1].Path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "second");
}

TEST_F(MailRead, CharsetsAndContentIds)
{
    // With an unknown charset the bytes are tried as UTF-8 first, and these are valid. In the next
    // mail, without a charset, 0xE4 is not, so it reads as Windows-1252.
    Read("From: a@x.se\nContent-Type: text/plain; charset=x-foo\n\nr\xc3\xa4tt\n");
    EXPECT_EQ(View.Text(), Q("rätt"));
    Read("From: a@x.se\nContent-Type: text/plain\n\nr\xe4tt\n");
    EXPECT_EQ(View.Text(), Q("rätt"));
    Read("From: a@x.se\nContent-Type: text/plain; charset=iso-8859-2\n\n\xa3\xf3" "d\xbc\n");
    EXPECT_EQ(View.Text(), Q("\u0141\u00f3d\u017a"));
    // The declared type decides, not the content: a text/plain part that starts like RTF is shown
    // as it stands.
    Read("From: a@x.se\nContent-Type: text/plain; charset=utf-8\n\n{\\rtf1 not rtf}\n");
    EXPECT_EQ(View.Text(), Q("{\\rtf1 not rtf}"));
    EXPECT_EQ(Core->FFormat, mfPlainText);

    Read("From: a@x.se\nContent-Type: multipart/related; boundary=\"r\"\n\n"
         "--r\nContent-Type: text/html\n\n<p><img src=\"cid:pic\"></p>\n"
         "--r\nContent-Type: image/png\nContent-ID: <pic>\nContent-Disposition: inline; filename=\"it's #1.png\"\n\nA\n"
         "--r\nContent-Type: image/png\nContent-ID: <pic>\nContent-Disposition: inline; filename=\"second.png\"\n\nB\n"
         "--r--\n");
    // Both pictures carry the same Content-ID, and the first one keeps it.
    EXPECT_EQ(Core->FCIDMap.File(u"pic"), Q("it's #1.png"));
    QFile html(Core->FOrigHTML);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray saved = html.readAll();
    // Blank, apostrophe and # are percent-encoded in the reference. A bare # would start a
    // fragment, and the link would then name a file called "it's ".
    EXPECT_TRUE(saved.contains("<img src=\"it%27s%20%231.png\">"));
    // The reference resolves beside the HTML file.
    const QUrl resolved = QUrl::fromLocalFile(Core->FOrigHTML).resolved(QUrl(Q("it%27s%20%231.png")));
    // The reference is relative, so it works only while the HTML and the attachments lie in the
    // same folder.
    EXPECT_EQ(resolved.toLocalFile(), View.Items[0].Path);
    EXPECT_EQ(View.Marked, QStringList({Q("it's #1.png")}));
    // The shown text names the file where the mail refers to it, as the marking finds it.
    EXPECT_TRUE(View.Text().contains(Q("[it's #1.png]"))) << View.Text().toStdString();
}

TEST_F(MailRead, ARootThatIsALinkIsNotUsed)
{
    QTemporaryDir elsewhere;
    // The link takes the place of the root before the first mail is read, so the core meets it
    // when it needs a folder for the attachment.
    ASSERT_TRUE(QFile::link(elsewhere.path(), Runtime.path() + Q("/IxoMail")));
    Read("From: a@x.se\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nx\n"
         "--b\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=a.pdf\n\nx\n--b--\n");
    ASSERT_EQ(View.Items.size(), 1);
    EXPECT_FALSE(View.Items[0].Path.startsWith(Runtime.path()));
    EXPECT_TRUE(QFileInfo(View.Items[0].Path).path().contains(Q("IxoMail-")));
    // Nothing may have been written through the link into the directory it points to.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    // Noted before ClearMail, while the item is still there. This folder lies outside Runtime, so
    // the fixture's temporary directory would not remove it; ClearMail has to.
    const QString folder = QFileInfo(View.Items[0].Path).path();
    Core->ClearMail();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(MailRead, ManySameNamedPartsAndDeepNestingEnd)
{
    QByteArray mail = "From: a@x.se\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    // The names run from a.pdf over "a (1).pdf" to "a (9999).pdf". Looking for a free number from
    // 1 again for each part would take about 50 million tries.
    for (int i = 0; i < 10000; ++i)
        mail += "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=a.pdf\r\n\r\nx\r\n";
    mail += "--b--\r\n";
    Core->LoadFromStream(mail);
    ASSERT_EQ(View.Items.size(), 10000);
    EXPECT_EQ(FileNames().back(), Q("a (9999).pdf"));

    QByteArray deep = "From: a@x.se\r\n";
    // Each level opens a multipart with its own boundary inside the one before, and none is ever
    // closed.
    for (int i = 0; i < 10000; ++i)
        deep += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b" +
                QByteArray::number(i) + "\r\n";
    deep += "Content-Type: text/plain\r\n\r\ndeep\r\n";
    Core->LoadFromStream(deep);
    // What the view shows for such a mail is left open; the test passes when the call above comes
    // back.
    SUCCEED();
}

// A customer's To nesting groups without end, plain and folded, in the mail and in a mail inside
// it: GMime recursed per level while building the message and overflowed the stack. The header
// reads as empty; the rest of the mail as always.
TEST_F(MailRead, AddressHeaderNestingGroupsWithoutEndIsEmptied)
{
    const QByteArray deep = QByteArray("a:").repeated(200000);
    Core->LoadFromStream("From: a@x.se\r\nTo: " + deep + "x@y.se\r\nCc: c@x.se\r\nSubject: s\r\n\r\nbody\r\n");
    // The whole header is given up, the address at its end included, but the headers around it and
    // the body are read.
    EXPECT_EQ(View.To, QString());
    EXPECT_EQ(View.Cc, Q("c@x.se"));
    EXPECT_EQ(View.Text(), Q("body"));
    // The first body, "hi: there", looks like a header line but must come through untouched. The
    // inner mail writes "cc" in lower case, so the header has to be found whatever its case.
    QByteArray folded = "From: a@x.se\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
                        "hi: there\n--b\nContent-Type: message/rfc822\n\nFrom: b@x.se\ncc: ";
    // Ten groups to a line and 20000 lines give the same 200000 levels as above. The blank after
    // each line feed makes the next line continue the header, so no single line is long.
    for (int i = 0; i < 20000; ++i)
        folded += "a:a:a:a:a:a:a:a:a:a:\n ";
    folded += "x@y.se\nSubject: inner\n\ninner body\n--b--\n";
    Core->LoadFromStream(folded);
    EXPECT_EQ(View.Text(), Q("hi: there"));
    EXPECT_EQ(View.Items.size(), 1);
}

TEST_F(MailRead, TooLargeIsRefused)
{
    // One byte over the limit. The two ways in report it differently: LoadFromStream throws and
    // LoadFromCache returns false, so a caller has to handle the one it uses.
    QByteArray big(kMaxMailSize + 1, 'a');
    EXPECT_THROW(Core->LoadFromStream(big), Exception);
    EXPECT_FALSE(Core->LoadFromCache(big));
}

} // namespace

} // namespace MailReadTestFile
