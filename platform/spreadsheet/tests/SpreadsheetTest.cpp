// Workbooks checked by an independent reader: Debian's openpyxl, run as /usr/bin/python3 (the
// python3 first on the PATH may not see Debian's modules), dumps what it reads as JSON.
#include "platform/spreadsheet/ExcelU.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Merged-away and empty cells are skipped, so a cell that is absent from "cells" was either never
// written or covered by a merge. The raw shared strings go out as "sst" too, because some escapes
// can only be seen in the XML; without that part "sst" is empty.
const char* const DumpScript = R"(
import json, sys, zipfile
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if type(c).__name__ == "MergedCell" or c.value is None:
            continue
        cells[c.coordinate] = {"v": c.value, "t": type(c.value).__name__, "b": bool(c.font.b)}
z = zipfile.ZipFile(sys.argv[1])
sst = z.read("xl/sharedStrings.xml").decode("utf-8") if "xl/sharedStrings.xml" in z.namelist() else ""
print(json.dumps({"sheets": len(wb.worksheets), "dimensions": ws.dimensions,
                  "merges": sorted(str(r) for r in ws.merged_cells.ranges), "cells": cells, "sst": sst}))
)";

// What openpyxl reads from the workbook; a failed read fails the test (never skipped).
QJsonObject ReadBack(const QString& File)
{
    QProcess P;
    // EXPECT is used here because the fatal ASSERT macros need a function returning void. After a
    // failed run the output does not parse, the result is an empty object, and the caller's own
    // checks go on against it.
    P.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(DumpScript), File});
    EXPECT_TRUE(P.waitForFinished(60000));
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(P.readAllStandardOutput()).object();
}

// A cell that was not dumped gives an empty object whose fields read as "", 0 and false, so a
// lookup never fails by itself.
QJsonObject Cell(const QJsonObject& Book, const char* Name)
{
    return Book["cells"].toObject()[QLatin1String(Name)].toObject();
}

// GoogleTest builds a new fixture object for each test, so no test shares Dir with another.
class SpreadsheetTest : public ::testing::Test {
protected:
    ixotest::TempFolder Dir;
};

// Value is compared only when IsNumber is true; the refused texts carry 0 there as filler. Name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct NumberCase {
    const char* Name;
    const char* Text;
    char Separator;
    bool IsNumber;
    double Value;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const NumberCase& C, std::ostream* Os) { *Os << C.Name; }

class ExcelNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ExcelNumberTest, ReadsOnlyPlainNumbers)
{
    const NumberCase& C = GetParam();
    double V = 0;
    ASSERT_EQ(ExcelNumber(QString::fromUtf8(C.Text), QLatin1Char(C.Separator), V), C.IsNumber);
    if (C.IsNumber) {
        EXPECT_DOUBLE_EQ(V, C.Value);
    }
}

// Several cases come in pairs around one rule: "3.5" is refused when the separator is a comma,
// "0.25" passes while "007" does not, and 15 digits pass while 16 stay text, since a double keeps
// 15 significant decimal digits for certain.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExcelNumberTest,
    ::testing::Values(NumberCase{"Integer", "42", '.', true, 42}, NumberCase{"NegativeDecimal", "-3.5", '.', true, -3.5},
                      NumberCase{"CommaDecimal", "3,5", ',', true, 3.5}, NumberCase{"PointUnderComma", "3.5", ',', false, 0},
                      NumberCase{"Zero", "0", '.', true, 0}, NumberCase{"ZeroFraction", "0.25", '.', true, 0.25},
                      NumberCase{"LeadingZero", "007", '.', false, 0}, NumberCase{"Plus", "+4687123", '.', false, 0},
                      NumberCase{"SixteenDigits", "1234567890123456", '.', false, 0},
                      NumberCase{"FifteenDigits", "123456789012345", '.', true, 123456789012345.0},
                      NumberCase{"Exponent", "1e5", '.', false, 0}, NumberCase{"Percent", "12%", '.', false, 0},
                      NumberCase{"Date", "2024-01-05", '.', false, 0}, NumberCase{"Formula", "=1+1", '.', false, 0},
                      NumberCase{"Blank", " 42", '.', false, 0}, NumberCase{"Grouping", "1,000", '.', false, 0},
                      NumberCase{"TrailingSeparator", "1.", '.', false, 0}, NumberCase{"Empty", "", '.', false, 0},
                      NumberCase{"Minus", "-", '.', false, 0}, NumberCase{"Time", "12:30", '.', false, 0}),
    [](const ::testing::TestParamInfo<NumberCase>& I) { return std::string(I.param.Name); });

// There is no digit for zero, so Z is followed by AA. 703 is 1*676 + 1*26 + 1, hence AAA, and
// 16384, the last column of an .xlsx sheet, is 24*676 + 6*26 + 4, hence XFD.
TEST(ExcelNames, ColumnsInBijectiveBase26)
{
    const std::pair<int, const char*> Cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"},
                                                 {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [Col, Name] : Cases)
        EXPECT_EQ(ExcelColumnName(Col), QLatin1String(Name)) << Col;
    // Column 30 is 26 + 4, hence AD; the row comes first in the arguments but last in the name.
    EXPECT_EQ(ExcelCellName(7, 30), QStringLiteral("AD7"));
}

TEST(ExcelFormats, ChosenByTypeOrExtension)
{
    EXPECT_EQ(ExcelFileFormatNumber(xlfNone, QStringLiteral("/tmp/List.HTML")), 44);
    EXPECT_EQ(ExcelFileFormatNumber(xlfNone, QStringLiteral("a.htm")), 44);
    EXPECT_EQ(ExcelFileFormatNumber(xlfNone, QStringLiteral("a.XLS")), 56);
    EXPECT_EQ(ExcelFileFormatNumber(xlfNone, QStringLiteral("a.txt")), -4158);
    EXPECT_EQ(ExcelFileFormatNumber(xlfNone, QStringLiteral("a.csv")), 23);
    EXPECT_EQ(ExcelFileFormatNumber(xlfNone, QStringLiteral("a.xlsx")), 51);
    EXPECT_EQ(ExcelFileFormatNumber(xlfNone, QStringLiteral("a.dat")), 51);
    // An explicit format wins over the extension of the name.
    EXPECT_EQ(ExcelFileFormatNumber(xlfXLS, QStringLiteral("a.xlsx")), 56);
    EXPECT_EQ(TExcelApp::ExtToFileFormat(QStringLiteral(".xlsx")), xlfXLSX);
    // This lookup is case-sensitive, unlike the choice by file name above, where "a.XLS" gives 56.
    EXPECT_EQ(TExcelApp::ExtToFileFormat(QStringLiteral(".XLS")), xlfNone);
    EXPECT_EQ(TExcelApp::DefaultExt(), QStringLiteral("xlsx"));
    EXPECT_TRUE(TExcelApp::CanHandleXLSX());
}

TEST_F(SpreadsheetTest, CellsKeepTheirValuesAndTypes)
{
    const QString File = Dir.path(QStringLiteral("types.xlsx"));
    TExcelWorkbook Book;
    // The default comes from the user's locale, so without this line "-3.5" would be a number on
    // some machines and text on others.
    Book.SetDecimalSeparator(QLatin1Char('.'));
    ASSERT_EQ(Book.SheetCount(), 1);
    EXPECT_EQ(Book.Sheet(1), nullptr);
    EXPECT_EQ(Book.Sheet(-1), nullptr);
    TExcelSheet* S = Book.Sheet(0);
    int Row = 1;
    S->PutRow({"Id", "Amount"}, Row, true);
    // A character beyond U+FFFF takes two UTF-16 units in a QString; the pair must come back as
    // one character.
    const QString NonBmp = QString::fromUcs4(U"\U0001F600 smile");
    // After the two numbers come texts that must stay exact. "_x0041_" looks like the Open XML
    // escape for "A", so its first underscore has to be escaped, and the last text is longer than
    // a cell may hold.
    S->PutRow({"42", "-3.5", "007", "+4687123", "1234567890123456", "1e5", "12%", "2024-01-05", "=1+1",
               "line\nfeed", "<&>", NonBmp, "_x0041_", QString(40000, QLatin1Char('y'))},
              Row, false);
    // An empty row writes no cell but still advances Row, which goes 1, 2, 3, 4; the used range
    // therefore ends at row 2.
    S->PutRow({}, Row, true);
    EXPECT_EQ(Row, 4);
    Book.SaveAs(File);

    const QJsonObject B = ReadBack(File);
    EXPECT_EQ(B["sheets"].toInt(), 1);
    EXPECT_EQ(Cell(B, "A1")["v"].toString(), "Id");
    EXPECT_TRUE(Cell(B, "A1")["b"].toBool());
    EXPECT_TRUE(Cell(B, "B1")["b"].toBool());
    EXPECT_FALSE(Cell(B, "A2")["b"].toBool());
    EXPECT_EQ(Cell(B, "A2")["v"].toDouble(), 42);
    EXPECT_EQ(Cell(B, "A2")["t"].toString(), "int");
    EXPECT_EQ(Cell(B, "B2")["v"].toDouble(), -3.5);
    const std::pair<const char*, QString> Texts[] = {
        {"C2", "007"}, {"D2", "+4687123"}, {"E2", "1234567890123456"}, {"F2", "1e5"}, {"G2", "12%"},
        {"H2", "2024-01-05"}, {"I2", "=1+1"}, {"J2", "line\nfeed"}, {"K2", "<&>"}, {"L2", NonBmp}};
    for (const auto& [Name, Text] : Texts) {
        EXPECT_EQ(Cell(B, Name)["t"].toString(), "str") << Name;
        EXPECT_EQ(Cell(B, Name)["v"].toString(), Text) << Name;
    }
    // openpyxl undoes only the escaped underscore, so the escape is read in the XML itself.
    EXPECT_TRUE(B["sst"].toString().contains("_x005F_x0041_"));
    // The 40000 characters are cut to 32767, Excel's limit for the text of one cell.
    EXPECT_EQ(Cell(B, "N2")["v"].toString().size(), 32767);
    EXPECT_EQ(B["dimensions"].toString(), "A1:N2");
    EXPECT_EQ(S->UsedRange(), QRect(1, 1, 14, 2));
}

TEST_F(SpreadsheetTest, DecimalSeparatorIsTheUsers)
{
    const QString File = Dir.path(QStringLiteral("comma.xlsx"));
    TExcelWorkbook Book;
    Book.SetDecimalSeparator(QLatin1Char(','));
    int Row = 1;
    Book.Sheet(0)->PutRow({"3,5", "3.5"}, Row, false);
    Book.SaveAs(File);
    const QJsonObject B = ReadBack(File);
    EXPECT_EQ(Cell(B, "A1")["v"].toDouble(), 3.5);
    EXPECT_EQ(Cell(B, "B1")["t"].toString(), "str");
}

TEST_F(SpreadsheetTest, GridMergesAndWidth)
{
    const QString File = Dir.path(QStringLiteral("grid.xlsx"));
    TExcelWorkbook Book;
    TExcelSheet* S = Book.Sheet(0);
    QVector<QStringList> Data;
    // Thirty columns take the names past Z, up to AD.
    for (int R = 0; R < 3; ++R) {
        QStringList Row;
        for (int C = 0; C < 30; ++C)
            Row << QStringLiteral("r%1c%2").arg(R).arg(C);
        Data << Row;
    }
    // One fixed row and one fixed column: AD1 is bold through its row, A3 through its column, and
    // B2 lies in neither.
    S->PutGrid(Data, 1, 1);
    S->MergeCells(1, 2, 3);  // B1:C1
    S->MergeCells(1, 5, 5);  // one cell: no merge
    S->MergeCells(1, 3, 4);  // overlaps B1:C1: left out
    Book.SaveAs(File);
    const QJsonObject B = ReadBack(File);
    EXPECT_EQ(B["dimensions"].toString(), "A1:AD3");
    EXPECT_EQ(B["merges"].toArray(), QJsonArray({"B1:C1"}));
    EXPECT_TRUE(Cell(B, "AD1")["b"].toBool());
    EXPECT_TRUE(Cell(B, "A3")["b"].toBool());
    EXPECT_FALSE(Cell(B, "B2")["b"].toBool());
    // B1 is the top left cell of the merge and so keeps its text.
    EXPECT_EQ(Cell(B, "B1")["v"].toString(), "r0c1");
    EXPECT_EQ(S->UsedRange(), QRect(1, 1, 30, 3));
}

TEST_F(SpreadsheetTest, RefusalsAndFailuresKeepTheOldFile)
{
    const QString File = Dir.path(QStringLiteral("keep.xlsx"));
    {
        // The inner scope closes the file, so "old" is on disk before any save is tried.
        QFile F(File);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("old");
    }
    TExcelWorkbook Book;
    int Row = 1;
    Book.Sheet(0)->PutRow({"new"}, Row, false);
    // A try block instead of EXPECT_THROW, because the message is checked as well.
    try {
        Book.SaveAs(Dir.path(QStringLiteral("keep.HTML")));
        FAIL() << "HTML written";
    } catch (const ESpreadsheetError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Cannot save as format 44: only Excel workbooks (.xlsx) are written"));
    }
    EXPECT_THROW(Book.SaveAs(File, xlfXLS), ESpreadsheetError);
    // A destination that cannot be replaced: the error comes back and nothing is left behind.
    const QString Busy = Dir.path(QStringLiteral("busy.xlsx"));
    // A folder with something in it stands at the destination's name, so no file can be moved over
    // it.
    ASSERT_TRUE(QDir().mkpath(Busy + QStringLiteral("/inside")));
    EXPECT_THROW(Book.SaveAs(Busy), ESpreadsheetError);
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("old"));
    // Hidden files are listed too, so a leftover temporary file would show up; busy.xlsx is a
    // folder and is not listed.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.xlsx"});
    // And a good save replaces it.
    Book.SaveAs(File);
    EXPECT_EQ(Cell(ReadBack(File), "A1")["v"].toString(), "new");

    // An .xlsx sheet ends at row 1048576, so this is the first row that must be refused. It needs
    // a variable because PutRow takes the row by reference.
    int Past = 1048577;
    EXPECT_THROW(Book.Sheet(0)->PutRow({"x"}, Past, false), ESpreadsheetError);
}

} // namespace
