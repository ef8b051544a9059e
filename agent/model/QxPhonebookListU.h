#pragma once
// The address books of one scope, or those the server returns for the agent, in the server's
// order. The list owns its books.

#include "agent/model/QxPhonebookRootFolderU.h"

#include "QxCommon/QxObjectListU.h"

class TQxPhonebookList : public TQxObjectList {
public:
    // The books the server returns for the agent (scope ptUser, stamps read).
    TQxPhonebookList();
    // The books of a scope; OrgName is the area's DB name for ptOrgArea, else empty.
    TQxPhonebookList(const QString& OrgName, TPhonebookType AScope);
    QString ClassName() const override { return QStringLiteral("TQxPhonebookList"); }

    TPhonebookType Scope() const { return FScope; }
    // Adds the book and sets its List.
    void AddPhonebook(TQxPhonebookObject* Book);
    // The first book with that id, else nullptr.
    TQxPhonebookRootFolder* FindPhonebook(int PhonebookId) const;
    // True when a book is not visited (scanned from the last).
    bool HasNotVisited() const;
    void SetAllNotVisited();

private:
    void Init();
    TPhonebookType FScope = ptUser;
};
