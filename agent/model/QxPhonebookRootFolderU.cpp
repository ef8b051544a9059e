/*
 * Implements a book as a parentless folder with its own server calls to create, change, copy and
 * delete it. A copy learns its scope and the names already taken through List, the back pointer
 * that AddPhonebook sets, while CreateNew hands its caller a book that is in no list yet.
 */
#include "agent/model/QxPhonebookRootFolderU.h"

#include "agent/model/AppSrvConnU.h"
#include "agent/model/QxPhonebookListU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/SystemU.h"

QString PhonebookTypeToText(TPhonebookType Type)
{
    switch (Type) {
    case ptSystem:
        return QStringLiteral("system");
    case ptOrgArea:
        return QStringLiteral("orgArea");
    case ptUser:
        return QStringLiteral("user");
    }
    throw EConvertError(QStringLiteral("Unknown TPhoneBookType"));
}

TQxPhonebookRootFolder::TQxPhonebookRootFolder(const QString& GuiName, int PhonebookId, int FolderId, int TimeStamp,
                                               bool AnalyzeNumbers)
    : TQxPhonebookFolder(GuiName, PhonebookId, FolderId, nullptr), FTimestamp(TimeStamp),
      FAnalyzeNumbers(AnalyzeNumbers)
{
}

std::unique_ptr<TQxPhonebookRootFolder> TQxPhonebookRootFolder::CreateNew(const QString& OrgName,
                                                                          const QString& GuiName,
                                                                          TPhonebookType PhonebookType,
                                                                          bool AnalyzeNumbers)
{
    // Converted before the server call, so an unknown type throws before a book is created there.
    const QString scope = PhonebookTypeToText(PhonebookType);
    int book = -1, folder = -1;
    PhonebookConn().PhonebookAdd(PhonebookUser(), OrgName, GuiName, scope, book, folder);
    return std::make_unique<TQxPhonebookRootFolder>(GuiName, book, folder, -1, AnalyzeNumbers);
}

void TQxPhonebookRootFolder::SetAnalyzeNumbers(bool Value)
{
    if (Value == FAnalyzeNumbers)
        return;
    // The flag is stored after the call: if the call throws, the old value stays, and setting the
    // same value again is not taken for "no change".
    PhonebookConn().PhonebookChange(PhonebookUser(), FPhonebookId, Value);
    FAnalyzeNumbers = Value;
}

void TQxPhonebookRootFolder::CopyFromTemplate(const TQxObject& Template)
{
    TQxPhonebookFolder::CopyFromTemplate(Template);
    // A template that is a plain folder gives just the folder part; stamp, visited mark and
    // analysis flag keep their values.
    if (const auto* book = dynamic_cast<const TQxPhonebookRootFolder*>(&Template)) {
        FTimestamp = book->FTimestamp;
        FVisited = book->FVisited;
        FAnalyzeNumbers = book->FAnalyzeNumbers;
    }
}

TQxPhonebookObject* TQxPhonebookRootFolder::CopyTo(TQxPhonebookObject*)
{
    auto* list = dynamic_cast<TQxPhonebookList*>(List);
    TStringList names;
    if (List)
        List->AsStrings(names, smGui);
    // The names compared are the GUI names in the list. A book shown as "Sales" starts from "Copy
    // of Sales", and the "(%d)" pattern serves to tell it from a name already there.
    const QString name = UniqueNameInList(QStringLiteral("Copy of %1").arg(GuiName()), names, QStringLiteral("(%d)"));
    // A book that is in no TQxPhonebookList has no scope to ask for, so its copy goes to the user
    // scope.
    const QString scope = PhonebookTypeToText(list ? list->Scope() : ptUser);
    int book = -1, folder = -1;
    PhonebookConn().PhonebookCopy(PhonebookUser(), FPhonebookId, name, scope, book, folder);
    auto* copy = new TQxPhonebookRootFolder(name, book, folder, -1, FAnalyzeNumbers);
    // AddPhonebook rather than Add, so that the copy gets its List and can itself be copied within
    // the same scope.
    if (list)
        list->AddPhonebook(copy);
    return copy;
}

// The object is not freed here because the list owns it; freeing it as well would destroy it
// twice.
void TQxPhonebookRootFolder::Delete() { PhonebookConn().PhonebookDel(PhonebookUser(), FPhonebookId); }

// A book is the top of its tree and has no parent folder, so every destination is refused.
bool TQxPhonebookRootFolder::IsLegalMove(const TQxPhonebookObject*) const { return false; }
