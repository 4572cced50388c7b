#pragma once
#include "database/Connection.h"

#include <QString>
#include <QVariant>

namespace db {

// A client-side, static, read-only result set, read by field name.
class RecordSet {
public:
    bool isOpen() const { return open_; }
    // Runs sql on conn and fetches every row; positioned on the first row.
    // Opening an open result set fails, as it did with the original client.
    bool open(Connection& conn, const QString& sql, DbError* err);
    // Closes; safe when already closed.
    void close();

    bool eof() const { return !open_ || pos_ >= result_.rows.size(); }
    int recordCount() const { return open_ ? int(result_.rows.size()) : 0; }
    void moveFirst() { pos_ = 0; }
    void moveNext() { ++pos_; }

    const QStringList& fieldNames() const { return result_.columns; }
    // Field of the current row by position; null QVariant past the end.
    QVariant field(int index) const;
    // Field of the current row by name, without regard to case; null when missing.
    QVariant field(const QString& name) const;
    // Field as the text the original client's conversion gave (NULL -> "").
    QString text(const QString& name) const;

    const QueryResult& result() const { return result_; }

private:
    bool open_ = false;
    int pos_ = 0;
    QueryResult result_;
};

} // namespace db
