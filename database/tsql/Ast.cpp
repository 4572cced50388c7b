#include "database/tsql/Ast.h"

namespace tsql {

SqlType TypeSpec::type() const {
    static const QStringList text = {QStringLiteral("char"),  QStringLiteral("varchar"),
                                     QStringLiteral("nchar"), QStringLiteral("nvarchar"),
                                     QStringLiteral("text"),  QStringLiteral("ntext")};
    static const QStringList integer = {QStringLiteral("int"), QStringLiteral("bigint"),
                                        QStringLiteral("smallint"), QStringLiteral("tinyint"),
                                        QStringLiteral("bit")};
    static const QStringList real = {QStringLiteral("float"),   QStringLiteral("real"),
                                     QStringLiteral("decimal"), QStringLiteral("numeric"),
                                     QStringLiteral("money"),   QStringLiteral("smallmoney")};
    if (text.contains(name))
        return SqlType::Text;
    if (integer.contains(name))
        return SqlType::Int;
    if (real.contains(name))
        return SqlType::Real;
    if (name == QLatin1String("datetime"))
        return SqlType::DateTime;
    return SqlType::Unknown;
}

ExprPtr Expr::clone() const {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->text = text;
    e->qualifier = qualifier;
    e->national = national;
    e->negated = negated;
    e->distinct = distinct;
    e->hasOperand = hasOperand;
    e->hasElse = hasElse;
    e->parenthesised = parenthesised;
    e->typeSpec = typeSpec;
    e->style = style;
    e->pos = pos;
    e->collate = collate;
    e->literal = literal;
    for (const auto& a : args)
        e->args.push_back(a ? a->clone() : nullptr);
    return e;
}

} // namespace tsql
