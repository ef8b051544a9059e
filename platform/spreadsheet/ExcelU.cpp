/*
 * Holds sheets of text cells in memory and writes them as an .xlsx workbook through libxlsxwriter.
 * PutCell, PutRow and PutGrid fill FRows, whose rows may differ in length, and widen the used
 * range; MergeCells only notes the request. SaveAs settles the format, builds the file under a
 * temporary name with WriteSheet doing each sheet, and renames it over the destination. Only then
 * does ExcelNumber decide whether a text is stored as a number. Callers count rows and columns
 * from 1, the storage counts from 0, and failures raise ESpreadsheetError.
 */
#include "platform/spreadsheet/ExcelU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// What the workbook format holds.
constexpr int MaxRows = 1048576;
constexpr int MaxCols = 16384;
constexpr int MaxTextLength = 32767; // characters
// A double gives back any decimal number of up to 15 significant digits unchanged; a longer one,
// such as a 16-digit card number, could come back altered and stays text.
constexpr int MaxSignificantDigits = 15;

[[noreturn]] void Fail(const QString& What, lxw_error Error)
{
    throw ESpreadsheetError(QStringLiteral("%1: %2").arg(What, QString::fromUtf8(lxw_strerror(Error))));
}

// Row and Col count from 0 as in the storage, so 0 and 0 are reported as A1.
void Check(lxw_error Error, const char* What, int Row, int Col)
{
    if (Error != LXW_NO_ERROR)
        Fail(QStringLiteral("%1 %2").arg(QLatin1String(What), ExcelCellName(Row + 1, Col + 1)), Error);
}

// A text as the workbook stores it: at most MaxTextLength characters (a longer one would lose
// the cell), and a literal "_xHHHH_" kept literal by escaping its underscore, since readers
// decode that form as a character.
QByteArray CellText(const QString& Text)
{
    QString T = Text;
    if (T.size() > MaxTextLength) {
        // A surrogate pair is one character in two units, so cutting by size could split it. A
        // text of 20000 such pairs has 40000 units but stays whole, as its characters are within
        // the limit.
        int Units = 0;
        for (int Chars = 0; Chars < MaxTextLength && Units < T.size(); ++Chars)
            Units += (T[Units].isHighSurrogate() && Units + 1 < T.size()) ? 2 : 1;
        T.truncate(Units);
    }
    if (T.contains(QLatin1String("_x"))) {
        // "_x000D_" becomes "_x005F_x000D_": a reader decodes the first part to an underscore and
        // shows the original text.
        static const QRegularExpression Escaped(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        T.replace(Escaped, QStringLiteral("_x005F_\\1"));
    }
    return T.toUtf8();
}

} // namespace

// ---- pure functions -----------------------------------------------------------------------

TExcelFileFormat TExcelApp::ExtToFileFormat(const QString& Ext)
{
    // The match is exact, with the dot and in lower case: ".XLSX" gives xlfNone.
    if (Ext == QLatin1String(".xls"))
        return xlfXLS;
    if (Ext == QLatin1String(".xlsx"))
        return xlfXLSX;
    return xlfNone;
}

// A definite Format wins over the name; only xlfNone goes by the extension, whatever its case. An
// unknown or missing extension gives 51, the one number SaveAs accepts.
int ExcelFileFormatNumber(TExcelFileFormat Format, const QString& FileName)
{
    switch (Format) {
    case xlfXLS:
        return 56;
    case xlfCSV:
        return 23;
    case xlfText:
        return -4158;
    case xlfHTML:
        return 44;
    case xlfXLSX:
        return 51;
    case xlfNone:
        break;
    }
    const QString Ext = QFileInfo(FileName).suffix().toLower();
    if (Ext == QLatin1String("xls"))
        return 56;
    if (Ext == QLatin1String("txt"))
        return -4158;
    if (Ext == QLatin1String("csv"))
        return 23;
    if (Ext == QLatin1String("htm") || Ext == QLatin1String("html"))
        return 44;
    return 51;
}

// Letters stand for 1 to 26 with no zero, hence the Col - 1 in both places. Column 28 gives 27 %
// 26 = 1, a B, then continues with 27 / 26 = 1, an A in front: "AB". Zero or less gives an empty
// name.
QString ExcelColumnName(int Col)
{
    QString S;
    for (; Col > 0; Col = (Col - 1) / 26)
        S.prepend(QChar('A' + (Col - 1) % 26));
    return S;
}

QString ExcelCellName(int Row, int Col) { return ExcelColumnName(Col) + QString::number(Row); }

// Accepts only an optional minus, digits, and optionally the separator with more digits. Spaces, a
// plus sign, grouping and exponents make it text, so "1e5" is not turned into 100000. Value is not
// touched when the form does not fit.
bool ExcelNumber(const QString& Text, QChar DecimalSeparator, double& Value)
{
    const int N = Text.size();
    int I = 0;
    if (I < N && Text[I] == QLatin1Char('-'))
        ++I;
    const int IntStart = I;
    while (I < N && Text[I] >= QLatin1Char('0') && Text[I] <= QLatin1Char('9'))
        ++I;
    const int IntDigits = I - IntStart;
    // A single 0 may lead, as in "0" or "0.5", but "007" stays text, because as a number it would
    // lose its zeros.
    if (IntDigits == 0 || (IntDigits > 1 && Text[IntStart] == QLatin1Char('0')))
        return false;
    int FracDigits = 0;
    if (I < N && Text[I] == DecimalSeparator) {
        ++I;
        const int FracStart = I;
        while (I < N && Text[I] >= QLatin1Char('0') && Text[I] <= QLatin1Char('9'))
            ++I;
        FracDigits = I - FracStart;
        if (FracDigits == 0)
            return false;
    }
    if (I != N)
        return false;
    // Significant digits: all of them less the zeros in front.
    int Leading = 0;
    // "0.0012" has 1 + 4 digits and 3 leading zeros, which leaves 2 significant ones. Zeros at the
    // end do count.
    for (int K = IntStart; K < N && (Text[K] == QLatin1Char('0') || Text[K] == DecimalSeparator); ++K)
        if (Text[K] == QLatin1Char('0'))
            ++Leading;
    if (IntDigits + FracDigits - Leading > MaxSignificantDigits)
        return false;
    QString C = Text;
    if (FracDigits > 0)
        C[IntStart + IntDigits] = QLatin1Char('.');
    bool Ok = false;
    Value = C.toDouble(&Ok);
    return Ok;
}

// ---- the sheet ----------------------------------------------------------------------------

QRect TExcelSheet::UsedRange() const
{
    // A negative FMinRow means that no cell has been put yet.
    if (FMinRow < 0)
        return QRect();
    // Columns run along x and rows along y, both from 1. With only B3 filled, FRows holds 3 rows
    // and the result is column 2, row 3, width 1 and height 1.
    return QRect(FMinCol + 1, FMinRow + 1, FMaxCol - FMinCol + 1, int(FRows.size()) - FMinRow);
}

// Covers columns of one row. Nothing is checked here; WriteSheet drops ranges that are too narrow
// or overlap.
void TExcelSheet::MergeCells(int ARow, int FirstCol, int LastCol)
{
    FMerges.push_back(TMerge{ARow - 1, FirstCol - 1, LastCol - 1});
}

void TExcelSheet::PutCell(int Row, int Col, const QString& Text, bool Bold)
{
    // Checked before the resizing below, so a bad position neither indexes out of range nor
    // allocates a huge sheet.
    if (Row < 1 || Row > MaxRows || Col < 1 || Col > MaxCols)
        throw ESpreadsheetError(QStringLiteral("Cell %1 lies outside the worksheet (at most %2 rows and %3 columns)")
                                    .arg(QStringLiteral("(%1, %2)").arg(Row).arg(Col))
                                    .arg(MaxRows)
                                    .arg(MaxCols));
    const int R = Row - 1, C = Col - 1;
    if (int(FRows.size()) <= R)
        FRows.resize(R + 1);
    auto& Cells = FRows[R];
    if (int(Cells.size()) <= C)
        Cells.resize(C + 1);
    Cells[C] = TCell{Text, Bold};
    // The negative start value has to be replaced, not compared, or std::min would keep it for
    // ever.
    FMinRow = FMinRow < 0 ? R : std::min(FMinRow, R);
    FMinCol = FMinCol < 0 ? C : std::min(FMinCol, C);
    FMaxCol = std::max(FMaxCol, C);
}

void TExcelSheet::PutRow(const QStringList& Texts, int& RowNumber, bool Bold)
{
    if (!Texts.isEmpty()) {
        // PutCell is called just for its exception, so both ways in raise the same message;
        // RowNumber is not advanced then.
        if (RowNumber < 1 || RowNumber > MaxRows)
            PutCell(RowNumber, 1, QString(), Bold); // raises
        auto& Row = [&]() -> std::vector<TCell>& {
            if (int(FRows.size()) < RowNumber)
                FRows.resize(RowNumber);
            return FRows[RowNumber - 1];
        }();
        if (Texts.size() > MaxCols)
            PutCell(RowNumber, int(Texts.size()), QString(), Bold); // raises
        // Only ever widens the row, so cells to the right of a shorter list keep their contents.
        Row.resize(std::max<size_t>(Row.size(), size_t(Texts.size())));
        for (int C = 0; C < Texts.size(); ++C)
            Row[C] = TCell{Texts[C], Bold};
        FMinRow = FMinRow < 0 ? RowNumber - 1 : std::min(FMinRow, RowNumber - 1);
        FMinCol = 0;
        FMaxCol = std::max(FMaxCol, int(Texts.size()) - 1);
    }
    // An empty list advances the number too, which leaves a blank row.
    ++RowNumber;
}

// Starts at A1 and makes a cell bold when it lies in a fixed row or a fixed column. Rows of Data
// may differ in length; cells past the end of a short one are left as they are.
void TExcelSheet::PutGrid(const QVector<QStringList>& Data, int FixedRows, int FixedCols)
{
    for (int R = 0; R < Data.size(); ++R) {
        const QStringList& Texts = Data[R];
        for (int C = 0; C < Texts.size(); ++C)
            PutCell(R + 1, C + 1, Texts[C], R < FixedRows || C < FixedCols);
    }
}

// ---- the workbook -------------------------------------------------------------------------

TExcelWorkbook::TExcelWorkbook(TExcelApp*) : FDecimal(QLocale().decimalPoint().at(0))
{
    // Sheet(0) thus exists from the start. The decimal separator is taken from the default locale
    // at construction, so a later change of locale does not affect this workbook.
    FSheets.push_back(std::make_unique<TExcelSheet>(this));
}

TExcelWorkbook::~TExcelWorkbook() = default;

// Index counts from 0, unlike rows and columns. The sheet remains owned by the workbook.
TExcelSheet* TExcelWorkbook::Sheet(int Index)
{
    if (Index < 0 || Index >= int(FSheets.size()))
        return nullptr;
    return FSheets[Index].get();
}

namespace {

// workbook_close is also what frees the workbook, so it runs even when an exception ends SaveAs
// early; the file it may write then is the temporary one, which is removed afterwards.
struct TWorkbookCloser {
    void operator()(lxw_workbook* W) const
    {
        if (W)
            workbook_close(W);
    }
};

void WriteSheet(lxw_worksheet* Ws, lxw_format* Bold, const TExcelSheet& Sheet, QChar Decimal)
{
    // Merges first: a merge writes blanks over its range, the cell texts then go on top. A
    // merge of one cell is no merge; one overlapping an earlier merge would damage the file.
    std::vector<TExcelSheet::TMerge> Done;
    for (const auto& M : Sheet.Merges()) {
        if (M.Last <= M.First)
            continue;
        // Columns 0 to 2 and 2 to 4 share column 2 and overlap; 0 to 2 and 3 to 4 do not, since 3
        // <= 2 fails. The earlier merge wins.
        const bool Overlaps = std::any_of(Done.begin(), Done.end(), [&](const TExcelSheet::TMerge& D) {
            return D.Row == M.Row && M.First <= D.Last && D.First <= M.Last;
        });
        if (Overlaps)
            continue;
        const auto& Rows = Sheet.Rows();
        // The range takes its format from its first cell, and the bounds are tested because a
        // merge may name a row or column that was never filled.
        const bool IsBold = M.Row < int(Rows.size()) && M.First < int(Rows[M.Row].size())
            && Rows[M.Row][M.First].Bold;
        Check(worksheet_merge_range(Ws, lxw_row_t(M.Row), lxw_col_t(M.First), lxw_row_t(M.Row),
                                    lxw_col_t(M.Last), "", IsBold ? Bold : nullptr),
              "Cannot merge the cells from", M.Row, M.First);
        Done.push_back(M);
    }
    const auto& Rows = Sheet.Rows();
    for (int R = 0; R < int(Rows.size()); ++R) {
        const auto& Cells = Rows[R];
        for (int C = 0; C < int(Cells.size()); ++C) {
            const TExcelSheet::TCell& Cell = Cells[C];
            if (Cell.Text.isEmpty()) {
                // An empty bold cell is written to carry its format. An empty plain one is
                // skipped, which also leaves the blanks of a merge alone.
                if (Cell.Bold)
                    Check(worksheet_write_blank(Ws, lxw_row_t(R), lxw_col_t(C), Bold), "Cannot write cell", R, C);
                continue;
            }
            lxw_format* F = Cell.Bold ? Bold : nullptr;
            double Number = 0;
            if (ExcelNumber(Cell.Text, Decimal, Number))
                Check(worksheet_write_number(Ws, lxw_row_t(R), lxw_col_t(C), Number, F), "Cannot write cell", R, C);
            else
                Check(worksheet_write_string(Ws, lxw_row_t(R), lxw_col_t(C), CellText(Cell.Text).constData(), F),
                      "Cannot write cell", R, C);
        }
    }
}

} // namespace

void TExcelWorkbook::SaveAs(const QString& FileName, TExcelFileFormat FileFormat)
{
    // Settled before anything touches the disk: xlfNone with "a.xls" gives 56 and is refused here.
    const int Number = ExcelFileFormatNumber(FileFormat, FileName);
    if (Number != 51)
        throw ESpreadsheetError(
            QStringLiteral("Cannot save as format %1: only Excel workbooks (.xlsx) are written").arg(Number));
    // The workbook is written beside its destination and renamed over it once complete, so a
    // failed save leaves an existing file whole.
    const QFileInfo Target(FileName);
    // Made in the destination's folder because a rename works only within one file system. Removal
    // is left to the catch block below, not to the destructor of Reserve.
    QTemporaryFile Reserve(Target.absolutePath() + QStringLiteral("/.~XXXXXX.xlsx"));
    Reserve.setAutoRemove(false);
    if (!Reserve.open())
        throw ESpreadsheetError(QStringLiteral("Cannot create a file in %1: %2")
                                    .arg(QDir::toNativeSeparators(Target.absolutePath()), Reserve.errorString()));
    const QString Temp = Reserve.fileName();
    // Only the reserved name is needed from here on; the library opens the file again by that
    // name.
    Reserve.close();
    try {
        std::unique_ptr<lxw_workbook, TWorkbookCloser> Wb(workbook_new(QFile::encodeName(Temp).constData()));
        if (!Wb)
            throw ESpreadsheetError(QStringLiteral("Cannot create workbook %1").arg(QDir::toNativeSeparators(Temp)));
        lxw_format* Bold = workbook_add_format(Wb.get());
        if (!Bold)
            throw ESpreadsheetError(QStringLiteral("Cannot create the bold format"));
        format_set_bold(Bold);
        for (const auto& Sheet : FSheets) {
            lxw_worksheet* Ws = workbook_add_worksheet(Wb.get(), nullptr);
            if (!Ws)
                throw ESpreadsheetError(QStringLiteral("Cannot add a worksheet"));
            WriteSheet(Ws, Bold, *Sheet, FDecimal);
        }
        // The library writes the file during the close, so a full disk shows up only here.
        // Releasing first keeps the closer from closing a second time.
        const lxw_error Closed = workbook_close(Wb.release());
        if (Closed != LXW_NO_ERROR)
            Fail(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(FileName)), Closed);
        // The temporary file was made private; the workbook gets the usual permissions.
        QFile::setPermissions(Temp, Target.exists() ? Target.permissions()
                                                    : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Has to follow the close, when the contents are complete; an existing destination is
        // replaced in one step.
        if (std::rename(QFile::encodeName(Temp).constData(), QFile::encodeName(FileName).constData()) != 0)
            throw ESpreadsheetError(QStringLiteral("Cannot replace %1: %2")
                                        .arg(QDir::toNativeSeparators(FileName), QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        // Wb has been destroyed by now, so nothing writes to the temporary file any more.
        QFile::remove(Temp);
        throw;
    }
}
