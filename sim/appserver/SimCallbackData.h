#pragma once
// What agent1 schedules call-backs with: static outgoing call domains of its area (the routes),
// one outgoing domain of another kind, the "Errand" value set holding "999" (the reschedule's
// errand) and an "Entrance" value set, and the call-back descriptions of the keys the schedule
// panel shows.

namespace simappserver {

extern const char* const SimCallbackSeed;

} // namespace simappserver
