#pragma once
// A db::Connection over a plain SQLite file, for tests of the database layer
// that do not need T-SQL. Every connection object of one SqliteBackend works on
// the same file and reports into the same shared state.
//
//   testsupport::SqliteBackend backend;           // a fresh database file
//   backend.exec("CREATE TABLE T (A INTEGER)");   // set up through a side connection
//   db::setConnectionFactory(backend.factory());
//   backend.state->failOpen = true;               // the next opens fail
#include "database/Connection.h"

#include <QHash>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

struct SqliteState {
    QString path;                 // the database file
    int opens = 0;                // open() calls, failed ones included
    QStringList connectionTexts;  // the text given to each open()
    QStringList defaultDatabases; // names given to setDefaultDatabase()
    QStringList executed;         // every execute() text, in order
    QStringList queried;          // every query() text, in order
    QList<int> pointerAtOpen;     // platform::mousePointer() seen by each open()
    QList<int> pointerAtExecute;  // platform::mousePointer() seen by each execute()
    bool failOpen = false;        // open() fails with openError
    db::DbError openError{18456, QStringLiteral("Login failed for user 'sa'.")};
    QHash<QString, db::QueryResult> canned; // query texts answered without SQLite (e.g. T-SQL)
};

class SqliteConnection : public db::Connection {
public:
    explicit SqliteConnection(std::shared_ptr<SqliteState> state);
    ~SqliteConnection() override;

    bool open(const QString& connectionText, db::DbError* err) override;
    void close() override;
    bool isOpen() const override;
    bool setDefaultDatabase(const QString& name, db::DbError* err) override;
    bool execute(const QString& sql, db::DbError* err) override;
    bool query(const QString& sql, db::QueryResult* out, db::DbError* err) override;
    bool beginTransaction(db::DbError* err) override;
    bool commit(db::DbError* err) override;
    bool rollback(db::DbError* err) override;

private:
    std::shared_ptr<SqliteState> state_;
    QString name_;
    QSqlDatabase db_;
};

// A fresh SQLite file in a temporary folder and the factory that connects to it.
class SqliteBackend {
public:
    SqliteBackend();
    std::shared_ptr<SqliteState> state;
    db::ConnectionFactory factory() const;
    // Runs set-up SQL on a side connection (not recorded); false with a warning on failure.
    bool exec(const QString& sql) const;
    // First field of the first row through a side connection (checks after a test).
    QVariant scalar(const QString& sql) const;

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
