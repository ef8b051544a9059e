/*
 * Maps export types to their extension, description, separator and dialog pattern, and turns a
 * suggested file name and separator into a save dialog proposal. The lookups are switches on the
 * type, and ProposeExport uses them both to recognise the name's extension and to build the filter
 * list. The shared state is the cached set of writable types, filled at the first read or by
 * SetWritableFileTypes. ProposeExport does not read that cache: its caller passes the offered set
 * in.
 */
#include "gui/dialogs/DataFileTypeU.h"

#include "platform/spreadsheet/ExcelU.h"

#include <QCoreApplication>

#include <atomic>

namespace {

// Zero means "not computed yet", so a real set needs at least one bit. Two threads may both find
// zero and both compute; each then stores a whole set.
std::atomic<TDataFileTypes> GWritable{0};

QString Tr(const char* Text) { return QCoreApplication::translate("DataFileType", Text); }

// The extension of a name: the text after its last point, when no folder separator or drive
// colon follows that point.
int ExtensionDot(const QString& Name)
{
    // Scanning from the end finds the last point first: "a.tar.gz" gives 5, while "dir.x/name"
    // meets the slash first and gives -1.
    for (int I = int(Name.size()) - 1; I >= 0; --I) {
        const QChar C = Name[I];
        if (C == QLatin1Char('.'))
            return I;
        if (C == QLatin1Char('/') || C == QLatin1Char('\\') || C == QLatin1Char(':'))
            return -1;
    }
    return -1;
}

} // namespace

QString DataFileExt(TDataFileType T)
{
    switch (T) {
    case ftTabTxt:
    case ftCommaTxt:
        return QStringLiteral("txt");
    case ftCSV:
        return QStringLiteral("csv");
    case ftSKV:
        return QStringLiteral("skv");
    case ftXLS:
        return QStringLiteral("xls");
    case ftXLSX:
        return QStringLiteral("xlsx");
    default:
        return QString();
    }
}

QString DataFileDescription(TDataFileType T)
{
    switch (T) {
    case ftAny:
        return Tr("[Any]");
    case ftTabTxt:
        return Tr("Tab separated values");
    case ftCSV:
    case ftCommaTxt:
        return Tr("Comma separated values");
    case ftSKV:
        return Tr("Semicolon separated values");
    case ftXLS:
        return Tr("Excel file");
    case ftXLSX:
        return Tr("Excel workbook (Open XML)");
    default:
        return QString();
    }
}

QString DataFileSeparator(TDataFileType T)
{
    switch (T) {
    case ftTabTxt:
        return QStringLiteral("\t");
    case ftCSV:
    case ftCommaTxt:
        return QStringLiteral(",");
    case ftSKV:
        return QStringLiteral(";");
    default:
        return QString();
    }
}

QString DataFilePattern(TDataFileType T)
{
    return T == ftAny ? QStringLiteral("*") : QStringLiteral("*.") + DataFileExt(T);
}

bool IsWorkbookType(TDataFileType T) { return T == ftXLS || T == ftXLSX; }

TDataFileTypes WritableFileTypes()
{
    TDataFileTypes V = GWritable.load();
    if (V == 0) {
        V = FileTypeBit(ftTabTxt) | FileTypeBit(ftCSV) | FileTypeBit(ftCommaTxt) | FileTypeBit(ftSKV);
        // The Open XML bit needs both answers, and the second question is not asked when the first
        // says no.
        if (TExcelApp::Installed() && TExcelApp::CanHandleXLSX())
            V |= FileTypeBit(ftXLSX);
        GWritable.store(V);
    }
    return V;
}

void SetWritableFileTypes(TDataFileTypes Value) { GWritable.store(Value); }

QString ReplaceExtension(const QString& Name, const QString& Ext)
{
    const int Dot = ExtensionDot(Name);
    // A trailing point counts as an empty extension, so "name." with "txt" becomes "name.txt" and
    // not "name..txt".
    return (Dot >= 0 ? Name.left(Dot) : Name) + QLatin1Char('.') + Ext;
}

TExportProposal ProposeExport(const QString& FileName, const QString& Separator, TDataFileTypes Offered)
{
    TExportProposal P;
    const int Dot = ExtensionDot(FileName);
    QString Ext = Dot >= 0 ? FileName.mid(Dot + 1) : QString();
    P.BaseName = Dot >= 0 ? FileName.left(Dot) : FileName;
    auto IsOffered = [&](TDataFileType T) { return (Offered & FileTypeBit(T)) != 0; };

    P.Type = ftAny;
    if (!Ext.isEmpty())
        for (int T = ftTabTxt; T <= ftXLSX; ++T)
            if (DataFileExt(TDataFileType(T)).compare(Ext, Qt::CaseInsensitive) == 0) {
                // The first match must win: "txt" belongs to both ftTabTxt and ftCommaTxt, and an
                // extension alone therefore proposes the tab type.
                P.Type = TDataFileType(T);
                break;
            }
    // A suggested 97-2003 workbook becomes an Open XML one where that is written, so users
    // still get a workbook.
    if (P.Type == ftXLS && !IsOffered(ftXLS) && IsOffered(ftXLSX)) {
        P.Type = ftXLSX;
        // The extension moves with the type, or the proposal would pair the new workbook type with
        // "xls".
        Ext = DataFileExt(ftXLSX);
    }
    // A workbook nobody offers falls back to tab separated text. Clearing Ext lets the final
    // choice below take "txt" from the type.
    if (IsWorkbookType(P.Type) && !IsOffered(P.Type)) {
        P.Type = ftTabTxt;
        Ext.clear();
    }
    // Reached with no extension or an unknown one, which is kept: "log.dat" with ";" proposes
    // ftSKV and still the extension "dat". Another separator, such as "|", leaves ftAny.
    if (P.Type == ftAny) {
        if (Separator == QLatin1String("\t"))
            P.Type = ftTabTxt;
        else if (Separator == QLatin1String(";"))
            P.Type = ftSKV;
        else if (Separator == QLatin1String(","))
            P.Type = ftCSV;
        else if (Separator.isEmpty())
            P.Type = IsOffered(ftXLSX) ? ftXLSX : IsOffered(ftXLS) ? ftXLS : ftTabTxt;
    }
    P.Ext = !Ext.isEmpty() ? Ext : DataFileExt(P.Type);
    for (int T = ftAny; T <= ftXLSX; ++T)
        if (IsOffered(TDataFileType(T))) {
            // TypeMap and Filters grow together, so filter number N, counted from 1, belongs to
            // TypeMap[N - 1]. FilterIndex is the size just after the push for the same reason.
            P.TypeMap.push_back(TDataFileType(T));
            P.Filters << QStringLiteral("%1 (%2)").arg(DataFileDescription(TDataFileType(T)),
                                                       DataFilePattern(TDataFileType(T)));
            if (T == P.Type)
                P.FilterIndex = int(P.TypeMap.size());
        }
    return P;
}
