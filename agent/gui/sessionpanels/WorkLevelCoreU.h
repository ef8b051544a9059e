#pragma once
// What the work-level panel decides without its widgets: whether the boxes changed the agent's
// service set and whether the new set deviates from the current custom work level, the personal
// level rebuilt from the boxes, and the services' login levels the request sends.

#include "QxCommon/AgentConstantsU.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>

class TCustomWorkLevel;

// The panel's twelve boxes in their order on the panel: box name and service.
struct TServiceBoxName {
    const char* Box;
    const char* Service;
};
extern const std::array<TServiceBoxName, 12> WorkLevelServiceBoxes;

// One box as the panel shows it.
struct TServiceBoxState {
    QString Service;
    bool Checked = false;
    bool LoggedIn = false; // the agent's flag for the service
    bool Right = false;    // the agent may execute the service
};

struct TServiceSetChange {
    bool Changed = false;
    bool Deviates = false;
};

// Boxes in panel order. Without a current level (none yet, or the initial one) a changed set
// deviates: there is no configured level to request.
TServiceSetChange CompareServiceSet(const QList<TServiceBoxState>& Boxes, const TCustomWorkLevel* Current);

// Clears Personal's services and adds, in the personal order, each checked service the agent may
// execute with all domains used; its base level follows (queue, else inquiry, else private).
void RebuildPersonalLevel(TCustomWorkLevel& Personal, const QList<TServiceBoxState>& Boxes);

// The request's service list in its order: the level's login level for a service the agent may
// execute, else "false".
QList<QPair<QString, QString>> ServiceLoginLevels(const TCustomWorkLevel& Level, const QList<TServiceBoxState>& Boxes);

// The level to request for the boxes (null: nothing to send). A deviating set rebuilds Personal
// and requests it; a changed one requests Current.
TCustomWorkLevel* LevelToRequest(const QList<TServiceBoxState>& Boxes, TCustomWorkLevel* Current,
                                 TCustomWorkLevel* Personal);
