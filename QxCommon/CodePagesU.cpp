#include "QxCommon/CodePagesU.h"
int AnsiCodePage() { return CP_WIN1252; }
bool SetAnsiCodePage(int) { return false; }
bool IsSupportedCodePage(int) { return false; }
QByteArray StringToCodePage(const QString& S, int) { return S.toLatin1(); }
QString CodePageToString(const QByteArray& Bytes, int) { return QString::fromLatin1(Bytes); }
bool CharInCodePage(QChar, int) { return false; }
bool StringInCodePage(const QString&, int) { return false; }
QByteArray StringToLatin1(const QString& S) { return StringToCodePage(S, CP_LATIN1); }
QString Latin1ToString(const QByteArray& Bytes) { return CodePageToString(Bytes, CP_LATIN1); }
bool IsLatin1Char(QChar C) { return CharInCodePage(C, CP_LATIN1); }
bool IsLatin1String(const QString& S) { return StringInCodePage(S, CP_LATIN1); }
QByteArray StringToAnsi(const QString& S) { return StringToCodePage(S, CP_ACP); }
QString AnsiToString(const QByteArray& Bytes) { return CodePageToString(Bytes, CP_ACP); }
bool IsAnsiChar(QChar C) { return CharInCodePage(C, CP_ACP); }
bool IsAnsiString(const QString& S) { return StringInCodePage(S, CP_ACP); }
