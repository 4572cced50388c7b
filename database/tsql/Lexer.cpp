#include "database/tsql/Lexer.h"

namespace tsql {

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$') ||
           c == QLatin1Char('@');
}

// An integer within 64 bits or a decimal without exponent: such a literal becomes the same SQLite value
// whether written into the text or bound. Longer integers and exponents keep their own translation.
bool bindableNumber(const QString& t) {
    bool point = false;
    int digits = 0;
    int leading = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char('.')) {
            point = true;
        } else if (!c.isDigit()) {
            return false;
        } else if (!point) {
            if (digits == 0 && c == QLatin1Char('0'))
                ++leading;
            else
                ++digits;
        }
    }
    if (point || digits < 19)
        return true;
    if (digits > 19)
        return false;
    return QStringView(t).mid(leading) <= QLatin1String("9223372036854775807");
}

TsqlError syntaxNear(const QString& what) {
    return {kSyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(what)};
}

} // namespace

bool Lexer::tokenize(const QString& s, std::vector<Token>* out, TsqlError* err) {
    out->clear();
    const int n = int(s.size());
    int i = 0;
    auto fail = [&](const TsqlError& e) {
        if (err)
            *err = e;
        return false;
    };
    int literals = 0;
    out->reserve(size_t(n / 4) + 2);
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            // Block comments nest, as on the server.
            int depth = 0;
            while (i < n) {
                if (s.at(i) == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s.at(i) == QLatin1Char('*') && i + 1 < n && s.at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                    if (depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (depth != 0)
                return fail({kSyntaxError, QStringLiteral("Missing end comment mark '*/'.")});
            continue;
        }
        Token t;
        t.pos = i;
        const bool national =
            (c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s.at(i + 1) == QLatin1Char('\'');
        if (c == QLatin1Char('\'') || national) {
            const int start = i;
            if (national)
                ++i;
            ++i;
            QString value;
            bool closed = false;
            int run = i; // start of the characters not yet copied into value
            while (i < n) {
                if (s.at(i) == QLatin1Char('\'')) {
                    value += QStringView(s).mid(run, i - run);
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        run = i;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                value += QStringView(s).mid(run, i - run);
            if (!closed)
                return fail(
                    {105,
                     QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(value)});
            t.kind = TokenKind::String;
            t.text = value;
            t.national = national;
            t.literal = literals++;
            t.raw = s.mid(start, i - start);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int start = i++;
            QString value;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == close) {
                    if (i + 1 < n && s.at(i + 1) == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s.at(i++);
            }
            if (!closed)
                return fail(
                    {kSyntaxError,
                     QStringLiteral("Unclosed quotation mark after the identifier '%1'.").arg(value)});
            if (value.isEmpty())
                return fail({1038, QStringLiteral("An object or column name is missing or empty.")});
            t.kind = TokenKind::QuotedName;
            t.text = value;
            t.raw = s.mid(start, i - start);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            const int start = i;
            while (i < n && s.at(i).isDigit())
                ++i;
            if (i < n && s.at(i) == QLatin1Char('.')) {
                ++i;
                while (i < n && s.at(i).isDigit())
                    ++i;
            }
            if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && s.at(j).isDigit()) {
                    i = j;
                    while (i < n && s.at(i).isDigit())
                        ++i;
                }
            }
            if (i < n && isNameStart(s.at(i)) && s.at(i) != QLatin1Char('e') && s.at(i) != QLatin1Char('E')) {
                // "12abc": the server reads a number and then a name; we refuse the run-on.
                int j = i;
                while (j < n && isNamePart(s.at(j)))
                    ++j;
                return fail(syntaxNear(s.mid(i, j - i)));
            }
            t.kind = TokenKind::Number;
            t.text = s.mid(start, i - start);
            t.raw = t.text;
            if (bindableNumber(t.text))
                t.literal = literals++;
        } else if (c == QLatin1Char('@')) {
            const int start = i++;
            while (i < n && isNamePart(s.at(i)))
                ++i;
            t.kind = TokenKind::Variable;
            t.text = s.mid(start, i - start);
            t.raw = t.text;
        } else if (isNameStart(c)) {
            const int start = i;
            while (i < n && isNamePart(s.at(i)))
                ++i;
            t.kind = TokenKind::Word;
            t.text = s.mid(start, i - start);
            t.raw = t.text;
        } else {
            static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>"};
            QString op;
            if (i + 1 < n) {
                const QString two = s.mid(i, 2);
                for (const char* o : twoChar)
                    if (two == QLatin1String(o))
                        op = two;
            }
            if (op.isEmpty()) {
                static const QString single = QStringLiteral("(),.;+-*/%=<>");
                if (!single.contains(c))
                    return fail(syntaxNear(QString(c)));
                op = QString(c);
            }
            i += int(op.size());
            t.kind = TokenKind::Operator;
            t.text = op;
            t.raw = op;
        }
        out->push_back(std::move(t));
    }
    Token end;
    end.kind = TokenKind::End;
    end.pos = n;
    out->push_back(end);
    return true;
}

QString Lexer::shape(const std::vector<Token>& tokens, std::vector<QString>* literals) {
    literals->clear();
    QString key;
    key.reserve(int(tokens.size()) * 8);
    for (const Token& t : tokens) {
        if (t.literal >= 0) {
            literals->push_back(t.text);
            key += QLatin1Char('\x01');
            if (t.kind == TokenKind::String)
                key += t.national ? QLatin1Char('N') : QLatin1Char('S');
            else
                key += t.text.contains(QLatin1Char('.')) ? QLatin1Char('R') : QLatin1Char('I');
        } else {
            // The kind keeps a quoted name apart from a word or a long number of the same text.
            key += QChar(u'0' + int(t.kind));
            key += t.raw;
        }
        key += QLatin1Char('\x1f');
    }
    return key;
}

} // namespace tsql
