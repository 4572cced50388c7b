#include "database/RecordSet.h"

#include "database/ClientErrors.h"

namespace db {

bool RecordSet::open(Connection& conn, const QString& sql, DbError* err) {
    if (open_) {
        if (err)
            *err = alreadyOpenError();
        return false;
    }
    if (!conn.isOpen()) {
        if (err)
            *err = closedConnectionError();
        return false;
    }
    QueryResult r;
    DbError e;
    if (!conn.query(sql, &r, &e)) {
        if (err)
            *err = e.isSet() ? e : DbError{kGeneralFailure, QString()};
        return false;
    }
    result_ = std::move(r);
    pos_ = 0;
    open_ = true;
    return true;
}

void RecordSet::close() {
    open_ = false;
    pos_ = 0;
    result_ = QueryResult{};
}

QVariant RecordSet::field(int index) const {
    if (eof() || index < 0)
        return {};
    const auto& row = result_.rows.at(pos_);
    return index < row.size() ? row.at(index) : QVariant();
}

QVariant RecordSet::field(const QString& name) const {
    for (int i = 0; i < result_.columns.size(); ++i) {
        if (result_.columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return field(i);
    }
    return {};
}

QString RecordSet::text(const QString& name) const {
    const QVariant v = field(name);
    return v.isNull() ? QString() : v.toString();
}

} // namespace db
