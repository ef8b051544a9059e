/*
 * Each helper tries QPlainTextEdit, then QTextEdit with qobject_cast, because the two classes
 * share no base with document, cursor or paste calls. A null or other widget gets a null document,
 * a null cursor or no paste.
 */
#pragma once
// The editors the writing aids work on: a QPlainTextEdit or a QTextEdit, reached alike.

#include <QPlainTextEdit>
#include <QTextEdit>

namespace writing {

inline QTextDocument* DocumentOf(QWidget* E)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(E))
        return p->document();
    if (auto* t = qobject_cast<QTextEdit*>(E))
        return t->document();
    return nullptr;
}

// The cursor returned is a copy: moving it changes nothing on screen until SetCursorOf hands it
// back.
inline QTextCursor CursorOf(QWidget* E)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(E))
        return p->textCursor();
    if (auto* t = qobject_cast<QTextEdit*>(E))
        return t->textCursor();
    return QTextCursor();
}

inline void SetCursorOf(QWidget* E, const QTextCursor& C)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(E))
        p->setTextCursor(C);
    else if (auto* t = qobject_cast<QTextEdit*>(E))
        t->setTextCursor(C);
}

// The rectangle of the character at Pos, in the editor's viewport.
inline QRect CharRectOf(QWidget* E, int Pos)
{
    // A scratch cursor, so the user's caret and selection stay put; E must be one of the two
    // editors.
    QTextCursor c(DocumentOf(E));
    c.setPosition(Pos);
    if (auto* p = qobject_cast<QPlainTextEdit*>(E))
        return p->cursorRect(c);
    if (auto* t = qobject_cast<QTextEdit*>(E))
        return t->cursorRect(c);
    return QRect();
}

inline QWidget* ViewportOf(QWidget* E)
{
    if (auto* a = qobject_cast<QAbstractScrollArea*>(E))
        return a->viewport();
    return E;
}

inline void PasteInto(QWidget* E)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(E))
        p->paste();
    else if (auto* t = qobject_cast<QTextEdit*>(E))
        t->paste();
}

} // namespace writing
