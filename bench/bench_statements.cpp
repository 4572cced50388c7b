// Every statement the panel sends, translated and run through the embedded
// database, beside the same statement written by hand for SQLite with its
// filters in place. Runs on a large generated plant (1,000,000 ledger rows,
// 500,000 production records, 100,000 colour sub-orders), made once and reused.
//
//   bench_statements [--plant FILE] [--tenth] [--plans] [--no-cache] [google benchmark flags]
#include "database/ModDB.h"
#include "database/tsql/EmbeddedConnection.h"
#include "production/RunStatements.h"
#include "production/ScreenStatements.h"
#include "production/StockPosting.h"
#include "trial/PlantGenerator.h"
#include "workorders/ListStatements.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

#ifndef PANEL_BENCH_PLANT
#define PANEL_BENCH_PLANT "bench-plant.db"
#endif

namespace {

struct Case {
    QString name;
    QString panel; // the panel's T-SQL text
    QString hand;  // the same for SQLite, written by hand
    bool write = false;
};

// The values of one started order of the plant that the statements use.
struct Sample {
    QString seq, prodNo, equipment, customer, product, jisiDate, colourKey;
    double orderQty = 0;
    QList<production::MaterialUse> materials;
};

QString q(const QString& v) {
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString text(const QStringList& l) {
    QString s;
    for (const QString& x : l)
        s += QLatin1Char('\n') + x;
    return s;
}

class Raw {
public:
    explicit Raw(const QString& file) {
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Borrows an open handle, which stays open.
    explicit Raw(sqlite3* handle) : db(handle), owned(false) {}
    ~Raw() {
        if (owned)
            sqlite3_close(db);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    QVector<QStringList> rows(const QString& sql) {
        QVector<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << r;
        }
        sqlite3_finalize(st);
        return out;
    }
    // Prepares, steps through every row reading each value, finalizes: what a client does.
    bool run(const QString& sql, QString* error) {
        const QByteArray u = sql.toUtf8();
        const char* tail = u.constData();
        while (tail && *tail) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, tail, -1, &st, &tail) != SQLITE_OK) {
                *error = QString::fromUtf8(sqlite3_errmsg(db));
                return false;
            }
            if (!st)
                break;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) {
                *error = QString::fromUtf8(sqlite3_errmsg(db));
                return false;
            }
        }
        return true;
    }
    sqlite3* db = nullptr;
    bool owned = true;
};

Sample pickSample(Raw& raw) {
    Sample s;
    // The started order with the most sub-orders; its first colour.
    const auto o = raw.rows(QStringLiteral("SELECT J.seq, J.prod_no, J.equipment_code, J.customer_code, "
                                           "J.product_code, J.jisi_date, J.order_qty "
                                           "FROM B_JAKUPJISI_MASTER J WHERE J.END_YN = '2' ORDER BY (SELECT "
                                           "count(*) FROM B_JAKUPJISI_MASTER_SUB S "
                                           "WHERE S.seq = J.seq) DESC, J.seq LIMIT 1"));
    if (o.isEmpty())
        return s;
    s.seq = o[0][0];
    s.prodNo = o[0][1];
    s.equipment = o[0][2];
    s.customer = o[0][3];
    s.product = o[0][4];
    s.jisiDate = o[0][5];
    s.orderQty = o[0][6].toDouble();
    s.colourKey = s.seq + QStringLiteral("001");
    for (const auto& m :
         raw.rows(QStringLiteral("SELECT C.product_code, C.usage FROM B_BOM B JOIN B_BOM C ON "
                                 "C.high_bom_code = B.bom_code WHERE B.product_code = '%1'")
                      .arg(s.product)))
        s.materials.push_back({m[0], m[1].toDouble() * 120});
    return s;
}

// A ledger posting written by hand: the balance of the newest earlier row,
// found through the index, plus or minus the quantity.
QString handPosting(const QString& ledger, const QString& columns, const QString& kind, const QString& code,
                    const QString& customer, bool customerColumn, bool byCustomer, bool out, double qty,
                    const QString& opSeqSub, const QString& date) {
    const QString sign = out ? QStringLiteral("-") : QStringLiteral("+");
    const QString qs = QString::number(qty);
    const QString filter =
        QStringLiteral("PRODUCT_CODE = '%1'%2 AND reg_date <= '%3'")
            .arg(code, byCustomer ? QStringLiteral(" AND customer_code = '%1'").arg(customer) : QString(),
                 date);
    return QStringLiteral(
               "INSERT INTO %1 (%2) SELECT '%3', '%4', '%5', %6%7, '%8', '0', "
               "IFNULL((SELECT JEGO_SU FROM %1 WHERE %9 ORDER BY reg_date DESC, idx DESC LIMIT 1) %10 %7, "
               "%11%7), '%12', date('now', 'localtime'), strftime('%H%M%S', 'now', 'localtime'), '' "
               "FROM B_PRODUCT_MASTER WHERE product_code = '%5'")
        .arg(ledger, columns, opSeqSub.left(11), opSeqSub, code,
             customerColumn ? q(customer) + QStringLiteral(", ") : QString(), qs, kind, filter, sign,
             out ? QStringLiteral("-") : QString(), date);
}

QString handShift(const QString& ledger, const QString& code, const QString& customer, bool byCustomer,
                  bool out, double qty, const QString& date) {
    return QStringLiteral(
               "UPDATE %1 SET JEGO_SU = JEGO_SU %2 %3 WHERE PRODUCT_CODE = '%4'%5 AND reg_date > '%6'")
        .arg(ledger, out ? QStringLiteral("-") : QStringLiteral("+"), QString::number(qty), code,
             byCustomer ? QStringLiteral(" AND customer_code = '%1'").arg(customer) : QString(), date);
}

std::vector<Case> buildCases(const Sample& s) {
    std::vector<Case> c;
    const QString today = QStringLiteral("2026-12-12");
    const QString opSeq = QString(s.jisiDate).remove(QLatin1Char('-')) + QStringLiteral("901");
    const QString opSeqSub = opSeq + QStringLiteral("001");
    const double runQty = 120;

    c.push_back(
        {QStringLiteral("list"), workorders::listStatement(),
         QStringLiteral(
             "SELECT B_JM.prod_no, B_JM.seq, B_JM.equipment_code, B_E.equipment_name, B_JM.customer_code, "
             "B_C.customer_name, B_PM.product_code, B_PM.pumbun, B_PM.product_name, B_PM.PyunJik, "
             "B_JM.jisi_date, B_JM.employee_Su, IFNULL(B_EM.employee_No, ''), IFNULL(B_EM.employee_Name, "
             "''), "
             "'', (SELECT count(seq_sub) FROM B_JAKUPJISI_MASTER_SUB S WHERE S.seq = B_JM.seq), "
             "B_JM.order_qty, B_PM.unit_code, "
             "IFNULL((SELECT sum(IFNULL(Qty, 0)) FROM P_SANGSAN_MASTER P WHERE P.Seq = B_JM.seq), 0), "
             "IFNULL((SELECT sum(IFNULL(Bad_Qty, 0)) FROM P_SANGSAN_MASTER P WHERE P.Seq = B_JM.seq), 0), "
             "CASE B_JM.END_YN WHEN '3' THEN '완료' WHEN '2' THEN '진행중' WHEN '1' THEN '미완료' END "
             "FROM B_JAKUPJISI_MASTER B_JM "
             "JOIN B_PRODUCT_MASTER B_PM ON B_PM.product_code = B_JM.product_code "
             "JOIN B_EQUIPMENT B_E ON B_E.equipment_code = B_JM.equipment_code "
             "JOIN B_CUSTOMER B_C ON B_C.customer_code = B_JM.customer_code "
             "LEFT JOIN B_EMPLOYEE B_EM ON B_EM.employee_no = B_JM.employee_No "
             "WHERE B_JM.END_YN <> '3' AND EXISTS (SELECT 1 FROM B_JAKUPJISI_MASTER_SUB S WHERE S.seq = "
             "B_JM.seq)")});

    c.push_back(
        {QStringLiteral("equipment_check"), workorders::busyCheckStatement(s.equipment, s.seq),
         QStringLiteral("SELECT END_YN FROM B_JAKUPJISI_MASTER WHERE equipment_code = '%1' AND END_YN = '2' "
                        "AND seq <> '%2'")
             .arg(s.equipment, s.seq)});

    c.push_back({QStringLiteral("start_update"),
                 text({QStringLiteral("UPDATE B_JAKUPJISI_MASTER "), QStringLiteral("SET"),
                       QStringLiteral("    end_yn = '2'"), QStringLiteral("Where Seq = '") + s.seq + "'"}),
                 QStringLiteral("UPDATE B_JAKUPJISI_MASTER SET END_YN = '2' WHERE seq = '%1'").arg(s.seq),
                 true});

    c.push_back({QStringLiteral("header"), production::headerStatement(s.seq, s.equipment, today),
                 QStringLiteral(
                     "SELECT B_JAK.seq, IFNULL(P_SAN.Sunbun, 0), IFNULL(P_SAN.QTY, 0) FROM "
                     "B_JAKUPJISI_MASTER B_JAK LEFT JOIN (SELECT Seq, max(IFNULL(sunbun, 0)) AS Sunbun, "
                     "sum(IFNULL(Qty, 0)) AS QTY FROM P_SANGSAN_MASTER WHERE Seq = '%1' GROUP BY Seq) P_SAN "
                     "ON B_JAK.seq = P_SAN.Seq WHERE B_JAK.END_YN = '2' AND B_JAK.equipment_code = '%2'")
                     .arg(s.seq, s.equipment)});

    c.push_back(
        {QStringLiteral("colour_suborder"), production::subOrderStatement(s.colourKey),
         QStringLiteral("SELECT B_JMS.seq_sub, B_JMS.color_name, B_JMS.Jakup_count, B_JMS.Jisi_Qty, "
                        "IFNULL((SELECT sum(IFNULL(Qty, 0)) FROM P_SANGSAN_MASTER P WHERE P.Seq_Sub = "
                        "B_JMS.seq_sub), 0) FROM B_JAKUPJISI_MASTER_SUB B_JMS WHERE B_JMS.seq_sub = '%1'")
             .arg(s.colourKey)});

    c.push_back(
        {QStringLiteral("colour_runs"), production::runListStatement(s.colourKey),
         QStringLiteral("SELECT Op_Seq_sub, IFNULL(sunbun, ''), IFNULL(Qty, 0) FROM P_SANGSAN_MASTER WHERE "
                        "Seq_Sub = '%1'")
             .arg(s.colourKey)});

    c.push_back({QStringLiteral("materials"), production::materialsStatement(s.customer, s.product),
                 QStringLiteral(
                     "SELECT DISTINCT B_PM.product_code, B_C.car_name, B_PM.type, B_PM.pumbun, B_PM.eono, "
                     "B_PM.product_name, B_BOM2.usage, '0', IFNULL((SELECT sum(IFNULL(IPGO_SU, 0)) - "
                     "sum(IFNULL(CULGO_SU, 0)) FROM S_PRODUCT_STORE S WHERE S.PRODUCT_CODE = "
                     "B_PM.product_code AND S.customer_code = '%1'), 0), '0', B_PM.unit_code FROM B_BOM "
                     "B_BOM JOIN B_BOM B_BOM2 ON B_BOM.bom_code = B_BOM2.high_bom_code JOIN "
                     "B_PRODUCT_MASTER B_PM ON B_BOM2.product_code = B_PM.product_code LEFT JOIN B_CAR B_C "
                     "ON B_PM.car_code = B_C.car_code WHERE B_BOM.product_code = '%2'")
                     .arg(s.customer, s.product)});

    const QString day = QString(s.jisiDate).remove(QLatin1Char('-'));
    c.push_back(
        {QStringLiteral("opseq_number"), production::opSeqQuery(day),
         QStringLiteral(
             "SELECT CASE WHEN max(Op_Seq) IS NULL THEN '%1' || '001' ELSE substr(max(Op_Seq), 1, 8) || "
             "substr('000' || (CAST(substr(max(Op_Seq), -3) AS INTEGER) + 1), -3) END FROM "
             "P_SANGSAN_MASTER WHERE Op_Seq >= '%1' AND Op_Seq < '%1~'")
             .arg(day)});

    // The write statements of an ended run, exactly as the panel builds them.
    production::beginBatch();
    production::lsSangsan_Insert(s.prodNo, s.seq, opSeq, opSeqSub, QStringLiteral("001"), s.equipment,
                                 s.product, s.orderQty, 0, 0, s.jisiDate, today, QStringLiteral("08:00"),
                                 QStringLiteral("09:30"), QStringLiteral("0"), s.jisiDate, 1, QString());
    production::lsJego_Post(s.product, s.customer, opSeqSub, runQty, QStringLiteral("001"), s.equipment,
                            today, QStringLiteral("완제품"), s.materials.mid(0, 1));
    production::lsSangsan_Update(s.seq, s.colourKey, QStringLiteral("1"), opSeqSub, runQty, 0, today,
                                 QStringLiteral("09:30"), QStringLiteral("0"), 1, QString(),
                                 QStringLiteral("2"), s.jisiDate, QStringLiteral("08:00"));
    production::endBatch();
    const QStringList batch = gsSQLBatch;
    const QString m = s.materials.isEmpty() ? QString() : s.materials[0].code;
    const double mq = s.materials.isEmpty() ? 0 : s.materials[0].qty;
    const QString semiAddCols =
        QStringLiteral("IPGO_NO, IPGO_NO_SUB, PRODUCT_CODE, IPGO_SU, CULGO_TYPE, lot_no, "
                       "JEGO_SU, REG_DATE, last_date, last_time, user_id");
    const QString outCols =
        QStringLiteral("CULGO_NO, CULGO_NO_SUB, PRODUCT_CODE, customer_code, CULGO_SU, CULGO_TYPE, "
                       "lot_no, JEGO_SU, REG_DATE, last_date, last_time, user_id");
    const QString inCols =
        QStringLiteral("IPGO_NO, IPGO_NO_SUB, PRODUCT_CODE, customer_code, IPGO_SU, CULGO_TYPE, "
                       "lot_no, JEGO_SU, REG_DATE, last_date, last_time, user_id");
    const QString S = QStringLiteral("S_PRODUCT_STORE"), P = QStringLiteral("P_PRODUCT_STORE");
    const QStringList hand = {
        // record insert
        QStringLiteral(
            "INSERT INTO P_SANGSAN_MASTER (Prod_no, Seq, Op_Seq, Op_Seq_sub, Process_Code, Equipment_Code, "
            "Product_Code, JisiQty, Qty, Bad_Qty, Sdate, Edate, Stime, Etime, Min, JISI_DATE, jakup_Date, "
            "employee_Su, employee_No, Last_date, Last_time, User_id) VALUES ('%1', '%2', '%3', '%4', '001', "
            "'%5', '%6', %7, 0, 0, '%8', '%9', '08:00', '09:30', 0, '%8', '%8', 1, '', '%9', '093000', '')")
            .arg(s.prodNo, s.seq, opSeq, opSeqSub, s.equipment, s.product, QString::number(s.orderQty),
                 s.jisiDate, today),
        QStringLiteral("UPDATE P_SANGSAN_MASTER SET lot_no = '0' WHERE Op_Seq_sub = '%1'").arg(opSeqSub),
        handShift(S, s.product, s.customer, false, false, runQty, today),
        handPosting(S, semiAddCols, QStringLiteral("재공품추가"), s.product, s.customer, false, false, false,
                    runQty, opSeqSub, today),
        handShift(S, m, s.customer, true, true, mq, today),
        handPosting(S, outCols, QStringLiteral("재공품소모"), m, s.customer, true, true, true, mq, opSeqSub,
                    today),
        QStringLiteral(
            "INSERT INTO S_LOT_HISTORY (ipgo_no_sub, ipgo_product_code, culgo_no_sub, culgo_product_code, "
            "lot_no, culgo_lot_no, process_code, equipment_code, reg_date) VALUES ('%1', '%2', '', '%3', "
            "'0', '0', '001', '%4', '%5')")
            .arg(opSeqSub, s.product, m, s.equipment, today),
        handShift(S, s.product, s.customer, false, true, runQty, today),
        handPosting(S, outCols, QStringLiteral("제품투입"), s.product, s.customer, true, false, true, runQty,
                    opSeqSub, today),
        QStringLiteral(
            "INSERT INTO P_PRODUCT_IPGO (ipgo_no, ipgo_no_sub, ipgo_date, product_code, lot_no, "
            "operation_no_sub, ipgo_su, palette_su, ipgo_price, ipgo_price_sum, bigo, employee_no, "
            "last_date, last_time, user_id) VALUES ('%1', '%2', '%3', '%4', '0', '%2', %5, 0, 0, 0, '', '', "
            "'%3', '093000', '')")
            .arg(opSeq, opSeqSub, today, s.product, QString::number(runQty)),
        handShift(P, s.product, s.customer, true, false, runQty, today),
        handPosting(P, inCols, QStringLiteral("제품입고"), s.product, s.customer, true, true, false, runQty,
                    opSeqSub, today),
        QStringLiteral("UPDATE B_JAKUPJISI_MASTER SET Qty = %1, Bad_Qty = 0, END_YN = '2' WHERE seq = '%2'")
            .arg(QString::number(runQty), s.seq),
        QStringLiteral(
            "UPDATE P_SANGSAN_MASTER SET Seq_Sub = '%1', sunbun = 1, Qty = %2, Bad_Qty = 0, Edate = '%3', "
            "Etime = '09:30', Sdate = '%4', Stime = '08:00', Min = 0, employee_Su = 1, employee_No = '', "
            "Last_date = '%3', Last_time = '093000', User_id = '' WHERE Op_Seq_sub = '%5'")
            .arg(s.colourKey, QString::number(runQty), today, s.jisiDate, opSeqSub),
    };
    const QStringList names = {"record_insert",      "lot_update",          "semi_added_shift",
                               "semi_added_insert",  "consumed_shift",      "consumed_insert",
                               "lot_history_insert", "product_input_shift", "product_input_insert",
                               "receipt_insert",     "finished_shift",      "finished_insert",
                               "workorder_update",   "record_close_update"};
    if (batch.size() == hand.size())
        for (int i = 0; i < batch.size(); ++i)
            c.push_back({names[i], batch[i], hand[i], true});
    else
        std::fprintf(stderr, "The run's batch has %d statements, %d expected: postings skipped\n",
                     int(batch.size()), int(hand.size()));

    // The look-up as first written, without the item's code inside the grouped
    // sub-selects: the translation must carry the filter there itself.
    c.push_back(
        {QStringLiteral("semi_added_insert_unfiltered"),
         text({QStringLiteral("INSERT INTO S_PRODUCT_STORE (") + semiAddCols + ")",
               QStringLiteral("SELECT"),
               q(opSeq) + ",",
               q(opSeqSub) + ",",
               q(s.product) + ",",
               QString::number(runQty) + ",",
               QStringLiteral("'재공품추가',"),
               QStringLiteral("'0',"),
               QStringLiteral("isnull(C.jego_su + %1, %1),").arg(runQty),
               q(today) + ",",
               QStringLiteral("substring(convert(varchar, getdate(), 121),1,10),"),
               QStringLiteral("replace(convert(varchar, getdate(), 108),':',''),"),
               QStringLiteral("''"),
               QStringLiteral("FROM (Select PRODUCT_CODE, Max(reg_date) As reg_date From S_PRODUCT_STORE"),
               QStringLiteral("      Where reg_date <= '%1' Group by PRODUCT_CODE) A").arg(today),
               QStringLiteral("Join (Select PRODUCT_CODE, reg_date, Max(idx) As idx From S_PRODUCT_STORE"),
               QStringLiteral("      Where reg_date <= '%1' Group by PRODUCT_CODE, reg_date) B").arg(today),
               QStringLiteral("  On A.PRODUCT_CODE = B.PRODUCT_CODE And A.reg_date = B.reg_date"),
               QStringLiteral("Join S_PRODUCT_STORE C On B.idx = C.idx"),
               QStringLiteral("RIGHT JOIN B_PRODUCT_MASTER AA ON A.PRODUCT_CODE = AA.PRODUCT_CODE"),
               QStringLiteral("WHERE AA.PRODUCT_CODE = '%1'").arg(s.product)}),
         hand.size() > 3 ? hand[3] : QString(), true});

    c.push_back({QStringLiteral("cancel_record_delete"),
                 text({QStringLiteral("DELETE  FROM P_SangSan_Master"),
                       QStringLiteral("WHERE OP_SEQ_SUB = '") + opSeqSub + "'"}),
                 QStringLiteral("DELETE FROM P_SANGSAN_MASTER WHERE Op_Seq_sub = '%1'").arg(opSeqSub), true});
    c.push_back({QStringLiteral("cancel_receipt_delete"),
                 text({QStringLiteral("DELETE  FROM P_PRODUCT_IPGO"),
                       QStringLiteral("WHERE operation_no_sub = '") + opSeqSub + "'"}),
                 QStringLiteral("DELETE FROM P_PRODUCT_IPGO WHERE operation_no_sub = '%1'").arg(opSeqSub),
                 true});
    c.push_back({QStringLiteral("finish_update"),
                 text({QStringLiteral("UPDATE B_JAKUPJISI_MASTER"), QStringLiteral("SET END_YN = '3'"),
                       QStringLiteral("WHERE Seq = '") + s.seq + "'"}),
                 QStringLiteral("UPDATE B_JAKUPJISI_MASTER SET END_YN = '3' WHERE seq = '%1'").arg(s.seq),
                 true});
    return c;
}

db::EmbeddedConnection* gConn = nullptr;
Raw* gRaw = nullptr;

void panelCase(benchmark::State& state, const Case& c) {
    db::DbError err;
    for (auto _ : state) {
        if (c.write && !gConn->beginTransaction(&err))
            break;
        db::QueryResult result;
        const bool ok = gConn->query(c.panel, &result, &err);
        if (c.write)
            gConn->rollback(&err);
        if (!ok) {
            state.SkipWithError(qPrintable(QStringLiteral("%1: %2").arg(err.number).arg(err.description)));
            break;
        }
        benchmark::DoNotOptimize(result.rows.size());
    }
}

void handCase(benchmark::State& state, const Case& c) {
    QString error;
    for (auto _ : state) {
        if (c.write)
            sqlite3_exec(gRaw->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const bool ok = gRaw->run(c.hand, &error);
        if (c.write)
            sqlite3_exec(gRaw->db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!ok) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString plant = QStringLiteral(PANEL_BENCH_PLANT);
    bool tenth = false;
    bool plans = false;   // print each statement's SQLite text and query plan instead of timing
    bool noCache = false; // translate and prepare every run afresh, as for a text never sent before
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--plant" && i + 1 < argc)
            plant = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--tenth")
            tenth = true;
        else if (QByteArray(argv[i]) == "--plans")
            plans = true;
        else if (QByteArray(argv[i]) == "--no-cache")
            noCache = true;
        else
            rest.push_back(argv[i]);
    }
    // A plant a tenth the size shows which statements grow with the tables.
    trial::PlantProfile profile = trial::PlantProfile::bench();
    if (tenth) {
        profile.finishedOrders /= 10;
        profile.ledgerRowLimit /= 10;
        profile.firstDate = profile.openDate.addDays(profile.firstDate.daysTo(profile.openDate) / 10);
        if (plant == QLatin1String(PANEL_BENCH_PLANT))
            plant.replace(QStringLiteral(".db"), QStringLiteral("-tenth.db"));
    }
    if (!QFileInfo::exists(plant)) {
        std::fprintf(stderr, "Generating the benchmark plant %s (once)...\n", qPrintable(plant));
        QString error;
        if (!trial::createPlantDatabase(plant, profile, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    db::EmbeddedConnection conn(plant);
    db::DbError err;
    if (!conn.open(QString(), &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err.description));
        return 1;
    }
    if (noCache)
        conn.setCacheSize(0);
    Raw raw(plant);
    gConn = &conn;
    gRaw = &raw;
    const Sample sample = pickSample(raw);
    if (sample.seq.isEmpty()) {
        std::fprintf(stderr, "The plant has no started work order.\n");
        return 1;
    }
    static std::vector<Case> cases = buildCases(sample);
    // The two forms of a read must agree before their times mean anything.
    for (const Case& c : cases) {
        if (c.write)
            continue;
        db::QueryResult result;
        const bool ok = conn.query(c.panel, &result, &err);
        const int handRows = int(raw.rows(c.hand).size());
        if (!ok || int(result.rows.size()) != handRows)
            std::fprintf(stderr, "%s: the panel's statement gives %d rows (%s), the hand-written one %d\n",
                         qPrintable(c.name), int(result.rows.size()), qPrintable(err.description), handRows);
    }
    if (plans) {
        for (const Case& c : cases) {
            QStringList texts;
            if (!conn.translate(c.panel, &texts, &err)) {
                std::printf("%s: %s\n", qPrintable(c.name), qPrintable(err.description));
                continue;
            }
            for (const QString& t : texts) {
                std::printf("-- %s\n%s\n", qPrintable(c.name), qPrintable(t));
                // The connection's own handle: the texts call its helper functions.
                Raw plan(conn.handle());
                for (const QStringList& row : plan.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + t))
                    std::printf("--   %s\n", qPrintable(row.value(3)));
            }
        }
        return 0;
    }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((c.name + QStringLiteral("/panel")).toUtf8().constData(), panelCase, c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((c.name + QStringLiteral("/hand")).toUtf8().constData(), handCase, c)
            ->Unit(benchmark::kMicrosecond);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    conn.close();
    return 0;
}
