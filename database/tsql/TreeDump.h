#pragma once
// A readable dump of a bound and rewritten statement, one node per line, indented by depth: what
// each name was bound to, each value's type (SQL Server's declared type where known, collation),
// the conversions the binder chose, which literals become parameters, and the nodes each rewrite
// added. For tests and for the benchmark's --plans; the format is for people, not for parsing.
#include "database/tsql/Ast.h"

#include <QString>

namespace tsql {

QString dumpTree(const Statement& st);

} // namespace tsql
