#pragma once
// The tables, seed data and providers of the session start's look-ups that the agent object reads
// (the login messages). See README.md beside this file.

namespace simappserver {

extern const char* const SimSessionSchema;
extern const char* const SimSessionSeed;

} // namespace simappserver
