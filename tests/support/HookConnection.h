#pragma once
// A connection decorator for tests: forwards to the real connection and lets a test
// fail chosen statements, see what was sent, or run something just before a
// transaction begins (another panel acting meanwhile).
#include "database/Connection.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace testsupport {

class HookConnection : public db::Connection {
public:
    explicit HookConnection(std::unique_ptr<db::Connection> inner) : inner_(std::move(inner)) {}

    std::function<bool(const QString&)> failWhen; // statements (executed or queried) that fail
    int failExecuteAt = 0;                        // also fail the n-th execute (1-based; 0: none)
    db::DbError failure{208, QStringLiteral("Invalid object name (test)")}; // what a failure reports
    std::function<void()> beforeBegin; // runs once, before the next transaction begins
    QStringList statements;            // every text sent, in order
    int executes = 0;                  // how many texts were executed (not queried)

    bool open(const QString& t, db::DbError* e) override { return inner_->open(t, e); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    bool setDefaultDatabase(const QString& n, db::DbError* e) override {
        return inner_->setDefaultDatabase(n, e);
    }
    bool execute(const QString& sql, db::DbError* e) override {
        statements << sql;
        ++executes;
        if (shouldFail(sql, executes == failExecuteAt, e))
            return false;
        return inner_->execute(sql, e);
    }
    bool query(const QString& sql, db::QueryResult* out, db::DbError* e) override {
        statements << sql;
        if (shouldFail(sql, false, e))
            return false;
        return inner_->query(sql, out, e);
    }
    bool beginTransaction(db::DbError* e) override {
        if (beforeBegin) {
            auto hook = std::move(beforeBegin);
            beforeBegin = nullptr;
            hook();
        }
        return inner_->beginTransaction(e);
    }
    bool commit(db::DbError* e) override { return inner_->commit(e); }
    bool rollback(db::DbError* e) override { return inner_->rollback(e); }

private:
    bool shouldFail(const QString& sql, bool chosen, db::DbError* e) {
        if (!chosen && (!failWhen || !failWhen(sql)))
            return false;
        if (e)
            *e = failure;
        return true;
    }
    std::unique_ptr<db::Connection> inner_;
};

} // namespace testsupport
