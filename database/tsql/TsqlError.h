#pragma once
// A failure of the T-SQL layer: a number and a text, as a server reports them.
#include <QString>

namespace tsql {

// Numbers used for failures found while translating. They are the numbers a
// SQL Server reports for the same fault, so a plant's IT person recognises them.
enum ErrorNumber : int {
    kSyntaxError = 102,       // "Incorrect syntax near 'x'."; also every construct outside the subset
    kUnknownFunction = 195,   // "'x' is not a recognized built-in function name."
    kInvalidColumn = 207,     // "Invalid column name 'x'."
    kInvalidObject = 208,     // "Invalid object name 'x'."
    kAmbiguousColumn = 209,   // "Ambiguous column name 'x'."
    kConversionFailed = 245,  // "Conversion failed when converting the varchar value 'x' to data type int."
    kConvertToNumeric = 8114, // "Error converting data type varchar to numeric."
    kInvalidAggregate = 8117, // "Operand data type varchar is invalid for sum operator."
    kInvalidLength = 537,     // "Invalid length parameter passed to the LEFT or SUBSTRING function."
    kUnsupportedStyle =
        281, // "x is not a valid style number when converting from datetime to a character string."
};

// Failures of SQLite itself are reported as kSqliteBase plus SQLite's extended result code.
constexpr int kSqliteBase = 100000;

struct TsqlError {
    int number = 0;
    QString message;
};

} // namespace tsql
