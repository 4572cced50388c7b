#pragma once
// Shared set-up of the screen tests: a plant database with the real schema on the
// embedded T-SQL connection, fake platform services, a connection decorator that
// lets a test fail statements or act between statements, and answering of the
// panel's modal dialogs.
#include "database/ModDB.h"
#include "database/Schema.h"
#include "database/tsql/EmbeddedConnection.h"
#include "platform/Services.h"
#include "startup/Forms.h"
#include "support/FakeServices.h"
#include "support/HookConnection.h"
#include "uikit/SpreadGrid.h"
#include "uikit/clsSpread.h"
#include "workorders/frm_S_Pelvane_Jakupjisi_List.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace screentest {

using testsupport::HookConnection;

// One plant database file per test function.
class Plant {
public:
    Plant() {
        path_ = dir_.filePath(QStringLiteral("plant.db"));
        sqlite3* raw = nullptr;
        if (sqlite3_open(path_.toUtf8().constData(), &raw) != SQLITE_OK)
            qFatal("cannot create the test database");
        db_ = raw;
        // Seeding needs no durability; the panel's own connection keeps its settings.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=OFF"));
        exec(QStringLiteral("BEGIN"));
        for (const QString& s : db::schema::sqliteStatements())
            exec(s);
        exec(QStringLiteral("COMMIT"));
    }
    ~Plant() {
        gAdoConnection.reset();
        sqlite3_close(db_);
    }
    QString path() const { return path_; }

    // Plain SQLite on a side connection (seeding and checks).
    void exec(const QString& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "?");
            sqlite3_free(err);
            QTest::qFail(qPrintable(QStringLiteral("seed failed: ") + msg + QStringLiteral(" in ") + sql),
                         __FILE__, __LINE__);
        }
    }
    QString scalar(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }

    // Makes the panel's one connection a decorated embedded connection on this file.
    HookConnection* connect() {
        auto inner = std::make_unique<db::EmbeddedConnection>(path_);
        embedded = inner.get();
        auto hook = std::make_unique<HookConnection>(std::move(inner));
        db::DbError err;
        if (!hook->open(QString(), &err))
            qFatal("cannot open the embedded connection: %s", qPrintable(err.description));
        HookConnection* raw = hook.get();
        gAdoConnection = std::move(hook);
        return raw;
    }

    // The panel's embedded connection once connect() ran (for its own temporary tables).
    db::EmbeddedConnection* embedded = nullptr;
    // Plain SQLite on the panel's own connection.
    void execOnPanelConnection(const QString& sql) {
        char* err = nullptr;
        if (sqlite3_exec(embedded->handle(), sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "?");
            sqlite3_free(err);
            QTest::qFail(qPrintable(msg), __FILE__, __LINE__);
        }
    }

    // Small builders for the common master rows.
    void machine(const QString& code, const QString& name) {
        exec(QStringLiteral("INSERT INTO B_EQUIPMENT VALUES ('%1','%2')").arg(code, name));
    }
    void customer(const QString& code, const QString& name) {
        exec(QStringLiteral("INSERT INTO B_CUSTOMER VALUES ('%1','%2')").arg(code, name));
    }
    void product(const QString& code, const QString& name, const QString& unit = QStringLiteral("EA")) {
        exec(QStringLiteral(
                 "INSERT INTO B_PRODUCT_MASTER (product_code, pumbun, product_name, PyunJik, unit_code, "
                 "type, eono) VALUES ('%1','P-%1','%2','2x2 골지','%3','원사','A')")
                 .arg(code, name, unit));
    }
    void worker(const QString& no, const QString& name) {
        exec(QStringLiteral("INSERT INTO B_EMPLOYEE VALUES ('%1','%2')").arg(no, name));
    }
    void order(const QString& seq, const QString& machine, const QString& endYn,
               const QString& product = "PR1", const QString& customer = "C1", const QString& worker = "W1",
               double qty = 500) {
        exec(QStringLiteral("INSERT INTO B_JAKUPJISI_MASTER (seq, prod_no, equipment_code, customer_code, "
                            "product_code, jisi_date, employee_Su, employee_No, order_qty, END_YN) VALUES "
                            "('%1','PN%1','%2','%3','%4','2026-12-01',2,'%5',%6,'%7')")
                 .arg(seq, machine, customer, product, worker)
                 .arg(qty)
                 .arg(endYn));
    }
    void subOrders(const QString& seq, int count, double qty = 100) {
        for (int n = 1; n <= count; ++n)
            exec(QStringLiteral("INSERT INTO B_JAKUPJISI_MASTER_SUB VALUES ('%1','%1%2','컬러%3',%4,0)")
                     .arg(seq, QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')))
                     .arg(n)
                     .arg(qty));
    }
    // One production record (a saved run); qty / sunbun given as SQL text so NULL can be written.
    void run(const QString& seq, int subOrder, const QString& opSeqSub, const QString& qty,
             const QString& sunbun = QStringLiteral("1"), const QString& badQty = QStringLiteral("0")) {
        exec(QStringLiteral(
                 "INSERT INTO P_SANGSAN_MASTER (Seq, Seq_Sub, Op_Seq, Op_Seq_sub, Qty, Bad_Qty, sunbun) "
                 "VALUES ('%1','%1%2','%3','%4',%5,%6,%7)")
                 .arg(seq, QStringLiteral("%1").arg(subOrder, 3, 10, QLatin1Char('0')), opSeqSub.left(11),
                      opSeqSub, qty, badQty, sunbun));
    }
    // A standard small plant: two machines, one customer, one product, one worker.
    void basics() {
        machine(QStringLiteral("M1"), QStringLiteral("편직기 1호"));
        machine(QStringLiteral("M2"), QStringLiteral("편직기 2호"));
        customer(QStringLiteral("C1"), QStringLiteral("한빛섬유"));
        product(QStringLiteral("PR1"), QStringLiteral("니트 원단"));
        worker(QStringLiteral("W1"), QStringLiteral("김민수"));
    }

private:
    QTemporaryDir dir_;
    QString path_;
    sqlite3* db_ = nullptr;
};

// The shared fakes with the panel clock pinned to 2026-12-01 13:05:21.
class FakeServices : public testsupport::FakeServices {
public:
    FakeServices() { clock->time = QDateTime(QDate(2026, 12, 1), QTime(13, 5, 21)); }
};

// Answers the panel's modal dialogs as they open: records the text of Lb_msg and
// presses the named button. Dialogs that nobody expected fail the test.
class DialogAnswers {
public:
    DialogAnswers() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    // The next dialog named form is answered with button (e.g. "Command14").
    void expect(const QString& form, const QString& button) { plan_.append({form, button}); }
    QStringList shown;      // "form: text" per dialog answered
    QStringList unexpected; // dialogs that opened without a plan

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_)
            return;
        last_ = w;
        const auto* msg = w->findChild<QLabel*>(QStringLiteral("Lb_msg"));
        const QString text = msg ? msg->text() : QString();
        if (plan_.isEmpty() || plan_.first().first != w->objectName()) {
            unexpected << w->objectName() + QStringLiteral(": ") + text;
            // Close it anyway so the test cannot hang.
            if (auto* b = w->findChild<QAbstractButton*>(QStringLiteral("Command14")))
                b->click();
            else
                w->close();
            return;
        }
        const auto step = plan_.takeFirst();
        shown << step.first + QStringLiteral(": ") + text;
        if (auto* b = w->findChild<QAbstractButton*>(step.second))
            b->click();
        else
            w->close();
    }
    QList<QPair<QString, QString>> plan_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

// What every screen test holds: fake services, a small plant on the embedded database,
// a dialog answerer, and the hooked connection the panel uses. A test class derives
// from it beside QObject and calls openPlant() in init() and closePlant() in cleanup().
struct ScreenTestState {
    std::unique_ptr<Plant> plant;
    std::unique_ptr<FakeServices> fakes;
    // Answers dialogs; one nobody expected is closed (no hang) and fails the test.
    std::unique_ptr<DialogAnswers> dialogs;
    HookConnection* conn = nullptr;

    // Fake services and dialog answers in place, the plant's master rows written;
    // the caller adds its orders and then connects (conn = plant->connect()).
    void openPlant() {
        fakes = std::make_unique<FakeServices>();
        dialogs = std::make_unique<DialogAnswers>();
        plant = std::make_unique<Plant>();
        plant->basics();
    }
    // Unloads every screen and tears the plant down; returns the dialogs nobody expected.
    QStringList closePlant() {
        forms::unloadAll();
        const QStringList unexpected = dialogs->unexpected;
        dialogs.reset();
        plant.reset();
        fakes.reset();
        return unexpected;
    }

    frm_S_Pelvane_Jakupjisi_List* list() { return forms::list(); }
    // Grid row of the order seq on the list, 0 when the list does not show it.
    int rowOf(const QString& seq) {
        auto* l = list();
        for (int r = 1; r <= l->ss->MaxRows(); ++r)
            if (l->cSS->TextWithColID(QStringLiteral("순번"), r).toString() == seq)
                return r;
        return 0;
    }
};

} // namespace screentest
