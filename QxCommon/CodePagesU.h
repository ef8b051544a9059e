#pragma once
// Single-byte code pages: Latin-1 (28591) and the system ANSI code page, a fixed Windows-1252
// table unless configured otherwise. Characters that a code page cannot hold become "?" when
// converting to bytes.

#include <QByteArray>
#include <QChar>
#include <QString>

inline constexpr int CP_ACP = 0;        // the system ANSI code page
inline constexpr int CP_WIN1252 = 1252;
inline constexpr int CP_LATIN1 = 28591;
inline constexpr int CP_UTF8 = 65001;

// The code page that CP_ACP stands for: 1252 unless set. SetAnsiCodePage accepts 1252, 28591,
// 65001 and the single-byte pages read through iconv below (437, 850, 874, 1250-1258, 10000),
// and returns false (leaving the setting) for any other, the double-byte pages among them.
int AnsiCodePage();
bool SetAnsiCodePage(int CodePage);

// True for the code pages SetAnsiCodePage accepts (and CP_ACP).
bool IsSupportedCodePage(int CodePage);

// Conversions in a given code page (CP_ACP for the system ANSI code page). An unsupported code
// page converts as Latin-1, except that CodePageToString also reads the decode-only code pages
// below.
QByteArray StringToCodePage(const QString& S, int CodePage);
QString CodePageToString(const QByteArray& Bytes, int CodePage);
// Whether the code page holds the character (a lone surrogate is never held).
bool CharInCodePage(QChar C, int CodePage);
bool StringInCodePage(const QString& S, int CodePage);

// Code pages that text from outside (RTF font tables, old mail) names and that CodePageToString
// reads through glibc's iconv: 437, 850, 874, 1250-1258, 10000 (Mac Roman), the ISO 8859 parts
// 2-11 and 13-15 (28592-28601, 28603-28605, Windows' numbers) and the double-byte
// 932, 936, 949, 950. Bytes the code page does not define become U+FFFD, one per byte.
bool IsDecodableCodePage(int CodePage);
// Whether the byte starts a two-byte character in the (double-byte) code page.
bool IsLeadByte(int CodePage, unsigned char Byte);

// Shorthands for Latin-1 and the system ANSI code page.
QByteArray StringToLatin1(const QString& S);
QString Latin1ToString(const QByteArray& Bytes);
bool IsLatin1Char(QChar C);
bool IsLatin1String(const QString& S);
QByteArray StringToAnsi(const QString& S);
QString AnsiToString(const QByteArray& Bytes);
bool IsAnsiChar(QChar C);
bool IsAnsiString(const QString& S);
