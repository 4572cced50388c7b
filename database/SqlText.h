#pragma once
// Helpers for building statement texts.
#include "platform/Numbers.h"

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
inline QString Q(const QString& value) {
    return QLatin1Char('\'') + esc(value) + QLatin1Char('\'');
}

// A number as statements write it: plain decimal text (platform::plainNumber).
inline QString num(double value) {
    return platform::plainNumber(value);
}

// Appends one line to gsSQL, preceded by a line feed.
void line(const QString& text);

} // namespace sql
