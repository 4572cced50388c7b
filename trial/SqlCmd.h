#pragma once
// A small command line for T-SQL batches on a trial database: batches are
// separated by lines holding only GO, each runs through the panel's own
// database layer, and result sets print as tab-separated lines.
#include "database/Connection.h"

#include <QString>
#include <QVector>
#include <cstdio>

namespace trial {

struct Batch {
    QString text;
    int firstLine = 1; // line of the script where the batch begins
};

// Splits a script at lines holding only GO (any case, blanks around it
// allowed); a last batch without GO counts too; blank batches are dropped.
QVector<Batch> splitBatches(const QString& script);

// A value as printed: NULL as NULL, numbers as plain decimal text, texts as they are.
QString formatValue(const QVariant& value);

// Runs every batch on conn in order; result sets go to out (first line the
// column names), failures to err with their number and description. Returns 1
// when any batch failed, else 0.
int runBatches(db::Connection& conn, const QVector<Batch>& batches, std::FILE* out, std::FILE* err);

} // namespace trial
