/*
 * Decides which custom work level to ask for from the state of the service check boxes.
 * LevelToRequest compares the boxes with the level in force through CompareServiceSet and, if they
 * deviate from it, rewrites the personal level to match them. ServiceLoginLevels turns a level
 * into the list of service and login level pairs.
 */
#include "agent/gui/sessionpanels/WorkLevelCoreU.h"

#include "agent/model/WorkLevelU.h"

const std::array<TServiceBoxName, 12> WorkLevelServiceBoxes = {{
    {"cbCallIncInq", "callIncInquiry"},
    {"cbCallIncPush", "callIncPush"},
    {"cbCallIncPull", "callIncPull"},
    {"cbEmailIncPush", "emailIncPush"},
    {"cbEmailIncPull", "emailIncPull"},
    {"cbCallOutPush", "callOutPush"},
    {"cbCallOutPull", "callOutPull"},
    {"cbCallCampPush", "callCampPush"},
    {"cbCallCampPull", "callCampPull"},
    {"cbCallCampDialer", "callCampDialer"},
    {"cbChatIncPush", "chatIncPush"},
    {"cbChatIncPull", "chatIncPull"},
}};

namespace {

// The order in which RebuildPersonalLevel adds the services.
const char* const PersonalOrder[] = {"callIncInquiry", "callIncPush",  "callIncPull",    "callOutPush",
                                     "callOutPull",    "callCampPush", "callCampPull",   "callCampDialer",
                                     "chatIncPush",    "chatIncPull",  "emailIncPush",   "emailIncPull"};
// The same twelve services as PersonalOrder, but with email and chat ahead of the outgoing and
// campaign calls.
const char* const RequestOrder[] = {"callIncInquiry", "callIncPush", "callIncPull",  "emailIncPush",
                                    "emailIncPull",   "chatIncPush", "chatIncPull",  "callOutPush",
                                    "callOutPull",    "callCampPush", "callCampPull", "callCampDialer"};

const TServiceBoxState* Find(const QList<TServiceBoxState>& Boxes, const QString& Service)
{
    for (const TServiceBoxState& b : Boxes)
        if (b.Service == Service)
            return &b;
    return nullptr;
}

} // namespace

// Changed means that some box differs from its login state; Deviates, that such a box also
// disagrees with Current. A ticked box for a logged-out service that Current contains gives
// Changed alone. Without a current level each change deviates.
TServiceSetChange CompareServiceSet(const QList<TServiceBoxState>& Boxes, const TCustomWorkLevel* Current)
{
    TServiceSetChange r;
    for (const TServiceBoxState& b : Boxes) {
        if (b.Checked == b.LoggedIn)
            continue;
        r.Changed = true;
        if (!Current || b.Checked != Current->HasService(b.Service))
            r.Deviates = true;
    }
    // On this level a change counts as a deviation even where the boxes agree with its services.
    if (r.Changed && Current && Current->DBName() == QLatin1String("builtinBorrowed"))
        r.Deviates = true;
    return r;
}

void RebuildPersonalLevel(TCustomWorkLevel& Personal, const QList<TServiceBoxState>& Boxes)
{
    Personal.ClearServices();
    bool queue = false;
    bool inquiry = false;
    for (const char* s : PersonalOrder) {
        const QString service = QLatin1String(s);
        const TServiceBoxState* b = Find(Boxes, service);
        if (!b || !b->Right || !b->Checked)
            continue;
        Personal.AddService(service, 1);
        if (service == QLatin1String("callIncInquiry"))
            inquiry = true;
        else
            queue = true;
    }
    // Any service but callIncInquiry makes it queue: inquiry plus chatIncPush gives wlQueue,
    // inquiry alone wlInquiry, nothing wlPrivate.
    Personal.SetWorkLevel(queue ? wlQueue : inquiry ? wlInquiry : wlPrivate);
}

// Returns all twelve services each time; one without a box or without the right is reported as
// "false".
QList<QPair<QString, QString>> ServiceLoginLevels(const TCustomWorkLevel& Level, const QList<TServiceBoxState>& Boxes)
{
    QList<QPair<QString, QString>> r;
    for (const char* s : RequestOrder) {
        const QString service = QLatin1String(s);
        const TServiceBoxState* b = Find(Boxes, service);
        r.append({service, b && b->Right ? Level.GetServiceLoginLevel(service) : QStringLiteral("false")});
    }
    return r;
}

// Null means that nothing changed, or that the boxes deviate and there is no personal level to
// rewrite.
TCustomWorkLevel* LevelToRequest(const QList<TServiceBoxState>& Boxes, TCustomWorkLevel* Current,
                                 TCustomWorkLevel* Personal)
{
    const TServiceSetChange change = CompareServiceSet(Boxes, Current);
    if (!change.Changed)
        return nullptr;
    if (!change.Deviates)
        return Current;
    if (Personal)
        RebuildPersonalLevel(*Personal, Boxes);
    return Personal;
}
