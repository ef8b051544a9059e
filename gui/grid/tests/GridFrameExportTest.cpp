// The grid frame's export: the type the dialog proposes, the dialog set-up, the text format
// byte for byte, workbooks read back by openpyxl, cancelling and failures.
#include "GridFrameFixture.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameExportTestFile {

namespace {

// Follows an export from the proposed file type to the finished file. ProposeExport is checked
// first, alone, with a table of names and separators. The other tests run the frame's export with
// a scripted save dialog, which records what it was given and plays the user's answer, and then
// read the written file back. The fixture fixes the clock and the format settings, so text files
// can be compared byte for byte, while workbooks are read by a Python script. Both are swapped in
// before a test and the process-wide parts are put back after it.
constexpr TDataFileTypes Texts = 60;
// The sets a dialog may offer, with and without the workbook format. Texts is 4 + 8 + 16 + 32,
// four bits, and the filter test below lists four entries of separated values.
constexpr TDataFileTypes WithWriter = Texts | FileTypeBit(ftXLSX) | FileTypeBit(ftAny);
constexpr TDataFileTypes WithoutWriter = Texts | FileTypeBit(ftAny);

// One row of the proposal table: the caller's file name, separator and offered types go in; base
// name, extension without dot, and type are expected back.
struct ProposalCase {
    const char* Name;
    const char* FileName;
    const char* Separator;
    TDataFileTypes Offered;
    const char* BaseName;
    const char* Ext;
    TDataFileType Type;
};
// googletest finds this by argument lookup and prints the case's name in its messages; without it
// the struct would appear as raw bytes.
void PrintTo(const ProposalCase& C, std::ostream* Os) { *Os << C.Name; }

class ExportProposal : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(ExportProposal, ProposesTypeAndName)
{
    const ProposalCase& C = GetParam();
    const TExportProposal P = ProposeExport(QString::fromUtf8(C.FileName), QString::fromUtf8(C.Separator), C.Offered);
    EXPECT_EQ(P.BaseName, QString::fromUtf8(C.BaseName));
    EXPECT_EQ(P.Ext, QString::fromUtf8(C.Ext));
    EXPECT_EQ(P.Type, C.Type);
    // The filter index counts from 1 and TypeMap from 0. The check is fatal because an index of 0
    // would become a huge size_t after the subtraction. With all types offered the workbook is
    // entry 6, so TypeMap[5].
    ASSERT_GE(P.FilterIndex, 1);
    EXPECT_EQ(P.TypeMap[size_t(P.FilterIndex - 1)], C.Type);
}

// The extension decides first: xls in any case means the workbook, or tab text when no workbook is
// offered, and txt wins over a comma. Without an extension the separator decides: ; gives skv, a
// comma csv, and | gives ftAny with no extension. An unknown extension is kept, so a.dat with a
// tab stays dat. A dot in a folder name doesn't count. The lambda uses the case name as test name,
// so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportProposal,
    ::testing::Values(
        ProposalCase{"OldWorkbookNameGivesOpenXml", "ConversationsList.xls", "", WithWriter, "ConversationsList", "xlsx", ftXLSX},
        ProposalCase{"OldWorkbookNameAnyCase", "List.XLS", "", WithWriter, "List", "xlsx", ftXLSX},
        ProposalCase{"NoNameGivesWorkbook", "", "", WithWriter, "", "xlsx", ftXLSX},
        ProposalCase{"WithoutWriterFallsBackToTab", "ConversationsList.xls", "", WithoutWriter, "ConversationsList", "txt", ftTabTxt},
        ProposalCase{"TxtBeatsTheSeparator", "a.txt", ",", WithWriter, "a", "txt", ftTabTxt},
        ProposalCase{"SemicolonWithoutExtension", "a", ";", WithWriter, "a", "skv", ftSKV},
        ProposalCase{"CommaWithoutExtension", "a", ",", WithWriter, "a", "csv", ftCSV},
        ProposalCase{"OtherSeparatorIsAny", "a", "|", WithWriter, "a", "", ftAny},
        ProposalCase{"UnknownExtensionKept", "a.dat", "\t", WithWriter, "a", "dat", ftTabTxt},
        ProposalCase{"DotInFolderIsNoExtension", "/tmp/x.d/report", ";", WithWriter, "/tmp/x.d/report", "skv", ftSKV}),
    [](const ::testing::TestParamInfo<ProposalCase>& I) { return std::string(I.param.Name); });

TEST(ExportProposalFilters, OfferTextsWorkbookAndAnyButNeverTheOldWorkbook)
{
    // Zero brings back the default set, as the next line shows: the text types and the workbook.
    // [Any] is not part of it and comes in through WithWriter.
    SetWritableFileTypes(0);
    EXPECT_EQ(WritableFileTypes(), TDataFileTypes(Texts | FileTypeBit(ftXLSX)));
    const TExportProposal P = ProposeExport(QStringLiteral("a"), QString(), WithWriter);
    // The order matters to the tests that pick an entry by number: [Any] is 1, semicolon separated
    // is 5, the workbook 6.
    EXPECT_EQ(P.Filters, (QStringList{"[Any] (*)", "Tab separated values (*.txt)", "Comma separated values (*.csv)",
                                      "Comma separated values (*.txt)", "Semicolon separated values (*.skv)",
                                      "Excel workbook (Open XML) (*.xlsx)"}));
}

// The dialog as a script: what it was given, and the user's answer.
class ScriptedSaveDialog : public ISaveDialog {
public:
    // Kept outside the dialog, because the export gets each dialog from a factory and owns it; the
    // test can still read the record when the dialog is gone.
    struct TScript {
        bool Confirm = true;
        QString Chosen;        // the full name the user confirms
        int PickIndex = 0;     // another filter entry picked first (0: none)
        QString Typed;         // the name typed before picking it
        // What the dialog was given and showed.
        QString Title, GivenName, GivenExt, TypedAfterChange;
        QStringList Filters;
        int GivenIndex = 0;
        QString CurrentDirInside;
    };
    // Holds a reference, so the script must outlive the dialog.
    explicit ScriptedSaveDialog(TScript& S) : FS(S) {}
    bool Execute(QWidget*) override
    {
        // Recorded before anything is changed: FilterIndex and FileName are both overwritten
        // further down.
        FS.Title = Title;
        FS.GivenName = FileName;
        FS.GivenExt = DefaultExt;
        FS.Filters = Filters;
        FS.GivenIndex = FilterIndex;
        QDir::setCurrent(QDir::tempPath()); // a dialog may move around; the export puts it back
        FTyped = FS.Typed;
        // Plays the user choosing another type. The index is set before OnTypeChange is called,
        // and a new name comes back through SetTypedName into FTyped, where it is picked up for
        // the test.
        if (FS.PickIndex > 0) {
            FilterIndex = FS.PickIndex;
            OnTypeChange();
            FS.TypedAfterChange = FTyped;
        }
        // The answer comes after the type change, so a cancelled dialog still leaves
        // TypedAfterChange for the test to check.
        if (!FS.Confirm)
            return false;
        FileName = FS.Chosen;
        return true;
    }
    QString TypedName() const override { return FTyped; }
    void SetTypedName(const QString& Name) override { FTyped = Name; }

private:
    TScript& FS;
    QString FTyped;
};

// Sets up a frame of four captioned columns and two rows for export. Tests fill in Script before
// they call FileExport, as the dialog reads it only while it runs.
class GridFrameExport : public GridFrameFixture {
protected:
    void SetUp() override
    {
        GridFrameFixture::SetUp();
        // The settings are shared by the whole process, so they are kept here for TearDown. Fixed
        // ones make the date line independent of the machine's locale.
        SavedSettings = FormatSettings();
        FormatSettings() = TFormatSettings::Fixed();
        SetQxDialogs(&Dialogs);
        SetWritableFileTypes(0);
        // Each call builds a new dialog over the same Script, so one test can export twice and
        // change the answer in between.
        Frame->SaveDialogFactory = [this] { return std::make_unique<ScriptedSaveDialog>(Script); };
        // A constant time, which appears in the text files as 2024-01-05 13:04:05.
        Frame->ExportClock = [] { return EncodeDateTime(2024, 1, 5, 13, 4, 5, 0); };
        Frame->SetColCount(4);
        const QStringList Caps = {"Name", "Note", "Queue", "Wait"};
        for (int C = 0; C < 4; ++C)
            Frame->SetCaptions(C, Caps[C]);
        Frame->BeginUpdate(false);
        // The values are chosen for their edge cases: quotes, a line break and a tab inside a
        // cell, a plain number, and a number with leading zeros.
        const QList<QStringList> Rows = {{"Anna", "says \"hi\"", "Sales", "12"},
                                         {"Bert", "two\r\nlines", "tab\there", "007"}};
        for (int I = 0; I < Rows.size(); ++I) {
            const int R = Frame->AddRow(Obj(I));
            for (int C = 0; C < 4; ++C)
                Frame->SetCell(C, R, Rows[I][C]);
        }
        Frame->EndUpdate(true, false);
    }
    // The frame goes first, while dialogs and settings are still in place. Dialogs is a member of
    // the fixture, so its registration has to end before the fixture does.
    void TearDown() override
    {
        GridFrameFixture::TearDown();
        SetQxDialogs(nullptr);
        FormatSettings() = SavedSettings;
    }
    // A file that can't be opened gives a marker text, so it can't be mistaken for an empty one.
    QByteArray Read(const QString& Name)
    {
        QFile F(Name);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
    }
    // Picks the filter entry of a type, as the user would.
    int IndexOf(TDataFileType T)
    {
        const auto& M = Frame->TypeMap();
        return int(std::find(M.begin(), M.end(), T) - M.begin()) + 1;
    }

    ScriptedSaveDialog::TScript Script;
    TQxScriptedDialogs Dialogs;
    TFormatSettings SavedSettings;
};

TEST_F(GridFrameExport, TextFileByteForByte)
{
    Frame->AddSuperCaption(QStringLiteral("Contact, queue"), 2, 2);
    // Adds the blank ending row, yet the expected text stops after Bert: that row is not exported.
    Frame->SetEmptyEnding(true);
    Script.Chosen = Scratch.path(QStringLiteral("out.csv"));
    const QStringList Header = {"Exported by test", "second"};
    Frame->FileExport(QStringLiteral("out.csv"), &Header, QString(), nullptr);
    EXPECT_EQ(Script.Title, "Export");
    EXPECT_EQ(Script.GivenName, "out");
    EXPECT_EQ(Script.GivenExt, "csv");
    // value() gives an empty string for an index out of range, so a wrong GivenIndex fails the
    // comparison instead of crashing.
    EXPECT_EQ(Script.Filters.value(Script.GivenIndex - 1), "Comma separated values (*.csv)");
    // File name, date, the caller's header lines and a blank line come before the table. The super
    // caption stands over column 2 and spans two, which gives two empty fields before it and one
    // after, three commas for four columns. A field with a comma or quote is quoted and its quotes
    // doubled; inside a cell CR LF becomes LF and a tab becomes a space.
    EXPECT_EQ(Read(Script.Chosen),
              QByteArray("out.csv\r\n"
                         "2024-01-05 13:04:05\r\n"
                         "Exported by test\r\nsecond\r\n\r\n"
                         ",,\"Contact, queue\",\r\n"
                         "Name,Note,Queue,Wait\r\n"
                         "Anna,\"says \"\"hi\"\"\",Sales,12\r\n"
                         "Bert,two\nlines,tab here,007\r\n"));
}

TEST_F(GridFrameExport, CustomRowsReplaceTheSuperCaptionLine)
{
    Frame->AddSuperCaption(QStringLiteral("Sup"), 2, 2);
    Script.Chosen = Scratch.path(QStringLiteral("rows.skv"));
    Frame->FileExport(QStringLiteral("rows"), nullptr, QStringLiteral(";"),
                      [](QObject*, int Row, QStringList& Items) {
                          // The callback runs for the caption row too, as row 0, and the list it
                          // leaves is the whole line: two fields here instead of four. The added
                          // semicolon equals the separator and so forces the quotes. Without
                          // header lines there is no blank line after the date.
                          Items = QStringList{QString::number(Row), Items[0] + ";"};
                      });
    EXPECT_EQ(Read(Script.Chosen), QByteArray("rows.skv\r\n2024-01-05 13:04:05\r\n"
                                              "0;\"Name;\"\r\n1;\"Anna;\"\r\n2;\"Bert;\"\r\n"));
}

TEST_F(GridFrameExport, AnyWithoutSeparatorSeparatesByTab)
{
    Script.Chosen = Scratch.path(QStringLiteral("plain"));
    // A separator with no type of its own leads to [Any], which writes it as given. The second
    // export below overwrites the same file, so its tabs can only come from the new run.
    Frame->FileExport(QStringLiteral("plain"), nullptr, QStringLiteral("|"), nullptr);
    EXPECT_EQ(Script.Filters.value(Script.GivenIndex - 1), "[Any] (*)");
    EXPECT_TRUE(Read(Script.Chosen).contains("Name|Note|Queue|Wait\r\n")) << "[Any] keeps the caller's separator";
    Script.PickIndex = 1; // the user picks [Any] where no separator was given
    Frame->FileExport(QStringLiteral("plain.xyz"), nullptr, QString(), nullptr);
    EXPECT_TRUE(Read(Script.Chosen).contains("Name\tNote\tQueue\tWait\r\n"));
}

TEST_F(GridFrameExport, TypeChangeRewritesTheTypedExtension)
{
    // Cancelling is enough here, because only the name in the dialog matters and no file is
    // wanted.
    Script.Confirm = false;
    Script.Typed = QStringLiteral("ConversationsList.xlsx");
    Script.PickIndex = 5; // Semicolon separated values
    Frame->FileExport(QStringLiteral("ConversationsList.xls"), nullptr, QString(), nullptr);
    // Guards the literal 5 above: entry 5 of the filter list is index 4 of the type map.
    ASSERT_EQ(Frame->TypeMap()[4], ftSKV);
    EXPECT_EQ(Script.GivenName, "ConversationsList");
    EXPECT_EQ(Script.GivenExt, "xlsx");
    EXPECT_EQ(Script.Filters.value(Script.GivenIndex - 1), "Excel workbook (Open XML) (*.xlsx)");
    EXPECT_EQ(Script.TypedAfterChange, "ConversationsList.skv");
}

TEST_F(GridFrameExport, CancelWritesNothingAndRestoresTheFolder)
{
    // The scripted dialog moves to the temporary folder before it is cancelled, so finding the old
    // folder again shows that the export also restores it on this path.
    const QString Before = QDir::currentPath();
    Script.Confirm = false;
    Script.Chosen = Scratch.path(QStringLiteral("never.txt"));
    Frame->FileExport(QStringLiteral("never.txt"), nullptr, QString(), nullptr);
    EXPECT_FALSE(QFile::exists(Script.Chosen));
    EXPECT_EQ(QDir::currentPath(), Before);
}

TEST_F(GridFrameExport, AFailedTextExportRaisesAndKeepsTheOldFile)
{
    // The folder named missing is not created, so the file can't be written there, and the text
    // export reports that by an exception.
    Script.Chosen = Scratch.path(QStringLiteral("missing/out.txt"));
    EXPECT_THROW(Frame->FileExport(QStringLiteral("out.txt"), nullptr, QString(), nullptr), EQxException);
    // An existing file is replaced whole, never emptied first.
    Script.Chosen = Scratch.path(QStringLiteral("old.txt"));
    {
        // The block closes the file, so its content is written and the handle released before the
        // export replaces it.
        QFile F(Script.Chosen);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("old");
    }
    Frame->FileExport(QStringLiteral("old.txt"), nullptr, QString(), nullptr);
    EXPECT_TRUE(Read(Script.Chosen).startsWith("old.txt\r\n"));
}

// Prints one JSON object with the number of sheets, the merged ranges and, by coordinate, each
// filled cell's value and whether it is bold. The covered cells of a merged range are MergedCell
// objects in openpyxl and are skipped.
const char* const Reader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if type(c).__name__ != "MergedCell" and c.value is not None:
            cells[c.coordinate] = [c.value, bool(c.font.b)]
print(json.dumps({"sheets": len(wb.worksheets), "merges": sorted(str(r) for r in ws.merged_cells.ranges), "cells": cells}))
)";

// Runs the script with the workbook as its argument and parses what it prints. The checks are
// EXPECTs because ASSERT can't be used in a function that returns a value. If the script fails,
// its error text is shown and unparsable output gives an empty object, so the caller's comparisons
// fail without a crash.
QJsonObject ReadBook(const QString& File)
{
    QProcess P;
    P.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(Reader), File});
    EXPECT_TRUE(P.waitForFinished(60000));
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(P.readAllStandardOutput()).object();
}

TEST_F(GridFrameExport, WorkbookWithSuperCaptionsReadBackByOpenpyxl)
{
    Frame->AddSuperCaption(QStringLiteral("Both"), 1, 2);
    Frame->AddSuperCaption(QStringLiteral("One"), 3, 1);
    Script.Chosen = Scratch.path(QStringLiteral("book.txt")); // the workbook entry makes it .xlsx
    const QStringList Header = {"Head"};
    Frame->FileExport(QStringLiteral("ConversationsList.xls"), &Header, QString(), nullptr);
    const QString File = Scratch.path(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(QFile::exists(File));
    const QJsonObject B = ReadBook(File);
    const QJsonObject C = B["cells"].toObject();
    // The header line is row 1, super captions row 2, captions row 3, data from row 4; unlike the
    // text format, no file name or date stands above. Grid column 1 is column B, so a super
    // caption over columns 1 and 2 merges B2:C2. Captions are bold, header and data are not. The
    // text 12 becomes a number, while 007 stays text and keeps its zeros.
    EXPECT_EQ(B["sheets"].toInt(), 1);
    EXPECT_EQ(C["A1"].toArray(), QJsonArray({"Head", false}));
    EXPECT_EQ(C["B2"].toArray(), QJsonArray({"Both", true}));
    EXPECT_EQ(C["D2"].toArray(), QJsonArray({"One", true}));
    EXPECT_EQ(B["merges"].toArray(), QJsonArray({"B2:C2"})) << "a one-column super caption is not merged";
    EXPECT_EQ(C["A3"].toArray(), QJsonArray({"Name", true}));
    EXPECT_EQ(C["A4"].toArray(), QJsonArray({"Anna", false}));
    EXPECT_EQ(C["D4"].toArray(), QJsonArray({12, false}));
    EXPECT_EQ(C["D5"].toArray(), QJsonArray({"007", false}));
    EXPECT_TRUE(Dialogs.Texts().isEmpty());
}

TEST_F(GridFrameExport, AFailedWorkbookSaveIsShownAndReported)
{
    const QString Busy = Scratch.path(QStringLiteral("busy.xlsx"));
    // A folder with something in it stands where the workbook should go, so it can't be replaced
    // by a file. Here the failure comes back as false with one message shown, where the text
    // export throws.
    ASSERT_TRUE(QDir().mkpath(Busy + QStringLiteral("/inside")));
    EXPECT_FALSE(Frame->SendToExcel(Busy, nullptr, nullptr));
    // Fatal, because the next line reads the first message and needs one to be there.
    ASSERT_EQ(Dialogs.Texts().size(), 1);
    EXPECT_TRUE(Dialogs.Texts()[0].startsWith("Cannot replace")) << Dialogs.Texts()[0].toStdString();
    // Without extension the workbook gets one.
    EXPECT_TRUE(Frame->SendToExcel(Scratch.path(QStringLiteral("bare")), nullptr, nullptr));
    EXPECT_TRUE(QFile::exists(Scratch.path(QStringLiteral("bare.xlsx"))));
}

} // namespace

} // namespace GridFrameExportTestFile
