#pragma once
// The tables, seed data and providers of the agent model's loaders (areas, domains, services,
// work levels, contact-data names and columns, campaigns). See README.md beside this file.

namespace simappserver {

extern const char* const SimModelSchema;
extern const char* const SimModelSeed;

} // namespace simappserver
