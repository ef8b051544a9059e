#pragma once
// The agent's answer portals (knowledge-base sites searched from the answer-portal panel).

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

class TAnswerPortal : public TQxObject {
public:
    TAnswerPortal(int Id, const QString& Name, const QString& Url);
    QString ClassName() const override { return QStringLiteral("TAnswerPortal"); }
    int ID() const { return FId; }
    const QString& Name() const { return GuiName(); }
    const QString& URL() const { return FUrl; }

private:
    int FId;
    QString FUrl;
};

class TAnswerPortalList : public TQxObjectList {
public:
    TAnswerPortalList();
    QString ClassName() const override { return QStringLiteral("TAnswerPortalList"); }

    // Creates the list and loads the session user's portals.
    static std::unique_ptr<TAnswerPortalList> CreateFromDB();
    // Frees the portals and loads them again; true when at least one was loaded. Database errors
    // propagate.
    bool LoadFromDB();
    // The index of the portal whose id is AnID as a number (0 when it is not one); -1 when none.
    int IndexOfID(const QString& AnID) const;
    TAnswerPortal* GetItem(int Index) const { return static_cast<TAnswerPortal*>(Objects(Index)); }
};
