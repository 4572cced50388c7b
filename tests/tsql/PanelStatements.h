#pragma once
// The panel's statement texts, built line by line as the screens build them
// (a line feed before every line), with the values given.
#include <QString>
#include <QStringList>

namespace tsqltest {

inline QString lines(const QStringList& ls) {
    QString s;
    for (const QString& l : ls)
        s += QLatin1Char('\n') + l;
    return s;
}

// The work-order list.
inline QString workOrderList() {
    return lines({
        QStringLiteral("SELECT"),
        QStringLiteral("    B_JM.prod_no as [작업지시번호],"),
        QStringLiteral("    B_JM.seq as [순번],"),
        QStringLiteral("    B_JM.equipment_code as [설비코드],"),
        QStringLiteral("    B_E.equipment_name as [설비명],"),
        QStringLiteral("    B_JM.customer_code as customer_code,"),
        QStringLiteral("    B_C.customer_name as [납품처],"),
        QStringLiteral("    B_PM.product_code as product_code,"),
        QStringLiteral("    B_PM.pumbun as [품번],"),
        QStringLiteral("    B_PM.product_name as [품명],"),
        QStringLiteral("    B_PM.PyunJik as [편직조건],"),
        QStringLiteral("    B_JM.jisi_date as [지시일자],"),
        QStringLiteral("    B_JM.employee_Su as [작업인원],"),
        QStringLiteral("    ISNULL(B_EM.employee_No,'') as [작업자코드],"),
        QStringLiteral("    ISNULL(B_EM.employee_Name,'') as [작업자],"),
        QStringLiteral("    '' as [색상코드],"),
        QStringLiteral("    B_JMS.jisi_count as [작업색상수],"),
        QStringLiteral("    B_JM.order_qty as [지시수량],"),
        QStringLiteral("    B_PM.unit_code as [단위],"),
        QStringLiteral("    ISNULL(P_SANGSAN.Qty,0) as [양품수량],"),
        QStringLiteral("    ISNULL(P_SANGSAN.Bad_Qty, 0) As [불량수량],"),
        QStringLiteral("    case when B_JM.END_YN = '3' then '완료' "),
        QStringLiteral("        when B_JM.END_YN = '2' then '진행중'"),
        QStringLiteral("        when B_JM.END_YN = '1' then '미완료' end  as [완료여부]"),
        QStringLiteral("FROM B_JAKUPJISI_MASTER B_JM"),
        QStringLiteral("JOIN B_PRODUCT_MASTER B_PM on B_PM.product_code = B_JM.product_code"),
        QStringLiteral("JOIN B_EQUIPMENT B_E on B_E.equipment_code = B_JM.equipment_code"),
        QStringLiteral("JOIN B_CUSTOMER B_C on B_C.customer_code = B_JM.customer_code"),
        QStringLiteral("LEFT JOIN B_EMPLOYEE B_EM on B_EM.employee_no = B_JM.employee_No"),
        QStringLiteral("LEFT JOIN("),
        QStringLiteral("    SELECT"),
        QStringLiteral("        Seq as seq,"),
        QStringLiteral("        SUM(ISNULL(Qty,0)) as Qty,"),
        QStringLiteral("        SUM(ISNULL(Bad_Qty, 0)) As Bad_Qty"),
        QStringLiteral("    From P_SangSan_Master"),
        QStringLiteral("    Where Seq Is Not Null"),
        QStringLiteral("    GROUP BY Seq"),
        QStringLiteral(")P_SANGSAN on P_SANGSAN.seq = B_JM.seq"),
        QStringLiteral("JOIN("),
        QStringLiteral("    SELECT"),
        QStringLiteral("        seq as seq,"),
        QStringLiteral("        COUNT (seq_sub) as jisi_count"),
        QStringLiteral("    FROM B_JAKUPJISI_MASTER_SUB "),
        QStringLiteral("    GROUP BY Seq"),
        QStringLiteral(")B_JMS on B_JMS.seq = B_JM.seq"),
        QStringLiteral("WHERE B_JM.end_yn <> '3'"),
    });
}

inline QString equipmentCheck(const QString& equipment, const QString& seq) {
    return lines({QStringLiteral("Select end_yn"), QStringLiteral("From B_JAKUPJISI_MASTER"),
                  QStringLiteral("Where equipment_code = '") + equipment + QLatin1Char('\''),
                  QStringLiteral("AND end_yn = '2'"),
                  QStringLiteral("AND seq <> '") + seq + QLatin1Char('\'')});
}

inline QString startUpdate(const QString& seq) {
    return lines({QStringLiteral("UPDATE B_JAKUPJISI_MASTER "), QStringLiteral("SET"),
                  QStringLiteral("    end_yn = '2'"),
                  QStringLiteral("Where Seq = '") + seq + QLatin1Char('\'')});
}

inline QString header(const QString& seq, const QString& today, const QString& equipment) {
    return lines({
        QStringLiteral("SELECT"),
        QStringLiteral("    B_JAK.seq  AS [작업지시번호],"),
        QStringLiteral("    ISNULL(P_SAN.Sunbun,0) as [순번],"),
        QStringLiteral("    ISNULL(P_SAN.QTY,0) as [양품수량]"),
        QStringLiteral("FROM B_JAKUPJISI_MASTER B_JAK"),
        QStringLiteral("LEFT JOIN( "),
        QStringLiteral("    SELECT"),
        QStringLiteral("    Seq as seq,"),
        QStringLiteral("    MAX(ISNULL(Sunbun,'0')) as Sunbun,"),
        QStringLiteral("    SUM(ISNULL(QTY,'0')) as QTY"),
        QStringLiteral("From P_SangSan_Master"),
        QStringLiteral("WHERE Seq = '") + seq + QLatin1Char('\''),
        QStringLiteral("GROUP BY Seq"),
        QStringLiteral(")P_SAN ON B_JAK.seq = P_SAN.Seq"),
        QStringLiteral("WHERE 1=1 -- AND B_JAK.jisi_date = '") + today + QLatin1Char('\''),
        QStringLiteral("AND B_JAK.END_YN = '2'"),
        QStringLiteral("AND B_JAK.equipment_code = '") + equipment + QLatin1Char('\''),
    });
}

inline QString colourSlot(const QString& seqSub) {
    return lines({
        QStringLiteral("SELECT"),
        QStringLiteral("    B_JMS.Seq_Sub as [세부작업번호],"),
        QStringLiteral("    B_JMS.color_name as [색상],"),
        QStringLiteral("    B_JMS.Jakup_count as [작업횟수],"),
        QStringLiteral("    B_JMS.Jisi_Qty as [지시수량],"),
        QStringLiteral("    ISNULL(P_SM.qty,'0') as [양품수량]"),
        QStringLiteral("FROM B_JAKUPJISI_MASTER_SUB B_JMS"),
        QStringLiteral("LEFT JOIN ("),
        QStringLiteral("    SELECT"),
        QStringLiteral("        seq_sub as seq_sub,"),
        QStringLiteral("        SUM(ISNULL(QTY,'0')) as Qty"),
        QStringLiteral("    From P_SangSan_Master"),
        QStringLiteral("    GROUP BY seq_sub"),
        QStringLiteral(")P_SM on P_SM.seq_sub = B_JMS.seq_sub"),
        QStringLiteral("WHERE B_JMS.Seq_Sub = '") + seqSub + QLatin1Char('\''),
    });
}

inline QString slotRuns(const QString& seqSub) {
    return lines({
        QStringLiteral("SELECT"),
        QStringLiteral("    P_SM.OP_SEQ_SUB as [세부작업번호],"),
        QStringLiteral("    ISNULL(P_SM.sunbun,'') as [순번],"),
        QStringLiteral("    ISNULL(P_SM.qty,'0') as [양품수량]"),
        QStringLiteral("FROM P_SangSan_Master P_SM"),
        QStringLiteral("WHERE P_SM.Seq_Sub = '") + seqSub + QLatin1Char('\''),
    });
}

inline QStringList cancelRun(const QString& opSeqSub) {
    return {lines({QStringLiteral("DELETE  FROM P_SangSan_Master"),
                   QStringLiteral("WHERE OP_SEQ_SUB = '") + opSeqSub + QLatin1Char('\'')}),
            lines({QStringLiteral("DELETE  FROM P_PRODUCT_IPGO"),
                   QStringLiteral("WHERE operation_no_sub = '") + opSeqSub + QLatin1Char('\'')})};
}

inline QString materials(const QString& customer, const QString& product) {
    return lines({
        QStringLiteral("IF OBJECT_ID(N'TEMPDB..##TEMP_REAL_LOT', N'U') IS NULL"),
        QStringLiteral("SELECT distinct"),
        QStringLiteral("    B_PM.product_code,"),
        QStringLiteral("    B_C.car_name,"),
        QStringLiteral("    B_PM.type,"),
        QStringLiteral("    B_PM.pumbun,"),
        QStringLiteral("    B_PM.eono,"),
        QStringLiteral("    B_PM.product_name,"),
        QStringLiteral("    B_BOM2.usage,"),
        QStringLiteral("    '0' AS [LOT NO],"),
        QStringLiteral("    ISNULL(P_SM.jego_su,'0') AS [LOT 재고],"),
        QStringLiteral("    '0' AS [투입수량],"),
        QStringLiteral("    B_PM.unit_code AS [단위]"),
        QStringLiteral("FROM B_BOM B_BOM"),
        QStringLiteral("JOIN B_BOM B_BOM2 ON B_BOM.bom_code = B_BOM2.high_bom_code"),
        QStringLiteral("JOIN B_PRODUCT_MASTER B_PM On B_BOM2.product_code = B_PM.product_code"),
        QStringLiteral("LEFT JOIN B_CAR B_C On B_PM.car_code = B_C.car_code"),
        QStringLiteral("LEFT JOIN ("),
        QStringLiteral("    SELECT"),
        QStringLiteral("        product_code as product_code,"),
        QStringLiteral("        customer_code as customer_code,"),
        QStringLiteral("        SUM(ISNULL(Ipgo_su,'0')) - SUM(ISNULL(culgo_su,'0')) as jego_su"),
        QStringLiteral("    From S_PRODUCT_STORE"),
        QStringLiteral("    WHERE customer_code = '") + customer + QLatin1Char('\''),
        QStringLiteral("    GROUP BY product_code, customer_code"),
        QStringLiteral(")P_SM On B_PM.product_code = P_SM.product_code"),
        QStringLiteral("WHERE B_BOM.product_code = '") + product + QLatin1Char('\''),
    });
}

inline QString opSeqQuery(const QString& yyyymmdd) {
    return lines({
        QStringLiteral("SELECT CASE WHEN MAX(OP_SEQ) IS NULL THEN '") + yyyymmdd +
            QStringLiteral(
                "'+'001' ELSE  LEFT(max(OP_SEQ),8) + RIGHT('000' + CAST(RIGHT(MAX(OP_SEQ),3) + 1 AS "
                "VARCHAR(12)),3) END"),
        QStringLiteral("FROM P_SANGSAN_MASTER"),
        QStringLiteral("WHERE"),
        QStringLiteral("    OP_SEQ like '") + yyyymmdd + QStringLiteral("%'"),
    });
}

// One movement of a stock ledger: the later-rows update and the insert with the running balance.
struct Ledger {
    QString table;  // S_PRODUCT_STORE or P_PRODUCT_STORE
    QString kind;   // CULGO_TYPE text
    bool in = true; // adds (true) or takes (false)
    bool perCustomer = false;
    QString customerColumn = QStringLiteral("customer_code");
    QStringList docColumns; // document, line, quantity
};

inline QStringList ledgerPosting(const Ledger& l, const QString& code, const QString& customer,
                                 const QString& opSeqSub, const QString& qty, const QString& date) {
    const QString sign = l.in ? QStringLiteral("+") : QStringLiteral("-");
    const QString fallback = l.in ? qty : QStringLiteral("-") + qty;
    QStringList upd = {QStringLiteral("UPDATE ") + l.table,
                       QStringLiteral("SET Jego_Su = Jego_Su ") + sign + QLatin1Char(' ') + qty,
                       QStringLiteral("WHERE product_code = '") + code + QLatin1Char('\'')};
    if (l.perCustomer && l.kind != QStringLiteral("제품투입"))
        upd << QStringLiteral("AND customer_code = '") + customer + QLatin1Char('\'');
    upd << QStringLiteral("And reg_date > '") + date + QLatin1Char('\'');

    QStringList cols = {l.docColumns[0], l.docColumns[1], QStringLiteral("PRODUCT_CODE")};
    if (l.perCustomer)
        cols << l.customerColumn;
    cols << l.docColumns[2] << QStringLiteral("CULGO_TYPE") << QStringLiteral("lot_no")
         << QStringLiteral("JEGO_SU") << QStringLiteral("REG_DATE") << QStringLiteral("last_date")
         << QStringLiteral("last_time") << QStringLiteral("user_id");
    const QString key =
        l.perCustomer ? QStringLiteral("PRODUCT_CODE, customer_code") : QStringLiteral("PRODUCT_CODE");
    QStringList ins = {QStringLiteral("INSERT INTO ") + l.table + QStringLiteral(" (") +
                           cols.join(QStringLiteral(", ")) + QLatin1Char(')'),
                       QStringLiteral("SELECT"),
                       QStringLiteral("    '") + opSeqSub.left(11) + QStringLiteral("',"),
                       QStringLiteral("    '") + opSeqSub + QStringLiteral("',"),
                       QStringLiteral("    '") + code + QStringLiteral("',")};
    if (l.perCustomer)
        ins << QStringLiteral("    '") + customer + QStringLiteral("',");
    ins << QStringLiteral("    ") + qty + QLatin1Char(',')
        << QStringLiteral("    '") + l.kind + QStringLiteral("',") << QStringLiteral("    '0',")
        << QStringLiteral("    isnull(C.jego_su ") + sign + QLatin1Char(' ') + qty + QStringLiteral(", ") +
               fallback + QStringLiteral("),")
        << QStringLiteral("    '") + date + QStringLiteral("',")
        << QStringLiteral("    substring(convert(varchar, getdate(), 121),1,10),")
        << QStringLiteral("    replace(convert(varchar, getdate(), 108),':',''),") << QStringLiteral("    ''")
        << QStringLiteral("FROM (")
        << QStringLiteral("    Select ") + key + QStringLiteral(", Max(reg_date) As reg_date")
        << QStringLiteral("    From ") + l.table
        << QStringLiteral("    Where reg_date <= '") + date + QLatin1Char('\'')
        << QStringLiteral("    Group by ") + key << QStringLiteral(") A") << QStringLiteral("JOIN (")
        << QStringLiteral("    Select ") + key + QStringLiteral(", reg_date, Max(idx) As idx")
        << QStringLiteral("    From ") + l.table
        << QStringLiteral("    Where reg_date <= '") + date + QLatin1Char('\'')
        << QStringLiteral("    Group by ") + key + QStringLiteral(", reg_date")
        << QStringLiteral(") B On A.PRODUCT_CODE = B.PRODUCT_CODE") +
               (l.perCustomer ? QStringLiteral(" AND A.customer_code = B.Customer_code") : QString()) +
               QStringLiteral(" And A.reg_date = B.reg_date")
        << QStringLiteral("Join ") + l.table + QStringLiteral(" C On B.idx = C.idx")
        << QStringLiteral("RIGHT JOIN B_PRODUCT_MASTER AA ON A.PRODUCT_CODE = AA.PRODUCT_CODE")
        << QStringLiteral("WHERE AA.PRODUCT_CODE = '") + code + QLatin1Char('\'');
    return {lines(upd), lines(ins)};
}

inline Ledger semiAdded() {
    return {QStringLiteral("S_PRODUCT_STORE"),
            QStringLiteral("재공품추가"),
            true,
            false,
            QString(),
            {QStringLiteral("IPGO_NO"), QStringLiteral("IPGO_NO_SUB"), QStringLiteral("IPGO_SU")}};
}
inline Ledger semiConsumed() {
    return {QStringLiteral("S_PRODUCT_STORE"),
            QStringLiteral("재공품소모"),
            false,
            true,
            QStringLiteral("customer_code"),
            {QStringLiteral("CULGO_NO"), QStringLiteral("CULGO_NO_SUB"), QStringLiteral("CULGO_SU")}};
}
inline Ledger semiIntoFinished() {
    return {QStringLiteral("S_PRODUCT_STORE"),
            QStringLiteral("제품투입"),
            false,
            true,
            QStringLiteral("customer_code"),
            {QStringLiteral("culgo_no"), QStringLiteral("culgo_no_sub"), QStringLiteral("culgo_su")}};
}
inline Ledger finishedReceipt() {
    return {QStringLiteral("P_PRODUCT_STORE"),
            QStringLiteral("제품입고"),
            true,
            true,
            QStringLiteral("Customer_code"),
            {QStringLiteral("IPGO_NO"), QStringLiteral("IPGO_NO_SUB"), QStringLiteral("IPGO_SU")}};
}

} // namespace tsqltest
