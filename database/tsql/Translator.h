#pragma once
// Turns the panel's T-SQL statement texts into SQLite statement texts that give
// the server's results: typing of ISNULL and '+', CONVERT styles, the UPDATE
// alias form, literal assignment, and constant predicates pushed into grouped
// derived tables so that look-ups run on indexes.
#include "database/tsql/Ast.h"
#include "database/tsql/Catalogue.h"
#include "database/tsql/TsqlError.h"

#include <QString>
#include <vector>

namespace tsql {

struct TranslatedStatement {
    QString sql;       // SQLite text, one statement
    ObjectGuard guard; // IF OBJECT_ID(...) guard the caller evaluates first
    bool returnsRows = false;
};

class Translator {
public:
    explicit Translator(const Catalogue& catalogue) : m_catalogue(catalogue) {}

    // Translates a text of one or more statements. False with err (number and
    // message as the server words them) for anything outside the subset.
    bool translate(const QString& tsql, std::vector<TranslatedStatement>* out, TsqlError* err) const;

    // The SQLite texts only, joined by ";\n" (for tools and tests).
    bool translateText(const QString& tsql, QString* sqlite, TsqlError* err) const;

    // Pushing constant predicates into derived tables is on by default; off gives the literal
    // translation (tests compare the two).
    void setPushDown(bool on) { m_pushDown = on; }

private:
    const Catalogue& m_catalogue;
    bool m_pushDown = true;
};

} // namespace tsql
