#pragma once
// The file types a grid can be exported to, the set this machine writes, and the choice of the
// type a suggested file name and separator propose.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum TDataFileType { ftUnknown, ftAny, ftTabTxt, ftCSV, ftCommaTxt, ftSKV, ftXLS, ftXLSX };
using TDataFileTypeArray = std::vector<TDataFileType>;
// One bit per type ordinal.
using TDataFileTypes = std::uint8_t;
constexpr TDataFileTypes FileTypeBit(TDataFileType T) { return TDataFileTypes(1u << unsigned(T)); }

QString DataFileExt(TDataFileType T);
QString DataFileDescription(TDataFileType T);
// The field separator of a text type; empty for ftAny (the caller's) and the workbook types.
QString DataFileSeparator(TDataFileType T);
// The dialog pattern: "*" for ftAny (a "*.*" would hide names without a dot here), else "*.ext".
QString DataFilePattern(TDataFileType T);
bool IsWorkbookType(TDataFileType T);

// The types this machine writes, computed once: the four text types always, the Open XML
// workbook when the spreadsheet writer is there. The 97-2003 workbook is never written.
TDataFileTypes WritableFileTypes();
// Replaces the cached set (0: compute it again at the next read).
void SetWritableFileTypes(TDataFileTypes Value);

// What the save dialog proposes for a suggested name and separator.
struct TExportProposal {
    QString BaseName;         // the suggested name without its extension
    QString Ext;              // the extension the dialog proposes (no dot); empty for none
    TDataFileType Type = ftAny;
    TDataFileTypeArray TypeMap; // the offered types, in the dialog's filter order
    QStringList Filters;       // "Description (pattern)" per offered type
    int FilterIndex = 1;       // from 1
};
TExportProposal ProposeExport(const QString& FileName, const QString& Separator, TDataFileTypes Offered);

// Name with its extension replaced by (or, without one, extended with) "." + Ext.
QString ReplaceExtension(const QString& Name, const QString& Ext);
