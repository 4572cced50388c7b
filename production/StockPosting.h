#pragma once
// Stock and lot postings of an ended run: the lot of the production record, the
// running-balance ledger movements, genealogy and the finished-goods receipt.
// Appends statement texts to gsSQLBatch; sends nothing.
#include <QList>
#include <QString>

namespace production {

// One row of the materials grid: item code and input quantity.
struct MaterialUse {
    QString code;
    double qty = 0;
};

enum class Movement { SemiAdded, SemiConsumed, ProductInput, ProductReceipt };

// Appends one ledger posting: the shift of later balances, then the movement
// with its balance computed by the server from the newest earlier row.
void appendLedgerPosting(Movement kind, const QString& code, const QString& customer, const QString& opSeqSub,
                         double qty, const QString& lot, const QString& postDate);

// Appends 3 + 3n statements, plus 5 for a finished product ("완제품").
void lsJego_Post(const QString& productCode, const QString& customerCode, const QString& opSeqSub, double qty,
                 const QString& processCode, const QString& equipmentCode, const QString& postDate,
                 const QString& productKind, const QList<MaterialUse>& materials);

} // namespace production
