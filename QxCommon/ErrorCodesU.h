#pragma once
// User texts for the error numbers that the application server's stored procedures return, by
// procedure (or dataset) name. The table is fixed at build time; it is read from any thread.

#include <QString>
#include <QStringList>

#include <initializer_list>

// The user text for error ErrCode of procedure SPName (name compared without regard to case).
// Numbers 1000 and 2000 have texts of their own; unregistered names and numbers beyond a
// procedure's texts still give a text that names the procedure and the number.
QString GetSPErrorText(const QString& SPName, int ErrCode);

// Adds an entry for SPName with Texts, text i standing for error number i + 1. The built-in table
// is registered before the first look-up; an entry added later comes after it.
void RegisterSPErrorTexts(const QString& SPName, const QStringList& Texts);
void RegisterSPErrorTextsForAll(const QStringList& SPNames, const QStringList& Texts);
