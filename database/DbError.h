#pragma once
#include <QString>

namespace db {

// A failure as the database client reports it: a 32-bit number and a text.
struct DbError {
    qint32 number = 0;
    QString description;

    bool isSet() const { return number != 0 || !description.isEmpty(); }
    void clear() { *this = DbError{}; }
};

// The database client's general failure (a broken link reports it).
constexpr qint32 kGeneralFailure = -2147467259;

} // namespace db
