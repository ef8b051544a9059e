#pragma once
// The editor's RTF as an HTML 4.01 Transitional document: the HTML part of outgoing mail and the
// panels' "html" save-as. The most frequent font, colour and size of the document and of each
// paragraph are taken as given, and only deviations from them are written as CSS, so plain mail
// gives plain HTML.

#include <QByteArray>
#include <QString>

// Title is the document name the callers pass ("RARUDI"); it is not written. A run or paragraph
// naming a font or colour beyond the tables throws (the editor writes every one it uses).
QString RtfToHtml(const QByteArray& RTF, const QString& Title);
// HTML escapes of a text: "&#N;" above 255 (a surrogate pair is one), a tab as two "&nbsp;", a line feed not after a
// carriage return as "<br />" and a line break.
QString TextToHtml(const QString& Text);
