// The grid frame's export: the save dialog set-up, delimited UTF-8 text and workbooks.
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/SysUtilsU.h"
#include "platform/spreadsheet/ExcelU.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Writes the grid's rows to a file the user picks, as separated text or as a workbook. A menu
// click proposes a name, the dialog settles path and type, and that type decides which of the two
// writers runs. Both start at row 0, so fixed rows are exported too, and both let a row handler
// alter the cell texts first. FTypeMap ties the dialog's filter position to a file type and has to
// be filled before the dialog runs. A failed text export throws, while a spreadsheet error ends in
// a message.
QString Tr(const char* Text) { return QCoreApplication::translate("QxGridFrame", Text); }

// A field of a text line: quoted first when it holds the separator's first character or a
// quote; then CR LF becomes LF and any other control character a blank.
QString EncodeField(const QString& Text, const QString& Separator)
{
    // With a semicolon as separator, a;b becomes "a;b" and 5" becomes "5""". With a tab, a field
    // holding one is quoted first and its tab then turned into a blank; the quotes remain.
    QString T = Text;
    if ((!Separator.isEmpty() && T.contains(Separator[0])) || T.contains(QLatin1Char('"')))
        T = QLatin1Char('"') + T.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    T.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& C : T)
        if (C.unicode() < 32 && C != QLatin1Char('\n'))
            C = QLatin1Char(' ');
    return T;
}

bool HasExtension(const QString& Name) { return !QFileInfo(Name).suffix().isEmpty(); }

} // namespace

int TQxGridFrame::ExportRowCount() const { return Grid->RowCount() - (HasBlankEnding() ? 1 : 0); }

void TQxGridFrame::WriteTextFile(const QString& Name, const QStringList* Header, const QString& Separator,
                                 const TExportRowEvent& CustomRows)
{
    QString Out;
    auto Line = [&](const QString& L) { Out += L + QStringLiteral("\r\n"); };
    Line(QFileInfo(Name).fileName());
    const TFormatSettings& F = FormatSettings();
    Line(FormatDateTime(F.ShortDateFormat + QLatin1Char(' ') + F.LongTimeFormat, ExportClock ? ExportClock() : Now()));
    if (Header) {
        for (const QString& H : *Header)
            Line(H);
        Line(QString());
    }
    const int Cols = Grid->ColCount();
    if (!CustomRows && !FSupCaptions.empty()) {
        QStringList Fields;
        // One field per grid column, empty where no caption starts. With four columns, a semicolon
        // and one caption Total starting at column 2, the line reads ;;Total; and stays aligned
        // with the rows below.
        for (int C = 0; C < Cols; ++C) {
            QString Caption;
            for (const TSuperCaption& S : FSupCaptions)
                if (S.First == C) {
                    Caption = S.Caption;
                    break;
                }
            Fields << EncodeField(Caption, Separator);
        }
        Line(Fields.join(Separator));
    }
    for (int R = 0; R < ExportRowCount(); ++R) {
        QStringList Cells = RowTexts(R);
        // The handler gets the plain texts; encoding comes after it, so quotes and separators it
        // adds are still escaped.
        if (CustomRows)
            CustomRows(this, R, Cells);
        for (QString& C : Cells)
            C = EncodeField(C, Separator);
        Line(Cells.join(Separator));
    }
    // The file is replaced only once the new one is complete.
    QSaveFile File(Name);
    // The first failing step ends the chain. Without a successful commit the temporary file is
    // dropped together with File, and an existing file of that name keeps its content.
    if (!File.open(QIODevice::WriteOnly) || File.write(Out.toUtf8()) < 0 || !File.commit())
        throw EQxException(ClassName(), QStringLiteral("FileExport"),
                           Tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(Name), File.errorString()));
}

bool TQxGridFrame::SendToExcel(const QString& Name, const QStringList* Header, const TExportRowEvent& CustomRows)
{
    // For an empty grid N is 0: the plain branch then writes no grid row, while the branch with a
    // handler still runs once, for row 0.
    const int N = FEmpty ? 0 : ExportRowCount();
    try {
        TExcelWorkbook Book;
        TExcelSheet* Sheet = Book.Sheet(0);
        // Nothing here increments Row, so the loops below rely on PutRow to move it on.
        int Row = 1;
        if (Header)
            Sheet->PutRow(*Header, Row, false);
        if (!CustomRows) {
            if (!FSupCaptions.empty()) {
                QStringList Captions;
                for (int C = 0; C < Grid->ColCount(); ++C)
                    Captions << QString();
                for (const TSuperCaption& S : FSupCaptions)
                    if (S.First >= 0 && S.First < Captions.size() && Captions[S.First].isEmpty())
                        Captions[S.First] = S.Caption;
                const int CaptionRow = Row;
                Sheet->PutRow(Captions, Row, true);
                // First and Last count from 0 and are inclusive, while the sheet counts from 1: a
                // caption over columns 2 to 4 merges sheet columns 3 to 5.
                for (const TSuperCaption& S : FSupCaptions)
                    Sheet->MergeCells(CaptionRow, S.First + 1, S.Last + 1);
            }
            for (int R = 0; R < N; ++R)
                Sheet->PutRow(RowTexts(R), Row, R == 0);
        } else {
            for (int R = 0; R < std::max(1, N); ++R) {
                QStringList Cells = RowTexts(R);
                CustomRows(this, R, Cells);
                Sheet->PutRow(Cells, Row, R == 0);
            }
        }
        // Nothing here keeps an unsaved workbook open: a name without extension gets one.
        Book.SaveAs(HasExtension(Name) ? Name : Name + QStringLiteral(".xlsx"), xlfNone);
        return true;
    } catch (const ESpreadsheetError& E) {
        QxDialogs().ShowInfo(E.Message());
        return false;
    }
}

// Gives the typed name the extension of the chosen type. FilterIndex counts from 1 and FTypeMap
// from 0, so index 3 reads entry 2. An index out of range, the type ftAny or an empty name leaves
// the text alone.
void TQxGridFrame::SaveDialogTypeChange(ISaveDialog& Dialog)
{
    if (Dialog.FilterIndex < 1 || Dialog.FilterIndex > int(FTypeMap.size()))
        return;
    const TDataFileType T = FTypeMap[size_t(Dialog.FilterIndex - 1)];
    if (T == ftAny)
        return;
    const QString Typed = Dialog.TypedName();
    if (Typed.isEmpty())
        return;
    Dialog.SetTypedName(ReplaceExtension(Typed, DataFileExt(T)));
}

void TQxGridFrame::FileExport(const QString& FileName, const QStringList* Header, const QString& Separator,
                              const TExportRowEvent& CustomRows)
{
    if (Grid->ColCount() == 0)
        return;
    const TExportProposal P = ProposeExport(FileName, Separator, WritableFileTypes() | FileTypeBit(ftAny));
    FTypeMap = P.TypeMap;
    std::unique_ptr<ISaveDialog> Dialog = SaveDialogFactory ? SaveDialogFactory() : CreateQtSaveDialog();
    Dialog->Title = Tr("Export");
    Dialog->OverwritePrompt = true;
    Dialog->Filters = P.Filters;
    Dialog->FilterIndex = P.FilterIndex;
    Dialog->FileName = P.BaseName;
    Dialog->DefaultExt = P.Ext;
    // The callbacks hold a plain pointer because the unique_ptr cannot be copied into them; the
    // dialog stays owned by this method.
    ISaveDialog* D = Dialog.get();
    Dialog->OnTypeChange = [this, D] { SaveDialogTypeChange(*D); };
    // A workbook's name always ends in ".xlsx", also when the user typed another extension; the
    // overwrite question then asks about the file that will be written.
    Dialog->OnAccept = [this, D] {
        if (D->FilterIndex >= 1 && D->FilterIndex <= int(FTypeMap.size())
            && IsWorkbookType(FTypeMap[size_t(D->FilterIndex - 1)]))
            SaveDialogTypeChange(*D);
    };

    // The dialog may change the current directory of the process, so it is put back after a normal
    // return and after an exception alike.
    const QString OldDir = QDir::currentPath();
    bool Ok = false;
    try {
        Ok = Dialog->Execute(this);
    } catch (...) {
        QDir::setCurrent(OldDir);
        throw;
    }
    QDir::setCurrent(OldDir);
    if (!Ok)
        return;
    const int Index = Dialog->FilterIndex;
    const TDataFileType Type = Index >= 1 && Index <= int(FTypeMap.size()) ? FTypeMap[size_t(Index - 1)] : ftAny;
    QString Name = Dialog->FileName;
    // Applies the extension rule again to the name the dialog returned. Case is ignored, so A.XLSX
    // stays as it is and A.xls becomes A.xlsx.
    if (IsWorkbookType(Type)) {
        if (QFileInfo(Name).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
            Name = ReplaceExtension(Name, QStringLiteral("xlsx"));
        SendToExcel(Name, Header, CustomRows);
        return;
    }
    // For ftAny the caller's separator counts; if that is empty, as in the call from
    // pmiStdExportClick, a tab is used.
    QString Sep = Type == ftAny ? Separator : DataFileSeparator(Type);
    if (Sep.isEmpty())
        Sep = QStringLiteral("\t");
    WriteTextFile(Name, Header, Sep, CustomRows);
}

void TQxGridFrame::pmiStdExportClick()
{
    if (OnExport) {
        OnExport(this);
        return;
    }
    const TDataFileTypes Offered = WritableFileTypes();
    // Best only shapes the proposed name: xlsx if offered, then xls, then tab-separated text. The
    // user can still choose another type.
    const TDataFileType Best = (Offered & FileTypeBit(ftXLSX)) ? ftXLSX
                               : (Offered & FileTypeBit(ftXLS)) ? ftXLS
                                                                : ftTabTxt;
    FileExport(SanitizeFileName(ExportFileName(), DataFileExt(Best)), nullptr, QString(), OnExportRow);
}
