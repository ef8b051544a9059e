#pragma once
// The interactions an interaction search found: the list the interaction view shows, and the
// automatic-search result a contact keeps.

#include "QxCommon/ConstantsU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SysUtilsU.h"

#include <QString>

#include <memory>

namespace appserver
{
class TClientDataSet;
}
class TOrgArea;

// The organisation area of an interaction: one per area name, shared by the rows of a result and
// the copies a contact caches (nothing else owns it).
std::shared_ptr<TOrgArea> InteractionOrgArea(const QString& OrgAreaName);

// The source type of a "contactSourceType" text, ignoring case; an unknown text is cstIVR.
TCSourceType InteractionSourceType(const QString& Text);

// The picture index (into the 14 type pictures) and the type text of an interaction.
struct TInteractionKind {
    int StateIndex = 0;
    QString TypeText;
};
TInteractionKind InteractionKind(TCSourceType Type, const QString& SubContactType,
                                 const QString& WorkItemSource, bool ChatHistoryExists,
                                 const QString& Direction);
// The column the address comes from when "ivCustomerAddressSrv" is empty (empty: none).
QString InteractionAddressColumn(TCSourceType Type);
// The deletion day of the content: "mediaDeleted" 1 with a "yyyymmdd hh:nn:ss" time, else -0.5.
TDateTime InteractionMediaDeleted(const QString& MediaDeleted, const QString& MediaDeletedTime);

class TInteraction : public TQxObject
{
public:
    TInteraction(const QString& DBName, const QString& GuiName);
    TInteraction(const TInteraction& Template, TQxObject* NewOwner = nullptr);

    QString ClassName() const override { return QStringLiteral("TInteraction"); }
    std::unique_ptr<TQxObject> Clone() const override;

    // One row of the search result (the dataset's current row), of the named area.
    static std::unique_ptr<TInteraction> CreateFromCDS(appserver::TClientDataSet& DataSet,
                                                       const QString& OrgAreaName);

    const QString& IvInteractionTimeStart() const { return FIvInteractionTimeStart; }
    bool ChatHistoryExists() const { return FChatHistoryExists; }
    bool DetailsAllowed() const { return FDetailsAllowed; }
    const QString& IvInteractionStatus() const { return FIvInteractionStatus; }
    void SetIvInteractionStatus(const QString& Value) { FIvInteractionStatus = Value; }
    const QString& IvTaskNumber() const { return FIvTaskNumber; }
    const QString& EmailId() const { return FEmailId; }
    const QString& IvCid() const { return FIvCid; }
    const QString& IvAgentName() const { return FIvAgentName; }
    void SetIvAgentName(const QString& Value) { FIvAgentName = Value; }
    int InteractionId() const { return FInteractionId; }
    int StateIndex() const { return FStateIndex; }
    TCSourceType ContactSourceType() const { return FContactSourceType; }
    const QString& ContactSourceTypeText() const { return FContactSourceTypeText; }
    const QString& SubContactType() const { return FSubContactType; }
    const QString& WorkItemSource() const { return FWorkItemSource; }
    const QString& ContentUrl() const { return FContentUrl; }
    const QString& Address() const { return FAddress; }
    int ContactId() const { return FContactId; }
    const QString& EmailSubject() const { return FEmailSubject; }
    // The day the content was deleted; -0.5 (invalid) when it was not.
    TDateTime MediaDeleted() const { return FMediaDeleted; }
    bool ContentDeleted() const { return FMediaDeleted != InvalidMediaDeleted; }
    TOrgArea* InteractionOrgArea() const { return FArea.get(); }
    const std::shared_ptr<TOrgArea>& SharedOrgArea() const { return FArea; }

    static constexpr TDateTime InvalidMediaDeleted = -0.5;

private:
    QString FIvInteractionTimeStart;
    bool FChatHistoryExists = false;
    bool FDetailsAllowed = false;
    QString FIvInteractionStatus;
    QString FIvTaskNumber;
    QString FEmailId;
    QString FIvCid;
    QString FIvAgentName;
    int FInteractionId = 0;
    int FStateIndex = 0;
    TCSourceType FContactSourceType = cstIVR;
    QString FContactSourceTypeText;
    QString FSubContactType;
    QString FWorkItemSource;
    QString FContentUrl;
    QString FAddress;
    int FContactId = 0;
    QString FEmailSubject;
    TDateTime FMediaDeleted = InvalidMediaDeleted;
    std::shared_ptr<TOrgArea> FArea;
};

// What a search's read came to besides its rows.
struct TInteractionReadOutcome {
    enum TKind { Read, ConnectionFailed, TimedOut };
    TKind Kind = Read;
    QString Message; // the server's message of a failed connection
};

// Owns its interactions and keeps them in the order they were added.
class TInteractionList : public TQxObjectList
{
public:
    TInteractionList();
    QString ClassName() const override { return QStringLiteral("TInteractionList"); }
    TInteraction* Interaction(int Index) const { return static_cast<TInteraction*>(Objects(Index)); }

    // Opens DataSet (parameters already set), reads the result code and the count, and with code
    // 0, 4 or above 1000 adds one interaction per row. A remote error of the server ends as
    // ConnectionFailed, "Timeout expired" as TimedOut (Code -1 with both); anything else (a broken
    // link, a fault of this side) raises EQxDatabaseException with the parameters.
    TInteractionReadOutcome FillFromDB(appserver::TClientDataSet& DataSet, int& Code, int& Count,
                                       const QString& OrgArea);
};
