#pragma once
// Helpers for building statement texts.
#include <QString>

namespace sql {

// The one quoting function: doubles the apostrophes of a value that is placed
// between apostrophes in a statement ("... = '" + sql::esc(v) + "'").
inline QString esc(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return v;
}

// The value between apostrophes, through esc.
inline QString Q(const QString& value) { return QLatin1Char('\'') + esc(value) + QLatin1Char('\''); }

// Plain decimal text of a number: at most 15 significant digits, no separators,
// point as decimal separator, no trailing zeros (120 -> "120", 12.5 -> "12.5").
QString num(double value);

// Appends one line to gsSQL, preceded by a line feed.
void line(const QString& text);

} // namespace sql
