#pragma once
// The rules of the embedded browser that need no engine: the names of HTTP status codes, the
// bytes of post data and header texts, and which URLs a page may load.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// The name of an HTTP status code shown on a failed load: "HTTP_STATUS_NOT_FOUND" for 404, and so
// on for 400-415, 449 and 500-505; any other code "Unknown error".
QString HttpStatusName(int Code);

// Text as bytes, one byte per character (Latin-1). A character above U+00FF does not fit a byte:
// it becomes "?" and a debug entry names the function that passed it.
QByteArray WebBytes(const QString& Text, const QString& Function);

// Header text ("Name: value" lines, ended by CR, LF or both in any order) as name and value
// pairs; lines without a colon or without a name are dropped.
QList<QPair<QByteArray, QByteArray>> ParseHeaderText(const QByteArray& Text);

// The URL a panel navigates to: the text trimmed, read tolerantly as a browser reads an address
// (blanks, "|", quotes, braces and a lone "%" kept as characters and encoded when sent).
QUrl WebPanelUrl(const QString& Text);

// Whether a panel or the program's browser window loads Url: http, https and about:blank only.
bool IsWebPanelUrl(const QUrl& Url);
