#pragma once
// The text form of a hive, the registry export format: reading it into operations or straight into
// a tree, and writing a tree as a hive file or as the registry editor exports it.
//
// Text form: "Windows Registry Editor Version 5.00" (or "REGEDIT4"), then one "[ROOT\path]"
// section per key with its values: "name"="text", "name"=dword:0000000a, @= for the default
// value, any other type as hex(N): bytes. Read as UTF-8 or as UTF-16LE with a byte-order mark.
// Hive files are written as UTF-8 with LF line ends (readable with the usual tools); exports
// as the registry editor writes them: UTF-16LE with a byte-order mark and CR LF line ends.
// "[-ROOT\path]" and "name"=- delete (import files only).
//
// Whatever the writer puts in a file the reader takes back unchanged: line breaks and NUL in
// value names are written as \n, \r and \0, texts holding them as hex(1)/hex(2) bytes; a key
// name with a line break or NUL fits no section line and cannot be written at all.

#include "platform/registry/RegHive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One line of an import file, in file order.
struct TRegOp {
    enum TKind { okKey, okDeleteKey, okValue, okDeleteValue };
    TKind Kind = okKey;
    QString Root;                // "HKEY_CURRENT_USER"
    QStringList Path;            // below the root
    TRegValue Value;
    int Line = 0;
};

struct TRegParseResult {
    bool Ok = true;
    int ErrorLine = 0;
    QString Error;               // the reason, without file and line
    std::vector<TRegOp> Ops;
};

TRegParseResult ParseRegText(const QByteArray& Bytes);

// The root names the format knows ("HKEY_CURRENT_USER"; "HKCU" and "HKLM" are accepted as
// shorthands); empty for an unknown name.
QString CanonicalRootName(const QString& Name);
// The deepest key the format takes: 512 levels below the root, the system registry's own limit.
// A file with a deeper key is refused, and no deeper key is created.
constexpr int kRegMaxKeyDepth = 512;

// Splits "HKEY_CURRENT_USER\Software\Ixo" into root and path (empty components dropped).
bool SplitRegPath(const QString& Full, QString& Root, QStringList& Path);

// The text form of Node (named by RootName + Path) with all its subkeys. WithHeader writes the
// "Windows Registry Editor Version 5.00" line first.
QByteArray SerializeRegKey(const TRegKeyNode& Node, const QString& RootName,
                           const QStringList& Path, bool WithHeader);

// The text form of a whole hive.
QByteArray SerializeHive(const TRegKeyNode& Root, const QString& RootName);

// The export form of Node (named by RootName + Path) with all its subkeys, as the registry
// editor writes it: UTF-16LE with a byte-order mark, CR LF line ends, the header line, hex
// data wrapped as the editor wraps it.
QByteArray SerializeRegExport(const TRegKeyNode& Node, const QString& RootName,
                              const QStringList& Path);

// Why Node (named by its path) cannot be written to a file: the first key name below it that
// holds a line break or NUL. Empty when every name fits.
QString UnwritableKeyName(const TRegKeyNode& Node, const QString& Name = {});

// Applies one parsed operation to a hive tree (the operation's root is not looked at).
void ApplyRegOp(TRegKeyNode& Root, const TRegOp& Op);

// Builds a hive tree from parsed operations; every section must be of RootName.
bool BuildHive(TRegParseResult Parsed, const QString& RootName, TRegKeyNode& Root,
               int& ErrorLine, QString& Error);

// ParseRegText and BuildHive in one pass, without a list of operations in between (a hive is
// read again on every change another program makes).
bool ReadHive(const QByteArray& Bytes, const QString& RootName, TRegKeyNode& Root,
              int& ErrorLine, QString& Error);
