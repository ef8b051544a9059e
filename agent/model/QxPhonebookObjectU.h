#pragma once
// The address books' objects: the base of books, folders and entries. Every change goes to the
// application server first, on the calling (GUI) thread; the local objects change only after the
// call succeeded, so a failure (an exception to the caller) leaves the tree as it was. The model
// shows no messages.

#include "QxCommon/QxObjectU.h"

class TQxObjectList;
class TAppSrvConn;

class TQxPhonebookObject : public TQxObject {
public:
    // Value empty, DB and GUI name GuiName, no area, status new.
    TQxPhonebookObject(const QString& GuiName, int PhonebookId, TQxPhonebookObject* AParent);
    QString ClassName() const override { return QStringLiteral("TQxPhonebookObject"); }

    TQxPhonebookObject* ParentFolder() const { return FParent; }
    void SetParentFolder(TQxPhonebookObject* Value) { FParent = Value; }
    int PhonebookId() const { return FPhonebookId; }
    void SetPhonebookId(int Value) { FPhonebookId = Value; }
    bool HasFetchedFromDB() const { return FHasFetchedFromDB; }

    // A copy in Destination (a folder), made on the server; the caller does not own it (it is in
    // the destination's contents, or for a book in the book's list).
    virtual TQxPhonebookObject* CopyTo(TQxPhonebookObject* Destination) = 0;
    // Deletes on the server. Entries and folders leave their folder and are freed (the object is
    // gone on return); a book stays in its list and is freed by its owner.
    virtual void Delete() = 0;
    virtual bool IsLegalMove(const TQxPhonebookObject* Destination) const;
    virtual void MoveTo(TQxPhonebookObject* Destination) = 0;

    // For a book only: the list that holds it.
    TQxObjectList* List = nullptr;

protected:
    TQxPhonebookObject* FParent = nullptr;
    bool FHasFetchedFromDB = false;
    int FPhonebookId = -1;
};

// The application-server connection and the logged-in agent's name every call carries.
TAppSrvConn& PhonebookConn();
QString PhonebookUser();
