SELECT J.seq, J.prod_no, ISNULL(P.Qty, 0), S.n
FROM B_JAKUPJISI_MASTER J
JOIN B_PRODUCT_MASTER M on M.product_code = J.product_code
LEFT JOIN(
    SELECT Seq as seq, SUM(ISNULL(Qty,0)) as Qty
    From P_SangSan_Master
    Where Seq Is Not Null
    GROUP BY Seq
)P on P.seq = J.seq
JOIN(
    SELECT seq as seq, COUNT (seq_sub) as n
    FROM B_JAKUPJISI_MASTER_SUB
    GROUP BY Seq
)S on S.seq = J.seq
WHERE J.end_yn <> '3'
