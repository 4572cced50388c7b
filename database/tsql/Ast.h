#pragma once
// Syntax tree of the T-SQL subset that the panel's statements use.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tsql {

// Static type of an expression, as the server would type it.
enum class SqlType {
    Unknown, // untyped (NULL literal, a column without a declared type)
    Int,
    Real, // float and numeric/decimal
    Text,
    DateTime,
};

// A target type of CAST/CONVERT.
struct TypeSpec {
    QString name;    // lower case: varchar, char, nvarchar, nchar, int, bigint, decimal, ...
    int length = -1; // char/varchar length; -1 when not given, -2 for (MAX)
    int scale = -1;  // decimal scale; -1 when not given
    SqlType type() const;
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
struct Select;

enum class ExprKind {
    Null,
    Number,   // text: the literal as written
    String,   // text: the value
    Column,   // qualifier.text
    Star,     // * or qualifier.*
    Unary,    // text: "-", "+", "NOT"; args[0]
    Binary,   // text: operator ("+", "=", "AND", ...); args[0], args[1]
    Function, // text: name in upper case; args; distinct for COUNT(DISTINCT x)
    Case,     // hasOperand: args[0] is the operand; then WHEN/THEN pairs; hasElse: last is ELSE
    Cast,     // CAST(args[0] AS typeSpec)
    Convert,  // CONVERT(typeSpec, args[0] [, style])
    IsNull,   // args[0] IS [NOT] NULL; negated
    Like,     // args[0] [NOT] LIKE args[1]
    In,       // args[0] [NOT] IN (args[1..])
    Between,  // args[0] [NOT] BETWEEN args[1] AND args[2]
};

struct Expr {
    ExprKind kind = ExprKind::Null;
    QString text;
    QString qualifier;
    bool national = false;
    bool negated = false;
    bool distinct = false;
    bool hasOperand = false;
    bool hasElse = false;
    bool parenthesised = false;
    TypeSpec typeSpec;
    int style = -1;
    int pos = 0;
    QString collate;  // COLLATE added by the rewrite (never parsed)
    int literal = -1; // String/Number: the token's literal ordinal when it may be a bound value
    std::vector<ExprPtr> args;

    ExprPtr clone() const;
};

struct SelectItem {
    ExprPtr expr;
    QString alias; // empty when none
    bool hasAlias = false;
};

// A table source: a base table or a derived table, possibly joined.
struct TableRef;
using TableRefPtr = std::unique_ptr<TableRef>;

enum class JoinType { None, Inner, Left, Right, Cross };

struct TableRef {
    // Leaf: table or derived table. Join: left, right, on.
    bool isJoin = false;
    QString table;                   // base table name (leaf)
    std::unique_ptr<Select> derived; // derived table (leaf)
    QString alias;
    JoinType join = JoinType::None;
    TableRefPtr left, right;
    ExprPtr on;
    int pos = 0;

    // The name other parts of the statement use: alias, else the table name.
    QString exposedName() const { return alias.isEmpty() ? table : alias; }
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct Select {
    bool distinct = false;
    ExprPtr top; // TOP n
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from; // comma-separated sources
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
    int pos = 0;
};

struct Assignment {
    QString qualifier;
    QString column;
    ExprPtr value;
    int pos = 0;
};

enum class StatementKind { Select, Insert, Update, Delete };

// IF OBJECT_ID(N'name', N'type') IS [NOT] NULL <statement>
struct ObjectGuard {
    bool present = false;
    QString objectName;         // as written, e.g. TEMPDB..##TEMP_REAL_LOT
    QString objectType;         // e.g. U; empty when not given
    bool runWhenMissing = true; // IS NULL
};

struct Statement {
    StatementKind kind = StatementKind::Select;
    ObjectGuard guard;
    std::unique_ptr<Select> select; // SELECT, or the source of INSERT ... SELECT
    // INSERT / UPDATE / DELETE
    QString table;                            // target as written (UPDATE: may be an alias of a FROM source)
    QStringList columns;                      // INSERT column list
    std::vector<std::vector<ExprPtr>> values; // INSERT ... VALUES rows
    std::vector<Assignment> assignments;      // UPDATE SET
    std::vector<TableRefPtr> from;            // UPDATE/DELETE ... FROM
    ExprPtr where;
    int pos = 0;
};

} // namespace tsql
