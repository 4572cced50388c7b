#include "workorders/ListStatements.h"

#include "database/ModDB.h"
#include "database/SqlText.h"

namespace workorders {

QString listStatement() {
    gsSQL.clear();
    sql::line(QStringLiteral("SELECT"));
    sql::line(QStringLiteral("    B_JM.prod_no as [작업지시번호],"));
    sql::line(QStringLiteral("    B_JM.seq as [순번],"));
    sql::line(QStringLiteral("    B_JM.equipment_code as [설비코드],"));
    sql::line(QStringLiteral("    B_E.equipment_name as [설비명],"));
    sql::line(QStringLiteral("    B_JM.customer_code as customer_code,"));
    sql::line(QStringLiteral("    B_C.customer_name as [납품처],"));
    sql::line(QStringLiteral("    B_PM.product_code as product_code,"));
    sql::line(QStringLiteral("    B_PM.pumbun as [품번],"));
    sql::line(QStringLiteral("    B_PM.product_name as [품명],"));
    sql::line(QStringLiteral("    B_PM.PyunJik as [편직조건],"));
    sql::line(QStringLiteral("    B_JM.jisi_date as [지시일자],"));
    sql::line(QStringLiteral("    B_JM.employee_Su as [작업인원],"));
    sql::line(QStringLiteral("    ISNULL(B_EM.employee_No,'') as [작업자코드],"));
    sql::line(QStringLiteral("    ISNULL(B_EM.employee_Name,'') as [작업자],"));
    sql::line(QStringLiteral("    '' as [색상코드],"));
    sql::line(QStringLiteral("    B_JMS.jisi_count as [작업색상수],"));
    sql::line(QStringLiteral("    B_JM.order_qty as [지시수량],"));
    sql::line(QStringLiteral("    B_PM.unit_code as [단위],"));
    sql::line(QStringLiteral("    ISNULL(P_SANGSAN.Qty,0) as [양품수량],"));
    sql::line(QStringLiteral("    ISNULL(P_SANGSAN.Bad_Qty, 0) As [불량수량],"));
    sql::line(QStringLiteral("    case when B_JM.END_YN = '3' then '완료' "));
    sql::line(QStringLiteral("        when B_JM.END_YN = '2' then '진행중'"));
    sql::line(QStringLiteral("        when B_JM.END_YN = '1' then '미완료' end  as [완료여부]"));
    sql::line(QStringLiteral("FROM B_JAKUPJISI_MASTER B_JM"));
    sql::line(QStringLiteral("JOIN B_PRODUCT_MASTER B_PM on B_PM.product_code = B_JM.product_code"));
    sql::line(QStringLiteral("JOIN B_EQUIPMENT B_E on B_E.equipment_code = B_JM.equipment_code"));
    sql::line(QStringLiteral("JOIN B_CUSTOMER B_C on B_C.customer_code = B_JM.customer_code"));
    sql::line(QStringLiteral("LEFT JOIN B_EMPLOYEE B_EM on B_EM.employee_no = B_JM.employee_No"));
    sql::line(QStringLiteral("LEFT JOIN("));
    sql::line(QStringLiteral("    SELECT"));
    sql::line(QStringLiteral("        Seq as seq,"));
    sql::line(QStringLiteral("        SUM(ISNULL(Qty,0)) as Qty,"));
    sql::line(QStringLiteral("        SUM(ISNULL(Bad_Qty, 0)) As Bad_Qty"));
    sql::line(QStringLiteral("    From P_SangSan_Master"));
    sql::line(QStringLiteral("    Where Seq Is Not Null"));
    sql::line(QStringLiteral("    GROUP BY Seq"));
    sql::line(QStringLiteral(")P_SANGSAN on P_SANGSAN.seq = B_JM.seq"));
    sql::line(QStringLiteral("JOIN("));
    sql::line(QStringLiteral("    SELECT"));
    sql::line(QStringLiteral("        seq as seq,"));
    sql::line(QStringLiteral("        COUNT (seq_sub) as jisi_count"));
    sql::line(QStringLiteral("    FROM B_JAKUPJISI_MASTER_SUB "));
    sql::line(QStringLiteral("    GROUP BY Seq"));
    sql::line(QStringLiteral(")B_JMS on B_JMS.seq = B_JM.seq"));
    sql::line(QStringLiteral("WHERE B_JM.end_yn <> '3'"));

    return gsSQL;
}

QString busyCheckStatement(const QString& equipment, const QString& seq) {
    gsSQL.clear();
    sql::line(QStringLiteral("Select end_yn"));
    sql::line(QStringLiteral("From B_JAKUPJISI_MASTER"));
    sql::line(QStringLiteral("Where equipment_code = '") + sql::esc(equipment) + QStringLiteral("'"));
    sql::line(QStringLiteral("AND end_yn = '2'"));
    sql::line(QStringLiteral("AND seq <> '") + sql::esc(seq) + QStringLiteral("'"));
    return gsSQL;
}

QString startStatement(const QString& equipment, const QString& seq) {
    gsSQL.clear();
    sql::line(QStringLiteral("UPDATE B_JM "));
    sql::line(QStringLiteral("SET"));
    sql::line(QStringLiteral("    end_yn = '2'"));
    sql::line(QStringLiteral("FROM B_JAKUPJISI_MASTER B_JM"));
    sql::line(QStringLiteral("JOIN ("));
    sql::line(QStringLiteral("    SELECT COUNT(seq) AS busy"));
    sql::line(QStringLiteral("    From B_JAKUPJISI_MASTER"));
    sql::line(QStringLiteral("    Where equipment_code = '") + sql::esc(equipment) + QStringLiteral("'"));
    sql::line(QStringLiteral("    AND end_yn = '2'"));
    sql::line(QStringLiteral("    AND seq <> '") + sql::esc(seq) + QStringLiteral("'"));
    sql::line(QStringLiteral(")X ON X.busy = 0"));
    sql::line(QStringLiteral("Where B_JM.Seq = '") + sql::esc(seq) + QStringLiteral("'"));
    sql::line(QStringLiteral("AND B_JM.end_yn <> '3'"));
    return gsSQL;
}

} // namespace workorders
