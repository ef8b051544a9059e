// The rich edit as mail and guide panels use it: links in the visible text and their events,
// update suspension, text forms, keys, and margins on a printed PDF read back by pdftotext.
#include "gui/typing/ExRichEdit.h"
#include "gui/dialogs/PrintersU.h"

#include "platform/richedit/Rtf.h"
#include "platform/shell/ShellU.h"
#include "QxCommon/OSAPIU.h"
#include "platform/sound/SoundPlayer.h"
#include "testsupport/TestSupport.h"

#include <QContextMenuEvent>
#include <QClipboard>
#include <QDialog>
#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// This file's own names, apart from those of the test files compiled with it.
namespace ExRichEditTestFile {

namespace {

// Tests a TExRichEdit in a shown dialog, with this recorder in place of the real shell opener, so
// that an opened link becomes a line in Calls and starts no program. The parameterised link cases
// call FindLinks on plain strings without a widget. The fixture tests send keys, clicks and menu
// events to the edit, with PointOf turning a text position into a mouse point, and compare text,
// RTF, painted pixels or a printed PDF. The opener and the sound player are installed by pointer
// and must be withdrawn before the objects behind them go.
class TRecordingOpener : public IShellOpener {
public:
    bool Open(const QUrl& Url) override
    {
        Calls << QStringLiteral("open ") + Url.toString();
        return true;
    }
    bool OpenWith(const QUrl& Url) override
    {
        Calls << QStringLiteral("openas ") + Url.toString();
        return true;
    }
    QStringList Calls;
};

struct LinkCase {
    const char* Name;
    const char* Text;
    const char* Link; // "" for none
};
// GoogleTest finds this function through the namespace of LinkCase and uses it to show the
// parameter by name in its messages; without it the raw bytes would be printed.
void PrintTo(const LinkCase& C, std::ostream* Os) { *Os << C.Name; }

class RichEditLinks : public ::testing::TestWithParam<LinkCase> {};

// Compares the found span as text, so a wrong start and a wrong length both show up.
TEST_P(RichEditLinks, FoundInVisibleText)
{
    const QString T = QString::fromUtf8(GetParam().Text);
    const QList<TLinkSpan> Spans = FindLinks(T);
    // A case with no link ends here, before the span list is indexed.
    if (*GetParam().Link == 0) {
        EXPECT_TRUE(Spans.isEmpty());
        return;
    }
    ASSERT_EQ(Spans.size(), 1);
    EXPECT_EQ(T.mid(Spans[0].Start, Spans[0].Length), QString::fromUtf8(GetParam().Link));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichEditLinks,
    ::testing::Values(LinkCase{"TrailingDot", "see http://x.se/a.", "http://x.se/a"},
                      LinkCase{"WwwInBrackets", "(www.x.se)", "www.x.se"},
                      LinkCase{"AngleBrackets", "<https://x.se/p?q=1>", "https://x.se/p?q=1"},
                      LinkCase{"Javascript", "javascript:alert(1)", ""},
                      LinkCase{"MailtoComma", "mailto:a@x.se, then", "mailto:a@x.se"},
                      LinkCase{"BracketInsideKept", "http://x.se/w_(a)", "http://x.se/w_(a)"},
                      LinkCase{"SchemeAlone", "http:// and www.", ""},
                      LinkCase{"FileLink", "file:///tmp/a.txt!", "file:///tmp/a.txt"},
                      LinkCase{"InsideWordNot", "xhttp://x.se", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct RichEditFixture : ::testing::Test {
    QDialog Form;
    TExRichEdit* Edit = nullptr;
    QPushButton* Ok = nullptr;
    TRecordingOpener Opener;

    void SetUp() override
    {
        // Installed before the edit exists, so that no click in a test can reach the real shell.
        SetShellOpener(&Opener);
        auto* L = new QVBoxLayout(&Form);
        Edit = new TExRichEdit(&Form);
        Ok = new QPushButton(QStringLiteral("OK"), &Form);
        // A default button would be pressed by an Enter that the edit lets through, which the
        // Enter test relies on.
        Ok->setDefault(true);
        L->addWidget(Edit);
        L->addWidget(Ok);
        Form.resize(500, 300);
        Form.show();
        Edit->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    void TearDown() override { SetShellOpener(nullptr); }

    // The caret's rectangle stands at the left edge of the character at Pos, counted from 0; two
    // pixels to the right lands inside that character. The result is in viewport coordinates,
    // where the mouse events are sent.
    QPoint PointOf(int Pos)
    {
        QTextCursor C(Edit->document());
        C.setPosition(Pos);
        return Edit->cursorRect(C).center() + QPoint(2, 0);
    }
};

TEST_F(RichEditFixture, UrlAtCharGivesTheTail)
{
    Edit->SetText(QStringLiteral("go www.x.se/ab now"));
    EXPECT_EQ(Edit->URLAtChar(4), QStringLiteral("www.x.se/ab"));
    EXPECT_EQ(Edit->URLAtChar(5), QStringLiteral("ww.x.se/ab"));
    EXPECT_EQ(Edit->URLAtChar(1), QString());
    EXPECT_EQ(Edit->URLAtChar(15), QString());
    // Link marks are display-only: the stored text and its RTF do not change.
    ASSERT_TRUE(ixotest::waitFor([&] { return Edit->extraSelections().size() == 1; }));
    EXPECT_EQ(Edit->extraSelections()[0].cursor.selectedText(), QStringLiteral("www.x.se/ab"));
    // Taken while the link is marked, to compare with the RTF after the marks are gone.
    const QByteArray On = Edit->RTF();
    Edit->SetHotLinks(false);
    EXPECT_TRUE(Edit->extraSelections().isEmpty());
    EXPECT_EQ(Edit->URLAtChar(4), QString());
    EXPECT_EQ(Edit->RTF(), On);
}

TEST_F(RichEditFixture, ClickOpensUnlessRefusedAndTheCaretMoves)
{
    Edit->SetText(QStringLiteral("a (www.x.se) b"));
    QStringList Heard;
    bool AllowOpen = true;
    Edit->OnURLClick = [&](QObject*, const QString& Url, int Start, bool& Allow) {
        Heard << QStringLiteral("%1@%2").arg(Url).arg(Start);
        Allow = AllowOpen;
    };
    QTest::mouseClick(Edit->viewport(), Qt::LeftButton, {}, PointOf(5));
    EXPECT_EQ(Heard, QStringList{QStringLiteral("www.x.se@3")});
    EXPECT_EQ(Opener.Calls, QStringList{QStringLiteral("open http://www.x.se")});
    EXPECT_NEAR(Edit->textCursor().position(), 5, 1) << "the caret moved too";
    AllowOpen = false;
    // Refusing stops the opening but not the event: Heard grows to two while Calls stays at one.
    QTest::mouseClick(Edit->viewport(), Qt::LeftButton, {}, PointOf(6));
    EXPECT_EQ(Opener.Calls.size(), 1);
    QTest::mouseClick(Edit->viewport(), Qt::LeftButton, {}, PointOf(1));
    EXPECT_EQ(Heard.size(), 2) << "no event outside a link";
}

TEST_F(RichEditFixture, HoverOncePerEntry)
{
    Edit->SetText(QStringLiteral("x http://x.se/long/path y"));
    int Hovers = 0;
    Edit->OnURLHover = [&](QObject*, const QString&, int, bool&) { ++Hovers; };
    // Positions 4 and 8 are in the same link and give one event. Position 0 is outside, which ends
    // that stay, so 10 gives the second.
    QTest::mouseMove(Edit->viewport(), PointOf(4));
    QTest::mouseMove(Edit->viewport(), PointOf(8));
    QTest::mouseMove(Edit->viewport(), PointOf(0));
    QTest::mouseMove(Edit->viewport(), PointOf(10));
    EXPECT_EQ(Hovers, 2);
}

TEST_F(RichEditFixture, LinkMenuOpenWith)
{
    Edit->SetText(QStringLiteral("x https://x.se/p y"));
    bool AllowMenu = true;
    Edit->OnURLMenu = [&](QObject*, const QString&, int, bool& Allow) { Allow = AllowMenu; };
    QStringList Shown;
    // Sends the context menu event and notes the menu that comes up. Showing the menu holds up
    // sendEvent until it closes, so the zero timer is started first: it fires while the menu is
    // open, writes down its name and texts, and closes it. Without that the test would hang.
    auto RightClick = [&](int Pos) -> QMenu* {
        QMenu* Seen = nullptr;
        QTimer::singleShot(0, [&] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* M = qobject_cast<QMenu*>(W); M && M->isVisible()) {
                    Seen = M;
                    QStringList Texts;
                    for (QAction* A : M->actions())
                        Texts << A->text();
                    // The form is "name:text|text". The test's own menu has no object name, so its
                    // entries start with ":".
                    Shown << M->objectName() + QStringLiteral(":") + Texts.join(u'|');
                    M->close();
                }
        });
        QContextMenuEvent Ev(QContextMenuEvent::Mouse, PointOf(Pos), Edit->viewport()->mapToGlobal(PointOf(Pos)));
        QApplication::sendEvent(Edit->viewport(), &Ev);
        return Seen;
    };
    RightClick(5);
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_EQ(Shown[0], QStringLiteral("pumURLMenu:&Open with"));
    // The action still knows the link of the last right click after its menu was closed.
    Edit->OpenWithAction()->trigger();
    EXPECT_EQ(Opener.Calls, QStringList{QStringLiteral("openas https://x.se/p")});

    QMenu Own;
    Own.addAction(QStringLiteral("Copy"));
    int OwnerRan = 0;
    // Counts the showings of this very menu, so a copy with the same entries would not pass; the
    // three right clicks that follow make 3.
    QObject::connect(&Own, &QMenu::aboutToShow, [&] { ++OwnerRan; });
    Edit->SetPopupMenu(&Own);
    AllowMenu = false;
    RightClick(5);
    EXPECT_EQ(Shown.value(1), QStringLiteral(":Copy")) << "refused: the menu without Open with";
    AllowMenu = true;
    RightClick(5);
    // The action is put before the menu's own entries for a click on a link and is gone again for
    // the click at 0, outside it.
    EXPECT_EQ(Shown.value(2), QStringLiteral(":&Open with|Copy"));
    RightClick(0);
    EXPECT_EQ(Shown.value(3), QStringLiteral(":Copy"));
    EXPECT_EQ(OwnerRan, 3);

    // Gives up the local menu before it is destroyed, and brings back the edit's own menu for the
    // next click.
    Edit->SetPopupMenu(nullptr);
    RightClick(5);
    // A QPointer turns null when its object is deleted, which is how the freeing is seen below.
    QPointer<QMenu> UrlMenu = Edit->findChild<QMenu*>(QStringLiteral("pumURLMenu"));
    ASSERT_TRUE(UrlMenu);
    Edit->SetHotLinks(false);
    EXPECT_EQ(Edit->OpenWithAction(), nullptr);
    EXPECT_TRUE(UrlMenu.isNull()) << "the menu that held only Open with is freed";
}

TEST_F(RichEditFixture, UpdatesNestAndKeepModified)
{
    Edit->SetModified(false);
    Edit->BeginUpdate();
    Edit->BeginUpdate();
    // One of two levels is closed, so updating stays off until the second EndUpdate.
    Edit->EndUpdate();
    EXPECT_FALSE(Edit->updatesEnabled());
    Edit->EndUpdate();
    EXPECT_TRUE(Edit->updatesEnabled());
    // One EndUpdate too many changes nothing; the nesting does not go below zero.
    Edit->EndUpdate();
    EXPECT_TRUE(Edit->updatesEnabled());
    EXPECT_FALSE(Edit->IsUpdating());

    int Changes = 0;
    Edit->OnChange = [&] { ++Changes; };
    Edit->SetRTF(QByteArray("{\\rtf1\\ansi {\\b bold}\\par}"));
    EXPECT_FALSE(Edit->Modified());
    EXPECT_EQ(Changes, 0) << "our notifications are muted while updating";
    // "\par" and "\line" both come back as a line break, and the closing "\par" adds no empty
    // line. Text() writes a break as two characters, seven in all, while GetTextLen counts it as
    // one: x, y, z and two breaks make 5.
    Edit->SetLines(QByteArray("{\\rtf1\\ansi x\\par y\\line z\\par}"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("x\r\ny\r\nz"));
    EXPECT_EQ(Edit->GetTextLen(), 5);
    // RTF is recognised by how the data begins; a "{\rtf" further in is ordinary text.
    Edit->SetLines(QByteArray("plain {\\rtf"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("plain {\\rtf"));
    // Qt's own toPlainText turns a no-break space into a blank, so Text() has to keep it by
    // itself.
    Edit->SetText(QString::fromUtf8("a\u00a0b"));
    EXPECT_EQ(Edit->Text(), QString::fromUtf8("a\u00a0b"));
    Edit->SetPlainText(true);
    // In plain mode the lines are UTF-8, where U+00A0 is the bytes C2 A0. The literal is in two
    // pieces because "\xa0b" would be read as one longer hex escape.
    EXPECT_EQ(Edit->Lines(), QByteArray("a\xc2\xa0" "b"));
}

TEST_F(RichEditFixture, EnterStaysEscapeGoesToTheForm)
{
    int Pressed = 0;
    QObject::connect(Ok, &QPushButton::clicked, [&] { ++Pressed; });
    Edit->SetText(QStringLiteral("ab"));
    Edit->SetReadOnly(true);
    // The dialog's default button would take this Enter if the edit passed it on; being read-only,
    // the edit must not insert a line either.
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_EQ(Pressed, 0);
    EXPECT_EQ(Edit->Text(), QStringLiteral("ab"));
    // Read-only still selects with the keyboard.
    Edit->SetSelStart(0);
    QTest::keyClick(Edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Edit->SelText(), QStringLiteral("a"));
    bool Rejected = false;
    QObject::connect(&Form, &QDialog::rejected, [&] { Rejected = true; });
    QTest::keyClick(Edit, Qt::Key_Escape);
    EXPECT_TRUE(Rejected);
}

TEST_F(RichEditFixture, MaxLengthStopsTypingWithABeep)
{
    TRecordingSoundPlayer Player;
    SetSoundPlayer(&Player);
    Edit->SetMaxLength(3);
    QTest::keyClicks(Edit, QStringLiteral("ab"));
    EXPECT_EQ(Player.Beeps, 0);
    // The "c" still fits as the third character; d, e and f are refused with one beep apiece.
    QTest::keyClicks(Edit, QStringLiteral("cdef"));
    EXPECT_EQ(Edit->Text(), QStringLiteral("abc"));
    EXPECT_EQ(Player.Beeps, 3) << "one per refused key";
    // The selection is replaced by the paste, so its three characters do not count against the
    // limit.
    Edit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("xy"));
    Edit->paste();
    EXPECT_EQ(Player.Beeps, 3) << "what fits goes in quietly";
    // After "xy" one place is left, so only "1" of the five characters goes in.
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    Edit->paste();
    EXPECT_EQ(Edit->Text(), QStringLiteral("xy1"));
    EXPECT_EQ(Player.Beeps, 4) << "a cut paste beeps once";
    // The player is a local of this test and must be withdrawn before it ends.
    SetSoundPlayer(nullptr);
}

TEST_F(RichEditFixture, BordersOnEverySide)
{
    Edit->SetText(QStringLiteral("first\r\nboxed\r\nlast"));
    QTextCursor C(Edit->document()->findBlockByNumber(1));
    Edit->setTextCursor(C);
    for (TBorderSide Side : {bsLeft, bsTop, bsRight, bsBottom})
        Edit->Paragraph().SetBorder(Side, 60);
    // Removing a side takes its property out of the block format, so the RTF below has no left
    // border at all instead of one of width 0.
    Edit->Paragraph().SetLeftBorder(0);
    EXPECT_EQ(Edit->Paragraph().Border(bsLeft), 0);
    EXPECT_EQ(Edit->Paragraph().Border(bsTop), 60);
    EXPECT_FALSE(Edit->document()->findBlockByNumber(1).blockFormat().hasProperty(kRtfLeftBorderProperty))
        << "a side set to 0 is gone, not 0";
    EXPECT_FALSE(Edit->document()->findBlockByNumber(0).blockFormat().hasProperty(kRtfTopBorderProperty));
    const QByteArray Rtf = Edit->RTF();
    EXPECT_TRUE(Rtf.contains("\\brdrt\\brdrs\\brdrw60\\brdrr\\brdrs\\brdrw60\\brdrb\\brdrs\\brdrw60"))
        << Rtf.toStdString();
    EXPECT_FALSE(Rtf.contains("\\brdrl"));

    // Painted: 60 twips are 4 pixels at 96 dpi, above the paragraph across its width.
    Edit->setTextCursor(QTextCursor(Edit->document()));
    // The text is short enough not to scroll, so the document's block rectangles can be used
    // directly as pixels of the viewport.
    const QImage Img = Edit->viewport()->grab().toImage();
    const QRectF R = Edit->document()->documentLayout()->blockBoundingRect(Edit->document()->findBlockByNumber(1));
    const QRgb Mid = Edit->palette().color(QPalette::Mid).rgb();
    const int X = int(R.center().x());
    // One pixel inside the edge falls within the 4 pixel line, and two pixels above the top must
    // be free of it.
    EXPECT_EQ(Img.pixel(X, int(R.top()) + 1), Mid);
    EXPECT_EQ(Img.pixel(X, int(R.bottom()) - 1), Mid);
    EXPECT_NE(Img.pixel(X, int(R.top()) - 2), Mid);
    const QRectF First = Edit->document()->documentLayout()->blockBoundingRect(Edit->document()->begin());
    EXPECT_NE(Img.pixel(X, int(First.top()) + 1), Mid) << "the other paragraphs have none";
}

TEST_F(RichEditFixture, CharacterSetsBeyondWesternAndSymbol)
{
    // The byte A5 means U+0104 only in character set 238, so the text comes out right only if each
    // run is decoded by its own font's set.
    Edit->SetRTF(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 Arial CE;}"
                            "{\\f2\\fcharset2 Symbol;}}\\f0 west \\f1 \\'a5ro \\f2 s\\par}"));
    ASSERT_TRUE(Edit->Text().startsWith(QStringLiteral("west \u0104ro "))) << Edit->Text().toStdString();
    // Selects the one character after Pos and reads its set. This moves the edit's selection, so
    // the first word has to be selected again before its set is changed below.
    const auto CharsetAt = [&](int Pos) {
        QTextCursor C(Edit->document());
        C.setPosition(Pos);
        C.setPosition(Pos + 1, QTextCursor::KeepAnchor);
        Edit->setTextCursor(C);
        return Edit->SelAttributes().Charset();
    };
    EXPECT_EQ(CharsetAt(1), 0);
    EXPECT_EQ(CharsetAt(6), 238);
    EXPECT_EQ(CharsetAt(9), 2);

    QTextCursor C(Edit->document());
    C.setPosition(0);
    C.setPosition(4, QTextCursor::KeepAnchor);
    Edit->setTextCursor(C);
    Edit->SelAttributes().SetCharset(204);
    EXPECT_EQ(CharsetAt(2), 204);
    EXPECT_TRUE(Edit->RTF().contains("\\fcharset204 ")) << "written back with the text";
    C.setPosition(0);
    C.setPosition(4, QTextCursor::KeepAnchor);
    Edit->setTextCursor(C);
    Edit->SelAttributes().SetCharset(0);
    EXPECT_EQ(CharsetAt(2), 0);

    // The default attributes are separate from the selection's: the changes to the first word left
    // them at 0.
    EXPECT_EQ(Edit->DefAttributes().Charset(), 0);
    Edit->DefAttributes().SetCharset(161);
    EXPECT_EQ(Edit->DefAttributes().Charset(), 161);
}

// The default colour paints the text that has none of its own; the RTF (what a mail sends) gives
// that text the same colour, beside a run coloured by hand and with the bullets' text.
TEST_F(RichEditFixture, TheDefaultColourIsWrittenAsShown)
{
    const QColor green(0, 128, 0), red(255, 0, 0);
    Edit->SetText(QStringLiteral("plain words\r\nlisted"));
    Edit->DefAttributes().SetColor(green);
    EXPECT_EQ(Edit->palette().color(QPalette::Text), green);
    QTextCursor C(Edit->document());
    // 6 to 11 is "words", the one run with a colour of its own.
    C.setPosition(6);
    C.setPosition(11, QTextCursor::KeepAnchor);
    Edit->setTextCursor(C);
    Edit->SelAttributes().SetColor(red);
    Edit->setTextCursor(QTextCursor(Edit->document()->findBlockByNumber(1)));
    Edit->Paragraph().SetBullets(true);

    QTextDocument Back;
    QTextCursor In(&Back);
    // The RTF is read back into a second document, so the check is on what a receiver would get
    // and not on the edit's own state.
    ASSERT_TRUE(ReadRtf(In, Edit->RTF()));
    ASSERT_EQ(Back.toPlainText(), QStringLiteral("plain words\nlisted"));
    // A cursor's charFormat describes the character before it, hence Pos + 1. A run without a
    // colour gives an invalid QColor, which equals neither green nor red.
    const auto ColourAt = [&](int Pos) {
        QTextCursor At(&Back);
        At.setPosition(Pos + 1);
        const QTextCharFormat F = At.charFormat();
        return F.hasProperty(QTextFormat::ForegroundBrush) ? F.foreground().color() : QColor();
    };
    EXPECT_EQ(ColourAt(0), green);
    EXPECT_EQ(ColourAt(7), red);
    // The line break is position 11, so 13 is the second letter of "listed".
    EXPECT_EQ(ColourAt(13), green);

    // Without a default colour nothing is written for text without one.
    TRichEdit Plain;
    Plain.SetText(QStringLiteral("plain"));
    EXPECT_TRUE(Plain.RTF().contains("{\\colortbl ;}")) << Plain.RTF().toStdString();
}

TEST_F(RichEditFixture, PrintedMarginsAreOneInch)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ixotest::TempFolder Dir;
    Edit->SetText(QStringLiteral("Firstword second third"));
    // The margins are in twips: 1440 are one inch, or 72 points in the PDF.
    Edit->SetPrintMargin(QMargins(1440, 1440, 1440, 1440));
    // Through the program's one printer, as the mail panels print.
    auto* Pdf = new QPrinter(QPrinter::HighResolution);
    Pdf->setOutputFormat(QPrinter::PdfFormat);
    Pdf->setOutputFileName(Dir.path(QStringLiteral("p.pdf")));
    // SetPrinter hands back the printer it replaces, and Before owns that one while the PDF
    // printer is in use.
    std::unique_ptr<QPrinter> Before(SetPrinter(Pdf));
    EXPECT_EQ(Printer(), Pdf);
    Edit->Print(QStringLiteral("Mail"));
    EXPECT_EQ(Printer(), Pdf) << "kept for the next print";
    // Puts the former printer back and deletes the PDF printer that is returned in exchange.
    delete SetPrinter(Before.release());
    QProcess P;
    // With -bbox pdftotext writes the words with their positions in points, and "-" sends the
    // result to standard output.
    P.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Dir.path(QStringLiteral("p.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(P.waitForFinished(60000));
    const QString Out = QString::fromUtf8(P.readAllStandardOutput());
    const QRegularExpression Re(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Firstword<)re"));
    const auto M = Re.match(Out);
    ASSERT_TRUE(M.hasMatch()) << Out.toStdString();
    // Within one point of the inch, as the word's box need not start exactly on the margin.
    EXPECT_NEAR(M.captured(1).toDouble(), 72.0, 1.0);
    EXPECT_NEAR(M.captured(2).toDouble(), 72.0, 1.0);
    EXPECT_TRUE(Out.contains(QStringLiteral("<title>Mail</title>")));
}

} // namespace

} // namespace ExRichEditTestFile
