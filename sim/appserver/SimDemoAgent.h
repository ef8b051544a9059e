#pragma once
// The agents' user ids in the customer attendance systems (the agent mappings a session loads at
// start), and the demo agent: agent1 as the demo shows it (company name, settings, mappings, the
// work levels Private, Queue and Inquiry with Queue the last session's).

namespace simappserver {

// Table and provider, part of every database.
extern const char* const SimAgentMappingSchema;
extern const char* const SimAgentMappingSeed;
// Applied on request (ixo-sim-contactcentre --demo-agent).
extern const char* const SimDemoAgentSeed;

} // namespace simappserver
