#pragma once
// The spreadsheet the grid frame exports to: a workbook kept in memory and written as an Excel
// workbook (.xlsx, Open XML) when it is saved. Texts that read as plain numbers become numbers
// (ids, phone numbers, dates and anything longer keep their exact text); no cell ever becomes a
// formula.

#include <QChar>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

enum TExcelFileFormat { xlfNone, xlfXLS, xlfXLSX, xlfCSV, xlfText, xlfHTML };

// The layer's failure: the file could not be written as asked.
class ESpreadsheetError : public std::runtime_error {
public:
    explicit ESpreadsheetError(const QString& Msg) : std::runtime_error(Msg.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// The spreadsheet program as the export sees it. Always present here: workbooks are written by
// this layer itself.
class TExcelApp {
public:
    static bool Installed() { return true; }
    static bool CanHandleXLSX() { return true; }
    static QString DefaultExt() { return QStringLiteral("xlsx"); }
    // ".xls" / ".xlsx" (exact case) name their formats; anything else none.
    static TExcelFileFormat ExtToFileFormat(const QString& Ext);
};

// The format number a save with Format uses for FileName: 56 .xls, 51 .xlsx, 23 CSV, -4158 text,
// 44 HTML; xlfNone chooses by the lower-cased extension (51 when unknown).
int ExcelFileFormatNumber(TExcelFileFormat Format, const QString& FileName);

// A1 names: column letters (1 A, 26 Z, 27 AA, 703 AAA) and a cell name for row and column from 1.
QString ExcelColumnName(int Col);
QString ExcelCellName(int Row, int Col);

// Whether Text is a plain number for a workbook cell: an optional "-", digits without a leading
// zero before another digit, at most one DecimalSeparator followed by digits, at most 15
// significant digits. Value gets the number.
bool ExcelNumber(const QString& Text, QChar DecimalSeparator, double& Value);

class TExcelWorkbook;

class TExcelSheet {
public:
    explicit TExcelSheet(TExcelWorkbook* Book) : FBook(Book) {}

    // Left, top (from 1), width and height of the cells written; empty when none.
    QRect UsedRange() const;
    // Rows and columns from 1.
    void MergeCells(int ARow, int FirstCol, int LastCol);
    // The table from A1 on; the fixed rows and columns bold.
    void PutGrid(const QVector<QStringList>& Data, int FixedRows, int FixedCols);
    // Texts into row RowNumber from column 1, bold or not; RowNumber always grows by one.
    void PutRow(const QStringList& Texts, int& RowNumber, bool Bold);
    void PutCell(int Row, int Col, const QString& Text, bool Bold);

    struct TCell {
        QString Text;
        bool Bold = false;
    };
    struct TMerge {
        int Row, First, Last;
    };
    // Rows from 0, each the cells from column 0.
    const std::vector<std::vector<TCell>>& Rows() const { return FRows; }
    const std::vector<TMerge>& Merges() const { return FMerges; }

private:
    TExcelWorkbook* FBook;
    std::vector<std::vector<TCell>> FRows;
    std::vector<TMerge> FMerges;
    int FMinCol = -1; // from 0; -1 while nothing was written
    int FMaxCol = -1;
    int FMinRow = -1;
};

class TExcelWorkbook {
public:
    // A new workbook with one worksheet. App is accepted for the callers' sake; nothing is
    // started.
    explicit TExcelWorkbook(TExcelApp* App = nullptr);
    ~TExcelWorkbook();

    // The worksheet at Index; nullptr outside the sheets.
    TExcelSheet* Sheet(int Index);
    int SheetCount() const { return int(FSheets.size()); }
    // The decimal separator number-like texts use; the user's locale by default.
    QChar DecimalSeparator() const { return FDecimal; }
    void SetDecimalSeparator(QChar Value) { FDecimal = Value; }

    // Writes the workbook as FileName, replacing an existing file only once the new one is
    // complete. Only the Open XML workbook (51) is written; another format raises.
    void SaveAs(const QString& FileName, TExcelFileFormat FileFormat = xlfNone);

private:
    std::vector<std::unique_ptr<TExcelSheet>> FSheets;
    QChar FDecimal;
};
