#pragma once
// What the address-book administration window's units share (PhonebookAdminForm.cpp the window,
// its tree and list; PhonebookAdminMarks.cpp the marks, paste and dragging;
// PhonebookAdminCommands.cpp the commands): the items' data roles, the pictures, and the reads of
// the address-book objects. Not for use outside this room.

#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookFolderU.h"
#include "agent/model/QxPhonebookRootFolderU.h"

#include <QIcon>

namespace PhonebookAdminParts
{

// A tree node's or list item's object; whether a mark has put it in the cut state.
constexpr int ObjectRole = Qt::UserRole;
constexpr int CutRole = Qt::UserRole + 1;

enum TImage { imBook, imFolder, imOpenFolder, imEntry, imExport, imDupEntry, imEditEntry, imDelBook, imDelFolder,
              imDelEntry };

// The window's pictures, drawn in code once.
QIcon Image(TImage Which);

inline TQxPhonebookFolder* FolderOf(TQxPhonebookObject* O) { return dynamic_cast<TQxPhonebookFolder*>(O); }
inline bool IsBook(const TQxPhonebookObject* O) { return dynamic_cast<const TQxPhonebookRootFolder*>(O) != nullptr; }

// The display name of an entry's folder (empty for an entry without one, a search result).
inline QString FolderName(const TQxPhonebookEntry* E)
{
    const auto* f = dynamic_cast<const TQxPhonebookFolder*>(E->ParentFolder());
    return f ? f->GuiName() : QString();
}

// Whether Object lies below Folder (in it, or in a folder below it).
inline bool LiesBelow(const TQxPhonebookObject* Object, const TQxPhonebookFolder* Folder)
{
    for (const TQxPhonebookObject* at = Object; at; at = at->ParentFolder())
        if (at->ParentFolder() == Folder)
            return true;
    return false;
}

// The marks of objects about to be freed go with them.
inline void ForgetMarksBelow(TMarkList& Marks, TQxPhonebookFolder* Folder)
{
    for (int i = Marks.Count() - 1; i >= 0; --i)
        if (LiesBelow(Marks.GetItem(i).Object, Folder))
            Marks.Delete(i);
}

} // namespace PhonebookAdminParts
