#include "trial/TraceConnection.h"

#include <cstdio>

namespace trial {

TraceConnection::TraceConnection(std::unique_ptr<db::Connection> inner, QString traceFile)
    : inner_(std::move(inner)), file_(traceFile) {}

QByteArray TraceConnection::traceRecord(const QString& sql) {
    QByteArray out = sql.toUtf8();
    if (!out.endsWith('\n'))
        out += '\n';
    out += "GO\n";
    return out;
}

void TraceConnection::trace(const QString& sql) {
    if (!file_.isOpen() && !file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The panel goes on; the IT person learns once why the trace stays empty.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "Cannot write the trace file %s: %s\n", qPrintable(file_.fileName()),
                         qPrintable(file_.errorString()));
        told = true;
        return;
    }
    file_.write(traceRecord(sql));
    file_.flush(); // kept whole even when the program is ended abruptly
}

bool TraceConnection::open(const QString& connectionText, db::DbError* err) {
    return inner_->open(connectionText, err);
}
void TraceConnection::close() {
    inner_->close();
}
bool TraceConnection::isOpen() const {
    return inner_->isOpen();
}
bool TraceConnection::setDefaultDatabase(const QString& name, db::DbError* err) {
    return inner_->setDefaultDatabase(name, err);
}
bool TraceConnection::execute(const QString& sql, db::DbError* err) {
    trace(sql);
    return inner_->execute(sql, err);
}
bool TraceConnection::query(const QString& sql, db::QueryResult* out, db::DbError* err) {
    trace(sql);
    return inner_->query(sql, out, err);
}
bool TraceConnection::beginTransaction(db::DbError* err) {
    return inner_->beginTransaction(err);
}
bool TraceConnection::commit(db::DbError* err) {
    return inner_->commit(err);
}
bool TraceConnection::rollback(db::DbError* err) {
    return inner_->rollback(err);
}

} // namespace trial
