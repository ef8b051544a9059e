// The mail panels' tools in Vazad's main window: the writer's tool bar (format switch, styles and
// their short-cuts, plain paste), spelling through the main window's spelling window against the
// simulated server's dictionary, the attachment menu (saving several, "Open with..."), and the
// reader's date row, "View as HTML", find, print copy and Save As. The real window (offscreen)
// logged in against the simulated servers in this process. What no peer gives is scripted: the
// message boxes, the file choices and the desktop's opening of files (a recording opener).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/LargeDataU.h"
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/MailWritePanelU.h"
#include "agent/gui/mailpanels/PageSetupFormU.h"
#include "agent/gui/writing/SpellCheckFormU.h"
#include "agent/gui/writing/WritingHostU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/typing/ExRichEdit.h"
#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcMail.h"
#include "sim/ccserver/CcSpell.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/session/QxUserU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/shell/ShellU.h"
#include "sim/ccserver/CcContactModel.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadMailToolsTestFile {

using namespace ixotest;

namespace {

// The desktop's opening of files, recorded ("open PATH" / "openwith PATH").
class TRecordingOpener : public IShellOpener {
public:
    QStringList Calls;
    bool Open(const QUrl& Url) override
    {
        Calls << QStringLiteral("open ") + Url.toLocalFile();
        return true;
    }
    bool OpenWith(const QUrl& Url) override
    {
        Calls << QStringLiteral("openwith ") + Url.toLocalFile();
        return true;
    }
};

// The save dialog of "Save As", answering with a set name and entry.
class TScriptedSaveDialog : public ISaveDialog {
public:
    QString Answer;
    int Entry = 1;
    QStringList* Seen = nullptr;
    bool Execute(QWidget*) override
    {
        if (Seen)
            *Seen = Filters + QStringList{QString::number(FilterIndex)};
        FileName = Answer;
        FilterIndex = Entry;
        return !Answer.isEmpty();
    }
    QString TypedName() const override { return FileName; }
    void SetTypedName(const QString& Name) override { FileName = Name; }
};

class VazadMailTools : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        SetShellOpener(&Opener);
    }
    void TearDown() override
    {
        TVazadWindowTest::TearDown();
        SetShellOpener(nullptr);
        SetMailFileChoices({});
        DeleteLargeDataCache();
    }

    void Languages(const QStringList& Pairs)
    {
        ccsim::TCcSettings s = Peers.Cc.Settings();
        s.Languages = Pairs;
        Peers.Cc.SetSettings(s);
    }

    void Apply(std::optional<std::vector<ccsim::TCcContact>> Contacts, const QStringList& Functions)
    {
        ccsim::TCcState st;
        st.StateName = QStringLiteral("mail");
        if (Contacts) {
            st.WithContactList = true;
            st.Contacts = *Contacts;
        }
        ApplyState(st, Functions);
    }

    // A new mail's writer ("NewMail0"), shown.
    TMailWritePanel* NewMail()
    {
        Model.SetExtraFunctions({"sendMail"});
        Apply(std::nullopt, {"sendMail"});
        Frm->Action(QStringLiteral("actWriteMail"))->trigger();
        return dynamic_cast<TMailWritePanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("NewMail0"), false));
    }

    TMailReadPanel* Reader() const
    {
        return dynamic_cast<TMailReadPanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("MailReader"), false));
    }

    ccsim::TCcLargeData LargeData{Peers.Cc};
    ccsim::TCcMail Mail{Peers.Cc, Model, LargeData};
    ccsim::TCcSpell Spell{Peers.Cc};
    TRecordingOpener Opener;
};

ccsim::TCcContact MailContact(int Id)
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QStringLiteral("active");
    c.Type = QStringLiteral("emailserver");
    c.Data = {{QStringLiteral("media"), QStringLiteral("email")},
              {QStringLiteral("contactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("origContactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("Entrance"), QStringLiteral("support")},
              {QStringLiteral("emailHdrSubject"), QStringLiteral("Order %1").arg(Id)},
              {QStringLiteral("emailHdrDate"), QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100")},
              {QStringLiteral("emailHdrFrom"), QStringLiteral("customer@example.net")},
              {QStringLiteral("emailHdrTo"), QStringLiteral("support@example.com")}};
    return c;
}

// An HTML mail with three attachments (two text files and a PDF).
QByteArray HtmlMail()
{
    return "From: Customer <customer@example.net>\r\n"
           "To: support@example.com\r\n"
           "Subject: Order 5\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\n"
           "Message-ID: <m1@example.net>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>Where is <b>my order</b>? It was due last week.</p></body></html>\r\n"
           "--b1\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n\r\n"
           "first\r\n"
           "--b1\r\nContent-Type: text/plain; name=\"b.txt\"\r\nContent-Disposition: attachment; filename=\"b.txt\"\r\n\r\n"
           "second\r\n"
           "--b1\r\nContent-Type: application/pdf; name=\"c.pdf\"\r\n"
           "Content-Disposition: attachment; filename=\"c.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           "JVBERi0xLjQKJcTl8uXr\r\n"
           "--b1--\r\n";
}

const QStringList ReadFunctions{"showMail", "getMail", "sendReplyMail", "sendMail"};

} // namespace

// Rich text shows the tools and Ctrl+B makes bold; switching bold text to plain text asks, No
// keeps it rich; Yes makes it plain: the tools hide and Ctrl+B does nothing; back to rich text
// without formatting and to plain again asks nothing. Read-only hides the tool bar.
TEST_F(VazadMailTools, TheToolBarFollowsTheFormatAndItsShortcutsDoNothingInPlainText)
{
    Start();
    TMailWritePanel* w = NewMail();
    ASSERT_TRUE(w);
    // The agent's composing format is plain text ("email_comp_fmt"): the mail made rich.
    EXPECT_EQ(w->Format(), mfPlainText);
    EXPECT_FALSE(w->ToolAction(QStringLiteral("actBold"))->isVisible());
    w->FormatClick();
    QAction* bold = w->ToolAction(QStringLiteral("actBold"));
    QAction* format = w->ToolAction(QStringLiteral("actFormat"));
    ASSERT_TRUE(bold && format);
    EXPECT_TRUE(w->ToolBar()->isVisibleTo(w));
    EXPECT_TRUE(bold->isVisible() && bold->isEnabled());
    EXPECT_TRUE(format->isChecked());

    // The start's notices (the log-in message) open above the window with the focus: answered
    // first, or the window's shortcuts would not be its own.
    ASSERT_TRUE(waitFor([] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(t); f && f->isVisible())
                f->close();
        return !QApplication::activeModalWidget() || !qobject_cast<TInformationFrm*>(QApplication::activeModalWidget());
    }));
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    w->Editor()->setFocus();
    QTest::keyClicks(w->Editor(), QStringLiteral("Hello"));
    w->Editor()->selectAll();
    QTest::keyClick(w->Editor(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(w->Editor()->textCursor().charFormat().fontWeight() >= QFont::Bold);
    EXPECT_TRUE(bold->isChecked()) << "the tools follow the selection";

    Boxes.QueueAnswer(false);
    w->FormatClick();
    EXPECT_EQ(Boxes.Texts().last(),
              "Changing the format to plain text will lose all formatting.\r\nAre you sure you want to do this?");
    EXPECT_EQ(w->Format(), mfRTF);
    Boxes.QueueAnswer(true);
    w->FormatClick();
    EXPECT_EQ(w->Format(), mfPlainText);
    EXPECT_FALSE(format->isChecked());
    EXPECT_FALSE(bold->isVisible() || bold->isEnabled());
    EXPECT_FALSE(w->FaceBox()->isVisibleTo(w));
    EXPECT_EQ(w->Editor()->textCursor().charFormat().fontWeight(), QFont::Normal);
    w->Editor()->selectAll();
    QTest::keyClick(w->Editor(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_NE(w->Editor()->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(w->Editor()->toPlainText(), "Hello");

    const qsizetype asked = Boxes.Texts().size();
    w->FormatClick();
    EXPECT_EQ(w->Format(), mfRTF);
    w->FormatClick();
    EXPECT_EQ(w->Format(), mfPlainText);
    EXPECT_EQ(Boxes.Texts().size(), asked) << "nothing to lose, nothing asked";

    w->SetReadOnly(true);
    EXPECT_FALSE(w->ToolBar()->isVisibleTo(w));
    w->SetReadOnly(false);
    EXPECT_TRUE(w->ToolBar()->isVisibleTo(w));
}

// A rich clipboard goes into plain text as its text, by the tool and by Ctrl+V; in rich text
// the formatting stays.
TEST_F(VazadMailTools, PlainTextTakesTheClipboardsPlainText)
{
    Start();
    TMailWritePanel* w = NewMail();
    ASSERT_TRUE(w);
    const auto rich = [] {
        auto* d = new QMimeData;
        d->setHtml(QStringLiteral("<b>strong</b>"));
        d->setText(QStringLiteral("strong"));
        QApplication::clipboard()->setMimeData(d);
    };
    w->SetMailFormat(mfRTF);
    const auto boldAt = [w](int Pos) {
        QTextCursor c(w->Editor()->document());
        c.setPosition(Pos);
        return c.charFormat().fontWeight() >= QFont::Bold;
    };
    rich();
    w->Editor()->setFocus();
    w->Paste();
    EXPECT_EQ(w->Editor()->toPlainText(), "strong");
    EXPECT_TRUE(boldAt(3));

    w->Editor()->clear();
    w->SetMailFormat(mfPlainText);
    rich();
    w->Paste();
    EXPECT_EQ(w->Editor()->toPlainText(), "strong");
    EXPECT_FALSE(boldAt(3));
    rich();
    QTest::keyClick(w->Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->Editor()->toPlainText(), "strongstrong");
    EXPECT_FALSE(boldAt(9));
}

// Two languages: a "lang" naming none of them takes "en_US"; choosing one stores its name and
// moves the hint; the language menu has one item each.
TEST_F(VazadMailTools, TheSpellingLanguageFallsBackToEnglishThenToTheFirst)
{
    Languages({"sv_SE", "Svenska", "en_US", "English"});
    Start();
    ASSERT_TRUE(WritingHost());
    WritingHost()->PutWritingCacheValue(QStringLiteral("spelling"), QStringLiteral("lang"), QStringLiteral("xx"));
    TMailWritePanel* w = NewMail();
    ASSERT_TRUE(w);
    QAction* spell = w->ToolAction(QStringLiteral("actSpell"));
    ASSERT_TRUE(spell);
    EXPECT_TRUE(spell->isVisible());
    EXPECT_TRUE(w->LanguageMenu()->menuAction()->isVisible());
    EXPECT_EQ(w->LanguageMenu()->actions().size(), 2);
    EXPECT_EQ(w->SpellLanguage(), 1);
    EXPECT_EQ(spell->toolTip(), "Check the spelling (English).");
    w->LanguageMenu()->actions().at(0)->trigger();
    EXPECT_EQ(w->SpellLanguage(), 0);
    EXPECT_EQ(spell->toolTip(), "Check the spelling (Svenska).");
    EXPECT_EQ(WritingHost()->WritingCacheValue(QStringLiteral("spelling"), QStringLiteral("lang")), "sv_SE");
}

TEST_F(VazadMailTools, WithoutEnglishAnUnknownLanguageTakesTheFirst)
{
    Languages({"sv_SE", "Svenska", "de_DE", "Deutsch"});
    Start();
    ASSERT_TRUE(WritingHost());
    WritingHost()->PutWritingCacheValue(QStringLiteral("spelling"), QStringLiteral("lang"), QStringLiteral("xx"));
    TMailWritePanel* w = NewMail();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SpellLanguage(), 0);
}

TEST_F(VazadMailTools, AUserWithoutLanguagesHasNoSpelling)
{
    Languages({});
    Start();
    TMailWritePanel* w = NewMail();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->ToolAction(QStringLiteral("actSpell"))->isVisible());
    EXPECT_FALSE(w->ToolAction(QStringLiteral("miAutoSpell"))->isVisible());
    EXPECT_FALSE(w->LanguageMenu()->menuAction()->isVisible());
    EXPECT_EQ(w->SpellLanguage(), -1);
}

// Automatic spelling against the server's dictionary: Send checks first; all words known ends
// with the result 1 and the mail goes; an unknown word shows the dialog, and cancelling it sends
// nothing.
TEST_F(VazadMailTools, AutomaticSpellingSendsOnlyWhenTheCheckEndsWithOk)
{
    Languages({"en_US", "English"});
    Start();
    ASSERT_TRUE(WritingHost());
    WritingHost()->PutWritingCacheValue(QStringLiteral("spelling"), QStringLiteral("auto"), QStringLiteral("on"));
    TMailWritePanel* w = NewMail();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->AutoSpell());
    EXPECT_FALSE(w->LanguageMenu()->menuAction()->isVisible()) << "one language, no language menu";
    EXPECT_FALSE(w->ToolAction(QStringLiteral("actSpell"))->isEnabled()) << "by hand only while automatic is off";
    w->SetRecipient(QStringLiteral("x@example.org"));
    w->SetSubject(QStringLiteral("Hello"));
    w->Editor()->setFocus();
    QTest::keyClicks(w->Editor(), QStringLiteral("Your order is on its way"));

    // An unknown word: the dialog shows it; Cancel ends the check, nothing is sent.
    QTextCursor c(w->Editor()->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" tomorrrow"));
    w->SendButton()->click();
    TSpellCheckForm* form = MailSpellChecker();
    ASSERT_TRUE(form);
    ASSERT_TRUE(waitFor([&] { return form->isVisible() && form->edtOld->text() == "tomorrrow"; }));
    form->OkCancelClick(TSpellCheckForm::mrCancel);
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Mail.Sent().empty());
    ASSERT_TRUE(w->ToolAction(QStringLiteral("miAutoSpell"))->isChecked());

    // Corrected: the silent check ends with 1 and the mail goes.
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
    c.insertText(QStringLiteral("tomorrow"));
    QPointer<TMailWritePanel> wp = w;
    w->SendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !Mail.Sent().empty(); }));
    EXPECT_FALSE(Spell.Requests().empty());
    EXPECT_EQ(Spell.Requests().back().Language, "en_US");
    ASSERT_TRUE(waitFor([&] { return !wp; }));
}

// The attachment menu by rights and keys; opening with and without the program choice; three
// attachments saved into a folder holding all three names, "No to all" asked once.
TEST_F(VazadMailTools, AttachmentsAreOpenedAndSavedAsTheMenuSays)
{
    Mail.AddMail(5, HtmlMail());
    Start();
    Apply(std::vector{MailContact(5)}, ReadFunctions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    ASSERT_EQ(r->Attachments()->count(), 3);
    r->Attachments()->selectAll();

    r->SetAttMode(amShow);
    r->PrepareAttachmentMenu(Qt::NoModifier);
    EXPECT_FALSE(r->SaveAttachmentItem()->isEnabled());
    EXPECT_FALSE(r->OpenAttachmentItem()->isEnabled());
    r->SetAttMode(amCanOpen);
    r->PrepareAttachmentMenu(Qt::ControlModifier);
    EXPECT_TRUE(r->SaveAttachmentItem()->isEnabled());
    EXPECT_EQ(r->OpenAttachmentItem()->text(), "Open with...");
    r->OpenAttachmentItem()->trigger();
    ASSERT_EQ(Opener.Calls.size(), 3);
    EXPECT_TRUE(Opener.Calls[0].startsWith("openwith ") && Opener.Calls[0].endsWith("/a.txt"));
    r->PrepareAttachmentMenu(Qt::NoModifier);
    EXPECT_EQ(r->OpenAttachmentItem()->text(), "Open");
    Opener.Calls.clear();
    r->OpenAttachmentItem()->trigger();
    EXPECT_TRUE(Opener.Calls.value(2).startsWith("open ") && Opener.Calls.value(2).endsWith("/c.pdf"));

    // The info tip: type, size, path.
    EXPECT_TRUE(r->Attachments()->item(0)->toolTip().contains(r->AttachmentPath(0)));

    const QString target = Folder.path(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(target));
    for (const char* n : {"a.txt", "b.txt", "c.pdf"}) {
        QFile f(target + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString startedAt;
    TMailFileChoices choices;
    choices.Folder = [&](const QString& Start) {
        startedAt = Start;
        return target;
    };
    SetMailFileChoices(choices);
    Boxes.Clear();
    Boxes.QueueAnswer3(IQxDialogs::anNoToAll);
    r->SaveAttachmentItem()->trigger();
    EXPECT_EQ(Boxes.Texts().size(), 1);
    EXPECT_EQ(Boxes.Texts().value(0), "Overwrite existing file \"" + target + "/a.txt\"?");
    for (const char* n : {"a (1).txt", "b (1).txt", "c (1).pdf"})
        EXPECT_TRUE(QFileInfo::exists(target + QLatin1Char('/') + QLatin1String(n))) << n;
    QFile a(target + QStringLiteral("/a.txt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "old");
    EXPECT_EQ(r->SavePath(), target);

    // One attachment by the save dialog, "Yes" overwriting.
    r->Attachments()->clearSelection();
    r->Attachments()->item(1)->setSelected(true);
    QString title;
    choices.SaveFile = [&](const QString& Title, const QString&) {
        title = Title;
        return target + QStringLiteral("/b.txt");
    };
    SetMailFileChoices(choices);
    Boxes.QueueAnswer(true);
    r->SaveAttachmentItem()->trigger();
    EXPECT_EQ(title, "Save \"b.txt\" as...");
    QFile b(target + QStringLiteral("/b.txt"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "second");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/b (2).txt")));

    // The drag takes the panel's own files.
    std::unique_ptr<QMimeData> drag(r->AttachmentDragData());
    ASSERT_TRUE(drag);
    ASSERT_EQ(drag->urls().size(), 1);
    EXPECT_EQ(drag->urls().front().toLocalFile(), r->AttachmentPath(1));
}

// The reader's date row (the choice holds for the next reader), "View as HTML" opening the
// panel's own HTML, find, the print copy's header block and Save As.
TEST_F(VazadMailTools, TheReaderShowsItsDatePrintsFindsAndSaves)
{
    Mail.AddMail(5, HtmlMail());
    Mail.AddMail(6, HtmlMail());
    Start();
    Apply(std::vector{MailContact(5)}, ReadFunctions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_TRUE(r->DateButton()->isVisibleTo(r));
    EXPECT_FALSE(r->DateRow()->isVisibleTo(r));
    r->DateButton()->click();
    EXPECT_TRUE(r->DateRow()->isVisibleTo(r));
    EXPECT_EQ(r->DateEdit()->text(),
              QDateTime::fromString("Mon, 14 Dec 2026 10:00:00 +0100", Qt::RFC2822Date).toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));

    ASSERT_TRUE(r->ViewHTMLItem()->isVisible());
    r->ViewHTMLItem()->trigger();
    ASSERT_EQ(Opener.Calls.size(), 1);
    EXPECT_TRUE(Opener.Calls[0].endsWith("/original.html"));

    ASSERT_TRUE(r->FindText(QStringLiteral("due"), true));
    EXPECT_EQ(r->Editor()->textCursor().selectedText(), "due");
    EXPECT_FALSE(r->FindText(QStringLiteral("refund"), false));
    EXPECT_EQ(Boxes.Texts().last(), "Cannot find \"refund\"");

    std::unique_ptr<TExRichEdit> copy = r->BuildPrintCopy();
    const QStringList lines = copy->toPlainText().split(QChar(0x2029)).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Subject\tOrder 5\t");
    EXPECT_TRUE(lines[2].startsWith("From\t"));
    EXPECT_EQ(lines[3], "Date\t" + r->DateEdit()->text() + "\t");
    EXPECT_EQ(lines[4], "To\tsupport@example.com\t");
    EXPECT_EQ(lines[5], "CC\t\t");
    EXPECT_EQ(lines[6], "\t\t") << "no BCC row without a Bcc text";
    EXPECT_TRUE(copy->toPlainText().contains("Where is my order?"));

    // Page set-up: the margins in the dialog's units, the preview drawn from the print copy, the
    // accepted margins kept for the user.
    {
        TPageSetupForm form;
        r->PreparePageSetup(form);
        form.edtLeft->setValue(TPageSetupForm::TwipsToUnits(1440, TPageSetupForm::Inches()));
        const QImage preview = form.PreviewImage(QSize(210, 297));
        int drawn = 0;
        for (int y = 10; y < 100; ++y)
            for (int x = 10; x < 195; ++x)
                drawn += preview.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(drawn, 100) << "the header block is drawn on the sheet";
        r->AcceptPageSetup(form);
        EXPECT_EQ(r->Editor()->PrintMargin().left(), 1440);
        EXPECT_EQ(WritingHost()->WritingCacheValue(QStringLiteral("PrintMargin"), QStringLiteral("Left")), "1440");
    }

    // Save As: the entries by the format, a name without extension takes the entry's.
    QStringList seen;
    TMailFileChoices choices;
    choices.SaveDialog = [&] {
        auto d = std::make_unique<TScriptedSaveDialog>();
        d->Answer = Folder.path(QStringLiteral("mail"));
        d->Entry = 1;
        d->Seen = &seen;
        return d;
    };
    SetMailFileChoices(choices);
    r->PanelAction(QStringLiteral("actSaveAs"))->trigger();
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first(), "Text file (*.txt)");
    QFile saved(Folder.path(QStringLiteral("mail.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Where is my order?"));

    // The next mail's reader shows the date row at once.
    Apply(std::vector{MailContact(6)}, ReadFunctions);
    r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->ContactID() == 6 && r->MimeLoaded(); }));
    EXPECT_TRUE(r->DateRow()->isVisibleTo(r));
    r->DateButton()->click();
    EXPECT_FALSE(r->DateRow()->isVisibleTo(r));
}

// Twips to the page set-up's units and back: thousandths of an inch or hundredths of a
// millimetre, rounded to the nearest.
TEST(MailPageSetup, MarginsConvertByTheLocalesMeasure)
{
    struct Row {
        int Twips;
        bool Inches;
        int Units;
    };
    for (const Row& r : {Row{1440, true, 1000}, Row{1440, false, 2540}, Row{1, false, 2}, Row{1, true, 1},
                         Row{0, false, 0}, Row{720, true, 500}}) {
        EXPECT_EQ(TPageSetupForm::TwipsToUnits(r.Twips, r.Inches), r.Units) << r.Twips << " " << r.Inches;
        if (r.Twips >= 720) {
            EXPECT_EQ(TPageSetupForm::UnitsToTwips(r.Units, r.Inches), r.Twips) << r.Units;
        }
    }
}

// "Set font as default": on when the face or size differs from the kept default, never for a
// symbol font; saving keeps it under "MailFont" for the next mail.
TEST_F(VazadMailTools, TheDefaultFontIsKeptButNeverASymbolFont)
{
    Start();
    TMailWritePanel* w = NewMail();
    ASSERT_TRUE(w);
    w->SetMailFormat(mfRTF);
    QAction* save = w->ToolAction(QStringLiteral("actSaveDefFont"));
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    const auto choose = [w](const QString& Face) {
        const int i = w->FaceBox()->findText(Face);
        if (i < 0)
            return false;
        w->FaceBox()->setCurrentIndex(i);
        Q_EMIT w->FaceBox()->activated(i);
        return true;
    };
    QString symbol;
    for (const QString& f : QFontDatabase::families())
        if (QFontDatabase::writingSystems(f) == QList<QFontDatabase::WritingSystem>{QFontDatabase::Symbol} &&
            w->FaceBox()->findText(f) >= 0)
            symbol = f;
    if (!symbol.isEmpty()) {
        ASSERT_TRUE(choose(symbol));
        EXPECT_FALSE(save->isEnabled()) << symbol.toStdString();
    }
    ASSERT_TRUE(choose(QStringLiteral("DejaVu Serif")));
    w->SizeEdit()->setValue(14);
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(WritingHost()->WritingCacheValue(QStringLiteral("MailFont"), QStringLiteral("Name")), "DejaVu Serif");
    EXPECT_EQ(WritingHost()->WritingCacheValue(QStringLiteral("MailFont"), QStringLiteral("Size")), "14");
    EXPECT_EQ(w->Editor()->DefAttributes().Name(), "DejaVu Serif");
}

} // namespace VazadMailToolsTestFile
