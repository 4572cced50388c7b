#pragma once
// A plain SQLite handle for reading trial databases in tests, independent of
// the panel's own database layer.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <sqlite3.h>

namespace trialtest {

class TrialDb {
public:
    explicit TrialDb(const QString& file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    ~TrialDb() { sqlite3_close(db_); }
    TrialDb(const TrialDb&) = delete;
    TrialDb& operator=(const TrialDb&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // Runs sql; false with the message in error().
    bool exec(const QString& sql) {
        char* msg = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg);
        error_ = rc == SQLITE_OK ? QString() : QString::fromUtf8(msg ? msg : "");
        sqlite3_free(msg);
        return rc == SQLITE_OK;
    }

    // Every row of sql, values typed as SQLite holds them (NULL as a null QVariant).
    QVector<QVector<QVariant>> rows(const QString& sql) {
        QVector<QVector<QVariant>> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVector<QVariant> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                case SQLITE_INTEGER:
                    row << QVariant(qint64(sqlite3_column_int64(st, i)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(st, i));
                    break;
                default:
                    row << QVariant(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                }
            }
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    }

    // The first value of the first row (null when there is none).
    QVariant value(const QString& sql) {
        const auto r = rows(sql);
        return r.isEmpty() || r[0].isEmpty() ? QVariant() : r[0][0];
    }

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

} // namespace trialtest
