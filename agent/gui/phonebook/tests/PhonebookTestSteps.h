#pragma once
// Steps the address-book window tests share: the information dialogs' texts and the tree's nodes.
#include "gui/dialogs/InformationForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTreeWidget>

namespace phonebooktest
{

// Closes every information dialog.
inline void CloseMessages()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* info = qobject_cast<TInformationFrm*>(w))
            delete info;
}

// The texts of the information dialogs shown now; every dialog is closed after reading.
inline QStringList Messages()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* info = qobject_cast<TInformationFrm*>(w); info && info->isVisible())
            texts << info->memInformation->toPlainText();
    CloseMessages();
    return texts;
}

// The node of Tree at Path ("book/folder/…", by the nodes' texts), or null.
inline QTreeWidgetItem* Node(QTreeWidget* Tree, const QString& Path)
{
    QTreeWidgetItem* at = nullptr;
    for (const QString& part : Path.split(QLatin1Char('/'))) {
        QTreeWidgetItem* next = nullptr;
        const int n = at ? at->childCount() : Tree->topLevelItemCount();
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* c = at ? at->child(i) : Tree->topLevelItem(i);
            if (c->text(0) == part)
                next = c;
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

} // namespace phonebooktest
