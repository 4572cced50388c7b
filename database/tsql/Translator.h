#pragma once
// Turns the panel's T-SQL statement texts into SQLite statement texts that give
// the server's results: typing of ISNULL and '+', CONVERT styles, the UPDATE
// alias form, literal assignment, and constant predicates pushed into grouped
// derived tables so that look-ups run on indexes.
#include "database/tsql/Ast.h"
#include "database/tsql/Catalogue.h"
#include "database/tsql/Token.h"
#include "database/tsql/TsqlError.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tsql {

// A value bound to "?n" of a translated statement (n = its index + 1): the text's literal of that ordinal.
struct Parameter {
    // Real: a decimal, bound as its text and read by SQLite; NumberText: an unquoted number written as text.
    enum Mode { Text, Integer, Real, NumberText };
    int literal = 0;
    Mode mode = Text;
};

// The SQLite value a parameter takes for its literal as written in the text.
struct BoundValue {
    enum Type { Text, Integer };
    Type type = Text;
    QByteArray text; // UTF-8
    qint64 integer = 0;
};
BoundValue boundValue(const Parameter& p, const QString& literal);

struct TranslatedStatement {
    QString sql;       // SQLite text, one statement
    ObjectGuard guard; // IF OBJECT_ID(...) guard the caller evaluates first
    bool returnsRows = false;
    std::vector<Parameter> parameters; // empty unless translated with parameters
};

class Translator {
public:
    explicit Translator(const Catalogue& catalogue) : m_catalogue(catalogue) {}

    // Translates a text of one or more statements. False with err (number and
    // message as the server words them) for anything outside the subset.
    bool translate(const QString& tsql, std::vector<TranslatedStatement>* out, TsqlError* err) const;

    // The SQLite texts only, joined by ";\n" (for tools and tests).
    bool translateText(const QString& tsql, QString* sqlite, TsqlError* err) const;

    // Translates the lexer's tokens with the literals that are plain values written as parameters,
    // so that one prepared statement serves every text of the same shape (Lexer::shape). pinned
    // receives the ordinals of the literals whose values the translation depends on (sorted, unique):
    // the translation holds for another text of the same shape only when those values are equal.
    bool translateWithParameters(std::vector<Token> tokens, std::vector<TranslatedStatement>* out,
                                 std::vector<int>* pinned, TsqlError* err) const;

    // Pushing constant predicates into derived tables is on by default; off gives the literal
    // translation (tests compare the two).
    void setPushDown(bool on) { m_pushDown = on; }

private:
    const Catalogue& m_catalogue;
    bool m_pushDown = true;
};

} // namespace tsql
