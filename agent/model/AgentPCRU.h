#pragma once
// The agent's personal campaign records: outbound campaign records booked for him, each with the
// time from which it is due and his comment. Changing the start time or the comment writes it to
// the application server first; a refusal raises and nothing is stored.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SystemU.h"

#include <memory>

namespace appserver
{
class TClientDataSet;
}

// DB name the campaign's name, GUI name its display name.
class TPCRItem : public TQxObject
{
public:
    TPCRItem(const QString& Campaign, const QString& CampaignGuiName, bool Active, const QString& RecordId,
             const QString& StartTime, const QString& Comment);
    // The current row of a dataset of "OutboundCampaignGetPCRByAgentProvider".
    static TPCRItem* CreateFromCDS(appserver::TClientDataSet& Cds);
    QString ClassName() const override { return QStringLiteral("TPCRItem"); }

    bool Active() const { return FActive; }
    QString RecordId() const { return FRecordId; }
    QString Campaign() const { return DBName(); }
    TDateTime StartTime() const { return FStartTime; }
    QString StartTimeAsString() const { return FStartTimeAsString; }
    QString Comment() const { return FComment; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }

    // Written to the server for the agent user UserName, then stored; EQxDatabaseException when
    // the server refuses (nothing stored).
    void SetStartTime(const QString& UserName, TDateTime Value);
    void SetComment(const QString& UserName, const QString& Value);

private:
    bool FActive = false;
    QString FRecordId;
    QString FStartTimeAsString;
    TDateTime FStartTime = 0;
    QString FComment;
    bool FVisible = true;
};

// The records in the database's order; owns them.
class TPCRList : public TQxObjectList
{
public:
    TPCRList();
    QString ClassName() const override { return QStringLiteral("TPCRList"); }
    static std::unique_ptr<TPCRList> CreateFromDb(const QString& UserName);
    // Frees the records and reads UserName's again; a database failure is logged ("Failed to get
    // PCRs") and ends the reading (what was read stays).
    void FillFromDB(const QString& UserName);
    TPCRItem* Item(int Index) const { return static_cast<TPCRItem*>(Objects(Index)); }
};
