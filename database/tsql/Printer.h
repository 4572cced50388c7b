#pragma once
// Writes a bound and rewritten statement as SQLite text. It decides nothing: the binder chose every
// conversion, collation and literal kept in the text, the rewrites chose every added node; the printer
// only spells them, with the helper functions of Functions.cpp.
#include "database/tsql/Ast.h"
#include "database/tsql/Translator.h"

#include <vector>

namespace tsql {

class Printer {
public:
    // With parameters, each value literal is written "?n" and listed in parameters(), numbered in the
    // order the text first shows it (a literal a rewrite copied keeps its number).
    explicit Printer(bool parameters) : m_parameterised(parameters) {}

    QString statement(const Statement& st);
    const std::vector<Parameter>& parameters() const { return m_parameters; }

private:
    // Each part appends to m_out, in the order of the text.
    void select(const Select& s, bool topLevel);
    void tableRef(const TableRef& r);
    // The expression with the COLLATE a rewrite added.
    void expr(const Expr& e);
    // The expression as its parent uses it: with the binder's conversion.
    void used(const Expr& e);
    void bare(const Expr& e);
    void function(const Expr& e);
    void cast(const Expr& e);
    // Comma-separated, each as its parent uses it.
    void list(const std::vector<ExprPtr>& args, size_t from = 0);
    // The literal as a parameter ("?n") when it may be one, else its inline SQLite text.
    void literal(const Expr& e, Parameter::Mode mode, const QString& inlineSql);

    bool m_parameterised;
    std::vector<Parameter> m_parameters;
    QString m_out;
};

} // namespace tsql
