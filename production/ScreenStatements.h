#pragma once
// Read statements of the production-entry screen: pure functions from values to
// texts, built in gsSQL (which they leave holding the text) and returned.
#include <QString>

namespace production {

// The order's header: last run number and produced quantity. today is "yyyy-MM-dd".
QString headerStatement(const QString& seq, const QString& equipment, const QString& today);

// One colour sub-order with its produced quantity.
QString subOrderStatement(const QString& seqSub);

// The runs recorded for one colour sub-order.
QString runListStatement(const QString& seqSub);

// The materials of a product with the customer's stock of each.
QString materialsStatement(const QString& customer, const QString& product);

} // namespace production
