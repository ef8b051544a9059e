#pragma once
// The interaction history of the simulated server: the columns the interaction view reads, the
// contact data of each interaction, the agents' view permissions, the three providers and their
// result codes, the seed. See README.md beside this file.

#include "sim/appserver/SimMethods.h"

#include <QString>
#include <QVariantMap>

namespace simappserver
{

class TSimAppServerDb;

// Adds the history's columns and tables (run after the base schema).
void CreateInteractionViewSchema(TSimAppServerDb& Db);
// agent1's history, the searchable keys, the descriptions and the providers.
void SeedInteractionView(TSimAppServerDb& Db);

// The interaction search's check: false for other providers. Otherwise Code is the search's
// result code and Sql the query to run (no rows for codes other than 0, 4 and above 1000), with
// its values added to Bind.
bool CheckInteractionProvider(const QString& Provider, TSimCall& Call, QVariantMap& Bind, QString& Sql,
                              int& Code);

// N generated interactions of agent1 (ids from 100000), deterministic, in one statement.
void GenerateInteractions(TSimAppServerDb& Db, int N);

} // namespace simappserver
