#pragma once
// Parses the T-SQL subset into statements. Anything outside the subset is
// refused with the server's "Incorrect syntax near ..." (number 102).
#include "database/tsql/Ast.h"
#include "database/tsql/Token.h"
#include "database/tsql/TsqlError.h"

#include <vector>

namespace tsql {

class Parser {
public:
    // Parses a text of one or more statements (separated by white space or ';').
    static bool parse(const QString& text, std::vector<Statement>* out, TsqlError* err);

private:
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    const Token& peek(int ahead = 0) const;
    const Token& next();
    bool accept(const char* keyword);
    bool acceptOp(const char* op);
    void expect(const char* keyword);
    void expectOp(const char* op);
    [[noreturn]] void failNear(const Token& t) const;

    Statement statement();
    std::unique_ptr<Select> select();
    TableRefPtr tableRef();
    TableRefPtr tablePrimary();
    QString objectName();
    QString optionalAlias();
    ExprPtr expr();
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr predicate();
    ExprPtr additive();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr primary();
    TypeSpec typeSpec();
    bool isReserved(const Token& t) const;

    std::vector<Token> m_t;
    size_t m_i = 0;
    int m_depth = 0;
    int m_operators = 0;
};

} // namespace tsql
