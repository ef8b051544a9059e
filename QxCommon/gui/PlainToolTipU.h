#pragma once
// Texts from data as tool tips.
#include <QString>

// A text from data (a mail's subject, a customer's name, a note) as a tool tip shows it: as typed
// (what looks like markup is not read as such), its line breaks (CR LF, LF CR, CR or LF) and blanks
// kept, its long lines wrapped within the screen. A tool tip reads a plain text as markup when it
// looks like it, and wraps a plain one only once it is wider than the whole screen; escaped in a
// paragraph that keeps blanks and breaks yet wraps, it reads as typed, about 80 characters a line.
QString PlainToolTipText(const QString& Text);
