#pragma once
// The waiting lists' columns for the agent model's loaders: one domain's columns, the merged
// list's columns and its keys per contact source type. See README.md beside this file.

namespace simappserver {

extern const char* const SimWaitingListSchema;
extern const char* const SimWaitingListSeed;

} // namespace simappserver
