#pragma once
// Splits a T-SQL statement text into tokens. Comments ("--" to the line feed,
// nested "/* */") and white space are dropped.
#include "database/tsql/Token.h"
#include "database/tsql/TsqlError.h"

#include <vector>

namespace tsql {

class Lexer {
public:
    // False with err set when the text holds an unterminated string, name or comment.
    static bool tokenize(const QString& text, std::vector<Token>* out, TsqlError* err);

    // The text's shape: its tokens with every bindable literal (Token::literal) replaced by its kind,
    // so that texts differing only in such values share one key; literals receives those values in
    // order. One pass without a token list; false as tokenize is.
    static bool shape(const QString& text, QString* key, std::vector<QString>* literals, TsqlError* err);
};

} // namespace tsql
