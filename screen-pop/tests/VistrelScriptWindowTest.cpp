// The script window of Vistrel's main window, as the person writing rule scripts uses it: files
// loaded and saved on disk, scripted dialogs, key presses in the script view.

#include "platform/registry/tests/TempHives.h"

#include "QxCommon/QxDialogsU.h"
#include "platform/script/ScriptControl.h"
#include "screen-pop/QxRegistryU.h"
#include "screen-pop/QxVistrel_Main.h"
#include "screen-pop/ScriptWindowU.h"
#include "screen-pop/tests/VistrelPopHelpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QTextBlock>

#include <deque>
#include <functional>
#include <ostream>
#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace VistrelScriptWindowTestFile {

using namespace poptest;

namespace {

// Stands in for the window's file, folder and input dialogs. All three take their replies from one
// queue, so a test queues answers in the order the dialogs will open, whatever their kind, and
// later checks the recorded arguments.
class TScriptedWindowDialogs : public IScriptWindowDialogs {
public:
    std::optional<QString> OpenScriptFile(const QString& Dir) override
    {
        // The folder is noted before an answer is taken, so a cancelled dialog leaves its trace
        // too.
        OpenDirs << Dir;
        return Next();
    }
    std::optional<QString> BrowseForFolder(const QString& Title, const QString&) override
    {
        Titles << Title;
        return Next();
    }
    std::optional<QString> InputBox(const QString& Title, const QString& Prompt, const QString& Default) override
    {
        Titles << Title;
        Prompts << Prompt;
        Defaults << Default;
        return Next();
    }
    // Answers leave in the order they were queued. An empty queue gives nullopt, the same as a
    // queued cancel, so a dialog the test did not foresee acts as cancelled and stops nothing.
    std::optional<QString> Next()
    {
        if (Answers.empty())
            return std::nullopt;
        std::optional<QString> a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::deque<std::optional<QString>> Answers;
    // One entry per call in call order, which lets a test count dialogs as well as read what they
    // were given.
    QStringList OpenDirs, Titles, Prompts, Defaults;
};

// Opened without the Text flag, so CR LF pairs and byte order marks come back as they stand on
// disk; the encoding checks rest on that.
QByteArray ReadBytes(const QString& Path)
{
    QFile f(Path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Holds one form with scripted dialogs and a temporary registry. The constructor prepares the
// settings only; a test calls Start itself, after any change of locale or files it wants in place
// first.
class VistrelScriptWindowTest : public ::testing::Test {
protected:
    VistrelScriptWindowTest()
    {
        // The dialogs and the rule's path are set before a form exists, so the form finds both
        // from its construction on.
        SetQxDialogs(&dialogs);
        rule = hives.Path("rule.js");
        WriteFile(rule, CountingRule);
        SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("VistrelConfigFile"), rule);
    }
    ~VistrelScriptWindowTest() override
    {
        // The form goes first, while the dialogs it was given still exist. Only then is the global
        // dialogs pointer cleared, and the default locale, which is process-wide, put back for the
        // next test.
        form.reset();
        SetQxDialogs(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // Builds the form and attaches what watches it. The assignment makes the new form before it
    // drops an old one, so a test that starts twice resets the form in between.
    TForm1& Start()
    {
        form = std::make_unique<TForm1>();
        form->ScriptWindow().SetDialogs(&windowDialogs);
        // Counts requests to end the program, so Exit can be checked without an event loop to
        // quit.
        ends = std::make_unique<QSignalSpy>(form.get(), &TForm1::EndRequested);
        return *form;
    }
    // Finds an action by its object name, in Latin-1. An unknown name gives nullptr, and most
    // callers use the result unchecked, so renaming an action in the form must be followed here.
    QAction* Action(const char* Name) const { return form->findChild<QAction*>(QString::fromLatin1(Name)); }
    QPlainTextEdit* View() const { return form->ScriptWindow().ScriptView(); }
    QTableWidget* Values() const { return form->findChild<QTableWidget*>(QStringLiteral("ValueListEditor")); }
    // Looks for the text inside each line, so what else the line holds does not matter. Lines from
    // earlier steps of the same test match as well, so a repeated message needs a text of its own.
    bool Logged(const QString& Text) const
    {
        for (const QString& l : form->LogLines())
            if (l.contains(Text))
                return true;
        return false;
    }
    // Loads a file through "View script".
    void Load(const QString& Path)
    {
        // The path joins the end of the queue. An unused answer from an earlier step would be
        // taken in its place, so the queue should be empty here.
        windowDialogs.Answers.push_back(Path);
        Action("ActionViewScript3")->trigger();
    }

    // Declared first and therefore destroyed last: the temporary files and registry outlive the
    // dialogs and the form that use them.
    TTempHives hives;
    TQxScriptedDialogs dialogs;
    TScriptedWindowDialogs windowDialogs;
    QString rule;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QSignalSpy> ends;
};

// --- Comment lines ----------------------------------------------------------------------------

struct ToggleCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits and must be
    // unique in the table.
    const char* Name;
    const char* Language;
    const char* Line;
    const char* Toggled;
};
// Lets GoogleTest print the case by name where it would otherwise dump the struct's bytes. It is
// found through the argument's type, so it stays in the same namespace as ToggleCase.
void PrintTo(const ToggleCase& C, std::ostream* Os) { *Os << C.Name; }

class ToggleCommentLineTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleCommentLineTest, TogglesAsTheLanguageSays)
{
    const ToggleCase& c = GetParam();
    EXPECT_EQ(ToggleCommentLine(QString::fromUtf8(c.Line), QString::fromLatin1(c.Language)), QString::fromUtf8(c.Toggled));
}

// A new mark goes to column 0, ahead of the indentation. JS takes slashes out wherever the
// indentation ends: "\t  // x" keeps its two blanks before and one after, giving three. VBS
// removes a mark only at column 0 and in lower case; "REM word" and "  'x" count as comments and
// stay as they are. "remark = 1" shows that rem must be a whole word.
const ToggleCase ToggleCases[] = {
    {"JsIndentedGetsSlashesBeforeTheBlanks", "JS", "  x = 1;", "//  x = 1;"},
    {"JsCommentLosesFirstSlashes", "JS", "//  x = 1; // y", "  x = 1; // y"},
    {"JsIndentedCommentLosesItsSlashes", "JS", "\t  // x", "\t   x"},
    {"VbsRemAndWordLeavesTheWord", "VBS", "rem word", "word"},
    {"VbsQuoteAndWordLosesOnlyTheQuote", "VBS", "''word", "'word"},
    {"VbsCapitalRemUnchanged", "VBS", "REM word", "REM word"},
    {"VbsIndentedQuoteUnchanged", "VBS", "  'x", "  'x"},
    {"VbsRemarkIsNoComment", "VBS", "remark = 1", "'remark = 1"},
    {"VbsPlainLineGetsQuote", "VBS", "  x = 1", "'  x = 1"},
    {"VbsSlashesAreNoComment", "VBS", "// x", "'// x"},
    {"JsQuoteIsNoComment", "JS", "'x", "//'x"},
};
INSTANTIATE_TEST_SUITE_P(Lines, ToggleCommentLineTest, ::testing::ValuesIn(ToggleCases),
                         [](const ::testing::TestParamInfo<ToggleCase>& I) { return std::string(I.param.Name); });

// Holds for JS lines that do not start as comments: the empty line becomes "//" and then empty
// again. VBS has no such promise, since "rem word" turns into "word" and then into "'word".
TEST(ToggleCommentLine, JsToggledTwiceIsTheLineAgain)
{
    for (const QString& line : {QStringLiteral("  x = 1;"), QStringLiteral(""), QStringLiteral("a // b")})
        EXPECT_EQ(ToggleCommentLine(ToggleCommentLine(line, QStringLiteral("JS")), QStringLiteral("JS")), line);
}

// --- Captions ----------------------------------------------------------------------------------

struct CaptionRow {
    const char* Action;
    // The captions are read as UTF-8 because of letters such as Å and ö; the action name and
    // shortcut are plain Latin-1.
    const char* Swedish;
    const char* English;
    // An empty text means the action must have no shortcut at all.
    const char* Shortcut;
};

} // namespace

TEST_F(VistrelScriptWindowTest, CaptionsAndShortcutsInBothLanguages)
{
    const CaptionRow rows[] = {
        {"EditCut1", "Klipp ut", "Cut", "Ctrl+X"},
        {"EditCopy1", "Kopiera", "Copy", "Ctrl+C"},
        {"EditPaste1", "Klistra in", "Paste", "Ctrl+V"},
        {"EditSelectAll1", "Markera allt", "Select all", "Ctrl+A"},
        {"EditUndo1", "Ångra", "Undo", "Ctrl+Z"},
        {"EditDelete1", "Ta bort", "Delete", "Del"},
        {"ActionRunScript1", "Kör", "Run", "Ctrl+E"},
        {"ActionSaveScript1", "Spara", "Save", "Ctrl+S"},
        {"ActionClose", "Stäng", "Close", ""},
        {"ActionExit", "Avsluta", "Exit", "Alt+F4"},
        {"ActionLogToScreen", "Logga till skärm", "Log to screen", ""},
        {"ActionViewValueEditor", "Visa kontaktdatanycklar", "Show contact keys", ""},
        {"ActionViewSessionParams", "Visa sessionsparametrar", "Show session params", ""},
        {"ActionViewScript3", "Visa skript", "View script", ""},
        {"ActionViewScriptEditor", "Visa skripteditor", "Show script editor", ""},
        {"ActionAddTemplate", "Utgå från mall", "Start with template", ""},
        {"ActionSetScriptPath", "Ny skriptsökväg ...", "New script path ...", ""},
        {"ActionToggleCommentSelection", "Växla kommentar", "Toggle comment", ""},
        {"ActionGotoLine", "Gå till rad ...", "Goto line ...", "Ctrl+G"},
        {"SearchFind1", "Sök...", "Find...", "Ctrl+F"},
        {"ActionSelectScriptFileEdge", "Välj skript för Screen pop från Ixo Merovan",
         "Choose script for Screen pop from Ixo Merovan", ""},
    };
    for (const bool swedish : {true, false}) {
        // Set before the form is built, and each language gets a form of its own, so no caption
        // can be left over from the other language.
        QLocale::setDefault(swedish ? QLocale(QLocale::Swedish, QLocale::Sweden) : QLocale(QLocale::English));
        Start();
        for (const CaptionRow& r : rows) {
            SCOPED_TRACE(std::string(r.Action) + (swedish ? " sv" : " en"));
            QAction* a = Action(r.Action);
            // A missing action ends the test here instead of crashing on the next line; the
            // fixture still restores the locale.
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->text(), QString::fromUtf8(swedish ? r.Swedish : r.English));
            EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(r.Shortcut));
        }
        // The folder's own scripts: the program's folder and name.
        const QString prefix = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                               + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        // completeBaseName drops only the last suffix, so a program /bin/pop.tests.exe would give
        // /bin/pop.tests.vbs and /bin/pop.tests.js.
        EXPECT_EQ(Action("ActionViewScript1")->text(), prefix + ".vbs");
        EXPECT_EQ(Action("ActionViewScript2")->text(), prefix + ".js");
        // Drops the form before the locale changes for the next round.
        form.reset();
    }
}

TEST_F(VistrelScriptWindowTest, LayoutMenusAndTheKeyList)
{
    TForm1& f = Start();
    // The form itself is never shown in this test, so isVisible would be false for everything;
    // isVisibleTo tells whether the view would appear together with the form.
    EXPECT_FALSE(View()->isVisibleTo(&f));
    EXPECT_FALSE(Values()->isVisibleTo(&f));
    EXPECT_EQ(Values()->width(), 277);
    // A new form starts with this one sample row, which a simulated run later hands to the script
    // as its contactID.
    EXPECT_EQ(f.KeyValueRows(), (QList<QPair<QString, QString>>{{"contactID", "1234567890"}}));
    EXPECT_EQ(form->ScriptWindow().ScriptLanguage(), "VBS");

    // Turns a menu into one text per entry, so that positions can be checked. Separators and
    // hidden actions keep their place in the list, and the sizes below count them too.
    const auto texts = [](const QMenu* M) {
        QStringList t;
        for (const QAction* a : M->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->isVisible() ? a->text() : QStringLiteral("(hidden)"));
        return t;
    };
    const QMenu* logMenu = f.findChild<QMenu*>(QStringLiteral("LogMenu"));
    const QMenu* scriptMenu = f.findChild<QMenu*>(QStringLiteral("ScriptMenu"));
    ASSERT_TRUE(logMenu && scriptMenu);
    const QStringList log = texts(logMenu), script = texts(scriptMenu);
    EXPECT_EQ(log.size(), 9);
    EXPECT_EQ(log.at(0), Action("ActionClose")->text());
    EXPECT_EQ(log.at(5), "Debug");
    EXPECT_EQ(log.at(6), Action("ActionSelectScriptFileEdge")->text());
    EXPECT_EQ(script.size(), 15);
    EXPECT_EQ(script.at(2), "Debug");
    EXPECT_EQ(script.at(4), "(hidden)"); // New script path
    EXPECT_FALSE(Action("ActionSetScriptPath")->isEnabled());
    EXPECT_EQ(script.at(13), "-");
    const QMenu* debug = logMenu->actions().at(5)->menu();
    // Both menus must show the very same submenu object, not two with equal entries.
    ASSERT_EQ(debug, scriptMenu->actions().at(2)->menu());
    EXPECT_EQ(texts(debug).last(), "(hidden)"); // "Visa"

    Action("ActionViewValueEditor")->trigger();
    EXPECT_TRUE(Values()->isVisibleTo(&f));
    Action("ActionViewValueEditor")->trigger();
    EXPECT_FALSE(Values()->isVisibleTo(&f));

    // A pop's key fills the current row when it is empty; otherwise rows are appended, a repeated
    // key too.
    Values()->insertRow(1);
    // Makes the new empty row 1 current: the first "phone" fills it, and the second finds the
    // current row taken and is appended as row 2.
    Values()->setCurrentCell(1, 0);
    f.AddKeyValueFromCOM("phone", "1");
    f.AddKeyValueFromCOM("phone", "2");
    EXPECT_EQ(f.KeyValueRows(),
              (QList<QPair<QString, QString>>{{"contactID", "1234567890"}, {"phone", "1"}, {"phone", "2"}}));

    // The user's own key edits stay unique ignoring case.
    QLineEdit editor;
    // Hands a text to the delegate's setModelData, the step that ends a cell edit, without opening
    // an editor. The uniqueness rule is therefore tested where it acts, in the delegate for column
    // 0.
    const auto edit = [&](int Row, const QString& Key) {
        editor.setText(Key);
        Values()->itemDelegate()->setModelData(&editor, Values()->model(), Values()->model()->index(Row, 0));
    };
    // Clashes with "contactID" in row 0 when case is ignored, so the edit is dropped and row 1
    // keeps "phone".
    edit(1, "CONTACTID");
    EXPECT_EQ(f.KeyValueRows().at(1).first, "phone");
    edit(1, "queue");
    EXPECT_EQ(f.KeyValueRows().at(1).first, "queue");
    edit(1, "Queue"); // its own key in another case
    EXPECT_EQ(f.KeyValueRows().at(1).first, "Queue");
}

TEST_F(VistrelScriptWindowTest, LoadEditAndSaveKeepTheFilesEncoding)
{
    TForm1& f = Start();
    const QString vbs = hives.Path("a.vbs");
    // The byte E4 stands alone, which is not valid UTF-8, so the loader has to fall back to the
    // ANSI code page to get "ä".
    WriteFile(vbs, "x = \"\xE4\"\r\n' end\r\n"); // ANSI
    windowDialogs.Answers.push_back(vbs);
    Action("ActionViewScript3")->trigger();
    EXPECT_EQ(windowDialogs.OpenDirs.value(0), f.DefaultScriptFileDir());
    EXPECT_TRUE(View()->isVisibleTo(&f));
    // The view separates lines by a bare line feed, and the file's final line break does not show
    // up as an empty last line.
    EXPECT_EQ(View()->toPlainText(), QString::fromUtf8("x = \"ä\"\n' end"));
    EXPECT_FALSE(View()->document()->isModified());
    EXPECT_TRUE(Logged("Loaded script file " + vbs));
    EXPECT_EQ(form->ScriptWindow().ActiveScriptName(), vbs);

    View()->appendPlainText("y = 1");
    EXPECT_TRUE(View()->document()->isModified());
    Action("ActionSaveScript1")->trigger();
    EXPECT_FALSE(View()->document()->isModified());
    // Saving writes CR LF after every line, the last one included, and "ä" returns to its single
    // byte E4.
    EXPECT_EQ(ReadBytes(vbs), QByteArray("x = \"\xE4\"\r\n' end\r\ny = 1\r\n"));
    // A character the ANSI code page lacks turns the file into UTF-8 with its mark.
    View()->appendPlainText(QString::fromUtf8("z = \"ŝ\""));
    Action("ActionSaveScript1")->trigger();
    // The whole file changes encoding, not just the new line: "ä" is now the two bytes C3 A4, and
    // "ŝ" is C5 9D.
    EXPECT_EQ(ReadBytes(vbs), QByteArray("\xEF\xBB\xBFx = \"\xC3\xA4\"\r\n' end\r\ny = 1\r\nz = \"\xC5\x9D\"\r\n"));

    // UTF-16 stays UTF-16.
    const QString js = hives.Path("b.js");
    // The length is given because the zero bytes would otherwise end the text: 2 bytes of mark and
    // 3 characters of 2 bytes make 8. The literal is split after \xFE, or the "a" would be read as
    // another hex digit.
    WriteFile(js, QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8));
    Load(js);
    EXPECT_EQ(View()->toPlainText(), "a");
    EXPECT_EQ(form->ScriptWindow().ScriptLanguage(), "JS");
    View()->appendPlainText("b");
    Action("ActionSaveScript1")->trigger();
    // The mark, then "a" and "b" with a line break each: 2 + 6 + 6 = 14 bytes.
    EXPECT_EQ(ReadBytes(js), QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14));

    // Another extension keeps the comment language; a missing file is logged.
    const QString txt = hives.Path("c.txt");
    WriteFile(txt, "rem x\n");
    Load(txt);
    EXPECT_EQ(form->ScriptWindow().ScriptLanguage(), "JS");
    Load(hives.Path("missing.vbs"));
    EXPECT_TRUE(Logged("missing.vbs"));
    EXPECT_EQ(form->ScriptWindow().ScriptLanguage(), "JS");
    // A failed load empties the view, though it leaves the comment language as the last known
    // extension set it.
    EXPECT_EQ(View()->toPlainText(), "");
}

TEST_F(VistrelScriptWindowTest, ToggleCommentCoversTheSelectedLinesInOneUndoStep)
{
    Start();
    const QString file = hives.Path("t.vbs");
    WriteFile(file, "a = 1\r\nrem b\r\n  'c\r\nd\r\n");
    Load(file);
    // From inside the first line to column 0 of the third: three lines.
    QTextCursor c = View()->textCursor();
    c.setPosition(2);
    // The selection ends before the first character of the third line, yet that line counts as
    // covered. KeepAnchor leaves the other end at position 2.
    c.setPosition(View()->document()->findBlockByNumber(2).position(), QTextCursor::KeepAnchor);
    // textCursor returns a copy, so moving it changes nothing in the view until it is set back.
    View()->setTextCursor(c);
    Action("ActionToggleCommentSelection")->trigger();
    // Three lines, three outcomes: the first gains a quote, the second loses "rem ", and the third
    // is an indented quote that VBS leaves alone. "d" lies outside the selection.
    EXPECT_EQ(View()->toPlainText(), "'a = 1\nb\n  'c\nd");
    View()->undo();
    EXPECT_EQ(View()->toPlainText(), "a = 1\nrem b\n  'c\nd");
    // Nothing more to undo shows two things: the toggle was a single step, and loading the file
    // left no step of its own.
    EXPECT_FALSE(View()->document()->isUndoAvailable());
}

TEST_F(VistrelScriptWindowTest, GotoLineTakesTheAnswerFromZero)
{
    Start();
    Action("ActionAddTemplate")->trigger();
    EXPECT_EQ(View()->toPlainText().split('\n'), ScriptTemplateLines());
    // The numbers in the steps below depend on this length: the last block is 16.
    ASSERT_EQ(View()->document()->blockCount(), 17);
    QTextCursor c = View()->textCursor();
    // Starts at column 3 of block 4, so the first jump also proves that the caret moves to column
    // 0.
    c.setPosition(View()->document()->findBlockByNumber(4).position() + 3);
    View()->setTextCursor(c);

    struct Step {
        std::optional<QString> Answer;
        int Line;
    };
    // Answers are block numbers from zero, so "1" is the second line. Blanks around a number are
    // ignored, and a number out of range is held to the nearest end: 999 gives 16, -5 gives 0.
    // Text that is no number and a cancel leave the caret where it was.
    const Step steps[] = {{"1", 1}, {"x", 1}, {"999", 16}, {" 3 ", 3}, {"-5", 0}, {std::nullopt, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Answer.value_or("(cancel)").toStdString());
        windowDialogs.Answers.push_back(s.Answer);
        Action("ActionGotoLine")->trigger();
        EXPECT_EQ(View()->textCursor().blockNumber(), s.Line);
        EXPECT_EQ(View()->textCursor().positionInBlock(), 0);
    }
    EXPECT_EQ(windowDialogs.Titles.value(0), Action("ActionGotoLine")->text());
    EXPECT_EQ(windowDialogs.Prompts.value(0), "(1 - 17)");
    // Each dialog offers the line the caret is on when it opens, so the list trails the results by
    // one step: 4 from the setup, then 1, 1, 16, 3 and 0.
    EXPECT_EQ(windowDialogs.Defaults, (QStringList{"4", "1", "1", "16", "3", "0"}));
}

TEST_F(VistrelScriptWindowTest, DelDeletesTheSelectionOrTheNextCharacter)
{
    TForm1& f = Start();
    f.show();
    View()->show();
    View()->setPlainText("abcdef");
    View()->setFocus();
    // Key presses and the edit actions go by the focused widget, and focus counts only in an
    // active window; that is why the form is shown and activated here.
    QApplication::setActiveWindow(&f);
    QTextCursor c = View()->textCursor();
    c.setPosition(1);
    View()->setTextCursor(c);
    // Without a selection the action is off, and the Del key must still reach the view, where it
    // removes the "b" after the caret.
    EXPECT_FALSE(Action("EditDelete1")->isEnabled());
    QTest::keyClick(View(), Qt::Key_Delete);
    EXPECT_EQ(View()->toPlainText(), "acdef");
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    View()->setTextCursor(c);
    EXPECT_TRUE(Action("EditDelete1")->isEnabled());
    EXPECT_TRUE(Action("EditCut1")->isEnabled());
    QTest::keyClick(View(), Qt::Key_Delete);
    // Positions 1 to 3 of "acdef" hold "cd", so the key removes the selection and not a single
    // character.
    EXPECT_EQ(View()->toPlainText(), "aef");
    // The action itself acts on the focused view.
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    View()->setTextCursor(c);
    Action("EditDelete1")->trigger();
    EXPECT_EQ(View()->toPlainText(), "ef");
    EXPECT_FALSE(Action("EditDelete1")->isEnabled());
}

TEST_F(VistrelScriptWindowTest, RunAsksToSaveAndLeavesTheKeyListAlone)
{
    TForm1& f = Start();
    const QString file = hives.Path("r.js");
    // The rule joins the contact key and popEvent with a slash. Its result shows both that it ran
    // and which values a simulated run supplies.
    WriteFile(file, "function Vistrel() {\n"
                    "  SessionParams.SetParamByName('seen', Params.ParamByName('contactID') + '/' + ParamByName('popEvent'));\n"
                    "}\n");
    Load(file);
    View()->appendPlainText("// changed");

    dialogs.QueueAnswer(false); // do not save: no run
    Action("ActionRunScript1")->trigger();
    EXPECT_EQ(dialogs.Texts().value(0), "Save your script changes?");
    // The session holds no variable, so the rule was not run: answering no to saving gives up the
    // run as well.
    EXPECT_EQ(f.SessionVariables().Get_Count(), 0);
    EXPECT_TRUE(View()->document()->isModified());

    dialogs.QueueAnswer(true);
    Action("ActionRunScript1")->trigger();
    EXPECT_FALSE(View()->document()->isModified());
    // The file was written with bare line feeds; the save gives it CR LF.
    EXPECT_TRUE(ReadBytes(file).endsWith("// changed\r\n"));
    // Nothing follows the slash because popEvent is empty in a simulated run.
    EXPECT_EQ(f.SessionVariables().GetParamByName("seen").toString(), "1234567890/");
    EXPECT_EQ(f.KeyValueRows(), (QList<QPair<QString, QString>>{{"contactID", "1234567890"}}));
    EXPECT_FALSE(form->ScriptWindow().SimulatingPop());
    EXPECT_TRUE(Action("ActionRunScript1")->isEnabled());
    EXPECT_EQ(f.DefaultScriptFileName(), "r.js");

    // A failing script: its error is in the log, and the window is ready for the next run.
    WriteFile(file, "function Vistrel() { throw new Error('broken rule'); }\n");
    // The view still holds the earlier text and is unmodified, so no question comes up. The error
    // can only stem from the new file content, which shows that a run reads the script from disk.
    Action("ActionRunScript1")->trigger();
    EXPECT_TRUE(Logged("broken rule"));
    EXPECT_FALSE(form->ScriptWindow().SimulatingPop());
    EXPECT_EQ(f.KeyValueRows().size(), 1);
}

TEST_F(VistrelScriptWindowTest, ChooseScriptWritesTheSettingAndStopsTheWorker)
{
    TForm1& f = Start();
    f.WebPopMsgHandler().Initialize();
    // Without a running worker the later check that it stopped would prove nothing.
    ASSERT_TRUE(f.WebPopMsgHandler().WorkerRunning());
    windowDialogs.Answers.push_back(std::nullopt); // cancelled: nothing changes
    Action("ActionSelectScriptFileEdge")->trigger();
    EXPECT_TRUE(f.WebPopMsgHandler().WorkerRunning());

    const QString chosen = hives.Path("web.vbs");
    WriteFile(chosen, "Sub Vistrel\r\nEnd Sub\r\n");
    windowDialogs.Answers.push_back(chosen);
    Action("ActionSelectScriptFileEdge")->trigger();
    EXPECT_FALSE(f.WebPopMsgHandler().WorkerRunning());
    EXPECT_FALSE(form->ScriptWindow().PopOleCreated());
    TRegistry user;
    // Read through a separate registry object from the user's root, while the fixture's rule
    // stands under the machine's root. The user's value must be written there and must win in the
    // form's settings.
    user.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.OpenKeyReadOnly(QString::fromLatin1(vistrel::FarlaneKey)));
    EXPECT_EQ(user.ReadString(QStringLiteral("VistrelConfigFile")), chosen);
    EXPECT_EQ(f.Settings().VistrelConfigFile(), chosen);
}

TEST_F(VistrelScriptWindowTest, ExitAfterAFailedSaveKeepsRunningWithTheChanges)
{
    Start();
    ixotest::TempFolder folder;
    const QString file = folder.path(QStringLiteral("gone.vbs"));
    WriteFile(file, "x = 1\r\n");
    Load(file);
    View()->appendPlainText("y = 2");
    // With the folder gone the file cannot be written again, which makes the save fail. The folder
    // is the test's own, so the fixture's files stay.
    QDir(folder.path()).removeRecursively();

    dialogs.QueueAnswer(true);
    Action("ActionExit")->trigger();
    EXPECT_TRUE(Logged("Cannot save " + file));
    // A yes followed by a failed save calls off the exit; ending here would lose the edit.
    EXPECT_EQ(ends->count(), 0);
    EXPECT_TRUE(View()->document()->isModified());
    EXPECT_EQ(View()->toPlainText(), "x = 1\ny = 2");

    // Loading another script after the failed save keeps the view as well.
    dialogs.QueueAnswer(true);
    Load(rule);
    EXPECT_EQ(View()->toPlainText(), "x = 1\ny = 2");

    // For Exit a no means going on without saving, unlike Run, where it stops the action.
    dialogs.QueueAnswer(false); // leave the changes
    Action("ActionExit")->trigger();
    EXPECT_EQ(ends->count(), 1);
}

TEST_F(VistrelScriptWindowTest, SessionParamsAreListedAsText)
{
    TForm1& f = Start();
    Action("ActionViewSessionParams")->trigger();
    EXPECT_TRUE(Logged("No session variables found."));
    f.SessionVariables().SetParamByName("count", 3);
    // A null value and a list have no text form, and must be listed with a note instead of being
    // left out.
    f.SessionVariables().SetParamByName("nothing", QVariant::fromValue(nullptr));
    f.SessionVariables().SetParamByName("list", QVariantList{1, 2});
    f.SessionVariables().SetParamByName("flag", true);
    Action("ActionViewSessionParams")->trigger();
    // Newest line first.
    const QStringList lines = f.LogLines().mid(0, 5);
    // The header was logged first and so stands last. Variable number n is at index 3 - n: count,
    // number 0, is at 3 and flag, number 3, at 0.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.at(4).endsWith("Session variables:"));
    EXPECT_TRUE(lines.at(3).endsWith("0 : count=3"));
    EXPECT_TRUE(lines.at(2).endsWith("1 : nothing=[can't be viewed as a string]"));
    EXPECT_TRUE(lines.at(1).endsWith("2 : list=[can't be viewed as a string]"));
    EXPECT_TRUE(lines.at(0).endsWith("3 : flag=True"));
}

TEST_F(VistrelScriptWindowTest, ANewScriptFolderRenamesTheFolderScripts)
{
    Start();
    windowDialogs.Answers.push_back(std::nullopt);
    Action("ActionSetScriptPath")->setEnabled(true); // reached from no menu: tests reach it directly
    Action("ActionSetScriptPath")->trigger();
    EXPECT_EQ(windowDialogs.Titles.value(0), QStringLiteral("Välj skriptkatalog"));
    // A cancelled choice keeps the program's own folder. The folder is held with its closing
    // slash, as the script names are appended to it.
    EXPECT_EQ(form->ScriptWindow().ScriptFileDir(), QCoreApplication::applicationDirPath() + "/");

    // Folder scripts bear the program's name, so the file must be called that to be found once the
    // folder changes.
    const QString vbs = hives.Path(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".vbs");
    WriteFile(vbs, "x = 1\r\n");
    windowDialogs.Answers.push_back(hives.Folder());
    Action("ActionSetScriptPath")->trigger();
    EXPECT_EQ(form->ScriptWindow().ScriptFileDir(), hives.Folder() + "/");
    EXPECT_EQ(Action("ActionViewScript1")->text(), vbs);
    Action("ActionViewScript1")->trigger();
    // Exactly the script that was loaded is ticked of the two.
    EXPECT_TRUE(Action("ActionViewScript1")->isChecked());
    EXPECT_FALSE(Action("ActionViewScript2")->isChecked());
    EXPECT_EQ(View()->toPlainText(), "x = 1");
}

namespace {

// Boxes that wait for a user who never answers.
class TUnansweredDialogs : public IQxDialogs {
public:
    void ShowInfo(const QString& Text) override { Exec(Text); }
    bool AskYesNo(const QString& Text) override { return Exec(Text) == QMessageBox::Yes; }
    bool AskOkCancel(const QString& Text) override { return Exec(Text) == QMessageBox::Ok; }
    // Runs a real modal box with its own event loop. No test code presses a button, so exec
    // returns only when something else closes the box, here the popup's time limit.
    int Exec(const QString& Text)
    {
        QMessageBox box(QMessageBox::Question, QString(), Text, QMessageBox::Yes | QMessageBox::No);
        return box.exec();
    }
};

} // namespace

TEST_F(VistrelScriptWindowTest, APopupAnswersMinusOneWhenItsSecondsPass)
{
    TForm1& f = Start();
    script::TScriptControl& sc = f.ScriptControl();
    sc.SetLanguage("VBScript");
    sc.SetAllowUI(true);
    // The scripted yes answers at once, so the 30 seconds never matter, and the script receives 6.
    dialogs.QueueAnswer(true);
    sc.AddCode("Set sh = CreateObject(\"WScript.Shell\")\nanswered = sh.Popup(\"Call back?\", 30, \"Ixo\", 4)\n");
    EXPECT_EQ(sc.Eval("answered").toInt(), 6);

    TUnansweredDialogs unanswered;
    // Swapped in only for the second popup. The variable sh lives on in the script control, so the
    // shell object need not be created again.
    SetQxDialogs(&unanswered);
    QElapsedTimer t;
    t.start();
    sc.AddCode("timedOut = sh.Popup(\"Call back?\", 1, \"Ixo\", 4)\n");
    EXPECT_EQ(sc.Eval("timedOut").toInt(), -1);
    // Shows that the box really waited; 900 instead of 1000 leaves room for a timer that fires
    // slightly early.
    EXPECT_GE(t.elapsed(), 900);
    // The global pointer must leave the local object before that object is destroyed, since the
    // form is still alive afterwards.
    SetQxDialogs(&dialogs);
}

namespace {

// A box that, while open, lets the test act on the window.
class TBoxCallbackDialogs : public IQxDialogs {
public:
    // The callback runs inside the dialog call, while the script waits for its box. It must be set
    // before the first box opens, as calling an empty std::function throws.
    void ShowInfo(const QString&) override { WhileOpen(); }
    bool AskYesNo(const QString&) override { WhileOpen(); return false; }
    bool AskOkCancel(const QString&) override { WhileOpen(); return false; }
    std::function<void()> WhileOpen;
};

} // namespace

TEST_F(VistrelScriptWindowTest, NoSecondRunWhileAScriptsBoxIsOpen)
{
    TForm1& f = Start();
    const QString file = hives.Path("box.vbs");
    // The box comes before the count, so the first run is still halfway when the callback acts.
    // Each completed run appends one "x"; a second run would make it "xx".
    WriteFile(file, "Sub Vistrel\r\n  MsgBox \"hold\"\r\n"
                    "  SessionParams.SetParamByName \"runs\", SessionParams.GetParamByName(\"runs\") & \"x\"\r\nEnd Sub\r\n");
    Load(file);
    TBoxCallbackDialogs box;
    // Both start as true, so the checks below fail if the callback was never called.
    bool runEnabled = true, chooseEnabled = true;
    box.WhileOpen = [&] {
        QMenu* menu = f.findChild<QMenu*>(QStringLiteral("ScriptMenu"));
        // Sent by hand, as opening the menu would, to have the actions' enabled state brought up
        // to date before it is read.
        Q_EMIT menu->aboutToShow();
        runEnabled = Action("ActionRunScript1")->isEnabled();
        chooseEnabled = Action("ActionSelectScriptFileEdge")->isEnabled();
        Action("ActionRunScript1")->trigger();
        Action("ActionSelectScriptFileEdge")->trigger();
    };
    SetQxDialogs(&box);
    Action("ActionRunScript1")->trigger();
    SetQxDialogs(&dialogs);
    EXPECT_EQ(f.SessionVariables().GetParamByName("runs").toString(), "x");
    EXPECT_FALSE(runEnabled);
    EXPECT_FALSE(chooseEnabled);
    // The list would have a second entry if choosing a script had opened its file dialog.
    EXPECT_TRUE(windowDialogs.OpenDirs.size() == 1); // only the View script of Load
    // The lock lasts only as long as the run.
    EXPECT_TRUE(Action("ActionRunScript1")->isEnabled());
}

TEST_F(VistrelScriptWindowTest, FindSearchesTheScriptView)
{
    TForm1& f = Start();
    f.show();
    Action("ActionAddTemplate")->trigger();
    View()->moveCursor(QTextCursor::Start); // the search runs from the caret on
    Action("SearchFind1")->trigger();
    QDialog* find = nullptr;
    // The find dialog is recognised by being visible; other dialogs the form may own are skipped.
    for (QDialog* d : f.findChildren<QDialog*>())
        if (d->isVisible())
            find = d;
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->windowTitle(), Action("SearchFind1")->text());
    find->findChild<QLineEdit*>()->setText("function");
    QPushButton* next = find->findChild<QPushButton*>();
    next->click();
    EXPECT_EQ(View()->textCursor().selectedText(), "function");
    // The first hit is in block 1. The next search goes on from there and finds the word in block
    // 6, so the second click does not stop at the same hit.
    EXPECT_EQ(View()->textCursor().blockNumber(), 1);
    next->click();
    EXPECT_EQ(View()->textCursor().blockNumber(), 6); // "end function"
}

// Exit while the window shows ends the program's event loop (the form's close only hides it, and
// a quit that asks the windows first would be cancelled by it).
TEST_F(VistrelScriptWindowTest, ExitWhileTheWindowShowsEndsTheProgram)
{
    TForm1& f = Start();
    EndProgramWithForm(f);
    f.show();
    ASSERT_TRUE(ixotest::waitFor([&] { return f.isVisible(); }));
    // Posted to run once exec has started, because asking a loop to quit before it runs has no
    // effect.
    QTimer::singleShot(0, Action("ActionExit"), &QAction::trigger);
    // A guard against a hang: the loop would otherwise run on.
    QTimer guard;
    guard.setSingleShot(true);
    // The code 99 differs from the expected 0, so a hang ends as a failed check after 30 seconds.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(30000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    // Returns false so that the event still reaches the widget: the filter counts and never
    // blocks.
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace

namespace {

// A rule that never ends, in each language: VBScript's interpreter yields between statements,
// JScript runs on the script thread while the window's thread waits for it.
struct TEndlessRule {
    const char* Name;
    // The extension matters, as loading takes the script's language from it.
    const char* File;
    const char* Code;
};
void PrintTo(const TEndlessRule& R, std::ostream* Os) { *Os << R.Name; }

const TEndlessRule EndlessRules[] = {
    {"VBScript", "endless.vbs", "Sub Vistrel\r\n  n = 0\r\n  Do\r\n    n = n + 1\r\n  Loop\r\nEnd Sub\r\n"},
    {"JScript", "endless.js", "function Vistrel() {\r\n  var n = 0;\r\n  while (true) { n++; }\r\n}\r\n"},
};

// The base fixture has no parameter, so WithParamInterface adds it; each test runs once per
// language.
class VistrelEndlessRuleTest : public VistrelScriptWindowTest, public ::testing::WithParamInterface<TEndlessRule> {
protected:
    // The time-out is static and would carry over into later tests. Zero puts it back.
    ~VistrelEndlessRuleTest() override { TTQxVistrel::SetScriptTimeOutForTests(0); }
    TForm1& StartWithTheRule()
    {
        TForm1& f = Start();
        f.show();
        // Painting starts only when the window is really on the screen, and the paint test counts
        // on that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        const QString file = hives.Path(QString::fromLatin1(GetParam().File));
        WriteFile(file, GetParam().Code);
        Load(file);
        return f;
    }
};

} // namespace

// A rule that never ends leaves the window alive: its timers fire and it paints while the rule
// runs; a "terminate" from the listener's side stops the rule at once, long before its time-out.
TEST_P(VistrelEndlessRuleTest, TheWindowPaintsUntilTerminateStopsTheRule)
{
    TForm1& f = StartWithTheRule();
    TPaintCounter counter;
    // The text is drawn on the viewport, so a filter on the view itself would miss its paint
    // events.
    View()->viewport()->installEventFilter(&counter);
    int ticks = 0;
    bool runningSeen = false, terminated = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        runningSeen = runningSeen || form->ScriptWindow().SimulatingPop();
        // Paints from showing the window are discarded, and a new one is requested, so what is
        // counted afterwards was painted from this tick on.
        if (ticks == 1) {
            counter.Paints = 0;
            View()->viewport()->update();
        }
        // Terminate is sent only when the ticks, a paint and the running state have all been seen.
        // If the window were frozen, the rule would go on to its time-out and the checks below
        // would fail.
        if (!terminated && ticks >= 5 && counter.Paints > 0 && runningSeen) {
            terminated = true;
            // As the listener delivers it: from a thread of its own.
            std::thread listener([&f] { f.ParsePopString(QStringLiteral("terminate=1")); });
            // The window's thread waits here, so ParsePopString has to return without needing that
            // thread. Its log line can therefore arrive only later, which is why the last check
            // waits for it.
            listener.join();
        }
    });
    timer.start();
    QElapsedTimer t;
    t.start();
    Action("ActionRunScript1")->trigger(); // returns when the rule has stopped
    timer.stop();
    EXPECT_TRUE(runningSeen) << "the window's timer fired while the rule ran";
    EXPECT_GE(ticks, 5);
    EXPECT_GT(counter.Paints, 0) << "the script view painted while the rule ran";
    EXPECT_TRUE(terminated);
    // Half of the time-out, so the two ways of stopping cannot be mistaken for each other.
    EXPECT_LT(t.elapsed(), 15000) << "stopped by terminate, not by the 30 s time-out";
    EXPECT_FALSE(form->ScriptWindow().SimulatingPop());
    // The listener's thread hands its log line to the window's thread.
    EXPECT_TRUE(ixotest::waitFor([this] { return Logged("Vistrel recieved terminate message"); }));
}

// Left alone, the rule is stopped by its time-out with the error the log shows for it, and the
// window handled its events until then; the next run starts as usual.
TEST_P(VistrelEndlessRuleTest, TheTimeOutStopsTheRuleWithItsError)
{
    // Short enough to wait for, and still room for many 20 ms ticks while the rule runs.
    TTQxVistrel::SetScriptTimeOutForTests(1500);
    StartWithTheRule();
    int ticksWhileRunning = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Ticks before or after the run are not counted; only those during it prove that events
        // were handled.
        if (form->ScriptWindow().SimulatingPop())
            ++ticksWhileRunning;
    });
    timer.start();
    Action("ActionRunScript1")->trigger();
    timer.stop();
    EXPECT_GT(ticksWhileRunning, 0);
    EXPECT_TRUE(Logged("Pop - Error: Script host: The script did not end within 1500 ms and was stopped"));
    EXPECT_TRUE(Logged("Description : The script did not end within 1500 ms and was stopped"));
    EXPECT_FALSE(form->ScriptWindow().SimulatingPop());
    EXPECT_TRUE(Action("ActionRunScript1")->isEnabled());
}

// Exit chosen from the window's menu while the rule loops ends the program now: the rule is
// stopped rather than left to its time-out.
TEST_P(VistrelEndlessRuleTest, ExitWhileTheRuleLoopsEndsTheProgram)
{
    // Four times the guard's 30 seconds, so a loop that ends in time cannot owe it to the
    // time-out.
    TTQxVistrel::SetScriptTimeOutForTests(120000);
    TForm1& f = StartWithTheRule();
    EndProgramWithForm(f);
    // The run returns only when the rule has stopped, so it is started from inside the event loop;
    // called directly, exec would not be reached.
    QTimer::singleShot(0, Action("ActionRunScript1"), &QAction::trigger);
    bool exitChosen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Exit is chosen once, and from within the run, as a click in the menu would be. The flag
        // keeps later ticks from choosing it again.
        if (!exitChosen && form->ScriptWindow().SimulatingPop()) {
            exitChosen = true;
            Action("ActionExit")->trigger();
        }
    });
    timer.start();
    // A guard against a hang, far below the rule's time-out: the program would otherwise end
    // only when the rule does.
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&guardFired] {
        guardFired = true;
        QCoreApplication::exit(99);
    });
    guard.start(30000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(exitChosen);
    // Tells a hang apart from some other nonzero exit code.
    EXPECT_FALSE(guardFired);
    EXPECT_FALSE(form->ScriptWindow().SimulatingPop());
}

INSTANTIATE_TEST_SUITE_P(Languages, VistrelEndlessRuleTest, ::testing::ValuesIn(EndlessRules),
                         [](const ::testing::TestParamInfo<TEndlessRule>& I) { return std::string(I.param.Name); });

} // namespace VistrelScriptWindowTestFile
