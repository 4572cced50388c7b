#pragma once
// A connection that appends every statement text it is handed, exactly as
// handed over, to a trace file, each followed by a line holding only GO, and
// then passes it on. A trace replays with pelvane-trial --sqlcmd.
#include "database/Connection.h"

#include <QFile>
#include <memory>

namespace trial {

class TraceConnection : public db::Connection {
public:
    // The trace file is opened for appending on the first statement.
    TraceConnection(std::unique_ptr<db::Connection> inner, QString traceFile);

    bool open(const QString& connectionText, db::DbError* err) override;
    void close() override;
    bool isOpen() const override;
    bool setDefaultDatabase(const QString& name, db::DbError* err) override;
    bool execute(const QString& sql, db::DbError* err) override;
    bool query(const QString& sql, db::QueryResult* out, db::DbError* err) override;
    bool beginTransaction(db::DbError* err) override;
    bool commit(db::DbError* err) override;
    bool rollback(db::DbError* err) override;

    // The text written for one statement: the statement, a line feed unless it
    // ends with one, and "GO" with a line feed.
    static QByteArray traceRecord(const QString& sql);

private:
    void trace(const QString& sql);

    std::unique_ptr<db::Connection> inner_;
    QFile file_;
};

} // namespace trial
