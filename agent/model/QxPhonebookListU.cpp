/*
 * Builds lists of address books from datasets the application server returns. Both constructors
 * run Init, record the scope, fetch a dataset for the logged-in agent and pass it to AddBooks,
 * which makes one book per row. Books enter through AddPhonebook, whose back pointer lets a book
 * find its list again when it is copied.
 */
#include "agent/model/QxPhonebookListU.h"

#include "agent/model/AppSrvConnU.h"

namespace {

// Builds the books of an open dataset; Stamped: the rows carry last_changed.
void AddBooks(TQxPhonebookList& List, appserver::TClientDataSet& Ds, bool Stamped)
{
    // Without stamps a book gets -1, as a newly created or copied book does. Number analysis is on
    // for any value above 0.
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        List.AddPhonebook(new TQxPhonebookRootFolder(
            Ds.FieldByName(QStringLiteral("gui_description")).AsString(),
            int(Ds.FieldByName(QStringLiteral("phonebook_id")).AsInteger()),
            int(Ds.FieldByName(QStringLiteral("folder_id")).AsInteger()),
            Stamped ? int(Ds.FieldByName(QStringLiteral("last_changed")).AsInteger()) : -1,
            Ds.FieldByName(QStringLiteral("analyze_phone_number")).AsInteger() > 0));
    Ds.Close();
}

} // namespace

void TQxPhonebookList::Init()
{
    // Runs before the first book is added: unsorted keeps the server's row order, and books with
    // equal names may stand side by side.
    SetSorted(false);
    SetDuplicates(dupAccept);
    SetOwnsObjects(true);
}

TQxPhonebookList::TQxPhonebookList()
{
    Init();
    FScope = ptUser;
    AddBooks(*this, PhonebookConn().PhonebookGetByCurrent(PhonebookUser()), true);
}

TQxPhonebookList::TQxPhonebookList(const QString& OrgName, TPhonebookType AScope)
{
    Init();
    FScope = AScope;
    const QString scope = PhonebookTypeToText(AScope);
    AddBooks(*this, PhonebookConn().PhonebookGetByScope(PhonebookUser(), OrgName, scope), false);
}

void TQxPhonebookList::AddPhonebook(TQxPhonebookObject* Book)
{
    Book->List = this;
    Add(Book);
}

TQxPhonebookRootFolder* TQxPhonebookList::FindPhonebook(int PhonebookId) const
{
    // The cast is needed because AddPhonebook accepts any phonebook object; one that is not a book
    // is passed over.
    for (TQxObject* o : *this)
        if (auto* book = dynamic_cast<TQxPhonebookRootFolder*>(o); book && book->PhonebookId() == PhonebookId)
            return book;
    return nullptr;
}

bool TQxPhonebookList::HasNotVisited() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (auto* book = dynamic_cast<TQxPhonebookRootFolder*>(Objects(i)); book && !book->Visited())
            return true;
    return false;
}

void TQxPhonebookList::SetAllNotVisited()
{
    for (TQxObject* o : *this)
        if (auto* book = dynamic_cast<TQxPhonebookRootFolder*>(o))
            book->SetVisited(false);
}
