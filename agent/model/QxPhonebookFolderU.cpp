/*
 * Holds an address-book folder with its subfolders and entries, loaded from the server on the
 * first GetContent and kept until RefreshContent. The folder owns its children and deletes them
 * itself, so a child deleted elsewhere must first be taken out of its list. Changes go to the
 * server first and then to the local tree. A load that brings one object more than MaxObjects
 * drops the last one and makes GetContent return false.
 */
#include "agent/model/QxPhonebookFolderU.h"

#include "agent/model/AppSrvConnU.h"
#include "agent/model/QxPhonebookEntryU.h"

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/ClassesU.h"

namespace {

TQxPhonebookFolder* AsFolder(TQxPhonebookObject* O) { return dynamic_cast<TQxPhonebookFolder*>(O); }

} // namespace

TQxPhonebookFolder::TQxPhonebookFolder(const QString& GuiName, int PhonebookId, int FolderId,
                                       TQxPhonebookFolder* ParentFolder)
    : TQxPhonebookObject(GuiName, PhonebookId, ParentFolder), FContents(std::make_unique<TQxObjectList>()),
      FFolderId(FolderId)
{
    FContents->SetSorted(true);
    FContents->SetDuplicates(dupAccept);
}

TQxPhonebookFolder::~TQxPhonebookFolder() { FreeContents(); }

void TQxPhonebookFolder::FreeContents()
{
    // Runs backwards so that extraction does not shift the items still to visit, and takes each
    // child out before deleting it so the list never holds a dead pointer. Deleting a subfolder
    // frees its own contents the same way.
    for (int i = FContents->Count() - 1; i >= 0; --i) {
        TQxObject* o = FContents->Objects(i);
        FContents->ExtractByIndex(i);
        delete o;
    }
}

TQxPhonebookFolder* TQxPhonebookFolder::CreateNew(const QString& GuiName, TQxPhonebookFolder* ParentFolder)
{
    int id = -1;
    PhonebookConn().PhonebookAddFolder(PhonebookUser(), GuiName, ParentFolder->FolderId(), id);
    auto* folder = new TQxPhonebookFolder(GuiName, ParentFolder->PhonebookId(), id, ParentFolder);
    ParentFolder->Add(folder);
    return folder;
}

void TQxPhonebookFolder::FetchContent()
{
    appserver::TClientDataSet& ds = PhonebookConn().PhonebookGetFolderContent(PhonebookUser(), FFolderId);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int folder = int(ds.FieldByName(QStringLiteral("folder_id")).AsInteger());
        // A non-zero folder_id marks a subfolder: 12 builds folder 12, while 0 with entry_id 7
        // builds entry 7. The entry's constructor adds itself to this folder; the folder's does
        // not, hence the explicit Add.
        if (folder != 0)
            Add(new TQxPhonebookFolder(ds.FieldByName(QStringLiteral("gui_description")).AsString(), FPhonebookId,
                                       folder, this));
        else
            new TQxPhonebookEntry(this, int(ds.FieldByName(QStringLiteral("entry_id")).AsInteger()),
                                  ds.FieldByName(QStringLiteral("sn")).AsString(),
                                  ds.FieldByName(QStringLiteral("givenName")).AsString(),
                                  ds.FieldByName(QStringLiteral("uid")).AsString());
    }
    ds.Close();
    FHasFetchedFromDB = true;
}

bool TQxPhonebookFolder::Trim()
{
    // FCount keeps the count from before the cut. If the limit were 100, 101 children would leave
    // 100 in the list but FCount at 101, so later GetContent calls still return false without a
    // new fetch.
    FCount = FContents->Count();
    if (FCount == MaxObjects + 1)
        delete FContents->ExtractByIndex(MaxObjects);
    return FCount != MaxObjects + 1;
}

bool TQxPhonebookFolder::GetContent()
{
    if (!FHasFetchedFromDB) {
        FetchContent();
        return Trim();
    }
    return FCount != MaxObjects + 1;
}

void TQxPhonebookFolder::RefreshContent()
{
    // FetchContent only appends, so the old children go first; pointers to them are invalid from
    // here on.
    FreeContents();
    FHasFetchedFromDB = false;
    FetchContent();
    Trim();
}

void TQxPhonebookFolder::Add(TQxPhonebookObject* EntryOrFolder) { FContents->Add(EntryOrFolder); }

void TQxPhonebookFolder::Remove(TQxPhonebookObject* EntryOrFolder) { FContents->Remove(EntryOrFolder); }

void TQxPhonebookFolder::Rename(const QString& GuiName)
{
    // Changes the local object only; Change tells the server first. The folder leaves its parent's
    // list while the name changes, so that it is sorted in again under the new one.
    auto* parent = AsFolder(FParent);
    if (parent)
        parent->Remove(this);
    SetGuiName(GuiName);
    SetDBName(GuiName);
    if (parent)
        parent->Add(this);
}

void TQxPhonebookFolder::Change(const QString& GuiName)
{
    PhonebookConn().PhonebookChangeFolder(PhonebookUser(), GuiName, FFolderId);
    Rename(GuiName);
}

TQxPhonebookObject* TQxPhonebookFolder::CopyTo(TQxPhonebookObject* Destination)
{
    auto* dest = AsFolder(Destination);
    // The new name is made unique among the destination's children held locally; "Sales" starts as
    // "Copy of Sales".
    const std::unique_ptr<TStringList> names = dest->Contents().AsStrings(smGui);
    const QString name = UniqueNameInList(QStringLiteral("Copy of %1").arg(GuiName()), *names, QStringLiteral("(%d)"));
    int id = -1;
    PhonebookConn().PhonebookCopyFolder(PhonebookUser(), FFolderId, dest->FolderId(), name, id);
    auto* copy = new TQxPhonebookFolder(name, dest->PhonebookId(), id, dest);
    dest->Add(copy);
    return copy;
}

void TQxPhonebookFolder::MoveTo(TQxPhonebookObject* Destination)
{
    auto* dest = AsFolder(Destination);
    PhonebookConn().PhonebookMoveFolder(PhonebookUser(), FFolderId, dest->FolderId());
    if (auto* from = AsFolder(FParent))
        from->Remove(this);
    FParent = dest;
    dest->Add(this);
}

void TQxPhonebookFolder::Delete()
{
    PhonebookConn().PhonebookDelFolder(PhonebookUser(), FFolderId);
    if (auto* parent = AsFolder(FParent))
        parent->Remove(this);
    delete this;
}

// Moving A into A/B/C walks C, B, A and gives false at A. The match is by folder id, so a second
// object for the same folder is caught as well.
bool TQxPhonebookFolder::IsLegalMove(const TQxPhonebookObject* Destination) const
{
    const auto* dest = dynamic_cast<const TQxPhonebookFolder*>(Destination);
    if (!dest || dest == this || dest == FParent)
        return false;
    // Not below itself: the destination's chain of parents up to its book.
    for (const TQxPhonebookObject* at = dest; at; at = at->ParentFolder())
        if (const auto* f = dynamic_cast<const TQxPhonebookFolder*>(at); f && f->FolderId() == FFolderId)
            return false;
    return true;
}
