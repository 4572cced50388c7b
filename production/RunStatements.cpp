#include "production/RunStatements.h"

#include "database/ModDB.h"
#include "database/SqlText.h"
#include "platform/Services.h"

#include <QRegularExpression>

using sql::esc;
using sql::line;
using sql::num;

namespace production {

void beginBatch() {
    gsSQLBatch = QStringList{QString()};
    gsSQL.clear();
}

void storeStatement() {
    if (gsSQLBatch.isEmpty())
        gsSQLBatch.append(QString());
    gsSQLBatch.last() = gsSQL;
    gsSQLBatch.append(QString());
    gsSQL.clear();
}

void endBatch() {
    if (!gsSQLBatch.isEmpty())
        gsSQLBatch.removeLast();
}

namespace {
QString panelDate() {
    return platform::now().date().toString(QStringLiteral("yyyy-MM-dd"));
}
QString panelTime6() {
    return platform::now().time().toString(QStringLiteral("HHmmss"));
}
} // namespace

void lsSangsan_Insert(const QString& prodNo, const QString& seq, const QString& opSeq,
                      const QString& opSeqSub, const QString& processCode, const QString& equipmentCode,
                      const QString& productCode, double jisiQty, double qty, double badQty,
                      const QString& sDate, const QString& eDate, const QString& sTime, const QString& eTime,
                      const QString& min, const QString& jisiDate, qint16 employeeSu,
                      const QString& employeeNo) {
    gsSQL.clear();
    line(QStringLiteral("Insert Into  P_SANGSAN_MASTER"));
    line(
        QStringLiteral("    (Prod_no, Seq, Op_Seq, Op_Seq_sub, Process_Code, Equipment_Code, Product_Code,"));
    line(QStringLiteral(
        "     JisiQty, Qty, Bad_Qty, Sdate, Edate, Stime, Etime, Min, JISI_DATE, jakup_Date,"));
    line(QStringLiteral("     employee_Su, employee_No, Last_date, Last_time, User_id)"));
    line(QStringLiteral("Values"));
    line(QStringLiteral("    ('") + esc(prodNo) + "', '" + esc(seq) + "', '" + esc(opSeq) + "', '" +
         esc(opSeqSub) + "',");
    line(QStringLiteral("     '") + esc(processCode) + "', '" + esc(equipmentCode) + "', '" +
         esc(productCode) + "',");
    line(QStringLiteral("     '") + num(jisiQty) + "', '" + num(qty) + "', '" + num(badQty) + "',");
    line(QStringLiteral("     '") + esc(sDate) + "', '" + esc(eDate) + "', '" + esc(sTime) + "', '" +
         esc(eTime) + "', '" + esc(min) + "',");
    line(QStringLiteral("     '") + esc(jisiDate) + "', '" + esc(jisiDate) + "', '" +
         QString::number(employeeSu) + "', '" + esc(employeeNo) + "',");
    line(QStringLiteral("     '") + panelDate() + "', '" + panelTime6() + "', '" + esc(gsUserID) + "')");
    storeStatement();
}

void lsSangsan_Update(const QString& seq, const QString& seqSub, const QString& sunbun,
                      const QString& opSeqSub, double qty, double badQty, const QString& eDate,
                      const QString& eTime, const QString& min, qint16 employeeSu, const QString& employeeNo,
                      const QString& endYn, const QString& sDate, const QString& sTime) {
    gsSQL.clear();
    line(QStringLiteral("UPDATE P_SM"));
    line(QStringLiteral("SET"));
    line(QStringLiteral("    Qty = ") + num(qty) + ",");
    line(QStringLiteral("    Bad_Qty = ") + num(badQty) + ",");
    line(QStringLiteral("    end_yn = '") + esc(endYn) + "'");
    line(QStringLiteral("FROM B_JAKUPJISI_MASTER P_SM"));
    line(QStringLiteral("Where P_SM.Seq = '") + esc(seq) + "'");
    storeStatement();

    gsSQL.clear();
    line(QStringLiteral("UPDATE P_SM"));
    line(QStringLiteral("SET"));
    line(QStringLiteral("    Seq_Sub=") + seqSub + ",");
    line(QStringLiteral("    sunbun=") + sunbun + ",");
    line(QStringLiteral("    Qty=") + num(qty) + ",");
    line(QStringLiteral("    Bad_Qty=") + num(badQty) + ",");
    line(QStringLiteral("    EDATE='") + esc(eDate) + "',");
    line(QStringLiteral("    ETIME='") + esc(eTime) + "',");
    line(QStringLiteral("    SDATE='") + esc(sDate) + "',");
    line(QStringLiteral("    STIME='") + esc(sTime) + "',");
    line(QStringLiteral("    MIN='") + esc(min) + "',");
    line(QStringLiteral("    EMPLOYEE_SU = '") + QString::number(employeeSu) + "',");
    line(QStringLiteral("    employee_no = '") + esc(employeeNo) + "',");
    line(QStringLiteral("    Last_date='") + panelDate() + "',");
    line(QStringLiteral("    Last_time='") + panelTime6() + "',");
    line(QStringLiteral("    User_id='") + esc(gsUserID) + "'");
    line(QStringLiteral("FROM P_SANGSAN_MASTER P_SM"));
    line(QStringLiteral("WHERE P_SM.Op_seq_sub = '") + esc(opSeqSub) + "'");
    storeStatement();
}

QString opSeqQuery(const QString& yyyymmdd) {
    const QString d = esc(yyyymmdd);
    gsSQL.clear();
    line(QStringLiteral("SELECT"));
    line(QStringLiteral("    CASE WHEN MAX(OP_SEQ) IS NULL THEN '") + d +
         "'+'001' ELSE  LEFT(max(OP_SEQ),8) + RIGHT('000' + CAST(RIGHT(MAX(OP_SEQ),3) + 1 AS VARCHAR(12)),3) "
         "END");
    line(QStringLiteral("FROM P_SANGSAN_MASTER"));
    line(QStringLiteral("WHERE"));
    line(QStringLiteral("    OP_SEQ like '") + d + "%'");
    return gsSQL;
}

QString usedDocumentQuery(const QString& yyyymmdd) {
    gsSQL.clear();
    line(QStringLiteral("SELECT MAX(IPGO_NO)"));
    line(QStringLiteral("FROM P_PRODUCT_STORE"));
    line(QStringLiteral("WHERE IPGO_NO like '") + esc(yyyymmdd) + "%'");
    return gsSQL;
}

QString cancelRecordStatement(const QString& opSeqSub) {
    gsSQL.clear();
    line(QStringLiteral("DELETE  FROM P_SangSan_Master"));
    line(QStringLiteral("WHERE OP_SEQ_SUB = '") + esc(opSeqSub) + "'");
    return gsSQL;
}

QString cancelReceiptStatement(const QString& opSeqSub) {
    gsSQL.clear();
    line(QStringLiteral("DELETE  FROM P_PRODUCT_IPGO"));
    line(QStringLiteral("WHERE operation_no_sub = '") + esc(opSeqSub) + "'");
    return gsSQL;
}

void appendCancelStatements(const QString& opSeqSub) {
    cancelRecordStatement(opSeqSub);
    storeStatement();
    cancelReceiptStatement(opSeqSub);
    storeStatement();
}

QString finishStatement(const QString& seq) {
    gsSQL.clear();
    line(QStringLiteral("UPDATE B_JM "));
    line(QStringLiteral("SET"));
    line(QStringLiteral("    end_yn = '3'"));
    line(QStringLiteral("FROM B_JAKUPJISI_MASTER B_JM"));
    line(QStringLiteral("Where B_JM.Seq = '") + esc(seq) + "'");
    return gsSQL;
}

void appendFinishStatement(const QString& seq) {
    finishStatement(seq);
    storeStatement();
}

QString orderDateKey(const QString& shown) {
    const QString t = shown.trimmed();
    static const char* const formats[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy.MM.dd", "yyyyMMdd",
                                          "yyyy-M-d",   "yyyy/M/d",   "yyyy.M.d"};
    for (const char* f : formats) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d.toString(QStringLiteral("yyyyMMdd"));
    }
    // A date with a time of day behind it, as some list cells show it.
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date().toString(QStringLiteral("yyyyMMdd"));
    return QString();
}

bool parseNumber(const QString& text, double* value) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    t.remove(QLatin1Char(' '));
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace production
