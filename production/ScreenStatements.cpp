#include "production/ScreenStatements.h"

#include "database/ModDB.h"
#include "database/SqlText.h"

namespace production {

QString headerStatement(const QString& seq, const QString& equipment, const QString& today) {
    gsSQL.clear();
    sql::line(QStringLiteral("SELECT"));
    sql::line(QStringLiteral("    B_JAK.seq  AS [작업지시번호],"));
    sql::line(QStringLiteral("    ISNULL(P_SAN.Sunbun,0) as [순번],"));
    sql::line(QStringLiteral("    ISNULL(P_SAN.QTY,0) as [양품수량]"));
    sql::line(QStringLiteral("FROM B_JAKUPJISI_MASTER B_JAK"));
    sql::line(QStringLiteral("LEFT JOIN( "));
    sql::line(QStringLiteral("    SELECT"));
    sql::line(QStringLiteral("    Seq as seq,"));
    sql::line(QStringLiteral("    MAX(ISNULL(Sunbun,'0')) as Sunbun,"));
    sql::line(QStringLiteral("    SUM(ISNULL(QTY,'0')) as QTY"));
    sql::line(QStringLiteral("From P_SangSan_Master"));
    sql::line(QStringLiteral("WHERE Seq = '") + sql::esc(seq) + QStringLiteral("'"));
    sql::line(QStringLiteral("GROUP BY Seq"));
    sql::line(QStringLiteral(")P_SAN ON B_JAK.seq = P_SAN.Seq"));
    // The date condition stays commented out: the line feed ends the comment.
    sql::line(QStringLiteral("WHERE 1=1 -- AND B_JAK.jisi_date = '") + sql::esc(today) + QStringLiteral("'"));
    sql::line(QStringLiteral("AND B_JAK.END_YN = '2'"));
    sql::line(QStringLiteral("AND B_JAK.equipment_code = '") + sql::esc(equipment) + QStringLiteral("'"));
    return gsSQL;
}

QString subOrderStatement(const QString& seqSub) {
    gsSQL.clear();
    sql::line(QStringLiteral("SELECT"));
    sql::line(QStringLiteral("    B_JMS.Seq_Sub as [세부작업번호],"));
    sql::line(QStringLiteral("    B_JMS.color_name as [색상],"));
    sql::line(QStringLiteral("    B_JMS.Jakup_count as [작업횟수],"));
    sql::line(QStringLiteral("    B_JMS.Jisi_Qty as [지시수량],"));
    sql::line(QStringLiteral("    ISNULL(P_SM.qty,'0') as [양품수량]"));
    sql::line(QStringLiteral("FROM B_JAKUPJISI_MASTER_SUB B_JMS"));
    sql::line(QStringLiteral("LEFT JOIN ("));
    sql::line(QStringLiteral("    SELECT"));
    sql::line(QStringLiteral("        seq_sub as seq_sub,"));
    sql::line(QStringLiteral("        SUM(ISNULL(QTY,'0')) as Qty"));
    sql::line(QStringLiteral("    From P_SangSan_Master"));
    sql::line(QStringLiteral("    GROUP BY seq_sub"));
    sql::line(QStringLiteral(")P_SM on P_SM.seq_sub = B_JMS.seq_sub"));
    sql::line(QStringLiteral("WHERE B_JMS.Seq_Sub = '") + sql::esc(seqSub) + QStringLiteral("'"));
    return gsSQL;
}

QString runListStatement(const QString& seqSub) {
    gsSQL.clear();
    sql::line(QStringLiteral("SELECT"));
    sql::line(QStringLiteral("    P_SM.OP_SEQ_SUB as [세부작업번호],"));
    sql::line(QStringLiteral("    ISNULL(P_SM.sunbun,'') as [순번],"));
    sql::line(QStringLiteral("    ISNULL(P_SM.qty,'0') as [양품수량]"));
    sql::line(QStringLiteral("FROM P_SangSan_Master P_SM"));
    sql::line(QStringLiteral("WHERE P_SM.Seq_Sub = '") + sql::esc(seqSub) + QStringLiteral("'"));
    return gsSQL;
}

QString materialsStatement(const QString& customer, const QString& product) {
    gsSQL.clear();
    sql::line(QStringLiteral("IF OBJECT_ID(N'TEMPDB..##TEMP_REAL_LOT', N'U') IS NULL"));
    sql::line(QStringLiteral("SELECT distinct"));
    sql::line(QStringLiteral("    B_PM.product_code,"));
    sql::line(QStringLiteral("    B_C.car_name,"));
    sql::line(QStringLiteral("    B_PM.type,"));
    sql::line(QStringLiteral("    B_PM.pumbun,"));
    sql::line(QStringLiteral("    B_PM.eono,"));
    sql::line(QStringLiteral("    B_PM.product_name,"));
    sql::line(QStringLiteral("    B_BOM2.usage,"));
    sql::line(QStringLiteral("    '0' AS [LOT NO],"));
    sql::line(QStringLiteral("    ISNULL(P_SM.jego_su,'0') AS [LOT 재고],"));
    sql::line(QStringLiteral("    '0' AS [투입수량],"));
    sql::line(QStringLiteral("    B_PM.unit_code AS [단위]"));
    sql::line(QStringLiteral("FROM B_BOM B_BOM"));
    sql::line(QStringLiteral("JOIN B_BOM B_BOM2 ON B_BOM.bom_code = B_BOM2.high_bom_code"));
    sql::line(QStringLiteral("JOIN B_PRODUCT_MASTER B_PM On B_BOM2.product_code = B_PM.product_code"));
    sql::line(QStringLiteral("LEFT JOIN B_CAR B_C On B_PM.car_code = B_C.car_code"));
    sql::line(QStringLiteral("LEFT JOIN ("));
    sql::line(QStringLiteral("    SELECT"));
    sql::line(QStringLiteral("        product_code as product_code,"));
    sql::line(QStringLiteral("        customer_code as customer_code,"));
    sql::line(QStringLiteral("        SUM(ISNULL(Ipgo_su,'0')) - SUM(ISNULL(culgo_su,'0')) as jego_su"));
    sql::line(QStringLiteral("    From S_PRODUCT_STORE"));
    sql::line(QStringLiteral("    WHERE customer_code = '") + sql::esc(customer) + QStringLiteral("'"));
    sql::line(QStringLiteral("    GROUP BY product_code, customer_code"));
    sql::line(QStringLiteral(")P_SM On B_PM.product_code = P_SM.product_code"));
    sql::line(QStringLiteral("WHERE B_BOM.product_code = '") + sql::esc(product) + QStringLiteral("'"));
    return gsSQL;
}

} // namespace production
