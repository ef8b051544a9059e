#pragma once
// What the units of the log share (LogU.cpp: the module logs; LogMasterU.cpp: the master logger;
// LogSideFileU.cpp: the side file). Not for use outside them.
#include <QString>

namespace qxlog {

// The logging folder of the current user's settings, as a local path. Never called with a
// logger lock held: creating a store may write settings and log.
QString CurrentUserLogFolder();
// The running program's file name without its folder and extension.
QString ExecutableBaseName();
// A name from outside (the agent's or the system user's) made fit to be part of a file name.
QString SafeNamePart(const QString& Name);

// The side file: a small INI file (UTF-8, CR LF) in which the logs keep the name of each module's
// current file for the next start. Section and key names match without regard to letter case.
QString IniRead(const QString& FileName, const QString& Section, const QString& Key, const QString& Default);
void IniWrite(const QString& FileName, const QString& Section, const QString& Key, const QString& Value);
void IniEraseSection(const QString& FileName, const QString& Section);

} // namespace qxlog
