#include "database/tsql/Binder.h"

#include "database/tsql/Failure.h"
#include "database/tsql/Literals.h"

#include <QHash>

#include <functional>

namespace tsql {

namespace {

const QString kNocase = QStringLiteral("NOCASE");
const QString kBinary = QStringLiteral("BINARY");

QString predicateWord(const Expr& e) {
    switch (e.kind) {
    case ExprKind::IsNull:
        return QStringLiteral("IS");
    case ExprKind::Like:
        return QStringLiteral("LIKE");
    case ExprKind::In:
    case ExprKind::InSelect:
        return QStringLiteral("IN");
    case ExprKind::Between:
        return QStringLiteral("BETWEEN");
    default:
        return e.text;
    }
}

// A stored column's type as its references have it.
ValueType columnType(const ColumnInfo& c) {
    ValueType t;
    t.kind = c.type;
    t.declared = c.server;
    t.decimal = TableInfo::isDecimal(c);
    t.collation = c.collation.isEmpty() ? kBinary : c.collation;
    return t;
}

// SQL Server's type of a number literal: int or bigint, numeric(p,s) for a decimal or a longer
// integer, float with an exponent.
DataType numberType(const QString& literal) {
    DataType t;
    if (literal.contains(QLatin1Char('e')) || literal.contains(QLatin1Char('E'))) {
        t.name = QStringLiteral("float");
        return t;
    }
    if (isIntegerLiteral(literal)) {
        const QString n = normaliseNumber(literal);
        if (n.size() < 10 || (n.size() == 10 && n <= QLatin1String("2147483647"))) {
            t.name = QStringLiteral("int");
        } else if (fitsInt64(n)) {
            t.name = QStringLiteral("bigint");
        } else {
            t.name = QStringLiteral("numeric");
            t.precision = int(n.size());
            t.scale = 0;
        }
        return t;
    }
    const int point = int(literal.indexOf(QLatin1Char('.')));
    const QString whole = normaliseNumber(literal.left(point));
    const int scale = int(literal.size()) - point - 1;
    const int digits = (whole == QLatin1String("0") || whole.isEmpty() ? 0 : int(whole.size())) + scale;
    t.name = QStringLiteral("numeric");
    t.precision = qMax(digits, qMax(scale, 1));
    t.scale = scale;
    return t;
}

// The declared type of a CAST or CONVERT target.
DataType targetType(const TypeSpec& ts) {
    DataType t;
    t.name = ts.name;
    if (ts.name == QLatin1String("decimal") || ts.name == QLatin1String("numeric")) {
        t.precision = ts.length >= 0 ? ts.length : 18;
        t.scale = ts.scale >= 0 ? ts.scale : 0;
    } else if (DataType::kindOf(ts.name) == SqlType::Text && ts.name != QLatin1String("text") &&
               ts.name != QLatin1String("ntext")) {
        t.length = ts.length == -1 ? 30 : ts.length;
    }
    return t;
}

// A value's type without the collation of the column it may come from.
ValueType computed(const ValueType& v) {
    ValueType t = v;
    t.collation.clear();
    return t;
}

} // namespace

bool isNumeric(SqlType t) {
    return t == SqlType::Int || t == SqlType::Real;
}

SqlType unify(SqlType a, SqlType b) {
    if (a == SqlType::Unknown)
        return b;
    if (b == SqlType::Unknown)
        return a;
    if (a == b)
        return a;
    if (a == SqlType::DateTime || b == SqlType::DateTime)
        return SqlType::DateTime;
    if (a == SqlType::Real || b == SqlType::Real)
        return SqlType::Real;
    if (a == SqlType::Int || b == SqlType::Int)
        return SqlType::Int;
    return SqlType::Text;
}

void Binder::pin(const Expr& e) {
    if (m_pinned && e.literal >= 0)
        m_pinned->push_back(e.literal);
}

// ---------------------------------------------------------------- names

void Binder::buildScope(std::vector<TableRefPtr>& from, std::vector<Source>* scope) {
    scope->clear();
    for (auto& r : from)
        addSources(r.get(), scope);
    for (size_t i = 0; i < scope->size(); ++i)
        for (size_t j = i + 1; j < scope->size(); ++j)
            if ((*scope)[i].name.compare((*scope)[j].name, Qt::CaseInsensitive) == 0)
                fail(1013,
                     QStringLiteral("The objects \"%1\" and \"%2\" in the FROM clause have the same exposed "
                                    "names. Use correlation names to distinguish them.")
                         .arg((*scope)[i].name, (*scope)[j].name));
}

void Binder::addSources(TableRef* r, std::vector<Source>* scope) {
    if (r->isJoin) {
        addSources(r->left.get(), scope);
        addSources(r->right.get(), scope);
        return;
    }
    Source s;
    s.ref = r;
    if (r->derived) {
        s.name = r->alias;
        describe(*r->derived, r->alias);
    } else {
        s.table = storedTable(r->table);
        s.name = r->exposedName();
    }
    r->source = int(scope->size());
    r->info = s.table;
    scope->push_back(std::move(s));
}

// A derived table's columns, known before the statement around it binds its own names. Binds its
// sources and items.
void Binder::describe(Select& s, const QString& alias) {
    if (s.described)
        return;
    buildScope(s.from, &s.scope);
    s.scoped = true;
    std::vector<OutputColumn> cols;
    int index = 0;
    for (SelectItem& item : s.items) {
        ++index;
        if (item.expr->kind == ExprKind::Star) {
            bool any = false;
            for (const Source& src : s.scope) {
                if (!item.expr->qualifier.isEmpty() &&
                    src.name.compare(item.expr->qualifier, Qt::CaseInsensitive) != 0)
                    continue;
                any = true;
                if (src.table) {
                    for (const ColumnInfo& c : src.table->columns) {
                        ValueType t = columnType(c);
                        t.collation = c.collation;
                        cols.push_back({c.name, t});
                    }
                } else {
                    for (const OutputColumn& c : src.ref->derived->columns)
                        cols.push_back(c);
                }
            }
            if (!any)
                fail(4104,
                     QStringLiteral("The multi-part identifier \"%1\" could not be bound.")
                         .arg(item.expr->qualifier.isEmpty() ? QStringLiteral("*") : item.expr->qualifier));
            continue;
        }
        value(*item.expr, s.scope);
        OutputColumn c;
        c.name =
            item.hasAlias ? item.alias : (item.expr->kind == ExprKind::Column ? item.expr->text : QString());
        if (c.name.isEmpty())
            fail(8155,
                 QStringLiteral("No column name was specified for column %1 of '%2'.").arg(index).arg(alias));
        c.type = item.expr->bound.type;
        if (item.expr->kind != ExprKind::Column)
            c.type.collation = kBinary;
        cols.push_back(c);
    }
    s.columns = std::move(cols);
    s.described = true;
}

void Binder::resolve(Expr& col, const std::vector<Source>& scope) const {
    auto lookup = [&](int i) {
        const Source& s = scope[size_t(i)];
        if (s.table) {
            if (const ColumnInfo* c = s.table->column(col.text)) {
                col.bound.column = {i, s.name, c->name, true};
                col.bound.type = columnType(*c);
                return true;
            }
            return false;
        }
        for (const OutputColumn& c : s.ref->derived->columns)
            if (c.name.compare(col.text, Qt::CaseInsensitive) == 0) {
                col.bound.column = {i, s.name, c.name, false};
                col.bound.type = c.type;
                return true;
            }
        return false;
    };
    if (!col.qualifier.isEmpty()) {
        for (int i = 0; i < int(scope.size()); ++i) {
            if (scope[size_t(i)].name.compare(col.qualifier, Qt::CaseInsensitive) != 0)
                continue;
            if (lookup(i))
                return;
            fail(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(col.text));
        }
        fail(4104, QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound.")
                       .arg(col.qualifier, col.text));
    }
    int found = 0;
    for (int i = 0; i < int(scope.size()); ++i)
        if (lookup(i) && ++found > 1)
            fail(kAmbiguousColumn, QStringLiteral("Ambiguous column name '%1'.").arg(col.text));
    if (found == 0)
        fail(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(col.text));
}

// ---------------------------------------------------------------- selects

void Binder::bindScope(Select& s) {
    std::vector<Source> scope;
    buildScope(s.from, &scope);
    s.scope = std::move(scope);
    s.scoped = true;
}

void Binder::bindSelect(Select& s) {
    if (++m_depth > 64)
        nestedTooDeeply();
    if (!s.scoped) {
        buildScope(s.from, &s.scope);
        s.scoped = true;
    }
    for (SelectItem& item : s.items) {
        if (item.expr->kind == ExprKind::Star) {
            if (item.expr->qualifier.isEmpty()) {
                if (s.scope.empty())
                    fail(263, QStringLiteral("Must specify table to select from."));
            } else if (std::none_of(s.scope.begin(), s.scope.end(), [&](const Source& src) {
                           return src.name.compare(item.expr->qualifier, Qt::CaseInsensitive) == 0;
                       })) {
                fail(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.")
                               .arg(item.expr->qualifier));
            }
            continue;
        }
        if (!s.described)
            value(*item.expr, s.scope);
    }
    for (auto& r : s.from)
        bindTableRef(*r, s.scope);
    if (s.where)
        condition(*s.where, s.scope, QStringLiteral("WHERE"));
    // GROUP BY and ORDER BY keep their literals in the text: SQLite reads a number there (also +n,
    // -n) as a column ordinal, a parameter as a value.
    ++m_inline;
    for (auto& g : s.groupBy)
        value(*g, s.scope);
    --m_inline;
    if (s.having)
        condition(*s.having, s.scope, QStringLiteral("HAVING"));
    ++m_inline;
    for (OrderItem& item : s.orderBy) {
        Expr& e = *item.expr;
        if (e.kind == ExprKind::Column && e.qualifier.isEmpty() &&
            std::any_of(s.items.begin(), s.items.end(), [&](const SelectItem& si) {
                return si.hasAlias && si.alias.compare(e.text, Qt::CaseInsensitive) == 0;
            })) {
            e.bound = Bound();
            e.bound.orderAlias = true;
        } else if (e.kind == ExprKind::Number && isIntegerLiteral(e.text)) {
            e.bound = Bound();
            e.bound.inlined = true; // an ordinal
            pin(e);
        } else {
            value(e, s.scope);
        }
    }
    --m_inline;
    --m_depth;
}

void Binder::bindTableRef(TableRef& r, const std::vector<Source>& scope) {
    if (!r.isJoin) {
        if (r.derived)
            bindSelect(*r.derived);
        return;
    }
    bindTableRef(*r.left, scope);
    bindTableRef(*r.right, scope);
    if (r.on)
        condition(*r.on, scope, QStringLiteral("ON"));
}

// ---------------------------------------------------------------- expressions

void Binder::bindValue(Expr& e, const std::vector<Source>& scope) {
    value(e, scope);
}

void Binder::bindCondition(Expr& e, const std::vector<Source>& scope, const QString& near) {
    condition(e, scope, near);
}

void Binder::value(Expr& e, const std::vector<Source>& scope) {
    any(e, scope);
    if (e.bound.predicate)
        unsupported(predicateWord(e));
}

void Binder::condition(Expr& e, const std::vector<Source>& scope, const QString& near) {
    any(e, scope);
    if (!e.bound.predicate)
        fail(4145,
             QStringLiteral("An expression of non-boolean type specified in a context where a condition is "
                            "expected, near '%1'.")
                 .arg(near));
}

void Binder::any(Expr& e, const std::vector<Source>& scope) {
    if (++m_depth > 6000)
        nestedTooDeeply();
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{m_depth};
    e.bound = Bound();
    Bound& out = e.bound;
    switch (e.kind) {
    case ExprKind::Null:
        return;
    case ExprKind::Number: {
        const bool integer = isIntegerLiteral(e.text);
        if (integer && !fitsInt64(e.text))
            fail(8115,
                 QStringLiteral("Arithmetic overflow error converting expression to data type bigint. The "
                                "embedded database keeps a literal of %1 digits only as a value written "
                                "into a text column.")
                     .arg(e.text.size()));
        out.type.kind = integer ? SqlType::Int : SqlType::Real;
        out.type.declared = numberType(e.text);
        break;
    }
    case ExprKind::String:
        // Its length in characters (the server counts a varchar's bytes in its code page).
        out.type.kind = SqlType::Text;
        out.type.declared.name = e.national ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
        out.type.declared.length = qMax(1, int(e.text.size()));
        break;
    case ExprKind::Column:
        resolve(e, scope);
        break;
    case ExprKind::Star:
        unsupported(QStringLiteral("*"));
    case ExprKind::Unary: {
        if (e.text == QLatin1String("NOT")) {
            condition(*e.args[0], scope, e.text);
            out.predicate = true;
            break;
        }
        value(*e.args[0], scope);
        const SqlType a = e.args[0]->bound.type.kind;
        if (a == SqlType::Text || a == SqlType::DateTime)
            fail(kInvalidAggregate,
                 QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                     .arg(a == SqlType::Text ? QStringLiteral("varchar") : QStringLiteral("datetime"),
                          e.text == QLatin1String("-") ? QStringLiteral("minus") : QStringLiteral("plus")));
        out.type.kind = a;
        break;
    }
    case ExprKind::Binary: {
        const QString& op = e.text;
        if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
            condition(*e.args[0], scope, op);
            condition(*e.args[1], scope, op);
            out.predicate = true;
            break;
        }
        Expr& l = *e.args[0];
        Expr& r = *e.args[1];
        value(l, scope);
        value(r, scope);
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
            op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
            comparison(e);
            break;
        }
        const SqlType lt = l.bound.type.kind, rt = r.bound.type.kind;
        if (lt == SqlType::DateTime || rt == SqlType::DateTime)
            unsupported(op); // date arithmetic is outside the subset
        const bool concat = op == QLatin1String("+") && ((lt == SqlType::Text && !isNumeric(rt)) ||
                                                         (rt == SqlType::Text && !isNumeric(lt)));
        if (concat) {
            out.type.kind = SqlType::Text;
            break;
        }
        // Arithmetic: a text operand takes the other operand's numeric type, as on the server.
        // SQL Server's precision and scale of the result are not followed yet (declared stays unknown).
        const SqlType t =
            unify(lt == SqlType::Text ? SqlType::Unknown : lt, rt == SqlType::Text ? SqlType::Unknown : rt);
        if (lt == SqlType::Text)
            convertTo(l, t, false);
        if (rt == SqlType::Text)
            convertTo(r, t, false);
        out.type.kind = t;
        break;
    }
    case ExprKind::Function:
        function(e, scope);
        break;
    case ExprKind::Case: {
        size_t i = 0;
        if (e.hasOperand) {
            Expr& operand = *e.args[0];
            value(operand, scope);
            out.nocase = operand.bound.type.kind == SqlType::Text &&
                         !(operand.kind == ExprKind::Column && operand.bound.type.collation == kNocase) &&
                         !operand.bound.column.stored;
            i = 1;
        }
        const size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        std::vector<Expr*> results;
        for (; i + 1 < pairsEnd; i += 2) {
            if (e.hasOperand)
                value(*e.args[i], scope);
            else
                condition(*e.args[i], scope, QStringLiteral("THEN"));
            value(*e.args[i + 1], scope);
            results.push_back(e.args[i + 1].get());
        }
        if (e.hasElse) {
            value(*e.args.back(), scope);
            results.push_back(e.args.back().get());
        }
        SqlType t = SqlType::Unknown;
        for (const Expr* r : results)
            t = unify(t, r->bound.type.kind);
        for (Expr* r : results)
            convertTo(*r, t, false);
        out.type.kind = t;
        break;
    }
    case ExprKind::Cast:
    case ExprKind::Convert:
        cast(e, scope);
        break;
    case ExprKind::IsNull:
        value(*e.args[0], scope);
        out.predicate = true;
        break;
    case ExprKind::Like: {
        value(*e.args[0], scope);
        Expr& pattern = *e.args[1];
        // A literal pattern stays in the text: SQLite plans a prefix pattern as an index range.
        if (pattern.kind == ExprKind::String) {
            pin(pattern);
            pattern.bound = Bound();
            pattern.bound.type.kind = SqlType::Text;
            pattern.bound.inlined = true;
        } else {
            value(pattern, scope);
        }
        if (pattern.kind == ExprKind::String && pattern.text.contains(QLatin1Char('[')))
            fail(kSyntaxError,
                 QStringLiteral("The LIKE pattern '%1' uses a [ ] character class, which the embedded "
                                "database does not support.")
                     .arg(pattern.text));
        out.predicate = true;
        break;
    }
    case ExprKind::In:
    case ExprKind::Between: {
        Expr& a = *e.args[0];
        value(a, scope);
        SqlType t = a.bound.type.kind;
        for (size_t i = 1; i < e.args.size(); ++i) {
            value(*e.args[i], scope);
            t = unify(t, e.args[i]->bound.type.kind);
        }
        if (isNumeric(t)) {
            for (size_t i = 1; i < e.args.size(); ++i)
                convertTo(*e.args[i], t, false);
            convertTo(a, t, false);
        }
        out.nocase = t == SqlType::Text &&
                     !(a.kind == ExprKind::Column && a.bound.type.collation == kNocase) &&
                     !a.bound.column.stored;
        out.predicate = true;
        break;
    }
    case ExprKind::SubSelect:
        // A rewrite's sub-select, bound where it was made: its one item is the value.
        if (e.select && !e.select->items.empty())
            out.type = computed(e.select->items.front().expr->bound.type);
        break;
    case ExprKind::InSelect:
    case ExprKind::EqualsSelect:
        value(*e.args[0], scope);
        any(*e.args[1], scope);
        out.predicate = true;
        break;
    case ExprKind::Collate:
        value(*e.args[0], scope);
        out.type = computed(e.args[0]->bound.type);
        break;
    }
    // Literals in GROUP BY and ORDER BY stay in the text, and their values shape it.
    if (m_inline > 0 && (e.kind == ExprKind::Number || e.kind == ExprKind::String)) {
        out.inlined = true;
        pin(e);
    }
}

void Binder::comparison(Expr& e) {
    Expr& l = *e.args[0];
    Expr& r = *e.args[1];
    const SqlType lt = l.bound.type.kind, rt = r.bound.type.kind;
    // A number against text: the server turns the text into the number's type.
    bool converted = false;
    if (isNumeric(lt) && rt == SqlType::Text) {
        convertTo(r, lt, l.bound.type.decimal);
        converted = true;
    } else if (isNumeric(rt) && lt == SqlType::Text) {
        convertTo(l, rt, r.bound.type.decimal);
        converted = true;
    }
    e.bound.predicate = true;
    if (converted || !(lt == SqlType::Text || rt == SqlType::Text) || isNumeric(lt) || isNumeric(rt))
        return;
    // Text compares case-insensitively, as under the server's default collation. A stored column keeps
    // the collation its schema gives it; elsewhere NOCASE is added.
    const bool schemaDecides = (l.bound.column.stored && l.bound.type.collation != kNocase) ||
                               (r.bound.column.stored && r.bound.type.collation != kNocase);
    const QString effective = l.kind == ExprKind::Column   ? l.bound.type.collation
                              : r.kind == ExprKind::Column ? r.bound.type.collation
                                                           : kBinary;
    e.bound.nocase = !schemaDecides && effective != kNocase;
}

void Binder::convertTo(Expr& e, SqlType target, bool decimal) {
    const SqlType from = e.bound.type.kind;
    auto fold = [&](const QString& sql) {
        pin(e);
        e.bound.conversion = Conversion::Folded;
        e.bound.folded = sql;
    };
    if (isNumeric(target)) {
        if (from == SqlType::DateTime)
            fail(257, QStringLiteral("Implicit conversion from data type datetime to %1 is not allowed.")
                          .arg(target == SqlType::Int ? QStringLiteral("int") : QStringLiteral("numeric")));
        if (from == SqlType::Text) {
            if (e.kind == ExprKind::String)
                fold(textLiteralToNumber(e.text, target, decimal));
            else
                e.bound.conversion = target == SqlType::Int ? Conversion::ToInt : Conversion::ToReal;
            return;
        }
        if (target == SqlType::Int && from == SqlType::Real) {
            if (e.kind == ExprKind::Number && !e.text.contains(QLatin1Char('e')) &&
                !e.text.contains(QLatin1Char('E'))) {
                const QString n = normaliseNumber(e.text).section(QLatin1Char('.'), 0, 0);
                fold(n.isEmpty() ? QStringLiteral("0") : n);
            } else {
                e.bound.conversion = Conversion::CastInteger;
            }
        }
        return;
    }
    if (target == SqlType::Text) {
        if (isNumeric(from))
            e.bound.conversion = e.kind == ExprKind::Number ? Conversion::NumberAsText : Conversion::ToText;
        else if (from == SqlType::DateTime)
            e.bound.conversion = Conversion::DateToText;
    }
}

void Binder::function(Expr& e, const std::vector<Source>& scope) {
    const QString& f = e.text;
    Bound& out = e.bound;
    auto argc = [&](int n) {
        if (int(e.args.size()) != n)
            fail(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(f.toLower()).arg(n));
    };
    auto noDistinct = [&]() {
        if (e.distinct)
            unsupported(QStringLiteral("DISTINCT"));
    };
    for (const auto& a : e.args)
        if (a->kind == ExprKind::Star && f != QLatin1String("COUNT"))
            unsupported(QStringLiteral("*"));
    auto arg = [&](size_t i) -> Expr& { return *e.args[i]; };
    if (f == QLatin1String("ISNULL") || f == QLatin1String("COALESCE")) {
        noDistinct();
        if (f == QLatin1String("ISNULL"))
            argc(2);
        else if (e.args.size() < 2)
            fail(189, QStringLiteral("The coalesce function requires 2 to 254 arguments."));
        for (auto& a : e.args)
            value(*a, scope);
        // ISNULL takes the first argument's type; COALESCE the highest of all.
        const ValueType& first = arg(0).bound.type;
        SqlType t = first.kind;
        const bool decimal = first.decimal;
        if (f == QLatin1String("COALESCE") || t == SqlType::Unknown) {
            t = SqlType::Unknown;
            for (const auto& a : e.args)
                t = unify(t, a->bound.type.kind);
        } else {
            out.type.declared = first.declared;
        }
        for (auto& a : e.args)
            convertTo(*a, t, decimal);
        out.type.kind = t;
        out.type.decimal = decimal;
        return;
    }
    // Text functions: each argument converted to the type the function takes.
    static const QHash<QString, std::vector<SqlType>> textFunctions = {
        {QStringLiteral("LEFT"), {SqlType::Text, SqlType::Int}},
        {QStringLiteral("RIGHT"), {SqlType::Text, SqlType::Int}},
        {QStringLiteral("SUBSTRING"), {SqlType::Text, SqlType::Int, SqlType::Int}},
        {QStringLiteral("REPLACE"), {SqlType::Text, SqlType::Text, SqlType::Text}},
        {QStringLiteral("UPPER"), {SqlType::Text}},
        {QStringLiteral("LOWER"), {SqlType::Text}},
        {QStringLiteral("LTRIM"), {SqlType::Text}},
        {QStringLiteral("RTRIM"), {SqlType::Text}},
    };
    if (auto it = textFunctions.constFind(f); it != textFunctions.constEnd()) {
        noDistinct();
        argc(int(it->size()));
        for (auto& a : e.args)
            value(*a, scope);
        const SqlType s = arg(0).bound.type.kind;
        if (f == QLatin1String("SUBSTRING") && isNumeric(s))
            fail(8116,
                 QStringLiteral("Argument data type %1 is invalid for argument 1 of substring function.")
                     .arg(s == SqlType::Int ? QStringLiteral("int") : QStringLiteral("float")));
        for (size_t i = 0; i < it->size(); ++i)
            convertTo(arg(i), (*it)[i], false);
        out.type.kind = SqlType::Text;
        return;
    }
    if (f == QLatin1String("GETDATE")) {
        argc(0);
        out.type.kind = SqlType::DateTime;
        out.type.declared.name = QStringLiteral("datetime");
        return;
    }
    if (f == QLatin1String("ABS")) {
        noDistinct();
        argc(1);
        value(arg(0), scope);
        const SqlType s = arg(0).bound.type.kind;
        const SqlType t = s == SqlType::Text ? SqlType::Real : s;
        convertTo(arg(0), t, false);
        out.type.kind = t;
        return;
    }
    if (f == QLatin1String("COUNT")) {
        argc(1);
        out.type.kind = SqlType::Int;
        out.type.declared.name = QStringLiteral("int");
        if (arg(0).kind != ExprKind::Star)
            value(arg(0), scope);
        return;
    }
    if (f == QLatin1String("MAX") || f == QLatin1String("MIN") || f == QLatin1String("SUM") ||
        f == QLatin1String("AVG")) {
        argc(1);
        value(arg(0), scope);
        const ValueType& a = arg(0).bound.type;
        const bool sumOrAvg = f == QLatin1String("SUM") || f == QLatin1String("AVG");
        if (sumOrAvg && (a.kind == SqlType::Text || a.kind == SqlType::DateTime))
            fail(kInvalidAggregate,
                 QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                     .arg(a.kind == SqlType::Text ? QStringLiteral("varchar") : QStringLiteral("datetime"),
                          f.toLower()));
        out.type.kind = a.kind;
        out.type.decimal = a.decimal;
        // MAX and MIN keep the argument's type; SQL Server's precision of SUM and AVG is not followed yet.
        if (!sumOrAvg)
            out.type.declared = a.declared;
        return;
    }
    fail(kUnknownFunction, QStringLiteral("'%1' is not a recognized built-in function name.").arg(f));
}

void Binder::cast(Expr& e, const std::vector<Source>& scope) {
    Expr& a = *e.args[0];
    value(a, scope);
    const TypeSpec& ts = e.typeSpec;
    const SqlType target = ts.type();
    const SqlType from = a.bound.type.kind;
    e.bound.type.kind = target;
    if (target == SqlType::DateTime || target == SqlType::Unknown)
        unsupported(ts.name); // conversions to datetime are outside the subset
    e.bound.type.declared = targetType(ts);
    if (target == SqlType::Text) {
        if (from == SqlType::DateTime) {
            static const QList<int> styles = {0, 20, 21, 23, 100, 108, 112, 114, 120, 121};
            const int style = e.style < 0 ? 0 : e.style;
            if (!styles.contains(style))
                fail(kUnsupportedStyle,
                     QStringLiteral("CONVERT from datetime with style %1 is not supported by the "
                                    "embedded database (styles 0, 20, 21, 23, 100, 108, 112, "
                                    "114, 120 and 121 are).")
                         .arg(style));
        } else if (isNumeric(from) && a.kind == ExprKind::Number) {
            pin(a);
            a.bound.conversion = Conversion::Folded;
            a.bound.folded = quoteString(normaliseNumber(a.text));
        }
        return;
    }
    // To a number.
    if (from == SqlType::DateTime)
        fail(
            529,
            QStringLiteral("Explicit conversion from data type datetime to %1 is not allowed.").arg(ts.name));
    const bool decimal = ts.name == QLatin1String("decimal") || ts.name == QLatin1String("numeric");
    if (from == SqlType::Text && a.kind == ExprKind::String) {
        pin(a);
        a.bound.conversion = Conversion::Folded;
        a.bound.folded = textLiteralToNumber(a.text, target, decimal);
    }
    e.bound.type.decimal = decimal;
}

void Binder::assignValue(Expr& value, const std::vector<Source>& scope, const ColumnInfo* target) {
    // An unquoted number written into a text column keeps all its digits.
    if (target && target->type == SqlType::Text && value.kind == ExprKind::Number) {
        value.bound = Bound();
        value.bound.conversion = Conversion::NumberAsText;
        return;
    }
    this->value(value, scope);
    const SqlType from = value.bound.type.kind;
    if (!target || target->type == SqlType::Unknown || from == SqlType::Unknown ||
        target->type == SqlType::DateTime)
        return;
    convertTo(value, target->type, TableInfo::isDecimal(*target));
}

// ---------------------------------------------------------------- statements

void Binder::bindStatement(Statement& st) {
    switch (st.kind) {
    case StatementKind::Select:
        bindSelect(*st.select);
        break;
    case StatementKind::Insert:
        bindInsert(st);
        break;
    case StatementKind::Update:
        bindUpdate(st);
        break;
    case StatementKind::Delete:
        bindDelete(st);
        break;
    }
}

// The table an INSERT, UPDATE or DELETE names, as the one source its values and conditions read.
void Binder::bindTargetAlone(Statement& st) {
    st.target = storedTable(st.table);
    Source s;
    s.table = st.target;
    s.name = st.table;
    st.scope = {s};
}

const TableInfo* Binder::storedTable(const QString& name) const {
    const TableInfo* t = m_cat.table(name);
    if (!t)
        fail(kInvalidObject, QStringLiteral("Invalid object name '%1'.").arg(name));
    return t;
}

void Binder::bindInsert(Statement& st) {
    const TableInfo* t = storedTable(st.table);
    st.target = t;
    std::vector<const ColumnInfo*>& targets = st.targetColumns;
    if (st.columns.isEmpty()) {
        // Without a column list the values fill every column but the identity, as on the server.
        for (const ColumnInfo& c : t->columns)
            if (!c.identity)
                targets.push_back(&c);
    } else {
        for (const QString& c : st.columns) {
            const ColumnInfo* ci = t->column(c);
            if (!ci)
                fail(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(c));
            if (ci->identity)
                fail(544,
                     QStringLiteral("Cannot insert explicit value for identity column in table '%1' when "
                                    "IDENTITY_INSERT is set to OFF.")
                         .arg(t->name));
            targets.push_back(ci);
        }
    }
    if (st.select) {
        Select& s = *st.select;
        // Give each selected literal the type of the column it fills.
        for (size_t i = 0; i < s.items.size() && i < targets.size(); ++i) {
            SelectItem& item = s.items[i];
            if (item.expr->kind == ExprKind::Number && targets[i]->type == SqlType::Text) {
                pin(*item.expr);
                auto lit = std::make_unique<Expr>();
                lit->kind = ExprKind::String;
                lit->text = normaliseNumber(item.expr->text);
                lit->pos = item.expr->pos;
                item.expr = std::move(lit);
            } else if (item.expr->kind == ExprKind::String && isNumeric(targets[i]->type)) {
                pin(*item.expr);
                auto lit = std::make_unique<Expr>();
                lit->kind = ExprKind::Number;
                lit->text =
                    textLiteralToNumber(item.expr->text, targets[i]->type, TableInfo::isDecimal(*targets[i]));
                lit->pos = item.expr->pos;
                item.expr = std::move(lit);
            }
        }
        bindSelect(s);
        return;
    }
    const std::vector<Source> empty;
    for (auto& row : st.values) {
        if (row.size() != targets.size())
            fail(row.size() > targets.size() ? 109 : 110,
                 row.size() > targets.size()
                     ? QStringLiteral("There are more columns in the INSERT statement than values "
                                      "specified in the VALUES clause.")
                     : QStringLiteral("There are fewer columns in the INSERT statement than values "
                                      "specified in the VALUES clause."));
        for (size_t i = 0; i < row.size(); ++i)
            assignValue(*row[i], empty, targets[i]);
    }
}

void Binder::bindUpdate(Statement& st) {
    QString alias;
    if (st.from.empty()) {
        bindTargetAlone(st);
    } else {
        // UPDATE alias SET ... FROM table alias [JOIN ...]: the alias names the row source to change.
        buildScope(st.from, &st.scope);
        int target = -1;
        for (int i = 0; i < int(st.scope.size()); ++i)
            if (st.scope[size_t(i)].name.compare(st.table, Qt::CaseInsensitive) == 0)
                target = i;
        if (target < 0) {
            for (int i = 0; i < int(st.scope.size()); ++i)
                if (st.scope[size_t(i)].table &&
                    st.scope[size_t(i)].table->name.compare(st.table, Qt::CaseInsensitive) == 0)
                    target = i;
        }
        if (target < 0 || !st.scope[size_t(target)].table)
            fail(kInvalidObject, QStringLiteral("Invalid object name '%1'.").arg(st.table));
        st.targetSource = target;
        st.target = st.scope[size_t(target)].table;
        alias = st.scope[size_t(target)].name;
        // Other sources join as SQLite's UPDATE ... FROM; only inner joins keep the server's meaning.
        std::vector<TableRef*> joins;
        std::function<void(TableRef*)> walk = [&](TableRef* r) {
            if (!r->isJoin)
                return;
            if (r->join != JoinType::Inner && r->join != JoinType::Cross)
                unsupported(r->join == JoinType::Left ? QStringLiteral("LEFT") : QStringLiteral("RIGHT"));
            joins.push_back(r);
            walk(r->left.get());
            walk(r->right.get());
        };
        for (auto& r : st.from)
            walk(r.get());
        for (Source& s : st.scope)
            if (s.ref && s.ref->derived)
                bindSelect(*s.ref->derived);
        for (TableRef* j : joins)
            if (j->on)
                condition(*j->on, st.scope, QStringLiteral("ON"));
    }
    for (Assignment& a : st.assignments) {
        if (!a.qualifier.isEmpty() &&
            a.qualifier.compare(alias.isEmpty() ? st.table : alias, Qt::CaseInsensitive) != 0)
            fail(4104, QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound.")
                           .arg(a.qualifier, a.column));
        const ColumnInfo* c = st.target->column(a.column);
        if (!c)
            fail(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(a.column));
        if (c->identity)
            fail(8102, QStringLiteral("Cannot update identity column '%1'.").arg(c->name));
        a.target = c;
        assignValue(*a.value, st.scope, c);
    }
    if (st.where)
        condition(*st.where, st.scope, QStringLiteral("WHERE"));
}

void Binder::bindDelete(Statement& st) {
    bindTargetAlone(st);
    if (st.where)
        condition(*st.where, st.scope, QStringLiteral("WHERE"));
}

} // namespace tsql
