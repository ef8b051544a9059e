#pragma once
// The agents' personal campaign records: the provider "OutboundCampaignGetPCRByAgentProvider"
// over `outbound_records` (the start time in the database form, the comment), the record's state
// in `outbound_record_states` ("active" or anything else; no row: not active) and the campaigns'
// display names in `outbound_campaigns`, with seed records for agent1.

namespace simappserver
{

extern const char* const SimPCRSchema;
extern const char* const SimPCRSeed;

} // namespace simappserver
