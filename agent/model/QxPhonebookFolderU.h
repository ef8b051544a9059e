#pragma once
// An address-book folder: its sub-folders and entries (owned, sorted by display text, duplicates
// kept), read once from the server when first asked for.

#include "agent/model/QxPhonebookObjectU.h"

#include <memory>

class TQxPhonebookFolder : public TQxPhonebookObject {
public:
    // A folder whose contents are not read yet; not added to the parent.
    TQxPhonebookFolder(const QString& GuiName, int PhonebookId, int FolderId, TQxPhonebookFolder* ParentFolder);
    // Frees the contents.
    ~TQxPhonebookFolder() override;
    // Creates the folder on the server under the parent and adds it to the parent's contents.
    static TQxPhonebookFolder* CreateNew(const QString& GuiName, TQxPhonebookFolder* ParentFolder);
    QString ClassName() const override { return QStringLiteral("TQxPhonebookFolder"); }

    int FolderId() const { return FFolderId; }
    TQxObjectList& Contents() const { return *FContents; }
    // Reads the contents once. False when the server holds more than the folder shows (200): the
    // 201st object read is dropped; the answer repeats until RefreshContent.
    virtual bool GetContent();
    // Frees the contents and reads them again (with the same rule).
    virtual void RefreshContent();
    void Add(TQxPhonebookObject* EntryOrFolder);
    // Takes the object out without freeing it.
    void Remove(TQxPhonebookObject* EntryOrFolder);
    // Renames on the server, then here.
    void Change(const QString& GuiName);

    TQxPhonebookObject* CopyTo(TQxPhonebookObject* Destination) override;
    void Delete() override;
    bool IsLegalMove(const TQxPhonebookObject* Destination) const override;
    void MoveTo(TQxPhonebookObject* Destination) override;

    // The most objects a folder shows; the server is asked for one more.
    static constexpr int MaxObjects = 200;

protected:
    void SetFolderId(int Value) { FFolderId = Value; }
    // The folder's key in its parent follows its name.
    void Rename(const QString& GuiName);

private:
    void FetchContent();
    void FreeContents();
    // Keeps the stored count and drops the object past the limit.
    bool Trim();

    std::unique_ptr<TQxObjectList> FContents;
    int FCount = 0;
    int FFolderId = -1;
};
