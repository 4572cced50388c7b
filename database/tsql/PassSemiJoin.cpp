// Pass 3, semi-join: a grouped derived table D joined by D.k = X.c, where k is a GROUP BY key, keeps
// only the groups whose key the rest of the select can meet:
//
//   (SELECT Seq, SUM(Qty) AS q FROM P GROUP BY Seq) D ... ON D.Seq = M.seq WHERE M.END_YN <> '3'
//   adds to D: (P.Seq IN (SELECT (M.seq) COLLATE NOCASE FROM B_JAKUPJISI_MASTER AS M
//                          WHERE (M.END_YN <> '3')))
//
// The values come from X and the stored tables linked to it by column equalities, under the WHERE and
// inner-join conditions on those tables alone. Every result row meets those conditions, so every
// result row's X.c is among the values and no group that could join is dropped; whole groups are
// dropped, so the remaining sums and counts stay exact. The values carry COLLATE NOCASE, which every
// BINARY or NOCASE equality implies. An inner join that an outer join null-extends holds its own
// conditions for every row it gives, so the same applies inside it on its own.
//
// X may also be a newest-row look-up (PassNewestRow.cpp): the values are then those of a copy of it,
// one index seek, at most one value: "unlikely(k = (SELECT ...) COLLATE NOCASE)".
//
// Restrictions (tagged where they are checked):
//   (1) The select (or the inner join considered) has two sources or more.
//   (2) The equality D.k = X.c is a WHERE or inner-join conjunct (every row meets it), or a conjunct
//       of an outer join's ON with D on its null-supplying side (every row holding D's values met it).
//   (3) D.k and X.c are columns of known types, both text or both not, text in BINARY or NOCASE.
//   (4) X is a stored table that no outer join (within what is considered) null-extends, or such a
//       newest-row look-up; a copy of any other derived table would cost as much as the table, and
//       conditions on its computed columns could come out otherwise in the copy.
//   (5) D is a derived table whose k is a stored GROUP BY key (filterableItem).
//   (6) k is not already fixed by a constant in D's WHERE, nor already restricted by this pass.
//   (7) The tables: X and the kept stored tables linked to it by column equalities, leaving out those
//       that hang on by one link and filter nothing (they would not narrow the values).
//   (8) A condition is copied only when it cannot fail: comparisons, IS NULL, LIKE, IN and BETWEEN of
//       columns and literals of one kind (text with text, numbers with numbers), without aggregates,
//       so that no conversion runs on rows the select itself might never have compared.
//   (9) Something narrows the values: a condition is copied, or X is a newest-row look-up.
#include "database/tsql/Binder.h"
#include "database/tsql/Failure.h"
#include "database/tsql/Literals.h"
#include "database/tsql/PassSupport.h"

#include <algorithm>
#include <functional>

namespace tsql {

namespace {

const char* const kPass = "semi-join";

// The sources an expression reads; false when it holds an aggregate or an unbound name.
bool sourcesOf(const Expr* e, std::vector<int>* out) {
    if (!e)
        return true;
    if (e->kind == ExprKind::Star)
        return false;
    if (e->kind == ExprKind::Column) {
        ColumnRef r;
        if (!columnRef(e, &r))
            return false;
        if (std::find(out->begin(), out->end(), r.source) == out->end())
            out->push_back(r.source);
        return true;
    }
    if (hasAggregate(e))
        return false;
    return std::all_of(e->args.begin(), e->args.end(),
                       [&](const ExprPtr& a) { return sourcesOf(a.get(), out); });
}

// What a condition's operand is, for (8).
enum Kind { Fails, Text, Number, Any };

Kind kindOf(const Expr* e) {
    switch (e->kind) {
    case ExprKind::Null:
        return Any;
    case ExprKind::String:
        return Text;
    case ExprKind::Number:
        return isIntegerLiteral(e->text) && !fitsInt64(e->text) ? Fails : Number;
    case ExprKind::Column: {
        ColumnRef r;
        if (!columnRef(e, &r))
            return Fails;
        if (r.type == SqlType::Text)
            return Text;
        return isNumeric(r.type) ? Number : Fails;
    }
    default:
        return Fails;
    }
}

bool sameKind(Kind a, Kind b) {
    return a != Fails && b != Fails && (a == b || a == Any || b == Any);
}

// A condition that cannot fail. (8)
bool safe(const Expr* e) {
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                            QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
    switch (e->kind) {
    case ExprKind::Binary:
        if (e->text == QLatin1String("AND") || e->text == QLatin1String("OR"))
            return safe(e->args[0].get()) && safe(e->args[1].get());
        return comparisons.contains(e->text) && sameKind(kindOf(e->args[0].get()), kindOf(e->args[1].get()));
    case ExprKind::Unary:
        return e->text == QLatin1String("NOT") && safe(e->args[0].get());
    case ExprKind::IsNull:
        return kindOf(e->args[0].get()) != Fails;
    case ExprKind::Like:
        return kindOf(e->args[0].get()) == Text && kindOf(e->args[1].get()) == Text;
    case ExprKind::In:
    case ExprKind::Between: {
        const Kind k = kindOf(e->args[0].get());
        return std::all_of(e->args.begin() + 1, e->args.end(),
                           [&](const ExprPtr& a) { return sameKind(k, kindOf(a.get())); });
    }
    default:
        return false;
    }
}

// A join key of known type, text in BINARY or NOCASE. (3)
bool keyColumn(const Expr* e, ColumnRef* r) {
    return columnRef(e, r) && r->type != SqlType::Unknown && plainCollation(*r);
}

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

struct Condition {
    Expr* expr;
    std::vector<int> sources;
};

// The equality D.k = X.c, and the sources where D may lie (empty: any).
struct Candidate {
    Expr* eq;
    std::vector<int> dSide;
};

// The key restriction of D by X's values, or null when restrictions (6)-(9) leave nothing to add.
ExprPtr keyFilter(Select& s, Binder& binder, const std::vector<Condition>& conditions,
                  const std::vector<bool>& kept, const ColumnRef& dk, const ColumnRef& xc) {
    const std::vector<Source>& scope = s.scope;
    Select& d = *scope[size_t(dk.source)].ref->derived;
    const Expr* item = nullptr;
    ColumnRef target;
    if (!filterableItem(d, dk.column.toLower(), &item, &target)) // (5)
        return nullptr;
    // Nothing to gain when the key is already fixed by a constant, or already restricted. (6)
    std::vector<Expr*> existing;
    conjuncts(d.where.get(), &existing);
    for (const Expr* e : existing) {
        if (e->kind != ExprKind::Binary || e->text != QLatin1String("="))
            continue;
        for (int side = 0; side < 2; ++side) {
            const Expr* lit = e->args[size_t(1 - side)].get();
            ColumnRef k;
            if ((lit->kind == ExprKind::String || lit->kind == ExprKind::Number) &&
                columnRef(e->args[size_t(side)].get(), &k) && sameColumn(k, target))
                return nullptr;
        }
    }
    for (const auto& f : d.filters)
        if (f->addedBy == kPass && f->args[0]->text.compare(item->text, Qt::CaseInsensitive) == 0)
            return nullptr;
    auto storedKept = [&](int i) { return kept[size_t(i)] && scope[size_t(i)].table != nullptr; };
    // The tables: X and the kept stored tables linked to it by column equalities. (7)
    std::vector<int> tables = {xc.source};
    auto inTables = [&](int i) { return contains(tables, i); };
    auto links = [](const Condition& cd) {
        return cd.expr->kind == ExprKind::Binary && cd.expr->text == QLatin1String("=") &&
               cd.expr->args[0]->kind == ExprKind::Column && cd.expr->args[1]->kind == ExprKind::Column &&
               cd.sources.size() == 2;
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
    // ...without those that hang on by one link and filter nothing. (7)
    for (bool pruned = true; pruned;) {
        pruned = false;
        for (size_t t = 1; t < tables.size(); ++t) {
            int degree = 0;
            bool filters = false;
            for (const Condition& cd : conditions) {
                if (!covered(cd) || !contains(cd.sources, tables[t]))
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
    const Source& x = scope[size_t(xc.source)];
    const bool newest = x.ref && x.ref->derived && x.ref->derived->newestRow;
    auto values = std::make_unique<Select>();
    values->valueList = true;
    values->addedBy = kPass;
    for (const Condition& cd : conditions)
        if (covered(cd)) {
            values->filters.push_back(cd.expr->clone());
            values->filters.back()->addedBy = kPass;
        }
    if (values->filters.empty() && !newest) // (9)
        return nullptr;
    for (int t : tables) {
        const Source& src = scope[size_t(t)];
        auto leaf = std::make_unique<TableRef>();
        leaf->alias = src.name;
        if (src.table)
            leaf->table = src.table->name;
        else
            leaf->derived = src.ref->derived->clone(); // a complete newest-row look-up
        values->from.push_back(std::move(leaf));
    }
    binder.bindScope(*values);
    auto xcol = std::make_unique<Expr>();
    xcol->kind = ExprKind::Column;
    xcol->qualifier = x.name;
    xcol->text = xc.column;
    xcol->addedBy = kPass;
    binder.bindValue(*xcol, values->scope);
    // A newest-row X alone gives at most one value: "= (SELECT ...)" is then the same test, and SQLite
    // plans it as one index search where it may prefer a range to an IN.
    const bool single = tables.size() == 1 && newest;
    // NOCASE equality follows from both BINARY and NOCASE equalities, so no key that could join is
    // left out; on a NOCASE key it keeps the key's index usable. (A COLLATE inside a scalar sub-select
    // does not reach the comparison: it goes outside.)
    const bool nocase = xc.type == SqlType::Text;
    if (!single && nocase) {
        auto collated = std::make_unique<Expr>();
        collated->kind = ExprKind::Collate;
        collated->text = QStringLiteral("NOCASE");
        collated->addedBy = kPass;
        collated->args.push_back(std::move(xcol));
        binder.bindValue(*collated, values->scope);
        xcol = std::move(collated);
    }
    values->items.push_back({std::move(xcol), QString(), false});
    values->scoped = true;
    values->described = true;
    auto sub = std::make_unique<Expr>();
    sub->kind = ExprKind::SubSelect;
    sub->addedBy = kPass;
    sub->select = std::move(values);
    if (single && nocase)
        sub->collate = QStringLiteral("NOCASE");
    auto filter = std::make_unique<Expr>();
    filter->kind = single ? ExprKind::EqualsSelect : ExprKind::InSelect;
    filter->addedBy = kPass;
    filter->args.push_back(item->clone());
    filter->args.push_back(std::move(sub));
    binder.bindCondition(*filter, d.scope, QStringLiteral("WHERE"));
    return filter;
}

// The rewrite within one part of s: context is an inner join that an outer join null-extends, or null
// for the whole of s.
void semiJoinWithin(Select& s, Binder& binder, TableRef* context) {
    const std::vector<Source>& scope = s.scope;
    const int n = int(scope.size());
    // Sources that no outer join (within the context) can null-extend, and the conditions that hold for
    // every row. (2) (4)
    std::vector<bool> kept(size_t(n), false);
    std::vector<Expr*> holds;
    if (!context)
        conjuncts(s.where.get(), &holds);
    std::function<void(TableRef*)> descend = [&](TableRef* r) {
        if (!r->isJoin) {
            kept[size_t(r->source)] = true;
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
    // The part considered: the context, or every FROM source of s.
    auto overPart = [&](const std::function<void(TableRef*)>& fn) {
        if (context)
            fn(context);
        else
            for (auto& r : s.from)
                fn(r.get());
    };
    overPart(descend);

    std::vector<Condition> conditions;
    for (Expr* c : holds) {
        Condition cd{c, {}};
        if (safe(c) && sourcesOf(c, &cd.sources) && !cd.sources.empty()) // (8)
            conditions.push_back(cd);
    }
    auto storedKept = [&](int i) { return kept[size_t(i)] && scope[size_t(i)].table != nullptr; };
    auto derivedKept = [&](int i) {
        const Source& x = scope[size_t(i)];
        return kept[size_t(i)] && x.ref && x.ref->derived && x.ref->derived->newestRow;
    };

    std::vector<Candidate> candidates;
    for (Expr* c : holds)
        candidates.push_back({c, {}});
    std::function<void(TableRef*)> outer = [&](TableRef* r) {
        if (!r->isJoin)
            return;
        if (r->join == JoinType::Left || r->join == JoinType::Right) {
            std::vector<int> side;
            sourceIndexes(r->join == JoinType::Left ? r->right.get() : r->left.get(), &side);
            std::vector<Expr*> on;
            conjuncts(r->on.get(), &on);
            for (Expr* c : on)
                candidates.push_back({c, side}); // (2)
        }
        outer(r->left.get());
        outer(r->right.get());
    };
    overPart(outer);

    for (const Candidate& cand : candidates) {
        const Expr* c = cand.eq;
        if (c->kind != ExprKind::Binary || c->text != QLatin1String("="))
            continue;
        ColumnRef a, b;
        if (!keyColumn(c->args[0].get(), &a) || !keyColumn(c->args[1].get(), &b) ||
            a.source == b.source) // (3)
            continue;
        if ((a.type == SqlType::Text) != (b.type == SqlType::Text)) // (3)
            continue;
        for (int turn = 0; turn < 2; ++turn) {
            const ColumnRef& dk = turn == 0 ? a : b;
            const ColumnRef& xc = turn == 0 ? b : a;
            const Source& dSrc = scope[size_t(dk.source)];
            if (!dSrc.ref || !dSrc.ref->derived ||
                !(storedKept(xc.source) || derivedKept(xc.source))) // (4) (5)
                continue;
            if (!cand.dSide.empty() && !contains(cand.dSide, dk.source)) // (2)
                continue;
            try {
                if (ExprPtr filter = keyFilter(s, binder, conditions, kept, dk, xc))
                    dSrc.ref->derived->filters.push_back(std::move(filter));
            } catch (const TranslateFailure&) {
                // The statement binds as written; a restriction that does not is left out.
            }
        }
    }
}

} // namespace

void semiJoinKeys(Select& s, Binder& binder) {
    if (s.scope.size() < 2) // (1)
        return;
    semiJoinWithin(s, binder, nullptr);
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
        semiJoinWithin(s, binder, j);
}

} // namespace tsql
