#pragma once
// The whole batch of an ended run, in the order the server must run it:
// production record, stock and lot postings, work-order and closing updates.
#include "production/StockPosting.h"

#include <QList>
#include <QString>

namespace production {

// Everything a run's batch is built from, read from the screen before anything is sent.
struct RunValues {
    QString prodNo, seq, seqSub, sunbun, equipment, product, customer, employee, orderDate, startTime;
    double ordered = 0;
    double runQty = 0;
    QList<MaterialUse> materials;
};

// Fills gsSQLBatch with the 11 + 3n statements of the run numbered opSeq
// (today and now from the panel clock); the trailing empty slot is dropped.
void buildRunBatch(const RunValues& run, const QString& opSeq);

} // namespace production
