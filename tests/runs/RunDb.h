#pragma once
// A trial database file on the embedded connection, installed as the panel's
// one connection, with a side handle for setting up rows and reading them back.
#include "database/ModDB.h"
#include "database/tsql/EmbeddedConnection.h"
#include "support/FakeServices.h"
#include "trial/PlantGenerator.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtTest>
#include <sqlite3.h>

namespace runtest {

using Rows = QVector<QVector<QVariant>>;

class RunDb {
public:
    explicit RunDb(testsupport::FakeServices& fake) : path(fake.folder->file(QStringLiteral("plant.db"))) {
        QString error;
        ok = trial::createEmptyDatabase(path, &error);
        if (!ok) {
            qWarning("createEmptyDatabase: %s", qPrintable(error));
            return;
        }
        ok = sqlite3_open_v2(path.toUtf8().constData(), &side, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        sqlite3_busy_timeout(side, 20000);
        const QString file = path;
        db::setConnectionFactory([file] { return std::make_unique<db::EmbeddedConnection>(file); });
        ok = ok && OpenDatabase();
    }
    ~RunDb() {
        gAdoRecordset.reset();
        gAdoConnection.reset();
        db::setConnectionFactory(nullptr);
        if (side)
            sqlite3_close(side);
    }
    RunDb(const RunDb&) = delete;
    RunDb& operator=(const RunDb&) = delete;

    // Plain SQLite on the side handle (set-up and checks).
    bool exec(const QString& sql) const {
        char* msg = nullptr;
        const int rc = sqlite3_exec(side, sql.toUtf8().constData(), nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(sql), msg ? msg : "");
            sqlite3_free(msg);
            return false;
        }
        return true;
    }
    Rows rows(const QString& sql) const {
        Rows out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(side, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(side));
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVector<QVariant> r;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL:
                    r << QVariant();
                    break;
                case SQLITE_INTEGER:
                    r << QVariant(qlonglong(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    r << QVariant(sqlite3_column_double(st, c));
                    break;
                default:
                    r << QVariant(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                }
            }
            out << r;
        }
        sqlite3_finalize(st);
        return out;
    }
    QVariant scalar(const QString& sql) const {
        const Rows r = rows(sql);
        return r.isEmpty() || r[0].isEmpty() ? QVariant() : r[0][0];
    }
    int count(const QString& table, const QString& where = QStringLiteral("1=1")) const {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + " WHERE " + where).toInt();
    }

    // Every row of every table the panel writes, as text (a picture of the database).
    QString dump() const {
        QString out;
        for (const char* t : {"P_SANGSAN_MASTER", "P_PRODUCT_IPGO", "S_PRODUCT_STORE", "P_PRODUCT_STORE",
                              "S_LOT_HISTORY", "B_JAKUPJISI_MASTER"}) {
            out += QString::fromLatin1(t) + QLatin1Char('\n');
            for (const auto& r : rows(QStringLiteral("SELECT * FROM ") + t + " ORDER BY 1, 2, 3")) {
                QStringList cells;
                for (const QVariant& v : r)
                    cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
                out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return out;
    }

    // Ledger invariant: within each group, JEGO_SU is the running balance of
    // IPGO_SU - CULGO_SU in order of reg_date, idx. The semi-finished balance of
    // a run's product runs over the product; every other balance is per customer.
    // Returns the first offending row, or an empty text.
    QString invariantViolation(const QStringList& productCodes) const {
        for (const char* ledger : {"S_PRODUCT_STORE", "P_PRODUCT_STORE"}) {
            const Rows all =
                rows(QStringLiteral("SELECT idx, PRODUCT_CODE, IFNULL(customer_code,''), reg_date, "
                                    "IFNULL(IPGO_SU,0) - IFNULL(CULGO_SU,0), JEGO_SU FROM ") +
                     ledger + " ORDER BY reg_date, idx");
            QMap<QString, double> balance;
            for (const auto& r : all) {
                const QString code = r[1].toString();
                const bool productWide = QString::fromLatin1(ledger) == QStringLiteral("S_PRODUCT_STORE") &&
                                         productCodes.contains(code);
                const QString group = productWide ? code : code + QLatin1Char('/') + r[2].toString();
                balance[group] += r[4].toDouble();
                if (qAbs(balance[group] - r[5].toDouble()) > 1e-9)
                    return QStringLiteral("%1 idx %2 (%3, %4): JEGO_SU %5, balance %6")
                        .arg(QString::fromLatin1(ledger))
                        .arg(r[0].toLongLong())
                        .arg(group, r[3].toString())
                        .arg(r[5].toDouble())
                        .arg(balance[group]);
            }
        }
        return QString();
    }

    QString path;
    sqlite3* side = nullptr;
    bool ok = false;
};

} // namespace runtest
