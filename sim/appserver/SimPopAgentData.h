#pragma once
// A second seeded agent, "pop1", whose client settings turn the screen-pop moments, the
// interaction view, the information guide and the answer portal on. See README.md beside this file.

namespace simappserver {

class TSimAppServerDb;

// Adds pop1 once: a copy of agent1's model rows (areas, work levels, functions, presence, quick
// texts, portals, login messages, settings) under the name pop1, then its own settings.
void SeedPopAgent(TSimAppServerDb& Db);

} // namespace simappserver
