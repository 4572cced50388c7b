#pragma once
// A plain SQLite handle on a plant database file, beside the panel's own
// connection: reads rows back for the checks and takes a snapshot of every
// table so that a test can compare what a write changed with what it must
// have changed.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>

namespace e2e {

// One row: lower-case column name -> value (null, qlonglong, double or QString).
using Record = QMap<QString, QVariant>;

// Every table: its columns in order and its rows.
struct Snapshot {
    QMap<QString, QStringList> columns; // table (upper case) -> lower-case column names
    QMap<QString, QList<Record>> rows;  // table (upper case) -> rows

    QList<Record>& table(const QString& name) { return rows[name.toUpper()]; }
};

class PlantReader {
public:
    explicit PlantReader(const QString& file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        } else {
            sqlite3_busy_timeout(db_, 10000);
        }
    }
    ~PlantReader() { sqlite3_close(db_); }
    PlantReader(const PlantReader&) = delete;
    PlantReader& operator=(const PlantReader&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    QString lastError() const { return error_; }

    // The rows of a plain SQLite query; empty with lastError() set on failure.
    QList<Record> rows(const QString& sql, QStringList* columns = nullptr) {
        QList<Record> out;
        error_.clear();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" in ") + sql;
            return out;
        }
        QStringList names;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            names << QString::fromUtf8(sqlite3_column_name(st, c)).toLower();
        if (columns)
            *columns = names;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Record r;
            for (int c = 0; c < names.size(); ++c)
                r.insert(names[c], value(st, c));
            out << r;
        }
        if (rc != SQLITE_DONE)
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        return out;
    }

    // The first column of the first row, null when there is none.
    QVariant scalar(const QString& sql) {
        QStringList names;
        const QList<Record> r = rows(sql, &names);
        return r.isEmpty() ? QVariant() : r.first().value(names.value(0));
    }

    Snapshot snapshot() {
        Snapshot s;
        const QList<Record> tables =
            rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                "'sqlite%' ORDER BY name"));
        for (const Record& t : tables) {
            const QString name = t.value(QStringLiteral("name")).toString();
            QStringList names;
            s.rows.insert(name.toUpper(), rows(QStringLiteral("SELECT * FROM \"%1\"").arg(name), &names));
            s.columns.insert(name.toUpper(), names);
        }
        return s;
    }

    // A value as the comparison shows it: NULL, a number without trailing zeros, or 'text'.
    static QString render(const QVariant& v) {
        if (v.isNull())
            return QStringLiteral("NULL");
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
            v.typeId() == QMetaType::Int)
            return QString::number(v.toDouble(), 'g', 15);
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
    static QString render(const Record& r, const QStringList& columns) {
        QStringList parts;
        for (const QString& c : columns)
            parts << c + QLatin1Char('=') +
                         (r.contains(c) ? render(r.value(c)) : QStringLiteral("<missing>"));
        return parts.join(QStringLiteral(", "));
    }

private:
    static QVariant value(sqlite3_stmt* st, int c) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(st, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st, c));
        default:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        }
    }

    sqlite3* db_ = nullptr;
    QString error_;
};

} // namespace e2e
