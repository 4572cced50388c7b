#pragma once
// Read statements of the work-order list and its start: pure functions from values
// to texts, built in gsSQL (which they leave holding the text) and returned.
#include <QString>

namespace workorders {

// The orders not yet finished, with their produced quantities and colour counts.
QString listStatement();

// The end_yn of another order of the machine that is in progress.
QString busyCheckStatement(const QString& equipment, const QString& seq);

} // namespace workorders
