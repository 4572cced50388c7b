#include "database/tsql/Translator.h"

#include "database/tsql/Parser.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace tsql {

namespace {

struct TranslateFailure {
    TsqlError error;
};

[[noreturn]] void fail(int number, const QString& message) {
    throw TranslateFailure{{number, message}};
}

[[noreturn]] void unsupported(const QString& near) {
    fail(kSyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

bool isNumeric(SqlType t) {
    return t == SqlType::Int || t == SqlType::Real;
}

// Quoted with one allocation: names are quoted at every column reference.
QString quoted(const QString& value, QChar quote) {
    QString out;
    out.reserve(value.size() + 2);
    out += quote;
    if (value.contains(quote)) {
        for (const QChar c : value) {
            out += c;
            if (c == quote)
                out += c;
        }
    } else {
        out += value;
    }
    out += quote;
    return out;
}

QString quoteName(const QString& name) {
    return quoted(name, QLatin1Char('"'));
}

QString quoteString(const QString& value) {
    return quoted(value, QLatin1Char('\''));
}

const QString kNocase = QStringLiteral("NOCASE");
const QString kBinary = QStringLiteral("BINARY");

// A column that a FROM source offers.
struct OutColumn {
    QString name;
    SqlType type = SqlType::Unknown;
    QString collation = kBinary;
    bool decimal = false;
};

struct Source {
    QString name; // exposed name
    const TableInfo* base = nullptr;
    std::vector<OutColumn> derived;
    TableRef* ref = nullptr; // the leaf in the FROM tree
};

struct Scope {
    std::vector<Source> sources;
};

// What an emitted expression is: its text and what the server would type it as.
struct Emitted {
    QString sql;
    SqlType type = SqlType::Unknown;
    QString collation;         // set for column references
    bool isColumn = false;     // a column reference (base or derived)
    bool isBaseColumn = false; // a column of a stored table
    bool decimal = false;
    bool predicate = false; // a condition (comparison, AND, LIKE, ...), not a value
};

struct Resolved {
    int source = -1;
    QString column; // declared name
    SqlType type = SqlType::Unknown;
    QString collation = kBinary;
    bool base = false;
    bool decimal = false;
};

// Integer literal text without leading zeros ("007" -> "7"); other literals as written,
// with a leading zero before a bare decimal point.
QString normaliseNumber(const QString& literal) {
    QString s = literal;
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    int i = 0;
    while (i + 1 < s.size() && s.at(i) == QLatin1Char('0') && s.at(i + 1).isDigit())
        ++i;
    return s.mid(i);
}

bool isIntegerLiteral(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return !s.isEmpty();
}

bool fitsInt64(const QString& digits) {
    const QString n = normaliseNumber(digits);
    if (n.size() < 19)
        return true;
    if (n.size() > 19)
        return false;
    return n <= QLatin1String("9223372036854775807");
}

// The server's conversion of a text literal to a number; the SQL number text.
QString textLiteralToNumber(const QString& value, SqlType target, bool decimal) {
    const QString v = value.trimmed();
    static const QRegularExpression intRe(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression realRe(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (target == SqlType::Int) {
        if (v.isEmpty())
            return QStringLiteral("0");
        if (intRe.match(v).hasMatch()) {
            QString digits = v;
            QString sign;
            if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
                sign = digits.left(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
                digits = digits.mid(1);
            }
            if (!fitsInt64(digits))
                fail(248, QStringLiteral("The conversion of the varchar value '%1' overflowed an int column.")
                              .arg(value));
            return sign + normaliseNumber(digits);
        }
        fail(kConversionFailed,
             QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                 .arg(value));
    }
    if (v.isEmpty()) {
        if (decimal)
            fail(kConvertToNumeric, QStringLiteral("Error converting data type varchar to numeric."));
        return QStringLiteral("0");
    }
    if (realRe.match(v).hasMatch()) {
        QString s = v;
        if (s.startsWith(QLatin1Char('+')))
            s = s.mid(1);
        const bool negative = s.startsWith(QLatin1Char('-'));
        if (negative)
            s = s.mid(1);
        s = normaliseNumber(s);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('E')))
            s += QLatin1String(".0"); // keep it a real in SQLite
        return negative ? QLatin1Char('-') + s : s;
    }
    fail(kConvertToNumeric, decimal ? QStringLiteral("Error converting data type varchar to numeric.")
                                    : QStringLiteral("Error converting data type varchar to float."));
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

// Top-level AND conjuncts of a condition.
void conjuncts(Expr* e, std::vector<Expr*>* out) {
    if (!e)
        return;
    if (e->kind == ExprKind::Binary && e->text == QLatin1String("AND")) {
        conjuncts(e->args[0].get(), out);
        conjuncts(e->args[1].get(), out);
        return;
    }
    out->push_back(e);
}

void leaves(TableRef* r, std::vector<TableRef*>* out) {
    if (r->isJoin) {
        leaves(r->left.get(), out);
        leaves(r->right.get(), out);
    } else {
        out->push_back(r);
    }
}

bool hasAggregate(const Expr* e) {
    if (!e)
        return false;
    if (e->kind == ExprKind::Function) {
        static const QStringList agg = {QStringLiteral("SUM"), QStringLiteral("MAX"), QStringLiteral("MIN"),
                                        QStringLiteral("COUNT"), QStringLiteral("AVG")};
        if (agg.contains(e->text))
            return true;
    }
    for (const auto& a : e->args)
        if (hasAggregate(a.get()))
            return true;
    return false;
}

class Emitter {
public:
    Emitter(const Catalogue& c, bool pushDown) : m_cat(c), m_pushDownOn(pushDown) {}

    TranslatedStatement statement(Statement& st);
    // Write value literals as parameters into out's list; pinned collects the literals read for more.
    void useParameters(std::vector<int>* pinned) {
        m_pinned = pinned;
        m_parameterised = true;
    }
    const std::vector<Parameter>& parameters() const { return m_parameters; }

private:
    // A literal whose value decides the translation (not only its place in it): with parameters, the
    // translation holds only for texts with this same value.
    void pin(const Expr& e) {
        if (m_pinned && e.literal >= 0)
            m_pinned->push_back(e.literal);
    }
    // The literal as a parameter ("?n") when it may be one, else its inline SQLite text.
    QString literal(const Expr& e, Parameter::Mode mode, const QString& inlineSql);
    struct InlineLiterals {
        int& depth;
        explicit InlineLiterals(int& d) : depth(d) { ++depth; }
        ~InlineLiterals() { --depth; }
    };

    // Scopes and names
    Scope buildScope(std::vector<TableRefPtr>& from);
    void addSources(TableRef* r, Scope* scope);
    const std::vector<OutColumn>& describe(Select& s, const QString& alias);
    Resolved resolve(const Expr& col, const Scope& scope) const;

    // Emission
    QString select(Select& s, bool topLevel);
    QString tableRef(TableRef& r, Scope& scope);
    // A value: conditions are refused here, as on the server.
    Emitted expr(const Expr& e, const Scope& scope);
    // A condition (WHERE, ON, HAVING, WHEN, AND/OR/NOT operands): values are refused here.
    Emitted cond(const Expr& e, const Scope& scope, const QString& near);
    Emitted any(const Expr& e, const Scope& scope);
    Emitted function(const Expr& e, const Scope& scope);
    Emitted convert(const Expr& e, const Scope& scope);
    QString toType(const Emitted& v, const Expr& src, SqlType target, bool decimal);
    QString comparison(const Emitted& l, const Emitted& r, const QString& op);
    QString assignValue(const Expr& value, const Scope& scope, const ColumnInfo* target);

    // Constant predicates into grouped derived tables
    void pushDown(Select& s, Scope& scope);
    // The item of derived table d named column (lower case) when a condition on it may be added inside
    // d: a stored column that is a GROUP BY key (or any stored column when d neither groups nor
    // aggregates). target is that column, inner d's scope.
    bool filterableItem(Select& d, const QString& column, const Expr** item, Resolved* target, Scope* inner);
    // Restricts grouped derived tables to the key values the rest of the query can join (semi-join).
    void semiJoin(Select& s, Scope& scope);
    // The same within one part of s: context is an inner join that an outer join null-extends, or null
    // for the whole of s.
    void semiJoinWithin(Select& s, Scope& scope, TableRef* context);
    // Turns s's single-group MAX derived tables into newest-row look-ups (TOP 1 ... ORDER BY DESC).
    void newestRow(Select& s, Scope& scope);
    // Whether d has the newest-row form; the MAX item, its column (d's scope) and the names of the items
    // whose shown value could differ among rows that compare equal (text of a case-insensitive column).
    bool newestRowForm(Select& d, int* maxItem, Resolved* column, Scope* inner, QStringList* caseSensitive);
    // Whether s compares the named columns of its source only case-insensitively (and shows them nowhere).
    bool usedCaseBlind(Select& s, const Scope& scope, int source, const QStringList& names);

    const Catalogue& m_cat;
    QHash<const Select*, std::vector<OutColumn>> m_described;
    // Conditions "item IN (sub-select)" that semiJoin adds to a derived table's WHERE.
    struct KeyFilter {
        std::shared_ptr<const Expr> item;
        QString values;      // SELECT ...
        bool single = false; // at most one value: "item = (values)", else "item IN (values)"
        QString collate;     // of a single value (inside a scalar sub-select it would not count)
    };
    QHash<const Select*, std::vector<KeyFilter>> m_keyFilters;
    // Derived tables that newestRow rewrote, and the copies of derived tables that semiJoin emits as values
    // (kept alive: m_described is keyed by address).
    QHash<const Select*, bool> m_newest;
    std::vector<std::unique_ptr<Select>> m_copies;
    bool m_pushDownOn = true;
    int m_depth = 0;
    bool m_parameterised = false;
    int m_inline = 0; // > 0: literals are written in place (and pinned)
    std::vector<int>* m_pinned = nullptr;
    std::vector<Parameter> m_parameters;
};

// ---------------------------------------------------------------- scopes

Scope Emitter::buildScope(std::vector<TableRefPtr>& from) {
    Scope scope;
    for (auto& r : from)
        addSources(r.get(), &scope);
    for (size_t i = 0; i < scope.sources.size(); ++i)
        for (size_t j = i + 1; j < scope.sources.size(); ++j)
            if (scope.sources[i].name.compare(scope.sources[j].name, Qt::CaseInsensitive) == 0)
                fail(1013,
                     QStringLiteral("The objects \"%1\" and \"%2\" in the FROM clause have the same exposed "
                                    "names. Use correlation names to distinguish them.")
                         .arg(scope.sources[i].name, scope.sources[j].name));
    return scope;
}

void Emitter::addSources(TableRef* r, Scope* scope) {
    if (r->isJoin) {
        addSources(r->left.get(), scope);
        addSources(r->right.get(), scope);
        return;
    }
    Source s;
    s.ref = r;
    if (r->derived) {
        s.name = r->alias;
        s.derived = describe(*r->derived, r->alias);
    } else {
        s.base = m_cat.table(r->table);
        if (!s.base)
            fail(kInvalidObject, QStringLiteral("Invalid object name '%1'.").arg(r->table));
        s.name = r->exposedName();
    }
    scope->sources.push_back(std::move(s));
}

const std::vector<OutColumn>& Emitter::describe(Select& s, const QString& alias) {
    auto it = m_described.constFind(&s);
    if (it != m_described.constEnd())
        return it.value();
    Scope scope = buildScope(s.from);
    std::vector<OutColumn> cols;
    int index = 0;
    for (const SelectItem& item : s.items) {
        ++index;
        if (item.expr->kind == ExprKind::Star) {
            bool any = false;
            for (const Source& src : scope.sources) {
                if (!item.expr->qualifier.isEmpty() &&
                    src.name.compare(item.expr->qualifier, Qt::CaseInsensitive) != 0)
                    continue;
                any = true;
                if (src.base) {
                    for (const ColumnInfo& c : src.base->columns)
                        cols.push_back({c.name, c.type, c.collation, TableInfo::isDecimal(c)});
                } else {
                    for (const OutColumn& c : src.derived)
                        cols.push_back(c);
                }
            }
            if (!any)
                fail(4104,
                     QStringLiteral("The multi-part identifier \"%1\" could not be bound.")
                         .arg(item.expr->qualifier.isEmpty() ? QStringLiteral("*") : item.expr->qualifier));
            continue;
        }
        const Emitted e = expr(*item.expr, scope);
        OutColumn c;
        c.name =
            item.hasAlias ? item.alias : (item.expr->kind == ExprKind::Column ? item.expr->text : QString());
        if (c.name.isEmpty())
            fail(8155,
                 QStringLiteral("No column name was specified for column %1 of '%2'.").arg(index).arg(alias));
        c.type = e.type;
        c.collation = e.isColumn ? e.collation : kBinary;
        c.decimal = e.decimal;
        cols.push_back(c);
    }
    m_described.insert(&s, cols);
    return m_described[&s];
}

Resolved Emitter::resolve(const Expr& col, const Scope& scope) const {
    auto lookup = [&](int i, Resolved* r) {
        const Source& s = scope.sources[size_t(i)];
        if (s.base) {
            if (const ColumnInfo* c = s.base->column(col.text)) {
                *r = {i,       c->name,
                      c->type, c->collation.isEmpty() ? kBinary : c->collation,
                      true,    TableInfo::isDecimal(*c)};
                return true;
            }
            return false;
        }
        for (const OutColumn& c : s.derived)
            if (c.name.compare(col.text, Qt::CaseInsensitive) == 0) {
                *r = {i, c.name, c.type, c.collation, false, c.decimal};
                return true;
            }
        return false;
    };
    Resolved r;
    if (!col.qualifier.isEmpty()) {
        for (int i = 0; i < int(scope.sources.size()); ++i) {
            if (scope.sources[size_t(i)].name.compare(col.qualifier, Qt::CaseInsensitive) != 0)
                continue;
            if (lookup(i, &r))
                return r;
            fail(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(col.text));
        }
        fail(4104, QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound.")
                       .arg(col.qualifier, col.text));
    }
    int found = 0;
    for (int i = 0; i < int(scope.sources.size()); ++i) {
        Resolved candidate;
        if (lookup(i, &candidate)) {
            if (++found > 1)
                fail(kAmbiguousColumn, QStringLiteral("Ambiguous column name '%1'.").arg(col.text));
            r = candidate;
        }
    }
    if (found == 0)
        fail(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(col.text));
    return r;
}

// ---------------------------------------------------------------- pushdown

// A constant equality that every contributing row of a source satisfies.
struct Fact {
    int source;
    QString column; // lower case
    const Expr* literal;
};

struct Edge {
    int a, b;           // sources
    QString colA, colB; // lower case
    bool aToB, bToA;    // directions in which a fact may travel
};

// Which sources lie under a FROM subtree.
void sourceIndexes(TableRef* r, const Scope& scope, std::vector<int>* out) {
    std::vector<TableRef*> ls;
    leaves(r, &ls);
    for (TableRef* l : ls)
        for (int i = 0; i < int(scope.sources.size()); ++i)
            if (scope.sources[size_t(i)].ref == l)
                out->push_back(i);
}

void Emitter::pushDown(Select& s, Scope& scope) {
    if (scope.sources.size() < 2)
        return;
    auto columnInfo = [&](const Expr* e, Resolved* r) {
        if (e->kind != ExprKind::Column)
            return false;
        try {
            *r = resolve(*e, scope);
        } catch (const TranslateFailure&) {
            return false; // reported when the statement is emitted
        }
        return true;
    };
    auto plainCollation = [](const Resolved& r) {
        return r.type != SqlType::Text || r.collation == kBinary || r.collation == kNocase;
    };

    std::vector<Fact> facts;
    std::vector<Edge> edges;
    std::vector<Expr*> where;
    conjuncts(s.where.get(), &where);
    for (Expr* c : where) {
        if (c->kind != ExprKind::Binary || c->text != QLatin1String("="))
            continue;
        Expr* l = c->args[0].get();
        Expr* r = c->args[1].get();
        Resolved rl, rr;
        const bool lc = columnInfo(l, &rl), rc = columnInfo(r, &rr);
        if (lc && rc) {
            if (rl.source != rr.source && plainCollation(rl) && plainCollation(rr))
                edges.push_back({rl.source, rr.source, rl.column.toLower(), rr.column.toLower(), true, true});
            continue;
        }
        const Expr* lit = lc ? r : (rc ? l : nullptr);
        const Resolved& col = lc ? rl : rr;
        if (!lit || !plainCollation(col))
            continue;
        const bool textLit = lit->kind == ExprKind::String && col.type == SqlType::Text;
        const bool numLit = lit->kind == ExprKind::Number && isNumeric(col.type);
        if (textLit || numLit)
            facts.push_back({col.source, col.column.toLower(), lit});
    }
    // Join conditions: a fact crosses a join towards an operand that the join does not preserve.
    std::vector<TableRef*> joins;
    std::function<void(TableRef*)> collect = [&](TableRef* r) {
        if (!r->isJoin)
            return;
        joins.push_back(r);
        collect(r->left.get());
        collect(r->right.get());
    };
    for (auto& r : s.from)
        collect(r.get());
    for (TableRef* j : joins) {
        if (!j->on)
            continue;
        std::vector<int> leftIdx, rightIdx;
        sourceIndexes(j->left.get(), scope, &leftIdx);
        sourceIndexes(j->right.get(), scope, &rightIdx);
        std::vector<Expr*> on;
        conjuncts(j->on.get(), &on);
        for (Expr* c : on) {
            if (c->kind != ExprKind::Binary || c->text != QLatin1String("="))
                continue;
            Resolved a, b;
            if (!columnInfo(c->args[0].get(), &a) || !columnInfo(c->args[1].get(), &b))
                continue;
            if (!plainCollation(a) || !plainCollation(b) || a.source == b.source)
                continue;
            if ((a.type == SqlType::Text) != (b.type == SqlType::Text) || a.type == SqlType::Unknown ||
                b.type == SqlType::Unknown)
                continue;
            auto in = [](const std::vector<int>& v, int x) {
                return std::find(v.begin(), v.end(), x) != v.end();
            };
            if (in(rightIdx, a.source) && in(leftIdx, b.source))
                std::swap(a, b);
            if (!in(leftIdx, a.source) || !in(rightIdx, b.source))
                continue;
            // a is on the left operand, b on the right.
            const bool toRight = j->join == JoinType::Inner || j->join == JoinType::Left;
            const bool toLeft = j->join == JoinType::Inner || j->join == JoinType::Right;
            edges.push_back({a.source, b.source, a.column.toLower(), b.column.toLower(), toRight, toLeft});
        }
    }
    // Spread the facts to a fixed point.
    auto known = [&](int src, const QString& col) {
        for (const Fact& f : facts)
            if (f.source == src && f.column == col)
                return true;
        return false;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const Edge& e : edges) {
            for (size_t i = 0; i < facts.size(); ++i) {
                const Fact f = facts[i];
                if (e.aToB && f.source == e.a && f.column == e.colA && !known(e.b, e.colB)) {
                    facts.push_back({e.b, e.colB, f.literal});
                    grew = true;
                }
                if (e.bToA && f.source == e.b && f.column == e.colB && !known(e.a, e.colA)) {
                    facts.push_back({e.a, e.colA, f.literal});
                    grew = true;
                }
            }
        }
    }
    // Add each fact about a derived table's group key (or a plain derived table's column) inside it.
    for (const Fact& f : facts) {
        Source& src = scope.sources[size_t(f.source)];
        if (!src.ref || !src.ref->derived)
            continue;
        Select& d = *src.ref->derived;
        if (d.top || d.distinct)
            continue;
        const Expr* item = nullptr;
        Resolved target;
        Scope inner;
        if (!filterableItem(d, f.column, &item, &target, &inner))
            continue;
        // Skip when the derived table already holds this very condition.
        std::vector<Expr*> existing;
        conjuncts(d.where.get(), &existing);
        bool present = false;
        for (Expr* c : existing) {
            if (c->kind != ExprKind::Binary || c->text != QLatin1String("=") ||
                c->args[0]->kind != ExprKind::Column || c->args[1]->kind != f.literal->kind)
                continue;
            try {
                const Resolved k = resolve(*c->args[0], inner);
                if (k.source != target.source || k.column.compare(target.column, Qt::CaseInsensitive) != 0)
                    continue;
            } catch (const TranslateFailure&) {
                continue;
            }
            // The same column: whether the values agree decides the translation.
            pin(*c->args[1]);
            pin(*f.literal);
            present = present || c->args[1]->text == f.literal->text;
        }
        if (present)
            continue;
        auto eq = std::make_unique<Expr>();
        eq->kind = ExprKind::Binary;
        eq->text = QStringLiteral("=");
        eq->pos = f.literal->pos;
        eq->args.push_back(item->clone());
        eq->args.push_back(f.literal->clone());
        // NOCASE equality follows from both BINARY and NOCASE equalities, so it never drops a row that
        // could join; on a NOCASE column it also keeps the column's index usable.
        if (target.type == SqlType::Text)
            eq->args[1]->collate = kNocase;
        if (d.where) {
            auto both = std::make_unique<Expr>();
            both->kind = ExprKind::Binary;
            both->text = QStringLiteral("AND");
            both->args.push_back(std::move(d.where));
            both->args.push_back(std::move(eq));
            d.where = std::move(both);
        } else {
            d.where = std::move(eq);
        }
    }
}

bool Emitter::filterableItem(Select& d, const QString& column, const Expr** item, Resolved* target,
                             Scope* inner) {
    if (d.top || d.distinct)
        return false;
    const bool grouped = !d.groupBy.empty();
    if (!grouped) {
        bool agg = d.having != nullptr;
        for (const SelectItem& it : d.items)
            agg = agg || hasAggregate(it.expr.get());
        if (agg)
            return false;
    }
    *item = nullptr;
    for (const SelectItem& it : d.items) {
        const QString name =
            it.hasAlias ? it.alias : (it.expr->kind == ExprKind::Column ? it.expr->text : QString());
        if (name.toLower() == column) {
            *item = it.expr.get();
            break;
        }
    }
    if (!*item || (*item)->kind != ExprKind::Column)
        return false;
    *inner = buildScope(d.from);
    try {
        *target = resolve(**item, *inner);
    } catch (const TranslateFailure&) {
        return false;
    }
    if (!target->base ||
        (target->type == SqlType::Text && target->collation != kBinary && target->collation != kNocase))
        return false;
    if (!grouped)
        return true;
    for (const auto& g : d.groupBy) {
        if (g->kind != ExprKind::Column)
            continue;
        try {
            const Resolved k = resolve(*g, *inner);
            if (k.source == target->source && k.column.compare(target->column, Qt::CaseInsensitive) == 0)
                return true;
        } catch (const TranslateFailure&) {
        }
    }
    return false;
}

namespace {

// The sources an expression reads; false when a name does not resolve (the statement fails later) or
// the expression holds an aggregate.
bool sourcesOf(const Expr* e, const std::function<bool(const Expr&, int*)>& resolveSource,
               std::vector<int>* out) {
    if (!e)
        return true;
    if (e->kind == ExprKind::Star)
        return false;
    if (e->kind == ExprKind::Column) {
        int src = -1;
        if (!resolveSource(*e, &src))
            return false;
        if (std::find(out->begin(), out->end(), src) == out->end())
            out->push_back(src);
        return true;
    }
    if (hasAggregate(e))
        return false;
    for (const auto& a : e->args)
        if (!sourcesOf(a.get(), resolveSource, out))
            return false;
    return true;
}

std::unique_ptr<Select> copySelect(const Select& s);

TableRefPtr copyTableRef(const TableRef& r) {
    auto c = std::make_unique<TableRef>();
    c->isJoin = r.isJoin;
    c->table = r.table;
    c->derived = r.derived ? copySelect(*r.derived) : nullptr;
    c->alias = r.alias;
    c->join = r.join;
    c->left = r.left ? copyTableRef(*r.left) : nullptr;
    c->right = r.right ? copyTableRef(*r.right) : nullptr;
    c->on = r.on ? r.on->clone() : nullptr;
    c->pos = r.pos;
    return c;
}

// A deep copy (literals keep their ordinals, so a copy binds the same values).
std::unique_ptr<Select> copySelect(const Select& s) {
    auto c = std::make_unique<Select>();
    c->distinct = s.distinct;
    c->top = s.top ? s.top->clone() : nullptr;
    for (const SelectItem& it : s.items)
        c->items.push_back({it.expr ? it.expr->clone() : nullptr, it.alias, it.hasAlias});
    for (const auto& r : s.from)
        c->from.push_back(copyTableRef(*r));
    c->where = s.where ? s.where->clone() : nullptr;
    for (const auto& g : s.groupBy)
        c->groupBy.push_back(g->clone());
    c->having = s.having ? s.having->clone() : nullptr;
    for (const OrderItem& o : s.orderBy)
        c->orderBy.push_back({o.expr->clone(), o.descending});
    c->pos = s.pos;
    return c;
}

} // namespace

// A grouped derived table D joined by D.k = X.c, where k is a group key, keeps only the groups whose key
// the rest of the query can meet: "k IN (SELECT X.c FROM <tables> WHERE <conditions>)". The tables are
// stored tables whose rows are in every result row (never null-extended), the conditions the WHERE and
// inner-join conditions on them alone; so every result row's X.c is among the values, and a group that
// is dropped could not have joined. Dropping whole groups keeps the remaining sums and counts intact.
// X may also be a derived table that narrows by itself (a newest-row look-up): the values are then those
// of a copy of its select.
void Emitter::semiJoin(Select& s, Scope& scope) {
    if (scope.sources.size() < 2)
        return;
    semiJoinWithin(s, scope, nullptr);
    // An inner join that an outer join null-extends holds its own conditions for every row it gives,
    // whatever the outer join does with those rows: the same reasoning applies inside it.
    std::vector<TableRef*> nested;
    std::function<void(TableRef*, bool)> find = [&](TableRef* r, bool reached) {
        if (!r->isJoin)
            return;
        if (r->join == JoinType::Inner || r->join == JoinType::Cross) {
            if (!reached)
                nested.push_back(r);
            find(r->left.get(), true);
            find(r->right.get(), true);
            return;
        }
        find(r->left.get(), reached && r->join == JoinType::Left);
        find(r->right.get(), reached && r->join == JoinType::Right);
    };
    for (auto& r : s.from)
        find(r.get(), true);
    for (TableRef* j : nested)
        semiJoinWithin(s, scope, j);
}

void Emitter::semiJoinWithin(Select& s, Scope& scope, TableRef* context) {
    const int n = int(scope.sources.size());
    // Sources that no outer join (within the context) can null-extend, and the joins whose conditions hold
    // for every row.
    std::vector<bool> kept(size_t(n), false);
    std::vector<Expr*> holds;
    if (!context)
        conjuncts(s.where.get(), &holds);
    std::function<void(TableRef*)> descend = [&](TableRef* r) {
        if (!r->isJoin) {
            for (int i = 0; i < n; ++i)
                if (scope.sources[size_t(i)].ref == r)
                    kept[size_t(i)] = true;
            return;
        }
        if (r->join == JoinType::Inner || r->join == JoinType::Cross) {
            conjuncts(r->on.get(), &holds);
            descend(r->left.get());
            descend(r->right.get());
        } else if (r->join == JoinType::Left) {
            descend(r->left.get());
        } else if (r->join == JoinType::Right) {
            descend(r->right.get());
        }
    };
    if (context)
        descend(context);
    else
        for (auto& r : s.from)
            descend(r.get());

    auto resolveIn = [this](const Scope& sc) {
        return [this, &sc](const Expr& e, int* src) {
            try {
                *src = resolve(e, sc).source;
            } catch (const TranslateFailure&) {
                return false;
            }
            return true;
        };
    };
    const auto resolveSource = resolveIn(scope);
    struct Condition {
        Expr* expr;
        std::vector<int> sources;
    };
    // A condition is copied only when it cannot fail: comparisons of columns and literals of one kind
    // (text with text, numbers with numbers), so that no conversion runs on rows the statement itself
    // might never have compared.
    enum Kind { Fails, Text, Number, Any };
    std::function<Kind(const Expr*)> value = [&](const Expr* e) -> Kind {
        switch (e->kind) {
        case ExprKind::Null:
            return Any;
        case ExprKind::String:
            return Text;
        case ExprKind::Number:
            return isIntegerLiteral(e->text) && !fitsInt64(e->text) ? Fails : Number;
        case ExprKind::Column: {
            try {
                const Resolved r = resolve(*e, scope);
                if (r.type == SqlType::Text)
                    return Text;
                return isNumeric(r.type) ? Number : Fails;
            } catch (const TranslateFailure&) {
                return Fails;
            }
        }
        default:
            return Fails;
        }
    };
    auto same = [](Kind a, Kind b) { return a != Fails && b != Fails && (a == b || a == Any || b == Any); };
    std::function<bool(const Expr*)> safe = [&](const Expr* e) {
        static const QStringList comparisons = {QStringLiteral("="),  QStringLiteral("<>"),
                                                QStringLiteral("<"),  QStringLiteral(">"),
                                                QStringLiteral("<="), QStringLiteral(">=")};
        switch (e->kind) {
        case ExprKind::Binary:
            if (e->text == QLatin1String("AND") || e->text == QLatin1String("OR"))
                return safe(e->args[0].get()) && safe(e->args[1].get());
            return comparisons.contains(e->text) && same(value(e->args[0].get()), value(e->args[1].get()));
        case ExprKind::Unary:
            return e->text == QLatin1String("NOT") && safe(e->args[0].get());
        case ExprKind::IsNull:
            return value(e->args[0].get()) != Fails;
        case ExprKind::Like:
            return value(e->args[0].get()) == Text && value(e->args[1].get()) == Text;
        case ExprKind::In:
        case ExprKind::Between: {
            const Kind k = value(e->args[0].get());
            return std::all_of(e->args.begin() + 1, e->args.end(),
                               [&](const ExprPtr& a) { return same(k, value(a.get())); });
        }
        default:
            return false;
        }
    };
    std::vector<Condition> conditions;
    for (Expr* c : holds) {
        Condition cd{c, {}};
        if (safe(c) && sourcesOf(c, resolveSource, &cd.sources) && !cd.sources.empty())
            conditions.push_back(cd);
    }
    auto columnOf = [&](const Expr* e, Resolved* r) {
        if (e->kind != ExprKind::Column)
            return false;
        try {
            *r = resolve(*e, scope);
        } catch (const TranslateFailure&) {
            return false;
        }
        return r->type != SqlType::Unknown &&
               (r->type != SqlType::Text || r->collation == kBinary || r->collation == kNocase);
    };
    auto storedKept = [&](int i) { return kept[size_t(i)] && scope.sources[size_t(i)].base != nullptr; };
    // A derived X only when it is a newest-row look-up: a copy of its select is one seek, and gives the
    // same row again up to values that compare equal (the values compare without case). A copy of another
    // derived table would cost as much as the table, and conditions on its computed columns could come
    // out otherwise in the copy (a sum added in another order).
    auto derivedKept = [&](int i) {
        const Source& x = scope.sources[size_t(i)];
        return kept[size_t(i)] && x.ref && m_newest.contains(x.ref->derived.get());
    };

    // Equalities D.k = X.c: in a WHERE or inner join (every row meets them), or in an outer join's
    // condition with D on its null-supplying side (every row that holds D's values met it).
    struct Candidate {
        Expr* eq;
        std::vector<int> dSide; // sources where D may lie
    };
    std::vector<Candidate> candidates;
    for (Expr* c : holds)
        candidates.push_back({c, {}});
    std::function<void(TableRef*)> outer = [&](TableRef* r) {
        if (!r->isJoin)
            return;
        if (r->join == JoinType::Left || r->join == JoinType::Right) {
            std::vector<int> side;
            sourceIndexes(r->join == JoinType::Left ? r->right.get() : r->left.get(), scope, &side);
            std::vector<Expr*> on;
            conjuncts(r->on.get(), &on);
            for (Expr* c : on)
                candidates.push_back({c, side});
        }
        outer(r->left.get());
        outer(r->right.get());
    };
    if (context)
        outer(context);
    else
        for (auto& r : s.from)
            outer(r.get());

    for (const Candidate& cand : candidates) {
        Expr* c = cand.eq;
        if (c->kind != ExprKind::Binary || c->text != QLatin1String("="))
            continue;
        Resolved a, b;
        if (!columnOf(c->args[0].get(), &a) || !columnOf(c->args[1].get(), &b) || a.source == b.source)
            continue;
        if ((a.type == SqlType::Text) != (b.type == SqlType::Text))
            continue;
        for (int turn = 0; turn < 2; ++turn) {
            const Resolved& dk = turn == 0 ? a : b;
            const Resolved& xc = turn == 0 ? b : a;
            Source& dSrc = scope.sources[size_t(dk.source)];
            if (!dSrc.ref || !dSrc.ref->derived || !(storedKept(xc.source) || derivedKept(xc.source)))
                continue;
            if (!cand.dSide.empty() &&
                std::find(cand.dSide.begin(), cand.dSide.end(), dk.source) == cand.dSide.end())
                continue;
            Select& d = *dSrc.ref->derived;
            const Expr* item = nullptr;
            Resolved target;
            Scope inner;
            if (!filterableItem(d, dk.column.toLower(), &item, &target, &inner))
                continue;
            // Nothing to gain when the key is already fixed by a constant, or already filtered.
            std::vector<Expr*> existing;
            conjuncts(d.where.get(), &existing);
            bool fixed = false;
            for (Expr* e : existing) {
                if (e->kind != ExprKind::Binary || e->text != QLatin1String("="))
                    continue;
                for (int side = 0; side < 2 && !fixed; ++side) {
                    const Expr* col = e->args[size_t(side)].get();
                    const Expr* lit = e->args[size_t(1 - side)].get();
                    if (col->kind != ExprKind::Column ||
                        (lit->kind != ExprKind::String && lit->kind != ExprKind::Number))
                        continue;
                    try {
                        const Resolved k = resolve(*col, inner);
                        fixed = k.source == target.source &&
                                k.column.compare(target.column, Qt::CaseInsensitive) == 0;
                    } catch (const TranslateFailure&) {
                    }
                }
            }
            if (auto it = m_keyFilters.constFind(&d); it != m_keyFilters.constEnd())
                for (const KeyFilter& kf : *it)
                    fixed = fixed || kf.item->text.compare(item->text, Qt::CaseInsensitive) == 0;
            if (fixed)
                continue;
            // The tables: X and the kept stored tables linked to it by column equalities, without those
            // that only hang on by one link and filter nothing (they would not narrow the values).
            std::vector<int> tables = {xc.source};
            auto inTables = [&](int i) { return std::find(tables.begin(), tables.end(), i) != tables.end(); };
            auto links = [&](const Condition& cd) {
                return cd.expr->kind == ExprKind::Binary && cd.expr->text == QLatin1String("=") &&
                       cd.expr->args[0]->kind == ExprKind::Column &&
                       cd.expr->args[1]->kind == ExprKind::Column && cd.sources.size() == 2;
            };
            for (bool grew = true; grew;) {
                grew = false;
                for (const Condition& cd : conditions) {
                    if (!links(cd))
                        continue;
                    const int p = cd.sources[0], q = cd.sources[1];
                    for (int other : {p, q}) {
                        const int from = other == p ? q : p;
                        if (inTables(from) && !inTables(other) && storedKept(other) && other != dk.source) {
                            tables.push_back(other);
                            grew = true;
                        }
                    }
                }
            }
            auto covered = [&](const Condition& cd) {
                return std::all_of(cd.sources.begin(), cd.sources.end(), inTables);
            };
            for (bool pruned = true; pruned;) {
                pruned = false;
                for (size_t t = 1; t < tables.size(); ++t) {
                    int degree = 0;
                    bool filters = false;
                    for (const Condition& cd : conditions) {
                        if (!covered(cd) ||
                            std::find(cd.sources.begin(), cd.sources.end(), tables[t]) == cd.sources.end())
                            continue;
                        if (cd.sources.size() == 1 || !links(cd))
                            filters = true;
                        else
                            ++degree;
                    }
                    if (!filters && degree <= 1) {
                        tables.erase(tables.begin() + std::ptrdiff_t(t));
                        pruned = true;
                        break;
                    }
                }
            }
            Scope sub;
            for (int t : tables)
                sub.sources.push_back(scope.sources[size_t(t)]);
            QStringList where;
            QStringList from;
            try {
                for (const Condition& cd : conditions)
                    if (covered(cd))
                        where << cond(*cd.expr, sub, QStringLiteral("WHERE")).sql;
                const Source& x = scope.sources[size_t(xc.source)];
                const bool newest = x.ref && m_newest.contains(x.ref->derived.get());
                if (where.isEmpty() && !newest)
                    continue; // all of X's values: no narrowing
                for (const Source& src : sub.sources) {
                    if (src.base) {
                        from << quoteName(src.base->name) + QStringLiteral(" AS ") + quoteName(src.name);
                        continue;
                    }
                    m_copies.push_back(copySelect(*src.ref->derived));
                    from << QLatin1Char('(') + select(*m_copies.back(), false) + QStringLiteral(") AS ") +
                                quoteName(src.name);
                }
                Expr xcol;
                xcol.kind = ExprKind::Column;
                xcol.qualifier = scope.sources[size_t(xc.source)].name;
                xcol.text = xc.column;
                QString value = expr(xcol, sub).sql;
                // A newest-row X alone gives at most one value: "= (SELECT ...)" is then the same test,
                // and SQLite plans it as one index search where it may prefer a range to an IN.
                const bool single = tables.size() == 1 && newest;
                // NOCASE equality follows from both BINARY and NOCASE equalities, so no key that could
                // join is left out; on a NOCASE key it keeps the key's index usable. (A COLLATE inside a
                // scalar sub-select does not reach the comparison: it goes outside.)
                const QString nocase =
                    xc.type == SqlType::Text ? QStringLiteral(" COLLATE NOCASE") : QString();
                if (!single && !nocase.isEmpty())
                    value = QLatin1Char('(') + value + QLatin1Char(')') + nocase;
                const QString values =
                    QStringLiteral("SELECT ") + value + QStringLiteral(" FROM ") +
                    from.join(QStringLiteral(", ")) +
                    (where.isEmpty() ? QString()
                                     : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
                m_keyFilters[&d].push_back({item->clone(), values, single, single ? nocase : QString()});
            } catch (const TranslateFailure&) {
                continue; // the statement reports it when emitted
            }
        }
    }
}

// ---------------------------------------------------------------- newest row

// A grouped derived table whose every GROUP BY key is fixed by an equality to a constant holds at most one
// group. When it shows only its keys and one MAX of a column, it is that group's newest row:
//   SELECT keys, coalesce(column, NULL) AS name ... WHERE ... ORDER BY column DESC LIMIT 1
// which SQLite serves by one backward index seek. No rows give no row in both forms; MAX skips NULLs and
// SQLite sorts them last when descending, so an all-NULL group gives one row with NULL in both; ORDER BY
// compares with the column's collation, as MAX does. coalesce(column, NULL) is the value with neither
// collation nor affinity, as MAX's result, so the enclosing statement compares it as before.
// Values that compare equal may still differ in case, and which of them shows is not fixed in either form:
// the rewrite applies only when the enclosing statement compares such columns without case and shows them
// nowhere.
void Emitter::newestRow(Select& s, Scope& scope) {
    for (int i = 0; i < int(scope.sources.size()); ++i) {
        Source& src = scope.sources[size_t(i)];
        if (!src.ref || !src.ref->derived)
            continue;
        Select& d = *src.ref->derived;
        int maxItem = -1;
        Resolved column;
        Scope inner;
        QStringList caseSensitive;
        if (!newestRowForm(d, &maxItem, &column, &inner, &caseSensitive) ||
            !usedCaseBlind(s, scope, i, caseSensitive))
            continue;
        SelectItem& item = d.items[size_t(maxItem)];
        auto order = item.expr->args[0]->clone();
        order->qualifier = inner.sources[size_t(column.source)].name; // the column, never an item's alias
        auto value = std::make_unique<Expr>();
        value->kind = ExprKind::Function;
        value->text = QStringLiteral("COALESCE");
        value->pos = item.expr->pos;
        value->args.push_back(std::move(item.expr->args[0]));
        auto null = std::make_unique<Expr>();
        null->kind = ExprKind::Null;
        null->pos = value->pos;
        value->args.push_back(std::move(null));
        item.expr = std::move(value);
        d.groupBy.clear();
        d.orderBy.push_back({std::move(order), true});
        auto one = std::make_unique<Expr>();
        one->kind = ExprKind::Number;
        one->text = QStringLiteral("1");
        one->pos = d.pos;
        d.top = std::move(one);
        m_newest.insert(&d, true);
    }
}

bool Emitter::newestRowForm(Select& d, int* maxItem, Resolved* column, Scope* inner,
                            QStringList* caseSensitive) {
    if (d.groupBy.empty() || d.having || d.distinct || d.top || !d.orderBy.empty())
        return false;
    try {
        *inner = buildScope(d.from);
    } catch (const TranslateFailure&) {
        return false;
    }
    auto stored = [&](const Expr* e, Resolved* r) {
        if (e->kind != ExprKind::Column || !e->collate.isEmpty())
            return false;
        try {
            *r = resolve(*e, *inner);
        } catch (const TranslateFailure&) {
            return false;
        }
        return r->base && r->type != SqlType::Unknown && (r->collation == kBinary || r->collation == kNocase);
    };
    // Every key: a stored column fixed by "key = constant" in a collation under which all the values that
    // pass are one group (BINARY, or the key's own).
    std::vector<Expr*> where;
    conjuncts(d.where.get(), &where);
    std::vector<Resolved> keys;
    for (const auto& g : d.groupBy) {
        Resolved k;
        if (!stored(g.get(), &k))
            return false;
        bool fixed = false;
        for (const Expr* c : where) {
            if (c->kind != ExprKind::Binary || c->text != QLatin1String("="))
                continue;
            for (int side = 0; side < 2 && !fixed; ++side) {
                const Expr* col = c->args[size_t(side)].get();
                const Expr* lit = c->args[size_t(1 - side)].get();
                Resolved r;
                if (col->kind != ExprKind::Column)
                    continue;
                try {
                    r = resolve(*col, *inner);
                } catch (const TranslateFailure&) {
                    continue;
                }
                if (r.source != k.source || r.column.compare(k.column, Qt::CaseInsensitive) != 0)
                    continue;
                if (k.type == SqlType::Text && lit->kind == ExprKind::String) {
                    // An added COLLATE decides (the left operand's first), else the stored column's own.
                    const QString used = !c->args[0]->collate.isEmpty()   ? c->args[0]->collate
                                         : !c->args[1]->collate.isEmpty() ? c->args[1]->collate
                                                                          : k.collation;
                    fixed = used == kBinary || used == k.collation;
                } else {
                    fixed = isNumeric(k.type) && lit->kind == ExprKind::Number;
                }
            }
        }
        if (!fixed)
            return false;
        keys.push_back(k);
    }
    // Items: keys, and exactly one MAX of a stored column.
    *maxItem = -1;
    for (size_t i = 0; i < d.items.size(); ++i) {
        const SelectItem& it = d.items[i];
        const Expr* e = it.expr.get();
        Resolved r;
        if (e->kind == ExprKind::Function && e->text == QLatin1String("MAX") && !e->distinct &&
            e->args.size() == 1) {
            if (*maxItem >= 0 || !stored(e->args[0].get(), &r))
                return false;
            *maxItem = int(i);
            *column = r;
        } else if (stored(e, &r)) {
            if (std::none_of(keys.begin(), keys.end(), [&](const Resolved& k) {
                    return k.source == r.source && k.column.compare(r.column, Qt::CaseInsensitive) == 0;
                }))
                return false;
        } else {
            return false;
        }
        if (r.collation != kBinary)
            caseSensitive->push_back(it.hasAlias ? it.alias : e->text);
    }
    return *maxItem >= 0;
}

bool Emitter::usedCaseBlind(Select& s, const Scope& scope, int source, const QStringList& names) {
    if (names.isEmpty())
        return true;
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                            QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
    const QString& sourceName = scope.sources[size_t(source)].name;
    // Two texts compared under NOCASE: the emission adds COLLATE NOCASE, or a NOCASE column decides,
    // unless a stored column of another collation takes part.
    auto blind = [&](const Expr* c) {
        if (!c || c->kind != ExprKind::Binary || !comparisons.contains(c->text))
            return false;
        for (const auto& a : c->args) {
            if (!a->collate.isEmpty() && a->collate != kNocase)
                return false;
            if (a->kind == ExprKind::String)
                continue;
            if (a->kind != ExprKind::Column)
                return false;
            try {
                const Resolved r = resolve(*a, scope);
                if (r.type != SqlType::Text || (r.base && r.collation != kNocase))
                    return false;
            } catch (const TranslateFailure&) {
                return false;
            }
        }
        return true;
    };
    std::function<bool(const Expr*, const Expr*)> ok = [&](const Expr* e, const Expr* parent) {
        if (!e)
            return true;
        if (e->kind == ExprKind::Column) {
            try {
                const Resolved r = resolve(*e, scope);
                if (r.source == source && names.contains(r.column, Qt::CaseInsensitive))
                    return blind(parent);
            } catch (const TranslateFailure&) {
                return false;
            }
            return true;
        }
        for (const auto& a : e->args)
            if (!ok(a.get(), e))
                return false;
        return true;
    };
    for (const SelectItem& it : s.items) {
        if (it.expr->kind == ExprKind::Star) {
            if (it.expr->qualifier.isEmpty() ||
                sourceName.compare(it.expr->qualifier, Qt::CaseInsensitive) == 0)
                return false;
        } else if (!ok(it.expr.get(), nullptr)) {
            return false;
        }
    }
    if (!ok(s.where.get(), nullptr) || !ok(s.having.get(), nullptr))
        return false;
    for (const auto& g : s.groupBy)
        if (!ok(g.get(), nullptr))
            return false;
    for (const OrderItem& o : s.orderBy) {
        const Expr& e = *o.expr;
        const bool alias = e.kind == ExprKind::Column && e.qualifier.isEmpty() &&
                           std::any_of(s.items.begin(), s.items.end(), [&](const SelectItem& it) {
                               return it.hasAlias && it.alias.compare(e.text, Qt::CaseInsensitive) == 0;
                           });
        if (!alias && !ok(&e, nullptr))
            return false; // an alias names an item, checked above
    }
    std::function<bool(const TableRef*)> joins = [&](const TableRef* r) {
        return !r->isJoin || (ok(r->on.get(), nullptr) && joins(r->left.get()) && joins(r->right.get()));
    };
    return std::all_of(s.from.begin(), s.from.end(), [&](const TableRefPtr& r) { return joins(r.get()); });
}

// ---------------------------------------------------------------- emission

QString Emitter::tableRef(TableRef& r, Scope& scope) {
    if (!r.isJoin) {
        if (r.derived)
            return QLatin1Char('(') + select(*r.derived, false) + QStringLiteral(") AS ") +
                   quoteName(r.alias);
        QString s = quoteName(m_cat.table(r.table)->name);
        if (!r.alias.isEmpty())
            s += QStringLiteral(" AS ") + quoteName(r.alias);
        return s;
    }
    QString left = tableRef(*r.left, scope);
    QString right = tableRef(*r.right, scope);
    if (r.right->isJoin)
        right = QLatin1Char('(') + right + QLatin1Char(')');
    QString kw;
    switch (r.join) {
    case JoinType::Left:
        kw = QStringLiteral(" LEFT JOIN ");
        break;
    case JoinType::Right:
        kw = QStringLiteral(" RIGHT JOIN ");
        break;
    case JoinType::Cross:
        kw = QStringLiteral(" CROSS JOIN ");
        break;
    default:
        kw = QStringLiteral(" JOIN ");
        break;
    }
    QString s = left + kw + right;
    if (r.on)
        s += QStringLiteral(" ON ") + cond(*r.on, scope, QStringLiteral("ON")).sql;
    return s;
}

QString Emitter::select(Select& s, bool topLevel) {
    if (++m_depth > 64)
        fail(191, QStringLiteral("Some part of your SQL statement is nested too deeply."));
    Scope scope = buildScope(s.from);
    if (m_pushDownOn) {
        pushDown(s, scope);
        newestRow(s, scope); // after pushDown, which may fix the keys; before semiJoin, which copies it
        semiJoin(s, scope);
    }
    QStringList items;
    for (const SelectItem& item : s.items) {
        if (item.expr->kind == ExprKind::Star) {
            if (item.expr->qualifier.isEmpty()) {
                if (scope.sources.empty())
                    fail(263, QStringLiteral("Must specify table to select from."));
                items << QStringLiteral("*");
            } else {
                bool any = false;
                for (const Source& src : scope.sources)
                    if (src.name.compare(item.expr->qualifier, Qt::CaseInsensitive) == 0) {
                        items << quoteName(src.name) + QStringLiteral(".*");
                        any = true;
                    }
                if (!any)
                    fail(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.")
                                   .arg(item.expr->qualifier));
            }
            continue;
        }
        const Emitted e = expr(*item.expr, scope);
        QString text = e.sql;
        if (item.hasAlias)
            text += QStringLiteral(" AS ") + quoteName(item.alias);
        else if (item.expr->kind == ExprKind::Column)
            text += QStringLiteral(" AS ") + quoteName(item.expr->text);
        else if (topLevel)
            text += QStringLiteral(" AS \"\""); // the server leaves such a column unnamed
        items << text;
    }
    QString sql = QStringLiteral("SELECT ");
    if (s.distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += items.join(QStringLiteral(", "));
    if (!s.from.empty()) {
        QStringList from;
        for (auto& r : s.from)
            from << tableRef(*r, scope);
        sql += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
    }
    QStringList where;
    if (s.where)
        where << cond(*s.where, scope, QStringLiteral("WHERE")).sql;
    if (auto it = m_keyFilters.constFind(&s); it != m_keyFilters.constEnd())
        for (const KeyFilter& kf : *it) {
            const QString key = expr(*kf.item, scope).sql;
            // unlikely(): without statistics SQLite expects a range of the key to keep fewer rows than one
            // value of it, and would search the range.
            if (kf.single)
                where << QStringLiteral("unlikely(") + key + QStringLiteral(" = (") + kf.values +
                             QLatin1Char(')') + kf.collate + QLatin1Char(')');
            else
                where << QLatin1Char('(') + key + QStringLiteral(" IN (") + kf.values + QStringLiteral("))");
        }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!s.groupBy.empty()) {
        QStringList g;
        // SQLite reads a number here (also +n, -n) as a column ordinal, a parameter as a value.
        const InlineLiterals inlined(m_inline);
        for (const auto& e : s.groupBy)
            g << expr(*e, scope).sql;
        sql += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
    }
    if (s.having)
        sql += QStringLiteral(" HAVING ") + cond(*s.having, scope, QStringLiteral("HAVING")).sql;
    if (!s.orderBy.empty()) {
        QStringList o;
        const InlineLiterals inlined(m_inline); // as in GROUP BY
        for (const OrderItem& item : s.orderBy) {
            QString text;
            const Expr& e = *item.expr;
            bool alias = false;
            if (e.kind == ExprKind::Column && e.qualifier.isEmpty()) {
                for (const SelectItem& si : s.items)
                    if (si.hasAlias && si.alias.compare(e.text, Qt::CaseInsensitive) == 0)
                        alias = true;
            }
            if (alias)
                text = quoteName(e.text);
            else if (e.kind == ExprKind::Number && isIntegerLiteral(e.text)) {
                pin(e);
                text = normaliseNumber(e.text); // ordinal
            } else
                text = expr(e, scope).sql;
            o << text + (item.descending ? QStringLiteral(" DESC") : QString());
        }
        sql += QStringLiteral(" ORDER BY ") + o.join(QStringLiteral(", "));
    }
    if (s.top)
        sql += QStringLiteral(" LIMIT ") + normaliseNumber(s.top->text);
    --m_depth;
    return sql;
}

QString Emitter::toType(const Emitted& v, const Expr& src, SqlType target, bool decimal) {
    if (isNumeric(target)) {
        if (v.type == SqlType::DateTime)
            fail(257, QStringLiteral("Implicit conversion from data type datetime to %1 is not allowed.")
                          .arg(target == SqlType::Int ? QStringLiteral("int") : QStringLiteral("numeric")));
        if (v.type == SqlType::Text) {
            if (src.kind == ExprKind::String) {
                pin(src);
                return textLiteralToNumber(src.text, target, decimal);
            }
            return (target == SqlType::Int ? QStringLiteral("tsql_toint(") : QStringLiteral("tsql_toreal(")) +
                   v.sql + QLatin1Char(')');
        }
        if (target == SqlType::Int && v.type == SqlType::Real) {
            if (src.kind == ExprKind::Number && !src.text.contains(QLatin1Char('e')) &&
                !src.text.contains(QLatin1Char('E'))) {
                pin(src);
                QString n = normaliseNumber(src.text);
                n = n.section(QLatin1Char('.'), 0, 0);
                return n.isEmpty() ? QStringLiteral("0") : n;
            }
            return QStringLiteral("CAST(") + v.sql + QStringLiteral(" AS INTEGER)");
        }
        return v.sql;
    }
    if (target == SqlType::Text) {
        if (isNumeric(v.type)) {
            if (src.kind == ExprKind::Number)
                return literal(src, Parameter::NumberText, quoteString(normaliseNumber(src.text)));
            return QStringLiteral("tsql_to_text(") + v.sql + QStringLiteral(", -1, 0)");
        }
        if (v.type == SqlType::DateTime)
            return QStringLiteral("tsql_datestyle(") + v.sql + QStringLiteral(", 0)");
        return v.sql;
    }
    return v.sql;
}

QString Emitter::comparison(const Emitted& l, const Emitted& r, const QString& op) {
    QString right = r.sql;
    const bool text =
        (l.type == SqlType::Text || r.type == SqlType::Text) && !isNumeric(l.type) && !isNumeric(r.type);
    if (text) {
        // Text compares case-insensitively, as under the server's default collation. A stored column keeps
        // the collation its schema gives it; elsewhere NOCASE is added.
        const bool schemaDecides =
            (l.isBaseColumn && l.collation != kNocase) || (r.isBaseColumn && r.collation != kNocase);
        const QString effective = l.isColumn ? l.collation : (r.isColumn ? r.collation : kBinary);
        if (!schemaDecides && effective != kNocase)
            right = QLatin1Char('(') + right + QStringLiteral(") COLLATE NOCASE");
    }
    return QLatin1Char('(') + l.sql + QLatin1Char(' ') + op + QLatin1Char(' ') + right + QLatin1Char(')');
}

namespace {
QString predicateWord(const Expr& e) {
    switch (e.kind) {
    case ExprKind::IsNull:
        return QStringLiteral("IS");
    case ExprKind::Like:
        return QStringLiteral("LIKE");
    case ExprKind::In:
        return QStringLiteral("IN");
    case ExprKind::Between:
        return QStringLiteral("BETWEEN");
    default:
        return e.text;
    }
}
} // namespace

Emitted Emitter::expr(const Expr& e, const Scope& scope) {
    Emitted v = any(e, scope);
    if (v.predicate)
        unsupported(predicateWord(e));
    return v;
}

Emitted Emitter::cond(const Expr& e, const Scope& scope, const QString& near) {
    Emitted v = any(e, scope);
    if (!v.predicate)
        fail(4145,
             QStringLiteral("An expression of non-boolean type specified in a context where a condition is "
                            "expected, near '%1'.")
                 .arg(near));
    return v;
}

Emitted Emitter::any(const Expr& e, const Scope& scope) {
    if (++m_depth > 6000)
        fail(191, QStringLiteral("Some part of your SQL statement is nested too deeply."));
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{m_depth};
    Emitted out;
    switch (e.kind) {
    case ExprKind::Null:
        out.sql = QStringLiteral("NULL");
        return out;
    case ExprKind::Number: {
        const bool integer = isIntegerLiteral(e.text);
        if (integer && !fitsInt64(e.text))
            fail(8115,
                 QStringLiteral("Arithmetic overflow error converting expression to data type bigint. The "
                                "embedded database keeps a literal of %1 digits only as a value written "
                                "into a text column.")
                     .arg(e.text.size()));
        out.sql = literal(e, integer ? Parameter::Integer : Parameter::Real, normaliseNumber(e.text));
        out.type = integer ? SqlType::Int : SqlType::Real;
        break;
    }
    case ExprKind::String:
        out.sql = literal(e, Parameter::Text, quoteString(e.text));
        out.type = SqlType::Text;
        break;
    case ExprKind::Column: {
        const Resolved r = resolve(e, scope);
        out.sql = quoteName(scope.sources[size_t(r.source)].name) + QLatin1Char('.') + quoteName(r.column);
        out.type = r.type;
        out.collation = r.collation;
        out.isColumn = true;
        out.isBaseColumn = r.base;
        out.decimal = r.decimal;
        break;
    }
    case ExprKind::Star:
        unsupported(QStringLiteral("*"));
    case ExprKind::Unary: {
        if (e.text == QLatin1String("NOT")) {
            out.sql = QStringLiteral("(NOT ") + cond(*e.args[0], scope, e.text).sql + QLatin1Char(')');
            out.predicate = true;
            break;
        }
        const Emitted a = expr(*e.args[0], scope);
        if (a.type == SqlType::Text || a.type == SqlType::DateTime)
            fail(kInvalidAggregate,
                 QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                     .arg(a.type == SqlType::Text ? QStringLiteral("varchar") : QStringLiteral("datetime"),
                          e.text == QLatin1String("-") ? QStringLiteral("minus") : QStringLiteral("plus")));
        out.sql = QLatin1Char('(') + e.text + a.sql + QLatin1Char(')');
        out.type = a.type;
        break;
    }
    case ExprKind::Binary: {
        const QString& op = e.text;
        if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
            const Emitted l = cond(*e.args[0], scope, op);
            const Emitted r = cond(*e.args[1], scope, op);
            out.sql = QLatin1Char('(') + l.sql + QLatin1Char(' ') + op + QLatin1Char(' ') + r.sql +
                      QLatin1Char(')');
            out.predicate = true;
            break;
        }
        const Emitted l = expr(*e.args[0], scope);
        const Emitted r = expr(*e.args[1], scope);
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
            op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
            // A number against text: the server turns the text into the number's type.
            QString ls = l.sql, rs = r.sql;
            if (isNumeric(l.type) && r.type == SqlType::Text)
                rs = toType(r, *e.args[1], l.type, l.decimal);
            else if (isNumeric(r.type) && l.type == SqlType::Text)
                ls = toType(l, *e.args[0], r.type, r.decimal);
            Emitted l2 = l, r2 = r;
            l2.sql = ls;
            r2.sql = rs;
            if (ls != l.sql)
                l2.type = r.type;
            if (rs != r.sql)
                r2.type = l.type;
            out.sql = comparison(l2, r2, op);
            out.predicate = true;
            break;
        }
        if (l.type == SqlType::DateTime || r.type == SqlType::DateTime)
            unsupported(op); // date arithmetic is outside the subset
        const bool concat = op == QLatin1String("+") && ((l.type == SqlType::Text && !isNumeric(r.type)) ||
                                                         (r.type == SqlType::Text && !isNumeric(l.type)));
        if (concat) {
            out.sql = QLatin1Char('(') + l.sql + QStringLiteral(" || ") + r.sql + QLatin1Char(')');
            out.type = SqlType::Text;
            break;
        }
        // Arithmetic: a text operand takes the other operand's numeric type, as on the server.
        SqlType t = unify(l.type == SqlType::Text ? SqlType::Unknown : l.type,
                          r.type == SqlType::Text ? SqlType::Unknown : r.type);
        const QString ls = l.type == SqlType::Text ? toType(l, *e.args[0], t, false) : l.sql;
        const QString rs = r.type == SqlType::Text ? toType(r, *e.args[1], t, false) : r.sql;
        if (op == QLatin1String("/") || op == QLatin1String("%"))
            out.sql = (op == QLatin1String("/") ? QStringLiteral("tsql_div(") : QStringLiteral("tsql_mod(")) +
                      ls + QStringLiteral(", ") + rs + QLatin1Char(')');
        else
            out.sql =
                QLatin1Char('(') + ls + QLatin1Char(' ') + op + QLatin1Char(' ') + rs + QLatin1Char(')');
        out.type = t;
        break;
    }
    case ExprKind::Function:
        out = function(e, scope);
        break;
    case ExprKind::Case: {
        size_t i = 0;
        QString sql = QStringLiteral("CASE");
        Emitted operand;
        if (e.hasOperand) {
            operand = expr(*e.args[0], scope);
            sql += QLatin1Char(' ') + operand.sql;
            if (operand.type == SqlType::Text && !(operand.isColumn && operand.collation == kNocase) &&
                !(operand.isBaseColumn))
                sql += QStringLiteral(" COLLATE NOCASE");
            i = 1;
        }
        const size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        std::vector<std::pair<Emitted, const Expr*>> results;
        std::vector<QString> whens;
        for (; i + 1 < pairsEnd; i += 2) {
            whens.push_back(e.hasOperand ? expr(*e.args[i], scope).sql
                                         : cond(*e.args[i], scope, QStringLiteral("THEN")).sql);
            results.push_back({expr(*e.args[i + 1], scope), e.args[i + 1].get()});
        }
        if (e.hasElse)
            results.push_back({expr(*e.args.back(), scope), e.args.back().get()});
        SqlType t = SqlType::Unknown;
        for (const auto& r : results)
            t = unify(t, r.first.type);
        for (size_t k = 0; k < whens.size(); ++k)
            sql += QStringLiteral(" WHEN ") + whens[k] + QStringLiteral(" THEN ") +
                   toType(results[k].first, *results[k].second, t, false);
        if (e.hasElse)
            sql += QStringLiteral(" ELSE ") + toType(results.back().first, *results.back().second, t, false);
        sql += QStringLiteral(" END");
        out.sql = sql;
        out.type = t;
        break;
    }
    case ExprKind::Cast:
    case ExprKind::Convert:
        out = convert(e, scope);
        break;
    case ExprKind::IsNull: {
        const Emitted a = expr(*e.args[0], scope);
        out.sql = QLatin1Char('(') + a.sql +
                  (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        out.predicate = true;
        break;
    }
    case ExprKind::Like: {
        const Emitted a = expr(*e.args[0], scope);
        // A literal pattern stays in the text: SQLite plans a prefix pattern as an index range.
        Emitted p;
        if (e.args[1]->kind == ExprKind::String) {
            pin(*e.args[1]);
            p.sql = quoteString(e.args[1]->text);
            p.type = SqlType::Text;
        } else {
            p = expr(*e.args[1], scope);
        }
        if (e.args[1]->kind == ExprKind::String && e.args[1]->text.contains(QLatin1Char('[')))
            fail(kSyntaxError,
                 QStringLiteral("The LIKE pattern '%1' uses a [ ] character class, which the embedded "
                                "database does not support.")
                     .arg(e.args[1]->text));
        // SQLite's LIKE ignores case (ASCII), like the server's default collation.
        out.sql = QLatin1Char('(') + a.sql +
                  (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) + p.sql +
                  QLatin1Char(')');
        out.predicate = true;
        break;
    }
    case ExprKind::In:
    case ExprKind::Between: {
        const Emitted a = expr(*e.args[0], scope);
        QStringList rest;
        SqlType t = a.type;
        std::vector<Emitted> vals;
        for (size_t i = 1; i < e.args.size(); ++i) {
            vals.push_back(expr(*e.args[i], scope));
            t = unify(t, vals.back().type);
        }
        for (size_t i = 0; i < vals.size(); ++i)
            rest << (isNumeric(t) ? toType(vals[i], *e.args[i + 1], t, false) : vals[i].sql);
        QString left = isNumeric(t) ? toType(a, *e.args[0], t, false) : a.sql;
        if (t == SqlType::Text && !(a.isColumn && a.collation == kNocase) && !a.isBaseColumn)
            left = QLatin1Char('(') + left + QStringLiteral(") COLLATE NOCASE");
        const QString neg = e.negated ? QStringLiteral(" NOT") : QString();
        if (e.kind == ExprKind::In)
            out.sql = QLatin1Char('(') + left + neg + QStringLiteral(" IN (") +
                      rest.join(QStringLiteral(", ")) + QStringLiteral("))");
        else
            out.sql = QLatin1Char('(') + left + neg + QStringLiteral(" BETWEEN ") + rest[0] +
                      QStringLiteral(" AND ") + rest[1] + QLatin1Char(')');
        out.predicate = true;
        break;
    }
    }
    if (!e.collate.isEmpty())
        out.sql += QStringLiteral(" COLLATE ") + e.collate;
    return out;
}

Emitted Emitter::function(const Expr& e, const Scope& scope) {
    const QString& f = e.text;
    auto argc = [&](int n) {
        if (int(e.args.size()) != n)
            fail(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(f.toLower()).arg(n));
    };
    auto noDistinct = [&]() {
        if (e.distinct)
            unsupported(QStringLiteral("DISTINCT"));
    };
    auto isStar = [&](size_t i) { return e.args[i]->kind == ExprKind::Star; };
    for (size_t i = 0; i < e.args.size(); ++i)
        if (isStar(i) && f != QLatin1String("COUNT"))
            unsupported(QStringLiteral("*"));
    Emitted out;
    if (f == QLatin1String("ISNULL") || f == QLatin1String("COALESCE")) {
        noDistinct();
        if (f == QLatin1String("ISNULL"))
            argc(2);
        else if (e.args.size() < 2)
            fail(189, QStringLiteral("The coalesce function requires 2 to 254 arguments."));
        std::vector<Emitted> vals;
        for (const auto& a : e.args)
            vals.push_back(expr(*a, scope));
        // ISNULL takes the first argument's type; COALESCE the highest of all.
        SqlType t = vals[0].type;
        bool decimal = vals[0].decimal;
        if (f == QLatin1String("COALESCE") || t == SqlType::Unknown) {
            t = SqlType::Unknown;
            for (const Emitted& v : vals)
                t = unify(t, v.type);
        }
        QStringList parts;
        for (size_t i = 0; i < vals.size(); ++i)
            parts << toType(vals[i], *e.args[i], t, decimal);
        out.sql = QStringLiteral("coalesce(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        out.type = t;
        out.decimal = decimal;
        return out;
    }
    if (f == QLatin1String("LEFT") || f == QLatin1String("RIGHT")) {
        noDistinct();
        argc(2);
        const Emitted s = expr(*e.args[0], scope);
        const Emitted n = expr(*e.args[1], scope);
        out.sql =
            (f == QLatin1String("LEFT") ? QStringLiteral("tsql_left(") : QStringLiteral("tsql_right(")) +
            toType(s, *e.args[0], SqlType::Text, false) + QStringLiteral(", ") +
            toType(n, *e.args[1], SqlType::Int, false) + QLatin1Char(')');
        out.type = SqlType::Text;
        return out;
    }
    if (f == QLatin1String("SUBSTRING")) {
        noDistinct();
        argc(3);
        const Emitted s = expr(*e.args[0], scope);
        const Emitted a = expr(*e.args[1], scope);
        const Emitted b = expr(*e.args[2], scope);
        if (isNumeric(s.type))
            fail(8116,
                 QStringLiteral("Argument data type %1 is invalid for argument 1 of substring function.")
                     .arg(s.type == SqlType::Int ? QStringLiteral("int") : QStringLiteral("float")));
        out.sql = QStringLiteral("tsql_substring(") + toType(s, *e.args[0], SqlType::Text, false) +
                  QStringLiteral(", ") + toType(a, *e.args[1], SqlType::Int, false) + QStringLiteral(", ") +
                  toType(b, *e.args[2], SqlType::Int, false) + QLatin1Char(')');
        out.type = SqlType::Text;
        return out;
    }
    if (f == QLatin1String("REPLACE")) {
        noDistinct();
        argc(3);
        QStringList parts;
        for (const auto& a : e.args)
            parts << toType(expr(*a, scope), *a, SqlType::Text, false);
        out.sql = QStringLiteral("tsql_replace(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        out.type = SqlType::Text;
        return out;
    }
    if (f == QLatin1String("UPPER") || f == QLatin1String("LOWER") || f == QLatin1String("LTRIM") ||
        f == QLatin1String("RTRIM")) {
        noDistinct();
        argc(1);
        const Emitted s = expr(*e.args[0], scope);
        out.sql =
            f.toLower() + QLatin1Char('(') + toType(s, *e.args[0], SqlType::Text, false) + QLatin1Char(')');
        out.type = SqlType::Text;
        return out;
    }
    if (f == QLatin1String("GETDATE")) {
        argc(0);
        out.sql = QStringLiteral("tsql_getdate()");
        out.type = SqlType::DateTime;
        return out;
    }
    if (f == QLatin1String("ABS")) {
        noDistinct();
        argc(1);
        const Emitted s = expr(*e.args[0], scope);
        const SqlType t = s.type == SqlType::Text ? SqlType::Real : s.type;
        out.sql = QStringLiteral("abs(") + toType(s, *e.args[0], t, false) + QLatin1Char(')');
        out.type = t;
        return out;
    }
    if (f == QLatin1String("COUNT")) {
        argc(1);
        out.type = SqlType::Int;
        if (isStar(0)) {
            out.sql = QStringLiteral("count(*)");
            return out;
        }
        const Emitted a = expr(*e.args[0], scope);
        out.sql = QStringLiteral("count(") + (e.distinct ? QStringLiteral("DISTINCT ") : QString()) + a.sql +
                  QLatin1Char(')');
        return out;
    }
    if (f == QLatin1String("MAX") || f == QLatin1String("MIN") || f == QLatin1String("SUM") ||
        f == QLatin1String("AVG")) {
        argc(1);
        const Emitted a = expr(*e.args[0], scope);
        const QString d = e.distinct ? QStringLiteral("DISTINCT ") : QString();
        if ((f == QLatin1String("SUM") || f == QLatin1String("AVG")) &&
            (a.type == SqlType::Text || a.type == SqlType::DateTime))
            fail(kInvalidAggregate,
                 QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                     .arg(a.type == SqlType::Text ? QStringLiteral("varchar") : QStringLiteral("datetime"),
                          f.toLower()));
        out.sql = f.toLower() + QLatin1Char('(') + d + a.sql + QLatin1Char(')');
        // The server's AVG of integers is an integer.
        if (f == QLatin1String("AVG") && a.type == SqlType::Int)
            out.sql = QStringLiteral("CAST(") + out.sql + QStringLiteral(" AS INTEGER)");
        out.type = a.type;
        out.decimal = a.decimal;
        return out;
    }
    fail(kUnknownFunction, QStringLiteral("'%1' is not a recognized built-in function name.").arg(f));
}

Emitted Emitter::convert(const Expr& e, const Scope& scope) {
    const Emitted v = expr(*e.args[0], scope);
    const TypeSpec& ts = e.typeSpec;
    const SqlType target = ts.type();
    Emitted out;
    out.type = target;
    if (target == SqlType::DateTime || target == SqlType::Unknown)
        unsupported(ts.name); // conversions to datetime are outside the subset
    if (target == SqlType::Text) {
        const bool fixed = ts.name == QLatin1String("char") || ts.name == QLatin1String("nchar");
        // Without a length CAST and CONVERT give 30 characters; (MAX), text and ntext are unlimited.
        int length = ts.length;
        if (length == -2 || ts.name == QLatin1String("text") || ts.name == QLatin1String("ntext"))
            length = -1;
        else if (length < 0)
            length = 30;
        QString inner;
        if (v.type == SqlType::DateTime) {
            static const QList<int> styles = {0, 20, 21, 23, 100, 108, 112, 114, 120, 121};
            const int style = e.style < 0 ? 0 : e.style;
            if (!styles.contains(style))
                fail(kUnsupportedStyle,
                     QStringLiteral("CONVERT from datetime with style %1 is not supported by the "
                                    "embedded database (styles 0, 20, 21, 23, 100, 108, 112, "
                                    "114, 120 and 121 are).")
                         .arg(style));
            inner = QStringLiteral("tsql_datestyle(") + v.sql + QStringLiteral(", ") +
                    QString::number(style) + QLatin1Char(')');
        } else if (isNumeric(v.type) && e.args[0]->kind == ExprKind::Number) {
            pin(*e.args[0]);
            inner = quoteString(normaliseNumber(e.args[0]->text));
        } else {
            inner = v.sql;
        }
        out.sql = QStringLiteral("tsql_to_text(") + inner + QStringLiteral(", ") + QString::number(length) +
                  QStringLiteral(", ") + (fixed ? QStringLiteral("1") : QStringLiteral("0")) +
                  QLatin1Char(')');
        return out;
    }
    // To a number.
    if (v.type == SqlType::DateTime)
        fail(
            529,
            QStringLiteral("Explicit conversion from data type datetime to %1 is not allowed.").arg(ts.name));
    QString sql;
    if (v.type == SqlType::Text && e.args[0]->kind == ExprKind::String) {
        pin(*e.args[0]);
        sql = textLiteralToNumber(e.args[0]->text, target,
                                  ts.name == QLatin1String("decimal") || ts.name == QLatin1String("numeric"));
    } else if (target == SqlType::Int) {
        sql = QStringLiteral("tsql_toint(") + v.sql + QLatin1Char(')');
    } else {
        sql = QStringLiteral("tsql_toreal(") + v.sql + QLatin1Char(')');
    }
    if (target == SqlType::Real && ts.scale >= 0)
        sql = QStringLiteral("round(") + sql + QStringLiteral(", ") + QString::number(ts.scale) +
              QLatin1Char(')');
    out.sql = sql;
    out.decimal = ts.name == QLatin1String("decimal") || ts.name == QLatin1String("numeric");
    return out;
}

// A value written into a column takes the column's type, as the server converts it: an unquoted
// number written into a text column keeps all its digits.
QString Emitter::assignValue(const Expr& value, const Scope& scope, const ColumnInfo* target) {
    if (target && target->type == SqlType::Text && value.kind == ExprKind::Number)
        return literal(value, Parameter::NumberText, quoteString(normaliseNumber(value.text)));
    const Emitted v = expr(value, scope);
    if (!target || target->type == SqlType::Unknown)
        return v.sql;
    if (v.type == SqlType::Unknown)
        return v.sql;
    if (target->type == SqlType::DateTime)
        return v.sql;
    return toType(v, value, target->type, TableInfo::isDecimal(*target));
}

QString Emitter::literal(const Expr& e, Parameter::Mode mode, const QString& inlineSql) {
    if (!m_parameterised || e.literal < 0)
        return inlineSql;
    if (m_inline > 0) {
        pin(e);
        return inlineSql;
    }
    // A decimal is bound as its text and made a number by SQLite itself, which reads it exactly as it
    // reads the literal (its rounding differs from Qt's in the last bit); "+ 0.0" adds no affinity.
    auto place = [mode](size_t number) {
        const QString p = QLatin1Char('?') + QString::number(number);
        return mode == Parameter::Real ? QLatin1Char('(') + p + QStringLiteral(" + 0.0)") : p;
    };
    // One parameter per literal and mode: a literal copied by a rewrite reuses its number.
    for (size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i].literal == e.literal && m_parameters[i].mode == mode)
            return place(i + 1);
    m_parameters.push_back({e.literal, mode});
    return place(m_parameters.size());
}

// ---------------------------------------------------------------- statements

TranslatedStatement Emitter::statement(Statement& st) {
    TranslatedStatement out;
    out.guard = st.guard;
    switch (st.kind) {
    case StatementKind::Select:
        out.sql = select(*st.select, true);
        out.returnsRows = true;
        break;
    case StatementKind::Insert: {
        const TableInfo* t = m_cat.table(st.table);
        if (!t)
            fail(kInvalidObject, QStringLiteral("Invalid object name '%1'.").arg(st.table));
        std::vector<const ColumnInfo*> targets;
        QStringList names;
        if (st.columns.isEmpty()) {
            // Without a column list the values fill every column but the identity, as on the server.
            for (const ColumnInfo& c : t->columns)
                if (!c.identity) {
                    targets.push_back(&c);
                    names << quoteName(c.name);
                }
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
                names << quoteName(ci->name);
            }
        }
        QString sql = QStringLiteral("INSERT INTO ") + quoteName(t->name);
        if (!names.isEmpty())
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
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
                    lit->text = textLiteralToNumber(item.expr->text, targets[i]->type,
                                                    TableInfo::isDecimal(*targets[i]));
                    lit->pos = item.expr->pos;
                    item.expr = std::move(lit);
                }
            }
            sql += QLatin1Char(' ') + select(s, false);
        } else {
            Scope empty;
            QStringList rows;
            for (const auto& row : st.values) {
                if (row.size() != targets.size())
                    fail(row.size() > targets.size() ? 109 : 110,
                         row.size() > targets.size()
                             ? QStringLiteral("There are more columns in the INSERT statement than values "
                                              "specified in the VALUES clause.")
                             : QStringLiteral("There are fewer columns in the INSERT statement than values "
                                              "specified in the VALUES clause."));
                QStringList vals;
                for (size_t i = 0; i < row.size(); ++i)
                    vals << assignValue(*row[i], empty, targets[i]);
                rows << QLatin1Char('(') + vals.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            sql += QStringLiteral(" VALUES ") + rows.join(QStringLiteral(", "));
        }
        out.sql = sql;
        break;
    }
    case StatementKind::Update: {
        Scope scope;
        const TableInfo* t = nullptr;
        QString alias;
        QStringList extraFrom;
        QStringList extraWhere;
        if (st.from.empty()) {
            t = m_cat.table(st.table);
            if (!t)
                fail(kInvalidObject, QStringLiteral("Invalid object name '%1'.").arg(st.table));
            Source s;
            s.base = t;
            s.name = st.table;
            scope.sources.push_back(s);
        } else {
            // UPDATE alias SET ... FROM table alias [JOIN ...]: the alias names the row source to change.
            scope = buildScope(st.from);
            int target = -1;
            for (int i = 0; i < int(scope.sources.size()); ++i)
                if (scope.sources[size_t(i)].name.compare(st.table, Qt::CaseInsensitive) == 0)
                    target = i;
            if (target < 0) {
                for (int i = 0; i < int(scope.sources.size()); ++i)
                    if (scope.sources[size_t(i)].base &&
                        scope.sources[size_t(i)].base->name.compare(st.table, Qt::CaseInsensitive) == 0)
                        target = i;
            }
            if (target < 0 || !scope.sources[size_t(target)].base)
                fail(kInvalidObject, QStringLiteral("Invalid object name '%1'.").arg(st.table));
            const Source& ts = scope.sources[size_t(target)];
            t = ts.base;
            alias = ts.name;
            // Other sources join as SQLite's UPDATE ... FROM; only inner joins keep the server's meaning.
            std::vector<TableRef*> joinNodes;
            std::function<void(TableRef*)> walk = [&](TableRef* r) {
                if (!r->isJoin)
                    return;
                if (r->join != JoinType::Inner && r->join != JoinType::Cross)
                    unsupported(r->join == JoinType::Left ? QStringLiteral("LEFT") : QStringLiteral("RIGHT"));
                joinNodes.push_back(r);
                walk(r->left.get());
                walk(r->right.get());
            };
            for (auto& r : st.from)
                walk(r.get());
            for (Source& s : scope.sources) {
                if (&s == &ts)
                    continue;
                if (s.ref->derived)
                    extraFrom << QLatin1Char('(') + select(*s.ref->derived, false) + QStringLiteral(") AS ") +
                                     quoteName(s.name);
                else
                    extraFrom << quoteName(s.base->name) + QStringLiteral(" AS ") + quoteName(s.name);
            }
            for (TableRef* j : joinNodes)
                if (j->on)
                    extraWhere << cond(*j->on, scope, QStringLiteral("ON")).sql;
        }
        QStringList sets;
        for (const Assignment& a : st.assignments) {
            if (!a.qualifier.isEmpty() &&
                a.qualifier.compare(alias.isEmpty() ? st.table : alias, Qt::CaseInsensitive) != 0)
                fail(4104, QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound.")
                               .arg(a.qualifier, a.column));
            const ColumnInfo* c = t->column(a.column);
            if (!c)
                fail(kInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(a.column));
            if (c->identity)
                fail(8102, QStringLiteral("Cannot update identity column '%1'.").arg(c->name));
            sets << quoteName(c->name) + QStringLiteral(" = ") + assignValue(*a.value, scope, c);
        }
        QString sql = QStringLiteral("UPDATE ") + quoteName(t->name);
        if (!alias.isEmpty())
            sql += QStringLiteral(" AS ") + quoteName(alias);
        sql += QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        if (!extraFrom.isEmpty())
            sql += QStringLiteral(" FROM ") + extraFrom.join(QStringLiteral(", "));
        if (st.where)
            extraWhere << cond(*st.where, scope, QStringLiteral("WHERE")).sql;
        if (!extraWhere.isEmpty())
            sql += QStringLiteral(" WHERE ") + extraWhere.join(QStringLiteral(" AND "));
        out.sql = sql;
        break;
    }
    case StatementKind::Delete: {
        const TableInfo* t = m_cat.table(st.table);
        if (!t)
            fail(kInvalidObject, QStringLiteral("Invalid object name '%1'.").arg(st.table));
        Scope scope;
        Source s;
        s.base = t;
        s.name = st.table;
        scope.sources.push_back(s);
        out.sql = QStringLiteral("DELETE FROM ") + quoteName(t->name);
        if (st.where)
            out.sql += QStringLiteral(" WHERE ") + cond(*st.where, scope, QStringLiteral("WHERE")).sql;
        break;
    }
    }
    return out;
}

} // namespace

bool Translator::translate(const QString& tsql, std::vector<TranslatedStatement>* out, TsqlError* err) const {
    out->clear();
    std::vector<Statement> statements;
    if (!Parser::parse(tsql, &statements, err))
        return false;
    try {
        for (Statement& st : statements) {
            Emitter em(m_catalogue, m_pushDown);
            out->push_back(em.statement(st));
        }
    } catch (const TranslateFailure& f) {
        out->clear();
        if (err)
            *err = f.error;
        return false;
    }
    return true;
}

BoundValue boundValue(const Parameter& p, const QString& literal) {
    BoundValue v;
    switch (p.mode) {
    case Parameter::Text:
        v.text = literal.toUtf8();
        break;
    case Parameter::NumberText:
    case Parameter::Real:
        v.text = normaliseNumber(literal).toUtf8();
        break;
    case Parameter::Integer:
        v.type = BoundValue::Integer;
        v.integer = literal.toLongLong();
        break;
    }
    return v;
}

bool Translator::translateWithParameters(std::vector<Token> tokens, std::vector<TranslatedStatement>* out,
                                         std::vector<int>* pinned, TsqlError* err) const {
    out->clear();
    pinned->clear();
    std::vector<Statement> statements;
    if (!Parser::parse(std::move(tokens), &statements, err, pinned))
        return false;
    try {
        for (Statement& st : statements) {
            Emitter em(m_catalogue, m_pushDown);
            em.useParameters(pinned);
            TranslatedStatement t = em.statement(st);
            t.parameters = em.parameters();
            out->push_back(std::move(t));
        }
    } catch (const TranslateFailure& f) {
        out->clear();
        if (err)
            *err = f.error;
        return false;
    }
    std::sort(pinned->begin(), pinned->end());
    pinned->erase(std::unique(pinned->begin(), pinned->end()), pinned->end());
    return true;
}

bool Translator::translateText(const QString& tsql, QString* sqlite, TsqlError* err) const {
    std::vector<TranslatedStatement> out;
    if (!translate(tsql, &out, err))
        return false;
    QStringList texts;
    for (const TranslatedStatement& t : out)
        texts << t.sql;
    *sqlite = texts.join(QStringLiteral(";\n"));
    return true;
}

} // namespace tsql
