#pragma once
// Statement texts written by the production-entry screen: pure functions from
// values to texts, appended to gsSQLBatch the way every writing screen collects
// its batch (build in gsSQL, store in the last slot, grow by one slot).
#include <QDate>
#include <QString>

namespace production {

// gsSQLBatch becomes one empty slot and gsSQL the empty text.
void beginBatch();
// Stores gsSQL in the last slot of gsSQLBatch and grows it by one empty slot.
void storeStatement();
// Drops the trailing empty slot before the batch is sent.
void endBatch();

// The production record of a run (position 1 of the run's batch).
void lsSangsan_Insert(const QString& prodNo, const QString& seq, const QString& opSeq,
                      const QString& opSeqSub, const QString& processCode, const QString& equipmentCode,
                      const QString& productCode, double jisiQty, double qty, double badQty,
                      const QString& sDate, const QString& eDate, const QString& sTime, const QString& eTime,
                      const QString& min, const QString& jisiDate, qint16 employeeSu,
                      const QString& employeeNo);

// The work-order update and the closing update of the production record (the last two).
// seqSub and sunbun are written unquoted, so they must be plain digits / numbers.
void lsSangsan_Update(const QString& seq, const QString& seqSub, const QString& sunbun,
                      const QString& opSeqSub, double qty, double badQty, const QString& eDate,
                      const QString& eTime, const QString& min, qint16 employeeSu, const QString& employeeNo,
                      const QString& endYn, const QString& sDate, const QString& sTime);

// The query that draws the next OpSeq of an order date ("yyyymmdd").
QString opSeqQuery(const QString& yyyymmdd);
// The highest document number of the order date in the finished-goods ledger, where
// a cancelled run's movements stay after its record is deleted.
QString usedDocumentQuery(const QString& yyyymmdd);

// The deletes that cancel a saved run: its production record, then its receipt.
// Built in gsSQL (which they leave holding the text) and returned.
QString cancelRecordStatement(const QString& opSeqSub);
QString cancelReceiptStatement(const QString& opSeqSub);
// The two deletes above, appended to the batch.
void appendCancelStatements(const QString& opSeqSub);

// The update that finishes a work order, built in gsSQL and returned.
QString finishStatement(const QString& seq);
// The update above, appended to the batch.
void appendFinishStatement(const QString& seq);

// Order date as the list shows it -> "yyyymmdd"; an empty text when it is no date.
QString orderDateKey(const QString& shown);

// Number text of a label or cell: thousands separators and blanks accepted.
// False for an empty or non-numeric text.
bool parseNumber(const QString& text, double* value);

} // namespace production
