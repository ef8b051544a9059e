#pragma once
// The finder's query: the search box text and the specific search fields turned into conditions
// (field, text, match type), the operator that joins them and a directory named in the text.
// Widget-free; the panel hands in its columns and fields.

#include "agent/core/PeopleFinderU.h"

#include <QList>
#include <QString>

enum TNameOrder { noGivenFirst, noSurnameFirst };

struct TQueryTerm {
    QString Field; // the database name of a person item field
    QString Value;
    TMatchType MatchType = mtBegins;
    bool operator==(const TQueryTerm&) const = default;
};

// A column as the query sees it: its display name, database name and whether it is searchable.
struct TQueryColumn {
    QString DisplayName;
    QString DBName;
    bool Searchable = false;
};

// A specific search field: its field's database name and the edit's text.
struct TQueryFieldText {
    QString DBName;
    QString Text;
};

struct TQueryInput {
    QString Text;
    // An item of the search box's list is chosen: the box gives no terms.
    bool ItemChosen = false;
    TNameOrder NameOrder = noSurnameFirst;
    // The search box's OR search (one word searches every shown searchable column).
    bool OrSearch = true;
    // The shown columns in order (one word under OR search).
    QList<TQueryColumn> VisibleColumns;
    // The offered columns (named terms are matched on their display names).
    QList<TQueryColumn> OfferedColumns;
    // The specific search fields, only while their panel is visible and enabled.
    QList<TQueryFieldText> Fields;
};

struct TFinderQuery {
    QList<TQueryTerm> Terms;
    TLogicOp Op = opOr;
    QString Dir;
    bool HasField(const QString& Field) const;
    bool operator==(const TFinderQuery&) const = default;
};

// "?" contains, ">" ends, "=" equals, "^" in; none: begins with. Removes the prefix it takes.
TMatchType TakeMatchPrefix(QString& Term);

// The query of the box and the fields (the steps of building a query, in order).
TFinderQuery BuildFinderQuery(const TQueryInput& Input);
