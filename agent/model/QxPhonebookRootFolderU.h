#pragma once
// One address book, represented by its main folder: a scope, a change stamp, a visited mark for
// callers that merge lists, and whether its numbers are dialled with number analysis.

#include "agent/model/QxPhonebookFolderU.h"

#include <memory>

enum TPhonebookType { ptSystem, ptOrgArea, ptUser };

// "system", "orgArea", "user"; EConvertError "Unknown TPhoneBookType" for anything else.
QString PhonebookTypeToText(TPhonebookType Type);

class TQxPhonebookRootFolder : public TQxPhonebookFolder {
public:
    TQxPhonebookRootFolder(const QString& GuiName, int PhonebookId, int FolderId, int TimeStamp, bool AnalyzeNumbers);
    // Creates the book on the server (ids and stamp -1 until then); added to no list.
    static std::unique_ptr<TQxPhonebookRootFolder> CreateNew(const QString& OrgName, const QString& GuiName,
                                                             TPhonebookType PhonebookType, bool AnalyzeNumbers);
    QString ClassName() const override { return QStringLiteral("TQxPhonebookRootFolder"); }

    bool Visited() const { return FVisited; }
    void SetVisited(bool Value) { FVisited = Value; }
    bool AnalyzeNumbers() const { return FAnalyzeNumbers; }
    // Sent to the server only when it changes.
    void SetAnalyzeNumbers(bool Value);
    int Timestamp() const { return FTimestamp; }

    // A template that is a book gives its stamp, visited mark and analysis flag too.
    void CopyFromTemplate(const TQxObject& Template) override;

    // A copy within the book's own list (Destination is not used), named "Copy of %s" made unique
    // there; returned in that list.
    TQxPhonebookObject* CopyTo(TQxPhonebookObject* Destination) override;
    // Deletes on the server; the book stays in its list and is not freed.
    void Delete() override;
    bool IsLegalMove(const TQxPhonebookObject* Destination) const override;

private:
    int FTimestamp = -1;
    bool FVisited = false;
    bool FAnalyzeNumbers = false;
};
