#pragma once
// What the passes (Pass*.cpp) share: reading bound column references, conjuncts and sources.
// Internal to the rewrites.
#include "database/tsql/Passes.h"

namespace tsql {

// A bound column reference as the passes read it.
struct ColumnRef {
    int source = -1; // in the scope of the select it was bound in
    QString column;  // declared name
    SqlType type = SqlType::Unknown;
    QString collation;   // BINARY, NOCASE, ...
    bool stored = false; // a column of a stored table
};
// False unless e is a bound column reference.
bool columnRef(const Expr* e, ColumnRef* out);
// Whether two references name the same column of the same source.
bool sameColumn(const ColumnRef& a, const ColumnRef& b);
// Text in a collation that NOCASE equality implies (BINARY or NOCASE), or not text at all.
bool plainCollation(const ColumnRef& c);

// Top-level AND conjuncts of a condition.
void conjuncts(Expr* e, std::vector<Expr*>* out);
// Which sources lie under a FROM subtree.
void sourceIndexes(const TableRef* r, std::vector<int>* out);
bool hasAggregate(const Expr* e);
// A select item's name: its alias, or a column's name.
QString itemName(const SelectItem& item);

// The item of derived table d named column (lower case) when a condition on it may be added inside
// d: a stored column that is a GROUP BY key (or any stored column when d neither groups nor
// aggregates), text only in BINARY or NOCASE. target is that column, in d's scope.
bool filterableItem(const Select& d, const QString& column, const Expr** item, ColumnRef* target);

// Adds a bound condition to a select's WHERE as one more AND term.
void addToWhere(Select& s, ExprPtr condition);

} // namespace tsql
